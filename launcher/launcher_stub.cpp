// The launcher's entry while the launcher itself is not built: the game starts
// at once with the settings and content it already has.
#include <cstdio>

#include "window/launcher_bridge.h"

int launcher_run(const char* title, LauncherSettings* settings, const ZindelLauncherCGameDesc* desc,
                 const char* unused, const char* content_path, char* content_out, int content_out_size) {
    (void)title;
    (void)settings;
    (void)desc;
    (void)unused;
    (void)content_path;
    (void)content_out;
    (void)content_out_size;
    std::fputs("[launcher] not in this build yet: starting the game\n", stdout);
    std::fflush(stdout);
    return 0;
}

void launcher_set_embedded(int embedded) { (void)embedded; }
