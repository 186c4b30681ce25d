// The shell around the netplay screens, on a hidden window over a scripted
// service: the footer offers NETPLAY only with a service and gives the bar to
// the lobby browser's actions, and the main window brings a player who is
// still in a lobby back to the room, where the host's "Lobby Settings" reads
// the match settings afresh.
#include <gtest/gtest.h>

#include <imgui.h>

#include <cstring>
#include <string>

#include "launcher/core/launcher_options.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/core/netplay_ops.h"
#include "launcher/ui/shell/launcher_shell.h"
#include "tests/launcher/stubs/netplay_scripted_service.h"
#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/support/theme_in_use.h"

namespace {

LauncherTheme theme() { return launcher_theme_for("nes"); }

void attach(LauncherModel& m, ScriptedNetplay& svc) {
    m.netplay = &svc.ops;
    m.netplay_available = 1;
}

// A player in a four-seat lobby whose game is chosen (so "Game ROM needed"
// stays shut).
struct Lobby {
    lt::GuiRig rig;
    ScriptedNetplay svc;
    LauncherTheme t = theme();
    LauncherModel* m = nullptr;
    Lobby() {
        EXPECT_TRUE(rig.open(1280, 800));
        m = &rig.model();
        attach(*m, svc);
        svc.in_lobby_flag = 1;
        svc.max_players = 4;
        m->browse_tab = 1;
        m->content_selected = 1;
        std::strcpy(m->size_text, "40 KiB");
    }
};

TEST(NetplayScreens, FooterOffersNetplayOnlyWithAService) {
    LauncherTheme t = theme();
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(1000, 300));
    LauncherModel& m = rig.model();
    std::string text = rig.logged([&] { draw_launcher_footer(&m, t); });
    EXPECT_EQ(text.find("NETPLAY"), std::string::npos) << text;
    ScriptedNetplay svc;
    attach(m, svc);
    text = rig.logged([&] { draw_launcher_footer(&m, t); });
    EXPECT_NE(text.find("NETPLAY"), std::string::npos) << text;
    zui_set_screen(&m, LAUNCHER_SCREEN_NETPLAY);
    m.browse_tab = 2;
    text = rig.logged([&] { draw_launcher_footer(&m, t); });
    EXPECT_NE(text.find("Host Lobby"), std::string::npos) << "the browser's actions take the bar: " << text;
    EXPECT_EQ(text.find("PLAY"), std::string::npos) << "no PLAY on the browser: " << text;
}

// The host's "Lobby Settings" reads the match settings from the service once
// per stay in the room: coming back to the room (from another screen, or by
// leaving and joining again) reads them afresh instead of showing the old
// room's values.
int g_service_delay = 5;

TEST(LobbyRoom, EnteringTheRoomReadsTheMatchSettingsAgain) {
    Lobby room;
    room.svc.host_flag = 1;
    room.svc.members.push_back(ScriptedNetplay::member(0, "Me", 0, 1, 1));
    room.svc.ops.input_delay = [](void*) -> int32_t { return g_service_delay; };
    lt::ThemeInUse in_use(room.t);
    const LauncherModel& m = *room.m;
    lt::DrawFn window = [&] { draw_launcher_window(room.m, room.t, 1280); };
    g_service_delay = 5;
    room.m->screen = LAUNCHER_SCREEN_LOBBY;
    room.m->room_info_open = 1;
    room.rig.frame(window);
    room.rig.frame(window);
    ASSERT_EQ(m.input_delay, 5);
    g_service_delay = 9;
    room.rig.frame(window);
    EXPECT_EQ(m.input_delay, 5) << "the host reads once per opening";

    // Another screen while still in the lobby: the window switches back to
    // the room in the same frame and the dialog reads the service again.
    zui_set_screen(room.m, LAUNCHER_SCREEN_SETTINGS);
    room.rig.frame(window);
    room.rig.frame(window);
    EXPECT_EQ(m.screen, LAUNCHER_SCREEN_LOBBY);
    EXPECT_EQ(m.input_delay, 9);

    // Leaving and joining another room.
    room.svc.in_lobby_flag = 0;
    room.rig.frame(window);
    EXPECT_EQ(m.screen, LAUNCHER_SCREEN_NETPLAY);
    EXPECT_EQ(m.room_info_open, 0);
    g_service_delay = 12;
    room.svc.in_lobby_flag = 1;
    room.rig.frame(window);
    ASSERT_EQ(m.screen, LAUNCHER_SCREEN_LOBBY);
    room.m->room_info_open = 1;
    room.rig.frame(window);
    room.rig.frame(window);
    EXPECT_EQ(m.input_delay, 12);
}

}  // namespace
