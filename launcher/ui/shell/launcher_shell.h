// The launcher shell: the frame loop's neighbours on top of every family of
// screens — the main window, footer and prompts, and the section table.
#pragma once
#include <cstddef>
#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/ui/kit/family_ops.h"
#include "launcher/ui/kit/launcher_kit.h"

// Frame loop.
// Whether a mod commit job is running (none exists before the mods' commit job).
bool current_commit_job_running();

// Main window, footer, prompts.
void draw_launcher_window(LauncherModel* model, const LauncherTheme& theme, int32_t width);
void draw_launcher_footer(LauncherModel* model, const LauncherTheme& theme);
void draw_main_window_prompts(LauncherModel* model, const LauncherTheme& theme);
void draw_restore_defaults_prompt(LauncherModel* model, const LauncherTheme& theme);
// The frame loop's pad buttons: the right face button and Start move the footer's focus.
void launcher_footer_note_pad_button(int sdl_button);
bool launcher_footer_pad_focus_pressed();
// The hover tip of a disabled PLAY: the first reason that applies.
void launcher_play_disabled_tip(const LauncherModel* model, char* buf, size_t size);

// The families' table of what one draws from another (kit/family_ops.h),
// installed by the frame loop at start.
extern const LauncherFamilyOps launcher_shell_family_ops;

// Section table.
extern const LauncherSection launcher_sections[13];
const char* launcher_ui_library_name();
const LauncherSection* launcher_section_table();
const LauncherSection* launcher_find_section(const char* id);
bool launcher_section_available(const LauncherSection* row, LauncherModel* model);
