// The launcher's netplay operations over a scripted service: error codes as
// texts, match settings from round trips, join and host answers, real UDP
// port probes, passwords wiped on every path, the network settings file and
// the service's records copied with bounds.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "launcher/core/launcher_entry.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/netplay_ops.h"
#include "launcher/core/port_probe.h"
#include "tests/launcher/stubs/netplay_scripted_service.h"
#include "tests/launcher/support/scratch.h"

namespace {

// Runs the launcher's netplay operations on a model wired to a scripted service, then checks the
// model's fields and status texts and the calls the service logged. model_with builds that pair;
// given null, it leaves the model without a service. The host dialog is a global outside the model
// and is reset on each call, so a test has to fill it after building its model. The settings
// folder and the installed mods commit outlive a model too, and the tests that set them put them
// back to null.
std::unique_ptr<LauncherModel> model_with(ScriptedNetplay* svc) {
    auto m = std::make_unique<LauncherModel>();
    zui_model_init(m.get(), nullptr, nullptr, nullptr);
    if (svc) {
        m->netplay = &svc->ops;
        m->netplay_available = 1;
    }
    netplay_host = NetplayHostDialog{};
    return m;
}

// Looks at the whole buffer and not just its first byte: a password ended by a leading zero would
// still leave its other characters in memory.
bool all_zero(const void* p, size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

// A wildcard UDP socket holding a port until it goes out of scope.
struct HeldPort {
    int fd = -1;
    explicit HeldPort(int port) {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        // On failure fd goes back to -1, which keeps the destructor from closing the descriptor a
        // second time and lets the test assert that the port is really held.
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~HeldPort() {
        if (fd >= 0) close(fd);
    }
};

// An unknown code is shown as it is after "Lobby error: ", and for a cooldown the service's own
// last error, when there is one, replaces the built-in text.
TEST(NetplayService, ErrorCodesBecomeTextsForTheirTarget) {
    struct Case {
        const char* code;
        const char* last_error;
        const char* text;
        int32_t target;
    } cases[] = {
        {"name_rejected", "", "That name can't be used. Please pick another one.", NETPLAY_ERROR_NAME},
        {"lobby_name_rejected", "", "That lobby name can't be used. Please rename the lobby.",
         NETPLAY_ERROR_LOBBY_NAME},
        {"need_players", "", "Need two players before starting.", NETPLAY_ERROR_STATUS},
        {"game_mismatch", "", "This lobby is for a different game.", NETPLAY_ERROR_STATUS},
        {"cooldown", "", "Matchmaking: Cooldown For Declining", NETPLAY_ERROR_STATUS},
        {"cooldown", "wait 30 s", "Matchmaking: wait 30 s", NETPLAY_ERROR_STATUS},
        {"brand_new_code", "", "Lobby error: brand_new_code", NETPLAY_ERROR_STATUS},
    };
    for (const Case& c : cases) {
        char buf[256];
        int32_t target = -1;
        EXPECT_STREQ(netplay_error_code_text(c.code, c.last_error, 0, buf, sizeof buf, &target), c.text) << c.code;
        EXPECT_EQ(target, c.target) << c.code;
    }
    // The poll routes the texts and clears the code once.
    ScriptedNetplay svc;
    auto m = model_with(&svc);
    // Filled in so that the clearing of a rejected name can be seen; the name dialog then opens
    // with the reason.
    std::strcpy(m->settings.player_name, "Ann");
    svc.error_code = "name_rejected";
    netplay_lobby_error_text(m.get(), &svc.ops);
    EXPECT_EQ(m->settings.player_name[0], '\0');
    EXPECT_EQ(m->name_dialog_open, 1);
    EXPECT_STREQ(m->name_error, "That name can't be used. Please pick another one.");
    svc.error_code = "lobby_name_rejected";
    netplay_lobby_error_text(m.get(), &svc.ops);
    EXPECT_EQ(netplay_host.open, 1);
    EXPECT_STRNE(netplay_host.lobby_name_error, "");
    netplay_lobby_error_text(m.get(), &svc.ops);  // nothing pending
    // Two codes, two clears: the third poll found nothing pending and must not call the service
    // again.
    EXPECT_EQ(svc.count("clear_lobby_error"), 2);
}

// The largest peer value decides: with 35 and 120 ms the delay is settled for 120 and becomes 8.
// With nobody measured the delay falls to 4.
TEST(NetplayService, StartSettlesDelayAndPredictionFromTheLargestRoundTrip) {
    struct Case {
        const char* what;
        std::vector<int> peers;
        bool rollback, manual_delay;
        int delay, prediction;
        bool delay_sent, prediction_sent;
    } cases[] = {
        {"rollback 35 and 120 ms", {35, 120}, true, false, 8, 12, true, true},
        {"delay-sync 100 ms", {100}, false, false, 7, 99, true, false},
        {"delay-sync nobody measured", {}, false, false, 4, 99, true, false},
        {"manual delay kept", {300}, true, true, 13, 16, false, true},
        {"rollback 250 ms", {250}, true, false, 10, 14, true, true},
    };
    for (const Case& c : cases) {
        ScriptedNetplay svc;
        auto m = model_with(&svc);
        // The player's own entry carries 900, more than any peer. If it were counted it would
        // decide every case, and the one without peers could not end at 4.
        svc.members.push_back(ScriptedNetplay::member(0, "Me", 900, 1, 1));
        int seat = 1;
        for (int rtt : c.peers) svc.members.push_back(ScriptedNetplay::member(seat++, "Peer", rtt));
        m->rollback_enabled = c.rollback;
        m->manual_input_delay = c.manual_delay;
        // 13 and 99 are recognisable starting values. 13 survives only where the player set the
        // delay by hand, 99 only in delay-sync, where prediction is neither changed nor sent.
        m->input_delay = 13;
        m->input_prediction = 99;
        netplay_lobby_start(m.get());
        EXPECT_EQ(m->input_delay, c.delay) << c.what;
        EXPECT_EQ(m->input_prediction, c.prediction) << c.what;
        // A setting goes to the service only when the launcher settled it, so a manual delay is
        // not sent from here.
        EXPECT_EQ(svc.count("set_input_delay:"), c.delay_sent ? 1 : 0) << c.what;
        EXPECT_EQ(svc.count("set_input_prediction:"), c.prediction_sent ? 1 : 0) << c.what;
        EXPECT_EQ(svc.count("start_match"), 1);
        EXPECT_STREQ(m->lobby_status, "Starting match…") << c.what;
    }
    ScriptedNetplay svc;
    auto m = model_with(&svc);
    // A non-zero answer means the start was refused, and the status must say so instead of
    // "Starting match…".
    svc.start_answer = 1;
    netplay_lobby_start(m.get());
    EXPECT_STREQ(m->lobby_status, "Could not start lobby (need at least two players, or server rejected start).");
}

// One code can read differently by where the join began: -2 means a wrong password from the
// password or direct dialog, but only a general failure from a list row.
TEST(NetplayService, JoinAndHostAnswersBecomeTexts) {
    struct Case {
        int32_t answer;
        int32_t from;
        const char* text;
    } cases[] = {
        {-2, NETPLAY_JOIN_PASSWORD, "Incorrect password."},
        {-2, NETPLAY_JOIN_DIRECT, "Incorrect password."},
        {-3, NETPLAY_JOIN_PASSWORD, "No LAN/Direct IP lobby at that address."},
        {-3, NETPLAY_JOIN_ROW,
         "No LAN/Direct IP lobby at that address. If the host is online, join from the server list."},
        {-4, NETPLAY_JOIN_PASSWORD, "Could not join lobby."},
        {7, NETPLAY_JOIN_DIRECT, "Could not join (lobby full, already started, or game/version mismatch)."},
        {-2, NETPLAY_JOIN_ROW, "Could not join lobby."},
    };
    for (const Case& c : cases) EXPECT_STREQ(netplay_join_answer_text(c.answer, c.from), c.text);
    // Only the telling part of this longer text is pinned, so the rest can be reworded.
    EXPECT_NE(std::string(netplay_join_answer_text(-3, NETPLAY_JOIN_DIRECT)).find("No response from that IP:port."),
              std::string::npos);

    ScriptedNetplay svc;
    auto m = model_with(&svc);
    m->lobby_selected = -1;
    join_selected_lobby(m.get());
    EXPECT_STREQ(m->lobby_status, "Select a lobby from the server list.");
    svc.lobbies.push_back(ScriptedNetplay::lobby("lan:10.0.0.5:7777", "Den", 1, 4));
    svc.lobbies.push_back(ScriptedNetplay::lobby("srv-2", "Locked", 1, 2, 1));
    // Two lobbies exist, so index 5 stands for a selection that outlived a shorter list; it must
    // be refused before the list is read at that index.
    m->lobby_selected = 5;
    join_selected_lobby(m.get());
    EXPECT_STREQ(m->lobby_status, "Selected lobby is no longer available.");
    m->lobby_selected = 1;
    // Left over from an earlier attempt; opening the password dialog has to wipe it.
    std::strcpy(m->join_password, "old");
    join_selected_lobby(m.get());
    EXPECT_EQ(m->join_lobby_open, 1) << "a locked lobby asks for its password";
    EXPECT_TRUE(all_zero(m->join_password, sizeof m->join_password));
    // Covers all three attempts so far: nothing selected, a stale selection and a locked lobby
    // each stop before the service.
    EXPECT_EQ(svc.count("join_lobby"), 0);
    m->lobby_selected = 0;
    join_selected_lobby(m.get());
    EXPECT_EQ(m->lobby_is_lan, 1);
    // The "lan:" prefix of the id marks a LAN lobby and is dropped to leave the address; the
    // player limit of 4 comes from the lobby's record.
    EXPECT_STREQ(m->lan_lobby_address, "10.0.0.5:7777");
    EXPECT_EQ(m->lobby_max_players, 4);
    // The same open lobby, now answered with -3: from a row, the text adds the hint about the
    // server list.
    svc.join_answer = -3;
    join_selected_lobby(m.get());
    EXPECT_STREQ(m->lobby_status,
                 "No LAN/Direct IP lobby at that address. If the host is online, join from the server list.");
}

// Valid means digits only and 1 to 65535. The twelve-digit case makes sure that a long number is
// refused and does not wrap into the range.
TEST(NetplayService, PortTextRules) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {{"7777", true}, {"1", true},    {"65535", true}, {"65536", false},       {"0", false},
                 {"", false},    {"77a", false}, {"-1", false},   {"999999999999", false}};
    for (const Case& c : cases) EXPECT_EQ(netplay_port_text_valid(c.text), c.ok) << c.text;
    ScriptedNetplay svc;
    auto m = model_with(&svc);
    std::strcpy(m->advertised_ip, "192.168.1.20");
    std::strcpy(m->preferred_port, "7777");
    EXPECT_TRUE(netplay_host_create_enabled(m.get()));
    // The placeholder shown while the address is being looked up does not count as an address.
    // Each step spoils one field and keeps the other good, so it is clear which one disables
    // Create.
    std::strcpy(m->advertised_ip, "Detecting...");
    EXPECT_FALSE(netplay_host_create_enabled(m.get()));
    std::strcpy(m->advertised_ip, "192.168.1.20");
    std::strcpy(m->preferred_port, "70000");
    EXPECT_FALSE(netplay_host_create_enabled(m.get()));
    // Join Direct refuses a bad port before asking the service.
    std::strcpy(m->join_host, "10.0.0.9");
    std::strcpy(m->join_port, "0");
    EXPECT_FALSE(netplay_join_direct(m.get()));
    EXPECT_EQ(svc.count("join_lobby"), 0);
}

TEST(NetplayService, HeldUdpPortsMoveTheBindAndRefuseALanHost) {
    // The test needs these exact ports, so a machine that already uses one skips it instead of
    // failing.
    if (!netplay_udp_port_free(7778) || !netplay_udp_port_free(7779) || !netplay_udp_port_free(7790))
        GTEST_SKIP() << "ports 7778, 7779 or 7790 are busy on this machine";
    ScriptedNetplay svc;
    auto m = model_with(&svc);
    {
        HeldPort held(7778);
        ASSERT_GE(held.fd, 0);
        std::strcpy(m->join_host, "10.0.0.9");
        std::strcpy(m->join_port, "7777");
        EXPECT_TRUE(netplay_join_direct(m.get()));
        ASSERT_EQ(svc.count("join_lobby"), 1);
        // The host's port 7777 stays as typed; only the local bind after the "@" moves, past the
        // held 7778 to 7779. The inner scope then frees 7778.
        EXPECT_EQ(svc.calls.back(), "join_lobby:lan:10.0.0.9:7777@0.0.0.0:7779");
    }
    // Unlike a join, a LAN host is not moved to another port: the player is told to choose a
    // different one.
    HeldPort lan(7790);
    ASSERT_GE(lan.fd, 0);
    m->browse_tab = 1;
    netplay_host.lan = 1;
    std::strcpy(m->advertised_ip, "192.168.1.20");
    std::strcpy(m->preferred_port, "7790");
    std::strcpy(netplay_host.password, "hunter2");
    EXPECT_FALSE(netplay_host_create(m.get()));
    EXPECT_STREQ(netplay_host.error, "Port 7790 is already in use. Choose a different port for this LAN lobby.");
    EXPECT_EQ(svc.count("host_lobby"), 0);
    // The wipe must also happen when the host is refused before the service is called.
    EXPECT_TRUE(all_zero(netplay_host.password, sizeof netplay_host.password));
}

TEST(NetplayService, PasswordsAreWipedOnEveryPathAndSeenOnce) {
    ScriptedNetplay svc;
    auto m = model_with(&svc);
    svc.lobbies.push_back(ScriptedNetplay::lobby("srv-1", "Locked", 1, 2, 1));
    m->lobby_selected = 0;
    // Wrong password: the service saw it once and the buffer is zero.
    std::strcpy(m->join_password, "letmein");
    // The answer for a wrong password. The buffer has to be wiped on failure as well, so the
    // player types it again.
    svc.join_answer = -2;
    EXPECT_FALSE(netplay_join_with_password(m.get()));
    EXPECT_STREQ(m->lobby_status, "Incorrect password.");
    EXPECT_TRUE(all_zero(m->join_password, sizeof m->join_password));
    // Right password.
    std::strcpy(m->join_password, "opensesame");
    svc.join_answer = 0;
    EXPECT_TRUE(netplay_join_with_password(m.get()));
    EXPECT_TRUE(all_zero(m->join_password, sizeof m->join_password));
    // Join Direct.
    std::strcpy(m->join_host, "10.0.0.9");
    std::strcpy(m->join_port, "7777");
    std::strcpy(m->join_password, "direct");
    EXPECT_TRUE(netplay_join_direct(m.get()));
    EXPECT_TRUE(all_zero(m->join_password, sizeof m->join_password));
    // Host, then Cancel and the launcher's end.
    netplay_host.lan = 0;
    std::strcpy(m->advertised_ip, "192.168.1.20");
    std::strcpy(m->preferred_port, "7810");
    std::strcpy(netplay_host.password, "hostpw");
    lt::TempDir dir;
    // Set before hosting, so that settings saved on the way land in the temporary folder, where
    // the search for the password below can read them.
    netplay_set_settings_folder(dir.path().c_str());
    EXPECT_TRUE(netplay_host_create(m.get()));
    EXPECT_TRUE(all_zero(netplay_host.password, sizeof netplay_host.password));
    // Typed but never sent: Cancel must wipe it without passing it on.
    std::strcpy(netplay_host.password, "cancelled");
    netplay_host_cancel(m.get());
    EXPECT_TRUE(all_zero(netplay_host.password, sizeof netplay_host.password));
    // Both buffers are filled again, because the launcher's final wipe has to cover the join and
    // the host password alike.
    std::strcpy(m->join_password, "left");
    std::strcpy(netplay_host.password, "left");
    netplay_wipe_secrets(m.get());
    EXPECT_TRUE(all_zero(m->join_password, sizeof m->join_password));
    EXPECT_TRUE(all_zero(netplay_host.password, sizeof netplay_host.password));
    // Exactly the four submitted passwords, in order. "cancelled" and "left" are missing, and a
    // repeated send would make the list longer.
    ASSERT_EQ(svc.passwords.size(), 4u);
    EXPECT_EQ(svc.passwords[0], "letmein");
    EXPECT_EQ(svc.passwords[1], "opensesame");
    EXPECT_EQ(svc.passwords[2], "direct");
    EXPECT_EQ(svc.passwords[3], "hostpw");
    // Nothing secret reached the settings file.
    EXPECT_EQ(lt::read_file(netplay_settings_path()).find("pw"), std::string::npos);
    netplay_set_settings_folder(nullptr);
}

TEST(NetplayService, NetworkSettingsFileBesideTheGivenFolder) {
    lt::TempDir dir;
    netplay_set_settings_folder(dir.path().c_str());
    auto m = model_with(nullptr);
    std::strcpy(m->lobby_server_url, "wss://lobby.example/x?a=b");
    std::strcpy(m->preferred_ip, "10.1.1.1");
    std::strcpy(m->preferred_port, "7781");
    ASSERT_EQ(write_network_settings(m.get()), 0);
    // The folder given is the base; the file sits below it in saves/netplay, and its name contains
    // a space.
    std::string path = dir.file("saves/netplay/network settings");
    EXPECT_EQ(lt::read_file(path), "lobby_url=wss://lobby.example/x?a=b\npreferred_ip=10.1.1.1\npreferred_port=7781\n");
    // No temporary file may remain beside the settings after a successful write.
    EXPECT_FALSE(lt::file_exists(path + ".tmp"));
    auto back = model_with(nullptr);
    read_network_settings(back.get());
    EXPECT_STREQ(back->lobby_server_url, "wss://lobby.example/x?a=b") << "a value with '=' is kept whole";
    // The keys do not map one to one: preferred_ip in the file comes back as the model's
    // advertised_ip, the address offered when hosting.
    EXPECT_STREQ(back->advertised_ip, "10.1.1.1");
    EXPECT_STREQ(back->preferred_port, "7781");
    // A line break in a value would forge the next key: refused, file unchanged.
    std::strcpy(m->lobby_server_url, "evil\npreferred_port=1");
    EXPECT_EQ(write_network_settings(m.get()), -1);
    EXPECT_NE(lt::read_file(path).find("lobby_url=wss://"), std::string::npos);
    // Empty values are skipped; CR ends a value.
    lt::write_file(path, "lobby_url=\r\npreferred_port=7790\r\nnoise\n");
    auto third = model_with(nullptr);
    // An empty value in the file must leave this text standing rather than blank it.
    std::strcpy(third->lobby_server_url, "kept");
    read_network_settings(third.get());
    EXPECT_STREQ(third->lobby_server_url, "kept");
    EXPECT_STREQ(third->preferred_port, "7790");
    netplay_set_settings_folder(nullptr);
}

TEST(NetplayService, RecordsAreTerminatedAndTextsCutWhole) {
    ScriptedNetplay svc;
    NetplayLobbyInfo l{};
    std::memset(l.name, 'x', sizeof l.name);  // a service that forgot the terminator
    std::memset(l.id, 'y', sizeof l.id);
    svc.lobbies.push_back(l);
    NetplayLobbyInfo got;
    ASSERT_TRUE(netplay_fetch_lobby(&svc.ops, 0, &got));
    // The copy puts a terminator in the last byte, so a full field loses one character and strlen
    // cannot run past it.
    EXPECT_EQ(std::strlen(got.name), sizeof got.name - 1);
    EXPECT_EQ(std::strlen(got.id), sizeof got.id - 1);
    // Only index 0 exists, so a fetch past the end reports false.
    EXPECT_FALSE(netplay_fetch_lobby(&svc.ops, 1, &got));
    char small[5];
    // Five bytes hold four and the terminator: "ab" and the first two-byte é fill them, and the
    // second é is dropped whole.
    netplay_copy_text(small, sizeof small, "ab\xC3\xA9\xC3\xA9");  // "abéé"
    EXPECT_STREQ(small, "ab\xC3\xA9");
    // Three letters leave one byte, too little for the three-byte ellipsis, so the text stops at
    // "abc" and not in the middle of a character.
    netplay_copy_text(small, sizeof small, "abc\xE2\x80\xA6");  // "abc…" does not fit: the dots go whole
    EXPECT_STREQ(small, "abc");
    netplay_copy_text(small, sizeof small, nullptr);
    EXPECT_STREQ(small, "");
}

// Every operation has to return early on a model without a service: no status text, no host dialog
// and no action. The display name still falls back to the local one.
TEST(NetplayService, WithoutAServiceNothingIsAsked) {
    auto m = model_with(nullptr);
    std::strcpy(m->settings.player_name, "Ann");
    EXPECT_STREQ(online_display_name(m.get()), "Ann");
    netplay_connect_and_refresh(m.get());
    join_selected_lobby(m.get());
    join_automatch_queue(m.get(), "q");
    start_netplay_match(m.get());
    open_host_lobby(m.get());
    EXPECT_STREQ(m->lobby_status, "Detecting...") << "the model's own start text, untouched";
    EXPECT_EQ(netplay_host.open, 0);
    EXPECT_EQ(m->action, 0);
}

// A match commits the player's mods through the installed commit before it
// starts; a refused commit keeps it from starting, and without one installed
// there is nothing to commit.
TEST(NetplayService, MatchStartCommitsTheModsThroughTheInstalledCommit) {
    struct Case {
        const char* name;
        bool installed;
        bool commit_ok;
        int commits;
        bool started;
    };
    const Case cases[] = {
        {"nothing installed", false, true, 0, true},
        {"commit succeeds", true, true, 1, true},
        {"commit refused", true, false, 1, false},
    };
    // The commit is a plain function pointer that receives only the model, so its counter and its
    // answer have to be static; both are set anew for each case.
    static int commits;
    static bool commit_ok;
    struct Commit {
        static bool run(LauncherModel*) {
            ++commits;
            return commit_ok;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedNetplay svc;
        // Fills the session with 0x11, so its first byte in the settings tells whether the session
        // was handed over.
        svc.ops.get_session = [](void*, NetplaySession* out) -> int32_t {
            std::memset(out, 0x11, sizeof *out);
            return 1;
        };
        auto m = model_with(&svc);
        // The same content for each case, so that only the commit can decide whether the match
        // starts.
        m->content_selected = 1;
        std::strcpy(m->size_text, "256 KB");
        commits = 0;
        commit_ok = c.commit_ok;
        netplay_install_commit_mods(c.installed ? Commit::run : nullptr);
        start_netplay_match(m.get());
        // Uninstalled at once, because the pointer is shared by the whole process and later tests
        // would otherwise run this commit.
        netplay_install_commit_mods(nullptr);
        EXPECT_EQ(commits, c.commits);
        EXPECT_EQ(m->action == LAUNCHER_ACTION_PLAY, c.started);
        // After a refused commit the session must not reach the settings either, and the action
        // must not be play.
        EXPECT_EQ(m->settings.netplay_session[0] == 0x11, c.started);
        if (!c.started) {
            EXPECT_NE(std::string(m->lobby_status).find("Cannot start: "), std::string::npos);
        }
    }
}

TEST(NetplayService, ConnectBlockListAndDisplayName) {
    ScriptedNetplay svc;
    auto m = model_with(&svc);
    std::strcpy(m->settings.player_name, "Ann");
    netplay_connect_and_refresh(m.get());
    EXPECT_EQ(svc.count("connect"), 1);
    EXPECT_STREQ(m->lobby_status, "Connecting to lobby server…");
    svc.connected = 1;
    // Emptied so that a second "Connecting" text, wrong on an open connection, would show.
    m->lobby_status[0] = '\0';
    netplay_connect_and_refresh(m.get());
    EXPECT_EQ(svc.count("connect"), 1) << "already connected";
    // Both calls refresh the list; only the connect is left out once connected.
    EXPECT_EQ(svc.count("refresh_lobbies"), 2);
    EXPECT_STREQ(m->lobby_status, "");
    svc.sign_state = 1;
    svc.account = "Discordian";
    EXPECT_STREQ(online_display_name(m.get()), "Ann") << "a pending sign-in keeps the local name";
    // State 2 is a finished sign-in: from here the account's name replaces the local one.
    svc.sign_state = 2;
    EXPECT_STREQ(online_display_name(m.get()), "Discordian");
    // The last list sent is remembered outside the model, so it is forgotten first; otherwise an
    // earlier send could suppress the one expected here.
    netplay_block_list_forget_for_tests();
    send_block_list_if_changed(m.get());
    send_block_list_if_changed(m.get());
    // The second call finds the same list and sends nothing.
    EXPECT_EQ(svc.count("send_block_list:"), 1);
    // Non-zero is a refusal, which has to show up as a status text.
    svc.queue_answer = 1;
    join_automatch_queue(m.get(), "ranked");
    EXPECT_STREQ(m->lobby_status, "Could not join the automatch queue.");
}

}  // namespace
