// The command line: every validated option's accepted and refused values with
// their exact messages, unknown and surplus words, the content-path rule, which
// options make a run headless, the usage text with the game's options, both
// executables' answers, a content path that cannot be read, and a start
// without a display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/options.h"
#include "core/loader.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "host/game_module.h"
#include "tests/app/app_rig.h"
#include "tests/host/host_rig.h"
#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "window/window_entry.h"

namespace {

struct Parsed {
    bool ok;
    std::string message;
    RunOptions options;
};

// Parses a fresh command line; the options keep pointers into `words`.
Parsed parse(std::vector<std::string>& words) {
    game_module_reset();
    window_options_reset();
    std::vector<char*> argv = {const_cast<char*>("kestrova-interp")};
    for (std::string& w : words) argv.push_back(w.data());
    Parsed p;
    run_options_init(&p.options);
    char message[512] = "";
    p.ok = run_options_parse(static_cast<int>(argv.size()), argv.data(), &p.options, message, sizeof message);
    p.message = message;
    return p;
}

struct Refusal {
    std::vector<std::string> args;
    const char* message;
};

const Refusal refusals[] = {
    {{"--ram-init", "random"}, "--ram-init: zeros, ones or pattern\n"},
    {{"--ram-init", "Zeros"}, "--ram-init: zeros, ones or pattern\n"},
    {{"--zapper-port", "3"}, "--zapper-port: 0, 1 or 2\n"},
    {{"--zapper-port", "01"}, "--zapper-port: 0, 1 or 2\n"},
    {{"--zapper-port", ""}, "--zapper-port: 0, 1 or 2\n"},
    {{"--region", "PAL"}, "--region: ntsc or pal\n"},
    {{"--region", "dendy"}, "--region: ntsc or pal\n"},
    {{"--extra-scanlines", "-1"}, "--extra-scanlines: 0..262\n"},
    {{"--extra-scanlines", "12a"}, "--extra-scanlines: 0..262\n"},
    {{"--extra-scanlines", "263"}, "--extra-scanlines: 0..262\n"},
    {{"--extra-scanlines", ""}, "--extra-scanlines: 0..262\n"},
    {{"--console", "snes"}, "--console: nes, famicom or default\n"},
    {{"--frame-log-at", "vblank2"}, "--frame-log-at: vblank or compat\n"},
    {{"--ring-frames", "5:4"}, "--ring-frames: expected FIRST:LAST\n"},
    {{"--ring-frames", "5"}, "--ring-frames: expected FIRST:LAST\n"},
    {{"--ring-frames", ":5"}, "--ring-frames: expected FIRST:LAST\n"},
    {{"--ring-frames", "1:-1"}, "--ring-frames: expected FIRST:LAST\n"},
    {{"--frame-log-frames", "a:3"}, "--frame-log-frames: expected FIRST:LAST\n"},
    {{"--frame-log-frames", "2:3x"}, "--frame-log-frames: expected FIRST:LAST\n"},
    {{"--fds-profile", "fast"}, "--fds-profile: compat, compat2 or hardware\n"},
    {{"--fds-crc", "none"}, "--fds-crc: computed or compat\n"},
    {{"--fds-write-at", "tail"}, "--fds-write-at: head or compat\n"},
    {{"--present-size", "0x480"}, "--present-size: WxH\n"},
    {{"--present-size", "640"}, "--present-size: WxH\n"},
    {{"--replay-video", "1,426,1280"}, "--replay-video: MODE,WIDTH,DRAWABLE_W,DRAWABLE_H\n"},
    {{"--replay-video", "1,426,1280,720x"}, "--replay-video: MODE,WIDTH,DRAWABLE_W,DRAWABLE_H\n"},
    {{"--replay-video", "-1,426,1280,720"}, "--replay-video: MODE,WIDTH,DRAWABLE_W,DRAWABLE_H\n"},
    {{"--replay-view", "1x"}, "--replay-view: nonnegative view mode\n"},
    {{"--replay-view", "-2"}, "--replay-view: nonnegative view mode\n"},
    {{"--replay-view", ""}, "--replay-view: nonnegative view mode\n"},
    {{"--save-state", "120:"}, "--save-state: FRAME:FILE\n"},
    {{"--save-state", "x:a.state"}, "--save-state: FRAME:FILE\n"},
    {{"--save-state", "120"}, "--save-state: FRAME:FILE\n"},
    {{"--save-state", "-5:a.state"}, "--save-state: FRAME:FILE\n"},
    {{"--fds-boot-disk", "10A"}, "--fds-boot-disk: none or a side\n"},
    {{"--fds-event", "10:select"}, "--fds-event: FRAME:eject, FRAME:insert[=SIDE] or FRAME:select=SIDE\n"},
    // Words the option table does not have, surplus bare words, and runtime
    // options short of their value, which match no option.
    {{"--bogus"}, "unknown argument: --bogus\n"},
    {{"-"}, "unknown argument: -\n"},
    {{"--"}, "unknown argument: --\n"},
    {{"--", "a.nes"}, "unknown argument: --\n"},
    {{"--version"}, "unknown argument: --version\n"},
    {{"--help"}, "unknown argument: --help\n"},
    {{"-h"}, "unknown argument: -h\n"},
    {{"a.nes", "b.nes"}, "unknown argument: b.nes\n"},
    {{"a.nes", "--frames"}, "unknown argument: --frames\n"},
    {{"--frames"}, "unknown argument: --frames\n"},
    {{"--spam", "1"}, "unknown argument: --spam\n"},
    {{"a.nes", "--scale"}, "unknown argument: --scale\n"},
    {{"--Frames", "3"}, "unknown argument: --Frames\n"},
    // The game module's own options.
    {{"a.nes", "--overscan"}, "--overscan needs a value\n"},
    {{"--present-rate"}, "--present-rate needs a value\n"},
};

TEST(HostCommandLine, RefusedValuesGiveTheirMessage) {
    for (const Refusal& r : refusals) {
        std::vector<std::string> words = r.args;
        Parsed p = parse(words);
        std::string shown;
        for (const std::string& w : r.args) shown += "'" + w + "' ";
        EXPECT_FALSE(p.ok) << shown;
        EXPECT_EQ(p.message, r.message) << shown;
        run_options_free(&p.options);
    }
}

TEST(HostCommandLine, RefusalsEndTheRunWithExitTwoAndOneLine) {
    for (const Refusal& r : refusals) {
        host_rig::RunResult res = host_rig::run_main(r.args);
        EXPECT_EQ(res.code, 2) << r.message;
        EXPECT_EQ(res.err, r.message);
        EXPECT_EQ(res.out, "") << r.message;
    }
}

struct Acceptance {
    std::vector<std::string> args;
    std::function<void(const RunOptions&)> check;
};

TEST(HostCommandLine, AcceptedValuesSetTheirFields) {
    const std::vector<Acceptance> cases = {
        {{"--frames", "10"},
         [](const RunOptions& o) {
             EXPECT_EQ(o.frames, 10);
             EXPECT_TRUE(o.frames_given);
         }},
        {{"--frames", "0"}, [](const RunOptions& o) { EXPECT_EQ(o.frames, 0); }},
        // Numbers are read from the start of their word: trailing characters
        // are ignored, and a word with no digits reads as 0.
        {{"--frames", "10x"}, [](const RunOptions& o) { EXPECT_EQ(o.frames, 10); }},
        {{"--frames", "abc"}, [](const RunOptions& o) { EXPECT_EQ(o.frames, 0); }},
        {{"--frames", ""}, [](const RunOptions& o) { EXPECT_EQ(o.frames, 0); }},
        {{"--shot-every", "5s"}, [](const RunOptions& o) { EXPECT_EQ(o.shot_every, 5); }},
        // Base ten from the first character, whatever the word starts with: a
        // leading 0 is no octal, and "0x" stops at the x.
        {{"--frames", "010"}, [](const RunOptions& o) { EXPECT_EQ(o.frames, 10); }},
        {{"--frames", "08"}, [](const RunOptions& o) { EXPECT_EQ(o.frames, 8); }},
        {{"--frames", "0x10"}, [](const RunOptions& o) { EXPECT_EQ(o.frames, 0); }},
        {{"--spam-seed", "010"}, [](const RunOptions& o) { EXPECT_EQ(o.spam_seed, 10u); }},
        {{"--spam-seed", "08"}, [](const RunOptions& o) { EXPECT_EQ(o.spam_seed, 8u); }},
        // Read as 0, which the seed takes as 1.
        {{"--spam-seed", "0x10"}, [](const RunOptions& o) { EXPECT_EQ(o.spam_seed, 1u); }},
        {{"--barcode-module-cycles", "0x10"}, [](const RunOptions& o) { EXPECT_EQ(o.barcode_module_cycles, 0u); }},
        // A port is the window's to judge: past the last one it is told and
        // ignored there, never refused here.
        {{"--tcp", "70000"}, [](const RunOptions&) { EXPECT_EQ(window_options.tcp_port, 70000); }},
        {{"--spam", "1", "2b"},
         [](const RunOptions& o) {
             EXPECT_EQ(o.spam_page, 1);
             EXPECT_EQ(o.spam_row, 2);
         }},
        {{"--spam-seed", "99z"}, [](const RunOptions& o) { EXPECT_EQ(o.spam_seed, 99u); }},
        {{"--align", "-3"}, [](const RunOptions& o) { EXPECT_EQ(o.align, -3); }},
        {{"--trace-frame", "+7"}, [](const RunOptions& o) { EXPECT_EQ(o.trace_frame, 7); }},
        {{"--spam", "4", "7"},
         [](const RunOptions& o) {
             EXPECT_EQ(o.spam_page, 4);
             EXPECT_EQ(o.spam_row, 7);
         }},
        {{"--spam-seed", "0"}, [](const RunOptions& o) { EXPECT_EQ(o.spam_seed, 1u); }},
        {{"--spam-seed", "99"}, [](const RunOptions& o) { EXPECT_EQ(o.spam_seed, 99u); }},
        {{"--spam-seed", "18446744073709551615"},
         [](const RunOptions& o) { EXPECT_EQ(o.spam_seed, 18446744073709551615u); }},
        {{"--barcode-module-cycles", "250"}, [](const RunOptions& o) { EXPECT_EQ(o.barcode_module_cycles, 250u); }},
        {{"--extra-scanlines", "262"}, [](const RunOptions& o) { EXPECT_EQ(o.extra_scanlines, 262); }},
        {{"--extra-scanlines", "0"}, [](const RunOptions& o) { EXPECT_EQ(o.extra_scanlines, 0); }},
        {{"--zapper-port", "2"}, [](const RunOptions& o) { EXPECT_EQ(o.zapper_port, 2); }},
        {{"--zapper-port", "0"}, [](const RunOptions& o) { EXPECT_EQ(o.zapper_port, 0); }},
        {{"--region", "pal"}, [](const RunOptions& o) { EXPECT_EQ(o.region, 1); }},
        {{"--region", "ntsc"}, [](const RunOptions& o) { EXPECT_EQ(o.region, 0); }},
        {{"--console", "famicom"},
         [](const RunOptions& o) {
             EXPECT_EQ(o.console_type, 2);
             EXPECT_TRUE(o.console_given);
         }},
        {{"--console", "default"},
         [](const RunOptions& o) {
             EXPECT_EQ(o.console_type, 0);
             EXPECT_TRUE(o.console_given);
         }},
        {{"--frame-log-at", "compat"}, [](const RunOptions& o) { EXPECT_TRUE(o.frame_log_compat); }},
        {{"--frame-log-at", "vblank"}, [](const RunOptions& o) { EXPECT_FALSE(o.frame_log_compat); }},
        {{"--ring-frames", "0:5"},
         [](const RunOptions& o) {
             EXPECT_EQ(o.ring_first, 0);
             EXPECT_EQ(o.ring_last, 5);
             EXPECT_EQ(o.frame_log_last, -1);
         }},
        {{"--frame-log-frames", "7:7"},
         [](const RunOptions& o) {
             EXPECT_EQ(o.frame_log_first, 7);
             EXPECT_EQ(o.frame_log_last, 7);
         }},
        {{"--fds-boot-disk", "none"}, [](const RunOptions& o) { EXPECT_EQ(o.fds_boot_disk, -1); }},
        {{"--fds-boot-disk", "2B"}, [](const RunOptions& o) { EXPECT_EQ(o.fds_boot_disk, 3); }},
        {{"--fds-profile", "hardware"}, [](const RunOptions& o) { EXPECT_EQ(o.fds_profile, 2); }},
        {{"--fds-crc", "compat"}, [](const RunOptions& o) { EXPECT_EQ(o.fds_crc, 1); }},
        {{"--fds-write-at", "compat"}, [](const RunOptions& o) { EXPECT_EQ(o.fds_write_at, 1); }},
        {{"--present-size", "640x480"},
         [](const RunOptions& o) {
             EXPECT_EQ(o.present_width, 640);
             EXPECT_EQ(o.present_height, 480);
         }},
        {{"--replay-video", "1,426,1280,720"},
         [](const RunOptions& o) {
             EXPECT_EQ(o.replay_video_mode, 1);
             EXPECT_EQ(o.replay_video_width, 426);
             EXPECT_EQ(o.replay_video_dw, 1280);
             EXPECT_EQ(o.replay_video_dh, 720);
         }},
        {{"--replay-view", "3"}, [](const RunOptions& o) { EXPECT_EQ(o.replay_view, 3); }},
        {{"--save-state", "120:a.state", "--save-state", "240:b:c.state"},
         [](const RunOptions& o) {
             ASSERT_EQ(o.save_state_count, 2u);
             EXPECT_EQ(o.save_states[0].frame, 120);
             EXPECT_STREQ(o.save_states[0].file, "a.state");
             EXPECT_EQ(o.save_states[1].frame, 240);
             EXPECT_STREQ(o.save_states[1].file, "b:c.state");
         }},
        {{"--window-input", "s.txt"},
         [](const RunOptions& o) {
             EXPECT_STREQ(o.input_path, "s.txt");
             EXPECT_FALSE(o.headless);
         }},
        {{"--input", "s.txt"}, [](const RunOptions& o) { EXPECT_TRUE(o.headless); }},
        {{"game.nes", "--overscan", "1,2,3,4", "--present-rate", "120"},
         [](const RunOptions& o) {
             EXPECT_STREQ(o.content_path, "game.nes");
             char text[256];
             game_options_text(text, sizeof text);
             EXPECT_STREQ(text, "OPTION --overscan 1,2,3,4\nOPTION --present-rate 120\n");
         }},
        // A runtime option's value is never taken for the content path.
        {{"--save-file", "x.sav", "game.nes"},
         [](const RunOptions& o) {
             EXPECT_STREQ(o.content_path, "game.nes");
             EXPECT_STREQ(o.save_path, "x.sav");
         }},
        {{"--mods-root", "mods"}, [](const RunOptions& o) { EXPECT_STREQ(o.mods_root, "mods"); }},
        // The window's scale is a number from the start of its word; the window
        // clamps it, and 0 or less keeps the setting.
        {{"--scale", "3"}, [](const RunOptions& o) { EXPECT_EQ(o.scale, 3); }},
        {{"--scale", "12"}, [](const RunOptions& o) { EXPECT_EQ(o.scale, 12); }},
        {{"--scale", "2x"}, [](const RunOptions& o) { EXPECT_EQ(o.scale, 2); }},
        {{"--scale", "x2"}, [](const RunOptions& o) { EXPECT_EQ(o.scale, 0); }},
        {{"--scale", "-4"}, [](const RunOptions& o) { EXPECT_EQ(o.scale, -4); }},
        {{"--no-save"}, [](const RunOptions& o) { EXPECT_EQ(o.scale, 0); }},
    };
    for (const Acceptance& c : cases) {
        std::vector<std::string> words = c.args;
        Parsed p = parse(words);
        ASSERT_TRUE(p.ok) << c.args[0] << ": " << p.message;
        c.check(p.options);
        run_options_free(&p.options);
    }
}

TEST(HostCommandLine, FlagsGoStraightToTheMachineAndTheWindow) {
    std::vector<std::string> words = {"--ram-init", "ones",     "--interp-only", "--hidden", "--exit-after",
                                      "30",         "--config", "my.ini",        "--tcp",    "4000"};
    cyc_native_enabled = 1;
    Parsed p = parse(words);
    ASSERT_TRUE(p.ok) << p.message;
    EXPECT_EQ(cyc_ram_fill_mode, 2);
    EXPECT_EQ(cyc_native_enabled, 0);
    EXPECT_EQ(window_options.hidden, 1);
    EXPECT_EQ(window_options.exit_after, 30);
    EXPECT_STREQ(window_options.config, "my.ini");
    EXPECT_EQ(window_options.tcp_port, 4000);
    EXPECT_FALSE(p.options.headless);
    run_options_free(&p.options);
    cyc_native_enabled = 1;
    cyc_ram_fill_mode = 0;
}

TEST(HostCommandLine, HeadlessIsSelectedOnlyByItsOptions) {
    struct Case {
        std::vector<std::string> args;
        bool headless;
    };
    // clang-format off
    const Case cases[] = {
        {{"--headless"}, true},        {{"--frames", "3"}, true},         {{"--hash-out", "h"}, true},
        {{"--acccoin"}, true},         {{"--realtime"}, true},            {{"--replay-exact"}, true},
        {{"--load-state", "s"}, true}, {{"--barcode", "1"}, true},        {{"--zapper-input", "z"}, true},
        {{"--ring-out", "r"}, true},   {{"--ram-view-list", "v"}, true},  {{"--save-file", "s"}, false},
        {{"--scale", "3"}, false},     {{"--present-out", "p"}, false},   {{"--no-save"}, false},
        {{"--region", "pal"}, false},  {{"--fds-hle", "all"}, false},     {{"--mods-root", "m"}, false},
        {{"--align", "1"}, false},     {{"--interp-only"}, false},        {{"--spam-no-dpad"}, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<std::string> words = c.args;
        Parsed p = parse(words);
        ASSERT_TRUE(p.ok) << c.args[0];
        EXPECT_EQ(p.options.headless, c.headless) << c.args[0];
        run_options_free(&p.options);
    }
    cyc_native_enabled = 1;
}

TEST(HostCommandLine, FirstBareWordIsTheContentPath) {
    std::vector<std::string> words = {"--frames", "5", "first.nes", "--no-save"};
    Parsed p = parse(words);
    ASSERT_TRUE(p.ok);
    EXPECT_STREQ(p.options.content_path, "first.nes");
    run_options_free(&p.options);

    std::vector<std::string> dash = {"-first.nes"};
    Parsed q = parse(dash);
    EXPECT_FALSE(q.ok);
    EXPECT_EQ(q.message, "unknown argument: -first.nes\n");
    run_options_free(&q.options);
}

TEST(HostCommandLine, UsageTextWithTheGameOptions) {
    host_rig::RunResult r = host_rig::run_main({"--no-save"});
    EXPECT_EQ(r.code, 2);
    const std::string expected =
        "usage: kestrova-interp <rom.nes | disk.fds> [--interp-only] [--align N] [--scale N]\n"
        "       [--save-file FILE] (raw battery RAM/EEPROM, loaded and atomically saved)\n"
        "       [--datach-save-file FILE] (shared internal EEPROM)\n"
        "       [--barcode DIGITS --barcode-frame N --barcode-module-cycles N]\n"
        "       headless: [--frames N] [--acccoin] [--hash-out FILE]\n"
        "       [--spam PAGE ROW] [--spam-seed N] [--spam-no-dpad] [--input FILE]\n"
        "       [--trace-frame N --trace-out FILE] [--state-frame N --state-out FILE]\n"
        "       [--miss-log FILE] [--capture-log FILE] [--ram-view-list FILE]\n"
        "       [--screenshot FILE [--shot-every N]] [--wav-out FILE]\n"
        "       [--console nes|famicom|default]\n"
        "       [--frame-log FILE [--frame-log-frames A:B]] [--ring-out FILE [--ring-frames A:B]]\n"
        "       FDS: [--fds-bios FILE] [--fds-boot-disk none|SIDE] [--fds-event F:ACTION]\n"
        "            [--fds-profile compat|compat2|hardware] [--fds-crc computed|compat]\n"
        "            [--fds-crc-check] [--fds-write-protect] [--fds-write-at head|compat]\n"
        "            [--save-file FILE | --no-save] [--fds-import-ips FILE] [--fds-export-ips FILE]\n"
        "            [--fds-hle auto-swap,fast-load|all|off] [--realtime]\n"
        "       [--save-state F:FILE] [--load-state FILE] [--mods-root DIR]\n"
        "       [--region ntsc|pal] (game default, or NES 2.0 header)\n"
        "       [--extra-scanlines N] MMC1/MMC3 CPU budget enhancement, 0..262 (0: stock)\n"
        "       [--zapper-port N] [--zapper-input FILE] FRAME X Y TRIGGER schedule\n"
        "       window: [--pause-unfocused] [--tcp PORT] [--config FILE]\n"
        "       [--present-out FILE [--present-every N] [--present-size WxH]]\n"
        "       game options:\n"
        "         --scroll-log VALUE  FILE: the screen's scroll bands and sprite counts every frame\n"
        "         --oam-log VALUE  FILE: the frame's 64 sprite entries (Y tile attr X, hex) every frame\n"
        "         --ppu-log VALUE  FILE: palette, CHR window checksums and per-line PPU changes every frame\n"
        "         --overscan VALUE  T,B,L,R: crop this many pixels for this run\n"
        "         --no-sprite-limit VALUE  0|1: draw every sprite (no flicker) for this run\n"
        "         --sprite-order VALUE  0|1: overlaps in the game's order / lower on screen in front\n"
        "         --present-scale VALUE  K: picture scale 1-6 (default 4)\n"
        "         --present-rate VALUE  N: pictures per second, e.g. 120 or 180 (0: one per frame)\n"
        "         --screen-shake VALUE  0|1: hold the screen steady when the game shakes it / shake as the game\n"
        "         --emu-thread VALUE  0|1: next frame on a second core during in-between pictures\n"
        "         --char-glide VALUE  0|1: characters glide between frames (with --present-rate)\n"
        "         --steady-shots VALUE  0|1: shots the game blinks are drawn every frame (with --char-glide)\n"
        "         --camera-easing VALUE  0|1|2: Quick / Gentle / Softest starts and stops of the scenery\n"
        "         --plain VALUE  0|1: 1 shows the engine's own picture (no crop, no redraw), for comparing\n";
    // A window start says first that the mods folder beside the program is not read.
    std::string err = r.err;
    if (err.rfind("[mods] ", 0) == 0) err.erase(0, err.find('\n') + 1);
    EXPECT_EQ(err, expected);
}

TEST(HostCommandLine, TheExecutableExitsTwoOnUsageErrors) {
    // Without content the window would open the launcher to pick some.
    setenv("TARVIK_NO_LAUNCHER", "1", 1);
    host_rig::ScratchDir dir;
    const std::string config = dir.path() + "/config.ini";
    host_rig::RunResult none = host_rig::run_exe({"--config", config});
    unsetenv("TARVIK_NO_LAUNCHER");
    EXPECT_EQ(none.code, 2);
    EXPECT_NE(none.err.find("usage: "), std::string::npos) << none.err;
    EXPECT_NE(none.err.find("       game options:\n"), std::string::npos);

    host_rig::RunResult last = host_rig::run_exe({"game.nes", "--frames"});
    EXPECT_EQ(last.code, 2);
    EXPECT_EQ(last.err, "unknown argument: --frames\n");

    host_rig::RunResult port = host_rig::run_exe({"game.nes", "--zapper-port", "3"});
    EXPECT_EQ(port.code, 2);
    EXPECT_EQ(port.err, "--zapper-port: 0, 1 or 2\n");
}

using host_rig::run_program;

// Both programs read their command line alike, before anything is loaded:
// each refusal is one line on stderr and exit 2.
TEST(HostCommandLine, BothExecutablesRefuseWithOneLineAndExitTwo) {
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    const Case cases[] = {
        {{"--frames"}, "unknown argument: --frames\n"},
        {{"--version"}, "unknown argument: --version\n"},
        {{"--help"}, "unknown argument: --help\n"},
        {{"--", "game.nes"}, "unknown argument: --\n"},
        {{"game.nes", "--frames", "3", "--scale"}, "unknown argument: --scale\n"},
        {{"game.nes", "other.nes"}, "unknown argument: other.nes\n"},
        {{"--zapper-port", "3"}, "--zapper-port: 0, 1 or 2\n"},
        {{"--overscan"}, "--overscan needs a value\n"},
    };
    for (const char* exe : {KESTROVA_INTERP_EXE, KESTROVA_GAME_EXE}) {
        for (const Case& c : cases) {
            host_rig::RunResult r = run_program(exe, c.args);
            EXPECT_EQ(r.code, 2) << exe << " " << c.args[0];
            EXPECT_EQ(r.err, c.err) << exe << " " << c.args[0];
            EXPECT_EQ(r.out, "") << exe << " " << c.args[0];
        }
    }
}

// Both programs take the launcher's switches off their command line before
// reading it; from "--" on the words are left to the runtime.
TEST(HostCommandLine, LauncherSwitchesAreTakenOffTheCommandLine) {
    host_rig::ScratchDir dir;
    const std::string cart = dir.file("loop.nes");
    host_rig::write_bytes(cart, host_rig::looping_image(kt::InesSpec{}));
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;  // the whole of stderr, or its start with a trailing '*'
    };
    const Case cases[] = {
        {{cart, "--launcher", "--frames", "1"}, 0, ""},
        {{cart, "--skip-launcher", "--no-launcher", "--frames", "1"}, 0, ""},
        {{"--frames", "1", "--", "--launcher"}, 2, "unknown argument: --\n"},
        {{"--launcher", "--bogus"}, 2, "unknown argument: --bogus\n"},
        {{"--no-launcher", "--version"}, 2, "unknown argument: --version\n"},
    };
    for (const char* exe : {KESTROVA_INTERP_EXE, KESTROVA_GAME_EXE}) {
        const bool game = std::strcmp(exe, KESTROVA_GAME_EXE) == 0;
        for (const Case& c : cases) {
            // The game build refuses any cartridge but its own.
            if (game && !c.args.empty() && c.args[0] == cart) continue;
            host_rig::RunResult r = run_program(exe, c.args);
            const std::string where = std::string(exe) + " " + c.args[0] + " " + c.args[1];
            EXPECT_EQ(r.code, c.code) << where << "\n" << r.err;
            if (!c.err.empty() && c.err.back() == '*')
                EXPECT_EQ(r.err.rfind(c.err.substr(0, c.err.size() - 1), 0), 0u) << where << "\n" << r.err;
            else
                EXPECT_EQ(r.err, c.err) << where;
        }
        host_rig::RunResult skip = run_program(exe, {"--skip-launcher", "--frames", "1"});
        if (game) {
            EXPECT_EQ(skip.code, 0) << skip.err;
        }
    }
}

TEST(HostCommandLine, ContentThatCannotBeReadSaysWhy) {
    host_rig::ScratchDir dir;
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {dir.file("missing.nes"), "No such file or directory"},
        {dir.path(), "Is a directory"},
        {dir.file("missing/game.nes"), "No such file or directory"},
    };
    for (const Case& c : cases) {
        host_rig::RunResult r = host_rig::run_main({c.path, "--frames", "1"});
        EXPECT_EQ(r.code, 2) << c.path;
        EXPECT_EQ(r.err, "cannot open " + c.path + ": " + c.reason +
                             "\ncannot load selected ROM (invalid or unsupported cartridge)\n")
            << c.path;
    }
}

// A content path that is no regular file, or a file larger than any image the
// loader takes, is refused at once by both programs with its reason: a FIFO
// no writer opens would hold the start for ever, /dev/zero would never end,
// and a sparse 4 GiB file would be read whole. A run that waits for ever (uses
// no processor time) or never ends fails the test instead of holding it
// (kt::ChildWait).
TEST(HostCommandLine, ContentThatIsNoFileIsRefusedWithoutWaiting) {
    host_rig::ScratchDir dir;
    const std::string fifo = dir.file("game.nes"), sparse = dir.file("huge.nes"), zero = dir.file("zero.nes");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    host_rig::write_bytes(sparse, {});
    ASSERT_EQ(truncate(sparse.c_str(), off_t{4} << 30), 0);
    const std::pair<std::string, std::string> cases[] = {
        {fifo, "not a regular file"},
        {zero, "not a regular file"},
        {sparse, "larger than " + std::to_string(CYC_CONTENT_FILE_LIMIT) + " bytes"},
    };
    for (const char* exe : {KESTROVA_INTERP_EXE, KESTROVA_GAME_EXE}) {
        for (const auto& [path, reason] : cases) {
            const std::string out = dir.file("stderr");
            std::fflush(nullptr);
            const pid_t pid = kt::start_child();
            if (pid == 0) {
                const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (fd < 0 || dup2(fd, 2) < 0) _exit(125);
                execl(exe, exe, path.c_str(), "--frames", "1", static_cast<char*>(nullptr));
                _exit(127);
            }
            const int code = kt::wait_exit_code(pid);
            const std::vector<u8> bytes = host_rig::read_bytes(out);
            const std::string err(bytes.begin(), bytes.end());
            EXPECT_EQ(code, 2) << exe << " " << path << ": did not end\n" << err;
            EXPECT_EQ(err.rfind("cannot open " + path + ": " + reason + "\n", 0), 0u) << exe << "\n" << err;
        }
    }
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace

// Without a display the launcher cannot open: the start ends there with exit 2,
// before the content is read, and names no other way to run it.
TEST(HostCommandLine, WithoutADisplayTheStartEndsBeforeTheContent) {
    host_rig::ScratchDir dir;
    struct Saved {
        const char* name;
        std::string value;
        bool had;
    } saved[] = {{"DISPLAY", "", false},
                 {"WAYLAND_DISPLAY", "", false},
                 {"SDL_VIDEODRIVER", "", false},
                 {"TARVIK_NO_LAUNCHER", "", false}};
    for (Saved& s : saved) {
        const char* v = std::getenv(s.name);
        s.had = v != nullptr;
        if (v) s.value = v;
        unsetenv(s.name);
    }
    const std::string absent = dir.file("absent.nes");
    host_rig::RunResult r = run_program(KESTROVA_INTERP_EXE, {absent, "--config", dir.file("config.ini")});
    for (const Saved& s : saved)
        if (s.had) setenv(s.name, s.value.c_str(), 1);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(r.err.find("absent.nes"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("headless"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("--frames"), std::string::npos) << r.err;
}
