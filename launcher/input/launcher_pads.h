// The launcher's own game controllers: opened through SDL while the launcher
// window runs, listed once per frame, asked which buttons are held and whether
// they rest, and all closed when the frame loop ends.
#pragma once
#include <cstdint>

struct _SDL_GameController;

constexpr int LAUNCHER_GAMEPAD_SLOTS = 8;
constexpr int LAUNCHER_PAD_BUTTONS = 21;  // SDL controller buttons 0..20
constexpr int LAUNCHER_PAD_IDLE_LIMIT = 7999;

struct LauncherGamepadSlot {
    int32_t instance_id;
    _SDL_GameController* controller;  // null: free slot
    int32_t gyro_enabled;
};

struct LauncherPadInfo {
    int32_t instance_id;  // never negative in a filled entry; 0 is a real pad
    char name[64];        // "Gamepad" when SDL gives none
    char guid[40];
    int32_t gyro_valid;
    float gyro_z;
};

extern LauncherGamepadSlot launcher_gamepads[LAUNCHER_GAMEPAD_SLOTS];

// Lists the connected controllers into `list` (up to min(capacity, 8)), opens new
// ones, closes vanished ones and switches gyros on or off. Returns the count.
int zui_poll_gamepads(LauncherPadInfo* list, int capacity, int want_gyro);
// Bit b set while SDL controller button b (0..20) is held; 0 for an unknown id.
uint32_t zui_gamepad_button_mask(int32_t instance_id);
// 1 when no button 0..20 is held and every axis lies within -7999..7999, and for
// an unknown id.
int zui_gamepad_idle(int32_t instance_id);
void zui_gamepads_close_all();

// The gyro calls, replaceable by tests (virtual pads have no sensors). A null
// member restores SDL's own.
struct LauncherGyroOps {
    int (*has_gyro)(_SDL_GameController* pad);
    int (*set_enabled)(_SDL_GameController* pad, int on);           // 0 on success
    int (*read)(_SDL_GameController* pad, float* data, int count);  // 0 on success
};
void launcher_pads_set_gyro_ops(const LauncherGyroOps* ops);
