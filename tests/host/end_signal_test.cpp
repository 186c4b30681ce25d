// The children the game starts: the signals they begin with (the end signals
// at their defaults, SIGPIPE and SIGXFSZ too, none blocked, an end signal the
// runner ignored still ignored); the child that shows a box: a program of it
// that a signal ended ends it by the same signal before it tries another, the
// game's end signal is passed to it, and it and its program end with the game
// (kill -9 of the game alone, nothing else ended by the test); and a program
// the game starts itself: its descriptors, its exec's error, none once the run
// is asked to end, and its end with the game.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/end_signal.h"
#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/testing.h"

namespace {

// What the body of the box's child is told: where its program writes its id
// once it waits, and where a second program would leave its mark; and, for a
// program that is to dump its core when a signal ends it, the folder it runs
// in, where the core lands.
struct Programs {
    std::string ready;
    std::string second;
    std::string dumps_in;  // "": a program that leaves no core
};

void write_file(const std::string& path, const std::string& text) {
    const std::string part = path + ".part";
    const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const bool whole = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (whole) rename(part.c_str(), path.c_str());
}

// As a box's caller does: starts a program that waits until a signal ends
// it, waits for it, and takes its end for a failure, starting a second one.
// A program that is to dump its core is a small one of the system's (a core
// of this test program's copy would be large), whose core limit is raised.
int show_two_boxes(void* ctx) {
    const Programs* programs = static_cast<const Programs*>(ctx);
    const pid_t program = fork();
    if (program == 0) {
        if (!programs->dumps_in.empty()) {
            rlimit core = {};
            getrlimit(RLIMIT_CORE, &core);
            core.rlim_cur = core.rlim_max;
            if (chdir(programs->dumps_in.c_str()) != 0 || setrlimit(RLIMIT_CORE, &core) != 0) _exit(126);
            const char* script = "printf %s \"$$\" > \"$1.part\" && mv \"$1.part\" \"$1\" && exec sleep 100000";
            execl("/bin/sh", "sh", "-c", script, "sh", programs->ready.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        write_file(programs->ready, std::to_string(getpid()));
        for (;;) pause();
    }
    int status = 0;
    while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    write_file(programs->second, "a second box");
    return 1;
}

// The program's id once it waits; 0 when `child` ended first (when given),
// when `returned` says the call that starts it came back (when given), or
// after minutes of looks with none.
pid_t waiting_program(const std::string& ready, pid_t child, const std::atomic<bool>* returned = nullptr) {
    for (int look = 0; look < 18000; ++look) {
        const pid_t program = static_cast<pid_t>(std::atoi(kt::read_text(ready).c_str()));
        if (program > 0) return program;
        if (child > 0 && !kt::process_runs(child)) return 0;
        if (returned && *returned) return 0;
        usleep(10000);
    }
    return 0;
}

// A process's parent, 0 when it is gone.
pid_t parent_of(pid_t pid) {
    kt::ProcessStat stat;
    return kt::process_stat(pid, &stat) ? stat.parent : 0;
}

void note_only(int) {}

// The game as it runs: SIGINT and SIGTERM caught to be noted, SIGPIPE and
// SIGXFSZ ignored, SIGHUP caught or (under nohup) ignored, and a mask of its
// own on the thread that starts a child; put back as the test found them.
class GameSignals {
public:
    explicit GameSignals(bool nohup) {
        struct sigaction note = {}, ignore = {};
        note.sa_handler = note_only;
        ignore.sa_handler = SIG_IGN;
        for (int i = 0; i < kCount; ++i)
            sigaction(kSignals[i], kSignals[i] == SIGPIPE || kSignals[i] == SIGXFSZ || (nohup && kSignals[i] == SIGHUP)
                                       ? &ignore
                                       : &note,
                      &was_[i]);
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int signal : {SIGTERM, SIGINT, SIGUSR1}) sigaddset(&blocked, signal);
        pthread_sigmask(SIG_BLOCK, &blocked, &mask_);
    }
    ~GameSignals() {
        pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
        for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], &was_[i], nullptr);
    }

private:
    static constexpr int kCount = 5;
    static constexpr int kSignals[kCount] = {SIGHUP, SIGINT, SIGTERM, SIGPIPE, SIGXFSZ};
    struct sigaction was_[kCount] = {};
    sigset_t mask_;
};

// Whether a program's core lands in the folder it runs in: the kernel's
// pattern is a plain file name, and the limit on cores may be raised. Only
// then is a program let dump its core, which goes with the row's folder: a
// pattern that hands the core to a program of the machine's (a crash
// reporter) or to a folder of its own would keep a record outside the tests.
bool cores_land_in_the_folder() {
    std::string pattern = kt::read_text("/proc/sys/kernel/core_pattern");
    while (!pattern.empty() && pattern.back() == '\n') pattern.pop_back();
    rlimit core = {};
    return !pattern.empty() && pattern[0] != '|' && pattern.find('/') == std::string::npos &&
           getrlimit(RLIMIT_CORE, &core) == 0 && (core.rlim_max == RLIM_INFINITY || core.rlim_max >= (64u << 20));
}

// The files in `dir` but those a row's programs write by name.
std::vector<std::string> other_files(const std::string& dir) {
    std::vector<std::string> found;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != ".." && name.rfind("ready", 0) != 0 && name.rfind("second", 0) != 0)
                found.push_back(name);
        }
        closedir(d);
    }
    return found;
}

// {its program ended by SIGTERM, by SIGKILL, by a signal that dumps its core
// (SIGSEGV, SIGABRT: a dialog program that crashed), the game's SIGINT or
// SIGHUP noted while it waits}: the child ends by that signal, its program
// with it, and no second program starts. Each end comes at once: a program
// still there a minute's looks later is said and ended.
TEST(BoxChild, ASignalEndsTheChildAndItsProgramAndNothingFollows) {
    const struct {
        const char* what;
        int signal;
        bool to_game;  // noted by the game, as its handler does, else sent to the program
        bool dumps;    // the program dumps its core as it ends
    } rows[] = {
        {"SIGTERM to its program", SIGTERM, false, false},
        {"SIGKILL to its program", SIGKILL, false, false},
        {"SIGSEGV to its program, which dumps its core", SIGSEGV, false, true},
        {"SIGABRT to its program, which dumps its core", SIGABRT, false, true},
        {"SIGINT to the game", SIGINT, true, false},
        {"SIGHUP to the game", SIGHUP, true, false},
    };
    const bool cores_here = cores_land_in_the_folder();
    if (!cores_here) RecordProperty("core_dumps", "left out: cores do not land in the program's folder here");
    // The game's signals as it sets them: an end signal the runner left
    // ignored (nohup, a script's background job) would stay ignored in the
    // child and its program, as the game keeps it.
    const GameSignals game(false);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.dumps && !cores_here) continue;
        kt::ScratchDir dir;
        const Programs programs = {dir.file("ready"), dir.file("second"), row.dumps ? dir.path() : ""};
        pid_t program = 0;
        std::string left;
        std::atomic<bool> returned{false};
        std::thread sender([&] {
            program = waiting_program(programs.ready, 0, &returned);
            if (program <= 0) return;  // said below: no program waited
            // Held while it surely runs, waiting: once it has ended the child
            // waits for it, and its id may be another's.
            std::vector<kt::HeldProcess> held;
            held.emplace_back(program);
            if (row.to_game)
                end_signal_received = row.signal;
            else
                kill(program, row.signal);
            // A program left waiting would hold the test: ended, and said.
            if (kt::looks_until_gone(held) < 0) {
                left = kt::left_of(held);
                kt::end_left(held);
            }
        });
        const ChildRunEnd end = end_signals_child_run(show_two_boxes, const_cast<Programs*>(&programs));
        returned = true;
        sender.join();
        end_signal_received = 0;
        ASSERT_GT(program, 0) << "no program waited (the child ended by " << end.signal << ", exit code " << end.code
                              << ")";
        // The rows after it would meet the same: the test ends here.
        ASSERT_EQ(left, "") << "its program was left a minute's looks after the signal";
        EXPECT_TRUE(end.started);
        EXPECT_EQ(end.signal, row.signal) << "exit code " << end.code;
        EXPECT_TRUE(kt::process_ends(program)) << "its program is left";
        EXPECT_FALSE(kt::read_text(programs.second).size()) << "a second program was started";
        // The program's end was a core dump's, as the row means it to be.
        if (row.dumps) {
            EXPECT_FALSE(other_files(dir.path()).empty()) << "the program left no core";
        }
    }
}

// A run already asked to end starts no child.
TEST(BoxChild, NoChildOnceTheRunIsAskedToEnd) {
    kt::ScratchDir dir;
    const Programs programs = {dir.file("ready"), dir.file("second"), ""};
    end_signal_received = SIGTERM;
    const ChildRunEnd end = end_signals_child_run(show_two_boxes, const_cast<Programs*>(&programs));
    end_signal_received = 0;
    EXPECT_FALSE(end.started);
    EXPECT_EQ(end.signal, SIGTERM);
    EXPECT_EQ(kt::read_text(programs.ready), "");
}

// The game killed (kill -9) while its box waits, and nothing else: the child
// and its program end with it, each by its own death signal, and no second
// program starts. The test only reaps the game; it ends what is left only
// after it has looked.
TEST(BoxChild, TheChildAndItsProgramEndWithTheGame) {
    kt::ScratchDir dir;
    const Programs programs = {dir.file("ready"), dir.file("second"), ""};
    std::fflush(nullptr);
    const pid_t game = kt::start_child();
    ASSERT_GE(game, 0);
    if (game == 0) {
        end_signals_child_run(show_two_boxes, const_cast<Programs*>(&programs));
        _exit(0);
    }
    const pid_t program = waiting_program(programs.ready, game);
    const pid_t child = program > 0 ? parent_of(program) : 0;
    // Both held while they surely run (the child waits for its program, which
    // waits): once they have ended, their ids may be others'.
    std::vector<kt::HeldProcess> held;
    for (const pid_t p : {child, program})
        if (p > 0) held.emplace_back(p);
    kill(game, SIGKILL);
    int status = 0;
    while (waitpid(game, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_GT(program, 0) << "no program waited";
    ASSERT_GT(child, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    // Their ends come at once: a minute's looks at most.
    const int looks = kt::looks_until_gone(held);
    EXPECT_GE(looks, 0) << "left a minute's looks after the game: the box's child " << (held[0].ended() ? "no" : "yes")
                        << ", its program " << (held[1].ended() ? "no" : "yes") << ": " << kt::left_of(held);
    kt::end_left(held);
    EXPECT_EQ(kt::read_text(programs.second), "");
}

// One bit of a SigIgn/SigBlk/SigCgt line's mask.
bool has_signal(const std::string& status, const char* line, int signal) {
    const size_t at = status.find(std::string(line) + ":");
    if (at == std::string::npos) return true;
    const unsigned long long mask = std::strtoull(status.c_str() + at + std::strlen(line) + 1, nullptr, 16);
    return (mask >> (signal - 1)) & 1u;
}

struct StatusOut {
    std::string path;
};

// The box's child, where a program forked by it would begin: its status.
int report_status(void* ctx) {
    const std::string text = kt::read_text("/proc/self/status");
    write_file(static_cast<const StatusOut*>(ctx)->path, text);
    return 0;
}

// {a forked child (the box's), a program the game starts (a picker)}
// x {the runner left SIGHUP alone, it ignored it (nohup)}: every signal at
// its default and none blocked, but SIGHUP ignored under nohup.
TEST(ChildSignals, AChildBeginsWithTheSignalsAProgramExpects) {
    for (const bool spawned : {false, true}) {
        for (const bool nohup : {false, true}) {
            SCOPED_TRACE(std::string(spawned ? "a program" : "forked") + (nohup ? ", under nohup" : ""));
            kt::ScratchDir dir;
            StatusOut out = {dir.file("status")};
            {
                GameSignals game(nohup);
                if (spawned) {
                    const int to = open(out.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                    ASSERT_GE(to, 0);
                    const char* argv[] = {"/bin/cat", "/proc/self/status", nullptr};
                    ProgramStart start;
                    start.path = argv[0];
                    start.argv = const_cast<char**>(argv);
                    start.fds[1] = to;
                    const pid_t pid = end_signals_spawn(start);
                    close(to);
                    ASSERT_GT(pid, 0) << strerror(errno);
                    EXPECT_EQ(kt::wait_exit_code(pid), 0);
                } else {
                    const ChildRunEnd end = end_signals_child_run(report_status, &out);
                    EXPECT_EQ(end.code, 0);
                }
            }
            const std::string status = kt::read_text(out.path);
            ASSERT_NE(status.find("SigBlk:"), std::string::npos) << status;
            for (int signal : {SIGTERM, SIGINT, SIGUSR1}) EXPECT_FALSE(has_signal(status, "SigBlk", signal)) << status;
            for (int signal : {SIGTERM, SIGINT, SIGPIPE, SIGXFSZ}) {
                EXPECT_FALSE(has_signal(status, "SigIgn", signal)) << strsignal(signal) << "\n" << status;
                EXPECT_FALSE(has_signal(status, "SigCgt", signal)) << strsignal(signal) << "\n" << status;
            }
            EXPECT_EQ(has_signal(status, "SigIgn", SIGHUP), nohup) << status;
            EXPECT_FALSE(has_signal(status, "SigCgt", SIGHUP)) << status;
        }
    }
}

// The program's standard output and error after a start given `fds`, by a
// game whose own 1 and 2 are the files "one" and "two" in `dir`: what each
// holds, and the program's shell's descriptors. The game holds a descriptor
// it left open across an exec, as a library may.
struct Shown {
    std::string one, two, fds;  // fds: the program's descriptors above 2
};
Shown shown_by(const kt::ScratchDir& dir, const int (&fds)[3]) {
    // ls lists its own descriptors, its listing's one among them.
    const std::string script = "echo out; echo err >&2; exec /bin/ls -l /proc/self/fd > '" + dir.file("fds") + "'";
    std::fflush(nullptr);
    const pid_t game = kt::start_child();
    if (game == 0) {
        const int one = open(dir.file("one").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int two = open(dir.file("two").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (one < 0 || two < 0 || dup2(one, 1) < 0 || dup2(two, 2) < 0) _exit(2);
        close(one);
        close(two);
        if (open("/dev/null", O_RDONLY) < 0) _exit(2);  // left inheritable
        const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
        ProgramStart start;
        start.path = argv[0];
        start.argv = const_cast<char**>(argv);
        std::copy(fds, fds + 3, start.fds);
        const pid_t pid = end_signals_spawn(start);
        int status = 0;
        _exit(pid > 0 && end_signals_wait(pid, &status) && WIFEXITED(status) ? WEXITSTATUS(status) : 3);
    }
    EXPECT_EQ(kt::wait_exit_code(game), 0);
    // The descriptors above the three, but the listing's own.
    std::string others;
    std::istringstream listed(kt::read_text(dir.file("fds")));
    for (std::string line; std::getline(listed, line);) {
        const size_t arrow = line.find(" -> ");
        if (arrow == std::string::npos) continue;
        const size_t number = line.rfind(' ', arrow - 1) + 1;
        if (std::atoi(line.c_str() + number) > 2 && line.find("/proc/", arrow) == std::string::npos)
            others += line.substr(number) + "\n";
    }
    return {kt::read_text(dir.file("one")), kt::read_text(dir.file("two")), others};
}

// {the game's own standard descriptors, its 1 and 2 given crossed (each the
// other's: setting one must not overwrite the other's source)}: where the
// program's output and error go; it has no descriptor but its three.
TEST(GameProgram, HasTheDescriptorsItIsGivenAndNoOther) {
    const struct {
        const char* what;
        int fds[3];
        const char* one;
        const char* two;
    } rows[] = {
        {"the game's own", {-1, -1, -1}, "out\n", "err\n"},
        {"1 and 2 crossed", {-1, 2, 1}, "err\n", "out\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        kt::ScratchDir dir;
        const Shown shown = shown_by(dir, row.fds);
        EXPECT_EQ(shown.one, row.one);
        EXPECT_EQ(shown.two, row.two);
        EXPECT_EQ(shown.fds, "") << "descriptors of the game's reached the program";
    }
}

// {no such file, a file that may not run}: no program, the exec's own error,
// and no child left behind, not even one to reap.
TEST(GameProgram, AFileThatDoesNotRunGivesItsErrorAndNoChild) {
    kt::ScratchDir dir;
    const std::string plain = dir.file("plain");
    write_file(plain, "#!/bin/sh\n");
    const struct {
        std::string path;
        int error;
    } rows[] = {{dir.file("missing"), ENOENT}, {plain, EACCES}};
    // The test program's own children (its guard's kin among them), which a
    // refused start adds none to.
    const size_t children = kt::processes_under(getpid(), kt::processes_now()).size();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const char* argv[] = {row.path.c_str(), nullptr};
        ProgramStart start;
        start.path = argv[0];
        start.argv = const_cast<char**>(argv);
        errno = 0;
        EXPECT_EQ(end_signals_spawn(start), -1);
        EXPECT_EQ(errno, row.error) << strerror(errno);
        int status = 0;
        EXPECT_LE(waitpid(-1, &status, WNOHANG), 0) << "a child was left to reap";
        EXPECT_EQ(kt::processes_under(getpid(), kt::processes_now()).size(), children) << "a child was left running";
    }
}

// A run already asked to end starts no program.
TEST(GameProgram, NoProgramOnceTheRunIsAskedToEnd) {
    kt::ScratchDir dir;
    const std::string mark = dir.file("ran");
    const std::string script = ": > '" + mark + "'";
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    ProgramStart start;
    start.path = argv[0];
    start.argv = const_cast<char**>(argv);
    end_signal_received = SIGHUP;
    errno = 0;
    const pid_t pid = end_signals_spawn(start);
    const int error = errno;
    end_signal_received = 0;
    if (pid > 0) kt::wait_exit_code(pid);
    EXPECT_EQ(pid, -1);
    EXPECT_EQ(error, ECANCELED);
    EXPECT_EQ(kt::read_text(mark), "") << "the program ran";
}

struct Waiter {
    std::string ready;
};

// Starts a program that waits until a signal ends it, says its id in
// `ready`, and waits for it.
void start_and_wait(const Waiter* waiter) {
    const char* argv[] = {"/bin/sleep", "100000", nullptr};
    ProgramStart start;
    start.path = argv[0];
    start.argv = const_cast<char**>(argv);
    const pid_t pid = end_signals_spawn(start);
    if (pid <= 0) return;
    write_file(waiter->ready, std::to_string(pid));
    int status = 0;
    end_signals_wait(pid, &status);
}

// The game killed (kill -9) while it waits for a program it started, from its
// main thread or from another thread that waits for it: the program ends with
// it, by its own death signal (the test only reaps the game).
TEST(GameProgram, EndsWithTheGame) {
    for (const bool on_a_thread : {false, true}) {
        SCOPED_TRACE(on_a_thread ? "started by another thread" : "started by the main thread");
        kt::ScratchDir dir;
        const Waiter waiter = {dir.file("ready")};
        std::fflush(nullptr);
        const pid_t game = kt::start_child();
        ASSERT_GE(game, 0);
        if (game == 0) {
            if (on_a_thread) {
                std::thread(start_and_wait, &waiter).join();
            } else {
                start_and_wait(&waiter);
            }
            _exit(0);
        }
        const pid_t program = waiting_program(waiter.ready, game);
        // Held while it surely runs, waiting: once it has ended its id may be
        // another's.
        std::vector<kt::HeldProcess> held;
        if (program > 0) held.emplace_back(program);
        kill(game, SIGKILL);
        int status = 0;
        while (waitpid(game, &status, 0) < 0 && errno == EINTR) {
        }
        ASSERT_GT(program, 0) << "no program waited";
        // Its end comes at once: a minute's looks at most. The next row
        // would meet the same: the test ends here.
        const int looks = kt::looks_until_gone(held);
        const std::string left = kt::left_of(held);
        kt::end_left(held);
        ASSERT_GE(looks, 0) << "the program is left a minute's looks after the game: " << left;
        RecordProperty("looks_of_10ms_until_gone", looks);
    }
}

}  // namespace
