// The consoles whose keys live in the generic Controller keybinds file: any
// console without a family of its own, the handheld with ten buttons (its pad
// bindings in input.ini) and the 16-bit console (its pad in config.ini's
// gamepad map). Also the row for no console at all.
#include "launcher/input/binds.h"
#include "launcher/input/binds_family.h"
#include "launcher/input/binds_internal.h"
#include "launcher/input/files/ctrl_keybinds.h"
#include "launcher/input/files/pad_binds.h"
#include "launcher/input/files/pad_layouts.h"

using namespace binds_detail;

namespace {

// The file's button numbers in the order of the profile's buttons.
const int list12[12] = {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7};
const int list10[10] = {8, 9, 10, 11, 0, 1, 4, 5, 6, 7};

void load(LauncherModel*) { ctrl_keybinds_load(nullptr); }

void key_labels(LauncherModel* m, int player, const int* list, int count) {
    for (int i = 0; i < count; ++i) set_key_label(m, player - 1, i, ctrl_keybinds_get(player, list[i]));
}

void set_listed_key(LauncherModel* m, int player, int button, int code, const int* list, int count) {
    if (button >= count) return;
    ctrl_keybinds_set(player, list[button], code);
    ctrl_keybinds_save();
    set_key_label(m, player - 1, button, code);
}

void reset_keys(LauncherModel* m, int player) {
    ctrl_keybinds_reset_player(player);
    ctrl_keybinds_save();
    binds_refresh_player(m, player);
}

// ---- any other console: twelve buttons ----
void ctrl_refresh(LauncherModel* m, int player) { key_labels(m, player, list12, 12); }
void ctrl_set_player_key(LauncherModel* m, int player, int button, int code) {
    set_listed_key(m, player, button, code, list12, 12);
}

// ---- the ten-button handheld: player 1's pad in input.ini ----
void gba_refresh(LauncherModel* m, int player) {
    key_labels(m, player, list10, 10);
    if (player != 1) return;
    char text[64];
    for (int b = 0; b < 10; ++b) {
        pad_binds_binding_text(&pad_spec_gba, gba_store(), m->settings.pad_guid[0], b, text, sizeof text);
        copy(m->pad_labels[0][b], text);
    }
}
void gba_set_player_key(LauncherModel* m, int player, int button, int code) {
    set_listed_key(m, player, button, code, list10, 10);
}
void gba_set_pad_source(LauncherModel* m, int player, int button, int type, int index, int direction) {
    if (player != 1 || button > 9 || !has_guid(m, 0)) return;
    const char* guid = m->settings.pad_guid[0];
    pad_binds_set_source(&pad_spec_gba, gba_store(), guid, button, type, index, direction);
    pad_binds_note_device(&pad_spec_gba, gba_store(), guid, m->pad_name[0], -1);
    binds_refresh_all_players(m);
}
// Player 1 on a pad resets the pad's bindings; otherwise the keys.
void gba_reset_player(LauncherModel* m, int player) {
    if (player == 1 && on_pad(m, 0)) {
        pad_binds_reset_device(&pad_spec_gba, gba_store(), m->settings.pad_guid[0]);
        binds_refresh_all_players(m);
        return;
    }
    reset_keys(m, player);
}

// ---- the 16-bit console: pad names from config.ini's gamepad map ----
void snes_refresh(LauncherModel* m, int player) {
    key_labels(m, player, list12, 12);
    snes_map_labels(m, player - 1);
}
// The keys and the player's gamepad map both back to the defaults.
void snes_reset_player(LauncherModel* m, int player) {
    binds_snes_reset_map(player - 1);
    reset_keys(m, player);
}
void snes_set_pad_source(LauncherModel* m, int player, int button, int type, int index, int direction) {
    binds_snes_set_pad_source(m, player - 1, button, type, index, direction);
}

// A chosen pad brings back its stored profile (map, name, deadzone).
void snes_source_chosen(LauncherModel* m, int player, int source) {
    if (source != 2) return;
    binds_snes_apply_pad_profile(m, player);
    binds_refresh_all_players(m);
}

// Deleting clears the stored profile only; the map in use stays.
// clang-format off
const BindPadProfile snes_pad_profile = {
    .save = binds_snes_save_pad_profile, .save_notice = false, .rename = binds_snes_rename_pad,
    .remove = binds_snes_clear_pad_profile, .rename_label = "Rename", .remove_label = "Delete Profile",
    .rename_title = "Rename Controller", .rename_prompt = "Display name for this controller:",
    .rename_field = "##snes_rename_pad",
    .remove_help = "Forget this controller's saved profile. The mapping in use is not changed.",
};
// clang-format on

}  // namespace

const BindFamily binds_family_none = {
    .keybinds_name = "keybinds.ini",
    .key_slots = 1,
    .load = load,
};

// clang-format off
const BindFamily binds_family_ctrl = {
    .keybinds_name = "keybinds.ini", .key_slots = 1, .load = load, .refresh = ctrl_refresh,
    .set_player_key = ctrl_set_player_key, .reset_player = reset_keys,
};

const BindFamily binds_family_gba = {
    .keybinds_name = "keybinds.ini", .key_slots = 1, .load = load, .refresh = gba_refresh,
    .set_player_key = gba_set_player_key, .set_pad_source = gba_set_pad_source, .reset_player = gba_reset_player,
};

const BindFamily binds_family_snes = {
    .keybinds_name = "keybinds.ini", .key_slots = 1, .load = load, .refresh = snes_refresh,
    .set_player_key = ctrl_set_player_key, .set_pad_source = snes_set_pad_source, .reset_player = snes_reset_player,
    .pad_profile = &snes_pad_profile, .source_chosen = snes_source_chosen,
};
// clang-format on
