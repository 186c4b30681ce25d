// The launcher's ways out to the desktop: URLs and folders, opened by the
// desktop's opener (host/desktop_open.h), and SDL's message box, which the
// game's error boxes share. Each program ends with the game.
#include <SDL.h>

#include "host/desktop_open.h"
#include "host/end_signal.h"
#include "launcher/ui/kit/imgui_compat.h"

namespace {

struct BoxText {
    Uint32 flags;
    const char* title;
    const char* text;
};

int box_body(void* ctx) {
    const BoxText* box = static_cast<const BoxText*>(ctx);
    return SDL_ShowSimpleMessageBox(box->flags, box->title, box->text, nullptr) == 0 ? 0 : 1;
}

}  // namespace

int zui_message_box(Uint32 flags, const char* title, const char* text) {
    BoxText box = {flags, title ? title : "", text ? text : ""};
    const ChildRunEnd end = end_signals_child_run(box_body, &box);
    if (end.started) return end.signal || end.code == 0 ? 0 : -1;
    // The run is ending: no box.
    if (end.signal) return -1;
    // No child could be started: the box in the game's own process.
    return box_body(&box) == 0 ? 0 : -1;
}

ZuiOpenUrlFn& zui_open_url_hook() {
    static ZuiOpenUrlFn hook = desktop_open_url;
    return hook;
}

int zui_open_url(const char* url) {
    ZuiOpenUrlFn fn = zui_open_url_hook();
    return fn ? fn(url) : -1;
}
