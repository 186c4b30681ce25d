// The debug script's window side: events pushed into SDL's queue as a user's
// would arrive, window resizes and PNG screenshots of the GL back buffer.
#pragma once
#include <SDL.h>

#include "launcher/core/debug_script.h"
#include "launcher/ui/kit/platform.h"

struct LauncherModel;

void dbg_script_tick(LauncherPlatform* p, LauncherModel* m);
bool dbg_script_tick_early(LauncherPlatform* p);
bool dbg_script_step(LauncherPlatform* p, LauncherModel* m);
// Writes the back buffer's bottom-left width x height pixels as an RGB PNG.
bool dbg_script_screenshot(const char* path, int width, int height);
bool dbg_script_shot(const char* path, int width, int height);
// A key down now and its key up at the next script tick: ImGui 1.86 loses a
// press whose down and up arrive in the same frame.
void dbg_push_key(LauncherPlatform* p, SDL_Keycode key);
// The key and pad-button releases still held back, pushed now.
void dbg_script_flush_releases();
// The releases still held back, dropped: the window whose presses they end is gone.
void dbg_script_drop_releases();
