// The 64-bit console's input.cfg: keyboard and shared pad bindings, two per
// input. Lines are "dev.input.slot=field"; a slot left at its default needs no
// line, a cleared slot whose default is bound is written "none".
#include "launcher/input/files/n64_cfg.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/input/binds_io.h"

namespace {

// A table of kind and code pairs, by device, input and slot, starts from the defaults and is
// overlaid with the lines of the file. The first get, set or device reset triggers that read, and
// each change then writes the entire file anew from the table, so comments or unknown lines in it
// are not kept. A separate function turns a pair into text for display and touches neither table
// nor file.
const char* const input_names[N64_CFG_INPUTS] = {
    "A", "B",    "Z",      "START",  "DPAD_UP", "DPAD_DOWN", "DPAD_LEFT",  "DPAD_RIGHT", "L",
    "R", "C_UP", "C_DOWN", "C_LEFT", "C_RIGHT", "STICK_UP",  "STICK_DOWN", "STICK_LEFT", "STICK_RIGHT"};
// The position is the device index, for reading and for writing alike.
const char* const device_words[N64_CFG_DEVICES] = {"kb", "pad"};
// Indexed by the kind value itself, so the order must follow the N64_KIND numbers; a moved word
// would change the meaning of existing files.
const char* const kind_words[8] = {"none", "key", "button", "axis+", "axis-", "joybtn", "joyaxis+", "joyaxis-"};

// The code is -1 because 0 is a real button and axis number.
constexpr N64CfgBinding NONE = {N64_KIND_NONE, -1};
constexpr N64CfgBinding key(int c) { return {N64_KIND_KEY, c}; }
constexpr N64CfgBinding btn(int c) { return {N64_KIND_BUTTON, c}; }
constexpr N64CfgBinding pos(int c) { return {N64_KIND_AXIS_POS, c}; }
constexpr N64CfgBinding neg(int c) { return {N64_KIND_AXIS_NEG, c}; }

// clang-format off
const N64CfgBinding defaults[N64_CFG_DEVICES][N64_CFG_INPUTS][N64_CFG_SLOTS] = {
    {{key(27), NONE}, {key(29), NONE}, {key(225), key(44)}, {key(40), key(88)}, {key(82), NONE}, {key(81), NONE},
     {key(80), NONE}, {key(79), NONE}, {key(20), NONE}, {key(8), NONE}, {key(12), NONE}, {key(14), NONE},
     {key(13), NONE}, {key(15), NONE}, {key(26), NONE}, {key(22), NONE}, {key(4), NONE}, {key(7), NONE}},
    {{btn(0), NONE}, {btn(1), NONE}, {pos(4), pos(5)}, {btn(6), NONE}, {btn(11), NONE}, {btn(12), NONE},
     {btn(13), NONE}, {btn(14), NONE}, {btn(9), NONE}, {btn(10), NONE}, {neg(3), NONE}, {pos(3), NONE},
     {neg(2), NONE}, {pos(2), NONE}, {neg(1), NONE}, {pos(1), NONE}, {neg(0), NONE}, {pos(0), NONE}},
};
// clang-format on

N64CfgBinding table[N64_CFG_DEVICES][N64_CFG_INPUTS][N64_CFG_SLOTS];
bool loaded = false;
// Set once the table holds at least the defaults. It is separate from the loaded flag so that a
// write with no read before it does not store an all-zero table.
bool initialised = false;

const char header[] =
    "# Brannock input bindings - managed by the launcher's\n"
    "# per-controller rebinding menu. Format: <dev>.<input>.<idx>=<field>\n"
    "#   dev:   kb (keyboard) | pad (controller, shared by all gamepads)\n"
    "#   field: key:<scancode> | button:<n> | axis+:<n> | axis-:<n> | none\n";

void set_defaults() {
    std::memcpy(table, defaults, sizeof table);
    initialised = true;
}

// The file a path names: null or empty means input.cfg beside the executable.
bool cfg_path(const char* path, std::string* out) {
    if (path && *path) {
        *out = path;
        return true;
    }
    char exe[1024];
    if (!binds_exe_path("input.cfg", exe, sizeof exe)) return false;
    *out = exe;
    return true;
}

bool valid(int device, int input, int slot) {
    return device >= 0 && device < N64_CFG_DEVICES && input >= 0 && input < N64_CFG_INPUTS && slot >= 0 &&
           slot < N64_CFG_SLOTS;
}

void parse_line(const std::string& line) {
    if (line.empty() || line[0] == '#') return;
    size_t eq = line.find('=');
    if (eq == std::string::npos) return;
    // Neither side is trimmed, so with a blank after "=" the word " key" matches no kind and the
    // line is dropped.
    std::string name = line.substr(0, eq), field = line.substr(eq + 1);
    // The input name lies between the first and the last dot. In "kb.DPAD_UP.0" these are at 2 and
    // 10, which leaves seven characters from position 3. A name with fewer than two dots is
    // refused.
    size_t first = name.find('.'), last = name.rfind('.');
    if (first == std::string::npos || first == last) return;
    std::string dev = name.substr(0, first), input_name = name.substr(first + 1, last - first - 1);
    int device = dev == "kb" ? 0 : dev == "pad" ? 1 : -1;
    if (device < 0) return;
    int input = -1;
    for (int i = 0; i < N64_CFG_INPUTS; ++i)
        if (input_name == input_names[i]) input = i;
    int slot = -1;
    // The slot must parse as a number and be 0 or 1, which also keeps the table index in range.
    if (input < 0 || !binds_parse_int(name.c_str() + last + 1, &slot) || (slot != 0 && slot != 1)) return;
    N64CfgBinding b = NONE;
    if (field != "none") {
        size_t colon = field.find(':');
        if (colon == std::string::npos) return;
        int code = 0;
        if (!binds_parse_int(field.c_str() + colon + 1, &code)) return;
        std::string word = field.substr(0, colon);
        int kind = -1;
        // Starts at 1 because "none" carries no code and was dealt with above; "none:3" is
        // therefore an unknown kind.
        for (int k = 1; k < 8; ++k)
            if (word == kind_words[k]) kind = k;
        if (kind < 0) return;
        b = {kind, code};
        // A key the keyboard state cannot hold reads as unbound.
        if (kind == N64_KIND_KEY && !binds_key_code_ok(code, false)) b = NONE;
    }
    table[device][input][slot] = b;
    // A line for slot 0 replaces the whole pair. With only "kb.START.0=key:9", the default second
    // key 88 is gone as well. A line for slot 1 therefore has to follow the one for slot 0, the
    // order in which the file is written.
    if (slot == 0) table[device][input][1] = NONE;
}

}  // namespace

void n64_cfg_reset() {
    loaded = false;
    set_defaults();
}

const char* n64_cfg_input_name(int input) {
    return input >= 0 && input < N64_CFG_INPUTS ? input_names[input] : nullptr;
}

void n64_cfg_read(const char* path) {
    // Comes before the path and the file are tried, so any failure leaves a complete set of
    // defaults.
    set_defaults();
    std::string file, text;
    if (!cfg_path(path, &file) || binds_read_text(file.c_str(), &text) != BINDS_READ_OK) return;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // The last line may lack its newline.
        if (end == std::string::npos) end = text.size();
        size_t stop = end;
        while (stop > at && text[stop - 1] == '\r') --stop;
        // A line over the limit is skipped whole; a shortened one could be read as a different
        // binding.
        if (stop - at <= BINDS_LINE_MAX) {
            std::string line = text.substr(at, stop - at);
            // Cuts the line at its first zero byte, if it has one.
            line.resize(std::strlen(line.c_str()));
            parse_line(line);
        }
        at = end + 1;
    }
}

bool n64_cfg_write(const char* path) {
    // Lets a write with no load before it produce a file of defaults.
    if (!initialised) set_defaults();
    std::string file;
    if (!cfg_path(path, &file)) return false;
    std::string out = header;
    char line[96];
    for (int d = 0; d < N64_CFG_DEVICES; ++d)
        for (int i = 0; i < N64_CFG_INPUTS; ++i)
            for (int s = 0; s < N64_CFG_SLOTS; ++s) {
                N64CfgBinding b = table[d][i][s];
                // The setter stores any kind it is given, so this keeps the index into the eight
                // kind words in range; an unknown kind is saved as unbound.
                if (b.kind < 0 || b.kind > 7) b = NONE;
                if (b.kind == N64_KIND_NONE) {
                    // Without a line the slot would come back as its default.
                    if (defaults[d][i][s].kind == N64_KIND_NONE) continue;
                    std::snprintf(line, sizeof line, "%s.%s.%d=none\n", device_words[d], input_names[i], s);
                } else {
                    std::snprintf(line, sizeof line, "%s.%s.%d=%s:%d\n", device_words[d], input_names[i], s,
                                  kind_words[b.kind], b.code);
                }
                out += line;
            }
    return binds_write_text(file.c_str(), out.data(), out.size());
}

void n64_cfg_load(const char* path) {
    n64_cfg_read(path);
    loaded = true;
}

void n64_cfg_get(const char* path, int device, int input, int slot, int* kind, int* code) {
    // The outputs are set to unbound before anything can return, so a bad index still gives the
    // caller defined values.
    if (kind) *kind = 0;
    if (code) *code = -1;
    if (!loaded) n64_cfg_load(path);
    if (!valid(device, input, slot)) return;
    if (kind) *kind = table[device][input][slot].kind;
    if (code) *code = table[device][input][slot].code;
}

void n64_cfg_set(const char* path, int device, int input, int slot, int kind, int code) {
    // The write below replaces the file, so its existing bindings must be in the table first or
    // they would be lost.
    if (!loaded) n64_cfg_load(path);
    if (!valid(device, input, slot)) return;
    table[device][input][slot] = {kind, code};
    n64_cfg_write(path);
}

void n64_cfg_reset_device(const char* path, int device) {
    if (!loaded) n64_cfg_load(path);
    if (device < 0 || device >= N64_CFG_DEVICES) return;
    // Copies one device's half of the defaults; the bindings of the other device are written back
    // unchanged.
    std::memcpy(table[device], defaults[device], sizeof table[device]);
    n64_cfg_write(path);
}

// clang-format off
void n64_cfg_source_name(int kind, int code, char* out, size_t size) {
    // With no room even for a terminator nothing is written. Otherwise snprintf cuts a long name
    // to fit and still terminates it.
    if (!out || size == 0) return;
    static const char* const buttons[] = {"A",  "B",  "X",        "Y",          "Back",       "Guide",
                                          "Start", "L3", "R3",    "LB",         "RB",         "D-Pad Up",
                                          "D-Pad Down", "D-Pad Left", "D-Pad Right"};
    // Both axis lists follow SDL's controller axis order. The two triggers have the same name in
    // either direction.
    static const char* const axes_pos[] = {"L-Stick Right", "L-Stick Down", "R-Stick Right", "R-Stick Down", "LT", "RT"};
    static const char* const axes_neg[] = {"L-Stick Left", "L-Stick Up", "R-Stick Left", "R-Stick Up", "LT", "RT"};
    switch (kind) {
    case N64_KIND_KEY: {
        // The range check comes before the cast, and a code outside it, or one SDL has no name
        // for, falls through to a numbered text such as "Key 600".
        const char* name = code > 0 && code < BINDS_SCANCODE_COUNT ? SDL_GetScancodeName(static_cast<SDL_Scancode>(code)) : "";
        if (name && *name) std::snprintf(out, size, "%s", name);
        else std::snprintf(out, size, "Key %d", code);
        break;
    }
    case N64_KIND_BUTTON:
        // The list has 15 names for codes 0 to 14; higher or negative codes get the general word
        // without a number.
        std::snprintf(out, size, "%s", code >= 0 && code < 15 ? buttons[code] : "Button");
        break;
    case N64_KIND_AXIS_POS:
        std::snprintf(out, size, "%s", code >= 0 && code < 6 ? axes_pos[code] : "Axis+");
        break;
    case N64_KIND_AXIS_NEG:
        std::snprintf(out, size, "%s", code >= 0 && code < 6 ? axes_neg[code] : "Axis-");
        break;
    // Raw joystick inputs have no common layout to name them by, so they show their number, as in
    // "Btn 3" or "Axis 2+".
    case N64_KIND_JOYBTN: std::snprintf(out, size, "Btn %d", code); break;
    case N64_KIND_JOYAXIS_POS: std::snprintf(out, size, "Axis %d+", code); break;
    case N64_KIND_JOYAXIS_NEG: std::snprintf(out, size, "Axis %d-", code); break;
    default: std::snprintf(out, size, "%s", "\xE2\x80\x94"); break;
    }
}
// clang-format on
