// Screen switches, prompts and every launcher option as an advance/label pair:
// the advance moves the option to its next value in its own order, the label
// names the current value. Each acts on the model's live settings and does
// nothing without a model or without the capability that gates it.
#pragma once
#include <cstdint>

#include "launcher/core/launcher_model.h"

// Matches the plain cycle and toggle functions below, so those can be passed straight to
// zui_collect_option_labels. Functions that take an extra value, such as zui_volume_step with its
// delta, do not fit and would need a small wrapper.
typedef void (*ZuiAdvanceFn)(LauncherModel* m);
// Takes the model as const, so reading a label does not advance the option. Pass the label that
// belongs to the advance: the walk ends on a repeated label, so a label that does not follow the
// advance ends it early.
typedef const char* (*ZuiLabelFn)(const LauncherModel* m);
// A plain function pointer cannot capture state, so user carries whatever the caller needs, such
// as the menu being filled. Nothing here promises how long label stays valid; a receiver that
// keeps the text should copy it.
typedef void (*ZuiAddItemFn)(const char* label, void* user);

// Bounds the walk for an option whose labels do not come round again. An option with more values
// than this would be listed incompletely.
constexpr int ZUI_COLLECT_MAX = 64;
// A char buffer of this size holds 63 characters and the terminating zero.
constexpr int ZUI_COLLECT_LABEL_SIZE = 64;

// Navigation and prompts.
void zui_set_screen(LauncherModel* m, int32_t id);
void zui_open_controller_for_player(LauncherModel* m, int32_t player);
// The defaults sit in the model as default_settings with a has_default_settings flag beside them.
// zui_reset_player_bindings depends on the same pair and does nothing while the flag is clear.
bool zui_has_default_settings(const LauncherModel* m);
void zui_request_restore_defaults(LauncherModel* m);
void zui_restore_default_settings(LauncherModel* m);
void zui_cancel_restore_defaults(LauncherModel* m);
void zui_toggle_skip_launcher(LauncherModel* m);
void zui_confirm_skip_launcher(LauncherModel* m);
void zui_cancel_skip_launcher(LauncherModel* m);
const char* zui_netplay_refusal_text(const char* code, int32_t flag);

// Walks an advance/label pair on a scratch copy of the model and hands each new
// label to add_item; stops at the first repeat or after 64. Returns the count.
int zui_collect_option_labels(const LauncherModel* m, ZuiAdvanceFn advance, ZuiLabelFn label, ZuiAddItemFn add_item,
                              void* user);

// The setting behind this is a width in pixels (960, 1280, 1600 or 1920), not a position in a
// list, so the next value cannot be had by adding one.
void zui_window_width_cycle(LauncherModel* m);
const char* zui_window_size_label(const LauncherModel* m);
void zui_window_scale_cycle(LauncherModel* m);
const char* zui_window_scale_label(const LauncherModel* m);
// The settings record gives window_scale the range 1..8; 0 is not a scale.
void zui_window_scale_set(LauncherModel* m, int32_t scale);
void zui_filter_cycle(LauncherModel* m);
const char* zui_filter_label(const LauncherModel* m);
void zui_linear_filter_toggle(LauncherModel* m);
void zui_affine_smoothing_toggle(LauncherModel* m);
void zui_frame_blend_toggle(LauncherModel* m);
// The record's range for run_ahead is 0..4 frames, where 0 means none.
void zui_set_run_ahead(LauncherModel* m, int32_t frames);
void zui_screen_layout_cycle(LauncherModel* m);
const char* zui_screen_layout_label(const LauncherModel* m);
void zui_aspect_ratio_cycle(LauncherModel* m);
const char* zui_aspect_ratio_label(const LauncherModel* m);
int zui_aspect_choice_available(const LauncherModel* m, int32_t index);
void zui_aspect_adaptive_cycle(LauncherModel* m);
const char* zui_aspect_adaptive_label(const LauncherModel* m);
// audio_freq holds the rate itself in Hz, 8000..96000, rather than an index.
void zui_sample_rate_cycle(LauncherModel* m);
const char* zui_sample_rate_label(const LauncherModel* m);
// The delta is signed and is added to a volume on a 0..100 scale.
void zui_volume_step(LauncherModel* m, int32_t delta);
void zui_vsync_cycle(LauncherModel* m);
const char* zui_vsync_label(const LauncherModel* m);
void zui_vsync_toggle(LauncherModel* m);
// The stored modes are 1 on, 2 off, 3 adaptive and 4 VRR. Off is 2, so testing the field as a
// boolean would read off as on.
void zui_set_vsync_mode(LauncherModel* m, int32_t mode);
void zui_supersampling_cycle(LauncherModel* m);
const char* zui_supersampling_label(const LauncherModel* m);
bool zui_render_thread_applies(const LauncherModel* m);
bool zui_render_thread_enabled(const LauncherModel* m);
bool zui_internal_resolution_available(const LauncherModel* m);
int zui_internal_resolution_count(const LauncherModel* m);
const char* zui_internal_resolution_label_at(const LauncherModel* m, int index);
int zui_internal_resolution_index(const LauncherModel* m);
const char* zui_internal_resolution_label(const LauncherModel* m);
// The index is a position among the offered choices. The game description lists labels and values
// in two parallel arrays, so a value from the second must not be passed here.
void zui_set_internal_resolution(LauncherModel* m, int index);
const char* zui_internal_resolution_note(const LauncherModel* m);
void zui_internal_resolution_fixup(LauncherModel* m);
// The setting holds 0, 2, 4 or 8, so the steps are not evenly spaced.
void zui_antialiasing_cycle(LauncherModel* m);
const char* zui_antialiasing_label(const LauncherModel* m);
void zui_texture_filter_cycle(LauncherModel* m);
const char* zui_texture_filter_label(const LauncherModel* m);
void zui_texture_filter_normalize(LauncherModel* m);
void zui_fmv_filter_cycle(LauncherModel* m);
const char* zui_fmv_filter_label(const LauncherModel* m);
void zui_set_shader_path(LauncherModel* m, const char* path);
void zui_clear_shader_path(LauncherModel* m);
void zui_screen_model_cycle(LauncherModel* m);
const char* zui_screen_model_label(const LauncherModel* m);
int zui_screen_model_count(const LauncherModel* m);
const char* zui_screen_model_label_at(const LauncherModel* m, int index);
void zui_set_screen_model(LauncherModel* m, int index);
void zui_scanlines_toggle(LauncherModel* m);
void zui_set_scanline_strength(LauncherModel* m, int32_t strength);
int32_t zui_scanline_strength(const LauncherModel* m);
void zui_frame_interpolation_toggle(LauncherModel* m);
// A stored 0 stands for the display's own refresh rate; other values are frames per second.
void zui_present_target_cycle(LauncherModel* m);
const char* zui_present_target_label(const LauncherModel* m);
void zui_spu_hq_toggle(LauncherModel* m);
void zui_rewind_toggle(LauncherModel* m);
void zui_rewind_buffer_cycle(LauncherModel* m);
const char* zui_rewind_buffer_label(const LauncherModel* m);
void zui_rewind_interval_cycle(LauncherModel* m);
const char* zui_rewind_interval_label(const LauncherModel* m);
void zui_skip_fmv_toggle(LauncherModel* m);
void zui_fullscreen_cycle(LauncherModel* m);
const char* zui_fullscreen_label(const LauncherModel* m);
// The modes are 0 off, 1 borderless and 2 exclusive, so a plain on/off test loses which kind of
// fullscreen is set.
void zui_set_fullscreen(LauncherModel* m, int32_t mode);
void zui_fullscreen_toggle(LauncherModel* m);
void zui_language_cycle(LauncherModel* m);
const char* zui_language_label(const LauncherModel* m);
void zui_deadzone_step(LauncherModel* m);
const char* zui_deadzone_label(const LauncherModel* m);
void zui_set_audio_device(LauncherModel* m, const char* name);
const char* zui_audio_device_label(const LauncherModel* m);
void zui_msu1_music_toggle(LauncherModel* m);
// The record keeps the folder in 512 bytes, which leaves 511 characters for the path.
void zui_set_msu1_folder(LauncherModel* m, const char* path);
void zui_skip_msu1_offer(LauncherModel* m);
void zui_set_solar_postal_code(LauncherModel* m, const char* code);
void zui_set_solar_country(LauncherModel* m, const char* code);
void zui_set_solar_live(LauncherModel* m, int32_t live);
// Levels run 0..8 in the record, while the full-sun value below is a separate figure in W/m2,
// 300..1200.
void zui_set_solar_level(LauncherModel* m, int32_t level);
void zui_set_solar_full_sun(LauncherModel* m, int32_t watts);
void zui_integer_scale_toggle(LauncherModel* m);
void zui_hd_textures_toggle(LauncherModel* m);
void zui_set_hd_texture_pack(LauncherModel* m, const char* path);
void zui_fixed_widescreen_toggle(LauncherModel* m);
void zui_adaptive_aspect_toggle(LauncherModel* m);
// Cell counts are 1..16 and a stored 0 reads as 8, so code using the raw field must not take 0 as
// an empty count.
void zui_cells_step(LauncherModel* m, int32_t delta);
const char* zui_cells_label(const LauncherModel* m);
void zui_toggle_a(LauncherModel* m);

// Renderer choice.
int zui_renderer_count(const LauncherModel* m);
bool zui_renderer_choosable(const LauncherModel* m);
const char* zui_renderer_note(const LauncherModel* m);
const char* zui_renderer_item_label(const LauncherModel* m, int index);
const char* zui_renderer_label(const LauncherModel* m);
void zui_set_renderer(LauncherModel* m, int index);
void zui_renderer_fixup(LauncherModel* m);
void zui_renderer_cycle(LauncherModel* m);
const char* zui_renderer_key_text(const LauncherModel* m);
// The settings carry both renderer_index and a 64-byte renderer_key. The key is a text from the
// description's renderer_keys, so it can still name a renderer when the order of the list changes.
void zui_set_renderer_key(LauncherModel* m, const char* key);

// The first enabled mod feature that turns VSync off, or null.
const char* zui_vsync_blocking_mod_name(const LauncherModel* m, int32_t arg);
