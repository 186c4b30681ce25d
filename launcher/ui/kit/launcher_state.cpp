// The state every screen reads: the host's description of the run, the
// current theme, whether a pad has been used, the loaded textures; and the
// mods' status line, which the mods and the settings both write.
#include <cstdio>

#include "launcher/core/launcher_text.h"
#include "launcher/ui/kit/launcher_kit.h"

const LauncherTheme* current_theme = nullptr;
bool gamepad_nav_seen = false;
LauncherTextures launcher_textures = {};

LauncherShellState& launcher_shell() {
    static LauncherShellState state = {};
    return state;
}

void set_mod_error_text(LauncherModel* m) {
    ZindelLauncherCModProvider* p = m->mod_provider;
    const char* e = p && p->last_error ? p->last_error(p->user) : nullptr;
    std::snprintf(m->mods_status, sizeof m->mods_status, "%.255s", e && *e ? e : zui_text("The mod operation failed."));
}
