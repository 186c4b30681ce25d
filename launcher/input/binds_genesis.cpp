// The 16-bit Sega console's bindings: two players, twelve buttons, a key and a
// pad source each, kept in settings.ini.
#include "launcher/input/binds.h"
#include "launcher/input/binds_family.h"
#include "launcher/input/binds_internal.h"
#include "launcher/input/files/genesis_binds.h"

using namespace binds_detail;

namespace {

void load(LauncherModel*) { genesis_binds_load(keybinds()); }

void refresh(LauncherModel* m, int player) {
    int p = player - 1;
    for (int b = 0; b < 12; ++b) {
        set_key_label(m, p, b, genesis_binds_get_key(keybinds(), p, b));
        // Starting from zeros means a lookup that fills in nothing is labelled as type 0, an input
        // with no pad source.
        int type = 0, code = 0, dir = 0;
        genesis_binds_get_pad(keybinds(), p, b, &type, &code, &dir);
        binds_pad_source_label(type, code, dir, m->pad_labels[p][b], LAUNCHER_LABEL_SIZE);
    }
}

void set_player_key(LauncherModel* m, int player, int button, int code) {
    // binds_set_player_key has already refused players below 1 and negative buttons, so only the
    // upper ends are tested. Player 2 with button 11 is the last pair accepted, stored under
    // player index 1.
    if (player > 2 || button > 11) return;
    genesis_binds_set_key(keybinds(), player - 1, button, code);
    set_key_label(m, player - 1, button, code);
}

void set_pad_source(LauncherModel* m, int player, int button, int type, int index, int direction) {
    if (player > 2 || button > 11) return;
    genesis_binds_set_pad(keybinds(), player - 1, button, type, index, direction);
    // Only the edited button is relabelled, from the values just handed to the store rather than
    // by reading them back as refresh does.
    binds_pad_source_label(type, index, direction, m->pad_labels[player - 1][button], LAUNCHER_LABEL_SIZE);
}

// The store takes a player index from 0 but refresh takes the player number from 1, hence player -
// 1 in one call and player in the other.
void reset_player(LauncherModel* m, int player) {
    if (player > 2) return;
    genesis_binds_reset_player(keybinds(), player - 1);
    refresh(m, player);
}

}  // namespace

// clang-format off
const BindFamily binds_family_genesis = {
    .keybinds_name = "settings.ini", .key_slots = 1, .load = load, .refresh = refresh,
    .set_player_key = set_player_key, .set_pad_source = set_pad_source, .reset_player = reset_player,
};
// clang-format on
