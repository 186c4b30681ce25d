// The setup wizard on screen over the stub jobs: screenshots of the hidden
// offscreen window show the "First-run setup" window centred at its width
// (wider with the built-in browser inside), the "Setup progress" window with
// its bar half filled while a gated disc prepare waits, and the job's outcome
// in the theme's good or warning colour; then the remembered selection that
// Continue writes and a later run reads back, and Quit writing nothing.
#include <gtest/gtest.h>

#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "launcher/core/content.h"
#include "launcher/core/selection.h"
#include "launcher/ui/pickers/file_browser.h"
#include "launcher/ui/pickers/picker_requests.h"
#include "tests/launcher/support/png_probe.h"
#include "tests/launcher/ui/setup/setup_wizard_rig.h"

namespace {

using lt::g_buttons;
using lt::has;
using lt::Wizard;

// The window is larger than every dialog measured here, so backdrop stays visible on both sides:
// (1100 - 640) / 2 = 230 columns beside the plain wizard and 190 beside the 720-wide one. The
// border search needs those columns, and the middle row, 440, has to cross a centred dialog.
constexpr int kWidth = 1100, kHeight = 880;

// The wizard in its own covering window, the same every frame so the popup keeps its id.
lt::PngPicture shot(Wizard& w) {
    // Clears any action still set in the model, so that a pending close or restart cannot affect
    // the frames drawn for the picture.
    w.m().action = LAUNCHER_ACTION_NONE;
    return w.rig.shot([&w] { w.draw_frame(); }, 3, false);
}

// One channel is enough to count as different, and a gap equal to the tolerance still counts as
// the same: with 12, values 40 and 52 match but 40 and 53 do not.
bool differs(const lt::Rgb& a, const lt::Rgb& b, int tol) {
    return std::abs(a.r - b.r) > tol || std::abs(a.g - b.g) > tol || std::abs(a.b - b.b) > tol;
}

// The outermost columns on row y that differ from the backdrop at the row's
// start: the window's border columns.
void border_columns(const lt::PngPicture& pic, int y, int* left, int* right) {
    // Column 2 must lie outside the dialog, since its colour stands for the backdrop of the whole
    // row.
    lt::Rgb back = pic.at(2, y);
    *left = -1, *right = -1;
    // The first differing column fixes the left border and each later one moves the right, so gaps
    // inside the dialog do not matter. On a plain row both stay -1, which gives a width of 1 and
    // fails the caller's check.
    for (int x = 0; x < pic.width; ++x)
        if (differs(pic.at(x, y), back, 12)) {
            if (*left < 0) *left = x;
            *right = x;
        }
}

// Pixels close to a colour inside a rectangle.
int count_colour(const lt::PngPicture& pic, int x0, int y0, int x1, int y1, const LauncherColour& c) {
    lt::Rgb want = lt::png_colour_of(c.r, c.g, c.b);
    // The rectangle excludes x1 and y1, so a picture's full height can be passed as y1 without
    // reading past the last row.
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (!differs(pic.at(x, y), want, 24)) ++n;
    return n;
}

TEST(WizardShots, FirstRunSetupCentredAt640AndWiderWithTheBrowserInside) {
    for (bool browser : {false, true}) {
        SCOPED_TRACE(browser);
        Wizard w;
        ASSERT_TRUE(w.open("Super Nintendo", false, nullptr, kWidth, kHeight));
        if (browser) {
            // The variable has to be set while run_file_picker runs; the check on
            // builtin_picker.open then proves that the request went to the built-in browser.
            lt::EnvVar forced("ZINDEL_UI_BUILTIN_FILE_PICKER", "1");
            FilePickerRequest req;
            req.title = "Select disc";
            req.start_path = w.home.path();
            req.in_wizard = true;
            // The browser is only drawn, no file is picked, so the completion has nothing to do.
            req.on_done = [](const char*) {};
            run_file_picker(&w.m(), req);
            ASSERT_TRUE(builtin_picker.open);
        }
        lt::PngPicture pic = shot(w);
        ASSERT_TRUE(pic.ok());
        ASSERT_EQ(pic.width, kWidth);
        // Expected left borders are (1100 - 640) / 2 = 230 without the browser and (1100 - 720) /
        // 2 = 190 with it, each within 2 pixels.
        int width = browser ? 720 : 640;
        int left = 0, right = 0;
        border_columns(pic, kHeight / 2, &left, &right);
        EXPECT_NEAR(right - left + 1, width, 2);
        EXPECT_NEAR(left, (kWidth - width) / 2, 2);
        if (browser) {
            std::string text = w.text();
            EXPECT_TRUE(has(text, "Built-in browser (no desktop file-picker service required)")) << text;
        }
    }
}

// The bar's filled part: the longest run of the fill colour on any row.
int longest_fill(const lt::PngPicture& pic, const lt::Rgb& fill, int* at_x) {
    int best = 0;
    for (int y = 0; y < pic.height; ++y) {
        int run = 0;
        // The loop takes one step past the last column to close a run that touches the right edge.
        // A run over columns 1050 to 1099 ends at x = 1100 with length 50 and start 1050.
        for (int x = 0; x <= pic.width; ++x) {
            if (x < pic.width && !differs(pic.at(x, y), fill, 10)) {
                ++run;
            } else {
                // Only a strictly longer run replaces the best, so the topmost of equal rows wins.
                // Without any match at_x keeps the caller's value.
                if (run > best) best = run, *at_x = x - run;
                run = 0;
            }
        }
    }
    return best;
}

TEST(WizardShots, GatedDiscPrepareShowsHalfFilledProgressThenItsOutcome) {
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        Wizard w;
        ASSERT_TRUE(w.open("Super Nintendo", false, nullptr, kWidth, kHeight));
        // The gate holds the job at its reported step, so the half-filled bar can be photographed
        // without racing the worker.
        JobCallbackStub::gated = "discp";
        JobCallbackStub::steps = {{"Converting track 1", 0.5f}};
        JobCallbackStub::result = ok ? 1 : 0;
        JobCallbackStub::error = ok ? "" : "Track 2 is missing.";
        // This picture is the baseline for the colour counts, so it has to be taken before the job
        // starts.
        lt::PngPicture before = shot(w);
        std::string disc = w.home.file("game.cue");
        lt::write_file(disc, "FILE \"game.bin\" BINARY\n");
        zui_start_disc_prepare(&w.m(), disc.c_str());
        ASSERT_EQ(w.m().busy, 1);
        // Without this wait the picture could be taken before the 0.5 step was reported.
        JobCallbackStub::wait_reached(1);
        lt::PngPicture pic = shot(w);
        ASSERT_TRUE(pic.ok());
        std::string text = w.rig.logged([&] { draw_setup_wizard_modal(&w.m(), w.theme); });
        EXPECT_TRUE(has(text, "Setup progress")) << text;
        EXPECT_TRUE(has(text, "Converting track 1")) << text;

        int left = 0, right = 0;
        border_columns(pic, kHeight / 2, &left, &right);
        EXPECT_NEAR(right - left + 1, 480, 2);
        EXPECT_NEAR(left, (kWidth - 480) / 2, 2);
        ImVec4 c = GImGui->Style.Colors[ImGuiCol_PlotHistogram];
        int fill_x = 0;
        int filled = longest_fill(pic, lt::png_colour_of(c.x, c.y, c.z), &fill_x);
        // The bar spans the 480-pixel window less the padding on both sides: a padding of 20 would
        // give 440, of which 220 are filled.
        float bar = 480.0f - 2.0f * GImGui->Style.WindowPadding.x;
        EXPECT_NEAR(filled, bar * 0.5f, 2.0f);
        EXPECT_NEAR(fill_x, left + GImGui->Style.WindowPadding.x, 2.0f);

        // The gate must open first, because waiting for a job that is still held would not return.
        JobCallbackStub::release_all();
        zui_job_wait(&w.m());
        lt::PngPicture after = shot(w);
        ASSERT_TRUE(before.ok() && after.ok());
        text = w.text();
        int x0 = (kWidth - 640) / 2, x1 = x0 + 640;
        if (ok) {
            EXPECT_TRUE(has(text, "Disc ready.")) << text;
            // The page may already use this colour elsewhere, so the outcome text has to add more
            // than 20 matching pixels to the earlier count.
            EXPECT_GT(count_colour(after, x0, 0, x1, kHeight, w.theme.ok),
                      count_colour(before, x0, 0, x1, kHeight, w.theme.ok) + 20);
        } else {
            EXPECT_TRUE(has(text, "Track 2 is missing.")) << text;
            EXPECT_TRUE(has(text, "1. disc image")) << text;
            EXPECT_GT(count_colour(after, x0, 0, x1, kHeight, w.theme.warn),
                      count_colour(before, x0, 0, x1, kHeight, w.theme.warn) + 20);
        }
    }
}

// ---- Remembered selection -----------------------------------------------------

std::string line_of(const std::string& path) {
    // Trailing line ends are dropped, so a path compares equal with or without them, while a
    // second line in the file would still make the comparison fail.
    std::string s = lt::read_file(path);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

TEST(WizardRoundTrip, ContinueRemembersTheChoicesAndTheNextRunReadsThemBack) {
    Wizard w;
    ASSERT_TRUE(
        w.open("Game Boy Advance", true, [](ZindelLauncherCGameDesc& d) { d.disc_prepare_progress = nullptr; }));
    std::string rom = w.home.file("game.gba"), bios = w.home.file("gba_bios.bin");
    lt::write_file(rom, std::string(4096, 'r'));
    lt::write_file(bios, std::string(16384, 'b'));
    w.select_content(rom.c_str(), "4 KB");
    std::snprintf(w.m().settings.bios_path, sizeof w.m().settings.bios_path, "%s", bios.c_str());
    // The path was written straight into the model, so the result of the BIOS check is set by hand
    // too; otherwise Continue stays greyed.
    w.m().bios_usable = 1;
    w.text();
    w.click("continue");
    EXPECT_EQ(w.m().setup_required, 0);
    EXPECT_EQ(line_of(w.home.file("rom.cfg")), rom);
    EXPECT_EQ(line_of(w.home.file("bios.cfg")), bios);
    // The chosen content is remembered under both names, so disc.cfg holds the same path as
    // rom.cfg.
    EXPECT_EQ(line_of(w.home.file("disc.cfg")), rom);
    // The next run finds them.
    char back[ZUI_CFG_LINE_SIZE];
    ASSERT_EQ(zui_resolve_remembered("rom.cfg", back), 1);
    EXPECT_EQ(std::string(back), rom);
    ASSERT_EQ(zui_resolve_remembered("bios.cfg", back), 1);
    EXPECT_EQ(std::string(back), bios);
    // The wizard is gone for good.
    EXPECT_EQ(lt::blank(w.text()), "");
}

TEST(WizardRoundTrip, QuitOnAnyPageSetsCloseAndLeavesTheFilesAsTheyWere) {
    // With needs_toolchain set, the step flag chooses between the toolchain page and the main page
    // with Back; without it the main page shows at once.
    struct Case {
        const char* page;
        int toolchain_step_done;
        bool needs_toolchain;
    } cases[] = {{"toolchain page", 0, true}, {"main page with Back", 1, true}, {"main page", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        Wizard w;
        bool tc = c.needs_toolchain;
        ASSERT_TRUE(w.open("Game Boy Advance", true, [tc](ZindelLauncherCGameDesc& d) { d.toolchain_needed = tc; }));
        // Known contents are written first, so that any write by Quit shows up as a difference.
        for (const char* n : {"rom.cfg", "bios.cfg", "disc.cfg"})
            lt::write_file(w.home.file(n), "/kept/" + std::string(n) + "\n");
        std::string rom = w.home.file("game.gba");
        lt::write_file(rom, std::string(4096, 'r'));
        // A selection is made so that there is something Quit could wrongly save.
        w.select_content(rom.c_str(), "4 KB");
        w.m().toolchain_step_done = c.toolchain_step_done;
        w.text();
        w.click("Quit");
        EXPECT_EQ(w.m().action, LAUNCHER_ACTION_CLOSE);
        EXPECT_EQ(w.m().setup_required, 1);
        // The raw contents are compared, line end included, so even a rewrite of the same path in
        // another form would fail.
        for (const char* n : {"rom.cfg", "bios.cfg", "disc.cfg"})
            EXPECT_EQ(lt::read_file(w.home.file(n)), "/kept/" + std::string(n) + "\n") << n;
    }
}

}  // namespace
