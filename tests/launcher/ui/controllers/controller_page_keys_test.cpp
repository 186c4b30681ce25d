// The controller page reached from the game page's Configure, by the keys and
// by a click, then driven by the keys (sent by the launcher's debug script
// through its event queue): the keys go into the page's body, not to PLAY.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/core/launcher_theme.h"
#include "tests/launcher/support/png_probe.h"
#include "tests/launcher/support/runner.h"
#include "tests/launcher/support/scratch.h"

#if defined(KESTROVA_FIXTURE_HOST)

namespace {

// Where the keyboard cursor's frame is in a shot of the launcher: the box
// around the theme's focus colour.
struct NavFrame : lt::PngBox {
    bool inside(const NavFrame& outer) const {
        return x0 >= outer.x0 - 2 && y0 >= outer.y0 - 2 && x1 <= outer.x1 + 2 && y1 <= outer.y1 + 2;
    }
    bool holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    std::string text() const {
        return pixels
                   ? std::to_string(x0) + "," + std::to_string(y0) + " " + std::to_string(x1) + "," + std::to_string(y1)
                   : "nothing";
    }
};

NavFrame nav_frame(const lt::PngPicture& pic) {
    const LauncherColour c = launcher_theme_for("nes").focus;
    return NavFrame{lt::png_colour_box(pic, lt::png_colour_of(c.r, c.g, c.b), 40)};
}

// A cartridge image by its header: the fixture's launcher verifies no digest.
void write_blank_cartridge(const std::string& path) {
    std::string rom("NES\x1a\x01\x01\x00\x00", 8);
    rom.resize(16 + 16384 + 8192, '\0');
    lt::write_file(path, rom);
}

// The game page's Configure of player 1 (the fixture host's window).
constexpr int kConfigureX = 606, kConfigureY = 349;

// Configure pressed with Enter after the keys took the cursor to it (from
// PLAY: Up to the page, into it, to its right column, into that column and
// its player card, to the input source, Down to Configure), Configure
// clicked, and clicked again after the page was left by < Back with the
// cursor in it. Once the page is open: Down, Enter and Down again. The cursor
// must not go back to PLAY: nothing is framed when the page opens (as on the
// Settings page), Down frames the page's first region, Enter the first item
// in it and Down the next item, below it; every way alike.
TEST(ControllerPageKeys, TheKeysGoIntoThePageOpenedByKeysOrByAClick) {
    struct Way {
        const char* name;
        std::vector<std::string> before;  // steps before the one that opens the page
        bool on_configure;                // the steps put the cursor on Configure
        std::string open;
    };
    const std::string configure = "click:" + std::to_string(kConfigureX) + "," + std::to_string(kConfigureY);
    const Way ways[] = {
        {"the keys",
         {"key:Up", "key:Return", "key:Right", "key:Return", "key:Return", "key:Return", "key:Down"},
         true,
         "key:Return"},
        {"a click", {}, false, configure},
        // The page was left with the cursor on its second item (< Back).
        {"a second visit", {configure, "key:Down", "key:Return", "key:Down", "click:1020,47"}, false, configure},
    };
    const char* const steps[] = {"opened", "Down", "Enter", "Down again"};
    const char* const keys[] = {"key:Down", "key:Return", "key:Down"};
    std::vector<std::vector<NavFrame>> seen;
    // Each way on its own: a way that fails leaves the other to be tried.
    auto drive = [&](const Way& way) {
        SCOPED_TRACE(way.name);
        lt::ScriptRun run;
        write_blank_cartridge(run.dir().file("game.nes"));
        std::string script = "wait:10";
        for (const std::string& step : way.before) script += ";" + step + ";wait:5";
        const std::string on_configure = run.dir().file("configure.png");
        if (way.on_configure) script += ";shot:" + on_configure;
        script += ";" + way.open + ";wait:5";
        std::vector<std::string> shots;
        for (int i = 0; i < 4; ++i) {
            shots.push_back(run.dir().file("step" + std::to_string(i) + ".png"));
            script += ";shot:" + shots.back();
            if (i < 3) script += std::string(";") + keys[i] + ";wait:5";
        }
        script += ";quit";
        const lt::RunOutput out = run.run(KESTROVA_FIXTURE_HOST, script, {"--content", run.dir().file("game.nes")},
                                          {{"PATH", run.dir().path().c_str()}});
        ASSERT_EQ(out.code, 0) << out.err;
        // The page was closed by the script, not left by PLAY.
        EXPECT_EQ(out.out.find("result=0\n"), std::string::npos) << out.out;
        if (way.on_configure) {
            const lt::PngPicture pic = lt::png_load(on_configure);
            ASSERT_TRUE(pic.ok()) << out.err;
            const NavFrame configure = nav_frame(pic);
            ASSERT_TRUE(configure.holds(kConfigureX, kConfigureY)) << "the keys framed " << configure.text();
            EXPECT_LT(configure.y1 - configure.y0, 60) << "Configure, one item";
        }
        seen.emplace_back();
        for (int i = 0; i < 4; ++i) {
            const lt::PngPicture pic = lt::png_load(shots[i]);
            ASSERT_TRUE(pic.ok()) << shots[i] << out.err;
            seen.back().push_back(nav_frame(pic));
        }
        const std::vector<NavFrame>& f = seen.back();
        const int footer = lt::png_load(shots[0]).height - 120;  // PLAY lies below this
        EXPECT_LT(f[0].pixels, 50) << steps[0] << ": framed " << f[0].text();
        for (int i = 1; i < 4; ++i) {
            SCOPED_TRACE(steps[i]);
            ASSERT_GT(f[i].pixels, 100) << "nothing framed";
            EXPECT_LT(f[i].y1, footer) << "PLAY framed at " << f[i].text();
            EXPECT_GT(f[i].y0, 100) << "not in the page's body: " << f[i].text();
        }
        EXPECT_GT(f[1].x1 - f[1].x0, 700) << "a region of the page, as wide as it: " << f[1].text();
        EXPECT_TRUE(f[2].inside(f[1])) << f[2].text() << " in " << f[1].text();
        EXPECT_LT(f[2].y1 - f[2].y0, 60) << "one item: " << f[2].text();
        EXPECT_TRUE(f[3].inside(f[1])) << f[3].text() << " in " << f[1].text();
        EXPECT_GT(f[3].y0, f[2].y1 - 2) << "the next item is below";
    };
    for (const Way& way : ways) drive(way);
    ASSERT_EQ(seen.size(), 3u);
    for (int w = 1; w < 3; ++w)
        for (int i = 1; i < 4; ++i) {
            const NavFrame &a = seen[0][i], &b = seen[w][i];
            EXPECT_TRUE(std::abs(a.x0 - b.x0) <= 2 && std::abs(a.y0 - b.y0) <= 2 && std::abs(a.x1 - b.x1) <= 2 &&
                        std::abs(a.y1 - b.y1) <= 2)
                << steps[i] << ": after " << ways[w].name << " " << b.text() << ", after the keys " << a.text();
        }
}

}  // namespace

#endif
