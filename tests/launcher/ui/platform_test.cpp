// The launcher window: first sizing on the usable desktop, the scale sources,
// a forced scale on a hidden window, and the desktop scale read from a real X
// server's resources.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>

#include "launcher/ui/kit/platform.h"
#include "tests/launcher/support/runner.h"
#include "tests/launcher/support/scratch.h"
#include "tests/support/x_server.h"

namespace {

TEST(LauncherPlatform, FirstSizeFitsTheUsableArea) {
    struct SizeCase {
        // lw and lh are the wanted logical size, uw and uh the usable area, w and h the expected
        // window. With usable false the area is ignored.
        int32_t lw, lh;
        bool usable;
        int32_t uw, uh;
        int32_t w, h;
    };
    // The room is the usable area less 64 each way, and the size shrinks to it with its
    // proportions kept. For 1024x768 the room is 960 x 704; 704 / 880 = 0.8, so 1100 becomes 880.
    // With 60 wide the room would be negative, and the logical size is returned as it is.
    const SizeCase cases[] = {
        {1100, 880, true, 1000, 700, 820, 636},    // room 936 x 636: 795 raised to 820
        {1100, 880, true, 1920, 1080, 1100, 880},  // fits
        {1100, 880, true, 800, 600, 670, 536},     // room 736 x 536: too narrow to raise, too low for 600
        {1100, 880, true, 1024, 768, 880, 704},    // the offscreen driver's desktop
        {1100, 880, false, 0, 0, 1100, 880},       // no usable area
        {1100, 880, true, 60, 500, 1100, 880},     // no room at all
        {0, 880, true, 1000, 700, 0, 880},         // no logical size
    };
    for (const SizeCase& c : cases) {
        LauncherWindowSize s = zui_first_window_size(c.lw, c.lh, c.usable, c.uw, c.uh);
        EXPECT_EQ(s.width, c.w) << c.uw << "x" << c.uh;
        EXPECT_EQ(s.height, c.h) << c.uw << "x" << c.uh;
    }
}

TEST(LauncherPlatform, ForcedValuesAreCheckedBeforeUse) {
    struct BoundsCase {
        const char* text;
        bool ok;
    };
    // Two positive numbers joined by "x" are needed; a missing, zero or negative side refuses the
    // whole text.
    for (const BoundsCase& c : {BoundsCase{"1000x700", true}, BoundsCase{"1000", false}, BoundsCase{"0x700", false},
                                BoundsCase{"1000x-1", false}, BoundsCase{"", false}, BoundsCase{"x", false}}) {
        int32_t w = 0, h = 0;
        EXPECT_EQ(zui_parse_usable_bounds(c.text, &w, &h), c.ok) << c.text;
    }
    struct ScaleCase {
        const char* text;
        float scale;  // 0: refused
    };
    // The edges: 1 is refused and 1.25 taken, 4 is taken and 4.5 refused. A value out of range is
    // rejected, not clamped.
    for (const ScaleCase& c : {ScaleCase{"4", 4.0f}, ScaleCase{"4.5", 0}, ScaleCase{"1", 0}, ScaleCase{"2", 2.0f},
                               ScaleCase{"1.25", 1.25f}, ScaleCase{"abc", 0}, ScaleCase{"", 0}}) {
        float s = 0.0f;
        EXPECT_EQ(zui_parse_forced_scale(c.text, &s), c.scale > 0.0f) << c.text;
        // After a refusal s is not compared, so callers should go by the return value.
        if (c.scale > 0.0f) {
            EXPECT_FLOAT_EQ(s, c.scale) << c.text;
        }
    }
}

TEST(LauncherPlatform, DesktopScaleSources) {
    struct DesktopCase {
        const char* driver;
        const char* xft_dpi;
        const char* gdk_scale;
        float scale;
        const char* label;
    };
    // Only x11 looks at the two settings, and Xft.dpi comes first as dpi / 96: 144 gives 1.5, 72
    // gives 0.75 raised to 1, 480 gives 5 held to 4. The raised 72 still counts as found, so
    // GDK_SCALE 3 is ignored. A dpi of 0 is unusable and passes on to GDK_SCALE, where 9 is held
    // to 4 and 0 falls to the default.
    const DesktopCase cases[] = {
        {nullptr, "144", "2", 1.0f, "no video driver"},
        {"offscreen", "144", "2", 1.0f, "offscreen"},
        {"wayland", nullptr, "2", 1.0f, "wayland"},
        {"x11", "144", nullptr, 1.5f, "Xft.dpi"},
        {"x11", "72", "3", 1.0f, "Xft.dpi"},
        {"x11", "480", nullptr, 4.0f, "Xft.dpi"},
        {"x11", nullptr, "3", 3.0f, "GDK_SCALE"},
        {"x11", "0", "2", 2.0f, "GDK_SCALE"},
        {"x11", nullptr, "9", 4.0f, "GDK_SCALE"},
        {"x11", nullptr, "0", 1.0f, "default"},
        {"x11", nullptr, nullptr, 1.0f, "default"},
    };
    for (const DesktopCase& c : cases) {
        // Starts null in each case, so a label left from the previous case cannot pass.
        const char* label = nullptr;
        EXPECT_FLOAT_EQ(zui_desktop_scale_from(c.driver, c.xft_dpi, c.gdk_scale, &label), c.scale)
            << (c.driver ? c.driver : "none");
        EXPECT_STREQ(label, c.label);
    }
}

TEST(LauncherPlatform, ForcedScaleHalvesTheLogicalSize) {
    struct ForceCase {
        const char* force;
        int32_t window_w;
        float ui_scale;
        int32_t logical_w;
        float coordinate_scale;
    };
    // Forced to 2, the 400 wide request opens 800 window units wide, and dividing by the scale
    // gives back a logical 400. The layout thus sees the same size in both cases.
    for (const ForceCase& c : {ForceCase{nullptr, 400, 1.0f, 400, 1.0f}, ForceCase{"2", 800, 2.0f, 400, 2.0f}}) {
        // Both variables must be in place before the platform opens, and they last for one case.
        lt::EnvVar force("TVQ_FORCE_SCALE", c.force);
        lt::EnvVar script("TVQ_SCRIPT", "quit");
        // Owning SDL makes the close below shut its video down as well, so the next case starts
        // from a fresh SDL.
        zui_platform_set_owns_sdl(true);
        LauncherPlatform p;
        // The checks below use p.window, so a failed open has to end the test here.
        ASSERT_TRUE(zui_platform_open(&p, "platform test", 400, 300));
        int w = 0, h = 0;
        SDL_GetWindowSize(p.window, &w, &h);
        EXPECT_EQ(w, c.window_w);
        EXPECT_EQ(p.drawable_width, c.window_w);
        EXPECT_FLOAT_EQ(p.ui_scale, c.ui_scale);
        EXPECT_EQ(p.width, c.logical_w);
        EXPECT_EQ(p.height, 300);
        EXPECT_FLOAT_EQ(p.coordinate_scale, c.coordinate_scale);
        EXPECT_TRUE(SDL_GetWindowFlags(p.window) & SDL_WINDOW_HIDDEN) << "a scripted test window stays hidden";
        EXPECT_FALSE(p.close_requested);
        zui_platform_close(&p);
        EXPECT_EQ(p.window, nullptr);
        EXPECT_EQ(p.gl, nullptr);
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "the launcher owned SDL";
    }
    // Closing null does nothing, and opening into null is refused instead of crashing.
    zui_platform_close(nullptr);
    EXPECT_FALSE(zui_platform_open(nullptr, "x", 1, 1));
}

TEST(LauncherPlatform, DesktopScaleFromTheXServer) {
    // -noreset: xrdb's resources survive until the launcher reads them.
    kt::TestXServer x(1280, 1024);
    // An empty display name means no server could be started, so the test is skipped, not failed.
    if (x.display().empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh)";
    lt::TempDir dir;
    struct XCase {
        const char* resources;  // null: none
        const char* gdk_scale;
        const char* line;
    };
    const XCase cases[] = {
        {"Xft.dpi: 144\n", nullptr, "[launcher] desktop scale 1.50 (Xft.dpi)"},
        {"Xft.dpi: 72\n", "3", "[launcher] desktop scale 1.00 (Xft.dpi)"},
        {nullptr, "3", "[launcher] desktop scale 3.00 (GDK_SCALE)"},
        {nullptr, "0", "[launcher] desktop scale 1.00 (default)"},
    };
    for (const XCase& c : cases) {
        std::vector<std::pair<std::string, const char*>> env = {{"DISPLAY", x.display().c_str()}};
        if (c.resources) {
            // -load replaces the server's resources and -nocpp reads the file without the C
            // preprocessor.
            lt::write_file(dir.file("res"), c.resources);
            lt::RunOutput xrdb = lt::run_program("/usr/bin/xrdb", {"-nocpp", "-load", dir.file("res")}, env);
            ASSERT_EQ(xrdb.code, 0) << xrdb.err;
        } else {
            // All cases share one server, so the Xft.dpi of the case before must be removed or it
            // would win over GDK_SCALE.
            lt::RunOutput xrdb = lt::run_program("/usr/bin/xrdb", {"-remove"}, env);
            ASSERT_EQ(xrdb.code, 0) << xrdb.err;
        }
        lt::ScriptRun run;
        // Names the driver outright, because under another one the launcher would report 1 without
        // reading the resources.
        env.push_back({"SDL_VIDEODRIVER", "x11"});
        env.push_back({"GDK_SCALE", c.gdk_scale});
        lt::RunOutput out = run.run(KESTROVA_FIXTURE_HOST, "quit", {"--test-backend"}, env);
        EXPECT_EQ(out.code, 0) << out.err;
        // Checks the whole chain from the server to the printed line: 144 / 96 prints as 1.50, and
        // the source in brackets shows which setting won.
        EXPECT_NE(out.out.find(c.line), std::string::npos) << out.out << out.err;
    }
}

}  // namespace
