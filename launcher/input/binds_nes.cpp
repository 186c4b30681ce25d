// This console's bindings: four players, eight buttons, the Zapper flags and
// the camera keys, kept in keybinds.ini, or in the host's settings when the
// host keeps them (then the file is left alone and the labels are the host's).
#include "launcher/input/binds.h"
#include "launcher/input/binds_family.h"
#include "launcher/input/binds_internal.h"
#include "launcher/input/files/nes_keybinds.h"

using namespace binds_detail;

namespace {

bool files_bound(const LauncherModel* m) { return binds_family_is(m, binds_family_nes) && !m->bindings_in_settings; }

void load(LauncherModel* m) {
    if (m->bindings_in_settings) {
        m->zapper_mouse = m->settings.zapper_mouse_setting >= 0;
        m->zapper_crosshair = m->settings.zapper_crosshair_setting >= 0;
        return;
    }
    nes_keybinds_load(keybinds());
    int mouse = 1, crosshair = 1;
    nes_keybinds_get_zapper(keybinds(), &mouse, &crosshair);
    m->zapper_mouse = mouse != 0;
    m->zapper_crosshair = crosshair != 0;
}

void start(LauncherModel* m) {
    if (!m->bindings_in_settings) binds_nes_load_camera_labels(m);
}

void refresh(LauncherModel* m, int player) {
    if (m->bindings_in_settings) return;
    int p = player - 1;
    for (int b = 0; b < 8; ++b) set_key_label(m, p, b, nes_keybinds_get_key(keybinds(), p, b));
}

void set_player_key(LauncherModel* m, int player, int button, int code) {
    // Bindings kept in the host's settings leave the keybinds file alone.
    if (button > 7 || m->bindings_in_settings) return;
    nes_keybinds_set_key(keybinds(), player - 1, button, code);
    set_key_label(m, player - 1, button, code);
}

void reset_player(LauncherModel* m, int player) {
    if (m->bindings_in_settings) return;
    nes_keybinds_reset_player(keybinds(), player - 1);
    refresh(m, player);
}

}  // namespace

// clang-format off
const BindFamily binds_family_nes = {
    .keybinds_name = "keybinds.ini", .key_slots = 1, .load = load, .start = start, .refresh = refresh,
    .set_player_key = set_player_key, .reset_player = reset_player, .lists_connected_pads_only = true,
};
// clang-format on

void binds_nes_load_camera_labels(LauncherModel* m) {
    if (!m) return;
    for (int i = 0; i < LAUNCHER_CAMERA_KEYS; ++i)
        binds_key_label(nes_keybinds_get_camera_key(keybinds(), i), m->camera_labels[i], LAUNCHER_LABEL_SIZE);
}

void binds_nes_refresh_camera_labels(LauncherModel* m) {
    if (files_bound(m)) binds_nes_load_camera_labels(m);
}

void binds_nes_set_camera_key(LauncherModel* m, int index, int code) {
    if (!files_bound(m) || index < 0 || index >= LAUNCHER_CAMERA_KEYS) return;
    nes_keybinds_set_camera_key(keybinds(), index, code);
    binds_key_label(code, m->camera_labels[index], LAUNCHER_LABEL_SIZE);
}

void binds_nes_reset_camera_keys(LauncherModel* m) {
    if (!files_bound(m)) return;
    nes_keybinds_reset_camera_keys(keybinds());
    binds_nes_load_camera_labels(m);
}
