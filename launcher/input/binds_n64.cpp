// The 64-bit console's bindings: input.cfg holds one keyboard set shown for
// every player and one pad set, each input with entries of several kinds; the
// pads' own bindings and names live in input.ini beside it. Its pads' records
// are in binds_pads.cpp.
#include "launcher/input/binds.h"
#include "launcher/input/binds_family.h"
#include "launcher/input/binds_internal.h"
#include "launcher/input/files/n64_cfg.h"
#include "launcher/input/files/pad_layouts.h"

using namespace binds_detail;

namespace {

void load(LauncherModel*) {
    n64_cfg_load(keybinds());
    n64_pads_reload(n64_store());
}

void refresh(LauncherModel* m, int player) {
    int p = player - 1;
    char text[64];
    for (int i = 0; i < N64_CFG_INPUTS; ++i) {
        int kind = 0, code = 0;
        n64_cfg_get(keybinds(), 0, i, 0, &kind, &code);
        n64_cfg_source_name(kind, code, text, sizeof text);
        copy(m->key_labels[p][i], text);
        n64_pads_binding_text(n64_store(), m->settings.pad_guid[p], i, text, sizeof text);
        copy(m->pad_labels[p][i], text);
    }
}

void set_player_key(LauncherModel* m, int, int button, int code) {
    if (button >= N64_CFG_INPUTS) return;
    n64_cfg_set(keybinds(), 0, button, 0, N64_KIND_KEY, code);
    binds_refresh_all_players(m);
}

void set_pad_source(LauncherModel* m, int player, int button, int type, int index, int direction) {
    int p = player - 1;
    const char* guid = m->settings.pad_guid[p];
    if (button >= N64_CFG_INPUTS || !guid[0]) return;
    n64_pads_set_source(n64_store(), guid, button, type, index, direction);
    n64_pads_note_device(n64_store(), guid, m->pad_name[p], -1);
    if (type == 1)
        n64_cfg_set(keybinds(), 1, button, 0, N64_KIND_BUTTON, index);
    else if (type == 2)
        n64_cfg_set(keybinds(), 1, button, 0, direction >= 0 ? N64_KIND_AXIS_POS : N64_KIND_AXIS_NEG, index);
    else
        n64_cfg_set(keybinds(), 1, button, 0, N64_KIND_NONE, -1);
    char text[64];
    n64_pads_binding_text(n64_store(), guid, button, text, sizeof text);
    copy(m->pad_labels[p][button], text);
}

// A player on a pad resets the pad's set (and its bindings); else the keys.
void reset_player(LauncherModel* m, int player) {
    int p = player - 1;
    if (on_pad(m, p) && has_guid(m, p)) {
        n64_pads_reset_device(n64_store(), m->settings.pad_guid[p]);
        n64_cfg_reset_device(keybinds(), 1);
    } else {
        n64_cfg_reset_device(keybinds(), 0);
    }
    binds_refresh_all_players(m);
}

void capture_key(LauncherModel* m, int player, int button, int slot, int code) {
    binds_n64_set_binding(m, player, button, slot, code ? N64_KIND_KEY : N64_KIND_NONE, code ? code : -1);
}

// The pad set in input.cfg is shared: a chosen pad relabels every player.
void source_chosen(LauncherModel* m, int, int source) {
    if (source == 2) binds_refresh_all_players(m);
}

// clang-format off
const BindPadProfile pad_profile = {
    .save = binds_n64_store_pad_device, .save_notice = true, .rename = binds_n64_rename_pad,
    .remove = binds_n64_forget_pad, .rename_label = "Rename Gamepad", .remove_label = "Delete Gamepad",
    .rename_title = "Rename Gamepad", .rename_prompt = "Display name for this gamepad:",
    .rename_field = "##n64_rename_pad",
    .remove_help = "Forget this controller's saved mapping, name and deadzone.",
};
// clang-format on

}  // namespace

// clang-format off
const BindFamily binds_family_n64 = {
    .keybinds_name = "input.cfg", .key_slots = 2, .load = load, .refresh = refresh,
    .set_player_key = set_player_key, .set_pad_source = set_pad_source, .reset_player = reset_player,
    .capture_key = capture_key, .own_pad_only = true, .pad_profile = &pad_profile, .source_chosen = source_chosen,
};
// clang-format on

void binds_n64_set_binding(LauncherModel* m, int player, int input, int entry, int kind, int code) {
    if (!binds_family_is(m, binds_family_n64) || !player_ok(player) || input < 0 || input >= N64_CFG_INPUTS) return;
    int device = (kind != N64_KIND_KEY && on_pad(m, player - 1)) ? 1 : 0;
    n64_cfg_set(keybinds(), device, input, entry, kind, code);
    binds_refresh_all_players(m);
}
