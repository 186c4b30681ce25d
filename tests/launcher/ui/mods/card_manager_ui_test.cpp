// The Memory Card Manager drawn on a hidden window over the in-memory card
// service with one save: both panes with their saves, and the unsaved-changes dialog naming
// the dirty card when the manager is asked to close.
#include <gtest/gtest.h>

#include <imgui.h>

#include <cstring>
#include <string>

#include <SDL.h>

#include <memory>

#include "launcher/core/launcher_theme.h"
#include "launcher/mods/card_manager.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/kit/platform.h"
#include "tests/launcher/mods/test_card_service.h"
#include "tests/launcher/support/gui_rig.h"

namespace {

// Two cards of the in-memory service, one save on the first.
void two_cards(TestCardService& svc) {
    svc.files["/cards/one.mcd"] = {{"KESTROVA SAVE", 2, 1}};
    svc.files["/cards/two.mcd"] = {};
}

void refresh_panes() { card_service_call(CARD_OP_BACKUP_PRIMARY, 0, 0, 0, "/b", false); }

TEST(CardManagerUi, PanesAndUnsavedDialog) {
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(1280, 800));
    TestCardService svc;
    two_cards(svc);
    LauncherModel& m = rig.model();
    m.card_service = &svc.ops;
    card_manager_reset();
    ASSERT_TRUE(card_manager_open(&m, "/cards/one.mcd", "/cards/two.mcd"));
    std::string text;
    for (int k = 0; k < 3; k++) text = rig.logged([&] { card_manager_draw(&m); });
    EXPECT_NE(text.find("Drag or copy saves"), std::string::npos) << text;
    EXPECT_NE(text.find("Memory Card 2"), std::string::npos) << text;
    EXPECT_NE(text.find("KESTROVA SAVE"), std::string::npos) << text;

    svc.drafts[1].dirty = true;
    refresh_panes();
    card_manager().continuation = CardContinuation{3, 0, {}, nullptr, false};
    card_manager_resume_pending();
    for (int k = 0; k < 3; k++) text = rig.logged([&] { card_manager_draw(&m); });
    EXPECT_NE(text.find("Memory Card 2 has unsaved changes."), std::string::npos) << text;
    EXPECT_TRUE(card_manager().manager_open);
    card_manager_reset();
}

// The launcher's frame loop and the manager: a window close waits while a card
// draft is unsaved (the manager opens and asks), closes at once otherwise, and
// closes once the manager says the drafts are settled; the manager's service
// handle never outlives the loop.
TEST(CardManagerUi, FrameLoopHoldsACloseForUnsavedDrafts) {
    const LauncherTheme theme = launcher_theme_for("nes");
    const struct {
        int dirty_slot;
        bool settled;      // the manager reports the drafts settled before the close
        int frames_drawn;  // with a smoke limit of 8 frames
        int32_t result;
    } cases[] = {
        {-1, false, 1, LAUNCHER_ACTION_CLOSE},
        {1, false, 8, LAUNCHER_ACTION_CLOSE},
        {1, true, 1, LAUNCHER_ACTION_CLOSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dirty_slot * 10 + c.settled);
        LauncherPlatform platform{};
        ASSERT_TRUE(zui_platform_open(&platform, "cards", 640, 480));
        auto model = std::make_unique<LauncherModel>();
        zui_model_init(model.get(), nullptr, nullptr, nullptr);
        TestCardService svc;
        two_cards(svc);
        model->card_service = &svc.ops;
        card_manager_reset();
        ASSERT_TRUE(card_manager_open(model.get(), "/cards/one.mcd", "/cards/two.mcd"));
        card_manager().manager_open = false;
        if (c.dirty_slot >= 0) svc.drafts[c.dirty_slot].dirty = true;
        refresh_panes();
        if (c.settled) card_manager().quit_when_resolved = true;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        setenv("TVQ_SMOKE_FRAMES", "8", 1);
        int32_t result = backend_run(&platform, model.get(), theme);
        unsetenv("TVQ_SMOKE_FRAMES");
        zui_platform_close(&platform);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(backend_run_frames_drawn(), c.frames_drawn);
        EXPECT_EQ(svc.destroys, 1) << "the loop's end resets the manager";
        EXPECT_FALSE(card_manager().manager_open);
        EXPECT_FALSE(card_manager().panes[1].dirty);
    }
}

}  // namespace
