// The whole game killed (kill -9) while its "Cannot start game" box is up on
// an X server of the test's own: the box's child and the process under it
// that shows the box (SDL's own where the server has core fonts, else the
// dialog program SDL starts) are gone soon after, each by its own death
// signal, and so are their windows; the test reaps the game and ends nothing
// else until it has looked.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "tests/app/box_look.h"
#include "tests/host/host_rig.h"
#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/testing.h"
#include "tests/support/x_server.h"

namespace {

TEST(GameChildren, TheErrorBoxEndsWithTheKilledGameOnAnXServer) {
    kt::TestXServer x(640, 480);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    // The test's own look at the server, a client of its own throughout.
    const box_look::Screen screen(x.display());
    ASSERT_TRUE(screen.connected()) << "no connection to " << x.display();
    kt::ScratchDir dir;
    host_rig::write_bytes(dir.file("bad.nes"), {'b', 'a', 'd', '!'});
    std::vector<std::string> env = kt::headless_environment(
        {"SDL_VIDEODRIVER=x11", "DISPLAY=" + x.display(), "WAYLAND_DISPLAY", "HOME=" + dir.path(),
         // The dialog program starts no bus of its own.
         "DBUS_SESSION_BUS_ADDRESS=disabled:", "NO_AT_BRIDGE=1", "ASAN_OPTIONS=detect_leaks=0"});
    std::vector<std::string> words = {KESTROVA_GAME_EXE, dir.file("bad.nes"), "--skip-launcher", "--config",
                                      dir.file("config.ini")};
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string err = dir.file("err.txt");
    std::fflush(nullptr);
    const pid_t game = kt::start_child();
    ASSERT_GE(game, 0);
    if (game == 0) {
        const int in = open("/dev/null", O_RDWR);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || e < 0 || dup2(in, 0) < 0 || dup2(in, 1) < 0 || dup2(e, 2) < 0 || chdir(dir.path().c_str()) != 0)
            _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The box, once it is up: a window on the server and a process under the
    // game's child. Looked for while the game works on (a game that waits on
    // its box works for ever: minutes at most), then everything under the
    // game.
    kt::ChildWait start;
    start.limit_ms = 300000;
    kt::WorkWatch watch(game, start);
    box_look::Box box;
    std::string why;
    while (!(box = box_look::look(game, screen)).up() && kt::process_runs(game) && (why = watch.given_up()).empty())
        usleep(20000);
    const std::vector<kt::HeldProcess> started = kt::hold_processes_under(game);
    kill(game, SIGKILL);
    int status = 0;
    while (waitpid(game, &status, 0) < 0 && errno == EINTR) {}
    ASSERT_TRUE(box.up()) << "no box shown (" << (why.empty() ? "the game ended first" : why) << "): " << box.seen()
                          << "\n"
                          << kt::read_text(err);
    EXPECT_GE(started.size(), 2u) << "the box's child and the process under it that shows the box";
    // Looks of 10 ms until none is left, minutes of them at most.
    const int looks = kt::looks_until_gone(started);
    EXPECT_GE(looks, 0) << "a process of the box is left minutes after the game";
    kt::end_left(started);
    EXPECT_EQ(screen.clears(), "none") << "a box is still shown minutes after its processes ended";
    RecordProperty("looks_of_10ms_until_gone", looks);
}

}  // namespace
