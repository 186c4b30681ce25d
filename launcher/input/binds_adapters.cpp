// The binding adapters' start-up and labels: binds the console's files, loads
// them, builds every player's key and pad labels, the hotkey labels from
// config.ini's [KeyMap], and this console's Zapper flags and camera keys.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "launcher/core/saves.h"
#include "launcher/input/binds.h"
#include "launcher/input/binds_internal.h"
#include "launcher/input/binds_io.h"
#include "launcher/input/files/ctrl_keybinds.h"
#include "launcher/input/files/gb_prefs.h"
#include "launcher/input/files/genesis_binds.h"
#include "launcher/input/files/n64_cfg.h"
#include "launcher/input/files/nes_keybinds.h"
#include "launcher/input/files/pad_binds.h"
#include "launcher/input/files/pad_layouts.h"
#include "launcher/input/files/psx_keybinds.h"
#include "launcher/input/ini_file.h"

using namespace binds_detail;

namespace {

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
const char* const psx_shortcut_names[BINDS_PSX_SHORTCUTS] = {"Rewind", "SaveStateMenu", "Turbo", "TurboToggle"};
const int32_t psx_shortcut_keys[BINDS_PSX_SHORTCUTS] = {65, 64, 43, 66};  // F8, F7, Tab, F9

const int ctrl_list12[12] = {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7};
const int ctrl_list10[10] = {8, 9, 10, 11, 0, 1, 4, 5, 6, 7};
const int snes_order[12] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 5, 4};

const char* default_keybinds_name(const LauncherModel* m) {
    if (is(m, "n64")) return "input.cfg";
    if (is(m, "genesis")) return "settings.ini";
    if (is(m, "gb") || is(m, "gbc")) return "runtime_prefs.ini";
    return "keybinds.ini";
}

// A bound path as given, else the file name beside the executable (not the
// working folder, which a launch from a shortcut leaves anywhere).
void bind_path(char* out, size_t size, const char* given, const char* name) {
    out[0] = '\0';
    if (given && given[0]) {
        copy(out, size, given);
        return;
    }
    if (!binds_exe_path(name, out, size)) copy(out, size, name);
}

int psx_shortcut_count(const LauncherModel* m) {
    int n = m->shortcut_count < BINDS_PSX_SHORTCUTS ? m->shortcut_count : BINDS_PSX_SHORTCUTS;
    return n < 0 ? 0 : n;
}

bool hotkey_unbound(const std::string& value) {
    return value.empty() || binds_iequal_n(value.c_str(), "None", 5) || binds_iequal_n(value.c_str(), "(unbound)", 10);
}

bool same_name(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    return a.size() == n && binds_iequal_n(a.c_str(), b, n);
}

void read_keymap(LauncherModel* m) {
    std::string text;
    if (binds_read_text(config_path, &text) != BINDS_READ_OK) return;
    bool psx = is(m, "psx");
    bool in_section = false;
    binds_for_each_line(text, BINDS_WIDE_LINE_MAX, [&](const std::string& line) {
        if (line.empty() || line[0] == '#') return;
        if (line[0] == '[') {
            size_t close = line.find(']');
            std::string name = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            in_section = same_name(name, "KeyMap");
            return;
        }
        if (!in_section) return;
        size_t eq = line.find('=');
        if (eq == std::string::npos) return;
        std::string key = binds_trim(line.substr(0, eq));
        std::string value = line.substr(eq + 1);
        size_t hash = value.find('#');
        if (hash != std::string::npos) value.resize(hash);
        value = binds_trim(value);
        for (int i = 0; i < BINDS_HOTKEY_COUNT; ++i)
            if (same_name(key, hotkeys[i].key))
                copy(hotkey_labels[i], hotkey_unbound(value) ? "(unbound)" : value.c_str());
        if (!psx) return;
        for (int j = 0; j < psx_shortcut_count(m); ++j) {
            if (!same_name(key, psx_shortcut_names[j])) continue;
            int code = 0;
            if (value.find_first_of("+,") == std::string::npos) code = SDL_GetScancodeFromName(value.c_str());
            m->settings.shortcut_keys[j] = code;
        }
    });
}

}  // namespace

namespace binds_detail {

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

void set_key_label(LauncherModel* m, int p, int button, int code) {
    if (p < 0 || p >= LAUNCHER_MAX_PLAYERS || button < 0 || button >= LAUNCHER_MAX_BUTTONS) return;
    binds_key_label(code, m->key_labels[p][button], LAUNCHER_LABEL_SIZE);
}

}  // namespace binds_detail

const char* binds_config_path() { return config_path[0] ? config_path : "config.ini"; }
const char* binds_bound_keybinds_path() { return keybinds_path[0] ? keybinds_path : "keybinds.ini"; }

const char* binds_hotkey_key(int index) {
    return index >= 0 && index < BINDS_HOTKEY_COUNT ? hotkeys[index].key : "";
}
const char* binds_hotkey_default(int index) {
    return index >= 0 && index < BINDS_HOTKEY_COUNT ? hotkeys[index].text : "";
}
const char* binds_hotkey_title(int index) {
    return index >= 0 && index < BINDS_HOTKEY_COUNT ? hotkeys[index].title : "";
}
const char* binds_hotkey_label(int index) {
    return index >= 0 && index < BINDS_HOTKEY_COUNT ? hotkey_labels[index] : "";
}
void binds_detail_set_hotkey_label(int index, const char* text) {
    if (index >= 0 && index < BINDS_HOTKEY_COUNT) copy(hotkey_labels[index], text);
}

int binds_key_slots(const LauncherModel* m) {
    return (is(m, "psx") || is(m, "gb") || is(m, "gbc") || is(m, "n64")) ? 2 : 1;
}

void binds_key_label(int code, char* out, int size) {
    if (!out || size < 1) return;
    if (code >= BINDS_MOUSE_FIRST && code <= BINDS_MOUSE_LAST) {
        std::snprintf(out, static_cast<size_t>(size), "Mouse%d", code - 512);
        return;
    }
    const char* name = (code > 0 && code < SDL_NUM_SCANCODES) ? SDL_GetScancodeName(static_cast<SDL_Scancode>(code))
                                                               : nullptr;
    copy(out, static_cast<size_t>(size < LAUNCHER_LABEL_SIZE ? size : LAUNCHER_LABEL_SIZE),
         (name && name[0]) ? name : "(unbound)");
}

void binds_pad_source_label(int type, int index, int direction, char* out, int size) {
    if (!out || size < 1) return;
    size_t cap = static_cast<size_t>(size < LAUNCHER_LABEL_SIZE ? size : LAUNCHER_LABEL_SIZE);
    if (type == 1) {
        const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(index));
        copy(out, cap, (name && name[0]) ? name : "(unbound)");
    } else if (type == 2) {
        const char* name = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(index));
        std::snprintf(out, cap, "%s%c", (name && name[0]) ? name : "axis", direction < 0 ? '-' : '+');
    } else {
        copy(out, cap, "(unbound)");
    }
}

void binds_default_pad_name(const char* guid, char* out, int size) {
    if (!out || size < 1) return;
    size_t n = guid ? std::strlen(guid) : 0;
    if (n == 0)
        copy(out, static_cast<size_t>(size), "Controller");
    else if (n <= 7)
        std::snprintf(out, static_cast<size_t>(size), "Controller %s", guid);
    else
        std::snprintf(out, static_cast<size_t>(size), "Controller \xE2\x80\xA6%s", guid + n - 8);
}

void binds_init(LauncherModel* m, const char* config, const char* keybinds_given) {
    bind_path(config_path, sizeof config_path, config, "config.ini");
    bind_path(keybinds_path, sizeof keybinds_path, keybinds_given, default_keybinds_name(m));
    // The Zapper writer of the launcher core reads the same bound path.
    binds_bind_keybinds_path(keybinds_path);
    path_beside(keybinds_path, "input.ini", psx_store_path, sizeof psx_store_path);
    copy(gba_store_path, sizeof gba_store_path, psx_store_path);
    n64_pads_input_ini_path(keybinds_path, n64_store_path, sizeof n64_store_path);
    if (!console_id(m)) {
        ctrl_keybinds_load(nullptr);
    } else if (is(m, "psx")) {
        psx_keybinds_load(keybinds_path);
        psx_pads_reload(psx_store_path);
        binds_psx_restore_pad_names(m);
    } else if (is(m, "n64")) {
        n64_cfg_load(keybinds_path);
        n64_pads_reload(n64_store_path);
    } else if (is(m, "nes")) {
        if (m->bindings_in_settings) {
            m->zapper_mouse = m->settings.zapper_mouse_setting >= 0;
            m->zapper_crosshair = m->settings.zapper_crosshair_setting >= 0;
        } else {
            nes_keybinds_load(keybinds_path);
            int mouse = 1, crosshair = 1;
            nes_keybinds_get_zapper(keybinds_path, &mouse, &crosshair);
            m->zapper_mouse = mouse != 0;
            m->zapper_crosshair = crosshair != 0;
        }
    } else if (is(m, "genesis")) {
        genesis_binds_load(keybinds_path);
    } else if (is(m, "gb") || is(m, "gbc")) {
        gb_prefs_load(keybinds_path);
    } else {
        ctrl_keybinds_load(nullptr);
    }
    if (!m) return;
    binds_refresh_all_players(m);
    if (is(m, "nes") && !m->bindings_in_settings) binds_nes_load_camera_labels(m);
    for (int i = 0; i < BINDS_HOTKEY_COUNT; ++i) copy(hotkey_labels[i], hotkeys[i].text);
    if (is(m, "psx")) {
        for (int j = 0; j < psx_shortcut_count(m); ++j) {
            m->settings.shortcut_keys[j] = psx_shortcut_keys[j];
            m->default_shortcut_keys[j] = psx_shortcut_keys[j];
        }
    }
    read_keymap(m);
}

void binds_refresh_player(LauncherModel* m, int player) {
    if (!console_id(m) || !player_ok(player)) return;
    int p = player - 1;
    char text[64];
    if (is(m, "psx")) {
        for (int b = 0; b < 24; ++b) {
            binds_key_label(psx_keybinds_get(keybinds_path, p, b, 0), m->key_labels[p][b], LAUNCHER_LABEL_SIZE);
            binds_key_label(psx_keybinds_get(keybinds_path, p, b, 1), m->key_labels_alt[p][b], LAUNCHER_LABEL_SIZE);
            psx_pads_binding_text(psx_store_path, m->settings.pad_guid[p], b, text, sizeof text);
            copy(m->pad_labels[p][b], text);
        }
    } else if (is(m, "nes")) {
        if (m->bindings_in_settings) return;
        for (int b = 0; b < 8; ++b) set_key_label(m, p, b, nes_keybinds_get_key(keybinds_path, p, b));
    } else if (is(m, "genesis")) {
        for (int b = 0; b < 12; ++b) {
            set_key_label(m, p, b, genesis_binds_get_key(keybinds_path, p, b));
            int type = 0, code = 0, dir = 0;
            genesis_binds_get_pad(keybinds_path, p, b, &type, &code, &dir);
            binds_pad_source_label(type, code, dir, m->pad_labels[p][b], LAUNCHER_LABEL_SIZE);
        }
    } else if (is(m, "gb") || is(m, "gbc")) {
        if (player != 1) return;
        for (int b = 0; b < 8; ++b) {
            set_key_label(m, 0, b, gb_prefs_get(keybinds_path, b, 0));
            binds_key_label(gb_prefs_get(keybinds_path, b, 1), m->key_labels_alt[0][b], LAUNCHER_LABEL_SIZE);
        }
    } else if (is(m, "n64")) {
        for (int i = 0; i < N64_CFG_INPUTS; ++i) {
            int kind = 0, code = 0;
            n64_cfg_get(keybinds_path, 0, i, 0, &kind, &code);
            n64_cfg_source_name(kind, code, text, sizeof text);
            copy(m->key_labels[p][i], text);
            n64_pads_binding_text(n64_store_path, m->settings.pad_guid[p], i, text, sizeof text);
            copy(m->pad_labels[p][i], text);
        }
    } else {
        bool gba = is(m, "gba");
        const int* list = gba ? ctrl_list10 : ctrl_list12;
        int count = gba ? 10 : 12;
        for (int i = 0; i < count; ++i) set_key_label(m, p, i, ctrl_keybinds_get(player, list[i]));
        if (gba && player == 1) {
            for (int b = 0; b < 10; ++b) {
                pad_binds_binding_text(&pad_spec_gba, gba_store_path, m->settings.pad_guid[0], b, text, sizeof text);
                copy(m->pad_labels[0][b], text);
            }
        } else if (is(m, "snes")) {
            char map[BINDS_SNES_MAP][BINDS_SNES_NAME];
            binds_snes_read_map(p, map);
            for (int i = 0; i < 12; ++i) {
                const char* name = map[snes_order[i]];
                if (name[0])
                    binds_snes_pad_name_label(name, m->pad_labels[p][i], LAUNCHER_LABEL_SIZE);
                else
                    copy(m->pad_labels[p][i], "(unbound)");
            }
        }
    }
}

void binds_refresh_all_players(LauncherModel* m) {
    for (int player = 1; player <= LAUNCHER_MAX_PLAYERS; ++player) binds_refresh_player(m, player);
}

void binds_nes_load_camera_labels(LauncherModel* m) {
    if (!m) return;
    for (int i = 0; i < LAUNCHER_CAMERA_KEYS; ++i)
        binds_key_label(nes_keybinds_get_camera_key(keybinds_path, i), m->camera_labels[i], LAUNCHER_LABEL_SIZE);
}

void binds_nes_refresh_camera_labels(LauncherModel* m) {
    if (is(m, "nes") && !m->bindings_in_settings) binds_nes_load_camera_labels(m);
}

void binds_nes_set_camera_key(LauncherModel* m, int index, int code) {
    if (!is(m, "nes") || m->bindings_in_settings || index < 0 || index >= LAUNCHER_CAMERA_KEYS) return;
    nes_keybinds_set_camera_key(keybinds_path, index, code);
    binds_key_label(code, m->camera_labels[index], LAUNCHER_LABEL_SIZE);
}

void binds_nes_reset_camera_keys(LauncherModel* m) {
    if (!is(m, "nes") || m->bindings_in_settings) return;
    nes_keybinds_reset_camera_keys(keybinds_path);
    binds_nes_load_camera_labels(m);
}
