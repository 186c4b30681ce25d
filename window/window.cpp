// The game window's frame loop: SDL, the window and its renderer, then one pass
// per console frame (virtual pad, held inputs, events, bindings, shortcuts, one
// machine frame, sound, drawing, the frame wait) until the window closes.
// Everything here runs on the main thread.
#include "window/window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bus.h"
#include "core/dma.h"
#include "core/event_ring.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/run_loop.h"
#include "core/text_escape.h"
#include "disk/fds.h"
#include "disk/fds_hle.h"
#include "disk/fds_save.h"
#include "disk/fds_swap.h"
#include "host/cheats.h"
#include "host/diag.h"
#include "host/end_signal.h"
#include "host/input_script.h"
#include "host/mods.h"
#include "host/replay.h"
#include "host/state.h"
#include "launcher/ui/kit/platform.h"
#include "menu/state_slots.h"
#include "window/emu_thread.h"
#include "window/frame_wait.h"
#include "window/overlay.h"
#include "window/pacing.h"
#include "window/tcp/chat.h"
#include "window/tcp/tcp_commands.h"
#include "window/tcp/tcp_server.h"
#include "window/x_display.h"

GameWindow game_window;

static_assert(sizeof(SDL_Event) <= sizeof(GameControllerEvent::event), "an SDL event fits the controller-event record");

namespace {

const char kCannotStart[] = "Cannot start game";

// What the run writes once the window has ended, for an end that cannot
// return to the run.
struct FinalSaves {
    bool (*write)(void* ctx);
    void* ctx;
};
FinalSaves final_saves;

FramePacer& pacer = window_pacing.pacer;

// Held actions 8..15 (player 1) and 16..23 (player 2) in pad-bit order.
constexpr u8 kPadBits[PLAYER_BUTTON_COUNT] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

GameWindow* window_of(void* ctx) { return static_cast<GameWindow*>(ctx); }
void request_stop(void* ctx) { window_of(ctx)->running = 0; }
i64 frame_counter(void* ctx) { return window_of(ctx)->frame; }
u64 ticks(void*) { return SDL_GetTicks64(); }
bool save_to_memory(void*, u8** data, size_t* size, char* message, size_t message_size) {
    return cyc_state_save(data, size, message, message_size);
}
bool load_from_memory(void*, const u8* data, size_t size, char* message, size_t message_size) {
    return window_load_state_memory(data, size, message, message_size);
}
void settings_changed(void*) {
    rewind_clear_history();
    mods_selection_changed();
}
bool states_available(void*) { return true; }

void start_failure(const char* text) {
    diag_warn("%s\n", text);
    window_error_box(kCannotStart, text);
}

SDL_Renderer* create_renderer(SDL_Window* window) {
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    return r;
}

// Frees what the start made when it cannot go on.
int abandon_start(const char* format) {
    GameWindow& g = game_window;
    char text[512];
    std::snprintf(text, sizeof text, format, text_escaped(SDL_GetError()).c_str());
    start_failure(text);
    if (g.texture) SDL_DestroyTexture(g.texture);
    if (g.renderer) SDL_DestroyRenderer(g.renderer);
    if (g.window) SDL_DestroyWindow(g.window);
    g.texture = nullptr;
    g.renderer = nullptr;
    g.window = nullptr;
    SDL_Quit();
    x_errors_release();
    return 1;
}

// Switching VSync on and off must both work for it to be used; a renderer that
// takes it on but not off is made again, without it.
bool probe_vsync() {
    GameWindow& g = game_window;
    g.vsync_available = 0;
    g.vsync_active = 0;
    if (!runtime_settings.VSync) return true;
    if (SDL_RenderSetVSync(g.renderer, 1) == 0) {
        if (SDL_RenderSetVSync(g.renderer, 0) == 0) {
            g.vsync_available = 1;
        } else {
            SDL_DestroyRenderer(g.renderer);
            g.renderer = create_renderer(g.window);
            if (!g.renderer) return false;
        }
    }
    const bool wanted = runtime_settings.VSync && !window_options.uncapped;
    if (wanted && g.vsync_available && SDL_RenderSetVSync(g.renderer, 1) == 0) g.vsync_active = 1;
    return true;
}

// Whether something other than a player ends the run, so that it may run
// where nothing can be seen: a frame count (0 included: one pass), or a
// control port a program can quit it through (`port`: one is to open, or
// opened). A script that plays it (an input script, a virtual pad) does not:
// neither has a step that ends the run, and once it has run out the game
// would go on unseen for ever.
bool ended_otherwise(bool port) { return window_options.exit_after >= 0 || port; }

// Lets go of what the window's start made, the overlay to SDL itself.
void release_window() {
    GameWindow& g = game_window;
    // Also when the overlay did not start: its menu may have been built.
    cyc_ui_shutdown();
    window_sound_close();
    window_close_controllers();
    if (g.virtual_joystick) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(g.virtual_joystick);
        SDL_JoystickClose(g.virtual_joystick);
        g.virtual_joystick = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
    virtual_pad_free();
    if (g.texture) SDL_DestroyTexture(g.texture);
    if (g.renderer) SDL_DestroyRenderer(g.renderer);
    if (g.window) SDL_DestroyWindow(g.window);
    g.texture = nullptr;
    g.renderer = nullptr;
    g.window = nullptr;
    SDL_Quit();
    x_errors_release();
}

// While the overlay is up, keys and buttons steer the menu.
void menu_navigation(const SDL_Event& e) {
    const KeyPadBinding& menu = runtime_settings.Bindings.shortcuts[SHORTCUT_MENU];
    int nav = -1;
    int repeat = 0;
    if (e.type == SDL_KEYDOWN) {
        repeat = e.key.repeat;
        switch (e.key.keysym.scancode) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_SPACE:
        case SDL_SCANCODE_KP_ENTER: nav = 6; break;
        case SDL_SCANCODE_BACKSPACE: nav = 1; break;
        case SDL_SCANCODE_ESCAPE:
            if (menu.key != SDL_SCANCODE_ESCAPE) nav = 1;
            break;
        case SDL_SCANCODE_UP: nav = 2; break;
        case SDL_SCANCODE_DOWN: nav = 3; break;
        case SDL_SCANCODE_LEFT: nav = 4; break;
        case SDL_SCANCODE_RIGHT: nav = 5; break;
        default: break;
        }
    } else if (e.type == SDL_CONTROLLERBUTTONDOWN) {
        if (menu.pad == e.cbutton.button + 1) return;
        switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_A: nav = 6; break;
        case SDL_CONTROLLER_BUTTON_B: nav = 1; break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: nav = 2; break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: nav = 3; break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: nav = 4; break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: nav = 5; break;
        default: break;
        }
    }
    if (nav >= 0) cyc_ui_nav_input(nav, repeat);
}

}  // namespace

void window_show_notices(u64 now) {
    GameWindow& g = game_window;
    DiskAssistantStatus status;
    if (g.is_disk && disk_assistant_status(disk_assistant_get(), now, &status)) {
        char key[64];
        binding_describe(runtime_settings.Bindings.shortcuts[SHORTCUT_DISK], key, sizeof key);
        disk_assistant_status_text(&status, key, g.status_title, sizeof g.status_title, g.status_body,
                                   sizeof g.status_body);
        g.status_visible = 1;
        cyc_ui_notice(g.status_title, g.status_body);
    } else if (now < g.toast_expiry) {
        g.status_visible = 1;
        cyc_ui_notice(g.toast_title, g.toast_text);
    } else {
        g.status_visible = 0;
        cyc_ui_notice(nullptr, nullptr);
    }
}

namespace {

void aim_zapper() {
    GameWindow& g = game_window;
    ZapperInfo z;
    cyc_zapper_state(&z);
    if (z.port == 0 || g.zapper_override) return;
    int mx = 0, my = 0;
    const Uint32 buttons = SDL_GetMouseState(&mx, &my);
    const bool left = (buttons & SDL_BUTTON_LMASK) != 0;
    const u8 trigger = window_zapper_trigger(left);
    if (runtime_settings.ZapperMouse && g.window && SDL_GetMouseFocus() == g.window) {
        int cx, cy, px, py;
        window_to_picture(mx, my, &cx, &cy, &px, &py);
        cyc_zapper_aim(cx, cy, trigger);
        g.mouse_picture_x = px;
        g.mouse_picture_y = py;
    } else {
        cyc_zapper_aim(-1, -1, 0);
        g.mouse_picture_x = g.mouse_picture_y = -1;
    }
}

// One machine frame with its input; returns whether the pass fast-forwards.
bool run_machine_frame(const PadFrame& input, u64 now) {
    GameWindow& g = game_window;
    u8 mapped[2] = {input.pad[0], input.pad[1]};
    u32 words[2] = {input.game_buttons[0], input.game_buttons[1]};
    const bool scripted = input_script_window_pads(g.frame, mapped, 2);
    input_script_window_ext(words, 2);
    u8 pads[2] = {mapped[0], mapped[1]};
    // What is held back after the menu is the player's; a script's buttons
    // belong to their frames and go on as written.
    u8 none[2] = {0, 0};
    window_post_menu_hold(scripted ? none : pads, words);
    pads[0] = chat_pad_filter(pads[0]);
    if (g.is_disk) disk_assistant_frame(now, g.frame);
    game_pads_set(mapped, 2);
    ext_input_set(words, 2);
    const u8 before[2] = {pads[0], pads[1]};
    game_module_input(pads);
    input_set_port(0, pads[0]);
    input_set_port(1, pads[1]);
    aim_zapper();
    cheat_frame(g.frame);
    const GameModuleInterface* m = g.game;
    replay_set_policy(m && m->get_view_mode ? static_cast<u32>(m->get_view_mode(m->ctx)) : 0u);
    const u8 word[4] = {mapped[0], mapped[1], 0, 0};
    replay_frame_begin(before, word, pads);
    pacing_stamp_late();
    game_module_frame_begin();
    emu_thread_run_frame(g.game);
    pacing_stamp_emu();
    game_module_frame_end();
    pacing_stamp_extras();
    replay_frame_end();
    ++g.frame;
    if (g.is_disk) disk_save_policy(g.frame);
    if (g.overlay) window_rewind_capture();
    if (g.is_disk && fds_hle_fast_load_on() && fds_hle_fast_load_active()) return true;
    return input.shortcut_down[SHORTCUT_FAST_FORWARD] != 0;
}

bool fast_load_limited() { return game_window.is_disk && fds_hle_fast_load_on() && fds_hle_fast_load_active(); }

// Whether this pass draws (and presents).
bool decide_present(bool fast, bool paused) {
    GameWindow& g = game_window;
    const u64 now = pacer.clock->counter(pacer.clock->ctx);
    if (fast || window_options.uncapped) {
        if (g.vsync_active) {
            if (!g.vsync_available) return false;
            if (SDL_RenderSetVSync(g.renderer, 0) == 0) g.vsync_active = 0;
            return true;
        }
        if (fast && fast_load_limited() && pacer.last_present_end && now - pacer.last_present_end < pacer.period)
            return false;
        return true;
    }
    const u8 wanted = runtime_settings.VSync ? 1 : 0;
    if (wanted != g.vsync_active && g.vsync_available && SDL_RenderSetVSync(g.renderer, wanted) == 0)
        g.vsync_active = wanted;
    if (g.vsync_active && !paused && frame_pacer_catch_up_skip(&pacer, now)) return false;
    return true;
}

// A paused picture stays as it is: a paused pass draws only when something
// may have changed it (an event, the overlay's view, its animation), and a few
// passes after, while the overlay settles (hover, a window's first frames).
bool paused_redraw_due(bool events) {
    GameWindow& g = game_window;
    const u64 stamp = g.overlay ? cyc_ui_view_stamp() : 0;
    if (events || !g.was_paused || stamp != g.view_stamp || (g.overlay && cyc_ui_animating())) g.redraw_passes = 3;
    g.view_stamp = stamp;
    if (!g.redraw_passes) return false;
    --g.redraw_passes;
    return true;
}

// The overlay's frames count the time between passes, not between drawn
// frames: a paused window may go many passes without drawing.
void window_pass_time() {
    GameWindow& g = game_window;
    const u64 now = pacer.clock->counter(pacer.clock->ctx);
    if (g.overlay && g.pass_counter && now > g.pass_counter && pacer.frequency)
        cyc_ui_pass_time(static_cast<double>(now - g.pass_counter) / static_cast<double>(pacer.frequency));
    g.pass_counter = now;
}

// The X server is gone: Xlib ends the process once its handler returns, and
// nothing of SDL's can be let go. What the window and the run keep is written
// first, the machine's frame on the other thread ended before.
void end_without_display() {
    emu_thread_stop();
    diag_log("game window lost its X server; writing what the run keeps");
    window_save_config();
    tcp_close();
    replay_shutdown();
    const bool saved = !final_saves.write || final_saves.write(final_saves.ctx);
    std::fflush(nullptr);
    std::exit(saved ? 1 : 2);
}

void end_of_loop_report(u64 start_counter, i64 start_frame) {
    const GameWindow& g = game_window;
    const u64 elapsed = pacer.clock->counter(pacer.clock->ctx) - start_counter;
    const double seconds = static_cast<double>(elapsed) / static_cast<double>(pacer.frequency);
    const long frames = static_cast<long>(g.frame - start_frame);
    std::printf(
        "window benchmark: ppu=%s frames=%ld seconds=%.6f fps=%.3f cycles=%llu native_cycles=%llu "
        "audio_device=%u audio_enabled=%u produced_samples=%llu queued_samples=%llu\n",
        ppu_mode_name(), frames, seconds, seconds > 0 ? frames / seconds : 0.0,
        static_cast<unsigned long long>(cyc_cpu_cycles()),
        static_cast<unsigned long long>(cyc_exec_stats.native_cycles), g.audio_device != 0 ? 1u : 0u,
        runtime_settings.AudioEnabled ? 1u : 0u, static_cast<unsigned long long>(g.produced_samples),
        static_cast<unsigned long long>(g.queued_samples));
    std::printf("native_intervals: cycles=%llu spans=%llu\n", static_cast<unsigned long long>(cyc_span_cycles),
                static_cast<unsigned long long>(cyc_span_count));
    std::fflush(stdout);
}

}  // namespace

void window_reset() {
    virtual_pad_free();
    std::memset(&game_window, 0, sizeof game_window);
    game_window.ui_shot_id = -1;
    game_window.mouse_picture_x = game_window.mouse_picture_y = -1;
}

void window_title_from(const char* text, char* out, size_t size) {
    if (!size) return;
    const char* base = text ? text : "";
    bool separated = false;
    for (const char* p = base; *p; ++p)
        if (*p == '/' || *p == '\\') {
            base = p + 1;
            separated = true;
        }
    size_t len = std::strlen(base);
    if (separated) {
        const char* dot = std::strrchr(base, '.');
        if (dot && dot != base) len = static_cast<size_t>(dot - base);
    }
    if (len > WINDOW_TITLE_SIZE - 1) len = WINDOW_TITLE_SIZE - 1;
    std::snprintf(out, size, "%.*s", static_cast<int>(len), base);
}

void window_set_final_saves(bool (*write)(void* ctx), void* ctx) { final_saves = {write, ctx}; }

bool window_save_config() { return !runtime_settings_saved_this_run() || runtime_settings_save(); }

void window_count_down_holds() {
    GameWindow& g = game_window;
    for (int i = 0; i < INPUT_KEY_COUNT; ++i) {
        if (g.held_keys[i] <= 0 || --g.held_keys[i] != 0) continue;
        SDL_Event up;
        SDL_zero(up);
        up.type = SDL_KEYUP;
        up.key.state = SDL_RELEASED;
        up.key.keysym.scancode = static_cast<SDL_Scancode>(i);
        up.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(i));
        up.key.windowID = g.window ? SDL_GetWindowID(g.window) : 0;
        SDL_PushEvent(&up);
    }
    for (int b = 0; b < WINDOW_HELD_BUTTONS; ++b)
        if (g.held_buttons[b] > 0 && --g.held_buttons[b] == 0 && g.virtual_joystick)
            SDL_JoystickSetVirtualButton(g.virtual_joystick, b, SDL_RELEASED);
    for (i32& n : g.held_actions)
        if (n > 0) --n;
    for (i32& n : g.held_shortcuts)
        if (n > 0) --n;
}

void window_map_input(PadFrame* out) {
    GameWindow& g = game_window;
    InputSnapshot snap;
    input_snapshot_take(&snap);
    input_map_bindings(&runtime_settings.Bindings, &snap, out);
    if (g.alt_enter_pressed) out->shortcut_down[SHORTCUT_FULLSCREEN] = 1;
    g.alt_enter_pressed = 0;
    for (int p = 0; p < BINDING_PLAYERS; ++p) {
        for (int b = 0; b < GAME_BUTTON_COUNT; ++b)
            if (g.held_actions[p * GAME_BUTTON_COUNT + b] > 0) out->game_buttons[p] |= 1u << b;
        for (int b = 0; b < PLAYER_BUTTON_COUNT; ++b)
            if (g.held_actions[8 + p * PLAYER_BUTTON_COUNT + b] > 0) out->pad[p] |= kPadBits[b];
    }
    for (int s = 0; s < SHORTCUT_COUNT; ++s)
        if (g.held_shortcuts[s] > 0) out->shortcut_down[s] = 1;
}

bool window_focus_paused() {
    const GameWindow& g = game_window;
    return window_options.pause_unfocused && !window_options.hidden && !g.unseen && g.window &&
           !(SDL_GetWindowFlags(g.window) & SDL_WINDOW_INPUT_FOCUS);
}

bool window_overlay_pause() {
    GameWindow& g = game_window;
    const bool active_now = g.overlay && cyc_ui_is_active();
    if (active_now) {
        window_sound_clear();
    } else if (g.overlay_was_active) {
        // What is still held when the menu closes was meant for the menu.
        g.mouse_trigger_latch = 1;
        g.post_menu_hold = 1;
    }
    g.overlay_was_active = active_now ? 1 : 0;
    return active_now && (!g.unseen || tcp_port() > 0);
}

void window_post_menu_hold(u8 pads[2], u32 words[2]) {
    GameWindow& g = game_window;
    if (!g.post_menu_hold) return;
    if (!pads[0] && !pads[1] && !words[0] && !words[1]) g.post_menu_hold = 0;
    pads[0] = pads[1] = 0;
    words[0] = words[1] = 0;
}

void window_open_state_panel(int which) {
    int w = 0, h = 0;
    const u32* picture = window_current_picture(&w, &h);
    if (picture) state_thumbnail_from_frame(picture, w, h);
    cyc_ui_open_state_panel(which);
}

void window_rewind_capture() {
    GameWindow& g = game_window;
    if (rewind_capture_due(g.frame)) {
        int w = 0, h = 0;
        const u32* picture = window_current_picture(&w, &h);
        if (picture) state_thumbnail_from_frame(picture, w, h);
    }
    rewind_capture(g.frame);
}

u8 window_zapper_trigger(bool left_button) {
    GameWindow& g = game_window;
    if (!g.mouse_trigger_latch) return left_button ? 1 : 0;
    if (!left_button) g.mouse_trigger_latch = 0;
    return 0;
}

i32 window_controller_event_player(const SDL_Event& e) {
    // The map is made only for a game that listens.
    const GameModuleInterface* m = game_module_get();
    if (e.type != SDL_CONTROLLERAXISMOTION || !m || !m->controller_event) return -1;
    const GameWindow& g = game_window;
    int index = -1;
    for (int c = 0; c < g.controller_count && index < 0; ++c)
        if (g.controllers[c] &&
            SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(g.controllers[c])) == e.caxis.which)
            index = c;
    if (index < 0) return -1;
    // The players' controllers as the binding map gives them for the open
    // controllers now. Only the controller list decides it: a whole snapshot
    // would also take the key presses kept for this pass's own.
    InputSnapshot snap = {};
    snap.controller_count = g.controller_count;
    for (int c = 0; c < g.controller_count; ++c) snap.guid[c] = g.guids[c];
    i32 controllers[BINDING_PLAYERS];
    controllers_for_players(&runtime_settings.Bindings, &snap, controllers);
    i32 player = -1;
    for (int p = 0; p < BINDING_PLAYERS; ++p)
        if (controllers[p] == index) player = p;  // player 2 wins a shared controller
    return player;
}

bool window_handle_events(bool overlay_active) {
    GameWindow& g = game_window;
    SDL_Event e;
    bool any = false;
    while (SDL_PollEvent(&e)) {
        any = true;
        if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
            const SDL_Scancode sc = e.key.keysym.scancode;
            if (sc == SDL_SCANCODE_LALT || sc == SDL_SCANCODE_RALT)
                g.alt_keys_down[sc == SDL_SCANCODE_RALT ? 1 : 0] = e.type == SDL_KEYDOWN ? 1 : 0;
            const bool alt_down = (e.key.keysym.mod & KMOD_ALT) || g.alt_keys_down[0] || g.alt_keys_down[1] ||
                                  g.held_keys[SDL_SCANCODE_LALT] > 0 || g.held_keys[SDL_SCANCODE_RALT] > 0;
            if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) &&
                (alt_down || window_options.alt_enter_latch)) {
                // The chord as this event saw it: Alt and Enter may both be up
                // again before the next frame looks at the keyboard.
                if (e.type == SDL_KEYDOWN && !e.key.repeat && alt_down) g.alt_enter_pressed = 1;
                // Enter is the chord's from here until it is let go, also when
                // Alt goes up before the next frame reads the keyboard.
                if (e.type == SDL_KEYDOWN && alt_down) window_options.alt_enter_latch = 1;
                continue;
            }
            if (e.type == SDL_KEYDOWN && !e.key.repeat && sc > 0 && sc < INPUT_KEY_COUNT) g.key_presses[sc] = 1;
        }
        cyc_ui_handle_event(&e);
        if (e.type == SDL_CONTROLLERDEVICEREMOVED)
            game_module_controller_event(&e, sizeof e, -1);
        else if (!overlay_active && !window_focus_paused())
            game_module_controller_event(&e, sizeof e, window_controller_event_player(e));
        switch (e.type) {
        case SDL_QUIT: g.running = 0; break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && g.renderer) {
                int w = 0, h = 0;
                SDL_GetRendererOutputSize(g.renderer, &w, &h);
                window_update_integer_scale();
                present_set_window_size(w, h);
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED: window_open_controllers(); break;
        default: break;
        }
        if (overlay_active) menu_navigation(e);
    }
    return any;
}

int window_run(const char* title, int scale) {
    const WindowOptions& o = window_options;
    if (o.uncapped && o.exit_after < 1) {
        std::fputs("--uncapped requires a positive --exit-after frame limit\n", stderr);
        return 2;
    }
    window_reset();
    GameWindow& g = game_window;
    g.running = 1;
    g.frame = cyc_event_ring.frame;
    window_title_from(title, g.title, sizeof g.title);

    SDL_SetMainReady();
    if (o.hidden) SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    diag_log("initializing SDL video/controllers/audio");
    // Taken before SDL's X11 driver starts, which chains its own in front and
    // puts them back as it lets the display go: an error met then (its
    // window destroyed from outside, let go again) still ends nothing.
    x_errors_catch(end_without_display);
    bool started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
    // SDL falls back to a driver that shows nothing when there is no display,
    // and one may be named: a window nobody can see or close would run for
    // ever. It is no display, said only (a box would need the display there
    // is none of; the dialog program it starts would only say that it cannot
    // open one), and the run ends as the launcher's does there.
    if (const char* driver = started ? zui_no_display(ended_otherwise(tcp_window_port_chosen())) : nullptr) {
        diag_warn("%s\n", zui_no_display_said(driver).c_str());
        SDL_Quit();
        x_errors_release();
        return 2;
    }
    // No driver SDL was given starts: none has a display to open (no server
    // answers at the name, or the name is no driver of SDL's). No display
    // either, said as above with SDL's reason, which may name what the
    // environment gave it (a driver's name).
    if (!started) {
        diag_warn(ZUI_NO_DISPLAY_START "\n", text_escaped(SDL_GetError()).c_str());
        x_errors_release();
        return 2;
    }
    // Named, and something else ends the run: the pauses only a player lifts
    // do not hold here (window_focus_paused, window_overlay_pause).
    g.unseen = zui_driver_shows_nothing(SDL_GetCurrentVideoDriver()) ? 1 : 0;
    // Without a sound system the game still runs; the device step says so.
    SDL_InitSubSystem(SDL_INIT_AUDIO);

    g.game = game_module_get();
    if (!o.config[0]) {
        runtime_settings_reset(&runtime_settings);
        if (g.game && g.game->default_bindings)
            binding_profile_apply(&runtime_settings.Bindings, g.game->default_bindings);
    }
    for (int i = 0; i < 4; ++i) g.held_actions[i] = 0;
    if (scale > 0) runtime_settings.WindowScale = setting_clamp(SETTING_WINDOW_SCALE, scale);
    g.is_disk = fds_is_active() ? 1 : 0;

    int pw = 0, ph = 0;
    window_current_picture(&pw, &ph);
    g.picture_width = pw;
    g.picture_height = ph;
    int ww = 0, wh = 0;
    window_fit_size(0, &ww, &wh);
    g.remembered_width = ww;
    g.remembered_height = wh;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    g.window = SDL_CreateWindow(g.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh, flags);
    if (g.window) g.renderer = create_renderer(g.window);
    if (!g.window || !g.renderer) return abandon_start("Could not create the game window or renderer: %s");
    if (!probe_vsync()) return abandon_start("Could not create the game window or renderer: %s");
    if (!window_ensure_texture(pw, ph)) return abandon_start("Could not create the game window or renderer: %s");
    if (runtime_settings.VSync)
        std::fprintf(stderr, "vsync %s\n",
                     g.vsync_available ? "available: disabled while fast-forwarding or uncapped"
                                       : "unavailable: presenting without synchronization");
    apply_display();
    SDL_RendererInfo info;
    const bool have_info = SDL_GetRendererInfo(g.renderer, &info) == 0;
    const char* driver = SDL_GetCurrentVideoDriver();
    diag_log("game window ready driver=%s renderer=%s flags=%u texture=%dx%d displays=%d",
             driver ? text_escaped(driver).c_str() : "none",
             have_info && info.name ? text_escaped(info.name).c_str() : "unknown", have_info ? info.flags : 0u,
             g.picture_width, g.picture_height, SDL_GetNumVideoDisplays());
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(g.renderer, &ow, &oh);
    present_defer_changes();
    present_set_window_size(ow, oh);

    if (!window_state_path(g.state_path, g.state_path_error, sizeof g.state_path_error)) g.state_path[0] = 0;
    WindowHostCallbacks& host = g.host;
    host.settings = &runtime_settings;
    host.game = g.game;
    host.is_disk_game = g.is_disk;
    host.ctx = &g;
    host.apply_display = [](void*) { apply_display(); };
    host.save_config = [](void*) { window_save_config(); };
    host.request_stop = request_stop;
    host.frame_counter = frame_counter;
    host.ticks = ticks;
    host.title = g.title;
    host.save_state = [](void*) { return window_save_state(); };
    host.load_state = [](void*) { return window_load_state(); };
    host.mod_host = static_cast<const ZindelLauncherCModProvider*>(mod_host_get());
    host.options = &window_options;
    host.settings_changed = settings_changed;
    host.state_path = g.state_path;
    host.save_to_memory = save_to_memory;
    host.load_from_memory = load_from_memory;
    host.states_available = states_available;
    host.seconds_per_frame = cyc_frame_period();
    rewind_configure(runtime_settings.RewindEnabled, runtime_settings.RewindDepth, runtime_settings.RewindInterval);
    g.overlay = cyc_ui_init(g.window, g.renderer, &host) ? 1 : 0;

    window_sound_open();
    if (o.virtual_pad && virtual_pad_load(o.virtual_pad)) virtual_pad_attach();
    // A control port that did not open (another program holds its port, or
    // it is one this user may not take) ends nothing: where it was all that
    // let the run go on where nothing can be seen, the run has no display
    // after all, said after the port's own line, and ends as above.
    if (!tcp_window_start()) {
        if (const char* driver = zui_no_display(ended_otherwise(false))) {
            diag_warn("%s\n", zui_no_display_said(driver).c_str());
            tcp_close();
            release_window();
            return 2;
        }
    }
    window_open_controllers();
    replay_set_config_path(o.config);
    replay_init(g.title);

    pacing_start(frame_clock_sdl(), pacing_window_hooks(), g.game, cyc_frame_period());
    const u64 start_counter = pacer.deadline;
    const i64 start_frame = g.frame;
    SDL_SetWindowTitle(g.window, g.title);

    // A signal asking the run to end, or an X error, ends it as a close does.
    while (g.running && !end_signal_received && !x_error_met()) {
        window_pass_time();
        rewind_configure(runtime_settings.RewindEnabled, runtime_settings.RewindDepth, runtime_settings.RewindInterval);
        virtual_pad_apply_due();
        tcp_poll();
        window_count_down_holds();
        const bool overlay_active = g.overlay && cyc_ui_is_active();
        const bool events = window_handle_events(overlay_active);
        PadFrame input;
        window_map_input(&input);
        for (int s = 0; s < SHORTCUT_COUNT; ++s)
            g.shortcut_pressed[s] = input.shortcut_down[s] && !g.shortcut_was_down[s];
        const u64 now = SDL_GetTicks64();
        if (g.shortcut_pressed[SHORTCUT_MENU] && g.overlay && (!overlay_active || cyc_ui_is_active())) {
            cyc_ui_toggle_menu();
            std::printf("[cyc ui] f=%ld menu %s\n", static_cast<long>(g.frame), cyc_ui_is_active() ? "open" : "closed");
            std::fflush(stdout);
        }
        if (g.shortcut_pressed[SHORTCUT_DISK] && g.is_disk) disk_action(now, g.frame);
        if (g.shortcut_pressed[SHORTCUT_FULLSCREEN]) {
            runtime_settings.Fullscreen = runtime_settings.Fullscreen == 0 ? 1 : 0;
            apply_display();
            window_save_config();
        }
        if ((g.shortcut_pressed[SHORTCUT_STATE_MENU] || g.shortcut_pressed[SHORTCUT_REWIND]) && g.overlay)
            window_open_state_panel(g.shortcut_pressed[SHORTCUT_REWIND] ? 1 : 0);
        if (g.shortcut_pressed[SHORTCUT_SCREENSHOT]) window_shortcut_screenshot();
        bool paused = window_overlay_pause();
        window_show_notices(now);
        if (window_focus_paused()) paused = true;
        bool fast = false;
        if (!paused) fast = run_machine_frame(input, now);
        window_sound_drain(!paused && !fast);
        // A periodic shot, and a port's shot of the drawn window, need this pass's picture drawn.
        const bool shot_due =
            (o.shot_path && o.shot_interval > 0 && g.passes % static_cast<u64>(o.shot_interval) == 0) ||
            g.ui_shot_id >= 0;
        const bool draw_now = decide_present(fast, paused) && (!paused || paused_redraw_due(events) || shot_due);
        const PacingPass pace = {g.frame, g.vsync_active, paused, fast, o.uncapped, fast && fast_load_limited()};
        if (draw_now) {
            ++g.presents;
            window_draw();
            if (!window_periodic_screenshot()) g.output_failed = 1;
            pacing_present_main(pace);
            present_apply_pending();
        }
        g.was_paused = paused ? 1 : 0;
        ++g.passes;
        if (o.exit_after >= 0 && g.frame >= o.exit_after) g.running = 0;
        pacing_end_pass(pace);
        if (g.running) std::memcpy(g.shortcut_was_down, input.shortcut_down, sizeof g.shortcut_was_down);
    }

    if (o.uncapped) end_of_loop_report(start_counter, start_frame);
    emu_thread_stop();
    pacing_finish();
    diag_log("game loop ended; releasing SDL resources");
    window_save_config();
    tcp_close();
    replay_shutdown();
    release_window();
    // A window lost to its X server is a window that failed.
    if (x_error_met()) return 1;
    return g.output_failed ? 2 : 0;
}
