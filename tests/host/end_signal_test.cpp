// The children the game starts: the signals they begin with (the end signals
// at their defaults, SIGPIPE and SIGXFSZ too, none blocked, an end signal the
// runner ignored still ignored), and the child that shows a box: a program of
// it that a signal ended ends it by the same signal before it tries another,
// the game's end signal is passed to it, and it and its program end with the
// game.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "host/end_signal.h"
#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/testing.h"

namespace {

// What the body of the box's child is told: where its program writes its id
// once it waits, and where a second program would leave its mark.
struct Programs {
    std::string ready;
    std::string second;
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
int show_two_boxes(void* ctx) {
    const Programs* programs = static_cast<const Programs*>(ctx);
    const pid_t program = fork();
    if (program == 0) {
        write_file(programs->ready, std::to_string(getpid()));
        for (;;) pause();
    }
    int status = 0;
    while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    write_file(programs->second, "a second box");
    return 1;
}

// The program's id once it waits; 0 when the child ended first.
pid_t waiting_program(const std::string& ready, pid_t child) {
    for (;;) {
        const pid_t program = static_cast<pid_t>(std::atoi(kt::read_text(ready).c_str()));
        if (program > 0) return program;
        if (child > 0 && !kt::process_runs(child)) return 0;
        usleep(10000);
    }
}

// A process's parent, 0 when it is gone.
pid_t parent_of(pid_t pid) {
    kt::ProcessStat stat;
    return kt::process_stat(pid, &stat) ? stat.parent : 0;
}

// {its program ended by SIGTERM, by SIGKILL, the game's SIGINT noted while it
// waits}: the child ends by that signal, its program with it, and no second
// program starts.
TEST(BoxChild, ASignalEndsTheChildAndItsProgramAndNothingFollows) {
    const struct {
        const char* what;
        int signal;
        bool to_game;  // noted by the game, as its handler does, else sent to the program
    } rows[] = {
        {"SIGTERM to its program", SIGTERM, false},
        {"SIGKILL to its program", SIGKILL, false},
        {"SIGINT to the game", SIGINT, true},
        {"SIGHUP to the game", SIGHUP, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        kt::ScratchDir dir;
        const Programs programs = {dir.file("ready"), dir.file("second")};
        pid_t program = 0;
        std::thread sender([&] {
            program = waiting_program(programs.ready, 0);
            if (row.to_game)
                end_signal_received = row.signal;
            else
                kill(program, row.signal);
            // A program left waiting would hold the test: given minutes, then
            // ended, and the child's end shows it.
            for (int look = 0; look < 18000 && kt::process_runs(program); ++look) usleep(10000);
            kill(program, SIGKILL);
        });
        const ChildRunEnd end = end_signals_child_run(show_two_boxes, const_cast<Programs*>(&programs));
        sender.join();
        end_signal_received = 0;
        EXPECT_TRUE(end.started);
        EXPECT_EQ(end.signal, row.signal) << "exit code " << end.code;
        EXPECT_TRUE(kt::process_ends(program)) << "its program is left";
        EXPECT_FALSE(kt::read_text(programs.second).size()) << "a second program was started";
    }
}

// A run already asked to end starts no child.
TEST(BoxChild, NoChildOnceTheRunIsAskedToEnd) {
    kt::ScratchDir dir;
    const Programs programs = {dir.file("ready"), dir.file("second")};
    end_signal_received = SIGTERM;
    const ChildRunEnd end = end_signals_child_run(show_two_boxes, const_cast<Programs*>(&programs));
    end_signal_received = 0;
    EXPECT_FALSE(end.started);
    EXPECT_EQ(end.signal, SIGTERM);
    EXPECT_EQ(kt::read_text(programs.ready), "");
}

// The game killed (kill -9) while its box waits: the child and its program
// end with it, and no second program starts.
TEST(BoxChild, TheChildAndItsProgramEndWithTheGame) {
    kt::ScratchDir dir;
    const Programs programs = {dir.file("ready"), dir.file("second")};
    std::fflush(nullptr);
    const pid_t game = kt::start_child();
    ASSERT_GE(game, 0);
    if (game == 0) {
        end_signals_child_run(show_two_boxes, const_cast<Programs*>(&programs));
        _exit(0);
    }
    const pid_t program = waiting_program(programs.ready, game);
    ASSERT_GT(program, 0) << "no program started";
    const pid_t child = parent_of(program);
    ASSERT_GT(child, 0);
    kill(game, SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(kt::end_child_tree(game)));
    EXPECT_TRUE(kt::process_ends(child)) << "the box's child is left";
    EXPECT_TRUE(kt::process_ends(program)) << "its program is left";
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

// {a forked child (the box's), a program started by posix_spawn (a picker)}
// x {the runner left SIGHUP alone, it ignored it (nohup)}: every signal at
// its default and none blocked, but SIGHUP ignored under nohup.
TEST(ChildSignals, AChildBeginsWithTheSignalsAProgramExpects) {
    for (const bool spawned : {false, true}) {
        for (const bool nohup : {false, true}) {
            SCOPED_TRACE(std::string(spawned ? "posix_spawn" : "forked") + (nohup ? ", under nohup" : ""));
            kt::ScratchDir dir;
            StatusOut out = {dir.file("status")};
            {
                GameSignals game(nohup);
                if (spawned) {
                    posix_spawnattr_t attr;
                    ASSERT_EQ(posix_spawnattr_init(&attr), 0);
                    ASSERT_TRUE(end_signals_spawn_attr(&attr));
                    posix_spawn_file_actions_t actions;
                    ASSERT_EQ(posix_spawn_file_actions_init(&actions), 0);
                    posix_spawn_file_actions_addopen(&actions, 1, out.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                                     0600);
                    const char* argv[] = {"/bin/cat", "/proc/self/status", nullptr};
                    pid_t pid = -1;
                    const int failed =
                        posix_spawn(&pid, argv[0], &actions, &attr, const_cast<char**>(argv), environ);
                    posix_spawn_file_actions_destroy(&actions);
                    posix_spawnattr_destroy(&attr);
                    ASSERT_EQ(failed, 0);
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

}  // namespace
