// The save-state and rewind module as the overlay sees it: its start and end
// on the game window's renderer, thumbnails drawn as textures, and the state
// panel's keys and drawing inside the overlay's ImGui frame.
#pragma once
#include <SDL.h>
#include <imgui.h>

#include "menu/state_panel.h"
#include "menu/state_slots.h"

struct WindowHostCallbacks;

// Keeps the renderer and a copy of the window's services, makes the rewind
// store and loads the overlay font (assets/fonts/LatoLatin-Regular.ttf beside
// the executable) into the current ImGui context when it is there.
void state_ui_init(SDL_Renderer* renderer, const WindowHostCallbacks* callbacks);
void state_ui_shutdown();
// The overlay font, null when its file was absent.
ImFont* state_ui_font();
void state_thumbnail_draw(StateThumbnail* thumb, ImVec2 size);

// Keys and controller buttons while a panel is open; everything else is ignored.
void state_panel_handle_event(const SDL_Event* event);
// Draws the open panel inside the current ImGui frame.
void state_panel_draw();
