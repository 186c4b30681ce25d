// The run's guard, and the holder of the run's process group. Both are
// forked from the test's process, which may have threads: everything here
// keeps to system calls on buffers of its own (no allocation, no stdio, no
// lock another thread may hold), so that a reader knows what the guard may
// call; what it shares with the tests (whether a process runs, the removal of
// a folder, a run folder's life: tests/support/run_facts.h; the sweep of dead
// display sockets) is the same code.
//
// The run's children are in one process group, the holder's: a process of
// the run's own, the guard's child, that does nothing but keep the group (and
// its number) there until the guard ends it. The guard, in a session of its
// own, waits for the test's process to end (and ends it when the process that
// started it ends), then ends the group, SIGTERM first, removes the run's
// folders, and, where the run started an X server, removes the sockets killed
// servers left.
#include "tests/support/run_guard.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "tests/support/run_facts.h"
#include "tests/support/x_server.h"

namespace kt {
namespace {

// Looks of the guard, 50 ms apart: how long the run's processes have to end
// on SIGTERM (an X server removes its socket and lock) before SIGKILL, and
// how many rounds of SIGKILL at most (a process that starts others while it
// is ended).
constexpr int kTermLooks = 30;
constexpr int kKillLooks = 20;
// Looks of 50 ms for a killed X server to end: a minute on a busy machine.
constexpr int kServerLooks = 1200;
// Looks of 50 ms for the last process of a run to let its run folder's lock
// go: a minute on a busy machine.
constexpr int kFolderLooks = 1200;
// As /proc shows them.
constexpr char kGuardName[] = "kestrova-guard";
constexpr char kHolderName[] = "kestrova-group";

long sys_read(int fd, void* buf, unsigned long size) { return syscall(SYS_read, fd, buf, size); }

// In the guard: the run's standard error as a path (O_PATH), not as a writer:
// a reader of the run's output (ctest) does not wait for the guard, and a
// line is written only where one still reads it, a terminal or a file.
int said_to = -1;

int open_ro(const char* path, int flags) {
    return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC | flags));
}

void nap_ms(long ms) {
    timespec t = {0, ms * 1000000L};
    while (syscall(SYS_nanosleep, &t, &t) != 0 && errno == EINTR) {}
}

// A number made of the whole of `s` (no sign); -1 otherwise.
long whole_number(const char* s) {
    if (!*s) return -1;
    long n = 0;
    for (; *s; ++s) {
        if (*s < '0' || *s > '9' || n > 100000000) return -1;
        n = n * 10 + (*s - '0');
    }
    return n;
}

// Calls `each(name)` for every entry of a folder.
template <typename Each>
void each_entry(const char* folder, Each each) {
    const int fd = open_ro(folder, O_DIRECTORY);
    if (fd < 0) return;
    alignas(8) char buf[8192];
    long n;
    while ((n = syscall(SYS_getdents64, fd, buf, sizeof buf)) > 0) {
        for (long at = 0; at < n;) {
            const dirent64* e = reinterpret_cast<const dirent64*>(buf + at);
            each(static_cast<const char*>(e->d_name));
            at += e->d_reclen;
        }
    }
    syscall(SYS_close, fd);
}

// Says in the run's output what the guard gave up and leaves: the parts of a
// line, up to a null.
void say(std::initializer_list<const char*> parts) {
    if (said_to < 0) return;
    char line[2048] = {};
    const char* end = line + sizeof line - 1;
    char* at = append_text(line, "kestrova-guard: ", end);
    for (const char* part : parts) at = append_text(at, part, end);
    at = append_text(at, "\n", line + sizeof line);
    if (!at) return;
    char self[48];
    char* p = append_text(self, "/proc/self/fd/", self + sizeof self);
    p = append_number(p, said_to, self + sizeof self);
    if (!p) return;
    const int fd = static_cast<int>(
        syscall(SYS_openat, AT_FDCWD, self, O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd < 0) return;
    syscall(SYS_write, fd, line, static_cast<unsigned long>(at - line));
    syscall(SYS_close, fd);
}

// Whether display socket `path` has no listener (a server killed before it
// could remove it).
bool socket_dead(const char* path) { return socket_listener(path) == Listener::none; }

// How many processes of process group `group` may still run, `except` aside;
// -1 when /proc cannot be read. A zombie does not run; one the kernel knows
// that /proc does not show cannot be told from the group's and is counted,
// never taken for gone: one /proc lists but will not show, and, where /proc
// shows nothing of the group's, one the kernel still finds in it (another
// user's, which a /proc that hides other users' processes does not list; or
// one of this user's ending between the looks). `except`, shown in the
// group, is something of the group's that /proc shows: a group that holds it
// alone is not taken for one whose processes /proc hides.
int group_runs(long group, long except) {
    // The kernel's word first: a group with no process left is gone.
    if (syscall(SYS_kill, -group, 0) != 0 && errno == ESRCH) return 0;
    int found = 0;
    bool read = false, seen = false;
    each_entry("/proc", [&](const char* name) {
        read = true;
        const long pid = whole_number(name);
        if (pid <= 0) return;
        ProcessStat st;
        const ProcessState state = process_state(static_cast<pid_t>(pid), &st);
        if (state == ProcessState::unknown) {
            if (pid != except) ++found;
        } else if (st.group == group) {
            if (state == ProcessState::runs && pid != except) ++found;
            seen = true;
        }
    });
    if (!read) return -1;
    if (found == 0 && !seen && (syscall(SYS_kill, -group, 0) == 0 || errno == EPERM)) found = 1;
    return found;
}

// Waits for the holder, the guard's child, once it has been killed.
void let_go_of(long holder) {
    while (syscall(SYS_wait4, holder, nullptr, 0, nullptr) < 0 && errno == EINTR) {}
}

}  // namespace

void remove_dead_x_sockets() {
    const uid_t self = static_cast<uid_t>(syscall(SYS_geteuid));
    each_entry("/tmp/.X11-unix", [&](const char* name) {
        if (name[0] != 'X' || whole_number(name + 1) < 0) return;
        char lock[64], path[64];
        char* at = append_text(lock, "/tmp/.", lock + sizeof lock);
        at = append_text(at, name, lock + sizeof lock);
        at = append_text(at, "-lock", lock + sizeof lock);
        char* pat = append_text(path, "/tmp/.X11-unix/", path + sizeof path);
        pat = append_text(pat, name, path + sizeof path);
        struct stat st;
        if (!at || !pat || fstatat(AT_FDCWD, path, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(st.st_mode) ||
            st.st_uid != self || !socket_dead(path))
            return;
        bool own_lock = false;
        if (fstatat(AT_FDCWD, lock, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!S_ISREG(st.st_mode) || st.st_uid != self) return;
            own_lock = true;
            const int fd = open_ro(lock, O_NOFOLLOW);
            if (fd < 0) return;
            char text[32];
            const long n = sys_read(fd, text, sizeof text - 1);
            syscall(SYS_close, fd);
            long pid = 0;
            for (long i = 0; i < n; ++i)
                if (text[i] >= '0' && text[i] <= '9') pid = pid * 10 + (text[i] - '0');
            if (pid <= 0 || process_runs(static_cast<pid_t>(pid))) return;
        } else if (errno != ENOENT) {
            return;
        }
        syscall(SYS_unlink, path);
        if (own_lock) syscall(SYS_unlink, lock);
    });
}

namespace {

// An X server ended with its run leaves its socket when it was killed: once
// the run's servers are gone, the dead ones go, under the servers' start lock.
void remove_x_sockets(guard::Shared* shared) {
    const int held = take_x_start_lock(shared->x_lock, shared->x_lock_wait);
    if (held < 0) {
        const int why = errno;
        const bool timed_out = why == ETIMEDOUT;
        char number[24];
        append_number(number, timed_out ? shared->x_lock_wait : why, number + sizeof number);
        const bool no_file = why == EINVAL || why == EISDIR || why == ELOOP;
        const char* what = no_file          ? " (no plain file stands at its name"
                           : why == EPERM ? " (another user's file stands at its name"
                                          : " (error ";
        const bool numbered = timed_out || (!no_file && why != EPERM);
        say({"the X servers' start lock ", shared->x_lock, " could not be had", timed_out ? " in " : what,
             numbered ? number : "", timed_out ? " s" : ")", ": sockets the run's killed X servers left in /tmp/.X11-unix stay"});
        return;
    }
    remove_dead_x_sockets();
    drop_x_start_lock(shared->x_lock, held);
}

// The run's folders still there, each a folder of this user's (not a link)
// whose name the tests give their folders, and the files of GoogleTest's
// captured output.
void remove_made_folders(guard::Shared* shared) {
    const uid_t self = static_cast<uid_t>(syscall(SYS_geteuid));
    for (int i = 0; i < guard::kFolderSlots; ++i) {
        const char* path = shared->path[i];
        if (!path[0]) continue;
        const char* name = path;
        for (const char* c = path; *c; ++c)
            if (*c == '/') name = c + 1;
        struct stat st;
        if (is_capture_file(path)) {
            if (fstatat(AT_FDCWD, path, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_uid == self)
                syscall(SYS_unlinkat, AT_FDCWD, path, 0);
            continue;
        }
        // A run folder goes once its lock is free, then its lock: a process
        // of the run's that was forked, not started, holds it until the last
        // of its descriptors closes, a moment after it was seen to end.
        if (!is_run_folder_name(name)) continue;
        int look = 0;
        bool removed = false;
        for (; look < kFolderLooks && !(removed = remove_dead_run(path, remove_folder_tree)); ++look) {
            if (run_state(path) != RunState::lives) break;
            nap_ms(50);
        }
        if (fstatat(AT_FDCWD, path, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        say({path, " is left: ",
             removed              ? "not all in it could be removed"
             : look < kFolderLooks ? "its lock cannot be judged, or it is no folder of this user's"
                                   : "its lock was still held a minute after the run had gone"});
    }
}

// Ends the run's process group: SIGTERM to what runs in it besides the
// holder (an X server removes its socket), then SIGKILL to all, the holder
// too, until nothing of it runs; a group that holds the holder alone is given
// no time. Its number cannot have been given to another group meanwhile: the
// holder, the guard's child, keeps it (as a zombie once killed) until the
// guard waits for it, after the last SIGKILL. What the group holds then, that
// the guard may not end or cannot see, is looked at, not sent a signal: it
// keeps the number itself.
void end_group(long group) {
    if (group <= 0) return;
    if (group_runs(group, group) != 0) {
        syscall(SYS_kill, -group, SIGTERM);
        for (int look = 0; look < kTermLooks && group_runs(group, group) != 0; ++look) nap_ms(50);
    }
    bool held = true;
    int runs = 0;
    for (int look = 0; look < kKillLooks; ++look) {
        if (held) {
            syscall(SYS_kill, -group, SIGKILL);
            runs = group_runs(group, group);
            if (runs == 0) {
                let_go_of(group);
                held = false;
            }
        }
        // The holder let go, the group is only looked at. Zombies alone run
        // no more; behind one that is not the holder's, a process /proc does
        // not show (another user's) is not seen, nor waited for.
        if (!held && (runs = group_runs(group, -1)) == 0) return;
        nap_ms(50);
    }
    if (held) let_go_of(group);
    char number[24];
    append_number(number, group, number + sizeof number);
    say({"processes of the run's group ", number, " still ran after it was killed"});
}

// Deaf to a terminal's signals and to a kill of the group it is in; holds
// nothing of the test's but `keep` (moved to 3..): a pipe's write end held
// here (the test's output to ctest, say) would keep its reader waiting.
void detach(const int* keep, int n) {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGUSR1, SIGUSR2})
        sigaction(sig, &ignore, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Out of the way of 3.. first, then into place.
    int moved[4];
    for (int i = 0; i < n; ++i)
        moved[i] = keep[i] < 0 ? -1 : static_cast<int>(syscall(SYS_fcntl, keep[i], F_DUPFD_CLOEXEC, 64));
    for (int i = 0; i < n; ++i)
        if (moved[i] >= 0) syscall(SYS_dup3, moved[i], 3 + i, O_CLOEXEC);
    for (int i = 0; i < n; ++i)
        if (moved[i] < 0) syscall(SYS_close, 3 + i);
    syscall(SYS_close_range, static_cast<unsigned>(3 + n), ~0u, 0u);
    const int null = static_cast<int>(syscall(SYS_openat, AT_FDCWD, "/dev/null", O_RDWR | O_CLOEXEC));
    if (null >= 0) {
        syscall(SYS_dup3, null, 0, 0);
        syscall(SYS_dup3, null, 1, 0);
        syscall(SYS_dup3, null, 2, 0);
        syscall(SYS_close, null);
    }
}

// The holder: keeps the run's process group until the guard ends it, or
// ends by itself once the guard has gone (its pipe's only writer).
[[noreturn]] void hold_group(int guard_pipe) {
    const int keep[1] = {guard_pipe};
    detach(keep, 1);
    prctl(PR_SET_NAME, kHolderName);
    char byte[16];
    for (;;) {
        const long n = sys_read(3, byte, sizeof byte);
        if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    syscall(SYS_exit_group, 0);
    __builtin_unreachable();
}

// Whether `fd` is ready: a pidfd's process has ended, a pipe's writers have.
bool ready(int fd) {
    pollfd p = {fd, POLLIN, 0};
    return syscall(SYS_poll, &p, 1, 0) == 1;
}

// The guard: waits for the end of the test's process, ending it itself when
// the process that started it ends (ctest stopped alone, a starter killed),
// then ends the run's group, removes the run's folders and, where the run
// started an X server, the sockets its killed servers left.
[[noreturn]] void guard_run(guard::Shared* shared, guard::Watch w) {
    // The run's standard error, by its path (see said_to).
    const int said = static_cast<int>(syscall(SYS_openat, AT_FDCWD, "/proc/self/fd/2", O_PATH | O_CLOEXEC));
    const int keep[4] = {w.program, w.starter, w.holder, said};
    detach(keep, 4);
    said_to = said >= 0 ? 6 : -1;
    prctl(PR_SET_NAME, kGuardName);
    const int program = w.program >= 0 ? 3 : -1, starter = w.starter >= 0 ? 4 : -1;
    bool starter_seen = starter < 0;
    for (;;) {
        pollfd p[2] = {{program, POLLIN, 0}, {starter_seen ? -1 : starter, POLLIN, 0}};
        const long n = syscall(SYS_poll, p, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || program < 0) break;
        if (p[0].revents) {
            if (!w.program_pipe) break;
            char byte[64];
            const long r = sys_read(program, byte, sizeof byte);
            if (r == 0 || (r < 0 && errno != EINTR && errno != EAGAIN)) break;
        }
        if (!starter_seen && p[1].revents && ready(starter)) {
            // It ends as it would have ended with its starter.
            starter_seen = true;
            if (w.program_pipe)
                syscall(SYS_kill, w.program_pid, SIGKILL);
            else
                syscall(SYS_pidfd_send_signal, program, SIGKILL, nullptr, 0);
        }
    }
    end_group(shared->group);
    // Once nothing of the run's writes there any more; before the X start
    // lock, which another program may hold for long.
    remove_made_folders(shared);
    // Also when none of the run's was left to end: its X server may have been
    // killed with it (ctest's time limit ends the whole tree), and be ending
    // still, its socket open.
    bool servers = shared->servers_starting;
    for (long pid : shared->server) servers = servers || pid > 0;
    if (shared->x_lock[0] && (servers || shared->x_lock_held)) {
        for (long pid : shared->server) {
            int look = 0;
            for (; pid > 0 && look < kServerLooks && process_runs(static_cast<pid_t>(pid)); ++look) nap_ms(50);
            if (look < kServerLooks) continue;
            char number[24];
            append_number(number, pid, number + sizeof number);
            say({"the run's X server ", number, " still ran a minute after the run had gone"});
        }
        remove_x_sockets(shared);
    }
    // The holder, if still there, and its pipe end with the guard.
    syscall(SYS_exit_group, 0);
    __builtin_unreachable();
}

}  // namespace

namespace guard {

void start(Shared* shared, Watch watch, int holder_read) {
    // The holder says its id once it leads a group of its own (0 when it
    // cannot): the test's children join that group as soon as they start.
    int told[2];
    if (syscall(SYS_pipe2, told, O_CLOEXEC) != 0) syscall(SYS_exit_group, 1);
    const long guard = syscall(SYS_fork);
    if (guard == 0) {
        syscall(SYS_close, told[0]);
        // The holder, once killed, is kept as a zombie until the guard waits
        // for it (end_group), whatever the test's process did with SIGCHLD.
        struct sigaction by_default = {};
        by_default.sa_handler = SIG_DFL;
        sigaction(SIGCHLD, &by_default, nullptr);
        // The holder first, while the guard is still in the test's session:
        // its child, in that session, leading a group of its own.
        const long holder = syscall(SYS_fork);
        if (holder == 0) {
            const long group = syscall(SYS_setpgid, 0, 0) == 0 ? static_cast<long>(syscall(SYS_getpid)) : 0;
            syscall(SYS_write, told[1], &group, sizeof group);
            hold_group(holder_read);
        }
        if (holder < 0) {
            const long none = 0;
            syscall(SYS_write, told[1], &none, sizeof none);
        }
        syscall(SYS_close, told[1]);
        syscall(SYS_close, holder_read);
        // Then a session of its own: no kill of a group the test's process,
        // its starter or its children are in reaches it.
        syscall(SYS_setsid);
        guard_run(shared, watch);
    }
    syscall(SYS_close, told[1]);
    syscall(SYS_close, holder_read);
    long group = 0;
    bool heard = false;
    if (guard > 0) {
        long n;
        while ((n = sys_read(told[0], &group, sizeof group)) < 0 && errno == EINTR) {}
        heard = n == static_cast<long>(sizeof group);
    }
    if (heard) {
        shared->guard = guard;
        shared->group = group;
    } else if (guard > 0) {
        syscall(SYS_kill, guard, SIGKILL);  // not waited for: its holder ends with it
    }
    syscall(SYS_exit_group, heard ? 0 : 1);
    __builtin_unreachable();
}

}  // namespace guard
}  // namespace kt
