// The "Host Lobby" dialog on a hidden window over a scripted service, opened by
// the lobby screens' host action: its lines by lobby kind, mode and player
// limits, the address and port widgets, the player-count combo, Create Lobby
// and Cancel, and its error lines in the warning colour.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/console_profiles.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/core/netplay_ops.h"
#include "launcher/core/port_probe.h"
#include "launcher/ui/netplay/netplay_ui.h"
#include "tests/launcher/stubs/netplay_scripted_service.h"
#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/support/png_probe.h"
#include "tests/launcher/support/scratch.h"

namespace {

constexpr int kWidth = 900;
constexpr int kHeight = 720;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// What the service answers about lobby kinds and player limits (the scripted
// service has no slots for them; its context stays the scripted service).
struct HostAnswers {
    int kinds = 0;  // lobby kinds offered
    int kind = 0;
    int lan_limit = 2, online_limit = 2;
    int kind_for_players = -1;
    std::vector<std::string> calls;
};
HostAnswers* answers = nullptr;

class HostDialog {
public:
    explicit HostDialog(bool lan, bool spectator_ops) {
        netplay_set_settings_folder(dir.path().c_str());
        answers = &a;
        opened = rig.open(kWidth, kHeight);
        LauncherModel& m = rig.model();
        m.netplay = &svc.ops;
        m.netplay_available = 1;
        m.browse_tab = lan ? 1 : 0;
        std::snprintf(m.settings.player_name, sizeof m.settings.player_name, "%s", "Ada");
        m.lobby_name[0] = '\0';
        std::snprintf(m.preferred_port, sizeof m.preferred_port, "%s", "47791");
        svc.ops.max_players_for_kind = [](void*, int32_t lan_flag) -> int32_t {
            return lan_flag ? answers->lan_limit : answers->online_limit;
        };
        svc.ops.lobby_kinds_available = [](void*) -> int32_t { return answers->kinds; };
        svc.ops.lobby_kind = [](void*) -> int32_t { return answers->kind; };
        svc.ops.set_lobby_kind = [](void*, int32_t k) {
            answers->calls.push_back("set_lobby_kind:" + std::to_string(k));
            answers->kind = k;
        };
        svc.ops.set_lobby_kind_for_players = [](void*, int32_t n) -> int32_t {
            answers->calls.push_back("set_lobby_kind_for_players:" + std::to_string(n));
            return answers->kind_for_players;
        };
        if (spectator_ops) {
            svc.ops.spectators_allowed = [](void*) -> int32_t { return 0; };
            svc.ops.set_spectators_allowed = [](void*, int32_t) {};
        }
        netplay_host = NetplayHostDialog{};
    }
    ~HostDialog() {
        netplay_host = NetplayHostDialog{};
        answers = nullptr;
        netplay_set_settings_folder(nullptr);
    }
    LauncherModel& m() { return rig.model(); }

    // Every frame draws the dialog inside a covering window of the test's own;
    // with `out`, the frame's text goes there.
    void frame(std::string* out = nullptr) {
        auto draw = [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::Begin("##host_cover", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoInputs |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
            draw_host_lobby_dialog(&rig.model(), theme);
            ImGui::End();
        };
        if (out)
            *out = rig.logged(draw, false);
        else
            rig.frame(draw);
    }
    void frames(int n) {
        for (int k = 0; k < n; ++k) frame();
    }
    // The text of one frame, up to the end of the first popup drawn.
    std::string text() {
        std::string t;
        frame(&t);
        return t;
    }

    void mouse(Uint32 type, ImVec2 at) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = int(at.x);
            e.motion.y = int(at.y);
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = int(at.x);
            e.button.y = int(at.y);
        }
        rig.push(e);
    }
    void click(ImVec2 at) {
        mouse(SDL_MOUSEMOTION, at);
        frame();
        mouse(SDL_MOUSEBUTTONDOWN, at);
        frame();
        mouse(SDL_MOUSEBUTTONUP, at);
        frames(2);
    }
    void type(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
        rig.push(e);
        frames(2);
    }

    static ImGuiWindow* dialog() { return ImGui::FindWindowByName("Host Lobby"); }
    // The connection table's outer rectangle.
    static ImRect table() {
        ImGuiContext& g = *GImGui;
        ImGuiWindow* w = dialog();
        for (int i = 0; w && i < g.Tables.GetMapSize(); ++i) {
            ImGuiTable* tb = g.Tables.TryGetMapData(i);
            if (tb && tb->OuterWindow == w && tb->ID == w->GetID("##host_lan_conn")) return tb->OuterRect;
        }
        ADD_FAILURE() << "no connection table";
        return ImRect();
    }
    // The fields of the table's second row: the address and the port.
    static ImVec2 address_field() {
        ImRect r = table();
        return ImVec2(r.Min.x + 150.0f, r.Max.y - ImGui::GetStyle().CellPadding.y - ImGui::GetFrameHeight() * 0.5f);
    }
    static ImVec2 port_field() {
        ImVec2 a = address_field();
        return ImVec2(table().Min.x + 300.0f + 60.0f, a.y);
    }
    // The player-count combo: the line above the table, further up by the
    // spectators row and a second note line when they are drawn between.
    static ImVec2 players_combo(int rows_between, int notes_between) {
        const ImGuiStyle& st = ImGui::GetStyle();
        float y = table().Min.y - st.ItemSpacing.y - ImGui::GetFrameHeight() * 0.5f;
        y -= float(rows_between) * (ImGui::GetFrameHeight() + st.ItemSpacing.y);
        y -= float(notes_between) * (ImGui::GetTextLineHeight() + st.ItemSpacing.y);
        return ImVec2(dialog()->Pos.x + st.WindowPadding.x + 70.0f, y);
    }
    // Cancel (0) and Create Lobby (1) on the dialog's last row.
    static ImVec2 bottom_button(int index) {
        ImGuiWindow* w = dialog();
        const ImGuiStyle& st = ImGui::GetStyle();
        float x = w->Pos.x + st.WindowPadding.x + (index == 0 ? 60.0f : 120.0f + st.ItemSpacing.x + 75.0f);
        return ImVec2(x, w->Pos.y + w->Size.y - st.WindowPadding.y - ImGui::GetFrameHeight() * 0.5f);
    }
    // The open combo list, or null.
    static ImGuiWindow* combo_list() {
        ImGuiContext& g = *GImGui;
        for (ImGuiWindow* w : g.Windows)
            if (w->Active && std::strncmp(w->Name, "##Combo_", 8) == 0) return w;
        return nullptr;
    }
    static ImVec2 combo_entry(int index) {
        ImGuiWindow* w = combo_list();
        const ImGuiStyle& st = ImGui::GetStyle();
        float line = ImGui::GetTextLineHeight();
        return ImVec2(w->Pos.x + w->Size.x * 0.5f,
                      w->Pos.y + st.WindowPadding.y + float(index) * (line + st.ItemSpacing.y) + line * 0.5f);
    }

    lt::TempDir dir;
    lt::GuiRig rig;
    ScriptedNetplay svc;
    HostAnswers a;
    LauncherTheme theme = launcher_theme_for("nes");
    bool opened = false;
};

// The dialog's lines follow the lobby kinds the service offers, the mode and
// the player limits; the player-count combo is greyed when the lobby kind or a
// two-player limit fixes the count.
TEST(NetplayScreens, HostLobbyLinesFollowKindModeAndLimits) {
    struct Case {
        const char* name;
        bool lan;
        int kinds, kind, lan_limit, online_limit;
        bool spectator_ops;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
        bool combo_opens;
        int rows_between, notes_between;  // between the combo and the table
    };
    const Case cases[] = {
        // clang-format off
        {"LAN, a two-player game", true, 0, 0, 2, 2, true,
         {"(this game is 2-player)"},
         {"Allow Spectators", "Lobby Type", "Host online"}, false, 0, 0},
        {"LAN rooms smaller than online ones", true, 0, 0, 2, 4, false,
         {"(LAN / Direct IP rooms are 2-player)", "Host online for up to 4 players."},
         {"(this game is 2-player)"}, false, 0, 1},
        {"online, linked consoles", false, 1, 1, 4, 4, true,
         {"Lobby Type", "ZOZ-Arov \xE2\x80\x94 2 consoles, 4 players", "P1/P2 on console A, P3/P4 on console B",
          "(set by lobby type)", "Allow Spectators", "up to 4, on top of the players"},
         {"Standard"}, false, 1, 0},
        {"online, one console", false, 1, 0, 4, 4, false,
         {"Standard \xE2\x80\x94 1 console, 2 players", "(one console seats 2)"},
         {"P1/P2 on console A", "Allow Spectators"}, false, 0, 0},
        {"online, four players, no kinds", false, 0, 0, 4, 4, false, {},
         {"(this game is 2-player)", "(set by lobby type)", "(one console seats 2)", "Lobby Type"}, true, 0, 0},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostDialog d(c.lan, c.spectator_ops);
        ASSERT_TRUE(d.opened);
        d.a.kinds = c.kinds;
        d.a.kind = c.kind;
        d.a.lan_limit = c.lan_limit;
        d.a.online_limit = c.online_limit;
        open_host_lobby(&d.m());
        ASSERT_EQ(netplay_host.open, 1);
        EXPECT_STREQ(d.m().lobby_name, "Ada's Lobby");
        d.frames(3);
        std::string text = d.text();
        for (const char* line : {"Host Lobby", "Lobby name", "Max Players", "Advertised IP Address", "Port",
                                 "Password (optional)", "Cancel", "Create Lobby"})
            EXPECT_TRUE(has(text, line)) << line << "\n" << text;
        for (const char* line : c.shown) EXPECT_TRUE(has(text, line)) << line << "\n" << text;
        for (const char* line : c.hidden) EXPECT_FALSE(has(text, line)) << line << "\n" << text;
        int players = c.kinds && c.kind == 1 ? 4 : 2;
        EXPECT_EQ(netplay_host.players, players);
        d.click(HostDialog::players_combo(c.rows_between, c.notes_between));
        EXPECT_EQ(HostDialog::combo_list() != nullptr, c.combo_opens) << "the player-count combo";
        if (!c.combo_opens) {
            EXPECT_EQ(GImGui->HoveredId, HostDialog::dialog()->GetID("##host_max_players")) << "the click was on it";
            continue;
        }
        // Its entries run from 2 to the limit; a choice asks the service for the kind.
        text = d.text();
        EXPECT_TRUE(has(text, "2\n") && has(text, "3\n") && has(text, "4\n")) << text;
        d.a.kind_for_players = 1;
        d.click(HostDialog::combo_entry(1));
        EXPECT_EQ(netplay_host.players, 3);
        EXPECT_EQ(netplay_host.kind, 1) << "the service's answer sets the lobby kind";
        ASSERT_EQ(d.a.calls.size(), 1u);
        EXPECT_EQ(d.a.calls[0], "set_lobby_kind_for_players:3");
    }
}

// The address is a list of the machine's addresses (a choice is remembered),
// the port takes digits only and is saved when its edit ends, Create Lobby is
// inert for a port out of range and hosts with what the dialog shows, Cancel
// closes without hosting.
TEST(NetplayScreens, HostLobbyAddressPortCreateAndCancel) {
    HostDialog d(true, false);
    ASSERT_TRUE(d.opened);
    // One address: shown, not chosen or typed.
    open_host_lobby(&d.m());
    d.frames(3);
    d.click(HostDialog::address_field());
    EXPECT_EQ(HostDialog::combo_list(), nullptr);
    d.type("9");
    EXPECT_STREQ(d.m().advertised_ip, "192.168.1.20");
    d.click(HostDialog::bottom_button(0));
    ASSERT_EQ(netplay_host.open, 0);
    d.frames(2);

    d.svc.local_addresses = {"192.168.1.20", "10.0.0.5"};
    std::snprintf(d.m().preferred_port, sizeof d.m().preferred_port, "%s", "");
    open_host_lobby(&d.m());
    d.frames(3);
    d.click(HostDialog::address_field());
    ASSERT_NE(HostDialog::combo_list(), nullptr) << "two addresses make a list";
    std::string text = d.text();
    EXPECT_TRUE(has(text, "Wired (192.168.1.20)")) << "label, then the address: " << text;
    EXPECT_TRUE(has(text, "Wired (10.0.0.5)")) << text;
    d.click(HostDialog::combo_entry(1));
    EXPECT_STREQ(d.m().advertised_ip, "10.0.0.5");
    EXPECT_STREQ(d.m().preferred_ip, "10.0.0.5");
    EXPECT_TRUE(has(lt::read_file(netplay_settings_path()), "preferred_ip=10.0.0.5\n"));

    // A port past 65535 keeps Create Lobby inert.
    d.click(HostDialog::port_field());
    d.type("7a0:0 00");
    EXPECT_STREQ(d.m().preferred_port, "70000") << "digits only";
    d.click(HostDialog::bottom_button(1));
    EXPECT_EQ(d.svc.count("host_lobby"), 0);
    EXPECT_TRUE(has(lt::read_file(netplay_settings_path()), "preferred_port=70000\n")) << "saved when the edit ended";
    EXPECT_EQ(netplay_host.open, 1);

    // A free port hosts, with the dialog's name, address and mode.
    int port = netplay_find_free_port(47791, 32);
    ASSERT_GT(port, 0);
    std::snprintf(d.m().preferred_port, sizeof d.m().preferred_port, "%d", port);
    d.frames(1);
    d.click(HostDialog::bottom_button(1));
    ASSERT_EQ(d.svc.count("host_lobby"), 1);
    EXPECT_EQ(d.svc.calls.back(), "host_lobby:Ada's Lobby@10.0.0.5:" + std::to_string(port) + " lan 2");
    EXPECT_EQ(netplay_host.open, 0);
    d.frames(2);
    EXPECT_FALSE(has(d.text(), "Create Lobby")) << "the dialog closed";

    // Cancel closes without hosting.
    open_host_lobby(&d.m());
    d.frames(3);
    d.click(HostDialog::bottom_button(0));
    EXPECT_EQ(netplay_host.open, 0);
    EXPECT_EQ(d.svc.count("host_lobby"), 1);
    d.frames(2);
    EXPECT_FALSE(has(d.text(), "Create Lobby"));
}

// Content that may not be used for netplay greys Create Lobby, whose tip says
// why; the dialog opens centred on the window and the service's refusals show
// under the name field or the buttons, in the warning colour.
TEST(NetplayScreens, HostLobbyRefusalsInTheWarningColourUnderTheirField) {
    struct Case {
        const char* name;
        int lobby_name_bad, host_answer;
        const char* line;
        bool under_buttons;
    };
    const Case cases[] = {
        {"a rejected lobby name", 1, 0, "That lobby name can't be used. Please rename the lobby.", false},
        {"the service refuses", 0, 5, "Could not create lobby.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostDialog d(true, false);
        ASSERT_TRUE(d.opened);
        d.svc.lobby_name_bad = c.lobby_name_bad;
        d.svc.host_answer = c.host_answer;
        int port = netplay_find_free_port(47791, 32);
        ASSERT_GT(port, 0);
        std::snprintf(d.m().preferred_port, sizeof d.m().preferred_port, "%d", port);
        open_host_lobby(&d.m());
        d.frames(3);
        ImGuiWindow* w = HostDialog::dialog();
        ASSERT_NE(w, nullptr);
        EXPECT_NEAR(w->Pos.x + w->Size.x * 0.5f, kWidth * 0.5f, 1.5f) << "opens centred";
        EXPECT_NEAR(w->Pos.y + w->Size.y * 0.5f, kHeight * 0.5f, 1.5f) << "opens centred";
        ImVec2 create = HostDialog::bottom_button(1);
        float buttons_bottom = create.y + ImGui::GetFrameHeight() * 0.5f;
        d.click(create);
        EXPECT_EQ(netplay_host.open, 1) << "the dialog stays open";
        std::string text = d.text();
        EXPECT_TRUE(has(text, c.line)) << text;
        lt::PngPicture pic = d.rig.shot(
            [&] {
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
                ImGui::Begin("##host_cover", nullptr,
                             ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoInputs |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
                draw_host_lobby_dialog(&d.m(), d.theme);
                ImGui::End();
            },
            2, false);
        ASSERT_TRUE(pic.ok());
        w = HostDialog::dialog();
        lt::Rgb warn = lt::png_colour_of(d.theme.warn.r, d.theme.warn.g, d.theme.warn.b);
        int x0 = int(w->Pos.x), width = int(w->Size.x);
        std::vector<int> rows;
        for (int y = int(w->Pos.y); y < int(w->Pos.y + w->Size.y); ++y)
            if (lt::png_region_share(pic, x0, y, width, 1, warn, 24) * width >= 2.0) rows.push_back(y);
        ASSERT_GE(rows.size(), 6u) << "a line in the warning colour";
        float table_top = HostDialog::table().Min.y;
        if (c.under_buttons) {
            EXPECT_GT(rows.front(), buttons_bottom);
        } else {
            EXPECT_LT(rows.back(), table_top) << "under the name field, above the connection table";
        }
    }

    // A disc the lobby cannot use: Create Lobby greyed, its tip says why.
    HostDialog d(true, false);
    ASSERT_TRUE(d.opened);
    open_host_lobby(&d.m());
    d.frames(3);
    d.m().profile = launcher_profile_by_id("psx");
    ASSERT_NE(d.m().profile, nullptr);
    d.m().disc_acceptance = 3;
    d.frames(2);
    ImVec2 create = HostDialog::bottom_button(1);
    d.mouse(SDL_MOUSEMOTION, create);
    d.frames(2);
    EXPECT_TRUE(has(d.text(), "Mount the supported .cue dump for netplay."));
    d.click(create);
    EXPECT_EQ(d.svc.count("host_lobby"), 0);
    EXPECT_EQ(netplay_host.open, 1);
}

}  // namespace
