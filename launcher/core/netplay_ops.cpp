// The launcher's side of a host's netplay service: every call is guarded by
// the service's presence and the operation's, every text it hands back is
// copied with bounds, and passwords are wiped once the service has them.
#include "launcher/core/netplay_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/file_io.h"
#include "launcher/core/jobs.h"
#include "launcher/core/launcher_options.h"
#include "launcher/core/launcher_ports.h"
#include "launcher/core/launcher_util.h"
#include "launcher/core/moderation.h"
#include "launcher/core/port_probe.h"

// Connects the launcher model to a netplay service's table of callbacks: browsing, hosting,
// joining, the lobby room and the start of a match. netplay_service yields the table, or null when
// netplay is off, and operations are tested for null before use. Records come in through the
// netplay_fetch_ functions, which zero and terminate them. Results reach the screens as text and
// flags in LauncherModel and in the global netplay_host, the state of the host dialog. Joining or
// hosting fills the lobby fields, netplay_lobby_start begins the match, and start_netplay_match
// stores the session and sets m->action.
NetplayServiceOps* netplay_service(const LauncherModel* m) {
    if (!m || !m->netplay_available) return nullptr;
    return m->netplay;
}

// explicit_bzero is used because a plain memset of a buffer that is not read again may be
// optimised away.
void netplay_wipe(void* p, size_t n) {
    if (p && n) explicit_bzero(p, n);
}

// The host dialog's password is global, so it is wiped even when there is no model.
void netplay_wipe_secrets(LauncherModel* m) {
    if (m) netplay_wipe(m->join_password, sizeof m->join_password);
    netplay_wipe(netplay_host.password, sizeof netplay_host.password);
}

namespace {

// Takes the array by reference so that its size is known; a pointer would not compile. A text that
// fills the array loses its last character: 64 bytes keep at most 63.
template <size_t N>
void seal(char (&text)[N]) {
    text[N - 1] = '\0';
}

}  // namespace

// The record is zeroed first, so fields the service leaves alone read as 0 or empty. After a false
// return it may still hold whatever the service wrote, so callers must not use it. The index is
// not checked here but left to the service.
bool netplay_fetch_lobby(const NetplayServiceOps* s, int32_t index, NetplayLobbyInfo* out) {
    std::memset(out, 0, sizeof *out);
    if (!s || !s->get_lobby || !s->get_lobby(s->context, index, out, 0)) return false;
    seal(out->id);
    seal(out->name);
    seal(out->country);
    return true;
}

// Follows netplay_fetch_lobby. A member with an empty name is still a success here;
// build_lobby_view is what treats such a seat as free.
bool netplay_fetch_member(const NetplayServiceOps* s, int32_t index, NetplayMemberInfo* out) {
    std::memset(out, 0, sizeof *out);
    if (!s || !s->get_member || !s->get_member(s->context, index, out, 0)) return false;
    seal(out->name);
    seal(out->account_id);
    seal(out->country);
    seal(out->needed_files);
    return true;
}

// Each char array that is read as text needs its own seal, so a text added to the record needs a
// line here as well.
bool netplay_fetch_online(const NetplayServiceOps* s, int32_t index, NetplayOnlinePlayer* out) {
    std::memset(out, 0, sizeof *out);
    if (!s || !s->get_online_player || !s->get_online_player(s->context, index, out, 0)) return false;
    seal(out->name);
    seal(out->account_id);
    seal(out->country);
    seal(out->lobby_name);
    return true;
}

bool netplay_fetch_queue(const NetplayServiceOps* s, int32_t index, NetplayQueueInfo* out) {
    std::memset(out, 0, sizeof *out);
    if (!s || !s->get_queue || !s->get_queue(s->context, index, out, 0)) return false;
    seal(out->id);
    seal(out->label);
    seal(out->description);
    seal(out->release);
    return true;
}

// Takes no index, as the service has one offer at a time to give.
bool netplay_fetch_offer(const NetplayServiceOps* s, NetplayMatchOffer* out) {
    std::memset(out, 0, sizeof *out);
    if (!s || !s->get_offer || !s->get_offer(s->context, out)) return false;
    seal(out->opponent);
    seal(out->handle);
    seal(out->country);
    seal(out->queue);
    return true;
}

// Takes the getter and its context in place of the service table, so different chat sources can
// share the same zeroing and terminating.
bool netplay_fetch_chat(NetplayChatGetFn get, void* ctx, int32_t index, NetplayChatEntry* out) {
    std::memset(out, 0, sizeof *out);
    if (!get || !get(ctx, index, out, 0)) return false;
    seal(out->name);
    seal(out->message_id);
    seal(out->account_id);
    seal(out->text);
    return true;
}

// The source comes first here, while netplay_copy_text takes the destination first.
void netplay_service_text(const char* text, char* out, size_t size) { netplay_copy_text(out, size, text); }

// Prefers the account's name when the sign-in state is 2, the value netplay_save_player_name also
// takes as signed in, and falls back to the local name if that name is empty. The account name is
// returned in a static buffer that the next call overwrites, so a caller that keeps it has to copy
// it.
const char* online_display_name(LauncherModel* m) {
    static char name[128];
    NetplayServiceOps* s = netplay_service(m);
    if (s && s->sign_in_state && s->account_name && s->sign_in_state(s->context) == 2) {
        netplay_service_text(s->account_name(s->context), name, sizeof name);
        if (name[0]) return name;
    }
    return m ? m->settings.player_name : "";
}

// Starts the edit from the name now in effect and clears the last refusal, so that an old error
// does not greet the user.
void open_player_name_editor(LauncherModel* m) {
    if (!m) return;
    netplay_copy_text(m->name_edit, sizeof m->name_edit, online_display_name(m));
    m->name_error[0] = '\0';
    m->name_dialog_open = 1;
}

// The display name is handed over before connect, so the service has it when the connection is
// made. The lobby list is asked for even while not yet connected, and browse_started records that
// this has been done.
void netplay_connect_and_refresh(LauncherModel* m) {
    NetplayServiceOps* s = netplay_service(m);
    if (!s) return;
    void* c = s->context;
    if (s->set_display_name && m->settings.player_name[0]) s->set_display_name(c, m->settings.player_name);
    // Sampled before connect is called, so the call that starts a connection still shows the
    // connecting text. An attempt under way is not started a second time.
    bool connected = s->is_connected && s->is_connected(c);
    bool under_way = s->connecting && s->connecting(c);
    if (!under_way && s->connect && !connected) s->connect(c);
    if (s->refresh_lobbies) s->refresh_lobbies(c);
    m->browse_started = 1;
    if (!connected) lc_copy(m->lobby_status, "Connecting to lobby server…");
}

// A nonzero answer means refused. The service's own error text is shown if it has one, else a
// fixed sentence; success clears the status so that an older failure does not stay on screen.
void join_automatch_queue(LauncherModel* m, const char* queue_id) {
    NetplayServiceOps* s = netplay_service(m);
    if (!s || !s->join_queue) return;
    if (s->join_queue(s->context, queue_id ? queue_id : "") != 0) {
        char err[160] = "";
        if (s->last_error) netplay_service_text(s->last_error(s->context), err, sizeof err);
        netplay_copy_text(m->lobby_status, sizeof m->lobby_status,
                          err[0] ? err : "Could not join the automatch queue.");
    } else {
        m->lobby_status[0] = '\0';
    }
}

// Tries the name codes first, then the refusals, the fixed table, the cooldown and last a general
// text. The result is a literal or points into buf, so buf must live as long as the text is used.
// code and target must not be null; target tells the caller where the text belongs and is
// NETPLAY_ERROR_STATUS unless a name was rejected.
const char* netplay_error_code_text(const char* code, const char* last_error, int32_t wording, char* buf, size_t size,
                                    int32_t* target) {
    static const struct {
        const char* code;
        const char* text;
    } fixed[] = {
        {"password_invalid", "That password can't be used. Use a shorter one without control characters."},
        {"need_players", "Need two players before starting."},
        {"missing_endpoints", "Peer connection info missing — have guests rejoin, then retry Play."},
        {"host_slot_fixed", "Host stays in seat 1. Rearrange guests among the other seats."},
        {"not_host", "Only the host can start the match."},
        {"not_all_ready", "Lobby server is outdated (ready gate). Retry Play, or redeploy zindel-net-server main."},
        {"connect_timeout_ice",
         "Online connection timed out. Allow the game through your firewall, then rejoin and retry."},
        {"connect_timeout_lan",
         "LAN connection timed out. Check the address, firewall, and that both players are still in the lobby."},
        {"peer_disconnected", "The other player stopped responding. Rejoin to retry."},
        {"transport_unavailable", "Online transport could not start. This build must include ICE/NAT traversal."},
        {"netplay_start_failed", "Netplay could not start. Check the log and retry."},
        {"disc_mismatch", "Disc dump does not match the host (TOC / tracks). Mount the same supported .cue dump."},
        {"version_mismatch", "Game version does not match the lobby."},
        {"game_mismatch", "This lobby is for a different game."},
        {"peer_needs_mods",
         "Cannot start yet: a player is missing mods this lobby uses. Open Mods to see who, or turn the mod off."},
        {"peer_not_ready", "Cannot start yet: a player has not selected their copy of the game."},
        {"local_not_ready", "Cannot start yet: select your copy of the game first."},
        {"peer_needs_files",
         "Cannot start yet: a player has not selected the files this lobby's mods need (a ROM of another game)."},
        {"need_mods", "This lobby needs mods you do not have. Open Mods to see which, install them, then join again."},
        {"mod_offer_too_large", "Too many mods installed to announce to the lobby. Remove some and try again."},
    };
    *target = NETPLAY_ERROR_STATUS;
    if (!std::strcmp(code, "name_rejected")) {
        *target = NETPLAY_ERROR_NAME;
        return "That name can't be used. Please pick another one.";
    }
    if (!std::strcmp(code, "lobby_name_rejected")) {
        *target = NETPLAY_ERROR_LOBBY_NAME;
        return "That lobby name can't be used. Please rename the lobby.";
    }
    // The text for these codes depends on wording, so they are passed on and cannot sit in the
    // fixed table.
    static const char* const refusals[] = {"ice_not_connected", "host_relay_unproven", "host_relay_spectators",
                                           "relay_unavailable"};
    for (const char* r : refusals)
        if (!std::strcmp(code, r)) return zui_netplay_refusal_text(code, wording);
    for (const auto& f : fixed)
        if (!std::strcmp(code, f.code)) return f.text;
    // The service's last error supplies the detail: "Wait" gives "Matchmaking: Wait", and an empty
    // one gives the default ending.
    if (!std::strcmp(code, "cooldown")) {
        std::snprintf(buf, size, "Matchmaking: %s", lc_empty(last_error) ? "Cooldown For Declining" : last_error);
        return buf;
    }
    // An unknown code is still shown, so "abc" reads "Lobby error: abc".
    std::snprintf(buf, size, "Lobby error: %s", code);
    return buf;
}

// Takes the service's pending lobby error, shows it at the place it concerns, and clears it so
// that the next call does not show it again.
void netplay_lobby_error_text(LauncherModel* m, const NetplayServiceOps* s) {
    if (!m || !s || !s->lobby_error) return;
    char code[96];
    netplay_service_text(s->lobby_error(s->context), code, sizeof code);
    // An empty code means that nothing is pending, and status texts set by others are left alone.
    if (!code[0]) return;
    char last[160] = "";
    if (s->last_error) netplay_service_text(s->last_error(s->context), last, sizeof last);
    int32_t wording = s->refusal_wording ? (s->refusal_wording(s->context, 0) != 0) : 0;
    char buf[256];
    int32_t target = 0;
    const char* text = netplay_error_code_text(code, last, wording, buf, sizeof buf, &target);
    // The rejected name is emptied because netplay_connect_and_refresh sends any non-empty one;
    // the name dialog then asks for another.
    if (target == NETPLAY_ERROR_NAME) {
        m->settings.player_name[0] = '\0';
        netplay_copy_text(m->name_error, sizeof m->name_error, text);
        m->name_dialog_open = 1;
        m->name_prompted = 1;
    } else if (target == NETPLAY_ERROR_LOBBY_NAME) {
        // A rejected lobby name brings the host dialog back, with the reason stored beside it.
        netplay_copy_text(netplay_host.lobby_name_error, sizeof netplay_host.lobby_name_error, text);
        netplay_host.open = 1;
    } else {
        netplay_copy_text(m->lobby_status, sizeof m->lobby_status, text ? text : "");
    }
    // Cleared last, after the code and the error text have been copied out of the service.
    if (s->clear_lobby_error) s->clear_lobby_error(s->context);
}

namespace {

// One hook for applying the lobby's mods before a match. Null means that there is no such step and
// start_netplay_match goes straight on; a later install replaces the earlier function.
bool (*commit_mods)(LauncherModel* m) = nullptr;

}  // namespace

void netplay_install_commit_mods(bool (*commit)(LauncherModel* m)) { commit_mods = commit; }

// Hands a ready session to the game. It checks in turn for a session, a playable copy of the game
// and applied mods, and only then touches the settings and the action, so a refused start leaves
// both as they were.
void start_netplay_match(LauncherModel* m) {
    NetplayServiceOps* s = netplay_service(m);
    if (!s || !s->get_session) return;
    // The service writes a NetplaySession into these bytes, so the settings field that gives the
    // size must be large enough to hold one.
    uint8_t session[sizeof m->settings.netplay_session] = {};
    if (!s->get_session(s->context, reinterpret_cast<NetplaySession*>(session))) return;
    int32_t first;
    // The first four bytes of the session serve as its marker: zero means there is none yet, and
    // the call ends without a message. memcpy reads them without treating the byte array as an
    // integer.
    std::memcpy(&first, session, sizeof first);
    if (first == 0) return;
    const char* noun = lc_empty(m->content_noun) ? "ROM" : m->content_noun;
    if (!zui_play_ready(m)) {
        std::fprintf(stderr, "netplay: launch refused: no verified %s selected\n", noun);
        std::snprintf(m->lobby_status, sizeof m->lobby_status, "Cannot start: select your %s first.", noun);
        if (s->begin_match) s->begin_match(s->context);
        return;
    }
    // The hook reports failure by returning false; any reason it left in mods_status is put into
    // the message.
    if (commit_mods && !commit_mods(m)) {
        char text[320];
        std::snprintf(text, sizeof text, "Cannot start: %s",
                      m->mods_status[0] ? m->mods_status : "this lobby's mods could not be applied on this machine.");
        netplay_copy_text(m->lobby_status, sizeof m->lobby_status, text);
        return;
    }
    // The session goes into the settings before the action is set, so whoever acts on
    // LAUNCHER_ACTION_PLAY finds it there.
    std::memcpy(m->settings.netplay_session, session, sizeof session);
    if (s->begin_match) s->begin_match(s->context);
    m->action = LAUNCHER_ACTION_PLAY;
}

// Only the first netplay_local_address_count entries are valid; those after them may remain from
// an earlier refresh.
NetplayLocalAddress netplay_local_addresses[8];
int32_t netplay_local_address_count = 0;

// Rebuilds the address list from the service, then settles on one address and writes it to the
// preferred, advertised and bind fields alike. Without a service the old list and the model stay
// as they are.
void refresh_local_addresses(LauncherModel* m) {
    NetplayServiceOps* s = netplay_service(m);
    if (!s) return;
    netplay_local_address_count = 0;
    // Skips empty addresses, duplicates and whatever comes after the eighth entry. For a repeated
    // address the first label is kept.
    auto add = [](const char* address, const char* label) {
        if (!address[0] || netplay_local_address_count >= 8) return;
        for (int32_t i = 0; i < netplay_local_address_count; ++i)
            if (!std::strcmp(netplay_local_addresses[i].address, address)) return;
        NetplayLocalAddress& e = netplay_local_addresses[netplay_local_address_count++];
        netplay_copy_text(e.address, sizeof e.address, address);
        netplay_copy_text(e.label, sizeof e.label, label);
    };
    if (s->get_local_address) {
        for (int32_t i = 0; i < 8; ++i) {
            // One entry holds two texts of 64 bytes each: the address at 0 and the label at 64.
            // Bytes 63 and 127 are set to zero so that neither half runs on past its end.
            char entry[128] = {};
            if (!s->get_local_address(s->context, i, entry, 0)) break;
            entry[63] = '\0';
            entry[127] = '\0';
            add(entry, entry + 64);
        }
    }
    // Asked only when the list of addresses gave nothing usable.
    if (netplay_local_address_count == 0 && s->local_network_name) {
        char name[64];
        netplay_service_text(s->local_network_name(s->context), name, sizeof name);
        add(name, "Local network");
    }
    // netplay_host_create_enabled compares advertised_ip with this very word to keep the create
    // button off, so the two spellings must stay the same. preferred_ip is left alone and can
    // match again later.
    if (netplay_local_address_count == 0) {
        lc_copy(m->advertised_ip, "Unavailable");
        lc_copy(m->bind_address, "Unavailable");
        return;
    }
    // The saved preference wins over the advertised address. If the wanted one is no longer
    // present, the first entry is taken and also replaces preferred_ip below.
    const char* wanted = m->preferred_ip[0] ? m->preferred_ip : m->advertised_ip;
    const char* pick = netplay_local_addresses[0].address;
    for (int32_t i = 0; i < netplay_local_address_count; ++i)
        if (!std::strcmp(netplay_local_addresses[i].address, wanted)) pick = netplay_local_addresses[i].address;
    char chosen[64];
    lc_copy(chosen, pick);
    lc_copy(m->preferred_ip, chosen);
    lc_copy(m->advertised_ip, chosen);
    lc_copy(m->bind_address, chosen);
}

namespace {
std::string block_list_sent;
// Tells "an empty list was sent" from "nothing was sent"; block_list_sent means something only
// while this is true.
bool block_list_was_sent = false;
// Never empty, which netplay_settings_path needs when it looks at the last character.
std::string settings_folder = ".";
bool settings_folder_chosen = false;
}  // namespace

void netplay_block_list_forget_for_tests() {
    block_list_sent.clear();
    block_list_was_sent = false;
}

// Meant to be called again and again: it sends only when the ids differ from those last sent.
// While disconnected it forgets that it sent anything, so the list goes out again after a
// reconnect, even if it is unchanged or empty.
void send_block_list_if_changed(LauncherModel* m) {
    NetplayServiceOps* s = netplay_service(m);
    if (!s || !s->send_block_list) return;
    if (!s->is_connected || !s->is_connected(s->context)) {
        block_list_was_sent = false;
        return;
    }
    // The first call only measures and the second fills. For blocked ids "ab" and "cde" it returns
    // 6, the length of "ab;cde", and the string gets 7 bytes to hold the terminator.
    std::string ids(moderation_blocked_ids(nullptr, 0) + 1, '\0');
    moderation_blocked_ids(ids.data(), ids.size());
    // Cuts off the terminator, which would otherwise count as a character of the string.
    ids.resize(std::strlen(ids.c_str()));
    if (block_list_was_sent && ids == block_list_sent) return;
    block_list_sent = ids;
    block_list_was_sent = true;
    s->send_block_list(s->context, ids.c_str());
}

// A null or empty folder means the current directory and also counts as not chosen.
void netplay_set_settings_folder(const char* folder) {
    settings_folder = lc_empty(folder) ? "." : folder;
    settings_folder_chosen = !lc_empty(folder);
}

bool netplay_settings_folder_chosen() { return settings_folder_chosen; }

// Adds the slash only if it is lacking, so "cfg" and "cfg/" both give "cfg/saves/netplay/network
// settings".
std::string netplay_settings_path() {
    std::string dir = settings_folder;
    if (dir.back() != '/') dir += '/';
    return dir + "saves/netplay/network settings";
}

// Reads key=value lines into the model. Lines without '=', unknown keys and empty values are
// skipped, so the model keeps its earlier values for them, as it does when the file cannot be
// read.
void read_network_settings(LauncherModel* m) {
    if (!m) return;
    // As every kept file is read: without waiting (a FIFO would hold the
    // launcher), through no link another user placed, a regular file of
    // settings size only.
    bool missing = false;
    FILE* f = file_read_stream(netplay_settings_path().c_str(), &missing);
    if (!f) return;
    char line[320];
    while (std::fgets(line, sizeof line, f)) {
        size_t len = std::strlen(line);
        // No newline means either a line longer than 319 characters or a last line that lacks one.
        // The skipping loop below serves both: at the end of the file it stops at once. The part
        // already read is still used.
        bool whole = len > 0 && line[len - 1] == '\n';
        line[std::strcspn(line, "\r\n")] = '\0';
        if (!whole) {
            // The rest of an overlong line is not a line of its own.
            int ch;
            while ((ch = std::fgetc(f)) != EOF && ch != '\n') {}
        }
        // Splits at the first '=', so a value may itself contain that character.
        char* eq = std::strchr(line, '=');
        if (!eq) continue;
        *eq = '\0';
        const char* value = eq + 1;
        if (!*value) continue;
        if (!std::strcmp(line, "lobby_url")) {
            netplay_copy_text(m->lobby_server_url, sizeof m->lobby_server_url, value);
        } else if (!std::strcmp(line, "preferred_ip")) {
            // The saved address also becomes the advertised one, so there is a value to show
            // before refresh_local_addresses has run.
            netplay_copy_text(m->preferred_ip, sizeof m->preferred_ip, value);
            netplay_copy_text(m->advertised_ip, sizeof m->advertised_ip, value);
        } else if (!std::strcmp(line, "preferred_port")) {
            netplay_copy_text(m->preferred_port, sizeof m->preferred_port, value);
        }
    }
    std::fclose(f);
}

// Writes the three keys that read_network_settings knows; a key added here needs a branch there.
// With no preferred address the bind address is saved in its place.
int32_t write_network_settings(LauncherModel* m) {
    if (!m) return -1;
    const char* ip = m->preferred_ip[0] ? m->preferred_ip : m->bind_address;
    const char* values[3] = {m->lobby_server_url, ip, m->preferred_port};
    for (const char* v : values)
        if (std::strpbrk(v, "\r\n")) return -1;  // one value per line: a break would forge the next key
    std::string text =
        std::string("lobby_url=") + values[0] + "\npreferred_ip=" + values[1] + "\npreferred_port=" + values[2] + "\n";
    // The folders made on the way and the file written whole as every kept
    // file is: a temporary of its own, a link followed only by the link rule.
    const std::string path = netplay_settings_path();
    return cyc_write_file_atomic(path.c_str(), text.data(), text.size(), 0644 | FILE_KEEP_OWN_MODE | FILE_MAKE_FOLDERS)
               ? 0
               : -1;
}

// Derives the delay from the round trip time in milliseconds. With rollback it is a step table: 79
// gives 5 and 80 gives 7. Without it, the time is divided by 33, rounded up, and 3 is added: 100
// gives 132 / 33 + 3 = 7. The cap of 20 takes effect from 562 on.
int32_t netplay_auto_input_delay(int32_t rtt, bool rollback) {
    if (rtt < 0) rtt = 0;
    if (rollback) {
        if (rtt < 50) return 4;
        if (rtt < 80) return 5;
        if (rtt < 120) return 7;
        if (rtt < 160) return 8;
        if (rtt < 200) return 9;
        return 10;
    }
    // The formula would give 3 for a time of 0, one less than for 1 to 33, so zero is raised to
    // the same 4.
    if (rtt == 0) return 4;
    int32_t d = (rtt + 32) / 33 + 3;
    return d > 20 ? 20 : d;
}

// Four more than the delay, which counts as at least 2, and never above 16: a delay of 1 gives 6,
// 7 gives 11, and 12 or more gives 16.
int32_t netplay_auto_prediction(int32_t input_delay) {
    int32_t p = (input_delay > 2 ? input_delay : 2) + 4;
    return p > 16 ? 16 : p;
}

// Accepts digits alone with a value from 1 to 65535, so blanks, signs and "0" are refused, while
// leading zeros pass.
bool netplay_port_text_valid(const char* text) {
    if (lc_empty(text)) return false;
    int32_t value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        // Tested after each digit and not just at the end, so value stays below 655360 and a long
        // string of digits cannot overflow it.
        if (value > 65535) return false;
    }
    return value >= 1;
}

// Turns a join_lobby answer into words that suit the dialog named by from. Success gives an empty
// text. An answer of -2 speaks of the password except for a join from the list row, where no
// password was entered.
const char* netplay_join_answer_text(int32_t answer, int32_t from) {
    if (answer == 0) return "";
    if (answer == -2 && from != NETPLAY_JOIN_ROW) return "Incorrect password.";
    if (answer == -3) {
        if (from == NETPLAY_JOIN_DIRECT)
            return "No response from that IP:port. Check the host is in the LAN waiting room, UDP is forwarded, and "
                   "the firewall allows the game port.";
        if (from == NETPLAY_JOIN_PASSWORD) return "No LAN/Direct IP lobby at that address.";
        return "No LAN/Direct IP lobby at that address. If the host is online, join from the server list.";
    }
    if (from == NETPLAY_JOIN_DIRECT) return "Could not join (lobby full, already started, or game/version mismatch).";
    return "Could not join lobby.";
}

namespace {

// Records a successful join in the model. The "lan:" prefix of the id decides the kind, and the
// rest is the address: "lan:host:7777" gives "host:7777". A player limit of 1 or less counts as
// unknown and is replaced by the limit for that kind of lobby.
void joined(LauncherModel* m, const char* id, int32_t max_players) {
    bool lan = !std::strncmp(id, "lan:", 4);
    m->lobby_is_lan = lan ? 1 : 0;
    if (lan)
        netplay_copy_text(m->lan_lobby_address, sizeof m->lan_lobby_address, id + 4);
    else
        m->lan_lobby_address[0] = '\0';
    m->lobby_max_players = max_players > 1 ? max_players : zui_lobby_max_players(m, lan ? 1 : 0);
}

}  // namespace

// Joins the selected row at once if it is open. A locked lobby only opens the password dialog, and
// netplay_join_with_password completes the join from there.
void join_selected_lobby(LauncherModel* m) {
    NetplayServiceOps* s = netplay_service(m);
    if (!s) return;
    if (m->lobby_selected < 0) {
        lc_copy(m->lobby_status, "Select a lobby from the server list.");
        return;
    }
    NetplayLobbyInfo info;
    // The row is fetched anew because the list may have changed since it was drawn; a failure
    // means that the row is gone.
    if (!netplay_fetch_lobby(s, m->lobby_selected, &info)) {
        lc_copy(m->lobby_status, "Selected lobby is no longer available.");
        return;
    }
    if (info.locked) {
        // Removes a password left from an earlier attempt before the dialog shows the field.
        netplay_wipe(m->join_password, sizeof m->join_password);
        m->join_lobby_open = 1;
        return;
    }
    if (!s->join_lobby) return;
    char bind[64];
    // Picks the local endpoint for this side of the connection; nothing has been sent to the
    // service yet if that fails.
    if (netplay_pick_local_bind(bind, sizeof bind) != 0) {
        lc_copy(m->lobby_status, "No free UDP port near 7778. Try again.");
        return;
    }
    int32_t answer = s->join_lobby(s->context, &info, "", bind);
    if (answer == 0) {
        joined(m, info.id, info.max_players);
        m->lobby_status[0] = '\0';
    } else {
        lc_copy(m->lobby_status, netplay_join_answer_text(answer, NETPLAY_JOIN_ROW));
    }
}

// Returns true only once the lobby is joined. The dialog is closed on success alone, so after a
// wrong password the user can type another.
bool netplay_join_with_password(LauncherModel* m) {
    NetplayServiceOps* s = netplay_service(m);
    if (!s || !s->get_lobby || !s->join_lobby) return false;
    NetplayLobbyInfo info;
    if (!netplay_fetch_lobby(s, m->lobby_selected, &info)) return false;
    char bind[64];
    if (netplay_pick_local_bind(bind, sizeof bind) != 0) {
        lc_copy(m->lobby_status, "No free UDP port near 7778. Try again.");
        return false;
    }
    int32_t answer = s->join_lobby(s->context, &info, m->join_password, bind);
    // Wiped before the answer is examined, so that each way out below leaves it cleared.
    netplay_wipe(m->join_password, sizeof m->join_password);
    if (answer != 0) {
        lc_copy(m->lobby_status, netplay_join_answer_text(answer, NETPLAY_JOIN_PASSWORD));
        return false;
    }
    joined(m, info.id, info.max_players);
    m->join_lobby_open = 0;
    m->lobby_status[0] = '\0';
    return true;
}

// Joins by typed host and port, with no row from the list. The model must not be null, since its
// fields are read without a test. An empty host or a bad port returns false without a message.
bool netplay_join_direct(LauncherModel* m) {
    NetplayServiceOps* s = netplay_service(m);
    if (!m->join_host[0] || !netplay_port_text_valid(m->join_port)) return false;
    if (!s || !s->join_lobby) return false;
    char id[96];
    std::snprintf(id, sizeof id, "lan:%s:%s", m->join_host, m->join_port);
    char bind[64];
    if (netplay_pick_local_bind(bind, sizeof bind) != 0) {
        lc_copy(m->lobby_status, "No free UDP port near 7778. Try again.");
        return false;
    }
    int32_t answer = s->join_lobby(s->context, id, m->join_password, bind);
    netplay_wipe(m->join_password, sizeof m->join_password);
    if (answer != 0) {
        lc_copy(m->lobby_status, netplay_join_answer_text(answer, NETPLAY_JOIN_DIRECT));
        return false;
    }
    // No lobby record supplies a player limit here, so 0 makes joined work it out.
    joined(m, id, 0);
    m->lobby_status[0] = '\0';
    m->join_direct_open = 0;
    return true;
}

// One host dialog for the whole process, kept outside the model, which is why the functions here
// reach it even without one.
NetplayHostDialog netplay_host = {};

// Prepares the host dialog, but only if the content suits netplay and the player has a name.
// Without a name it opens the name editor instead and returns; the user then has to ask for
// hosting again.
void open_host_lobby(LauncherModel* m) {
    if (!netplay_service(m)) return;
    if (!zui_netplay_content_ok(m)) {
        netplay_copy_text(
            m->lobby_status, sizeof m->lobby_status,
            m->identity_message[0] ? m->identity_message : "Mount the supported .cue dump before hosting.");
        return;
    }
    const char* name = online_display_name(m);
    if (!name[0]) {
        open_player_name_editor(m);
        return;
    }
    netplay_host.lan = m->browse_tab == 1 ? 1 : 0;
    // A LAN lobby does without the lobby server, so only the other kind connects.
    if (!netplay_host.lan) netplay_connect_and_refresh(m);
    refresh_local_addresses(m);
    // A name already entered is kept. netplay_save_player_name recognises a default by this exact
    // "%s's Lobby" form, so the two formats must change together.
    if (!m->lobby_name[0]) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s's Lobby", name);
        netplay_copy_text(m->lobby_name, sizeof m->lobby_name, buf);
    }
    netplay_wipe(netplay_host.password, sizeof netplay_host.password);
    netplay_host.error[0] = '\0';
    netplay_host.open = 1;
}

// The two words compared here are placeholders shown in the address field and no addresses to host
// at.
bool netplay_host_create_enabled(const LauncherModel* m) {
    if (!netplay_port_text_valid(m->preferred_port)) return false;
    const char* ip = m->advertised_ip;
    if (!ip[0] || !std::strcmp(ip, "Unavailable") || !std::strcmp(ip, "Detecting...")) return false;
    return zui_netplay_content_ok(m);
}

void netplay_host_cancel(LauncherModel* m) {
    (void)m;
    netplay_host.open = 0;
    netplay_host.error[0] = '\0';
    netplay_wipe(netplay_host.password, sizeof netplay_host.password);
}

// Creates the lobby from the dialog's fields: checks name and content, settles the port, passes
// the options, then calls host_lobby. The password is wiped when the port fails and after
// host_lobby whatever its answer, but the earlier refusals keep it for another try.
bool netplay_host_create(LauncherModel* m) {
    NetplayServiceOps* s = netplay_service(m);
    if (!s) return false;
    void* c = s->context;
    if (m->lobby_name[0] && s->lobby_name_rejected && s->lobby_name_rejected(c, m->lobby_name)) {
        lc_copy(netplay_host.lobby_name_error, "That lobby name can't be used. Please rename the lobby.");
        return false;
    }
    if (!zui_netplay_content_ok(m)) {
        netplay_copy_text(netplay_host.error, sizeof netplay_host.error,
                          m->identity_message[0] ? m->identity_message : "Disc TOC not valid for netplay.");
        return false;
    }
    if (!s->host_lobby) return false;
    bool lan = netplay_host.lan != 0;
    if (!lan) netplay_connect_and_refresh(m);
    const char* port = m->preferred_port[0] ? m->preferred_port : "7777";
    char endpoint[96];
    std::snprintf(endpoint, sizeof endpoint, "%s:%s", m->advertised_ip[0] ? m->advertised_ip : "127.0.0.1", port);
    char port_message[160];
    if (lan)
        std::snprintf(port_message, sizeof port_message,
                      "Port %s is already in use. Choose a different port for this LAN lobby.", port);
    else
        std::snprintf(port_message, sizeof port_message, "No free UDP port near %s. Try again.", port);
    int want = netplay_endpoint_port(endpoint);
    // An online lobby may move to another free port, which is then written into endpoint. A LAN
    // lobby keeps the chosen port, which direct joiners have to type, so a busy one is refused.
    if (!lan) {
        int free_port = netplay_find_free_port(want, 32);
        if (free_port < 0 ||
            (free_port != want && netplay_set_endpoint_port(endpoint, sizeof endpoint, free_port) != 0)) {
            lc_copy(netplay_host.error, port_message);
            netplay_wipe(netplay_host.password, sizeof netplay_host.password);
            return false;
        }
    } else if (!netplay_udp_port_free(want)) {
        lc_copy(netplay_host.error, port_message);
        netplay_wipe(netplay_host.password, sizeof netplay_host.password);
        return false;
    }
    const char* name = m->lobby_name[0] ? m->lobby_name : "Netplay Lobby";
    int32_t limit = zui_lobby_max_players(m, lan ? 1 : 0);
    // The inner clamp keeps the choice within 2 to 8 and the outer one within the lobby's limit: 0
    // becomes 2, and 8 with a limit of 4 becomes 4. A limit below 2 is raised to 2 so that the
    // upper bound is not under the lower.
    int32_t players = lc_clamp(lc_clamp(netplay_host.players, 2, 8), 2, limit < 2 ? 2 : limit);
    // The options go to the service before host_lobby is called, so they are in place when the
    // lobby is made.
    if (s->set_host_option_b) s->set_host_option_b(c, netplay_host.kind, 8);
    if (s->set_host_option_c) s->set_host_option_c(c, netplay_host.option_c);
    if (s->set_host_option_a) s->set_host_option_a(c, netplay_host.option_a);
    int32_t answer = s->host_lobby(c, name, endpoint, netplay_host.password, &m->settings, lan ? 1 : 0, players);
    netplay_wipe(netplay_host.password, sizeof netplay_host.password);
    // The port can be taken between the test above and this call, so -4 shows the same message as
    // a failed test.
    if (answer == -4) {
        lc_copy(netplay_host.error, port_message);
        return false;
    }
    if (answer != 0) {
        lc_copy(netplay_host.error, "Could not create lobby.");
        return false;
    }
    // Reads the port back from endpoint, as the search may have changed it: if 7777 was busy and
    // 7778 was taken, 7778 is what gets saved.
    const char* colon = std::strrchr(endpoint, ':');
    netplay_copy_text(m->preferred_port, sizeof m->preferred_port, colon ? colon + 1 : port);
    netplay_copy_text(m->lan_lobby_address, sizeof m->lan_lobby_address, endpoint);
    lc_copy(m->preferred_ip, m->advertised_ip);
    write_network_settings(m);
    netplay_host.error[0] = '\0';
    m->lobby_max_players = players;
    // An online lobby is also marked as LAN if the service has no connection to the lobby server
    // at this point.
    m->lobby_is_lan = lan ? 1 : ((s->is_connected && s->is_connected(c)) ? 0 : 1);
    netplay_host.open = 0;
    return true;
}

// Turns "package/feature" entries separated by ';' into a comma-separated list of the files they
// need. A feature without a required resource, or any feature when there is no provider, appears
// under its own name. Repeated names are listed once, in order of first appearance.
std::string mod_resource_names(LauncherModel* m, const char* list) {
    std::vector<std::string> names;
    const ZindelLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    std::string all = list ? list : "";
    size_t pos = 0;
    // With <= the empty list runs once and yields an empty token, which is skipped. After the last
    // token pos is size + 1, which ends the loop.
    while (pos <= all.size()) {
        size_t end = all.find(';', pos);
        if (end == std::string::npos) end = all.size();
        std::string token = all.substr(pos, end - pos);
        pos = end + 1;
        size_t slash = token.find('/');
        if (token.empty() || slash == std::string::npos) continue;
        std::string package = token.substr(0, slash), feature = token.substr(slash + 1);
        std::vector<std::string> found;
        if (p && p->resource_count && p->get_resource) {
            int n = p->resource_count(p->user, package.c_str(), feature.c_str());
            for (int i = 0; i < n; ++i) {
                ZindelLauncherCModResource r;
                std::memset(&r, 0, sizeof r);
                // verified is ignored because the list describes what another player lacks, and
                // that flag speaks of this machine's files.
                if (!p->get_resource(p->user, package.c_str(), feature.c_str(), i, &r) || !r.required) continue;
                r.label[sizeof r.label - 1] = '\0';
                found.emplace_back(r.label);
            }
        }
        if (found.empty()) found.push_back(feature);
        for (const std::string& f : found) {
            bool dup = false;
            for (const std::string& n : names) dup = dup || n == f;
            if (!dup) names.push_back(f);
        }
    }
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + names[i];
    return out;
}

// Walks this lobby's mod plan and returns the resources that are required but not verified on this
// machine. Lacking any operation it needs, it returns an empty list, which reads the same as
// nothing missing.
std::vector<ZindelLauncherCModResource> collect_missing_mod_files(LauncherModel* m, const NetplayServiceOps* s) {
    std::vector<ZindelLauncherCModResource> out;
    const ZindelLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!s || !s->mod_plan_count || !s->get_mod_plan || !p || !p->resource_count || !p->get_resource) return out;
    int32_t n = s->mod_plan_count(s->context);
    for (int32_t i = 0; i < n; ++i) {
        NetplayModPlanEntry e;
        std::memset(&e, 0, sizeof e);
        if (!s->get_mod_plan(s->context, i, &e)) continue;
        e.package_id[sizeof e.package_id - 1] = '\0';
        e.features[sizeof e.features - 1] = '\0';
        // features is one text with commas between the names; empty pieces, as in "a,,b", are
        // skipped.
        std::string features = e.features;
        size_t pos = 0;
        while (pos <= features.size()) {
            size_t end = features.find(',', pos);
            if (end == std::string::npos) end = features.size();
            std::string feature = features.substr(pos, end - pos);
            pos = end + 1;
            if (feature.empty()) continue;
            int count = p->resource_count(p->user, e.package_id, feature.c_str());
            for (int k = 0; k < count; ++k) {
                ZindelLauncherCModResource r;
                std::memset(&r, 0, sizeof r);
                if (!p->get_resource(p->user, e.package_id, feature.c_str(), k, &r)) continue;
                r.label[sizeof r.label - 1] = '\0';
                // What is left after this line is missing. Duplicates are judged by label, so one
                // file needed by two features is listed once.
                if (!r.required || r.verified) continue;
                bool dup = false;
                for (const auto& o : out) dup = dup || !std::strcmp(o.label, r.label);
                if (!dup) out.push_back(r);
            }
        }
    }
    return out;
}

namespace {

// Adds one entry to a comma-separated text: "A" and then "B" give "A, B". The separator is part of
// the piece, and an entry that does not fit is cut; a full buffer is left unchanged.
void append_listed(char* buf, size_t size, const char* entry) {
    size_t len = std::strlen(buf);
    if (len + 1 >= size) return;
    char piece[512];
    std::snprintf(piece, sizeof piece, "%s%s", len ? ", " : "", entry);
    netplay_copy_text(buf + len, size - len, piece);
}

}  // namespace

// Collects the state of the room into one plain record for drawing. Seat count and spectator range
// come first because members are sorted into the tables by them; only then are seated players and
// missing things counted. It also updates m->lobby_max_players. With a null model or service, out
// is all zero.
void build_lobby_view(LauncherModel* m, const NetplayServiceOps* s, LobbyView* out) {
    std::memset(out, 0, sizeof *out);
    if (!m || !s) return;
    void* c = s->context;
    out->is_host = s->is_host && s->is_host(c) ? 1 : 0;
    int32_t members = s->member_count ? s->member_count(c) : 0;
    int32_t n = s->lobby_max_players ? s->lobby_max_players(c) : 0;
    // The service's limit is believed only above 1; otherwise the remembered limit is used, and
    // failing that the one for this kind of lobby.
    if (s->lobby_max_players && n > 1) {
        m->lobby_max_players = n;
    } else {
        n = m->lobby_max_players;
        if (n < 1) n = zui_lobby_max_players(m, m->lobby_is_lan);
    }
    out->seat_count = lc_clamp(n, 2, 8);
    if (s->spectators_enabled && s->spectators_enabled(c)) {
        out->spectator_seats = s->spectator_seats ? lc_clamp(s->spectator_seats(c), 0, 4) : 0;
        out->spectator_base = s->spectator_base ? s->spectator_base(c, 0) : 0;
        // Spectator seats are numbered from the base, so without a positive base there is no way
        // to place them and the table is left empty.
        if (out->spectator_base <= 0) out->spectator_seats = 0;
    }
    for (int32_t i = 0; i < members && s->get_member; ++i) {
        NetplayMemberInfo r;
        if (!netplay_fetch_member(s, i, &r)) continue;
        if (r.spectator) {
            // Service seat numbers run on across both tables: with a base of 8, seat 9 is
            // spectator row 1. Rows outside the table are dropped.
            int32_t k = r.seat - out->spectator_base;
            if (k < 0 || k >= out->spectator_seats) continue;
            out->spectators[k] = r;
            out->spectator_taken[k] = r.name[0] ? 1 : 0;
        } else {
            if (r.seat < 0 || r.seat > 7) continue;
            out->seats[r.seat] = r;
            // A record with an empty name leaves its seat free.
            out->seat_taken[r.seat] = r.name[0] ? 1 : 0;
        }
    }
    for (int32_t i = 0; i < out->seat_count; ++i) {
        if (!out->seat_taken[i]) continue;
        ++out->seated;
        const NetplayMemberInfo& r = out->seats[i];
        // The host counts as seated but is not asked to be ready.
        if (r.is_host) continue;
        bool not_ready;
        // If the player's mods are not known, the ready flag decides alone. Another player with no
        // missing mods is judged by that flag too, with missing files listed separately. For this
        // machine's player, or when the mod count is not zero, a count above zero also means not
        // ready.
        if (!r.mods_known) {
            not_ready = !r.ready;
        } else if (!r.is_you && r.missing_mods == 0) {
            if (r.missing_files > 0) {
                char entry[400];
                std::snprintf(entry, sizeof entry, "%s (%s)", r.name, mod_resource_names(m, r.needed_files).c_str());
                append_listed(out->needs_files_text, sizeof out->needs_files_text, entry);
                ++out->needs_files_count;
            }
            not_ready = !r.ready;
        } else {
            not_ready = !(r.ready && r.missing_mods <= 0);
        }
        if (not_ready) {
            ++out->not_ready_count;
            append_listed(out->not_ready_names, sizeof out->not_ready_names, r.name);
        }
    }
    for (const auto& r : collect_missing_mod_files(m, s)) {
        ++out->missing_files_count;
        append_listed(out->missing_files_text, sizeof out->missing_files_text, r.label);
    }
    out->content_missing = zui_play_ready(m) ? 0 : 1;
    // Looked at only for lobbies of four or more players, using n before it was clamped to 8. A
    // lobby kind of 1 settles it; otherwise the service's offer decides.
    if (n > 3) {
        if (s->lobby_kind && s->lobby_kind(c) == 1)
            out->psx_link = 1;
        else if (s->psx_link_offered)
            out->psx_link = s->psx_link_offered(c) ? 1 : 0;
    }
}

// Returns the first reason why the match cannot start, or null when it can. The order matters:
// what the local user can put right, the game and its files, is named before what others have to
// do.
const char* netplay_lobby_play_block(const LobbyView& v) {
    if (v.seated < 2) return "Waiting for another player to join";
    if (v.content_missing) return "Select your copy of the game first";
    if (v.missing_files_count > 0) return "Select the files this lobby's mods need first";
    if (v.not_ready_count > 0)
        return "Waiting for every player to be ready (their copy of the game, or this lobby's mods)";
    if (v.needs_files_count > 0) return "Waiting for every player to select the files this lobby's mods need";
    return nullptr;
}

// Sends the match settings to the service and then starts. Rollback, delay, prediction and the
// mods gate all go before start_match, so that the match begins with them.
void netplay_lobby_start(LauncherModel* m) {
    NetplayServiceOps* s = netplay_service(m);
    if (!s) return;
    void* c = s->context;
    if (s->set_rollback_enabled) s->set_rollback_enabled(c, m->rollback_enabled);
    int32_t rtt = 0;
    int32_t members = s->member_count ? s->member_count(c) : 0;
    for (int32_t i = 0; i < members && s->get_member; ++i) {
        // Keeps the largest latency among the other members, so the delay suits the slowest
        // connection.
        NetplayMemberInfo r;
        if (netplay_fetch_member(s, i, &r) && !r.is_you && r.latency_ms > rtt) rtt = r.latency_ms;
    }
    // A delay set by hand is kept. With a worst latency of 100 and rollback on, the delay is 7 and
    // the prediction below becomes 11.
    if (!m->manual_input_delay && s->set_input_delay) {
        m->input_delay = netplay_auto_input_delay(rtt, m->rollback_enabled != 0);
        s->set_input_delay(c, m->input_delay);
    }
    if (m->rollback_enabled && !m->manual_input_prediction && s->set_input_prediction) {
        m->input_prediction = netplay_auto_prediction(m->input_delay);
        s->set_input_prediction(c, m->input_prediction);
    }
    // The gate is 1 when no mods are missing, or when the service cannot tell, and 0 otherwise.
    if (s->set_mods_gate) s->set_mods_gate(c, !s->mods_missing ? 1 : (s->mods_missing(c, 1) == 0 ? 1 : 0));
    if (!s->start_match || s->start_match(c, &m->settings) != 0) {
        lc_copy(m->lobby_status, "Could not start lobby (need at least two players, or server rejected start).");
        return;
    }
    m->lobby_status[0] = '\0';
    // If the match is not ready at once, only the status is set, and start_netplay_match has to be
    // called later to launch the game.
    if (s->match_ready && s->match_ready(c))
        start_netplay_match(m);
    else
        lc_copy(m->lobby_status, "Starting match…");
}

// The model's lobby fields are reset even without a service. lobby_is_lan matters most, since
// netplay_in_lobby falls back on it; clearing browse_started marks the lobby list as not yet
// requested.
void netplay_leave_lobby(LauncherModel* m) {
    NetplayServiceOps* s = netplay_service(m);
    m->lobby_is_lan = 0;
    m->room_info_open = 0;
    m->room_info_flag = 0;
    m->lobby_max_players = 0;
    if (s && s->leave_lobby) s->leave_lobby(s->context);
    zui_set_screen(m, LAUNCHER_SCREEN_NETPLAY);
    m->browse_started = 0;
}

// The service's answer is final when it can give one. Otherwise only a LAN lobby can be
// recognised, by the flag that joining or hosting sets.
bool netplay_in_lobby(LauncherModel* m) {
    NetplayServiceOps* s = netplay_service(m);
    if (!s) return false;
    if (s->in_lobby) return s->in_lobby(s->context) != 0;
    return m->lobby_is_lan != 0;
}

// Handles a player dragged onto a seat. source_seat is a service seat number, while index is a row
// of the target table; the caller must keep index within that table. Depending on who is dragged
// and by whom, the seat is changed by the host's move or by a request.
void lobby_drop_member(LauncherModel* m, const NetplayServiceOps* s, const LobbySeatTable* tables, int32_t count,
                       int32_t source_seat, const LobbySeatTable* target, int32_t index, bool is_host) {
    if (!m || !s || !target) return;
    const LobbySeatTable* from = nullptr;
    for (int32_t i = 0; i < count && !from; ++i)
        if (source_seat >= tables[i].first_seat && source_seat < tables[i].first_seat + tables[i].rows)
            from = &tables[i];
    // Turns the row into a service seat number; a first seat of 8 and row 1 give seat 9. A drop on
    // the same seat, or from a seat in none of the tables, does nothing.
    int32_t seat = target->first_seat + index;
    if (!from || source_seat == seat) return;
    const NetplayMemberInfo& mover = from->members[source_seat - from->first_seat];
    const NetplayMemberInfo& occupant = target->members[index];
    bool occupied = target->taken[index] != 0;
    void* c = s->context;
    // The host's direct move. Messages show index + 1, since rows count from 0 and the user sees
    // seats from 1.
    auto move = [&] {
        if (!s->move_member) return;
        if (s->move_member(c, source_seat, seat) != 0)
            std::snprintf(m->lobby_status, sizeof m->lobby_status, "Could not move %s to %s%d.", mover.name,
                          target->prefix, index + 1);
    };
    // Asks in place of moving: for a swap if someone sits there, else for the free seat.
    auto request = [&] {
        if (occupied) {
            if (!s->request_swap)
                std::snprintf(m->lobby_status, sizeof m->lobby_status, "%s%d is taken.", target->prefix, index + 1);
            else if (s->request_swap(c, seat) != 0)
                std::snprintf(m->lobby_status, sizeof m->lobby_status, "Could not ask %s to swap seats.",
                              occupant.name);
            return;
        }
        if (!s->request_seat || s->request_seat(c, seat) != 0)
            std::snprintf(m->lobby_status, sizeof m->lobby_status, "Could not move to %s%d (seat refused by the host).",
                          target->prefix, index + 1);
    };
    // Only the host may move somebody else; for other players the drop is ignored without a
    // message.
    if (!mover.is_you) {
        if (is_host) move();
        return;
    }
    // The host's own step into or out of the spectator table needs the service's consent. With it
    // the host moves directly; refused on the way in, the reason is shown; in the remaining cases
    // an ordinary request is made.
    if (is_host && (from->spectator || target->spectator)) {
        bool can = s->host_can_spectate && s->host_can_spectate(c, source_seat, 0);
        if (s->move_member && can) {
            move();
        } else if (target->spectator && !can) {
            lc_copy(m->lobby_status, "This room cannot run the match with the host in the spectator table.");
        } else {
            request();
        }
        return;
    }
    request();
}

// Takes over the edited name. When signed in, the name goes to the account and the local player
// name stays as it was; otherwise it is stored locally and passed to the service. A refusal
// returns false with the dialog still open and nothing stored in the settings.
bool netplay_save_player_name(LauncherModel* m) {
    if (!m || !m->name_edit[0]) return false;
    NetplayServiceOps* s = netplay_service(m);
    bool signed_in = false;
    if (s && s->sign_in_state && s->sign_in_available && s->sign_in_available(s->context))
        signed_in = s->sign_in_state(s->context) == 2;
    if (s) {
        // The name is claimed before anything is changed, and a nonzero answer means refused.
        if (s->claim_display_name && s->claim_display_name(s->context, m->name_edit) != 0) {
            lc_copy(m->name_error, "That name can't be used. Please pick another one.");
            return false;
        }
        if (signed_in) {
            if (s->rename_account) {
                if (s->rename_account(s->context, m->name_edit) != 0) {
                    lc_copy(m->name_error, "That name can't be used. Please pick another one.");
                    return false;
                }
            } else if (s->set_display_name) {
                s->set_display_name(s->context, m->name_edit);
            }
            m->name_dialog_open = 0;
            m->name_error[0] = '\0';
            return true;
        }
    }
    // Built from the old name, so it has to come before player_name is overwritten. It shows
    // whether the lobby still has its default name: "A's Lobby" follows the player to "B's Lobby",
    // while a name of the user's own is kept.
    char old_default[96];
    std::snprintf(old_default, sizeof old_default, "%s's Lobby", m->settings.player_name);
    bool default_name = !m->lobby_name[0] || !std::strcmp(m->lobby_name, old_default);
    netplay_copy_text(m->settings.player_name, sizeof m->settings.player_name, m->name_edit);
    if (default_name) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s's Lobby", online_display_name(m));
        netplay_copy_text(m->lobby_name, sizeof m->lobby_name, buf);
    }
    if (s && s->set_display_name) s->set_display_name(s->context, m->settings.player_name);
    m->name_dialog_open = 0;
    m->name_error[0] = '\0';
    return true;
}
