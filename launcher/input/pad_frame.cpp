// The frame loop's gamepad and capture calls, keeping the connected-pad list
// of the current launcher frame for the pages that read it.
#include "launcher/input/pad_frame.h"

#include <SDL.h>

#include "launcher/input/binds.h"

namespace {
// Polls the controllers into one static list and count, then hands that pair to the binding code,
// so sync, capture and commit all work on the pads of the latest poll. The poll has to come first
// in a frame, or the other calls see the previous frame's pads.
LauncherPadInfo connected[LAUNCHER_GAMEPAD_SLOTS];
int connected_count;
}  // namespace

int32_t zui_poll_gamepads_count(LauncherModel* model) {
    int want_gyro = (model && model->gyro_offered) ? 1 : 0;
    connected_count = zui_poll_gamepads(connected, LAUNCHER_GAMEPAD_SLOTS, want_gyro);
    binds_set_frame_pads(connected, connected_count);
    return connected_count;
}

void zui_gamepads_sync(LauncherModel* model) {
    binds_psx_sync_pads(model, connected, connected_count);
    binds_snes_sync_pads(model, connected, connected_count);
}

void zui_gamepads_capture_poll(LauncherModel* model) { binds_capture_pad_step(model, connected, connected_count); }

bool capture_binding_event_hook(LauncherModel* model, const void* sdl_event) {
    return capture_binding_event(model, static_cast<const SDL_Event*>(sdl_event));
}

void zui_gamepads_commit(LauncherModel* model) { binds_psx_commit_pads(model, connected, connected_count); }

void zui_gamepads_close_all_hook() {
    zui_gamepads_close_all();
    // Zeroing the count here and in the binds keeps readers away from entries whose controllers
    // were just closed; the array itself is not cleared.
    connected_count = 0;
    binds_set_frame_pads(nullptr, 0);
}

const LauncherPadInfo* launcher_connected_pads(int* count) {
    if (count) *count = connected_count;
    return connected;
}
