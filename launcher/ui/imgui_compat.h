// Stand-ins for the Dear ImGui calls the launcher uses that the installed
// ImGui (1.86) lacks or does differently. One named stand-in per call; moving
// to a newer ImGui replaces this file.
#pragma once
#include <imgui.h>

// The library's version and data-layout check (a newer ImGui checks its own
// version string the same way).
inline bool zui_imgui_check_version() { return IMGUI_CHECKVERSION(); }

// Mouse position from SDL events. 1.86's SDL back end reads the position only
// while the window has keyboard focus, which a hidden test window never gets;
// newer versions queue it with io.AddMousePosEvent.
inline void zui_imgui_mouse_pos(float x, float y) { ImGui::GetIO().MousePos = ImVec2(x, y); }

// Whether the back end left a usable mouse position this frame.
inline bool zui_imgui_mouse_pos_valid() { return ImGui::IsMousePosValid(); }
