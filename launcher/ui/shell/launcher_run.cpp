// launcher_run for host games: the core's run with this platform window, the
// binding files and the frame loop plugged in.
#include "launcher/ui/shell/launcher_run.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/core/launcher_entry.h"
#include "launcher/core/netplay_ops.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/kit/platform.h"
#include "launcher/ui/mods/mods_ui.h"
#include "launcher/ui/pickers/desktop_picker.h"
#include "launcher/ui/pickers/file_browser.h"
#include "launcher/ui/shell/launcher_shell.h"

namespace {

LauncherBackendFn g_backend = nullptr;

struct RunWindow {
    LauncherPlatform platform;
};

// Whether something other than a player ends the run: a debug script, a
// count of frames, or a frame loop a test put in the real one's place.
bool driven() {
    const char* script = std::getenv("TVQ_SCRIPT");
    const char* frames = std::getenv("TVQ_SMOKE_FRAMES");
    return g_backend || (script && script[0]) || (frames && std::atol(frames) > 0);
}

bool open_window(void* ctx, const char* title, int32_t w, int32_t h) {
    LauncherPlatform* p = &static_cast<RunWindow*>(ctx)->platform;
    // A driver that shows nothing, even one asked for by name, leaves the
    // player a launcher that can be neither seen nor closed: it waits for
    // ever. There it runs only when something else ends it.
    return zui_platform_open(p, title, w, h, driven());
}

void set_icon(void* ctx, const char* path) { zui_platform_set_icon(&static_cast<RunWindow*>(ctx)->platform, path); }

void bind_inputs(void*, LauncherModel* m, const char* config_path, const char* keybinds_path) {
    binds_init(m, config_path, keybinds_path);
}

int32_t run(void* ctx, LauncherModel* m, const LauncherTheme* theme) {
    LauncherPlatform* p = &static_cast<RunWindow*>(ctx)->platform;
    return (g_backend ? g_backend : backend_run)(p, m, *theme);
}

void logical_size(void* ctx, int32_t* w, int32_t* h) {
    const LauncherPlatform& p = static_cast<RunWindow*>(ctx)->platform;
    *w = p.width;
    *h = p.height;
}

void close_window(void* ctx) { zui_platform_close(&static_cast<RunWindow*>(ctx)->platform); }

int32_t run_picker_selftest(void*) { return picker_selftest() ? 1 : 0; }

}  // namespace

int launcher_run(const char* title, LauncherSettings* settings, const ZindelLauncherCGameDesc* desc, const char* unused,
                 const char* content_path, char* content_out, int content_out_size) {
    // A match may start before any screen is drawn: it commits the mods all
    // the same.
    netplay_install_commit_mods(commit_mods_now);
    RunWindow window = {};
    LauncherWindowOps ops = {};
    ops.ctx = &window;
    ops.picker_selftest = run_picker_selftest;
    ops.open = open_window;
    ops.set_icon = set_icon;
    ops.bind_inputs = bind_inputs;
    ops.run = run;
    ops.logical_size = logical_size;
    ops.close = close_window;
    int result = launcher_run_with(&ops, title, settings, desc, unused, content_path, content_out, content_out_size);
    // A request left open holds this run's model: drop it uncalled.
    builtin_picker_reset();
    return result;
}

void launcher_set_embedded(int embedded) { zui_platform_set_owns_sdl(embedded == 0); }

void launcher_set_backend(LauncherBackendFn fn) { g_backend = fn; }
