// The SAVES section drawn on a hidden window: the manager's button only for a
// usable card service, the battery block for a console without cards, and a
// slot cell per memory card otherwise.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <string>

#include "launcher/core/console_profiles.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_records.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/mods/card_service.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/mods/mods_ui.h"
#include "launcher/ui/mods/saves_ui.h"
#include "tests/launcher/support/gui_rig.h"

namespace {

void* no_create() { return nullptr; }

TEST(SavesSectionUi, ButtonBatteryBlockAndSlotCells) {
    LauncherTheme t = launcher_theme_for("nes");
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(920, 600));
    LauncherModel& m = rig.model();
    m.profile = nullptr;  // a console without memory cards
    m.has_save_file = 1;
    m.save_file = "/nonexistent/kestrova/game.sav";
    CardServiceOps ops{1, no_create, nullptr, nullptr, nullptr, nullptr};

    struct Case {
        int version;
        bool button;
    } cases[] = {{1, true}, {2, false}};
    for (const Case& c : cases) {
        ops.version = c.version;
        m.card_service = &ops;
        std::string text = rig.frame_text([&] { section_draw_save(&m, t); });
        EXPECT_EQ(text.find("Open Memory Card Manager") != std::string::npos, c.button) << text;
        EXPECT_NE(text.find("Save no save yet [ Import ] [ Clear ]"), std::string::npos) << text;
    }

    LauncherConsoleProfile profile{};
    profile.card_slots = 2;
    m.profile = &profile;
    m.card_service = nullptr;
    std::string text = rig.frame_text([&] { section_draw_save(&m, t); });
    EXPECT_NE(text.find("Memory Card 1"), std::string::npos) << text;
    EXPECT_NE(text.find("Memory Card 2"), std::string::npos) << text;
    EXPECT_NE(text.find(" / 15"), std::string::npos) << text;
    EXPECT_EQ(text.find("no save yet"), std::string::npos) << text;
}

// Two card slots and the Quick Mods cell: stacked in a narrow area, side by
// side in a wide one; the Quick Mods cell is 250 tall and slot cells fill the
// column's height only when the main page asks and there is room for it.
TEST(SavesSectionUi, QuickModsCellAndFillMode) {
    LauncherTheme t = launcher_theme_for("nes");
    LauncherConsoleProfile profile{};
    profile.card_slots = 2;
    const struct {
        int width;
        bool fill_asked;
        int height;
        bool side_by_side;
        bool slots_fill;
    } cases[] = {
        {500, false, 1200, false, false},
        {960, false, 700, true, false},
        {960, true, 700, true, true},
        {960, true, 150, true, false},  // no useful room left: content height
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width * 10 + c.fill_asked);
        lt::GuiRig rig;
        ASSERT_TRUE(rig.open(c.width, c.height));
        LauncherModel& m = rig.model();
        m.profile = &profile;
        m.card_service = nullptr;
        m.quick_mods_offered = 1;
        for (int k = 0; k < 2; ++k)
            rig.frame_text([&] { section_draw_save_placed(&m, t, LauncherSectionLayout{c.fill_asked}); });
        lt::ChildRect a = rig.child_rect("mcc0"), b = rig.child_rect("mcc1"), q = rig.child_rect("mcc2");
        ASSERT_TRUE(a.found && b.found && q.found);
        EXPECT_EQ(q.h, 250.0f);
        if (c.side_by_side) {
            EXPECT_EQ(b.y, a.y);
            EXPECT_EQ(q.y, a.y);
            EXPECT_GT(q.x, b.x);
        } else {
            EXPECT_EQ(b.x, a.x);
            EXPECT_GT(q.y, b.y + b.h);
        }
        if (c.slots_fill)
            EXPECT_GT(a.h, 400.0f);
        else
            EXPECT_LT(a.h, 300.0f);
    }
}

// The Quick Mods cell follows the host's description: offered there, the
// model carries it and the grid gains its cell; not offered, no cell.
TEST(SavesSectionUi, QuickModsCellOfferedByTheHostDescription) {
    LauncherTheme t = launcher_theme_for("nes");
    LauncherConsoleProfile profile{};
    profile.card_slots = 2;
    for (int offered : {1, 0}) {
        SCOPED_TRACE(offered);
        lt::GuiRig rig;
        ASSERT_TRUE(rig.open(960, 700));
        LauncherModel& m = rig.model();
        ZindelLauncherCGameDesc desc{};
        desc.title = "Kestrova";
        desc.system_name = "nes";
        desc.quick_mods_option = offered;
        zui_model_init(&m, nullptr, &desc, nullptr);
        EXPECT_EQ(m.quick_mods_offered, offered);
        m.profile = &profile;
        m.card_service = nullptr;
        for (int k = 0; k < 2; ++k) rig.frame_text([&] { section_draw_save(&m, t); });
        EXPECT_TRUE(rig.child_rect("mcc0").found && rig.child_rect("mcc1").found);
        EXPECT_EQ(rig.child_rect("mcc2").found, offered != 0);
    }
}

// The password line's label: the host's label, else its fallback, else
// "Password"; host texts are drawn as they are.
TEST(SavesSectionUi, PasswordLabelAndItsFallbacks) {
    LauncherTheme t = launcher_theme_for("nes");
    struct Case {
        const char* label;
        const char* fallback;
        const char* shown;
        const char* hidden;
    } cases[] = {
        {"Level code", "Code", "Level code", "Password"},
        {"", "Code %s##x", "Code %s##x", "Password"},
        {nullptr, "", "Password", "Code"},
        {nullptr, nullptr, "Password", "(null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        lt::GuiRig rig;
        ASSERT_TRUE(rig.open(700, 300));
        LauncherModel& m = rig.model();
        ZindelLauncherCGameDesc desc{};
        desc.title = "Kestrova";
        desc.system_name = "nes";
        desc.password_text_file = "/nonexistent/kestrova/password.txt";
        desc.password_aux = c.label;
        desc.password_aux2 = c.fallback;
        zui_model_init(&m, nullptr, &desc, nullptr);
        m.profile = nullptr;
        m.card_service = nullptr;
        std::string text = rig.frame_text([&] { draw_save_row(&m, t); });
        EXPECT_NE(text.find(c.shown), std::string::npos) << text;
        EXPECT_EQ(text.find(c.hidden), std::string::npos) << text;
        EXPECT_NE(text.find("(Not set)"), std::string::npos) << text;
    }
}

}  // namespace
