// The built-in browser's Folder field in the launcher's own frame loop, under
// an X server of the test's own and typed into by xdotool as a player's
// keyboard would: a quick Ctrl+A selects the field's whole text whichever of
// its keys is let go first, also when the whole chord reaches the launcher
// between two of its frames, and the next letter replaces that text.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/kit/platform.h"
#include "launcher/ui/pickers/file_browser.h"
#include "launcher/ui/pickers/picker_requests.h"
#include "launcher/ui/shell/frame_loop.h"
#include "tests/launcher/support/runner.h"
#include "tests/launcher/support/scratch.h"
#include "tests/support/control_client.h"
#include "tests/support/x_server.h"

namespace {

constexpr char kTitle[] = "Browser keys";

// What the frame loop's ticks saw, for xdotool's thread; and a hold that
// keeps the loop inside its tick, so no frame is drawn while it is set.
struct Watch {
    std::atomic<int> frames{0};
    std::atomic<bool> field_active{false};  // the Folder field has the keys
    std::atomic<bool> some_selected{false};
    std::atomic<bool> all_selected{false};
    std::atomic<bool> hold{false}, holding{false};
    std::atomic<bool> done{false};
    std::string folder;  // the field's text at the last tick (the loop's thread only)
};
Watch* watch = nullptr;

void watch_tick(void*, LauncherPlatform* p, LauncherModel*) {
    Watch& w = *watch;
    const ImGuiContext& g = *GImGui;
    ImGuiWindow* popup = ImGui::FindWindowByName("##builtin_picker_modal");
    const ImGuiID field = popup ? ImHashStr("##builtin_picker_directory", 0, popup->ID) : 0;
    const ImGuiInputTextState& st = g.InputTextState;
    const bool active = field != 0 && g.ActiveId == field && st.ID == field;
    const int lo = std::min(st.Stb.select_start, st.Stb.select_end);
    const int hi = std::max(st.Stb.select_start, st.Stb.select_end);
    w.field_active = active;
    w.some_selected = active && lo != hi;
    w.all_selected = active && st.CurLenW > 0 && lo == 0 && hi == st.CurLenW;
    w.folder = builtin_picker.folder;
    ++w.frames;
    if (w.hold) {
        w.holding = true;
        while (w.hold) usleep(1000);
        w.holding = false;
    }
    if (w.done) p->close_requested = true;
}

// Polls `ok` every 10 ms for at most kt::kWaitMs.
template <typename F>
bool wait_for(F ok) {
    for (int i = 0; i < kt::kWaitMs / 10; ++i) {
        if (ok()) return true;
        usleep(10000);
    }
    return false;
}

// Waits until the loop has drawn `count` more frames.
bool frames_pass(int count) {
    const int from = watch->frames;
    return wait_for([&] { return watch->frames >= from + count; });
}

// xdotool with `args` on the test's display, to its end.
bool xdotool(const std::string& display, const std::vector<std::string>& args) {
    return lt::run_program("/usr/bin/xdotool", args, {{"DISPLAY", display.c_str()}}).code == 0;
}

class LauncherKeysBrowser : public testing::Test {
protected:
    kt::TestXServer x{1280, 1024};
    lt::TempDir dir;
};

TEST_F(LauncherKeysBrowser, QuickCtrlASelectsTheFolderFieldInEitherReleaseOrder) {
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start (scripts/install-deps.sh)";
    lt::EnvVar driver("SDL_VIDEODRIVER", "x11"), display("DISPLAY", x.display().c_str());
    lt::EnvVar shown("TVQ_TEST_HIDDEN", nullptr), budget("TVQ_SMOKE_FRAMES", "20000");
    lt::write_file(dir.file("game.nes"), "NES\x1a");

    struct Case {
        const char* name;
        std::vector<std::string> chord;
        bool between_frames;  // the whole chord queued while no frame is drawn
    };
    // clang-format off
    const Case cases[] = {
        {"key --delay 0 ctrl+a", {"key", "--delay", "0", "ctrl+a"}, false},
        {"A let go before Ctrl", {"keydown", "ctrl", "keydown", "a", "keyup", "a", "keyup", "ctrl"}, true},
        {"Ctrl let go before A", {"keydown", "ctrl", "keydown", "a", "keyup", "ctrl", "keyup", "a"}, true},
        {"key --delay 0 ctrl+a between frames", {"key", "--delay", "0", "ctrl+a"}, true},
    };
    // clang-format on
    FrameLoopServices services = frame_loop_default_services();
    services.script_tick = watch_tick;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Watch w;
        watch = &w;
        auto model = std::make_unique<LauncherModel>();
        ZindelLauncherCGameDesc desc{};
        desc.title = "Kestrova";
        desc.system_name = "nes";
        zui_model_init(model.get(), nullptr, &desc, nullptr);
        FilePickerRequest request;
        request.start_path = dir.file("game.nes");
        builtin_picker_open(model.get(), request);

        bool listened = false, selected = false;
        std::thread tool([&] {
            const std::vector<std::string> focus = {"search", "--sync",      "--onlyvisible", "--name",
                                                    kTitle,   "windowfocus", "--sync"};
            // The File field has the keys at first; Tab moves them to the
            // Folder field with its text selected, End puts the caret after it.
            auto on_window = [&](std::vector<std::string> keys) {
                std::vector<std::string> a = focus;
                a.insert(a.end(), keys.begin(), keys.end());
                return xdotool(x.display(), a);
            };
            listened = frames_pass(3) && on_window({"key", "Tab"}) &&
                       wait_for([] { return watch->field_active.load(); }) && on_window({"key", "End"}) &&
                       wait_for([] { return watch->field_active && !watch->some_selected; });
            if (listened) {
                if (c.between_frames) {
                    watch->hold = true;
                    wait_for([] { return watch->holding.load(); });
                }
                const bool typed = on_window(c.chord);
                watch->hold = false;
                // Held-back presses come out one per frame: a few frames settle it.
                selected = typed && frames_pass(10) && watch->all_selected;
                if (on_window({"type", "x"})) frames_pass(10);
            }
            watch->done = true;
        });
        LauncherPlatform platform{};
        zui_platform_set_owns_sdl(true);
        const bool opened = zui_platform_open(&platform, kTitle, 1100, 700);
        if (opened) {
            frame_loop_use_services(&services);
            backend_run(&platform, model.get(), launcher_theme_for("nes"));
            frame_loop_use_services(nullptr);
            zui_platform_close(&platform);
        } else {
            watch->done = true;
        }
        tool.join();
        builtin_picker_reset();
        watch = nullptr;
        ASSERT_TRUE(opened) << "no launcher window on the X server";
        ASSERT_TRUE(listened) << "the Folder field never took the keys (xdotool: scripts/install-deps.sh)";
        EXPECT_TRUE(selected) << "Ctrl+A left the text unselected";
        EXPECT_EQ(w.folder, "x") << "the next letter replaces the whole text";
    }
}

}  // namespace
