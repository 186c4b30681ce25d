// A scripted netplay service for the lobby screens' tests: lobbies, members,
// chat lines, players online, sign-in and automatch states and answers are
// plain fields the test sets; every call is written to `calls` as
// "name" or "name:argument" so a test can count what the launcher asked.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/netplay_records.h"
#include "launcher/core/netplay_service.h"

// Fills an ops table whose context points back at this object, so the captureless lambdas reach
// the test's fields through `me`. Queries read those fields at call time, so a test can change an
// answer between two frames. Actions append a line to `calls` and return their preset answer;
// apart from leave_lobby and clear_lobby_error they leave the scripted state alone, so the test
// itself must play out what an action would cause. Plain reads such as lobby_count leave no line.
// The object must stay where it was built: a copy's ops would still point at the original.
struct ScriptedNetplay {
    NetplayServiceOps ops{};
    std::vector<std::string> calls;
    std::vector<NetplayLobbyInfo> lobbies;
    std::vector<NetplayMemberInfo> members;
    std::vector<NetplayChatEntry> lobby_chat, server_chat;
    std::vector<NetplayOnlinePlayer> online;
    std::vector<NetplayQueueInfo> queues;
    // Handed out only while has_offer is set; otherwise get_offer returns 0 and leaves the
    // caller's record untouched.
    NetplayMatchOffer offer{};
    bool has_offer = false;
    std::string server = "lobby.example:7000", account, handle, sign_error, error_code, last_error_text;
    int sign_state = 0, connected = 0, is_connecting = 0, in_lobby_flag = 0, host_flag = 0, max_players = 2;
    int join_answer = 0, host_answer = 0, move_answer = 0, seat_answer = 0, swap_answer = 0, send_answer = 0;
    int start_answer = 0, ready = 0, automatch = 0, queued_seconds = 0, waiting = 0, report_answer = 0;
    int claim_answer = 0, rename_answer = 0, queue_answer = 0, can_spectate = 0, spectators = 0, spectator_base = 8;
    int spectator_seat_count = 0, lobby_name_bad = 0;
    // Join and host share this list in call order, and a null password is stored as "", so the two
    // cannot be told apart here.
    std::vector<std::string> passwords;  // passwords the join and host calls received
    std::vector<std::string> local_addresses = {"192.168.1.20"};

    static ScriptedNetplay* me(void* c) { return static_cast<ScriptedNetplay*>(c); }
    void log(const std::string& s) { calls.push_back(s); }
    // Matches by prefix, adding 1 for each line where compare gives 0. After "kick:1" and
    // "kick:12", count("kick") is 2, and so is count("kick:1"), because the longer argument starts
    // the same way. An empty prefix counts the whole log.
    int count(const std::string& prefix) const {
        int n = 0;
        for (const auto& c : calls) n += c.compare(0, prefix.size(), prefix) == 0;
        return n;
    }

    ScriptedNetplay() {
        ops.context = this;
        // The pointer borrows the string's own buffer, as in the other text queries below, so it
        // holds only until the test changes that field.
        ops.lobby_server_name = [](void* c) { return me(c)->server.c_str(); };
        // Only the log changes: lobby_server_name goes on answering the `server` field until the
        // test sets it.
        ops.set_lobby_server = [](void* c, const char* u) { me(c)->log(std::string("set_lobby_server:") + u); };
        // Does not raise `connected`; a test that wants the connection to succeed sets that field
        // itself.
        ops.connect = [](void* c) { me(c)->log("connect"); };
        ops.is_connected = [](void* c) -> int32_t { return me(c)->connected; };
        ops.connecting = [](void* c) -> int32_t { return me(c)->is_connecting; };
        ops.pump = [](void* c) { me(c)->log("pump"); };
        ops.set_display_name = [](void* c, const char* n) { me(c)->log(std::string("set_display_name:") + n); };
        ops.refresh_lobbies = [](void* c) { me(c)->log("refresh_lobbies"); };
        ops.lobby_count = [](void* c) -> int32_t { return int32_t(me(c)->lobbies.size()); };
        // The getters by index share this pattern: with three lobbies, 0 to 2 copy a record and
        // return 1, while -1 or 3 return 0 and write nothing. The last argument is ignored and the
        // whole record is assigned, so the caller must supply a full-sized one.
        ops.get_lobby = [](void* c, int32_t i, NetplayLobbyInfo* o, int32_t) -> int32_t {
            if (i < 0 || size_t(i) >= me(c)->lobbies.size()) return 0;
            *o = me(c)->lobbies[size_t(i)];
            return 1;
        };
        // The lobby argument is read as a zero-terminated string. It and `bind` must not be null,
        // while a null password is accepted. The password stays out of the logged line, and
        // in_lobby_flag is not raised whatever the answer.
        ops.join_lobby = [](void* c, const void* l, const char* pw, const char* bind) -> int32_t {
            me(c)->passwords.push_back(pw ? pw : "");
            me(c)->log(std::string("join_lobby:") + static_cast<const char*>(l) + "@" + bind);
            return me(c)->join_answer;
        };
        // Name "Den", endpoint "ep" and two players give "host_lobby:Den@ep lan 2", or
        // "host_lobby:Den@ep online 2" when `lan` is 0. The settings pointer is ignored.
        ops.host_lobby = [](void* c, const char* n, const char* ep, const char* pw, LauncherSettings*, int32_t lan,
                            int32_t players) -> int32_t {
            me(c)->passwords.push_back(pw ? pw : "");
            me(c)->log(std::string("host_lobby:") + n + "@" + ep + (lan ? " lan " : " online ") +
                       std::to_string(players));
            return me(c)->host_answer;
        };
        // One answer for whatever name is asked about, and the question is not logged.
        ops.lobby_name_rejected = [](void* c, const char*) -> int32_t { return me(c)->lobby_name_bad; };
        // Drops the flag as well as logging, so the next in_lobby query already answers 0. Members
        // and chat lines stay as they were.
        ops.leave_lobby = [](void* c) {
            me(c)->log("leave_lobby");
            me(c)->in_lobby_flag = 0;
        };
        ops.in_lobby = [](void* c) -> int32_t { return me(c)->in_lobby_flag; };
        ops.is_host = [](void* c) -> int32_t { return me(c)->host_flag; };
        ops.lobby_max_players = [](void* c) -> int32_t { return me(c)->max_players; };
        ops.member_count = [](void* c) -> int32_t { return int32_t(me(c)->members.size()); };
        ops.get_member = [](void* c, int32_t i, NetplayMemberInfo* o, int32_t) -> int32_t {
            if (i < 0 || size_t(i) >= me(c)->members.size()) return 0;
            *o = me(c)->members[size_t(i)];
            return 1;
        };
        // Moving 0 to 3 logs "move_member:0>3". The `members` list is not reordered, even when
        // move_answer reports a result.
        ops.move_member = [](void* c, int32_t a, int32_t b) -> int32_t {
            me(c)->log("move_member:" + std::to_string(a) + ">" + std::to_string(b));
            return me(c)->move_answer;
        };
        ops.request_seat = [](void* c, int32_t s) -> int32_t {
            me(c)->log("request_seat:" + std::to_string(s));
            return me(c)->seat_answer;
        };
        ops.request_swap = [](void* c, int32_t s) -> int32_t {
            me(c)->log("request_swap:" + std::to_string(s));
            return me(c)->swap_answer;
        };
        // A query that is logged all the same, so a test can count how often it is asked; both
        // numbers passed in are dropped.
        ops.host_can_spectate = [](void* c, int32_t, int32_t) -> int32_t {
            me(c)->log("host_can_spectate");
            return me(c)->can_spectate;
        };
        ops.spectators_enabled = [](void* c) -> int32_t { return me(c)->spectators; };
        ops.spectator_seats = [](void* c) -> int32_t { return me(c)->spectator_seat_count; };
        ops.spectator_base = [](void* c, int32_t) -> int32_t { return me(c)->spectator_base; };
        ops.kick = [](void* c, int32_t s) { me(c)->log("kick:" + std::to_string(s)); };
        ops.set_input_delay = [](void* c, int32_t d) { me(c)->log("set_input_delay:" + std::to_string(d)); };
        ops.set_input_prediction = [](void* c, int32_t p) { me(c)->log("set_input_prediction:" + std::to_string(p)); };
        ops.set_rollback_enabled = [](void* c, int32_t f) { me(c)->log("set_rollback_enabled:" + std::to_string(f)); };
        // Leaves `ready` alone: match_ready changes only when the test sets that field.
        ops.start_match = [](void* c, LauncherSettings*) -> int32_t {
            me(c)->log("start_match");
            return me(c)->start_answer;
        };
        ops.match_ready = [](void* c) -> int32_t { return me(c)->ready; };
        // The text is logged but not added to lobby_chat, so a sent line shows up only if the test
        // adds an entry. send_answer is shared with server_chat_send.
        ops.lobby_chat_send = [](void* c, const char* t) -> int32_t {
            me(c)->log(std::string("lobby_chat_send:") + t);
            return me(c)->send_answer;
        };
        ops.lobby_chat_count = [](void* c) -> int32_t { return int32_t(me(c)->lobby_chat.size()); };
        ops.lobby_chat_get = [](void* c, int32_t i, NetplayChatEntry* o, int32_t) -> int32_t {
            if (i < 0 || size_t(i) >= me(c)->lobby_chat.size()) return 0;
            *o = me(c)->lobby_chat[size_t(i)];
            return 1;
        };
        ops.server_chat_send = [](void* c, const char* t) -> int32_t {
            me(c)->log(std::string("server_chat_send:") + t);
            return me(c)->send_answer;
        };
        ops.server_chat_count = [](void* c) -> int32_t { return int32_t(me(c)->server_chat.size()); };
        ops.server_chat_get = [](void* c, int32_t i, NetplayChatEntry* o, int32_t) -> int32_t {
            if (i < 0 || size_t(i) >= me(c)->server_chat.size()) return 0;
            *o = me(c)->server_chat[size_t(i)];
            return 1;
        };
        ops.online_count = [](void* c) -> int32_t { return int32_t(me(c)->online.size()); };
        ops.get_online_player = [](void* c, int32_t i, NetplayOnlinePlayer* o, int32_t) -> int32_t {
            if (i < 0 || size_t(i) >= me(c)->online.size()) return 0;
            *o = me(c)->online[size_t(i)];
            return 1;
        };
        ops.claim_display_name = [](void* c, const char* n) -> int32_t {
            me(c)->log(std::string("claim_display_name:") + n);
            return me(c)->claim_answer;
        };
        ops.sign_in_available = [](void*) -> int32_t { return 1; };
        // Returns 0 each time and does not move sign_state; the test steps that field through the
        // sign-in.
        ops.start_sign_in = [](void* c) -> int32_t {
            me(c)->log("start_sign_in");
            return 0;
        };
        ops.sign_in_state = [](void* c) -> int32_t { return me(c)->sign_state; };
        ops.account_name = [](void* c) { return me(c)->account.c_str(); };
        ops.account_handle = [](void* c) { return me(c)->handle.c_str(); };
        ops.sign_in_error = [](void* c) { return me(c)->sign_error.c_str(); };
        ops.sign_out = [](void* c) { me(c)->log("sign_out"); };
        ops.rename_account = [](void* c, const char* n) -> int32_t {
            me(c)->log(std::string("rename_account:") + n);
            return me(c)->rename_answer;
        };
        // Only the first id is logged and the id count is ignored, so `ids` must hold at least one
        // entry, and reason and note must not be null. For example, id "m3", reason "spam" and
        // note "x" give "report_message:m3:spam:x".
        ops.report_message = [](void* c, const char** ids, int32_t, const char* reason, const char* note) -> int32_t {
            me(c)->log(std::string("report_message:") + ids[0] + ":" + reason + ":" + note);
            return me(c)->report_answer;
        };
        ops.set_browse_mode = [](void* c, int32_t mode) { me(c)->log("set_browse_mode:" + std::to_string(mode)); };
        ops.automatch_available = [](void*) -> int32_t { return 1; };
        ops.queue_count = [](void* c) -> int32_t { return int32_t(me(c)->queues.size()); };
        ops.get_queue = [](void* c, int32_t i, NetplayQueueInfo* o, int32_t) -> int32_t {
            if (i < 0 || size_t(i) >= me(c)->queues.size()) return 0;
            *o = me(c)->queues[size_t(i)];
            return 1;
        };
        // Neither `automatch` nor `waiting` follows from joining; the test sets them to show a
        // queue in progress.
        ops.join_queue = [](void* c, const char* q) -> int32_t {
            me(c)->log(std::string("join_queue:") + q);
            return me(c)->queue_answer;
        };
        ops.leave_queue = [](void* c) { me(c)->log("leave_queue"); };
        ops.automatch_state = [](void* c) -> int32_t { return me(c)->automatch; };
        ops.queue_seconds = [](void* c) -> int32_t { return me(c)->queued_seconds; };
        ops.queue_waiting = [](void* c) -> int32_t { return me(c)->waiting; };
        ops.get_offer = [](void* c, NetplayMatchOffer* o) -> int32_t {
            if (!me(c)->has_offer) return 0;
            *o = me(c)->offer;
            return 1;
        };
        ops.answer_offer = [](void* c, int32_t a) { me(c)->log("answer_offer:" + std::to_string(a)); };
        ops.last_error = [](void* c) { return me(c)->last_error_text.c_str(); };
        ops.lobby_error = [](void* c) { return me(c)->error_code.c_str(); };
        // Empties only error_code, so lobby_error then answers "" while last_error keeps its text.
        ops.clear_lobby_error = [](void* c) {
            me(c)->log("clear_lobby_error");
            me(c)->error_code.clear();
        };
        // The entry is two 64-byte halves: the address from byte 0 and a label from byte 64. Each
        // strncpy writes exactly 63 bytes, padding short text with zeros, so the buffer needs at
        // least 127 bytes whatever size is passed. Bytes 63 and 127 are not written.
        ops.get_local_address = [](void* c, int32_t i, char* entry, int32_t) -> int32_t {
            if (i < 0 || size_t(i) >= me(c)->local_addresses.size()) return 0;
            std::strncpy(entry, me(c)->local_addresses[size_t(i)].c_str(), 63);
            std::strncpy(entry + 64, "Wired", 63);
            return 1;
        };
        ops.send_block_list = [](void* c, const char* ids) { me(c)->log(std::string("send_block_list:") + ids); };
        ops.browse_hint_a = [](void* c, int32_t) { me(c)->log("browse_hint_a"); };
        ops.browse_hint_b = [](void* c, int32_t) { me(c)->log("browse_hint_b"); };
    }

    // The record starts zeroed and each copy stops one byte short of its array, so an overlong id
    // or name is cut and still ends in a zero. latency_ms is fixed at -1; a test that needs
    // another figure sets it on the returned record.
    static NetplayLobbyInfo lobby(const char* id, const char* name, int players, int max, int locked = 0) {
        NetplayLobbyInfo l{};
        std::strncpy(l.id, id, sizeof l.id - 1);
        std::strncpy(l.name, name, sizeof l.name - 1);
        l.players = players;
        l.max_players = max;
        l.locked = locked;
        l.latency_ms = -1;
        return l;
    }
    // The defaults describe another player who is ready and not the host, so a test names only
    // what differs; the local player needs is_you set to 1.
    static NetplayMemberInfo member(int seat, const char* name, int latency = 40, int is_you = 0, int is_host = 0,
                                    int ready = 1) {
        NetplayMemberInfo r{};
        r.seat = seat;
        std::strncpy(r.name, name, sizeof r.name - 1);
        r.latency_ms = latency;
        r.is_you = is_you;
        r.is_host = is_host;
        r.ready = ready;
        return r;
    }
    // The message id is derived from the serial: 3 gives "m3". Entries need different serials for
    // a test to tell their ids apart in a logged report.
    static NetplayChatEntry chat(const char* name, const char* account, const char* text, int serial, int self = 0) {
        NetplayChatEntry e{};
        std::strncpy(e.name, name, sizeof e.name - 1);
        std::strncpy(e.account_id, account, sizeof e.account_id - 1);
        std::strncpy(e.text, text, sizeof e.text - 1);
        std::snprintf(e.message_id, sizeof e.message_id, "m%d", serial);
        e.serial = serial;
        e.from_self = self;
        return e;
    }
};
