// The window-less ImGui rig on the shell's own widgets: a mode card and an
// action button clicked through ImGui's io report a click only when enabled,
// their outside texts are read back as drawn, and the launcher's real faces
// are in the atlas (a kana and the check mark).
#include <gtest/gtest.h>

#include <imgui.h>

#include <string>

#include "launcher/core/launcher_theme.h"
#include "launcher/ui/shell/launcher_shell.h"
#include "tests/launcher/support/imgui_rig.h"

namespace {

TEST(ImGuiRigNoGl, WidgetsClickOnlyWhenEnabledAndTextReadsBack) {
    const LauncherTheme t = launcher_theme_for("nes");
    lt::ImGuiRig rig(640, 480, t);
    const ImFont* font = ImGui::GetIO().Fonts->Fonts.empty() ? nullptr : ImGui::GetIO().Fonts->Fonts[0];
    ASSERT_NE(font, nullptr);
    EXPECT_NE(font->FindGlyphNoFallback(0x2713), nullptr) << "the symbols face is merged";
    EXPECT_NE(font->FindGlyphNoFallback(0x3042), nullptr) << "the Japanese face is merged";

    struct Case {
        bool enabled;
        bool clicked;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enabled);
        int card_clicks = 0, button_clicks = 0;
        auto draw = [&] {
            ImGui::SetCursorPos(ImVec2(20, 20));
            if (draw_mode_card("##card", "Online 100%", "Play with %s friends", t, 300, 120, c.enabled, false))
                ++card_clicks;
            ImGui::SetCursorPos(ImVec2(20, 200));
            if (draw_action_button("##go", "PLAY", t, 200, 40, c.enabled, true)) ++button_clicks;
        };
        std::string text = rig.frame(draw);
        EXPECT_NE(text.find("Online 100%"), std::string::npos) << text;
        EXPECT_NE(text.find("Play with %s friends"), std::string::npos) << text;
        rig.click(170, 80, draw);
        rig.click(120, 220, draw);
        EXPECT_EQ(card_clicks, c.clicked ? 1 : 0);
        EXPECT_EQ(button_clicks, c.clicked ? 1 : 0);
    }
}

}  // namespace
