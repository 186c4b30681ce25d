// The tests' children end with the test's process: each is sent a signal when
// its starter ends, and what they start in turn carries the run's mark in its
// environment, which a guard process of the run reads from /proc to end what
// is left once the test's process has gone.
#include "tests/support/child_start.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/run_facts.h"

extern char** environ;

namespace kt {
namespace {

constexpr char kMarkName[] = "KESTROVA_TEST_RUN";

// Looks of the guard, 50 ms apart: how long the run's processes have to end on
// SIGTERM (an X server removes its socket and lock) before SIGKILL, and how
// many rounds of SIGKILL at most (a process that starts others while it is
// ended).
constexpr int kTermLooks = 30;
constexpr int kKillLooks = 20;
// Looks of 50 ms for a killed X server to end, and for the last process of a
// run to let its run folder's lock go: a minute on a busy machine.
constexpr int kServerLooks = 1200;
constexpr int kFolderLooks = 1200;
// Another test program's server start holds the lock while its server comes
// up, which a loaded machine may take long over: the guard waits minutes.
constexpr int kLockLooks = 6000;
constexpr char kXStartLock[] = "kestrova-test-xvfb-start";
// The guard's name, as /proc shows it: one guard does not end another (a
// forked child's guard carries its parent's mark), which then removes its own
// run's folders.
constexpr char kGuardName[] = "kestrova-guard";

// The guard runs in a child forked from a process that may have threads, so it
// keeps to system calls on buffers of its own: no allocation, no stdio.
struct GuardState {
    char mark[64];  // this process's own part of the mark, "PID-START"
};

// The folders the run made (scratch folders, a players' place), shared with
// the guard, which removes those still there once the run has gone: a slot
// is a path, "" when free. In memory the guard shares, as folders are made
// after it started.
constexpr int kFolderSlots = 256;
constexpr int kFolderPath = 512;
// The X servers the run started, which the guard waits for before it looks
// at the sockets: a server killed with its run may still be ending, its
// listening socket open, when the guard finds the run gone.
constexpr int kServerSlots = 16;
struct MadeFolders {
    char path[kFolderSlots][kFolderPath];
    long guard;  // the guard's id, once it runs
    long server[kServerSlots];  // 0 when free
};
MadeFolders* made_folders = nullptr;
constexpr int kRemoveDepth = 48;
// GoogleTest's captured output, in a file of the system's temporary folder
// whatever TEST_TMPDIR says: kept in the table too while it is there.
constexpr char kCaptureFile[] = "/tmp/gtest_captured_stream.";

long sys_read(int fd, void* buf, unsigned long size) { return syscall(SYS_read, fd, buf, size); }

int open_ro(const char* path, int flags) {
    return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC | flags));
}

void nap_ms(long ms) {
    timespec t = {0, ms * 1000000L};
    while (syscall(SYS_nanosleep, &t, &t) != 0 && errno == EINTR) {}
}

// Appends `from` at `at` within `to` of `size` bytes; the end, or null when it
// does not fit.
char* append(char* at, const char* from, const char* end) {
    if (!at) return nullptr;
    while (*from) {
        if (at + 1 >= end) return nullptr;
        *at++ = *from++;
    }
    *at = '\0';
    return at;
}

char* append_number(char* at, long n, const char* end) {
    char digits[24];
    int i = 0;
    do digits[i++] = static_cast<char>('0' + n % 10);
    while ((n /= 10) > 0 && i < 23);
    char text[24];
    for (int j = 0; j < i; ++j) text[j] = digits[i - 1 - j];
    text[i] = '\0';
    return append(at, text, end);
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

// Whether an environment entry is the mark with `own` among its parts (a run
// started by a run carries the marks of both, outer first).
bool marks_run(const char* entry, unsigned long len, const char* own) {
    const unsigned long name = sizeof kMarkName - 1;
    if (len <= name || std::memcmp(entry, kMarkName, name) != 0 || entry[name] != '=') return false;
    const unsigned long own_len = std::strlen(own);
    unsigned long from = name + 1;
    while (from <= len) {
        unsigned long to = from;
        while (to < len && entry[to] != ':') ++to;
        if (to - from == own_len && std::memcmp(entry + from, own, own_len) == 0) return true;
        from = to + 1;
    }
    return false;
}

// Whether process `pid` carries the run's mark in the environment it was
// started with (a process gone, a zombie, or one of another user's that
// cannot be read, does not).
bool carries_mark(long pid, const char* own) {
    char path[48];
    char* at = append(path, "/proc/", path + sizeof path);
    at = append_number(at, pid, path + sizeof path);
    at = append(at, "/environ", path + sizeof path);
    if (!at) return false;
    const int fd = open_ro(path, 0);
    if (fd < 0) return false;
    // Entries end in NUL; an entry longer than the buffer is read only in part
    // (the mark is short and comes whole).
    char entry[512];
    unsigned long len = 0;
    bool found = false;
    char buf[4096];
    long n;
    while (!found && (n = sys_read(fd, buf, sizeof buf)) > 0) {
        for (long i = 0; i < n && !found; ++i) {
            if (buf[i] == '\0') {
                found = marks_run(entry, len, own);
                len = 0;
            } else if (len < sizeof entry) {
                entry[len++] = buf[i];
            }
        }
    }
    syscall(SYS_close, fd);
    return found;
}

struct Dirent64 {
    unsigned long long ino;
    long long off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

// Calls `each(name)` for every entry of a folder.
template <typename Each>
void each_entry(const char* folder, Each each) {
    const int fd = open_ro(folder, O_DIRECTORY);
    if (fd < 0) return;
    alignas(8) char buf[8192];
    long n;
    while ((n = syscall(SYS_getdents64, fd, buf, sizeof buf)) > 0) {
        for (long at = 0; at < n;) {
            const Dirent64* e = reinterpret_cast<const Dirent64*>(buf + at);
            each(static_cast<const char*>(e->name));
            at += e->reclen;
        }
    }
    syscall(SYS_close, fd);
}

// Whether process `pid` is a run's guard.
bool is_guard(long pid) {
    char path[48];
    char* at = append(path, "/proc/", path + sizeof path);
    at = append_number(at, pid, path + sizeof path);
    at = append(at, "/comm", path + sizeof path);
    if (!at) return false;
    const int fd = open_ro(path, 0);
    if (fd < 0) return false;
    char name[32] = {};
    const long n = sys_read(fd, name, sizeof name - 1);
    syscall(SYS_close, fd);
    const unsigned long len = sizeof kGuardName - 1;
    return n > static_cast<long>(len) - 1 && std::memcmp(name, kGuardName, len) == 0 &&
           (name[len] == '\n' || name[len] == '\0');
}

// Sends `sig` (0: none) to every process that carries the mark but the
// guards; how many.
int sweep(const GuardState* g, int sig) {
    const long self = static_cast<long>(syscall(SYS_getpid));
    int found = 0;
    each_entry("/proc", [&](const char* name) {
        const long pid = whole_number(name);
        if (pid <= 1 || pid == self || !carries_mark(pid, g->mark) || is_guard(pid)) return;
        ++found;
        if (sig != 0) syscall(SYS_kill, pid, sig);
    });
    return found;
}

// Whether display socket `path` has no listener (a server killed before it
// could remove it).
bool socket_dead(const char* path) {
    // Not blocking: a listener whose queue is full (a server that hangs)
    // would hold a blocking connect for ever; it is a listener all the same.
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) return false;
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path, std::strlen(path) + 1);
    const bool refused =
        connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 && errno == ECONNREFUSED;
    syscall(SYS_close, s);
    return refused;
}

// The X servers' start-up lock (tests/support/x_server.cpp): a socket bound
// to the name while it is held; -1 when it could not be had in a few looks.
int take_start_lock() {
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, kXStartLock, sizeof kXStartLock - 1);
    const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + sizeof kXStartLock);
    for (int look = 0; look < kLockLooks; ++look) {
        if (bind(s, reinterpret_cast<const sockaddr*>(&addr), size) == 0) return s;
        if (errno != EADDRINUSE) break;
        nap_ms(50);
    }
    syscall(SYS_close, s);
    return -1;
}

// Whether process `pid` runs: there, and no zombie (a server killed with its
// run waits as one for its new parent to take it in).
bool runs(long pid) {
    if (syscall(SYS_kill, pid, 0) != 0 && errno == ESRCH) return false;
    char path[48];
    char* at = append(path, "/proc/", path + sizeof path);
    at = append_number(at, pid, path + sizeof path);
    at = append(at, "/stat", path + sizeof path);
    if (!at) return true;
    const int fd = open_ro(path, 0);
    if (fd < 0) return true;
    char text[512];
    const long n = sys_read(fd, text, sizeof text);
    syscall(SYS_close, fd);
    for (long i = n - 1; i > 0; --i)
        if (text[i] == ')') return i + 2 >= n || text[i + 2] != 'Z';
    return true;
}

}  // namespace

int open_own_folder(int at, const char* name) {
    const int flags = O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    // Root may open and empty any folder as it is.
    if (syscall(SYS_geteuid) == 0) return static_cast<int>(syscall(SYS_openat, at, name, O_RDONLY | flags));
    const int path = static_cast<int>(syscall(SYS_openat, at, name, O_PATH | flags));
    if (path < 0) return -1;
    struct stat st;
    if (fstat(path, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != static_cast<uid_t>(syscall(SYS_geteuid))) {
        syscall(SYS_close, path);
        return -1;
    }
    // The folder opened, by its descriptor: what its name leads to now may
    // be another.
    if ((st.st_mode & S_IRWXU) != S_IRWXU) {
        char self[48];
        char* end = append(self, "/proc/self/fd/", self + sizeof self);
        end = append_number(end, path, self + sizeof self);
        if (end) syscall(SYS_fchmodat, AT_FDCWD, self, (st.st_mode & 07777) | S_IRWXU);
    }
    const int fd = static_cast<int>(syscall(SYS_openat, path, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    syscall(SYS_close, path);
    return fd;
}

void remove_dead_x_sockets() {
    const uid_t self = static_cast<uid_t>(syscall(SYS_geteuid));
    each_entry("/tmp/.X11-unix", [&](const char* name) {
        if (name[0] != 'X' || whole_number(name + 1) < 0) return;
        char lock[64], path[64];
        char* at = append(lock, "/tmp/.", lock + sizeof lock);
        at = append(at, name, lock + sizeof lock);
        at = append(at, "-lock", lock + sizeof lock);
        char* pat = append(path, "/tmp/.X11-unix/", path + sizeof path);
        pat = append(pat, name, path + sizeof path);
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
            if (pid <= 0 || runs(pid)) return;
        } else if (errno != ENOENT) {
            return;
        }
        syscall(SYS_unlink, path);
        if (own_lock) syscall(SYS_unlink, lock);
    });
}

namespace {

// An X server ended by SIGKILL leaves its socket: once the run's servers are
// gone, the dead ones go, under the servers' start lock.
void remove_x_sockets() {
    const int held = take_start_lock();
    if (held < 0) return;
    remove_dead_x_sockets();
    syscall(SYS_close, held);
}

// Removes what is in the folder `fd` (closed here), its own folders made
// open first (a test may have closed them), links never followed; `depth`
// folders further down at most.
void empty_folder(int fd, int depth) {
    alignas(8) char buf[4096];
    // An entry another user swaps between a folder and a link as it is
    // looked at is tried again, a bounded number of times.
    int races = 0;
    for (;;) {
        const long n = syscall(SYS_getdents64, fd, buf, sizeof buf);
        if (n <= 0) break;
        bool again = false;
        for (long at = 0; at < n;) {
            const Dirent64* e = reinterpret_cast<const Dirent64*>(buf + at);
            at += e->reclen;
            const char* name = e->name;
            if (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]))) continue;
            if (syscall(SYS_unlinkat, fd, name, 0) == 0) {
                again = true;
                continue;
            }
            if (errno != EISDIR || depth <= 0) continue;
            const int sub = open_own_folder(fd, name);
            if (sub < 0) {
                if ((errno == ELOOP || errno == ENOTDIR) && races++ < 1000) again = true;
                continue;
            }
            empty_folder(sub, depth - 1);
            if (syscall(SYS_unlinkat, fd, name, AT_REMOVEDIR) == 0 || (errno == ENOTDIR && races++ < 1000))
                again = true;
        }
        // The listing is read again from its start once entries went.
        if (again) syscall(SYS_lseek, fd, 0, SEEK_SET);
    }
    syscall(SYS_close, fd);
}

}  // namespace

void remove_own_folder(const char* path) {
    const int fd = open_own_folder(AT_FDCWD, path);
    if (fd < 0) return;
    empty_folder(fd, kRemoveDepth);
    syscall(SYS_unlinkat, AT_FDCWD, path, AT_REMOVEDIR);
}

namespace {

// The run's folders still there, each a folder of this user's (not a link)
// whose name the tests give their folders.
void remove_made_folders() {
    if (!made_folders) return;
    const uid_t self = static_cast<uid_t>(syscall(SYS_geteuid));
    for (int i = 0; i < kFolderSlots; ++i) {
        const char* path = made_folders->path[i];
        const char* name = path;
        for (const char* c = path; *c; ++c)
            if (*c == '/') name = c + 1;
        if (std::strncmp(path, kCaptureFile, sizeof kCaptureFile - 1) == 0) {
            struct stat st;
            if (fstatat(AT_FDCWD, path, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_uid == self)
                syscall(SYS_unlinkat, AT_FDCWD, path, 0);
            continue;
        }
        // A run folder goes once its lock is free, then its lock: a process
        // of the run's that was forked, not started, holds it until the last
        // of its descriptors closes, a moment after /proc stopped showing its
        // mark as it ended.
        if (!path[0] || !is_run_folder_name(name)) continue;
        for (int look = 0; look < kFolderLooks && !remove_dead_run(path, remove_own_folder); ++look) {
            if (run_state(path) != RunState::lives) break;
            nap_ms(50);
        }
    }
}

// The guard: waits for the end of the test's process (the pipe's only writer)
// and ends what carries the mark, SIGTERM first, then removes the dead X
// sockets and the run's folders, whatever it found running. Started with
// every signal blocked, it is deaf to a terminal's signals and in a session
// of its own before it takes any, and no child of the test's process: a
// Ctrl-C meant for the run, a kill of the run's process group, or ctest's
// end of the test's whole tree at its time limit does not end it before it
// has done its work.
[[noreturn]] void guard(int watch_fd, GuardState* g) {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU}) sigaction(sig, &ignore, nullptr);
    syscall(SYS_setsid);
    // Its parent, started from the test's process, ends at once: the guard is
    // taken in by another.
    const long below = syscall(SYS_fork);
    if (below != 0) {
        if (made_folders) made_folders->guard = below;
        syscall(SYS_exit_group, below > 0 ? 0 : 1);
    }
    prctl(PR_SET_NAME, kGuardName);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // It holds nothing of the test's but the pipe it watches: a pipe's write
    // end held here (the test's output to ctest, say) would keep its reader
    // waiting.
    if (watch_fd != 3) {
        syscall(SYS_dup3, watch_fd, 3, 0);
        watch_fd = 3;
    }
    syscall(SYS_close_range, 4u, ~0u, 0u);
    const int null = open_ro("/dev/null", 0);
    if (null >= 0) {
        syscall(SYS_dup3, null, 0, 0);
        syscall(SYS_dup3, null, 1, 0);
        syscall(SYS_dup3, null, 2, 0);
        if (null > 3) syscall(SYS_close, null);
    }
    char byte[64];
    for (;;) {
        const long n = sys_read(watch_fd, byte, sizeof byte);
        if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    if (sweep(g, SIGTERM) > 0) {
        for (int look = 0; look < kTermLooks && sweep(g, 0) > 0; ++look) nap_ms(50);
        for (int look = 0; look < kKillLooks && sweep(g, SIGKILL) > 0; ++look) nap_ms(50);
    }
    // Also when none of the run's was left to end: its X server may have been
    // killed with it (a kill of its process group, ctest's time limit), and
    // be ending still, its socket open, a while after its mark can no longer
    // be read.
    if (made_folders)
        for (long pid : made_folders->server)
            for (int look = 0; pid > 0 && look < kServerLooks && runs(pid); ++look) nap_ms(50);
    remove_x_sockets();
    // Once nothing of the run's writes there any more.
    remove_made_folders();
    syscall(SYS_exit_group, 0);
    __builtin_unreachable();
}

std::mutex start_lock;
GuardState guard_state;
pid_t marked_by = 0;   // the process whose mark the environment holds
pid_t guarded_by = 0;  // the process whose guard runs
int guard_fd = -1;     // the write end of the guard's pipe, in guarded_by

// The environment's mark with this process's own part, set once per process
// (a forked child that starts children of its own marks them with its part
// too, and has a guard of its own).
void mark_locked() {
    const pid_t self = getpid();
    if (marked_by == self) return;
    ProcessStat st;
    const unsigned long long start = process_stat(self, &st) ? st.start : 0;
    const std::string own = std::to_string(self) + "-" + std::to_string(start);
    std::strncpy(guard_state.mark, own.c_str(), sizeof guard_state.mark - 1);
    const char* outer = getenv(kMarkName);
    // A test program started again with its mark already holds it.
    const std::string held = outer ? outer : "";
    const bool has_own = held == own || (held.size() > own.size() && held.compare(held.size() - own.size(), own.size(), own) == 0 &&
                                         held[held.size() - own.size() - 1] == ':');
    if (!has_own) setenv(kMarkName, (held.empty() ? own : held + ":" + own).c_str(), 1);
    marked_by = self;
}

// A table of the folders, of this process's own, for its guard: a forked child
// with no guard of its own writes in its parent's (they go when the parent
// goes); one that starts a guard has a table of its own from then on.
pid_t folders_owner = 0;
void own_folders_locked() {
    const pid_t self = getpid();
    if (folders_owner == self) return;
    void* at = mmap(nullptr, sizeof(MadeFolders), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return;
    made_folders = static_cast<MadeFolders*>(at);
    folders_owner = self;
}

// The guard's pipe's write end, the guard started if need be; -1 when it could
// not be (the children still end with their starter).
int guard_locked() {
    mark_locked();
    const pid_t self = getpid();
    if (guarded_by == self) return guard_fd;
    own_folders_locked();  // before the guard, which reads it
    guard_fd = -1;  // a parent's, if any: not this process's to close
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return -1;
    // Every signal held until the guard is deaf to them: a kill of the run's
    // group at this moment ends no guard halfway set up.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t pid = fork();
    if (pid == 0) {
        syscall(SYS_close, ends[1]);
        guard(ends[0], &guard_state);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    close(ends[0]);
    if (pid < 0) {
        close(ends[1]);
        return -1;
    }
    // The guard's parent ends once it has started the guard.
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    guarded_by = self;
    guard_fd = ends[1];
    return guard_fd;
}

}  // namespace

namespace {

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
    int held = -1;
    {
        std::lock_guard<std::mutex> hold(start_lock);
        held = guard_locked();
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // The guard watches for the end of the test's process alone.
        if (held >= 0) close(held);
        // A child starts as a shell starts a program: a lost reader and a
        // file-size limit at their defaults, whatever the test's process (or
        // what started it) ignores; the program under test decides for itself.
        signal(SIGPIPE, SIG_DFL);
        signal(SIGXFSZ, SIG_DFL);
        // The programs it runs (a game) keep SDL's handling of their signals.
        if (sdl_signals_off_here) drop_from_environment(kNoSdlSignals);
        if (!ends_with_parent(parent, death_signal)) _exit(127);
    }
    return pid;
}

void begin_run(char** argv) {
    // Ended when the process that started it (ctest, a shell) ends: its guard
    // then ends the rest. (A parent gone already has handed it to another.)
    const pid_t parent = getppid();
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() != parent) _exit(1);
    // Its mark in the environment it starts with, where /proc shows it: what
    // it forks without starting a program carries the mark as well.
    {
        std::lock_guard<std::mutex> hold(start_lock);
        const char* before = getenv(kMarkName);
        const std::string held = before ? before : "";
        mark_locked();
        const char* after = getenv(kMarkName);
        char exe[4096];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (after && held != after && n > 0) {
            // By its own path, which names the process as before.
            exe[n] = '\0';
            execv(exe, argv);
            // Started as it is, it runs on: its programs carry the mark still.
        }
    }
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
    return guarded_by == getpid() && made_folders ? static_cast<pid_t>(made_folders->guard) : 0;
}

bool ends_with_parent(pid_t parent, int death_signal) {
    return prctl(PR_SET_PDEATHSIG, death_signal) == 0 && getppid() == parent;
}

void mark_run() {
    std::lock_guard<std::mutex> hold(start_lock);
    mark_locked();
}

void guard_folder(const std::string& path, bool made) {
    std::lock_guard<std::mutex> hold(start_lock);
    // A process of the tests' own (not a child forked from one) starts its
    // guard with its first folder: a killed run that started no child leaves
    // none either.
    if (made && !made_folders) guard_locked();
    if (!made_folders || path.size() >= kFolderPath) return;
    for (char* slot : made_folders->path) {
        // A capture file GoogleTest has removed frees its slot.
        struct stat st;
        const bool free = slot[0] == '\0' || (std::strncmp(slot, kCaptureFile, sizeof kCaptureFile - 1) == 0 &&
                                              lstat(slot, &st) != 0 && errno == ENOENT);
        if (made ? !free : path != slot) continue;
        if (made)
            std::memcpy(slot, path.c_str(), path.size() + 1);
        else
            slot[0] = '\0';
        return;
    }
}

void guard_server(pid_t pid, bool started) {
    std::lock_guard<std::mutex> hold(start_lock);
    if (!made_folders || pid <= 0) return;
    for (long& slot : made_folders->server) {
        if (started ? slot != 0 : slot != pid) continue;
        slot = started ? pid : 0;
        return;
    }
}

pid_t start_test_program(const std::string& filter, const std::vector<std::string>& env, int said) {
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return -1;
    std::vector<std::string> words = {std::string(exe, static_cast<size_t>(n)), "--gtest_brief=1",
                                      "--gtest_filter=" + filter};
    mark_run();  // before the environment is copied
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

bool process_runs(pid_t pid) {
    char state = 0;
    FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "re");
    const bool running = stat && std::fscanf(stat, "%*d (%*[^)]) %c", &state) == 1 && state != 'Z';
    if (stat) std::fclose(stat);
    return running;
}

bool process_ends(pid_t pid) {
    for (int look = 0; look < 18000; ++look) {
        if (!process_runs(pid)) return true;
        usleep(10000);
    }
    return false;
}

}  // namespace kt
