// Stand-ins for launcher entry points that are not built yet; the part that
// brings one deletes its stand-in here.
#include "launcher/ui/pending.h"

#include "launcher/ui/dashboard.h"

void draw_rom_patch(LauncherModel*, const LauncherTheme&) {}
void draw_mod_features(LauncherModel*, const LauncherTheme&) {}
void draw_mod_packages(LauncherModel*, const LauncherTheme&) {}

void section_draw_controller(LauncherModel*, const LauncherTheme&) {}
void section_draw_solar(LauncherModel*, const LauncherTheme&) {}

// The Transfer Pak's own rows (cartridge and save) belong to the controller
// screens; until they exist the pak row shows its header only.
void pak_body_transfer(LauncherModel*, const LauncherTheme&, int) {}
