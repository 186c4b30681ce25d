// Binding edits: one key, one pad source, one 64-bit console input.cfg entry or
// a player's reset, each dispatched by console id to that console's file,
// written at once, with the labels the change touches rebuilt.
#include <cstdio>

#include "launcher/input/binds.h"
#include "launcher/input/binds_internal.h"
#include "launcher/input/files/ctrl_keybinds.h"
#include "launcher/input/files/gb_prefs.h"
#include "launcher/input/files/genesis_binds.h"
#include "launcher/input/files/n64_cfg.h"
#include "launcher/input/files/nes_keybinds.h"
#include "launcher/input/files/pad_binds.h"
#include "launcher/input/files/pad_layouts.h"
#include "launcher/input/files/psx_keybinds.h"

using namespace binds_detail;

namespace {
const int ctrl_list12[12] = {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7};
const int ctrl_list10[10] = {8, 9, 10, 11, 0, 1, 4, 5, 6, 7};
}  // namespace

void binds_set_key(LauncherModel* m, int player, int button, int slot, int code) {
    if (is(m, "psx")) {
        if (!player_ok(player) || button < 0 || button > 23) return;
        int p = player - 1;
        psx_keybinds_set(keybinds(), p, button, slot, code);
        for (int b = 0; b < 24; ++b) {
            binds_key_label(psx_keybinds_get(keybinds(), p, b, 0), m->key_labels[p][b], LAUNCHER_LABEL_SIZE);
            binds_key_label(psx_keybinds_get(keybinds(), p, b, 1), m->key_labels_alt[p][b], LAUNCHER_LABEL_SIZE);
        }
    } else if (is(m, "gb") || is(m, "gbc")) {
        if (player != 1 || button < 0 || button > 7) return;
        gb_prefs_set(keybinds(), button, slot, code);
        binds_refresh_player(m, 1);
    }
}

void binds_set_player_key(LauncherModel* m, int player, int button, int code) {
    if (!console_id(m) || !player_ok(player) || button < 0) return;
    int p = player - 1;
    if (is(m, "n64")) {
        if (button >= N64_CFG_INPUTS) return;
        n64_cfg_set(keybinds(), 0, button, 0, N64_KIND_KEY, code);
        binds_refresh_all_players(m);
    } else if (is(m, "psx") || is(m, "gb") || is(m, "gbc")) {
        binds_set_key(m, player, button, 0, code);
    } else if (is(m, "nes")) {
        // Bindings kept in the host's settings leave the keybinds file alone.
        if (button > 7 || m->bindings_in_settings) return;
        nes_keybinds_set_key(keybinds(), p, button, code);
        set_key_label(m, p, button, code);
    } else if (is(m, "genesis")) {
        if (player > 2 || button > 11) return;
        genesis_binds_set_key(keybinds(), p, button, code);
        set_key_label(m, p, button, code);
    } else {
        bool gba = is(m, "gba");
        if (button >= (gba ? 10 : 12)) return;
        ctrl_keybinds_set(player, (gba ? ctrl_list10 : ctrl_list12)[button], code);
        ctrl_keybinds_save();
        set_key_label(m, p, button, code);
    }
}

void binds_n64_set_binding(LauncherModel* m, int player, int input, int entry, int kind, int code) {
    if (!is(m, "n64") || !player_ok(player) || input < 0 || input >= N64_CFG_INPUTS) return;
    int device = (kind != N64_KIND_KEY && on_pad(m, player - 1)) ? 1 : 0;
    n64_cfg_set(keybinds(), device, input, entry, kind, code);
    binds_refresh_all_players(m);
}

void binds_set_pad_source(LauncherModel* m, int player, int button, int type, int index, int direction) {
    if (!console_id(m)) return;
    char text[64];
    if (is(m, "gba")) {
        if (player != 1 || button < 0 || button > 9 || !has_guid(m, 0)) return;
        const char* guid = m->settings.pad_guid[0];
        pad_binds_set_source(&pad_spec_gba, gba_store(), guid, button, type, index, direction);
        pad_binds_note_device(&pad_spec_gba, gba_store(), guid, m->pad_name[0], -1);
        binds_refresh_all_players(m);
        return;
    }
    if (!player_ok(player) || button < 0) return;
    int p = player - 1;
    const char* guid = m->settings.pad_guid[p];
    if (is(m, "psx")) {
        if (button > 23 || !guid[0]) return;
        psx_pads_set_source(psx_store(), guid, button, type, index, direction);
        psx_pads_note_device(psx_store(), guid, m->pad_name[p], -1);
        psx_pads_binding_text(psx_store(), guid, button, text, sizeof text);
        copy(m->pad_labels[p][button], text);
    } else if (is(m, "n64")) {
        if (button >= N64_CFG_INPUTS || !guid[0]) return;
        n64_pads_set_source(n64_store(), guid, button, type, index, direction);
        n64_pads_note_device(n64_store(), guid, m->pad_name[p], -1);
        if (type == 1)
            n64_cfg_set(keybinds(), 1, button, 0, N64_KIND_BUTTON, index);
        else if (type == 2)
            n64_cfg_set(keybinds(), 1, button, 0, direction >= 0 ? N64_KIND_AXIS_POS : N64_KIND_AXIS_NEG, index);
        else
            n64_cfg_set(keybinds(), 1, button, 0, N64_KIND_NONE, -1);
        n64_pads_binding_text(n64_store(), guid, button, text, sizeof text);
        copy(m->pad_labels[p][button], text);
    } else if (is(m, "snes")) {
        binds_snes_set_pad_source(m, p, button, type, index, direction);
    } else if (is(m, "genesis")) {
        if (player > 2 || button > 11) return;
        genesis_binds_set_pad(keybinds(), p, button, type, index, direction);
        binds_pad_source_label(type, index, direction, m->pad_labels[p][button], LAUNCHER_LABEL_SIZE);
    }
}

void binds_reset_player(LauncherModel* m, int player) {
    if (!console_id(m)) return;
    if (is(m, "gba") && player == 1 && on_pad(m, 0)) {
        pad_binds_reset_device(&pad_spec_gba, gba_store(), m->settings.pad_guid[0]);
        binds_refresh_all_players(m);
        return;
    }
    if (!player_ok(player)) return;
    int p = player - 1;
    if (is(m, "n64")) {
        if (on_pad(m, p) && has_guid(m, p)) {
            n64_pads_reset_device(n64_store(), m->settings.pad_guid[p]);
            n64_cfg_reset_device(keybinds(), 1);
        } else {
            n64_cfg_reset_device(keybinds(), 0);
        }
        binds_refresh_all_players(m);
    } else if (is(m, "psx")) {
        if (has_guid(m, p))
            psx_pads_reset_device(psx_store(), m->settings.pad_guid[p]);
        else
            psx_keybinds_reset_player(keybinds(), p);
        binds_refresh_player(m, player);
    } else if (is(m, "nes")) {
        if (m->bindings_in_settings) return;
        nes_keybinds_reset_player(keybinds(), p);
        binds_refresh_player(m, player);
    } else if (is(m, "genesis")) {
        if (player > 2) return;
        genesis_binds_reset_player(keybinds(), p);
        binds_refresh_player(m, player);
    } else if (is(m, "gb") || is(m, "gbc")) {
        if (player != 1) return;
        gb_prefs_reset(keybinds());
        binds_refresh_player(m, 1);
    } else {
        ctrl_keybinds_reset_player(player);
        ctrl_keybinds_save();
        if (is(m, "snes")) binds_snes_reset_map(p);
        binds_refresh_player(m, player);
    }
}
