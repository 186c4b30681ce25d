// Where nothing can be seen, nothing waits for a player. The launcher and the
// game window on a video driver that shows nothing, even one named by the
// player (its name matched as SDL matches it), say there is no display and the
// run ends with 2, unless something else ends the run: a frame count, an
// input script, a control port. The box of a
// game that cannot start (the launcher skipped) is shown only where a display
// answers at the name given: a display named with nothing
// behind it is no display, and no dialog program is started there (it would
// only say that it cannot open the display); why is said on stderr. Where a
// compositor answers at WAYLAND_DISPLAY alone, the box's dialog program starts
// as a program a shell starts: SIGPIPE and SIGXFSZ at their defaults, which
// the game ignores for itself, also when whatever started the game left them
// ignored already.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "launcher/ui/kit/platform.h"
#include "tests/host/host_rig.h"
#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/support/control_client.h"

namespace {

// The program's run: exit code and what it said on stderr.
struct Ran {
    int code = -1;
    std::string err;
};

// The program and `words` in `dir`, the headless environment with `env_more`
// laid over it (a "NAME" alone takes NAME out of it). A runner that ignores
// SIGPIPE and SIGXFSZ (`ignoring`) starts it with both ignored. `between` is
// called while the wait polls the running program.
Ran run(const std::string& dir, std::vector<std::string> words, const std::vector<std::string>& env_more,
        bool ignoring = false, const kt::ChildWait& wait = {}, const std::function<void(pid_t)>& between = {}) {
    std::vector<std::string> env = kt::headless_environment(env_more);
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string err = dir + "/err.txt";
    std::fflush(nullptr);
    const pid_t pid = kt::start_child();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDWR);
        const int said = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || said < 0 || dup2(in, 0) < 0 || dup2(in, 1) < 0 || dup2(said, 2) < 0 || chdir(dir.c_str()) != 0)
            _exit(127);
        if (ignoring) {
            signal(SIGPIPE, SIG_IGN);
            signal(SIGXFSZ, SIG_IGN);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    Ran r;
    if (pid < 0) return r;
    const kt::ChildEnd end = kt::wait_while_working(pid, wait, [&] {
        if (between) between(pid);
    });
    r.code = end.code();
    r.err = kt::read_text(err) + end.why;
    return r;
}

// A Unix socket listening at `path`: a compositor as far as a check of the
// display goes (nothing is accepted; the check's connection waits in the
// queue). -1 when it could not be made.
int listen_at(const std::string& path) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether a picture of a series has been written into `folder`.
bool picture_in(const std::string& folder) {
    DIR* d = opendir(folder.c_str());
    if (!d) return false;
    bool found = false;
    while (const dirent* e = readdir(d))
        if (e->d_name[0] != '.') found = true;
    closedir(d);
    return found;
}

// The signals a process ignores, from its SigIgn line ("SigIgn:\t<hex>").
unsigned long long ignored_in(const std::string& status_line) {
    const size_t tab = status_line.find_first_of(" \t");
    return tab == std::string::npos ? ~0ull : std::strtoull(status_line.c_str() + tab, nullptr, 16);
}

class NoDisplay : public host_rig::LoopingCartridge {};

// Under the sanitizers, the leak check of a program that opened GL is left
// out, as the suite leaves it out of its display tests: Mesa's drivers keep
// allocations for the life of the process. Address errors are still caught.
const char kNoLeakCheck[] = "ASAN_OPTIONS=detect_leaks=0";

// The launcher, for both programs, on the offscreen driver named with a
// display there: a window no one can see or close would wait for ever. The
// run ends at once, saying why in the words `make run` looks for. (On the
// dummy driver it cannot open its window at all.)
TEST_F(NoDisplay, TheLauncherOnADriverThatShowsNothingSaysSoAndEnds) {
    // Minutes for a start that ends by itself; a launcher that waits for a
    // player would use its processor for ever, and is given up then.
    kt::ChildWait wait;
    wait.limit_ms = 180000;
    for (const bool game_build : {false, true}) {
        SCOPED_TRACE(game_build ? "kestrova" : "kestrova-interp");
        std::vector<std::string> words = {game_build ? KESTROVA_GAME_EXE : KESTROVA_INTERP_EXE};
        if (!game_build) words.push_back(rom_);
        words.insert(words.end(), {"--no-save", "--config", dir_.file("config.ini"), "--launcher"});
        const Ran r = run(dir_.path(), words,
                          {"SDL_VIDEODRIVER=offscreen", "DISPLAY=:0", "TARVIK_NO_LAUNCHER", "LIBGL_ALWAYS_SOFTWARE=1",
                           "HOME=" + dir_.path(), kNoLeakCheck},
                          false, wait);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err.find("[launcher] no display (the offscreen video driver shows nothing)\n"), std::string::npos)
            << r.err;
    }
}

// The one judge's two parts at their edges: which names are a driver that
// shows nothing, and whether SDL_VIDEODRIVER's value names one, as SDL reads
// it (any case; a list split at its commas, an empty word skipped).
TEST(NoDisplayNames, ADriverThatShowsNothingIsMatchedAsSdlMatchesIt) {
    const struct {
        const char* driver;
        bool nothing;
    } drivers[] = {{nullptr, false},    {"", false},          {"o", false},          {"offscree", false},
                   {"offscreen", true}, {"OFFSCREEN", true},  {"offscreen2", false}, {"dummy", true},
                   {"Dummy", true},     {"evdev", true},      {"x11", false},        {"wayland", false},
                   {"dummy ", false},   {"offscreen,", false}};
    for (const auto& row : drivers) {
        EXPECT_EQ(zui_driver_shows_nothing(row.driver), row.nothing) << (row.driver ? row.driver : "(null)");
    }
    const struct {
        const char* named;
        const char* driver;
        bool is_named;
    } names[] = {
        {nullptr, "offscreen", false},
        {"", "offscreen", false},
        {"o", "offscreen", false},
        {"offscreen", "offscreen", true},
        {"OFFSCREEN", "offscreen", true},
        {"Offscreen", "offscreen", true},
        {"offscree", "offscreen", false},
        {"offscreenx", "offscreen", false},
        {"x11", "offscreen", false},
        {"x11,offscreen", "offscreen", true},
        {"offscreen,x11", "offscreen", true},
        {",offscreen", "offscreen", true},
        {"offscreen,", "offscreen", true},
        {"x11,,dummy", "dummy", true},
        {"x11,dumm", "dummy", false},
        {"dummy", nullptr, false},
    };
    for (const auto& row : names) {
        EXPECT_EQ(zui_driver_named(row.named, row.driver), row.is_named)
            << (row.named ? row.named : "(null)") << " / " << (row.driver ? row.driver : "(null)");
    }
}

// The game window, the launcher skipped each of the three ways, on a driver
// that shows nothing, named in any case SDL takes (or fallen back to, with no
// display at all, where even a frame count does not make it run): it says so in
// the words `make run` looks for, and the run ends with 2, as the launcher's
// does. A name SDL takes for no driver (its dummy driver answers to "dummy"
// alone) runs nothing either: SDL's reason is said, and the window's start
// fails.
TEST_F(NoDisplay, TheGameOnADriverThatShowsNothingSaysSoAndEnds) {
    // Minutes for a start that ends by itself; a game that runs on unseen is
    // given up then.
    kt::ChildWait wait;
    wait.limit_ms = 180000;
    const std::string skipping = dir_.file("skipping.ini"), text = "[Launcher]\nSkipLauncher = 1\n";
    host_rig::write_bytes(skipping, std::vector<u8>(text.begin(), text.end()));
    const struct {
        const char* how;
        std::vector<std::string> words;  // after the program
        std::vector<std::string> env;
    } skips[] = {
        {"--skip-launcher", {"--skip-launcher", "--config", dir_.file("config.ini")}, {"TARVIK_NO_LAUNCHER"}},
        {"SkipLauncher = 1", {"--config", skipping}, {"TARVIK_NO_LAUNCHER"}},
        {"TARVIK_NO_LAUNCHER=1", {"--config", dir_.file("config.ini")}, {"TARVIK_NO_LAUNCHER=1"}},
    };
    const struct {
        std::vector<std::string> env;
        std::vector<std::string> words;
        int code;
        std::string said;
    } drivers[] = {
        {{"SDL_VIDEODRIVER=offscreen"}, {}, 2, "no display (the offscreen video driver shows nothing)\n"},
        {{"SDL_VIDEODRIVER=dummy"}, {}, 2, "no display (the dummy video driver shows nothing)\n"},
        {{"SDL_VIDEODRIVER=OFFSCREEN"}, {}, 2, "no display (the offscreen video driver shows nothing)\n"},
        {{"SDL_VIDEODRIVER=x11,Offscreen"}, {}, 2, "no display (the offscreen video driver shows nothing)\n"},
        {{"SDL_VIDEODRIVER=evdev"}, {}, 2, "no display (the evdev video driver shows nothing)\n"},
        {{"SDL_VIDEODRIVER"}, {"--exit-after", "30"}, 2, "no display (the offscreen video driver shows nothing)\n"},
        {{"SDL_VIDEODRIVER=Dummy"}, {}, 1, "SDL initialization failed: Dummy not available\n"},
    };
    for (const auto& skip : skips) {
        for (const auto& driver : drivers) {
            SCOPED_TRACE(std::string(skip.how) + ", " + driver.env[0]);
            std::vector<std::string> words = {KESTROVA_GAME_EXE, "--no-save"};
            words.insert(words.end(), skip.words.begin(), skip.words.end());
            words.insert(words.end(), driver.words.begin(), driver.words.end());
            // No display named: SDL's fallback is the offscreen driver, and no
            // box could be shown.
            std::vector<std::string> env = {"DISPLAY", "WAYLAND_DISPLAY", "HOME=" + dir_.path(), kNoLeakCheck};
            env.insert(env.end(), skip.env.begin(), skip.env.end());
            env.insert(env.end(), driver.env.begin(), driver.env.end());
            const Ran r = run(dir_.path(), words, env, false, wait);
            EXPECT_EQ(r.code, driver.code) << r.err;
            EXPECT_NE(r.err.find(driver.said), std::string::npos) << r.err;
        }
    }
}

// On a driver that shows nothing, named, the game still runs where something
// else ends it: a frame count, an input script (headless, or played in the
// window, or a virtual pad's), or a control port (--tcp or TARVIK_CYC_TCP),
// through which it is quit. A script in the window ends it no sooner than the
// player would: it is shown running (its pictures come) and then ended as a
// window is closed, by SIGTERM.
TEST_F(NoDisplay, AGameThatSomethingElseEndsRunsOnADriverThatShowsNothing) {
    const std::string script = dir_.file("in.txt"), pad = dir_.file("pad.txt");
    const std::string in_text = "0 -\n20 RIGHT\n", pad_text = "20 right\n";
    host_rig::write_bytes(script, std::vector<u8>(in_text.begin(), in_text.end()));
    host_rig::write_bytes(pad, std::vector<u8>(pad_text.begin(), pad_text.end()));
    const struct {
        const char* what;
        std::vector<std::string> words;
        bool ended_by_us;  // runs until a SIGTERM once its first picture is there
    } rows[] = {
        {"--exit-after", {"--exit-after", "30"}, false},
        {"--input", {"--input", script, "--frames", "30"}, false},
        {"--window-input", {"--window-input", script}, true},
        {"--virtual-pad", {"--virtual-pad", pad}, true},
    };
    int runs = 0;
    for (const char* driver : {"SDL_VIDEODRIVER=offscreen", "SDL_VIDEODRIVER=dummy"}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.what) + ", " + driver);
            // The run's pictures, in a folder of its own.
            const std::string shots = dir_.file("shots" + std::to_string(runs++));
            ASSERT_EQ(mkdir(shots.c_str(), 0755), 0);
            std::vector<std::string> words = {KESTROVA_GAME_EXE, "--no-save", "--skip-launcher", "--config",
                                              dir_.file("config.ini")};
            words.insert(words.end(), row.words.begin(), row.words.end());
            if (row.ended_by_us) words.insert(words.end(), {"--present-out", shots + "/p.png", "--present-every", "1"});
            bool sent = false;
            const Ran r =
                run(dir_.path(), words,
                    {driver, "TARVIK_NO_LAUNCHER", "DISPLAY", "WAYLAND_DISPLAY", "HOME=" + dir_.path(), kNoLeakCheck},
                    false, {}, [&](pid_t pid) {
                        if (row.ended_by_us && !sent && picture_in(shots)) {
                            kill(pid, SIGTERM);
                            sent = true;
                        }
                    });
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(r.err.find("no display"), std::string::npos) << r.err;
            EXPECT_EQ(sent, row.ended_by_us) << r.err;
        }
    }
    // The control port, by --tcp or by TARVIK_CYC_TCP: quit ends the game.
    for (const bool by_option : {true, false}) {
        SCOPED_TRACE(by_option ? "--tcp" : "TARVIK_CYC_TCP");
        kt::ControlClient c(KESTROVA_GAME_EXE, dir_.path());
        c.add_env("SDL_VIDEODRIVER", "offscreen");
        c.add_env("ASAN_OPTIONS", "detect_leaks=0");
        bool started = false;
        if (by_option) {
            started = c.start();
        } else {
            const int port = kt::free_loopback_port();
            ASSERT_GT(port, 0);
            c.add_env("TARVIK_CYC_TCP", std::to_string(port));
            started = c.start_expecting(port) && c.connect();
        }
        ASSERT_TRUE(started) << c.why() << "\n" << c.err();
        EXPECT_EQ(c.quit(), 0) << c.err();
        EXPECT_EQ(c.err().find("no display"), std::string::npos) << c.err();
    }
}

TEST_F(NoDisplay, AnErrorBoxOnlyWhereADisplayAnswersItsDialogWithTheSignalsAtTheirDefaults) {
    // Dialog programs of the test's own, first on PATH: each notes that it
    // ran and what it ignores, and answers as a closed box.
    const std::string bin = dir_.file("dialogs"), mark = dir_.file("dialog-ran");
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    for (const char* name : {"zenity", "kdialog"}) {
        const std::string script = bin + "/" + name;
        const std::string text = "#!/bin/sh\necho " + std::string(name) + " >> '" + mark +
                                 "'\ngrep '^SigIgn:' /proc/$$/status >> '" + mark + "'\nexit 0\n";
        host_rig::write_bytes(script, std::vector<u8>(text.begin(), text.end()));
        ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    }
    const int compositor = listen_at(dir_.file("wayland-kt"));
    ASSERT_GE(compositor, 0) << std::strerror(errno);
    const std::string junk = dir_.file("junk.nes");
    host_rig::write_bytes(junk, {'n', 'o', 't', ' ', 'a', ' ', 'g', 'a', 'm', 'e'});
    const char* path = std::getenv("PATH");
    const std::string none = "no error box: no display answers at ";
    const struct {
        const char* what;
        std::vector<std::string> env;
        bool ignoring;  // the runner leaves SIGPIPE and SIGXFSZ ignored
        bool box;
        std::string said;
    } rows[] = {
        {"a compositor, WAYLAND_DISPLAY alone", {"DISPLAY", "WAYLAND_DISPLAY=wayland-kt"}, false, true, ""},
        {"a compositor, a runner that ignores both", {"DISPLAY", "WAYLAND_DISPLAY=wayland-kt"}, true, true, ""},
        {"DISPLAY with no X server", {"DISPLAY=:987", "WAYLAND_DISPLAY"}, false, false, none + "DISPLAY=:987\n"},
        {"WAYLAND_DISPLAY with no compositor",
         {"DISPLAY", "WAYLAND_DISPLAY=wayland-9"},
         false,
         false,
         none + "WAYLAND_DISPLAY=wayland-9\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        unlink(mark.c_str());
        std::vector<std::string> env = {"SDL_VIDEODRIVER", "TARVIK_NO_LAUNCHER=1", "XDG_RUNTIME_DIR=" + dir_.path(),
                                        "PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin")};
        env.insert(env.end(), row.env.begin(), row.env.end());
        const Ran r = run(dir_.path(), {KESTROVA_INTERP_EXE, junk, "--no-save", "--config", dir_.file("config.ini")},
                          env, row.ignoring);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err.find("cannot load selected ROM"), std::string::npos) << r.err;
        if (!row.said.empty()) {
            EXPECT_NE(r.err.find(row.said), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err.find(none), std::string::npos) << r.err;
        }
        const std::string ran = kt::read_text(mark);
        if (!row.box) {
            EXPECT_EQ(ran, "") << "no dialog program starts where no display answers";
            continue;
        }
        // One box, its dialog program with both signals at their defaults.
        ASSERT_EQ(ran.rfind("zenity\nSigIgn:", 0), 0u) << ran;
        const unsigned long long ignored = ignored_in(ran.substr(ran.find('\n') + 1));
        EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << ran;
        EXPECT_EQ(ignored & (1ull << (SIGXFSZ - 1)), 0u) << ran;
    }
    close(compositor);
}

}  // namespace
