// Stand-ins for launcher entry points that are not built yet; the part that
// brings one deletes its stand-in here.
#include "launcher/ui/pending.h"

void draw_main_page(LauncherModel*, const LauncherTheme&, int32_t) {}
void draw_rom_patch(LauncherModel*, const LauncherTheme&) {}
void draw_mod_features(LauncherModel*, const LauncherTheme&) {}
void draw_mod_packages(LauncherModel*, const LauncherTheme&) {}
void draw_setup_wizard_modal(LauncherModel*, const LauncherTheme&) {}

void section_draw_game(LauncherModel*, const LauncherTheme&) {}
void section_draw_controller(LauncherModel*, const LauncherTheme&) {}
void section_draw_identity(LauncherModel*, const LauncherTheme&) {}
void section_draw_tpak(LauncherModel*, const LauncherTheme&) {}
void section_draw_input(LauncherModel*, const LauncherTheme&) {}
void section_draw_solar(LauncherModel*, const LauncherTheme&) {}
void section_draw_hotkeys(LauncherModel*, const LauncherTheme&) {}
