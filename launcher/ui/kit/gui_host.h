// The Dear ImGui host of the launcher window: ImGui with its SDL2 and OpenGL3
// back ends on the platform window, the event pump with coordinate scaling and
// close requests, and the frame's end (render, clear, debug script, swap).
// The frame loop runs on it; test rigs run their own draw callbacks on it.
#pragma once
#include <SDL.h>

#include "launcher/core/launcher_theme.h"
#include "launcher/ui/kit/platform.h"

struct LauncherModel;

struct GuiHost {
    LauncherPlatform* platform;
    bool ready;
    bool mouse_seen;  // a mouse event has given a position
    float mouse_x;    // logical units
    float mouse_y;
    // Where a close request goes; null means the platform's close_requested.
    // The frame loop points it at the mod commit job's close_when_done while
    // the job runs.
    bool* close_target;
};

// Sees each event after scaling and before ImGui; true takes it.
using GuiEventHook = bool (*)(void* ctx, SDL_Event* event);

// Creates the ImGui context ("#version 330", no ini file) on an open platform.
bool gui_host_init(GuiHost* host, LauncherPlatform* platform);
// Waits up to 16 ms for an event, then handles it and every queued one.
void gui_host_pump(GuiHost* host, GuiEventHook hook, void* ctx);
// Updates the scale and starts the ImGui frame.
void gui_host_new_frame(GuiHost* host);
// Renders ImGui's frame over a clear to the given colour: the two halves below.
void gui_host_render(GuiHost* host, const LauncherColour& clear);
// Ends ImGui's frame (its draw data is ready, nothing is drawn yet).
void gui_host_finish_ui(GuiHost* host);
// Clears the viewport to the colour and draws ImGui's draw data.
void gui_host_draw(GuiHost* host, const LauncherColour& clear);
// Hands one event to ImGui's SDL back end.
void gui_host_send_to_gui(const SDL_Event* event);
// One debug-script tick: with the model when no job runs, else the early tick,
// whose end requests a close.
void gui_host_script_tick(GuiHost* host, LauncherModel* model);
void gui_host_present(GuiHost* host);
// The usual frame: pump and new frame; render, script tick and present.
void gui_host_frame_begin(GuiHost* host, GuiEventHook hook, void* ctx);
void gui_host_frame_end(GuiHost* host, const LauncherColour& clear, LauncherModel* model);
void gui_host_shutdown(GuiHost* host);

// The event type a host may push to ask the launcher to close.
constexpr Uint32 GUI_HOST_CLOSE_EVENT = 0x7FFFFFF0u;
