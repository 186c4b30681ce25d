// What a test run leaves behind when it is killed: its scratch folders and
// players' place, named for the process that made them, go with the next run
// (in the build tree's scratch folder too, at the run's first scratch folder);
// every process it started, and an X server's socket, end with the test's
// process, and a process a player's child started that waits on a FIFO for
// ever is ended at once.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/support/other_user.h"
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
// killed run does; its id, waited for, and the folder's name.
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
        if (!before.count(name)) *made = name;
    return pid;
}

}  // namespace

// A folder whose name says a process made it that no longer runs (or whose id
// a later process has) is removed, whatever its modes; a running maker's, a
// name the tests do not make, what is no folder, and another user's stay.
TEST(DeadRuns, AKilledRunsFoldersGoAndNoOtherThing) {
    std::string why;
    const std::string base = kt::guarded_base(&why);
    ASSERT_FALSE(base.empty()) << why;
    kt::ScratchDir tree(base);
    const std::string own = tree.path().substr(tree.path().rfind('/') + 1);
    const std::string prefix = "kestrova-test-" + std::to_string(getpid()) + "-";
    ASSERT_EQ(own.rfind(prefix, 0), 0u) << own << " is not named for the process that made it";
    // "PID-START" of this process, as its folders carry it.
    const std::string tag = own.substr(std::string("kestrova-test-").size(), own.size() - 21);

    std::string made;
    const pid_t dead = dead_maker(tree.path(), &made);
    ASSERT_GT(dead, 0) << "no scratch folder made by a child that ended";
    ASSERT_EQ(made.rfind("kestrova-test-" + std::to_string(dead) + "-", 0), 0u) << made;
    const std::string gone = std::to_string(dead) + "-1-";
    struct Plant {
        std::string name;
        bool stays;
        bool folder;
    };
    const Plant plants[] = {
        {made, false, true},
        {"kestrova-players-" + gone + "aB3xYz", false, true},
        // This process's id, with another start: a later process given the
        // id of a dead run's maker.
        {"kestrova-test-" + std::to_string(getpid()) + "-1-aB3xYz", false, true},
        // A start of more than six figures: a machine up for more than about
        // three hours.
        {"kestrova-test-" + std::to_string(dead) + "-123456789-aB3xYz", false, true},
        {"kestrova-players-" + tag + "-aB3xYz", true, true},
        {"kestrova-test-" + gone + "aB3xYz7", true, true},
        {"kestrova-test-" + gone + "aB3x", true, true},
        {"kestrova-test-" + gone + "aB-xYz", true, true},
        {"kestrova-test-aB3xYz", true, true},
        {"kestrova-fuzz-" + gone + "aB3xYz", true, true},
        {"kestrova-test-" + std::to_string(dead) + "--aB3xYz", true, true},
        {"kestrova-test-" + gone.substr(0, gone.size() - 1) + "x-aB3xYz", true, true},
        {"kestrova-test-" + gone + "file00", true, false},
    };
    for (const Plant& p : plants)
        if (p.name != made) {
            const std::string path = tree.file(p.name);
            ASSERT_EQ(p.folder ? mkdir(path.c_str(), 0700) : close(creat(path.c_str(), 0600)), 0) << p.name;
        }
    // A link by a dead run's name to a folder: neither it nor what it leads
    // to goes.
    const std::string link = "kestrova-test-" + gone + "linked";
    ASSERT_EQ(mkdir(tree.file("target").c_str(), 0700), 0);
    ASSERT_EQ(symlink("target", tree.file(link).c_str()), 0);
    std::set<std::string> want = {"target", link};
    for (const Plant& p : plants)
        if (p.stays) want.insert(p.name);
    // Another user's, by a dead run's name: only that user's runs remove it.
    if (geteuid() == 0) {
        kt::Player other;
        ASSERT_TRUE(kt::player_for(kt::PlayerKind::User, &other, &why)) << why;
        const std::string theirs = "kestrova-test-" + gone + "theirs";
        ASSERT_EQ(mkdir(tree.file(theirs).c_str(), 0700), 0);
        ASSERT_EQ(chown(tree.file(theirs).c_str(), other.uid, other.gid), 0);
        want.insert(theirs);
    }

    kt::remove_dead_runs(tree.path());
    EXPECT_EQ(names_in(tree.path()), want);
    EXPECT_EQ(names_in(tree.file("target")), std::set<std::string>{});
}

// The test programs lie in the build tree's tests folder, whose scratch folder
// a run makes its folders in where no other place is guarded: a killed run's
// folder there goes when the next run (this program started afresh, running
// this test only) makes its first scratch folder, wherever that is.
TEST(DeadRuns, ARunsFirstScratchFolderSweepsTheBuildTrees) {
    const char* const kFresh = "KESTROVA_TEST_FRESH_RUN=1";
    if (const char* fresh = getenv("KESTROVA_TEST_FRESH_RUN"); fresh && *fresh) {
        kt::ScratchDir first;
        EXPECT_FALSE(first.path().empty());
        return;
    }
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0) << "this program's path cannot be read";
    const std::string program(exe, static_cast<size_t>(n));
    const std::string scratch = program.substr(0, program.rfind('/')) + "/scratch";
    if (mkdir(scratch.c_str(), 0755) != 0 && errno != EEXIST) GTEST_SKIP() << "no folder " << scratch << " can be made";
    if (access(scratch.c_str(), W_OK | X_OK) != 0) GTEST_SKIP() << scratch << " is not this user's to add to";
    std::string made;
    ASSERT_GT(dead_maker(scratch, &made), 0) << "no scratch folder made by a child that ended";
    ASSERT_FALSE(made.empty());
    const std::string left = scratch + "/" + made;

    const pid_t run = kt::start_test_program("DeadRuns.ARunsFirstScratchFolderSweepsTheBuildTrees", {kFresh});
    ASSERT_GE(run, 0);
    EXPECT_EQ(kt::wait_exit_code(run), 0) << "the fresh run failed";
    struct stat st;
    if (lstat(left.c_str(), &st) == 0) {
        ADD_FAILURE() << "a killed run's folder stayed in the build tree's scratch folder: " << left;
        std::error_code ec;
        for (auto& entry : std::filesystem::recursive_directory_iterator(left, ec))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(left, ec);
    }
}

// A process the player's child started that waits on a FIFO for ever (in its
// open, no writer ever coming; in a read, the only writer itself) is found
// below the child and ended, at once in looks, with the child; the outcome
// names it. It says its id before it opens the FIFO: the child may be ended
// as soon as it waits there.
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
                const std::string id = std::to_string(getpid());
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
        FILE* f = std::fopen(said.c_str(), "re");
        ASSERT_TRUE(f && std::fscanf(f, "%d", &grandchild) == 1 && grandchild > 0) << "no grandchild started";
        std::fclose(f);
        EXPECT_FALSE(r.ended);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.stuck.rfind("waited on a FIFO: ", 0), 0u) << r.stuck;
        EXPECT_NE(r.stuck.find("(process " + std::to_string(grandchild) + ")"), std::string::npos) << r.stuck;
        if (!kt::process_ends(grandchild)) {
            kill(grandchild, SIGKILL);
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
            const int id = child;
            char ch;
            if (write(ends[1], &id, sizeof id) != sizeof id || read(ready[0], &ch, 1) != 1) _exit(1);
            kill(getpid(), SIGKILL);
        }
        close(ends[1]);
        close(ready[1]);
        int child = 0;
        ASSERT_EQ(read(ends[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
        close(ends[0]);
        close(ready[0]);
        int status = 0;
        ASSERT_EQ(waitpid(run, &status, 0), run);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child did not take on the user";
        if (!kt::process_ends(child)) {
            kill(child, SIGKILL);
            ADD_FAILURE() << "the child " << child << " ran on after the test's process was killed";
        }
    }
}

namespace {

// Reads whitespace-separated numbers from `fd` until `n` have come or it ends.
std::vector<long> numbers_from(int fd, size_t n) {
    std::vector<long> got;
    std::string text;
    char buf[256];
    while (got.size() < n) {
        const ssize_t r = read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        text.append(buf, static_cast<size_t>(r));
        got.clear();
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = text.find_first_of(" \n", at);
            if (end == std::string::npos) break;
            if (end > at) got.push_back(std::stol(text.substr(at, end - at)));
            at = end + 1;
        }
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
            const std::vector<long> sleep_id = numbers_from(sleeper[0], 1);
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
        close(said[1]);
        close(folder_said[1]);
        const std::vector<long> ids = numbers_from(said[0], 7);
        close(said[0]);
        ASSERT_EQ(ids.size(), 7u) << "the run did not start its children";
        std::string folder;
        char part[256];
        // To its line's end: the run's children hold the pipe too.
        for (ssize_t n; folder.find('\n') == std::string::npos && (n = read(folder_said[0], part, sizeof part)) > 0;)
            folder.append(part, size_t(n));
        close(folder_said[0]);
        folder = folder.substr(0, folder.find('\n'));
        ASSERT_FALSE(folder.empty()) << "the run made no scratch folder";
        ASSERT_EQ(access(folder.c_str(), F_OK), 0) << folder;
        std::vector<long> started = {ids[0], ids[1], ids[2]};
        if (ids[4] > 0) started.push_back(ids[4]);
        // The run's guard, no child of the run's, in a session of its own. It
        // ends once its work is done.
        const pid_t guard = static_cast<pid_t>(ids[6]);
        ASSERT_GT(guard, 0) << "the run has no guard";
        kt::ProcessStat guard_stat;
        ASSERT_TRUE(kt::process_stat(guard, &guard_stat));
        EXPECT_NE(guard_stat.parent, run) << "the guard is the run's child, which a kill of its tree ends";
        EXPECT_NE(guard_stat.group, run) << "the guard is in the run's process group";
        started.push_back(guard);
        // Its X server, and the socket it listens on.
        std::string socket;
        if (have_x) {
            ASSERT_GE(ids[3], 0) << "the run's X server did not start";
            socket = "/tmp/.X11-unix/X" + std::to_string(ids[3]);
            const pid_t server = x_server_under(run);
            ASSERT_GT(server, 0);
            started.push_back(server);
        }
        ASSERT_EQ(kill(c.to_group ? -run : run, c.sig), 0);
        int status = 0;
        ASSERT_EQ(waitpid(run, &status, 0), run);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << status;
        // The run's guard sends SIGTERM, waits a few seconds' looks, then
        // SIGKILL and removes the sockets left: a minute's looks are ample on
        // a loaded machine.
        std::vector<long> running = started;
        for (int look = 0; look < 6000 && !running.empty(); ++look) {
            std::erase_if(running, [](long pid) { return !kt::process_runs(static_cast<pid_t>(pid)); });
            if (!running.empty()) usleep(10000);
        }
        for (long pid : running) {
            kill(static_cast<pid_t>(pid), SIGKILL);
            ADD_FAILURE() << "process " << pid << " ran on after the run was killed";
        }
        if (!running.empty()) return;  // the other cases would show the same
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
    if (!have_x) std::printf("no Xvfb here: the rows ran without an X server\n");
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
    const pid_t gone = kt::start_child();
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    FILE* lock = std::fopen(dead_lock.c_str(), "we");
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
}
