// The memory-card slot cell on a hidden launcher window, checked by pixels:
// in the compact layout the picture is 108 high and the buttons follow the
// block strip; when the main page asks the section to fill the column, the
// picture grows (at most 200) and the buttons sink to the cell's bottom.
#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <functional>

#include "launcher/core/console_profiles.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/mods/saves_ui.h"
#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/support/png_probe.h"

namespace {

// The longest run of `colour` on row y.
int longest_run(const lt::PngPicture& pic, int y, lt::Rgb colour) {
    int best = 0, run = 0;
    for (int x = 0; x < pic.width; ++x) {
        run = lt::png_region_share(pic, x, y, 1, 1, colour, 10) > 0.5 ? run + 1 : 0;
        if (run > best) best = run;
    }
    return best;
}

// The first and last rows holding a run of `colour` at least `min_len` long
// ({-1, -1} when none does).
struct Rows {
    int first = -1, last = -1;
};
Rows rows_with_run(const lt::PngPicture& pic, lt::Rgb colour, int min_len) {
    Rows r;
    for (int y = 0; y < pic.height; ++y) {
        if (longest_run(pic, y, colour) < min_len) continue;
        if (r.first < 0) r.first = y;
        r.last = y;
    }
    return r;
}

// The columns from the first to the last pixel of `colour` on row y.
int row_extent(const lt::PngPicture& pic, int y, lt::Rgb colour) {
    int first = -1, last = -1;
    for (int x = 0; x < pic.width; ++x)
        if (lt::png_region_share(pic, x, y, 1, 1, colour, 10) > 0.5) {
            if (first < 0) first = x;
            last = x;
        }
    return first < 0 ? 0 : last - first + 1;
}

struct Shot {
    lt::PngPicture pic;
    lt::Rgb used{}, button{};
};

// Two enabled slots side by side, the first with blocks 1 to 15 all used so
// its strip is one row of the accent colour; `fill` is the main page's request.
Shot slot_shot(bool fill, int height) {
    Shot s;
    const LauncherTheme t = launcher_theme_for("psx");
    s.used =
        lt::png_colour_of(launcher_theme_colour(t, 7).r, launcher_theme_colour(t, 7).g, launcher_theme_colour(t, 7).b);
    lt::GuiRig rig;
    if (!rig.open(920, height)) return s;
    LauncherModel& m = rig.model();
    LauncherConsoleProfile profile{};
    profile.card_slots = 2;
    m.profile = &profile;
    m.card_service = nullptr;
    m.settings.memory_card_enabled[0] = m.settings.memory_card_enabled[1] = 1;
    m.card_inspected[0] = m.card_inspected[1] = 1;
    m.card_block_mask[0] = 0x7FFF;
    m.card_block_mask[1] = 0;
    ImVec4 b{};
    rig.clear = t.bg;
    s.pic = rig.shot([&] {
        b = ImGui::GetStyle().Colors[ImGuiCol_Button];
        section_draw_save_placed(&m, t, LauncherSectionLayout{fill});
    });
    // The button colour as drawn: blended over the backdrop by its alpha.
    auto over = [&](float c, float bg) { return c * b.w + bg * (1.0f - b.w); };
    s.button = lt::png_colour_of(over(b.x, t.bg.r), over(b.y, t.bg.g), over(b.z, t.bg.b));
    return s;
}

TEST(MemcardSlotShot, FillLayoutGrowsThePictureAndSinksTheButtons) {
    Shot compact = slot_shot(false, 700);
    Shot fill = slot_shot(true, 700);
    ASSERT_TRUE(compact.pic.ok() && fill.pic.ok());
    // The used strip: 15 cells with 4 between them, one cell high.
    Rows strip_c = rows_with_run(compact.pic, compact.used, 10);
    Rows strip_f = rows_with_run(fill.pic, fill.used, 10);
    ASSERT_GE(strip_c.first, 0);
    ASSERT_GE(strip_f.first, 0);
    // The strip spans the cell's width less its 4-pixel tail and the two
    // outline columns; the picture of the fill layout is that width x 0.5 x
    // 1.1081081 (the room below is far larger), at most 200, instead of 108.
    // The strip 14 pixels under the picture moves down by the difference.
    float width = float(row_extent(fill.pic, strip_f.first + 4, fill.used)) + 6.0f;
    float picture = std::min(200.0f, width * 0.5f * 1.1081081f);
    EXPECT_GT(picture, 120.0f);
    EXPECT_NEAR(strip_f.first - strip_c.first, picture - 108.0f, 3.0f) << "cell width " << width;
    EXPECT_NEAR(strip_f.last - strip_f.first, strip_c.last - strip_c.first, 1);

    // Buttons: wide runs of the button colour. Compact: right under the
    // strip; fill: at the bottom of the cell, near the window's bottom.
    Rows buttons_c = rows_with_run(compact.pic, compact.button, 100);
    Rows buttons_f = rows_with_run(fill.pic, fill.button, 100);
    ASSERT_GE(buttons_c.first, 0);
    ASSERT_GE(buttons_f.first, 0);
    EXPECT_GT(buttons_c.first, strip_c.last + 10);
    EXPECT_LT(buttons_c.first, strip_c.last + 40);
    EXPECT_NEAR(buttons_c.last - buttons_c.first + 1, 32, 2);
    EXPECT_NEAR(buttons_f.last - buttons_f.first + 1, 32, 2);
    EXPECT_GT(buttons_f.last, 700 - 40) << "the buttons sit at the bottom of a cell filling the column";
    EXPECT_GT(buttons_f.first, strip_f.last + 100);
}

// A short cell in the fill layout keeps the 92-pixel picture floor and at
// least the 16-pixel gap under the strip.
TEST(MemcardSlotShot, ShortFillCellKeepsThePictureFloor) {
    Shot compact = slot_shot(false, 215);
    Shot fill = slot_shot(true, 215);
    ASSERT_TRUE(compact.pic.ok() && fill.pic.ok());
    Rows strip_c = rows_with_run(compact.pic, compact.used, 10);
    Rows strip_f = rows_with_run(fill.pic, fill.used, 10);
    ASSERT_GE(strip_c.first, 0);
    ASSERT_GE(strip_f.first, 0);
    EXPECT_NEAR(strip_f.first - strip_c.first, 92 - 108, 2) << "the picture drops to its floor of 92";
    Rows buttons_f = rows_with_run(fill.pic, fill.button, 100);
    ASSERT_GE(buttons_f.first, 0);
    EXPECT_GE(buttons_f.first - strip_f.last, 16);
    EXPECT_LT(buttons_f.first - strip_f.last, 40);
}

}  // namespace
