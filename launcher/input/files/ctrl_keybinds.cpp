// The Controller keybinds.ini shared by every console without a binding file of
// its own: eight player records of sixteen keys, loaded at start-up and written
// whole on request, and the pad word one player's keys make of a key state.
#include "launcher/input/files/ctrl_keybinds.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/text_escape.h"
#include "launcher/input/binds_io.h"

namespace {

// A load picks a path, reads the text and overwrites individual keys in one in-memory table, and
// the get, set and pad word calls then work on that table alone. Changes reach the disk only
// through a save, or through a load that finds no file. The path chosen by the last load is
// remembered, so a later save goes back to the same place. Player numbers count from 1 at the
// interface and are turned into table rows in one helper.
const char* const button_names[CTRL_KEYBINDS_BUTTONS] = {"a",  "b",    "x",    "y",     "l",  "r",  "start", "select",
                                                         "up", "down", "left", "right", "l2", "r2", "l3",    "r3"};
const int32_t default_keys[CTRL_KEYBINDS_BUTTONS] = {27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79, 20, 8, 0, 0};

int32_t records[CTRL_KEYBINDS_PLAYERS][CTRL_KEYBINDS_BUTTONS];
// Bit p - 2 is set when the file had a section for row p, so player 3 is bit 0 and player 8 is bit
// 5. Players 1 and 2 have no bit because their sections are written regardless.
unsigned presence = 0;
char file_path[CTRL_KEYBINDS_PATH_SIZE] = "";

// Rows 2 to 7 stay all zero, which means unbound; only the first two players start with keys.
void set_defaults() {
    std::memset(records, 0, sizeof records);
    std::memcpy(records[0], default_keys, sizeof default_keys);
    std::memcpy(records[1], default_keys, sizeof default_keys);
}

struct Defaults {
    Defaults() { set_defaults(); }
} defaults_at_start;

// Maps players 2 to 8 to rows 1 to 7. Everything else, such as 0, 1, -3 or 9, lands on row 0, so
// the result can index the table without a further check.
int record_of(int player) { return player >= 2 && player <= CTRL_KEYBINDS_PLAYERS ? player - 1 : 0; }

const char header[] =
    "# Controller Keybinds\n"
    "# Edit values to customize. Restart the game to apply.\n"
    "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
    "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
    "# Backspace, Escape, Backslash. Use \"None\" to leave a button unbound.\n"
    "#\n"
    "# l2/r2/l3/r3 are only used by systems with a deeper button set than\n"
    "# SNES (e.g. PSX L2/R2 shoulders, L3/R3 stick clicks); harmless if unused.\n"
    "#\n"
    "# Both players default to the same keys. Only a player whose Input\n"
    "# source is Keyboard reads them, so this is not a conflict unless you\n"
    "# put BOTH players on the keyboard -- rebind one if you do.\n"
    "\n";

// keybinds.ini beside the base path, or beside the executable when the base
// names no folder; false when the result does not fit the path record.
bool choose_path(const char* base, char* out) {
    // Ends up on the last separator of either style, so "roms/game" gives a folder part of 5
    // characters and the result "roms/keybinds.ini".
    const char* cut = nullptr;
    if (base)
        for (const char* p = base; *p; ++p)
            if (*p == '/' || *p == '\\') cut = p;
    if (!cut) return binds_exe_path("keybinds.ini", out, CTRL_KEYBINDS_PATH_SIZE);
    size_t folder = static_cast<size_t>(cut - base) + 1;
    // The file name has 12 characters, so a folder part of 499 is the longest that fits: 499 + 12
    // = 511, plus the terminator.
    if (folder + std::strlen("keybinds.ini") >= CTRL_KEYBINDS_PATH_SIZE) return false;
    std::memcpy(out, base, folder);
    std::strcpy(out + folder, "keybinds.ini");
    return true;
}

bool write_file() {
    std::string out = header;
    char line[128];
    for (int p = 0; p < CTRL_KEYBINDS_PLAYERS; ++p) {
        bool any = false;
        for (int b = 0; b < CTRL_KEYBINDS_BUTTONS; ++b) any = any || records[p][b] != 0;
        // Players 3 to 8 get a section only if the file already had one or a key is bound. An
        // empty section the user wrote therefore survives a rewrite, while untouched players add
        // nothing.
        if (p >= 2 && !(presence & (1u << (p - 2))) && !any) continue;
        std::snprintf(line, sizeof line, "[player%d]\n", p + 1);
        out += line;
        for (int b = 0; b < CTRL_KEYBINDS_BUTTONS; ++b) {
            std::snprintf(line, sizeof line, "%-7s = %s\n", button_names[b], binds_key_name(records[p][b], false));
            out += line;
        }
        out += "\n";
    }
    if (!binds_write_text(file_path, out.data(), out.size())) return false;
    std::printf("[Keybinds] Wrote %s\n", text_escaped(file_path).c_str());
    return true;
}

}  // namespace

void ctrl_keybinds_reset() {
    set_defaults();
    presence = 0;
    file_path[0] = '\0';
}

unsigned ctrl_keybinds_presence() { return presence; }
const char* ctrl_keybinds_path() { return file_path; }

// Works in place on a terminated string: "  a b " has begin 2 and end 5, so three characters move
// to the front. For blank text both meet at the terminator and the result is empty.
void ctrl_keybinds_trim(char* text) {
    if (!text) return;
    size_t begin = 0;
    while (text[begin] && binds_is_space(text[begin])) ++begin;
    size_t end = std::strlen(text + begin) + begin;
    while (end > begin && binds_is_space(text[end - 1])) --end;
    // Source and target overlap whenever leading blanks were found, which memcpy does not allow.
    std::memmove(text, text + begin, end - begin);
    text[end - begin] = '\0';
}

bool ctrl_keybinds_load(const char* base_path) {
    char path[CTRL_KEYBINDS_PATH_SIZE];
    if (!choose_path(base_path, path)) {
        std::fprintf(stderr, "[Keybinds] path beside %s is too long; not loaded\n", text_escaped(base_path).c_str());
        return false;
    }
    // The path is built in a local buffer first, so a base path that is too long leaves the
    // remembered path as it was.
    std::strcpy(file_path, path);
    presence = 0;
    std::string text;
    BindsReadResult read = binds_read_text(file_path, &text);
    // With no file the current table is written out, and the result of that write becomes the
    // result of the load.
    if (read == BINDS_READ_MISSING) return write_file();
    if (read == BINDS_READ_FAILED) return false;
    // Stays -1 until a known section opens, so key lines before it, or under an unknown header,
    // are ignored.
    int record = -1;
    binds_for_each_line(text, BINDS_LINE_MAX, [&](const std::string& view) {
        if (view.empty() || view[0] == '#' || view[0] == ';') return;
        if (view[0] == '[') {
            size_t close = view.find(']');
            // A header without its closing bracket still counts: the name then runs to the end of
            // the line.
            std::string name = view.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            record = -1;
            if (name == "player1")
                record = 0;
            else if (name == "player2")
                record = 1;
            else if (name.size() == 7 && name.compare(0, 6, "player") == 0 && name[6] >= '3' && name[6] <= '8') {
                // The digit is turned into a row: "player3" gives '3' - '1' = 2 and sets presence
                // bit 0.
                record = name[6] - '1';
                presence |= 1u << (record - 2);
            }
            return;
        }
        size_t eq = view.find('=');
        if (eq == std::string::npos || record < 0) return;
        std::string key = binds_trim(view.substr(0, eq));
        // The button names are lower case, so "Start" or "L2" in the file matches only after this
        // step. Section names are compared as they stand.
        binds_lower_in_place(&key);
        std::string value = binds_trim(view.substr(eq + 1));
        for (int b = 0; b < CTRL_KEYBINDS_BUTTONS; ++b)
            if (key == button_names[b]) records[record][b] = binds_key_from_name(value.c_str(), BINDS_ALIASES_COMMON);
    });
    std::printf("[Keybinds] Loaded %s\n", text_escaped(file_path).c_str());
    return true;
}

bool ctrl_keybinds_save() {
    // A save before any load has no path yet and falls back to the file beside the executable.
    if (!file_path[0] && !choose_path(nullptr, file_path)) return false;
    return write_file();
}

int ctrl_keybinds_get(int player, int button) {
    if (button < 0 || button >= CTRL_KEYBINDS_BUTTONS) return 0;
    return records[record_of(player)][button];
}

void ctrl_keybinds_set(int player, int button, int code) {
    if (button < 0 || button >= CTRL_KEYBINDS_BUTTONS || !binds_key_code_ok(code, false)) return;
    records[record_of(player)][button] = code;
}

// The presence bits are left alone, so a cleared player 3 to 8 whose section was in the file is
// still written, with its buttons unbound.
void ctrl_keybinds_reset_player(int player) {
    int r = record_of(player);
    if (r < 2)
        std::memcpy(records[r], default_keys, sizeof default_keys);
    else
        std::memset(records[r], 0, sizeof records[r]);
}

int ctrl_keybinds_button_count() { return CTRL_KEYBINDS_BUTTONS; }

const char* ctrl_keybinds_button_name(int index) {
    return index >= 0 && index < CTRL_KEYBINDS_BUTTONS ? button_names[index] : "?";
}

// Points into the live table at 16 entries; later loads, sets and resets show through it.
const int32_t* ctrl_keybinds_player1_keys() { return records[0]; }

uint16_t ctrl_keybinds_pad_word(const uint8_t* state, int player) {
    if (!state) return 0;
    // Bit 11 down to bit 0: b y select start up down left right a x l r.
    static const int bit_buttons[12] = {5, 4, 2, 0, 11, 10, 9, 8, 6, 7, 3, 1};
    const int32_t* keys = records[record_of(player)];
    uint16_t word = 0;
    // Each bit looks up its button and then that button's key. With the defaults, holding scancode
    // 29 (b) sets bit 11, 0x800, and adding 27 (a) sets bit 3, giving 0x808. The l2, r2, l3 and r3
    // entries are not consulted.
    for (int bit = 0; bit < 12; ++bit) {
        int code = keys[bit_buttons[bit]];
        // The key state holds one byte per scancode and nothing beyond.
        if (code > 0 && code < BINDS_SCANCODE_COUNT && state[code]) word |= static_cast<uint16_t>(1u << bit);
    }
    return word;
}
