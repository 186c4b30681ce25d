// launcher_run end to end on the real window with the frame-loop stand-in,
// and the game window's start-up mapping its results; the window failing to
// open on a driver without GL; screenshots of the theme's backdrop; where the
// game itself keeps the launcher's files when its settings come from a
// device or a descriptor.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/launcher_entry.h"
#include "launcher/core/launcher_entry.h"
#include "launcher/core/launcher_util.h"
#include "launcher/core/selection.h"
#include "launcher/ui/shell/launcher_run.h"
#include "tests/launcher/support/fixtures.h"
#include "tests/launcher/support/png_probe.h"
#include "tests/launcher/support/runner.h"
#include "tests/launcher/support/scratch.h"
#include "tests/launcher/support/test_backend.h"
#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/support/each_player.h"
#include "window/launcher_bridge.h"
#include "window/window_entry.h"

namespace {

class LauncherEntry : public testing::Test {
protected:
    lt::TempDir dir;
    void SetUp() override {
        lt::use_headless_video();
        lt::test_backend_reset();
        lt::use_test_backend();
        zui_selection_set_exe_folder(dir.path().c_str());
        launcher_entry_install(app_launcher_entry());
    }
    void TearDown() override {
        launcher_set_backend(nullptr);
        zui_selection_set_exe_folder(nullptr);
        launcher_set_embedded(0);
        launcher_entry_install(nullptr);
    }
};

TEST_F(LauncherEntry, PlayRestartQuitAndCloseOnTheRealWindow) {
    struct EndCase {
        const char* name;
        int action;
        const char* chosen;  // the model's content when the run ends
        const char* rebuilt;
        bool quit;
        int result;
        const char* out;
        const char* restart;
    };
    const EndCase cases[] = {
        {"play, chosen", 1, "/roms/chosen.nes", "", false, 0, "/roms/chosen.nes", ""},
        {"play, argument", 1, "", "", false, 0, "/roms/arg.nes", ""},
        {"restart, rebuilt", 3, "", "/build/new-game", false, 3, "/roms/arg.nes", "/build/new-game"},
        {"restart, not rebuilt", 3, "", "", false, 3, "/roms/arg.nes", ""},
        {"quit", 1, "/roms/chosen.nes", "", true, 4, "untouched", ""},
        {"close", 2, "", "", false, 1, "untouched", ""},
    };
    for (const EndCase& c : cases) {
        lt::test_backend_reset();
        lt::TestBackend& b = lt::test_backend();
        b.action_frame = 1;
        b.action = c.action;
        static const EndCase* current;
        current = &c;
        b.at_start = [](LauncherModel* m) {
            lc_copy(m->content_path, current->chosen);
            lc_copy(m->rebuilt_exe_path, current->rebuilt);
            m->quit_requested = current->quit ? 1 : 0;
            m->settings.volume = 33;
            std::memset(m->settings.netplay_session, 0x44, sizeof m->settings.netplay_session);
        };
        bool found = false;
        const ZindelLauncherCGameDesc* desc = lt::fixture_desc("nes", dir.path(), &found);
        LauncherSettings settings = lt::fixture_settings();
        char out[1024] = "untouched";
        int result = launcher_run("Kestrova - Launcher", &settings, desc, ".", "/roms/arg.nes", out, sizeof out);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_STREQ(out, c.out) << c.name;
        EXPECT_EQ(b.frames, 2) << c.name;
        char restart[512] = "";
        EXPECT_EQ(launcher_restart_target(restart, sizeof restart), c.restart[0] ? 1 : 0) << c.name;
        EXPECT_STREQ(restart, c.restart) << c.name;
        EXPECT_EQ(settings.volume, c.quit ? 80 : 33) << c.name;
        EXPECT_EQ(settings.netplay_session[0], c.action == 2 ? 0 : (c.quit ? 0 : 0x44)) << c.name;
        EXPECT_EQ(lt::read_file(dir.file("launcher-window.ini")),
                  "# Launcher dimensions in logical UI units.\nlogical_width=1100\nlogical_height=880\n")
            << c.name;
        EXPECT_EQ(b.platform.width, 1100);
        EXPECT_FLOAT_EQ(b.platform.ui_scale, 1.0f);
    }
}

TEST_F(LauncherEntry, NoGlDriverGivesUnavailableAndNoFile) {
    for (int embedded : {1, 0}) {
        lt::EnvVar driver("SDL_VIDEODRIVER", "dummy");
        launcher_set_embedded(embedded);
        bool found = false;
        const ZindelLauncherCGameDesc* desc = lt::fixture_desc("nes", dir.path(), &found);
        LauncherSettings settings = lt::fixture_settings();
        testing::internal::CaptureStderr();
        int result = launcher_run("t", &settings, desc, ".", nullptr, nullptr, 0);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, LAUNCHER_RESULT_UNAVAILABLE);
        EXPECT_NE(err.find("[launcher] SDL_CreateWindow failed: "), std::string::npos) << err;
        EXPECT_FALSE(lt::file_exists(dir.file("launcher-window.ini")));
        EXPECT_EQ(lt::test_backend().frames, 0);
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO) != 0, embedded == 1) << "an embedded launcher leaves SDL up";
        SDL_Quit();
    }
}

TEST_F(LauncherEntry, ScreenshotOfTheThemeBackdrop) {
    struct ShotCase {
        const char* fixture;
        LauncherColour bg;
    };
    for (const ShotCase& c :
         {ShotCase{"nes", launcher_theme_for("nes").bg}, ShotCase{"n64", launcher_theme_for("n64").bg}}) {
        lt::ScriptRun run;
        std::string shot = run.dir().file("s.png");
        lt::RunOutput out =
            run.run(KESTROVA_FIXTURE_HOST, "wait:2;shot:" + shot + ";quit", {"--test-backend", "--fixture", c.fixture});
        ASSERT_EQ(out.code, 0) << out.err;
        EXPECT_NE(out.out.find("result=1\n"), std::string::npos) << "the script's end closes: " << out.out;
        lt::Rgb bg = lt::png_colour_of(c.bg.r, c.bg.g, c.bg.b);
        char region[64];
        std::snprintf(region, sizeof region, "0,0,1100,880=%02x%02x%02x~1", bg.r, bg.g, bg.b);
        lt::RunOutput probe = lt::run_program(KESTROVA_PNG_PROBE, {shot, "--size", "1100x880", "--region", region}, {});
        EXPECT_EQ(probe.code, 0) << c.fixture << ": " << probe.err;
        lt::RunOutput wrong = lt::run_program(KESTROVA_PNG_PROBE, {shot, "--size", "1100x881"}, {});
        EXPECT_EQ(wrong.code, 1);
        EXPECT_NE(wrong.err.find("is 1100x880, not 1100x881"), std::string::npos) << wrong.err;
    }
}

TEST_F(LauncherEntry, GameStartupMapsTheResults) {
    struct StartCase {
        const char* name;
        int action;
        bool quit;
        int startup;
        const char* content;  // where the caller's content path points afterwards
    };
    const StartCase cases[] = {
        {"play", 1, false, 0, "/roms/picked.nes"},
        {"closed", 2, false, 1, "/roms/arg.nes"},
        {"restart", 3, false, 2, "/roms/arg.nes"},
        {"quit", 1, true, 2, "/roms/arg.nes"},
    };
    for (const StartCase& c : cases) {
        lt::TempDir run_dir;
        lt::test_backend_reset();
        lt::TestBackend& b = lt::test_backend();
        b.action_frame = 0;
        b.action = c.action;
        static const StartCase* current;
        current = &c;
        b.at_start = [](LauncherModel* m) {
            lc_copy(m->content_path, "/roms/picked.nes");
            m->quit_requested = current->quit ? 1 : 0;
            m->settings.volume = 21;
        };
        lt::EnvVar no_launcher("TARVIK_NO_LAUNCHER", nullptr);
        std::snprintf(window_options.config, sizeof window_options.config, "%s", run_dir.file("config.ini").c_str());
        const char* content = "/roms/arg.nes";
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        int code = window_startup(&content, nullptr, nullptr, nullptr);
        testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, c.startup) << c.name << err;
        EXPECT_STREQ(content, c.content) << c.name;
        std::string config = lt::read_file(run_dir.file("config.ini"));
        if (!c.quit) {
            EXPECT_NE(config.find("Volume = 21"), std::string::npos) << c.name << ":\n" << config;
        }
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO) != 0, true) << "the game window keeps SDL";
        SDL_Quit();
    }
}

TEST_F(LauncherEntry, LaunchRecordAnsweredEvenWhenTheLauncherIsSkipped) {
    std::string record = dir.file("match.json");
    lt::write_file(record, "{}");
    lt::EnvVar no_launcher("TARVIK_NO_LAUNCHER", "1");
    lt::EnvVar launch("ZINDEL_NETPLAY_LAUNCH", record.c_str());
    std::snprintf(window_options.config, sizeof window_options.config, "%s", dir.file("config.ini").c_str());
    const char* content = "/roms/arg.nes";
    testing::internal::CaptureStderr();
    int code = window_startup(&content, nullptr, nullptr, nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    const char* why = "this build of the game cannot start a match it did not negotiate itself; update the game";
    EXPECT_EQ(code, 1) << "closed: the game ends without starting";
    EXPECT_NE(err.find(std::string("netplay handoff: ") + why + "\n"), std::string::npos) << err;
    EXPECT_EQ(lt::read_file(record + ".status"), std::string("{\"ok\":false,\"why\":\"") + why + "\"}\n");
    EXPECT_EQ(lt::test_backend().frames, 0) << "no window";
}

// What stands at a name, as looked at (never followed): whether anything
// does, and which file it is at which change.
std::string look_at(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return "nothing";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

// The game in `dir` (a copy beside its cartridge), the launcher shown on the
// headless driver pressing PLAY once its checks are done, the game then
// running two frames; its standard output a file it holds read and write
// (`1<> out.ini`), its standard error kept. Its exit code and what it said
// on stderr; a run that has not ended after a minute of its work is given up.
struct Played {
    int code = -1;
    std::string err;
};
Played play(const std::string& dir, const std::string& config) {
    std::vector<std::string> words = {dir + "/kestrova", "--config",     config, "--launcher",
                                      "--no-save",       "--exit-after", "2"};
    std::vector<std::string> env = kt::headless_environment(
        {"TARVIK_NO_LAUNCHER", "SDL_VIDEODRIVER=offscreen", "LIBGL_ALWAYS_SOFTWARE=1", "TVQ_TEST_HIDDEN=1",
         "TVQ_FORCE_USABLE_BOUNDS=1920x1080", "TVQ_SCRIPT=wait-ready;wait:30;key:Return;wait:600",
         "ASAN_OPTIONS=detect_leaks=0", "HOME=" + dir});
    const std::string out = dir + "/out.ini", err = dir + "/err.txt";
    Played r;
    std::fflush(nullptr);
    const pid_t pid = kt::start_child();
    if (pid < 0) return r;
    if (pid == 0) {
        std::vector<char*> argv, envp;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const int o = open(out.c_str(), O_RDWR | O_CREAT, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(dir.c_str()) != 0) _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    kt::ChildWait wait;
    wait.idle_ms = 60000;
    wait.work_ms = 60000;
    const kt::ChildEnd end = kt::wait_while_working(pid, wait);
    r.code = end.code();
    r.err = lt::read_file(err) + (end.ended ? "" : "(given up: " + end.why + ")\n");
    return r;
}

// Lines of `text` that hold `part`.
int lines_with(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
    return n;
}

// The game's settings from a device (/dev/null; for root, a null device of
// the test's own, so that no run of root's could make a file in /dev) or
// from one of its descriptors (/dev/fd/1): the launcher's files, its window
// size and the cartridge it starts, go where the player's files live without
// --config, beside the program, for root and the ordinary player alike, and
// none is made beside the device or in /dev, as a look there shows. A write
// refused there (a folder stands at each name) is said once, one line each.
TEST(LauncherFiles, ADeviceConfigPathPutsTheLaunchersFilesWhereThePlayersFilesLive) {
    const std::vector<std::string> in_dev = {"/dev/launcher-window.ini", "/dev/rom.cfg"};
    kt::as_each_player(
        [](const kt::Player& player, const std::string& dir) {
            if (kt::players_copy_of(KESTROVA_GAME_EXE, dir).empty()) return std::string("no copy of the game");
            std::error_code ec;
            if (!std::filesystem::copy_file(KESTROVA_DEMO_CART, dir + "/kestrova-demo.nes", ec))
                return std::string("no copy of the cartridge");
            if (player.kind != kt::PlayerKind::Root) return std::string();
            if (mkdir((dir + "/devices").c_str(), 0755) != 0 ||
                mknod((dir + "/devices/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                return std::string("no null device of the test's own: ") + std::strerror(errno);
            return std::string();
        },
        [&](const kt::Player& player, const std::string& dir) {
            const bool root = player.kind == kt::PlayerKind::Root;
            const std::string device = root ? dir + "/devices/null" : "/dev/null";
            const std::string window_ini = dir + "/launcher-window.ini", rom_cfg = dir + "/rom.cfg";
            std::string failed;
            std::error_code ec;
            for (const std::string& config : {device, std::string("/dev/fd/1")}) {
                std::vector<std::string> before;
                for (const std::string& name : in_dev) before.push_back(look_at(name));
                const Played r = play(dir, config);
                const std::string row = config + ": ";
                if (r.code != 0) failed += row + "exit " + std::to_string(r.code) + "\n";
                if (lt::read_file(window_ini).find("logical_width=") == std::string::npos)
                    failed += row + "no launcher-window.ini beside the program\n";
                if (lt::read_file(rom_cfg).find("kestrova-demo.nes\n") == std::string::npos)
                    failed += row + "no rom.cfg beside the program naming the cartridge\n";
                if (r.err.find("[launcher] cannot write") != std::string::npos) failed += row + "a write was refused\n";
                for (size_t i = 0; i < in_dev.size(); ++i)
                    if (look_at(in_dev[i]) != before[i]) failed += row + in_dev[i] + " changed\n";
                if (root && (std::filesystem::exists(dir + "/devices/launcher-window.ini", ec) ||
                             std::filesystem::exists(dir + "/devices/rom.cfg", ec)))
                    failed += row + "a file of the launcher's beside the device\n";
                if (failed.find(row) != std::string::npos) failed += "it said:\n" + r.err;
                for (const std::string& made :
                     {window_ini, rom_cfg, dir + "/devices/launcher-window.ini", dir + "/devices/rom.cfg"})
                    unlink(made.c_str());
            }
            // Refused: one line for each file, naming it.
            if (mkdir(window_ini.c_str(), 0755) != 0 || mkdir(rom_cfg.c_str(), 0755) != 0)
                return failed + "no folders at the launcher's names\n";
            const Played r = play(dir, device);
            for (const std::string& name : {window_ini, rom_cfg})
                if (lines_with(r.err, "[launcher] cannot write " + name + ": ") != 1)
                    failed += "refused " + name + ": not said once:\n" + r.err;
            rmdir(window_ini.c_str());
            rmdir(rom_cfg.c_str());
            return failed;
        });
}

}  // namespace
