// The tests' wait on a child follows its work: a child that ends is seen at
// once, one that keeps using the processor (itself or through a program it
// started) is waited for past the idle window, one that uses none for that window (it waits for ever) is ended,
// and one that works on past the whole limit is ended too.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <string>

#include "tests/support/child_process.h"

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

TEST(ChildWait, FollowsTheChildsWork) {
    struct Case {
        const char* name;
        void (*child)();
        kt::ChildWait wait;
        bool ended;
        int code;
        const char* why;  // how the reason begins after "child N ", "" when it ended by itself
    };
    // clang-format off
    const Case cases[] = {
        {"an exit is its code", [] { _exit(3); }, {}, true, 3, ""},
        {"a signal is -2", [] { raise(SIGKILL); }, {}, true, -2, ""},
        {"working past the idle window is waited for", [] { spin_for(2.0); _exit(0); }, {500, 900000}, true, 0, ""},
        {"a program of its own working past the idle window is waited for", [] {
             const pid_t worker = fork();
             if (worker == 0) { spin_for(2.0); _exit(0); }
             int status = 0;
             _exit(worker > 0 && waitpid(worker, &status, 0) == worker ? 0 : 1);
         }, {500, 900000}, true, 0, ""},
        {"no processor time for the idle window: ended", [] { for (;;) pause(); }, {300, 10000}, false, -1,
         "used no processor time for "},
        {"working past the limit: ended", [] { spin_for(20.0); _exit(0); }, {900000, 1000}, false, -1,
         "still ran after "},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) c.child();
        const kt::ChildEnd end = kt::wait_while_working(pid, c.wait);
        EXPECT_EQ(end.ended, c.ended) << end.why;
        EXPECT_EQ(end.code(), c.code);
        const std::string prefix = "child " + std::to_string(pid) + " " + c.why;
        if (*c.why) {
            EXPECT_EQ(end.why.rfind(prefix, 0), 0u) << end.why;
        }
        EXPECT_EQ(kill(pid, 0), -1) << "the child is gone, waited for";
    }
}

// A child that is not there (a start that failed) is no wait for any child:
// another child of the test stays the test's to wait for.
TEST(ChildWait, NoChildTakesNoOtherChild) {
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) _exit(5);
    const kt::ChildEnd end = kt::wait_while_working(-1);
    EXPECT_FALSE(end.ended);
    EXPECT_EQ(end.code(), -1);
    EXPECT_EQ(kt::wait_while_working(other).code(), 5) << "the other child was taken";
}

}  // namespace
