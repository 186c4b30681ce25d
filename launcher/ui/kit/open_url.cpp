// The launcher's one way out to the desktop for URLs and folders.
#include <SDL.h>

#include "launcher/ui/kit/imgui_compat.h"

namespace {
int sdl_open_url(const char* url) { return url && *url ? SDL_OpenURL(url) : -1; }
}  // namespace

ZuiOpenUrlFn& zui_open_url_hook() {
    static ZuiOpenUrlFn hook = sdl_open_url;
    return hook;
}

int zui_open_url(const char* url) {
    ZuiOpenUrlFn fn = zui_open_url_hook();
    return fn ? fn(url) : -1;
}
