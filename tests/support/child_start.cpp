// The tests' children end with the test's process: each is sent a signal when
// its starter ends, and all of them, with what they start in turn, are in the
// run's process group, which the run's guard (tests/support/run_guard.cpp)
// ends once the test's process has gone.
#include "tests/support/child_start.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/run_facts.h"
#include "tests/support/run_guard.h"

extern char** environ;

namespace kt {
namespace {

std::mutex start_lock;
// The table shared with this process's guard: a forked child with no guard of
// its own writes in its parent's (they go when the parent goes); one that
// starts a guard has a table of its own from then on.
guard::Shared* shared = nullptr;
pid_t shared_owner = 0;
pid_t guarded_by = 0;  // the process whose guard runs
int guard_pipe = -1;   // where no pidfd can be had: the write end the guard watches, in guarded_by

void own_table_locked() {
    const pid_t self = getpid();
    if (shared_owner == self) return;
    void* at = mmap(nullptr, sizeof(guard::Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return;
    shared = static_cast<guard::Shared*>(at);
    shared_owner = self;
}

int pidfd_of(pid_t pid) { return pid > 0 ? static_cast<int>(syscall(SYS_pidfd_open, pid, 0)) : -1; }

// This process's guard and the holder of its children's group, started if
// need be; the group's id, 0 when there is none (the children then still end
// with their starter).
long guard_locked() {
    const pid_t self = getpid();
    if (guarded_by == self) return shared ? shared->group : 0;
    own_table_locked();  // before the guard, which reads it
    if (!shared) return 0;
    // A parent's, if any: not this process's to close.
    guard_pipe = -1;
    guard::Watch watch = {-1, false, self, -1, -1};
    // The process that started this one, watched as a whole process (not the
    // thread that started it), by a pidfd: a parent gone meanwhile is seen
    // as another id.
    const pid_t starter = getppid();
    watch.starter = pidfd_of(starter);
    if (watch.starter >= 0 && getppid() != starter) {
        close(watch.starter);
        watch.starter = -1;
    }
    int program_pipe[2] = {-1, -1};
    watch.program = pidfd_of(self);
    if (watch.program < 0 && pipe2(program_pipe, O_CLOEXEC) == 0) {
        watch.program = program_pipe[0];
        watch.program_pipe = true;
    }
    int holder[2];
    if (watch.program < 0 || pipe2(holder, O_CLOEXEC) != 0) {
        for (int fd : {watch.program, watch.starter, program_pipe[1]})
            if (fd >= 0) close(fd);
        return 0;
    }
    watch.holder = holder[1];
    // Every signal held until the guard is deaf to them: a kill of the run's
    // group at this moment ends no guard halfway set up.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t pid = fork();
    if (pid == 0) guard::start(shared, watch, holder[0]);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    for (int fd : {watch.program_pipe ? -1 : watch.program, program_pipe[0], watch.starter, holder[0], holder[1]})
        if (fd >= 0) close(fd);
    int status = 0;
    if (pid > 0)
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (program_pipe[1] >= 0) close(program_pipe[1]);
        return 0;
    }
    guarded_by = self;
    guard_pipe = program_pipe[1];
    return shared->group;
}

// The signals a child begins with at their defaults.
constexpr int kChildDefaults[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE, SIGXFSZ};

constexpr char kNoSdlSignals[] = "SDL_NO_SIGNAL_HANDLERS";
bool sdl_signals_off_here = false;  // set by begin_run, not from outside

// Drops `name` from this process's environment by its list alone: in a child
// forked from a process that may have threads, no lock is taken.
void drop_from_environment(const char* name) {
    const size_t len = std::strlen(name);
    char** to = environ;
    for (char** from = environ; *from; ++from)
        if (!(std::strncmp(*from, name, len) == 0 && (*from)[len] == '=')) *to++ = *from;
    *to = nullptr;
}

}  // namespace

pid_t start_child(int death_signal) {
    long group = 0;
    int held = -1;
    {
        std::lock_guard<std::mutex> hold(start_lock);
        group = guard_locked();
        held = guard_pipe;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // The guard watches for the end of the test's process alone.
        if (held >= 0) close(held);
        // In the run's group, which the guard ends; set on both sides, so
        // that it is so whichever runs first.
        if (group > 0) setpgid(0, static_cast<pid_t>(group));
        // A child starts with every signal a row sends or a program ends on
        // at its default and none blocked, whatever the test's process (or
        // what started it) ignores: a runner under nohup (SIGHUP), a script's
        // background job (SIGINT, SIGQUIT), a lost reader and a file-size
        // limit. A row that wants one ignored, as nohup leaves it, says so in
        // the child; the program under test decides for itself.
        for (const int sig : kChildDefaults) signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // The programs it runs (a game) keep SDL's handling of their signals.
        if (sdl_signals_off_here) drop_from_environment(kNoSdlSignals);
        if (!ends_with_parent(parent, death_signal)) _exit(127);
    }
    if (pid > 0 && group > 0) setpgid(pid, static_cast<pid_t>(group));
    return pid;
}

pid_t start_child(const std::function<bool()>& first, int death_signal) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "start_child: no pipe for the child to say it is ready: %s\n", std::strerror(errno));
        return -1;
    }
    const pid_t pid = start_child(death_signal);
    if (pid == 0) {
        close(ready[0]);
        if (!first() || write(ready[1], "\n", 1) != 1) _exit(125);
        close(ready[1]);
        return 0;
    }
    close(ready[1]);
    if (pid < 0) {
        close(ready[0]);
        return -1;
    }
    // Waited for while it works (a child that hangs in `first` is given up).
    const Heard said = read_within(ready[0], true);
    close(ready[0]);
    if (said.line) return pid;
    int status = 0;
    if (said.ended) {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    } else {
        status = end_child_tree(pid);
    }
    std::fprintf(stderr, "start_child: child %d %s; status %d\n", static_cast<int>(pid),
                 said.ended ? "ended before it had done what it does first" : said.given_up.c_str(), status);
    return -1;
}

void begin_run() {
    // A test that runs SDL in its own process ends on SIGINT and SIGTERM as
    // any program does, SDL's handlers being off.
    if (!getenv(kNoSdlSignals)) {
        setenv(kNoSdlSignals, "1", 1);
        sdl_signals_off_here = true;
    }
    // The guard before anything of the run's that it is to remove.
    std::lock_guard<std::mutex> hold(start_lock);
    guard_locked();
}

pid_t run_guard() {
    std::lock_guard<std::mutex> hold(start_lock);
    return guarded_by == getpid() && shared ? static_cast<pid_t>(shared->guard) : 0;
}

pid_t run_group() {
    std::lock_guard<std::mutex> hold(start_lock);
    return guarded_by == getpid() && shared ? static_cast<pid_t>(shared->group) : 0;
}

bool ends_with_parent(pid_t parent, int death_signal) {
    return prctl(PR_SET_PDEATHSIG, death_signal) == 0 && getppid() == parent;
}

bool guard_folder(const std::string& path, bool made) {
    std::string why;
    {
        std::lock_guard<std::mutex> hold(start_lock);
        // A process of the tests' own (not a child forked from one) starts its
        // guard with its first folder: a killed run that started no child
        // leaves none either.
        if (made && !shared) guard_locked();
        if (!shared) {
            why = "no guard could be started to remove " + path + " if the run is killed";
        } else if (path.size() >= guard::kFolderPath) {
            why = path + " is too long for the run's guard (" + std::to_string(guard::kFolderPath - 1) +
                  " bytes at most): it would be left if the run is killed";
        } else {
            for (char* slot : shared->path) {
                // A capture file GoogleTest has removed frees its slot.
                struct stat st;
                const bool free =
                    slot[0] == '\0' || (is_capture_file(slot) && lstat(slot, &st) != 0 && errno == ENOENT);
                if (made ? !free : path != slot) continue;
                if (made)
                    std::memcpy(slot, path.c_str(), path.size() + 1);
                else
                    slot[0] = '\0';
                return true;
            }
            // One given up that was never in the table has nothing to free.
            if (!made) return true;
            why = "the run's guard holds " + std::to_string(guard::kFolderSlots) + " folders already: " + path +
                  " would be left if the run is killed";
        }
    }
    if (!made) return true;
    std::fprintf(stderr, "guard_folder: %s\n", why.c_str());
    ADD_FAILURE() << why;
    return false;
}

void guard_server(pid_t pid, bool started) {
    std::lock_guard<std::mutex> hold(start_lock);
    if (!shared) return;
    // A start under way until the server's id is in its slot.
    if (started) shared->servers_starting = pid <= 0;
    if (pid <= 0) return;
    for (long& slot : shared->server) {
        if (started ? slot != 0 : slot != pid) continue;
        slot = started ? pid : 0;
        return;
    }
}

bool guard_x_start_lock(const std::string& path, int seconds, bool held) {
    std::lock_guard<std::mutex> hold(start_lock);
    if (!shared) return true;  // no guard, which was said
    if (path.size() >= sizeof shared->x_lock) return false;
    if (path != shared->x_lock) std::memcpy(shared->x_lock, path.c_str(), path.size() + 1);
    shared->x_lock_wait = seconds;
    shared->x_lock_held = held;
    return true;
}

pid_t start_test_program(const std::string& filter, const std::vector<std::string>& env, int said) {
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return -1;
    std::vector<std::string> words = {std::string(exe, static_cast<size_t>(n)), "--gtest_brief=1",
                                      "--gtest_filter=" + filter};
    std::vector<std::string> all = env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "GTEST_", 6) != 0) all.push_back(*e);
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& e : all) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = start_child();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0 || dup2(null, 1) != 1 || (said >= 0 && dup2(said, 3) != 3)) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

bool process_ends(pid_t pid) {
    for (int look = 0; look < 18000; ++look) {
        if (!process_runs(pid)) return true;
        usleep(10000);
    }
    return false;
}

}  // namespace kt
