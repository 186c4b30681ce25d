// The 8-bit handhelds' bindings: one player, eight buttons with a primary and
// an alternate key each, kept in runtime_prefs.ini.
#include "launcher/input/binds.h"
#include "launcher/input/binds_family.h"
#include "launcher/input/binds_internal.h"
#include "launcher/input/files/gb_prefs.h"

using namespace binds_detail;

namespace {

void load(LauncherModel*) { gb_prefs_load(keybinds()); }

// The caller counts players from 1 while the model's label rows start at 0, so the only player's
// labels sit in row 0. Other players return with their labels untouched.
void refresh(LauncherModel* m, int player) {
    if (player != 1) return;
    for (int b = 0; b < 8; ++b) {
        set_key_label(m, 0, b, gb_prefs_get(keybinds(), b, 0));
        binds_key_label(gb_prefs_get(keybinds(), b, 1), m->key_labels_alt[0][b], LAUNCHER_LABEL_SIZE);
    }
}

// Serves as both the set_key and the capture_key entry of the row. binds_set_key forwards its
// arguments unchecked, so the player and button ranges have to be tested here, before the store is
// touched.
void set_key(LauncherModel* m, int player, int button, int slot, int code) {
    if (player != 1 || button < 0 || button > 7) return;
    gb_prefs_set(keybinds(), button, slot, code);
    refresh(m, 1);
}

void set_player_key(LauncherModel* m, int player, int button, int code) { set_key(m, player, button, 0, code); }

void reset_player(LauncherModel* m, int player) {
    // binds_reset_player lets every valid player number through; without this test a reset for
    // player 2 would wipe player 1's keys.
    if (player != 1) return;
    gb_prefs_reset(keybinds());
    refresh(m, 1);
}

}  // namespace

// clang-format off
const BindFamily binds_family_gb = {
    .keybinds_name = "runtime_prefs.ini", .key_slots = 2, .load = load, .refresh = refresh, .set_key = set_key,
    .set_player_key = set_player_key, .reset_player = reset_player, .capture_key = set_key,
};
// clang-format on
