// The launcher's screen and section entry points, declared in one place for
// the frame loop, the main window and the section table that call them.
#pragma once
#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/input/binds.h"
#include "launcher/input/pad_frame.h"
#include "launcher/ui/kit/platform.h"

// The launcher's frame loop: runs until an action is set or the window closes.
int32_t backend_run(LauncherPlatform* platform, LauncherModel* model, const LauncherTheme& theme);
int32_t backend_run_frames_drawn();  // frames swapped by the last run

// Pages and screens.
void draw_main_page(LauncherModel* model, const LauncherTheme& theme, int32_t width);
void draw_sign_in_screen(LauncherModel* model, const LauncherTheme& theme);
void draw_netplay_mode_screen(LauncherModel* model, const LauncherTheme& theme);
void draw_lobby_browser_screen(LauncherModel* model, const LauncherTheme& theme);
void draw_lobby_room_screen(LauncherModel* model, const LauncherTheme& theme);
void draw_lobby_footer(LauncherModel* model, const LauncherTheme& theme, float x, float y, float width);
// Entering or leaving the lobby room: the "Lobby Settings" dialog reads the
// match settings from the service again.
void lobby_room_switched();
void draw_assist_tools_page(LauncherModel* model, const LauncherTheme& theme);
void draw_setup_wizard_modal(LauncherModel* model, const LauncherTheme& theme);
void draw_builtin_picker_host(LauncherModel* model, const LauncherTheme& theme);
void draw_netplay_dialogs(LauncherModel* model, const LauncherTheme& theme);
void card_manager_draw(LauncherModel* model);

// Sections.
void section_draw_game(LauncherModel* model, const LauncherTheme& theme);
void section_draw_controller(LauncherModel* model, const LauncherTheme& theme);
void section_draw_identity(LauncherModel* model, const LauncherTheme& theme);
void section_draw_save(LauncherModel* model, const LauncherTheme& theme);
void section_draw_tpak(LauncherModel* model, const LauncherTheme& theme);
void section_draw_input(LauncherModel* model, const LauncherTheme& theme);
void section_draw_solar(LauncherModel* model, const LauncherTheme& theme);
void section_draw_hotkeys(LauncherModel* model, const LauncherTheme& theme);
void section_draw_controller_config(LauncherModel* model, const LauncherTheme& theme);
