// The event intake that newer ImGui releases have and 1.86 lacks: each event
// reaches ImGui with the modifiers of its own moment, and a frame takes one
// change of a key, so nothing typed between two frames is lost.
#include <cstring>

#include <imgui_impl_sdl.h>

#include "launcher/ui/kit/imgui_compat.h"

namespace {

bool is_key_event(const SDL_Event& e) {
    return (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && e.key.keysym.scancode > SDL_SCANCODE_UNKNOWN &&
           e.key.keysym.scancode < SDL_NUM_SCANCODES;
}

bool is_modifier_key(SDL_Scancode sc) { return sc >= SDL_SCANCODE_LCTRL && sc <= SDL_SCANCODE_RGUI; }

}  // namespace

void zui_imgui_send_event(const SDL_Event* e) {
    if (!e) return;
    ImGui_ImplSDL2_ProcessEvent(e);
    if (e->type != SDL_KEYDOWN && e->type != SDL_KEYUP) return;
    ImGuiIO& io = ImGui::GetIO();
    const Uint16 mod = e->key.keysym.mod;
    io.KeyShift = (mod & KMOD_SHIFT) != 0;
    io.KeyCtrl = (mod & KMOD_CTRL) != 0;
    io.KeyAlt = (mod & KMOD_ALT) != 0;
    io.KeySuper = (mod & KMOD_GUI) != 0;
}

void zui_input_queue_reset(ZuiInputQueue* q) {
    q->held_count = 0;
    std::memset(q->moved, 0, sizeof q->moved);
    q->pressed = false;
    q->hold_rest = false;
}

bool zui_input_queue_take(ZuiInputQueue* q, const SDL_Event& e) {
    const bool key = is_key_event(e);
    const SDL_Scancode sc = key ? e.key.keysym.scancode : SDL_SCANCODE_UNKNOWN;
    if (key && (q->pressed || q->held_count > 0) && is_modifier_key(sc)) q->hold_rest = true;
    if ((q->hold_rest && (key || e.type == SDL_TEXTINPUT)) || (key && q->moved[sc])) {
        if (q->held_count < ZUI_INPUT_HELD_MAX) {
            q->held[q->held_count++] = e;
            return false;
        }
    }
    if (key) {
        q->moved[sc] = true;
        if (e.type == SDL_KEYDOWN && !is_modifier_key(sc)) q->pressed = true;
    }
    return true;
}

int zui_input_queue_next_frame(ZuiInputQueue* q, SDL_Event* out) {
    const int count = q->held_count;
    std::memcpy(out, q->held, sizeof(SDL_Event) * static_cast<size_t>(count));
    zui_input_queue_reset(q);
    return count;
}
