// Where nothing can be seen, nothing waits for a player. The launcher on a
// video driver that shows nothing, even one named by the player, says there is
// no display and the run ends with 2, as the window's start does. The box of a
// game that cannot start (the launcher skipped) is shown only where a display
// answers at the name given: a display named with nothing
// behind it is no display, and no dialog program is started there (it would
// only say that it cannot open the display); why is said on stderr. Where a
// compositor answers at WAYLAND_DISPLAY alone, the box's dialog program starts
// as a program a shell starts: SIGPIPE and SIGXFSZ at their defaults, which
// the game ignores for itself, also when whatever started the game left them
// ignored already.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/host/host_rig.h"
#include "tests/support/child_process.h"
#include "tests/support/child_start.h"

namespace {

// The program's run: exit code and what it said on stderr.
struct Ran {
    int code = -1;
    std::string err;
};

// kestrova-interp with `args` in `dir`, the headless environment with
// `env_more` laid over it (a "NAME" alone takes NAME out of it). A runner
// that ignores SIGPIPE and SIGXFSZ (`ignoring`) starts it with both ignored.
Ran run(const std::string& dir, std::vector<std::string> words, const std::vector<std::string>& env_more,
        bool ignoring = false, const kt::ChildWait& wait = {}) {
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
    const kt::ChildEnd end = kt::wait_while_working(pid, wait);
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
