// Stand-ins for launcher entry points that are not built yet; the part that
// brings one deletes its stand-in here.
#include "launcher/ui/pending.h"

void draw_main_page(LauncherModel*, const LauncherTheme&, int32_t) {}
void draw_settings_screen(LauncherModel*, const LauncherTheme&) {}
void draw_sign_in_screen(LauncherModel*, const LauncherTheme&) {}
void draw_netplay_mode_screen(LauncherModel*, const LauncherTheme&) {}
void draw_lobby_browser_screen(LauncherModel*, const LauncherTheme&) {}
void draw_lobby_room_screen(LauncherModel*, const LauncherTheme&) {}
void draw_lobby_footer(LauncherModel*, const LauncherTheme&, float, float, float) {}
void draw_setup_wizard_modal(LauncherModel*, const LauncherTheme&) {}
void draw_netplay_dialogs(LauncherModel*, const LauncherTheme&) {}

void section_draw_game(LauncherModel*, const LauncherTheme&) {}
void section_draw_controller(LauncherModel*, const LauncherTheme&) {}
void section_draw_identity(LauncherModel*, const LauncherTheme&) {}
void section_draw_tpak(LauncherModel*, const LauncherTheme&) {}
void section_draw_video(LauncherModel*, const LauncherTheme&) {}
void section_draw_audio(LauncherModel*, const LauncherTheme&) {}
void section_draw_input(LauncherModel*, const LauncherTheme&) {}
void section_draw_system(LauncherModel*, const LauncherTheme&) {}
void section_draw_solar(LauncherModel*, const LauncherTheme&) {}
void section_draw_hotkeys(LauncherModel*, const LauncherTheme&) {}
