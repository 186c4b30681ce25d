// The netplay screens on a hidden window over a scripted service: the play
// mode cards, the browser's footer by width, seat rows dragged with the mouse,
// the chat log with a blocked sender, the dialogs' buttons and moderation
// list, the player menu and the automatch offer.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/core/launcher_options.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/core/moderation.h"
#include "launcher/core/netplay_ops.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/netplay/netplay_ui.h"
#include "launcher/ui/pickers/file_browser.h"
#include "tests/launcher/stubs/netplay_scripted_service.h"
#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/support/scratch.h"

namespace {

LauncherTheme theme() { return launcher_theme_for("nes"); }

// Draws inside the rig's covering window, the one `logged` reads in (so popups
// opened there stay open), without logging.
lt::DrawFn in_window(const lt::DrawFn& draw) {
    // The wrapped draw is copied into the closure, so the result may outlive the argument, but
    // whatever that draw captured by reference must still be alive at each frame. The End here
    // closes the window that begin_cover opens, so a wrapped draw must leave its own Begin and End
    // calls balanced.
    return [draw] {
        lt::GuiRig::begin_cover();
        draw();
        ImGui::End();
    };
}

// The model keeps a pointer to the table inside svc, not a copy of it. So svc must outlive the
// frames drawn with it, and a test may still replace a single function in svc.ops after attaching
// and have the screens call the new one.
void attach(LauncherModel& m, ScriptedNetplay& svc) {
    m.netplay = &svc.ops;
    m.netplay_available = 1;
}

// Coordinates are cut to whole pixels, so 20.5 becomes 20. The event is only handed to the rig
// here; callers run a frame afterwards for the screen to react to it.
void mouse_move(lt::GuiRig& rig, float x, float y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = int(x);
    e.motion.y = int(y);
    rig.push(e);
}

void mouse_button(lt::GuiRig& rig, bool down, float x, float y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = int(x);
    e.button.y = int(y);
    rig.push(e);
}

// The pointer gets a frame of its own before the press because ImGui works out what is hovered
// from windows laid out earlier. Press and release fall in separate frames, since an ordinary
// button fires on the release, and the last frame draws whatever the click changed.
void click(lt::GuiRig& rig, const lt::DrawFn& draw, ImVec2 at) {
    mouse_move(rig, at.x, at.y);
    rig.frame(draw);
    mouse_button(rig, true, at.x, at.y);
    rig.frame(draw);
    mouse_button(rig, false, at.x, at.y);
    rig.frame(draw);
    rig.frame(draw);
}

// The outer rectangle of the last drawn table whose window name holds `window`
// and whose id was made from `table`.
bool table_rect(const char* window, const char* table, ImRect* out) {
    // ImGui keeps a table's state between frames, so this can be read after a frame has ended,
    // when no window is being built.
    ImGuiContext& g = *GImGui;
    for (int i = 0; i < g.Tables.GetMapSize(); ++i) {
        // The pool can hold freed slots, for which this returns null, hence the check before the
        // window is looked at.
        ImGuiTable* tb = g.Tables.TryGetMapData(i);
        if (!tb || !tb->OuterWindow || !std::strstr(tb->OuterWindow->Name, window)) continue;
        // A table's id is a hash of its name seeded by the id stack of its window. Outside a frame
        // that stack is back at its root, so the match works only for tables begun without an
        // extra PushID around them.
        if (tb->ID != tb->OuterWindow->GetID(table)) continue;
        *out = tb->OuterRect;
        return true;
    }
    // On failure `out` is left as it was, so callers have to check the result before using the
    // rectangle.
    return false;
}

// Centre of row `row` of a seat table, in its drag handle column.
ImVec2 seat_handle(const ImRect& r, int row) {
    // Rows count from 0 and are taken as 42 high below one header line. Row 1 is therefore centred
    // 42 + 21 = 63 pixels under the header, and x stays 16 in from the table's left edge. A change
    // to the row height or the handle column must be matched here.
    float header = ImGui::GetTextLineHeight() + ImGui::GetStyle().CellPadding.y * 2.0f;
    return ImVec2(r.Min.x + 16.0f, r.Min.y + header + 42.0f * float(row) + 21.0f);
}

// The SDL back end of this ImGui holds a button only while press events keep
// coming (the headless driver has no real button state), so every held frame
// gets one.
void drag(lt::GuiRig& rig, const lt::DrawFn& draw, ImVec2 from, ImVec2 to) {
    mouse_move(rig, from.x, from.y);
    rig.frame(draw);
    mouse_button(rig, true, from.x, from.y);
    rig.frame(draw);
    // Steps 1 to 4 cover the way in quarters and step 5 repeats the end point: going from y 100 to
    // 180 gives 120, 140, 160, 180, 180. The path in between lets ImGui see a drag rather than a
    // jump, and the repeated stop gives the target a held frame under the pointer before the
    // release.
    for (int k = 1; k <= 5; ++k) {
        float x = from.x + (to.x - from.x) * float(k > 4 ? 4 : k) / 4.0f;
        float y = from.y + (to.y - from.y) * float(k > 4 ? 4 : k) / 4.0f;
        mouse_move(rig, x, y);
        mouse_button(rig, true, x, y);
        rig.frame(draw);
    }
    // The drop is delivered in the frame that sees the release, so the button goes up at the
    // target and not on the way. The second frame draws the result.
    mouse_button(rig, false, to.x, to.y);
    rig.frame(draw);
    rig.frame(draw);
}

// ---- Play mode and browser ------------------------------------------------

TEST(NetplayScreens, PlayModeCardsFollowTheService) {
    LauncherTheme t = theme();
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(1000, 600));
    LauncherModel& m = rig.model();
    zui_set_screen(&m, LAUNCHER_SCREEN_PLAY_MODE);
    auto draw = [&] { draw_netplay_mode_screen(&m, t); };
    // No service: Online is greyed and a click on it changes nothing.
    std::string text = rig.logged(draw);
    EXPECT_NE(text.find("Online play is not available in this build."), std::string::npos) << text;
    // The x is 8 + 420 + 24 + 200 = 652: past the left margin, the 420 wide LAN card and the gap
    // of 24, then 200 into the Online card. The same point is used for all three clicks, so only
    // the state of the service differs between them.
    click(rig, in_window(draw), ImVec2(8.0f + 420.0f + 24.0f + 200.0f, 150.0f));
    EXPECT_EQ(m.screen, LAUNCHER_SCREEN_PLAY_MODE);
    // Signed out: Online leads to sign-in; signed in: to the browser.
    ScriptedNetplay svc;
    attach(m, svc);
    text = rig.logged(draw);
    EXPECT_NE(text.find("Find players on the lobby server."), std::string::npos) << text;
    click(rig, in_window(draw), ImVec2(8.0f + 420.0f + 24.0f + 200.0f, 150.0f));
    EXPECT_EQ(m.screen, LAUNCHER_SCREEN_SIGN_IN);
    // The click before this one moved the model to sign-in. `draw` paints the play-mode screen
    // whatever m.screen says, so the screen is set back to make the next change visible.
    zui_set_screen(&m, LAUNCHER_SCREEN_PLAY_MODE);
    // In the scripted service 0 is signed out, 1 is a sign-in still being waited for and 2 is
    // signed in.
    svc.sign_state = 2;
    svc.account = "Ann";
    text = rig.logged(draw);
    EXPECT_NE(text.find("Signed in as"), std::string::npos) << text;
    click(rig, in_window(draw), ImVec2(8.0f + 420.0f + 24.0f + 200.0f, 150.0f));
    EXPECT_EQ(m.screen, LAUNCHER_SCREEN_NETPLAY);
    // Tab 2 is the Online tab, so the card has to choose the tab as well as the screen.
    EXPECT_EQ(m.browse_tab, 2);
    EXPECT_STREQ(m.lobby_status, "Connecting to lobby server…");
    // The sign-in screen moves on by itself once signed in.
    zui_set_screen(&m, LAUNCHER_SCREEN_SIGN_IN);
    rig.frame(in_window([&] { draw_sign_in_screen(&m, t); }));
    EXPECT_EQ(m.screen, LAUNCHER_SCREEN_NETPLAY);
}

// Time stands still unless a test assigns this, which lets the waits below be checked to the half
// second without sleeping.
double fake_now = 100.0;
double fake_clock() { return fake_now; }

TEST(NetplayScreens, SavedSignInChecksForFiveSecondsAndRetryAfterTen) {
    // The clock hook is shared by the whole test program, so it is handed nullptr at the end;
    // otherwise later tests would go on measuring their waits by fake_now.
    netplay_ui_clock_for_tests(fake_clock);
    LauncherTheme t = theme();
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(1000, 600));
    LauncherModel& m = rig.model();
    ScriptedNetplay svc;
    attach(m, svc);
    svc.sign_state = 1;
    auto mode = [&] { draw_netplay_mode_screen(&m, t); };
    // The first draw in state 1 starts the wait. At 103.0 three seconds have passed and the check
    // is still announced; at 105.5 it is 5.5 seconds, past the limit of five, and the card is
    // offered again with a note.
    fake_now = 100.0;
    rig.logged(mode);
    fake_now = 103.0;
    std::string text = rig.logged(mode);
    EXPECT_NE(text.find("Checking your saved sign-in…"), std::string::npos) << text;
    EXPECT_EQ(text.find("Find players"), std::string::npos) << text;
    fake_now = 105.5;
    text = rig.logged(mode);
    EXPECT_NE(text.find("Find players on the lobby server."), std::string::npos) << text;
    EXPECT_NE(text.find("Still checking your saved sign-in. Online play requires sign-in."), std::string::npos) << text;
    // The sign-in screen offers a retry only after ten seconds of waiting.
    auto sign_in = [&] { draw_sign_in_screen(&m, t); };
    // This screen counts from its own first waiting frame. Had it used the wait begun at 100, the
    // retry would already show here; instead it appears at 210.5, after 10.5 seconds.
    fake_now = 200.0;
    text = rig.logged(sign_in);
    EXPECT_NE(text.find("Waiting for Discord…"), std::string::npos) << text;
    EXPECT_EQ(text.find("Retry Discord Sign In"), std::string::npos) << text;
    fake_now = 210.5;
    text = rig.logged(sign_in);
    EXPECT_NE(text.find("Retry Discord Sign In"), std::string::npos) << text;
    // One frame has to be drawn in state 0 for the screen to notice that the wait ended. The clock
    // stays at 210.5, so without the reset the retry button would still be there in the last draw.
    svc.sign_state = 0;  // leaving the wait resets it
    rig.logged(sign_in);
    svc.sign_state = 1;
    text = rig.logged(sign_in);
    EXPECT_EQ(text.find("Retry Discord Sign In"), std::string::npos) << text;
    netplay_ui_clock_for_tests(nullptr);
}

TEST(NetplayScreens, BrowserListsLobbiesAndStartsBrowsingOnce) {
    LauncherTheme t = theme();
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(1000, 600));
    LauncherModel& m = rig.model();
    ScriptedNetplay svc;
    attach(m, svc);
    std::strcpy(m.settings.player_name, "Ann");
    m.browse_tab = 1;
    m.browse_started = 0;
    std::string text = rig.logged([&] { draw_lobby_browser_screen(&m, t); });
    EXPECT_NE(text.find("No lobbies yet - host one."), std::string::npos) << text;
    EXPECT_EQ(svc.count("set_browse_mode:1"), 2);
    EXPECT_EQ(svc.count("refresh_lobbies"), 1);
    // The name holds printf directives on purpose: used as a format string it would make the draw
    // read arguments that were not passed, instead of showing the characters.
    svc.lobbies.push_back(ScriptedNetplay::lobby("lan:10.0.0.5:7777", "Den %s%n", 1, 2, 1));
    text = rig.logged([&] { draw_lobby_browser_screen(&m, t); });
    EXPECT_NE(text.find("Den %s%n  [locked]"), std::string::npos) << "names are drawn as they are: " << text;
    EXPECT_EQ(svc.count("refresh_lobbies"), 1) << "browsing starts once per entry";
}

TEST(NetplayScreens, BrowserFooterByWidth) {
    LauncherTheme t = theme();
    struct Case {
        int width;
        bool actions_only;
    } cases[] = {{700, true}, {860, false}};
    for (const Case& c : cases) {
        lt::GuiRig rig;
        // The window is 16 wider than the footer, 716 for a footer of 700, which leaves 8 on each
        // side. The footer is told its width directly, so that number and not the window decides
        // the layout.
        ASSERT_TRUE(rig.open(c.width + 16, 300));
        LauncherModel& m = rig.model();
        ScriptedNetplay svc;
        attach(m, svc);
        m.browse_tab = 1;
        std::string text = rig.logged([&] {
            ImVec2 p = ImGui::GetCursorScreenPos();
            draw_lobby_browser_actions(&m, t, p.x, p.y, float(c.width));
        });
        // Both labels are checked at both widths, so a footer that showed the two forms together
        // would fail as well. The test fixes only that the change lies between 700 and 860, not
        // where.
        EXPECT_EQ(text.find("Actions") != std::string::npos, c.actions_only) << c.width << ": " << text;
        EXPECT_EQ(text.find("Join Direct") != std::string::npos, !c.actions_only) << c.width << ": " << text;
    }
}

// ---- Lobby room -------------------------------------------------------------

struct Room {
    lt::GuiRig rig;
    ScriptedNetplay svc;
    LauncherTheme t = theme();
    LauncherModel* m = nullptr;
    lt::DrawFn draw;
    // `draw` captures this, and `m` points into the rig, so a Room must stay where it was built
    // and not be copied or moved. The open is checked with EXPECT because gtest's ASSERT macros
    // return from the function, which a constructor does not allow.
    Room() {
        EXPECT_TRUE(rig.open(1280, 800));
        m = &rig.model();
        attach(*m, svc);
        svc.in_lobby_flag = 1;
        svc.max_players = 4;
        m->browse_tab = 1;
        // The game is chosen, so "Game ROM needed" stays shut.
        m->content_selected = 1;
        std::strcpy(m->size_text, "40 KiB");
        draw = in_window([this] { draw_lobby_room_screen(m, t); });
    }
    // A frame is drawn first so that members added since the last one are in the layout. The
    // rectangle is a snapshot: it can be used for several drags as long as nothing moves the
    // table, and it is empty, with a failed expectation, when the table is not found.
    ImRect table(const char* id) {
        rig.frame(draw);
        ImRect r;
        EXPECT_TRUE(table_rect("lobby_seats", id, &r)) << id;
        return r;
    }
};

// "Your display" lists the host's display sizes on the three screens that
// lead into a match; the choice is the live settings' lobby index, which goes
// back to the host with the other settings. Host names are drawn as they are.
const char* const g_views[] = {"Compact", "Wide %s##x", "Tall"};

TEST(NetplayScreens, YourDisplayChoosesTheLobbyIndexOnEveryScreen) {
    struct Case {
        const char* screen;
        void (*draw)(LauncherModel*, const LauncherTheme&);
    } cases[] = {{"play mode", draw_netplay_mode_screen},
                 {"lobby browser", draw_lobby_browser_screen},
                 {"lobby room", draw_lobby_room_screen}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        Room room;
        room.svc.members.push_back(ScriptedNetplay::member(0, "Me", 0, 1));
        LauncherModel& m = *room.m;
        std::strcpy(m.settings.player_name, "Ann");
        m.lobby_kinds = g_views;
        m.lobby_kind_count = 3;
        m.settings.lobby_mode = 1;
        // Each draw stores the top left corner of the content here, where the combo sits. The
        // clicks read it after a draw, so one test body fits three screens with different
        // surroundings.
        ImVec2 at;
        auto body = [&] {
            at = ImGui::GetCursorScreenPos();
            c.draw(&m, room.t);
        };
        std::string text = room.rig.logged(body);
        EXPECT_NE(text.find("Your display"), std::string::npos) << text;
        // ImGui cuts a label at ## and printf would expand %s, so finding both in the text shows
        // that the name goes through neither.
        EXPECT_NE(text.find("Wide %s##x"), std::string::npos) << "the chosen size as its preview: " << text;
        EXPECT_EQ(text.find("Compact"), std::string::npos) << text;

        lt::DrawFn draw = in_window(body);
        float fh = ImGui::GetFrameHeight();
        // This is the middle of the 200 wide combo. The frames after the move let the hover take
        // hold, and only then is the text read for the tooltip.
        mouse_move(room.rig, at.x + 100.0f, at.y + fh * 0.5f);
        room.rig.frame(draw);
        room.rig.frame(draw);
        text = room.rig.logged(body);
        EXPECT_NE(text.find("Only changes your view. Other players can use a different size."), std::string::npos)
            << text;

        click(room.rig, draw, ImVec2(at.x + 100.0f, at.y + fh * 0.5f));
        // ImGui names combo popups by their nesting depth, so 00 is a combo opened outside any
        // other popup. The window object survives closing, which is why Active is tested along
        // with the pointer.
        ImGuiWindow* list = ImGui::FindWindowByName("##Combo_00");
        ASSERT_TRUE(list && list->Active) << "the combo opens";
        // One list row is a text line plus the spacing below it. With a line of 13 and a spacing
        // of 4 the step is 17, so the third row, Tall, is clicked at 2 * 17 + 6.5 = 40.5 below the
        // first row's top.
        float step = ImGui::GetTextLineHeight() + ImGui::GetStyle().ItemSpacing.y;
        ImVec2 first = list->DC.CursorStartPos;
        click(room.rig, draw, ImVec2(first.x + 20.0f, first.y + step * 2.0f + ImGui::GetTextLineHeight() * 0.5f));
        EXPECT_EQ(m.settings.lobby_mode, 2) << "choosing Tall writes its index";
        text = room.rig.logged(body);
        EXPECT_NE(text.find("Tall"), std::string::npos) << text;

        // One size is no choice.
        m.lobby_kind_count = 1;
        text = room.rig.logged(body);
        EXPECT_EQ(text.find("Your display"), std::string::npos) << text;
    }
}

TEST(LobbyRoom, GuestDragsOntoATakenSeatAsksForOneSwap) {
    Room room;
    room.svc.members.push_back(ScriptedNetplay::member(0, "Hana", 30, 0, 1));
    room.svc.members.push_back(ScriptedNetplay::member(1, "Me", 0, 1));
    ImRect r = room.table("lobby_players");
    drag(room.rig, room.draw, seat_handle(r, 1), seat_handle(r, 0));
    EXPECT_EQ(room.svc.count("request_swap:0"), 1);
    // count also accepts just the start of a logged call, so this covers swap requests for every
    // seat. Together with the line above it shows that the single request was for seat 0.
    EXPECT_EQ(room.svc.count("request_swap"), 1);
    EXPECT_EQ(room.svc.count("move_member"), 0);
    // A refused swap names the occupant.
    room.svc.swap_answer = 1;
    // The scripted calls answer 0 for success, so the 1 set above stands for a refusal. The old
    // rectangle is still right because the members have not changed.
    drag(room.rig, room.draw, seat_handle(r, 1), seat_handle(r, 0));
    EXPECT_STREQ(room.m->lobby_status, "Could not ask Hana to swap seats.");
}

TEST(LobbyRoom, HostMovesAGuestAndCannotSitWithSpectators) {
    Room room;
    room.svc.host_flag = 1;
    room.svc.spectators = 1;
    room.svc.spectator_seat_count = 2;
    room.svc.spectator_base = 8;
    room.svc.members.push_back(ScriptedNetplay::member(0, "Me", 0, 1, 1));
    room.svc.members.push_back(ScriptedNetplay::member(1, "Guest", 50));
    ImRect players = room.table("lobby_players");
    // With four player seats, row 3 is the last one and is empty. The log entry reads from seat 1
    // to seat 3: the host moves the guest directly, where a guest has to ask for a swap.
    drag(room.rig, room.draw, seat_handle(players, 1), seat_handle(players, 3));
    EXPECT_EQ(room.svc.count("move_member:1>3"), 1);
    ImRect spect = room.table("lobby_spectators");
    drag(room.rig, room.draw, seat_handle(players, 0), seat_handle(spect, 0));
    EXPECT_STREQ(room.m->lobby_status, "This room cannot run the match with the host in the spectator table.");
    // The earlier move of the guest is still in the log, so a total of 1 means the second drag
    // added none.
    EXPECT_EQ(room.svc.count("move_member"), 1) << "no move for the host into spectators";
    EXPECT_EQ(room.svc.count("request_seat"), 0);
}

TEST(LobbyRoom, LinkedConsolesNoticeAndSwapCooldown) {
    Room room;
    room.svc.ops.lobby_kind = [](void*) -> int32_t { return 1; };
    room.svc.members.push_back(ScriptedNetplay::member(0, "Hana", 30, 0, 1));
    room.svc.members.push_back(ScriptedNetplay::member(1, "Me", 0, 1));
    std::string text = room.rig.logged([&] { draw_lobby_room_screen(room.m, room.t); });
    EXPECT_NE(text.find("Console B is empty — the match will start as a standard 2-player race."), std::string::npos)
        << text;
    // A seat request opens "Swap seats?"; keeping the seat declines the next
    // request at once.
    static int requests = 0;
    // The table holds plain function pointers, so this lambda cannot capture and the counter has
    // to be static. Each request is handed out once and then the answer is 0 again, so the screen
    // has to remember the name and seat itself while the dialog is open.
    room.svc.ops.swap_request = [](void*, char* name, int32_t size, int32_t* seat) -> int32_t {
        if (requests <= 0) return 0;
        --requests;
        std::snprintf(name, size_t(size), "%s", "Hana");
        *seat = 0;
        return 1;
    };
    room.svc.ops.answer_swap = [](void* c, int32_t a) {
        ScriptedNetplay::me(c)->log("answer_swap:" + std::to_string(a));
    };
    requests = 1;
    text = room.rig.logged([&] { draw_lobby_room_screen(room.m, room.t); });
    text = room.rig.logged([&] { draw_lobby_room_screen(room.m, room.t); });
    EXPECT_NE(text.find("Hana wants to swap seats with you."), std::string::npos) << text;
    // Seats count from 0 in the service and from 1 on screen, so seat 0 is shown as P1.
    EXPECT_NE(text.find("They are in P1; you would move there."), std::string::npos) << text;
    ImGuiWindow* w = ImGui::FindWindowByName("Swap seats?");
    ASSERT_NE(w, nullptr);
    const ImGuiStyle& st = ImGui::GetStyle();
    // Aims at the second button of the bottom row: past the padding, a first button 120 wide and
    // the spacing, then 70 into the next. With padding and spacing of 8 that is 206 from the
    // window's left edge. The height is measured up from the bottom, so the text above may grow.
    ImVec2 keep(w->Pos.x + st.WindowPadding.x + 120.0f + st.ItemSpacing.x + 70.0f,
                w->Pos.y + w->Size.y - st.WindowPadding.y - ImGui::GetFrameHeight() * 0.5f);
    click(room.rig, room.draw, keep);
    EXPECT_EQ(room.svc.count("answer_swap:0"), 1);
    // The second request comes straight after the refusal, inside the cooldown. The count rises
    // from 1 to 2 with no click in between, so the screen itself gave the answer.
    requests = 1;
    text = room.rig.logged([&] { draw_lobby_room_screen(room.m, room.t); });
    EXPECT_EQ(room.svc.count("answer_swap:0"), 2) << "declined without a dialog";
    EXPECT_NE(text.find("Declining seat requests for another"), std::string::npos) << text;
}

TEST(LobbyRoom, LeavingShowsOnceAndPlayWaitsForAPlayer) {
    Room room;
    room.svc.host_flag = 1;
    room.svc.members.push_back(ScriptedNetplay::member(0, "Me", 0, 1, 1));
    LobbyView v;
    build_lobby_view(room.m, &room.svc.ops, &v);
    EXPECT_STREQ(netplay_lobby_play_block(v), "Waiting for another player to join");
    // The service has left the lobby while the room screen is still being drawn, and the screen
    // must cope with that frame.
    room.svc.in_lobby_flag = 0;
    std::string text = room.rig.logged([&] { draw_lobby_room_screen(room.m, room.t); });
    EXPECT_NE(text.find("Leaving lobby…"), std::string::npos) << text;
}

// "Game ROM needed" names the game and, for a file that was chosen but not
// recognised, says so; it waits while the built-in file browser (a modal of
// its own) is open, so the two never fight over the input.
TEST(LobbyRoom, GameRomNeededNamesTheGameAndWaitsForTheBrowser) {
    // Every case runs with an unreadable verdict, so `selected` alone decides whether the warning
    // about the file is due. The null title checks the fallback wording, and %s in a file name
    // checks that it is not used as a format.
    struct Case {
        const char* title;
        uint8_t selected;
        const char* file;
        const char* expect;    // the first line
        const char* not_copy;  // the warning line, or null when none
    };
    const Case cases[] = {
        {"Zelda Quest", 1, "100%s.nes", "Every player runs the match from their own copy of Zelda Quest.",
         "100%s.nes is not a recognized copy of Zelda Quest."},
        {"Zelda Quest", 0, "", "Every player runs the match from their own copy of Zelda Quest.", nullptr},
        {nullptr, 1, "hack.nes", "Every player runs the match from their own copy of this game.",
         "hack.nes is not a recognized copy of this game."},
    };
    for (const Case& c : cases) {
        Room room;
        room.svc.members.push_back(ScriptedNetplay::member(0, "Me", 0, 1));
        room.m->title = c.title;
        room.m->content_selected = c.selected;
        std::strcpy(room.m->file_name, c.file);
        room.m->verdict = CONTENT_UNREADABLE;
        // The picker is global and not part of the Room, so it has to be reset before the next
        // case. Drawing twice makes the missing text count: after one frame a dialog that needs a
        // second to appear would be absent anyway.
        builtin_picker.open = true;
        std::string text = room.rig.logged([&] { draw_lobby_room_screen(room.m, room.t); });
        text = room.rig.logged([&] { draw_lobby_room_screen(room.m, room.t); });
        EXPECT_EQ(text.find("Every player runs"), std::string::npos) << "not over the browser: " << text;
        builtin_picker_reset();
        text = room.rig.logged([&] { draw_lobby_room_screen(room.m, room.t); });
        text = room.rig.logged([&] { draw_lobby_room_screen(room.m, room.t); });
        EXPECT_NE(text.find(c.expect), std::string::npos) << text;
        if (c.not_copy) {
            EXPECT_NE(text.find(c.not_copy), std::string::npos) << text;
        } else {
            EXPECT_EQ(text.find("is not a recognized copy"), std::string::npos) << text;
        }
    }
}

// ---- Chat -------------------------------------------------------------------

TEST(ChatPanel, BlockedLinesHideAndTheLogStillScrolls) {
    // The moderation list lives outside the model and is shared by all tests. It is loaded from a
    // scratch folder first and dropped with moderation_load(nullptr) at the end, so that the
    // blocked account does not carry over.
    lt::TempDir dir;
    moderation_load(dir.path().c_str());
    moderation_set("acct-bad", "Troll", MODERATION_BLOCKED);
    LauncherTheme t = theme();
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(600, 400));
    LauncherModel& m = rig.model();
    ScriptedNetplay svc;
    attach(m, svc);
    m.browse_tab = 2;
    svc.lobby_chat.push_back(ScriptedNetplay::chat("Ann", "acct-ann", "hello there", 1));
    svc.lobby_chat.push_back(ScriptedNetplay::chat("Troll", "acct-bad", "rude words", 2));
    svc.lobby_chat.push_back(ScriptedNetplay::chat("Bea", "acct-bea", "hi %s", 3));
    // The context comes first and must be the same service the three functions belong to, because
    // they turn it back into a ScriptedNetplay. The pointers are copied here, so later changes to
    // svc.ops would not reach the panel.
    ChatOps ops = {&svc, svc.ops.lobby_chat_send, svc.ops.lobby_chat_count, svc.ops.lobby_chat_get};
    char input[256] = "";
    int32_t seen = 0;
    uint8_t refocus = 0;
    auto draw = [&] {
        draw_chat_panel(&m, t, ops, "lobby_chat", "CHAT", "empty", "hint", "Chat is not available in this room.", input,
                        &seen, &refocus);
    };
    std::string text = rig.logged(draw);
    EXPECT_NE(text.find("hello there"), std::string::npos) << text;
    EXPECT_NE(text.find("hi %s"), std::string::npos) << text;
    EXPECT_EQ(text.find("rude words"), std::string::npos) << text;
    // Only two lines are drawn but this reaches 3, so the mark follows the log and not what is
    // visible.
    EXPECT_EQ(seen, 3);
    svc.lobby_chat.push_back(ScriptedNetplay::chat("Troll", "acct-bad", "more", 4));
    rig.logged(draw);
    EXPECT_EQ(seen, 4) << "the newest line moves the log even when hidden";
    // Sending: spaces only send nothing; a refusal keeps the text.
    std::strcpy(input, "   ");
    EXPECT_FALSE(chat_send_line(&m, ops, input, sizeof input, "Chat is not available in this room."));
    EXPECT_STREQ(input, "");
    EXPECT_EQ(svc.count("lobby_chat_send"), 0);
    std::strcpy(input, "  gg  ");
    // A refused send trims only the end of the buffer: "  gg  " becomes "  gg". The later send
    // starts from that remaining text, skips the leading spaces and passes on "gg", and only then
    // is the buffer emptied.
    svc.send_answer = 1;
    EXPECT_FALSE(chat_send_line(&m, ops, input, sizeof input, "Chat is not available in this room."));
    EXPECT_STREQ(input, "  gg");
    EXPECT_STREQ(m.lobby_status, "Chat is not available in this room.");
    svc.send_answer = 0;
    EXPECT_TRUE(chat_send_line(&m, ops, input, sizeof input, "x"));
    EXPECT_EQ(svc.calls.back(), "lobby_chat_send:gg");
    EXPECT_STREQ(input, "");
    moderation_load(nullptr);
}

// ---- Dialogs ----------------------------------------------------------------

TEST(LobbyDialogs, JoinDirectAndModerationList) {
    lt::TempDir dir;
    moderation_load(dir.path().c_str());
    moderation_set("acct-1", "One", MODERATION_IGNORED);
    moderation_set("acct-2", "Two", MODERATION_BLOCKED);
    moderation_set("acct-3", "Three", MODERATION_IGNORED);
    LauncherTheme t = theme();
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(900, 700));
    LauncherModel& m = rig.model();
    ScriptedNetplay svc;
    attach(m, svc);
    m.moderation_list_open = 1;
    std::string text = rig.logged([&] { draw_netplay_dialogs(&m, t); });
    text = rig.logged([&] { draw_netplay_dialogs(&m, t); });
    EXPECT_NE(text.find("One"), std::string::npos) << text;
    EXPECT_NE(text.find("Blocked"), std::string::npos) << text;
    // Setting an account to NONE removes its entry. The file is read while the list is still
    // loaded, so the removal must already have been written without any closing step.
    moderation_set("acct-1", "One", MODERATION_NONE);
    text = rig.logged([&] { draw_netplay_dialogs(&m, t); });
    EXPECT_EQ(text.find("One"), std::string::npos) << text;
    EXPECT_NE(lt::read_file(dir.file("moderation.ini")).find("acct-2"), std::string::npos);
    EXPECT_EQ(lt::read_file(dir.file("moderation.ini")).find("acct-1"), std::string::npos);
    m.moderation_list_open = 0;
    moderation_load(nullptr);

    // "Join Direct": a port past 65535 keeps the button inert; 7777 joins,
    // closes and wipes the password.
    m.join_direct_open = 1;
    std::strcpy(m.join_host, "10.0.0.9");
    std::strcpy(m.join_port, "70000");
    std::strcpy(m.join_password, "secret");
    auto draw = in_window([&] { draw_netplay_dialogs(&m, t); });
    rig.frame(draw);
    rig.frame(draw);
    // Worked out anew for each click, since the dialog may have moved or changed size. It needs
    // the dialog to have been drawn already: before that the lookup gives null.
    auto join = [&] {
        ImGuiWindow* w = ImGui::FindWindowByName("Join Direct");
        const ImGuiStyle& st = ImGui::GetStyle();
        return ImVec2(w->Pos.x + st.WindowPadding.x + 120.0f + st.ItemSpacing.x + 70.0f,
                      w->Pos.y + w->Size.y - st.WindowPadding.y - ImGui::GetFrameHeight() * 0.5f);
    };
    click(rig, draw, join());
    EXPECT_EQ(svc.count("join_lobby"), 0);
    EXPECT_EQ(m.join_direct_open, 1);
    std::strcpy(m.join_port, "7777");
    // The button's state comes from the port text at draw time, so a frame is drawn with 7777
    // before the pointer goes near it.
    rig.frame(draw);
    click(rig, draw, join());
    ASSERT_EQ(svc.passwords.size(), 1u);
    EXPECT_EQ(svc.passwords[0], "secret");
    EXPECT_EQ(m.join_direct_open, 0);
    EXPECT_EQ(m.lobby_is_lan, 1);
    EXPECT_STREQ(m.lan_lobby_address, "10.0.0.9:7777");
    // Every byte is checked, because an empty string only needs its first byte cleared and would
    // leave the rest of the password in memory.
    for (char ch : m.join_password) EXPECT_EQ(ch, '\0');
}

TEST(LobbyDialogs, LobbySettingsSplitsTheLanAddressAndAsksThePublicOneOnce) {
    LauncherTheme t = theme();
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(900, 700));
    LauncherModel& m = rig.model();
    ScriptedNetplay svc;
    attach(m, svc);
    int asked = 0;
    // The replaced function cannot capture, so it reaches the local counter through this static
    // pointer, which is set again on each run.
    static int* asked_ptr;
    asked_ptr = &asked;
    svc.ops.public_address = [](void*, char* buf, int32_t size) -> int32_t {
        ++*asked_ptr;
        std::snprintf(buf, size_t(size), "%s", "203.0.113.7");
        return 1;
    };
    svc.in_lobby_flag = 1;
    m.content_selected = 1;
    std::strcpy(m.size_text, "40 KiB");
    m.lobby_is_lan = 1;
    std::strcpy(m.lan_lobby_address, "192.168.1.20");
    m.room_info_open = 1;
    std::string text = rig.logged([&] { draw_lobby_room_screen(&m, t); });
    text = rig.logged([&] { draw_lobby_room_screen(&m, t); });
    EXPECT_NE(text.find("LAN IP Address"), std::string::npos) << text;
    EXPECT_STREQ(m.public_address, "203.0.113.7");
    // The closed state is drawn once so the screen sees the dialog go away and come back. The
    // address already stored in the model then has to serve the second opening.
    m.room_info_open = 0;
    rig.logged([&] { draw_lobby_room_screen(&m, t); });
    m.room_info_open = 1;
    rig.logged([&] { draw_lobby_room_screen(&m, t); });
    EXPECT_EQ(asked, 1) << "asked once per launcher run";
}

TEST(PlayerMenu, ReportSendsOnceAndKeepsTheNoteOnFailure) {
    LauncherTheme t = theme();
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(900, 700));
    LauncherModel& m = rig.model();
    ScriptedNetplay svc;
    attach(m, svc);
    m.report_open = 1;
    std::strcpy(m.report_message_id, "m7");
    std::strcpy(m.report_target, "Troll");
    std::strcpy(m.report_note, "spam links");
    m.report_reason = 9;
    std::string text = rig.logged([&] { draw_report_dialog(&m, t); });
    EXPECT_NE(text.find("Reporting a message from"), std::string::npos) << text;
    EXPECT_EQ(m.report_reason, 0) << "an index past the list becomes the first reason";
    // Reasons are numbered from 0, and index 4 is the one sent to the service as "spam".
    m.report_reason = 4;
    auto draw = in_window([&] { draw_report_dialog(&m, t); });
    rig.frame(draw);
    rig.frame(draw);
    // "Send Report" is the second button of the last row.
    auto send = [&] {
        ImGuiWindow* w = ImGui::FindWindowByName("Report Message");
        const ImGuiStyle& st = ImGui::GetStyle();
        return ImVec2(w->Pos.x + st.WindowPadding.x + 120.0f + st.ItemSpacing.x + 75.0f,
                      w->Pos.y + w->Size.y - st.WindowPadding.y - ImGui::GetFrameHeight() * 0.5f);
    };
    // Any answer but 0 is a failure here: the dialog must stay open with reason and note
    // untouched, so that the player can send again without retyping.
    svc.report_answer = 1;
    click(rig, draw, send());
    EXPECT_EQ(svc.count("report_message:m7:spam:spam links"), 1);
    EXPECT_EQ(m.report_open, 1);
    EXPECT_STREQ(m.report_result, "Could not send the report. Are you still connected?");
    EXPECT_EQ(m.report_reason, 4) << "the reason stays for a retry";
    EXPECT_STREQ(m.report_note, "spam links");
    svc.report_answer = 0;
    rig.frame(draw);
    click(rig, draw, send());
    // The shorter text matches the failed and the repeated report alike, so 2 means one call for
    // each click.
    EXPECT_EQ(svc.count("report_message:"), 2);
    EXPECT_EQ(m.report_open, 0);
    EXPECT_STREQ(m.lobby_status, "Report sent to the moderation queue.");
}

TEST(Automatch, OfferOpensOnceAndLapses) {
    LauncherTheme t = theme();
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(900, 700));
    LauncherModel& m = rig.model();
    ScriptedNetplay svc;
    attach(m, svc);
    // State 2 means an opponent was found, state 1 that the search goes on. The details are held
    // back at first, so the dialog has to open on the state alone and fill in the name, countdown
    // and latency later.
    svc.automatch = 2;
    std::string text = rig.logged([&] { draw_automatch_dialogs(&m, t); });
    text = rig.logged([&] { draw_automatch_dialogs(&m, t); });
    EXPECT_NE(text.find("An opponent is ready."), std::string::npos) << text;
    EXPECT_EQ(m.match_offer_seen, 1);
    svc.has_offer = true;
    std::strcpy(svc.offer.opponent, "Rival");
    svc.offer.seconds_left = 4;
    // A negative latency means it was not measured and is shown as unknown, not as a number.
    svc.offer.latency_ms = -1;
    text = rig.logged([&] { draw_automatch_dialogs(&m, t); });
    EXPECT_NE(text.find("Auto-declines in 4s"), std::string::npos) << text;
    EXPECT_NE(text.find("Estimated latency: unknown"), std::string::npos) << text;
    // The offer data is still there; only the state falls back. That alone must close the dialog
    // and clear match_offer_seen, so that a later offer can open it again. The text is checked one
    // draw later, when the closing has taken effect.
    svc.automatch = 1;
    rig.logged([&] { draw_automatch_dialogs(&m, t); });
    EXPECT_EQ(m.match_offer_seen, 0);
    text = rig.logged([&] { draw_automatch_dialogs(&m, t); });
    EXPECT_EQ(text.find("Rival"), std::string::npos) << text;
}

}  // namespace
