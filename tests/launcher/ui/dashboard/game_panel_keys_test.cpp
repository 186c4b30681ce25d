// The Dashboard with the keys, under an X server of the test's own and driven
// by xdotool as a player would: a click inside the game panel leaves every
// button within the arrows' reach (PLAY starts the game), and Up from PLAY
// lands on one of the page's buttons, not on the page as one block.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "launcher/core/launcher_theme.h"
#include "tests/launcher/support/png_probe.h"
#include "tests/launcher/support/runner.h"
#include "tests/launcher/support/scratch.h"
#include "tests/support/x_server.h"

#if defined(KESTROVA_FIXTURE_HOST)

namespace {

constexpr char kTitle[] = "Fixture - Launcher";

// A cartridge image by its header: the fixture's launcher verifies no digest.
std::string cartridge_in(const lt::TempDir& dir) {
    std::string rom("NES\x1a\x01\x01\x00\x00", 8);
    rom.resize(16 + 16384 + 8192, '\0');
    lt::write_file(dir.file("game.nes"), rom);
    return dir.file("game.nes");
}

// xdotool's steps after it has found and focused the launcher's window.
std::vector<std::string> on_launcher(std::vector<std::string> steps) {
    std::vector<std::string> a = {"search",      "--sync", "--onlyvisible", "--name", kTitle,
                                  "windowfocus", "--sync", "sleep",         "1"};
    a.insert(a.end(), steps.begin(), steps.end());
    return a;
}

class GamePanelKeys : public testing::Test {
protected:
    kt::TestXServer x{1280, 1024};
    lt::TempDir dir, no_pickers;

    // The fixture host's launcher on the X server with its debug script, and
    // xdotool playing `steps` once the script's first shot, `ready`, shows
    // that the launcher draws its frames. Without PLAY or the script's end
    // the launcher closes by itself after its frame budget (result 1).
    lt::RunOutput run(const std::vector<std::string>& steps, const std::string& script, const std::string& ready) {
        std::remove(ready.c_str());
        std::thread tool([&] {
            // A generous deadline: the first frames build the fonts.
            for (int i = 0; i < 12000 && !lt::file_exists(ready); ++i) usleep(10000);
            lt::run_program("/usr/bin/xdotool", on_launcher(steps), {{"DISPLAY", x.display().c_str()}});
        });
        lt::RunOutput out =
            lt::run_program(KESTROVA_FIXTURE_HOST, {"--config", dir.file("config.ini"), "--content", cartridge_in(dir)},
                            {{"SDL_VIDEODRIVER", "x11"},
                             {"DISPLAY", x.display().c_str()},
                             {"PATH", no_pickers.path().c_str()},
                             {"TVQ_TEST_HIDDEN", nullptr},
                             {"TVQ_SCRIPT", script.c_str()},
                             {"TVQ_SMOKE_FRAMES", "3000"}});
        tool.join();
        return out;
    }
};

// Clicked inside the game panel (on the box art), the arrows still reach the
// footer's bottom row; Right there is PLAY, and Enter starts the game, also
// after Escape.
TEST_F(GamePanelKeys, AfterAClickInThePanelTheKeysReachPlay) {
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start (scripts/install-deps.sh)";
    // clang-format off
    const std::vector<std::string> click = {"mousemove", "--window", "%1", "224", "300", "click", "1", "sleep", "0.5"};
    // Down to the bottom row (the footer's), Right to its end: PLAY.
    const std::vector<std::string> to_play = {"key", "Down", "sleep", "0.3",
                                              "key", "Down", "sleep", "0.3",
                                              "key", "Down", "sleep", "0.3",
                                              "key", "Right", "sleep", "0.3",
                                              "key", "Return"};
    struct Case {
        const char* name;
        std::vector<std::string> before;  // after the click
    } cases[] = {
        {"the arrows", {}},
        {"Escape, then the arrows", {"key", "Escape", "sleep", "0.3"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<std::string> steps = click;
        steps.insert(steps.end(), c.before.begin(), c.before.end());
        steps.insert(steps.end(), to_play.begin(), to_play.end());
        const std::string ready = dir.file("ready.png");
        lt::RunOutput out = run(steps, "wait:10;shot:" + ready + ";wait:100000", ready);
        EXPECT_EQ(out.code, 0) << c.name << out.err;
        EXPECT_NE(out.out.find("result=0\n"), std::string::npos) << c.name << "\n" << out.out << out.err;
        EXPECT_NE(out.out.find("content=" + dir.file("game.nes") + "\n"), std::string::npos) << c.name << out.out;
    }
}

// From a fresh start PLAY has the keyboard cursor; after Up it frames one
// button-sized item between the header line and the footer.
TEST_F(GamePanelKeys, UpFromPlayLandsOnAButton) {
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start (scripts/install-deps.sh)";
    const lt::Rgb focus = [] {
        const LauncherColour c = launcher_theme_for("nes").focus;
        return lt::png_colour_of(c.r, c.g, c.b);
    }();
    // The cursor's frame: the focus colour's pixels, and the box around them.
    struct Frame {
        int pixels = 0, x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    };
    auto frame_of = [&](const lt::PngPicture& pic) {
        Frame f;
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x) {
                const lt::Rgb p = pic.at(x, y);
                if (std::abs(p.r - focus.r) > 40 || std::abs(p.g - focus.g) > 40 || std::abs(p.b - focus.b) > 40)
                    continue;
                ++f.pixels;
                f.x0 = std::min(f.x0, x), f.y0 = std::min(f.y0, y);
                f.x1 = std::max(f.x1, x), f.y1 = std::max(f.y1, y);
            }
        return f;
    };
    const std::string before = dir.file("before.png"), after = dir.file("after.png");
    // xdotool's Up follows the first shot; the second comes far later: a
    // frame lasts 16 ms or more.
    const std::string script = "wait:10;shot:" + before + ";wait:300;shot:" + after + ";quit";
    lt::RunOutput out = run({"key", "Up"}, script, before);
    ASSERT_EQ(out.code, 0) << out.err;
    const lt::PngPicture start = lt::png_load(before), moved = lt::png_load(after);
    ASSERT_TRUE(start.ok() && moved.ok()) << out.err;
    const Frame play = frame_of(start), up = frame_of(moved);
    ASSERT_GT(play.pixels, 100) << "PLAY has the cursor at the start";
    EXPECT_GT(play.y0, start.height - 120) << "in the footer";
    ASSERT_GT(up.pixels, 100) << "a cursor after Up";
    EXPECT_LT(up.y1, play.y0) << "above PLAY";
    EXPECT_GT(up.y0, 100) << "below the header line, not its Settings button";
    EXPECT_LT(up.y1 - up.y0, 80) << "one button high, not the page";
    EXPECT_LT(up.x1 - up.x0, 700) << "one button wide, not the page";
}

}  // namespace

#endif
