// The calls the launcher's frame loop makes into the pads, the two binding
// captures, the UI library's event intake and the debug script, as one table:
// the loop's own by default, so that a test can watch what the loop calls,
// and in which order, on the real window.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "launcher/ui/kit/platform.h"

struct LauncherModel;

// Every member may be null: the loop then skips that call (an event hook
// counts as not taking the event, an early tick as not finished).
struct FrameLoopServices {
    void* ctx;
    // Fills the frame's list of connected pads; the count.
    int32_t (*poll_gamepads)(void* ctx, LauncherModel* m);
    // Pad assignments of the consoles that keep them (disc, 16-bit).
    void (*sync_pads)(void* ctx, LauncherModel* m);
    // The polled part of a pad binding capture.
    void (*capture_poll)(void* ctx, LauncherModel* m);
    // The mod binding capture's event intake; true when it took the event.
    bool (*mod_capture_event)(void* ctx, const SDL_Event* e);
    // The controller binding capture's; true when it took the event.
    bool (*capture_event)(void* ctx, LauncherModel* m, const SDL_Event* e);
    // The UI library's.
    void (*gui_event)(void* ctx, const SDL_Event* e);
    // The debug script: the tick with the model, and the early tick (no
    // model) that reports the script's end.
    void (*script_tick)(void* ctx, LauncherPlatform* p, LauncherModel* m);
    bool (*script_tick_early)(void* ctx, LauncherPlatform* p);
};

const FrameLoopServices& frame_loop_default_services();
// The table the following runs use (kept by pointer); null puts the loop's
// own back.
void frame_loop_use_services(const FrameLoopServices* services);
