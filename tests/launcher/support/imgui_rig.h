// An in-process ImGui rig with no window and no GL: a fixed display, the
// launcher's real fonts (the atlas built in memory), input fed through ImGui's
// io, and the text a frame showed read by ImGui's logging. For logic that only
// needs layout and clicks; pictures need the windowed rig (gui_rig.h).
#pragma once
#include <functional>
#include <string>

#include "launcher/core/launcher_theme.h"

struct ImGuiContext;

namespace lt {

class ImGuiRig {
public:
    ImGuiRig(float width, float height, const LauncherTheme& theme);
    ~ImGuiRig();
    ImGuiRig(const ImGuiRig&) = delete;
    ImGuiRig& operator=(const ImGuiRig&) = delete;

    // One frame of draw inside a window covering the display; the text shown.
    std::string frame(const std::function<void()>& draw);
    // The mouse for the next frames: where it is and whether a button (0 left,
    // 1 right) is down.
    void mouse(float x, float y, bool down, int button = 0);
    // Moves there, then presses and lets go over two frames of draw.
    void click(float x, float y, const std::function<void()>& draw, int button = 0);

private:
    ImGuiContext* ctx_ = nullptr;
    ImGuiContext* previous_ = nullptr;
};

}  // namespace lt
