// What the window asks of the in-game overlay, the rewind history and the
// state browser's thumbnail. The overlay library (window/overlay/) answers the
// cyc_ui_ calls; the menu library the rest.
#pragma once
#include <SDL.h>

#include "core/types.h"

struct WindowHostCallbacks;

bool cyc_ui_init(SDL_Window* window, SDL_Renderer* renderer, const WindowHostCallbacks* host);
bool cyc_ui_is_active();
void cyc_ui_handle_event(const SDL_Event* event);
void cyc_ui_nav_input(int nav, int repeat);
void cyc_ui_toggle_menu();
bool cyc_ui_open_state_panel(int which);  // 0 the save-state browser, 1 rewind
void cyc_ui_notice(const char* title, const char* text);
void cyc_ui_render();
// The time since the window's previous pass, in seconds: the most a frame
// drawn from now on counts for the menu's messages. A paused window draws only
// when something changes, and the passes that drew nothing are no time of
// theirs. 0 leaves them the time between drawn frames.
void cyc_ui_pass_time(double seconds);
// What the overlay shows, reduced to a number that changes whenever a drawn
// frame would differ (selection, values, texts, panel, history); and whether
// it changes by itself from frame to frame (a toast running out, a text
// cursor, the game's own UI), so that a paused window draws only then.
u64 cyc_ui_view_stamp();
bool cyc_ui_animating();
void cyc_ui_shutdown();

void rewind_configure(int enabled, int depth, int interval);
bool rewind_capture_due(i64 frame);
void rewind_capture(i64 frame);
void rewind_clear_history();

void state_thumbnail_from_frame(const u32* pixels, int width, int height);
