// The overlay as the window sees it while no in-game menu is built in: it
// never starts, so the window runs without menu or state browser. The rewind
// history and the thumbnail are the menu library's; with no overlay started
// they have no services and capture nothing.
#include "window/overlay.h"

bool cyc_ui_init(SDL_Window*, SDL_Renderer*, const WindowHostCallbacks*) { return false; }
bool cyc_ui_is_active() { return false; }
void cyc_ui_handle_event(const SDL_Event*) {}
void cyc_ui_nav_input(int, int) {}
void cyc_ui_toggle_menu() {}
bool cyc_ui_open_state_panel(int) { return false; }
void cyc_ui_notice(const char*, const char*) {}
void cyc_ui_render() {}
void cyc_ui_shutdown() {}
