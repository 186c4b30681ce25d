// The binding adapters: the layer between the launcher's controller pages and
// each console family's binding files. They choose the files by the title
// profile's console id, write every change at once and keep the labels the
// pages show inside the model. Players are 1..8 here, 0..7 inside the model.
#pragma once
#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/input/launcher_pads.h"

union SDL_Event;

constexpr int BINDS_HOTKEY_COUNT = 20;
constexpr int BINDS_PSX_SHORTCUTS = 4;

// ---- start-up, paths, labels ----
void binds_init(LauncherModel* m, const char* config_path, const char* keybinds_path);
// The bound config.ini and keybinds paths (defaults beside the executable).
const char* binds_config_path();
const char* binds_bound_keybinds_path();
void binds_refresh_player(LauncherModel* m, int player);
void binds_refresh_all_players(LauncherModel* m);
// "(unbound)", "Mouse1".."Mouse5" or SDL's scancode name, cut to 31.
void binds_key_label(int code, char* out, int size);
void binds_pad_source_label(int type, int index, int direction, char* out, int size);
void binds_default_pad_name(const char* guid, char* out, int size);
// Two key slots per button (primary and alternate) for this console.
int binds_key_slots(const LauncherModel* m);
// [KeyMap] hotkeys: key name, default text, name shown, current label.
const char* binds_hotkey_key(int index);
const char* binds_hotkey_default(int index);
const char* binds_hotkey_title(int index);
const char* binds_hotkey_label(int index);

// ---- this console's Zapper and camera keys ----
void binds_nes_load_camera_labels(LauncherModel* m);
void binds_nes_refresh_camera_labels(LauncherModel* m);
void binds_nes_set_camera_key(LauncherModel* m, int index, int code);
void binds_nes_reset_camera_keys(LauncherModel* m);

// ---- edits ----
void binds_set_key(LauncherModel* m, int player, int button, int slot, int code);
void binds_set_player_key(LauncherModel* m, int player, int button, int code);
void binds_n64_set_binding(LauncherModel* m, int player, int input, int entry, int kind, int code);
void binds_set_pad_source(LauncherModel* m, int player, int button, int type, int index, int direction);
void binds_reset_player(LauncherModel* m, int player);

// ---- capture ----
// True when the event was taken by a running capture (not for the UI).
bool capture_binding_event(LauncherModel* m, const SDL_Event* event);
// Once per frame after the pad poll: the wait for release and the disc
// console's D-pad taken by state.
void binds_capture_pad_step(LauncherModel* m, const LauncherPadInfo* pads, int pad_count);
// The pad list capture looks an own pad up in (kept by the pad step).
void binds_set_frame_pads(const LauncherPadInfo* pads, int pad_count);
void binds_set_hotkey(LauncherModel* m, int index, int32_t keycode, uint16_t modifiers);
void binds_psx_set_hotkey(LauncherModel* m, int index, int32_t scancode);

// ---- 16-bit console config.ini pad profiles ----
constexpr int BINDS_SNES_MAP = 12;
constexpr int BINDS_SNES_NAME = 48;
void binds_snes_read_map(int player_index, char out[BINDS_SNES_MAP][BINDS_SNES_NAME]);
void binds_snes_write_map(int player_index, const char names[BINDS_SNES_MAP][BINDS_SNES_NAME]);
void binds_snes_reset_map(int player_index);
bool binds_snes_read_profile_value(const char* guid, const char* key, char* out, int size);
void binds_snes_pad_name_label(const char* name, char* out, int size);
void binds_snes_set_pad_source(LauncherModel* m, int player_index, int button, int type, int index, int direction);
void binds_snes_save_pad_profile(LauncherModel* m, int player);
void binds_snes_apply_pad_profile(LauncherModel* m, int player);
void binds_snes_rename_pad(LauncherModel* m, int player, const char* name);
void binds_snes_clear_pad_profile(LauncherModel* m, int player);
bool binds_snes_has_pad_profile(const LauncherModel* m, int player);
void binds_snes_sync_pads(LauncherModel* m, const LauncherPadInfo* pads, int pad_count);

// ---- disc-console pads ----
void binds_psx_restore_pad_names(LauncherModel* m);
void binds_psx_sync_pads(LauncherModel* m, const LauncherPadInfo* pads, int pad_count);
void binds_psx_commit_pads(LauncherModel* m, const LauncherPadInfo* pads, int pad_count);
void binds_psx_load_pad_profile(LauncherModel* m, int player_index);
void binds_psx_rename_pad(LauncherModel* m, int player, const char* name);
void binds_psx_store_pad_device(LauncherModel* m, int player);
void binds_psx_write_keybinds(LauncherModel* m, int player);
void binds_psx_forget_pad(LauncherModel* m, int player);
int binds_psx_known_pad_count();
bool binds_psx_known_pad_at(int index, char* guid, int guid_size, char* name, int name_size);
bool binds_psx_pad_name_is_custom(const char* guid);

// ---- 64-bit console pads ----
void binds_n64_store_pad_device(LauncherModel* m, int player);
void binds_n64_rename_pad(LauncherModel* m, int player, const char* name);
void binds_n64_forget_pad(LauncherModel* m, int player);
