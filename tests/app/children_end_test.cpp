// The whole game killed (kill -9) while its "Cannot start game" box is up on
// an X server of the test's own: the box's child and the dialog program SDL
// starts under it (a small script of the test's own in zenity's place) are
// gone soon after, each by its own death signal; the test reaps the game and
// ends nothing else until it has looked.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/testing.h"
#include "tests/support/x_server.h"

namespace {

void write_text(const std::string& path, const std::string& text, mode_t mode) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    chmod(path.c_str(), mode);
}

TEST(GameChildren, TheErrorBoxEndsWithTheKilledGameOnAnXServer) {
    kt::TestXServer x(640, 480);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    kt::ScratchDir dir;
    const std::string bin = dir.file("bin"), shown = dir.file("shown");
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    // The box's dialog program: says its id, then waits until a signal ends it.
    write_text(
        bin + "/zenity",
        "#!/bin/sh\necho $$ > '" + shown + ".part'\nmv '" + shown + ".part' '" + shown + "'\nexec /bin/sleep 100000\n",
        0755);
    write_text(dir.file("bad.nes"), "bad!", 0644);
    std::vector<std::string> env = kt::headless_environment(
        {"SDL_VIDEODRIVER=x11", "DISPLAY=" + x.display(), "WAYLAND_DISPLAY", "HOME=" + dir.path(),
         "PATH=" + bin + ":/usr/bin:/bin", "DBUS_SESSION_BUS_ADDRESS=disabled:", "NO_AT_BRIDGE=1",
         "ASAN_OPTIONS=detect_leaks=0"});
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
    // The dialog program's id once the box is up, looked for while the game
    // works on (given up as a wait on a child gives up), then everything under
    // the game.
    pid_t box = 0;
    kt::WorkWatch watch(game);
    std::string why;
    while (box <= 0 && kt::process_runs(game) && (why = watch.given_up()).empty()) {
        box = static_cast<pid_t>(std::atoi(kt::read_text(shown).c_str()));
        if (box <= 0) usleep(20000);
    }
    const std::vector<kt::HeldProcess> started = kt::hold_processes_under(game);
    kill(game, SIGKILL);
    int status = 0;
    while (waitpid(game, &status, 0) < 0 && errno == EINTR) {}
    ASSERT_GT(box, 0) << "no box shown (" << (why.empty() ? "the game ended first" : why) << ")\n"
                      << kt::read_text(err);
    EXPECT_GE(started.size(), 2u) << "the box's child and its program";
    // Looks of 10 ms until none is left, minutes of them at most.
    const int looks = kt::looks_until_gone(started);
    EXPECT_GE(looks, 0) << "a process of the box is left minutes after the game";
    kt::end_left(started);
    RecordProperty("looks_of_10ms_until_gone", looks);
}

}  // namespace
