// The mod provider's part of play: preparing the content and checking the
// BIOS before the game starts, committing the chosen mods, and the order the
// feature lists show features in.
#include <cstdio>
#include <cstring>

#include "launcher/core/content.h"
#include "launcher/core/launcher_options.h"
#include "launcher/ui/mods/mods_ui.h"

bool play_preflight(LauncherModel* m) {
    if (!m) return true;
    ZindelLauncherCModProvider* p = m->mod_provider;
    // Preparation answers 0 (nothing to do) and 1 (ready) both let play go on.
    if (p && p->prepare) {
        int r = p->prepare(p->user, zui_effective_rom_path(m));
        if (r != 0 && r != 1) {
            set_mod_error_text(m);
            return false;
        }
    }
    if (m->bios_required && m->verify_bios_ex) {
        zui_refresh_bios_status(m);
        if (!m->bios_usable) {
            std::snprintf(m->mods_status, sizeof m->mods_status, "%s", m->bios_message);
            return false;
        }
    }
    return true;
}

bool mod_feature_order_less(const ModFeatureListEntry& a, const ModFeatureListEntry& b) {
    const ZindelLauncherCModFeature& x = a.feature;
    const ZindelLauncherCModFeature& y = b.feature;
    int c = std::strncmp(x.category, y.category, sizeof x.category);
    if (c) return c < 0;
    c = std::strncmp(x.name, y.name, sizeof x.name);
    if (c) return c < 0;
    c = std::strncmp(x.package_id, y.package_id, sizeof x.package_id);
    if (c) return c < 0;
    return std::strncmp(x.id, y.id, sizeof x.id) < 0;
}

bool commit_mods_now(LauncherModel* m) {
    if (!m) return false;
    ZindelLauncherCModProvider* p = m->mod_provider;
    if (!p || !p->commit) return true;
    if (p->commit(p->user, zui_effective_rom_path(m))) return true;
    set_mod_error_text(m);
    zui_set_screen(m, LAUNCHER_SCREEN_MODS);
    return false;
}
