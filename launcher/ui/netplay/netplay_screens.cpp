// The netplay screens before a lobby: sign-in, the choice between LAN and
// online play, and the lobby browser with its players online, server chat and
// footer actions. Without a service they show their empty state.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "launcher/core/jobs.h"
#include "launcher/core/launcher_options.h"
#include "launcher/core/launcher_text.h"
#include "launcher/core/moderation.h"
#include "launcher/core/netplay_ops.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/kit/setting_widgets.h"
#include "launcher/ui/netplay/netplay_ui.h"

namespace {

// Draws four pieces of the launcher's netplay interface, each rebuilt on every frame from
// LauncherModel and a NetplayServiceOps table of function pointers, most of which are tested
// before being called. The mode and sign-in screens set browse_tab (2 for online, 1 for LAN),
// clear browse_started and switch screens. The browser takes a cleared browse_started as its cue
// to connect or refresh, then pumps the service and lays out its panels. lobby_status is shared by
// these steps, and its opening word also tells the browser that a connection attempt is under way.
// The footer gathers one chosen action while drawing and carries it out afterwards.
double sign_in_check_started = 0.0;
// Zero means no wait is being timed. The sign-in screen fills it on the first waiting frame and
// clears it on a frame where the state is not 1.
double sign_in_wait_started = 0.0;
// Guards the browser's one-time setup, which would otherwise reread the settings on every frame.
bool network_settings_read = false;
bool browse_hints_sent = false;

double imgui_clock() { return ImGui::GetTime(); }
// The timeouts read the time through this pointer, so a test can step over the 5 and 10 second
// waits without a running ImGui clock.
double (*ui_clock)() = imgui_clock;
double ui_now() { return ui_clock(); }

void online_start(LauncherModel* m) {
    // Zero makes the browser's next frame call netplay_connect_and_refresh, so this function only
    // prepares the model and opens no connection itself.
    m->browse_started = 0;
    m->browse_tab = 2;
    // The browser compares the first ten characters of this text with "Connecting" to decide
    // whether to clear or replace it, so the wording must keep that start and must not be
    // translated here.
    std::snprintf(m->lobby_status, sizeof m->lobby_status, "%s", "Connecting to lobby server…");
    zui_set_screen(m, LAUNCHER_SCREEN_NETPLAY);
}

}  // namespace

// The host's display sizes for netplay: the choice is the settings record's
// lobby index, so it goes back to the host with the other settings.
void draw_netplay_display_combo(LauncherModel* m) {
    // A null list counts as empty, so lobby_kinds is never indexed below.
    int32_t n = m->lobby_kinds ? m->lobby_kind_count : 0;
    if (n > 16) n = 16;
    // With one size or none there is nothing to choose, so nothing is drawn and lobby_mode keeps
    // its value.
    if (n <= 1) return;
    // A reference, so picking an item below writes straight into the settings record.
    int32_t& chosen = m->settings.lobby_mode;
    // An index outside the list shows the first entry but is not corrected in the settings: with n
    // = 3 and a stored 7, entry 0 is shown and 7 stays until the player picks one.
    int32_t current = chosen >= 0 && chosen < n ? chosen : 0;
    char label[96];
    std::snprintf(label, sizeof label, "%s##netplay_view", zui_text("Your display"));
    ImGui::SetNextItemWidth(200.0f);
    // The tip belongs to the combo's frame, which is the last item only until
    // its preview (host text, drawn as it is) goes in.
    bool open = settings_combo_begin(label);
    // Must be read before the preview is drawn, because IsItemHovered asks about the last item. An
    // open list suppresses the tip, which would cover its entries.
    bool hovered = !open && ImGui::IsItemHovered();
    if (open) {
        for (int32_t i = 0; i < n; ++i)
            if (settings_text_item(i, m->lobby_kinds[i], i == current, true)) chosen = i;
        ImGui::EndCombo();
    }
    settings_combo_preview(m->lobby_kinds[current]);
    if (hovered) {
        ImGui::BeginTooltip();
        ImGui::TextUnformatted(zui_text("Only changes your view. Other players can use a different size."));
        ImGui::EndTooltip();
    }
}

// Driven by the service's sign-in state: 1 shows the waiting text, 2 moves on to the browser, 3
// adds the error under the button, and anything else shows the plain button. Without a service the
// state stays 0.
void draw_sign_in_screen(LauncherModel* m, const LauncherTheme& t) {
    NetplayServiceOps* s = netplay_service(m);
    int32_t state = 0;
    if (s) {
        // Pumped before the state is read, so a change made by the pump shows in this same frame.
        if (s->pump) s->pump(s->context);
        state = s->sign_in_state ? s->sign_in_state(s->context) : 0;
        // Leaves before any widget is drawn, since the screen has just been switched to the
        // browser.
        if (state == 2) {
            online_start(m);
            return;
        }
    }
    np_text(t, NP_HEADER, zui_text("SIGN IN"));
    ImGui::Spacing();
    np_text_wrapped(t, 11,
                    zui_text("Signing in with Discord gives you a name that is yours across sessions and devices, on "
                             "this server and any other that uses it."),
                    640.0f);
    ImGui::Spacing();
    np_text_wrapped(t, NP_DIM,
                    zui_text("Online play on this server needs an account. LAN and Direct IP do not — go back and "
                             "pick those to play without signing in."),
                    640.0f);
    ImGui::Dummy(ImVec2(0.0f, 16.0f));
    if (state == 1) {
        // Taken only on the first waiting frame; setting it on every frame would keep the elapsed
        // time at zero and the retry button would never appear.
        if (sign_in_wait_started <= 0.0) sign_in_wait_started = ui_now();
        np_text(t, NP_HEADER, zui_text("Waiting for Discord…"));
        np_text_wrapped(t, NP_DIM,
                        zui_text("Finish signing in on the page that opened in your browser. This screen will move on "
                                 "by itself."),
                        640.0f);
        // A wait that began at 12.0 offers the retry once the clock has passed 22.0.
        if (ui_now() - sign_in_wait_started > 10.0) {
            ImGui::Spacing();
            np_text(t, NP_DIM,
                    zui_text("Still waiting. If the browser never opened, or you closed the page, start again:"));
            ImGui::Spacing();
            if (ImGui::Button(zui_text("Retry Discord Sign In"), ImVec2(240.0f, 36.0f))) {
                // Restarts the ten seconds, so the retry button disappears again while the new
                // attempt has its chance.
                sign_in_wait_started = ui_now();
                if (s && s->start_sign_in) s->start_sign_in(s->context);
            }
        }
    } else {
        // Clears the timer so that the next wait is measured from its own start.
        sign_in_wait_started = 0.0;
        // The button is drawn even when the service or its operation is absent; the tests after it
        // then make a click do nothing.
        if (ImGui::Button(zui_text("Sign in with Discord"), ImVec2(240.0f, 40.0f)) && s && s->start_sign_in)
            s->start_sign_in(s->context);
        if (state == 3 && s && s->sign_in_error) {
            char err[256];
            netplay_service_text(s->sign_in_error(s->context), err, sizeof err);
            // An empty error draws nothing, not even the spacing.
            if (err[0]) {
                ImGui::Spacing();
                np_text_wrapped(t, NP_WARN, err, 640.0f);
            }
        }
    }
    ImGui::Dummy(ImVec2(0.0f, 20.0f));
    if (ImGui::Button(zui_text("Back"), ImVec2(120.0f, 34.0f))) zui_set_screen(m, LAUNCHER_SCREEN_PLAY_MODE);
}

// Offers LAN and online play as two cards side by side, with a line about the sign-in beneath. The
// LAN card is always enabled, while the online card depends on which operations the service has
// and on its sign-in state.
void draw_netplay_mode_screen(LauncherModel* m, const LauncherTheme& t) {
    draw_netplay_display_combo(m);
    NetplayServiceOps* s = netplay_service(m);
    if (s && s->pump) s->pump(s->context);
    float avail = ImGui::GetContentRegionAvail().x;
    // Wide windows get fixed cards; narrower ones share the width. At 800 each card is (800 - 30)
    // / 2 = 385, and two of them with the 24 gap take 794.
    float card_w = avail > 900.0f ? 420.0f : (avail - 30.0f) / 2.0f;
    np_text(t, NP_HEADER, zui_text("NETPLAY"));
    np_text_wrapped(t, NP_DIM, zui_text("How do you want to play? You can change this any time by coming back here."),
                    avail < 760.0f ? avail : 760.0f);
    ImGui::Spacing();
    // The second card and the sign-in line are placed relative to this point, because drawing the
    // first card moves the cursor.
    ImVec2 top = ImGui::GetCursorPos();
    if (draw_mode_card("lan", zui_text("LAN / Direct IP"),
                       zui_text("Play with someone on your network, or connect straight to an address they give you. "
                                "No account, no lobby server."),
                       t, card_w, 150.0f, true, false)) {
        // Makes the browser set LAN mode and refresh the lobbies on its next frame, even if it was
        // browsing online before.
        m->browse_started = 0;
        m->browse_tab = 1;
        m->lobby_status[0] = '\0';
        zui_set_screen(m, LAUNCHER_SCREEN_NETPLAY);
    }
    // Sign-in counts as available only when it can be queried and started as well; the && on the
    // next line also keeps a missing sign_in_available from being called.
    bool full = s && s->sign_in_state && s->start_sign_in && s->sign_in_available;
    bool avail_sign = full && s->sign_in_available(s->context);
    int32_t state = s && s->sign_in_state ? s->sign_in_state(s->context) : 0;
    bool online = s && s->connect;
    const char* unavailable = "Online play is not available in this build.";
    const char* find = "Find players on the lobby server. Sign in with Discord so your name is yours across sessions.";
    const char* text = unavailable;
    bool enabled = false;
    bool pending = avail_sign && state == 1;
    double elapsed = 0.0;
    if (!s) {
        text = unavailable;
    } else if (pending) {
        // Times how long a saved sign-in has been checked. The card stays disabled for the first
        // five seconds and is then enabled, so a slow check cannot lock the player out: a check
        // seen first at 3.0 frees the card after 8.0.
        if (sign_in_check_started <= 0.0) sign_in_check_started = ui_now();
        elapsed = ui_now() - sign_in_check_started;
        if (!online) {
            text = unavailable;
        } else if (elapsed > 5.0) {
            text = find;
            enabled = true;
        } else {
            text = "Checking your saved sign-in…";
        }
    } else {
        // Any state other than pending resets the timer, so a later check gets its full five
        // seconds.
        sign_in_check_started = 0.0;
        if (!online) {
            text = unavailable;
        } else if (avail_sign) {
            text = find;
            enabled = true;
        } else {
            text = "Online play requires Discord sign-in. Sign-in is currently unavailable.";
            enabled = true;
        }
    }
    ImGui::SetCursorPos(ImVec2(top.x + card_w + 24.0f, top.y));
    // A disabled card is drawn but never acts.
    bool pressed =
        draw_mode_card("online", zui_text("Online Netplay"), zui_text(text), t, card_w, 150.0f, enabled, true);
    if (pressed && enabled) {
        // The state is asked for again at the press. A player already signed in goes straight to
        // the browser, others pass through the sign-in screen.
        if (s && s->sign_in_state && s->sign_in_state(s->context) == 2)
            online_start(m);
        else
            zui_set_screen(m, LAUNCHER_SCREEN_SIGN_IN);
    }
    // The cards are 150 high, so this leaves 40 below them. The position is set outright because
    // the second card left the cursor elsewhere.
    ImGui::SetCursorPos(ImVec2(top.x, top.y + 190.0f));
    if (state == 2 && avail_sign) {
        np_text(t, NP_DIM, zui_text("Signed in as"));
        ImGui::SameLine();
        // Starts empty so that emoji_text still gets a valid string when the service has no
        // account_name.
        char raw[128] = "", name[128];
        if (s->account_name) netplay_service_text(s->account_name(s->context), raw, sizeof raw);
        emoji_text(raw, name, sizeof name);
        np_text(t, NP_OK, name);
    } else if (pending) {
        np_text(t, NP_DIM,
                zui_text(elapsed > 5.0 ? "Still checking your saved sign-in. Online play requires sign-in."
                                       : "Checking your saved sign-in…"));
    } else if (state == 3 && avail_sign) {
        char err[256] = "", line[320];
        if (s->sign_in_error) netplay_service_text(s->sign_in_error(s->context), err, sizeof err);
        // The dash is added only when there is a reason to follow it: "Timed out" gives "Not
        // signed in — Timed out", and an empty error gives just "Not signed in".
        std::snprintf(line, sizeof line, "%s%s%s", zui_text("Not signed in"), err[0] ? " — " : "", err);
        np_text_wrapped(t, NP_WARN, line, 760.0f);
    }
}

namespace {

// Lists the lobbies by asking the service for a count and then fetching each row by index. The
// selection is that same index, not a lobby id, so it means something only for the current list;
// code that starts a new refresh sets it to -1.
void lobby_table(LauncherModel* m, const LauncherTheme& t, NetplayServiceOps* s) {
    int32_t n = s->lobby_count ? s->lobby_count(s->context) : 0;
    ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_ScrollY;
    // EndTable may be called only after BeginTable returned true, hence the return here.
    if (!ImGui::BeginTable("netplay_lobby_table", 5, flags)) return;
    ImGui::TableSetupColumn(zui_text("Lobby"), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn(zui_text("Players"), ImGuiTableColumnFlags_WidthFixed, 80.0f);
    ImGui::TableSetupColumn(zui_text("Spectators"), ImGuiTableColumnFlags_WidthFixed, 90.0f);
    ImGui::TableSetupColumn(zui_text("Latency"), ImGuiTableColumnFlags_WidthFixed, 80.0f);
    ImGui::TableSetupColumn(zui_text("Join"), ImGuiTableColumnFlags_WidthFixed, 76.0f);
    ImGui::TableHeadersRow();
    if (n < 1) {
        ImGui::TableNextRow(0, 32.0f);
        ImGui::TableSetColumnIndex(0);
        ImGui::TextUnformatted(zui_text("No lobbies yet - host one."));
    }
    bool content_ok = zui_netplay_content_ok(m);
    for (int32_t i = 0; i < n; ++i) {
        NetplayLobbyInfo l;
        // A row that cannot be fetched is skipped before PushID, which keeps the PushID and PopID
        // calls paired.
        if (!netplay_fetch_lobby(s, i, &l)) continue;
        // Every row uses the same labels for its selectable and its button; the index in the id
        // stack tells them apart.
        ImGui::PushID(i);
        ImGui::TableNextRow(0, 32.0f);
        ImGui::TableSetColumnIndex(0);
        // The selectable spans all columns, and AllowItemOverlap lets the Join button on top of it
        // still take clicks. With AllowDoubleClick the first click selects the row and the second
        // one joins.
        if (ImGui::Selectable("##lobby_row", i == m->lobby_selected,
                              ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap |
                                  ImGuiSelectableFlags_AllowDoubleClick,
                              ImVec2(0.0f, 32.0f))) {
            m->lobby_selected = i;
            // Cleared before the join, so a message written by the join itself is kept.
            m->lobby_status[0] = '\0';
            if (ImGui::IsMouseDoubleClicked(0)) join_selected_lobby(m);
        }
        ImGui::SameLine();
        draw_country_flag(t, l.country);
        ImGui::SameLine();
        // Only kind 1 gets a label of its own, and a lock adds to it: kind 1 and locked gives "
        // [ZOZ-Arov] [locked]", any other kind gives "  [locked]" or nothing.
        const char* tag =
            l.kind == 1 ? (l.locked ? "  [ZOZ-Arov] [locked]" : "  [ZOZ-Arov]") : (l.locked ? "  [locked]" : "");
        char raw[200], name[256];
        std::snprintf(raw, sizeof raw, "%s%s", l.name[0] ? l.name : "Unnamed lobby", tag);
        emoji_text(raw, name, sizeof name);
        ImGui::TextUnformatted(name);
        char cell[48];
        ImGui::TableSetColumnIndex(1);
        std::snprintf(cell, sizeof cell, "%d/%d", l.players, l.max_players);
        ImGui::TextUnformatted(cell);
        ImGui::TableSetColumnIndex(2);
        // Both conditions are needed: a lobby that allows spectators but has no seats shows "No"
        // rather than "0/0".
        if (l.spectators_allowed && l.spectator_seats > 0) {
            std::snprintf(cell, sizeof cell, "%d/%d", l.spectators, l.spectator_seats);
            ImGui::TextUnformatted(cell);
        } else {
            np_text(t, NP_DIM, zui_text("No"));
        }
        ImGui::TableSetColumnIndex(3);
        // A negative latency means there is no figure. An estimate of 45 reads "~45 ms" in the dim
        // colour, and a value not marked as an estimate reads "45 ms" in the normal one.
        if (l.latency_ms < 0) {
            np_text(t, NP_DIM, "—");
        } else if (l.latency_estimated) {
            std::snprintf(cell, sizeof cell, "~%d ms", l.latency_ms);
            np_text(t, NP_DIM, cell);
        } else {
            std::snprintf(cell, sizeof cell, "%d ms", l.latency_ms);
            ImGui::TextUnformatted(cell);
        }
        ImGui::TableSetColumnIndex(4);
        // Tests the same local value as the EndDisabled below, so the pair stays matched even if a
        // join changes the model in between.
        if (!content_ok) ImGui::BeginDisabled();
        if (ImGui::Button(zui_text("Join"), ImVec2(64.0f, 24.0f))) {
            // A click on the button does not count as a click on the row, so the row is selected
            // here; join_selected_lobby is given only the model and has to find its lobby there.
            m->lobby_selected = i;
            m->lobby_status[0] = '\0';
            join_selected_lobby(m);
        }
        if (!content_ok) ImGui::EndDisabled();
        ImGui::PopID();
    }
    ImGui::EndTable();
}

// Calls online_count without testing it, so the caller must make sure that it and
// get_online_player exist, as the browser does before it opens this panel.
void online_players(LauncherModel* m, const LauncherTheme& t, NetplayServiceOps* s) {
    int32_t n = s->online_count(s->context);
    np_text(t, NP_HEADER, zui_text("PLAYERS ONLINE"));
    ImGui::SameLine();
    char count[16];
    // This is the service's own count, taken before blocked players are left out, so the table can
    // have fewer rows than the number says.
    std::snprintf(count, sizeof count, "%d", n);
    np_text(t, NP_DIM, count);
    np_tip(zui_text("Players on the lobby server for this game."));
    if (n < 1) {
        np_text(t, NP_DIM, zui_text("Nobody else is online for this game."));
        return;
    }
    if (!ImGui::BeginTable("netplay_online_table", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY)) return;
    ImGui::TableSetupColumn(zui_text("Player"), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn(zui_text("Where"), ImGuiTableColumnFlags_WidthFixed, 90.0f);
    for (int32_t i = 0; i < n; ++i) {
        NetplayOnlinePlayer p;
        if (!netplay_fetch_online(s, i, &p)) continue;
        // Blocked players are left out, but your own row stays whatever the list says. Players who
        // are listed without being blocked remain visible and are marked as ignored further down.
        if (!p.is_you && moderation_is_blocked(p.account_id)) continue;
        ImGui::PushID(i);
        ImGui::TableNextRow(0, 26.0f);
        ImGui::TableSetColumnIndex(0);
        draw_country_flag(t, p.country);
        ImGui::SameLine();
        char name[96];
        emoji_text(p.name[0] ? p.name : "Player", name, sizeof name);
        // Your own row is highlighted and gets no player menu and no ignored mark.
        if (p.is_you) {
            np_text(t, NP_HEADER, name);
            ImGui::SameLine();
            np_text(t, NP_DIM, zui_text("(you)"));
        } else {
            ImGui::TextUnformatted(name);
            draw_player_menu(m, t, p.account_id, p.name, nullptr);
            if (moderation_is_listed(p.account_id)) {
                ImGui::SameLine();
                np_text(t, NP_DIM, zui_text("(ignored)"));
            }
        }
        ImGui::TableSetColumnIndex(1);
        if (p.in_lobby) {
            // hosting is looked at only for a player who is in a lobby; everyone else shows as
            // browsing.
            np_text(t, p.hosting ? NP_OK : 11, zui_text(p.hosting ? "Hosting" : "In lobby"));
            if (p.lobby_name[0]) np_tip(p.lobby_name);
        } else {
            np_text(t, NP_DIM, zui_text("Browsing"));
        }
        ImGui::PopID();
    }
    ImGui::EndTable();
}

}  // namespace

// Runs in a fixed order on each frame: sign-in check, one-time setup, name prompt, start of
// browsing, pump, status text, then layout. The setup has to come before the start of browsing, so
// that the stored server address reaches the service before the first connection.
void draw_lobby_browser_screen(LauncherModel* m, const LauncherTheme& t) {
    NetplayServiceOps* s = netplay_service(m);
    if (!s) return;
    void* c = s->context;
    // The online tab needs state 2, and a service that cannot report a state counts as signed out.
    // The LAN tab skips this check.
    if (m->browse_tab == 2 && !(s->sign_in_state && s->sign_in_state(c) == 2)) {
        zui_set_screen(m, LAUNCHER_SCREEN_SIGN_IN);
        return;
    }
    draw_netplay_display_combo(m);
    if (!network_settings_read) {
        network_settings_read = true;
        // The folder has to be known before the settings are read. One chosen earlier is kept.
        if (!netplay_settings_folder_chosen()) netplay_set_settings_folder(resolve_asset_path("").c_str());
        read_network_settings(m);
        // An empty address is not passed on, so the service keeps the server it already has.
        if (m->lobby_server_url[0] && s->set_lobby_server) s->set_lobby_server(c, m->lobby_server_url);
        if (!browse_hints_sent) {
            browse_hints_sent = true;
            if (s->browse_hint_a) s->browse_hint_a(c, 1);
            if (s->browse_hint_b) s->browse_hint_b(c, 1);
        }
        refresh_local_addresses(m);
    }
    if (!online_display_name(m)[0] && !m->name_dialog_open && !m->name_prompted) {
        // Remembered so that closing the editor without entering a name does not reopen it on the
        // next frame.
        m->name_prompted = 1;
        open_player_name_editor(m);
    }
    if (!m->browse_started) {
        if (m->browse_tab == 2) {
            netplay_connect_and_refresh(m);
        } else {
            if (s->set_browse_mode) s->set_browse_mode(c, 1);
            if (s->refresh_lobbies) s->refresh_lobbies(c);
            // Without this the block would run again on every frame and keep refreshing.
            m->browse_started = 1;
            m->lobby_status[0] = '\0';
        }
        // An index from the previous list could point at a different lobby in the new one.
        m->lobby_selected = -1;
    }
    if (s->pump) s->pump(c);
    netplay_lobby_error_text(m, s);
    // Checked after the pump, so a match that becomes ready there starts in the same frame. The
    // rest of the screen is still drawn.
    if (s->match_ready && s->match_ready(c)) start_netplay_match(m);
    bool connected = s->is_connected && s->is_connected(c);
    // Only the progress text is managed below; other messages, such as one about a failed join,
    // are left alone.
    bool starts_connecting = !std::strncmp(m->lobby_status, "Connecting", 10);
    if (connected) {
        if (starts_connecting) m->lobby_status[0] = '\0';
    } else if ((!s->connecting || !s->connecting(c)) && m->browse_started && starts_connecting) {
        // Reached when the service is neither connected nor still trying. The new text no longer
        // starts with "Connecting", so the replacement happens once per attempt.
        std::snprintf(m->lobby_status, sizeof m->lobby_status, "%s", "Could not reach lobby server.");
    }
    ImVec2 avail = ImGui::GetContentRegionAvail();
    bool online_tab = m->browse_tab == 2;
    bool players = online_tab && s->online_count && s->get_online_player && avail.x >= 880.0f;
    bool chat = online_tab && s->server_chat_send && s->server_chat_count && s->server_chat_get && connected;
    // The 320 is the 300 wide players panel plus a gap of 20: at a width of 1000 the lobbies get
    // 680 and the panel starts at 700. Under 880 the panel is dropped and the lobbies take the
    // full width.
    float lobby_w = players ? avail.x - 320.0f : avail.x;
    float spacing = ImGui::GetStyle().ItemSpacing.y;
    if (spacing < 10.0f) spacing = 10.0f;
    float lobby_h = 0.0f;
    // Reserves the 230 high chat, the spacing and 2 spare: a height of 600 with spacing 10 leaves
    // 358. A height left at zero tells BeginChild to fill what remains.
    if (chat && avail.y > 430.0f) lobby_h = avail.y - 230.0f - spacing - 2.0f;
    ImVec2 origin = ImGui::GetCursorPos();
    ImGui::BeginChild("netplay_lobbies", ImVec2(lobby_w, lobby_h), false);
    np_text(t, NP_HEADER, zui_text("LOBBIES"));
    if (m->lobby_status[0]) np_text_wrapped(t, NP_WARN, m->lobby_status, 0.0f);
    send_block_list_if_changed(m);
    // Set on each frame before the table is read, so the service's mode follows the tab being
    // shown.
    if (s->set_browse_mode) s->set_browse_mode(c, online_tab ? 2 : 1);
    lobby_table(m, t, s);
    ImGui::EndChild();
    if (chat) {
        ImGui::SetCursorPos(ImVec2(origin.x, origin.y + (lobby_h > 0.0f ? lobby_h + spacing : 0.0f)));
        ImGui::BeginChild("netplay_server_chat", ImVec2(lobby_w, 230.0f), true);
        // Wraps the server chat operations for the shared chat panel. The chat condition above has
        // already established that all three exist.
        ChatOps ops = {c, s->server_chat_send, s->server_chat_count, s->server_chat_get};
        draw_chat_panel(m, t, ops, "server_chat", zui_text("SERVER CHAT"),
                        zui_text("Everyone online for this game sees this — no history, only what is said while you "
                                 "are here."),
                        zui_text("Message everyone playing this game…"),
                        zui_text("Server chat is not available right now."), m->server_chat_input, &m->server_chat_seen,
                        &m->server_chat_refocus);
        ImGui::EndChild();
    }
    if (players) {
        ImGui::SetCursorPos(ImVec2(origin.x + lobby_w + 20.0f, origin.y));
        ImGui::BeginChild("netplay_online", ImVec2(300.0f, 0.0f), true);
        online_players(m, t, s);
        ImGui::EndChild();
    }
}

// A null clock restores the ImGui one, so ui_clock can always be called.
void netplay_ui_clock_for_tests(double (*clock)()) { ui_clock = clock ? clock : imgui_clock; }

// Clearing both flags makes the next browser frame run its whole one-time setup again, hints
// included.
void netplay_browser_reset_for_tests() {
    network_settings_read = false;
    browse_hints_sent = false;
}

// Draws the footer as a row of buttons, or as a popup menu when the space is narrow. Both forms
// only record the choice in act, and the switch at the end handles it once, after the popup has
// been closed off.
void draw_lobby_browser_actions(LauncherModel* m, const LauncherTheme& t, float x, float y, float width) {
    NetplayServiceOps* s = netplay_service(m);
    // Without automatch_available none of the other automatch operations is asked, so state,
    // waiting and seconds stay 0 and the tip explains why.
    bool has = s && s->automatch_available;
    bool available = has && s->automatch_available(s->context);
    int32_t state = has && s->automatch_state ? s->automatch_state(s->context) : 0;
    bool queued = state == 1, offer = state == 2 || state == 3;
    int32_t waiting = has && s->queue_waiting ? s->queue_waiting(s->context) : 0;
    int32_t seconds = has && s->queue_seconds ? s->queue_seconds(s->context) : 0;
    char raw[80], label[80];
    if (queued)
        std::snprintf(raw, sizeof raw, "⚡ %s %d:%02d", zui_text("Queued"), seconds / 60, seconds % 60);
    else
        std::snprintf(raw, sizeof raw, "⚡ %s", zui_text("Automatch"));
    emoji_text(raw, label, sizeof label);
    // The order matters: lack of support hides every other reason, and a pending offer comes
    // before the queue texts.
    const char* tip = !has         ? "This build has no automatch support yet"
                      : !available ? "This lobby server does not offer automatch"
                      : offer      ? "Answer the match offer to continue"
                      : queued     ? (waiting < 1 ? "Nobody else is waiting yet - click to leave"
                                                  : "Others are waiting in this queue - click to leave")
                                   : "Queue for a match against anyone else waiting";
    bool lan = m->browse_tab != 2;
    enum { NONE, HOST, SETTINGS, REFRESH, DIRECT, AUTO } act = NONE;
    const char* refresh_tip = "Reload server lobbies and rescan LAN/Direct IP";
    // The left buttons end at 500 and the right one needs 190. At 708 it starts at 518, which
    // still leaves a gap of 18.
    if (width < 708.0f) {
        ImGui::SetCursorScreenPos(ImVec2(x, y));
        if (ImGui::Button(zui_text("Actions##np_footer"), ImVec2(160.0f, 46.0f)))
            ImGui::OpenPopup("##netplay_footer_menu");
        if (ImGui::BeginPopup("##netplay_footer_menu")) {
            ImGui::BeginChild("##np_footer_scroll", ImVec2(220.0f, 168.0f), false);
            if (ImGui::Selectable(zui_text("Host Lobby"))) act = HOST;
            if (ImGui::Selectable(zui_text("Network Settings"))) act = SETTINGS;
            if (ImGui::Selectable(zui_text("Refresh"))) act = REFRESH;
            np_tip(zui_text(refresh_tip));
            if (lan) {
                if (ImGui::Selectable(zui_text("Join Direct"))) act = DIRECT;
            } else {
                // An open offer blocks the entry, but being queued does not, because a click then
                // leaves the queue.
                bool on = available && !offer;
                if (ImGui::Selectable(label, false, on ? 0 : ImGuiSelectableFlags_Disabled)) act = AUTO;
                np_tip(zui_text(tip));
            }
            ImGui::EndChild();
            // The entries sit in a child window, so picking one does not close the popup by
            // itself. It must be closed here, between EndChild and EndPopup.
            if (act != NONE) ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
    } else {
        ImGui::SetCursorScreenPos(ImVec2(x, y));
        if (draw_action_button("np_host", zui_text("Host Lobby"), t, 190.0f, 46.0f, true, true)) act = HOST;
        ImGui::SetCursorScreenPos(ImVec2(x + 200.0f, y));
        if (ImGui::Button(zui_text("Network Settings"), ImVec2(170.0f, 46.0f))) act = SETTINGS;
        ImGui::SetCursorScreenPos(ImVec2(x + 380.0f, y));
        if (ImGui::Button(zui_text("Refresh"), ImVec2(120.0f, 46.0f))) act = REFRESH;
        np_tip(zui_text(refresh_tip));
        ImGui::SetCursorScreenPos(ImVec2(x + width - 190.0f, y));
        if (lan) {
            if (ImGui::Button(zui_text("Join Direct"), ImVec2(190.0f, 46.0f))) act = DIRECT;
        } else {
            if (draw_action_button("np_automatch", label, t, 190.0f, 46.0f, available && !offer, true)) act = AUTO;
            np_tip(zui_text(tip));
            if (queued) {
                char w[32];
                std::snprintf(w, sizeof w, "%d waiting", waiting);
                float tw = ImGui::CalcTextSize(w).x;
                // Centres the text under the button: its middle is 95 in from the right edge, and
                // 48 puts the text 2 below the 46 high button.
                ImGui::SetCursorScreenPos(ImVec2(x + width - 95.0f - tw * 0.5f, y + 48.0f));
                np_text(t, NP_DIM, w);
            }
        }
    }
    switch (act) {
    case HOST: open_host_lobby(m); break;
    case SETTINGS: {
        char url[256] = "";
        if (s && s->lobby_server_name) netplay_service_text(s->lobby_server_name(s->context), url, sizeof url);
        // Copies the full 256 bytes, so lobby_server_url must be at least that large. With no name
        // to show, the field is emptied.
        std::memcpy(m->lobby_server_url, url, sizeof url);
        m->network_settings_open = 1;
        break;
    }
    case REFRESH:
        if (lan) {
            // Repeats what the browser does when it first starts on the LAN tab, and sets
            // browse_started so that the browser does not refresh a second time.
            if (s && s->set_browse_mode) s->set_browse_mode(s->context, 1);
            if (s && s->refresh_lobbies) s->refresh_lobbies(s->context);
            m->browse_started = 1;
            m->lobby_status[0] = '\0';
        } else {
            netplay_connect_and_refresh(m);
        }
        m->lobby_selected = -1;
        break;
    case DIRECT: m->join_direct_open = 1; break;
    // The service is not tested here because this entry is enabled only when automatch is
    // available, which requires one. A queued player leaves, several queues open the picker, and
    // otherwise the player joins at once with an empty queue name.
    case AUTO:
        if (queued) {
            if (s->leave_queue) s->leave_queue(s->context);
        } else if (s->queue_count && s->queue_count(s->context) > 1) {
            m->queue_picker_open = 1;
        } else {
            join_automatch_queue(m, "");
        }
        break;
    case NONE: break;
    }
}
