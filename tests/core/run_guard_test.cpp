// The run's guard and the end of a scratch folder, where another user or a
// kill may meet them: root changes no mode through another user's link when
// its folder ends; a run killed however leaves none of its folders, also one
// with a closed folder in it made by an ordinary player, one made with no
// child started, and one made after many came and went; a program of the
// run's that no death signal reaches ends with its group, and one that
// outlives its group's kill is said; a forked process's own guard outlives
// the run's group; a test program outlives the thread that started it, ends
// with the process that did, and stays under a tool that runs it; a folder
// the guard cannot take, and a tree a scratch folder leaves, fail their test;
// the X servers' start lock no other user holds, waited for a bounded time,
// its file gone once let go (by a killed run's guard too), what stands in its
// way and its give-up said; one rule for a base no one else may change,
// judged alike by root and the ordinary player wherever a base is judged; a
// program with no run folder of its own, or no guard, fails; whether a
// process runs where it is a zombie or /proc does not show it; and the sweep
// of dead display sockets leaves another user's and a busy listener's.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/support/each_player.h"
#include "tests/support/other_user.h"
#include "tests/support/run_facts.h"
#include "tests/support/run_guard.h"
#include "tests/support/sanitizer.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/x_server.h"

extern char** environ;

namespace {

// Reads what the run said, to the end of its line, for as long as it writes
// (kt::read_within): "" when the read was given up, which fails the test,
// said with what came; the caller then ends the run.
std::string said_line(int fd) {
    const kt::Heard heard = kt::read_within(fd, true);
    if (heard.given_up.empty()) return heard.text;
    std::fprintf(stderr, "said_line: no line came: %s\n", heard.given_up.c_str());
    ADD_FAILURE() << "no line came: " << heard.given_up;
    return "";
}

}  // namespace

namespace {

// The names in folder `dir`, each followed by a space.
std::string names_below(const std::string& dir) {
    std::string names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names += std::string(e->d_name) + " ";
        closedir(d);
    }
    return names;
}

// Starts a child that ends at once, as a test's process starts them: this
// process has a guard and a group of its own from then on. False when it
// could not.
bool own_guard() {
    const pid_t first = kt::start_child();
    if (first == 0) _exit(0);
    return first > 0 && waitpid(first, nullptr, 0) == first;
}

}  // namespace

// Root's scratch folder holds a shared folder (as /tmp is) in which another
// user swaps a folder of theirs (set-user-ID, open to all) with a link to a
// file of root's, over and over, while root's folder ends: the file's mode
// is as it was, round after round.
TEST(DeadRuns, RootChangesNoModeThroughAnotherUsersLink) {
    kt::OtherUser other;
    std::string why;
    if (!kt::other_user(&other, &why)) GTEST_SKIP() << why;
    const std::string base = kt::players_base(true, &why);
    if (base.empty()) GTEST_SKIP() << why;
    kt::ScratchDir outer(base);
    ASSERT_EQ(chmod(outer.path().c_str(), 0755), 0);
    const std::string target = outer.file("roots");
    ASSERT_EQ(close(open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)), 0);
    ASSERT_EQ(chmod(target.c_str(), 0644), 0);
    int paths[2];
    ASSERT_EQ(pipe2(paths, O_CLOEXEC), 0);
    std::fflush(nullptr);
    // The racer: for each shared folder it is given, a folder of its own and a
    // link to root's file, swapped until the next folder comes. It never
    // waits, nor does root on it, so that both run at once, each on a
    // processor of its own.
    const pid_t racer = kt::start_child();
    ASSERT_GE(racer, 0);
    if (racer == 0) {
        close(paths[1]);
        if (!kt::become_user(other) || fcntl(paths[0], F_SETFL, O_NONBLOCK) != 0) _exit(2);
        std::string line, a, b;
        for (;;) {
            char c;
            const ssize_t n = read(paths[0], &c, 1);
            if (n == 0) _exit(0);
            if (n < 0) {
                if (errno != EAGAIN) _exit(1);
                if (!a.empty()) renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
                continue;
            }
            if (c != '\n') {
                line += c;
                continue;
            }
            a = line + "/a";
            b = line + "/b";
            line.clear();
            if (mkdir(a.c_str(), 0700) != 0 || chmod(a.c_str(), 04757) != 0 || symlink(target.c_str(), b.c_str()) != 0)
                a.clear();
        }
    }
    close(paths[0]);
    constexpr int kRounds = 400;
    for (int round = 0; round < kRounds; ++round) {
        {
            kt::ScratchDir dir(outer.path());
            const std::string shared = dir.file("shared");
            ASSERT_TRUE(kt::make_shared_folder(shared));
            const std::string line = shared + "\n";
            ASSERT_EQ(write(paths[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
            // The racer swaps: its folder's name is seen as a folder and as a
            // link.
            bool as_folder = false, as_link = false;
            for (long look = 0; look < 100000000 && !(as_folder && as_link); ++look) {
                struct stat st;
                if (lstat((shared + "/a").c_str(), &st) != 0) continue;
                as_folder |= S_ISDIR(st.st_mode);
                as_link |= S_ISLNK(st.st_mode);
            }
            ASSERT_TRUE(as_folder && as_link) << "the racer never swapped its folder and link";
        }  // the folder ends while the racer swaps
        struct stat st;
        ASSERT_EQ(lstat(target.c_str(), &st), 0);
        ASSERT_EQ(st.st_mode & 07777, 0644u) << "root's file was changed through the link in round " << round;
    }
    close(paths[1]);
    int status = 0;
    waitpid(racer, &status, 0);
}

namespace {

// A run of the tests' killed with SIGKILL once it has done `act` in a child
// of this process (as the ordinary player, when `player` is given), and what
// `act` said (`said`): "" once the run's guard has done its work, else why not.
std::string killed_run(const std::function<std::string()>& act, const kt::Player* player, std::string* said) {
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) return "no pipe";
    std::fflush(nullptr);
    const pid_t run = kt::start_child();
    if (run < 0) return "no run started";
    if (run == 0) {
        close(pipe_ends[0]);
        if (player && !kt::become_player(*player, "")) _exit(2);
        // A child started and ended, as a test's process starts them: the
        // run has a guard of its own from then on, the player's.
        if (!own_guard()) _exit(1);
        const std::string what = act();
        const std::string line = std::to_string(kt::run_guard()) + " " + what + "\n";
        if (write(pipe_ends[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
        for (;;) pause();
    }
    close(pipe_ends[1]);
    const std::string line = said_line(pipe_ends[0]);
    close(pipe_ends[0]);
    // The guard held while it surely runs: it waits for the run's end.
    const kt::HeldProcess guard(static_cast<pid_t>(std::atol(line.c_str())));
    kill(run, SIGKILL);
    int status = 0;
    waitpid(run, &status, 0);
    const size_t space = line.find(' ');
    if (space == std::string::npos) return "the run said nothing";
    *said = line.substr(space + 1);
    if (guard.pid() <= 0) return "the run had no guard";
    if (!guard.ends()) {
        guard.signal(SIGKILL);
        return "the run's guard ran on";
    }
    return "";
}

// The same for a run whose `act` makes a folder and says its path: "" once
// the run's guard has removed it.
std::string killed_run_leaves(const std::function<std::string()>& act, const kt::Player* player) {
    std::string folder;
    const std::string why = killed_run(act, player, &folder);
    if (!why.empty()) return why;
    if (folder.empty() || folder[0] != '/') return "the run made no folder: " + folder;
    struct stat st;
    if (lstat(folder.c_str(), &st) == 0) return folder + " of the killed run is left";
    return "";
}

// A scratch folder, never removed (the run is killed), with a folder in it
// that its owner may not enter; its path, or why there is none.
std::string kept_folder_with_a_closed_one(const std::string& under) {
    auto* dir = new kt::ScratchDir(under);
    const std::string closed = dir->file("closed");
    if (dir->path().empty() || mkdir(closed.c_str(), 0700) != 0 ||
        close(open((closed + "/kept").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)) != 0 || chmod(closed.c_str(), 0) != 0)
        return "no closed folder made";
    return dir->path();
}

}  // namespace

// A run killed with SIGKILL leaves none of its folders: one made by a test
// program that started no child, one made after many came and went, a file
// of GoogleTest's captured output, one holding a closed folder, made by the
// ordinary player (its guard, no root, opens it first); and a program it
// started that no death signal reaches is ended with the run's group.
TEST(KilledRun, ItsGuardLeavesNoFolderAndNoProgram) {
    // The run started afresh by the row below: it makes its folder and waits
    // to be killed, having started no child.
    if (const char* under = getenv("KESTROVA_TEST_KILLED_RUN_UNDER"); under && *under) {
        const std::string folder = kept_folder_with_a_closed_one(under);
        const std::string line = std::to_string(kt::run_guard()) + " " + folder + "\n";
        if (write(3, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
        for (;;) pause();
    }
    std::string why;
    const std::string base = kt::guarded_base(&why);
    ASSERT_FALSE(base.empty()) << why;
    kt::ScratchDir tree(base);
    const std::string under = tree.path();
    {
        SCOPED_TRACE("a folder and no child, in a test program started afresh");
        int said[2];
        ASSERT_EQ(pipe2(said, O_CLOEXEC), 0);
        const pid_t run = kt::start_test_program("KilledRun.ItsGuardLeavesNoFolderAndNoProgram",
                                                 {"KESTROVA_TEST_KILLED_RUN_UNDER=" + under}, said[1]);
        ASSERT_GE(run, 0);
        close(said[1]);
        const std::string line = said_line(said[0]);
        close(said[0]);
        const kt::HeldProcess guard(static_cast<pid_t>(std::atol(line.c_str())));  // it waits for the run
        kill(run, SIGKILL);
        waitpid(run, nullptr, 0);
        const size_t space = line.find(' ');
        ASSERT_NE(space, std::string::npos) << "the fresh run said nothing";
        const std::string folder = line.substr(space + 1);
        ASSERT_GT(guard.pid(), 0) << "the fresh run had no guard";
        ASSERT_EQ(folder.rfind(under + "/", 0), 0u) << folder;
        if (!guard.ends()) {
            guard.signal(SIGKILL);
            ADD_FAILURE() << "the fresh run's guard ran on";
        }
        struct stat st;
        EXPECT_NE(lstat(folder.c_str(), &st), 0) << folder << " of the killed run is left";
    }
    {
        SCOPED_TRACE("a folder after 300 came and went");
        EXPECT_EQ(killed_run_leaves(
                      [&] {
                          for (int i = 0; i < 300; ++i) kt::ScratchDir passing(under);
                          return kept_folder_with_a_closed_one(under);
                      },
                      nullptr),
                  "");
    }

    {
        SCOPED_TRACE("a file of GoogleTest's captured output");
        EXPECT_EQ(killed_run_leaves(
                      [] {
                          testing::internal::CaptureStderr();
                          // The file, found among this process's own.
                          for (int fd = 0; fd < 1024; ++fd) {
                              char to[PATH_MAX];
                              const ssize_t n =
                                  readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), to, sizeof to - 1);
                              const std::string path = n > 0 ? std::string(to, static_cast<size_t>(n)) : "";
                              if (kt::is_capture_file(path.c_str())) return path;
                          }
                          return std::string("no capture file");
                      },
                      nullptr),
                  "");
    }

    // The ordinary player's run, in a folder of the player's.
    kt::Player player;
    ASSERT_TRUE(kt::player_for(kt::PlayerKind::User, &player, &why)) << why;
    const std::string players = kt::players_base(player.switched, &why);
    if (!players.empty()) {
        SCOPED_TRACE("the ordinary player's folder with a closed one");
        kt::ScratchDir home(players);
        ASSERT_EQ(chmod(home.path().c_str(), 0755), 0);
        if (player.switched) {
            ASSERT_EQ(chown(home.path().c_str(), player.uid, player.gid), 0);
        }
        const std::string in = home.path();
        EXPECT_EQ(killed_run_leaves([&] { return kept_folder_with_a_closed_one(in); }, &player), "");
    } else {
        std::printf("the ordinary player's case not played: %s\n", why.c_str());
    }

    // A program of the run's that no death signal reaches: started by a
    // process forked below a child of the run's, it is ended by the run's
    // process group alone.
    {
        SCOPED_TRACE("a program no death signal reaches");
        std::string said;
        const std::string why_not = killed_run(
            [] {
                int ids[2];
                if (pipe2(ids, O_CLOEXEC) != 0) return std::string("no pipe");
                const pid_t child = kt::start_child();
                if (child == 0) {
                    const pid_t program = fork();
                    if (program == 0) {
                        execl("/bin/sleep", "sleep", "100000", static_cast<char*>(nullptr));
                        _exit(127);
                    }
                    // Said once it runs the program.
                    const std::string exe = "/proc/" + std::to_string(program) + "/exe";
                    for (int look = 0; look < 18000; ++look) {
                        char to[PATH_MAX];
                        const ssize_t n = readlink(exe.c_str(), to, sizeof to - 1);
                        if (n > 6 && std::string(to, static_cast<size_t>(n)).ends_with("/sleep")) break;
                        usleep(10000);
                    }
                    // With its start: its id may be another's by the time
                    // the test looks.
                    kt::ProcessStat st;
                    kt::process_state(program, &st);
                    const std::string id = std::to_string(program) + " " + std::to_string(st.start) + "\n";
                    if (write(ids[1], id.data(), id.size()) != static_cast<ssize_t>(id.size())) _exit(1);
                    for (;;) pause();
                }
                close(ids[1]);
                const std::string id = said_line(ids[0]);
                close(ids[0]);
                return child > 0 ? id : std::string("no program started");
            },
            nullptr, &said);
        ASSERT_EQ(why_not, "");
        long id = 0;
        unsigned long long start = 0;
        ASSERT_TRUE(std::sscanf(said.c_str(), "%ld %llu", &id, &start) == 2 && id > 0 && start > 0) << said;
        const kt::HeldProcess sleeper(static_cast<pid_t>(id), start);
        if (!sleeper.ends()) {
            sleeper.signal(SIGKILL);
            ADD_FAILURE() << "the program " << id << " that no death signal reaches ran on";
        }
    }
}

// A process forked from a test program that starts children of its own has a
// guard of its own, in a session of its own: not in the run's group, which
// the run's guard ends, so that it outlives the run's end and removes the
// forked process's folder.
TEST(KilledRun, AForkedProcessKeepsAGuardOfItsOwn) {
    std::string why;
    const std::string base = kt::guarded_base(&why);
    ASSERT_FALSE(base.empty()) << why;
    kt::ScratchDir tree(base);
    const std::string under = tree.path();
    int said[2];
    ASSERT_EQ(pipe2(said, O_CLOEXEC), 0);
    std::fflush(nullptr);
    const pid_t run = kt::start_child();
    ASSERT_GE(run, 0);
    if (run == 0) {
        close(said[0]);
        // The run's guard and group, as a test program has them.
        if (!own_guard()) _exit(1);  // a guard and a group of its own
        int inner_said[2];
        if (pipe2(inner_said, O_CLOEXEC) != 0) _exit(1);
        const pid_t inner = kt::start_child();
        if (inner == 0) {
            close(inner_said[0]);
            const pid_t own = kt::start_child();
            if (own == 0) _exit(0);
            if (own < 0 || waitpid(own, nullptr, 0) != own) _exit(1);
            const std::string line =
                std::to_string(kt::run_guard()) + " " + kept_folder_with_a_closed_one(under) + "\n";
            if (write(inner_said[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
            for (;;) pause();
        }
        close(inner_said[1]);
        const std::string inner_line = said_line(inner_said[0]);
        const std::string line =
            std::to_string(kt::run_guard()) + " " + std::to_string(kt::run_group()) + " " + inner_line + "\n";
        if (write(said[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
        for (;;) pause();
    }
    close(said[1]);
    const std::string line = said_line(said[0]);
    close(said[0]);
    long run_guard = 0, group = 0, inner_guard = 0;
    char folder[4096] = {};
    const bool read = std::sscanf(line.c_str(), "%ld %ld %ld %4095s", &run_guard, &group, &inner_guard, folder) == 4;
    kt::ProcessStat inner_stat;
    const bool inner_seen = read && kt::process_stat(static_cast<pid_t>(inner_guard), &inner_stat);
    // Both guards held while they surely run: each waits for its process.
    const kt::HeldProcess guards[] = {kt::HeldProcess(static_cast<pid_t>(run_guard)),
                                      kt::HeldProcess(static_cast<pid_t>(inner_guard))};
    kill(run, SIGKILL);
    waitpid(run, nullptr, 0);
    ASSERT_TRUE(read && run_guard > 0 && group > 0 && inner_guard > 0 && folder[0] == '/') << line;
    ASSERT_TRUE(inner_seen) << "the forked process's guard did not run";
    EXPECT_NE(inner_stat.group, group) << "the forked process's guard is in the run's group, which the run's guard ends";
    for (const kt::HeldProcess& guard : guards)
        if (!guard.ends()) {
            guard.signal(SIGKILL);
            ADD_FAILURE() << "the guard " << guard.pid() << " ran on";
        }
    struct stat st;
    EXPECT_NE(lstat(folder, &st), 0) << folder << " of the forked process is left";
}

namespace {

// Where this test program lies.
std::string own_program() {
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    return n > 0 ? std::string(exe, static_cast<size_t>(n)) : "";
}

// This test program, running `filter` with `env` added, started by a plain
// fork from a thread (as a pool of a test runner's, or Python's subprocess in
// a thread, starts one): no death signal of the starter's. The thread ends
// once the program has said its first line (its descriptor 3 is `said`, read
// here at `heard`; its 4 is `go`), long after the program began. Its id, and
// in `line` what it said.
pid_t started_from_a_thread(const std::string& filter, const std::string& env, int said, int heard, int go,
                            std::string* line) {
    const std::string exe = own_program();
    const std::string flag = "--gtest_filter=" + filter;
    std::vector<std::string> all = {env};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "GTEST_", 6) != 0) all.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : all) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    std::fflush(nullptr);
    std::thread starter([&] {
        pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (null < 0 || dup2(null, 1) != 1 || dup2(said, 3) != 3 || dup2(go, 4) != 4) _exit(126);
            execle(exe.c_str(), exe.c_str(), "--gtest_brief=1", flag.c_str(), static_cast<char*>(nullptr), envp.data());
            _exit(127);
        }
        close(said);
        if (pid > 0) *line = said_line(heard);
    });
    starter.join();
    return pid;
}

}  // namespace

// A test program started from a thread that ends before it runs to its end;
// started so by a process that is then killed, it ends, and the programs it
// started with it, also one that no death signal reaches.
TEST(StartedFromAThread, RunsToItsEndAndEndsWithItsStarter) {
    if (getenv("KESTROVA_TEST_FROM_A_THREAD")) {
        // The program started: a grandchild of its, which only its group
        // ends, said with its own id, then it waits to be told to end.
        int ids[2];
        ASSERT_EQ(pipe2(ids, O_CLOEXEC), 0);
        const pid_t child = kt::start_child();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const pid_t grandchild = fork();
            if (grandchild == 0) {
                for (;;) pause();
            }
            const std::string id = std::to_string(grandchild) + "\n";
            if (write(ids[1], id.data(), id.size()) != static_cast<ssize_t>(id.size())) _exit(1);
            for (;;) pause();
        }
        close(ids[1]);
        const std::string grandchild = said_line(ids[0]);
        close(ids[0]);
        // Held while it surely runs: its parent, which never waits for it,
        // runs until it is killed below.
        const kt::HeldProcess held(static_cast<pid_t>(std::atol(grandchild.c_str())));
        const std::string line = std::to_string(getpid()) + " " + grandchild + "\n";
        ASSERT_EQ(write(3, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        char byte;
        ASSERT_EQ(read(4, &byte, 1), 1) << "told to end by no one";
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        held.signal(SIGKILL);
        return;
    }
    const std::string self = "StartedFromAThread.RunsToItsEndAndEndsWithItsStarter";
    {
        SCOPED_TRACE("its starter's thread ends");
        int said[2], go[2];
        ASSERT_EQ(pipe2(said, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
        std::string line;
        const pid_t program =
            started_from_a_thread(self, "KESTROVA_TEST_FROM_A_THREAD=1", said[1], said[0], go[0], &line);
        close(said[0]);
        close(go[0]);
        ASSERT_GT(program, 0);
        // Only now is it told to end: after the thread that started it.
        EXPECT_EQ(write(go[1], "e", 1), 1);
        close(go[1]);
        const kt::ChildEnd end = kt::wait_while_working(program);
        EXPECT_TRUE(end.ended) << end.why;
        EXPECT_EQ(end.code(), 0) << "the program ended with status " << end.status << " (it said: " << line << ")";
    }
    {
        SCOPED_TRACE("its starter killed");
        int said[2], go[2], started[2];
        ASSERT_EQ(pipe2(said, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(started, O_CLOEXEC), 0);
        std::fflush(nullptr);
        const pid_t starter = kt::start_child();
        ASSERT_GE(starter, 0);
        if (starter == 0) {
            close(started[0]);
            std::string line;
            started_from_a_thread(self, "KESTROVA_TEST_FROM_A_THREAD=1", said[1], said[0], go[0], &line);
            line += "\n";
            if (write(started[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
            for (;;) pause();
        }
        close(started[1]);
        close(said[0]);
        close(said[1]);
        close(go[0]);
        const std::string line = said_line(started[0]);
        close(started[0]);
        long program = 0, grandchild = 0;
        const bool read = std::sscanf(line.c_str(), "%ld %ld", &program, &grandchild) == 2;
        // Both held while they surely run: the program waits to be told to
        // end, and its grandchild for ever.
        const kt::HeldProcess held[] = {kt::HeldProcess(static_cast<pid_t>(program)),
                                        kt::HeldProcess(static_cast<pid_t>(grandchild))};
        kill(starter, SIGKILL);
        waitpid(starter, nullptr, 0);
        ASSERT_TRUE(read && program > 0 && grandchild > 0) << "the program said: " << line;
        for (const kt::HeldProcess& p : held)
            if (!p.ends()) {
                p.signal(SIGKILL);
                ADD_FAILURE() << "process " << p.pid() << " ran on after the program's starter was killed";
            }
        close(go[1]);
    }
}

// A tool that runs a test program (valgrind here; a debugger, strace and rr
// alike) sees its tests run to their end: the program stays the process the
// tool started.
TEST(UnderATool, TheToolSeesTheTestsRunToTheirEnd) {
    if (getenv("KESTROVA_TEST_UNDER_A_TOOL")) {
        const pid_t child = kt::start_child();
        ASSERT_GE(child, 0);
        if (child == 0) _exit(0);
        EXPECT_EQ(kt::wait_exit_code(child), 0);
        kt::ScratchDir dir;
        std::printf("the tests ran under the tool\n");
        return;
    }
    if (kt::kUnderSanitizer) GTEST_SKIP() << "valgrind cannot run a program built under a sanitizer";
    if (access("/usr/bin/valgrind", X_OK) != 0) GTEST_SKIP() << "no valgrind here (scripts/install-deps.sh test adds it)";
    std::string why;
    kt::ScratchDir dir(kt::guarded_base(&why));
    ASSERT_FALSE(dir.path().empty()) << why;
    const std::string out = dir.file("out");
    const std::string exe = own_program();
    std::fflush(nullptr);
    const pid_t tool = kt::start_child();
    ASSERT_GE(tool, 0);
    if (tool == 0) {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 || dup2(fd, 1) != 1 || dup2(fd, 2) != 2 || setenv("KESTROVA_TEST_UNDER_A_TOOL", "1", 1) != 0 ||
            unsetenv("GTEST_OUTPUT") != 0 || unsetenv("GTEST_SHARD_INDEX") != 0 || unsetenv("GTEST_TOTAL_SHARDS") != 0)
            _exit(126);
        execl("/usr/bin/valgrind", "valgrind", "--tool=memcheck", "--child-silent-after-fork=yes", exe.c_str(),
              "--gtest_filter=UnderATool.TheToolSeesTheTestsRunToTheirEnd", static_cast<char*>(nullptr));
        _exit(127);
    }
    const kt::ChildEnd end = kt::wait_while_working(tool);
    std::string text;
    if (FILE* f = std::fopen(out.c_str(), "re")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
    }
    EXPECT_EQ(end.code(), 0) << end.why << "\n" << text;
    EXPECT_NE(text.find("the tests ran under the tool"), std::string::npos) << text;
    EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
    EXPECT_NE(text.find("HEAP SUMMARY"), std::string::npos) << "the program left valgrind:\n" << text;
}

// A folder the guard cannot take is said and fails the test that made it: a
// path of 512 bytes or more (a run folder in a base that deep fails its test),
// and one past a full table; one given up frees its slot. A path of 511 bytes,
// the most a slot holds, is taken.
TEST(TheGuard, SaysAFolderItCannotTake) {
    std::string why;
    kt::ScratchDir tree(kt::guarded_base(&why));
    ASSERT_FALSE(tree.path().empty()) << why;
    // Paths of an exact length at the slot's edge (they need not be there).
    const auto of_length = [&](size_t n) {
        std::string path = tree.path() + "/";
        while (path.size() < n) path += path.size() % 100 == 99 ? '/' : 'e';
        return path;
    };
    const std::string longest = of_length(511), too_long = of_length(512);
    ASSERT_EQ(longest.size(), 511u);
    EXPECT_TRUE(kt::guard_folder(longest, true)) << "a path of 511 bytes was not taken";
    kt::guard_folder(longest, false);
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(kt::guard_folder(too_long, true)), "too long for the run's guard");
    kt::guard_folder(too_long, false);
    // A folder deep enough that a scratch folder in it has a path of 512
    // bytes or more.
    std::string deep = tree.path();
    while (deep.size() < 520) {
        deep += "/" + std::string(60, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0) << deep;
    }
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(kt::guard_folder(deep + "/kestrova-run-aB3xYz", true)),
                            "too long for the run's guard");
    // The table filled with folders of no one's (none is there to remove).
    std::vector<std::string> taken;
    bool refused = false;
    testing::TestPartResultArray said;
    {
        testing::ScopedFakeTestPartResultReporter quiet(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &said);
        for (int i = 0; i < 1000 && !refused; ++i) {
            const std::string path = tree.file("kestrova-test-none-" + std::to_string(i));
            if (kt::guard_folder(path, true))
                taken.push_back(path);
            else
                refused = true;
        }
    }
    EXPECT_TRUE(refused && said.size() == 1) << "the guard took " << taken.size() << " folders, and said "
                                             << said.size() << " times that it could not";
    EXPECT_LE(taken.size(), 256u);
    if (!taken.empty()) {
        EXPECT_NONFATAL_FAILURE(kt::guard_folder(tree.file("kestrova-test-one-more"), true),
                                "holds 256 folders already");
        kt::guard_folder(taken.back(), false);
        taken.pop_back();
        EXPECT_TRUE(kt::guard_folder(tree.file("kestrova-test-one-more"), true)) << "a slot given up was not freed";
        kt::guard_folder(tree.file("kestrova-test-one-more"), false);
    }
    for (const std::string& path : taken) kt::guard_folder(path, false);
}

// A killed run's guard removes its folders before it takes the X servers'
// start lock (another program may hold it for long), and takes it only for a
// run that started an X server: while this test holds the lock, a run with
// no server is done with, and a run with one has its folder removed.
TEST(TheGuard, TakesTheXStartLockAfterItsFoldersAndOnlyForAServer) {
    std::string why;
    kt::ScratchDir tree(kt::guarded_base(&why));
    ASSERT_FALSE(tree.path().empty()) << why;
    const bool have_x = access("/usr/bin/Xvfb", X_OK) == 0;
    struct Case {
        const char* name;
        bool server;
    };
    const Case cases[] = {{"no X server", false}, {"an X server", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.server && !have_x) GTEST_SKIP() << "no Xvfb here: the run with a server not played";
        int said[2];
        ASSERT_EQ(pipe2(said, O_CLOEXEC), 0);
        std::fflush(nullptr);
        const pid_t run = kt::start_child();
        ASSERT_GE(run, 0);
        if (run == 0) {
            close(said[0]);
            if (!own_guard()) _exit(1);  // a guard and a group of its own
            if (c.server && (new kt::TestXServer(64, 64))->display().empty()) _exit(1);  // never ended: killed
            const std::string line = std::to_string(kt::run_guard()) + " " + (new kt::ScratchDir(tree.path()))->path() + "\n";
            if (write(said[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
            for (;;) pause();
        }
        close(said[1]);
        const std::string line = said_line(said[0]);
        close(said[0]);
        long guard = 0;
        char folder[4096] = {};
        const bool read = std::sscanf(line.c_str(), "%ld %4095s", &guard, folder) == 2;
        const kt::HeldProcess held(static_cast<pid_t>(guard));  // it waits for the run
        {
            kt::XStartLock lock;
            kill(run, SIGKILL);
            waitpid(run, nullptr, 0);
            ASSERT_TRUE(read && guard > 0 && folder[0] == '/') << "the run said: " << line;
            // Its folder goes while the lock is held, looked for for minutes.
            struct stat st;
            for (int look = 0; look < 18000 && lstat(folder, &st) == 0; ++look) usleep(10000);
            EXPECT_NE(lstat(folder, &st), 0) << folder << " stayed while the guard waited for the X start lock";
            if (!c.server) {
                EXPECT_TRUE(held.ends()) << "the guard of a run that started no X server waited for the X start lock";
            }
        }
        if (!held.ends()) {
            held.signal(SIGKILL);
            ADD_FAILURE() << "the guard " << guard << " ran on";
        }
    }
}

namespace {

// Reads what is in `fd` now, not waiting.
std::string what_is_in(int fd) {
    std::string text;
    char part[4096];
    pollfd p = {fd, POLLIN, 0};
    for (ssize_t n; poll(&p, 1, 0) == 1 && (n = read(fd, part, sizeof part)) > 0;) text.append(part, size_t(n));
    return text;
}

// KESTROVA_TEST_X_START_WAIT set while it lives.
class StartWait {
public:
    explicit StartWait(const char* seconds) {
        if (const char* v = getenv("KESTROVA_TEST_X_START_WAIT")) before_ = v, had_ = true;
        setenv("KESTROVA_TEST_X_START_WAIT", seconds, 1);
    }
    ~StartWait() {
        if (had_)
            setenv("KESTROVA_TEST_X_START_WAIT", before_.c_str(), 1);
        else
            unsetenv("KESTROVA_TEST_X_START_WAIT");
    }

private:
    std::string before_;
    bool had_ = false;
};

// What `fd` says up to its first line's end, or to its end, waiting `looks`
// looks of a second each at most for each part (a wait that never ends is
// said, not waited out): "" when nothing came.
std::string line_within(int fd, int looks) {
    std::string text;
    for (int look = 0; look < looks && text.find('\n') == std::string::npos; ++look) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 1000) != 1) continue;
        char part[256];
        const ssize_t n = read(fd, part, sizeof part);
        if (n <= 0) break;
        text.append(part, static_cast<size_t>(n));
    }
    return text.substr(0, text.find('\n'));
}

// The tests' start lock tried by a child with a wait of `seconds`, and what
// it said: "held", or "not held: " and the failure it reported; waited for
// two minutes at most (a wait that never ends is said, not waited out).
std::string start_lock_tried(const char* seconds) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return "no pipe";
    std::fflush(nullptr);
    const pid_t child = kt::start_child();
    if (child < 0) return "no child";
    if (child == 0) {
        close(out[0]);
        testing::TestPartResultArray failures;
        bool held = false;
        {
            testing::ScopedFakeTestPartResultReporter quiet(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
            StartWait wait(seconds);
            held = kt::XStartLock().held();
        }
        std::string line = held ? "held" : "not held: ";
        for (int i = 0; i < failures.size(); ++i) line += failures.GetTestPartResult(i).message();
        for (char& c : line)
            if (c == '\n') c = ' ';
        line += "\n";
        _exit(write(out[1], line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 1);
    }
    close(out[1]);
    const std::string text = line_within(out[0], 120);
    close(out[0]);
    if (text.empty()) kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    if (text.empty())
        return "no end of the wait in two minutes (a wait of " + std::string(seconds) + " s): it is not bounded";
    return text;
}

}  // namespace

// The X servers' start lock cannot be held by another user: a process of
// another user's that binds the name the lock once was (an abstract socket
// any user may bind) and that tries to open the lock file while this user
// holds it stops no X server. One of this user's that holds it is waited for
// a bounded time: the test that waited fails, naming the lock, and the lock
// is had again once let go.
TEST(TheXStartLock, NoOtherUserHoldsItAndItsWaitIsBounded) {
    kt::OtherUser other;
    std::string no_other;
    const bool root = kt::other_user(&other, &no_other);
    // The old name, bound by another user where one can be played.
    int bound[2], done[2];
    ASSERT_EQ(pipe2(bound, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(done, O_CLOEXEC), 0);
    std::fflush(nullptr);
    const pid_t squatter = kt::start_child();
    ASSERT_GE(squatter, 0);
    if (squatter == 0) {
        close(bound[0]);
        close(done[1]);
        if (root && !kt::become_user(other)) _exit(1);
        const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const char name[] = "kestrova-test-xvfb-start";
        std::memcpy(addr.sun_path + 1, name, sizeof name - 1);
        const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + sizeof name);
        // Held already by another run of older tests: held all the same.
        const bool held = s >= 0 && (bind(s, reinterpret_cast<sockaddr*>(&addr), size) == 0 || errno == EADDRINUSE);
        char c = held ? 'y' : 'n';
        if (write(bound[1], &c, 1) != 1) _exit(1);
        _exit(read(done[0], &c, 1) == 0 ? 0 : 1);
    }
    close(bound[1]);
    close(done[0]);
    char c = 0;
    ASSERT_EQ(read(bound[0], &c, 1), 1);
    close(bound[0]);
    EXPECT_EQ(c, 'y') << "the old name could not be bound";
    {
        kt::XStartLock lock;
        ASSERT_TRUE(lock.held());
        const std::string& path = lock.path();
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
        if (root) {
            // The lock's file is closed to it: one it could open it could
            // hold once free (one a killed run left, say).
            EXPECT_TRUE(kt::as_user(other, [&] {
                const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
                const int err = errno;
                if (fd >= 0) close(fd);
                return fd < 0 && (err == EACCES || err == EPERM);
            })) << "another user could open " << path;
        }
    }
    if (access("/usr/bin/Xvfb", X_OK) == 0) {
        kt::TestXServer x(64, 64);
        EXPECT_FALSE(x.display().empty()) << "no X server started while another process held the old lock's name";
    }
    close(done[1]);
    EXPECT_EQ(kt::wait_exit_code(squatter), 0);

    // Held by a process of this user's: the wait ends, said. (Other test
    // programs of this user's may hold it a moment too: only the row's own
    // wait is short.)
    int held[2];
    ASSERT_EQ(pipe2(held, O_CLOEXEC), 0);
    std::fflush(nullptr);
    const pid_t holder = kt::start_child();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        close(held[0]);
        const auto* lock = new kt::XStartLock;  // held until killed
        c = lock->held() ? 'y' : 'n';
        if (write(held[1], &c, 1) != 1) _exit(1);
        for (;;) pause();
    }
    close(held[1]);
    c = 0;
    const bool taken = read(held[0], &c, 1) == 1 && c == 'y';
    close(held[0]);
    if (taken) {
        const std::string tried = start_lock_tried("1");
        EXPECT_EQ(tried.rfind("not held: ", 0), 0u) << tried;
        EXPECT_NE(tried.find("kestrova-x-start.lock could not be had in 1 s"), std::string::npos) << tried;
    }
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    ASSERT_TRUE(taken) << "the holder did not take the lock";
    EXPECT_TRUE(kt::XStartLock().held()) << "the lock was not had once its holder had gone";
    if (!root) GTEST_SKIP() << "the rows of another user not played: " << no_other;
}

// What a killed run's guard gives up it says in the run's output: the X
// servers' start lock, held by another process of the user's for longer than
// its wait, and a run folder whose lock cannot be judged (a link), each named.
TEST(TheGuard, SaysWhatItGivesUp) {
    std::string why;
    kt::ScratchDir tree(kt::guarded_base(&why));
    ASSERT_FALSE(tree.path().empty()) << why;
    const std::string unjudged = tree.file("kestrova-run-linkdL");
    ASSERT_EQ(mkdir(unjudged.c_str(), 0700), 0);
    ASSERT_EQ(close(open(tree.file("free").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)), 0);
    ASSERT_EQ(symlink("free", (unjudged + ".lock").c_str()), 0);
    int out[2], said[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(said, O_CLOEXEC), 0);
    std::fflush(nullptr);
    const pid_t run = kt::start_child();
    ASSERT_GE(run, 0);
    if (run == 0) {
        close(out[0]);
        close(said[0]);
        // Its standard error is the pipe the test reads, and its guard's.
        if (dup2(out[1], 2) != 2) _exit(1);
        if (!own_guard()) _exit(1);  // a guard and a group of its own
        std::string path;
        {
            kt::XStartLock lock;  // taken and let go: the guard takes it again
            if (!lock.held()) _exit(1);
            path = lock.path();
        }
        // The guard's wait short (a test's is not: other test programs of
        // this user's may hold the lock a moment).
        // A server's start under way when it is killed, as a run killed
        // there leaves it: its guard takes the lock to sweep.
        kt::guard_server(0, true);
        if (!kt::guard_x_start_lock(path, 1, false) || !kt::guard_folder(unjudged, true)) _exit(1);
        const std::string line = std::to_string(kt::run_guard()) + "\n";
        if (write(said[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
        for (;;) pause();
    }
    close(out[1]);
    close(said[1]);
    const std::string line = said_line(said[0]);
    close(said[0]);
    const long guard = std::atol(line.c_str());
    const kt::HeldProcess held(static_cast<pid_t>(guard));  // it waits for the run
    std::string text;
    {
        kt::XStartLock lock;
        kill(run, SIGKILL);
        waitpid(run, nullptr, 0);
        ASSERT_GT(guard, 0) << "the run said: " << line;
        EXPECT_TRUE(held.ends()) << "the guard ran on";
        text = what_is_in(out[0]);
    }
    close(out[0]);
    EXPECT_NE(text.find("kestrova-x-start.lock could not be had in 1 s"), std::string::npos)
        << "the guard said: " << text;
    EXPECT_NE(text.find(unjudged + " is left: its lock cannot be judged"), std::string::npos)
        << "the guard said: " << text;
}

// A child forked from a test program that ends by exit() (its atexit
// handlers run) leaves the program's own folder, TEST_TMPDIR, in place.
TEST(TheRunsFolder, StaysWhenAForkedChildExits) {
    const char* folder = getenv("TEST_TMPDIR");
    struct stat st;
    if (!folder || !*folder || stat(folder, &st) != 0) GTEST_SKIP() << "the program has no folder of its own";
    std::fflush(nullptr);
    const pid_t child = kt::start_child();
    ASSERT_GE(child, 0);
    if (child == 0) std::exit(0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(stat(folder, &st), 0) << folder << " went with a forked child's exit";
}

namespace {

// This test program's path; "" when it cannot be read.
std::string this_program() {
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    return n > 0 ? std::string(exe, static_cast<size_t>(n)) : "";
}

// This test program as `player` may run it: for a player a child takes on, a
// copy in `dir`, a folder of the players' place the player may pass through
// to, made by this process before the child starts (the build tree may lie
// behind a folder closed to the player); for a player that is this process's
// user, the program itself. "" when there is none.
std::string program_for(const kt::Player& player, const std::string& dir) {
    const std::string self = this_program();
    if (!player.switched || self.empty()) return self;
    return kt::players_copy_of(self, dir);
}

// This test program (its copy `copy`, where given) started afresh
// with TEST_TMPDIR `base`, running TheRunsFolder.StaysWhenAForkedChildExits,
// once `before` has run in its process (its exit code there when not 0: 77
// where the row cannot be played): the program's exit code, and what it said
// in `said`.
int program_in(const std::string& base, const std::function<int()>& before, std::string* said,
               const std::string& copy = "") {
    const std::string exe = copy.empty() ? this_program() : copy;
    if (exe.empty()) return -1;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return -1;
    std::fflush(nullptr);
    const pid_t program = kt::start_child();
    if (program == 0) {
        close(out[0]);
        if (const int code = before(); code != 0) _exit(code);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0 || dup2(null, 1) != 1 || dup2(out[1], 2) != 2 || setenv("TEST_TMPDIR", base.c_str(), 1) != 0)
            _exit(126);
        for (const char* v : {"GTEST_OUTPUT", "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_FILTER"}) unsetenv(v);
        execl(exe.c_str(), exe.c_str(), "--gtest_filter=TheRunsFolder.StaysWhenAForkedChildExits",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    if (program < 0) {
        close(out[0]);
        return -1;
    }
    const kt::Heard heard = kt::read_within(out[0], false);
    close(out[0]);
    *said += heard.text;
    if (!heard.given_up.empty()) {
        // Ended, and said: its output was not followed to its end.
        kill(program, SIGKILL);  // not yet waited for
        kt::wait_exit_code(program);
        *said += "\n(program_in: the program's output was given up and the program ended: " + heard.given_up + ")";
        return -1;
    }
    return kt::wait_exit_code(program);
}

}  // namespace

// A program that can make no run folder in its base (read-only) says why and
// fails, rather than go on in a folder it shares with other runs. As root,
// whom no mode stops, the base is a read-only mount in a mount namespace of
// the program's own.
TEST(TheRunsFolder, AProgramThatCannotMakeOneSaysWhyAndFails) {
    const bool root = geteuid() == 0;
    std::string why;
    // As root, a TEST_TMPDIR others may pass through to: another is passed over.
    kt::ScratchDir tree(root ? kt::players_base(true, &why) : kt::guarded_base(&why));
    ASSERT_FALSE(tree.path().empty()) << why;
    ASSERT_EQ(chmod(tree.path().c_str(), 0755), 0);
    const std::string base = tree.file("read-only");
    ASSERT_EQ(mkdir(base.c_str(), root ? 0755 : 0555), 0);
    ASSERT_EQ(chmod(base.c_str(), root ? 0755 : 0555), 0);
    std::string text;
    const int code = program_in(
        base,
        [&] {
            const bool read_only =
                !root || (unshare(CLONE_NEWNS) == 0 && mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) == 0 &&
                          mount(base.c_str(), base.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                          mount("none", base.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0);
            return read_only ? 0 : 77;
        },
        &text);
    if (root && code == 77)
        GTEST_SKIP() << "no read-only mount of the test's own can be had here (root, whom modes do not stop)";
    EXPECT_TRUE(code > 0 && code < 126) << "exit " << code << ":\n" << text;
    EXPECT_NE(text.find("the tests cannot run: no run folder can be made in " + base), std::string::npos) << text;
}

namespace {

// Who owns a folder of the table below.
enum class Owner { runner, root, other };

// What the player judged of a base: the one rule, the guarded base (TMPDIR)
// and the default base (TEST_TMPDIR), each "taken" or "refused: why".
std::string judged_as_player(const kt::Player& player, const std::string& base) {
    return kt::as_player(player, "", [&] {
               std::string why, said, no;
               const bool kept = kt::kept_from_others(base, &why);
               setenv("TMPDIR", base.c_str(), 1);
               setenv("TEST_TMPDIR", base.c_str(), 1);
               char real[PATH_MAX];
               const bool guarded = realpath(base.c_str(), real) && kt::guarded_base(&no) == real;
               bool handed = false;
               const bool by_default = kt::default_run_base(&handed, &said) == base && handed;
               return std::string(kept ? "kept" : "refused") + (guarded ? " guarded" : " unguarded") +
                      (by_default ? " default" : " no-default") + "|" + why + "|" + said;
           })
        .out;
}

// This test program (`program`, as program_for gives it) started as the
// player with TEST_TMPDIR `base`: its exit code and what it said.
int program_as_player(const kt::Player& player, const std::string& program, const std::string& base,
                      std::string* said) {
    return program_in(base, [&] { return kt::become_player(player, "") ? 0 : 126; }, said, program);
}

}  // namespace

// One rule for a folder no one else may change, wherever a folder is judged
// (the rule itself, the guarded base from TMPDIR, the default base from
// TEST_TMPDIR): every folder from / down is root's or the runner's, and one
// others may write to is sticky. A base of the runner's below each folder of
// the table, judged by root and by the ordinary player: below another user's
// folder, or one its group or others may change that is not sticky, it is
// refused and the folder named; below a sticky folder of root's (as /tmp is)
// it is taken. A test program handed a refused TEST_TMPDIR says why, fails,
// and makes nothing below it.
TEST(TheRunsFolder, NoOneElseMayChangeAFolderAboveItsBase) {
    kt::OtherUser other;
    std::string why;
    const bool root = kt::other_user(&other, &why);
    const std::string place = kt::players_base(true, &why);
    if (place.empty()) GTEST_SKIP() << why;
    kt::ScratchDir tree(place);
    ASSERT_EQ(chmod(tree.path().c_str(), 0755), 0);
    struct Case {
        const char* name;
        Owner owner;  // of the folder above
        mode_t mode;
        const char* said;  // "" when taken
    };
    const Case cases[] = {
        {"a 0755 folder of another user above", Owner::other, 0755, "is another user's"},
        {"a sticky folder of root's open to all above, as /tmp", Owner::root, 01777, ""},
        {"0775 of the runner's, in a group of others too, above", Owner::runner, 0775, "may be changed by its group or by others"},
        {"0757 of the runner's above", Owner::runner, 0757, "may be changed by its group or by others"},
        {"01777 of another user's above", Owner::other, 01777, "is another user's"},
    };
    for (kt::PlayerKind kind : {kt::PlayerKind::Root, kt::PlayerKind::User}) {
        kt::Player player;
        if (!kt::player_for(kind, &player, &why)) {
            std::printf("%s not played: %s\n", kt::player_name(kind), why.c_str());
            continue;
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kt::player_name(kind)) + ", " + c.name);
            if (c.owner != Owner::runner && !root) {
                std::printf("%s, %s: not played (%s)\n", kt::player_name(kind), c.name, why.c_str());
                continue;
            }
            kt::ScratchDir dir(tree.path());
            ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
            const std::string above = dir.file("above"), base = above + "/base";
            ASSERT_EQ(mkdir(above.c_str(), 0700), 0);
            ASSERT_EQ(mkdir(base.c_str(), 0755), 0);
            // A folder its group may write to is in a group others are in:
            // the player's second group, no group of the player's own.
            const gid_t group = c.mode & S_IWGRP ? player.second_gid : player.gid;
            if ((c.mode & S_IWGRP) && group == static_cast<gid_t>(-1)) {
                std::printf("%s, %s: not played (the player has no second group)\n", kt::player_name(kind), c.name);
                continue;
            }
            if (root) {
                ASSERT_EQ(chown(base.c_str(), player.uid, player.gid), 0);
                const uid_t owner = c.owner == Owner::other ? other.uid : c.owner == Owner::root ? 0 : player.uid;
                ASSERT_EQ(chown(above.c_str(), owner, c.owner == Owner::other ? other.gid : group), 0);
            } else if (c.mode & S_IWGRP) {
                ASSERT_EQ(chown(above.c_str(), static_cast<uid_t>(-1), group), 0) << std::strerror(errno);
            }
            ASSERT_EQ(chmod(above.c_str(), c.mode), 0);
            const std::string got = judged_as_player(player, base);
            std::printf("%s, %s: %s\n", kt::player_name(kind), c.name, got.c_str());
            if (!*c.said) {
                EXPECT_EQ(got.substr(0, got.find('|')), "kept guarded default") << got;
            } else {
                EXPECT_EQ(got.substr(0, got.find('|')), "refused unguarded no-default") << got;
                EXPECT_NE(got.find(above + " " + c.said), std::string::npos) << got;
                EXPECT_NE(got.find("TEST_TMPDIR " + base + " is not taken: " + above + " " + c.said),
                          std::string::npos)
                    << got;
            }
            if (c.owner == Owner::other && c.mode == 0755) {
                const std::string program = program_for(player, tree.path());
                ASSERT_NE(program, "") << "no copy of the test program in " << tree.path() << " for the player";
                std::string said;
                const int code = program_as_player(player, program, base, &said);
                EXPECT_EQ(code, 1) << said;
                EXPECT_NE(said.find("the tests cannot run: TEST_TMPDIR " + base + " is not taken"), std::string::npos)
                    << said;
                EXPECT_TRUE(names_below(base).empty()) << "the program made " << names_below(base) << " in " << base;
            }
            chmod(above.c_str(), 0700);
        }
    }
}

// A test program that can start no guard (no process of the user's may be
// forked) would leave its folders and programs if killed: it says so and
// fails before it makes anything. As root, whom the limit does not stop, it
// runs as the ordinary player.
TEST(TheRunsFolder, AProgramWithNoGuardSaysWhyAndFails) {
    kt::Player player;
    std::string why;
    ASSERT_TRUE(kt::player_for(kt::PlayerKind::User, &player, &why)) << why;
    const std::string place = kt::players_base(player.switched, &why);
    if (place.empty()) GTEST_SKIP() << why;
    kt::ScratchDir tree(place);
    ASSERT_EQ(chmod(tree.path().c_str(), 0755), 0);
    const std::string base = tree.file("base");
    ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
    if (player.switched) {
        ASSERT_EQ(chown(base.c_str(), player.uid, player.gid), 0);
    }
    const std::string program = program_for(player, tree.path());
    ASSERT_NE(program, "") << "no copy of the test program in " << tree.path() << " for the player";
    std::string text;
    const int code = program_in(
        base,
        [&] {
            const rlimit none = {0, 0};
            return kt::become_player(player, "") && setrlimit(RLIMIT_NPROC, &none) == 0 ? 0 : 126;
        },
        &text, program);
    EXPECT_NE(code, 0) << text;
    EXPECT_NE(code, 126) << "the program could not be started as the player";
    EXPECT_NE(text.find("the tests cannot run: no guard could be started"), std::string::npos) << text;
    EXPECT_EQ(names_below(base), "") << "the program without a guard made these in " << base;
}

// Whether a process runs is the kernel's word and /proc's: a zombie (ended,
// not yet waited for) is gone; one the kernel knows that /proc does not show
// (a /proc that hides other users' processes, looked at by the ordinary
// player) cannot be judged, and is never taken for gone.
TEST(ProcessState, AZombieIsGoneAndOneProcDoesNotShowIsNeverGone) {
    {
        SCOPED_TRACE("a zombie");
        std::fflush(nullptr);
        const pid_t child = kt::start_child();
        ASSERT_GE(child, 0);
        if (child == 0) _exit(0);
        // Its end seen without waiting for it: /proc shows it as a zombie.
        kt::ProcessStat st;
        int look = 0;
        for (; look < 18000; ++look) {
            kt::process_state(child, &st);
            if (st.state == 'Z') break;
            usleep(10000);
        }
        EXPECT_EQ(st.state, 'Z') << "the child never showed as a zombie";
        EXPECT_EQ(kt::process_state(child), kt::ProcessState::gone);
        EXPECT_FALSE(kt::process_runs(child));
        EXPECT_EQ(kill(child, 0), 0) << "the kernel no longer knows the zombie: the row shows nothing";
        waitpid(child, nullptr, 0);
    }
    kt::Player player;
    std::string why;
    if (geteuid() != 0 || !kt::player_for(kt::PlayerKind::User, &player, &why))
        GTEST_SKIP() << "a /proc that hides other users' processes needs root to mount";
    SCOPED_TRACE("a process /proc does not show");
    const pid_t self = getpid();
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    std::fflush(nullptr);
    const pid_t child = kt::start_child();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(out[0]);
        char said = '?';
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, "hidepid=2") != 0)
            said = 'n';
        else if (!kt::become_player(player, ""))
            said = 'p';
        else {
            const kt::ProcessState s = kt::process_state(self);
            said = s == kt::ProcessState::unknown ? 'u' : s == kt::ProcessState::gone ? 'g' : 'r';
            if (s == kt::ProcessState::unknown && !kt::process_runs(self)) said = 'x';
        }
        _exit(write(out[1], &said, 1) == 1 ? 0 : 1);
    }
    close(out[1]);
    char said = 0;
    ASSERT_EQ(read(out[0], &said, 1), 1);
    close(out[0]);
    kt::wait_exit_code(child);
    if (said == 'n') GTEST_SKIP() << "no /proc of the row's own that hides other users' processes can be mounted here";
    EXPECT_EQ(said, 'u') << "root's test process, hidden by /proc from the player, was judged "
                         << (said == 'g' ? "gone" : said == 'r' ? "running" : said == 'x' ? "unknown but gone" : "?");
}

// Root's tests play other users in their run folder: as root, a TEST_TMPDIR
// that others may not pass through to is passed over for the next base, and
// that is said; an ordinary user takes it, saying nothing.
TEST(TheRunsFolder, RootPassesOverATestTmpdirClosedToOthersAndSaysSo) {
    std::string why;
    kt::ScratchDir tree(kt::guarded_base(&why));
    ASSERT_FALSE(tree.path().empty()) << why;
    ASSERT_EQ(chmod(tree.path().c_str(), 0755), 0);
    const std::string closed = tree.file("closed"), next = tree.file("next");
    ASSERT_EQ(mkdir(closed.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(next.c_str(), 0755), 0);
    const std::string got = kt::as_player(kt::Player{kt::PlayerKind::Root, geteuid(), getegid()}, "", [&] {
                                setenv("TEST_TMPDIR", closed.c_str(), 1);
                                setenv("TMPDIR", next.c_str(), 1);
                                bool handed = true;
                                std::string said;
                                const std::string base = kt::default_run_base(&handed, &said);
                                return base + "|" + (handed ? "handed" : "not handed") + "|" + said;
                            }).out;
    if (geteuid() == 0) {
        EXPECT_EQ(got.substr(0, got.find('|')), next) << got;
        EXPECT_NE(got.find("|not handed|TEST_TMPDIR " + closed + " is passed over (" + closed +
                           " may not be passed through by other users"),
                  std::string::npos)
            << got;
        EXPECT_NE(got.find("the run's folder goes to " + next), std::string::npos) << got;
    } else {
        EXPECT_EQ(got, closed + "|handed|") << got;
    }
}

// A players' place may cover, or be made in, only a folder of root's that no
// one else may change and every user may pass through: not another user's
// (test-as-user's cover of the player's home asks the same), not one open to
// all, not a link, not one closed to others.
TEST(PlayersPlace, FitsOnlyAFolderOfRootsNoOneElseChanges) {
    std::string why;
    const std::string place = kt::players_base(true, &why);
    if (place.empty()) GTEST_SKIP() << why;
    kt::ScratchDir tree(place);
    ASSERT_EQ(chmod(tree.path().c_str(), 0755), 0);
    kt::OtherUser other;
    const bool root = kt::other_user(&other, &why);
    if (!root) GTEST_SKIP() << "a folder of root's needs a run as root: " << why;
    struct Case {
        const char* name;
        uid_t owner;
        mode_t mode;
        bool link;
        bool fits;
    };
    const Case cases[] = {
        {"root's, 0755", 0, 0755, false, true},
        {"another user's, 0755", other.uid, 0755, false, false},
        {"root's, sticky and open to all", 0, 01777, false, false},
        {"root's, closed to others", 0, 0700, false, false},
        {"a link to one of root's", 0, 0755, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kt::ScratchDir dir(tree.path());
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        const std::string folder = dir.file("folder"), link = dir.file("link");
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chown(folder.c_str(), c.owner, 0), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        ASSERT_EQ(symlink(folder.c_str(), link.c_str()), 0);
        std::string no;
        EXPECT_EQ(kt::fits_players_place(c.link ? link : folder, &no), c.fits) << no;
        if (!c.fits) {
            EXPECT_FALSE(no.empty());
        }
    }
}

namespace {

int bound_at(const std::string& path) {
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return s;
    if (s >= 0) close(s);
    return -1;
}

// In a child of the test's: a /tmp of this process's own, with the X
// servers' socket folder in it, a tmpfs in a mount namespace of its own (in
// a user namespace of its own too where this user may not make one alone),
// which goes with the process however it ends. False when none can be had.
bool own_tmp() {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    const auto put = [](const char* file, const std::string& text) {
        const int fd = open(file, O_WRONLY | O_CLOEXEC);
        const bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) close(fd);
        return ok;
    };
    if (unshare(CLONE_NEWNS) != 0 &&
        (uid == 0 || unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !put("/proc/self/setgroups", "deny") ||
         !put("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
         !put("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")))
        return false;
    return mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("kestrova-sweep", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") == 0 &&
           mkdir("/tmp/.X11-unix", 01777) == 0 && chmod("/tmp/.X11-unix", 01777) == 0;
}

// The sweep's row, in this process: what went otherwise than it should, ""
// when nothing did. `other` plays another user (a run as root) when given.
std::string swept(const kt::OtherUser* other) {
    int n = 9500 + getpid() % 400;
    while (access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) == 0 ||
           access(("/tmp/.X11-unix/X" + std::to_string(n + 1)).c_str(), F_OK) == 0 ||
           access(("/tmp/.X11-unix/X" + std::to_string(n + 2)).c_str(), F_OK) == 0 ||
           access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0 ||
           access(("/tmp/.X" + std::to_string(n + 1) + "-lock").c_str(), F_OK) == 0 ||
           access(("/tmp/.X" + std::to_string(n + 2) + "-lock").c_str(), F_OK) == 0)
        n += 3;
    const std::string own = "/tmp/.X11-unix/X" + std::to_string(n), busy = "/tmp/.X11-unix/X" + std::to_string(n + 1),
                      theirs = "/tmp/.X11-unix/X" + std::to_string(n + 2);
    const int dead = bound_at(own);
    if (dead < 0) return "no socket could be bound at " + own;
    close(dead);
    const int listening = bound_at(busy);
    if (listening < 0 || listen(listening, 0) != 0) return "no listener at " + busy;
    // Its queue filled: a connect that does not wait is then refused with
    // EAGAIN.
    std::vector<int> queued;
    std::string wrong;
    for (int i = 0; i < 64; ++i) {
        const int c = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, busy.c_str(), busy.size() + 1);
        const bool in = connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        const int err = errno;
        if (in) {
            queued.push_back(c);
            continue;
        }
        close(c);
        if (err != EAGAIN) wrong += std::string("a connect to the full queue said ") + std::strerror(err) + "; ";
        break;
    }
    if (queued.empty()) wrong += "no connect was queued; ";
    if (other && !kt::as_user(*other, [&] {
            const int s = bound_at(theirs);
            return s >= 0 && close(s) == 0;
        }))
        wrong += "the other user bound no socket at " + theirs + "; ";
    kt::remove_dead_x_sockets();
    if (access(own.c_str(), F_OK) == 0) wrong += own + ", this user's and dead, stayed; ";
    if (access(busy.c_str(), F_OK) != 0) wrong += busy + ", listened on with a full queue, was removed; ";
    if (other && access(theirs.c_str(), F_OK) != 0) wrong += theirs + ", another user's, was removed; ";
    for (int c : queued) close(c);
    close(listening);
    unlink(own.c_str());
    unlink(busy.c_str());
    unlink(theirs.c_str());
    return wrong;
}

}  // namespace

// The sweep of dead display sockets removes this user's socket that no one
// listens on, and leaves a listener whose queue is full (a server that
// hangs) and, in a run as root, another user's dead socket. It runs in a
// child with a /tmp of its own, so that a kill of the row leaves none of
// them on the machine (another user's dead socket no sweep of this user's
// would take): where none can be had, in the machine's /tmp, under the X
// servers' start lock, and with no other user's socket.
TEST(KilledRun, TheSocketSweepTakesOnlyThisUsersDeadOnes) {
    kt::OtherUser other;
    std::string why;
    const bool root = kt::other_user(&other, &why);
    int said[2];
    ASSERT_EQ(pipe2(said, O_CLOEXEC), 0);
    std::fflush(nullptr);
    const pid_t child = kt::start_child();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(said[0]);
        std::string line;
        struct stat st;
        if (own_tmp()) {
            line = "own /tmp|" + swept(root ? &other : nullptr);
        } else if (stat("/tmp/.X11-unix", &st) != 0 || !S_ISDIR(st.st_mode)) {
            line = "skip|no /tmp of the row's own can be had, and no /tmp/.X11-unix here";
        } else {
            kt::XStartLock lock;  // a server starting meanwhile is not swept
            line = "the machine's /tmp|" + swept(nullptr);
        }
        for (char& c : line)
            if (c == '\n') c = ' ';
        line += "\n";
        _exit(write(said[1], line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 1);
    }
    close(said[1]);
    const kt::Heard heard = kt::read_within(said[0], true);
    close(said[0]);
    if (!heard.given_up.empty()) kill(child, SIGKILL);  // not yet waited for
    EXPECT_EQ(kt::wait_exit_code(child), 0);
    ASSERT_TRUE(heard.line) << "the row's child said no line: " << heard.given_up;
    const std::string where = heard.text.substr(0, heard.text.find('|')), wrong = heard.text.substr(where.size() + 1);
    if (where == "skip") GTEST_SKIP() << wrong;
    EXPECT_EQ(wrong, "") << "in " << where;
    std::printf("swept in %s\n", where.c_str());
    if (where != "own /tmp") std::printf("no other user's socket: no /tmp of the row's own\n");
    else if (!root) std::printf("not root: no other user's socket (%s)\n", why.c_str());
}

// A killed run's guard says a process of its group that still runs after the
// group's SIGKILL (here root's, which the ordinary player's guard may not
// end), whether /proc shows it to the guard or hides it (a process it cannot
// judge is never taken for gone).
TEST(TheGuard, SaysAGroupThatStillRunsAfterItsKill) {
    kt::Player player;
    std::string why;
    if (geteuid() != 0 || !kt::player_for(kt::PlayerKind::User, &player, &why))
        GTEST_SKIP() << "a process of the run's group that its guard may not end needs a run as root";
    struct Case {
        const char* name;
        bool hidden;  // by a /proc that hides other users' processes from the guard
    };
    const Case cases[] = {{"shown by /proc", false}, {"hidden by /proc", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int out[2], said[2];
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(said, O_CLOEXEC), 0);
        // The player's guard opens the run's standard error anew, by its
        // path: the pipe is the player's.
        ASSERT_EQ(fchown(out[1], player.uid, player.gid), 0) << std::strerror(errno);
        std::fflush(nullptr);
        const pid_t run = kt::start_child();
        ASSERT_GE(run, 0);
        if (run == 0) {
            close(out[0]);
            close(said[0]);
            if (c.hidden && (unshare(CLONE_NEWNS) != 0 || mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0 ||
                             mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, "hidepid=2") != 0))
                _exit(77);
            // Its standard error is the pipe the test reads, and its guard's.
            if (!kt::become_player(player, "") || dup2(out[1], 2) != 2) _exit(1);
            if (!own_guard()) _exit(1);  // a guard and a group of its own
            const std::string line = std::to_string(kt::run_guard()) + " " + std::to_string(kt::run_group()) + "\n";
            if (write(said[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
            for (;;) pause();
        }
        close(out[1]);
        close(said[1]);
        const std::string line = said_line(said[0]);
        close(said[0]);
        long guard = 0, group = 0;
        if (std::sscanf(line.c_str(), "%ld %ld", &guard, &group) != 2) {
            kill(run, SIGKILL);
            const int code = kt::wait_exit_code(run);
            close(out[0]);
            if (code == 77) GTEST_SKIP() << "no /proc of the row's own that hides other users' processes here";
            FAIL() << "the run said: " << line << " (exit " << code << ")";
        }
        // Root's process in the run's group: the player's guard cannot end it.
        int in[2];
        ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
        const pid_t stayer = kt::start_child();
        ASSERT_GE(stayer, 0);
        if (stayer == 0) {
            close(in[0]);
            // Put in the run's group once both sides of its start have put it
            // in the test's.
            if (write(in[1], "r", 1) != 1) _exit(1);
            for (;;) pause();
        }
        close(in[1]);
        char ready = 0;
        const bool in_group = read(in[0], &ready, 1) == 1 && setpgid(stayer, static_cast<pid_t>(group)) == 0;
        close(in[0]);
        const kt::HeldProcess held(static_cast<pid_t>(guard));  // it waits for the run
        kill(run, SIGKILL);
        waitpid(run, nullptr, 0);
        const bool ended = held.ends();
        kill(stayer, SIGKILL);
        waitpid(stayer, nullptr, 0);
        if (!ended) held.signal(SIGKILL);
        const std::string text = what_is_in(out[0]);
        close(out[0]);
        ASSERT_TRUE(in_group) << "root's process could not join the run's group " << group;
        EXPECT_TRUE(ended) << "the guard ran on";
        EXPECT_NE(text.find("processes of the run's group " + std::to_string(group) + " still ran after it was killed"),
                  std::string::npos)
            << "the guard said: " << text;
    }
}

// A guard whose program has ended with nothing of its group left but the
// holder ends at once: it gives that group no looks for a SIGTERM, nor waits
// for another process to take the killed holder's end. Counted, not timed:
// each of the guard's naps, as each of its waits (for the program's end, for
// the holder's), is one of its voluntary context switches, which the process
// the guard is handed to as an orphan reads as it takes the guard's end. A
// group that still runs would take 30 naps before its SIGKILL.
TEST(TheGuard, EndsAtOnceWhenItsGroupIsGone) {
    int said[2];
    ASSERT_EQ(pipe2(said, O_CLOEXEC), 0);
    std::fflush(nullptr);
    const pid_t reaper = kt::start_child();
    ASSERT_GE(reaper, 0);
    if (reaper == 0) {
        close(said[0]);
        const auto tell = [&](const std::string& what) {
            const std::string line = what + "\n";
            _exit(write(said[1], line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 1);
        };
        // The run's guard is orphaned once the process that forked it has
        // ended, before the run learns its id: it is handed to this process.
        if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) tell("no subreaper here");
        int ids[2];
        if (pipe2(ids, O_CLOEXEC) != 0) tell("no pipe");
        const pid_t run = fork();
        if (run == 0) {
            close(ids[0]);
            // A guard and a group of its own; the child that started them
            // waited for, the group holds the holder alone.
            if (!own_guard()) _exit(1);
            const std::string line = std::to_string(kt::run_guard()) + "\n";
            _exit(write(ids[1], line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 1);
        }
        close(ids[1]);
        const kt::Heard id = kt::read_within(ids[0], true);
        int status = 0;
        if (run < 0 || waitpid(run, &status, 0) != run || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            tell("the run failed: " + id.text + id.given_up);
        const pid_t guard = static_cast<pid_t>(std::atol(id.text.c_str()));
        if (guard <= 0) tell("the run had no guard: " + id.text);
        // The guard ends by itself: looked at for minutes.
        rusage use = {};
        pid_t got = 0;
        for (int look = 0; look < 18000 && (got = wait4(guard, &status, WNOHANG, &use)) == 0; ++look) usleep(10000);
        if (got == 0) {
            kill(guard, SIGKILL);  // a child of this process, not yet waited for
            wait4(guard, &status, 0, &use);
            tell("the guard ran on for minutes after its program");
        }
        if (got != guard) tell("the guard was not handed to the subreaper: " + std::string(std::strerror(errno)));
        tell("switches " + std::to_string(use.ru_nvcsw));
    }
    close(said[1]);
    const kt::Heard heard = kt::read_within(said[0], true);
    close(said[0]);
    if (!heard.given_up.empty()) kill(reaper, SIGKILL);  // not yet waited for
    EXPECT_EQ(kt::wait_exit_code(reaper), 0);
    ASSERT_EQ(heard.text.rfind("switches ", 0), 0u) << heard.text << heard.given_up;
    const long switches = std::atol(heard.text.c_str() + 9);
    std::printf("the guard's voluntary context switches: %ld\n", switches);
    EXPECT_LT(switches, 15) << "the guard napped after its group was gone";
}

// A run killed while it held the X servers' start lock, with no X server
// started, has its guard take the lock, sweep, and remove the lock's file.
TEST(TheGuard, TakesAndRemovesTheStartLockAKilledRunHeld) {
    std::string why;
    kt::ScratchDir tree(kt::guarded_base(&why));
    ASSERT_FALSE(tree.path().empty()) << why;
    // A lock of the row's own: the tests' shared one may be taken meanwhile
    // by other test programs, its file made anew.
    const std::string lock = tree.file("start.lock");
    int said[2];
    ASSERT_EQ(pipe2(said, O_CLOEXEC), 0);
    std::fflush(nullptr);
    const pid_t run = kt::start_child();
    ASSERT_GE(run, 0);
    if (run == 0) {
        close(said[0]);
        if (!own_guard()) _exit(1);  // a guard and a group of its own
        if (!kt::guard_x_start_lock(lock, 60, true) || kt::take_x_start_lock(lock.c_str(), 60) < 0) _exit(1);
        const std::string line = std::to_string(kt::run_guard()) + "\n";
        if (write(said[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
        for (;;) pause();
    }
    close(said[1]);
    const std::string line = said_line(said[0]);
    close(said[0]);
    const long guard = std::atol(line.c_str());
    const kt::HeldProcess held(static_cast<pid_t>(guard));  // it waits for the run
    kill(run, SIGKILL);
    waitpid(run, nullptr, 0);
    ASSERT_GT(guard, 0) << "the run said: " << line;
    if (!held.ends()) {
        held.signal(SIGKILL);
        ADD_FAILURE() << "the guard ran on";
    }
    struct stat st;
    EXPECT_NE(lstat(lock.c_str(), &st), 0) << lock << ", held by the killed run, was left";
}

// A scratch folder whose tree cannot all be removed (deeper than the removal
// goes) fails the test that made it, naming it.
TEST(ScratchDirEnd, ATreeLeftBehindFailsItsTest) {
    std::string path, deep;
    EXPECT_NONFATAL_FAILURE(
        {
            kt::ScratchDir dir;
            path = dir.path();
            deep = path;
            for (int i = 0; i < 60; ++i) {
                deep += "/d";
                if (mkdir(deep.c_str(), 0700) != 0) break;
            }
        },
        "cannot remove");
    // What was left, removed from deep enough down.
    struct stat st;
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << "the row left no tree: it shows nothing";
    std::string part = path;
    for (int i = 0; i < 30; ++i) part += "/d";
    kt::remove_folder_tree(part.c_str());
    kt::remove_folder_tree(path.c_str());
    EXPECT_NE(lstat(path.c_str(), &st), 0) << path << " is left";
}

// The X servers' start lock at its edges: its file goes as it is let go; what
// stands at its name instead of a file of this user's (a FIFO, a folder, a
// link, another user's file) is said as what it is, never waited on; a wait
// said to have lasted N seconds lasted them; and a wait set to no number is
// said, not taken for the five minutes.
TEST(TheXStartLock, ItsFileGoesAndWhatStandsInItsWayIsSaid) {
    std::string why;
    kt::ScratchDir tree(kt::guarded_base(&why));
    ASSERT_FALSE(tree.path().empty()) << why;
    const std::string lock = tree.file("start.lock");
    {
        SCOPED_TRACE("let go");
        const int fd = kt::take_x_start_lock(lock.c_str(), 1);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        struct stat st;
        ASSERT_EQ(lstat(lock.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        kt::drop_x_start_lock(lock.c_str(), fd);
        EXPECT_NE(lstat(lock.c_str(), &st), 0) << lock << " stayed once let go";
    }
    {
        SCOPED_TRACE("held for longer than the wait");
        const int held = kt::take_x_start_lock(lock.c_str(), 1);
        ASSERT_GE(held, 0);
        std::fflush(nullptr);
        int out[2];
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        // Taken by another process, as another test program would.
        const pid_t taker = kt::start_child();
        ASSERT_GE(taker, 0);
        if (taker == 0) {
            // Begun late in a second of the clock, so that a wait counted in
            // whole seconds of the clock would end a moment later.
            timespec start = {}, end = {};
            for (int look = 0; look < 100000; ++look) {
                clock_gettime(CLOCK_MONOTONIC, &start);
                if (start.tv_nsec >= 900000000L) break;
                timespec nap = {0, 1000000};
                nanosleep(&nap, nullptr);
            }
            const int fd = kt::take_x_start_lock(lock.c_str(), 1);
            const int err = errno;
            clock_gettime(CLOCK_MONOTONIC, &end);
            const long long ns = (end.tv_sec - start.tv_sec) * 1000000000LL + (end.tv_nsec - start.tv_nsec);
            const std::string line = std::to_string(fd) + " " + std::to_string(err) + " " + std::to_string(ns) + "\n";
            _exit(write(out[1], line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 1);
        }
        close(out[1]);
        const std::string line = line_within(out[0], 120);
        close(out[0]);
        if (line.empty()) kill(taker, SIGKILL);
        kt::wait_exit_code(taker);
        kt::drop_x_start_lock(lock.c_str(), held);
        ASSERT_FALSE(line.empty()) << "the taker's wait of 1 s did not end in two minutes: it is not bounded";
        long fd = 0, err = 0;
        long long ns = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%ld %ld %lld", &fd, &err, &ns), 3) << line;
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(err, ETIMEDOUT) << std::strerror(static_cast<int>(err));
        EXPECT_GE(ns, 1000000000LL) << "\"in 1 s\" said after " << ns << " ns";
    }
    kt::OtherUser other;
    const bool root = kt::other_user(&other, &why);
    struct Case {
        const char* name;
        std::function<bool()> make;
        int err;
        const char* said;
    };
    const Case cases[] = {
        {"a FIFO", [&] { return mkfifo(lock.c_str(), 0600) == 0; }, EINVAL, ": a FIFO stands at its name"},
        {"a folder", [&] { return mkdir(lock.c_str(), 0700) == 0; }, EISDIR, ": a folder stands at its name"},
        {"a link", [&] { return symlink("elsewhere", lock.c_str()) == 0; }, ELOOP, ": a link stands at its name"},
        {"another user's file",
         [&] {
             return close(open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)) == 0 &&
                    chown(lock.c_str(), other.uid, other.gid) == 0;
         },
         EPERM, ": a file of user id "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.err == EPERM && !root) {
            std::printf("%s not played: %s\n", c.name, why.c_str());
            continue;
        }
        ASSERT_TRUE(c.make()) << std::strerror(errno);
        const int fd = kt::take_x_start_lock(lock.c_str(), 1);
        const int err = errno;
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(err, c.err) << std::strerror(err);
        const std::string said = kt::x_start_lock_refusal(lock, err, 1);
        EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
        EXPECT_EQ(said.find("Operation not permitted"), std::string::npos) << said;
        if (fd >= 0) close(fd);
        if (unlink(lock.c_str()) != 0) rmdir(lock.c_str());
    }
    {
        SCOPED_TRACE("a wait of no number");
        StartWait wait("abc");
        std::string no;
        EXPECT_EQ(kt::x_start_wait(&no), -1);
        EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(kt::XStartLock().held()),
                                "KESTROVA_TEST_X_START_WAIT=abc is no whole number of seconds");
    }
}
