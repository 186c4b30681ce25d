// The launcher's keyboard under an X server of the test's own, driven by
// xdotool as a player's keyboard would be: each press reaches a text field
// once (short presses, bursts, a quick Ctrl+A), a held key repeats only at the
// desktop's rate, and Enter or keypad Enter presses the focused PLAY. Keys are
// typed once the window has the keyboard (counted in the rig's frames) or the
// launcher has drawn its first frames.
#include <gtest/gtest.h>
#include <imgui.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/support/runner.h"
#include "tests/launcher/support/scratch.h"
#include "tests/launcher/support/x_keys.h"
#include "tests/support/x_server.h"

namespace {

constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz";

std::vector<std::string> repeated(std::vector<std::string> once, int times) {
    std::vector<std::string> all;
    for (int i = 0; i < times; ++i) all.insert(all.end(), once.begin(), once.end());
    return all;
}

// A text field alone on the screen, focused from code the first frame it is
// shown.
struct Field {
    char text[64] = "";
    bool focus = true;
    bool on_screen = true;

    void draw() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("##keys", nullptr, ImGuiWindowFlags_NoDecoration);
        if (on_screen) {
            if (focus) ImGui::SetKeyboardFocusHere();
            focus = false;
            ImGui::InputText("##field", text, sizeof text);
        }
        ImGui::End();
    }
    // A field being edited keeps its own copy of the text: it leaves the
    // screen for a few frames, so it comes back with the text set here.
    void refill(lt::GuiRig& rig) {
        auto frame = [this] { draw(); };
        on_screen = false;
        for (int i = 0; i < 3; ++i) rig.frame(frame);
        std::snprintf(text, sizeof text, "%s", kAlphabet);
        on_screen = focus = true;
        for (int i = 0; i < 5; ++i) rig.frame(frame);
    }
    // A field focused from code starts with its text selected: End, in frames
    // of its own before the keys that follow it, puts the caret after the text.
    bool refill_to_end(lt::GuiRig& rig) {
        refill(rig);
        auto frame = [this] { draw(); };
        if (!lt::draw_while_typing(rig, frame, lt::start_xdotool({"key", "End"}))) return false;
        for (int i = 0; i < 3; ++i) rig.frame(frame);
        return true;
    }
};

class LauncherKeys : public testing::Test {
protected:
    kt::TestXServer x{1280, 1024};
};

TEST_F(LauncherKeys, EachPressReachesTheFieldOnce) {
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start (scripts/install-deps.sh)";
    lt::GuiRig rig;  // sets the headless driver: the X server's comes after it
    lt::EnvVar driver("SDL_VIDEODRIVER", "x11"), display("DISPLAY", x.display().c_str());
    lt::EnvVar shown("TVQ_TEST_HIDDEN", nullptr);
    ASSERT_TRUE(rig.open(640, 360, "LauncherKeys field"));

    Field field;
    auto draw = [&] { field.draw(); };
    ASSERT_TRUE(lt::focus_rig_window(rig, draw, "LauncherKeys field")) << "xdotool (scripts/install-deps.sh)";

    const std::vector<std::string> tap100 = {"keydown", "BackSpace", "sleep", "0.1",
                                             "keyup",   "BackSpace", "sleep", "0.3"};
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        const char* left;  // the field's text afterwards
    };
    const Case cases[] = {
        {"one 100 ms press", tap100, "abcdefghijklmnopqrstuvwxy"},
        {"another 100 ms press", tap100, "abcdefghijklmnopqrstuvwxy"},
        {"a third 100 ms press", tap100, "abcdefghijklmnopqrstuvwxy"},
        {"ten 100 ms presses", repeated(tap100, 10), "abcdefghijklmnop"},
        {"a burst of 15",
         {"key", "--delay", "8", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace",
          "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace",
          "BackSpace"},
         "abcdefghijk"},
        {"a quick Ctrl+A, then x",
         {"keydown", "ctrl", "keydown", "a", "keyup", "a", "keyup", "ctrl", "sleep", "0.3", "type", "x"},
         "x"},
        // z (typed at the end) goes down before the chord and up inside it.
        {"a quick Ctrl+A with z rolled over it, then x",
         {"keydown", "z", "keydown", "ctrl", "keydown", "a", "keyup", "a", "keyup", "z", "keyup", "ctrl", "sleep",
          "0.3", "type", "x"},
         "x"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(field.refill_to_end(rig)) << c.name;
        // Frames go on while xdotool types.
        EXPECT_TRUE(lt::draw_while_typing(rig, draw, lt::start_xdotool(c.keys))) << c.name;
        // Held-back presses come out one per frame.
        for (int i = 0; i < 40; ++i) rig.frame(draw);
        EXPECT_STREQ(field.text, c.left) << c.name;
    }

    // A key held past the desktop's repeat delay repeats at its rate: with
    // the delay set to 300 ms and 10 repeats a second, a 1.2 s hold deletes
    // the press and about nine repeats, far from what a frame-paced repeat
    // of 20 a second would take.
    lt::RunOutput rate =
        lt::run_program("/usr/bin/xset", {"r", "rate", "300", "10"}, {{"DISPLAY", x.display().c_str()}});
    ASSERT_EQ(rate.code, 0) << rate.err;
    ASSERT_TRUE(field.refill_to_end(rig));
    EXPECT_TRUE(lt::draw_while_typing(
        rig, draw, lt::start_xdotool({"keydown", "BackSpace", "sleep", "1.2", "keyup", "BackSpace"})));
    for (int i = 0; i < 40; ++i) rig.frame(draw);
    const int deleted = 26 - static_cast<int>(std::strlen(field.text));
    EXPECT_GE(deleted, 6) << field.text;
    EXPECT_LE(deleted, 13) << field.text;
}

// Ctrl+A typed while no frame is drawn, so the whole chord (Ctrl let go too)
// reaches the launcher before the frame that handles the A, also with a third
// key rolled over it: the field's text is still selected, and the next letter
// replaces it, typed a while later or in the same frame as the chord.
TEST_F(LauncherKeys, CtrlALetGoBeforeItsFrameSelectsAll) {
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start (scripts/install-deps.sh)";
    lt::GuiRig rig;
    lt::EnvVar driver("SDL_VIDEODRIVER", "x11"), display("DISPLAY", x.display().c_str());
    lt::EnvVar shown("TVQ_TEST_HIDDEN", nullptr);
    ASSERT_TRUE(rig.open(640, 360, "LauncherKeys chord"));

    Field field;
    auto draw = [&] { field.draw(); };
    // xdotool's keys, with frames drawn while it types or, without `drawing`,
    // only once it has ended.
    auto keys = [&](const std::vector<std::string>& args, bool drawing) {
        pid_t tool = lt::start_xdotool(args);
        if (tool <= 0) return false;
        bool ok = false;
        if (drawing) {
            ok = lt::draw_while_typing(rig, draw, tool);
        } else {
            // A generous deadline in 10 ms naps.
            int status = 0;
            bool ended = false;
            for (int step = 0; step < 20000 && !ended; ++step) {
                usleep(10000);
                ended = waitpid(tool, &status, WNOHANG) == tool;
            }
            if (!ended) {
                kill(tool, SIGKILL);
                waitpid(tool, &status, 0);
            }
            ok = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        // Held-back presses come out one per frame.
        for (int i = 0; i < 40; ++i) rig.frame(draw);
        return ok;
    };
    struct Case {
        const char* name;
        std::vector<std::string> before;  // typed with frames drawn
        std::vector<std::string> in_one_frame;
        std::vector<std::string> after;  // typed with frames drawn
    };
    const Case cases[] = {
        {"Ctrl down a frame early, the A and the Ctrl's release in one frame, x later",
         {"keydown", "ctrl"},
         {"keydown", "a", "keyup", "a", "keyup", "ctrl"},
         {"type", "x"}},
        {"the whole chord and x in one frame",
         {},
         {"keydown", "ctrl", "keydown", "a", "keyup", "a", "keyup", "ctrl", "type", "x"},
         {}},
        // A third key rolled over the chord: down before it, up between A's
        // press and Ctrl's release.
        {"z let go between A's press and release, all in one frame",
         {},
         {"keydown", "z", "keydown", "ctrl", "keydown", "a", "keyup", "z", "keyup", "a", "keyup", "ctrl"},
         {"type", "x"}},
        {"z let go between A's and Ctrl's releases, all in one frame",
         {},
         {"keydown", "z", "keydown", "ctrl", "keydown", "a", "keyup", "a", "keyup", "z", "keyup", "ctrl"},
         {"type", "x"}},
    };
    ASSERT_TRUE(lt::focus_rig_window(rig, draw, "LauncherKeys chord")) << "xdotool (scripts/install-deps.sh)";
    for (const Case& c : cases) {
        field.refill(rig);
        // The caret after the text, nothing selected.
        ASSERT_TRUE(keys({"key", "End"}, true)) << c.name;
        if (!c.before.empty()) {
            ASSERT_TRUE(keys(c.before, true)) << c.name;
        }
        ASSERT_TRUE(keys(c.in_one_frame, false)) << c.name;
        if (!c.after.empty()) {
            ASSERT_TRUE(keys(c.after, true)) << c.name;
        }
        EXPECT_STREQ(field.text, "x") << c.name;
    }
}

// Enter and keypad Enter press the focused PLAY of the real launcher, which
// then hands the content back to play (result 0); without a press the
// launcher closes by itself after its frame budget (result 1). The key is
// typed once the launcher has drawn its first frames: one typed before its
// dashboard is there finds no PLAY.
TEST_F(LauncherKeys, EnterPressesTheFocusedPlay) {
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start (scripts/install-deps.sh)";
    for (const char* key : {"Return", "KP_Enter"}) {
        lt::TempDir dir;
        // A cartridge image by its header: the fixture's launcher verifies no digest.
        std::string rom("NES\x1a\x01\x01\x00\x00", 8);
        rom.resize(16 + 16384 + 8192, '\0');
        lt::write_file(dir.file("game.nes"), rom);
        const std::string ready = dir.file("ready.png");
        lt::RunOutput out = lt::run_launcher_typing(
            KESTROVA_FIXTURE_HOST, {"--config", dir.file("config.ini"), "--content", dir.file("game.nes")},
            {{"TVQ_SMOKE_FRAMES", "3000"}}, x.display(), "Fixture - Launcher", "wait:10;shot:" + ready + ";wait:100000",
            ready, {{"key", key}});
        EXPECT_EQ(out.code, 0) << key << out.err;
        EXPECT_NE(out.out.find("result=0\n"), std::string::npos) << key << "\n" << out.out << out.err;
        EXPECT_NE(out.out.find("content=" + dir.file("game.nes") + "\n"), std::string::npos) << key << out.out;
    }
}

}  // namespace
