// The Dashboard with the keys, under an X server of the test's own and driven
// by xdotool as a player would. The page's regions are plain child regions of
// the UI library: a click inside the game panel puts the keys inside it,
// Escape leaves one region at a time, and from the window's own level the
// arrows reach PLAY (which starts the game); Up from PLAY frames the page's
// region as one block, and Enter goes into it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "launcher/core/launcher_theme.h"
#include "tests/launcher/support/png_probe.h"
#include "tests/launcher/support/runner.h"
#include "tests/launcher/support/scratch.h"
#include "tests/launcher/support/x_keys.h"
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

class GamePanelKeys : public testing::Test {
protected:
    kt::TestXServer x{1280, 1024};
    lt::TempDir dir, no_pickers;

    // The fixture host's launcher on the X server with its debug script, and
    // xdotool playing each phase's steps once the script's shot named by the
    // phase shows that the launcher draws its frames (and that the earlier
    // steps had the script's frames to take effect). Without PLAY or the
    // script's end the launcher closes by itself after its frame budget
    // (result 1). A run whose keys the machine typed after the script went on
    // is made again from a fresh start (its own config folder and cartridge,
    // `content`); the shots stay in `dir`.
    lt::RunOutput run(const std::vector<lt::TypingPhase>& phases, const std::string& script) {
        lt::RunOutput out;
        std::string why;
        std::unique_ptr<lt::TempDir> fresh;
        const bool in_time = lt::run_until_in_time(
            5,
            [&](std::string* late) {
                fresh = std::make_unique<lt::TempDir>();
                content = cartridge_in(*fresh);
                out = lt::run_launcher_typing(KESTROVA_FIXTURE_HOST,
                                              {"--config", fresh->file("config.ini"), "--content", content},
                                              {{"PATH", no_pickers.path().c_str()}, {"TVQ_SMOKE_FRAMES", "3000"}},
                                              x.display(), kTitle, script, phases, late);
            },
            &why);
        if (!in_time) ADD_FAILURE() << "the machine typed every run's keys too late:" << why;
        return out;
    }
    std::string content;
};

// Clicked inside the game panel (on the box art), the keys stay inside the
// panel. Escape leaves it for the left column, the column for the page's body
// and the body for the window, where Down reaches the footer's bottom row and
// Right its end: PLAY, and Enter starts the game.
TEST_F(GamePanelKeys, AfterAClickInThePanelEscapeAndTheArrowsReachPlay) {
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start (scripts/install-deps.sh)";
    const std::string ready = dir.file("ready.png");
    lt::RunOutput out = run({{ready,
                              {{"mousemove", "--window", "%1", "224", "300", "click", "1"},
                               {"key", "Escape"},
                               {"key", "Escape"},
                               {"key", "Escape"},
                               {"key", "Down"},
                               {"key", "Right"},
                               {"key", "Right"},
                               {"key", "Return"}}}},
                            "wait:10;shot:" + ready + ";wait:100000");
    EXPECT_EQ(out.code, 0) << out.err;
    EXPECT_NE(out.out.find("result=0\n"), std::string::npos) << out.out << out.err;
    EXPECT_NE(out.out.find("content=" + content + "\n"), std::string::npos) << out.out;
}

// From a fresh start PLAY has the keyboard cursor. Up frames the page's body
// above it as one block, between the header line and the footer, and Enter
// goes into that block: the cursor then frames something inside it.
TEST_F(GamePanelKeys, UpFromPlayFramesThePageAndEnterGoesIntoIt) {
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
    const std::string before = dir.file("before.png"), after = dir.file("after.png"), inside = dir.file("inside.png");
    // Up follows the first shot and Enter the second; each next shot comes far
    // later: a frame lasts 16 ms or more.
    const std::string script =
        "wait:10;shot:" + before + ";wait:300;shot:" + after + ";wait:300;shot:" + inside + ";quit";
    lt::RunOutput out = run({{before, {{"key", "Up"}}}, {after, {{"key", "Return"}}}}, script);
    ASSERT_EQ(out.code, 0) << out.err;
    const lt::PngPicture start = lt::png_load(before), moved = lt::png_load(after), entered = lt::png_load(inside);
    ASSERT_TRUE(start.ok() && moved.ok() && entered.ok()) << out.err;
    const Frame play = frame_of(start), up = frame_of(moved), in = frame_of(entered);
    ASSERT_GT(play.pixels, 100) << "PLAY has the cursor at the start";
    EXPECT_GT(play.y0, start.height - 120) << "in the footer";
    ASSERT_GT(up.pixels, 100) << "a cursor after Up";
    EXPECT_LT(up.y1, play.y0) << "above PLAY";
    EXPECT_GT(up.y0, 60) << "below the header line, not its Settings button";
    EXPECT_GT(up.y1 - up.y0, 300) << "the page as one block";
    EXPECT_GT(up.x1 - up.x0, 700) << "the page as one block";
    ASSERT_GT(in.pixels, 100) << "a cursor after Enter";
    EXPECT_GE(in.y0, up.y0);
    EXPECT_LE(in.y1, up.y1);
    EXPECT_GE(in.x0, up.x0);
    EXPECT_LE(in.x1, up.x1);
    EXPECT_LT((in.x1 - in.x0) * (in.y1 - in.y0), (up.x1 - up.x0) * (up.y1 - up.y0)) << "inside the block";
}

}  // namespace

#endif
