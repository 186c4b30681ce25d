// The lobby room: seat tables whose rows are dragged to move players, seat
// swap requests, the room chat, "Game ROM needed", the "Lobby Settings"
// dialog and the room's footer with the host's PLAY.
#include <cstdio>
#include <cstring>

#include "launcher/core/jobs.h"
#include "launcher/core/launcher_ports.h"
#include "launcher/core/launcher_text.h"
#include "launcher/core/netplay_ops.h"
#include "launcher/ui/content_pickers.h"
#include "launcher/ui/launcher_shell.h"
#include "launcher/ui/netplay_ui.h"
#include "launcher/ui/pending.h"

namespace {

// Draws the lobby room afresh on each call from a newly built LobbyView and passes the user's
// actions to the netplay service's callbacks or the shared lobby helpers. The screen pumps the
// service, draws the seat tables and chat, then runs the three dialogs. The footer is a separate
// entry point with its own view; it steers the dialogs through the model's room_info_open and the
// rom_prompt_later and room_settings_synced flags here. Service callbacks can be null, so each one
// is tested before it is called and its feature is skipped or shown as unavailable.
bool rom_prompt_later = false;
// UI clock time in seconds until which incoming swap requests are declined without asking; 0 means
// no cooldown has been started.
double swap_cooldown_until = 0.0;
// False makes settings_dialog reload the host's values from the service once. The footer clears it
// each time the dialog is opened.
bool room_settings_synced = false;

double ui_now() { return ImGui::GetTime(); }

// Draws one table, players or spectators. The full tables array goes along to every row because a
// row dropped here may have been dragged from the other table.
void draw_seat_table(LauncherModel* m, const LauncherTheme& t, const NetplayServiceOps* s, const char* id,
                     const LobbySeatTable* table, const LobbySeatTable* tables, int32_t count, bool is_host) {
    const char* name_col = table->spectator ? "Spectator" : "Player";
    // ImGui wants EndTable only after BeginTable returned true, so a clipped table leaves here
    // without it.
    if (!ImGui::BeginTable(id, 6, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH)) return;
    ImGui::TableSetupColumn("##move", ImGuiTableColumnFlags_WidthFixed, 32.0f);
    ImGui::TableSetupColumn(zui_text("Slot"), ImGuiTableColumnFlags_WidthFixed, 40.0f);
    ImGui::TableSetupColumn(zui_text(name_col), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn(zui_text("Status"), ImGuiTableColumnFlags_WidthFixed, 100.0f);
    ImGui::TableSetupColumn(zui_text("Latency"), ImGuiTableColumnFlags_WidthFixed, 72.0f);
    ImGui::TableSetupColumn(zui_text("Kick"), ImGuiTableColumnFlags_WidthFixed, 56.0f);
    ImGui::TableHeadersRow();
    for (int32_t i = 0; i < table->rows; ++i)
        draw_lobby_member_row(m, t, s, table, i, tables, count, ImGui::GetTextLineHeight(), is_host ? 1 : 0);
    ImGui::EndTable();
}

// Polls for a swap request on each call and asks the user about it. Polling happens only while the
// room screen is drawn, and answers go back through answer_swap: 1 accepts, 0 declines.
void swap_dialog(LauncherModel* m, const NetplayServiceOps* s, const LobbyView& v) {
    (void)m;
    // Static because the name and seat are copied only when the popup opens, while the text is
    // drawn on every later frame. A request seen while the popup is already open does not replace
    // them.
    static char who[64];
    static int32_t who_seat = -1;
    if (s->swap_request) {
        char name[64] = "";
        int32_t seat = -1;
        if (s->swap_request(s->context, name, sizeof name, &seat)) {
            name[sizeof name - 1] = '\0';
            // During the cooldown the request is declined at once, so a repeated request cannot
            // keep reopening the popup over the room.
            if (ui_now() < swap_cooldown_until) {
                if (s->answer_swap) s->answer_swap(s->context, 0);
            } else if (!ImGui::IsPopupOpen("Swap seats?")) {
                netplay_copy_text(who, sizeof who, name);
                who_seat = seat;
                ImGui::OpenPopup("Swap seats?");
                ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
            }
        }
    }
    if (!ImGui::BeginPopupModal("Swap seats?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    char line[200];
    std::snprintf(line, sizeof line, "%s wants to swap seats with you.", who[0] ? who : "Another player");
    ImGui::TextUnformatted(line);
    if (who_seat >= 0) {
        // Seats are numbered across both tables, with spectators starting at spectator_base; a
        // base below 1 means every seat is a player seat. With a base of 4, seat 2 reads P3 and
        // seat 5 reads S2 (5 - 4 + 1). A seat of -1 skips this sentence altogether.
        if (v.spectator_base < 1 || who_seat < v.spectator_base)
            std::snprintf(line, sizeof line, "They are in P%d; you would move there.", who_seat + 1);
        else
            std::snprintf(line, sizeof line,
                          "They are watching from S%d; you would move there and they would take your seat.",
                          who_seat - v.spectator_base + 1);
        ImGui::TextUnformatted(line);
    }
    if (ImGui::Button(zui_text("Swap"), ImVec2(120.0f, 0.0f))) {
        if (s->answer_swap) s->answer_swap(s->context, 1);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button(zui_text("Keep my seat"), ImVec2(140.0f, 0.0f))) {
        if (s->answer_swap) s->answer_swap(s->context, 0);
        // Only a refusal by the user starts the 30 second cooldown. Accepting leaves it alone, so
        // the next request is shown normally.
        swap_cooldown_until = ui_now() + 30.0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// Prompts for the game content while the view reports it missing. It opens by itself, without a
// button, so "Later" has to be remembered or the popup would return on the next frame.
void rom_needed_dialog(LauncherModel* m, const LauncherTheme& t, const LobbyView& v) {
    const char* title = "Game ROM needed";
    bool open = ImGui::IsPopupOpen(title);
    // Having the content cancels an earlier "Later", so if it goes missing again the prompt comes
    // back.
    if (!v.content_missing) rom_prompt_later = false;
    if (v.content_missing && !rom_prompt_later && !open) {
        ImGui::OpenPopup(title);
        ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    }
    if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    // The content can turn up while the popup is showing, in which case it closes itself. EndPopup
    // is still owed because BeginPopupModal returned true.
    if (!v.content_missing) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    const char* noun = m->content_noun && *m->content_noun ? m->content_noun : "ROM";
    char text[400];
    std::snprintf(text, sizeof text,
                  "Every player runs the match from their own copy of %s. Select your %s so the match can start.",
                  "this game", noun);
    np_text_wrapped(t, 11, text, 520.0f);
    char select[96];
    std::snprintf(select, sizeof select, "Select %s…", noun);
    // The popup is not closed here. It goes away through the check above once content_missing
    // turns false, so a cancelled pick leaves the prompt in place.
    if (ImGui::Button(select, ImVec2(180.0f, 0.0f))) request_content_picker(m);
    ImGui::SameLine();
    if (ImGui::Button(zui_text("Later"), ImVec2(120.0f, 0.0f))) {
        rom_prompt_later = true;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// Shows the room's addresses and match settings. Guests see the same controls as the host but
// disabled, with values that follow the service.
void settings_dialog(LauncherModel* m, const LauncherTheme& t, const NetplayServiceOps* s, bool is_host) {
    np_open_modal("Lobby Settings", m->room_info_open != 0, 520.0f);
    bool open = true;
    if (!ImGui::BeginPopupModal("Lobby Settings", &open, ImGuiWindowFlags_AlwaysAutoResize)) return;
    if (!open || !m->room_info_open) {
        m->room_info_open = 0;
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    void* c = s->context;
    np_text(t, NP_HEADER, zui_text("ROOM"));
    if (m->lobby_is_lan) {
        // Splits the stored address at its last colon: "host:7000" shows host and 7000, while
        // "host" alone keeps the port text 7777. The split is done on a local copy, so the model's
        // address stays whole.
        char ip[64], port[16] = "7777";
        netplay_copy_text(ip, sizeof ip, m->lan_lobby_address);
        if (char* colon = std::strrchr(ip, ':')) {
            *colon = '\0';
            netplay_copy_text(port, sizeof port, colon + 1);
        }
        // The lookup is made once rather than on every frame the dialog is drawn. The flag is set
        // before the call, so a failure is not retried either; it leaves "Unavailable" in the
        // field.
        if (!m->public_address_asked) {
            m->public_address_asked = 1;
            m->public_address[0] = '\0';
            // A failed call may have left part of an answer in the buffer, so it is emptied again
            // before the blank test below.
            if (!s->public_address || !s->public_address(c, m->public_address, sizeof m->public_address))
                m->public_address[0] = '\0';
            m->public_address[sizeof m->public_address - 1] = '\0';
            if (!m->public_address[0]) std::snprintf(m->public_address, sizeof m->public_address, "Unavailable");
        }
        np_text(t, NP_DIM, zui_text("LAN IP Address"));
        ImGui::InputText("##lobby_ip", ip, sizeof ip, ImGuiInputTextFlags_ReadOnly);
        np_text(t, NP_DIM, zui_text("Port"));
        ImGui::InputText("##lobby_port", port, sizeof port, ImGuiInputTextFlags_ReadOnly);
        np_text(t, NP_DIM, zui_text("Public IP Address"));
        ImGui::InputText("##lobby_public_ip", m->public_address, sizeof m->public_address,
                         ImGuiInputTextFlags_ReadOnly);
    } else {
        char server[256] = "";
        if (s->lobby_server_name) netplay_service_text(s->lobby_server_name(c), server, sizeof server);
        // Falls back from the service's name for the server to the URL in the model, then to a
        // fixed phrase, so the field is not left blank.
        if (!server[0]) netplay_copy_text(server, sizeof server, m->lobby_server_url[0] ? m->lobby_server_url : "lobby server");
        np_text(t, NP_DIM, zui_text("Lobby Server"));
        ImGui::InputText("##lobby_server", server, sizeof server, ImGuiInputTextFlags_ReadOnly);
        // The relay is asked for on every frame, and its lines appear only when the call succeeds
        // with a non-empty text.
        if (s->match_relay && s->match_relay(c, m->match_relay, sizeof m->match_relay)) {
            m->match_relay[sizeof m->match_relay - 1] = '\0';
            if (m->match_relay[0]) {
                np_text(t, NP_DIM, zui_text("Match Relay"));
                np_text_wrapped(t, 11, m->match_relay, 480.0f);
            }
        }
    }
    np_text(t, NP_HEADER, zui_text("MATCH SETTINGS"));
    if (!is_host) {
        ImGui::SameLine();
        np_text(t, NP_DIM, zui_text(" (set by the host)"));
    }
    // Guests reload on each frame so they follow the host's changes. The host reloads only on the
    // first frame after opening; after that the model holds the host's own edits, which a reload
    // could overwrite.
    if (!is_host || !room_settings_synced) {
        if (s->input_delay) m->input_delay = s->input_delay(c);
        // Clamped even when the service has no callback, so the model's delay is within 2 to 20
        // from here on. Prediction gets the same treatment with 2 to 16.
        m->input_delay = m->input_delay < 2 ? 2 : (m->input_delay > 20 ? 20 : m->input_delay);
        if (s->input_prediction) m->input_prediction = s->input_prediction(c);
        m->input_prediction = m->input_prediction < 2 ? 2 : (m->input_prediction > 16 ? 16 : m->input_prediction);
        if (s->rollback_enabled) m->rollback_enabled = s->rollback_enabled(c) ? 1 : 0;
        room_settings_synced = true;
    }
    // The disabled blocks nest: guest around everything, rollback around the prediction controls,
    // and the manual checkbox around its number. Each closing test must give the same answer as
    // its opening one, or ImGui's disabled stack becomes unbalanced.
    if (!is_host) ImGui::BeginDisabled();
    bool manual = m->manual_input_delay != 0;
    // Ticking the box changes only the model and unlocks the number beside it; nothing is sent to
    // the service until the number itself is edited.
    if (ImGui::Checkbox("##manual_input_delay", &manual)) m->manual_input_delay = manual;
    ImGui::SameLine();
    np_text(t, NP_DIM, zui_text("Manual Input Delay"));
    // The local was just updated by the checkbox, so the field locks or unlocks on the same frame,
    // and the matching EndDisabled below tests the same value.
    if (!manual) ImGui::BeginDisabled();
    int value = m->input_delay;
    // Each edit is clamped before it is stored and sent: 25 becomes 20 and 0 becomes 2.
    if (ImGui::InputInt("##lobby_input_delay", &value, 1, 1) || ImGui::IsItemDeactivatedAfterEdit()) {
        m->input_delay = value < 2 ? 2 : (value > 20 ? 20 : value);
        if (s->set_input_delay) s->set_input_delay(c, m->input_delay);
    }
    if (!manual) ImGui::EndDisabled();
    // Without rollback the whole prediction group is locked, its checkbox included. The delay
    // controls above stay usable.
    if (!m->rollback_enabled) ImGui::BeginDisabled();
    bool manual_p = m->manual_input_prediction != 0;
    if (ImGui::Checkbox("##manual_input_prediction", &manual_p)) m->manual_input_prediction = manual_p;
    ImGui::SameLine();
    np_text(t, NP_DIM, zui_text("Manual Input Prediction"));
    if (!manual_p) ImGui::BeginDisabled();
    value = m->input_prediction;
    if (ImGui::InputInt("##lobby_input_prediction", &value, 1, 1) || ImGui::IsItemDeactivatedAfterEdit()) {
        m->input_prediction = value < 2 ? 2 : (value > 16 ? 16 : value);
        if (s->set_input_prediction) s->set_input_prediction(c, m->input_prediction);
    }
    if (!manual_p) ImGui::EndDisabled();
    if (!m->rollback_enabled) ImGui::EndDisabled();
    if (!is_host) ImGui::EndDisabled();
    if (ImGui::Button(zui_text("Close"), ImVec2(120.0f, 0.0f))) {
        m->room_info_open = 0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

}  // namespace

// Runs the room for one frame. The order matters: the pump comes first so that the error text, the
// match start and the lobby test below all see the service's latest state.
void draw_lobby_room_screen(LauncherModel* m, const LauncherTheme& t) {
    NetplayServiceOps* s = netplay_service(m);
    if (!s) return;
    void* c = s->context;
    if (s->pump) s->pump(c);
    netplay_lobby_error_text(m, s);
    // Reported on every frame, so the service learns of content being selected or lost without a
    // separate event.
    if (s->set_content_ready) s->set_content_ready(c, zui_play_ready(m) ? 1 : 0);
    if (s->match_ready && s->match_ready(c)) start_netplay_match(m);
    // The pump or a leave may have ended the lobby membership, so this is tested before any view
    // is built; the dialogs are skipped along with the seats.
    if (!netplay_in_lobby(m)) {
        np_text(t, NP_DIM, zui_text("Leaving lobby…"));
        return;
    }
    LobbyView v;
    build_lobby_view(m, s, &v);
    LobbySeatTable tables[3];
    int32_t count = 0;
    // Player rows start at seat 0 and spectator rows at spectator_base, so one seat number
    // identifies a row in either table. The spectator table is added only when the room has such
    // seats.
    tables[count++] = {v.seats, v.seat_taken, v.seat_count, 0, 0, "P"};
    if (v.spectator_seats > 0) tables[count++] = {v.spectators, v.spectator_taken, v.spectator_seats, v.spectator_base, 1, "S"};
    float width = ImGui::GetContentRegionAvail().x;
    // Below 920 pixels the chat goes under the seats, which leave 330 pixels at the bottom for its
    // 320. Otherwise they sit side by side: at a width of 1000 the seats take 600 and the chat
    // starts at 620.
    bool narrow = width < 920.0f;
    ImVec2 origin = ImGui::GetCursorPos();
    ImGui::BeginChild("lobby_seats", ImVec2(narrow ? width : width - 400.0f, narrow ? -330.0f : 0.0f), false);
    np_text(t, NP_HEADER, zui_text("PLAYERS"));
    ImGui::SameLine();
    char seated[48];
    std::snprintf(seated, sizeof seated, "  %d / %d seated", v.seated, v.seat_count);
    np_text(t, NP_DIM, seated);
    if (m->lobby_status[0]) np_text_wrapped(t, NP_WARN, m->lobby_status, 0.0f);
    if (v.spectator_seats > 0) np_text(t, NP_DIM, zui_text("Players"));
    draw_seat_table(m, t, s, "lobby_players", &tables[0], tables, count, v.is_host);
    if (v.spectator_seats > 0) {
        np_text(t, NP_DIM, zui_text("Spectators"));
        draw_seat_table(m, t, s, "lobby_spectators", &tables[1], tables, count, v.is_host);
    }
    // 1 means our own request is still waiting. -1 is a refusal, shown until the user presses OK.
    // 2 is cleared at once without a message.
    int32_t swap = s->swap_state ? s->swap_state(c) : 0;
    if (swap == 1) {
        np_text(t, NP_DIM, zui_text("Waiting for the other player to accept the seat swap…"));
    } else if (swap == -1) {
        np_text(t, NP_WARN, zui_text("That player kept their seat."));
        ImGui::SameLine();
        if (ImGui::SmallButton(zui_text("OK##swapres")) && s->clear_swap_state) s->clear_swap_state(c);
    } else if (swap == 2 && s->clear_swap_state) {
        s->clear_swap_state(c);
    }
    double left = swap_cooldown_until - ui_now();
    if (left > 0.0) {
        char line[80];
        // Adding 1 after truncation rounds up, so 12.4 seconds left reads 13 and the last fraction
        // reads 1 instead of 0.
        std::snprintf(line, sizeof line, "Declining seat requests for another %d s.", int(left) + 1);
        np_text(t, NP_DIM, line);
    }
    if (v.is_host && (s->move_member || s->kick))
        np_text(t, NP_DIM,
                zui_text(v.spectator_seats > 0
                             ? "Drag a row to move a player; drag between the tables to move somebody in or out of play."
                             : "Drag a row to move a player to another seat."));
    ImGui::EndChild();
    if (narrow)
        ImGui::SetCursorPos(ImVec2(origin.x, ImGui::GetCursorPosY()));
    else
        ImGui::SetCursorPos(ImVec2(origin.x + width - 380.0f, origin.y));
    ImGui::BeginChild("lobby_side", ImVec2(narrow ? width : 380.0f, narrow ? 320.0f : 0.0f), false);
    // The panel needs all three callbacks to send and list messages; with one missing, a notice
    // takes its place.
    if (s->lobby_chat_send && s->lobby_chat_count && s->lobby_chat_get) {
        ChatOps ops = {c, s->lobby_chat_send, s->lobby_chat_count, s->lobby_chat_get};
        draw_chat_panel(m, t, ops, "lobby_chat", zui_text("CHAT"), zui_text("Say hello — everyone in the room sees this."),
                        zui_text("Message the lobby…"), zui_text("Chat is not available in this room."),
                        m->lobby_chat_input, &m->lobby_chat_seen, &m->lobby_chat_refocus);
    } else {
        np_text(t, NP_HEADER, zui_text("CHAT"));
        np_text(t, NP_DIM, zui_text("This build does not have lobby chat."));
    }
    ImGui::EndChild();
    settings_dialog(m, t, s, v.is_host != 0);
    swap_dialog(m, s, v);
    rom_needed_dialog(m, t, v);
}

// Draws one seat as a table row that is both a drop target and, through its handle, a drag source.
// It works on the seat number across both tables, not the row index, when it talks to the service.
void draw_lobby_member_row(LauncherModel* m, const LauncherTheme& t, const NetplayServiceOps* s,
                           const LobbySeatTable* table, int32_t index, const LobbySeatTable* tables,
                           int32_t table_count, float line_height, uint8_t is_host) {
    (void)line_height;
    int32_t seat = table->first_seat + index;
    const NetplayMemberInfo& r = table->members[index];
    bool occupied = table->taken[index] != 0;
    // The widgets below use the same labels in every row, so the seat number keeps their ImGui IDs
    // apart.
    ImGui::PushID(seat);
    ImGui::TableNextRow(0, 42.0f);
    ImGui::TableSetColumnIndex(0);
    ImVec2 row_start = ImGui::GetCursorPos();
    // An invisible-label selectable covers the whole row so a player can be dropped anywhere on
    // it. Overlap is allowed because the handle and kick button are drawn on top and must still
    // take the mouse.
    ImGui::Selectable("##member_row_drop", false,
                      ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap, ImVec2(0.0f, 42.0f));
    if (ImGui::BeginDragDropTarget()) {
        if (const ImGuiPayload* p = ImGui::AcceptDragDropPayload("NETPLAY_MEMBER_SLOT")) {
            // A payload of the wrong size leaves the source at -1 instead of copying bytes that
            // are not a seat number.
            int32_t source = -1;
            if (p->DataSize == sizeof source) std::memcpy(&source, p->Data, sizeof source);
            lobby_drop_member(m, s, tables, table_count, source, table, index, is_host != 0);
        }
        ImGui::EndDragDropTarget();
    }
    // The selectable moved the cursor on; going back to the row start puts the handle over it
    // rather than beneath it.
    ImGui::SetCursorPos(row_start);
    // Your own row can be dragged if you are a host who can move members, or if the service takes
    // seat or swap requests. Other players' rows can be dragged only by a host with move_member.
    // Empty seats cannot be dragged.
    bool draggable = occupied && ((r.is_you && ((is_host && s->move_member) || s->request_seat || s->request_swap)) ||
                                  (!r.is_you && is_host && s->move_member));
    ImGui::InvisibleButton("##member_drag_handle", ImVec2(28.0f, 42.0f));
    ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    ImU32 lines = ImGui::GetColorU32(draggable ? ImGui::GetStyleColorVec4(ImGuiCol_Text) : np_colour(t, 6));
    float cx = (a.x + b.x) * 0.5f, cy = (a.y + b.y) * 0.5f;
    // Three grip lines at 4 pixels above, on and below the centre. They are drawn on fixed rows
    // too, in another colour, so the column keeps its look.
    for (int k = -1; k <= 1; ++k)
        ImGui::GetWindowDrawList()->AddLine(ImVec2(cx - 7.0f, cy + 4.0f * float(k)), ImVec2(cx + 7.0f, cy + 4.0f * float(k)),
                                            lines, 1.5f);
    if (draggable) {
        if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceAllowNullID)) {
            // ImGui copies the payload, so passing the address of a local is fine even though the
            // drop happens on a later frame.
            ImGui::SetDragDropPayload("NETPLAY_MEMBER_SLOT", &seat, sizeof seat);
            char preview[128];
            std::snprintf(preview, sizeof preview, "%s%d", table->prefix, index + 1);
            ImGui::TextUnformatted(preview);
            ImGui::SameLine();
            ImGui::TextUnformatted(r.name);
            ImGui::EndDragDropSource();
        }
    }
    ImGui::TableSetColumnIndex(1);
    char label[16];
    std::snprintf(label, sizeof label, "%s%d", table->prefix, index + 1);
    // Centres the label in the 42 pixel row: a 16 pixel text line is moved down by 13.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (42.0f - ImGui::GetTextLineHeight()) * 0.5f);
    ImGui::TextUnformatted(label);
    ImGui::TableSetColumnIndex(2);
    if (occupied) {
        draw_country_flag(t, r.country);
        ImGui::SameLine();
        char name[128];
        emoji_text(r.name, name, sizeof name);
        ImGui::TextUnformatted(name);
        if (!r.is_you) draw_player_menu(m, t, r.account_id, r.name, nullptr);
    } else {
        np_text(t, NP_DIM, zui_text(table->spectator ? "Open seat" : "Open slot"));
    }
    ImGui::TableSetColumnIndex(3);
    if (occupied) {
        // The first match wins, so a player who lacks both mods and files reads "Needs mods", and
        // the host reads "Host" whatever else is true.
        if (r.is_host)
            np_text(t, NP_OK, zui_text("Host"));
        else if (table->spectator)
            np_text(t, NP_DIM, zui_text("Watching"));
        else if (r.mods_known && r.missing_mods > 0)
            np_text(t, NP_WARN, zui_text("Needs mods"));
        else if (r.mods_known && r.missing_files > 0)
            np_text(t, NP_WARN, zui_text("Needs files"));
        else
            np_text(t, r.ready ? NP_OK : NP_WARN, zui_text(r.ready ? "Connected" : "Not ready"));
        // np_tip tests the last item drawn, so these tips belong to the status text and must
        // follow it directly. A player with missing mods gets no tip.
        if (!r.is_host && !table->spectator && !r.ready && r.missing_mods <= 0 && r.missing_files <= 0) {
            np_tip(zui_text("Has not selected their copy of the game yet."));
        } else if (!r.is_host && r.mods_known && r.missing_mods == 0 && r.missing_files > 0) {
            std::string names = "Has to select: " + mod_resource_names(m, r.needed_files);
            np_tip(names.c_str());
        } else if (table->spectator) {
            np_tip(zui_text("Runs the match in sync. Its controllers do not reach the game."));
        }
    } else {
        np_text(t, NP_DIM, zui_text("Waiting"));
    }
    ImGui::TableSetColumnIndex(4);
    // A negative latency counts as unknown and shows a dash, as do empty seats and your own row.
    // Zero is a real value and reads "0 ms".
    if (!occupied || r.is_you || r.latency_ms < 0) {
        ImGui::TextUnformatted("—");
    } else {
        char ms[24];
        std::snprintf(ms, sizeof ms, "%d ms", r.latency_ms);
        ImGui::TextUnformatted(ms);
    }
    ImGui::TableSetColumnIndex(5);
    char boot[16];
    emoji_text("🥾", boot, sizeof boot);
    // Kicking needs an occupied seat, a viewer who is the host, a target who is not, and a service
    // that supports it. Otherwise the button is drawn disabled with a tip saying why.
    if (occupied && is_host && !r.is_host && s->kick) {
        if (ImGui::Button((std::string(boot) + "##kick").c_str(), ImVec2(34.0f, 34.0f))) s->kick(s->context, seat);
        np_tip(zui_text("Kick player"));
    } else {
        ImGui::BeginDisabled();
        ImGui::Button((std::string(boot) + "##kick").c_str(), ImVec2(34.0f, 34.0f));
        ImGui::EndDisabled();
        // The viewer's own role is tested first, so guests get the same tip on every row. "Kick
        // unavailable" is reached only when the host looks at another player and the service has
        // no kick callback.
        const char* tip = !is_host                ? "Only the host can kick"
                          : occupied && r.is_host ? "Cannot kick the host"
                          : occupied              ? "Kick unavailable"
                          : table->spectator      ? "Open seat"
                                                  : "Open slot";
        np_tip(zui_text(tip));
    }
    ImGui::PopID();
}

// Draws the room's bottom bar at the given screen position: leave and settings on the left, and on
// the right one 210 pixel area that holds PLAY, the content button or a waiting text.
void draw_lobby_footer(LauncherModel* m, const LauncherTheme& t, float x, float y, float width) {
    NetplayServiceOps* s = netplay_service(m);
    if (!s) return;
    LobbyView v;
    build_lobby_view(m, s, &v);
    ImGui::SetCursorScreenPos(ImVec2(x, y));
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.72f, 0.20f, 0.24f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.84f, 0.28f, 0.32f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.58f, 0.14f, 0.18f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
    bool leave = ImGui::Button(zui_text("Leave Lobby"), ImVec2(150.0f, 46.0f));
    // The four colours are popped before the early return below, so leaving does not tint whatever
    // is drawn next.
    ImGui::PopStyleColor(4);
    if (leave) {
        // Reset so that "Later" in this room does not silence the prompt in the next one. The
        // return follows because the view built above describes the room just left.
        rom_prompt_later = false;
        netplay_leave_lobby(m);
        return;
    }
    ImGui::SetCursorScreenPos(ImVec2(x + 160.0f, y));
    if (ImGui::Button(zui_text(v.is_host ? "Settings" : "Room Info"), ImVec2(130.0f, 46.0f))) {
        // Makes the host's dialog read the service's current values when it next draws, instead of
        // keeping those from the last opening.
        room_settings_synced = false;
        m->room_info_open = 1;
    }
    np_tip(zui_text(v.is_host ? "Room address, match settings, and the mod plan"
                              : "Room address and the settings the host chose"));
    if (v.is_host) {
        // Null means the match can start; otherwise it is the reason it cannot, which disables
        // PLAY and becomes its tip. The click is checked against it again before starting.
        const char* block = netplay_lobby_play_block(v);
        ImGui::SetCursorScreenPos(ImVec2(x + width - 210.0f, y));
        if (draw_action_button("lobby_play", zui_text("PLAY"), t, 210.0f, 46.0f, block == nullptr, true) && !block)
            netplay_lobby_start(m);
        if (block) np_tip(zui_text(block));
    } else if (v.content_missing) {
        const char* noun = m->content_noun && *m->content_noun ? m->content_noun : "ROM";
        char label[96];
        std::snprintf(label, sizeof label, "Select %s…", noun);
        ImGui::SetCursorScreenPos(ImVec2(x + width - 210.0f, y));
        if (draw_action_button("lobby_select_rom", label, t, 210.0f, 46.0f, true, true)) request_content_picker(m);
        np_tip(zui_text("The match cannot start until you select your copy of the game."));
    } else {
        const char* wait = zui_text("Waiting for the host to start…");
        // Centres the text on the 46 pixel height of the buttons and lines it up with where the
        // other cases put theirs.
        ImGui::SetCursorScreenPos(
            ImVec2(x + width - 210.0f, y + (46.0f - ImGui::GetTextLineHeight()) * 0.5f));
        np_text(t, NP_DIM, wait);
    }
}
