// Screenshots of the SAVES section and the Memory Card Manager on a hidden
// launcher window, checked by colour: the slot grid stacks or sits side by
// side with the width, each slot's block strip shows its used blocks in the
// theme's colour 7, the manager's block maps show used blocks in green, and
// this game's battery-save row is there with its buttons.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/core/console_profiles.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/mods/card_manager.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/mods/card_pane.h"
#include "tests/launcher/mods/test_card_service.h"
#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/support/png_probe.h"
#include "tests/support/scratch_dir.h"

namespace {

lt::Rgb rgb(const LauncherColour& c) { return lt::png_colour_of(c.r, c.g, c.b); }

lt::PngPicture shot_of(lt::GuiRig& rig, const LauncherTheme& theme, const std::function<void()>& draw) {
    rig.clear = theme.bg;
    return rig.shot(draw);
}

// Horizontal runs of `colour` min_len..max_len pixels long on row y: their start columns.
std::vector<int> runs_on_row(const lt::PngPicture& pic, int y, lt::Rgb colour, int min_len, int max_len = 1 << 20) {
    std::vector<int> starts;
    int run = 0;
    for (int x = 0; x <= pic.width; ++x) {
        bool on = x < pic.width && lt::png_region_share(pic, x, y, 1, 1, colour, 12) > 0.5;
        if (on) {
            ++run;
        } else {
            if (run >= min_len && run <= max_len) starts.push_back(x - run);
            run = 0;
        }
    }
    return starts;
}

// Rows whose runs of `colour` are the block strip of a slot: `cells` runs.
struct StripRow {
    int y;
    std::vector<int> starts;
};
std::vector<StripRow> strip_rows(const lt::PngPicture& pic, lt::Rgb colour) {
    std::vector<StripRow> rows;
    for (int y = 0; y < pic.height; ++y) {
        std::vector<int> s = runs_on_row(pic, y, colour, 10);
        if (!s.empty()) rows.push_back({y, s});
    }
    return rows;
}

TEST(CardsShot, SlotGridStackedOrSideBySideWithTheStrips) {
    const LauncherTheme t = launcher_theme_for("psx");
    const lt::Rgb used = rgb(launcher_theme_colour(t, 7));
    struct Case {
        int width;
        bool side_by_side;
    } cases[] = {{500, false}, {920, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        lt::GuiRig rig;
        ASSERT_TRUE(rig.open(c.width, 700));
        LauncherModel& m = rig.model();
        LauncherConsoleProfile profile{};
        profile.card_slots = 2;
        m.profile = &profile;
        m.card_service = nullptr;
        m.settings.memory_card_enabled[0] = m.settings.memory_card_enabled[1] = 1;
        lt::PngPicture pic = shot_of(rig, t, [&] { section_draw_save(&m, t); });
        ASSERT_TRUE(pic.ok());
        // Slot 0 shows mask 37 (blocks 0, 2 and 5 used), slot 1 mask 9 (0 and 3).
        std::vector<StripRow> rows = strip_rows(pic, used);
        ASSERT_FALSE(rows.empty());
        bool three = false, two = false, five = false;
        int y3 = -1, y2 = -1, x3 = -1, x2 = -1;
        for (const StripRow& r : rows) {
            if (r.starts.size() == 3 && y3 < 0) y3 = r.y, x3 = r.starts[0], three = true;
            if (r.starts.size() == 2 && y2 < 0) y2 = r.y, x2 = r.starts[0], two = true;
            if (r.starts.size() == 5) five = true;
        }
        if (c.side_by_side) {
            EXPECT_TRUE(five) << "both strips on one row: 3 + 2 used cells";
        } else {
            ASSERT_TRUE(three && two) << "a strip of three and one of two used cells";
            EXPECT_GT(y2, y3 + 40) << "slot 2 stacked under slot 1";
            EXPECT_EQ(x2, x3) << "both strips start in the same column";
            EXPECT_FALSE(five);
        }
        // Three used cells of slot 0 are spaced by whole cells: 0, 2 and 5.
        for (const StripRow& r : rows) {
            if (r.starts.size() < 3) continue;
            int pitch = (r.starts[1] - r.starts[0]) / 2;
            EXPECT_NEAR(r.starts[2] - r.starts[0], 5 * pitch, 2);
            break;
        }
    }
}

TEST(CardsShot, ManagerBlockMapsShowUsedBlocks) {
    const LauncherTheme t = launcher_theme_for("psx");
    TestCardService svc;  // three blocks used on card 1, one on card 2
    svc.files["/cards/one.mcd"] = {{"KESTROVA SAVE", 3, 0}};
    svc.files["/cards/two.mcd"] = {{"OTHER SAVE", 1, 0}};
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(1280, 800));
    LauncherModel& m = rig.model();
    m.card_service = &svc.ops;
    card_manager_reset();
    ASSERT_TRUE(card_manager_open(&m, "/cards/one.mcd", "/cards/two.mcd"));
    lt::PngPicture pic = shot_of(rig, t, [&] { card_manager_draw(&m); });
    card_manager_reset();
    ASSERT_TRUE(pic.ok());
    const lt::Rgb green{60, 160, 130};
    // Each map is a row of 15 cells as wide as the pane allows (at most 22
    // pixels, 3 apart); the panes sit side by side, so both maps cross the
    // same screen rows. The cells' middle row is read, below the rounded corners.
    int top = -1;
    for (int y = 0; y < pic.height && top < 0; ++y)
        if (!runs_on_row(pic, y, green, 8, 24).empty()) top = y;
    ASSERT_GE(top, 0) << "no used block drawn";
    std::vector<int> g = runs_on_row(pic, top + 10, green, 18, 24);
    ASSERT_EQ(g.size(), 4u) << "three used blocks on card 1 and one on card 2";
    EXPECT_EQ(g[1] - g[0], 25) << "blocks 1 to 3 side by side, 22 pixels and a 3-pixel gap";
    EXPECT_EQ(g[2] - g[1], 25);
    EXPECT_GT(g[3] - g[2], 15 * 25) << "card 2's block 1 in the other pane";
}

// Pixels of `colour` and the box around them.
struct Patch {
    int count = 0;
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
};
Patch patch_of(const lt::PngPicture& pic, lt::Rgb colour) {
    Patch p;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            lt::Rgb c = pic.at(x, y);
            if (std::abs(c.r - colour.r) > 6 || std::abs(c.g - colour.g) > 6 || std::abs(c.b - colour.b) > 6) continue;
            ++p.count;
            p.x0 = std::min(p.x0, x), p.y0 = std::min(p.y0, y), p.x1 = std::max(p.x1, x), p.y1 = std::max(p.y1, y);
        }
    return p;
}

// A save whose icon has two frames of different colours: at 0.1 s the pane
// shows the first, at 0.4 s the second, each as a 32 x 32 square in the
// same place.
TEST(CardsShot, TwoFrameIconAlternates) {
    const LauncherTheme t = launcher_theme_for("psx");
    const lt::Rgb first{250, 20, 200}, second{20, 200, 250};
    TestCardService svc;
    svc.files["a.mcd"] = {{"ANIMATED", 1, 2, {0xFFC814FAu, 0xFFFAC814u}}};
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(800, 600));
    LauncherModel& m = rig.model();
    m.card_service = &svc.ops;
    card_manager_reset();
    ASSERT_TRUE(card_manager_open(&m, "a.mcd", "a.mcd"));
    auto at = [&](double seconds) {
        return shot_of(rig, t, [&] {
            GImGui->Time = seconds;  // the clock the icons follow
            draw_card_pane(0, 700, 500);
        });
    };
    lt::PngPicture early = at(0.1), late = at(0.4);
    card_manager_reset();
    ASSERT_TRUE(early.ok() && late.ok());
    Patch a = patch_of(early, first), b = patch_of(late, second);
    EXPECT_EQ(a.count, 32 * 32);
    EXPECT_EQ(b.count, 32 * 32);
    EXPECT_EQ(patch_of(early, second).count, 0);
    EXPECT_EQ(patch_of(late, first).count, 0);
    EXPECT_EQ(a.x1 - a.x0 + 1, 32);
    EXPECT_EQ(a.y1 - a.y0 + 1, 32);
    EXPECT_EQ(a.x0, b.x0);
    EXPECT_EQ(a.y0, b.y0);
}

// Runs of one colour 70..100 pixels long in the right half of row y: the
// row's buttons, as (start, colour).
std::vector<std::pair<int, lt::Rgb>> buttons_on_row(const lt::PngPicture& pic, int y) {
    std::vector<std::pair<int, lt::Rgb>> out;
    int x = pic.width / 2;
    while (x < pic.width) {
        lt::Rgb c = pic.at(x, y);
        int end = x + 1;
        while (end < pic.width && lt::png_region_share(pic, end, y, 1, 1, c, 2) > 0.5) ++end;
        if (end - x >= 70 && end - x <= 100) out.push_back({x, c});
        x = end;
    }
    return out;
}

int brightness(lt::Rgb c) { return c.r + c.g + c.b; }

// This game's battery-save row: Import and Clear at the row's right end, and
// Clear greyed while there is no save yet.
TEST(CardsShot, BatterySaveRowOfThisGame) {
    const LauncherTheme t = launcher_theme_for("nes");
    kt::ScratchDir dir;
    std::string save = dir.file("cards_shot_game.sav");
    for (bool exists : {false, true}) {
        SCOPED_TRACE(exists);
        if (exists) {
            FILE* f = std::fopen(save.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fputs("battery", f);
            std::fclose(f);
        }
        lt::GuiRig rig;
        ASSERT_TRUE(rig.open(920, 400));
        LauncherModel& m = rig.model();
        m.profile = nullptr;
        m.card_service = nullptr;
        m.has_save_file = 1;
        m.save_file = save.c_str();
        std::string text = rig.frame_text([&] { section_draw_save(&m, t); });
        EXPECT_EQ(text.find("no save yet") != std::string::npos, !exists) << text;
        lt::PngPicture pic = shot_of(rig, t, [&] { section_draw_save(&m, t); });
        ASSERT_TRUE(pic.ok());
        std::vector<std::pair<int, lt::Rgb>> buttons;
        for (int y = 0; y < 150 && buttons.size() != 2; ++y) buttons = buttons_on_row(pic, y);
        ASSERT_EQ(buttons.size(), 2u) << "Import and Clear on the right";
        EXPECT_GT(buttons[1].first, buttons[0].first);
        if (exists)
            EXPECT_EQ(brightness(buttons[1].second), brightness(buttons[0].second)) << "Clear enabled";
        else
            EXPECT_LT(brightness(buttons[1].second) + 30, brightness(buttons[0].second)) << "Clear greyed";
    }
}

}  // namespace
