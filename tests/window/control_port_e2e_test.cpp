// The control port of the game build itself, driven over loopback while the
// demo runs under SDL's dummy drivers: the commands end to end (every reply
// parsed), one client at a time and only of the user who runs the game,
// requests sent together answered in one frame, every reply reaching a client
// that reads late, and where the
// port comes from (--tcp, TARVIK_CYC_TCP, debug.ini beside a copied
// executable, none). Waits are bounded in steps, never measured.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/control_client.h"
#include "tests/support/other_user.h"
#include "tests/window/game_window_rig.h"
#include "tests/window/other_clients.h"
#include "tests/window/port_e2e.h"

using nlohmann::json;
using port_e2e::ask;
using port_e2e::ask_until;
using port_e2e::demo_symbol;
using port_e2e::read_byte;
using port_e2e::settle;
using window_rig::Scratch;

namespace {

// Sends `press` until `check` satisfies the condition: a press can fall on
// frames where the game does not look at its pads yet (a busy machine may
// answer before the title is up), so it is repeated, 60 frames of the game apart.
json press_until(kt::ControlClient& c, const std::string& press, const std::string& check,
                 const std::function<bool(const json&)>& done, int presses = 8) {
    json r;
    for (int p = 0; p < presses; ++p) {
        EXPECT_EQ(ask(c, press)["ok"], true) << press;
        const long pressed_at = ask(c, R"({"cmd":"ping"})")["frame"];
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kt::kWaitMs);
        do {
            r = ask(c, check);
            if (done(r)) return r;
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        } while (ask(c, R"({"cmd":"ping"})")["frame"].get<long>() < pressed_at + 60 &&
                 std::chrono::steady_clock::now() < until);
    }
    ADD_FAILURE() << "never after " << press << ": " << check << " last " << r.dump();
    return r;
}

std::string quoted_path(const std::string& path) { return json(path).dump(); }

// 426 wide with black columns left and right of the native 256 and a picture between.
void expect_wide(const window_rig::Picture& p, const char* what) {
    ASSERT_TRUE(p.ok()) << what;
    EXPECT_EQ(p.width, 426) << what;
    EXPECT_EQ(p.height, 240) << what;
    int band_x = -1, band_y = -1;
    bool middle_drawn = false;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const u32 px = p.pixels[static_cast<size_t>(y) * p.width + x];
            if ((x < 85 || x >= 341) && px != 0xFF000000u && band_x < 0) {
                band_x = x;
                band_y = y;
            }
            if (x >= 85 && x < 341) middle_drawn = middle_drawn || px != 0xFF000000u;
        }
    EXPECT_EQ(band_x, -1) << what << ": a side band is not black at y " << band_y;
    EXPECT_TRUE(middle_drawn) << what;
}

const std::vector<std::string> kHelpOrder = {
    "ping",     "zapper",      "state",     "key",         "pad",        "action",     "disk",        "menu",
    "hle",      "screenshot",  "read_ram",  "write_ram",   "cheat",      "ring_dump",  "save_state",  "load_state",
    "video",    "window_size", "mod_stats", "mod_feature", "quit",       "chat",       "chat_banner", "chat_poll",
    "chat_pad", "chat_ram",    "chat_call", "chat_config", "chat_clear", "chat_state", "help"};

}  // namespace

TEST(ControlPortEndToEnd, CommandsOnTheDemo) {
    const int state_var = demo_symbol("state"), paused_var = demo_symbol("paused");
    ASSERT_GE(state_var, 0);
    ASSERT_GE(paused_var, 0);
    Scratch s;
    kt::ControlClient c(KESTROVA_GAME_EXE, s.path());
    // The engine's own picture: the one the presented width shapes.
    c.add_args({"--plain", "1"});
    ASSERT_TRUE(c.start()) << c.why();

    json r = ask(c, R"({"cmd":"ping","id":7})");
    EXPECT_EQ(r["id"], 7);
    EXPECT_GE(r["frame"].get<long>(), 0);
    r = ask(c, "help");
    std::vector<std::string> names;
    for (const json& row : r["commands"]) names.push_back(row["name"]);
    EXPECT_EQ(names, kHelpOrder);
    r = ask(c, R"({"cmd":"state"})");
    EXPECT_EQ(r["fds"], false);
    EXPECT_EQ(r["side"], -1);
    EXPECT_EQ(r["picture"], json::array({256, 240}));
    EXPECT_EQ(r["toast"]["visible"], false);
    EXPECT_EQ(r["zindel_ui"], true);
    EXPECT_TRUE(r["pads"].is_array());

    // Memory.
    EXPECT_EQ(ask(c, R"({"cmd":"read_ram","addr":65535,"len":1})")["hex"].get<std::string>().size(), 2u);
    for (const char* bad : {R"({"cmd":"read_ram","addr":65535,"len":2})", R"({"cmd":"read_ram","addr":0,"len":0})",
                            R"({"cmd":"read_ram","addr":0,"len":4097})"})
        EXPECT_EQ(ask(c, bad)["err"], "read_ram: addr, len (<= 4096)") << bad;
    r = ask(c, R"({"cmd":"write_ram","addr":"0x6000","val":90})");
    EXPECT_EQ(r["holds"], 0);
    EXPECT_EQ(ask(c, R"({"cmd":"read_ram","addr":24576})")["hex"], "5A");
    EXPECT_EQ(ask(c, R"({"cmd":"write_ram","addr":"0x8000","val":1})")["err"],
              "write_ram: addr ($0000-$1FFF, $6000-$DFFF), val 0..255");

    // Keys, the virtual controller and actions reach the game.
    // The title, once the game has cleared its power-on RAM (the port may
    // answer before the first frames ran on a busy machine).
    ask_until(c, read_byte(state_var), [](const json& j) { return j["hex"] == "00"; });
    settle(c);
    press_until(c, R"({"cmd":"key","name":"Return"})", read_byte(state_var),
                [](const json& j) { return j["hex"] == "01"; });
    // Start pauses once the earlier press is over (the game wants a new press).
    settle(c);
    press_until(c, R"({"cmd":"pad","buttons":"a+start"})", read_byte(paused_var),
                [](const json& j) { return j["hex"] == "01"; });
    settle(c);
    press_until(c, R"({"cmd":"action","name":"start","player":1})", read_byte(paused_var),
                [](const json& j) { return j["hex"] == "00"; });
    EXPECT_EQ(ask(c, R"({"cmd":"action","name":"up","player":3})")["err"],
              "action: a shortcut, NES button (a ... right), or game button (l, r)");
    EXPECT_EQ(ask(c, R"({"cmd":"action","name":"menu","player":3})")["ok"], true);
    // That opens the menu where the build has one (and pauses the game): close it.
    r = ask(c, R"({"cmd":"menu"})");
    if (r["ok"] == true) {
        ask_until(c, R"({"cmd":"state"})", [](const json& j) { return j["menu_open"] == true; });
        EXPECT_EQ(ask(c, R"({"cmd":"menu","open":false})")["open"], false);
    } else {
        EXPECT_EQ(r["err"], "menu: this window has no runtime menu");
    }

    // The presented width, then the window's size to match it.
    r = ask(c, R"({"cmd":"video","mode":"16X9"})");
    EXPECT_EQ(r["mode"], "16:9");
    r = ask_until(c, R"({"cmd":"video"})", [](const json& j) { return j["width"] == 426; });
    EXPECT_EQ(r["native_x0"], 85);
    EXPECT_EQ(ask(c, R"({"cmd":"video","mode":"WIDE"})")["err"], "video: mode is stock, 16:9, 21:9, 32:9 or fit");
    EXPECT_EQ(ask(c, R"({"cmd":"video"})")["mode"], "16:9");
    EXPECT_EQ(ask(c, R"({"cmd":"window_size","w":63,"h":60})")["err"], "window_size: w, h");
    EXPECT_EQ(ask(c, R"({"cmd":"window_size","w":64,"h":60})"), json::parse(R"({"id":0,"ok":true})"));
    EXPECT_EQ(ask(c, R"({"cmd":"window_size","w":426,"h":240})")["ok"], true);
    ask_until(c, R"({"cmd":"video"})", [](const json& j) { return j["drawable"] == json::array({426, 240}); });

    // Screenshots of the game's picture and of what the window presents.
    r = ask(c, R"({"cmd":"screenshot","path":)" + quoted_path(s.file("picture.png")) + "}");
    EXPECT_EQ(r["size"], json::array({426, 240})) << r.dump();
    expect_wide(window_rig::read_png(s.file("picture.png")), "picture");
    r = ask(c, R"({"cmd":"screenshot","layer":"ui","id":12,"path":)" + quoted_path(s.file("ui.png")) + "}");
    EXPECT_EQ(r["id"], 12);
    EXPECT_EQ(r["path"], s.file("ui.png"));
    EXPECT_EQ(r["size"], json::array({426, 240})) << r.dump();
    expect_wide(window_rig::read_png(s.file("ui.png")), "ui");

    // Save states bring the frame counter back.
    const std::string state = s.file("one.cycstate");
    r = ask(c, R"({"cmd":"save_state","path":)" + quoted_path(state) + "}");
    ASSERT_EQ(r["ok"], true) << r.dump();
    const long saved = r["frame"];
    ask_until(c, R"({"cmd":"ping"})", [&](const json& j) { return j["frame"].get<long>() >= saved + 20; });
    r = ask(c, R"({"cmd":"load_state","path":)" + quoted_path(state) + "}");
    EXPECT_EQ(r["frame"], saved) << r.dump();
    EXPECT_LT(ask(c, R"({"cmd":"ping"})")["frame"].get<long>(), saved + 20);
    const long before = ask(c, R"({"cmd":"ping"})")["frame"];
    r = ask(c, R"({"cmd":"load_state","path":)" + quoted_path(s.file("missing.cycstate")) + "}");
    EXPECT_EQ(r["ok"], false);
    EXPECT_FALSE(r["err"].get<std::string>().empty());
    EXPECT_GE(ask(c, R"({"cmd":"ping"})")["frame"].get<long>(), before);

    // Cheats, the event ring, the disk-loading axes, the mod host, the chat.
    r = ask(c, R"({"cmd":"cheat","text":"HOLD 0x6001 0x07"})");
    EXPECT_EQ(r["holds"], 1);
    EXPECT_NE(r["active"].get<std::string>().find("6001"), std::string::npos) << r.dump();
    EXPECT_EQ(ask(c, R"({"cmd":"cheat"})")["holds"], 1);
    EXPECT_EQ(ask(c, R"({"cmd":"cheat","text":"UNHOLD ALL"})")["holds"], 0);
    r = ask(c, R"({"cmd":"cheat","text":"BOGUS 1"})");
    EXPECT_EQ(r["ok"], false);
    EXPECT_FALSE(r["err"].get<std::string>().empty());
    EXPECT_EQ(ask(c, R"({"cmd":"ring_dump","path":)" + quoted_path(s.file("ring.txt")) + "}")["ok"], true);
    EXPECT_EQ(window_rig::read_text(s.file("ring.txt")).rfind("# cyc event ring", 0), 0u);
    EXPECT_EQ(ask(c, R"({"cmd":"ring_dump"})")["err"], "ring_dump: path [first, last]");
    EXPECT_TRUE(ask(c, R"({"cmd":"hle","axis":"auto-swap","value":"maybe"})")["hle"].is_string());
    r = ask(c, R"({"cmd":"mod_stats"})");
    for (const char* key : {"hook_sites", "fired", "handled", "mismatched", "scopes", "calls", "call_cycles",
                            "call_failures", "composed", "pillarboxed", "native"})
        EXPECT_TRUE(r[key].is_number_unsigned()) << key << " " << r.dump();
    EXPECT_TRUE(r["armed"].is_boolean());
    EXPECT_GT(r["pillarboxed"].get<unsigned long>(), 0u);
    EXPECT_EQ(ask(c, R"({"cmd":"mod_feature","package":"p","feature":"f","enabled":true})")["err"],
              "mod_feature: this program has no mod catalog");
    EXPECT_EQ(ask(c, R"({"cmd":"chat","user":"u","text":"hi"})")["err"],
              "Enable Twitch chat and effects in Mods first");
    EXPECT_EQ(ask(c, R"({"cmd":"chat_state"})")["messages"], 0);
    // No light gun on this run (ControlPortEndToEnd.ZapperWithALightGunAttached has one).
    EXPECT_EQ(ask(c, R"({"cmd":"zapper","x":10,"y":20})")["err"], "no Zapper attached");

    EXPECT_EQ(c.quit(), 0) << c.why() << "\n" << c.err();
}

// One client at a time, of the user who runs the game only: a second client
// of that user gets no reply while the first is connected, however many
// frames go by, and is answered once the first disconnects; another user's
// connection, through either kind of socket, is closed unanswered and said
// on stderr, while the game's own user is served through either.
TEST(ControlPortEndToEnd, OneClientAtATimeOfTheGamesOwnUser) {
    Scratch s;
    kt::ControlClient c(KESTROVA_GAME_EXE, s.path());
    ASSERT_TRUE(c.start()) << c.why();
    const long first = ask(c, R"({"cmd":"ping"})")["frame"];
    const int second = kt::loopback_connect(c.port());
    ASSERT_GE(second, 0);
    static const char kPing[] = "{\"cmd\":\"ping\",\"id\":2}\n";
    ASSERT_EQ(send(second, kPing, sizeof kPing - 1, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof kPing - 1));
    // A second of the game's frames with the first client asking all along.
    ask_until(c, R"({"cmd":"ping"})", [&](const json& j) { return j["frame"].get<long>() >= first + 60; });
    std::string pending, line;
    EXPECT_FALSE(kt::read_line_from(second, &pending, &line, 0)) << "served beside the first client: " << line;
    c.disconnect();
    ASSERT_TRUE(kt::read_line_from(second, &pending, &line, kt::kWaitMs)) << "not served once the first left";
    const json r = json::parse(line, nullptr, false);
    EXPECT_EQ(r["id"], 2) << line;
    EXPECT_GT(r["frame"].get<long>(), first + 60) << line;
    close(second);

    kt::OtherUser other;
    std::string why;
    if (!kt::other_user(&other, &why)) {
        // The first client left above: the quit goes on a connection of its own.
        ASSERT_TRUE(c.connect()) << c.why();
        EXPECT_EQ(c.quit(), 0);
        GTEST_SKIP() << why;
    }
    const kt::OtherUser self{geteuid(), getegid()};
    size_t refused = 0;
    for (bool v6 : {false, true}) {
        const int result = other_clients::child_result(other_clients::request_as(other, c.port(), v6));
        if (v6 && result == other_clients::NO_CONNECTION) {
            std::printf("no IPv6 sockets here: the mapped-address case was not run\n");
            continue;
        }
        EXPECT_EQ(result, other_clients::CLOSED_UNANSWERED) << (v6 ? "IPv6 socket" : "IPv4 socket");
        ++refused;
        const int own = other_clients::child_result(other_clients::request_as(self, c.port(), v6));
        EXPECT_EQ(own, other_clients::ANSWERED) << (v6 ? "IPv6 socket" : "IPv4 socket");
    }
    ASSERT_TRUE(c.connect()) << c.why();
    EXPECT_EQ(ask(c, R"({"cmd":"ping","id":4})")["id"], 4);
    EXPECT_EQ(c.quit(), 0);
    const std::string err = c.err();
    EXPECT_NE(err.find("[cyc tcp] a client of user " + std::to_string(other.uid) +
                       " was refused: only user 0, who runs the game, may drive it\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(other_clients::refusals_said(err), refused) << "every refused client said, in full or counted\n" << err;
}

// Requests sent in one write are handled in one pass of the frame loop: a
// ping, a screenshot and a ping see the same frame.
TEST(ControlPortEndToEnd, RequestsSentTogetherSeeOneFrame) {
    Scratch s;
    kt::ControlClient c(KESTROVA_GAME_EXE, s.path());
    ASSERT_TRUE(c.start()) << c.why();
    ASSERT_EQ(ask(c, R"({"cmd":"ping","id":0})")["id"], 0);
    for (int round = 0; round < 5; ++round) {
        const std::string batch = R"({"cmd":"ping","id":1})"
                                  "\n"
                                  R"({"cmd":"screenshot","id":2,"path":)" +
                                  quoted_path(s.file("shot.png")) +
                                  "}\n"
                                  R"({"cmd":"ping","id":3})"
                                  "\n";
        ASSERT_TRUE(c.send_raw(batch)) << c.why();
        json replies[3];
        for (json& r : replies) {
            r = json::parse(c.read_line(), nullptr, false);
            ASSERT_TRUE(r.is_object()) << "round " << round;
        }
        EXPECT_EQ(replies[1]["ok"], true) << replies[1].dump();
        EXPECT_EQ(replies[0]["frame"], replies[2]["frame"]) << "round " << round << ": answered in different frames";
    }
    EXPECT_EQ(c.quit(), 0);
}

// A client that sends 1,000 memory reads at once and starts reading a second
// later gets all 1,000 replies in order; the game waits on it meanwhile and
// runs on afterwards.
TEST(ControlPortEndToEnd, EveryReplyReachesAClientThatReadsLate) {
    Scratch s;
    kt::ControlClient c(KESTROVA_GAME_EXE, s.path());
    ASSERT_TRUE(c.start(false)) << c.why();
    const int late = kt::loopback_connect(c.port(), kt::kWaitMs);
    ASSERT_GE(late, 0);
    constexpr int kRequests = 1000;
    std::string burst;
    for (int i = 1; i <= kRequests; ++i)
        burst += R"({"cmd":"read_ram","addr":0,"len":4096,"id":)" + std::to_string(i) + "}\n";
    size_t sent = 0;
    while (sent < burst.size()) {
        const ssize_t n = send(late, burst.data() + sent, burst.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        ASSERT_GT(n, 0) << std::strerror(errno);
        sent += static_cast<size_t>(n);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::string pending, line;
    int received = 0;
    while (received < kRequests && kt::read_line_from(late, &pending, &line, kt::kWaitMs)) {
        const json r = json::parse(line, nullptr, false);
        ASSERT_TRUE(r.is_object()) << line.substr(0, 80);
        EXPECT_EQ(r["id"], received + 1);
        EXPECT_EQ(r["hex"].get<std::string>().size(), 8192u);
        ++received;
    }
    EXPECT_EQ(received, kRequests) << "the client was let go";
    close(late);
    ASSERT_TRUE(c.connect()) << c.why();
    const long first = ask(c, R"({"cmd":"ping"})")["frame"];
    ask_until(c, R"({"cmd":"ping"})", [&](const json& j) { return j["frame"].get<long>() > first + 5; });
    EXPECT_EQ(c.quit(), 0);
}

TEST(ControlPortEndToEnd, WhereThePortComesFrom) {
    struct Opened {
        const char* tcp;  // --tcp, or null
        bool env;         // TARVIK_CYC_TCP names the free port
    };
    // The environment opens it; --tcp 0 leaves the choice to it.
    for (const Opened& k : {Opened{nullptr, true}, Opened{"0", true}}) {
        Scratch s;
        kt::ControlClient c(KESTROVA_GAME_EXE, s.path());
        const int port = kt::free_loopback_port();
        c.add_env("TARVIK_CYC_TCP", std::to_string(port));
        if (k.tcp) c.add_args({"--tcp", k.tcp});
        ASSERT_TRUE(c.start_expecting(port)) << c.why();
        EXPECT_EQ(ask(c, "ping")["ok"], true);
        EXPECT_EQ(c.quit(), 0);
    }
    {
        // debug.ini beside a copy of the executable: port 4370.
        Scratch s;
        const std::string exe = s.file("kestrova");
        std::filesystem::copy_file(KESTROVA_GAME_EXE, exe);
        // The game build reads its cartridge beside itself.
        std::filesystem::copy_file(std::filesystem::path(KESTROVA_GAME_EXE).parent_path() / "kestrova-demo.nes",
                                   s.file("kestrova-demo.nes"));
        window_rig::write_text(s.file("debug.ini"), "");
        kt::ControlClient c(exe, s.path());
        if (!c.start_expecting(4370)) {
            // Another program holds the port: the game said so and runs without it.
            EXPECT_NE(c.why().find("cannot listen on port 4370"), std::string::npos) << c.why();
        } else {
            EXPECT_EQ(ask(c, "ping")["ok"], true);
            EXPECT_EQ(c.quit(), 0);
        }
    }
    struct Closed {
        const char* env;  // TARVIK_CYC_TCP, or null
        const char* tcp;  // --tcp, or null
        const char* warning;
    };
    const Closed closed[] = {
        {nullptr, nullptr, nullptr},
        {"abc", nullptr, nullptr},  // no number: no port, and nothing said
        {"-4371", nullptr, nullptr},
        {"4371", "-1", nullptr},
        {"70000", nullptr, "[cyc tcp] TARVIK_CYC_TCP 70000 is not a port (1-65535); it is ignored"},
    };
    for (const Closed& k : closed) {
        Scratch s;
        kt::ControlClient c(KESTROVA_GAME_EXE, s.path());
        if (k.env) c.add_env("TARVIK_CYC_TCP", k.env);
        c.add_args({"--exit-after", "20"});
        if (k.tcp) c.add_args({"--tcp", k.tcp});
        EXPECT_EQ(c.run(), 0) << c.err();
        EXPECT_EQ(c.out().find("[cyc tcp]"), std::string::npos) << c.out();
        if (k.warning) {
            EXPECT_NE(c.err().find(k.warning), std::string::npos) << c.err();
        } else
            EXPECT_EQ(c.err().find("[cyc tcp]"), std::string::npos) << c.err();
    }
}

// A control port that did not open ends nothing: where it alone let a run go
// on where nothing can be seen (a driver that shows nothing, named, and no
// frame count), the run has no display after all. It says the port's line,
// then the line of a run with no display, and ends with 2 before its window
// draws; given a frame count, it runs to it. The port is held by a listener
// of the test's own, as another program would hold it, and named by --tcp or
// by TARVIK_CYC_TCP. A run that goes on is given up at its first picture
// (and any after a minute of its work), saying what it drew.
TEST(ControlPortEndToEnd, APortThatDidNotOpenEndsARunNothingShows) {
    struct Listener {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ~Listener() {
            if (fd >= 0) close(fd);
        }
    } held;
    ASSERT_GE(held.fd, 0) << std::strerror(errno);
    sockaddr_in at = kt::loopback_address(0);
    socklen_t length = sizeof at;
    ASSERT_EQ(bind(held.fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << std::strerror(errno);
    ASSERT_EQ(listen(held.fd, 1), 0) << std::strerror(errno);
    ASSERT_EQ(getsockname(held.fd, reinterpret_cast<sockaddr*>(&at), &length), 0) << std::strerror(errno);
    const std::string port = std::to_string(ntohs(at.sin_port));
    const struct {
        const char* driver;
        bool by_option;  // --tcp, else TARVIK_CYC_TCP
        bool counted;    // --exit-after 5
    } rows[] = {
        {"dummy", true, false},      {"offscreen", true, false}, {"dummy", false, false},
        {"offscreen", false, false}, {"dummy", true, true},      {"offscreen", false, true},
    };
    for (const auto& row : rows) {
        const std::string what = std::string(row.driver) + (row.by_option ? ", --tcp " : ", TARVIK_CYC_TCP=") + port +
                                 (row.counted ? ", --exit-after 5" : "");
        SCOPED_TRACE(what);
        Scratch s;
        window_rig::PictureWatch pictures(s.file("pictures"));
        ASSERT_EQ(mkdir(s.file("pictures").c_str(), 0755), 0);
        std::vector<std::string> args = {"--hidden", "--config", s.file("config.ini")};
        if (row.by_option) args.insert(args.end(), {"--tcp", port});
        if (row.counted) args.insert(args.end(), {"--exit-after", "5"});
        const std::vector<std::string> drawing = pictures.args();
        args.insert(args.end(), drawing.begin(), drawing.end());
        std::vector<std::string> env = {std::string("SDL_VIDEODRIVER=") + row.driver, "ASAN_OPTIONS=detect_leaks=0"};
        env.push_back(row.by_option ? "TARVIK_CYC_TCP" : "TARVIK_CYC_TCP=" + port);
        const window_rig::UnseenRun r = window_rig::run_unseen(s, args, env, [&] {
            pictures.look();
            return !row.counted && pictures.drawn() > 0 ? "its window went on and drew: " + pictures.seen() : "";
        });
        ASSERT_EQ(r.gave_up, "") << r.err;
        const std::string refused = "[cyc tcp] cannot listen on port " + port + "\n";
        const std::string none = std::string("no display (the ") + row.driver + " video driver shows nothing)\n";
        const size_t said = r.err.find(refused);
        EXPECT_NE(said, std::string::npos) << r.err;
        if (row.counted) {
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(r.err.find("no display"), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.code, 2) << r.err;
            const size_t ended = r.err.find(none);
            EXPECT_NE(ended, std::string::npos) << r.err;
            EXPECT_TRUE(said == std::string::npos || ended == std::string::npos || said < ended)
                << "the port's line comes first:\n"
                << r.err;
            pictures.look();
            EXPECT_EQ(pictures.drawn(), 0) << pictures.seen();
        }
    }
}
