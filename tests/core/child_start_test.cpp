// A child the tests start begins with the signals a row sends at their
// defaults and none blocked, whatever the test's process was left by what
// started it (nohup's SIGHUP, a script's background job's SIGINT and SIGQUIT):
// a row that sends one depends on nothing its runner chose. What it must hold
// from its start it sets in itself, and the test goes on only once it has.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/testing.h"

namespace {

// One signal's bit in a SigIgn or SigBlk line of /proc's status.
bool in_mask(const std::string& status, const char* line, int signal) {
    const size_t at = status.find(std::string("\n") + line + ":");
    if (at == std::string::npos) return true;
    const unsigned long long mask = std::strtoull(status.c_str() + at + std::strlen(line) + 2, nullptr, 16);
    return (mask >> (signal - 1)) & 1u;
}

TEST(ChildStart, AChildBeginsWithTheSignalsAtTheirDefaultsWhateverItsRunnerLeft) {
    const int runner_ignored[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE, SIGXFSZ};
    constexpr int kCount = sizeof runner_ignored / sizeof runner_ignored[0];
    // As the runner left the test's process: each ignored, and the end
    // signals blocked on the thread that starts the child.
    struct sigaction ignore = {}, was[kCount] = {};
    ignore.sa_handler = SIG_IGN;
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(sigaction(runner_ignored[i], &ignore, &was[i]), 0);
    sigset_t blocked, mask;
    sigemptyset(&blocked);
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&blocked, signal);
    pthread_sigmask(SIG_BLOCK, &blocked, &mask);
    kt::ScratchDir dir;
    const std::string said = dir.file("status");
    std::fflush(nullptr);
    const pid_t child = kt::start_child();
    if (child == 0) {
        // What a program it ran would begin with.
        const std::string status = kt::read_text("/proc/self/status");
        const int fd = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const bool whole = fd >= 0 && write(fd, status.data(), status.size()) == static_cast<ssize_t>(status.size());
        _exit(whole ? 0 : 1);
    }
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    for (int i = 0; i < kCount; ++i) sigaction(runner_ignored[i], &was[i], nullptr);
    ASSERT_GT(child, 0);
    ASSERT_EQ(kt::wait_exit_code(child), 0) << "the child said nothing whole";
    const std::string status = "\n" + kt::read_text(said);
    ASSERT_NE(status.find("\nSigIgn:"), std::string::npos) << status;
    for (const int signal : runner_ignored) {
        EXPECT_FALSE(in_mask(status, "SigIgn", signal)) << strsignal(signal) << " ignored\n" << status;
        EXPECT_FALSE(in_mask(status, "SigBlk", signal)) << strsignal(signal) << " blocked\n" << status;
    }
}

// What a child must hold from its start it sets in itself (start_child's
// `first`), and the test goes on only once it has: a SIGTERM the test sends at
// once meets it ignored, whichever of the two ran first after the fork. A
// child that cannot do it (its `first` fails, or ends it) is no child: -1,
// and nothing of it is left to wait for.
TEST(ChildStart, WhatTheChildDoesFirstIsDoneBeforeTheTestGoesOn) {
    {
        SCOPED_TRACE("SIGTERM ignored by the child itself, sent at once");
        int go[2];
        ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
        std::fflush(nullptr);
        const pid_t child = kt::start_child([] { return signal(SIGTERM, SIG_IGN) != SIG_ERR; });
        if (child == 0) {
            close(go[1]);
            char c;
            _exit(read(go[0], &c, 1) == 0 ? 0 : 1);  // until the test closes its end
        }
        close(go[0]);
        ASSERT_GT(child, 0);
        kill(child, SIGTERM);  // the test's child, not yet waited for
        close(go[1]);
        const kt::ChildEnd end = kt::wait_while_working(child);
        ASSERT_TRUE(end.ended) << end.why;
        EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0)
            << "the child did not hold SIGTERM ignored when the test sent it: status " << end.status;
    }
    const struct {
        const char* what;
        std::function<bool()> first;
    } cases[] = {
        {"its first step fails", [] { return false; }},
        {"its first step ends it", []() -> bool { _exit(3); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::fflush(nullptr);
        testing::internal::CaptureStderr();
        const pid_t child = kt::start_child(c.first);
        if (child == 0) _exit(0);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(child, -1);
        // Said with its id: that child has been waited for.
        const std::string head = "start_child: child ";
        ASSERT_EQ(said.rfind(head, 0), 0u) << said;
        const pid_t gone = static_cast<pid_t>(std::atol(said.c_str() + head.size()));
        EXPECT_NE(said.find("ended before it had done what it does first"), std::string::npos) << said;
        ASSERT_GT(gone, 0) << said;
        errno = 0;
        EXPECT_TRUE(waitpid(gone, nullptr, WNOHANG) == -1 && errno == ECHILD) << "child " << gone << " is left";
    }
}

}  // namespace
