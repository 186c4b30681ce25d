// The SAVES section drawn on a hidden window: the manager's button only for a
// usable card service, the battery block for a console without cards, and a
// slot cell per memory card otherwise.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "launcher/core/console_profiles.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/mods/card_service.h"
#include "launcher/ui/launcher_shell.h"
#include "launcher/ui/pending.h"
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

}  // namespace
