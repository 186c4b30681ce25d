// Window start-up against the scripted launcher: when the launcher runs, the
// settings file written before and after it, keybinds.ini's light-gun keys,
// content the launcher picks, its results as exit codes (a run asked to end
// in it starts nothing), a game that cannot start (the box, then the end of
// the run), an unreadable settings file, settings and binding files that are
// no files (a FIFO, a device, a folder) refused without waiting, and the
// window options' checks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/loader.h"
#include "core/native.h"
#include "core/text_escape.h"
#include "host/end_signal.h"
#include "host/identity.h"
#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/window/game_window_rig.h"
#include "tests/window/startup_rig.h"
#include "window/settings.h"
#include "window/window_entry.h"

namespace {

using startup_rig::EnvVar;
using startup_rig::ScratchDir;

class WindowStartup : public ::testing::Test {
protected:
    void SetUp() override {
        fake_launcher::reset();
        window_options_reset();
        config_ = dir_.file("config.ini");
        ASSERT_EQ(window_parse_option("--config", config_.c_str()), 0);
        cart_ = dir_.file("game.nes");
        startup_rig::write_cartridge(cart_);
    }

    // window_startup alone, its stderr captured.
    int start(const char** content, std::string* err = nullptr) {
        WindowHleSettings hle;
        const char* bios = nullptr;
        testing::internal::CaptureStderr();
        int rc = window_startup(content, nullptr, &hle, &bios);
        std::string e = testing::internal::GetCapturedStderr();
        if (err) *err = e;
        return rc;
    }

    // window_startup in a child process, its stderr in `err`: a start that
    // waits for ever (uses no processor time, kt::ChildWait) fails the test
    // instead of holding it. -1 when the child had to be ended.
    int start_in_child(std::string* err) {
        const std::string err_file = dir_.file("stderr");
        std::fflush(nullptr);
        const pid_t pid = kt::start_child();
        if (pid == 0) {
            const int fd = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || dup2(fd, 2) < 0) _exit(125);
            WindowHleSettings hle;
            const char* bios = nullptr;
            const char* content = cart_.c_str();
            _exit(window_startup(&content, nullptr, &hle, &bios));
        }
        const int code = kt::wait_while_working(pid).code();
        *err = startup_rig::read_text(err_file);
        return code;
    }

    ScratchDir dir_;
    std::string config_;
    std::string cart_;
};

TEST_F(WindowStartup, NoLauncherVariable) {
    struct Case {
        const char* value;  // null: unset
        bool launcher;
    };
    const std::vector<Case> cases = {{nullptr, true}, {"", true},   {"0", true},
                                     {"0x", true},    {"1", false}, {"yes", false}};
    for (const Case& c : cases) {
        EnvVar env("TARVIK_NO_LAUNCHER", c.value);
        fake_launcher::reset();
        const char* content = cart_.c_str();
        EXPECT_EQ(start(&content), 0);
        EXPECT_EQ(fake_launcher::calls().size(), c.launcher ? 1u : 0u) << (c.value ? c.value : "(unset)");
    }
}

TEST_F(WindowStartup, SkipLauncherSetting) {
    EnvVar env("TARVIK_NO_LAUNCHER", nullptr);
    startup_rig::write_text(config_, "[Launcher]\nSkipLauncher = 1\n");
    const char* content = cart_.c_str();
    EXPECT_EQ(start(&content), 0);
    EXPECT_TRUE(fake_launcher::calls().empty());
}

TEST_F(WindowStartup, FirstStartWritesTheFileBeforeAndAfterTheLauncher) {
    EnvVar env("TARVIK_NO_LAUNCHER", nullptr);
    fake_launcher::script().edit = [](LauncherSettings* s) { s->volume = 40; };
    const char* content = cart_.c_str();
    EXPECT_EQ(start(&content), 0);
    ASSERT_EQ(fake_launcher::calls().size(), 1u);
    const fake_launcher::Call& call = fake_launcher::calls()[0];
    EXPECT_TRUE(call.config_existed);
    EXPECT_NE(call.config_text.find("\nVolume = 100\n"), std::string::npos);
    EXPECT_EQ(call.embedded, 1);
    EXPECT_EQ(call.content, cart_);
    EXPECT_EQ(call.unused, ".");
    EXPECT_EQ(call.content_out_size, 1024);
    EXPECT_NE(startup_rig::read_text(config_).find("\nVolume = 40\n"), std::string::npos);
    EXPECT_EQ(runtime_settings.Volume, 40);
}

TEST_F(WindowStartup, KeybindsZapperKeys) {
    EnvVar env("TARVIK_NO_LAUNCHER", "1");
    char keybinds[1024];
    ASSERT_TRUE(exe_dir_file("keybinds.ini", keybinds, sizeof keybinds));
    ASSERT_FALSE(startup_rig::exists(keybinds)) << "a keybinds.ini of someone else's beside the tests";
    struct Case {
        const char* keybinds;  // null: no file
        const char* config;
        int mouse, crosshair;
    };
    const std::vector<Case> cases = {
        {"[Zapper]\nMouse = 0\n", "[Display]\nWindowScale = 2\n", 0, 1},
        {"[Zapper]\nMouse = false\nCrosshair = off\n", "[Zapper]\nMouse = 1\n", 1, 0},
        {"[zapper]\nCrosshair = 0\nMouse = nonsense\n", "[Zapper]\nCrosshair = on\n", 1, 1},
        {nullptr, "", 1, 1},
    };
    for (const Case& c : cases) {
        if (c.keybinds) startup_rig::write_text(keybinds, c.keybinds);
        startup_rig::write_text(config_, c.config);
        const char* content = cart_.c_str();
        EXPECT_EQ(start(&content), 0);
        unlink(keybinds);
        EXPECT_EQ(runtime_settings.ZapperMouse, c.mouse) << c.config;
        EXPECT_EQ(runtime_settings.ZapperCrosshair, c.crosshair) << c.config;
    }
}

TEST_F(WindowStartup, ContentPickedInTheLauncherIsJudgedAgain) {
    EnvVar env("TARVIK_NO_LAUNCHER", nullptr);
    std::string disk = dir_.file("side.fds");
    startup_rig::write_disk_image(disk);
    fake_launcher::script().content_out = disk;
    const char* content = cart_.c_str();
    EXPECT_EQ(start(&content), 0);
    ASSERT_EQ(fake_launcher::calls().size(), 1u);
    EXPECT_STREQ(fake_launcher::calls()[0].desc.content_noun, "ROM");
    EXPECT_EQ(std::string(content), disk);
    EXPECT_EQ(window_options.is_disk, 1);
}

TEST_F(WindowStartup, LauncherResultsBecomeExitCodes) {
    EnvVar env("TARVIK_NO_LAUNCHER", nullptr);
    std::string absent = dir_.file("absent.nes");
    struct Case {
        int result;
        int code;
    };
    const std::vector<Case> cases = {{0, 2}, {1, 0}, {2, 2}, {3, 2}, {4, 2}};
    for (const Case& c : cases) {
        fake_launcher::reset();
        fake_launcher::script().result = c.result;
        fake_launcher::script().edit = [](LauncherSettings* s) { s->window_scale = 5 + s->window_scale % 2; };
        std::remove(config_.c_str());
        startup_rig::RunResult r = startup_rig::run_main({absent, "--config", config_});
        EXPECT_EQ(r.code, c.code) << c.result;
        ASSERT_EQ(fake_launcher::calls().size(), 1u);
        // Play goes on to load the content; every other result stops before it.
        EXPECT_EQ(r.err.find("cannot open " + absent) != std::string::npos, c.result == 0) << r.err;
        EXPECT_NE(startup_rig::read_text(config_).find("\nWindowScale = 6\n"), std::string::npos) << c.result;
    }
}

int g_end_signal = 0;

// The run asked to end (its handler noted the signal) while the launcher was
// up, whose last frame still took a PLAY: {SIGTERM, the closed terminal's
// SIGHUP}. Nothing starts: no content is read, the run ends as a closed
// launcher's does, and the settings changed in the launcher are kept.
TEST_F(WindowStartup, ARunAskedToEndInTheLauncherStartsNothing) {
    EnvVar env("TARVIK_NO_LAUNCHER", nullptr);
    const std::string absent = dir_.file("absent.nes");
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sigabbrev_np(signal));
        fake_launcher::reset();
        fake_launcher::script().result = 0;
        g_end_signal = signal;
        fake_launcher::script().edit = [](LauncherSettings* s) {
            s->window_scale = 6;
            end_signal_received = g_end_signal;
        };
        std::remove(config_.c_str());
        startup_rig::RunResult r = startup_rig::run_main({absent, "--config", config_});
        end_signal_received = 0;
        ASSERT_EQ(fake_launcher::calls().size(), 1u);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err.find("cannot open"), std::string::npos) << "the content was read:\n" << r.err;
        EXPECT_NE(startup_rig::read_text(config_).find("\nWindowScale = 6\n"), std::string::npos);
    }
}

// The boxes the window would have shown, in order.
struct Box {
    std::string title, text;
};
std::vector<Box> g_boxes;
int record_box(void*, const char* title, const char* text) {
    g_boxes.push_back({title, text});
    return 0;
}
const WindowBoxOps kRecordedBox = {nullptr, record_box};

// A game that cannot start (no cartridge, another game's cartridge, a disk
// program without its BIOS) is told on stderr and in a box, and the run ends
// with exit 2: the launcher, shown before or skipped, is not opened again.
TEST_F(WindowStartup, AGameThatCannotStartShowsTheBoxAndEnds) {
    EnvVar driver("SDL_VIDEODRIVER", nullptr);
    // A desktop's display, which a box needs (none is shown without one that
    // answers): a compositor's socket, which takes the check's connection,
    // in a runtime folder whose path the check can name. The box is the
    // test's stand-in, which draws nothing there.
    std::string why;
    const std::string base = kt::socket_base(std::strlen("wayland-kt"), &why);
    if (base.empty()) GTEST_SKIP() << "not played: " << why;
    const ScratchDir runtime(base);
    EnvVar display("DISPLAY", nullptr), runtime_dir("XDG_RUNTIME_DIR", runtime.path().c_str()),
        wayland("WAYLAND_DISPLAY", "wayland-kt");
    startup_rig::ListeningSocket compositor(runtime.file("wayland-kt"));
    ASSERT_TRUE(compositor.ok()) << std::strerror(errno);
    const std::string notes = dir_.file("notes.txt"), disk = dir_.file("side.fds");
    startup_rig::write_text(notes, std::string(300, 'x'));
    startup_rig::write_disk_image(disk);
    // The program installed for the run was made from another cartridge.
    const std::string image = startup_rig::read_text(cart_);
    CartHeaderInfo header{};
    ASSERT_TRUE(cyc_probe_cart_image(reinterpret_cast<const u8*>(image.data()), image.size(), &header));
    GeneratedProgramInfo info{};
    info.cart_constant = cart_metadata_digest(&header, 0, 0);
    info.native_prg_hash = 0x0BADF00Du;
    GeneratedProgram program = cyc_no_program;
    program.info = &info;
    program.program_name = "test";
    program.game_title = "Test";
    struct Case {
        std::string content;
        const char* err;  // what stderr holds
        const char* title;
        std::string text;
    };
    const Case cases[] = {
        {notes, "cannot load selected ROM (invalid or unsupported cartridge)\n", "Cannot start game",
         "Cannot read the selected ROM, or its cartridge format is unsupported. Select the original ROM again in the "
         "launcher."},
        {cart_, "PRG ROM does not match the ROM 'test'", "Cannot start game",
         "The selected ROM's program data differs from this build. Select the matching original ROM in the launcher."},
        {disk, " needs the Famicom Disk System BIOS, and none is selected.\n", "FDS BIOS required",
         disk + " needs the Famicom Disk System BIOS, and none is selected.\nTo provide it, choose it with Select "
                "BIOS... in the launcher, or set [FDS] Bios = <file> in config.ini beside the program."},
    };
    window_box_install(&kRecordedBox);
    for (const char* skip : {static_cast<const char*>(nullptr), "1"}) {
        EnvVar env("TARVIK_NO_LAUNCHER", skip);
        for (const Case& c : cases) {
            const std::string where = c.content + (skip ? " (launcher skipped)" : "");
            g_boxes.clear();
            fake_launcher::reset();
            if (c.content == cart_) native_install(&program);
            startup_rig::RunResult r = startup_rig::run_main({c.content, "--config", config_});
            native_install(nullptr);
            EXPECT_EQ(r.code, 2) << where << "\n" << r.err;
            EXPECT_NE(r.err.find(c.err), std::string::npos) << where << "\n" << r.err;
            ASSERT_EQ(g_boxes.size(), 1u) << where;
            EXPECT_EQ(g_boxes[0].title, c.title) << where;
            EXPECT_EQ(g_boxes[0].text, c.text) << where;
            EXPECT_EQ(fake_launcher::calls().size(), skip ? 0u : 1u) << where;
        }
    }
    window_box_install(nullptr);
}

// The box names the content and the BIOS as the terminal line does, their
// control bytes written out: a file's name lays out no box of its own lines.
TEST_F(WindowStartup, TheBoxWritesTheNamesControlBytesOut) {
    EnvVar driver("SDL_VIDEODRIVER", nullptr);
    // A display that answers, which a box needs: a compositor's socket, in a
    // runtime folder whose path the check can name.
    std::string why;
    const std::string base = kt::socket_base(std::strlen("wayland-kt"), &why);
    if (base.empty()) GTEST_SKIP() << "not played: " << why;
    const ScratchDir runtime(base);
    EnvVar display("DISPLAY", nullptr), runtime_dir("XDG_RUNTIME_DIR", runtime.path().c_str()),
        wayland("WAYLAND_DISPLAY", "wayland-kt");
    startup_rig::ListeningSocket compositor(runtime.file("wayland-kt"));
    ASSERT_TRUE(compositor.ok()) << std::strerror(errno);
    EnvVar skip("TARVIK_NO_LAUNCHER", "1");
    const std::string disk = dir_.file("a\x1b[2J\nb.fds"), bios = dir_.file("a\x1b[2J\nb.rom");
    startup_rig::write_disk_image(disk);
    startup_rig::write_text(bios, "x");
    const std::string shown_disk = dir_.file("a\\x1b[2J\\x0ab.fds"), shown_bios = dir_.file("a\\x1b[2J\\x0ab.rom");
    const struct {
        std::vector<std::string> args;
        std::string text;
    } rows[] = {
        {{disk, "--config", config_},
         shown_disk + " needs the Famicom Disk System BIOS, and none is selected.\nTo provide it, choose it with "
                      "Select BIOS... in the launcher, or set [FDS] Bios = <file> in config.ini beside the program."},
        {{disk, "--config", config_, "--fds-bios", bios},
         shown_bios + " (--fds-bios) is not the FDS BIOS: 1 bytes, CRC32 8CDC1683; expected 8192 bytes, CRC32 "
                      "5E607DCF.\nTo use the right file, give --fds-bios the RAM Adapter BIOS."},
    };
    window_box_install(&kRecordedBox);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        g_boxes.clear();
        startup_rig::RunResult r = startup_rig::run_main(row.args);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err.find(row.text + "\n"), std::string::npos) << r.err;
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0].title, "FDS BIOS required");
        EXPECT_EQ(g_boxes[0].text, row.text);
    }
    window_box_install(nullptr);
}

TEST_F(WindowStartup, UnreadableSettingsFileIsLeftAlone) {
    EnvVar env("TARVIK_NO_LAUNCHER", nullptr);
    // A link to itself exists but cannot be opened; writing would replace it.
    ASSERT_EQ(symlink("config.ini", config_.c_str()), 0);
    fake_launcher::script().edit = [](LauncherSettings* s) { s->volume = 10; };
    const char* content = cart_.c_str();
    std::string err;
    EXPECT_EQ(start(&content, &err), 0);
    EXPECT_NE(err.find("cannot read the settings file " + config_ + ": " + std::strerror(ELOOP) +
                       " (left as it is; not saved this run)\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(fake_launcher::calls().size(), 1u);
    char target[64] = "";
    EXPECT_EQ(readlink(config_.c_str(), target, sizeof target - 1), 10);
    // Neither the window's save nor a direct write replaces it this run.
    EXPECT_FALSE(runtime_settings_save());
    EXPECT_FALSE(config_ini_write(&runtime_settings, config_.c_str(), nullptr));
    EXPECT_EQ(readlink(config_.c_str(), target, sizeof target - 1), 10);
}

// A settings write that fails is said once while its cause stays: said again
// once a write between has succeeded, and again at the next start in the
// same process.
TEST_F(WindowStartup, AFailedSettingsWriteIsSaidAgainAfterASuccessAndAtTheNextStart) {
    EnvVar env("TARVIK_NO_LAUNCHER", "1");
    const std::string folder = dir_.file("settings"), config = folder + "/config.ini";
    ASSERT_EQ(window_parse_option("--config", config.c_str()), 0);
    const std::string line = "cannot write the settings file " + config + ": " + std::strerror(ENOENT) + "\n";
    auto times_said = [&](const std::string& err) {
        size_t n = 0;
        for (size_t at = err.find(line); at != std::string::npos; at = err.find(line, at + 1)) ++n;
        return n;
    };
    auto save = [&](bool* ok) {
        testing::internal::CaptureStderr();
        *ok = runtime_settings_save();
        return testing::internal::GetCapturedStderr();
    };
    const char* content = cart_.c_str();
    std::string err;
    bool ok = true;
    ASSERT_EQ(start(&content, &err), 0);
    EXPECT_EQ(times_said(err), 1u) << "the first start: " << err;
    err = save(&ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(times_said(err), 0u) << "the same cause again: " << err;
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    err = save(&ok);
    EXPECT_TRUE(ok) << err;
    ASSERT_EQ(unlink(config.c_str()), 0);
    ASSERT_EQ(rmdir(folder.c_str()), 0);
    err = save(&ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(times_said(err), 1u) << "after a success: " << err;
    ASSERT_EQ(start(&content, &err), 0);
    EXPECT_EQ(times_said(err), 1u) << "the next start: " << err;
}

TEST_F(WindowStartup, OutputsComeFromTheSettings) {
    EnvVar env("TARVIK_NO_LAUNCHER", "1");
    startup_rig::write_text(config_, "[FDS]\nAutoSwap = on\nFastLoad = off\nBios = /roms/disksys.rom\n");
    WindowHleSettings hle{};
    const char* bios = nullptr;
    const char* content = cart_.c_str();
    ASSERT_EQ(window_startup(&content, nullptr, &hle, &bios), 0);
    EXPECT_EQ(hle.auto_swap, 1);
    EXPECT_EQ(hle.fast_load, 0);
    EXPECT_STREQ(bios, "/roms/disksys.rom");
    startup_rig::write_text(config_, "");
    ASSERT_EQ(window_startup(&content, nullptr, &hle, &bios), 0);
    EXPECT_EQ(hle.auto_swap, -1);
    EXPECT_EQ(bios, nullptr);
}

TEST_F(WindowStartup, WindowOptionsAreChecked) {
    struct Case {
        const char* option;
        std::string value;
        int result;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"--exit-after", "120", 0}, {"--exit-after", "-1", 0},  {"--exit-after", "12x", 0},  {"--exit-after", "", 0},
        {"--tcp", "4370", 0},       {"--tcp", "0", 0},           {"--tcp", "65536", 0},     {"--tcp", "-1", 0},
        {"--tcp", "80a", 0},        {"--config", std::string(1023, 'c'), 0}, {"--config", std::string(1024, 'c'), -1},
        {"--hidden", "", 0},        {"--no-such", "", -1},
    };
    // clang-format on
    for (const Case& c : cases) {
        window_options_reset();
        EXPECT_EQ(window_parse_option(c.option, c.value.c_str()), c.result) << c.option << " " << c.value;
    }
    // Numbers are read from the start of their word, as the runtime's are.
    window_options_reset();
    window_parse_option("--exit-after", "12x");
    EXPECT_EQ(window_options.exit_after, 12);
    window_parse_option("--tcp", "80a");
    EXPECT_EQ(window_options.tcp_port, 80);
    window_options_reset();
    window_parse_option("--config", "kept.ini");
    window_parse_option("--config", std::string(2000, 'c').c_str());
    EXPECT_STREQ(window_options.config, "kept.ini");

    window_parse_option("--tcp", "70000");
    EXPECT_EQ(window_options.tcp_port, 70000);
}

// A port past the last one is no reason to refuse the run: the game runs
// without a port and says why.
TEST_F(WindowStartup, APortPastTheLastOneRunsTheGameWithoutAPort) {
    window_rig::Scratch s;
    std::vector<std::string> args = window_rig::window_args(s, "");
    for (const char* word : {"--uncapped", "--exit-after", "10", "--tcp", "70000"}) args.push_back(word);
    const window_rig::GameRun r = window_rig::run_game(s, args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("invalid value"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[cyc tcp] --tcp 70000 is not a port (1-65535); it is ignored\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("[cyc tcp] listening"), std::string::npos) << r.out;
}

TEST_F(WindowStartup, ErrorBoxesStayHiddenHeadless) {
    {
        EnvVar driver("SDL_VIDEODRIVER", "dummy");
        EXPECT_EQ(window_error_box("Cannot start game", "no"), 0);
    }
    {
        EnvVar driver("SDL_VIDEODRIVER", "offscreen");
        EXPECT_EQ(window_error_box("Cannot start game", "no"), 0);
    }
    EnvVar driver("SDL_VIDEODRIVER", nullptr);
    window_parse_option("--hidden", "");
    EXPECT_EQ(window_error_box("Cannot start game", "no"), 0);
}

// A box needs a display that answers at its name: a compositor at
// WAYLAND_DISPLAY (alone, with no DISPLAY, it counts) or an X server at
// DISPLAY. A name nothing answers at is no display: no box is shown (its
// dialog program would only say that it cannot open the display), and why is
// said on stderr, the names written out; none named is said nothing of.
TEST_F(WindowStartup, AnErrorBoxNeedsADisplayThatAnswers) {
    EnvVar driver("SDL_VIDEODRIVER", nullptr);
    // The compositor's socket in a runtime folder whose path the check can
    // name (a unix socket's address holds 107 bytes), also as WAYLAND_DISPLAY
    // itself.
    std::string why;
    const std::string base = kt::socket_base(std::strlen("wayland-kt"), &why);
    if (base.empty()) GTEST_SKIP() << "not played: " << why;
    const ScratchDir runtime_dir(base);
    const std::string runtime = runtime_dir.path(), socket = runtime_dir.file("wayland-kt");
    startup_rig::ListeningSocket compositor(socket);
    ASSERT_TRUE(compositor.ok()) << std::strerror(errno);
    const std::string none = "no error box: no display answers at ";
    const std::string odd = "way\x1b[2Jland";
    struct Row {
        const char* what;
        const char* x;
        const char* wayland;
        const char* runtime;
        bool box;
        std::string said;
    };
    const Row rows[] = {
        {"a compositor alone", nullptr, "wayland-kt", runtime.c_str(), true, ""},
        {"a compositor at its path, no runtime folder", nullptr, socket.c_str(), nullptr, true, ""},
        {"a compositor beside an X display with no server", ":987", "wayland-kt", runtime.c_str(), true, ""},
        {"a name no compositor has", nullptr, "wayland-9", runtime.c_str(), false,
         none + "WAYLAND_DISPLAY=wayland-9\n"},
        {"the compositor's name, no runtime folder", nullptr, "wayland-kt", nullptr, false,
         none + "WAYLAND_DISPLAY=wayland-kt\n"},
        {"an X display with no server", ":987", nullptr, runtime.c_str(), false, none + "DISPLAY=:987\n"},
        {"neither answers", ":987", "wayland-9", runtime.c_str(), false,
         none + "DISPLAY=:987, WAYLAND_DISPLAY=wayland-9\n"},
        {"a name with control bytes", nullptr, odd.c_str(), runtime.c_str(), false,
         none + "WAYLAND_DISPLAY=" + text_escaped(odd.c_str()) + "\n"},
        {"none named", nullptr, nullptr, runtime.c_str(), false, ""},
        {"both named empty", "", "", runtime.c_str(), false, ""},
    };
    window_box_install(&kRecordedBox);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EnvVar x("DISPLAY", row.x), wayland("WAYLAND_DISPLAY", row.wayland), folder("XDG_RUNTIME_DIR", row.runtime);
        g_boxes.clear();
        testing::internal::CaptureStderr();
        const int shown = window_error_box("Cannot start game", "no");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(shown, row.box ? 1 : 0);
        EXPECT_EQ(g_boxes.size(), row.box ? 1u : 0u);
        EXPECT_EQ(err, row.said);
    }
    window_box_install(nullptr);
}

// An X server at DISPLAY is a display, also where WAYLAND_DISPLAY names
// nothing.
TEST_F(WindowStartup, AnErrorBoxTakesTheDisplayOfAnXServer) {
    window_rig::Xvfb server(320, 240);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    EnvVar driver("SDL_VIDEODRIVER", nullptr), runtime("XDG_RUNTIME_DIR", dir_.path().c_str());
    window_box_install(&kRecordedBox);
    for (const char* wayland : {static_cast<const char*>(nullptr), "wayland-9"}) {
        EnvVar x("DISPLAY", server.display().c_str()), w("WAYLAND_DISPLAY", wayland);
        g_boxes.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(window_error_box("Cannot start game", "no"), 1) << (wayland ? wayland : "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(g_boxes.size(), 1u);
    }
    window_box_install(nullptr);
}

TEST_F(WindowStartup, ExeDirFileRefusesWhatDoesNotFit) {
    char out[1024];
    ASSERT_TRUE(exe_dir_file("keybinds.ini", out, sizeof out));
    std::string s = out;
    EXPECT_EQ(s.substr(s.size() - 13), "/keybinds.ini");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(exe_dir_file(std::string(1100, 'k').c_str(), out, sizeof out));
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(out, "");
}

}  // namespace

// The quick state file is named after the content path: a path that does not
// fit is refused with a message, never turned into "" (which names game.cycstate,
// the same file for every such game).
TEST_F(WindowStartup, OverLongContentPathIsRefused) {
    EnvVar env("TARVIK_NO_LAUNCHER", "1");
    struct Case {
        size_t length;
        int result;
    };
    for (const Case& c : {Case{1023, 0}, Case{1024, 2}, Case{3000, 2}}) {
        const std::string content_path = "/games/" + std::string(c.length - 11, 'k') + ".nes";
        ASSERT_EQ(content_path.size(), c.length);
        const char* content = content_path.c_str();
        std::string err;
        EXPECT_EQ(start(&content, &err), c.result) << c.length;
        const bool told = err.find(
                              "The content path is longer than 1023 characters; move the game to a shorter "
                              "path.\n") != std::string::npos;
        EXPECT_EQ(told, c.result != 0) << c.length << err;
    }
}

namespace {

// What takes the settings file's place, and what start-up says of it.
struct NoSettingsFile {
    const char* what;
    int (*make)(const char* path);
    std::string reason;
    mode_t kind;  // S_IF... of what stays at the path (lstat)
};

}  // namespace

// A settings file or binding file that is no regular file (a FIFO would block
// the start for ever, a device would never end, a folder cannot be read) or is
// too large is refused at once with its reason, and left as it is; the start
// goes on with the defaults.
TEST_F(WindowStartup, SettingsFilesThatAreNoFilesAreRefusedWithoutWaiting) {
    EnvVar env("TARVIK_NO_LAUNCHER", "1");
    const NoSettingsFile cases[] = {
        {"FIFO", [](const char* p) { return mkfifo(p, 0600); }, "not a regular file", S_IFIFO},
        {"link to /dev/zero", [](const char* p) { return symlink("/dev/zero", p); }, "not a regular file", S_IFLNK},
        {"folder", [](const char* p) { return mkdir(p, 0700); }, std::strerror(EISDIR), S_IFDIR},
        {"2 MiB file",
         [](const char* p) {
             startup_rig::write_text(p, "");
             return truncate(p, 2 << 20);
         },
         "larger than 1 MiB, no settings file", S_IFREG},
    };
    for (const NoSettingsFile& c : cases) {
        ASSERT_EQ(c.make(config_.c_str()), 0) << c.what;
        std::string err;
        EXPECT_EQ(start_in_child(&err), 0) << c.what << ": the start did not end\n" << err;
        EXPECT_NE(err.find("cannot read the settings file " + config_ + ": " + c.reason +
                           " (left as it is; not saved this run)\n"),
                  std::string::npos)
            << c.what << "\n"
            << err;
        struct stat st;
        ASSERT_EQ(lstat(config_.c_str(), &st), 0) << c.what;
        EXPECT_EQ(st.st_mode & S_IFMT, c.kind) << c.what << ": replaced";
        ASSERT_EQ(c.what == std::string("folder") ? rmdir(config_.c_str()) : unlink(config_.c_str()), 0);
    }

    char keybinds[1024];
    ASSERT_TRUE(exe_dir_file("keybinds.ini", keybinds, sizeof keybinds));
    ASSERT_FALSE(startup_rig::exists(keybinds)) << "a keybinds.ini of someone else's beside the tests";
    ASSERT_EQ(mkfifo(keybinds, 0600), 0);
    std::string err;
    const int code = start_in_child(&err);
    unlink(keybinds);
    EXPECT_EQ(code, 0) << "the start did not end\n" << err;
    EXPECT_NE(err.find(std::string("cannot read the binding file ") + keybinds +
                       ": not a regular file (its light-gun keys are not used)\n"),
              std::string::npos)
        << err;
}
