// What a test run leaves behind when it is killed: its run folders, held by
// their lock, go with the next run that makes its own in the same base (and
// never a live run's, in whatever pid namespace it runs; no other user can
// hold a run's lock to keep a dead run's folder); a kill at any moment
// leaves nothing once the run's guard is done; every process it started, and
// an X server's socket, end with the test's process, and a process a player's
// child started that waits on a FIFO for ever is ended at once.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/support/other_user.h"
#include "tests/support/run_facts.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/x_server.h"

namespace {

std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// A process that made a scratch folder and ended without removing it, as a
// killed run does; its id, waited for, and its run folder's name.
pid_t dead_maker(const std::string& under, std::string* made) {
    const std::set<std::string> before = names_in(under);
    std::fflush(nullptr);
    const pid_t pid = kt::start_child();
    if (pid == 0) {
        // Never destroyed: a file in it, and a folder its owner may not
        // change, as a row leaves them when killed.
        auto* dir = new kt::ScratchDir(under);
        const int fd = open(dir->file("secret").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const bool ok = fd >= 0 && close(fd) == 0 && mkdir(dir->file("closed").c_str(), 0700) == 0 &&
                        close(open(dir->file("closed/kept").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)) == 0 &&
                        chmod(dir->file("closed").c_str(), 0500) == 0;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    for (const std::string& name : names_in(under))
        if (!before.count(name) && kt::is_run_folder_name(name.c_str())) *made = name;
    return pid;
}

// A folder `path` with a file in it; false when either cannot be made.
bool folder_with_file(const std::string& path) {
    return mkdir(path.c_str(), 0700) == 0 &&
           close(open((path + "/kept").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)) == 0;
}

bool empty_file(const std::string& path) {
    return close(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)) == 0;
}

// Starts `body` in a process of a pid namespace of its own (as root; else in
// a user namespace of its own that maps this user to itself), forked from a
// child of this process that exits with its exit code; that child's id.
// The child exits 77 when no namespace can be had.
pid_t start_in_pid_namespace(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t outer = kt::start_child();
    if (outer != 0) return outer;
    if (unshare(CLONE_NEWPID) != 0) {
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        auto put = [](const char* file, const std::string& text) {
            const int fd = open(file, O_WRONLY | O_CLOEXEC);
            const bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            if (fd >= 0) close(fd);
            return ok;
        };
        if (unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0 || !put("/proc/self/setgroups", "deny") ||
            !put("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !put("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
            _exit(77);
    }
    const pid_t inner = fork();
    if (inner == 0) _exit(getpid() == 1 ? body() : 76);
    int status = 0;
    if (inner < 0 || waitpid(inner, &status, 0) != inner) _exit(75);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 74);
}

// Writes `text` and a line's end to `fd`.
bool say(int fd, const std::string& text) {
    const std::string line = text + "\n";
    return write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

// Reads a line from `fd` (to its end, or the pipe's) for as long as its
// writer writes (kt::read_within): when the read is given up, "", said with
// what came, the test failed and `writer` (the test's child, not yet waited
// for) ended.
std::string heard(int fd, pid_t writer) {
    const kt::Heard line = kt::read_within(fd, true);
    if (line.given_up.empty()) return line.text;
    std::fprintf(stderr, "heard: no line came from process %d, which is ended: %s\n", static_cast<int>(writer),
                 line.given_up.c_str());
    ADD_FAILURE() << "no line came from process " << writer << ", which is ended: " << line.given_up;
    if (writer > 0) kill(writer, SIGKILL);
    return "";
}

}  // namespace

// A run folder whose lock is free, or that has none, is removed with all in
// it, whatever its modes, and its lock with it, a lock left alone too; a live
// run's (its lock held by another process, or by this one), one whose lock is
// no file of its own, another user's, and what is no run folder stay.
TEST(DeadRuns, AKilledRunsFoldersGoAndNoOtherThing) {
    std::string why;
    const std::string base = kt::guarded_base(&why);
    ASSERT_FALSE(base.empty()) << why;
    kt::ScratchDir tree(base);
    ASSERT_FALSE(tree.path().empty());

    std::string made;
    ASSERT_GT(dead_maker(tree.path(), &made), 0) << "no scratch folder made by a child that ended";
    ASSERT_FALSE(made.empty()) << "the child made no run folder of its own";
    // A live run in another process: its folder and what is in it stay.
    int live_said[2], live_ends[2];
    ASSERT_EQ(pipe2(live_said, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(live_ends, O_CLOEXEC), 0);
    std::fflush(nullptr);
    const pid_t live = kt::start_child();
    if (live == 0) {
        close(live_said[0]);
        close(live_ends[1]);
        auto* dir = new kt::ScratchDir(tree.path());
        char c;
        if (!folder_with_file(dir->file("work")) || !say(live_said[1], dir->path())) _exit(1);
        _exit(read(live_ends[0], &c, 1) == 0 ? 0 : 1);  // until the row is done
    }
    ASSERT_GT(live, 0);
    close(live_said[1]);
    close(live_ends[0]);
    const std::string live_scratch = heard(live_said[0], live);
    close(live_said[0]);
    ASSERT_FALSE(live_scratch.empty()) << "the live run made no scratch folder";
    const std::string live_folder = live_scratch.substr(0, live_scratch.rfind('/'));
    const std::string live_run = live_folder.substr(live_folder.rfind('/') + 1);

    struct Plant {
        std::string name;
        std::function<bool(const std::string&)> make;  // at the path
        bool stays;
    };
    const Plant plants[] = {
        {"kestrova-run-noLock", folder_with_file, false},
        {"kestrova-run-lockNo.lock", empty_file, false},
        {"kestrova-run-isFree", [](const std::string& p) { return folder_with_file(p) && empty_file(p + ".lock"); },
         false},
        // A lock that is a link to a free one: not judged, left.
        {"kestrova-run-linked",
         [&](const std::string& p) {
             return folder_with_file(p) && empty_file(tree.file("free")) && symlink("free", (p + ".lock").c_str()) == 0;
         },
         true},
        // What is no run folder, by a run folder's name or near one.
        {"kestrova-run-file00", empty_file, true},
        {"kestrova-run-toLink",
         [&](const std::string& p) { return folder_with_file(tree.file("target")) && symlink("target", p.c_str()) == 0; },
         true},
        {"kestrova-run-aB3xY", folder_with_file, true},
        {"kestrova-run-aB3xYz7", folder_with_file, true},
        {"kestrova-run-aB-xYz", folder_with_file, true},
        {"kestrova-test-1-2-aB3xYz", folder_with_file, true},
        {"kestrova-fuzz-aB3xYz", folder_with_file, true},
    };
    std::set<std::string> want = {live_run, live_run + ".lock"};
    for (const Plant& p : plants) {
        ASSERT_TRUE(p.make(tree.file(p.name))) << p.name << ": " << std::strerror(errno);
        if (p.stays) want.insert(p.name);
    }
    want.insert({"free", "target", "kestrova-run-linked.lock"});
    // Held by this process, on a descriptor of its own.
    const std::string held = tree.file("kestrova-run-heldHr");
    ASSERT_TRUE(folder_with_file(held) && empty_file(held + ".lock"));
    const int held_fd = open((held + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held_fd, 0);
    ASSERT_EQ(flock(held_fd, LOCK_EX), 0);
    want.insert({"kestrova-run-heldHr", "kestrova-run-heldHr.lock"});
    // Another user's, dead: only that user's runs remove it; and a folder of
    // this user's with a free lock of another user's, which judges nothing.
    if (geteuid() == 0) {
        kt::Player other;
        ASSERT_TRUE(kt::player_for(kt::PlayerKind::User, &other, &why)) << why;
        const std::string theirs = tree.file("kestrova-run-theirs"), lock = tree.file("kestrova-run-theirL.lock");
        ASSERT_TRUE(folder_with_file(theirs) && folder_with_file(tree.file("kestrova-run-theirL")) && empty_file(lock));
        ASSERT_EQ(chown(theirs.c_str(), other.uid, other.gid), 0);
        ASSERT_EQ(chown(lock.c_str(), other.uid, other.gid), 0);
        want.insert({"kestrova-run-theirs", "kestrova-run-theirL", "kestrova-run-theirL.lock"});
    }

    kt::remove_dead_runs(tree.path());
    EXPECT_EQ(names_in(tree.path()), want);
    EXPECT_EQ(names_in(live_scratch + "/work"), std::set<std::string>{"kept"}) << "the live run's files";
    EXPECT_EQ(names_in(tree.file("target")), std::set<std::string>{"kept"}) << "behind a link";
    EXPECT_EQ(names_in(held), std::set<std::string>{"kept"}) << "held by this process";
    close(held_fd);
    close(live_ends[1]);
    EXPECT_EQ(kt::wait_exit_code(live), 0);
    // Let go, both go at the next sweep.
    kt::remove_dead_runs(tree.path());
    EXPECT_EQ(names_in(tree.path()).count(live_run), 0u);
    EXPECT_EQ(names_in(tree.path()).count("kestrova-run-heldHr"), 0u);
}

// Another user cannot hold a run's lock: a dead run's folder, in a base that
// user may reach, goes at the next sweep while that user tries to open its
// lock and keep it locked.
TEST(DeadRuns, AnotherUserHoldsNoRunsLock) {
    kt::OtherUser other;
    std::string why;
    if (!kt::other_user(&other, &why)) GTEST_SKIP() << why;
    const std::string base = kt::players_base(true, &why);
    if (base.empty()) GTEST_SKIP() << why;
    kt::ScratchDir tree(base);
    ASSERT_FALSE(tree.path().empty());
    ASSERT_EQ(chmod(tree.path().c_str(), 0755), 0);  // the other user may reach the lock
    std::string made;
    ASSERT_GT(dead_maker(tree.path(), &made), 0);
    ASSERT_FALSE(made.empty()) << "the child made no run folder of its own";
    const std::string lock = tree.file(made + ".lock");
    int said[2], done[2];
    ASSERT_EQ(pipe2(said, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(done, O_CLOEXEC), 0);
    std::fflush(nullptr);
    const pid_t theirs = kt::start_child();
    ASSERT_GE(theirs, 0);
    if (theirs == 0) {
        close(said[0]);
        close(done[1]);
        if (!kt::become_user(other)) _exit(1);
        struct stat st;
        const int fd = open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        const int err = errno;
        const char c = fd >= 0                          ? (flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'h' : 'o')
                       : stat(lock.c_str(), &st) != 0   ? 'u'  // out of its reach: the row tries nothing
                       : err == EACCES || err == EPERM ? 'c'
                                                        : 'n';
        if (write(said[1], &c, 1) != 1) _exit(1);
        char end;
        _exit(read(done[0], &end, 1) == 0 ? 0 : 1);  // holding it until the sweep is done
    }
    close(said[1]);
    close(done[0]);
    char c = 0;
    ASSERT_EQ(read(said[0], &c, 1), 1);
    close(said[0]);
    kt::remove_dead_runs(tree.path());
    const std::set<std::string> left = names_in(tree.path());
    close(done[1]);
    EXPECT_EQ(kt::wait_exit_code(theirs), 0);
    ASSERT_NE(c, 'u') << lock << " is out of the other user's reach";
    EXPECT_EQ(c, 'c') << "the other user " << (c == 'h' ? "held" : c == 'o' ? "opened" : "could not open") << " "
                      << lock;
    EXPECT_EQ(left.count(made), 0u) << "the dead run's folder stayed while another user tried its lock";
}

// A run sweeps the base it makes its run folder in: a killed run's folder
// there goes when the next run (this program started afresh in that base,
// running this test only) makes its first scratch folder, and the fresh run's
// own goes at its end.
TEST(DeadRuns, ARunSweepsTheBaseOfItsRunFolder) {
    const char* const kFresh = "KESTROVA_TEST_FRESH_RUN=1";
    if (const char* fresh = getenv("KESTROVA_TEST_FRESH_RUN"); fresh && *fresh) {
        kt::ScratchDir first;
        EXPECT_FALSE(first.path().empty());
        return;
    }
    kt::ScratchDir base;
    std::string made;
    ASSERT_GT(dead_maker(base.path(), &made), 0) << "no scratch folder made by a child that ended";
    ASSERT_FALSE(made.empty());
    ASSERT_EQ(names_in(base.path()), (std::set<std::string>{made, made + ".lock"}));
    // A base the users the tests play may pass through to, as a runner's is.
    ASSERT_EQ(chmod(base.path().c_str(), 0711), 0);
    const pid_t run =
        kt::start_test_program("DeadRuns.ARunSweepsTheBaseOfItsRunFolder", {kFresh, "TEST_TMPDIR=" + base.path()});
    ASSERT_GE(run, 0);
    EXPECT_EQ(kt::wait_exit_code(run), 0) << "the fresh run failed";
    EXPECT_EQ(names_in(base.path()), std::set<std::string>{}) << "a killed run's folder, or the fresh run's, stayed";
}

// A process forked from a test's process makes its own run folder inside its
// maker's, and removes only that at its exit: the folders of the process it
// was forked from stay.
TEST(RunFolders, AForkedProcessRemovesOnlyItsOwnAtItsExit) {
    kt::ScratchDir mine;
    ASSERT_FALSE(mine.path().empty());
    const std::string run = mine.path().substr(0, mine.path().rfind('/'));
    ASSERT_TRUE(kt::is_run_folder_name(run.c_str())) << mine.path() << " lies in no run folder";
    const std::set<std::string> before = names_in(run);
    int said[2];
    ASSERT_EQ(pipe2(said, O_CLOEXEC), 0);
    std::fflush(nullptr);
    const pid_t child = kt::start_child();
    if (child == 0) {
        close(said[0]);
        // Left for its exit to take with its run folder.
        auto* theirs = new kt::ScratchDir;
        const bool ok = say(said[1], theirs->path()) && folder_with_file(theirs->file("work"));
        std::exit(ok ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    close(said[1]);
    const std::string theirs = heard(said[0], child);
    close(said[0]);
    EXPECT_EQ(kt::wait_exit_code(child), 0);
    ASSERT_FALSE(theirs.empty());
    const std::string their_run = theirs.substr(0, theirs.rfind('/'));
    EXPECT_EQ(their_run.substr(0, their_run.rfind('/')), run) << theirs << " is not in its maker's run folder";
    EXPECT_TRUE(kt::is_run_folder_name(their_run.c_str())) << theirs;
    EXPECT_NE(access(their_run.c_str(), F_OK), 0) << their_run << " stayed after its maker's exit";
    EXPECT_EQ(names_in(run), before) << "the forked process took or left something in its maker's run folder";
    EXPECT_EQ(access(mine.path().c_str(), F_OK), 0);
}

// Two pid namespaces sharing a base: a run that holds its folder in one keeps
// it, and the files in it, while runs in the other sweep the base 16 times
// (and make their own folders there); a dead run's folder, made in the first,
// is removed by them all the same.
TEST(RunFolders, ALiveRunInAnotherPidNamespaceKeepsItsFolder) {
    kt::ScratchDir tree;
    ASSERT_FALSE(tree.path().empty());
    const std::string base = tree.path();
    int said[2], ends[2];
    ASSERT_EQ(pipe2(said, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    // The first namespace: a run that ends at once, then one that lives.
    const pid_t first = start_in_pid_namespace([&] {
        close(said[0]);
        close(ends[1]);
        const pid_t dead = fork();
        if (dead == 0) {
            auto* dir = new kt::ScratchDir(base);
            _exit(folder_with_file(dir->file("work")) && say(said[1], dir->path()) ? 0 : 1);
        }
        int status = 0;
        if (dead < 0 || waitpid(dead, &status, 0) != dead || status != 0) return 1;
        auto* dir = new kt::ScratchDir(base);
        char c;
        if (!folder_with_file(dir->file("work")) || !say(said[1], dir->path())) return 1;
        return read(ends[0], &c, 1) == 1 ? 0 : 1;  // until the row is done
    });
    ASSERT_GT(first, 0);
    close(said[1]);
    close(ends[0]);
    const std::string dead_scratch = heard(said[0], first), live_scratch = heard(said[0], first);
    close(said[0]);
    if (dead_scratch.empty()) {
        close(ends[1]);  // the namespace's child holds its own copy: it is ended by the wait
        const int code = kt::wait_exit_code(first);
        if (code == 77) GTEST_SKIP() << "no pid namespace can be had here";
        FAIL() << "the first namespace's runs did not start (" << code << ")";
    }
    ASSERT_FALSE(live_scratch.empty()) << "the live run did not start";
    const std::string dead_run = dead_scratch.substr(0, dead_scratch.rfind('/'));
    const std::string live_run = live_scratch.substr(0, live_scratch.rfind('/'));
    // The second namespace: runs that sweep the base.
    const pid_t second = start_in_pid_namespace([&] {
        for (int run = 0; run < 16; ++run) {
            kt::remove_dead_runs(base);
            const pid_t maker = fork();
            if (maker == 0) {
                kt::ScratchDir own(base);
                _exit(own.path().empty() ? 1 : 0);
            }
            int status = 0;
            if (maker < 0 || waitpid(maker, &status, 0) != maker || status != 0) return 1;
        }
        return 0;
    });
    ASSERT_GT(second, 0);
    EXPECT_EQ(kt::wait_exit_code(second), 0) << "the second namespace's runs failed";
    EXPECT_EQ(names_in(live_scratch + "/work"), std::set<std::string>{"kept"}) << "the live run's folder was taken";
    EXPECT_EQ(access((live_run + ".lock").c_str(), F_OK), 0) << "the live run's lock was taken";
    EXPECT_NE(access(dead_run.c_str(), F_OK), 0) << dead_run << ", a dead run's, stayed";
    EXPECT_NE(access((dead_run + ".lock").c_str(), F_OK), 0) << "the dead run's lock stayed";
    EXPECT_EQ(write(ends[1], "x", 1), 1);
    close(ends[1]);
    EXPECT_EQ(kt::wait_exit_code(first), 0) << "the live run failed";
}

// A test program killed at a random moment 50-500 ms after its start (in its
// start, in its run folder's making, in a scratch folder's, in a forked
// process's run folder's) leaves nothing in its base once its guard is done:
// 100 kills. Its base is handed to it as ctest hands one.
TEST(RunFolders, AKillAtAnyMomentLeavesNothing) {
    if (const char* loop = getenv("KESTROVA_TEST_KILL_LOOP"); loop && *loop) {
        for (int round = 0;; ++round) {
            {
                kt::ScratchDir dir;
                if (!folder_with_file(dir.file("work")) || chmod(dir.file("work").c_str(), 0500) != 0) _exit(1);
            }
            if (round % 3 == 0) {
                std::fflush(nullptr);
                const pid_t child = kt::start_child();
                if (child == 0) {
                    {
                        kt::ScratchDir theirs;
                        if (!folder_with_file(theirs.file("work"))) _exit(1);
                    }
                    std::exit(0);
                }
                if (child < 0 || waitpid(child, nullptr, 0) != child) _exit(1);
            }
        }
    }
    kt::ScratchDir base;
    ASSERT_FALSE(base.path().empty());
    // A base the users the tests play may pass through to, as a runner's is.
    ASSERT_EQ(chmod(base.path().c_str(), 0711), 0);
    std::random_device seed;
    const unsigned picked = seed();
    std::mt19937 random(picked);
    std::uniform_int_distribution<int> moment_ms(50, 499);
    for (int kill_no = 0; kill_no < 100; ++kill_no) {
        const int after = moment_ms(random);
        SCOPED_TRACE("kill " + std::to_string(kill_no) + ", " + std::to_string(after) + " ms in (seed " +
                     std::to_string(picked) + ")");
        const pid_t run = kt::start_test_program("RunFolders.AKillAtAnyMomentLeavesNothing",
                                                 {"KESTROVA_TEST_KILL_LOOP=1", "TEST_TMPDIR=" + base.path()});
        ASSERT_GT(run, 0);
        usleep(static_cast<useconds_t>(after) * 1000);
        ASSERT_EQ(kill(run, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(run, &status, 0), run);
        // Its guard's work followed in looks: minutes on a loaded machine.
        std::set<std::string> left = names_in(base.path());
        for (int look = 0; look < 18000 && !left.empty(); ++look) {
            usleep(10000);
            left = names_in(base.path());
        }
        if (!left.empty()) {
            std::string names;
            for (const std::string& n : left) names += " " + n;
            kt::remove_dead_runs(base.path());
            FAIL() << "left in the base:" << names;
        }
    }
}

// A process the player's child started that waits on a FIFO for ever (in its
// open, no writer ever coming; in a read, the only writer itself) is found
// below the child and ended, at once in looks, with the child; the outcome
// names it. It says its id (and its start, which tells it from a process
// given its id once it has gone) before it opens the FIFO: the child may be
// ended as soon as it waits there.
TEST(AsPlayer, EndsAGrandchildThatWaitsOnAFifo) {
    struct Case {
        const char* name;
        int flags;
    };
    const Case cases[] = {{"in its open", O_RDONLY}, {"in a read", O_RDWR}};
    kt::Player player;
    std::string why;
    ASSERT_TRUE(kt::player_for(geteuid() == 0 ? kt::PlayerKind::Root : kt::PlayerKind::User, &player, &why)) << why;
    const std::string base = kt::guarded_base(&why);
    ASSERT_FALSE(base.empty()) << why;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kt::ScratchDir dir(base);
        const std::string fifo = dir.file("fifo"), said = dir.file("grandchild");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const kt::ChildOutcome r = kt::as_player(player, "", [&] {
            const pid_t grandchild = kt::start_child();
            if (grandchild == 0) {
                kt::ProcessStat st;
                kt::process_state(getpid(), &st);
                const std::string id = std::to_string(getpid()) + " " + std::to_string(st.start);
                const int out = open(said.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                if (out < 0 || write(out, id.data(), id.size()) != static_cast<ssize_t>(id.size()) || close(out) != 0)
                    _exit(2);
                char byte;
                const int fd = open(fifo.c_str(), c.flags | O_CLOEXEC);
                _exit(fd >= 0 && read(fd, &byte, 1) >= 0 ? 0 : 1);
            }
            if (grandchild < 0) return std::string("no grandchild started");
            int status = 0;
            waitpid(grandchild, &status, 0);
            return std::string("the grandchild ended by itself");
        });
        int grandchild = 0;
        unsigned long long start = 0;
        FILE* f = std::fopen(said.c_str(), "re");
        ASSERT_TRUE(f && std::fscanf(f, "%d %llu", &grandchild, &start) == 2 && grandchild > 0) << "no grandchild started";
        std::fclose(f);
        const kt::HeldProcess held(grandchild, start);
        EXPECT_FALSE(r.ended);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.stuck.rfind("waited on a FIFO: ", 0), 0u) << r.stuck;
        EXPECT_NE(r.stuck.find("(process " + std::to_string(grandchild) + ")"), std::string::npos) << r.stuck;
        if (!held.ends()) {
            held.signal(SIGKILL);
            ADD_FAILURE() << "the grandchild " << grandchild << " still runs";
        }
    }
}

// A child that has taken on the player, or another user, ends when the
// process that started it does, killed as a test run is, so that no racer or
// reader of the player's or of the other user's is left running.
TEST(AsPlayer, AChildEndsWithTheTestsProcess) {
    kt::Player player;
    std::string why;
    ASSERT_TRUE(kt::player_for(kt::PlayerKind::User, &player, &why)) << why;
    kt::OtherUser other;
    const bool have_other = kt::other_user(&other, &why);
    struct Case {
        const char* name;
        bool other_user;
    };
    const Case cases[] = {{"the player", false}, {"the other user", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.other_user && !have_other) {
            std::printf("the other user's case not played: %s\n", why.c_str());
            continue;
        }
        int ends[2], ready[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
        std::fflush(nullptr);
        // The test's process as a run has it: it starts the child, and is
        // killed once the child has taken on the user.
        const pid_t run = kt::start_child();
        ASSERT_GE(run, 0);
        if (run == 0) {
            const pid_t child = fork();
            if (child == 0) {
                const bool became = c.other_user ? kt::become_user(other) : kt::become_player(player, "");
                if (!became || write(ready[1], "r", 1) != 1) _exit(2);
                for (;;) pause();
            }
            // Its id with its start: by the time the test looks, its id may
            // be another's.
            kt::ProcessStat st;
            kt::process_state(child, &st);
            char ch;
            if (!say(ends[1], std::to_string(child) + " " + std::to_string(st.start)) || read(ready[0], &ch, 1) != 1)
                _exit(1);
            kill(getpid(), SIGKILL);
        }
        close(ends[1]);
        close(ready[1]);
        const std::string line = heard(ends[0], run);
        close(ends[0]);
        close(ready[0]);
        int status = 0;
        ASSERT_EQ(waitpid(run, &status, 0), run);
        int child = 0;
        unsigned long long start = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d %llu", &child, &start), 2) << line;
        const kt::HeldProcess held(child, start);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child did not take on the user";
        if (!held.ends()) {
            held.signal(SIGKILL);
            ADD_FAILURE() << "the child " << child << " ran on after the test's process was killed";
        }
    }
}

namespace {

// The numbers of a line read from `fd` (kt::read_within), separated by
// spaces; a read given up is said with what came, and gives none.
std::vector<long> numbers_from(int fd) {
    const kt::Heard line = kt::read_within(fd, true);
    std::vector<long> got;
    if (!line.given_up.empty()) {
        std::fprintf(stderr, "numbers_from: no line came: %s\n", line.given_up.c_str());
        return got;
    }
    for (size_t at = 0; at < line.text.size();) {
        const size_t end = std::min(line.text.find(' ', at), line.text.size());
        if (end > at) got.push_back(std::atol(line.text.substr(at, end - at).c_str()));
        at = end + 1;
    }
    return got;
}

// Whether the display socket `path` is there with no one listening on it.
bool dead_socket(const std::string& path) {
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const bool refused = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno == ECONNREFUSED;
    close(s);
    return refused;
}

// The X server among the processes under `top`, 0 when there is none.
pid_t x_server_under(pid_t top) {
    for (pid_t p : kt::processes_under(top, kt::processes_now())) {
        char comm[32] = {};
        if (FILE* f = std::fopen(("/proc/" + std::to_string(p) + "/comm").c_str(), "re")) {
            const bool read = std::fgets(comm, sizeof comm, f) != nullptr;
            std::fclose(f);
            if (read && std::string(comm) == "Xvfb\n") return p;
        }
    }
    return 0;
}

// Whether process `pid` comes to ignore SIGTERM (as /proc says: SigIgn),
// looked at for minutes while it runs.
bool ignores_sigterm(pid_t pid) {
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    for (int look = 0; look < 18000 && kt::process_runs(pid); ++look) {
        std::ifstream in(status);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("SigIgn:", 0) == 0 && std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGTERM - 1)))
                return true;
        usleep(10000);
    }
    return false;
}

}  // namespace

// A test's process killed however (SIGKILL, SIGTERM, SIGINT, a Ctrl-C's
// SIGINT to its whole process group) takes with it every process it started:
// a child that never execs (only its own end tells it), a program and what
// that program started in turn (only the run's mark in its environment tells
// it; a shell's background child is deaf to a Ctrl-C), and an X server with
// its socket, also a server that ignores SIGTERM and is killed; and its
// scratch folder goes, a folder in it closed included.
TEST(KilledRun, EveryProcessItStartedEndsWithItUnderAnXServer) {
    struct Case {
        const char* name;
        int sig;
        bool to_group;  // as a terminal's Ctrl-C sends it, to the run's whole process group
        bool deaf_server;
    };
    const Case cases[] = {{"SIGKILL", SIGKILL, false, false},
                          {"SIGTERM", SIGTERM, false, false},
                          {"SIGINT", SIGINT, false, false},
                          {"a Ctrl-C", SIGINT, true, false},
                          {"SIGKILL, a server deaf to SIGTERM", SIGKILL, false, true}};
    const bool have_x = access("/usr/bin/Xvfb", X_OK) == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int said[2], folder_said[2];
        ASSERT_EQ(pipe2(said, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(folder_said, O_CLOEXEC), 0);
        std::fflush(nullptr);
        // The test's process as a run has it.
        const pid_t run = kt::start_child();
        ASSERT_GE(run, 0);
        if (run == 0) {
            // A process group of its own, as a terminal's job has, which a
            // Ctrl-C ends (a test program started in the background of a
            // shell script inherits SIGINT ignored).
            setpgid(0, 0);
            signal(SIGINT, SIG_DFL);
            close(said[0]);
            const pid_t waiting = kt::start_child();
            if (waiting == 0) {
                for (;;) pause();
            }
            // A shell's own child is started by the shell, not by the test.
            int sleeper[2];
            if (pipe2(sleeper, O_CLOEXEC) != 0) _exit(1);
            const pid_t shell = kt::start_child();
            if (shell == 0) {
                if (dup2(sleeper[1], 3) != 3) _exit(1);
                execl("/bin/sh", "sh", "-c", "sleep 100000 & echo \"$!\" >&3; wait", static_cast<char*>(nullptr));
                _exit(127);
            }
            close(sleeper[1]);
            const std::vector<long> sleep_id = numbers_from(sleeper[0]);
            if (sleep_id.size() != 1) _exit(1);
            std::string display = "-1";  // none
            kt::TestXServer* x = nullptr;
            if (have_x) {
                x = new kt::TestXServer(320, 240);  // never destroyed: the run is killed
                if (!x->display().empty()) display = x->display().substr(1);
            }
            // A server deaf to SIGTERM, killed: a program that holds a
            // display socket of a number no server takes and ignores SIGTERM.
            int deaf_display = -1;
            pid_t deaf = -1;
            if (have_x && c.deaf_server) {
                deaf_display = 9000 + getpid() % 500;
                while (access(("/tmp/.X11-unix/X" + std::to_string(deaf_display)).c_str(), F_OK) == 0) ++deaf_display;
                const std::string path = "/tmp/.X11-unix/X" + std::to_string(deaf_display);
                const int s = socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un addr{};
                addr.sun_family = AF_UNIX;
                std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
                if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s, 1) != 0)
                    _exit(1);
                deaf = kt::start_child(SIGTERM);
                if (deaf == 0) {
                    execl("/bin/sh", "sh", "-c", "trap '' TERM; exec sleep 100000", static_cast<char*>(nullptr));
                    _exit(127);
                }
                close(s);
                // Deaf once the shell has run its trap: a kill before that
                // would end it by its death signal, the guard untried.
                if (!ignores_sigterm(deaf)) _exit(1);
            }
            // A scratch folder of the run's, never removed by it: the run is
            // killed. A folder in it is closed, as a test may leave one.
            const kt::ScratchDir* scratch = new kt::ScratchDir();
            const std::string closed = scratch->file("closed");
            if (mkdir(closed.c_str(), 0700) != 0 || mkdir((closed + "/inner").c_str(), 0700) != 0 ||
                chmod(closed.c_str(), 0) != 0 ||
                write(folder_said[1], (scratch->path() + "\n").data(), scratch->path().size() + 1) !=
                    static_cast<ssize_t>(scratch->path().size() + 1))
                _exit(1);
            close(folder_said[1]);
            const std::string ids = std::to_string(waiting) + " " + std::to_string(shell) + " " +
                                    std::to_string(sleep_id[0]) + " " + display + " " + std::to_string(deaf) + " " +
                                    std::to_string(deaf_display) + " " + std::to_string(kt::run_guard()) + "\n";
            if (write(said[1], ids.data(), ids.size()) != static_cast<ssize_t>(ids.size())) _exit(1);
            for (;;) pause();
        }
        // Its own group from this side too: start_child's move of the child
        // into the tests' group may come after the child's own setpgid.
        setpgid(run, run);
        close(said[1]);
        close(folder_said[1]);
        // To its line's end: the run's children hold the pipes too.
        const kt::Heard folder_line = kt::read_within(folder_said[0], true);
        const std::vector<long> ids = folder_line.given_up.empty() ? numbers_from(said[0]) : std::vector<long>{};
        close(said[0]);
        close(folder_said[0]);
        const std::string folder = folder_line.text;
        if (ids.size() != 7u || folder.empty()) {
            kill(run, SIGKILL);  // not yet waited for
            waitpid(run, nullptr, 0);
            FAIL() << "the run did not start its children or made no scratch folder (it said " << ids.size()
                   << " ids, folder \"" << folder << "\"" << folder_line.given_up << ")";
        }
        ASSERT_EQ(access(folder.c_str(), F_OK), 0) << folder;
        // Each held while it surely runs: the run that started them, paused,
        // waits for none of them.
        std::vector<kt::HeldProcess> started;
        for (const long id : {ids[0], ids[1], ids[2], ids[4]})
            if (id > 0) started.emplace_back(static_cast<pid_t>(id));
        // The run's guard, no child of the run's, in a session of its own. It
        // ends once its work is done.
        const pid_t guard = static_cast<pid_t>(ids[6]);
        ASSERT_GT(guard, 0) << "the run has no guard";
        kt::ProcessStat guard_stat;
        ASSERT_TRUE(kt::process_stat(guard, &guard_stat));
        EXPECT_NE(guard_stat.parent, run) << "the guard is the run's child, which a kill of its tree ends";
        EXPECT_NE(guard_stat.group, run) << "the guard is in the run's process group";
        started.emplace_back(guard);
        // Its X server, and the socket it listens on.
        std::string socket;
        if (have_x) {
            ASSERT_GE(ids[3], 0) << "the run's X server did not start";
            socket = "/tmp/.X11-unix/X" + std::to_string(ids[3]);
            const pid_t server = x_server_under(run);
            ASSERT_GT(server, 0);
            started.emplace_back(server);
        }
        ASSERT_EQ(kill(c.to_group ? -run : run, c.sig), 0);
        int status = 0;
        ASSERT_EQ(waitpid(run, &status, 0), run);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << status;
        // The run's guard sends SIGTERM, waits a few seconds' looks, then
        // SIGKILL and removes the sockets left: a minute's looks are ample on
        // a loaded machine.
        const auto left = [&] {
            return std::any_of(started.begin(), started.end(), [](const kt::HeldProcess& p) { return !p.ended(); });
        };
        for (int look = 0; look < 6000 && left(); ++look) usleep(10000);
        if (left()) {
            for (const kt::HeldProcess& p : started) {
                if (p.ended()) continue;
                p.signal(SIGKILL);
                ADD_FAILURE() << "process " << p.pid() << " ran on after the run was killed";
            }
            return;  // the other cases would show the same
        }
        // The guard removes the folder before it ends, which was waited for.
        EXPECT_NE(access(folder.c_str(), F_OK), 0) << folder << " of the killed run is left";
        if (!have_x) continue;
        // The socket went with the server (a server started since may have
        // taken the number: it listens).
        EXPECT_FALSE(dead_socket(socket)) << socket << " of the killed run's X server is left";
        if (ids[5] >= 0) {
            const std::string deaf = "/tmp/.X11-unix/X" + std::to_string(ids[5]);
            EXPECT_FALSE(dead_socket(deaf)) << deaf << " of the killed run's deaf server is left";
        }
    }
    if (!have_x) GTEST_SKIP() << "no Xvfb here: the rows ran without an X server";
}

// A socket an X server killed with SIGKILL left (no one listens on it; no
// lock, or a lock that names a process that is gone) goes when a test's X
// server starts, with its lock; a socket someone listens on stays. The dead
// server's lock is planted before its socket, as the server made them: another
// test program's server start may sweep the socket at any moment, and takes
// the lock with it only when the lock is there.
TEST(KilledRun, ADeadXSocketGoesAtTheNextStartUnderAnXServer) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb here";
    {
        kt::TestXServer first(64, 64);  // the sockets' folder is there from now on
        ASSERT_FALSE(first.display().empty());
    }
    // Numbers far above those servers take (the lowest free one).
    int n = 9000 + getpid() % 500;
    while (access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) == 0 ||
           access(("/tmp/.X11-unix/X" + std::to_string(n + 1)).c_str(), F_OK) == 0 ||
           access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0)
        n += 2;
    const std::string dead = "/tmp/.X11-unix/X" + std::to_string(n),
                      dead_lock = "/tmp/.X" + std::to_string(n) + "-lock";
    const std::string live = "/tmp/.X11-unix/X" + std::to_string(n + 1);
    auto bound = [](const std::string& path) {
        const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        return s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? s : -1;
    };
    // The dead server: a child of the test's that has ended and is not
    // waited for until the row is done, so that its id, which the lock names,
    // is no other process's meanwhile.
    const pid_t gone = kt::start_child();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    siginfo_t info = {};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(gone), &info, WEXITED | WNOWAIT), 0);
    // Made new, never opened through what another user put at the name
    // meanwhile (a link to a file of theirs or of the machine's).
    FILE* lock = std::fopen(dead_lock.c_str(), "wex");
    ASSERT_TRUE(lock && std::fprintf(lock, "%10d\n", static_cast<int>(gone)) > 0 && std::fclose(lock) == 0);
    const int gone_fd = bound(dead);
    ASSERT_GE(gone_fd, 0);
    close(gone_fd);
    const int listening = bound(live);
    ASSERT_GE(listening, 0);
    ASSERT_EQ(listen(listening, 1), 0);  // never accepts: a second look finds its queue full
    // Another test program's server start may sweep it first, as this one's must.
    ASSERT_TRUE(dead_socket(dead) || access(dead.c_str(), F_OK) != 0);
    {
        kt::TestXServer next(64, 64);
        EXPECT_FALSE(next.display().empty());
    }
    EXPECT_NE(access(dead.c_str(), F_OK), 0) << dead << " stayed";
    EXPECT_NE(access(dead_lock.c_str(), F_OK), 0) << dead_lock << " stayed";
    EXPECT_EQ(access(live.c_str(), F_OK), 0) << live << ", listened on, was removed";
    close(listening);
    unlink(live.c_str());
    unlink(dead.c_str());
    unlink(dead_lock.c_str());
    waitpid(gone, nullptr, 0);
}
