// The binding adapters' start-up and labels: binds the console's files, has
// its family load them and build every player's key and pad labels, and keeps
// the hotkey labels from config.ini's [KeyMap].
#include <SDL.h>

#include <cstdio>
#include <string>

#include "launcher/core/saves.h"
#include "launcher/input/binds.h"
#include "launcher/input/binds_family.h"
#include "launcher/input/binds_internal.h"
#include "launcher/input/binds_io.h"
#include "launcher/input/files/pad_binds.h"
#include "launcher/input/files/pad_layouts.h"

using namespace binds_detail;

namespace {

// These buffers are filled by binds_init and hold the bound files for the rest of the adapters.
// Before that call they are empty: the two public path getters then fall back to bare file names,
// while keybinds() and the store getters return an empty string.
char config_path[1024];
char keybinds_path[1024];
char psx_store_path[1024];
char n64_store_path[1024];
char gba_store_path[1024];
char hotkey_labels[BINDS_HOTKEY_COUNT][LAUNCHER_LABEL_SIZE];

struct Hotkey {
    const char* key;
    const char* text;
    const char* title;
};
const Hotkey hotkeys[BINDS_HOTKEY_COUNT] = {
    {"Fullscreen", "Alt+Return", "Fullscreen"},
    {"Reset", "Ctrl+R", "Reset"},
    {"Pause", "Shift+P", "Pause"},
    {"PauseDimmed", "P", "Pause (dimmed)"},
    {"Turbo", "Tab", "Fast-forward"},
    {"WindowBigger", "", "Window bigger"},
    {"WindowSmaller", "", "Window smaller"},
    {"VolumeUp", "Keypad +", "Volume up"},
    {"VolumeDown", "Keypad -", "Volume down"},
    {"DisplayPerf", "F", "FPS readout"},
    {"ToggleRenderer", "R", "Toggle renderer"},
    {"SolarBrighter", "", "Solar level up"},
    {"SolarDimmer", "", "Solar level down"},
    {"SolarLive", "", "Resume live solar"},
    {"Rewind", "F8", "Rewind"},
    {"SaveStateMenu", "F7", "Save states menu"},
    {"OpenLauncher", "Ctrl+L", "Open launcher"},
    {"TurboToggle", "F9", "Fast-forward toggle"},
    {"QuickSave", "F5", "Quick save"},
    {"QuickLoad", "Shift+F5", "Quick load"},
};
// A bound path as given, else the file name beside the executable (not the
// working folder, which a launch from a shortcut leaves anywhere).
void bind_path(char* out, size_t size, const char* given, const char* name) {
    out[0] = '\0';
    if (given && given[0]) {
        copy(out, size, given);
        return;
    }
    // When the executable's folder yields no path, the bare name is used, which the system
    // resolves against the working folder.
    if (!binds_exe_path(name, out, size)) copy(out, size, name);
}

// The counts 5 and 10 are one more than the lengths of the words, so the closing zero is compared
// too and a value such as "NoneX" is not taken for unbound.
bool hotkey_unbound(const std::string& value) {
    return value.empty() || binds_iequal_n(value.c_str(), "None", 5) || binds_iequal_n(value.c_str(), "(unbound)", 10);
}

// The lengths must agree before the text is compared; otherwise the key "PauseDimmed" would also
// match the hotkey "Pause" on its first five characters.
bool same_name(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    return a.size() == n && binds_iequal_n(a.c_str(), b, n);
}

// Overwrites just the labels whose keys are found, so binds_init must have put the default texts
// in place first. An unreadable file leaves those defaults standing, and when a key is repeated
// the last line wins.
void read_keymap(LauncherModel* m) {
    std::string text;
    if (binds_read_text(config_path, &text) != BINDS_READ_OK) return;
    const BindFamily* family = binds_family(m);
    bool in_section = false;
    binds_for_each_line(text, BINDS_WIDE_LINE_MAX, [&](const std::string& line) {
        if (line.empty() || line[0] == '#') return;
        if (line[0] == '[') {
            size_t close = line.find(']');
            // For "[KeyMap]" the bracket is at 7, so 6 characters from position 1 are taken.
            // Without a closing bracket the rest of the line is the name.
            std::string name = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            in_section = same_name(name, "KeyMap");
            return;
        }
        if (!in_section) return;
        size_t eq = line.find('=');
        if (eq == std::string::npos) return;
        std::string key = binds_trim(line.substr(0, eq));
        std::string value = line.substr(eq + 1);
        // A trailing remark is cut before trimming: "P # pause" becomes "P". A value therefore
        // cannot itself contain a '#'.
        size_t hash = value.find('#');
        if (hash != std::string::npos) value.resize(hash);
        value = binds_trim(value);
        for (int i = 0; i < BINDS_HOTKEY_COUNT; ++i)
            if (same_name(key, hotkeys[i].key))
                copy(hotkey_labels[i], hotkey_unbound(value) ? "(unbound)" : value.c_str());
        // The family hook gets each key and value pair of the section, including keys that are not
        // in the hotkey table, with the remark already removed.
        if (family->keymap_entry) family->keymap_entry(m, key.c_str(), value.c_str());
    });
}

}  // namespace

namespace binds_detail {

// Accepts a name only if it has at least one byte and no control characters. The cast to unsigned
// matters: where char is signed, the bytes of a UTF-8 name above 0x7f would be negative and count
// as below 0x20.
bool name_ok(const char* name) {
    if (!name || !name[0]) return false;
    for (const char* c = name; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f) return false;
    return true;
}

void listed_pad_name(const char* sdl_name, const char* guid, char (&out)[64]) {
    if (name_ok(sdl_name))
        copy(out, sdl_name);
    else
        binds_default_pad_name(guid, out, sizeof out);
}

const char* keybinds() { return keybinds_path; }
const char* psx_store() { return psx_store_path; }
const char* n64_store() { return n64_store_path; }
const char* gba_store() { return gba_store_path; }

// p is the model's player number, from 0, unlike the public functions' 1-based player. The range
// check keeps a bad number from writing outside key_labels.
void set_key_label(LauncherModel* m, int p, int button, int code) {
    if (p < 0 || p >= LAUNCHER_MAX_PLAYERS || button < 0 || button >= LAUNCHER_MAX_BUTTONS) return;
    binds_key_label(code, m->key_labels[p][button], LAUNCHER_LABEL_SIZE);
}

}  // namespace binds_detail

const char* binds_config_path() { return config_path[0] ? config_path : "config.ini"; }
const char* binds_bound_keybinds_path() { return keybinds_path[0] ? keybinds_path : "keybinds.ini"; }

const char* binds_hotkey_key(int index) { return index >= 0 && index < BINDS_HOTKEY_COUNT ? hotkeys[index].key : ""; }
const char* binds_hotkey_default(int index) {
    return index >= 0 && index < BINDS_HOTKEY_COUNT ? hotkeys[index].text : "";
}
const char* binds_hotkey_title(int index) {
    return index >= 0 && index < BINDS_HOTKEY_COUNT ? hotkeys[index].title : "";
}
const char* binds_hotkey_label(int index) {
    return index >= 0 && index < BINDS_HOTKEY_COUNT ? hotkey_labels[index] : "";
}
// Lets binds_set_hotkey change the shown label at once, without reading config.ini again.
void binds_detail_set_hotkey_label(int index, const char* text) {
    if (index >= 0 && index < BINDS_HOTKEY_COUNT) copy(hotkey_labels[index], text);
}

int binds_key_slots(const LauncherModel* m) { return binds_family(m)->key_slots; }

void binds_key_label(int code, char* out, int size) {
    if (!out || size < 1) return;
    if (code >= BINDS_MOUSE_FIRST && code <= BINDS_MOUSE_LAST) {
        // Mouse buttons share the number space of the keys as 512 plus SDL's button number, so 513
        // reads "Mouse1".
        std::snprintf(out, static_cast<size_t>(size), "Mouse%d", code - 512);
        return;
    }
    // The range is checked before the cast, so code 0 and codes beyond SDL's table never reach the
    // lookup. SDL returns an empty string for a scancode without a name, which also ends as
    // "(unbound)".
    const char* name =
        (code > 0 && code < SDL_NUM_SCANCODES) ? SDL_GetScancodeName(static_cast<SDL_Scancode>(code)) : nullptr;
    copy(out, static_cast<size_t>(size < LAUNCHER_LABEL_SIZE ? size : LAUNCHER_LABEL_SIZE),
         (name && name[0]) ? name : "(unbound)");
}

void binds_pad_source_label(int type, int index, int direction, char* out, int size) {
    if (!out || size < 1) return;
    // The label is cut to the model's label size even when the caller's buffer is larger.
    size_t cap = static_cast<size_t>(size < LAUNCHER_LABEL_SIZE ? size : LAUNCHER_LABEL_SIZE);
    if (type == 1) {
        const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(index));
        copy(out, cap, (name && name[0]) ? name : "(unbound)");
    } else if (type == 2) {
        const char* name = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(index));
        // The sign names the half of the axis: axis 0 with direction -1 gives "leftx-". A
        // direction of 0 counts as positive.
        std::snprintf(out, cap, "%s%c", (name && name[0]) ? name : "axis", direction < 0 ? '-' : '+');
    } else {
        copy(out, cap, "(unbound)");
    }
}

void binds_default_pad_name(const char* guid, char* out, int size) {
    if (!out || size < 1) return;
    // Up to seven characters of the GUID are shown whole; from eight on, only the last eight
    // follow an ellipsis, written as its three UTF-8 bytes. A GUID of 32 characters is thus shown
    // from position 24.
    size_t n = guid ? std::strlen(guid) : 0;
    if (n == 0)
        copy(out, static_cast<size_t>(size), "Controller");
    else if (n <= 7)
        std::snprintf(out, static_cast<size_t>(size), "Controller %s", guid);
    else
        std::snprintf(out, static_cast<size_t>(size), "Controller \xE2\x80\xA6%s", guid + n - 8);
}

// The order matters: the paths are bound before the family loads its files, and the files are
// loaded before the labels are built from them. The load hook also runs when m is null, so it must
// accept that; everything after it needs a model.
void binds_init(LauncherModel* m, const char* config, const char* keybinds_given) {
    const BindFamily* family = binds_family(m);
    bind_path(config_path, sizeof config_path, config, "config.ini");
    bind_path(keybinds_path, sizeof keybinds_path, keybinds_given, family->keybinds_name);
    // The Zapper writer of the launcher core reads the same bound path.
    binds_bind_keybinds_path(keybinds_path);
    path_beside(keybinds_path, "input.ini", psx_store_path, sizeof psx_store_path);
    // The handheld shares the disc console's input.ini beside the keybinds file; the 64-bit
    // console's path comes from its own helper.
    copy(gba_store_path, sizeof gba_store_path, psx_store_path);
    n64_pads_input_ini_path(keybinds_path, n64_store_path, sizeof n64_store_path);
    family->load(m);
    if (!m) return;
    binds_refresh_all_players(m);
    // Defaults go in before read_keymap, which touches only the keys it finds. The family's start
    // hook runs before its keymap_entry hook can be called.
    for (int i = 0; i < BINDS_HOTKEY_COUNT; ++i) copy(hotkey_labels[i], hotkeys[i].text);
    if (family->start) family->start(m);
    read_keymap(m);
}

// A family without a refresh hook, or a player outside the accepted range, is skipped silently, so
// callers need not check either.
void binds_refresh_player(LauncherModel* m, int player) {
    const BindFamily* family = binds_family(m);
    if (family->refresh && player_ok(player)) family->refresh(m, player);
}

void binds_refresh_all_players(LauncherModel* m) {
    for (int player = 1; player <= LAUNCHER_MAX_PLAYERS; ++player) binds_refresh_player(m, player);
}
