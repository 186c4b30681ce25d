// The end signals' handler: a note in one word, nothing else, so that it is
// safe whatever the run was doing when the signal came. And the children the
// game starts, which get the signals back as a program expects them and end
// with the game.
#include "host/end_signal.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

extern char** environ;

namespace {

constexpr int kEndSignals[] = {SIGHUP, SIGINT, SIGTERM};
// The dispositions the game sets for itself besides the end signals.
constexpr int kGameIgnored[] = {SIGPIPE, SIGXFSZ};

// An end signal ignored when the game started stays so, in the game and in
// its programs.
bool left_ignored(int signal) {
    struct sigaction now = {};
    return sigaction(signal, nullptr, &now) != 0 || now.sa_handler == SIG_IGN;
}

void note_end(int signal) {
    if (!end_signal_received) end_signal_received = signal;
}

// A program of the child's ended by a signal: the child goes the same way,
// before the program's caller can take it for a failure and try another.
void follow_killed_program(int, siginfo_t* info, void*) {
    if (info->si_code != CLD_KILLED && info->si_code != CLD_DUMPED) return;
    const int signal = info->si_status;
    // A program's crash is the program's: the child, a copy of the game,
    // leaves no core of its own for it.
    prctl(PR_SET_DUMPABLE, 0);
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
    kill(getpid(), signal);
    // A signal whose default is not an end (none that ends a program is so)
    // still ends the child, with the shell's code for it.
    _exit(128 + signal);
}

// In the child of end_signals_child_run, its id.
pid_t run_child = 0;

// In a program that child starts, before it runs: it ends with the child.
void die_with_child() {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != run_child) kill(getpid(), SIGKILL);
}

long long monotonic_ms() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void pause_briefly() {
    // Cut short by a signal, which is what the wait looks for.
    const timespec step = {0, 20 * 1000 * 1000};
    nanosleep(&step, nullptr);
}

constexpr size_t kPathCopyMax = 4095;
constexpr size_t kProgramPathMax = 511;

// In the child of end_signals_spawn, before its program runs (only calls safe
// in a child forked from threads): the descriptors it is given as its
// standard ones, every other one closed as the program starts. False with
// errno when one cannot be set.
bool set_descriptors(const int fds[3], int open_max) {
    // Each is first moved above the three, so that setting one never
    // overwrites another's source.
    int moved[3] = {-1, -1, -1};
    for (int i = 0; i < 3; ++i)
        if (fds[i] >= 0 && (moved[i] = fcntl(fds[i], F_DUPFD_CLOEXEC, 3)) < 0) return false;
    for (int i = 0; i < 3; ++i)
        if (moved[i] >= 0 && dup2(moved[i], i) < 0) return false;
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return true;
    // A kernel without it: each one, as far as the limit goes.
    for (int fd = 3; fd < open_max; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
    return true;
}

}  // namespace

void end_signals_catch() {
    struct sigaction catcher = {};
    catcher.sa_handler = note_end;
    sigemptyset(&catcher.sa_mask);
    // A write or a wait the signal meets goes on: an output cut short by it
    // would be a failure the player never caused.
    catcher.sa_flags = SA_RESTART;
    for (int signal : kEndSignals)
        if (!left_ignored(signal)) sigaction(signal, &catcher, nullptr);
}

void end_signals_child_reset() {
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    for (int signal : kEndSignals)
        if (!left_ignored(signal)) sigaction(signal, &plain, nullptr);
    for (int signal : kGameIgnored) sigaction(signal, &plain, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

bool program_on_path(const char* name, std::string* path_out) {
    const char* path = std::getenv("PATH");
    if (!path || !name || !*name) return false;
    const std::string copy(path, std::min(std::strlen(path), kPathCopyMax));
    size_t start = 0;
    while (start <= copy.size()) {
        size_t end = copy.find(':', start);
        if (end == std::string::npos) end = copy.size();
        // An empty field would mean the current folder: never searched.
        if (end > start) {
            const std::string candidate = copy.substr(start, end - start) + "/" + name;
            if (candidate.size() <= kProgramPathMax && access(candidate.c_str(), X_OK) == 0) {
                if (path_out) *path_out = candidate;
                return true;
            }
        }
        start = end + 1;
    }
    return false;
}

pid_t end_signals_spawn(const ProgramStart& start) {
    if (end_signal_received) {
        errno = ECANCELED;
        return -1;
    }
    if (!start.path || !start.argv || !start.argv[0]) {
        errno = EINVAL;
        return -1;
    }
    char* const* envp = start.envp ? start.envp : environ;
    rlimit files = {};
    const int open_max = getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 65536 ? int(files.rlim_cur) : 65536;
    // The child's word on its exec: nothing when the program runs (the pipe
    // closes with the exec), its errno when it could not.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return -1;
    const pid_t game = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        const int error = errno;
        close(report[0]);
        close(report[1]);
        errno = error;
        return -1;
    }
    if (pid == 0) {
        // Ends with the game however the game ends (kill -9 too); a game that
        // ended before the signal was asked for is seen by the parent it left.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != game) _exit(127);
        end_signals_child_reset();
        if ((!start.own_group || setpgid(0, 0) == 0) && set_descriptors(start.fds, open_max))
            execve(start.path, start.argv, envp);
        const int error = errno;
        ssize_t told;
        do {
            told = write(report[1], &error, sizeof error);
        } while (told < 0 && errno == EINTR);
        _exit(127);
    }
    close(report[1]);
    int error = 0;
    ssize_t got;
    do {
        got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        errno = error;
        return -1;
    }
    return pid;
}

void end_signals_pass_on(pid_t pid, EndPassOn* pass) {
    const int signal = end_signal_received;
    if (!signal || pid <= 0 || !pass || pass->killed) return;
    // Not yet waited for, the child keeps its id, and the id of the group it
    // leads: neither can be another's.
    const pid_t target = getpgid(pid) == pid ? -pid : pid;
    if (!pass->passed) {
        kill(target, signal);
        pass->passed = signal;
        pass->since_ms = monotonic_ms();
    } else if (monotonic_ms() - pass->since_ms >= END_SIGNAL_GRACE_MS) {
        kill(target, SIGKILL);
        pass->killed = true;
    }
}

bool end_signals_wait(pid_t pid, int* status, EndPassOn* pass) {
    EndPassOn own;
    if (!pass) pass = &own;
    for (;;) {
        const pid_t reaped = waitpid(pid, status, WNOHANG);
        if (reaped == pid) return true;
        if (reaped < 0 && errno != EINTR) return false;
        end_signals_pass_on(pid, pass);
        pause_briefly();
    }
}

ChildRunEnd end_signals_child_run(int (*body)(void* ctx), void* ctx) {
    ChildRunEnd end;
    if (end_signal_received) {
        end.signal = end_signal_received;
        return end;
    }
    const pid_t game = getpid();
    const pid_t pid = fork();
    if (pid < 0) return end;
    if (pid == 0) {
        // Ends with the game however the game ends (kill -9 too), and so do
        // the programs it starts: none is left showing what the game showed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != game) _exit(1);
        end_signals_child_reset();
        run_child = getpid();
        pthread_atfork(nullptr, nullptr, die_with_child);
        struct sigaction follow = {};
        follow.sa_sigaction = follow_killed_program;
        sigemptyset(&follow.sa_mask);
        follow.sa_flags = SA_SIGINFO | SA_NOCLDSTOP | SA_RESTART;
        sigaction(SIGCHLD, &follow, nullptr);
        _exit(body(ctx) & 0xff);
    }
    end.started = true;
    int status = 0;
    if (!end_signals_wait(pid, &status)) return end;
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    if (WIFEXITED(status)) end.code = WEXITSTATUS(status);
    return end;
}
