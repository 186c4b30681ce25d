// The launcher's keyboard under an X server of the test's own, driven by
// xdotool as a player's keyboard would be: each press reaches a text field
// once (short presses, bursts, a quick Ctrl+A), a held key repeats only at the
// desktop's rate, and Enter or keypad Enter presses the focused PLAY. Keys are
// typed once the window has the keyboard (counted in the rig's frames) or the
// launcher has drawn its first frames; a launcher run whose keys the machine
// typed after its script went on is made again. The game page's keys reach
// the same regions and items after a round trip to Settings as on a fresh
// start.
#include <gtest/gtest.h>
#include <imgui.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/launcher_theme.h"
#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/support/png_probe.h"
#include "tests/launcher/support/runner.h"
#include "tests/launcher/support/scratch.h"
#include "tests/launcher/support/x_keys.h"
#include "tests/support/child_process.h"
#include "tests/support/x_server.h"

namespace {

constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz";

std::vector<std::string> repeated(std::vector<std::string> once, int times) {
    std::vector<std::string> all;
    for (int i = 0; i < times; ++i) all.insert(all.end(), once.begin(), once.end());
    return all;
}

// A cartridge image by its header: the fixture's launcher verifies no digest.
void write_blank_cartridge(const std::string& path) {
    std::string rom("NES\x1a\x01\x01\x00\x00", 8);
    rom.resize(16 + 16384 + 8192, '\0');
    lt::write_file(path, rom);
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

// Counts the presses of one key (the desktop's repeats included) as SDL takes
// them from the X server, before anything of the launcher's sees them.
struct PressCount {
    explicit PressCount(SDL_Scancode key) : key(key) { SDL_AddEventWatch(seen, this); }
    ~PressCount() { SDL_DelEventWatch(seen, this); }
    PressCount(const PressCount&) = delete;
    PressCount& operator=(const PressCount&) = delete;

    static int seen(void* self, SDL_Event* e) {
        auto* count = static_cast<PressCount*>(self);
        if (e->type == SDL_KEYDOWN && e->key.keysym.scancode == count->key) ++count->presses;
        return 0;
    }
    SDL_Scancode key;
    int presses = 0;
};

// Runs whose keys the machine typed too late for the launcher's script are
// made again, up to this many.
constexpr int kRuns = 5;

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

    // A key held past the desktop's repeat delay repeats at the desktop's
    // rate, each repeat reaching the field once, and never at a rate of
    // ImGui's own (20 a second, paced by the frames): with the delay set to
    // 300 ms and 10 repeats a second, a 1.2 s hold deletes as many letters as
    // the window was sent presses of the key, the press and the repeats,
    // counted as SDL takes them from the X server. A hold in which the machine
    // ran the server so late that it sent no repeat, or so many that the text
    // ran out, tells nothing and is held again.
    lt::RunOutput rate =
        lt::run_program("/usr/bin/xset", {"r", "rate", "300", "10"}, {{"DISPLAY", x.display().c_str()}});
    ASSERT_EQ(rate.code, 0) << rate.err;
    PressCount backspaces(SDL_SCANCODE_BACKSPACE);
    constexpr int kHolds = 10;
    constexpr int kLetters = 26;
    std::string holds;
    for (int hold = 0;; ++hold) {
        ASSERT_LT(hold, kHolds) << "no 1.2 s hold sent a repeat and fewer presses than the text's letters; sent:"
                                << holds;
        ASSERT_TRUE(field.refill_to_end(rig));
        backspaces.presses = 0;
        EXPECT_TRUE(lt::draw_while_typing(
            rig, draw, lt::start_xdotool({"keydown", "BackSpace", "sleep", "1.2", "keyup", "BackSpace"})));
        // Held-back presses come out one per frame: frames until none has
        // come for 40 of them.
        for (int frame = 0, quiet = 0; quiet < 40 && frame < 4000; ++frame) {
            const int before = backspaces.presses;
            rig.frame(draw);
            quiet = backspaces.presses == before ? quiet + 1 : 0;
        }
        const int sent = backspaces.presses;
        if (sent < 2 || sent >= kLetters) {
            holds += " " + std::to_string(sent);
            continue;
        }
        const int deleted = kLetters - static_cast<int>(std::strlen(field.text));
        EXPECT_EQ(deleted, sent) << field.text << ": the window was sent the press and " << sent - 1 << " repeats";
        break;
    }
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
            ok = kt::wait_exit_code(tool) == 0;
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
        std::string why;
        EXPECT_TRUE(lt::run_until_in_time(
            kRuns,
            [&](std::string* late) {
                lt::TempDir dir;
                write_blank_cartridge(dir.file("game.nes"));
                const std::string ready = dir.file("ready.png");
                lt::RunOutput out = lt::run_launcher_typing(
                    KESTROVA_FIXTURE_HOST, {"--config", dir.file("config.ini"), "--content", dir.file("game.nes")},
                    {{"TVQ_SMOKE_FRAMES", "3000"}}, x.display(), "Fixture - Launcher",
                    "wait:10;shot:" + ready + ";wait:100000", ready, {{"key", key}}, late);
                if (!late->empty()) return;
                EXPECT_EQ(out.code, 0) << key << out.err;
                EXPECT_NE(out.out.find("result=0\n"), std::string::npos) << key << "\n" << out.out << out.err;
                EXPECT_NE(out.out.find("content=" + dir.file("game.nes") + "\n"), std::string::npos) << key << out.out;
            },
            &why))
            << key << ": the machine typed every run's key too late:" << why;
    }
}

// Where the keyboard cursor's frame is in a shot of the launcher: the box
// around the theme's focus colour.
using CursorFrame = lt::PngBox;
CursorFrame cursor_frame(const std::string& shot) {
    const LauncherColour c = launcher_theme_for("nes").focus;
    return lt::png_colour_box(lt::png_load(shot), lt::png_colour_of(c.r, c.g, c.b), 40);
}

// Both screens draw their body in the same place: the game page's keys must
// not land where Settings had them. From a fresh start Up frames the game
// page's body; after going to Settings by the keys, into its body and out
// again, and back with < Back, Down frames it. From there the
// same keys must frame the same regions and items as on a fresh start: Enter
// the left column, Enter its panel, Enter the panel's first item (Browse For
// ROM), Down the next item.
TEST_F(LauncherKeys, AfterSettingsAndBackTheKeysReachThePageAsOnAFreshStart) {
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start (scripts/install-deps.sh)";
    using Steps = std::vector<std::vector<std::string>>;
    const Steps to_settings_and_in = {
        {"key", "Up"}, {"key", "Up"}, {"key", "Return"}, {"key", "Down"}, {"key", "Return"}};
    struct Way {
        const char* name;
        std::vector<Steps> to_the_body;  // each part played once the launcher shows the part before it done
    };
    const Way ways[] = {
        {"a fresh start", {{{"key", "Up"}}}},
        {"Settings and back by the keys",
         {to_settings_and_in,
          {{"key", "Escape"}, {"key", "Escape"}, {"key", "Up"}, {"key", "Return"}, {"key", "Down"}}}},
    };
    const char* const levels[] = {"the body", "the left column", "its panel", "Browse For ROM", "the next item"};
    const Steps keys_in = {{"key", "Return"}, {"key", "Return"}, {"key", "Return"}, {"key", "Down"}};
    constexpr int kLevels = 5;
    std::vector<std::vector<CursorFrame>> seen;
    for (const Way& way : ways) {
        std::string why;
        ASSERT_TRUE(lt::run_until_in_time(
            kRuns,
            [&](std::string* late) {
                lt::TempDir dir;
                write_blank_cartridge(dir.file("game.nes"));
                // A shot before each part of the way, then one at each level, each
                // far later than the keys before it: those are typed a few frames
                // apart, and a frame lasts 16 ms or more.
                std::string script = "wait:10";
                std::vector<lt::TypingPhase> phases;
                for (size_t i = 0; i < way.to_the_body.size(); ++i) {
                    phases.push_back({dir.file("part" + std::to_string(i) + ".png"), way.to_the_body[i]});
                    script += ";shot:" + phases.back().ready + ";wait:400";
                }
                std::vector<std::string> shots;
                for (int i = 0; i < kLevels; ++i) {
                    shots.push_back(dir.file("level" + std::to_string(i) + ".png"));
                    if (i < kLevels - 1) phases.push_back({shots.back(), {keys_in[i]}});
                    script += ";shot:" + shots.back() + ";wait:90";
                }
                script += ";quit";
                lt::RunOutput out = lt::run_launcher_typing(
                    KESTROVA_FIXTURE_HOST, {"--config", dir.file("config.ini"), "--content", dir.file("game.nes")},
                    {{"PATH", dir.path().c_str()}, {"TVQ_SMOKE_FRAMES", "100000"}}, x.display(), "Fixture - Launcher",
                    script, phases, late);
                if (!late->empty()) return;
                ASSERT_EQ(out.code, 0) << way.name << out.err;
                seen.emplace_back();
                for (int i = 0; i < kLevels; ++i) {
                    seen.back().push_back(cursor_frame(shots[i]));
                    EXPECT_GT(seen.back().back().pixels, 100) << way.name << ": nothing framed at " << levels[i];
                }
            },
            &why))
            << way.name << ": the machine typed every run's keys too late:" << why;
        if (HasFatalFailure()) return;
    }
    ASSERT_EQ(seen.size(), 2u);
    const std::vector<CursorFrame>& fresh = seen[0];
    // Each level lies inside the one before; the items are small.
    for (int i = 1; i < 4; ++i) {
        EXPECT_GE(fresh[i].y0, fresh[i - 1].y0 - 2) << levels[i];
        EXPECT_LE(fresh[i].y1, fresh[i - 1].y1 + 2) << levels[i];
        EXPECT_GE(fresh[i].x0, fresh[i - 1].x0 - 2) << levels[i];
        EXPECT_LE(fresh[i].x1, fresh[i - 1].x1 + 2) << levels[i];
    }
    EXPECT_LT(fresh[1].x1 - fresh[1].x0, fresh[0].x1 - fresh[0].x0 - 200) << "a column is narrower than the body";
    EXPECT_LT(fresh[3].y1 - fresh[3].y0, 60) << "an item";
    EXPECT_GT(fresh[4].y0, fresh[3].y1) << "the next item is below";
    for (size_t w = 1; w < seen.size(); ++w)
        for (int i = 0; i < kLevels; ++i) {
            const CursorFrame &a = fresh[i], &b = seen[w][i];
            EXPECT_TRUE(std::abs(a.x0 - b.x0) <= 2 && std::abs(a.y0 - b.y0) <= 2 && std::abs(a.x1 - b.x1) <= 2 &&
                        std::abs(a.y1 - b.y1) <= 2)
                << ways[w].name << ": " << levels[i] << " framed at " << b.x0 << "," << b.y0 << " " << b.x1 << ","
                << b.y1 << ", on a fresh start at " << a.x0 << "," << a.y0 << " " << a.x1 << "," << a.y1;
        }
}

}  // namespace
