// The launcher bridge: settings to the launcher and back (with clamps) and on
// through config.ini, the game description it builds for a cartridge and for a
// disk program, its result mapping, and each branch of the BIOS check with the
// synthetic disk BIOS.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "disk/fds.h"
#include "tests/window/startup_rig.h"
#include "window/launcher_bridge.h"

namespace {

using startup_rig::ScratchDir;

// Tests of the layer between the game's settings and the launcher, run against a fake launcher
// that records each call and plays back a scripted answer. Settings are converted to the
// launcher's form, edited and converted back, in some tests by way of config.ini. Other tests
// start the launcher through the fixture and inspect the game description it received, or the
// result and content path that came back. The BIOS check is called directly with sources, a
// candidate file and a content file. The list names the shortcuts offered for a cartridge: it
// leaves out 0, the disk one, so launcher slot i holds shortcut i + 1.
const int kCartList[] = {1, 2, 3, 4, 5, 6};

// Gives each test default settings and a config path inside its own scratch folder.
class LauncherBridge : public ::testing::Test {
protected:
    // The fake launcher's record and script are shared between tests, so both are cleared here;
    // otherwise call counts and scripted answers would leak from one test into the next.
    void SetUp() override {
        fake_launcher::reset();
        runtime_settings_reset(&settings_);
        config_ = dir_.file("config.ini");
    }
    // Starts the launcher with the fixture's settings and config path. The content pointer is
    // passed by address because a file picked in the launcher replaces it.
    int run(const char** content, bool disk, const FdsBiosSources* bios = nullptr) {
        return run_launcher_from_game(&settings_, config_.c_str(), nullptr, content, disk, bios, nullptr);
    }
    ScratchDir dir_;
    RuntimeSettings settings_;
    std::string config_;
};

// Checks the forward conversion from defaults. On and off settings change form on the way: the
// launcher writes off as 2 for vsync and as -1 for the zapper options.
TEST_F(LauncherBridge, SettingsGoForward) {
    RuntimeSettings s;
    runtime_settings_reset(&s);
    s.ZapperCrosshair = 0;
    // Player 1's two game buttons follow the listed shortcuts, so with six of those Game L lands
    // in slot 6 and Game R in slot 7.
    s.Bindings.game_buttons[0][1] = {SDL_SCANCODE_Q, 9};
    LauncherSettings l{};
    launcher_settings_from_runtime(&s, &l, kCartList, 6);
    EXPECT_EQ(l.window_scale, 3);
    EXPECT_EQ(l.vsync, 2);
    EXPECT_EQ(l.zapper_mouse_setting, 1);
    EXPECT_EQ(l.zapper_crosshair_setting, -1);
    EXPECT_EQ(l.input_source[0], 1);
    EXPECT_EQ(l.input_source[1], 2);
    EXPECT_EQ(l.deadzone[1], 30);
    // Slots: up, down, left, right, A, B, Start, Select.
    const int keys[8] = {SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT,   SDL_SCANCODE_RIGHT,
                         SDL_SCANCODE_Z,  SDL_SCANCODE_X,    SDL_SCANCODE_RETURN, SDL_SCANCODE_BACKSLASH};
    // The launcher orders buttons differently from the game's own binding table: A is slot 4 here
    // but index 0 there. A mix-up would silently swap the player's controls.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(l.key_bindings[0][i], keys[i]) << i;
    EXPECT_EQ(l.pad_bindings[1][4], SDL_CONTROLLER_BUTTON_A + 1);
    EXPECT_EQ(l.shortcut_keys[0], SDL_SCANCODE_ESCAPE);  // the list starts with the menu
    // Slot 5 is the last of the six listed shortcuts, number 6, which is rewind.
    EXPECT_EQ(l.shortcut_keys[5], SDL_SCANCODE_F8);
    EXPECT_EQ(l.shortcut_keys[7], SDL_SCANCODE_Q);
    EXPECT_EQ(l.shortcut_pads[7], 9);
    // Converts again into the same structure, so the earlier value 2 has to be overwritten.
    s.VSync = 1;
    launcher_settings_from_runtime(&s, &l, kCartList, 6);
    EXPECT_EQ(l.vsync, 1);
}

// Values from the launcher are brought into range on the way back, so a wrong number cannot reach
// the runtime settings: a rewind depth of 600 becomes 240 and an interval of 0 becomes 1.
TEST_F(LauncherBridge, SettingsComeBackClamped) {
    // Plain function pointers are enough, since the lambdas in this table capture nothing.
    struct Case {
        void (*set)(LauncherSettings*);
        bool (*check)(const RuntimeSettings&);
    };
    // clang-format off
    const std::vector<Case> cases = {
        {[](LauncherSettings* l) { l->vsync = 3; }, [](const RuntimeSettings& s) { return s.VSync == 1; }},
        {[](LauncherSettings* l) { l->vsync = 1; }, [](const RuntimeSettings& s) { return s.VSync == 1; }},
        {[](LauncherSettings* l) { l->vsync = 2; }, [](const RuntimeSettings& s) { return s.VSync == 0; }},
        {[](LauncherSettings* l) { l->vsync = 0; }, [](const RuntimeSettings& s) { return s.VSync == 0; }},
        {[](LauncherSettings* l) { l->volume = 150; }, [](const RuntimeSettings& s) { return s.Volume == 100; }},
        {[](LauncherSettings* l) { l->volume = -5; }, [](const RuntimeSettings& s) { return s.Volume == 0; }},
        {[](LauncherSettings* l) { l->rewind_depth = 600; }, [](const RuntimeSettings& s) { return s.RewindDepth == 240; }},
        {[](LauncherSettings* l) { l->rewind_interval = 0; }, [](const RuntimeSettings& s) { return s.RewindInterval == 1; }},
        {[](LauncherSettings* l) { l->window_scale = 0; l->fullscreen = 9; },
         [](const RuntimeSettings& s) { return s.WindowScale == 1 && s.Fullscreen == 2; }},
        {[](LauncherSettings* l) { l->zapper_mouse_setting = -1; l->zapper_crosshair_setting = 0; },
         [](const RuntimeSettings& s) { return s.ZapperMouse == 0 && s.ZapperCrosshair == 1; }},
        {[](LauncherSettings* l) { l->input_source[1] = 7; l->deadzone[0] = -3; l->integer_scaling = 5; },
         [](const RuntimeSettings& s) {
             // An unknown source becomes 2, a negative deadzone 0, and an on/off value above 1
             // becomes 1.
             return s.Bindings.source[1] == 2 && s.Bindings.deadzone[0] == 0 && s.IntegerScale == 1;
         }},
        {[](LauncherSettings* l) { l->key_bindings[1][7] = SDL_SCANCODE_K; l->shortcut_pads[0] = 3; l->shortcut_keys[6] = 20; },
         [](const RuntimeSettings& s) {
             // Slot 7 is Select, which the game keeps at index 2. Shortcut slot 0 writes shortcut
             // 1, and slot 6 is past the list, so it writes player 1's Game L. Shortcut 0 is not
             // in the cartridge list and must keep its default, the left shoulder.
             return s.Bindings.buttons[1][2].key == SDL_SCANCODE_K && s.Bindings.shortcuts[1].pad == 3 &&
                    s.Bindings.game_buttons[0][0].key == 20 && s.Bindings.shortcuts[0].pad == SDL_CONTROLLER_BUTTON_LEFTSHOULDER + 1;
         }},
        // Texts: control bytes or a text without its end keep the old value.
        {[](LauncherSettings* l) { std::strcpy(l->player_name, "Rae"); std::strcpy(l->bios_path, "/b/disksys.rom"); },
         [](const RuntimeSettings& s) { return std::string(s.PlayerName) == "Rae" && std::string(s.Bios) == "/b/disksys.rom"; }},
        {[](LauncherSettings* l) { std::strcpy(l->player_name, "a\nb"); std::memset(l->hd_pack_dir, 'h', sizeof l->hd_pack_dir); },
         [](const RuntimeSettings& s) { return std::string(s.PlayerName) == "old" && std::string(s.HdPackDir) == "/hd"; }},
    };
    // clang-format on
    for (size_t i = 0; i < cases.size(); ++i) {
        RuntimeSettings s;
        runtime_settings_reset(&s);
        // Known earlier texts, so that a refused one can be seen to leave them in place.
        std::strcpy(s.PlayerName, "old");
        std::strcpy(s.HdPackDir, "/hd");
        LauncherSettings l{};
        // Filled from the current settings first, so that each case differs from a valid state in
        // just the fields it edits.
        launcher_settings_from_runtime(&s, &l, kCartList, 6);
        cases[i].set(&l);
        runtime_settings_from_launcher(&l, &s, kCartList, 6);
        EXPECT_TRUE(cases[i].check(s)) << "case " << i;
    }
}

// A value the player sets in the launcher is the line config.ini gets, and the
// launcher finds it there the next time, for each setting held in another
// form or as text.
TEST_F(LauncherBridge, LauncherValuesReachConfigIniAndBack) {
    // A long path, which has to come through the conversion and the file without being cut short.
    const std::string bios(511, 'b');
    const std::string guid = "03000000de280000ff11000001000000";
    // set plays the part of the player's edit, line is the text expected in the file, and back
    // checks what the launcher would show at the next start.
    struct Case {
        const char* name;
        std::function<void(LauncherSettings*)> set;
        std::string line;
        std::function<bool(const LauncherSettings&)> back;
    };
    // Some values return in another form than they left: vsync 3 is stored as 1 and comes back as
    // 1, and crosshair 0 is stored as 1. The 39 characters written by memset get their terminator
    // from the zeroed structure. The device cases also check that the other player's entry stays
    // empty.
    const std::vector<Case> cases = {
        {"vsync adaptive", [](LauncherSettings* l) { l->vsync = 3; }, "VSync = 1\n",
         [](const LauncherSettings& l) { return l.vsync == 1; }},
        {"vsync off", [](LauncherSettings* l) { l->vsync = 2; }, "VSync = 0\n",
         [](const LauncherSettings& l) { return l.vsync == 2; }},
        {"zapper mouse off", [](LauncherSettings* l) { l->zapper_mouse_setting = -1; }, "Mouse = 0\n",
         [](const LauncherSettings& l) { return l.zapper_mouse_setting == -1; }},
        {"zapper crosshair 0", [](LauncherSettings* l) { l->zapper_crosshair_setting = 0; }, "Crosshair = 1\n",
         [](const LauncherSettings& l) { return l.zapper_crosshair_setting == 1; }},
        {"player name", [](LauncherSettings* l) { std::strcpy(l->player_name, "Ana María"); },
         "PlayerName = Ana María\n",
         [](const LauncherSettings& l) { return std::string(l.player_name) == "Ana María"; }},
        {"hd pack folder", [](LauncherSettings* l) { std::strcpy(l->hd_pack_dir, "/packs/hd two"); },
         "HdPackDir = /packs/hd two\n",
         [](const LauncherSettings& l) { return std::string(l.hd_pack_dir) == "/packs/hd two"; }},
        {"bios", [&](LauncherSettings* l) { std::strcpy(l->bios_path, bios.c_str()); }, "Bios = " + bios + "\n",
         [&](const LauncherSettings& l) { return l.bios_path == bios; }},
        {"player 2 device", [&](LauncherSettings* l) { std::strcpy(l->pad_guid[1], guid.c_str()); },
         "Player2Device = " + guid + "\n",
         [&](const LauncherSettings& l) { return l.pad_guid[1] == guid && l.pad_guid[0][0] == 0; }},
        {"player 1 device", [](LauncherSettings* l) { std::memset(l->pad_guid[0], 'g', 39); },
         "Player1Device = " + std::string(39, 'g') + "\n",
         [](const LauncherSettings& l) { return l.pad_guid[0] == std::string(39, 'g') && l.pad_guid[1][0] == 0; }},
        {"player 1 source", [](LauncherSettings* l) { l->input_source[0] = 2; }, "Player1Source = 2\n",
         [](const LauncherSettings& l) { return l.input_source[0] == 2 && l.input_source[1] == 2; }},
        {"player 2 deadzone", [](LauncherSettings* l) { l->deadzone[1] = 55; }, "Player2Deadzone = 55\n",
         [](const LauncherSettings& l) { return l.deadzone[1] == 55 && l.deadzone[0] == 30; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuntimeSettings s;
        runtime_settings_reset(&s);
        LauncherSettings l{};
        launcher_settings_from_runtime(&s, &l, kCartList, 6);
        c.set(&l);
        runtime_settings_from_launcher(&l, &s, kCartList, 6);
        // An assertion that stops the test, because the reads below mean nothing without the file.
        ASSERT_TRUE(config_ini_write(&s, config_.c_str(), nullptr));
        const std::string text = startup_rig::read_text(config_);
        // The leading newline ties the match to the start of a line, so a key that merely ends in
        // the same word, or a value with text after it, does not count.
        EXPECT_NE(text.find("\n" + c.line), std::string::npos) << text;
        // Read into fresh defaults, so a changed value can only have come from the file.
        RuntimeSettings back;
        runtime_settings_reset(&back);
        ASSERT_TRUE(config_ini_read(&back, config_.c_str(), stderr, nullptr));
        LauncherSettings again{};
        launcher_settings_from_runtime(&back, &again, kCartList, 6);
        EXPECT_TRUE(c.back(again));
        // The next case then begins without a config file and cannot find a line left by this one.
        std::remove(config_.c_str());
    }
}

// Checks the description for a cartridge: texts, the options offered, the shortcut table and the
// BIOS hook.
TEST_F(LauncherBridge, DescribesACartridge) {
    // Two dots in the name: only the last extension is removed for the title, which leaves "My
    // Game.v2".
    const std::string cart = dir_.file("My Game.v2.nes");
    startup_rig::write_text(cart, "NES\x1a");
    const char* content = cart.c_str();
    EXPECT_EQ(run(&content, false), 0);
    ASSERT_EQ(fake_launcher::calls().size(), 1u);
    const fake_launcher::Call& c = fake_launcher::calls()[0];
    const ZindelLauncherCGameDesc& d = c.desc;
    EXPECT_STREQ(d.title, "My Game.v2");
    EXPECT_EQ(c.title, "My Game.v2 - Launcher");
    EXPECT_EQ(d.subtitle, nullptr);
    EXPECT_EQ(d.expected_sha256_count, 0);
    EXPECT_EQ(d.max_players, 1);
    EXPECT_STREQ(d.system_name, "NINTENDO ENTERTAINMENT SYSTEM");
    EXPECT_STREQ(d.console_id, "nes");
    EXPECT_STREQ(d.config_path, config_.c_str());
    EXPECT_STREQ(d.content_noun, "ROM");
    // The file that remembers the chosen content sits in the same folder as config.ini.
    EXPECT_STREQ(d.selection_file, (dir_.path() + "/rom.cfg").c_str());
    EXPECT_EQ(d.bios_required, 1);
    EXPECT_EQ(d.integer_scale_option, 1);
    EXPECT_EQ(d.rewind_option, 1);
    EXPECT_EQ(d.vsync_option, 1);
    EXPECT_EQ(d.bindings_in_settings, 1);
    // Joined with OR, so a single nonzero option is enough to fail the check.
    EXPECT_EQ(d.renderer_option | d.internal_resolution_option | d.hd_textures_option | d.fixed_widescreen_option, 0);
    EXPECT_EQ(d.mod_provider, nullptr);
    EXPECT_EQ(d.content_pattern_count, 0);
    // Six listed shortcuts plus Game L and Game R of player 1.
    ASSERT_EQ(d.shortcut_count, 8);
    // The labels travel through an untyped pointer, so this cast has to match the array type that
    // the bridge stores there. Labels, default keys and default pads share the same slot index.
    const char* const* labels = static_cast<const char* const*>(d.shortcut_aux);
    EXPECT_STREQ(labels[0], "Menu");
    EXPECT_STREQ(labels[5], "Rewind");
    EXPECT_STREQ(labels[6], "Player 1: Game L");
    EXPECT_STREQ(labels[7], "Player 1: Game R");
    EXPECT_EQ(d.default_shortcut_keys[0], SDL_SCANCODE_ESCAPE);
    // Slot 1 is fast forward, whose default is the right trigger's positive half, code 111.
    EXPECT_EQ(d.default_shortcut_pads[1], 100 + SDL_CONTROLLER_AXIS_TRIGGERRIGHT * 2 + 1);
    EXPECT_STREQ(d.bios_label, "FDS BIOS");
    ASSERT_EQ(d.bios_pattern_count, 3);
    EXPECT_STREQ(d.bios_patterns[2], "*.*");
    EXPECT_STREQ(d.bios_filter_label, "Famicom Disk System BIOS");
    EXPECT_EQ(d.verify_bios_ex, &launch_bios_check);
    // The check needs a cookie even when the caller passes no BIOS sources, as here; a null one
    // would make it report failure.
    ASSERT_NE(d.verify_bios_cookie, nullptr);
    EXPECT_EQ(static_cast<const FdsBiosSources*>(d.verify_bios_cookie)->config_path, nullptr);
    ASSERT_NE(d.default_settings, nullptr);
    EXPECT_EQ(d.default_settings->volume, 100);
    // The launcher is handed the player's current settings along with the defaults in the
    // description.
    EXPECT_EQ(c.settings.window_scale, 3);
}

// The title names the content file only where one stands at its name: for one
// that is not there the launcher shows the cartridge it remembers, or none.
TEST_F(LauncherBridge, TitleNamesOnlyAContentFileThatIsThere) {
    startup_rig::write_text(dir_.file("Here.nes"), "NES\x1a");
    struct Case {
        std::string content;
        const char* title;
    };
    // One missing file in a folder that exists and one in a folder that does not; both fall back
    // to the system name, and the launcher still runs and returns 0.
    const std::vector<Case> cases = {
        {dir_.file("Here.nes"), "Here"},
        {dir_.file("Gone.nes"), "NES"},
        {dir_.file("no folder/Gone.nes"), "NES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        // Clears the previous case's call so that the count below is 1 again.
        fake_launcher::reset();
        const char* content = c.content.c_str();
        EXPECT_EQ(run(&content, false), 0);
        ASSERT_EQ(fake_launcher::calls().size(), 1u);
        EXPECT_STREQ(fake_launcher::calls()[0].desc.title, c.title);
        EXPECT_EQ(fake_launcher::calls()[0].title, std::string(c.title) + " - Launcher");
    }
}

// The disk variant differs in system name, content noun, file patterns and shortcut list, and it
// passes the BIOS sources of this run on to the check.
TEST_F(LauncherBridge, DescribesADiskProgram) {
    config_ = "config.ini";  // no folder: the remembered-content file stands alone
    // Each source gets its own value, so the assertions at the end can tell which ones were passed
    // on.
    FdsBiosSources bios = {"/bios/cli.rom", "/from/config.rom", nullptr, 0x12345678};
    // A null content path is allowed: the launcher receives an empty text and the title falls back
    // to NES.
    const char* content = nullptr;
    EXPECT_EQ(run(&content, true, &bios), 0);
    ASSERT_EQ(fake_launcher::calls().size(), 1u);
    const ZindelLauncherCGameDesc& d = fake_launcher::calls()[0].desc;
    EXPECT_STREQ(d.title, "NES");
    EXPECT_EQ(fake_launcher::calls()[0].content, "");
    EXPECT_STREQ(d.system_name, "FAMICOM DISK SYSTEM");
    EXPECT_STREQ(d.content_noun, "Disk");
    EXPECT_STREQ(d.selection_file, "rom.cfg");
    ASSERT_EQ(d.content_pattern_count, 2);
    EXPECT_STREQ(d.content_patterns[1], "*.qd");
    EXPECT_STREQ(d.content_filter_label, "Famicom Disk System image (.fds, .qd)");
    // Seven shortcuts, now starting with the disk one, plus the two game buttons. Each label
    // therefore sits one slot later than for a cartridge: Game L is 7 instead of 6.
    ASSERT_EQ(d.shortcut_count, 9);
    const char* const* labels = static_cast<const char* const*>(d.shortcut_aux);
    EXPECT_STREQ(labels[0], "Disk (show / swap side)");
    EXPECT_STREQ(labels[7], "Player 1: Game L");
    EXPECT_EQ(d.default_shortcut_keys[0], SDL_SCANCODE_D);
    const FdsBiosSources* cookie = static_cast<const FdsBiosSources*>(d.verify_bios_cookie);
    EXPECT_STREQ(cookie->cli_path, "/bios/cli.rom");
    // The path from the config file is not handed on; the check receives the launcher's current
    // choice as its own argument.
    EXPECT_EQ(cookie->config_path, nullptr);
    EXPECT_EQ(cookie->expected_crc_override, 0x12345678u);
}

TEST_F(LauncherBridge, ResultsAndContent) {
    // result and out are what the fake launcher returns, and fill makes it fill the content buffer
    // without a terminator. The last two fields are the bridge's return value and the content path
    // afterwards.
    struct Case {
        int result;
        const char* out;
        bool fill;
        int expect;
        const char* content_after;
    };
    // Only result 0 may change the content path, and an empty answer keeps the old one. Result 1
    // is passed through, and the other values tried, 2, 3 and 4, come back as 2.
    const std::vector<Case> cases = {
        {0, "", false, 0, "/a.nes"},
        {0, "/picked.nes", false, 0, "/picked.nes"},
        {1, "/picked.nes", false, 1, "/a.nes"},
        {2, "", false, 2, "/a.nes"},
        {3, "/picked.nes", false, 2, "/a.nes"},
        {4, "", false, 2, "/a.nes"},
        {0, "", true, 2, "/a.nes"},  // a content path without its end is refused
    };
    for (const Case& c : cases) {
        fake_launcher::reset();
        fake_launcher::script().result = c.result;
        fake_launcher::script().content_out = c.out;
        fake_launcher::script().fill_content_out = c.fill;
        // An edit made in the launcher has to survive whatever the result is, so the volume is
        // checked for each case, including the refused path.
        fake_launcher::script().edit = [](LauncherSettings* l) { l->volume = 7; };
        runtime_settings_reset(&settings_);
        const char* content = "/a.nes";
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(&content, false), c.expect) << c.result;
        std::string err = testing::internal::GetCapturedStderr();
        // Read after the run has returned, so a picked path must live in storage that outlasts the
        // call.
        EXPECT_STREQ(content, c.content_after) << c.result;
        EXPECT_EQ(settings_.Volume, 7) << c.result;
        // Only the unterminated path may print a message; the other results stay silent.
        EXPECT_EQ(err.empty(), !c.fill) << err;
    }
}

// The console id has to match as a whole, without regard to case, and null counts as no match. A
// digest must be exactly 64 hex digits in either case.
TEST_F(LauncherBridge, ConsoleIdAndDigestText) {
    EXPECT_TRUE(console_id_is_nes("nes"));
    EXPECT_TRUE(console_id_is_nes("NeS"));
    EXPECT_FALSE(console_id_is_nes("snes"));
    EXPECT_FALSE(console_id_is_nes(""));
    EXPECT_FALSE(console_id_is_nes(nullptr));
    u8 d[32] = {};
    std::string hex = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";
    ASSERT_TRUE(sha256_from_hex(hex.c_str(), d));
    EXPECT_EQ(d[1], 0x11);
    EXPECT_EQ(d[31], 0xFF);
    // Spoils a digit of byte 5. Bytes 0 to 4 are still readable, so byte 1 staying 0 shows that
    // nothing is written unless the entire text is valid.
    hex[10] = 'g';
    d[1] = 0;
    EXPECT_FALSE(sha256_from_hex(hex.c_str(), d));
    EXPECT_EQ(d[1], 0);
    EXPECT_FALSE(sha256_from_hex("00", d));
}

// The return value says whether the check could run at all, while the usable field carries the
// verdict. A bad BIOS therefore returns 1 with usable 0.
TEST_F(LauncherBridge, BiosCheckBranches) {
    ScratchDir dir;
    const std::string good = KESTROVA_DISK_BIOS;
    const std::string bad = dir.file("bad.rom");
    // 8192 bytes is the size of a Famicom Disk System BIOS, so this file has to be refused for its
    // contents and not for its length.
    startup_rig::write_text(bad, std::string(8192, 'x'));
    const std::string disk = dir.file("side.fds");
    startup_rig::write_disk_image(disk);
    const std::string cart = dir.file("game.nes");
    startup_rig::write_cartridge(cart);
    FdsBiosCheck probe{};
    // Used just to obtain the checksum of the test BIOS, which the sources below then name as the
    // expected one.
    fds_bios_check_file(good.c_str(), 0, false, &probe);
    const u32 crc = probe.crc32;  // the synthetic BIOS is the expected one here

    ZindelLauncherCBiosStatus st;
    // A nonzero pattern shows that the status is written even when the call fails for lack of a
    // cookie.
    std::memset(&st, 0x5A, sizeof st);
    EXPECT_EQ(launch_bios_check(nullptr, good.c_str(), disk.c_str(), &st), 0);
    EXPECT_EQ(st.usable, 0);

    // A cartridge needs no BIOS, so an empty candidate is accepted and the status says that none
    // is required.
    FdsBiosSources cart_only = {nullptr, nullptr, nullptr, 0};
    EXPECT_EQ(launch_bios_check(&cart_only, "", cart.c_str(), &st), 1);
    EXPECT_EQ(st.usable, 1);
    EXPECT_EQ(st.not_required, 1);

    // No --fds-bios: the candidate alone decides.
    FdsBiosSources no_cli = {nullptr, nullptr, nullptr, crc};
    EXPECT_EQ(launch_bios_check(&no_cli, good.c_str(), disk.c_str(), &st), 1);
    EXPECT_EQ(st.usable, 1) << st.message;
    EXPECT_EQ(st.not_required, 0);
    EXPECT_EQ(launch_bios_check(&no_cli, bad.c_str(), disk.c_str(), &st), 1);
    EXPECT_EQ(st.usable, 0);
    // A refusal has to come with a text the launcher can show.
    EXPECT_NE(st.message[0], 0);

    // With --fds-bios: a bad candidate reports itself; a good one or none
    // reports the --fds-bios file of this run.
    FdsBiosSources cli = {good.c_str(), nullptr, nullptr, crc};
    EXPECT_EQ(launch_bios_check(&cli, bad.c_str(), disk.c_str(), &st), 1);
    EXPECT_EQ(st.usable, 0);
    // The remark about this run belongs to the command-line file; on a refused candidate it would
    // point the player to the wrong file.
    EXPECT_EQ(std::string(st.message).find("this run"), std::string::npos) << st.message;
    // The empty candidate stands for a player who chose no BIOS. It must give the same verdict as
    // a good one, because the command-line file serves this run either way.
    for (const std::string& candidate : {good, std::string()}) {
        EXPECT_EQ(launch_bios_check(&cli, candidate.c_str(), disk.c_str(), &st), 1);
        EXPECT_EQ(st.usable, 1) << st.message;
        std::string m = st.message;
        const std::string suffix = " (--fds-bios, this run)";
        // Guards the subtraction below, which would wrap around for a message shorter than the
        // suffix, and also requires some text in front of it.
        ASSERT_GT(m.size(), suffix.size());
        EXPECT_EQ(m.substr(m.size() - suffix.size()), suffix);
    }
}

}  // namespace
