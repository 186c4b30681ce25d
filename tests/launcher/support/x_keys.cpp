// xdotool on the test's X server for the launcher's tests (see x_keys.h).
#include "tests/launcher/support/x_keys.h"

#include <SDL.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/launcher/support/scratch.h"
#include "tests/support/child_process.h"

namespace lt {

namespace {

// Frames (or 10 ms naps) a wait may take: minutes on a loaded machine.
constexpr int kFrames = 20000;

// The frames the debug script waits right after its shot to `path`: a wait
// command there, else none; no limit when the script has no such shot.
long frames_after_shot(const std::string& script, const std::string& path) {
    const std::string shot = "shot:" + path + ";";
    const size_t at = script.find(shot);
    if (at == std::string::npos) return kFrames * 100L;
    const size_t next = at + shot.size();
    if (script.compare(next, 5, "wait:") != 0) return 0;
    return std::atol(script.c_str() + next + 5);
}

}  // namespace

bool draw_while_typing(GuiRig& rig, const DrawFn& draw, pid_t tool) {
    if (tool <= 0) return false;
    // A frame between two looks at the tool, for as long as it works.
    const kt::ChildEnd end = kt::wait_while_working(tool, {}, [&] { rig.frame(draw); });
    return end.ended && WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0;
}

bool focus_rig_window(GuiRig& rig, const DrawFn& draw, const char* title) {
    const pid_t tool = start_xdotool({"search", "--sync", "--onlyvisible", "--name", title, "windowfocus", "--sync"});
    if (!draw_while_typing(rig, draw, tool)) return false;
    SDL_Window* window = rig.platform().window;
    for (int frame = 0; frame < kFrames; ++frame) {
        rig.frame(draw);
        if (window && SDL_GetKeyboardFocus() == window) {
            rig.frame(draw);
            return true;
        }
    }
    return false;
}

RunOutput run_launcher_typing(const std::string& exe, const std::vector<std::string>& args,
                              const std::vector<std::pair<std::string, const char*>>& env, const std::string& display,
                              const char* title, const std::string& script, const std::string& ready,
                              const std::vector<std::vector<std::string>>& steps, std::string* late) {
    return run_launcher_typing(exe, args, env, display, title, script, {{ready, steps}}, late);
}

RunOutput run_launcher_typing(const std::string& exe, const std::vector<std::string>& args,
                              const std::vector<std::pair<std::string, const char*>>& env, const std::string& display,
                              const char* title, const std::string& script, const std::vector<TypingPhase>& phases,
                              std::string* late) {
    for (const TypingPhase& phase : phases) std::remove(phase.ready.c_str());
    // The frame by which the launcher closes by itself, when a budget is set.
    long budget = -1;
    for (const auto& [key, value] : env)
        if (key == "TVQ_SMOKE_FRAMES" && value) budget = std::atol(value);
    std::string lateness;
    TempDir marks_dir;
    const std::string marks = marks_dir.file("frames");
    auto frames = [&] {
        struct stat st;
        return stat(marks.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0L;
    };
    std::atomic<bool> ended{false};
    // Waits (10 ms naps, a generous number) until `done`; false when the
    // launcher ended first or the naps ran out.
    auto wait_for = [&](const auto& done) {
        for (int i = 0; i < kFrames; ++i) {
            if (done()) return true;
            if (ended) return false;
            usleep(10000);
        }
        return false;
    };
    std::thread tool([&] {
        bool first = true;
        // The shot is taken in a frame at or after the last one counted while
        // it was missing (or, for a shot there at the first look, after the
        // shot before it). A run the budget ended (give or take the frames
        // before the script's first tick) while keys were on their way had
        // them late.
        long missing = 0;
        auto budget_spent = [&](long typed) {
            if (budget >= 0 && frames() + 10 >= budget && lateness.empty())
                lateness = "the frame budget ran out, the keys typed by frame " + std::to_string(typed);
        };
        for (const TypingPhase& phase : phases) {
            // The launcher's first frames build its fonts.
            if (!wait_for([&] {
                    const long now = frames();
                    if (file_exists(phase.ready)) return true;
                    missing = now;
                    return false;
                }))
                return;
            long typed = missing;
            for (const std::vector<std::string>& step : phase.steps) {
                std::vector<std::string> all;
                if (first) all = {"search", "--sync", "--onlyvisible", "--name", title, "windowfocus", "--sync"};
                first = false;
                all.insert(all.end(), step.begin(), step.end());
                run_program("/usr/bin/xdotool", all, {{"DISPLAY", display.c_str()}});
                // What xdotool typed is on its way to the launcher: the frame
                // under way may have read its events already, the next takes
                // the press, the one after a release held back, and one more
                // the press's effect (a move of the keyboard cursor lands a
                // frame late).
                typed = frames();
                if (!wait_for([&] { return frames() >= typed + 4; })) return budget_spent(typed);
            }
            // The script's next step comes the frames it waits after the shot
            // (or the budget ends the run): keys that took effect later came
            // too late for what the script shows next.
            long deadline = missing + frames_after_shot(script, phase.ready);
            if (budget >= 0 && budget < deadline) deadline = budget;
            if (typed + 4 > deadline && lateness.empty())
                lateness = "the keys after " + phase.ready + " took effect by frame " + std::to_string(typed + 4) +
                           ", after frame " + std::to_string(deadline) + " where the script went on";
        }
    });
    std::vector<std::string> all_args = args;
    all_args.insert(all_args.end(), {"--frame-marks", marks});
    std::vector<std::pair<std::string, const char*>> all_env = {{"SDL_VIDEODRIVER", "x11"},
                                                                {"DISPLAY", display.c_str()},
                                                                {"TVQ_TEST_HIDDEN", nullptr},
                                                                {"TVQ_SCRIPT", script.c_str()}};
    all_env.insert(all_env.end(), env.begin(), env.end());
    RunOutput out = run_program(exe, all_args, all_env);
    ended = true;
    tool.join();
    if (late)
        *late = lateness;
    else if (!lateness.empty())
        ADD_FAILURE() << "the machine typed late for the launcher's script: " << lateness;
    return out;
}

bool run_until_in_time(int runs, const std::function<void(std::string* late)>& run, std::string* why) {
    std::string reasons;
    for (int i = 0; i < runs; ++i) {
        std::string late;
        run(&late);
        if (late.empty()) return true;
        reasons += "\n  run " + std::to_string(i + 1) + ": " + late;
    }
    if (why) *why = reasons;
    return false;
}

}  // namespace lt
