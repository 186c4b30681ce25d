// The overlay tests' headless stage: dummy video, software renderer, one ImGui
// context on the same two backends the game window's overlay uses.
#include "tests/window/overlay/sdl_ui_rig.h"

#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "host/writers.h"

namespace sdl_ui_rig {

// Scans the picture once for exact matches, so a blended or antialiased pixel does not count. Hits
// at (3, 2) and (5, 4) give x 3 to 5, y 2 to 4 and a count of 2; a count equal to width times
// height means the box is solid.
Box find_colour(const Picture& p, u32 rgb) {
    Box b;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            if (p.at(x, y) != rgb) continue;
            // The first hit replaces the defaults, as a starting x0 of 0 would otherwise win every
            // std::min.
            if (b.count++ == 0) {
                b.x0 = b.x1 = x;
                b.y0 = b.y1 = y;
            }
            b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
            b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
        }
    return b;
}

// A failed step leaves its reason in error_ and the later handles null, which the destructor and
// frame() both allow for.
Rig::Rig(int width, int height) : width_(width), height_(height) {
    // Must precede the video init, which picks the driver from this variable.
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error_ = std::string("SDL video: ") + SDL_GetError();
        return;
    }
    window_ = SDL_CreateWindow("overlay rig", 0, 0, width, height, SDL_WINDOW_HIDDEN);
    renderer_ = window_ ? SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!renderer_) {
        error_ = std::string("window or renderer: ") + SDL_GetError();
        return;
    }
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Without an ini file no window layout carries over from one run to the next.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    if (!ImGui_ImplSDL2_InitForSDLRenderer(window_) || !ImGui_ImplSDLRenderer_Init(renderer_))
        error_ = "ImGui backends";
}

// Tears down in reverse: the backends need the live context, and the renderer backend's textures
// need the live renderer.
Rig::~Rig() {
    if (context_) {
        ImGui::SetCurrentContext(context_);
        // Null when that backend was never initialised, in which case its shutdown must not run.
        if (ImGui::GetIO().BackendRendererUserData) ImGui_ImplSDLRenderer_Shutdown();
        if (ImGui::GetIO().BackendPlatformUserData) ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(context_);
    }
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Only stores the state; each later frame() applies it until the next call.
void Rig::pointer(float x, float y, bool down) {
    pointer_ = true;
    pointer_x_ = x;
    pointer_y_ = y;
    pointer_down_ = down;
}

Picture Rig::frame(const std::function<void()>& draw, const std::string& png_path, int frames) {
    Picture p;
    if (!error_.empty()) return p;
    ImGui::SetCurrentContext(context_);
    std::vector<u32> pixels(static_cast<size_t>(width_) * height_);
    for (int i = 0; i < frames; ++i) {
        SDL_SetRenderDrawColor(renderer_, CLEAR_RGB >> 16, (CLEAR_RGB >> 8) & 0xFF, CLEAR_RGB & 0xFF, 255);
        SDL_RenderClear(renderer_);
        ImGui_ImplSDLRenderer_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        // Set after the SDL2 backend, which may write the mouse itself, and before
        // ImGui::NewFrame, which consumes it.
        if (pointer_) {
            ImGuiIO& io = ImGui::GetIO();
            io.MousePos = ImVec2(pointer_x_, pointer_y_);
            io.MouseDown[0] = pointer_down_;
        }
        ImGui::NewFrame();
        draw();
        ImGui::Render();
        ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    }
    // Read before presenting, since the back buffer's contents are undefined afterwards.
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width_ * 4) != 0) return p;
    SDL_RenderPresent(renderer_);
    if (!png_write_rgb(png_path.c_str(), pixels.data(), width_, height_)) return p;
    int n = 0;
    unsigned char* data = stbi_load(png_path.c_str(), &p.width, &p.height, &n, 3);
    if (!data) return p;
    p.rgb.resize(static_cast<size_t>(p.width) * p.height);
    // Packs bytes 0x19, 0x20, 0x2D into 0x19202D, without alpha, the form find_colour compares.
    for (size_t i = 0; i < p.rgb.size(); ++i)
        p.rgb[i] = (u32(data[3 * i]) << 16) | (u32(data[3 * i + 1]) << 8) | data[3 * i + 2];
    stbi_image_free(data);
    return p;
}

}  // namespace sdl_ui_rig
