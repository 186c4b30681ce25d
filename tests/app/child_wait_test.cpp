// The tests' wait on a child follows its work: a child that ends is seen at
// once, one that keeps using the processor (itself, in the kernel's time, or
// through a program it started however far below it) or is ready to run but
// given no processor by a busy machine is waited for past the idle window,
// one that uses none for that window (it waits for ever) is
// ended with every program under it, and one that works on past the whole
// limit, or past the bound on the processor time it may use, is ended too.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/child_start.h"

namespace {

double seconds_now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Keeps the processor busy for `seconds` of the clock on the wall.
void spin_for(double seconds) {
    const double until = seconds_now() + seconds;
    volatile unsigned long n = 0;
    while (seconds_now() < until) n = n + 1;
}

// Keeps the processor busy in the kernel only for `seconds` of the clock on
// the wall: large reads of zeroes, taken straight to the kernel (a sanitizer's
// look at the buffer would be time of the process's own).
void spin_in_system_for(double seconds) {
    static char buf[8 << 20];
    const int fd = open("/dev/zero", O_RDONLY | O_CLOEXEC);
    if (fd < 0) _exit(1);
    const double until = seconds_now() + seconds;
    while (seconds_now() < until)
        if (syscall(SYS_read, fd, buf, sizeof buf) <= 0) _exit(1);
    close(fd);
}

// The processor a child that is given none and its busy neighbour share: the
// first this process may run on.
int shared_cpu() {
    static const int cpu = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set)) return c;
        return 0;
    }();
    return cpu;
}

bool pin_to_shared_cpu() {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(shared_cpu(), &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

// Starts a line of `depth` processes under the calling one, each the parent
// of the next; the last does `last`, every other waits for the one below and
// exits 0 when it did. Each writes its id and start to `ids` (by the time
// the test reads them, it may have ended and its id be another's).
struct LineId {
    pid_t pid;
    unsigned long long start;
};
[[noreturn]] void line_below(int depth, int ids, void (*last)()) {
    kt::ProcessStat st;
    kt::process_state(getpid(), &st);
    const LineId id = {getpid(), st.start};
    if (write(ids, &id, sizeof id) != sizeof id) _exit(1);
    if (depth == 0) {
        last();
        _exit(0);
    }
    // A plain fork: the wait's own end of the line is what is tested, not the
    // death signal the tests' children carry.
    const pid_t below = fork();
    if (below < 0) _exit(1);
    if (below == 0) line_below(depth - 1, ids, last);
    int status = 0;
    _exit(waitpid(below, &status, 0) == below && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1);
}

TEST(ChildWait, FollowsTheChildsWork) {
    struct Case {
        const char* name;
        void (*child)();
        kt::ChildWait wait;
        bool ended;
        int code;
        const char* why;    // how the reason begins after "child N ", "" when it ended by itself
        bool beside_a_hog;  // a process of the test's keeps the child's processor busy meanwhile
    };
    // clang-format off
    const Case cases[] = {
        {"an exit is its code", [] { _exit(3); }, {}, true, 3, "", false},
        {"a signal is -2", [] { raise(SIGKILL); }, {}, true, -2, "", false},
        {"working past the idle window is waited for", [] { spin_for(2.0); _exit(0); }, {500, 900000}, true, 0, "",
         false},
        {"a program of its own working past the idle window is waited for", [] {
             const pid_t worker = fork();
             if (worker == 0) { spin_for(2.0); _exit(0); }
             int status = 0;
             _exit(worker > 0 && waitpid(worker, &status, 0) == worker ? 0 : 1);
         }, {500, 900000}, true, 0, "", false},
        {"working in the kernel only past the idle window is waited for", [] { spin_in_system_for(2.0); _exit(0); },
         {500, 900000}, true, 0, "", false},
        // A machine too busy to give it a processor: its neighbour on its one
        // processor takes nearly all of it (the child runs only when nothing
        // else there would), so that for many idle windows it uses next to
        // no processor time, ready to run all along.
        {"ready to run past the idle window, given no processor, is waited for", [] {
             sched_param idle{};
             if (!pin_to_shared_cpu() || sched_setscheduler(0, SCHED_IDLE, &idle) != 0) _exit(1);
             spin_for(3.0);
             _exit(0);
         }, {500, 900000}, true, 0, "", true},
        {"no processor time for the idle window: ended", [] { for (;;) pause(); }, {300, 60000}, false, -1,
         "used no processor time for ", false},
        {"working past the limit: ended", [] { spin_for(20.0); _exit(0); }, {900000, 1000}, false, -1,
         "still ran after ", false},
        {"working past the bound on its work: ended", [] { spin_for(20.0); _exit(0); }, {900000, 900000, 1000},
         false, -1, "still ran after ", false},
        // The bound is on work done, not on the time a busy machine takes to
        // give it: three seconds on a processor it is left next to none of.
        {"given no processor for longer than the bound on its work is waited for", [] {
             sched_param idle{};
             if (!pin_to_shared_cpu() || sched_setscheduler(0, SCHED_IDLE, &idle) != 0) _exit(1);
             spin_for(3.0);
             _exit(0);
         }, {500, 900000, 1000}, true, 0, "", true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pid_t hog = -1;
        if (c.beside_a_hog) {
            hog = kt::start_child();
            ASSERT_GE(hog, 0);
            if (hog == 0) {
                if (!pin_to_shared_cpu()) _exit(1);
                for (;;) spin_for(1.0);
            }
        }
        const pid_t pid = kt::start_child();
        ASSERT_GE(pid, 0);
        if (pid == 0) c.child();
        const kt::ChildEnd end = kt::wait_while_working(pid, c.wait);
        if (hog > 0) {
            kill(hog, SIGKILL);
            waitpid(hog, nullptr, 0);
        }
        EXPECT_EQ(end.ended, c.ended) << end.why;
        EXPECT_EQ(end.code(), c.code);
        const std::string prefix = "child " + std::to_string(pid) + " " + c.why;
        if (*c.why) {
            EXPECT_EQ(end.why.rfind(prefix, 0), 0u) << end.why;
        }
        EXPECT_TRUE(waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD) << "the child is gone, waited for";
    }
}

// What the child started, however far below it, is its work while it works
// and goes with it when the wait ends it: a line of programs under the child
// whose last (the child's grandchild's grandchild) works past the idle window
// is waited for, and one whose last waits for ever is ended whole.
TEST(ChildWait, CountsAndEndsEveryProgramBelow) {
    struct Case {
        const char* name;
        void (*last)();
        kt::ChildWait wait;
        bool ended;
    };
    const Case cases[] = {
        {"the last works", [] { spin_for(2.0); }, {500, 900000}, true},
        {"the last waits for ever",
         [] {
             for (;;) pause();
         },
         {300, 900000},
         false},
    };
    constexpr int kBelow = 4;  // the last is the child's grandchild's grandchild
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int ids[2];
        ASSERT_EQ(pipe2(ids, O_CLOEXEC), 0);
        std::fflush(nullptr);
        const pid_t pid = kt::start_child();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(ids[0]);
            line_below(kBelow, ids[1], c.last);
        }
        close(ids[1]);
        // The whole line is up before the wait begins; each holds the pipe
        // open while it runs, so its end comes when every one has ended.
        std::vector<kt::HeldProcess> line;
        for (int i = 0; i <= kBelow; ++i) {
            LineId got = {};
            ASSERT_EQ(read(ids[0], &got, sizeof got), static_cast<ssize_t>(sizeof got)) << "the line did not start";
            line.emplace_back(got.pid, got.start);
        }
        const kt::ChildEnd end = kt::wait_while_working(pid, c.wait);
        EXPECT_EQ(end.ended, c.ended) << end.why;
        if (c.ended) {
            EXPECT_EQ(end.code(), 0);
        }
        // Ended at once, but on a machine busy with other work: looked for
        // for minutes.
        pollfd gone = {ids[0], POLLIN, 0};
        char byte;
        const bool all_ended = poll(&gone, 1, 180000) == 1 && read(ids[0], &byte, 1) == 0;
        close(ids[0]);
        if (!all_ended) {
            kt::end_left(line);
            ADD_FAILURE() << "a program under the child ran on after the wait ended it";
        }
    }
}

// A child that is not there (a start that failed) is no wait for any child:
// another child of the test stays the test's to wait for.
TEST(ChildWait, NoChildTakesNoOtherChild) {
    const pid_t other = kt::start_child();
    ASSERT_GE(other, 0);
    if (other == 0) _exit(5);
    const kt::ChildEnd end = kt::wait_while_working(-1);
    EXPECT_FALSE(end.ended);
    EXPECT_EQ(end.code(), -1);
    EXPECT_EQ(kt::wait_while_working(other).code(), 5) << "the other child was taken";
}

}  // namespace

// A headless run's environment with changes: a setting replaced (one of the
// run's own too), one taken away, one added; none asked, the plain one.
TEST(HeadlessEnvironment, ChangesReplaceRemoveAndAdd) {
    const std::vector<std::string> plain = kt::headless_environment();
    EXPECT_EQ(kt::headless_environment({}), plain);
    const std::vector<std::string> env =
        kt::headless_environment({"SDL_VIDEODRIVER=x11", "TARVIK_NO_LAUNCHER", "KT_ADDED=a=b", "PATH=/nowhere"});
    auto values = [&](const std::string& name) {
        std::vector<std::string> found;
        for (const std::string& e : env)
            if (e.rfind(name + "=", 0) == 0) found.push_back(e.substr(name.size() + 1));
        return found;
    };
    EXPECT_EQ(values("SDL_VIDEODRIVER"), std::vector<std::string>{"x11"});
    EXPECT_TRUE(values("TARVIK_NO_LAUNCHER").empty());
    EXPECT_EQ(values("KT_ADDED"), std::vector<std::string>{"a=b"});
    EXPECT_EQ(values("PATH"), std::vector<std::string>{"/nowhere"});
    EXPECT_EQ(values("SDL_AUDIODRIVER"), std::vector<std::string>{"dummy"});
    for (const std::string& e : env) EXPECT_NE(e.find('='), std::string::npos) << "a setting with no value: " << e;
}
