// The lobby room: seat tables whose rows are dragged to move players, seat
// swap requests, the room chat, "Game ROM needed", the "Lobby Settings"
// dialog and the room's footer with the host's PLAY.
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/core/console_profiles.h"
#include "launcher/core/jobs.h"
#include "launcher/core/jobs_shared.h"
#include "launcher/core/launcher_ports.h"
#include "launcher/core/launcher_text.h"
#include "launcher/core/netplay_ops.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/netplay/netplay_ui.h"
#include "launcher/ui/pickers/content_pickers.h"
#include "launcher/ui/pickers/file_browser.h"

namespace {

// Set by the Later button in rom_needed_dialog so the prompt does not reopen on the next frame. It
// is cleared once the content is no longer missing, or when the player leaves through the footer,
// so a later shortage prompts again.
bool rom_prompt_later = false;
// Time on the ImGui clock, in seconds, up to which incoming swap requests are declined without
// asking. The starting 0.0 means no cooldown is running.
double swap_cooldown_until = 0.0;
// False tells settings_dialog to load the match settings from the service again. The footer's
// settings button and lobby_room_switched clear it; the dialog sets it after loading.
bool room_settings_synced = false;

double ui_now() { return ImGui::GetTime(); }

// The local slot-1 card as the service hears of it: 0 off, else formatted
// when an inspected image says so, else 1.
int32_t local_card_state(const LauncherModel* m) {
    if (!m->settings.memory_card_enabled[0]) return 0;
    // An inspected image that is not formatted reports 0, the same as a card that is switched off.
    // A card that is enabled but has no path, or has not been inspected yet, falls through to 1.
    if (m->settings.memory_card_path[0][0] && m->card_inspected[0]) return m->card_formatted[0] ? 1 : 0;
    return 1;
}

// Works out which BIOS the session will use from the seated players and prints one verdict plus
// the save state note. Spectators are not looked at, so their BIOS has no influence on the text.
void bios_note(const LauncherTheme& t, const LobbyView& v) {
    int32_t taken = 0;
    // all_scph starts true and one failing seat clears it. host_open starts true and stays so when
    // the host's BIOS is unknown, so an unknown host reads as OpenBIOS.
    bool all_scph = true, host_in = false, host_open = true;
    for (int32_t i = 0; i < v.seat_count; ++i) {
        if (!v.seat_taken[i]) continue;
        const NetplayMemberInfo& r = v.seats[i];
        ++taken;
        // A BIOS that has not been reported counts the same as a missing dump, so the proprietary
        // verdict needs a positive report from each seated player.
        if (!r.bios_known || !r.has_scph_dump) all_scph = false;
        if (r.is_host) {
            host_in = true;
            host_open = r.bios_known ? r.bios_open != 0 : true;
        }
    }
    // Without the host in a player seat there is no BIOS choice to report, so nothing is drawn.
    // This is the case when the host sits at the spectator table.
    if (taken < 1 || !host_in) return;
    const char* note = "\nNote: Save states are not cross compatible with SCPH1001 and OpenBIOS sessions";
    const char* verdict = "1 or more users lacks proprietary BIOS, using OpenBIOS for this session instead.";
    int colour = NP_WARN;
    // The host's own choice is tested first: with OpenBIOS selected by the host, the verdict is
    // the same even if all players have the dump. The lack of a dump matters only when the host
    // wants the proprietary BIOS, and then the warning colour stays.
    if (host_open) {
        verdict = "Host has selected OpenBIOS for this session.";
        colour = NP_OK;
    } else if (all_scph) {
        verdict = "All users agree on proprietary BIOS SCPH1001.bin for this session.";
        colour = NP_OK;
    }
    std::string text(verdict);
    text += note;
    np_text_wrapped(t, colour, text.c_str(), 0.0f);
}

// Draws one table and hands each row to draw_lobby_member_row. The whole list of tables goes along
// with the single one because a row dropped here may have been dragged from another table.
void draw_seat_table(LauncherModel* m, const LauncherTheme& t, const NetplayServiceOps* s, const char* id,
                     const LobbySeatTable* table, const LobbySeatTable* tables, int32_t count, bool is_host) {
    const char* name_col = table->spectator ? "Spectator" : "Player";
    // BeginTable returns false when the table is not visible, and EndTable may be called only
    // after it returned true, hence the early return.
    if (!ImGui::BeginTable(id, 6, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH)) return;
    // The six columns are set up in the order that draw_lobby_member_row addresses them by index,
    // 0 for the drag handle up to 5 for the kick button. Moving one here means changing the
    // indices there.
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

// Polls the service for a pending swap request on each frame, opens the modal for it and sends the
// answer back as 1 for a swap or 0 for a refusal.
void swap_dialog(LauncherModel* m, const NetplayServiceOps* s, const LobbyView& v) {
    (void)m;
    // The asker's name and seat are kept in statics because the modal stays up over many frames,
    // while the poll below fills fresh locals each time.
    static char who[64];
    static int32_t who_seat = -1;
    if (s->swap_request) {
        char name[64] = "";
        int32_t seat = -1;
        if (s->swap_request(s->context, name, sizeof name, &seat)) {
            // The service fills this buffer, so the last byte is forced to a terminator before the
            // text is used.
            name[sizeof name - 1] = '\0';
            // During the cooldown the request is refused at once and no dialog appears. Without
            // this, the same player could bring the modal back straight after a refusal.
            if (ui_now() < swap_cooldown_until) {
                if (s->answer_swap) s->answer_swap(s->context, 0);
            } else if (!ImGui::IsPopupOpen("Swap seats?")) {
                // Copied only while the modal is closed, so another request arriving in the
                // meantime cannot change the name or seat in the text the player is reading.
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
        // Seats below spectator_base are player seats, and a base below 1 means there is no
        // spectator range. With a base of 4, who_seat 1 is shown as P2, while who_seat 5 gives 5 -
        // 4 + 1 and is shown as S2.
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
        // A refusal starts 30 seconds of automatic refusals: pressed at time 100, requests are
        // declined until 130. Accepting a swap starts no such period.
        swap_cooldown_until = ui_now() + 30.0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// Opens by itself while the content is missing and closes by itself once it is there. The button
// that selects a file does not close it; the change of content_missing does.
void rom_needed_dialog(LauncherModel* m, const LauncherTheme& t, const LobbyView& v) {
    const char* title = "Game ROM needed";
    bool open = ImGui::IsPopupOpen(title);
    // Forget the Later answer as soon as the content is present, so that losing it again, for
    // example through a change of file, prompts once more.
    if (!v.content_missing) rom_prompt_later = false;
    // The built-in browser is a modal of its own; opening this one over it
    // would take its input away.
    if (v.content_missing && !rom_prompt_later && !open && !builtin_picker.open) {
        ImGui::OpenPopup(title);
        ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    }
    if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    // The content turned up while the modal was open. EndPopup is still required on this path
    // because BeginPopupModal returned true.
    if (!v.content_missing) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    // Both texts may be null or empty in the model, so each gets a general word that still makes a
    // readable sentence.
    const char* noun = m->content_noun && *m->content_noun ? m->content_noun : "ROM";
    const char* game = m->title && *m->title ? m->title : "this game";
    char text[400];
    std::snprintf(text, sizeof text,
                  "Every player runs the match from their own copy of %s. Select your %s so the match can start.", game,
                  noun);
    np_text_wrapped(t, 11, text, 520.0f);
    // A file is already selected and yet the content counts as missing, so the player is told that
    // this file was not accepted rather than just being asked again.
    if (m->content_selected && m->file_name[0]) {
        std::snprintf(text, sizeof text, "%s is not a recognized copy of %s.", m->file_name, game);
        np_text_wrapped(t, NP_WARN, text, 520.0f);
    }
    char select[96];
    std::snprintf(select, sizeof select, "Select %s…", noun);
    if (ImGui::Button(select, ImVec2(180.0f, 0.0f))) request_content_picker(m);
    ImGui::SameLine();
    if (ImGui::Button(zui_text("Later"), ImVec2(120.0f, 0.0f))) {
        rom_prompt_later = true;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// Shows the room's address and the match settings. The host edits them and each change goes to the
// service at once; guests see the same controls disabled, with values read from the service on
// each frame.
void settings_dialog(LauncherModel* m, const LauncherTheme& t, const NetplayServiceOps* s, bool is_host) {
    // The footer only sets room_info_open; the modal is opened here from that flag. Closing must
    // therefore clear the flag too, or the dialog would be opened again.
    np_open_modal("Lobby Settings", m->room_info_open != 0, 520.0f);
    bool open = true;
    if (!ImGui::BeginPopupModal("Lobby Settings", &open, ImGuiWindowFlags_AlwaysAutoResize)) return;
    // open turns false when the title bar's close button is pressed, and the flag can be cleared
    // from outside the dialog. Both end here, with flag and popup brought back in step.
    if (!open || !m->room_info_open) {
        m->room_info_open = 0;
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    void* c = s->context;
    np_text(t, NP_HEADER, zui_text("ROOM"));
    if (m->lobby_is_lan) {
        // The port field shows 7777 when the lobby address carries no port of its own.
        char ip[64], port[16] = "7777";
        netplay_copy_text(ip, sizeof ip, m->lan_lobby_address);
        // Splits at the last colon, in the local copy, so the address in the model stays whole.
        // For example host:7000 becomes host in one field and 7000 in the other.
        if (char* colon = std::strrchr(ip, ':')) {
            *colon = '\0';
            netplay_copy_text(port, sizeof port, colon + 1);
        }
        // The flag is set before the call, so a failed lookup is not repeated on each frame the
        // dialog is drawn. The result, or the word Unavailable, is kept in the model for later
        // frames.
        if (!m->public_address_asked) {
            m->public_address_asked = 1;
            m->public_address[0] = '\0';
            // A failed call may have left something in the buffer, so it is emptied again and the
            // fallback text below can take over.
            if (!s->public_address || !s->public_address(c, m->public_address, sizeof m->public_address))
                m->public_address[0] = '\0';
            m->public_address[sizeof m->public_address - 1] = '\0';
            if (!m->public_address[0]) std::snprintf(m->public_address, sizeof m->public_address, "Unavailable");
        }
        np_text(t, NP_DIM, zui_text("LAN IP Address"));
        draw_readonly_field("##lobby_ip", ip, sizeof ip, t);
        np_text(t, NP_DIM, zui_text("Port"));
        draw_readonly_field("##lobby_port", port, sizeof port, t);
        np_text(t, NP_DIM, zui_text("Public IP Address"));
        draw_readonly_field("##lobby_public_ip", m->public_address, sizeof m->public_address, t);
        ImGui::SameLine();
        ImGui::Button("?", ImVec2(ImGui::GetFrameHeight(), ImGui::GetFrameHeight()));
        np_tip(zui_text(
            "Direct IP over the internet needs UDP port forwarding on your router.\n\n1. On your router, forward the "
            "Port shown above (UDP) from the Public IP Address to this PC's LAN IP Address.\n2. Remote friends Join "
            "Direct with your Public IP and that Port.\n3. Players on your local network can keep using the LAN IP "
            "Address.\n\nRouter menus differ (Port Forwarding, Virtual Server, or NAT). Leave the lobby open while "
            "they connect."));
    } else {
        char server[256] = "";
        // The name comes from the service if it gives one, then from the configured server URL,
        // and last from a plain placeholder, so the field is not left blank.
        if (s->lobby_server_name) netplay_service_text(s->lobby_server_name(c), server, sizeof server);
        if (!server[0])
            netplay_copy_text(server, sizeof server, m->lobby_server_url[0] ? m->lobby_server_url : "lobby server");
        np_text(t, NP_DIM, zui_text("Lobby Server"));
        draw_readonly_field("##lobby_server", server, sizeof server, t);
        // The relay is asked for on each frame and shown only when the call succeeds with a
        // non-empty text, so the line can appear while the dialog is open.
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
    // Guests reload on each frame, so changes by the host show up while the dialog is open. The
    // host loads once per opening; after that the model holds the edited values and reading them
    // back would compete with the host's own input.
    if (!is_host || !room_settings_synced) {
        if (s->input_delay) m->input_delay = s->input_delay(c);
        // Delay is kept within 2 to 20 frames both here and in the edit below, so a service value
        // of 25 is shown as 20 and one of 0 as 2.
        m->input_delay = m->input_delay < 2 ? 2 : (m->input_delay > 20 ? 20 : m->input_delay);
        if (s->input_prediction) m->input_prediction = s->input_prediction(c);
        // Prediction has a narrower range of 2 to 16 frames. The same limits are applied again
        // when the field is edited.
        m->input_prediction = m->input_prediction < 2 ? 2 : (m->input_prediction > 16 ? 16 : m->input_prediction);
        if (s->rollback_enabled) m->rollback_enabled = s->rollback_enabled(c) ? 1 : 0;
        room_settings_synced = true;
    }
    // Disables the settings for guests down to the matching EndDisabled near the end. The Close
    // button comes after that call and so stays usable for them.
    if (!is_host) ImGui::BeginDisabled();
    // The combo needs all three callbacks to be able to list and show the types. If one is absent
    // the count is 0 and the combo is left out.
    int32_t types =
        s->connection_type_count && s->connection_type_name && s->connection_type ? s->connection_type_count(c) : 0;
    if (types > 0) {
        int32_t current = s->connection_type(c);
        // This text remains when no listed type has the current id, so the combo still shows
        // something for a value this launcher does not list.
        char preview[96] = "Unsupported connection type";
        for (int32_t i = 0; i < types; ++i) {
            int32_t id = -1;
            // The position i and the id are different things: i walks the list, while the id
            // filled in here is what gets compared with the current type and sent back on
            // selection.
            const char* name = s->connection_type_name(c, i, &id);
            if (name && id == current) netplay_copy_text(preview, sizeof preview, name);
        }
        np_text(t, NP_DIM, zui_text("Connection type"));
        if (ImGui::BeginCombo("##connection_type", preview)) {
            for (int32_t i = 0; i < types; ++i) {
                int32_t id = -1;
                const char* name = s->connection_type_name(c, i, &id);
                if (!name) continue;
                char shown[96];
                netplay_copy_text(shown, sizeof shown, name);
                // The list position serves as the ImGui id, so two types with the same name remain
                // separate entries.
                ImGui::PushID(i);
                // The choice is not stored in the model. The next frame reads the current type
                // from the service again, so the combo shows what the service took over.
                if (ImGui::Selectable(shown, id == current) && s->set_connection_type) s->set_connection_type(c, id);
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
    }
    bool manual = m->manual_input_delay != 0;
    if (ImGui::Checkbox("##manual_input_delay", &manual)) m->manual_input_delay = manual;
    np_tip(
        zui_text("Off (default): at match start the host sets input delay from the highest peer latency in the "
                 "lobby.\n\nOn: use the frame value to the right for every player."));
    ImGui::SameLine();
    np_text(t, NP_DIM, zui_text("Manual Input Delay"));
    ImGui::SameLine();
    np_text(t, NP_DIM, zui_text("(frames)"));
    // The local manual already holds this frame's checkbox state, and the same value decides the
    // EndDisabled below, which keeps the two calls paired.
    if (!manual) ImGui::BeginDisabled();
    int value = m->input_delay;
    // The second test catches an edit finished by leaving the field. Either way the number is
    // clamped before it is stored and sent, so a typed 50 reaches the service as 20.
    if (ImGui::InputInt("##lobby_input_delay", &value, 1, 1) || ImGui::IsItemDeactivatedAfterEdit()) {
        m->input_delay = value < 2 ? 2 : (value > 20 ? 20 : value);
        if (s->set_input_delay) s->set_input_delay(c, m->input_delay);
    }
    if (!manual) ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::Button("?##input_delay_help", ImVec2(ImGui::GetFrameHeight(), ImGui::GetFrameHeight()));
    np_tip(zui_text(
        "Committed input delay D (send lead / buffer).\n\nWith rollback (Disable Rollback off), auto D from max peer "
        "RTT (§59/§60 WAN-aware):\n  0–50 ms → 4, 50–80 → 5, 80–120 → 7,\n  120–160 → 8, 160–200 → 9, 200+ → 10.\n"
        "Forced TURN floors at 6 (lobby RTT underestimates the relay path).\n\nWith delay-sync (Disable Rollback on), "
        "auto D covers one-way RTT at 60 Hz plus a 3-frame jitter pad:\n  D = ceil(RTT_ms / 33.3) + 3  (min 3, max "
        "20)\n\nToo low stalls when packets arrive late. Too high adds input lag for everyone."));
    // Prediction applies only with rollback, so both of its controls are locked without it. The
    // closing EndDisabled tests rollback_enabled again, which means nothing in between may change
    // that value.
    if (!m->rollback_enabled) ImGui::BeginDisabled();
    bool manual_p = m->manual_input_prediction != 0;
    if (ImGui::Checkbox("##manual_input_prediction", &manual_p)) m->manual_input_prediction = manual_p;
    np_tip(
        zui_text("Rollback invent runway P. Off (default): host sets P from peer RTT at match start. On: use the "
                 "frame value to the right.\n\nLocked when Disable Rollback is on (delay-sync)."));
    ImGui::SameLine();
    np_text(t, NP_DIM, zui_text("Manual Input Prediction"));
    ImGui::SameLine();
    np_text(t, NP_DIM, zui_text("(frames)"));
    if (!manual_p) ImGui::BeginDisabled();
    value = m->input_prediction;
    // Works like the delay field, but with an upper limit of 16: a typed 30 is stored and sent as
    // 16.
    if (ImGui::InputInt("##lobby_input_prediction", &value, 1, 1) || ImGui::IsItemDeactivatedAfterEdit()) {
        m->input_prediction = value < 2 ? 2 : (value > 16 ? 16 : value);
        if (s->set_input_prediction) s->set_input_prediction(c, m->input_prediction);
    }
    if (!manual_p) ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::Button("?##input_prediction_help", ImVec2(ImGui::GetFrameHeight(), ImGui::GetFrameHeight()));
    np_tip(zui_text(
        "How far ahead of the remote tip a peer may invent hold-last inputs before stalling (phase_lock).\n\nTip: "
        "prediction should be 4 + delay.\n\nAuto (checkbox off): P = 4 + D (clamped 6..16).\nManual: keep the same "
        "relationship unless you are deliberately tuning.\n\nOutside this window the fast peer freezes until the "
        "buffer refills; sustained freezes raise delay."));
    if (!m->rollback_enabled) ImGui::EndDisabled();
    if (zui_multitap_analog_available(m)) {
        // The service's value takes precedence over the player's saved setting when the service
        // has one. A click writes both, so the local setting follows what was chosen for the room.
        bool analog = s->multitap_analog ? s->multitap_analog(c) != 0 : m->settings.multitap_analog != 0;
        if (ImGui::Checkbox(zui_text("Multitap analog (hack)"), &analog)) {
            m->settings.multitap_analog = analog ? 1 : 0;
            if (s->set_multitap_analog) s->set_multitap_analog(c, analog ? 1 : 0);
        }
        np_tip(
            zui_text("Host-enforced DualShock sticks on multitap tap seats for this match "
                     "(match_caps.multitap_analog). Off = faithful digital taps. Peers apply the host setting at "
                     "launch."));
    }
    if (!is_host) ImGui::EndDisabled();
    if (ImGui::Button(zui_text("Close"), ImVec2(120.0f, 0.0f))) {
        m->room_info_open = 0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

}  // namespace

namespace {

// Draws the small card symbol in P2's row and handles clicks on it. P2 can offer or withdraw the
// card, and the host can switch guest cards off or on. The row code calls this only when
// set_memory_card exists, yet it is tested again before use.
void memory_card_toggle(LauncherModel* m, const LauncherTheme& t, const NetplayServiceOps* s,
                        const NetplayMemberInfo& r, bool is_host) {
    void* c = s->context;
    // A service without this callback has no way to forbid guest cards, so they count as allowed.
    bool allowed = !s->memory_cards_allowed || s->memory_cards_allowed(c);
    bool has_card = r.card_capable && r.card_present;
    // The symbol is filled only if the host allows guest cards, the member has a card, and the
    // member has offered it.
    bool card_in = allowed && has_card && r.card_offered;
    // A member with a card can always click their own symbol. The host can click another member's
    // to lift the ban or to stop an offered card, but not to offer it for them: with cards allowed
    // and nothing offered, the host's click does nothing. Without a card, lifting the ban is the
    // only action left.
    bool clickable = has_card ? (r.is_you || (is_host && (!allowed || r.card_offered))) : (is_host && !allowed);
    // The invisible button supplies the click area and the hover state; the symbol is then painted
    // over its rectangle, inset by 5 pixels at the sides and 2 at top and bottom.
    bool clicked = ImGui::InvisibleButton("##p2_memcard", ImVec2(26.0f, 18.0f));
    bool hovered = ImGui::IsItemHovered();
    ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImVec2 p(a.x + 5.0f, a.y + 2.0f), q(b.x - 5.0f, b.y - 2.0f);
    if (card_in) dl->AddRectFilled(p, q, ImGui::GetColorU32(np_colour(t, NP_ACCENT, hovered ? 0.55f : 0.35f)), 2.0f);
    dl->AddRect(p, q, ImGui::GetColorU32(np_colour(t, NP_ACCENT)), 2.0f);
    if (hovered && clickable) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    if (clicked && clickable) {
        // Ownership is tested before the host's role, so a host who sits in P2 toggles their own
        // offer here and not the rule for guests.
        if (r.is_you) {
            if (s->set_memory_card) s->set_memory_card(c, local_card_state(m), r.card_offered ? 0 : 1);
        } else if (s->set_guest_memory_cards) {
            // For the host, card_in tells which way to switch. With the ban on, card_in is false
            // and 1 is sent to allow cards; with an offered card in use it is true and 0 is sent.
            s->set_guest_memory_cards(c, card_in ? 0 : 1);
        }
    }
    // The tip uses the same conditions as the click rule, and names the reason when the card is
    // not in. It is composed on each frame but shown only on hover.
    char tip[400];
    if (card_in) {
        std::snprintf(tip, sizeof tip,
                      "P2's memory card is in: %s brings their slot-1 card and it becomes\nslot 2 for everyone this "
                      "match. The host's slot-2 card is not used.%s",
                      r.name, clickable ? "\nClick to turn it off." : "");
    } else if (allowed) {
        if (!r.card_capable)
            std::snprintf(tip, sizeof tip, "%s's launcher cannot bring a memory card (older build).", r.name);
        else if (has_card && r.is_you)
            std::snprintf(
                tip, sizeof tip, "%s",
                "Bring your memory card: your slot-1 card becomes slot 2 for\neveryone this match (needed "
                "for games like Yu-Gi-Oh! where each\nplayer duels from their own card). Click to turn it on.");
        else if (has_card)
            std::snprintf(tip, sizeof tip, "%s has a memory card but has not offered it. Only %s can turn\nthat on.",
                          r.name, r.name);
        else if (r.is_you)
            std::snprintf(
                tip, sizeof tip, "%s",
                "No memory card enabled in your slot 1. Enable one on the\ndashboard to bring it to the match.");
        else
            std::snprintf(tip, sizeof tip, "%s has no slot-1 memory card to bring.", r.name);
    } else if (r.card_capable) {
        std::snprintf(tip, sizeof tip,
                      "Guest memory cards are turned off by the host — the match uses the\nhost's slot choices only.%s",
                      is_host ? "\nClick to allow P2's card." : "");
    } else {
        std::snprintf(tip, sizeof tip, "%s's launcher cannot bring a memory card (older build).", r.name);
    }
    if (hovered) {
        ImGui::BeginTooltip();
        ImGui::TextUnformatted(tip);
        ImGui::EndTooltip();
    }
}

}  // namespace

// To be called when the player changes rooms. The model still holds the former room's delay,
// prediction and rollback values, and this makes the settings dialog fetch them anew.
void lobby_room_switched() { room_settings_synced = false; }

// Each frame first exchanges state with the service, then takes one LobbyView and draws everything
// from it, so tables, notes and dialogs agree with each other within the frame.
void draw_lobby_room_screen(LauncherModel* m, const LauncherTheme& t) {
    NetplayServiceOps* s = netplay_service(m);
    if (!s) return;
    void* c = s->context;
    draw_netplay_display_combo(m);
    // The pump comes ahead of the queries below and also ahead of the lobby test, so it keeps
    // running while the screen shows that the lobby is being left.
    if (s->pump) s->pump(c);
    netplay_lobby_error_text(m, s);
    // Reports the state of the local card on each frame, so a change in the settings reaches the
    // room without a click. The last argument is -1 here, where a click on the card symbol passes
    // 0 or 1 for the offer.
    if (job_disc_console(m) && s->set_memory_card) s->set_memory_card(c, local_card_state(m), -1);
    if (s->set_content_ready) s->set_content_ready(c, zui_play_ready(m) ? 1 : 0);
    // Tested before the lobby check below, so a match that has become ready is started even if the
    // player no longer counts as being in the lobby.
    if (s->match_ready && s->match_ready(c)) start_netplay_match(m);
    // From here on a valid lobby is needed. Returning early also skips the dialogs, so none of
    // them is drawn over a room that is being left.
    if (!netplay_in_lobby(m)) {
        np_text(t, NP_DIM, zui_text("Leaving lobby…"));
        return;
    }
    LobbyView v;
    build_lobby_view(m, s, &v);
    LobbySeatTable tables[3];
    int32_t count = 0;
    // Player seats are numbered from 0 and spectator seats from spectator_base, so one number
    // identifies a seat across both tables. Drags and kicks rely on that.
    tables[count++] = {v.seats, v.seat_taken, v.seat_count, 0, 0, "P"};
    if (v.spectator_seats > 0)
        tables[count++] = {v.spectators, v.spectator_taken, v.spectator_seats, v.spectator_base, 1, "S"};
    float width = ImGui::GetContentRegionAvail().x;
    // Below 920 pixels the side panel moves under the seats. In the wide layout, a width of 1200
    // gives the seats 800 pixels and starts the chat at 820, leaving a gap of 20.
    bool narrow = width < 920.0f;
    ImVec2 origin = ImGui::GetCursorPos();
    // A negative height means the remaining space less that amount, so the narrow layout keeps 330
    // pixels free for the 320 pixel side panel. A height of 0 takes all that remains.
    ImGui::BeginChild("lobby_seats", ImVec2(narrow ? width : width - 400.0f, narrow ? -330.0f : 0.0f), false);
    np_text(t, NP_HEADER, zui_text("PLAYERS"));
    ImGui::SameLine();
    char seated[48];
    std::snprintf(seated, sizeof seated, "  %d / %d seated", v.seated, v.seat_count);
    np_text(t, NP_DIM, seated);
    if (m->lobby_status[0]) np_text_wrapped(t, NP_WARN, m->lobby_status, 0.0f);
    if (v.psx_link) {
        // Two linked consoles: seats 0-1 on console A, 2-3 on console B.
        tables[0].rows = v.seat_count < 2 ? v.seat_count : 2;
        // A view into the same arrays shifted by two, with first_seat 2 so its first row still
        // stands for seat 2. A seat_count of 3 gives it one row, 4 gives two, and 2 gives none.
        LobbySeatTable b = {v.seats + 2, v.seat_taken + 2, v.seat_count > 4 ? 2 : v.seat_count - 2, 2, 0, "P"};
        LobbySeatTable all[3] = {tables[0], b, tables[1]};
        // Splitting the players adds one table to the count, giving 2 without spectators and 3
        // with them. The third entry of the list is counted and drawn only in the latter case.
        int32_t all_count = count + 1;
        np_text(t, NP_ACCENT, zui_text("ZOZ-Arov lobby"));
        ImGui::SameLine(0.0f, 0.0f);
        np_text(t, NP_DIM, zui_text(" — two linked consoles, 2 players each"));
        np_text(t, NP_DIM, zui_text("Console A — Players 1 & 2"));
        draw_seat_table(m, t, s, "lobby_players_a", &all[0], all, all_count, v.is_host);
        np_text(t, NP_DIM, zui_text("Console B — Players 3 & 4"));
        draw_seat_table(m, t, s, "lobby_players_b", &all[1], all, all_count, v.is_host);
        if (!(v.seat_taken[2] || (v.seat_count == 4 && v.seat_taken[3])))
            np_text_wrapped(t, NP_DIM,
                            zui_text("Console B is empty — the match will start as a standard 2-player race."), 0.0f);
        if (v.spectator_seats > 0) {
            np_text(t, NP_DIM, zui_text("Spectators"));
            draw_seat_table(m, t, s, "lobby_spectators", &all[2], all, all_count, v.is_host);
        }
    } else {
        if (v.spectator_seats > 0) np_text(t, NP_DIM, zui_text("Players"));
        draw_seat_table(m, t, s, "lobby_players", &tables[0], tables, count, v.is_host);
        if (v.spectator_seats > 0) {
            np_text(t, NP_DIM, zui_text("Spectators"));
            draw_seat_table(m, t, s, "lobby_spectators", &tables[1], tables, count, v.is_host);
        }
    }
    const NetplayMemberInfo& p2 = v.seats[1];
    // These are the conditions for a filled card symbol in memory_card_toggle, plus an occupied
    // seat and a disc console. The two places should change together, or the sentence and the
    // symbol would disagree.
    if (v.seat_taken[1] && s->set_memory_card && job_disc_console(m) && p2.card_capable && p2.card_present &&
        p2.card_offered && (!s->memory_cards_allowed || s->memory_cards_allowed(c))) {
        char line[200];
        std::snprintf(line, sizeof line, "P2 (%s) brings their memory card — it is slot 2 for everyone this match.",
                      p2.name);
        np_text_wrapped(t, 11, line, 0.0f);
    }
    if (v.spectator_seats > 0) {
        // me_host is filled in only for the spectator who is the host, and tells whether the text
        // speaks to the host or about them.
        bool host_watching = false, me_host = false;
        for (int32_t i = 0; i < v.spectator_seats; ++i)
            if (v.spectator_taken[i] && v.spectators[i].is_host) {
                host_watching = true;
                me_host = v.spectators[i].is_you != 0;
            }
        if (host_watching)
            np_text_wrapped(t, NP_DIM,
                            zui_text(me_host ? "You are hosting from the spectator table: you keep save states and the "
                                               "host controls; your controller is not in the game."
                                             : "The host is spectating and still runs the match."),
                            0.0f);
    }
    if (job_disc_console(m)) bios_note(t, v);
    // The service's answer to the player's own request: 1 is still waiting, -1 was refused and
    // stays on screen until OK is pressed, and 2 is cleared at once without a message. Without the
    // callback it counts as 0 and nothing is shown.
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
        // The whole seconds are rounded down and one is added, so 0.3 seconds left reads as 1 and
        // the line never says 0 while the cooldown is running.
        std::snprintf(line, sizeof line, "Declining seat requests for another %d s.", int(left) + 1);
        np_text(t, NP_DIM, line);
    }
    if (v.is_host && (s->move_member || s->kick))
        np_text(
            t, NP_DIM,
            zui_text(v.spectator_seats > 0
                         ? "Drag a row to move a player; drag between the tables to move somebody in or out of play."
                         : "Drag a row to move a player to another seat."));
    ImGui::EndChild();
    // In the narrow layout the cursor is already below the seats and only its x is restored. In
    // the wide one it goes back up to the saved origin, since ending a child window leaves the
    // cursor underneath it.
    if (narrow)
        ImGui::SetCursorPos(ImVec2(origin.x, ImGui::GetCursorPosY()));
    else
        ImGui::SetCursorPos(ImVec2(origin.x + width - 380.0f, origin.y));
    ImGui::BeginChild("lobby_side", ImVec2(narrow ? width : 380.0f, narrow ? 320.0f : 0.0f), false);
    // The panel needs sending, counting and reading together; if one is absent, a short notice
    // takes its place.
    if (s->lobby_chat_send && s->lobby_chat_count && s->lobby_chat_get) {
        ChatOps ops = {c, s->lobby_chat_send, s->lobby_chat_count, s->lobby_chat_get};
        draw_chat_panel(m, t, ops, "lobby_chat", zui_text("CHAT"),
                        zui_text("Say hello — everyone in the room sees this."), zui_text("Message the lobby…"),
                        zui_text("Chat is not available in this room."), m->lobby_chat_input, &m->lobby_chat_seen,
                        &m->lobby_chat_refocus);
    } else {
        np_text(t, NP_HEADER, zui_text("CHAT"));
        np_text(t, NP_DIM, zui_text("This build does not have lobby chat."));
    }
    ImGui::EndChild();
    // The dialogs come after both child windows have ended, so their popups belong to the screen's
    // own window and not to a scrolling child.
    settings_dialog(m, t, s, v.is_host != 0);
    swap_dialog(m, s, v);
    rom_needed_dialog(m, t, v);
}

// Fills one row in two layers: a selectable across all columns that receives drops, then the
// handle, texts and buttons placed over it. An empty seat gets the same layers, so a member can be
// dropped on it.
void draw_lobby_member_row(LauncherModel* m, const LauncherTheme& t, const NetplayServiceOps* s,
                           const LobbySeatTable* table, int32_t index, const LobbySeatTable* tables,
                           int32_t table_count, float line_height, uint8_t is_host) {
    (void)line_height;
    // The number of the seat in the whole lobby, used as the ImGui id, the drag payload and the
    // argument for a kick. With a spectator table starting at 4, its second row is seat 5.
    int32_t seat = table->first_seat + index;
    const NetplayMemberInfo& r = table->members[index];
    bool occupied = table->taken[index] != 0;
    ImGui::PushID(seat);
    ImGui::TableNextRow(0, 42.0f);
    ImGui::TableSetColumnIndex(0);
    // Remembered so the drag handle can be laid over the start of the selectable; otherwise it
    // would be placed below it.
    ImVec2 row_start = ImGui::GetCursorPos();
    // Spanning all columns makes the entire row a drop target, and allowing overlap lets the
    // handle, the menu and the buttons drawn later still receive the mouse.
    ImGui::Selectable("##member_row_drop", false,
                      ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap, ImVec2(0.0f, 42.0f));
    if (ImGui::BeginDragDropTarget()) {
        // The type name must match the one given to SetDragDropPayload below, or drops are
        // ignored. ImGui returns the payload here when the mouse button is released over the row.
        if (const ImGuiPayload* p = ImGui::AcceptDragDropPayload("NETPLAY_MEMBER_SLOT")) {
            int32_t source = -1;
            // The size is compared before copying, so a payload that is not a single seat number
            // leaves source at -1.
            if (p->DataSize == sizeof source) std::memcpy(&source, p->Data, sizeof source);
            lobby_drop_member(m, s, tables, table_count, source, table, index, is_host != 0);
        }
        ImGui::EndDragDropTarget();
    }
    ImGui::SetCursorPos(row_start);
    // Players can drag their own row if the service can carry out some form of move: as host
    // through move_member, otherwise by requesting a seat or a swap. Other members' rows can be
    // dragged only by the host.
    bool draggable = occupied && ((r.is_you && ((is_host && s->move_member) || s->request_seat || s->request_swap)) ||
                                  (!r.is_you && is_host && s->move_member));
    ImGui::InvisibleButton("##member_drag_handle", ImVec2(28.0f, 42.0f));
    ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    // The handle is drawn in rows that cannot be dragged too, in a different colour, so the
    // columns line up and the state is visible.
    ImU32 lines = ImGui::GetColorU32(draggable ? ImGui::GetStyleColorVec4(ImGuiCol_Text) : np_colour(t, 6));
    float cx = (a.x + b.x) * 0.5f, cy = (a.y + b.y) * 0.5f;
    for (int k = -1; k <= 1; ++k)
        ImGui::GetWindowDrawList()->AddLine(ImVec2(cx - 7.0f, cy + 4.0f * float(k)),
                                            ImVec2(cx + 7.0f, cy + 4.0f * float(k)), lines, 1.5f);
    if (draggable) {
        if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceAllowNullID)) {
            // ImGui copies the payload, so passing the address of a local is fine although the
            // drag lasts many frames.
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
    // Centres the text in the 42 pixel row: with a text height of 16 it moves down by 13.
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
        // The card symbol belongs to the second player seat alone, as that member's card is the
        // one that becomes slot 2. The spectator test keeps it out of the other table.
        if (seat == 1 && !table->spectator && s->set_memory_card && job_disc_console(m)) {
            ImGui::SameLine();
            memory_card_toggle(m, t, s, r, is_host != 0);
        }
    } else {
        np_text(t, NP_DIM, zui_text(table->spectator ? "Open seat" : "Open slot"));
    }
    ImGui::TableSetColumnIndex(3);
    if (occupied) {
        // The first match wins, so the host reads as Host whatever else applies, and a player who
        // lacks both mods and files reads Needs mods. The missing counts are trusted only once
        // mods_known is set.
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
        // The tips follow their own order and do not mirror the status text one to one. This first
        // one is for a player who is not ready although nothing is reported missing, which leaves
        // the game file as the reason.
        if (!r.is_host && !table->spectator && !r.ready && r.missing_mods <= 0 && r.missing_files <= 0) {
            np_tip(zui_text("Has not selected their copy of the game yet."));
        } else if (!r.is_host && r.mods_known && r.missing_mods == 0 && r.missing_files > 0) {
            std::string names = "Has to select: " + mod_resource_names(m, r.needed_files);
            np_tip(names.c_str());
        } else if (table->spectator) {
            np_tip(zui_text("Runs the match in sync. Its controllers do not reach the game."));
        } else if (r.bios_known) {
            // Reached by a seated host, by ready players and by those who lack mods, provided
            // their BIOS is known.
            char tip[96];
            std::snprintf(tip, sizeof tip, "BIOS: %s%s", r.bios_open ? "OpenBIOS" : "SCPH-1001",
                          r.has_scph_dump ? "" : " (no SCPH dump)");
            np_tip(tip);
        }
    } else {
        np_text(t, NP_DIM, zui_text("Waiting"));
    }
    ImGui::TableSetColumnIndex(4);
    // A dash stands for an open seat, the player's own row, and a member with a negative latency
    // value.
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
    // The host's own row is excluded, so the host cannot kick themselves even though the callback
    // exists. The number passed on is the seat in the whole lobby, so spectators can be kicked the
    // same way.
    if (occupied && is_host && !r.is_host && s->kick) {
        if (ImGui::Button((std::string(boot) + "##kick").c_str(), ImVec2(34.0f, 34.0f))) s->kick(s->context, seat);
        np_tip(zui_text("Kick player"));
    } else {
        ImGui::BeginDisabled();
        ImGui::Button((std::string(boot) + "##kick").c_str(), ImVec2(34.0f, 34.0f));
        ImGui::EndDisabled();
        // The reasons run from the general to the particular. Kick unavailable is left for a host
        // looking at another member when the service has no kick callback.
        const char* tip = !is_host                ? "Only the host can kick"
                          : occupied && r.is_host ? "Cannot kick the host"
                          : occupied              ? "Kick unavailable"
                          : table->spectator      ? "Open seat"
                                                  : "Open slot";
        np_tip(zui_text(tip));
    }
    ImGui::PopID();
}

// Runs apart from the room screen and builds a LobbyView of its own. The right-hand side has three
// forms: PLAY for the host, a file button for a guest without the game, and a waiting text for
// other guests.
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
    // All four colours are popped before the click is handled, because the leave path returns
    // early and would otherwise leave them on ImGui's stack.
    ImGui::PopStyleColor(4);
    if (leave) {
        // The Later answer holds for one stay in a lobby, so the next room may prompt for the game
        // again. The function then returns because the view built above describes the room just
        // left.
        rom_prompt_later = false;
        netplay_leave_lobby(m);
        return;
    }
    ImGui::SetCursorScreenPos(ImVec2(x + 160.0f, y));
    if (ImGui::Button(zui_text(v.is_host ? "Settings" : "Room Info"), ImVec2(130.0f, 46.0f))) {
        // Forces a fresh load, so the host also starts from the service's current values each time
        // the dialog is opened this way. The dialog itself is opened by settings_dialog, which
        // reads the flag set next.
        room_settings_synced = false;
        m->room_info_open = 1;
    }
    np_tip(zui_text(v.is_host ? "Room address, match settings, and the mod plan"
                              : "Room address and the settings the host chose"));
    if (v.is_host) {
        // Null means the match can start; otherwise the text is the reason. It greys out the
        // button, serves as its tip, and is tested once more after the click so that a blocked
        // match is not started.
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
        // Starts the same picker as the dialog, which gives a guest who chose Later a way to
        // select the game without the prompt returning.
        if (draw_action_button("lobby_select_rom", label, t, 210.0f, 46.0f, true, true)) request_content_picker(m);
        np_tip(zui_text("The match cannot start until you select your copy of the game."));
    } else {
        const char* wait = zui_text("Waiting for the host to start…");
        // Centres the text on the 46 pixel height of the buttons beside it: a text height of 16
        // puts it 15 pixels below y.
        ImGui::SetCursorScreenPos(ImVec2(x + width - 210.0f, y + (46.0f - ImGui::GetTextLineHeight()) * 0.5f));
        np_text(t, NP_DIM, wait);
    }
}
