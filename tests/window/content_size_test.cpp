// The game window's start-up judges a content file by its size before it reads
// a byte of it: a sparse file past the largest image the loader takes is
// refused with its reason, unread, in the game build's windowed run.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/loader.h"
#include "tests/support/child_process.h"
#include "tests/window/game_window_rig.h"

namespace {

// The bytes this process and the children it has reaped read through read
// calls, from its /proc entry (a child's own entry is closed to an ordinary
// user once the child has ended); -1 when they cannot be read.
long long bytes_read_so_far() {
    FILE* f = std::fopen("/proc/self/io", "r");
    long long n = -1;
    if (f) {
        if (std::fscanf(f, "rchar: %lld", &n) != 1) n = -1;
        std::fclose(f);
    }
    return n;
}

TEST(WindowContentSize, PastTheLimitIsRefusedUnread) {
    window_rig::Scratch s;
    const std::string content = s.file("huge.fds"), err = s.file("stderr");
    // A disk header in front: only its size tells it from a disk image.
    window_rig::write_text(content, std::string("FDS\x1a\x01", 5) + std::string(11, '\0'));
    ASSERT_EQ(truncate(content.c_str(), static_cast<off_t>(CYC_CONTENT_FILE_LIMIT) + 1), 0);
    window_rig::write_text(s.file("config.ini"), "");

    const pid_t pid =
        kt::spawn_headless({KESTROVA_GAME_EXE, "--hidden", "--config", s.file("config.ini"), content}, err);
    ASSERT_GT(pid, 0);

    // Waited for without reaping, so that what it read is added to this
    // process's count only by the reaping below; a start that does not end
    // (that stops working, or never ends: kt::ChildWait) fails the test.
    siginfo_t info = {};
    bool ended = false;
    kt::WorkWatch watch(pid);
    while (!ended && watch.given_up().empty()) {
        info.si_pid = 0;
        ended = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
        if (!ended) usleep(20000);
    }
    if (!ended) kill(pid, SIGKILL);
    const long long before = bytes_read_so_far();
    int status = 0;
    waitpid(pid, &status, 0);
    const long long after = bytes_read_so_far();
    const long long read = ended && before >= 0 && after >= 0 ? after - before : -1;
    const std::string text = window_rig::read_text(err);
    ASSERT_TRUE(ended) << "the start did not end\n" << text;
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2) << text;
    EXPECT_NE(
        text.find("cannot open " + content + ": larger than " + std::to_string(CYC_CONTENT_FILE_LIMIT) + " bytes\n"),
        std::string::npos)
        << text;
    ASSERT_GE(read, 0) << "no read accounting in /proc";
    EXPECT_LT(read, 16ll << 20) << "the content was read before its size was known";
}

}  // namespace
