// The handheld port's key bindings in runtime_prefs.ini. After reading, one key
// drives at most one button slot; a rewrite replaces the sixteen binding lines
// where they stand and keeps every other preference line.
#include "launcher/input/files/gb_prefs.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/input/binds_io.h"

namespace {

// The first get, set or reset pulls the file into one table of scancodes, and later calls use that
// table whatever path they are given. A load goes through three steps in a fixed order: defaults,
// then the lines found in the file, then removal of duplicate keys. A change updates the table
// first and then merges the whole table back into the text on disk. Scancode 0 stands for an empty
// slot throughout.
const char* const button_names[GB_PREFS_BUTTONS] = {"up", "down", "left", "right", "a", "b", "start", "select"};
const int default_keys[GB_PREFS_BUTTONS][GB_PREFS_SLOTS] = {{82, 26}, {81, 22}, {80, 4}, {79, 7},
                                                            {29, 13}, {27, 14}, {40, 0}, {42, 229}};

int keys[GB_PREFS_BUTTONS][GB_PREFS_SLOTS];
bool loaded = false;

void set_defaults() { std::memcpy(keys, default_keys, sizeof keys); }

struct Defaults {
    Defaults() { set_defaults(); }
} defaults_at_start;

std::string binding_name(int button, int slot) {
    return std::string("keyboard.") + button_names[button] + "." + std::to_string(slot);
}

// Only the flag decides, not the path, and a load sets it even when the file could not be read;
// the defaults then stay in force.
void ensure_loaded(const char* path) {
    if (!loaded) gb_prefs_load(path);
}

// True when slot a keeps the key over slot b: a changed binding over a default
// one, then slot 0 over slot 1, then the lower button.
bool keeps_over(int ab, int as, int bb, int bs) {
    // If the file binds up.0 to 29, the default of a.0, then up.0 is the changed one and keeps the
    // key. If start.0 and a.1 are both changed to 9, start.0 wins because the slot is compared
    // before the button.
    bool a_custom = keys[ab][as] != default_keys[ab][as];
    bool b_custom = keys[bb][bs] != default_keys[bb][bs];
    if (a_custom != b_custom) return a_custom;
    if (as != bs) return as < bs;
    return ab < bb;
}

}  // namespace

void gb_prefs_reset_state() {
    loaded = false;
    set_defaults();
}

const char* gb_prefs_button_name(int button) {
    return button >= 0 && button < GB_PREFS_BUTTONS ? button_names[button] : nullptr;
}

void gb_prefs_parse(const char* path) {
    std::string text;
    // A file that cannot be read changes nothing, so the caller's defaults remain.
    if (!path || binds_read_text(path, &text) != BINDS_READ_OK) return;
    binds_for_each_line(text, BINDS_LINE_MAX, [&](const std::string& view) {
        if (view.empty() || view[0] == '#' || view[0] == ';') return;
        size_t eq = view.find('=');
        if (eq == std::string::npos) return;
        std::string name = binds_trim(view.substr(0, eq));
        std::string value = binds_trim(view.substr(eq + 1));
        for (int b = 0; b < GB_PREFS_BUTTONS; ++b)
            for (int s = 0; s < GB_PREFS_SLOTS; ++s) {
                if (name != binding_name(b, s)) continue;
                // A value that is neither "key:" nor "none" leaves the slot as it was, while a
                // code out of range, such as "key:900", empties it.
                if (value.compare(0, 4, "key:") == 0) {
                    int code = binds_atoi_sat(value.c_str() + 4);
                    keys[b][s] = binds_key_code_ok(code, false) ? code : 0;
                } else if (value == "none") {
                    keys[b][s] = 0;
                }
            }
    });
}

void gb_prefs_resolve_duplicates() {
    for (int b = 0; b < GB_PREFS_BUTTONS; ++b)
        for (int s = 0; s < GB_PREFS_SLOTS; ++s) {
            int k = keys[b][s];
            if (k == 0) continue;
            // The winner is settled over the whole table before anything is cleared, because
            // clearing during the search could remove the slot that should keep the key. A slot
            // never beats itself, so a key used once is left alone.
            int kb = b, ks = s;
            for (int ob = 0; ob < GB_PREFS_BUTTONS; ++ob)
                for (int os = 0; os < GB_PREFS_SLOTS; ++os)
                    if (keys[ob][os] == k && keeps_over(ob, os, kb, ks)) kb = ob, ks = os;
            for (int ob = 0; ob < GB_PREFS_BUTTONS; ++ob)
                for (int os = 0; os < GB_PREFS_SLOTS; ++os)
                    if (keys[ob][os] == k && (ob != kb || os != ks)) keys[ob][os] = 0;
        }
}

bool gb_prefs_write(const char* path) {
    if (!path || !*path) return false;
    std::string text;
    // A missing file is fine and ends up holding just the bindings. One that exists but cannot be
    // read stops the write, since going on would lose the other preferences in it.
    if (binds_read_text(path, &text) == BINDS_READ_FAILED) return false;
    std::vector<std::string> lines = binds_split_lines(text, true);
    std::vector<std::string> views(lines.size());
    std::vector<bool> readable(lines.size());
    // Matching is done on the views, while output uses the original lines, so lines that match no
    // binding keep their text.
    for (size_t i = 0; i < lines.size(); ++i) readable[i] = binds_line_view(lines[i], BINDS_LINE_MAX, &views[i]);
    for (int b = 0; b < GB_PREFS_BUTTONS; ++b)
        for (int s = 0; s < GB_PREFS_SLOTS; ++s) {
            std::string name = binding_name(b, s);
            // An empty slot needs its own "none" line; with no line the next load would bring the
            // default back.
            std::string line = keys[b][s] ? name + "=key:" + std::to_string(keys[b][s]) : name + "=none";
            // The line count doubles as "not found", which sends the binding to the end of the
            // file.
            size_t found = lines.size();
            for (size_t i = 0; i < lines.size() && found == lines.size(); ++i) {
                const std::string& v = views[i];
                if (!readable[i] || v.compare(0, name.size(), name) != 0) continue;
                // Only blanks may stand between the name and "=", so "keyboard.a.1" does not match
                // a line for "keyboard.a.10".
                size_t at = name.size();
                while (at < v.size() && (v[at] == ' ' || v[at] == '\t')) ++at;
                if (at < v.size() && v[at] == '=') found = i;
            }
            if (found == lines.size()) {
                // The three lists are indexed together and must grow together.
                lines.push_back(line);
                views.push_back(line);
                readable.push_back(true);
            } else {
                lines[found] = views[found] = line;
            }
        }
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return binds_write_text(path, out.data(), out.size());
}

void gb_prefs_load(const char* path) {
    set_defaults();
    gb_prefs_parse(path);
    gb_prefs_resolve_duplicates();
    loaded = true;
}

int gb_prefs_get(const char* path, int button, int slot) {
    ensure_loaded(path);
    if (button < 0 || button >= GB_PREFS_BUTTONS || slot < 0 || slot >= GB_PREFS_SLOTS) return 0;
    return keys[button][slot];
}

int gb_prefs_get_primary(const char* path, int button) { return gb_prefs_get(path, button, 0); }

void gb_prefs_set(const char* path, int button, int slot, int code) {
    // Loading has to come first: the write below stores all sixteen slots, and from an unloaded
    // table it would replace the file's bindings with defaults.
    ensure_loaded(path);
    if (button < 0 || button >= GB_PREFS_BUTTONS || slot < 0 || slot >= GB_PREFS_SLOTS) return;
    if (!binds_key_code_ok(code, false)) return;
    // Takes the key away from its former slot, keeping one slot per key. Code 0 is exempt because
    // many slots may be empty at once.
    if (code != 0)
        for (int b = 0; b < GB_PREFS_BUTTONS; ++b)
            for (int s = 0; s < GB_PREFS_SLOTS; ++s)
                if ((b != button || s != slot) && keys[b][s] == code) keys[b][s] = 0;
    keys[button][slot] = code;
    // With a null path the change lives in memory only.
    if (path) gb_prefs_write(path);
}

void gb_prefs_set_primary(const char* path, int button, int code) { gb_prefs_set(path, button, 0, code); }

void gb_prefs_reset(const char* path) {
    // This marks the table as loaded, so a later get does not read the file and undo the reset.
    ensure_loaded(path);
    set_defaults();
    if (path) gb_prefs_write(path);
}
