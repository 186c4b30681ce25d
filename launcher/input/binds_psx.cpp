// The disc console's bindings: eight players, 24 inputs with a primary and an
// alternate key each in keybinds.ini, each pad's bindings in input.ini beside
// it, the four shortcuts in config.ini's [KeyMap], and the capture rules of its
// pad (the D-pad binds only the D-pad inputs, sticks only the stick inputs).
// Its pads' records are in binds_pads.cpp.
#include <SDL.h>

#include <cstring>

#include "launcher/input/binds.h"
#include "launcher/input/binds_family.h"
#include "launcher/input/binds_internal.h"
#include "launcher/input/binds_io.h"
#include "launcher/input/files/pad_layouts.h"
#include "launcher/input/files/psx_keybinds.h"
#include "launcher/input/ini_file.h"

using namespace binds_detail;

namespace {

const char* const shortcut_names[BINDS_PSX_SHORTCUTS] = {"Rewind", "SaveStateMenu", "Turbo", "TurboToggle"};
const int32_t shortcut_keys[BINDS_PSX_SHORTCUTS] = {65, 64, 43, 66};  // F8, F7, Tab, F9
constexpr int DPAD_UP = 11;                                           // SDL's D-pad buttons: up, down, left, right

int shortcut_count(const LauncherModel* m) {
    int n = m->shortcut_count < BINDS_PSX_SHORTCUTS ? m->shortcut_count : BINDS_PSX_SHORTCUTS;
    return n < 0 ? 0 : n;
}

void load(LauncherModel* m) {
    psx_keybinds_load(keybinds());
    psx_pads_reload(psx_store());
    binds_psx_restore_pad_names(m);
}

void start(LauncherModel* m) {
    for (int j = 0; j < shortcut_count(m); ++j) {
        m->settings.shortcut_keys[j] = shortcut_keys[j];
        m->default_shortcut_keys[j] = shortcut_keys[j];
    }
}

// A shortcut's key by its scancode name; a combination binds nothing.
void keymap_entry(LauncherModel* m, const char* key, const char* value) {
    size_t length = std::strlen(key);
    for (int j = 0; j < shortcut_count(m); ++j) {
        if (std::strlen(shortcut_names[j]) != length || !binds_iequal_n(key, shortcut_names[j], length)) continue;
        int code = 0;
        if (!std::strpbrk(value, "+,")) code = SDL_GetScancodeFromName(value);
        m->settings.shortcut_keys[j] = code;
    }
}

void key_labels(LauncherModel* m, int p) {
    for (int b = 0; b < 24; ++b) {
        binds_key_label(psx_keybinds_get(keybinds(), p, b, 0), m->key_labels[p][b], LAUNCHER_LABEL_SIZE);
        binds_key_label(psx_keybinds_get(keybinds(), p, b, 1), m->key_labels_alt[p][b], LAUNCHER_LABEL_SIZE);
    }
}

void refresh(LauncherModel* m, int player) {
    int p = player - 1;
    char text[64];
    key_labels(m, p);
    for (int b = 0; b < 24; ++b) {
        psx_pads_binding_text(psx_store(), m->settings.pad_guid[p], b, text, sizeof text);
        copy(m->pad_labels[p][b], text);
    }
}

void set_key(LauncherModel* m, int player, int button, int slot, int code) {
    if (!player_ok(player) || button < 0 || button > 23) return;
    psx_keybinds_set(keybinds(), player - 1, button, slot, code);
    key_labels(m, player - 1);
}

void set_player_key(LauncherModel* m, int player, int button, int code) { set_key(m, player, button, 0, code); }

void set_pad_source(LauncherModel* m, int player, int button, int type, int index, int direction) {
    int p = player - 1;
    const char* guid = m->settings.pad_guid[p];
    if (button > 23 || !guid[0]) return;
    psx_pads_set_source(psx_store(), guid, button, type, index, direction);
    psx_pads_note_device(psx_store(), guid, m->pad_name[p], -1);
    char text[64];
    psx_pads_binding_text(psx_store(), guid, button, text, sizeof text);
    copy(m->pad_labels[p][button], text);
}

// A player with a pad resets that pad's bindings; else the player's keys.
void reset_player(LauncherModel* m, int player) {
    int p = player - 1;
    if (has_guid(m, p))
        psx_pads_reset_device(psx_store(), m->settings.pad_guid[p]);
    else
        psx_keybinds_reset_player(keybinds(), p);
    refresh(m, player);
}

// Inputs 0..3 (the D-pad) take only their own D-pad button; the D-pad binds
// nothing else. The sticks (axes 0..3) bind only the stick inputs 16..23.
bool pad_capture_refuses(int index, bool button, int code) {
    if (button) {
        bool dpad = code >= DPAD_UP && code <= DPAD_UP + 3;
        return index >= 0 && index <= 3 ? code != DPAD_UP + index : dpad;
    }
    return code <= 3 && (index < 16 || index > 23);
}

// The D-pad inputs are taken by the button's held state as well.
int held_button(int index) { return index >= 0 && index <= 3 ? DPAD_UP + index : -1; }

// Any choice rebuilds every player's labels; a pad brings back its stored
// name and deadzone first.
void source_chosen(LauncherModel* m, int player, int source) {
    if (source == 2) binds_psx_load_pad_profile(m, player - 1);
    binds_refresh_all_players(m);
}

// The pad's record is written as it changes: no Save button.
// clang-format off
const BindPadProfile pad_profile = {
    .save = nullptr, .save_notice = false, .rename = binds_psx_rename_pad, .remove = binds_psx_forget_pad,
    .rename_label = "Rename Gamepad", .remove_label = "Delete Gamepad", .rename_title = "Rename Gamepad",
    .rename_prompt = "Display name for this gamepad:", .rename_field = "##rename_pad",
    .remove_help = nullptr,
};
// clang-format on

}  // namespace

// clang-format off
const BindFamily binds_family_psx = {
    .keybinds_name = "keybinds.ini", .key_slots = 2, .load = load, .start = start, .keymap_entry = keymap_entry,
    .refresh = refresh, .set_key = set_key, .set_player_key = set_player_key, .set_pad_source = set_pad_source,
    .reset_player = reset_player, .capture_key = set_key, .files_over_host_bindings = true, .own_pad_only = true,
    .pad_capture_refuses = pad_capture_refuses, .held_button = held_button, .pad_profile = &pad_profile,
    .separate_pad_table = true, .restore_pad_names = binds_psx_restore_pad_names,
    .known_pad_count = binds_psx_known_pad_count, .known_pad_at = binds_psx_known_pad_at,
    .pad_name_is_custom = binds_psx_pad_name_is_custom, .source_chosen = source_chosen,
    .shortcut_pad_modifier = "select", .shortcuts_on_player1_pad = true,
};
// clang-format on

void binds_psx_set_hotkey(LauncherModel* m, int index, int32_t scancode) {
    if (!binds_family_is(m, binds_family_psx) || index < 0 || index >= BINDS_PSX_SHORTCUTS ||
        index >= m->shortcut_count)
        return;
    const char* name = (scancode > 0 && scancode < SDL_NUM_SCANCODES)
                           ? SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode))
                           : nullptr;
    ini_set_value(binds_config_path(), "KeyMap", shortcut_names[index], (name && name[0]) ? name : "None");
    m->settings.shortcut_keys[index] = scancode;
}
