// The launcher's GUI test rig: a hidden launcher window on the headless video
// driver with the GUI host on it, a model, a draw callback per frame, the debug
// script ticked as the frame loop ticks it, injected events, the visible
// text of a frame and where its child windows lie.
#pragma once
#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/ui/kit/gui_host.h"
#include "launcher/ui/kit/platform.h"
#include "tests/launcher/support/png_probe.h"

namespace lt {

using DrawFn = std::function<void()>;

// Where a child window lies on the screen; not found leaves it all zero.
struct ChildRect {
    bool found = false;
    float x = 0, y = 0, w = 0, h = 0;
};

class GuiRig {
public:
    GuiRig();
    ~GuiRig();
    GuiRig(const GuiRig&) = delete;
    GuiRig& operator=(const GuiRig&) = delete;

    // Opens the window at a logical size; false (with SDL's reason printed) when it cannot.
    bool open(int width, int height, const char* title = "rig");
    // Closes the window; a debug script loaded for it is unloaded.
    void close();

    LauncherPlatform& platform() { return platform_; }
    GuiHost& host() { return host_; }
    LauncherModel& model() { return *model_; }

    // One frame: events, new frame, draw, render over `clear`, script tick, swap.
    void frame(const DrawFn& draw);
    // Frames until the model has an action, a close is requested or max_frames ran;
    // returns the frames run.
    int run(const DrawFn& draw, int max_frames);
    void push(SDL_Event event);
    // The text ImGui showed in one frame of draw, which runs inside a window of
    // the rig's own covering the display (children of it are read too; a
    // top-level window the draw opens ends the reading at its End).
    std::string frame_text(const DrawFn& draw);
    // The text ImGui showed in one frame of draw, popups and tooltips included:
    // the End of any top-level window ends a log, and a log kept in memory is
    // dropped there, so this one goes to a file in a scratch folder of the
    // call's own. The draw runs inside the rig's covering window, or, without
    // `cover`, as it is (a draw that opens its own windows).
    std::string logged(const DrawFn& draw, bool cover = true);
    // Begins the window of the rig's own covering the display that frame_text
    // and logged draw in; the caller ends it. A popup opened in a frame drawn
    // in it keeps its id in the next frame read by either.
    static void begin_cover();
    // The child window `id` drawn in the last frame (ImGui names a child
    // "<parent>/<id>_<8 hex digits>"; the last one drawn counts).
    ChildRect child_rect(const char* id) const;
    // Draws frames of `draw` until the debug script has taken a screenshot
    // of the one after `settle` frames, and returns it (not ok when none was
    // taken). With `cover`, each draw runs inside a window of the rig's own
    // covering the display. The picture is removed afterwards unless
    // LAUNCHER_SHOT_KEEP names a folder to keep it in; the close the script's
    // end asks of the model is undone.
    PngPicture shot(const DrawFn& draw, int settle = 2, bool cover = true);

    LauncherColour clear = {0.0f, 0.0f, 0.0f, 1.0f};
    // Sees every event before ImGui; true takes it.
    std::function<bool(SDL_Event*)> on_event;

private:
    LauncherPlatform platform_{};
    GuiHost host_{};
    std::unique_ptr<LauncherModel> model_;
    bool open_ = false;
};

}  // namespace lt
