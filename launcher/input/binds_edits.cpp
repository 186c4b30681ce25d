// Binding edits: one key, one pad source or a player's reset, each handed to
// the console family's row, which writes its file at once and rebuilds the
// labels the change touches.
#include "launcher/input/binds.h"
#include "launcher/input/binds_family.h"
#include "launcher/input/binds_internal.h"

using namespace binds_detail;

void binds_set_key(LauncherModel* m, int player, int button, int slot, int code) {
    const BindFamily* family = binds_family(m);
    if (family->set_key) family->set_key(m, player, button, slot, code);
}

void binds_set_player_key(LauncherModel* m, int player, int button, int code) {
    const BindFamily* family = binds_family(m);
    if (family->set_player_key && player_ok(player) && button >= 0) family->set_player_key(m, player, button, code);
}

void binds_set_pad_source(LauncherModel* m, int player, int button, int type, int index, int direction) {
    const BindFamily* family = binds_family(m);
    if (family->set_pad_source && player_ok(player) && button >= 0)
        family->set_pad_source(m, player, button, type, index, direction);
}

void binds_reset_player(LauncherModel* m, int player) {
    const BindFamily* family = binds_family(m);
    if (family->reset_player && player_ok(player)) family->reset_player(m, player);
}
