// The netplay dialogs the main window draws every frame ("Player Name",
// "Network Settings", "Host Lobby", "Join Lobby", "Join Direct", the automatch
// pair, "Ignored & Blocked", "Report Message"), the chat panel and the player
// menu. Passwords typed here are wiped as soon as a dialog is done with them.
#include <cstdio>
#include <cstring>

#include "launcher/core/jobs.h"
#include "launcher/core/launcher_options.h"
#include "launcher/core/launcher_ports.h"
#include "launcher/core/launcher_text.h"
#include "launcher/core/moderation.h"
#include "launcher/core/netplay_ops.h"
#include "launcher/core/port_probe.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/netplay/netplay_ui.h"

// clang-format off
const NetplayReportReason report_reasons[7] = {
    {"harassment", "Harassment"}, {"hate_speech", "Hate speech"},     {"threats", "Threats"},
    {"sexual_content", "Sexual content"}, {"spam", "Spam"}, {"cheating_claim", "Cheating claim"},
    {"other", "Something else"},
};
// clang-format on

void np_open_modal(const char* title, bool wanted, float width) {
    if (!wanted || ImGui::IsPopupOpen(title)) return;
    ImGui::OpenPopup(title);
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (width > 0.0f) ImGui::SetNextWindowSize(ImVec2(width, 0.0f), ImGuiCond_Appearing);
}

namespace {

bool digits_only(ImGuiInputTextCallbackData* d) { return d->EventChar < '0' || d->EventChar > '9'; }
int digits_filter(ImGuiInputTextCallbackData* d) { return digits_only(d) ? 1 : 0; }

void network_settings(LauncherModel* m, const LauncherTheme& t) {
    np_open_modal("Network Settings", m->network_settings_open != 0, 520.0f);
    if (!ImGui::BeginPopupModal("Network Settings", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    NetplayServiceOps* s = netplay_service(m);
    np_text(t, NP_DIM, zui_text("Lobby server URL"));
    ImGui::SetNextItemWidth(440.0f);
    bool enter = ImGui::InputText("##lobby_server_url", m->lobby_server_url, sizeof m->lobby_server_url,
                                  ImGuiInputTextFlags_EnterReturnsTrue);
    if (ImGui::Button(zui_text("Cancel"), ImVec2(120.0f, 0.0f))) {
        char url[256] = "";
        if (s && s->lobby_server_name) netplay_service_text(s->lobby_server_name(s->context), url, sizeof url);
        std::memcpy(m->lobby_server_url, url, sizeof url);
        m->network_settings_open = 0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    bool empty = !m->lobby_server_url[0];
    if (empty) ImGui::BeginDisabled();
    bool save = ImGui::Button(zui_text("Save"), ImVec2(120.0f, 0.0f));
    if (empty) ImGui::EndDisabled();
    if ((save || enter) && !empty) {
        if (s && s->set_lobby_server) s->set_lobby_server(s->context, m->lobby_server_url);
        if (write_network_settings(m) != 0)
            std::snprintf(m->lobby_status, sizeof m->lobby_status, "%s", "Could not save the network settings.");
        netplay_connect_and_refresh(m);
        m->network_settings_open = 0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void join_lobby(LauncherModel* m, const LauncherTheme& t) {
    np_open_modal("Join Lobby", m->join_lobby_open != 0, 0.0f);
    if (!ImGui::BeginPopupModal("Join Lobby", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::SetNextItemWidth(320.0f);
    ImGui::InputText(zui_text("Password"), m->join_password, sizeof m->join_password, ImGuiInputTextFlags_Password);
    if (m->lobby_status[0]) np_text(t, NP_WARN, m->lobby_status);
    ImGui::Spacing();
    if (ImGui::Button(zui_text("Cancel"), ImVec2(120.0f, 0.0f))) {
        netplay_wipe(m->join_password, sizeof m->join_password);
        m->join_lobby_open = 0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button(zui_text("Join"), ImVec2(120.0f, 0.0f)) && netplay_join_with_password(m))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void join_direct(LauncherModel* m, const LauncherTheme& t) {
    np_open_modal("Join Direct", m->join_direct_open != 0, 0.0f);
    if (!ImGui::BeginPopupModal("Join Direct", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    np_text_wrapped(t, 11,
                    zui_text("Join a LAN/Direct IP lobby by IP (or pick a LAN row from the lobby list after Refresh — "
                             "hosts announce via UDP broadcast). The host must create with LAN/Direct IP Only checked "
                             "and keep the waiting room open. Use their LAN IP on the same network, or their Public IP "
                             "with UDP port-forwarded to the host PC. Online (Vosk) lobbies: join from the server list "
                             "instead."),
                    480.0f);
    ImGui::Spacing();
    ImGui::SetNextItemWidth(280.0f);
    ImGui::InputText(zui_text("Host IP"), m->join_host, sizeof m->join_host);
    ImGui::SetNextItemWidth(160.0f);
    ImGui::InputText(zui_text("Port"), m->join_port, sizeof m->join_port, ImGuiInputTextFlags_CallbackCharFilter,
                     digits_filter);
    ImGui::SetNextItemWidth(280.0f);
    ImGui::InputText(zui_text("Password (optional)"), m->join_password, sizeof m->join_password,
                     ImGuiInputTextFlags_Password);
    ImGui::Spacing();
    if (m->lobby_status[0]) np_text(t, NP_WARN, m->lobby_status);
    if (ImGui::Button(zui_text("Cancel"), ImVec2(120.0f, 0.0f))) {
        netplay_wipe(m->join_password, sizeof m->join_password);
        m->join_direct_open = 0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    bool ok = m->join_host[0] && netplay_port_text_valid(m->join_port);
    if (!ok) ImGui::BeginDisabled();
    if (ImGui::Button(zui_text("Join Direct"), ImVec2(140.0f, 0.0f)) && netplay_join_direct(m))
        ImGui::CloseCurrentPopup();
    if (!ok) ImGui::EndDisabled();
    ImGui::EndPopup();
}

void moderation_list(LauncherModel* m, const LauncherTheme& t) {
    np_open_modal("Ignored & Blocked", m->moderation_list_open != 0, 520.0f);
    if (!ImGui::BeginPopupModal("Ignored & Blocked", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    int32_t n = moderation_count();
    if (n < 1) {
        np_text(t, NP_DIM, zui_text("Nobody is ignored or blocked."));
        np_text(t, NP_DIM, zui_text("Right-click a player's name to add one."));
    } else {
        np_text(t, NP_DIM,
                zui_text("Names are only labels -- the list follows the account, so renaming does not escape it."));
        ImGui::Spacing();
        if (ImGui::BeginTable("##mod_list", 3, ImGuiTableFlags_RowBg)) {
            ImGui::TableSetupColumn(zui_text("Player"), ImGuiTableColumnFlags_WidthStretch);
            ImGui::TableSetupColumn(zui_text("State"), ImGuiTableColumnFlags_WidthFixed, 90.0f);
            ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, 90.0f);
            for (int32_t i = 0; i < n; ++i) {
                char id[40], raw[64], name[96];
                int32_t state = 0;
                if (!moderation_entry(i, id, sizeof id, raw, sizeof raw, &state)) continue;
                ImGui::PushID(i);
                ImGui::TableNextRow();
                ImGui::TableSetColumnIndex(0);
                emoji_text(raw[0] ? raw : "(unknown)", name, sizeof name);
                ImGui::TextUnformatted(name);
                ImGui::TableSetColumnIndex(1);
                np_text(t, state == MODERATION_BLOCKED ? NP_WARN : NP_DIM,
                        zui_text(state == MODERATION_BLOCKED ? "Blocked" : "Ignored"));
                ImGui::TableSetColumnIndex(2);
                bool removed = ImGui::Button(zui_text("Remove"), ImVec2(84.0f, 0.0f));
                ImGui::PopID();
                if (removed) {
                    moderation_set(id, raw, MODERATION_NONE);
                    break;
                }
            }
            ImGui::EndTable();
        }
    }
    ImGui::Spacing();
    if (ImGui::Button(zui_text("Close"), ImVec2(120.0f, 0.0f))) {
        m->moderation_list_open = 0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

}  // namespace

void draw_player_name_dialog(LauncherModel* m, const LauncherTheme& t) {
    np_open_modal("Player Name", m->name_dialog_open != 0, 0.0f);
    if (!ImGui::BeginPopupModal("Player Name", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    NetplayServiceOps* s = netplay_service(m);
    const char* field = "Player name";
    if (s && s->sign_in_state && s->sign_in_available && s->sign_in_available(s->context)) {
        int32_t state = s->sign_in_state(s->context);
        if (state == 2) {
            char raw[128] = "", name[128];
            if (s->account_name) netplay_service_text(s->account_name(s->context), raw, sizeof raw);
            emoji_text(raw[0] ? raw : "Signed in", name, sizeof name);
            np_text(t, NP_DIM, zui_text("Signed in as"));
            ImGui::SameLine();
            np_text(t, NP_OK, name);
            char handle[96] = "";
            if (s->account_handle) netplay_service_text(s->account_handle(s->context), handle, sizeof handle);
            if (handle[0]) {
                char at[100];
                std::snprintf(at, sizeof at, "@%s", handle);
                ImGui::SameLine();
                np_text(t, NP_DIM, at);
            }
            if (ImGui::Button(zui_text("Sign out"), ImVec2(120.0f, 0.0f))) {
                if (s->sign_out) s->sign_out(s->context);
                m->name_error[0] = '\0';
            }
            ImGui::Separator();
            field = "Display name (other players see this)";
        } else if (state == 1) {
            np_text(t, NP_HEADER, zui_text("Waiting for Discord…"));
            np_text_wrapped(t, NP_DIM,
                            zui_text("Finish signing in on the page that opened in your browser, then come back here."),
                            360.0f);
        } else {
            np_text_wrapped(t, NP_DIM,
                            zui_text("Sign in with Discord so your name is yours across sessions. Online play requires "
                                     "sign-in; LAN does not."),
                            360.0f);
            if (ImGui::Button(zui_text("Sign in with Discord"), ImVec2(200.0f, 0.0f)) && s->start_sign_in) {
                if (s->start_sign_in(s->context) != 0) {
                    char err[128] = "";
                    if (s->sign_in_error) netplay_service_text(s->sign_in_error(s->context), err, sizeof err);
                    netplay_copy_text(m->name_error, sizeof m->name_error,
                                      err[0] ? err : "Could not start the sign-in.");
                } else {
                    m->name_error[0] = '\0';
                }
            }
            if (state == 3 && s->sign_in_error) {
                char err[256];
                netplay_service_text(s->sign_in_error(s->context), err, sizeof err);
                if (err[0]) np_text_wrapped(t, NP_WARN, err, 360.0f);
            }
        }
    }
    np_text(t, NP_DIM, zui_text(field));
    bool enter =
        ImGui::InputText("##player_name", m->name_edit, sizeof m->name_edit, ImGuiInputTextFlags_EnterReturnsTrue);
    if (ImGui::IsItemEdited()) m->name_error[0] = '\0';
    if (m->name_error[0]) np_text_wrapped(t, NP_WARN, m->name_error, 320.0f);
    if (ImGui::Button(zui_text("Cancel"), ImVec2(120.0f, 0.0f))) {
        netplay_copy_text(m->name_edit, sizeof m->name_edit, online_display_name(m));
        m->name_dialog_open = 0;
        m->name_error[0] = '\0';
        if (!m->name_edit[0]) {
            m->name_prompted = 0;
            zui_set_screen(m, LAUNCHER_SCREEN_DASHBOARD);
        }
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    bool empty = !m->name_edit[0];
    if (empty) ImGui::BeginDisabled();
    bool save = ImGui::Button(zui_text("Save"), ImVec2(120.0f, 0.0f));
    if (empty) ImGui::EndDisabled();
    if ((save || enter) && !empty && netplay_save_player_name(m)) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void draw_host_lobby_dialog(LauncherModel* m, const LauncherTheme& t) {
    np_open_modal("Host Lobby", netplay_host.open != 0, 520.0f);
    if (!ImGui::BeginPopupModal("Host Lobby", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        netplay_host.error[0] = '\0';
        return;
    }
    NetplayServiceOps* s = netplay_service(m);
    np_text(t, NP_DIM, zui_text("Lobby name"));
    ImGui::SetNextItemWidth(430.0f);
    ImGui::InputText("##host_lobby_name", m->lobby_name, sizeof m->lobby_name);
    if (ImGui::IsItemActive())
        netplay_host.lobby_name_error[0] = '\0';
    else if (netplay_host.lobby_name_error[0])
        np_text_wrapped(t, NP_WARN, netplay_host.lobby_name_error, 430.0f);
    ImGui::Spacing();
    bool kinds = s && s->lobby_kinds_available && s->lobby_kinds_available(s->context);
    if (kinds) {
        static const char* const kind_names[2] = {"Standard — 1 console, 2 players",
                                                  "ZOZ-Arov — 2 consoles, 4 players"};
        int32_t kind = s->lobby_kind && s->lobby_kind(s->context) == 1 ? 1 : 0;
        np_text(t, NP_DIM, zui_text("Lobby Type"));
        ImGui::SetNextItemWidth(220.0f);
        if (ImGui::BeginCombo("##host_lobby_kind", zui_text(kind_names[kind]))) {
            for (int32_t k = 0; k < 2; ++k)
                if (ImGui::Selectable(zui_text(kind_names[k]), k == kind) && s->set_lobby_kind)
                    s->set_lobby_kind(s->context, k);
            ImGui::EndCombo();
        }
        kind = s->lobby_kind && s->lobby_kind(s->context) == 1 ? 1 : 0;
        netplay_host.kind = uint8_t(kind);
        if (kind == 1) {
            ImGui::SameLine();
            np_text(t, NP_DIM, zui_text("P1/P2 on console A, P3/P4 on console B"));
        }
        netplay_host.players = kind == 1 ? 4 : 2;
    }
    int32_t limit = zui_lobby_max_players(m, netplay_host.lan);
    if (limit > 8) limit = 8;
    int32_t online_limit = zui_lobby_max_players(m, 0);
    netplay_host.players = netplay_host.players < 2 ? 2 : (netplay_host.players > 8 ? 8 : netplay_host.players);
    if (netplay_host.players > limit) netplay_host.players = limit < 2 ? 2 : limit;
    np_text(t, NP_DIM, zui_text("Max Players"));
    char shown[8];
    std::snprintf(shown, sizeof shown, "%d", netplay_host.players);
    bool fixed = kinds || limit < 3;
    if (fixed) ImGui::BeginDisabled();
    ImGui::SetNextItemWidth(140.0f);
    if (ImGui::BeginCombo("##host_max_players", shown)) {
        for (int32_t n = 2; n <= limit; ++n) {
            char item[8];
            std::snprintf(item, sizeof item, "%d", n);
            if (ImGui::Selectable(item, n == netplay_host.players)) {
                netplay_host.players = n;
                if (s && s->set_lobby_kind_for_players) {
                    int32_t k = s->set_lobby_kind_for_players(s->context, n);
                    if (k >= 0) netplay_host.kind = k ? 1 : 0;
                }
            }
        }
        ImGui::EndCombo();
    }
    if (fixed) ImGui::EndDisabled();
    ImGui::SameLine();
    if (netplay_host.lan && limit < online_limit) {
        char note[96];
        std::snprintf(note, sizeof note, "(LAN / Direct IP rooms are %d-player)", limit);
        np_text(t, NP_DIM, note);
        std::snprintf(note, sizeof note, "Host online for up to %d players.", online_limit);
        np_text(t, NP_DIM, note);
    } else if (fixed) {
        np_text(t, NP_DIM,
                zui_text(kinds ? (netplay_host.kind == 1 ? "(set by lobby type)" : "(one console seats 2)")
                               : "(this game is 2-player)"));
    } else {
        ImGui::NewLine();
    }
    if (s && s->spectators_allowed && s->set_spectators_allowed && !netplay_host.lan) {
        bool allow = s->spectators_allowed(s->context) != 0;
        if (ImGui::Checkbox(zui_text("Allow Spectators"), &allow)) s->set_spectators_allowed(s->context, allow ? 1 : 0);
        ImGui::SameLine();
        np_text(t, NP_DIM, "up to 4, on top of the players");
    }
    if (ImGui::BeginTable("##host_lan_conn", 2)) {
        ImGui::TableSetupColumn("ip", ImGuiTableColumnFlags_WidthFixed, 300.0f);
        ImGui::TableSetupColumn("port", ImGuiTableColumnFlags_WidthFixed, 120.0f);
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        np_text(t, NP_DIM, zui_text("Advertised IP Address"));
        ImGui::TableSetColumnIndex(1);
        np_text(t, NP_DIM, zui_text("Port"));
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGui::SetNextItemWidth(-1.0f);
        if (netplay_local_address_count < 2) {
            draw_readonly_field("##host_ip", m->advertised_ip, sizeof m->advertised_ip, t);
        } else if (ImGui::BeginCombo("##host_ip", m->advertised_ip)) {
            for (int32_t i = 0; i < netplay_local_address_count; ++i) {
                const NetplayLocalAddress& a = netplay_local_addresses[i];
                // Room for the whole label and address: nothing is cut.
                char item[sizeof a.label + sizeof a.address + 4];
                if (a.label[0])
                    std::snprintf(item, sizeof item, "%s (%s)", a.label, a.address);
                else
                    std::snprintf(item, sizeof item, "%s", a.address);
                ImGui::PushID(i);
                if (ImGui::Selectable(item, !std::strcmp(a.address, m->advertised_ip))) {
                    netplay_copy_text(m->advertised_ip, sizeof m->advertised_ip, a.address);
                    netplay_copy_text(m->preferred_ip, sizeof m->preferred_ip, a.address);
                    write_network_settings(m);
                }
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        ImGui::TableSetColumnIndex(1);
        ImGui::SetNextItemWidth(-1.0f);
        ImGui::InputText("##host_port", m->preferred_port, sizeof m->preferred_port,
                         ImGuiInputTextFlags_CallbackCharFilter, digits_filter);
        if (ImGui::IsItemDeactivatedAfterEdit()) write_network_settings(m);
        ImGui::EndTable();
    }
    np_text(t, NP_DIM, zui_text("Password (optional)"));
    ImGui::SetNextItemWidth(430.0f);
    ImGui::InputText("##host_password", netplay_host.password, sizeof netplay_host.password,
                     ImGuiInputTextFlags_Password);
    ImGui::Spacing();
    if (ImGui::Button(zui_text("Cancel"), ImVec2(120.0f, 0.0f))) {
        netplay_host_cancel(m);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    bool ok = netplay_host_create_enabled(m);
    if (!ok) ImGui::BeginDisabled();
    if (ImGui::Button(zui_text("Create Lobby"), ImVec2(150.0f, 0.0f)) && netplay_host_create(m))
        ImGui::CloseCurrentPopup();
    if (!ok) ImGui::EndDisabled();
    if (!zui_netplay_content_ok(m))
        np_tip(m->identity_message[0] ? m->identity_message : zui_text("Mount the supported .cue dump for netplay."));
    if (netplay_host.error[0]) np_text_wrapped(t, NP_WARN, netplay_host.error, 430.0f);
    ImGui::EndPopup();
}

void draw_automatch_dialogs(LauncherModel* m, const LauncherTheme& t) {
    NetplayServiceOps* s = netplay_service(m);
    if (!s) return;
    np_open_modal("Automatch", m->queue_picker_open != 0, 0.0f);
    if (ImGui::BeginPopupModal("Automatch", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        np_text_wrapped(t, 11,
                        zui_text("Pick a queue. The server owns these settings for the whole match -- both players "
                                 "agreed to them by queueing here, so neither side can change them once a pair is "
                                 "found."),
                        420.0f);
        int32_t n = s->queue_count ? s->queue_count(s->context) : 0;
        if (n <= 0) np_text(t, NP_WARN, zui_text("This server has no automatch queues."));
        for (int32_t i = 0; i < n && s->get_queue; ++i) {
            NetplayQueueInfo q;
            if (!netplay_fetch_queue(s, i, &q)) continue;
            ImGui::PushID(i);
            char label[64];
            netplay_copy_text(label, sizeof label, q.label[0] ? q.label : q.id);
            if (ImGui::Button(label, ImVec2(280.0f, 34.0f))) {
                join_automatch_queue(m, q.id);
                m->queue_picker_open = 0;
                ImGui::CloseCurrentPopup();
            }
            if (q.description[0]) np_text(t, NP_DIM, q.description);
            if (q.release[0]) {
                char rel[64];
                std::snprintf(rel, sizeof rel, "Release %s", q.release);
                np_text(t, NP_DIM, rel);
            }
            ImGui::PopID();
        }
        if (ImGui::Button(zui_text("Cancel"), ImVec2(120.0f, 0.0f))) {
            m->queue_picker_open = 0;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
    int32_t state = s->automatch_state ? s->automatch_state(s->context) : 0;
    bool offer_state = state == 2 || state == 3;
    if (offer_state && !m->match_offer_seen) {
        m->match_offer_seen = 1;
        np_open_modal("Match found", true, 0.0f);
    }
    if (!offer_state) m->match_offer_seen = 0;
    if (!ImGui::BeginPopupModal("Match found", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    if (!offer_state) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    NetplayMatchOffer o;
    bool have = netplay_fetch_offer(s, &o);
    char line[200];
    if (have) {
        draw_country_flag(t, o.country);
        ImGui::SameLine();
        char name[96];
        emoji_text(o.opponent[0] ? o.opponent : "Opponent", name, sizeof name);
        ImGui::TextUnformatted(name);
        if (o.handle[0]) {
            std::snprintf(line, sizeof line, "@%s", o.handle);
            ImGui::SameLine();
            np_text(t, NP_DIM, line);
        }
        if (o.queue[0]) {
            std::snprintf(line, sizeof line, "Queue: %s", o.queue);
            np_text(t, NP_DIM, line);
        }
        if (o.latency_ms < 0)
            std::snprintf(line, sizeof line, "%s", "Estimated latency: unknown");
        else
            std::snprintf(line, sizeof line, "Estimated latency: ~%d ms", o.latency_ms);
        np_text(t, NP_DIM, line);
    } else {
        ImGui::TextUnformatted(zui_text("An opponent is ready."));
    }
    if (state == 3) {
        std::snprintf(line, sizeof line, "Waiting for %s to accept...",
                      have && o.opponent[0] ? o.opponent : "the other player");
        np_text(t, NP_HEADER, line);
        np_text(t, NP_DIM, zui_text("If they decline you go back to the front of the queue, not the back."));
    } else {
        if (have) {
            std::snprintf(line, sizeof line, "Auto-declines in %ds", o.seconds_left);
            np_text(t, o.seconds_left <= 5 ? NP_WARN : 11, line);
        }
        if (ImGui::Button(zui_text("Accept"), ImVec2(140.0f, 34.0f)) && s->answer_offer) s->answer_offer(s->context, 1);
        ImGui::SameLine();
        if (ImGui::Button(zui_text("Decline"), ImVec2(140.0f, 34.0f)) && s->answer_offer)
            s->answer_offer(s->context, 0);
        np_text(t, NP_DIM, zui_text("Declining or letting this lapse puts you on a short queue cooldown."));
    }
    ImGui::EndPopup();
}

void draw_player_menu(LauncherModel* m, const LauncherTheme& t, const char* account_id, const char* name,
                      const char* message_id) {
    if (m->browse_tab != 2) return;
    if (!ImGui::BeginPopupContextItem("##player_menu")) return;
    char shown[96];
    emoji_text(name && *name ? name : "Player", shown, sizeof shown);
    np_text(t, NP_DIM, shown);
    ImGui::Separator();
    if (account_id && *account_id) {
        int32_t state = moderation_state(account_id);
        bool blocked = state == MODERATION_BLOCKED;
        if (ImGui::MenuItem(zui_text("Ignore Player"), nullptr, state != 0, !blocked))
            moderation_set(account_id, name, state == 0 ? MODERATION_IGNORED : MODERATION_NONE);
        np_tip(zui_text(blocked ? "Already blocked, which includes this"
                                : "Hide their chat. They can still be in your lobby."));
        if (ImGui::MenuItem(zui_text("Block Player"), nullptr, blocked))
            moderation_set(account_id, name, blocked ? MODERATION_NONE : MODERATION_BLOCKED);
        np_tip(zui_text("Hide their chat, hide them from the lists, and ask the matchmaker not to pair you."));
        NetplayServiceOps* s = netplay_service(m);
        if (s && message_id && *message_id && s->report_message) {
            ImGui::Separator();
            if (ImGui::MenuItem(zui_text("Report Message..."))) {
                netplay_copy_text(m->report_message_id, sizeof m->report_message_id, message_id);
                netplay_copy_text(m->report_target, sizeof m->report_target, name && *name ? name : "Player");
                m->report_note[0] = '\0';
                m->report_reason = 0;
                m->report_result = nullptr;
                m->report_open = 1;
            }
            np_tip(
                zui_text("Send this line to the server's moderation queue. The server records what IT relayed, "
                         "not text from here."));
        }
        ImGui::Separator();
        if (ImGui::MenuItem(zui_text("Moderation list..."))) m->moderation_list_open = 1;
    } else {
        np_text(t, NP_DIM, zui_text("Signed-out players cannot be ignored:"));
        np_text(t, NP_DIM, zui_text("there is no account to remember."));
    }
    ImGui::EndPopup();
}

void draw_report_dialog(LauncherModel* m, const LauncherTheme& t) {
    np_open_modal("Report Message", m->report_open != 0, 520.0f);
    if (!ImGui::BeginPopupModal("Report Message", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    NetplayServiceOps* s = netplay_service(m);
    np_text(t, NP_DIM, zui_text("Reporting a message from"));
    char target[96];
    emoji_text(m->report_target, target, sizeof target);
    ImGui::SameLine();
    ImGui::TextUnformatted(target);
    if (m->report_reason < 0 || m->report_reason > 6) m->report_reason = 0;
    np_text(t, NP_DIM, zui_text("Reason"));
    if (ImGui::BeginCombo("##report_reason", zui_text(report_reasons[m->report_reason].label))) {
        for (int32_t i = 0; i < 7; ++i)
            if (ImGui::Selectable(zui_text(report_reasons[i].label), i == m->report_reason)) m->report_reason = i;
        ImGui::EndCombo();
    }
    np_text(t, NP_DIM, zui_text("Anything to add (optional)"));
    ImGui::InputTextWithHint("##report_note", zui_text("What happened, in a sentence"), m->report_note,
                             sizeof m->report_note);
    np_text_wrapped(t, NP_DIM,
                    zui_text("The server already has the message and records its own copy, along with a little of "
                             "the conversation around it. Nothing is sent from here except the reason and your note."),
                    460.0f);
    if (m->report_result && *m->report_result) np_text(t, NP_WARN, m->report_result);
    if (ImGui::Button(zui_text("Cancel"), ImVec2(120.0f, 0.0f))) {
        m->report_open = 0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    bool can = s && s->report_message && m->report_message_id[0];
    if (!can) ImGui::BeginDisabled();
    if (ImGui::Button(zui_text("Send Report"), ImVec2(150.0f, 0.0f))) {
        const char* ids[1] = {m->report_message_id};
        if (s->report_message(s->context, ids, 1, report_reasons[m->report_reason].code, m->report_note) != 0) {
            m->report_result = "Could not send the report. Are you still connected?";
        } else {
            m->report_open = 0;
            std::snprintf(m->lobby_status, sizeof m->lobby_status, "%s", "Report sent to the moderation queue.");
            ImGui::CloseCurrentPopup();
        }
    }
    if (!can) ImGui::EndDisabled();
    ImGui::EndPopup();
}

bool chat_send_line(LauncherModel* m, ChatOps ops, char* input, size_t size, const char* failure_text) {
    (void)size;
    size_t len = std::strlen(input);
    while (len > 0 && input[len - 1] == ' ') input[--len] = '\0';
    const char* start = input;
    while (*start == ' ') ++start;
    if (!*start) return false;
    char plain[1024];
    emoji_text_restore(start, plain, sizeof plain);
    if (!ops.send || ops.send(ops.context, plain) != 0) {
        netplay_copy_text(m->lobby_status, sizeof m->lobby_status, failure_text);
        return false;
    }
    input[0] = '\0';
    return true;
}

void chat_input_refresh(ImGuiInputTextCallbackData* d) {
    char plain[1024], glyphs[1024];
    emoji_text_restore(d->Buf, plain, sizeof plain);
    emoji_text(plain, glyphs, sizeof glyphs);
    size_t len = std::strlen(glyphs);
    if (!std::strcmp(glyphs, d->Buf) || len >= size_t(d->BufSize)) return;
    char head[1024];
    size_t cut = size_t(d->CursorPos) < sizeof head ? size_t(d->CursorPos) : sizeof head - 1;
    std::memcpy(head, d->Buf, cut);
    head[cut] = '\0';
    char head_plain[1024], head_glyphs[1024];
    emoji_text_restore(head, head_plain, sizeof head_plain);
    emoji_text(head_plain, head_glyphs, sizeof head_glyphs);
    int cursor = int(std::strlen(head_glyphs));
    d->DeleteChars(0, d->BufTextLen);
    d->InsertChars(0, glyphs);
    d->CursorPos = d->SelectionStart = d->SelectionEnd = cursor;
}

int chat_input_callback(ImGuiInputTextCallbackData* d) {
    if (d->EventFlag == ImGuiInputTextFlags_CallbackEdit) chat_input_refresh(d);
    return 0;
}

void draw_chat_panel(LauncherModel* m, const LauncherTheme& t, ChatOps ops, const char* id, const char* title,
                     const char* empty_text, const char* hint, const char* failure_text, char* input, int32_t* seen,
                     uint8_t* refocus) {
    ImGui::PushID(id);
    np_text(t, NP_HEADER, title);
    ImGui::Spacing();
    float h = ImGui::GetContentRegionAvail().y - (ImGui::GetFrameHeight() + 10.0f);
    if (h < 80.0f) h = 80.0f;
    ImGui::BeginChild("##chat_log", ImVec2(0.0f, h), true);
    ImGui::PushTextWrapPos(0.0f);
    int32_t n = ops.count ? ops.count(ops.context) : 0;
    if (n < 1) {
        np_text(t, NP_DIM, empty_text);
    } else {
        int32_t last = *seen;
        for (int32_t i = 0; i < n; ++i) {
            NetplayChatEntry e;
            if (!netplay_fetch_chat(ops.get, ops.context, i, &e)) continue;
            last = e.serial;
            if (e.system) {
                char text[640];
                emoji_text(e.text, text, sizeof text);
                np_text_wrapped(t, NP_DIM, text, 0.0f);
                continue;
            }
            if (!e.from_self && moderation_is_listed(e.account_id)) continue;
            ImGui::PushID(i);
            char name[128];
            emoji_text(e.name[0] ? e.name : "?", name, sizeof name);
            np_text(t, e.from_self ? NP_OK : NP_ACCENT, name);
            if (!e.from_self) draw_player_menu(m, t, e.account_id, e.name, e.message_id);
            ImGui::SameLine();
            char text[640];
            emoji_text(e.text, text, sizeof text);
            ImGui::TextUnformatted(text);
            ImGui::PopID();
        }
        if (last != *seen) {
            ImGui::SetScrollHereY(1.0f);
            *seen = last;
        }
    }
    ImGui::PopTextWrapPos();
    ImGui::EndChild();
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 72.0f - 8.0f);
    if (*refocus) {
        ImGui::SetKeyboardFocusHere();
        *refocus = 0;
    }
    bool enter = ImGui::InputTextWithHint("##chat_edit", hint, input, 256,
                                          ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackEdit,
                                          chat_input_callback);
    if (enter) *refocus = 1;
    ImGui::SameLine();
    bool send = ImGui::Button(zui_text("Send"), ImVec2(72.0f, 0.0f));
    if (enter || send) chat_send_line(m, ops, input, 256, failure_text);
    ImGui::PopID();
}

void draw_netplay_dialogs(LauncherModel* m, const LauncherTheme& t) {
    draw_player_name_dialog(m, t);
    network_settings(m, t);
    draw_host_lobby_dialog(m, t);
    join_lobby(m, t);
    join_direct(m, t);
    draw_automatch_dialogs(m, t);
    moderation_list(m, t);
    draw_report_dialog(m, t);
}
