// The launcher library's entry adapted to the window's table of launcher calls.
#include "app/launcher_entry.h"

#include "launcher/ui/shell/launcher_run.h"
#include "window/launcher_bridge.h"

namespace {

int run_launcher(void*, const char* title, LauncherSettings* settings, const ZindelLauncherCGameDesc* desc,
                 const char* unused, const char* content_path, char* content_out, int content_out_size) {
    return launcher_run(title, settings, desc, unused, content_path, content_out, content_out_size);
}

void set_launcher_embedded(void*, int embedded) { launcher_set_embedded(embedded); }

const LauncherEntryOps kLauncherEntry = {nullptr, run_launcher, set_launcher_embedded};

}  // namespace

const LauncherEntryOps* app_launcher_entry() { return &kLauncherEntry; }
