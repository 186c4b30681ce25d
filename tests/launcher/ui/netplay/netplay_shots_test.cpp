// The netplay screens as pictures: the game itself at the play-mode screen
// (no service: the Online card greyed and inert) and the Online tab's
// regions by page width over a scripted service.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/core/launcher_options.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/pending.h"
#include "tests/launcher/stubs/netplay_scripted_service.h"
#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/support/png_probe.h"

namespace {

lt::Rgb rgb(const LauncherColour& c) { return lt::png_colour_of(c.r, c.g, c.b); }

// The child window of the last frame whose name holds `part`, or null.
ImGuiWindow* child_named(const char* part) {
    for (ImGuiWindow* w : GImGui->Windows)
        if (w->WasActive && std::strstr(w->Name, part)) return w;
    return nullptr;
}

TEST(NetplayShots, OnlineTabRegionsByWidth) {
    LauncherTheme t = launcher_theme_for("nes");
    struct Case {
        int width;
        bool players;
    } cases[] = {{1280, true}, {860, false}};
    for (const Case& c : cases) {
        lt::GuiRig rig;
        ASSERT_TRUE(rig.open(c.width, 800));
        LauncherModel& m = rig.model();
        ScriptedNetplay svc;
        m.netplay = &svc.ops;
        m.netplay_available = 1;
        std::strcpy(m.settings.player_name, "Ann");
        svc.sign_state = 2;
        svc.account = "Ann";
        svc.connected = 1;
        NetplayOnlinePlayer p{};
        std::strcpy(p.name, "Bea");
        svc.online.push_back(p);
        svc.server_chat.push_back(ScriptedNetplay::chat("Bea", "acct-bea", "hello", 1));
        zui_set_screen(&m, LAUNCHER_SCREEN_NETPLAY);
        m.browse_tab = 2;
        auto draw = [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::Begin("##shots", nullptr, ImGuiWindowFlags_NoDecoration);
            draw_lobby_browser_screen(&m, t);
            ImGui::End();
        };
        rig.frame(draw);
        rig.frame(draw);
        ImGuiWindow* players = child_named("netplay_online");
        ImGuiWindow* chat = child_named("netplay_server_chat");
        ASSERT_NE(chat, nullptr) << c.width;
        EXPECT_TRUE(chat->Flags & ImGuiWindowFlags_ChildWindow);
        EXPECT_GT(chat->WindowBorderSize, 0.0f) << "the chat band has a border";
        EXPECT_FLOAT_EQ(chat->Size.y, 230.0f) << c.width;
        if (c.players) {
            ASSERT_NE(players, nullptr);
            EXPECT_FLOAT_EQ(players->Size.x, 300.0f);
            EXPECT_GT(players->WindowBorderSize, 0.0f);
        } else {
            EXPECT_EQ(players, nullptr) << "no players column under 880";
        }
    }
}

// "Your display" leads the play-mode screen: a combo frame 200 wide at the
// top left, its arrow button at the right end, the chosen size inside.
const char* const g_views[] = {"Compact", "Widescreen", "Tall"};

TEST(NetplayShots, YourDisplayComboLeadsThePlayModeScreen) {
    LauncherTheme t = launcher_theme_for("nes");
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(1000, 600));
    LauncherModel& m = rig.model();
    m.lobby_kinds = g_views;
    m.lobby_kind_count = 3;
    m.settings.lobby_mode = 1;
    ImVec2 at;
    lt::PngPicture pic = rig.shot([&] {
        at = ImGui::GetCursorScreenPos();
        draw_netplay_mode_screen(&m, t);
    });
    ASSERT_TRUE(pic.ok());
    auto same = [](lt::Rgb a, lt::Rgb b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 12;
    };
    int x = int(at.x), y = int(at.y), fh = int(ImGui::GetFrameHeight());
    // A row of the frame clear of the text: the frame runs from the left edge
    // to 200, the arrow button taking its right end.
    int row = y + 1;
    lt::Rgb back = pic.at(x + 260, row), frame = pic.at(x + 2, row);
    ASSERT_FALSE(same(frame, back)) << "a combo frame at the top left";
    int last = x;
    for (int i = x; i < x + 260; ++i)
        if (!same(pic.at(i, row), back)) last = i;
    EXPECT_NEAR(last, x + 199, 1) << "200 wide";
    EXPECT_FALSE(same(pic.at(x + 200 - fh / 2, row), frame)) << "the arrow button";
    EXPECT_TRUE(same(pic.at(x + 200 - fh - 4, row), frame));
    // The chosen size's name drawn inside the frame.
    int lit = 0;
    for (int j = y + 2; j < y + fh - 2; ++j)
        for (int i = x + 4; i < x + 200 - fh - 4; ++i)
            if (!same(pic.at(i, j), frame)) ++lit;
    EXPECT_GT(lit, 40) << "the preview text";
}

}  // namespace

#ifdef KESTROVA_GAME_EXE
#include "tests/launcher/support/runner.h"

namespace {

// Without a service the Online card is drawn in the plain text colour and a
// click on it leaves the play-mode screen where it is.
// clang-format off
TEST(NetplayShots, GameOnlineCardGreyedAndInert) {
    lt::ScriptRun run;
    std::string before = run.dir().file("a.png"), after = run.dir().file("b.png");
    lt::RunOutput r = run.run(KESTROVA_GAME_EXE,
                              "wait:2;view:netplay_mode;wait:3;shot:" + before + ";click:640,260;wait:3;shot:" + after +
                                  ";quit",
                              {}, {{"TARVIK_NO_LAUNCHER", nullptr}, {"TVQ_FORCE_USABLE_BOUNDS", "1920x1080"}});
    EXPECT_EQ(r.code, 0) << r.err;
    LauncherTheme t = launcher_theme_for("nes");
    lt::PngPicture a = lt::png_load(before), b = lt::png_load(after);
    ASSERT_TRUE(a.ok() && b.ok()) << r.out << r.err;
    ASSERT_EQ(a.width, 1100);
    // The LAN title is lit in the header colour; the Online title is not.
    EXPECT_GT(lt::png_region_share(a, 44, 200, 100, 16, rgb(t.accent_alt), 40), 0.04);
    EXPECT_EQ(lt::png_region_share(a, 488, 200, 100, 16, rgb(t.accent_alt), 40), 0.0);
    EXPECT_GT(lt::png_region_share(a, 488, 200, 100, 16, rgb(t.text), 40), 0.04);
    // After the click: still the play-mode screen (its header and both cards).
    EXPECT_GT(lt::png_region_share(b, 24, 122, 64, 14, rgb(t.accent_alt), 40), 0.04);
    EXPECT_GT(lt::png_region_share(b, 44, 200, 100, 16, rgb(t.accent_alt), 40), 0.04);
    EXPECT_EQ(lt::png_region_share(b, 488, 200, 100, 16, rgb(t.accent_alt), 40), 0.0);
}
// clang-format on

}  // namespace
#endif
