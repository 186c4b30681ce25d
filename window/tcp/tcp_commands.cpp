// The game window's control-port commands: liveness, memory, cheats, save
// states, the disk drive, the light gun, held keys, buttons and actions, the
// menu, the presented width, screenshots, the event ring, the window size and
// the mod host. Each reads its arguments from the request line, acts on the
// window or the machine between frames and sends exactly one reply, files
// written or read at once; a screenshot of what the window presents is
// answered once the window has drawn its next picture.
#include "window/tcp/tcp_commands.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/audio_out.h"
#include "core/bounded.h"
#include "core/event_ring.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "disk/fds.h"
#include "disk/fds_commands.h"
#include "disk/fds_hle.h"
#include "disk/fds_save.h"
#include "disk/fds_swap.h"
#include "host/cheats.h"
#include "host/hook_sites.h"
#include "host/isolated_call.h"
#include "host/mods.h"
#include "host/state.h"
#include "host/writers.h"
#include "launcher/api/mod_provider.h"
#include "menu/state_panel.h"
#include "menu/state_slots.h"
#include "window/overlay.h"
#include "window/tcp/chat.h"
#include "window/tcp/tcp_files.h"
#include "window/tcp/tcp_server.h"
#include "window/window.h"

namespace {

// Callers of read_path and write_path must give a buffer of this size. It must also be no smaller
// than the window's ui_shot_path, since cmd_screenshot copies that many bytes out of such a
// buffer.
constexpr size_t kPathSize = TCP_FILE_PATH_SIZE;
constexpr i64 kFramesDefault = 3;
// An upper bound on every hold, so that one request cannot keep an input down without end.
constexpr i64 kFramesMax = 36000;
constexpr int kNativeWidth = 256;
constexpr i64 kWindowMaxSide = 8192;

// SDL's own key names are expected here, as key_parse reads them, not the names of shortcuts or
// actions.
const char kKeyMessage[] = "key: name must be an SDL key name (\"D\", \"Return\", \"Escape\", \"F1\")";
const char kActionMessage[] = "action: a shortcut, NES button (a ... right), or game button (l, r)";
const char kCannotWrite[] = "cannot write the file";
const char kCannotWriteState[] = "cannot write the save state file";

// The screenshot of what the window presents, waiting for its next drawn
// picture (the window's ui_shot_id and ui_shot_path say it is due).
struct UiShot {
    // False when no picture is owed; tcp_window_drawn then returns at once.
    bool pending;
    i32 id;
    // Compared with tcp_client_serial() when the picture is drawn, so that a client that connected
    // in the meantime does not receive an answer to a request it did not make.
    u64 client;  // the client that asked
};
// One slot, not a queue: a newer request overwrites the older one. It is kept in step with
// ui_shot_id and ui_shot_path of the window, which cmd_screenshot sets.
UiShot ui_shot;

const char* yes(bool b) { return b ? "true" : "false"; }

// An optional text: 1 read, 0 absent, -1 given but not a text.
int opt_text(const char* line, const char* key, char* out, size_t size) {
    // A successful read settles it. After a failed one the search for the key tells a missing
    // member (0, the caller takes its default) from one of another type (-1, the caller refuses).
    if (tcp_json_string(line, key, out, size)) return 1;
    return tcp_json_find(line, key) ? -1 : 0;
}

// An optional integer: false when given but not an integer.
bool opt_int(const char* line, const char* key, i64 fallback, i64* out) {
    *out = fallback;
    // The reader is tried first, and the key is looked up when it fails. A missing member thus
    // passes with the fallback already stored, while "frames":"ten" is refused.
    return tcp_json_int(line, key, out) || !tcp_json_find(line, key);
}

// An optional true or false. When the member is absent, out is left as it was, so the caller must
// set it beforehand. given tells whether the key was there, even if its value then proves
// unreadable.
bool opt_bool(const char* line, const char* key, u8* out, bool* given) {
    *given = tcp_json_find(line, key) != nullptr;
    return !*given || tcp_json_bool(line, key, out);
}

// The hold length shared by key, pad and action. Out-of-range numbers are clamped, not refused: 0
// or -5 becomes 1 and 100000 becomes 36000. A value that is no integer fails and leaves frames
// unset.
bool read_frames(const char* line, i32* frames) {
    i64 v;
    if (!opt_int(line, "frames", kFramesDefault, &v)) return false;
    *frames = static_cast<i32>(cyc_clamp<i64>(v, 1, kFramesMax));
    return true;
}

// The text handed to tcp_reply_text holds bare members without enclosing braces, as in the other
// replies here. It is built, sent and freed within the function.
void reply_frame(i32 id) {
    TcpText f;
    tcp_text_init(&f);
    tcp_text_addf(&f, "\"frame\":%ld", static_cast<long>(game_window.frame));
    tcp_reply_text(id, &f);
    tcp_text_free(&f);
}

// The common answer of write_ram and cheat: the number of holds and their list as one quoted text.
// It is read after the command has run, so a hold just added or dropped is already reflected.
void reply_holds(i32 id) {
    char list[1024];
    cheat_list_text(list, sizeof list);
    TcpText f;
    tcp_text_init(&f);
    tcp_text_addf(&f, "\"holds\":%u,\"active\":", static_cast<unsigned>(cheat_hold_count()));
    tcp_text_quote(&f, list);
    tcp_reply_text(id, &f);
    tcp_text_free(&f);
}

// The whole renderer output as ARGB8888 in a new buffer, the logical size
// lifted for the read; null (SDL's error set) when it cannot be had.
u32* read_output(int* width, int* height) {
    SDL_Renderer* r = game_window.renderer;
    if (!r) {
        // SDL itself has reported nothing in this case, so the error is set by hand;
        // tcp_window_drawn sends SDL's error text to the client.
        SDL_SetError("no renderer");
        return nullptr;
    }
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(r, &w, &h) != 0) return nullptr;
    if (w <= 0 || h <= 0) {
        SDL_SetError("the renderer has no output");
        return nullptr;
    }
    // The sides are widened before the multiplication, so the product is not computed in int. Four
    // bytes per pixel match both the ARGB8888 format and the row length of w * 4 given to the
    // read.
    auto* pixels = static_cast<u32*>(std::malloc(static_cast<size_t>(w) * static_cast<size_t>(h) * 4));
    if (!pixels) {
        SDL_OutOfMemory();
        return nullptr;
    }
    int lw = 0, lh = 0;
    SDL_RenderGetLogicalSize(r, &lw, &lh);
    // With a logical size in force, SDL works through a scaled and letterboxed viewport. Setting
    // it to 0 x 0 makes the read cover the output in its own pixels, as the w x h buffer expects.
    SDL_RenderSetLogicalSize(r, 0, 0);
    const int rc = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels, w * 4);
    // Put back before the result is looked at, so that a failed read does not leave the window
    // drawing unscaled. A size of 0 x 0 means none was set, and nothing needs restoring.
    if (lw > 0 && lh > 0) SDL_RenderSetLogicalSize(r, lw, lh);
    if (rc != 0) {
        std::free(pixels);
        return nullptr;
    }
    *width = w;
    *height = h;
    // The caller owns the buffer and releases it with std::free.
    return pixels;
}

// The path goes through the quoting routine because it is the client's own text and may hold
// quotes or backslashes. The size is that of the picture written, not of the window.
void reply_shot(i32 id, const char* path, int width, int height) {
    TcpText f;
    tcp_text_init(&f);
    tcp_text_add(&f, "\"path\":");
    tcp_text_quote(&f, path);
    tcp_text_addf(&f, ",\"size\":[%d,%d]", width, height);
    tcp_reply_text(id, &f);
    tcp_text_free(&f);
}

// The names given for known modes are also words that cmd_video accepts, so a client can send back
// the mode it was told in order to restore it.
const char* present_mode_name(int mode) {
    switch (mode) {
    case PRESENT_STOCK: return "stock";
    case PRESENT_16_9: return "16:9";
    case PRESENT_21_9: return "21:9";
    case PRESENT_32_9: return "32:9";
    case PRESENT_FIT: return "fit";
    default: return "?";
    }
}

// --- the commands, in help order ---

void cmd_ping(void*, i32 id, const char*) { reply_frame(id); }

// Aims the light gun, pulls its trigger or hands it back to the mouse. All arguments are checked
// before anything changes, and a request without any of them just reports the state.
void cmd_zapper(void*, i32 id, const char* line) {
    GameWindow& g = game_window;
    ZapperInfo z;
    cyc_zapper_state(&z);
    if (z.port == 0) {
        tcp_reply_error(id, "no Zapper attached");
        return;
    }
    i64 x, y, wx, wy;
    // The trigger starts from its present state, so a request that moves the aim without naming
    // the trigger keeps it pulled or released as it was.
    u8 trigger = z.trigger, mouse = 0;
    bool trigger_given, mouse_given;
    const bool wx_given = tcp_json_find(line, "window_x") != nullptr;
    const bool wy_given = tcp_json_find(line, "window_y") != nullptr;
    // Missing x and y fall back to the present aim. With the aim at 40,60, a request with x 100
    // alone aims at 100,60, and one with the trigger alone stays at 40,60.
    if (!opt_int(line, "x", z.x, &x) || !opt_int(line, "y", z.y, &y) || !opt_int(line, "window_x", 0, &wx) ||
        !opt_int(line, "window_y", 0, &wy) || !opt_bool(line, "trigger", &trigger, &trigger_given) ||
        !opt_bool(line, "mouse", &mouse, &mouse_given)) {
        tcp_reply_error(id, "zapper: x, y, window_x, window_y (integers), trigger, mouse (true|false)");
        return;
    }
    const bool xy_given = tcp_json_find(line, "x") || tcp_json_find(line, "y");
    // Window coordinates take precedence over x and y, but just as a pair: window_x without
    // window_y is ignored and the branch below decides.
    if (wx_given && wy_given) {
        int cx, cy, px, py;
        // The 64-bit values are clamped before they are narrowed to int; a huge number would
        // otherwise wrap to an unrelated point.
        window_to_picture(static_cast<int>(cyc_clamp<i64>(wx, -65536, 65536)),
                          static_cast<int>(cyc_clamp<i64>(wy, -65536, 65536)), &cx, &cy, &px, &py);
        g.zapper_override = 1;
        cyc_zapper_aim(cx, cy, trigger);
    } else if (xy_given || trigger_given) {
        g.zapper_override = 1;
        // The lower limit is -1, not 0, so a client can ask for a position one step outside the
        // picture's origin.
        cyc_zapper_aim(static_cast<i32>(cyc_clamp<i64>(x, -1, 65536)), static_cast<i32>(cyc_clamp<i64>(y, -1, 65536)),
                       trigger);
    }
    // Comes after the aiming, which sets the override. A request with both an aim and mouse true
    // thus aims once and ends with the mouse back in charge.
    if (mouse_given) g.zapper_override = mouse ? 0 : 1;
    // Read again so that the reply shows what the gun holds after the request, not the values
    // found on entry.
    cyc_zapper_state(&z);
    int w = 0, h = 0;
    window_current_picture(&w, &h);
    TcpText f;
    tcp_text_init(&f);
    tcp_text_addf(&f,
                  "\"port\":%u,\"aim\":[%d,%d],\"trigger\":%s,\"light\":%s,\"mouse\":%s,\"mouse_enabled\":%s,"
                  "\"crosshair\":%s,\"picture_width\":%d,\"native_origin\":%d",
                  z.port, z.x, z.y, yes(z.trigger), yes(z.light_seen), yes(!g.zapper_override),
                  yes(runtime_settings.ZapperMouse), yes(runtime_settings.ZapperCrosshair), w,
                  window_picture_left_margin(w));
    tcp_reply_text(id, &f);
    tcp_text_free(&f);
}

// A snapshot of the window for a client to poll. It changes no setting, and the drive's members
// are present without a disk too, with neutral values, so the reply keeps one shape.
void cmd_state(void*, i32 id, const char*) {
    GameWindow& g = game_window;
    const bool disk = g.is_disk != 0;
    // What the status line shows now: the disk notice while the swap assistant
    // has one, else the window's toast (the line keeps the disk texts meanwhile).
    DiskAssistantStatus notice;
    // The assistant is asked just for disk programs. Its notice is not copied into the reply; that
    // it has one is enough to choose which stored texts are shown.
    const bool disk_notice = disk && disk_assistant_status(disk_assistant_get(), SDL_GetTicks64(), &notice);
    const bool from_toast = g.status_visible && !disk_notice;
    // These texts may be left over from something no longer on screen; the toast's visible member
    // says whether the line is up.
    const char* title = from_toast ? g.toast_title : g.status_title;
    const char* body = from_toast ? g.toast_text : g.status_body;
    char binding[96];
    binding_describe(runtime_settings.Bindings.shortcuts[SHORTCUT_DISK], binding, sizeof binding);
    int w = 0, h = 0;
    window_current_picture(&w, &h);
    TcpText f;
    tcp_text_init(&f);
    tcp_text_addf(&f,
                  "\"frame\":%ld,\"menu_open\":%s,\"fds\":%s,\"side\":%d,\"sides\":%u,\"motor\":%s,\"writing\":%s,"
                  "\"toast\":{\"visible\":%s,\"title\":",
                  static_cast<long>(g.frame), yes(g.overlay && cyc_ui_is_active()), yes(disk),
                  disk ? fds_current_side() : -1, disk ? fds_side_count() : 0u, yes(disk && fds_motor_on()),
                  yes(disk && fds_transfer_active()), yes(g.status_visible));
    tcp_text_quote(&f, title);
    tcp_text_add(&f, ",\"body\":");
    tcp_text_quote(&f, body);
    tcp_text_add(&f, "},\"hle\":");
    tcp_text_quote(&f, disk ? fds_hle_status_text() : "");
    tcp_text_add(&f, ",\"disk_save\":");
    tcp_text_quote(&f, disk ? disk_save_status_text() : "");
    tcp_text_add(&f, ",\"disk_binding\":");
    tcp_text_quote(&f, binding);
    tcp_text_addf(&f,
                  ",\"picture\":[%d,%d],\"dev_ui\":false,\"zindel_ui\":true,\"native\":%s,\"vsync_requested\":%s,"
                  "\"vsync_active\":%s,\"audio_synthesis\":\"%s\",\"pads\":[",
                  w, h, yes(cyc_native_enabled), yes(runtime_settings.VSync), yes(g.vsync_active),
                  audio_mode() == 1 ? "band-limited" : "legacy");
    for (int c = 0; c < g.controller_count; ++c) {
        // One bit per SDL button number: buttons 0 and 6 held give 1 + 64 = 65. A slot without an
        // opened controller keeps its entry with 0, so positions in the list match the window's
        // slots.
        u32 mask = 0;
        for (int b = 0; b < INPUT_BUTTON_COUNT; ++b)
            if (g.controllers[c] &&
                SDL_GameControllerGetButton(g.controllers[c], static_cast<SDL_GameControllerButton>(b)))
                mask |= 1u << b;
        tcp_text_add(&f, c ? ",{\"guid\":" : "{\"guid\":");
        tcp_text_quote(&f, g.guids[c]);
        tcp_text_addf(&f, ",\"buttons\":%u}", mask);
    }
    tcp_text_add(&f, "]");
    char states[320];
    // This gives bare members to be joined to the object. The comma is added before them
    // regardless, so the text must hold at least one member or the reply would not be valid JSON.
    state_ui_status_json(states, sizeof states);
    tcp_text_add(&f, ",");
    tcp_text_add(&f, states);
    tcp_reply_text(id, &f);
    tcp_text_free(&f);
}

// Holds a key by pushing the press as an SDL event and storing a frame count in held_keys. The
// event takes the same queue as a real key press.
void cmd_key(void*, i32 id, const char* line) {
    GameWindow& g = game_window;
    char name[64];
    i32 scancode = 0;
    i32 frames;
    // The scancode is used as an index into held_keys, so its range is checked here, after
    // parsing. 0 is SDL's unknown key and is refused as well.
    if (!tcp_json_string(line, "name", name, sizeof name) || !key_parse(name, &scancode) || scancode <= 0 ||
        scancode >= INPUT_KEY_COUNT || !read_frames(line, &frames)) {
        tcp_reply_error(id, kKeyMessage);
        return;
    }
    // The press is pushed once, when the key is not yet held. Repeating the request during a hold
    // just sets a new count, without a second key-down event.
    if (g.held_keys[scancode] <= 0) {
        SDL_Event down;
        SDL_zero(down);
        down.type = SDL_KEYDOWN;
        down.key.state = SDL_PRESSED;
        down.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
        down.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
        down.key.windowID = g.window ? SDL_GetWindowID(g.window) : 0;
        SDL_PushEvent(&down);
    }
    // The new count replaces the old one and is not added to it: 5 frames sent while 100 remain
    // leaves 5.
    g.held_keys[scancode] = frames;
    tcp_reply_ok(id, nullptr);
}

// Holds controller buttons on a virtual joystick, which SDL reports like a real device. The names
// are turned into a binding code first, and that code into a mask with one bit per button.
void cmd_pad(void*, i32 id, const char* line) {
    GameWindow& g = game_window;
    char text[128];
    if (!tcp_json_string(line, "buttons", text, sizeof text)) {
        tcp_reply_error(id, "pad: buttons is SDL controller button names joined by + (\"leftshoulder\", \"a+start\")");
        return;
    }
    BindingCode code = BINDING_NONE;
    u32 mask = 0;
    // The parser stops at a comma: such a list names more than it would read.
    if (!std::strchr(text, ',') && pad_parse(text, &code)) {
        // A single button is stored as its number plus one, so code 7 gives bit 6, or 64. A chord
        // is stored as its base plus the mask itself. Axis codes lie between the two and leave the
        // mask at 0, which is refused below.
        if (code > BINDING_NONE && code < BINDING_AXIS_BASE)
            mask = 1u << (code - 1);
        else if (code >= BINDING_CHORD_BASE)
            mask = static_cast<u32>(code - BINDING_CHORD_BASE);
    }
    // Buttons past the held table are dropped, since the table and the loop below cover just the
    // first WINDOW_HELD_BUTTONS. A mask that becomes 0 this way counts as unknown names.
    mask &= (1u << WINDOW_HELD_BUTTONS) - 1;
    i32 frames;
    if (!mask || !read_frames(line, &frames)) {
        tcp_reply_error(id, "pad: unknown button names");
        return;
    }
    // The virtual controller is attached at the first valid request, so a window whose clients do
    // not use pad has no extra device.
    if (!g.virtual_joystick) {
        if (!virtual_pad_attach()) {
            tcp_reply_error(id, "pad: no virtual controller");
            return;
        }
        // Lets SDL take note of the new device before the window looks for controllers to open.
        SDL_PumpEvents();
        window_open_controllers();
    }
    for (int b = 0; b < WINDOW_HELD_BUTTONS; ++b) {
        if (!(mask >> b & 1)) continue;
        // The count and the pressed state are set together for each named button. Buttons held by
        // earlier requests and not named here keep their own counts.
        g.held_buttons[b] = frames;
        SDL_JoystickSetVirtualButton(g.virtual_joystick, b, SDL_PRESSED);
    }
    tcp_reply_ok(id, nullptr);
}

// Holds an action by name, past the key and pad bindings. The name is sought among the shortcuts,
// then the player's NES buttons, then the game's own buttons, and the first match ends the search.
void cmd_action(void*, i32 id, const char* line) {
    GameWindow& g = game_window;
    char name[32];
    if (!tcp_json_string(line, "name", name, sizeof name)) {
        tcp_reply_error(id, "action: name");
        return;
    }
    i64 player;
    i32 frames;
    if (!opt_int(line, "player", 1, &player) || !read_frames(line, &frames)) {
        tcp_reply_error(id, kActionMessage);
        return;
    }
    // Shortcuts belong to no player, so they are tried before the player number is checked; a
    // shortcut works with any integer there.
    for (int s = 0; s < SHORTCUT_COUNT; ++s) {
        if (std::strcmp(name, shortcut_key_name(s)) == 0) {
            g.held_shortcuts[s] = frames;
            tcp_reply_ok(id, nullptr);
            return;
        }
    }
    if (player == 1 || player == 2) {
        const int p = static_cast<int>(player) - 1;
        for (int b = 0; b < PLAYER_BUTTON_COUNT; ++b) {
            if (std::strcmp(name, button_key_name(b)) == 0) {
                // In held_actions the NES buttons start at slot 8, player 1's before player 2's.
                // The game buttons use the slots below, so twice GAME_BUTTON_COUNT must stay
                // within 8 or the two groups would overlap.
                g.held_actions[8 + p * PLAYER_BUTTON_COUNT + b] = frames;
                tcp_reply_ok(id, nullptr);
                return;
            }
        }
        for (int b = 0; b < GAME_BUTTON_COUNT; ++b) {
            if (std::strcmp(name, game_button_key_name(b)) == 0) {
                g.held_actions[p * GAME_BUTTON_COUNT + b] = frames;
                tcp_reply_ok(id, nullptr);
                return;
            }
        }
    }
    // Reached for an unknown name, and also for a button name when player is neither 1 nor 2.
    tcp_reply_error(id, kActionMessage);
}

void cmd_disk(void*, i32 id, const char* line) {
    GameWindow& g = game_window;
    if (!g.is_disk) {
        tcp_reply_error(id, "disk: not a disk program");
        return;
    }
    char what[16] = "press";
    i64 side;
    const int given = opt_text(line, "do", what, sizeof what);
    // Without a "do" member the request means press. The word is copied again because the reader
    // was given the buffer in between.
    if (given == 0) std::strcpy(what, "press");
    if (given < 0 || !opt_int(line, "side", -1, &side)) {
        tcp_reply_error(id, "disk: do is press, choose, eject or insert");
        return;
    }
    const u64 now = SDL_GetTicks64();
    // A missing or negative side becomes -1, which choose and insert refuse before they call the
    // drive; press and eject ignore it. 5000000000 becomes 2147483647 instead of wrapping to some
    // other side.
    const i32 s = static_cast<i32>(cyc_clamp<i64>(side, -1, 0x7FFFFFFF));
    bool done;
    if (std::strcmp(what, "press") == 0)
        done = disk_action(now, g.frame) != DISK_ACTION_NONE;
    else if (std::strcmp(what, "choose") == 0)
        done = s >= 0 && disk_swap_to(now, g.frame, s) != DISK_ACTION_NONE;
    else if (std::strcmp(what, "eject") == 0)
        done = disk_eject(g.frame);
    else if (std::strcmp(what, "insert") == 0)
        done = s >= 0 && disk_insert(g.frame, s);
    else {
        tcp_reply_error(id, "disk: do is press, choose, eject or insert");
        return;
    }
    // The request was well formed but the drive did not act on it. The cause is not told apart
    // here; the state command shows the side, motor and transfer.
    if (done)
        tcp_reply_ok(id, nullptr);
    else
        tcp_reply_error(id, "disk: refused (see the drive state)");
}

void cmd_menu(void*, i32 id, const char* line) {
    GameWindow& g = game_window;
    if (!g.overlay) {
        tcp_reply_error(id, "menu: this window has no runtime menu");
        return;
    }
    // The position in this list is the code given to cyc_ui_nav_input: toggle is 0, back 1, up 2
    // and so on. Reordering the words would change what they do.
    static const char* const navs[] = {"toggle", "back", "up", "down", "left", "right", "accept"};
    u8 open = 0;
    bool open_given;
    char nav[16];
    const int nav_given = opt_text(line, "nav", nav, sizeof nav);
    int code = -1;
    if (nav_given > 0)
        for (int i = 0; i < 7; ++i)
            if (std::strcmp(nav, navs[i]) == 0) code = i;
    // Both members are checked before the menu is touched, so a bad nav does not leave it half
    // way, opened but not moved.
    if (!opt_bool(line, "open", &open, &open_given)) {
        tcp_reply_error(id, "menu: open true|false, nav up|down|left|right|accept|back|toggle");
        return;
    }
    if (nav_given != 0 && code < 0) {
        tcp_reply_error(id, "menu: nav is toggle, back, up, down, left, right or accept");
        return;
    }
    // The interface offers a toggle, so it is used just when the wanted state differs from the
    // present one; sending open true twice leaves the menu open. This precedes nav, so open true
    // with nav down opens the menu and then moves in it.
    if (open_given && (open != 0) != cyc_ui_is_active()) cyc_ui_toggle_menu();
    if (code >= 0) cyc_ui_nav_input(code, 0);
    tcp_reply_ok(id, cyc_ui_is_active() ? "\"open\":true" : "\"open\":false");
}

// Sets one axis in two places: in the settings, which are then saved, and in the running HLE layer
// through fds_hle_set. The reply quotes the layer's status after the change.
void cmd_hle(void*, i32 id, const char* line) {
    char axis[32], value[32];
    if (!tcp_json_string(line, "axis", axis, sizeof axis) || !tcp_json_string(line, "value", value, sizeof value)) {
        tcp_reply_error(id, "hle: axis (auto-swap, fast-load, ...) and value (on, off, default)");
        return;
    }
    u32 index;
    if (std::strcmp(axis, "auto-swap") == 0)
        index = 0;
    else if (std::strcmp(axis, "fast-load") == 0)
        index = 1;
    else {
        tcp_reply_error(id, "hle: unknown axis");
        return;
    }
    // 1 is on and 0 is off; any other word, default among them, is stored as -1. Passed on as a u8
    // below, -1 arrives as 255.
    const i8 stored = std::strcmp(value, "on") == 0 ? 1 : std::strcmp(value, "off") == 0 ? 0 : -1;
    if (index == 0)
        runtime_settings.AutoSwap = stored;
    else
        runtime_settings.FastLoad = stored;
    fds_hle_set(index, static_cast<u8>(stored));
    // The axis is set whatever becomes of config.ini; a failed write is said on stderr.
    window_save_config();
    TcpText f;
    tcp_text_init(&f);
    tcp_text_add(&f, "\"hle\":");
    tcp_text_quote(&f, fds_hle_status_text());
    tcp_reply_text(id, &f);
    tcp_text_free(&f);
}

// Whether the raw text of a string value holds an escape that the string
// reader does not give back as meant: \u and the escapes of blank and control
// characters (\t, \r, \b, \f) would come out as letters, naming another
// file ("caf\u00e9.png" as "cafu00e9.png").
bool escape_lost(const char* value) {
    // The argument is the raw JSON, beginning at the opening quote. A missing member or a value
    // that is no string has no escape to lose.
    if (!value || *value != '"') return false;
    for (const char* p = value + 1; *p && *p != '"'; ++p) {
        if (*p != '\\' || !p[1]) continue;
        ++p;
        if (std::strchr("utrbf", *p)) return true;
    }
    return false;
}

// The path member, of up to kPathSize-1 characters: a longer one is refused
// rather than cut, and one with an escape the reader cannot keep is refused
// rather than taken as written, since either would name another file.
bool read_path(const char* line, char* path) {
    char whole[TCP_LINE_SIZE];  // no path the line can hold is cut here
    // An empty path counts as missing, so the caller answers with its usage text.
    if (!tcp_json_string(line, "path", whole, sizeof whole) || !whole[0]) return false;
    if (escape_lost(tcp_json_find(line, "path"))) return false;
    const size_t n = std::strlen(whole);
    if (n >= kPathSize) return false;
    // The one extra byte is the terminator. The path buffer is written on success alone.
    std::memcpy(path, whole, n + 1);
    return true;
}

// The path member of a request that writes a file: false (the reply sent)
// when it is missing, names a folder (`folder_error`, what a write into it
// would say) or names something else that is no regular file.
bool write_path(i32 id, const char* line, const char* usage, const char* folder_error, char* path) {
    if (!read_path(line, path)) {
        tcp_reply_error(id, usage);
        return false;
    }
    char why[TCP_FILE_MESSAGE_SIZE];
    bool folder = false;
    if (!tcp_file_write_target(path, &folder, why, sizeof why)) {
        if (folder) {
            tcp_reply_error(id, folder_error);
            return false;
        }
        // The command's name is taken from its usage text up to the colon: "ring_dump: path
        // [first, last]" yields "ring_dump: " followed by the reason. A usage text without a colon
        // would give an empty name.
        const char* colon = std::strchr(usage, ':');
        char message[TCP_FILE_MESSAGE_SIZE + 32];
        std::snprintf(message, sizeof message, "%.*s: %s", colon ? static_cast<int>(colon - usage) : 0, usage, why);
        tcp_reply_error(id, message);
        return false;
    }
    return true;
}

// The picture as a PNG file at the path.
bool write_png(const char* path, const u32* pixels, int width, int height) {
    size_t size = 0;
    u8* png = png_encode_rgb(pixels, width, height, &size);
    // If the encoder gives nothing, no write is attempted and a file already at the path is left
    // alone. Freeing a null pointer is harmless, so one free serves both outcomes.
    const bool written = png && tcp_file_write(path, png, size);
    std::free(png);
    return written;
}

// The picture as a PNG file at the path, and the reply.
void write_shot(i32 id, const char* path, const u32* pixels, int width, int height) {
    if (write_png(path, pixels, width, height))
        reply_shot(id, path, width, height);
    else
        tcp_reply_error(id, kCannotWrite);
}

// Two layers with different timing. The game's picture is written and answered at once. The ui
// layer just records the request, and tcp_window_drawn completes it after the next drawing.
void cmd_screenshot(void*, i32 id, const char* line) {
    char layer[16];
    const int layer_given = opt_text(line, "layer", layer, sizeof layer);
    if (layer_given == 0) std::strcpy(layer, "picture");
    const bool picture = layer_given >= 0 && std::strcmp(layer, "picture") == 0;
    const bool ui = layer_given > 0 && std::strcmp(layer, "ui") == 0;
    if (!picture && !ui) {
        tcp_reply_error(id, "screenshot: layer is picture (the game alone) or ui (what the window presents)");
        return;
    }
    char path[kPathSize];
    if (!write_path(id, line, "screenshot: path", kCannotWrite, path)) return;
    if (picture) {
        int w = 0, h = 0;
        // These pixels stay the window's own and are not freed here, unlike the buffer from
        // read_output.
        const u32* pixels = window_current_picture(&w, &h);
        if (!pixels || w <= 0 || h <= 0) {
            tcp_reply_error(id, kCannotWrite);
            return;
        }
        write_shot(id, path, pixels, w, h);
        return;
    }
    // A request that waited for a picture is replaced, unanswered.
    ui_shot = UiShot{true, id, tcp_client_serial()};
    // Tells the window that a shot is due; tcp_window_reset puts -1 back once it is done.
    game_window.ui_shot_id = id;
    // The path must outlive this request, so it is kept in the window until the picture is drawn.
    // The destination's size sets the length copied.
    std::memcpy(game_window.ui_shot_path, path, sizeof game_window.ui_shot_path);
}

void cmd_read_ram(void*, i32 id, const char* line) {
    i64 addr, len;
    // The length is checked before the end of the range is computed from it, so 65536 - len cannot
    // go astray. Address 65535 with length 1 is allowed; with length 2 it would run past the
    // address space and is refused.
    if (!opt_int(line, "addr", 0, &addr) || !opt_int(line, "len", 1, &len) || len < 1 || len > 4096 || addr < 0 ||
        addr > 65536 - len) {
        tcp_reply_error(id, "read_ram: addr, len (<= 4096)");
        return;
    }
    static const char digits[] = "0123456789ABCDEF";
    char hex[2 * 4096 + 1];
    for (i64 i = 0; i < len; ++i) {
        u8 b = 0;
        // Addresses that cannot be peeked read as 00, so the text has two digits for each byte
        // asked and offsets in it stay true.
        if (!bus_peek(static_cast<u16>(addr + i), &b)) b = 0;
        // High digit first: 0xA5 becomes "A5".
        hex[2 * i] = digits[b >> 4];
        hex[2 * i + 1] = digits[b & 15];
    }
    hex[2 * len] = 0;
    TcpText f;
    tcp_text_init(&f);
    tcp_text_add(&f, "\"hex\":\"");
    tcp_text_add(&f, hex);
    tcp_text_add(&f, "\"");
    tcp_reply_text(id, &f);
    tcp_text_free(&f);
}

void cmd_write_ram(void*, i32 id, const char* line) {
    // Internal RAM, and program RAM ($6000-$7FFF) or a disk program's RAM
    // ($6000-$DFFF); nothing else a poke could reach is RAM.
    const bool disk = game_window.is_disk != 0;
    const i64 top = disk ? 0xDFFF : 0x7FFF;
    i64 addr, val;
    // Both members are required, with no defaults, so an incomplete request cannot write to
    // address 0 by accident.
    const bool given = tcp_json_int(line, "addr", &addr) && tcp_json_int(line, "val", &val);
    if (!given || !((addr >= 0 && addr <= 0x1FFF) || (addr >= 0x6000 && addr <= top)) || val < 0 || val > 255) {
        tcp_reply_error(id, "write_ram: addr ($0000-$1FFF, $6000-$DFFF), val 0..255");
        return;
    }
    CheatCommand poke{};
    poke.kind = CHEAT_POKE;
    // A range of a single address. The poke then takes the same route as one typed into the cheat
    // command.
    poke.first = poke.last = static_cast<u16>(addr);
    poke.value = static_cast<u8>(val);
    cheat_execute(&poke);
    reply_holds(id);
}

// Runs one cheat command, or none when text is absent. Both cases end in the list of holds, so a
// request without text serves as a query.
void cmd_cheat(void*, i32 id, const char* line) {
    char text[128];
    const int given = opt_text(line, "text", text, sizeof text);
    if (given < 0) {
        tcp_reply_error(id, "cheat: text is a command of up to 127 characters");
        return;
    }
    if (given > 0) {
        CheatCommand c;
        char message[96] = "";
        // The parser's own message is sent as the error, and nothing is executed when it refuses.
        if (!cheat_parse(text, &c, message, sizeof message)) {
            tcp_reply_error(id, message);
            return;
        }
        cheat_execute(&c);
    }
    reply_holds(id);
}

void cmd_ring_dump(void*, i32 id, const char* line) {
    // Besides being the usage error, this supplies the command's name for the messages of
    // write_path.
    const char kUsage[] = "ring_dump: path [first, last]";
    i64 first, last;
    if (!opt_int(line, "first", 0, &first) || !opt_int(line, "last", -1, &last)) {
        tcp_reply_error(id, kUsage);
        return;
    }
    char path[kPathSize];
    if (!write_path(id, line, kUsage, kCannotWrite, path)) return;
    // The text is made in memory and written whole, so that a failed write
    // leaves the old file as it was.
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    if (!f) {
        tcp_reply_error(id, kCannotWrite);
        return;
    }
    // A negative last, the default, means up to the greatest value of a u32. Both bounds are
    // clamped to that range first, since narrowing alone would wrap a larger number to a small
    // one.
    cyc_event_ring_dump(f, static_cast<u32>(cyc_clamp<i64>(first, 0, 0xFFFFFFFF)),
                        last < 0 ? 0xFFFFFFFFu : static_cast<u32>(cyc_clamp<i64>(last, 0, 0xFFFFFFFF)));
    // The stream must be closed first: open_memstream guarantees the text and its size just after
    // a flush or close. The order of the tests sees to that.
    const bool written = std::fclose(f) == 0 && text && tcp_file_write(path, text, size);
    std::free(text);
    if (written)
        tcp_reply_ok(id, nullptr);
    else
        tcp_reply_error(id, kCannotWrite);
}

void cmd_save_state(void*, i32 id, const char* line) {
    char path[kPathSize];
    if (!write_path(id, line, "save_state: path", kCannotWriteState, path)) return;
    // Written as every save state is: the save's own file, 0600.
    char message[TCP_FILE_MESSAGE_SIZE] = "";
    // The saver's own message is preferred; the general text stands in when it left none. On
    // success the frame counter tells the client which moment was saved.
    if (!cyc_state_save_file(path, message, sizeof message))
        tcp_reply_error(id, message[0] ? message : kCannotWriteState);
    else
        reply_frame(id);
}

// Loads a state in three steps, each attempted if the one before succeeded: check the file, read
// it into memory, hand the bytes to the machine. What the window holds is adjusted after the last
// one succeeds.
void cmd_load_state(void*, i32 id, const char* line) {
    char path[kPathSize];
    if (!read_path(line, path)) {
        tcp_reply_error(id, "load_state: path");
        return;
    }
    // What cannot be a save state is refused before anything is read; the
    // reader then takes the header before the rest.
    char message[TCP_FILE_MESSAGE_SIZE] = "";
    std::vector<u8> bytes;
    if (!tcp_file_read_target(path, message, sizeof message) ||
        !state_read_save_state(path, bytes, TCP_FILE_LIMIT, message, sizeof message) ||
        !cyc_state_load(bytes.data(), bytes.size(), message, sizeof message)) {
        tcp_reply_error(id, message[0] ? message : "load_state: not loaded");
        return;
    }
    // The window's own counter is set from the event ring's after the load, so the two agree and
    // the reply carries that number.
    game_window.frame = cyc_event_ring.frame;
    game_module_state_loaded();
    // The rewind history and the waiting sound belong to play before the load. Kept, they would
    // let a rewind step back into the former run and let its sound play on over the loaded one.
    rewind_clear_history();
    window_sound_clear();
    reply_frame(id);
}

void cmd_video(void*, i32 id, const char* line) {
    char mode[16];
    const int given = opt_text(line, "mode", mode, sizeof mode);
    // Without a mode the request changes nothing and reports the present one.
    if (given != 0) {
        int chosen = -1;
        // clang-format off
        if (given > 0) {
            // Separators and capitals are evened out before the comparison, so "16x9", "16-9" and
            // "16_9" all become "16:9", and "FIT" becomes "fit".
            for (char* p = mode; *p; ++p) {
                if (*p == 'X' || *p == '-' || *p == 'x' || *p == '_') *p = ':';
                else if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
            }
            static const struct {
                const char* word;
                int mode;
            } words[] = {{"stock", PRESENT_STOCK}, {"off", PRESENT_STOCK},  {"0", PRESENT_STOCK},
                         {"4:3", PRESENT_STOCK},   {"16:9", PRESENT_16_9},  {"21:9", PRESENT_21_9},
                         {"32:9", PRESENT_32_9},   {"fit", PRESENT_FIT},    {"adaptive", PRESENT_FIT},
                         {"auto", PRESENT_FIT}};
            for (const auto& w : words)
                if (std::strcmp(mode, w.word) == 0) chosen = w.mode;
        }
        // clang-format on
        if (chosen < 0) {
            tcp_reply_error(id, "video: mode is stock, 16:9, 21:9, 32:9 or fit");
            return;
        }
        present_set_mode(chosen);
    }
    int dw = 0, dh = 0;
    if (game_window.renderer) SDL_GetRendererOutputSize(game_window.renderer, &dw, &dh);
    // Read after the mode was set, so it is the new width. native_x0 in the reply is where the
    // centred 256-pixel picture begins: a width of 400 gives (400 - 256) / 2 = 72.
    const int width = present_width();
    TcpText f;
    tcp_text_init(&f);
    tcp_text_addf(&f, "\"mode\":\"%s\",\"width\":%d,\"native_x0\":%d,\"drawable\":[%d,%d],\"compositor\":%s",
                  present_mode_name(present_mode()), width, (width - kNativeWidth) / 2, dw, dh,
                  yes(present_has_composer()));
    tcp_reply_text(id, &f);
    tcp_text_free(&f);
}

void cmd_window_size(void*, i32 id, const char* line) {
    i64 w, h;
    // Both sides are required and refused, not clamped, when out of range: at least 64 wide and 60
    // high, at most 8192 each. This also makes the later narrowing to int exact.
    if (!tcp_json_int(line, "w", &w) || !tcp_json_int(line, "h", &h) || w < 64 || w > kWindowMaxSide || h < 60 ||
        h > kWindowMaxSide) {
        tcp_reply_error(id, "window_size: w, h");
        return;
    }
    // In fit mode the presenter follows the new drawable through the window's resize handling.
    if (game_window.window) SDL_SetWindowSize(game_window.window, static_cast<int>(w), static_cast<int>(h));
    tcp_reply_ok(id, nullptr);
}

// Gathers three sets of counters, from the hooks, the isolated calls and the presenter, into one
// flat object. The structures are zeroed first, and the counts are widened to match the %llu
// formats.
void cmd_mod_stats(void*, i32 id, const char*) {
    CycModHookStats hooks{};
    cyc_mod_hook_stats(-1, &hooks);
    CycModCallStats calls{};
    cyc_mod_call_stats(&calls);
    PresentStats present{};
    present_stats(&present);
    TcpText f;
    tcp_text_init(&f);
    tcp_text_addf(&f,
                  "\"hook_sites\":%u,\"armed\":%s,\"fired\":%llu,\"handled\":%llu,\"mismatched\":%llu,\"scopes\":%llu,"
                  "\"calls\":%llu,\"call_cycles\":%llu,\"call_failures\":%llu,\"composed\":%llu,\"pillarboxed\":%llu,"
                  "\"native\":%llu",
                  hook_site_count(), yes(hook_sites_active()), static_cast<unsigned long long>(hooks.callbacks),
                  static_cast<unsigned long long>(hooks.handled), static_cast<unsigned long long>(hooks.mismatches),
                  static_cast<unsigned long long>(calls.scopes), static_cast<unsigned long long>(calls.calls),
                  static_cast<unsigned long long>(calls.cycles), static_cast<unsigned long long>(calls.failed),
                  static_cast<unsigned long long>(present.frames_composed),
                  static_cast<unsigned long long>(present.frames_pillarboxed),
                  static_cast<unsigned long long>(present.frames_native));
    tcp_reply_text(id, &f);
    tcp_text_free(&f);
}

// Switches a feature in two stages, setting it in the catalog and then committing the selection
// for the current ROM. The running game is told just when both succeeded.
void cmd_mod_feature(void*, i32 id, const char* line) {
    const ZindelLauncherCModProvider* mods = game_window.host.mod_host;
    if (!mods) {
        tcp_reply_error(id, "mod_feature: this program has no mod catalog");
        return;
    }
    char package[96], feature[96];
    u8 enabled = 0;
    if (!tcp_json_string(line, "package", package, sizeof package) ||
        !tcp_json_string(line, "feature", feature, sizeof feature) || !tcp_json_bool(line, "enabled", &enabled)) {
        tcp_reply_error(id, "mod_feature: package, feature, enabled (true|false)");
        return;
    }
    // The provider is a table of function pointers that may have gaps, so each is tested before
    // use. A missing one counts as a failure, and commit is not tried unless the feature was set.
    const bool set = mods->set_feature_enabled && mods->set_feature_enabled(mods->user, package, feature, enabled) != 0;
    const bool applied = set && mods->commit && mods->commit(mods->user, window_options.rom_path) != 0;
    if (!applied) {
        const char* error = mods->last_error ? mods->last_error(mods->user) : nullptr;
        tcp_reply_error(id, error && *error ? error : "mod_feature: not applied");
        return;
    }
    // The states held for rewinding were made under the former selection of mods, so they are
    // dropped before the change is announced.
    rewind_clear_history();
    mods_selection_changed();
    tcp_reply_ok(id, nullptr);
}

void cmd_quit(void*, i32 id, const char*) {
    // The answer is sent before the window is told to stop, so the client learns that the request
    // was taken.
    tcp_reply_ok(id, nullptr);
    game_window.running = 0;
}

// Follows links, since stat does, and accepts regular files alone: a folder of that name does not
// count.
bool file_exists(const char* path) {
    struct stat st;
    return path[0] && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// Each entry gives the name a request uses, its help text and the handler. The handlers rely on
// the window and machine globals and ignore their first argument, so no context is passed along.
void tcp_register_window_commands() {
    tcp_register("ping", "liveness; the frame counter", cmd_ping);
    tcp_register("zapper", "aim x/y, trigger, mouse true; optional window_x/window_y", cmd_zapper);
    tcp_register("state", "frame, menu, drive, toast, HLE, disk save, bindings, build", cmd_state);
    tcp_register("key", "hold an SDL key through the bindings: name, frames", cmd_key);
    tcp_register("pad", "hold virtual game controller buttons: buttons (a+start), frames", cmd_pad);
    tcp_register("action", "hold an action: name (a..right, disk, menu, ...), player, frames", cmd_action);
    tcp_register("disk", "the drive: do press|choose|eject|insert, side", cmd_disk);
    tcp_register("menu", "the runtime menu: open true|false, nav up|down|left|right|accept|back|toggle", cmd_menu);
    tcp_register("hle", "an HLE axis as the menu sets it: axis, value on|off|default", cmd_hle);
    tcp_register("screenshot", "layer picture (the game) | ui (what the window presents), path", cmd_screenshot);
    tcp_register("read_ram", "CPU address space bytes: addr, len", cmd_read_ram);
    tcp_register("write_ram", "QA poke one RAM byte: addr, val", cmd_write_ram);
    tcp_register("cheat",
                 "QA cheat: text \"POKE|HOLD|HOLD_MAX|HOLD_MIN addr[-last] byte [IF addr op byte]\" or \"UNHOLD "
                 "addr|ALL\"; no text lists holds",
                 cmd_cheat);
    tcp_register("ring_dump", "the always-on event ring to a file: path, first, last", cmd_ring_dump);
    tcp_register("save_state", "write a save state (cyc_state): path", cmd_save_state);
    tcp_register("load_state", "load a save state: path", cmd_load_state);
    tcp_register("video", "the presented width: mode stock|16:9|21:9|32:9|fit (optional)", cmd_video);
    tcp_register("window_size", "resize the window (Fit follows its drawable): w, h", cmd_window_size);
    tcp_register("mod_stats", "hook sites, isolated calls, compositor counts", cmd_mod_stats);
    tcp_register("mod_feature", "a Mods feature on/off as the menu does: package, feature, enabled", cmd_mod_feature);
    tcp_register("quit", "close the window (the disk save is written first)", cmd_quit);
}

namespace {

// Gathers the three things that decide the port: the window's option, the environment variable and
// whether a debug.ini lies beside the program. The file's presence is what counts here; its
// contents are not read.
int window_port(bool quiet) {
    char debug_ini[1100];
    const bool debug = exe_dir_file("debug.ini", debug_ini, sizeof debug_ini) && file_exists(debug_ini);
    return tcp_choose_port(window_options.tcp_port, std::getenv("TARVIK_CYC_TCP"), debug, quiet);
}

}  // namespace

// Answers whether a port would be opened, without opening it or registering anything. It asks
// quietly, so that tcp_window_start can make the same choice aloud.
bool tcp_window_port_chosen() { return window_port(true) > 0; }

bool tcp_window_start() {
    const int port = window_port(false);
    // Having no port chosen is a normal start, not a failure, so this returns true; false is kept
    // for a port that was chosen and could not be opened.
    if (port < 1) return true;
    // The commands are registered before the port opens, so the first request finds them all. The
    // window's come first, then the chat's, then those of the game module if it has some.
    tcp_register_window_commands();
    chat_register_commands();
    const GameModuleInterface* m = game_window.game;
    if (m && m->register_tcp_commands) m->register_tcp_commands(m->ctx);
    if (!tcp_listen(port)) {
        std::fprintf(stderr, "[cyc tcp] cannot listen on port %d\n", port);
        return false;
    }
    std::printf("[cyc tcp] listening on 127.0.0.1:%d\n", port);
    // When the output goes to a pipe or file it is buffered, so it is flushed to let a waiting
    // program see at once that the port is ready.
    std::fflush(stdout);
    return true;
}

// Completes a waiting ui screenshot. It must run after the window has drawn its picture, while the
// renderer's output can still be read.
void tcp_window_drawn() {
    if (!ui_shot.pending) return;
    // SDL keeps its last error until it is replaced, so an old one is cleared to keep it out of
    // this request's reply.
    SDL_ClearError();
    int w = 0, h = 0;
    u32* pixels = read_output(&w, &h);
    // The file is written whether or not its client is still there; the reply
    // goes only to the client that asked.
    const bool asked_here = tcp_client_serial() == ui_shot.client;
    if (pixels) {
        const bool written = write_png(game_window.ui_shot_path, pixels, w, h);
        if (asked_here) {
            if (written)
                reply_shot(ui_shot.id, game_window.ui_shot_path, w, h);
            else
                tcp_reply_error(ui_shot.id, kCannotWrite);
        }
    } else if (asked_here) {
        // When SDL left no text, a general message is sent, so the client does not get an empty
        // error.
        const char* error = SDL_GetError();
        tcp_reply_error(ui_shot.id, error && *error ? error : "screenshot: the picture could not be read");
    }
    std::free(pixels);
    // Last, because the id and the path are needed up to here. It runs after a failure too, so a
    // shot that failed is not tried again at the next picture.
    tcp_window_reset();
}

// Drops a waiting ui screenshot without answering it. Both marks are cleared together; the path is
// left in the window, since an id of -1 says that no shot is due.
void tcp_window_reset() {
    ui_shot = UiShot{};
    game_window.ui_shot_id = -1;
}
