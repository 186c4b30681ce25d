// The Genesis port's bindings inside its settings.ini. Only the [input.pN]
// sections are ours; a change rewrites the changed player's section line by
// line in place, so the port's other settings and the user's comments stay.
#include "launcher/input/files/genesis_binds.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/input/binds_io.h"

namespace {

// Keys and pad sources live in two tables by player and button, filled once from defaults and then
// from the file on first use. Players count from 0 here and from 1 in the section names. Each
// setter loads if needed, changes the tables and then merges one player's 24 lines into the text
// on disk. Reading follows the current section line by line, whereas writing first finds the
// bounds of the section and then replaces or inserts lines within them.
const char* const button_names[GENESIS_BUTTONS] = {"Up", "Down",  "Left", "Right", "A", "B",
                                                   "C",  "Start", "X",    "Y",     "Z", "Mode"};
// Only the first two players have default keys; players 3 and 4 start with no keyboard binding but
// the same pad defaults as the others.
const int default_keys[2][GENESIS_BUTTONS] = {{82, 81, 80, 79, 29, 27, 6, 40, 4, 22, 7, 42},
                                              {12, 14, 13, 15, 17, 16, 54, 229, 24, 18, 19, 56}};
const int default_pad_buttons[GENESIS_BUTTONS] = {11, 12, 13, 14, 1, 0, 2, 6, 3, 9, 10, 4};

// Type 1 is a button and 2 an axis, with code as its number; type 0 is no source. Direction is -1
// or 1 for an axis and 0 otherwise.
struct PadSource {
    int type;
    int code;
    int direction;
};

int keys[GENESIS_PLAYERS][GENESIS_BUTTONS];
PadSource pads[GENESIS_PLAYERS][GENESIS_BUTTONS];
bool loaded = false;

void set_player_defaults(int p) {
    for (int b = 0; b < GENESIS_BUTTONS; ++b) {
        keys[p][b] = p < 2 ? default_keys[p][b] : 0;
        pads[p][b] = {1, default_pad_buttons[b], 0};
    }
}

void set_defaults() {
    for (int p = 0; p < GENESIS_PLAYERS; ++p) set_player_defaults(p);
}

struct Defaults {
    Defaults() { set_defaults(); }
} defaults_at_start;

// The path matters only on the first call; after that the tables are not read again until a reset
// clears the flag or a load is asked for.
void ensure_loaded(const char* path) {
    if (!loaded) genesis_binds_load(path);
}

bool in_range(int player, int button) {
    return player >= 0 && player < GENESIS_PLAYERS && button >= 0 && button < GENESIS_BUTTONS;
}

int button_index(const std::string& name) {
    for (int b = 0; b < GENESIS_BUTTONS; ++b)
        if (name == button_names[b]) return b;
    return -1;
}

// Turns "button:4" into {1, 4, 0} and "axis:2:-" into {2, 2, -1}. Any other text, "none" included,
// gives no source.
PadSource parse_pad(const std::string& value) {
    PadSource s = {0, 0, 0};
    if (value.compare(0, 7, "button:") == 0) {
        s = {1, binds_atoi_sat(value.c_str() + 7), 0};
    } else if (value.compare(0, 5, "axis:") == 0) {
        // The "axis:" prefix already holds a colon, so one is always found. Without a sign, as in
        // "axis:2", the character after it is not "-" and the direction is positive.
        size_t last = value.rfind(':');
        s = {2, binds_atoi_sat(value.c_str() + 5), value.c_str()[last + 1] == '-' ? -1 : 1};
    }
    return s;
}

std::string pad_text(const PadSource& s) {
    char text[48];
    if (s.type == 1)
        std::snprintf(text, sizeof text, "button:%d", s.code);
    else if (s.type == 2)
        std::snprintf(text, sizeof text, "axis:%d:%c", s.code, s.direction >= 0 ? '+' : '-');
    else
        std::snprintf(text, sizeof text, "none");
    return text;
}

// Does the line start with the key, then optional blanks, then "="?
bool is_key_line(const std::string& view, const std::string& key) {
    // The check after the prefix keeps a key such as "key.A" from claiming a line that starts with
    // "key.Alt".
    if (view.compare(0, key.size(), key) != 0) return false;
    size_t at = key.size();
    while (at < view.size() && (view[at] == ' ' || view[at] == '\t')) ++at;
    return at < view.size() && view[at] == '=';
}

}  // namespace

void genesis_binds_reset() {
    loaded = false;
    set_defaults();
}

const char* genesis_binds_button_name(int button) {
    return button >= 0 && button < GENESIS_BUTTONS ? button_names[button] : nullptr;
}

void genesis_binds_parse(const char* path) {
    std::string text;
    if (binds_read_text(path, &text) != BINDS_READ_OK) return;
    int player = -1;
    binds_for_each_line(text, BINDS_WIDE_LINE_MAX, [&](const std::string& view) {
        if (view.empty() || view[0] == '#' || view[0] == ';') return;
        if (view[0] == '[') {
            size_t close = view.find(']');
            // A bracket that is never closed is ignored and the current section goes on.
            if (close == std::string::npos) return;
            std::string name = view.substr(1, close - 1);
            // Cleared for every complete header, so that entries of a foreign section are not
            // taken for the player before it.
            player = -1;
            // The length check limits the name to one digit: "input.p3" selects player index 2,
            // and "input.p12" selects none.
            if (name.size() == 8 && name.compare(0, 7, "input.p") == 0 && name[7] >= '1' && name[7] <= '4')
                player = name[7] - '1';
            return;
        }
        size_t eq = view.find('=');
        if (player < 0 || eq == std::string::npos) return;
        std::string key = binds_trim(view.substr(0, eq));
        std::string value = binds_trim(view.substr(eq + 1));
        if (key.compare(0, 4, "key.") == 0) {
            // Button names match with their case, so "key.Start" is known and "key.start" is
            // skipped.
            int b = button_index(key.substr(4));
            if (b < 0) return;
            int code = binds_atoi_sat(value.c_str());
            // A code out of range unbinds the button rather than leaving its default.
            keys[player][b] = binds_key_code_ok(code, false) ? code : 0;
        } else if (key.compare(0, 4, "pad.") == 0) {
            int b = button_index(key.substr(4));
            if (b >= 0) pads[player][b] = parse_pad(value);
        }
    });
}

void genesis_binds_load(const char* path) {
    set_defaults();
    genesis_binds_parse(path);
    loaded = true;
}

bool genesis_binds_write_player(const char* path, int player) {
    if (player < 0 || player >= GENESIS_PLAYERS) return false;
    std::string text;
    BindsReadResult read = binds_read_text(path, &text);
    // Stops before anything is written if the old content could not be read, as the port's other
    // settings would be lost. A missing file passes and is created with just this section.
    if (read == BINDS_READ_FAILED || !path || !*path) return false;
    std::vector<std::string> lines = binds_split_lines(text, true);
    // Parallel lists of 24 entries: the name to look for and the full line to put there, twelve
    // keys first and then twelve pad sources.
    std::vector<std::string> keys_of, new_lines;
    for (int b = 0; b < GENESIS_BUTTONS; ++b) {
        keys_of.push_back(std::string("key.") + button_names[b]);
        new_lines.push_back(keys_of.back() + " = " + std::to_string(keys[player][b]));
    }
    for (int b = 0; b < GENESIS_BUTTONS; ++b) {
        keys_of.push_back(std::string("pad.") + button_names[b]);
        new_lines.push_back(keys_of.back() + " = " + pad_text(pads[player][b]));
    }
    std::string header = "[input.p" + std::to_string(player + 1) + "]";

    std::vector<std::string> views(lines.size());
    std::vector<bool> readable(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) readable[i] = binds_line_view(lines[i], BINDS_WIDE_LINE_MAX, &views[i]);
    // Both start at the line count: for the header this means "not found", for the body it means
    // the section runs to the end of the file.
    size_t header_at = lines.size(), body_end = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!readable[i]) continue;
        if (header_at == lines.size()) {
            // The closing bracket is part of the comparison, and text after it on the line is
            // accepted, as it is when reading.
            if (views[i].compare(0, header.size(), header) == 0) header_at = i;
        } else if (!views[i].empty() && views[i][0] == '[') {
            body_end = i;
            break;
        }
    }
    if (header_at == lines.size()) {
        // Sets the new section off with one blank line, unless the file is empty or already ends
        // in one.
        if (!lines.empty() && !lines.back().empty()) lines.push_back("");
        lines.push_back(header);
        lines.insert(lines.end(), new_lines.begin(), new_lines.end());
    } else {
        for (size_t n = 0; n < new_lines.size(); ++n) {
            // The end of the body doubles as "not found", since the search stops before it.
            size_t found = body_end;
            for (size_t i = header_at + 1; i < body_end && found == body_end; ++i)
                if (readable[i] && is_key_line(views[i], keys_of[n])) found = i;
            if (found != body_end) {
                lines[found] = new_lines[n];
                views[found] = new_lines[n];
                continue;
            }
            // New lines go after the last line with content, before the blank lines that part this
            // section from the next. With the header at 3, entries at 4 and 5, a blank at 6 and
            // the next header at 7, the new line goes in at 6.
            size_t insert_at = header_at + 1;
            // A line without a usable view counts as content too, so nothing is inserted ahead of
            // it.
            for (size_t i = header_at + 1; i < body_end; ++i)
                if (!readable[i] || !views[i].empty()) insert_at = i + 1;
            lines.insert(lines.begin() + static_cast<long>(insert_at), new_lines[n]);
            views.insert(views.begin() + static_cast<long>(insert_at), new_lines[n]);
            readable.insert(readable.begin() + static_cast<long>(insert_at), true);
            // The insertion moved the next header down by one; without this the last line of the
            // section would drop out of the searches that follow.
            ++body_end;
        }
    }
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return binds_write_text(path, out.data(), out.size());
}

int genesis_binds_get_key(const char* path, int player, int button) {
    ensure_loaded(path);
    return in_range(player, button) ? keys[player][button] : 0;
}

void genesis_binds_get_pad(const char* path, int player, int button, int* type, int* code, int* direction) {
    // Each output may be null, and an index out of range reports type 0, the same as no source.
    ensure_loaded(path);
    bool ok = in_range(player, button);
    if (type) *type = ok ? pads[player][button].type : 0;
    if (code) *code = ok ? pads[player][button].code : 0;
    if (direction) *direction = ok ? pads[player][button].direction : 0;
}

void genesis_binds_set_key(const char* path, int player, int button, int code) {
    // Needed before the change, because the write stores all of this player's bindings and not
    // just the new one.
    ensure_loaded(path);
    if (!in_range(player, button) || !binds_key_code_ok(code, false)) return;
    keys[player][button] = code;
    genesis_binds_write_player(path, player);
}

void genesis_binds_set_pad(const char* path, int player, int button, int type, int code, int direction) {
    ensure_loaded(path);
    if (!in_range(player, button)) return;
    // The direction is reduced to a sign for an axis, so -5 becomes -1 and 0 becomes 1, and is
    // dropped for the other types.
    pads[player][button] = {type, code, type == 2 ? (direction < 0 ? -1 : 1) : 0};
    genesis_binds_write_player(path, player);
}

void genesis_binds_reset_player(const char* path, int player) {
    ensure_loaded(path);
    if (player < 0 || player >= GENESIS_PLAYERS) return;
    // The other players keep their bindings in memory and in the file.
    set_player_defaults(player);
    genesis_binds_write_player(path, player);
}
