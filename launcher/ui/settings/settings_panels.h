// The settings screen and its panels: the two-column arrangement of page 1,
// the DISPLAY, AUDIO and SYSTEM panels, their shared setting rows, the shader
// presets found in assets/shaders, and the BIOS file picker.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>
#include "launcher/core/launcher_text.h"

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_options.h"
#include "launcher/core/launcher_theme.h"

// Set by the settings screen every frame: its two columns fit side by side.
extern bool settings_two_columns;

void draw_settings_screen(LauncherModel* model, const LauncherTheme& theme);
// The section tests the settings screen and the section drawers share.
bool display_section_tall(const LauncherModel* m);
bool audio_section_tall(const LauncherModel* m);

// Setting rows: a muted label left, the control right-aligned at a width.
// The observer, when set, hears where each row's control goes (screen
// position, width and frame height); tests find rows by it.
using SettingRowObserver = void (*)(const char* label, float x, float y, float width, float height);
extern SettingRowObserver setting_row_observer;
void draw_setting_row(const char* label, const LauncherTheme& theme, float value_width);
float combo_value_width(const char* label, const LauncherTheme& theme, bool arrow, float widest);
float option_value_width(LauncherModel* m, const char* label, const LauncherTheme& theme, ZuiAdvanceFn advance,
                         ZuiLabelFn label_of);
// An option row: the setting row and a button naming the value; a click
// advances the option. True when it was clicked.
bool draw_option_row(LauncherModel* m, const char* label, const LauncherTheme& theme, ZuiAdvanceFn advance,
                     ZuiLabelFn label_of, bool enabled = true);

void draw_window_scale_combo(LauncherModel* m, const LauncherTheme& theme);
void draw_fullscreen_combo(LauncherModel* m, const LauncherTheme& theme);
void draw_run_ahead_combo(LauncherModel* m, const LauncherTheme& theme);
bool draw_vsync_mod_lock(LauncherModel* m, const LauncherTheme& theme);
void draw_aspect_ratio_row(LauncherModel* m, const LauncherTheme& theme);
void draw_render_thread_rows(LauncherModel* m, const LauncherTheme& theme);

// Panels and their sections.
void section_draw_video(LauncherModel* model, const LauncherTheme& theme);
void draw_display_controls(LauncherModel* model, const LauncherTheme& theme);
void section_draw_audio(LauncherModel* model, const LauncherTheme& theme);
void draw_audio_controls(LauncherModel* model, const LauncherTheme& theme);
void draw_audio_buffer_settings(LauncherModel* model, const LauncherTheme& theme);
void section_draw_system(LauncherModel* model, const LauncherTheme& theme);
void draw_system_controls(LauncherModel* model, const LauncherTheme& theme);
// Whether the BIOS message reports a problem (a refused or not yet built file,
// or no usable BIOS at all).
bool bios_message_warns(const LauncherModel* m);

// Shader presets.
struct NamePathPair {
    std::string name;
    std::string path;
};
extern std::vector<NamePathPair> shader_presets;
void scan_shader_presets();
// The preset folder: assets/shaders beside the program, fixed at the first
// scan; tests point it at a folder of their own.
const std::string& shader_preset_folder();
void shader_preset_folder_set(const std::string& folder);
// The text a preset's path is stored as on this console.
std::string shader_preset_store_path(const LauncherModel* m, const std::string& preset_path);
void draw_shader_row(LauncherModel* model, const LauncherTheme& theme);
