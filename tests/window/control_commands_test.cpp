// The window's control-port commands in this process, on the demo cartridge,
// over a real loopback socket: held keys push one key-down, actions and their
// players, memory reads and the RAM ranges a poke may reach, arguments too long
// for their buffers cut (paths refused), the missing menu, video modes, window sizes, the
// disk-loading axes (set and answered also when config.ini cannot be written),
// a failed state load, mod features against a stub mod provider, UI
// screenshots answered after drawing or replaced unanswered, and request lines
// with their exact replies.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/loader.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "disk/fds.h"
#include "host/cheats.h"
#include "host/mods.h"
#include "host/present/present.h"
#include "launcher/api/mod_provider.h"
#include "menu/rewind.h"
#include "menu/state_panel.h"
#include "tests/support/testing.h"
#include "tests/window/control_port_rig.h"
#include "tests/window/game_window_rig.h"
#include "window/tcp/chat.h"
#include "window/tcp/tcp_commands.h"
#include "window/tcp/tcp_server.h"
#include "window/window.h"

using nlohmann::json;

using window_rig::load_demo;

namespace {

// The tests compare this refusal whole, so a change of wording in the key command fails here. It
// answers a missing name, an unknown one, one too long for its buffer and a frame count that is
// not a number.
const char kKeyError[] = "key: name must be an SDL key name (\"D\", \"Return\", \"Escape\", \"F1\")";
// Shared by the two tests that send action requests. A request without any name gets a different,
// shorter text, "action: name".
const char kActionError[] = "action: a shortcut, NES button (a ... right), or game button (l, r)";

// The window's and the chat commands served on a free port, one client.
class ControlCommands : public testing::Test {
protected:
    // The commands work on globals such as game_window and runtime_settings, so these are reset
    // before the commands are registered and a client can send anything. The client comes last
    // because it needs the port that listen() obtained. A failed ASSERT here makes gtest skip the
    // test body, but TearDown still runs.
    void SetUp() override {
        window_options_reset();
        window_reset();
        tcp_window_reset();
        chat_reset();
        runtime_settings_reset(&runtime_settings);
        cheat_reset();
        tcp_register_window_commands();
        chat_register_commands();
        ASSERT_TRUE(server_.listen());
        client_ = std::make_unique<port_rig::Client>(server_.port());
        ASSERT_TRUE(client_->ok());
    }
    // Closes the client before the server's state and the window's globals are reset. It must also
    // work after a SetUp that failed early, when client_ is still null. present_reset() is called
    // here and not in SetUp, so it is this call that undoes a picture mode set by a test.
    void TearDown() override {
        client_.reset();
        tcp_reset();
        tcp_window_reset();
        window_reset();
        window_options_reset();
        present_reset();
    }
    // Takes the request without its newline; tests that call send() directly add the newline
    // themselves. Those tests read the raw reply line or leave a request unanswered on purpose,
    // which a call that waits for a reply cannot do.
    json ask(const std::string& line) { return client_->ask(line); }
    // The error text of a refused request ("" when it was not refused).
    std::string refusal(const std::string& line) {
        // The order of the conditions matters. r is const, and looking up a missing key in a const
        // json is undefined, so "err" is read only after the reply is known to be an object with
        // ok false. A served request therefore yields "" without "err" being touched.
        const json r = ask(line);
        return r.is_object() && r["ok"] == false && r["err"].is_string() ? r["err"].get<std::string>() : "";
    }

    // Declared before client_, so it is destroyed after it, should the client still exist by then.
    port_rig::Server server_;
    // Held by pointer because it can be built only once the port is known, and because the
    // screenshot test replaces it to play a client that leaves.
    std::unique_ptr<port_rig::Client> client_;
};

// Serves the stub callbacks both ways: set_ok, commit_ok and error are what they answer, the rest
// is what they were last told. It reaches them through the provider's user pointer. enabled starts
// at -1, so a recorded 0 or 1 proves that a call came through, and a null error means that the
// provider has no text to offer.
struct StubMods {
    bool set_ok = true, commit_ok = true;
    const char* error = nullptr;
    int sets = 0, commits = 0, enabled = -1;
    std::string package, feature, content;
};

// Counts and records before it answers, so a change that the stub refuses is counted as well. The
// names are copied into strings, which lets the test compare them after the command has returned.
int stub_set(void* user, const char* package, const char* feature, int enabled) {
    auto* s = static_cast<StubMods*>(user);
    ++s->sets;
    s->package = package;
    s->feature = feature;
    s->enabled = enabled;
    return s->set_ok;
}
// Keeps the content path it is given, by which the test sees that the ROM path of the window
// travels with the commit.
int stub_commit(void* user, const char* content) {
    auto* s = static_cast<StubMods*>(user);
    ++s->commits;
    s->content = content;
    return s->commit_ok;
}
// Returns null unless a test sets a text; the command is then expected to fall back to its own
// wording.
const char* stub_error(void* user) { return static_cast<StubMods*>(user)->error; }

// The game window's window and software renderer, 64 x 60 under SDL's dummy
// video driver, for the screenshots of what the window presents.
class ShotWindow {
public:
    // Puts the window and renderer into game_window, where the commands and tcp_window_drawn()
    // find them, rather than into members of its own. A failure at any step ends the set-up
    // without an exception, so a test must check ok() before it draws.
    ShotWindow() {
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (SDL_VideoInit("dummy") != 0) return;
        GameWindow& g = game_window;
        g.window = SDL_CreateWindow("shots", 0, 0, 64, 60, SDL_WINDOW_HIDDEN);
        if (g.window) g.renderer = SDL_CreateRenderer(g.window, -1, SDL_RENDERER_SOFTWARE);
    }
    // The renderer belongs to the window and goes first. The pointers are cleared because this
    // object is a local of the test body: TearDown runs after this destructor and would otherwise
    // meet pointers to destroyed objects in game_window.
    ~ShotWindow() {
        GameWindow& g = game_window;
        if (g.renderer) SDL_DestroyRenderer(g.renderer);
        if (g.window) SDL_DestroyWindow(g.window);
        g.renderer = nullptr;
        g.window = nullptr;
        SDL_VideoQuit();
    }
    // The renderer is created last and only from an existing window, so it stands for the whole
    // set-up.
    bool ok() const { return game_window.renderer != nullptr; }
};

// A two-sided disk image with a blank BIOS, as the disk add-on's content.
bool load_two_sided_disk() {
    // The four magic bytes and the number of sides; the resize below pads them with zeros to the
    // 16-byte header. With two sides of 65,500 bytes the image comes to 16 + 2 * 65,500 = 131,016
    // bytes.
    std::vector<u8> image = {'F', 'D', 'S', 0x1A, 2};
    image.resize(16, 0);
    for (int side = 0; side < 2; ++side) {
        std::vector<u8> s(65500, 0);
        // Each side opens with block code 1 and the 14-character signature in bytes 1 to 14, the
        // start of a disk's information block. The rest stays zero.
        s[0] = 0x01;
        std::memcpy(s.data() + 1, "*NINTENDO-HVC*", 14);
        // The two sides are equal but for this byte: 'A' on the first, 'B' on the second.
        s[20] = static_cast<u8>('A' + side);
        image.insert(image.end(), s.begin(), s.end());
    }
    static const u8 bios[8192] = {};
    // The machine is emptied before the load and powered on after it. The result is taken from
    // fds_is_active(), so an image that loads without making the disk drive active counts as a
    // failure too. game_window.is_disk is not touched here; the callers set it themselves.
    kt::machine_reset_bare();
    if (!cart_load_disk(bios, sizeof bios, image.data(), image.size(), nullptr)) return false;
    cyc_power_on(0);
    return fds_is_active();
}

}  // namespace

TEST_F(ControlCommands, KeyHeldAgainPushesOneKeyDown) {
    // The key command reports through SDL's event queue, which the checks below read directly, so
    // the event subsystem is needed though no window exists.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    // Events left in the queue by anything earlier would be counted by the peeks below.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    EXPECT_EQ(ask(R"({"cmd":"key","name":"Return","frames":5})")["ok"], true);
    EXPECT_EQ(ask(R"({"cmd":"key","name":"Return","frames":7})")["ok"], true);
    SDL_Event events[8];
    SDL_PumpEvents();
    // Room for eight events although one is expected: a second key-down would raise the returned
    // count instead of staying unseen in the queue.
    ASSERT_EQ(SDL_PeepEvents(events, 8, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYDOWN), 1);
    EXPECT_EQ(events[0].key.keysym.scancode, SDL_SCANCODE_RETURN);
    EXPECT_EQ(events[0].key.state, SDL_PRESSED);
    EXPECT_EQ(game_window.held_keys[SDL_SCANCODE_RETURN], 7) << "the second hold restarts the count";
    // Let go after the seventh count-down, once.
    for (int pass = 1; pass <= 8; ++pass) {
        // The hold stands at 7 and falls by one a pass, so the key-up is due on pass 7. Pass 8
        // shows that a count already at zero does not release the key again. SDL_GETEVENT takes
        // events off the queue, so a pass sees only what it caused itself.
        window_count_down_holds();
        SDL_PumpEvents();
        EXPECT_EQ(SDL_PeepEvents(events, 8, SDL_GETEVENT, SDL_KEYUP, SDL_KEYUP), pass == 7 ? 1 : 0) << pass;
    }
    struct Case {
        const char* line;
        int held;  // the count of D afterwards; -1 refused
    };
    // A request without frames holds for 3. Numbers are brought into 1 to 36000, so 0 becomes 1
    // and 99999 becomes 36000, while text in place of a number is refused and not given the
    // default.
    const Case cases[] = {
        {R"({"cmd":"key","name":"D"})", 3},
        {R"({"cmd":"key","name":"D","frames":0})", 1},
        {R"({"cmd":"key","name":"D","frames":99999})", 36000},
        {R"({"cmd":"key","name":"D","frames":"x"})", -1},
        {R"({"cmd":"key","name":"NoSuchKey"})", -1},
        {R"({"cmd":"key","name":""})", -1},
        {R"({"cmd":"key","name":"none"})", -1},
        {R"({"cmd":"key"})", -1},
    };
    for (const Case& k : cases) {
        // Cleared before each row, so that a refused request can be shown to have left the count
        // at 0 and no row inherits the hold of the one before it.
        game_window.held_keys[SDL_SCANCODE_D] = 0;
        const json r = ask(k.line);
        if (k.held < 0) {
            EXPECT_EQ(r["err"], kKeyError) << k.line;
            EXPECT_EQ(game_window.held_keys[SDL_SCANCODE_D], 0) << k.line;
        } else {
            EXPECT_EQ(r["ok"], true) << k.line;
            EXPECT_EQ(game_window.held_keys[SDL_SCANCODE_D], k.held) << k.line;
        }
    }
    // The accepted rows above queued key events for D that nobody read; they are dropped before
    // the subsystem closes.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(ControlCommands, ActionsAndTheirPlayers) {
    struct Case {
        const char* line;
        // Points straight into the global game_window, so the row reads the live counter after the
        // request was served.
        i32* counter;  // null: refused
        i32 frames;
        const char* error;
    };
    GameWindow& g = game_window;
    // The indexes follow from two runs in held_actions. The game buttons come first, two to a
    // player: r of player 1 is 0 + 1 = 1, l of player 2 is 2 + 0 = 2. The NES buttons start at 8,
    // eight to a player: a of player 1 is 8, right of player 2 is 8 + 8 + 7 = 23. Player 3 is
    // refused for a NES button but accepted for a shortcut. Names are matched by case, so "A" is
    // refused.
    const Case cases[] = {
        {R"({"cmd":"action","name":"up","player":3})", nullptr, 0, kActionError},
        {R"({"cmd":"action","name":"menu","player":3})", &g.held_shortcuts[SHORTCUT_MENU], 3, nullptr},
        {R"({"cmd":"action","name":"fast_forward","frames":9})", &g.held_shortcuts[SHORTCUT_FAST_FORWARD], 9, nullptr},
        {R"({"cmd":"action","name":"a"})", &g.held_actions[8], 3, nullptr},
        {R"({"cmd":"action","name":"right","player":2,"frames":1})", &g.held_actions[23], 1, nullptr},
        {R"({"cmd":"action","name":"r","player":1})", &g.held_actions[1], 3, nullptr},
        {R"({"cmd":"action","name":"l","player":2,"frames":40000})", &g.held_actions[2], 36000, nullptr},
        {R"({"cmd":"action","name":"l","player":0})", nullptr, 0, kActionError},
        {R"({"cmd":"action","name":"jump"})", nullptr, 0, kActionError},
        {R"({"cmd":"action","name":"A"})", nullptr, 0, kActionError},
        {R"({"cmd":"action","player":1})", nullptr, 0, "action: name"},
        {R"({"cmd":"action","name":"a","frames":1.5})", &g.held_actions[8], 1, nullptr},  // digits as far as they go
    };
    for (const Case& k : cases) {
        // Both arrays are emptied for each row, because a refused row then checks all their
        // counters and not just one: a refusal must not start a hold anywhere.
        std::memset(g.held_actions, 0, sizeof g.held_actions);
        std::memset(g.held_shortcuts, 0, sizeof g.held_shortcuts);
        const json r = ask(k.line);
        if (k.counter) {
            EXPECT_EQ(r["ok"], true) << k.line;
            EXPECT_EQ(*k.counter, k.frames) << k.line;
        } else {
            EXPECT_EQ(r["err"], k.error) << k.line;
            for (i32 n : g.held_actions) EXPECT_EQ(n, 0) << k.line;
            for (i32 n : g.held_shortcuts) EXPECT_EQ(n, 0) << k.line;
        }
    }
}

TEST_F(ControlCommands, MemoryReadsAndThePokeRanges) {
    ASSERT_TRUE(load_demo());
    // The two extremes that are still served: the last address with one byte, and the longest
    // read. A byte is printed as two hex digits, so 4096 bytes give 8192 characters.
    EXPECT_EQ(ask(R"({"cmd":"read_ram","addr":65535,"len":1})")["hex"].get<std::string>().size(), 2u);
    EXPECT_EQ(ask(R"({"cmd":"read_ram","addr":0,"len":4096})")["hex"].get<std::string>().size(), 8192u);
    // The first row starts inside the address space and ends one byte past it. The rows with the
    // largest signed 64-bit address are there because address plus length does not fit that type,
    // so a range check that relied on the sum could be fooled; they must be refused like any other
    // address out of range.
    for (const char* bad : {R"({"cmd":"read_ram","addr":65535,"len":2})", R"({"cmd":"read_ram","addr":0,"len":0})",
                            R"({"cmd":"read_ram","addr":0,"len":4097})", R"({"cmd":"read_ram","addr":-1})",
                            R"({"cmd":"read_ram","addr":"0x8000","len":"x"})",
                            R"({"cmd":"read_ram","addr":9223372036854775807,"len":4096})",
                            R"({"cmd":"read_ram","addr":9223372036854775807,"len":1})",
                            R"({"cmd":"read_ram","addr":"0x7FFFFFFFFFFFFFFF","len":2})"})
        EXPECT_EQ(refusal(bad), "read_ram: addr, len (<= 4096)") << bad;

    // The cartridge rows on the demo, then the disk program's on a disk program.
    struct Case {
        // Pasted into the request as it stands, so the quotes in the table decide whether the
        // address travels as a JSON number or as text such as "0x6000".
        const char* addr;
        int val;
        // Which program the row needs. The switch to the disk happens once and is not undone
        // within the loop, so the cartridge rows must stay ahead of the disk rows.
        bool disk;
        bool ok;
    };
    // clang-format off
    const Case cases[] = {
        {"0", 0x11, false, true},       {"\"0x1FFF\"", 0x22, false, true}, {"\"0x6000\"", 0x5A, false, true},
        {"\"0x7FFF\"", 0x33, false, true}, {"\"0x2000\"", 1, false, false}, {"\"0x8000\"", 1, false, false},
        {"\"0xDFFF\"", 1, false, false}, {"\"0x6000\"", 256, false, false}, {"\"0x6000\"", -1, false, false},
        {"-1", 1, false, false},
        {"\"0x1FFF\"", 0x44, true, true}, {"\"0x8000\"", 0xA5, true, true}, {"\"0xDFFF\"", 0x3C, true, true},
        {"\"0x5FFF\"", 1, true, false},   {"\"0xE000\"", 1, true, false},   {"65536", 1, true, false},
    };
    // clang-format on
    for (const Case& k : cases) {
        // True at the first disk row only; later ones find is_disk set and go on with the same
        // machine, including the bytes already written to it.
        if (k.disk && !game_window.is_disk) {
            ASSERT_TRUE(load_two_sided_disk());
            game_window.is_disk = 1;
        }
        const std::string line =
            std::string(R"({"cmd":"write_ram","addr":)") + k.addr + ",\"val\":" + std::to_string(k.val) + "}";
        const std::string read = std::string(R"({"cmd":"read_ram","len":1,"addr":)") + k.addr + "}";
        // Two digits and the terminator. The mask keeps the text to two digits for the rows with
        // 256 and -1 as well, whose value is not compared because they are refused.
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", k.val & 0xFF);
        // The byte holds another value before, so that its read-back shows the write.
        if (k.ok) {
            ASSERT_NE(ask(read)["hex"], hex) << line;
        }
        const json r = ask(line);
        if (!k.ok) {
            // One text for cartridges and disk programs alike, though a
            // cartridge's range ends at $7FFF.
            EXPECT_EQ(r["err"], "write_ram: addr ($0000-$1FFF, $6000-$DFFF), val 0..255") << line;
            continue;
        }
        EXPECT_EQ(r["holds"], 0) << line;
        EXPECT_TRUE(r["active"].is_string()) << line;
        EXPECT_EQ(ask(read)["hex"], hex) << line;
    }
    // Back to a cartridge window for the last two requests. A write without a value gets the same
    // text as one with a bad address.
    game_window.is_disk = 0;
    EXPECT_EQ(refusal(R"({"cmd":"write_ram","addr":"0x6000"})"),
              "write_ram: addr ($0000-$1FFF, $6000-$DFFF), val 0..255");
    // rfind with position 0 can match only at the very start, so this checks the prefix and leaves
    // the rest of the message free. A request that was not refused gives "", which has no such
    // prefix, and fails.
    EXPECT_EQ(refusal(R"({"cmd":"cheat","text":"POKE 0x6000"})").rfind("cheat: ", 0), 0u);
}

// Texts longer than their buffers are read cut; a path is refused instead,
// since the cut one would name another file.
TEST_F(ControlCommands, ArgumentsAreCutAtTheirBuffers) {
    // Among the rows below only the mod_feature one is meant to reach this stub. Its counters show
    // that the request was served and with which name.
    StubMods stub;
    ZindelLauncherCModProvider mods{};
    mods.user = &stub;
    mods.set_feature_enabled = stub_set;
    mods.commit = stub_commit;
    game_window.host.mod_host = &mods;
    window_rig::Scratch s;
    // Cut to 1,023 characters, this path would name <scratch>/nam.
    const std::string folder = s.path() + "/";
    // With a folder of 30 characters there are 1023 - 30 - 3 = 990 slashes, so the first 1,023
    // characters end in "nam" and the whole path has 1,030. Repeated slashes count as one, which
    // makes both the cut and the full path name a file in the scratch folder. A cut that went
    // unnoticed would therefore succeed and leave a file to find.
    const std::string long_path = folder + std::string(1023 - folder.size() - 3, '/') + "name.state";
    const std::string long_name(80, 'k');
    struct Case {
        std::string line;
        const char* error;  // "" for served
    };
    // The package name has 96 characters, one more than is kept, so it is the shortest name that
    // loses something. Names and modes are cut and then judged like any other text, which is why
    // most of these rows end in the ordinary refusal for an unknown word.
    const Case cases[] = {
        {R"({"cmd":"save_state","path":")" + long_path + "\"}", "save_state: path"},
        {R"({"cmd":"load_state","path":")" + long_path + "\"}", "load_state: path"},
        {R"({"cmd":"ring_dump","path":")" + long_path + "\"}", "ring_dump: path [first, last]"},
        {R"({"cmd":"screenshot","path":")" + long_path + "\"}", "screenshot: path"},
        {R"({"cmd":"key","name":")" + long_name + "\"}", kKeyError},
        {R"({"cmd":"action","name":")" + long_name + "\"}", kActionError},
        // The trailing text lies past the 127 characters read.
        {R"({"cmd":"cheat","text":"UNHOLD ALL)" + std::string(200, ' ') + "junk\"}", ""},
        {R"({"cmd":"pad","buttons":")" + std::string(130, 'a') + "\"}", "pad: unknown button names"},
        {R"({"cmd":"mod_feature","package":")" + std::string(96, 'm') + R"(","feature":"f","enabled":true})", ""},
        {R"({"cmd":"video","mode":")" + std::string(16, 'x') + "\"}", "video: mode is stock, 16:9, 21:9, 32:9 or fit"},
    };
    // The label is shortened to 40 characters, since some of these requests are over a thousand
    // long.
    for (const Case& k : cases) EXPECT_EQ(refusal(k.line), k.error) << k.line.substr(0, 40);
    EXPECT_FALSE(std::filesystem::exists(s.file("nam"))) << "a cut path was written";
    EXPECT_EQ(stub.sets, 1);
    EXPECT_EQ(stub.package, std::string(95, 'm'));
    EXPECT_EQ(present_mode(), PRESENT_STOCK);
}

TEST_F(ControlCommands, MenuVideoWindowSizeAndDiskLoading) {
    // Neither a menu nor a disk program is set up by the fixture, so both commands have to say so
    // instead of doing nothing.
    EXPECT_EQ(refusal(R"({"cmd":"menu","open":true})"), "menu: this window has no runtime menu");
    EXPECT_EQ(refusal(R"({"cmd":"disk"})"), "disk: not a disk program");

    // The reply gives the mode's own spelling, "16:9", not the one that was sent.
    json r = ask(R"({"cmd":"video","mode":"16X9"})");
    EXPECT_EQ(r["mode"], "16:9");
    EXPECT_EQ(present_mode(), PRESENT_16_9);
    // An unknown mode must leave the one in force alone, hence the check before and after.
    EXPECT_EQ(refusal(R"({"cmd":"video","mode":"WIDE"})"), "video: mode is stock, 16:9, 21:9, 32:9 or fit");
    EXPECT_EQ(present_mode(), PRESENT_16_9);
    struct Mode {
        const char* text;
        int mode;
    };
    // Letter case does not matter, and '-', '_' and 'x' are taken for the colon. Several words
    // lead to one mode: "Adaptive" and "AUTO" to fit, "4x3" and "OFF" to stock. The last row
    // leaves stock in force, which the query after the loop relies on.
    const Mode modes[] = {{"21-9", PRESENT_21_9}, {"32_9", PRESENT_32_9}, {"Adaptive", PRESENT_FIT},
                          {"4x3", PRESENT_STOCK}, {"AUTO", PRESENT_FIT},  {"OFF", PRESENT_STOCK}};
    for (const Mode& m : modes) {
        r = ask(std::string(R"({"cmd":"video","mode":")") + m.text + "\"}");
        EXPECT_EQ(r["ok"], true) << m.text;
        EXPECT_EQ(present_mode(), m.mode) << m.text;
    }
    // Without a mode the command changes nothing and reports what is in force.
    r = ask(R"({"cmd":"video"})");
    EXPECT_EQ(r["mode"], "stock");
    EXPECT_EQ(r["width"], present_width());
    EXPECT_EQ(r["compositor"], false);

    struct Hle {
        const char* line;
        // Both settings as they must stand after the row, with 1 for on, 0 for off and -1 for
        // default.
        i8 auto_swap, fast_load;
        const char* error;
    };
    // The rows build on each other, starting from the -1, -1 of the fixture's reset: 1, -1 after
    // the first, then 1, 0, then -1, 0, then -1, -1. The value "maybe" is not refused but puts its
    // axis back to default, whereas an unknown axis or a missing value is an error and changes
    // neither setting.
    const Hle hle[] = {
        {R"({"cmd":"hle","axis":"auto-swap","value":"on"})", 1, -1, nullptr},
        {R"({"cmd":"hle","axis":"fast-load","value":"off"})", 1, 0, nullptr},
        {R"({"cmd":"hle","axis":"auto-swap","value":"maybe"})", -1, 0, nullptr},
        {R"({"cmd":"hle","axis":"fast-load","value":"default"})", -1, -1, nullptr},
        {R"({"cmd":"hle","axis":"turbo","value":"on"})", -1, -1, "hle: unknown axis"},
        {R"({"cmd":"hle","axis":"auto-swap"})", -1, -1,
         "hle: axis (auto-swap, fast-load, ...) and value (on, off, default)"},
    };
    for (const Hle& k : hle) {
        r = ask(k.line);
        if (k.error) {
            EXPECT_EQ(r["err"], k.error) << k.line;
        } else
            EXPECT_TRUE(r["hle"].is_string()) << k.line;
        // Both axes are compared on each row, so a request for one that disturbed the other would
        // show.
        EXPECT_EQ(runtime_settings.AutoSwap, k.auto_swap) << k.line;
        EXPECT_EQ(runtime_settings.FastLoad, k.fast_load) << k.line;
    }
}

// Request lines and the exact lines that answer them: the request id as the
// replies print it, window sizes at and past each bound, the disk-loading
// axis set and answered ok while config.ini cannot be written (said on
// stderr), and the members of the state reply in their order.
TEST_F(ControlCommands, RequestLinesAndTheirExactReplies) {
    window_rig::Scratch s;
    const std::string config = s.file("no/such/folder/config.ini");
    // The message expected on stderr contains the whole path, so the path has to fit this buffer
    // uncut. Its folders do not exist, which makes any attempt to write the file fail with ENOENT.
    std::snprintf(window_options.config, sizeof window_options.config, "%s", config.c_str());
    // Set by hand so that the frame number in the ping replies is known.
    game_window.frame = 5;
    struct Case {
        const char* line;
        const char* reply;
    };
    // clang-format off
    const Case cases[] = {
        {R"({"cmd":"ping"})",                          R"({"id":0,"ok":true,"frame":5})"},
        {R"({"cmd":"ping","id":"seven"})",             R"({"id":0,"ok":true,"frame":5})"},
        {R"({"cmd":"ping","id":4294967297})",          R"({"id":1,"ok":true,"frame":5})"},
        {R"({"cmd":"ping","id":-1})",                  R"({"id":-1,"ok":true,"frame":5})"},
        {R"({"cmd":"window_size","w":64,"h":60})",     R"({"id":0,"ok":true})"},
        {R"({"cmd":"window_size","w":8192,"h":8192})", R"({"id":0,"ok":true})"},
        {R"({"cmd":"window_size","w":63,"h":60})",     R"({"id":0,"ok":false,"err":"window_size: w, h"})"},
        {R"({"cmd":"window_size","w":64,"h":59})",     R"({"id":0,"ok":false,"err":"window_size: w, h"})"},
        {R"({"cmd":"window_size","w":8193,"h":60})",   R"({"id":0,"ok":false,"err":"window_size: w, h"})"},
        {R"({"cmd":"window_size","w":64,"h":8193})",   R"({"id":0,"ok":false,"err":"window_size: w, h"})"},
        {R"({"cmd":"window_size","w":64,"id":9})",     R"({"id":9,"ok":false,"err":"window_size: w, h"})"},
        {R"({"cmd":"hle","axis":"fast-load","value":"on","id":3})", R"({"id":3,"ok":true,"hle":"HLE OFF"})"},
    };
    // clang-format on
    for (const Case& k : cases) {
        // The capture spans the request and its reply, because the command runs in this process
        // and writes its complaint while it is being served.
        testing::internal::CaptureStderr();
        // Sent raw rather than through ask(), because the reply is compared as text: member order
        // and spacing count, and parsing would lose them.
        ASSERT_TRUE(client_->send(std::string(k.line) + "\n"));
        const std::string reply = client_->reply();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(reply, k.reply) << k.line;
        // Only the hle request saves settings, so the others must leave stderr empty. The system's
        // own wording of the error is asked for, as it differs between platforms.
        const bool hle = std::strstr(k.line, "\"hle\"") != nullptr;
        EXPECT_EQ(err, hle ? "cannot write the settings file " + config + ": " + std::strerror(ENOENT) + "\n" : "")
            << k.line;
    }
    EXPECT_EQ(runtime_settings.FastLoad, 1) << "the axis is set although config.ini was not written";

    ASSERT_TRUE(load_demo());
    ASSERT_TRUE(client_->send("{\"cmd\":\"state\"}\n"));
    const std::string state = client_->reply();
    // ordered_json keeps the members in the order of the line, while plain json would sort them by
    // name. With exceptions turned off, an unreadable line gives a discarded value, which the next
    // check catches and prints.
    const nlohmann::ordered_json r = nlohmann::ordered_json::parse(state, nullptr, false);
    ASSERT_TRUE(r.is_object()) << state;
    std::vector<std::string> in_order;
    for (auto it = r.begin(); it != r.end(); ++it) in_order.push_back(it.key());
    // clang-format off
    const std::vector<std::string> expected = {
        "id", "ok", "frame", "menu_open", "fds", "side", "sides", "motor", "writing", "toast", "hle", "disk_save",
        "disk_binding", "picture", "dev_ui", "zindel_ui", "native", "vsync_requested", "vsync_active",
        "audio_synthesis", "pads", "state_panel", "state_slot", "rewind_count", "rewind_frame", "rewind_enabled"};
    // clang-format on
    EXPECT_EQ(in_order, expected) << state;
}

TEST_F(ControlCommands, FailedStateLoadKeepsTheFrameCounter) {
    ASSERT_TRUE(load_demo());
    window_rig::Scratch s;
    // A value no fresh window has, so a load that reset or replaced the counter before failing
    // would be noticed.
    game_window.frame = 123;
    const std::string missing = s.file("missing.cycstate");
    const std::string err = refusal(R"({"cmd":"load_state","path":")" + missing + "\"}");
    // The wording is left open here; it is enough that the refusal says something.
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(game_window.frame, 123);
    EXPECT_EQ(refusal(R"({"cmd":"save_state"})"), "save_state: path");
    // The target's folder does not exist, so both writers fail on opening the file and answer with
    // the same text.
    EXPECT_EQ(refusal(R"({"cmd":"ring_dump","path":")" + s.file("no/such/folder") + "\"}"), "cannot write the file");
    EXPECT_EQ(refusal(R"({"cmd":"screenshot","path":")" + s.file("no/such.png") + "\"}"), "cannot write the file");
}

TEST_F(ControlCommands, ModFeatureThroughAProvider) {
    // Asked before a provider is installed: a window without one refuses even a complete request.
    EXPECT_EQ(refusal(R"({"cmd":"mod_feature","package":"p","feature":"f","enabled":true})"),
              "mod_feature: this program has no mod catalog");
    StubMods stub;
    ZindelLauncherCModProvider mods{};
    mods.user = &stub;
    mods.set_feature_enabled = stub_set;
    mods.commit = stub_commit;
    mods.last_error = stub_error;
    game_window.host.mod_host = &mods;
    // The path that the commit is expected to pass on to the provider.
    window_set_rom_path("/games/Kestrova.nes");

    const char kArgs[] = "mod_feature: package, feature, enabled (true|false)";
    // One argument is missing in each of the first three rows. In the last, enabled is text: it
    // has to be a JSON boolean, and "yes" is not read as one. The stub's count of 0 afterwards
    // shows that none of them got as far as the provider.
    for (const char* bad : {R"({"cmd":"mod_feature","feature":"f","enabled":true})",
                            R"({"cmd":"mod_feature","package":"p","enabled":true})",
                            R"({"cmd":"mod_feature","package":"p","feature":"f"})",
                            R"({"cmd":"mod_feature","package":"p","feature":"f","enabled":"yes"})"})
        EXPECT_EQ(refusal(bad), kArgs) << bad;
    EXPECT_EQ(stub.sets, 0);

    // Read first and compared as a difference, so the test does not depend on where the count
    // starts.
    const u64 changes = mods_selection_change_count();
    // The package name holds a two-byte UTF-8 letter, which must arrive unchanged. Switching off
    // is tested because a 0 differs both from the stub's initial -1 and from a plain true.
    json r =
        ask("{\"cmd\":\"mod_feature\",\"package\":\"pk\xc3\xa9\",\"feature\":\"wide\",\"enabled\":false,\"id\":4}");
    EXPECT_EQ(r["ok"], true) << r.dump();
    EXPECT_EQ(r["id"], 4);
    EXPECT_EQ(stub.package, "pk\xc3\xa9");
    EXPECT_EQ(stub.feature, "wide");
    EXPECT_EQ(stub.enabled, 0);
    EXPECT_EQ(stub.content, "/games/Kestrova.nes") << "the commit is told the content";
    EXPECT_EQ(mods_selection_change_count(), changes + 1);

    // First the provider refuses the change itself. Its own text becomes the answer, and the
    // commit count stays at the 1 of the successful request above.
    stub.set_ok = false;
    stub.error = "no such feature: wide";
    EXPECT_EQ(refusal(R"({"cmd":"mod_feature","package":"p","feature":"wide","enabled":true})"),
              "no such feature: wide");
    EXPECT_EQ(stub.commits, 1) << "nothing is committed after a refused change";
    stub.set_ok = true;
    // Then the change is accepted but the commit fails, with no text from the provider, so the
    // command supplies its own. The selection counts as changed only after a successful commit,
    // hence the unchanged count below.
    stub.commit_ok = false;
    stub.error = nullptr;
    EXPECT_EQ(refusal(R"({"cmd":"mod_feature","package":"p","feature":"wide","enabled":true})"),
              "mod_feature: not applied");
    EXPECT_EQ(mods_selection_change_count(), changes + 1);
    window_set_rom_path("");
}

TEST_F(ControlCommands, UiScreenshotsAnswerAfterDrawing) {
    ShotWindow shots;
    ASSERT_TRUE(shots.ok()) << SDL_GetError();
    GameWindow& g = game_window;
    window_rig::Scratch s;

    // The second request replaces the first, which is never answered.
    ASSERT_TRUE(
        client_->send(R"({"cmd":"screenshot","layer":"ui","path":")" + s.file("first.png") + R"(","id":1})" + "\n"));
    ASSERT_TRUE(
        client_->send(R"({"cmd":"screenshot","layer":"ui","path":")" + s.file("second.png") + R"(","id":2})" + "\n"));
    // Requests are served in order, so a reply with id 3 as the first to arrive proves that both
    // screenshots were read and neither was answered.
    EXPECT_EQ(ask(R"({"cmd":"ping","id":3})")["id"], 3) << "answered before the window drew";

    // The picture is taken from what the renderer holds when tcp_window_drawn() is called, so the
    // colour has to be drawn before that call. Presenting it is not needed.
    SDL_SetRenderDrawColor(g.renderer, 255, 0, 0, 255);
    SDL_RenderClear(g.renderer);
    tcp_window_drawn();
    json r = json::parse(client_->reply(), nullptr, false);
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["id"], 2);
    EXPECT_EQ(r["path"], s.file("second.png"));
    EXPECT_EQ(r["size"], json::array({64, 60}));
    const window_rig::Picture p = window_rig::read_png(s.file("second.png"));
    ASSERT_TRUE(p.ok());
    // Opaque red with alpha in the top byte.
    EXPECT_EQ(p.pixels[0], 0xFFFF0000u);
    EXPECT_FALSE(window_rig::exists(s.file("first.png")));
    tcp_window_drawn();  // nothing pending: nothing sent
    // A stray reply would arrive ahead of this one and be read in its place, showing the wrong id.
    EXPECT_EQ(ask(R"({"cmd":"ping","id":4})")["id"], 4);

    // A client that leaves before the picture is drawn: the picture is still
    // written, and the next client gets no reply of a request it never made.
    ASSERT_TRUE(
        client_->send(R"({"cmd":"screenshot","layer":"ui","path":")" + s.file("gone.png") + R"(","id":5})" + "\n"));
    // Gives the server time to read the request before the client goes; closing straight after
    // sending could leave nothing pending to test.
    EXPECT_TRUE(client_->unanswered_for_polls(20));
    // The new client is built, and so connected, before the assignment destroys the old one and
    // closes its connection.
    client_ = std::make_unique<port_rig::Client>(server_.port());
    EXPECT_EQ(ask(R"({"cmd":"ping","id":6})")["id"], 6);
    // Blue this time, so the file cannot pass with the red of the earlier picture.
    SDL_SetRenderDrawColor(g.renderer, 0, 0, 255, 255);
    SDL_RenderClear(g.renderer);
    tcp_window_drawn();
    EXPECT_EQ(ask(R"({"cmd":"ping","id":7})")["id"], 7) << "the reply of the shot went to the next client";
    const window_rig::Picture gone = window_rig::read_png(s.file("gone.png"));
    ASSERT_TRUE(gone.ok()) << "the picture of a client that left was not written";
    EXPECT_EQ(gone.pixels[0], 0xFF0000FFu);
    tcp_window_drawn();  // forgotten once written
    EXPECT_EQ(ask(R"({"cmd":"ping","id":8})")["id"], 8);

    EXPECT_EQ(refusal(R"({"cmd":"screenshot","layer":"both","path":"x.png"})"),
              "screenshot: layer is picture (the game alone) or ui (what the window presents)");
}

// The largest window window_size allows, 8192 x 8192, taken whole: the PNG
// (stored, about 200 MB) has no size cap of its own.
TEST_F(ControlCommands, AUiScreenshotOfTheLargestWindowIsWritten) {
    ShotWindow shots;
    ASSERT_TRUE(shots.ok()) << SDL_GetError();
    GameWindow& g = game_window;
    window_rig::Scratch s;
    EXPECT_EQ(ask(R"({"cmd":"window_size","w":8192,"h":8192})")["ok"], true);
    SDL_PumpEvents();  // the renderer follows the window's new size
    const std::string path = s.file("large.png");
    ASSERT_TRUE(client_->send(R"({"cmd":"screenshot","layer":"ui","path":")" + path + R"(","id":1})" + "\n"));
    // The server must have taken the request before the window is drawn, or tcp_window_drawn()
    // would find nothing pending and the wait for a reply below would fail.
    EXPECT_TRUE(client_->unanswered_for_polls(1));
    SDL_SetRenderDrawColor(g.renderer, 0, 255, 0, 255);
    SDL_RenderClear(g.renderer);
    tcp_window_drawn();
    const json r = json::parse(client_->reply(), nullptr, false);
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["id"], 1);
    EXPECT_EQ(r["ok"], true) << r.dump();
    EXPECT_EQ(r["size"], json::array({8192, 8192}));
    // The header and the length of a stored PNG of that size: the whole picture is there.
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Enough for the fixed start of a PNG: 8 bytes of signature, 4 of chunk length, the type
    // "IHDR" at 12, the width at 16 and the height at 20.
    unsigned char head[24] = {};
    EXPECT_EQ(std::fread(head, 1, sizeof head, f), sizeof head);
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    EXPECT_EQ(std::memcmp(head + 12, "IHDR", 4), 0);
    // PNG stores its numbers with the high byte first: 8192 is 00 00 20 00, and 0x20 << 8 gives
    // 8192 again.
    const auto be32 = [&](int at) { return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3]; };
    EXPECT_EQ(be32(16), 8192);
    EXPECT_EQ(be32(20), 8192);
    // At three bytes a pixel the raw picture alone takes 201,326,592 bytes. Stored data is not
    // compressed, so a complete file must be larger than that even though the picture is one plain
    // colour.
    EXPECT_GT(size, 8192L * 8192L * 3L) << "not the whole picture";
    std::remove(path.c_str());
}

TEST_F(ControlCommands, StateReportsTheToastShown) {
    ASSERT_TRUE(load_demo());
    GameWindow& g = game_window;
    json r = ask(R"({"cmd":"state"})");
    // Without a toast the member is still there, with empty texts, so a reader of the reply need
    // not test for it.
    EXPECT_EQ(r["toast"], json::parse(R"({"visible":false,"title":"","body":""})"));
    EXPECT_EQ(r["menu_open"], false);
    EXPECT_EQ(r["picture"], json::array({256, 240}));
    EXPECT_EQ(r["pads"], json::array());
    // A cartridge's status line shows the window's toast.
    window_toast("STATE NOT LOADED", "no \"such\" file");
    g.toast_expiry = ~u64{0};  // still shown however late a busy machine answers
    // Set by hand because this test does not call window_show_notices(), as the disk test does.
    g.status_visible = 1;
    r = ask(R"({"cmd":"state"})");
    EXPECT_EQ(r["toast"], json::parse(R"({"visible":true,"title":"STATE NOT LOADED","body":"no \"such\" file"})"));
}

// The state reply ends with the state browser's members: which panel is open,
// the selected slot, the rewind history and whether rewind is on.
TEST_F(ControlCommands, StateEndsWithTheStateBrowsersMembers) {
    ASSERT_TRUE(load_demo());
    struct Case {
        const char* name;
        i32 panel;
        int rewind;
        // Counted from 0 here, while the reply counts from 1: slot 4 is reported as 5 and slot 11
        // as 12.
        i32 slot;
        const char* shown;
    };
    // Panel and rewind are varied independently: the rewind panel can be open while rewind is off,
    // and the two members must not be derived from each other.
    const Case cases[] = {
        {"closed, rewind off", STATE_PANEL_CLOSED, 0, 0, "closed"},
        {"browser, rewind on", STATE_PANEL_BROWSER, 1, 4, "states"},
        {"rewind panel, rewind on", STATE_PANEL_REWIND, 1, 11, "rewind"},
        {"rewind panel, rewind off", STATE_PANEL_REWIND, 0, 0, "rewind"},
        {"closed, rewind on", STATE_PANEL_CLOSED, 1, 2, "closed"},
    };
    for (const Case& c : cases) {
        // Only the first argument differs between rows. No frame is run after this, so the history
        // stays empty and the reply has to give a count of 0 and frame -1 even with rewind on.
        rewind_configure(c.rewind, 100, 4);
        state_panel.panel = c.panel;
        state_panel.selected_slot = c.slot;
        ASSERT_TRUE(client_->send(R"({"cmd":"state","id":9})"
                                  "\n"));
        const std::string line = client_->reply();
        const json r = json::parse(line, nullptr, false);
        ASSERT_TRUE(r.is_object()) << c.name << ": " << line;
        EXPECT_EQ(r["ok"], true) << c.name;
        EXPECT_EQ(r["state_panel"], c.shown) << c.name;
        EXPECT_EQ(r["state_slot"], c.slot + 1) << c.name;
        EXPECT_EQ(r["rewind_count"], 0) << c.name;
        EXPECT_EQ(r["rewind_frame"], -1) << c.name;
        EXPECT_EQ(r["rewind_enabled"], c.rewind != 0) << c.name;
        // The fragment comes last, after the controllers.
        const std::string tail = std::string(",\"rewind_enabled\":") + (c.rewind ? "true}" : "false}");
        // Checked first because the subtraction below is unsigned and would wrap on a line shorter
        // than the tail.
        ASSERT_GE(line.size(), tail.size());
        EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << c.name;
        // If "pads" were missing, find would give npos, which is not less than any position, and
        // the check would fail. That "state_panel" is present was already shown by its value
        // above.
        EXPECT_LT(line.find("\"pads\":["), line.find("\"state_panel\":")) << c.name;
    }
    // The panel, the slot and the rewind settings are globals that outlive the test, so they are
    // put back to closed, the first slot and rewind on.
    state_panel.panel = STATE_PANEL_CLOSED;
    state_panel.selected_slot = 0;
    rewind_configure(1, 100, 4);
}

// The drive through the disk command on a disk program, each step seen in the
// state reply; and the swap assistant's notice taking the status line's place
// of the toast while it has something to say.
TEST_F(ControlCommands, DiskCommandsOnADiskProgram) {
    ASSERT_TRUE(load_two_sided_disk());
    GameWindow& g = game_window;
    // Set by hand, since the loader above prepares the machine and not the window.
    g.is_disk = 1;
    window_toast("STATE SAVED", "slot 1");
    g.toast_expiry = ~u64{0};  // still shown however late a busy machine answers
    // Lets the window choose what its status line shows at this moment. The assistant has nothing
    // to say yet, so the toast must win.
    window_show_notices(SDL_GetTicks64());
    json r = ask(R"({"cmd":"state"})");
    EXPECT_EQ(r["fds"], true);
    EXPECT_EQ(r["sides"], 2);
    EXPECT_EQ(r["toast"]["visible"], true);
    EXPECT_EQ(r["toast"]["title"], "STATE SAVED") << r.dump();

    const char kRefused[] = "disk: refused (see the drive state)";
    struct Step {
        const char* line;
        const char* error;  // null: accepted
        // Sides count from 0, and -1 means that the drive is empty.
        int side;           // in the drive afterwards; -2 not checked
    };
    // The steps depend on their order. The first eject empties the drive, so the second is
    // refused, and an insert that names no side is refused as well. Side 1 is the second side;
    // side 5 does not exist on this disk and leaves side 1 in place. An action word too long for
    // its buffer is refused like an unknown one. The bare request at the end is the press that the
    // notice below depends on.
    const Step steps[] = {
        {R"({"cmd":"disk","do":"eject"})", nullptr, -1},
        {R"({"cmd":"disk","do":"eject"})", kRefused, -1},
        {R"({"cmd":"disk","do":"insert"})", kRefused, -1},
        {R"({"cmd":"disk","do":"insert","side":1})", nullptr, 1},
        {R"({"cmd":"disk","do":"insert","side":5})", kRefused, 1},
        {R"({"cmd":"disk","do":"choose"})", kRefused, 1},
        {R"({"cmd":"disk","do":"flip"})", "disk: do is press, choose, eject or insert", 1},
        {R"({"cmd":"disk","do":")"
         "pressing-the-button-for-a-long-time\"}",
         "disk: do is press, choose, eject or insert", 1},
        {R"({"cmd":"disk"})", nullptr, -2},
    };
    for (const Step& s : steps) {
        r = ask(s.line);
        if (s.error) {
            EXPECT_EQ(r["err"], s.error) << s.line;
        } else {
            EXPECT_EQ(r["ok"], true) << s.line << r.dump();
        }
        if (s.side != -2) {
            // Asked after refused steps too, which shows that a refusal leaves the drive as it
            // was.
            EXPECT_EQ(ask(R"({"cmd":"state"})")["side"], s.side) << s.line;
        }
    }

    // After the press the assistant has its say: the notice replaces the toast.
    window_toast("STATE SAVED", "slot 1");
    g.toast_expiry = ~u64{0};  // still shown however late a busy machine answers
    window_show_notices(SDL_GetTicks64());
    r = ask(R"({"cmd":"state"})");
    EXPECT_EQ(r["toast"]["visible"], true);
    EXPECT_NE(r["toast"]["title"], "STATE SAVED") << r.dump();
    EXPECT_EQ(r["toast"]["title"], std::string(g.status_title));
    // Without this the comparison above would also hold for two empty titles.
    EXPECT_NE(std::string(g.status_title), "");
    g.is_disk = 0;
}
