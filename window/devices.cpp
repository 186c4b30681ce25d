// The window's raw input: the per-pass snapshot of keys and controllers, the
// list of open game controllers, and the virtual controller that plays a
// --virtual-pad script of timed controller states.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/file_io.h"
#include "core/text_escape.h"
#include "host/input_script.h"
#include "host/script_lines.h"
#include "window/window.h"

namespace {

// Equals what a zero-initialised step holds, so an axis that a script line doesn't name is at
// rest.
constexpr i16 kAxisRest = 0;

// Backs the keys pointer of the snapshots handed out, so taking the next snapshot overwrites the
// keys of the one before.
u8 snapshot_keys[INPUT_KEY_COUNT];

bool is_blank(char c) { return c == ' ' || c == '\t'; }
// Counts the terminating zero as an end, which stops the token scan at the end of a line that has
// no newline.
bool ends_token(char c) { return c == 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Grows the list by doubling: 32, 64, 128 and so on. If realloc fails the old block stays owned by
// the window, and the loader then releases it through virtual_pad_free.
bool step_append(const VirtualPadStep& s) {
    GameWindow& g = game_window;
    if (g.step_count == g.step_capacity) {
        size_t cap = g.step_capacity ? g.step_capacity * 2 : 32;
        auto* grown = static_cast<VirtualPadStep*>(std::realloc(g.steps, cap * sizeof(VirtualPadStep)));
        if (!grown) return false;
        g.steps = grown;
        g.step_capacity = cap;
    }
    g.steps[g.step_count++] = s;
    return true;
}

// One token into the step; false for a name that is no controller input.
bool token_apply(const char* token, VirtualPadStep* step) {
    BindingCode code = 0;
    if (!pad_parse(token, &code)) return false;
    if (code == BINDING_NONE) return true;
    // Button codes count from one, so code 3 sets bit 2. Several tokens on a line are combined by
    // OR.
    if (code < BINDING_AXIS_BASE) {
        step->buttons |= 1u << (code - 1);
    } else if (code < BINDING_CHORD_BASE) {
        // Each axis owns two consecutive codes, the even one for its negative end and the odd one
        // for its positive end. An offset of 5 gives axis 2 at 32767; an offset of 4 gives axis 2
        // at -32768.
        const int half = code - BINDING_AXIS_BASE;
        const int axis = half / 2;
        if (axis >= INPUT_AXIS_COUNT) return false;
        step->axes[axis] = (half & 1) ? 32767 : -32768;
    } else {
        // A chord carries its button mask in the offset itself: an offset of 5 is binary 101 and
        // presses buttons 0 and 2.
        step->buttons |= static_cast<u32>(code - BINDING_CHORD_BASE);
    }
    // Drops bits beyond the buttons the virtual controller declares.
    step->buttons &= (1u << INPUT_BUTTON_COUNT) - 1;
    return true;
}

// A trigger is at rest at the bottom of its range; a stick at its centre.
i16 joystick_axis_value(int axis, i16 value) {
    const bool trigger = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    // The raw trigger axis spans the whole signed range, so a 0 would read as half pulled; rest
    // becomes -32768. Other values pass unchanged.
    return trigger && value == kAxisRest ? SDL_JOYSTICK_AXIS_MIN : value;
}

}  // namespace

// Merges live SDL state with the window's own key records and reads every open controller. It
// consumes the recorded presses, so a second call in the same pass would no longer see them.
void input_snapshot_take(InputSnapshot* out) {
    GameWindow& g = game_window;
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    for (int i = 0; i < INPUT_KEY_COUNT; ++i) {
        // A key is down if SDL reports it, if it has a positive hold count, or if a press was
        // recorded since the last snapshot. The last case keeps a tap that was released between
        // two passes from being lost; clearing the record then limits it to one snapshot.
        snapshot_keys[i] = static_cast<u8>((state && i < count && state[i]) || g.held_keys[i] > 0 || g.key_presses[i]);
        g.key_presses[i] = 0;
    }
    u8* k = snapshot_keys;
    const bool enter = k[SDL_SCANCODE_RETURN] || k[SDL_SCANCODE_KP_ENTER];
    // The latch remembers that Enter went down together with Alt. If Left Alt is released first
    // while Enter is still held, the latch stays at 1 and the branch below blanks both Enter keys;
    // once Enter is up, it clears.
    if (k[SDL_SCANCODE_LALT]) {
        window_options.alt_enter_latch = enter ? 1 : 0;
    } else {
        if (!enter)
            window_options.alt_enter_latch = 0;
        else if (k[SDL_SCANCODE_RALT])
            window_options.alt_enter_latch = 1;
        // Enter stays withheld from the game until it is let go.
        if (window_options.alt_enter_latch) k[SDL_SCANCODE_RETURN] = k[SDL_SCANCODE_KP_ENTER] = 0;
    }
    std::memset(out, 0, sizeof *out);
    out->keys = snapshot_keys;
    out->key_count = INPUT_KEY_COUNT;
    out->controller_count = g.controller_count;
    for (int c = 0; c < g.controller_count; ++c) {
        SDL_GameController* pad = g.controllers[c];
        u32 mask = 0;
        // Bit b stands for SDL button b, the same layout that the script steps use.
        for (int b = 0; b < INPUT_BUTTON_COUNT; ++b)
            if (SDL_GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(b))) mask |= 1u << b;
        out->buttons[c] = mask;
        for (int a = 0; a < INPUT_AXIS_COUNT; ++a)
            out->axes[c][a] = SDL_GameControllerGetAxis(pad, static_cast<SDL_GameControllerAxis>(a));
        out->guid[c] = g.guids[c];
    }
}

// Clears the handles as well as closing them, so calling it again closes nothing twice.
void window_close_controllers() {
    GameWindow& g = game_window;
    for (int c = 0; c < g.controller_count; ++c)
        if (g.controllers[c]) SDL_GameControllerClose(g.controllers[c]);
    std::memset(g.controllers, 0, sizeof g.controllers);
    std::memset(g.guids, 0, sizeof g.guids);
    g.controller_count = 0;
}

// Rebuilds the list from nothing, closing the old handles first. An attached virtual joystick is
// among the devices SDL enumerates, so scripted input reaches the snapshot by the same path as a
// real controller.
void window_open_controllers() {
    GameWindow& g = game_window;
    window_close_controllers();
    const int joysticks = SDL_NumJoysticks();
    for (int i = 0; i < joysticks && g.controller_count < INPUT_MAX_CONTROLLERS; ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* pad = SDL_GameControllerOpen(i);
        if (!pad) continue;
        // A slot is taken only after a successful open, so indexes have no gaps and can differ
        // from SDL's: if device 0 is no game controller and device 1 is, device 1 becomes
        // controller 0.
        const int index = g.controller_count++;
        g.controllers[index] = pad;
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(i), g.guids[index], DEVICE_GUID_SIZE);
        const char* name = SDL_GameControllerName(pad);
        std::printf("[cyc input] controller %d: %s (%s)\n", index, name ? text_escaped(name).c_str() : "Gamepad",
                    g.guids[index]);
    }
    std::fflush(stdout);
}

// Turns each script line into one step holding a complete controller state, in file order. An
// unreadable file, an overlong line, an unknown input name or a lack of memory fails the whole
// load and sets script_failed.
bool virtual_pad_load(const char* path) {
    GameWindow& g = game_window;
    bool missing = false;
    char why[1024] = "";
    FILE* f = file_read_stream(path, &missing, INPUT_SCRIPT_FILE_LIMIT, why, sizeof why);
    if (!f) {
        std::fprintf(stderr, "cannot read %s: %s\n", text_escaped(path).c_str(),
                     text_escaped(why[0] ? why : std::strerror(errno)).c_str());
        g.script_failed = 1;
        return false;
    }
    bool ok = true;
    ScriptLineReader lines = script_lines_begin(f);
    for (ScriptLineRead got; ok && (got = script_lines_next(&lines)) != SCRIPT_LINE_END;) {
        if (got == SCRIPT_LINE_TOO_LONG) {
            std::fprintf(stderr, "%s\n", script_line_too_long_said(path, lines.number).c_str());
            ok = false;
            break;
        }
        const char* s = lines.text;
        while (is_blank(*s)) ++s;
        if (*s == 0 || *s == '\n' || *s == '\r' || *s == '#') continue;
        errno = 0;
        char* end = nullptr;
        const long long frame = std::strtoll(s, &end, 10);
        // Lines that don't begin with a digit are skipped, not rejected. The digit test is
        // separate because strtoll would also accept a sign, as in "-5".
        if (end == s || !(*s >= '0' && *s <= '9')) continue;
        // Starts with nothing pressed, so inputs don't carry over from the line before: a button
        // held across two steps must be named in both.
        VirtualPadStep step = {};
        step.frame = frame;
        s = end;
        for (;;) {
            while (*s && ends_token(*s)) ++s;
            if (*s == 0) break;
            const char* start = s;
            while (!ends_token(*s)) ++s;
            char token[SCRIPT_LINE_MAX + 1];
            const size_t n = static_cast<size_t>(s - start);
            std::memcpy(token, start, n);
            token[n] = 0;
            // A lone "-" ends the line and leaves the rest unread. "120 -" thus releases
            // everything at frame 120, as does "120" alone.
            if (std::strcmp(token, "-") == 0) break;
            if (!token_apply(token, &step)) {
                std::fprintf(stderr, "%s: unknown controller input %s\n", text_escaped(path).c_str(),
                             text_escaped(token).c_str());
                ok = false;
                break;
            }
        }
        // The break above leaves only the token loop, so ok is tested again here to keep a
        // half-parsed step out of the list.
        if (ok && !step_append(step)) {
            std::fprintf(stderr, "%s: out of memory\n", text_escaped(path).c_str());
            ok = false;
        }
    }
    std::fclose(f);
    if (!ok) {
        // Steps from earlier good lines are dropped too; a script is never played in part.
        virtual_pad_free();
        g.script_failed = 1;
        return false;
    }
    return true;
}

// Does nothing when already attached. The script can be loaded first, as the message below reports
// its step count.
bool virtual_pad_attach() {
    GameWindow& g = game_window;
    if (g.virtual_joystick) return true;
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = INPUT_AXIS_COUNT;
    desc.nbuttons = INPUT_BUTTON_COUNT;
    // Sets one low bit per input: a count of 6 would give 63, binary 111111.
    desc.button_mask = (1u << INPUT_BUTTON_COUNT) - 1;
    desc.axis_mask = (1u << INPUT_AXIS_COUNT) - 1;
    desc.name = "Tarvik virtual controller";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    SDL_Joystick* joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (!joystick) {
        std::fprintf(stderr, "virtual controller: %s\n", text_escaped(SDL_GetError()).c_str());
        // The error text is printed before this call, which could replace it. Detaching removes a
        // device that was created but couldn't be opened.
        if (index >= 0) SDL_JoystickDetachVirtual(index);
        return false;
    }
    g.virtual_joystick = joystick;
    for (int a = 0; a < INPUT_AXIS_COUNT; ++a)
        SDL_JoystickSetVirtualAxis(joystick, a, joystick_axis_value(a, kAxisRest));
    std::printf("[cyc input] virtual controller attached (%d steps)\n", static_cast<int>(g.step_count));
    std::fflush(stdout);
    return true;
}

// Steps are taken strictly in list order, without sorting. With frames 100 and then 50, the second
// waits until frame 100 and is applied right after the first, so its state is the one that
// remains.
void virtual_pad_apply_due() {
    GameWindow& g = game_window;
    if (!g.virtual_joystick) return;
    bool applied = false;
    while (g.step_next < g.step_count && g.steps[g.step_next].frame <= g.frame) {
        const VirtualPadStep& s = g.steps[g.step_next++];
        // Every button and axis is written, released ones included, so each step fully replaces
        // the one before.
        for (int b = 0; b < INPUT_BUTTON_COUNT; ++b)
            SDL_JoystickSetVirtualButton(g.virtual_joystick, b, (s.buttons >> b & 1) ? SDL_PRESSED : SDL_RELEASED);
        for (int a = 0; a < INPUT_AXIS_COUNT; ++a)
            SDL_JoystickSetVirtualAxis(g.virtual_joystick, a, joystick_axis_value(a, s.axes[a]));
        applied = true;
    }
    if (applied) {
        // step_next has already moved on, so the number counts from one; when three steps fall due
        // together, only the third is reported.
        std::printf("[cyc input] f=%ld virtual controller step %d\n", static_cast<long>(g.frame),
                    static_cast<int>(g.step_next));
        std::fflush(stdout);
    }
}

// Releases only the script and leaves an attached joystick in place. Zeroing the capacity with the
// pointer lets step_append start afresh.
void virtual_pad_free() {
    GameWindow& g = game_window;
    std::free(g.steps);
    g.steps = nullptr;
    g.step_count = g.step_capacity = g.step_next = 0;
}
