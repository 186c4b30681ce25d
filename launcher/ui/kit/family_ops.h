// What one family of screens draws from another, reached through one table so
// that the families never include each other: the shell installs its table
// (the families' own functions) when the launcher starts. Before that, and
// for a null entry, the screen draws without it.
#pragma once
#include "launcher/api/mod_provider.h"
#include "launcher/core/launcher_model.h"

struct LauncherFamilyOps {
    // The mods' widget for one option of a provider's feature, which writes a
    // change through the provider (the audio panel's buffer block).
    void (*draw_mod_option)(LauncherModel* model, const ZindelLauncherCModFeature& feature,
                            const ZindelLauncherCModOption& option);
};

const LauncherFamilyOps& launcher_family_ops();
// The table the screens use from now on (kept by pointer); null puts the
// empty table back.
void launcher_family_ops_install(const LauncherFamilyOps* ops);
