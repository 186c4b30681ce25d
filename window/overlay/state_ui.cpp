// The save-state module's start and end on the game window's renderer, and its
// pictures as textures: made on first draw, given back whenever the slot or
// rewind entry behind them changes, and a placeholder where there is none.
#include "window/overlay/state_ui.h"

#include <sys/stat.h>

#include <string>

#include "launcher/ui/kit/imgui_compat.h"
#include "window/window.h"

namespace {

// Drawing depends on this state, which state_ui_init fills and state_ui_shutdown clears.
// state_thumbnail_draw makes textures on this renderer, while their release goes through the
// destroy_texture hook handed to the state module. With no renderer, a thumbnail that has no
// texture yet gets the placeholder.
SDL_Renderer* module_renderer;
// Held by value at file scope because the service lambdas capture nothing and read it, ctx
// included, at each call.
WindowHostCallbacks host_copy;
ImFont* overlay_font;

void destroy_texture(SDL_Texture* texture) { SDL_DestroyTexture(texture); }

ImFont* load_font() {
    if (!ImGui::GetCurrentContext()) return nullptr;
    char* base = SDL_GetBasePath();
    if (!base) return nullptr;
    const std::string path = std::string(base) + "assets/fonts/LatoLatin-Regular.ttf";
    SDL_free(base);
    struct stat st;
    // Checked first because ImGui asserts on a font file it cannot open; a missing font just
    // leaves the result null.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    return ImGui::GetIO().Fonts->AddFontFromFileTTF(path.c_str(), 20.0f);
}

}  // namespace

void state_ui_init(SDL_Renderer* renderer, const WindowHostCallbacks* callbacks) {
    module_renderer = renderer;
    host_copy = callbacks ? *callbacks : WindowHostCallbacks{};
    // The module's services reach the window's through host_copy; an absent
    // operation stays absent.
    StateServices services{};
    if (host_copy.frame_counter) services.frame_counter = [] { return host_copy.frame_counter(host_copy.ctx); };
    services.state_path = host_copy.state_path;
    if (host_copy.save_to_memory)
        services.save_to_memory = [](u8** data, size_t* size, char* message, size_t message_size) {
            return host_copy.save_to_memory(host_copy.ctx, data, size, message, message_size);
        };
    if (host_copy.load_from_memory)
        services.load_from_memory = [](const u8* data, size_t size, char* message, size_t message_size) {
            return host_copy.load_from_memory(host_copy.ctx, data, size, message, message_size);
        };
    if (host_copy.states_available)
        services.states_available = [] { return host_copy.states_available(host_copy.ctx); };
    services.seconds_per_frame = host_copy.seconds_per_frame;
    // Set before the module starts, so the hook is in place for the first texture it gives back.
    state_set_texture_release(destroy_texture);
    state_module_start(&services);
    overlay_font = load_font();
}

void state_ui_shutdown() {
    // Stopped first, while host_copy still holds the operations the module's services call
    // through.
    state_module_stop();
    host_copy = WindowHostCallbacks{};
    module_renderer = nullptr;
    overlay_font = nullptr;  // the font belongs to the ImGui context
}

ImFont* state_ui_font() { return overlay_font; }

void state_thumbnail_draw(StateThumbnail* thumb, ImVec2 size) {
    // A texture is filled once and then reused, so changed pixels show only after the old one is
    // released. A failed attempt leaves it null and the next draw tries again.
    if (thumb && thumb->valid && !thumb->texture && module_renderer) {
        thumb->texture = SDL_CreateTexture(module_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                           STATE_THUMB_WIDTH, STATE_THUMB_HEIGHT);
        // The pitch is in bytes, four per ARGB8888 pixel. A texture that could not be filled is
        // dropped so the placeholder shows instead.
        if (thumb->texture && SDL_UpdateTexture(thumb->texture, nullptr, thumb->pixels, STATE_THUMB_WIDTH * 4) != 0) {
            SDL_DestroyTexture(thumb->texture);
            thumb->texture = nullptr;
        }
    }
    if (thumb && thumb->texture) {
        ImGui::Image(zui_texture_id(thumb->texture), size, ImVec2(0, 0), ImVec2(1, 1));
        return;
    }
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + size.x, at.y + size.y), IM_COL32(25, 32, 45, 255),
                                              4.0f);
    // The draw list only paints; Dummy moves the cursor on, so the placeholder takes the same
    // layout space as a picture.
    ImGui::Dummy(size);
}
