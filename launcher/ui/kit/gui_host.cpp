// The launcher's Dear ImGui host. Mouse coordinates arrive in window units and
// are divided down to logical units whenever the window is scaled, so every
// screen lays itself out in logical units.
#include "launcher/ui/kit/gui_host.h"

#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <cstring>

#include "host/end_signal.h"
#include "launcher/core/launcher_model.h"
#include "launcher/ui/kit/debug_script_ui.h"
#include "launcher/ui/kit/gl_table.h"
#include "launcher/ui/kit/imgui_compat.h"

namespace {

void scale_mouse_event(SDL_Event* e, float s) {
    if (e->type == SDL_MOUSEMOTION) {
        e->motion.x = int(float(e->motion.x) / s);
        e->motion.y = int(float(e->motion.y) / s);
        e->motion.xrel = int(float(e->motion.xrel) / s);
        e->motion.yrel = int(float(e->motion.yrel) / s);
    } else if (e->type == SDL_MOUSEBUTTONDOWN || e->type == SDL_MOUSEBUTTONUP) {
        e->button.x = int(float(e->button.x) / s);
        e->button.y = int(float(e->button.y) / s);
    }
}

bool is_close_request(const SDL_Event& e, SDL_Window* window) {
    if (e.type == SDL_QUIT || e.type == GUI_HOST_CLOSE_EVENT) return true;
    return e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE && window &&
           e.window.windowID == SDL_GetWindowID(window);
}

void handle(GuiHost* host, SDL_Event* e, GuiEventHook hook, void* ctx) {
    LauncherPlatform* p = host->platform;
    if (p->coordinate_scale != 1.0f && p->coordinate_scale > 0.0f) scale_mouse_event(e, p->coordinate_scale);
    if (e->type == SDL_MOUSEMOTION) {
        host->mouse_seen = true;
        host->mouse_x = float(e->motion.x);
        host->mouse_y = float(e->motion.y);
    } else if (e->type == SDL_MOUSEBUTTONDOWN || e->type == SDL_MOUSEBUTTONUP) {
        host->mouse_seen = true;
        host->mouse_x = float(e->button.x);
        host->mouse_y = float(e->button.y);
    }
    if (is_close_request(*e, p->window)) *(host->close_target ? host->close_target : &p->close_requested) = true;
    if (hook && hook(ctx, e)) return;
    zui_imgui_send_event(e);
}

// Each pump hands ImGui at most one change of a key (imgui_compat.h): what
// else comes for that key in the same pump (a release, another press, a repeat
// of the desktop's) waits for the next pump, in order. A burst of taps so
// reaches ImGui as that many presses.
ZuiInputQueue input_queue;

// The longest wait for an event: an idle launcher still draws about 60 frames
// a second, so what moves by itself (a caret, a spinner, a pad) keeps moving.
constexpr int kWaitMs = 16;
// Keys the desktop repeated in this pump: each is a fresh press for ImGui,
// whose own repeat timer is held off while a key is down, so a held key
// repeats at the desktop's rate and a short press never repeats.
bool repeated[SDL_NUM_SCANCODES];
// Enter (or keypad Enter) pressed with no text field taking it: held as
// ImGui's activate input, which presses the focused button as Space does.
bool enter_activates = false;
constexpr float kNoOwnRepeat = 1.0e9f;
constexpr float kOwnRepeatDelay = 0.275f;

bool driver_has_global_mouse() {
    const char* d = SDL_GetCurrentVideoDriver();
    if (!d) return false;
    static const char* const kDrivers[] = {"windows", "cocoa", "x11", "DIVE", "VMAN"};
    for (const char* k : kDrivers)
        if (std::strncmp(d, k, std::strlen(k)) == 0) return true;
    return false;
}

}  // namespace

bool gui_host_init(GuiHost* host, LauncherPlatform* platform) {
    if (!host) return false;
    std::memset(host, 0, sizeof *host);
    // What an earlier window held back for its next frame (key changes, the
    // script's releases, a held Enter) went with its ImGui context; a launcher
    // opened again in the same process starts with none of it.
    zui_input_queue_reset(&input_queue);
    std::memset(repeated, 0, sizeof repeated);
    enter_activates = false;
    dbg_script_drop_releases();
    if (!platform || !platform->window || !platform->gl) return false;
    host->platform = platform;
    if (!zui_imgui_check_version()) return false;
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    if (!ImGui_ImplSDL2_InitForOpenGL(platform->window, platform->gl) || !ImGui_ImplOpenGL3_Init("#version 330")) {
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        return false;
    }
    host->ready = true;
    return true;
}

void gui_host_pump(GuiHost* host, GuiEventHook hook, void* ctx) {
    if (!host || !host->ready) return;
    // The events held back by the last pump come first.
    SDL_Event earlier[ZUI_INPUT_HELD_MAX];
    const int earlier_count = zui_input_queue_next_frame(&input_queue, earlier);
    std::memset(repeated, 0, sizeof repeated);
    auto take = [&](SDL_Event* ev) {
        if (!zui_input_queue_take(&input_queue, *ev)) return;
        if (ev->type == SDL_KEYDOWN && ev->key.repeat && ev->key.keysym.scancode > SDL_SCANCODE_UNKNOWN &&
            ev->key.keysym.scancode < SDL_NUM_SCANCODES)
            repeated[ev->key.keysym.scancode] = true;
        handle(host, ev, hook, ctx);
    };
    for (int i = 0; i < earlier_count; ++i) take(&earlier[i]);
    SDL_Event e;
    bool got = earlier_count > 0 ? SDL_PollEvent(&e) != 0 : SDL_WaitEventTimeout(&e, kWaitMs) != 0;
    for (; got; got = SDL_PollEvent(&e) != 0) take(&e);
    // A signal asking the program to end (a closed terminal, Ctrl-C) closes
    // the launcher as its window's close does.
    if (end_signal_received) *(host->close_target ? host->close_target : &host->platform->close_requested) = true;
}

namespace {

// The desktop's repeats and Enter, laid over ImGui's key state before its
// frame begins (after the back end's, which clears the navigation inputs).
void apply_key_presses() {
    ImGuiIO& io = ImGui::GetIO();
    bool any_down = false;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        if (io.KeysDown[sc]) any_down = true;
        if (!repeated[sc] || !io.KeysDown[sc]) continue;
        io.KeysDownDuration[sc] = -1.0f;
        // The navigation inputs the key drives start over with it.
        static const struct {
            ImGuiKey_ key;
            ImGuiNavInput_ nav;
        } kNav[] = {{ImGuiKey_Space, ImGuiNavInput_Activate},       {ImGuiKey_Enter, ImGuiNavInput_Input},
                    {ImGuiKey_Escape, ImGuiNavInput_Cancel},        {ImGuiKey_LeftArrow, ImGuiNavInput_KeyLeft_},
                    {ImGuiKey_RightArrow, ImGuiNavInput_KeyRight_}, {ImGuiKey_UpArrow, ImGuiNavInput_KeyUp_},
                    {ImGuiKey_DownArrow, ImGuiNavInput_KeyDown_}};
        for (const auto& n : kNav)
            if (io.KeyMap[n.key] == sc) io.NavInputsDownDuration[n.nav] = -1.0f;
    }
    // ImGui's own repeat runs only for the pads: a key repeats when the desktop says.
    io.KeyRepeatDelay = any_down ? kNoOwnRepeat : kOwnRepeatDelay;
    const int enter = io.KeyMap[ImGuiKey_Enter];
    const int pad_enter = io.KeyMap[ImGuiKey_KeyPadEnter];
    const bool enter_down = (enter >= 0 && io.KeysDown[enter]) || (pad_enter >= 0 && io.KeysDown[pad_enter]);
    const bool enter_new =
        (enter >= 0 && io.KeysDown[enter] && (io.KeysDownDuration[enter] < 0.0f || repeated[enter])) ||
        (pad_enter >= 0 && io.KeysDown[pad_enter] && (io.KeysDownDuration[pad_enter] < 0.0f || repeated[pad_enter]));
    // A text field being edited keeps its Enter; one that Enter just closed
    // does not open again on the same press.
    if (!enter_down) {
        enter_activates = false;
    } else if (enter_new) {
        enter_activates = !io.WantTextInput;
        if (enter_activates) io.NavInputsDownDuration[ImGuiNavInput_Activate] = -1.0f;
    }
    if (enter_activates) io.NavInputs[ImGuiNavInput_Activate] = 1.0f;
}

}  // namespace

void gui_host_new_frame(GuiHost* host) {
    if (!host || !host->ready) return;
    LauncherPlatform* p = host->platform;
    zui_platform_update_scale(p);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    bool focused = p->window && SDL_GetKeyboardFocus() == p->window;
    bool scaled = p->coordinate_scale != 1.0f && p->width > 0 && p->height > 0;
    bool global = false;
    if (p->window && scaled) {
        if (SDL_GetWindowFlags(p->window) & SDL_WINDOW_MINIMIZED) {
            io.DisplaySize = ImVec2(0.0f, 0.0f);
        } else {
            io.DisplaySize = ImVec2(float(p->width), float(p->height));
            io.DisplayFramebufferScale = ImVec2(p->ui_scale, p->ui_scale);
        }
        if (focused && driver_has_global_mouse()) {
            int gx = 0, gy = 0, wx = 0, wy = 0;
            SDL_GetGlobalMouseState(&gx, &gy);
            SDL_GetWindowPosition(p->window, &wx, &wy);
            zui_imgui_mouse_pos(float(gx - wx) / p->coordinate_scale, float(gy - wy) / p->coordinate_scale);
            global = true;
        }
    }
    // Without keyboard focus (a hidden window) or with a scaled window the back
    // end's position is missing or in window units: the events' position counts.
    if (!global && host->mouse_seen && (!focused || scaled || !zui_imgui_mouse_pos_valid()))
        zui_imgui_mouse_pos(host->mouse_x, host->mouse_y);
    apply_key_presses();
    ImGui::NewFrame();
}

void gui_host_render(GuiHost* host, const LauncherColour& clear) {
    gui_host_finish_ui(host);
    gui_host_draw(host, clear);
}

void gui_host_finish_ui(GuiHost* host) {
    if (host && host->ready) ImGui::Render();
}

void gui_host_send_to_gui(const SDL_Event* event) { zui_imgui_send_event(event); }

void gui_host_draw(GuiHost* host, const LauncherColour& clear) {
    if (!host || !host->ready) return;
    LauncherPlatform* p = host->platform;
    if (const LauncherGl* gl = launcher_gl()) {
        gl->Viewport(0, 0, p->drawable_width, p->drawable_height);
        gl->ClearColor(clear.r, clear.g, clear.b, clear.a);
        gl->Clear(LG_COLOR_BUFFER_BIT);
    }
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void gui_host_script_tick(GuiHost* host, LauncherModel* model) {
    if (!host || !host->ready) return;
    if (model && !model->busy) {
        dbg_script_tick(host->platform, model);
    } else if (dbg_script_tick_early(host->platform)) {
        host->platform->close_requested = true;
    }
}

void gui_host_present(GuiHost* host) {
    if (host && host->ready) zui_platform_swap(host->platform);
}

void gui_host_frame_begin(GuiHost* host, GuiEventHook hook, void* ctx) {
    gui_host_pump(host, hook, ctx);
    gui_host_new_frame(host);
}

void gui_host_frame_end(GuiHost* host, const LauncherColour& clear, LauncherModel* model) {
    gui_host_render(host, clear);
    gui_host_script_tick(host, model);
    gui_host_present(host);
}

void gui_host_shutdown(GuiHost* host) {
    if (!host || !host->ready) return;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    host->ready = false;
}
