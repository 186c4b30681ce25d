// Mod entry points of a build without mod support. The start-up and the window
// still call them, so each one answers the way a host with an empty mods folder
// would and nothing more.
#include "host/mods.h"

#include <cstdio>

#include "core/text_escape.h"
#include "host/diag.h"

namespace {

u64 selection_changes;

}  // namespace

bool mods_root_unsupported(const char* folder, char*, size_t) {
    if (folder)
        std::fprintf(stderr, "[mods] this program is built without mod support; %s is not read\n",
                     text_escaped(folder).c_str());
    return true;
}

bool mods_supported() { return false; }

const void* mod_host_get() { return nullptr; }

bool mods_start_selected(const char*, char*, size_t) {
    diag_open_if_enabled();
    diag_log("starting selected mod plugins");
    return true;
}

void mods_selection_changed() {
    diag_open_if_enabled();
    ++selection_changes;
}

u64 mods_selection_change_count() { return selection_changes; }
