// Netplay settings that outlive a dialog, clicked through on a hidden window:
// the lobby server address saved by "Network Settings" reaches the service on
// the next run's first browser frame; a name saved by "Player Name" lands in
// the settings with the lobby-name rule; a player ignored or blocked from the
// chat's player menu, and removed from "Ignored & Blocked", in moderation.ini.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <string>

#include "launcher/core/launcher_theme.h"
#include "launcher/core/moderation.h"
#include "launcher/core/netplay_ops.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/netplay/netplay_ui.h"
#include "tests/launcher/stubs/netplay_scripted_service.h"
#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/support/scratch.h"

namespace {

// Drives the netplay dialogs, the lobby browser and the chat panel with synthetic mouse events,
// then checks the model, the scripted service's recorded calls and the files written to a
// temporary folder. The drawing under test is wrapped in a borderless window covering the display,
// and the resulting function is passed both to rig.frame and to click, which draws it between
// events. Click points are computed from ImGui's live window and table state, so a dialog must
// have been drawn before its buttons can be located. The wrapped lambdas capture locals by
// reference, so the model, theme and chat buffers must outlive the draw function.
lt::DrawFn in_window(const lt::DrawFn& draw) {
    return [draw] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("##rt_window", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        draw();
        ImGui::End();
    };
}

// SDL_Event is a union, so only the member matching the type is filled. A motion event ignores the
// button argument, which is why click passes 0 for it.
void push_mouse(lt::GuiRig& rig, Uint32 type, Uint8 button, ImVec2 at) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = int(at.x);
        e.motion.y = int(at.y);
    } else {
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = int(at.x);
        e.button.y = int(at.y);
    }
    rig.push(e);
}

// Motion, press and release each get their own frame because ImGui works out the hovered item
// while drawing, and an ordinary button fires on release over the item that took the press.
void click(lt::GuiRig& rig, const lt::DrawFn& draw, ImVec2 at, Uint8 button = SDL_BUTTON_LEFT) {
    push_mouse(rig, SDL_MOUSEMOTION, 0, at);
    rig.frame(draw);
    push_mouse(rig, SDL_MOUSEBUTTONDOWN, button, at);
    rig.frame(draw);
    push_mouse(rig, SDL_MOUSEBUTTONUP, button, at);
    rig.frame(draw);
    // One more frame draws the interface in the state the click left it, such as a newly opened
    // popup, before the caller inspects it.
    rig.frame(draw);
}

// The centre of the n-th 120-wide button on a popup's last row.
ImVec2 last_row_button(const char* title, int n) {
    ImGuiWindow* w = ImGui::FindWindowByName(title);
    EXPECT_NE(w, nullptr) << title;
    // EXPECT_NE does not leave the function, so this return prevents a null dereference; the point
    // lies outside the display.
    if (!w) return ImVec2(-1, -1);
    const ImGuiStyle& s = ImGui::GetStyle();
    // Measured up from the bottom edge, so the height of the content above does not matter. With
    // padding and spacing of 8, n = 1 gives x = 8 + 60 + 128 = 196 from the window's left edge.
    float y = w->Pos.y + w->Size.y - s.WindowPadding.y - ImGui::GetFrameHeight() * 0.5f;
    float x = w->Pos.x + s.WindowPadding.x + 60.0f + float(n) * (120.0f + s.ItemSpacing.x);
    return ImVec2(x, y);
}

// The two scopes act as two runs, each with its own rig, model and service, so the address has to
// travel through the settings folder.
TEST(NetplayRoundTrip, LobbyServerSavedReachesTheNextRun) {
    lt::TempDir dir;
    netplay_set_settings_folder(dir.path().c_str());
    LauncherTheme t = launcher_theme_for("nes");
    {
        lt::GuiRig rig;
        ASSERT_TRUE(rig.open(900, 600));
        LauncherModel& m = rig.model();
        ScriptedNetplay svc;
        m.netplay = &svc.ops;
        m.netplay_available = 1;
        m.network_settings_open = 1;
        std::strcpy(m.lobby_server_url, "wss://lobby.example:9443/kestrova");
        auto draw = in_window([&] { draw_netplay_dialogs(&m, t); });
        // An auto-sized popup needs a frame to measure its content, and last_row_button reads the
        // window's size, so two frames are drawn before the click.
        rig.frame(draw);
        rig.frame(draw);
        click(rig, draw, last_row_button("Network Settings", 1));
        EXPECT_EQ(m.network_settings_open, 0);
        EXPECT_EQ(svc.count("set_lobby_server:wss://lobby.example:9443/kestrova"), 1);
    }
    std::string saved = lt::read_file(dir.file("saves/netplay/network settings"));
    // rfind with position 0 can match only at the start, so this requires the address to be the
    // file's first line.
    EXPECT_EQ(saved.rfind("lobby_url=wss://lobby.example:9443/kestrova\n", 0), 0u) << saved;
    {
        netplay_browser_reset_for_tests();
        lt::GuiRig rig;
        ASSERT_TRUE(rig.open(900, 600));
        LauncherModel& m = rig.model();
        ScriptedNetplay svc;
        m.netplay = &svc.ops;
        m.netplay_available = 1;
        std::strcpy(m.settings.player_name, "Ann");
        m.browse_tab = 1;
        rig.frame(in_window([&] { draw_lobby_browser_screen(&m, t); }));
        ASSERT_FALSE(svc.calls.empty());
        // Checks order as well as presence: the saved address must be the first call the service
        // receives, ahead of any browsing.
        EXPECT_EQ(svc.calls.front(), "set_lobby_server:wss://lobby.example:9443/kestrova");
        EXPECT_EQ(svc.count("browse_hint_a"), 1);
    }
    netplay_set_settings_folder(nullptr);
}

TEST(NetplayRoundTrip, PlayerNameSavedWithTheLobbyNameRule) {
    LauncherTheme t = launcher_theme_for("nes");
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(900, 600));
    LauncherModel& m = rig.model();
    ScriptedNetplay svc;
    m.netplay = &svc.ops;
    m.netplay_available = 1;
    std::strcpy(m.settings.player_name, "Ann");
    std::strcpy(m.lobby_name, "Ann's Lobby");
    std::strcpy(m.name_edit, "Bea");
    m.name_dialog_open = 1;
    auto draw = in_window([&] { draw_netplay_dialogs(&m, t); });
    rig.frame(draw);
    rig.frame(draw);
    // A refused name keeps the dialog open with its text.
    svc.claim_answer = 1;
    click(rig, draw, last_row_button("Player Name", 1));
    EXPECT_EQ(m.name_dialog_open, 1);
    EXPECT_STREQ(m.name_error, "That name can't be used. Please pick another one.");
    EXPECT_STREQ(m.settings.player_name, "Ann");
    svc.claim_answer = 0;
    rig.frame(draw);  // the dialog grew by the error line: let it settle
    // The button is located again because the error line moved the last row down.
    click(rig, draw, last_row_button("Player Name", 1));
    EXPECT_EQ(m.name_dialog_open, 0);
    EXPECT_STREQ(m.settings.player_name, "Bea");
    EXPECT_STREQ(m.lobby_name, "Bea's Lobby") << "a default lobby name follows the player";
    EXPECT_EQ(svc.count("set_display_name:Bea"), 1);
    // A lobby name the user typed stays.
    std::strcpy(m.lobby_name, "Friday games");
    std::strcpy(m.name_edit, "Cid");
    // Calls the save step directly, without the dialog. The old name is now Bea, and "Friday
    // games" is not "Bea's Lobby", so it must survive the change to Cid.
    EXPECT_TRUE(netplay_save_player_name(&m));
    EXPECT_STREQ(m.lobby_name, "Friday games");
}

TEST(NetplayRoundTrip, IgnoreBlockAndRemoveLandInModerationIni) {
    lt::TempDir dir;
    moderation_load(dir.path().c_str());
    LauncherTheme t = launcher_theme_for("nes");
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(600, 400));
    LauncherModel& m = rig.model();
    ScriptedNetplay svc;
    m.netplay = &svc.ops;
    m.netplay_available = 1;
    m.browse_tab = 2;
    svc.lobby_chat.push_back(ScriptedNetplay::chat("Troll", "acct-troll", "hi", 1));
    // The scripted service is passed as the context for its own chat callbacks.
    ChatOps ops = {&svc, svc.ops.lobby_chat_send, svc.ops.lobby_chat_count, svc.ops.lobby_chat_get};
    char input[256] = "";
    int32_t seen = 0;
    uint8_t refocus = 0;
    auto draw = in_window(
        [&] { draw_chat_panel(&m, t, ops, "lobby_chat", "CHAT", "empty", "hint", "failed", input, &seen, &refocus); });
    rig.frame(draw);
    // The name is the first thing on the log's first line.
    ImGuiWindow* log = nullptr;
    // ImGui builds a child window's name from its parent's name, its own label and an id, so the
    // log is found by substring.
    for (ImGuiWindow* w : GImGui->Windows)
        if (std::strstr(w->Name, "##chat_log")) log = w;
    ASSERT_NE(log, nullptr);
    ImVec2 name(log->Pos.x + ImGui::GetStyle().WindowPadding.x + 10.0f,
                log->Pos.y + ImGui::GetStyle().WindowPadding.y + ImGui::GetTextLineHeight() * 0.5f);
    click(rig, draw, name, SDL_BUTTON_RIGHT);
    ImGuiWindow* menu = nullptr;
    // ImGui keeps closed popups in its window list, hence the Active test.
    for (ImGuiWindow* w : GImGui->Windows)
        if (w->Active && (w->Flags & ImGuiWindowFlags_Popup)) menu = w;
    ASSERT_NE(menu, nullptr) << "the player menu opened";
    // Heading, separator, then "Ignore Player".
    const ImGuiStyle& s = ImGui::GetStyle();
    // With a 13-pixel font and spacing of 4, line is 17 and the entry's centre is 17 + 4 + 8.5 + 1
    // = 30.5 below the padding; the 1 is the separator's thickness.
    float line = ImGui::GetTextLineHeightWithSpacing();
    ImVec2 ignore(menu->Pos.x + s.WindowPadding.x + 20.0f,
                  menu->Pos.y + s.WindowPadding.y + line + s.ItemSpacing.y + line * 0.5f + 1.0f);
    click(rig, draw, ignore);
    EXPECT_EQ(moderation_state("acct-troll"), MODERATION_IGNORED);
    EXPECT_NE(lt::read_file(dir.file("moderation.ini")).find("acct-troll"), std::string::npos);
    // Ignored lines are hidden: with the account listed no more, its line
    // shows again and its menu blocks it.
    moderation_set("acct-troll", "Troll", MODERATION_NONE);
    click(rig, draw, name, SDL_BUTTON_RIGHT);
    // The menu opens at the mouse, so a right click on the same point puts it where it was before,
    // and the blocking entry sits one line below the earlier point.
    ImVec2 block(ignore.x, ignore.y + line);
    click(rig, draw, block);
    EXPECT_EQ(moderation_state("acct-troll"), MODERATION_BLOCKED);
    // "Remove" in "Ignored & Blocked" takes the account out of the file.
    m.moderation_list_open = 1;
    auto list = in_window([&] { draw_netplay_dialogs(&m, t); });
    rig.frame(list);
    rig.frame(list);
    ImGuiWindow* dialog = ImGui::FindWindowByName("Ignored & Blocked");
    ASSERT_NE(dialog, nullptr);
    ImRect row;
    bool found = false;
    // The map can hold freed slots, for which TryGetMapData returns null. The dialog's table is
    // recognised by its outer window.
    for (int i = 0; i < GImGui->Tables.GetMapSize(); ++i)
        if (ImGuiTable* tb = GImGui->Tables.TryGetMapData(i))
            if (tb->OuterWindow == dialog) row = tb->OuterRect, found = true;
    ASSERT_TRUE(found);
    // Aims at the button near the right edge of the first row, half a frame height below the
    // table's top.
    click(rig, list, ImVec2(row.Max.x - 50.0f, row.Min.y + ImGui::GetFrameHeight() * 0.5f + 1.0f));
    EXPECT_EQ(moderation_state("acct-troll"), MODERATION_NONE);
    EXPECT_EQ(lt::read_file(dir.file("moderation.ini")).find("acct-troll"), std::string::npos);
    m.moderation_list_open = 0;
    // Detaches the process-wide moderation list from the temporary folder before the folder object
    // is destroyed.
    moderation_load(nullptr);
}

}  // namespace
