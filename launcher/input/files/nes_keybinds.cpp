// This console's keybinds.ini. The launcher reads players, Zapper flags and
// camera keys into one table and writes each change as a single line through
// ini_set_value, so the user's comments and the gamepad sections stay put.
#include "launcher/input/files/nes_keybinds.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/input/binds_io.h"
#include "launcher/input/ini_file.h"

namespace {

// Holds one set of key codes and flags in memory and mirrors it to a text file. The first call
// that needs the tables loads them: defaults go in, then parse lays the file's lines over them,
// and a missing file is created from template_text. After that the getters answer from memory,
// while the setters change memory and then write the matching line. The tables and the loaded flag
// are shared by all callers and not kept per path, so a later call with another path writes there
// but does not read it.
const char* const button_names[NES_KEYBINDS_BUTTONS] = {"up", "down", "left", "right", "a", "b", "start", "select"};
// Columns follow button_names. Only the first two players have a row, so code that indexes this
// table must check for player < 2 first.
const int default_keys[2][NES_KEYBINDS_BUTTONS] = {{82, 81, 80, 79, 29, 27, 40, 49}, {26, 22, 4, 7, 14, 15, 49, 229}};
// These are the key names in the [camera] section, and the position here is the index callers use.
// Parse lower-cases a key before comparing, so a name with a capital in it would not match.
const char* const camera_names[NES_KEYBINDS_CAMERA_KEYS] = {
    "look_up", "look_down", "look_left",      "look_right",    "roll_left", "roll_right",
    "zoom_in", "zoom_out",  "sprite_smaller", "sprite_larger", "reset",     "toggle"};
// Same order as camera_names; the two lists have to change together.
const int default_camera[NES_KEYBINDS_CAMERA_KEYS] = {96, 90, 92, 94, 95, 97, 87, 86, 89, 91, 93, 98};
// The template lists a player's keys in this order.
const int template_order[NES_KEYBINDS_BUTTONS] = {4, 5, 7, 6, 0, 1, 2, 3};
// Resetting a player writes its keys in this order.
const int reset_order[NES_KEYBINDS_BUTTONS] = {0, 1, 2, 3, 4, 5, 6, 7};

int keys[NES_KEYBINDS_PLAYERS][NES_KEYBINDS_BUTTONS];
int camera[NES_KEYBINDS_CAMERA_KEYS];
// Set to 1 by parse for each camera name found in the file. The load then adds lines only for the
// names still at 0.
int camera_present[NES_KEYBINDS_CAMERA_KEYS];
int zapper_mouse = 1;
int zapper_crosshair = 1;
bool loaded = false;

constexpr size_t NO_LIMIT = static_cast<size_t>(-1);

// Players three and four have no defaults and start at 0. Clearing camera_present matters as much
// as the keys: a mark left from an earlier load would hide a line the new file lacks.
void set_defaults() {
    zapper_mouse = zapper_crosshair = 1;
    for (int p = 0; p < NES_KEYBINDS_PLAYERS; ++p)
        for (int b = 0; b < NES_KEYBINDS_BUTTONS; ++b) keys[p][b] = p < 2 ? default_keys[p][b] : 0;
    for (int i = 0; i < NES_KEYBINDS_CAMERA_KEYS; ++i) {
        camera[i] = default_camera[i];
        camera_present[i] = 0;
    }
}

// Its constructor runs during static initialisation, so the tables hold the defaults even before a
// load; without it the key arrays would start as zeros.
struct Defaults {
    Defaults() { set_defaults(); }
} defaults_at_start;

// The path counts only while nothing is loaded. Call nes_keybinds_load directly to read a file
// again.
void ensure_loaded(const char* path) {
    if (!loaded) nes_keybinds_load(path);
}

// Builds the text from the current tables, so set_defaults must have run. Key codes are turned
// into names by binds_key_name, the same form write_key uses.
std::string template_text() {
    std::string out =
        "# NES Controller Keybinds\n"
        "# Edit key names to customize. Use SDL key names.\n"
        "# Common keys: Z, X, Tab, Return, Up, Down, Left, Right\n"
        "# A, B, C, ..., W, S, D, K, L, Space, Left Shift, Right Shift\n"
        "\n";
    for (int p = 0; p < 2; ++p) {
        out += "[player" + std::to_string(p + 1) + "]\n";
        for (int b : template_order)
            out += std::string(button_names[b]) + " = " + binds_key_name(keys[p][b], false) + "\n";
        out += "\n";
    }
    out +=
        "[zapper]\n"
        "# Mouse as the Zapper light gun (default on for Zapper games):\n"
        "# left click = trigger, mouse position = aim.  Set false to disable.\n";
    out += std::string("mouse = ") + (zapper_mouse ? "true" : "false") + "\n";
    out += "# Show a crosshair at the aim point (and hide the OS cursor).\n";
    out += std::string("crosshair = ") + (zapper_crosshair ? "true" : "false") + "\n\n";
    out +=
        "[camera]\n"
        "# Optional Voxel/3D camera keys. Gamepad look defaults to the right stick.\n";
    for (int i = 0; i < NES_KEYBINDS_CAMERA_KEYS; ++i)
        out += std::string(camera_names[i]) + " = " + binds_key_name(camera[i], false) + "\n";
    // Parse has no state for the gamepad sections and skips their lines, so this text has no
    // effect on the tables here.
    out +=
        "\n"
        "# Gamepad bindings (SDL game-controller button names).\n"
        "# Values may list multiple buttons separated by commas, e.g. \"a, b\".\n"
        "# Valid names: a b x y back start guide leftshoulder rightshoulder\n"
        "#   leftstick rightstick dpup dpdown dpleft dpright (use \"none\" to unbind).\n"
        "# deadzone: left-stick threshold 0-32767.  analog: stick also moves the d-pad.\n"
        "# Names are positional (a=bottom, b=right, x=left, y=top on an Xbox pad).\n"
        "\n";
    for (int g = 1; g <= 2; ++g) {
        out += "[gamepad" + std::to_string(g) + "]\n";
        out +=
            "a = a,b\nb = x,y\nselect = back\nstart = start\nup = dpup\ndown = dpdown\nleft = dpleft\n"
            "right = dpright\ndeadzone = 16000\nanalog = true\n\n";
    }
    return out;
}

void write_key(const char* path, const char* section, const char* key, int code) {
    ini_set_value(path, section, key, binds_key_name(code, false));
}

// Changes only what the text mentions, so the defaults must already be in place. If a key appears
// twice in a section, the later line wins.
void parse(const std::string& text) {
    enum { NONE, PLAYER, ZAPPER, CAMERA } in = NONE;
    int player = 0;
    binds_for_each_line(text, NO_LIMIT, [&](const std::string& view) {
        if (view.empty() || view[0] == '#' || view[0] == ';') return;
        if (view[0] == '[') {
            // For "[player2]" the bracket is at 8, so seven characters from position 1 give
            // "player2", and '2' - '1' selects row 1. With no closing bracket the rest of the line
            // is the name. Section names are compared with their case, unlike keys.
            size_t close = view.find(']');
            std::string name = view.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            in = NONE;
            if (name.size() == 7 && name.compare(0, 6, "player") == 0 && name[6] >= '1' && name[6] <= '4') {
                in = PLAYER;
                player = name[6] - '1';
            } else if (name == "zapper") {
                in = ZAPPER;
            } else if (name == "camera") {
                in = CAMERA;
            }
            return;
        }
        // Splits at the first "=", so a value may itself be "=": "a = =" gives key "a" and value
        // "=".
        size_t eq = view.find('=');
        if (eq == std::string::npos || in == NONE) return;
        std::string key = binds_trim(view.substr(0, eq));
        binds_lower_in_place(&key);
        std::string value = binds_trim(view.substr(eq + 1));
        if (in == PLAYER) {
            for (int b = 0; b < NES_KEYBINDS_BUTTONS; ++b)
                if (key == button_names[b]) keys[player][b] = binds_key_from_name(value.c_str(), BINDS_ALIASES_COMMON);
        } else if (in == ZAPPER) {
            std::string v = value.substr(0, 15);
            binds_lower_in_place(&v);
            // Any other text, an empty value included, turns the flag off: "Yes" gives 1, "on"
            // gives 0.
            int on = v == "true" || v == "1" || v == "yes";
            if (key == "mouse")
                zapper_mouse = on;
            else if (key == "crosshair")
                zapper_crosshair = on;
        } else {
            for (int i = 0; i < NES_KEYBINDS_CAMERA_KEYS; ++i)
                if (key == camera_names[i]) {
                    camera[i] = binds_key_from_name(value.c_str(), BINDS_ALIASES_COMMON);
                    // Marked whatever the value was, so the load does not write over a line the
                    // user already has.
                    camera_present[i] = 1;
                }
        }
    });
}

}  // namespace

// Leaves the file alone; the next call that goes through ensure_loaded reads it again.
void nes_keybinds_reset() {
    loaded = false;
    set_defaults();
}

const char* nes_keybinds_button_name(int button) {
    return button >= 0 && button < NES_KEYBINDS_BUTTONS ? button_names[button] : nullptr;
}

const char* nes_keybinds_camera_name(int index) {
    return index >= 0 && index < NES_KEYBINDS_CAMERA_KEYS ? camera_names[index] : nullptr;
}

int nes_keybinds_parse_key(const char* text) { return binds_key_alias(text, BINDS_ALIASES_COMMON); }

// Defaults come first, so lines absent from the file keep them. Only a missing file with a
// non-empty path gets the template; after any other failed read the file is not touched.
void nes_keybinds_load(const char* path) {
    set_defaults();
    std::string text;
    BindsReadResult read = binds_read_text(path, &text);
    if (read == BINDS_READ_OK) {
        parse(text);
        // An older file gains the camera keys it lacks, at their defaults.
        for (int i = 0; i < NES_KEYBINDS_CAMERA_KEYS; ++i)
            if (!camera_present[i]) write_key(path, "camera", camera_names[i], camera[i]);
    } else if (read == BINDS_READ_MISSING && path && *path) {
        std::string out = template_text();
        binds_write_text(path, out.data(), out.size());
    }
    // Set even when the read failed, so getters do not try the file again on each call.
    loaded = true;
}

// Returns 0 for an index out of range, which is also the default of players three and four.
int nes_keybinds_get_key(const char* path, int player, int button) {
    ensure_loaded(path);
    if (player < 0 || player >= NES_KEYBINDS_PLAYERS || button < 0 || button >= NES_KEYBINDS_BUTTONS) return 0;
    return keys[player][button];
}

// Loads before changing anything, because a first load afterwards would start by resetting the
// tables. A refused index or code changes neither the table nor the file.
void nes_keybinds_set_key(const char* path, int player, int button, int code) {
    ensure_loaded(path);
    if (player < 0 || player >= NES_KEYBINDS_PLAYERS || button < 0 || button >= NES_KEYBINDS_BUTTONS) return;
    if (!binds_key_code_ok(code, false)) return;
    keys[player][button] = code;
    char section[16];
    std::snprintf(section, sizeof section, "player%d", player + 1);
    write_key(path, section, button_names[button], code);
}

// Each of the eight keys is written by its own ini_set_value call, so the rest of the section
// stays. Players three and four go back to 0.
void nes_keybinds_reset_player(const char* path, int player) {
    ensure_loaded(path);
    if (player < 0 || player >= NES_KEYBINDS_PLAYERS) return;
    for (int b = 0; b < NES_KEYBINDS_BUTTONS; ++b) keys[player][b] = player < 2 ? default_keys[player][b] : 0;
    char section[16];
    std::snprintf(section, sizeof section, "player%d", player + 1);
    for (int b : reset_order) write_key(path, section, button_names[b], keys[player][b]);
}

void nes_keybinds_get_zapper(const char* path, int* mouse, int* crosshair) {
    ensure_loaded(path);
    if (mouse) *mouse = zapper_mouse;
    if (crosshair) *crosshair = zapper_crosshair;
}

// Replaces both flags, so it needs no earlier values and does not load. It leaves the loaded flag
// as it was: if nothing was loaded yet, the next getter still reads the file.
void nes_keybinds_set_zapper(const char* path, int mouse, int crosshair) {
    zapper_mouse = mouse ? 1 : 0;
    zapper_crosshair = crosshair ? 1 : 0;
    ini_set_value(path, "zapper", "mouse", zapper_mouse ? "true" : "false");
    ini_set_value(path, "zapper", "crosshair", zapper_crosshair ? "true" : "false");
}

int nes_keybinds_get_camera_key(const char* path, int index) {
    ensure_loaded(path);
    return index >= 0 && index < NES_KEYBINDS_CAMERA_KEYS ? camera[index] : 0;
}

void nes_keybinds_set_camera_key(const char* path, int index, int code) {
    ensure_loaded(path);
    if (index < 0 || index >= NES_KEYBINDS_CAMERA_KEYS || !binds_key_code_ok(code, false)) return;
    camera[index] = code;
    write_key(path, "camera", camera_names[index], code);
}

// Writes all the camera lines, including those already at their default.
void nes_keybinds_reset_camera_keys(const char* path) {
    ensure_loaded(path);
    for (int i = 0; i < NES_KEYBINDS_CAMERA_KEYS; ++i) {
        camera[i] = default_camera[i];
        write_key(path, "camera", camera_names[i], camera[i]);
    }
}
