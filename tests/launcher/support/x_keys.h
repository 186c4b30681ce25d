// xdotool as a player's keyboard and mouse on an X server of the test's own,
// for the launcher's tests: keys typed only once the screen they are meant for
// takes them, counted in the launcher's frames rather than in seconds.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/support/runner.h"
#include "tests/support/x_server.h"

namespace lt {

// xdotool with these steps on the process's own DISPLAY, left running.
using kt::start_xdotool;

// Draws the rig's frames while xdotool (started by start_xdotool) types, for as
// long as it works (kt::ChildWait); true when it ended with 0. A tool that
// stopped working, or never ends, is ended.
bool draw_while_typing(GuiRig& rig, const DrawFn& draw, pid_t tool);

// Focuses the rig's window titled `title` with xdotool, then draws frames until
// SDL gives that window the keyboard (it hands the focus on a while after the
// server moved it) and one frame more, so that keys typed from then on reach
// the screen. False when xdotool failed or the focus never came.
bool focus_rig_window(GuiRig& rig, const DrawFn& draw, const char* title);

// The fixture host's launcher (exe, args) on the X server `display`, whose
// debug script (TVQ_SCRIPT) takes the screenshot `ready` once the launcher has
// drawn its first frames: only then, with the dashboard taking keys, xdotool
// finds and focuses the window titled `title` and plays the first of `steps`
// (where %1 is that window), then each further one once the launcher has
// drawn frames enough to have taken the one before (counted through the
// host's --frame-marks): a key that lands with the one before it in one frame
// would reach the screen at once with it. env adds to or unsets (null) the
// launcher's environment; the launcher's output.
//
// The script goes on by its own frames, which the launcher draws as time goes
// by: keys the machine typed after the script's wait following their shot (or
// after the frame budget, TVQ_SMOKE_FRAMES) came too late for the run to show
// anything. `late` then says so (the run is to be made again), and is left
// empty otherwise; without it, such a run fails the test, saying why.
RunOutput run_launcher_typing(const std::string& exe, const std::vector<std::string>& args,
                              const std::vector<std::pair<std::string, const char*>>& env, const std::string& display,
                              const char* title, const std::string& script, const std::string& ready,
                              const std::vector<std::vector<std::string>>& steps, std::string* late = nullptr);

// The same in phases: each phase's steps are played once its own `ready`
// shot exists (a later phase waits for a later shot of the script).
struct TypingPhase {
    std::string ready;
    std::vector<std::vector<std::string>> steps;
};
RunOutput run_launcher_typing(const std::string& exe, const std::vector<std::string>& args,
                              const std::vector<std::pair<std::string, const char*>>& env, const std::string& display,
                              const char* title, const std::string& script, const std::vector<TypingPhase>& phases,
                              std::string* late = nullptr);

// Makes a launcher run (`run`, given where to say it was late) again while
// its keys came late, at most `runs` times; false, with the reasons, when
// every run did.
bool run_until_in_time(int runs, const std::function<void(std::string* late)>& run, std::string* why);

}  // namespace lt
