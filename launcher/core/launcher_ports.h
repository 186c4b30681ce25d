// Players, controller ports and what is plugged into them: active players, the
// Multitap, memory cards and Transfer Paks, input devices and controller types,
// and the state machine that captures a new key or pad binding.
#pragma once
#include <cstdint>

#include "launcher/core/launcher_model.h"

// Sizes the name table in zui_shortcut_name and bounds zui_begin_hotkey_capture. The shortcut
// arrays in the settings hold 16 entries, so an index from this range is not automatically valid
// for them.
constexpr int ZUI_HOTKEY_COUNT = 20;

// Players and ports.
int zui_active_players(const LauncherModel* m);
// Only zero or nonzero matters in kind; the service is asked with 0 or 1.
int zui_lobby_max_players(const LauncherModel* m, int32_t kind);
// Returns 0 without a model, so a loop over the ports simply does not run.
int zui_port_count(const LauncherModel* m);
bool zui_multitap_available(const LauncherModel* m);
bool zui_multitap_enabled(const LauncherModel* m);
void zui_multitap_toggle(LauncherModel* m);
bool zui_multitap_analog_available(const LauncherModel* m);
bool zui_multitap_analog_enabled(const LauncherModel* m);
void zui_multitap_analog_toggle(LauncherModel* m);
bool zui_virtual_stylus_available(const LauncherModel* m);
bool zui_virtual_stylus_enabled(const LauncherModel* m);
void zui_virtual_stylus_toggle(LauncherModel* m);

// Memory cards, slots 0 and 1.
uint16_t zui_memcard_block_mask(const LauncherModel* m, int slot);
void zui_set_memcard_path(LauncherModel* m, int slot, const char* path);
// An empty path is ignored, as is a file that cannot be created.
void zui_create_memcard(LauncherModel* m, int slot, const char* path);
void zui_toggle_memcard_slot(LauncherModel* m, int slot);
// Lowers a count to the host's limit and does not raise it: with a limit of 1, a count of 2
// becomes 1 and 0 stays 0.
int zui_clamp_card_slots(const LauncherModel* m, int count);

// Transfer Paks, ports below zui_port_count.
void zui_inspect_pak(LauncherModel* m, int port);
void zui_set_tpak_rom(LauncherModel* m, int port, const char* path);
void zui_set_tpak_save(LauncherModel* m, int port, const char* path);
void zui_clear_tpak(LauncherModel* m, int port);
bool zui_port_has_pak(const LauncherModel* m, int port);
// Turns the pak on or off as zui_port_has_pak sees it, including from automatic mode.
void zui_port_pak_cycle(LauncherModel* m, int port);

// Input devices. An SDL instance id of 0 is a real pad; "no pad" is -1.
void zui_assign_input(LauncherModel* m, int player, int source, int32_t instance_id, const char* name,
                      const char* guid);
void zui_cycle_input_source(LauncherModel* m, int player);
void zui_reset_input_assignments(LauncherModel* m, int with_mouse);
// Has no effect unless the model offers both controller types and analog types.
void zui_set_controller_type(LauncherModel* m, int port, int32_t type);
// Gives 12 without a model or profile, so a default pad can still be drawn.
int zui_button_count(const LauncherModel* m, int port);
void zui_step_deadzone(LauncherModel* m, int player, int delta);
void zui_set_deadzone(LauncherModel* m, int player, int value);
void zui_set_mouse_sensitivity(LauncherModel* m, float value);
void zui_invert_x_toggle(LauncherModel* m);
void zui_invert_y_toggle(LauncherModel* m);
void zui_set_mouse_button(LauncherModel* m, int mouse_button, int32_t pad_button);
void zui_set_gyro_sensitivity(LauncherModel* m, float value);
const char* zui_input_source_label(const LauncherModel* m, int player);
const char* zui_pad_button_name(int index);
const char* zui_shortcut_name(int index);

// Binding capture.
void zui_begin_key_capture(LauncherModel* m, int button);
// Same as zui_begin_key_capture, which is slot 0, with a choice of binding slot.
void zui_begin_key_capture_slot(LauncherModel* m, int button, int slot);
void zui_begin_pad_capture(LauncherModel* m, int button);
void zui_begin_map_all(LauncherModel* m);
// Does nothing unless zui_begin_map_all started a walk that is still open.
void zui_map_all_next(LauncherModel* m);
void zui_begin_shortcut_capture(LauncherModel* m, int shortcut, int from_pad);
// Takes effect only during a key capture; the pad version below needs one that listens to the pad.
// Callers can forward both kinds of input without checking first.
void zui_store_captured_key(LauncherModel* m, int32_t code);
void zui_store_captured_pad_input(LauncherModel* m, int32_t code);
// Returns 0 where no code exists, such as a button outside 0..31.
int32_t zui_binding_code(const LauncherModel* m, int player, int button);
void zui_reset_player_bindings(LauncherModel* m, int player);
// Restores keys and pad inputs together, for all shortcuts at once.
void zui_reset_host_shortcuts(LauncherModel* m);
void zui_cancel_capture(LauncherModel* m);
void zui_begin_hotkey_capture(LauncherModel* m, int index);
void zui_end_hotkey_capture(LauncherModel* m);
void zui_begin_pad_button_capture(LauncherModel* m, int index);
void zui_end_pad_button_capture(LauncherModel* m);
