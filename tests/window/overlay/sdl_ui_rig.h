// A headless stage for the overlay's ImGui screens: SDL's dummy video driver, a
// hidden window with a software renderer, an ImGui context on the SDL2 and
// SDL_Renderer backends, and one drawn frame read back with
// SDL_RenderReadPixels, written as PNG and read back from the file.
#pragma once
#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "core/types.h"

struct ImGuiContext;

namespace sdl_ui_rig {

// The window is cleared to this colour before each frame.
constexpr u32 CLEAR_RGB = 0xFF00FF;

// A picture as read back from its PNG file, 0xRRGGBB per pixel.
struct Picture {
    int width = 0, height = 0;
    std::vector<u32> rgb;
    u32 at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

// Smallest box around every pixel of one colour; empty when there is none.
struct Box {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive
    long count = 0;
    bool empty() const { return count == 0; }
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};
Box find_colour(const Picture& p, u32 rgb);

class Rig {
public:
    Rig(int width, int height);
    ~Rig();
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Empty when the stage stands, else what failed.
    const std::string& error() const { return error_; }
    SDL_Renderer* renderer() const { return renderer_; }
    // Draws `frames` ImGui frames with `draw` over the cleared window and takes
    // the last one as `png_path`.
    Picture frame(const std::function<void()>& draw, const std::string& png_path, int frames = 1);
    // The mouse as the frames from here on see it: at (x, y), the left button
    // down or up. A hidden window gets no pointer of its own.
    void pointer(float x, float y, bool down = false);

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    ImGuiContext* context_ = nullptr;
    int width_, height_;
    std::string error_;
    bool pointer_ = false, pointer_down_ = false;
    float pointer_x_ = 0.0f, pointer_y_ = 0.0f;
};

}  // namespace sdl_ui_rig
