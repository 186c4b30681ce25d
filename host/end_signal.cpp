// The end signals' handler: a note in one word, nothing else, so that it is
// safe whatever the run was doing when the signal came. And the children the
// game starts, which get the signals back as a program expects them.
#include "host/end_signal.h"

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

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

void pause_briefly() {
    // Cut short by a signal, which is what the wait looks for.
    const timespec step = {0, 20 * 1000 * 1000};
    nanosleep(&step, nullptr);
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

bool end_signals_spawn_attr(posix_spawnattr_t* attr) {
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigemptyset(&none);
    for (int signal : kGameIgnored) sigaddset(&defaults, signal);
    for (int signal : kEndSignals)
        if (!left_ignored(signal)) sigaddset(&defaults, signal);
    return posix_spawnattr_setsigdefault(attr, &defaults) == 0 && posix_spawnattr_setsigmask(attr, &none) == 0 &&
           posix_spawnattr_setflags(attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;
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
    bool passed_on = false;
    int status = 0;
    for (;;) {
        const pid_t reaped = waitpid(pid, &status, WNOHANG);
        if (reaped == pid) break;
        if (reaped < 0 && errno != EINTR) return end;
        const int signal = end_signal_received;
        if (signal && !passed_on) {
            kill(pid, signal);
            passed_on = true;
        }
        pause_briefly();
    }
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    if (WIFEXITED(status)) end.code = WEXITSTATUS(status);
    return end;
}
