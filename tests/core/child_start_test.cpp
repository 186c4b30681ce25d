// A child the tests start begins with the signals a row sends at their
// defaults and none blocked, whatever the test's process was left by what
// started it (nohup's SIGHUP, a script's background job's SIGINT and SIGQUIT):
// a row that sends one depends on nothing its runner chose.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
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

}  // namespace
