// Stand-ins for launcher entry points that are not built yet; the part that
// brings one deletes its stand-in here.
#include "launcher/ui/pending.h"

#include "launcher/ui/dashboard.h"

void draw_setup_wizard_modal(LauncherModel*, const LauncherTheme&) {}
