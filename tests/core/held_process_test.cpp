// A process held by a pidfd (kt::HeldProcess): a signal sent through it
// reaches the process it holds and no other; one held by an id and a start
// that are no longer the same process's is taken for ended and sent nothing;
// one that has ended (a zombie not yet waited for) has ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/support/run_facts.h"

namespace {

// A child of the test's that waits to be ended, SIGUSR1 held pending (a
// signal sent is seen at once, the moment its sender's call returns): blocked
// by the child itself before the test goes on, whichever of the two runs
// first; and its start.
pid_t waiting_child(unsigned long long* start) {
    std::fflush(nullptr);
    const pid_t child = kt::start_child([] {
        sigset_t usr1;
        sigemptyset(&usr1);
        sigaddset(&usr1, SIGUSR1);
        return sigprocmask(SIG_BLOCK, &usr1, nullptr) == 0;
    });
    if (child == 0) {
        for (;;) pause();
    }
    kt::ProcessStat st;
    *start = child > 0 && kt::process_state(child, &st) == kt::ProcessState::runs ? st.start : 0;
    return child;
}

// Whether SIGUSR1 waits, sent, in process `pid` (/proc's ShdPnd).
bool usr1_pending(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("ShdPnd:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGUSR1 - 1));
    return false;
}

}  // namespace

// Held by its id (while it surely runs) or by its id and start, a child is
// ended through the pidfd; held by its id and another start, it is taken for
// ended and the process at the id is sent nothing; a zombie has ended.
TEST(HeldProcess, SignalsOnlyTheProcessItHolds) {
    {
        SCOPED_TRACE("held by its id, and by its id and start");
        for (const bool by_start : {false, true}) {
            unsigned long long start = 0;
            const pid_t child = waiting_child(&start);
            ASSERT_GT(child, 0);
            ASSERT_GT(start, 0u);
            const kt::HeldProcess held(child, by_start ? start : 0);
            EXPECT_FALSE(held.ended());
            held.signal(SIGKILL);
            EXPECT_TRUE(held.ends()) << "the process held was not ended";
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        }
    }
    {
        // As a process given the id of one that has gone would be: another
        // start at that id.
        SCOPED_TRACE("its id now another process's");
        unsigned long long start = 0;
        const pid_t child = waiting_child(&start);
        ASSERT_GT(child, 0);
        const kt::HeldProcess held(child, start + 1);
        EXPECT_TRUE(held.ended());
        held.signal(SIGUSR1);
        EXPECT_FALSE(usr1_pending(child)) << "the process now at the id was sent the signal";
        // The same signal by the id, as the row sees one sent.
        kill(child, SIGUSR1);  // the test's child, not yet waited for
        EXPECT_TRUE(usr1_pending(child)) << "a signal sent is not seen: the row shows nothing";
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    {
        SCOPED_TRACE("a zombie");
        unsigned long long start = 0;
        const pid_t child = waiting_child(&start);
        ASSERT_GT(child, 0);
        const kt::HeldProcess held(child, start);
        kill(child, SIGKILL);
        siginfo_t info = {};
        ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
        EXPECT_TRUE(held.ended());
        EXPECT_TRUE(kt::HeldProcess(child, start).ended()) << "held once a zombie";
        waitpid(child, nullptr, 0);
    }
}
