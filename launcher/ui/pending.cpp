// Stand-ins for launcher entry points that are not built yet.
#include "launcher/ui/pending.h"

#include <cstdio>

int32_t backend_run(LauncherPlatform* platform, LauncherModel* model, const LauncherTheme& theme) {
    (void)platform;
    (void)model;
    (void)theme;
    std::fputs("[launcher] the launcher's screens are not in this build yet: starting the game\n", stdout);
    std::fflush(stdout);
    return LAUNCHER_ACTION_PLAY;
}

void binds_init(LauncherModel* model, const char* config_path, const char* keybinds_path) {
    (void)model;
    (void)config_path;
    (void)keybinds_path;
}
