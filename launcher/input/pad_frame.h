// What the launcher frame loop calls each frame for the gamepads and binding
// capture, over the one connected-pad list this file keeps.
#pragma once
#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/input/launcher_pads.h"

// Polls the pads into the list (gyro when the console offers motion); the count.
int32_t zui_poll_gamepads_count(LauncherModel* model);
// The disc and 16-bit consoles' pad attachment over this frame's list.
void zui_gamepads_sync(LauncherModel* model);
// The capture's per-frame pad step.
void zui_gamepads_capture_poll(LauncherModel* model);
// `sdl_event` is an SDL_Event; true when a capture took it.
bool capture_binding_event_hook(LauncherModel* model, const void* sdl_event);
// Before play or restart: the disc console's pads are written.
void zui_gamepads_commit(LauncherModel* model);
void zui_gamepads_close_all_hook();
// This frame's connected pads (read by the controller pages).
const LauncherPadInfo* launcher_connected_pads(int* count);
