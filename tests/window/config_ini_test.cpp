// config.ini: what the reader makes of each kind of line (clamps, bad values,
// the case rules of sections and keys, the Zapper and disk words, key and
// controller names), the writer's file for the defaults, a write read back, and
// a failed write that leaves the old file alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/window/game_window_rig.h"
#include "tests/window/startup_rig.h"
#include "window/settings.h"

namespace {

using startup_rig::ScratchDir;

struct ReadOutcome {
    RuntimeSettings s;
    std::string messages;  // the path replaced by "P"
    bool read;
};

std::vector<std::string> game_keys;
bool game_key_ok = true;
bool record_game_key(void*, const char* key, const char* value) {
    game_keys.push_back(std::string(key) + "=" + value);
    return game_key_ok;
}

ReadOutcome read_text(const std::string& text, const GameConfigCallbacks* game = nullptr) {
    ScratchDir dir;
    std::string path = dir.file("config.ini");
    startup_rig::write_text(path, text);
    ReadOutcome o;
    runtime_settings_reset(&o.s);
    char* buf = nullptr;
    size_t size = 0;
    FILE* msg = open_memstream(&buf, &size);
    o.read = config_ini_read(&o.s, path.c_str(), msg, game);
    std::fclose(msg);
    o.messages.assign(buf, size);
    std::free(buf);
    for (size_t at; (at = o.messages.find(path)) != std::string::npos;) o.messages.replace(at, path.size(), "P");
    return o;
}

i32 key(const char* name) {
    i32 k = -1;
    key_parse(name, &k);
    return k;
}
BindingCode pad(const char* name) {
    BindingCode c = -1;
    pad_parse(name, &c);
    return c;
}

struct Case {
    std::string text;
    std::function<bool(const RuntimeSettings&)> holds;
    const char* messages;
};

TEST(ConfigIni, ReaderTable) {
    const std::string long_text(600, 'p');
    const std::string long_line = "WindowScale = 7" + std::string(1100, ' ') + "x";
    const std::vector<Case> cases = {
        {"[Display]\nWindowScale = 12\nFullscreen = 9\n",
         [](auto& s) { return s.WindowScale == 8 && s.Fullscreen == 2; }, ""},
        {"[Display]\nWindowScale = 0\n", [](auto& s) { return s.WindowScale == 1; }, ""},
        {"[Audio]\nVolume = -4\n", [](auto& s) { return s.Volume == 0; }, ""},
        {"[Rewind]\nDepth = 1\nInterval = 90\nEnabled = 7\n",
         [](auto& s) { return s.RewindDepth == 4 && s.RewindInterval == 60 && s.RewindEnabled == 1; }, ""},
        {"[Display]\nVSync = 1\nVSync = yes\n", [](auto& s) { return s.VSync == 1; },
         "P:3: cannot read VSync = yes (kept the default)\n"},
        {"[Display]\nWindowScale = 3x\nWindowScale = 0x3\nWindowScale =   4  \n",
         [](auto& s) { return s.WindowScale == 4; },
         "P:2: cannot read WindowScale = 3x (kept the default)\nP:3: cannot read WindowScale = 0x3 (kept the default)\n"},
        {"[Display]\nWindowScale = 99999999999999999999\n", [](auto& s) { return s.WindowScale == 8; }, ""},
        // Case rules: plain sections and keys ignore case; the binding prefixes and
        // the word Player do not.
        {"[display]\nwindowscale = 5\n[keyboard.player1]\na = Q\n[Keyboard.player1]\nb = Q\n[Keyboard.SHORTCUTS]\nmenu = Q\n",
         [](auto& s) {
             return s.WindowScale == 5 && s.Bindings.buttons[0][0].key == key("Z") &&
                    s.Bindings.buttons[0][1].key == key("X") && s.Bindings.shortcuts[SHORTCUT_MENU].key == key("Q");
         },
         ""},
        {"[Input]\nPlayer1Source = 5\nplayer2Source = 0\nPlayer2Deadzone = 150\nPlayer1Device = 0123456789012345678901234567890123456789XYZ\n",
         [](auto& s) {
             return s.Bindings.source[0] == 2 && s.Bindings.source[1] == 2 && s.Bindings.deadzone[1] == 100 &&
                    std::string(s.Bindings.device[0]) == "012345678901234567890123456789012345678";
         },
         ""},
        // Zapper: the value is judged before the key; a key read sets its bit even
        // when it holds the default.
        {"[Zapper]\nMouse = yes\nSomething = maybe\n",
         [](auto& s) { return s.ZapperMouse == 1 && s.ZapperKeysSet == 0; },
         "P:2: cannot read Mouse = yes (kept the default)\nP:3: cannot read Something = maybe (kept the default)\n"},
        {"[Zapper]\nMouse = off\nCrosshair = TRUE\n",
         [](auto& s) { return s.ZapperMouse == 0 && s.ZapperCrosshair == 1 && s.ZapperKeysSet == 3; }, ""},
        {"[Zapper]\nMouse = 1\n", [](auto& s) { return s.ZapperMouse == 1 && s.ZapperKeysSet == ZAPPER_MOUSE_SET; },
         ""},
        {"[FDS]\nAutoSwap = on\nAutoSwap =\nFastLoad = off\nFastLoad = DEFAULT\n",
         [](auto& s) { return s.AutoSwap == -1 && s.FastLoad == -1; }, ""},
        {"[FDS]\nAutoSwap = 1\nFastLoad = 0\nFastLoad = 2\n",
         [](auto& s) { return s.AutoSwap == 1 && s.FastLoad == 0; },
         "P:4: cannot read FastLoad = 2 (kept the default)\n"},
        {"[Audio]\nSynthesis = BAND-LIMITED\n", [](auto& s) { return s.Synthesis == 1; }, ""},
        {"[Audio]\nSynthesis = fancy\n", [](auto& s) { return s.Synthesis == 0; },
         "P:2: cannot read Synthesis = fancy (kept the default)\n"},
        // Key and controller names.
        {"[Keyboard.Player2]\nstart = enter\nselect = rshift\nl = esc\nr = none\n[Gamepad.Player1]\nA = A+START\n",
         [](auto& s) {
             auto& b = s.Bindings;
             return b.buttons[1][3].key == 40 && b.buttons[1][2].key == 229 && b.game_buttons[1][0].key == 41 &&
                    b.game_buttons[1][1].key == 0 && b.buttons[0][0].pad == pad("a+start");
         },
         ""},
        {"[Gamepad.Shortcuts]\nrewind = bogus\n[Keyboard.Shortcuts]\ndisk = NoSuchKey\n",
         [](auto& s) { return s.Bindings.shortcuts[SHORTCUT_REWIND].pad == pad("back+rightstick"); },
         "P:2: cannot read rewind = bogus (kept the default)\nP:4: cannot read disk = NoSuchKey (kept the default)\n"},
        // Comments, blank lines, lines without '=', keys before any section.
        {"WindowScale = 6\n; x = 1\n# y = 2\nnonsense\n\n[Nowhere]\nWindowScale = 6\n",
         [](auto& s) { return s.WindowScale == 3; }, ""},
        // Texts: control bytes are refused where they enter; paths that do not fit
        // are refused; a name that does not fit is cut.
        {"[Netplay]\nPlayerName = a\x01"
         "b\n[FDS]\nBios = x\ry\n",
         [](auto& s) { return s.PlayerName[0] == 0 && s.Bios[0] == 0; },
         "P:2: cannot read PlayerName = a\\x01b (kept the default)\nP:4: cannot read Bios = x\\x0dy (kept the "
         "default)\n"},
        {"[Netplay]\nPlayerName = " + std::string(100, 'n') + "\n",
         [](auto& s) { return std::string(s.PlayerName) == std::string(63, 'n'); }, ""},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        ReadOutcome o = read_text(cases[i].text);
        EXPECT_TRUE(o.read) << i;
        EXPECT_TRUE(cases[i].holds(o.s)) << "case " << i << ": " << cases[i].text;
        EXPECT_EQ(o.messages, cases[i].messages) << "case " << i;
    }

    // Over-long paths and lines.
    ReadOutcome paths = read_text("[FDS]\nBios = " + long_text + "\n[Display]\nHdPackDir = " + long_text + "\n");
    EXPECT_EQ(paths.s.Bios[0], 0);
    EXPECT_EQ(paths.s.HdPackDir[0], 0);
    EXPECT_NE(paths.messages.find("P:2: cannot read Bios = ppp"), std::string::npos);
    EXPECT_NE(paths.messages.find("P:4: cannot read HdPackDir = ppp"), std::string::npos);
    ReadOutcome lines = read_text("[Display]\n" + long_line + "\nFullscreen = 1\n");
    EXPECT_EQ(lines.s.WindowScale, 3);
    EXPECT_EQ(lines.s.Fullscreen, 1);
    EXPECT_EQ(lines.messages, "P:2: line longer than 1023 characters (skipped)\n");
}

TEST(ConfigIni, GameSectionGoesToTheGameModule) {
    game_keys.clear();
    game_key_ok = true;
    GameConfigCallbacks game = {nullptr, record_game_key, nullptr};
    ReadOutcome o = read_text("[game]\nviewmode = 5\nPresentRate = 120\n[Display]\nPresentRate = 7\n", &game);
    EXPECT_EQ(o.s.ViewMode, 2);
    EXPECT_EQ(game_keys, std::vector<std::string>{"PresentRate=120"});
    game_key_ok = false;
    o = read_text("[Game]\nCameraEasing = x\n", &game);
    EXPECT_EQ(o.messages, "P:2: cannot read CameraEasing = x (kept the default)\n");
}

TEST(ConfigIni, MissingFileLeavesTheRecordAndSaysSo) {
    ScratchDir dir;
    RuntimeSettings s;
    runtime_settings_reset(&s);
    s.Volume = 42;
    errno = 0;
    EXPECT_FALSE(config_ini_read(&s, dir.file("absent.ini").c_str(), stderr, nullptr));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(s.Volume, 42);
    // A folder opens but cannot be read: not a missing file.
    EXPECT_FALSE(config_ini_read(&s, dir.path().c_str(), stderr, nullptr));
    EXPECT_NE(errno, ENOENT);
}

// What a file holds reaches the terminal only with its control bytes written
// out: a value that would retitle the window, ring and clear the screen shows
// as \x1b, \x07; a C1 control (UTF-8 U+009B) and a stray byte too, while
// other UTF-8 characters stay. So does the name of a file set aside, which
// came from a link's text.
TEST(ConfigIni, MessagesShowTheFilesControlBytesWrittenOut) {
    ScratchDir dir;
    const std::string path = dir.file("config.ini");
    startup_rig::write_text(path,
                            "[Audio]\nEnabled = \x1b]0;owned\x07\x1b[2J\n[Display]\n"
                            "VSync = caf\xc3\xa9 \xc2\x9b"
                            "31m \xff\n");
    RuntimeSettings s;
    runtime_settings_reset(&s);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(config_ini_read(&s, path.c_str(), stderr, nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              path + ":2: cannot read Enabled = \\x1b]0;owned\\x07\\x1b[2J (kept the default)\n" + path +
                  ":4: cannot read VSync = caf\xc3\xa9 \\xc2\\x9b31m \\xff (kept the default)\n");

    const std::string odd = dir.file("odd\x1b[2J.ini");
    startup_rig::write_text(odd, "\x01\x02 no settings\n");
    const std::string link = dir.file("linked.ini");
    ASSERT_EQ(symlink(odd.c_str(), link.c_str()), 0);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(config_ini_write(&s, link.c_str(), nullptr));
    const std::string shown = dir.file("odd\\x1b[2J.ini");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              shown + " is not a settings file; kept it as " + shown + ".bad and wrote new settings in its place\n");
    EXPECT_EQ(startup_rig::read_text(odd + ".bad"), "\x01\x02 no settings\n");
}

TEST(ConfigIni, DefaultsFileMatchesTheReviewedFixture) {
    ScratchDir dir;
    RuntimeSettings s;
    runtime_settings_reset(&s);
    std::string path = dir.file("config.ini");
    ASSERT_TRUE(config_ini_write(&s, path.c_str(), nullptr));
    std::string fixture =
        startup_rig::read_text(std::string(KESTROVA_TESTS_DIR) + "/window/fixtures/config_defaults.ini");
    ASSERT_FALSE(fixture.empty());
    EXPECT_EQ(startup_rig::read_text(path), fixture);
}

void game_writes(void*, FILE* out) { std::fputs("PresentRate = 120\n", out); }

TEST(ConfigIni, WriteThenReadGivesTheSameRecord) {
    ScratchDir dir;
    RuntimeSettings s;
    runtime_settings_reset(&s);
    s.WindowScale = 5;
    s.Fullscreen = 2;
    s.IntegerScale = 0;
    s.LinearFilter = 1;
    s.VSync = 1;
    s.AudioEnabled = 0;
    s.Volume = 37;
    s.SkipLauncher = 1;
    s.RewindEnabled = 1;
    s.RewindDepth = 200;
    s.RewindInterval = 9;
    std::snprintf(s.PlayerName, sizeof s.PlayerName, "%s", "Ana María");
    s.ViewMode = 2;
    s.ZapperMouse = 0;
    s.ZapperCrosshair = 0;
    s.ZapperKeysSet = ZAPPER_MOUSE_SET | ZAPPER_CROSSHAIR_SET;  // the file holds both keys
    s.HdPackEnabled = 0;
    std::snprintf(s.HdPackDir, sizeof s.HdPackDir, "%s", "/packs/hd one");
    s.AutoSwap = 1;
    s.FastLoad = 0;
    std::memset(s.Bios, 'b', 511);
    InputBindings& b = s.Bindings;
    b.source[0] = 2;
    b.source[1] = 0;
    std::snprintf(b.device[1], sizeof b.device[1], "%s", "03000000de280000ff11000001000000");
    b.deadzone[0] = 0;
    b.deadzone[1] = 100;
    b.buttons[1][0] = {key("K"), pad("leftx+")};
    b.buttons[0][7] = {key("Keypad 6"), pad("a+b+y")};
    b.game_buttons[0][1] = {key("Q"), pad("lefttrigger+")};
    b.shortcuts[SHORTCUT_SCREENSHOT] = {0, pad("guide")};
    std::snprintf(s.GameProfile, sizeof s.GameProfile, "%s", "arcade");
    s.Synthesis = 1;

    std::string path = dir.file("config.ini");
    GameConfigCallbacks game = {nullptr, record_game_key, game_writes};
    ASSERT_TRUE(config_ini_write(&s, path.c_str(), &game));
    game_keys.clear();
    game_key_ok = true;
    RuntimeSettings back;
    runtime_settings_reset(&back);
    ASSERT_TRUE(config_ini_read(&back, path.c_str(), stderr, &game));
    EXPECT_EQ(std::memcmp(&s, &back, sizeof s), 0);
    EXPECT_EQ(game_keys, std::vector<std::string>{"PresentRate=120"});

    // A disk option below -1 reads back as the default.
    s.AutoSwap = -5;
    ASSERT_TRUE(config_ini_write(&s, path.c_str(), nullptr));
    ASSERT_TRUE(config_ini_read(&back, path.c_str(), stderr, nullptr));
    EXPECT_EQ(back.AutoSwap, -1);
}

TEST(ConfigIni, WriterNeverWritesAControlByte) {
    ScratchDir dir;
    RuntimeSettings s;
    runtime_settings_reset(&s);
    std::snprintf(s.PlayerName, sizeof s.PlayerName, "%s", "evil\n[Launcher]\nSkipLauncher = 1");
    std::snprintf(s.Bindings.device[0], sizeof s.Bindings.device[0], "%s", "g\r\x01uid");
    std::string path = dir.file("config.ini");
    ASSERT_TRUE(config_ini_write(&s, path.c_str(), nullptr));
    std::string text = startup_rig::read_text(path);
    for (char c : text) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
    EXPECT_NE(text.find("PlayerName = evil[Launcher]SkipLauncher = 1\n"), std::string::npos);
    EXPECT_NE(text.find("Player1Device = guid\n"), std::string::npos);
    RuntimeSettings back;
    runtime_settings_reset(&back);
    ASSERT_TRUE(config_ini_read(&back, path.c_str(), nullptr, nullptr));
    EXPECT_EQ(back.SkipLauncher, 0);
}

TEST(ConfigIni, FailedWriteLeavesTheOldFile) {
    ScratchDir dir;
    std::string path = dir.file("config.ini");
    const std::string old = "[Display]\nWindowScale = 6\n";
    startup_rig::write_text(path, old);
    // Folders where every temporary name of the writer would go.
    for (int n = 0; n < 100; ++n) {
        std::string tmp = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(n);
        ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    }
    RuntimeSettings s;
    runtime_settings_reset(&s);
    EXPECT_FALSE(config_ini_write(&s, path.c_str(), nullptr));
    EXPECT_EQ(startup_rig::read_text(path), old);
}

// The game build reads a config.ini whose last line has no line feed whole,
// and one an editor began with a byte-order mark, and writes the player's
// value back as it was, in the one section the player wrote.
TEST(ConfigIniGame, APlayersValueIsReadAndWrittenBackInItsOneSection) {
    for (const char* file : {"[Audio]\nVolume = 35", "\xEF\xBB\xBF[Audio]\nVolume = 35\n"}) {
        window_rig::Scratch s;
        std::vector<std::string> args = window_rig::window_args(s, file);
        for (const char* word : {"--exit-after", "5"}) args.push_back(word);
        const window_rig::GameRun r = window_rig::run_game(s, args);
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string written = startup_rig::read_text(s.file("config.ini"));
        EXPECT_NE(written.find("[Audio]\nVolume = 35\n"), std::string::npos) << written;
        EXPECT_EQ(written.find("[Audio]"), written.rfind("[Audio]")) << written;
        EXPECT_EQ(written.find("Volume"), written.rfind("Volume")) << written;
    }
}

}  // namespace
