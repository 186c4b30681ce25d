// A run's life is its lock, which the kernel drops with the run's last
// process in whatever pid namespace it ran: a process id is never trusted for
// it, since another namespace cannot see it and a later process may be given
// it. A process's own life is the kernel's word and /proc's.
#include "tests/support/run_facts.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kt {
namespace {

constexpr size_t kPrefix = sizeof kRunFolderPrefix - 1;
constexpr size_t kSuffix = sizeof kRunLockSuffix - 1;

const char* last_part(const char* path) {
    const char* name = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/' && c[1]) name = c + 1;
    return name;
}

bool tag_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Whether `name` (up to `len` bytes) is the prefix and a tag.
bool folder_name(const char* name, size_t len) {
    if (len != kPrefix + kRunTagLength || std::strncmp(name, kRunFolderPrefix, kPrefix) != 0) return false;
    for (size_t i = kPrefix; i < len; ++i)
        if (!tag_char(name[i])) return false;
    return true;
}

// `path` with its trailing slashes left off, its length.
size_t trimmed(const char* path) {
    size_t n = std::strlen(path);
    while (n > 1 && path[n - 1] == '/') --n;
    return n;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void fill_tag(char* at) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[kRunTagLength];
    if (syscall(SYS_getrandom, bytes, sizeof bytes, 0) != static_cast<long>(sizeof bytes)) {
        // No random source: the clock and the process, spread.
        timespec t = {};
        clock_gettime(CLOCK_MONOTONIC, &t);
        unsigned long long x = static_cast<unsigned long long>(t.tv_nsec) * 0x9E3779B97F4A7C15ull ^
                               static_cast<unsigned long long>(getpid()) << 20 ^ static_cast<unsigned long long>(t.tv_sec);
        for (unsigned char& b : bytes) {
            x ^= x >> 29;
            x *= 0xBF58476D1CE4E5B9ull;
            b = static_cast<unsigned char>(x >> 32);
        }
    }
    for (int i = 0; i < kRunTagLength; ++i) at[i] = kChars[bytes[i] % (sizeof kChars - 1)];
}

// Takes the lock of descriptor `fd` without waiting; false with errno (EEXIST
// where another holds it: the name is then as good as taken).
bool lock_now(int fd) {
    int r;
    while ((r = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
    if (r != 0 && errno == EWOULDBLOCK) errno = EEXIST;
    return r == 0;
}

// The lock made at `lock`, held before anyone can open it by that name: a
// nameless file locked and then linked in, or (where the file system makes no
// nameless files) one made at its name, locked, and checked to be still the
// one there (a sweep may have taken it meanwhile for a dead run's). Its mode
// is 0600 whatever the umask: no other user may open it, so none can hold a
// run's lock and keep its folders from every sweep (root's check judges it
// all the same; another user's judges it unknown). Never waits. -1 with errno
// EEXIST when the name is taken (or its file is held by another: a sweep
// judging it), another errno when no lock can be had here (ENOLCK: the file
// system keeps no locks).
int make_lock(const char* base, const char* lock) {
    int fd = open(base, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        fchmod(fd, 0600);
        if (!lock_now(fd)) {
            const int why = errno;
            close(fd);
            errno = why;
            return -1;
        }
        char self[64] = "/proc/self/fd/";
        char digits[16];
        int n = 0, v = fd;
        do digits[n++] = static_cast<char>('0' + v % 10);
        while ((v /= 10) > 0);
        char* at = self + std::strlen(self);
        while (n > 0) *at++ = digits[--n];
        *at = '\0';
        if (linkat(AT_FDCWD, self, AT_FDCWD, lock, AT_SYMLINK_FOLLOW) == 0 ||
            (errno != EEXIST && linkat(fd, "", AT_FDCWD, lock, AT_EMPTY_PATH) == 0))
            return fd;
        const int why = errno;
        close(fd);
        if (why == EEXIST) {
            errno = EEXIST;
            return -1;
        }
    }
    fd = open(lock, O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    fchmod(fd, 0600);
    // A sweep that found it before it was locked holds it a moment to judge
    // it, and removes it: the name is given up, not waited for. One that
    // removed it shows in the check.
    struct stat held, named;
    if (!lock_now(fd)) {
        const int why = errno;
        // Made here: still this one at its name, it goes.
        if (fstat(fd, &held) == 0 && lstat(lock, &named) == 0 && same_file(held, named)) unlink(lock);
        close(fd);
        errno = why;
        return -1;
    }
    if (fstat(fd, &held) != 0 || lstat(lock, &named) != 0 || !same_file(held, named)) {
        close(fd);
        errno = EEXIST;
        return -1;
    }
    return fd;
}

}  // namespace

bool is_run_folder_name(const char* path) {
    const char* name = last_part(path);
    return folder_name(name, trimmed(name));
}

bool is_run_lock_name(const char* path) {
    const char* name = last_part(path);
    const size_t n = std::strlen(name);
    return n > kSuffix && std::strcmp(name + n - kSuffix, kRunLockSuffix) == 0 && folder_name(name, n - kSuffix);
}

bool run_lock_path(const char* folder, char* out, size_t size) {
    const size_t n = trimmed(folder);
    if (!is_run_folder_name(folder) || n + kSuffix + 1 > size) return false;
    std::memcpy(out, folder, n);
    std::memcpy(out + n, kRunLockSuffix, kSuffix + 1);
    return true;
}

bool run_folder_of_lock(const char* lock, char* out, size_t size) {
    const size_t n = std::strlen(lock);
    if (!is_run_lock_name(lock) || n - kSuffix + 1 > size) return false;
    std::memcpy(out, lock, n - kSuffix);
    out[n - kSuffix] = '\0';
    return true;
}

int hold_file_at(const char* path, int flags, uid_t owner) {
    for (int round = 0; round < 8; ++round) {
        const int fd = open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) return -1;
        struct stat held, named;
        int why = 0;
        if (fstat(fd, &held) != 0)
            why = errno;
        else if (!S_ISREG(held.st_mode))
            why = EINVAL;
        else if (owner != static_cast<uid_t>(-1) && held.st_uid != owner)
            why = EPERM;
        int r = -1;
        if (!why) {
            while ((r = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
            if (r != 0) why = errno;
        }
        if (why) {
            close(fd);
            errno = why;
            return -1;
        }
        // Its holder removes it as it lets it go: one who waited on that
        // file takes the next one.
        if (lstat(path, &named) == 0 && same_file(held, named)) return fd;
        close(fd);
    }
    errno = EWOULDBLOCK;
    return -1;
}

RunState run_state(const char* folder) {
    char lock[4096];
    if (!run_lock_path(folder, lock, sizeof lock)) return RunState::unknown;
    const int fd = hold_file_at(lock, O_RDONLY, static_cast<uid_t>(-1));
    if (fd >= 0) {
        close(fd);
        return RunState::dead;
    }
    return errno == ENOENT ? RunState::dead : errno == EWOULDBLOCK ? RunState::lives : RunState::unknown;
}

int hold_dead_run(const char* folder) {
    char lock[4096];
    if (!run_lock_path(folder, lock, sizeof lock)) return -1;
    const int fd = hold_file_at(lock, O_RDONLY, static_cast<uid_t>(-1));
    return fd >= 0 ? fd : errno == ENOENT ? kNoRunLock : -1;
}

void drop_run_lock(const char* folder, int held) {
    if (held < 0) return;
    char lock[4096];
    struct stat st;
    if (run_lock_path(folder, lock, sizeof lock) && lstat(folder, &st) != 0 && errno == ENOENT) unlink(lock);
    close(held);
}

bool remove_dead_run(const char* folder, void (*remove)(const char* folder)) {
    const uid_t self = geteuid();
    struct stat st;
    const bool there = lstat(folder, &st) == 0;
    if (there && (!S_ISDIR(st.st_mode) || st.st_uid != self)) return false;
    if (!there && errno != ENOENT) return false;
    const int held = hold_dead_run(folder);
    if (held == -1) return false;
    // Another user's file by the lock's name (in a folder they may add to)
    // decides nothing of this user's run.
    if (held >= 0 && (fstat(held, &st) != 0 || st.st_uid != self)) {
        close(held);
        return false;
    }
    if (there) remove(folder);
    drop_run_lock(folder, held);
    return true;
}

int make_run_folder(const char* base, mode_t mode, char* folder, size_t size,
                    void (*guard)(const char* folder, bool made, void* with), void* with) {
    size_t n = trimmed(base);
    if (n == 1 && base[0] == '/') n = 0;
    if (n + 1 + kPrefix + kRunTagLength + kSuffix + 1 > size) {
        errno = ENAMETOOLONG;
        return -1;
    }
    char lock[4096];
    if (n + 1 + kPrefix + kRunTagLength + kSuffix + 1 > sizeof lock) {
        errno = ENAMETOOLONG;
        return -1;
    }
    char dir[4096];
    std::memcpy(dir, n ? base : "/", n ? n : 1);
    dir[n ? n : 1] = '\0';
    std::memcpy(folder, base, n);
    folder[n] = '/';
    std::memcpy(folder + n + 1, kRunFolderPrefix, kPrefix);
    char* tag = folder + n + 1 + kPrefix;
    tag[kRunTagLength] = '\0';
    for (int attempt = 0; attempt < 100; ++attempt) {
        fill_tag(tag);
        run_lock_path(folder, lock, sizeof lock);
        if (guard) guard(folder, true, with);
        const int fd = make_lock(dir, lock);
        if (fd < 0) {
            const int why = errno;
            if (guard) guard(folder, false, with);
            if (why == EEXIST) continue;
            errno = why;
            return -1;
        }
        if (mkdir(folder, 0700) == 0 && (mode == 0700 || chmod(folder, mode) == 0)) return fd;
        const int why = errno;
        rmdir(folder);  // one whose mode could not be set
        unlink(lock);   // held still, so no one else's
        close(fd);
        if (guard) guard(folder, false, with);
        if (why == EEXIST) continue;  // a dead run's folder with no lock
        errno = why;
        return -1;
    }
    errno = EEXIST;
    return -1;
}

char* append_number(char* at, long n, const char* end) {
    char digits[24];
    int i = 0;
    do digits[i++] = static_cast<char>('0' + n % 10);
    while ((n /= 10) > 0 && i < 23);
    if (!at || at + i >= end) return nullptr;
    while (i > 0) *at++ = digits[--i];
    *at = '\0';
    return at;
}

char* append_text(char* at, const char* text, const char* end) {
    if (!at) return nullptr;
    while (*text) {
        if (at + 1 >= end) return nullptr;
        *at++ = *text++;
    }
    *at = '\0';
    return at;
}

namespace {

// Folders below a removed one that are looked into at most.
constexpr int kRemoveDepth = 48;

// Opens folder `name` in folder `at` (a descriptor, or AT_FDCWD) for reading
// and removing its entries, never through a link: where this process is not
// root, its owner's rights are given back on the folder opened, by its
// descriptor. -1 when it is no folder of this user's or cannot be opened.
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
        char* end = append_text(self, "/proc/self/fd/", self + sizeof self);
        end = append_number(end, path, self + sizeof self);
        if (end) syscall(SYS_fchmodat, AT_FDCWD, self, (st.st_mode & 07777) | S_IRWXU);
    }
    const int fd = static_cast<int>(syscall(SYS_openat, path, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    syscall(SYS_close, path);
    return fd;
}

// Removes what is in the folder `fd` (closed here), its own folders made
// open first, links never followed; `depth` folders further down at most.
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
            const dirent64* e = reinterpret_cast<const dirent64*>(buf + at);
            at += e->d_reclen;
            const char* name = e->d_name;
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

void remove_folder_tree(const char* path) {
    const int fd = open_own_folder(AT_FDCWD, path);
    if (fd < 0) return;
    empty_folder(fd, kRemoveDepth);
    syscall(SYS_unlinkat, AT_FDCWD, path, AT_REMOVEDIR);
}

void sweep_dead_runs(const char* base, void (*remove)(const char* folder)) {
    const int fd = open(base, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return;
    }
    const size_t n = trimmed(base);
    char path[4096];
    if (n + 2 + kPrefix + kRunTagLength > sizeof path) {
        closedir(d);
        return;
    }
    std::memcpy(path, base, n);
    path[n] = '/';
    // Each run once, whether its folder or its lock is met first: a lock is
    // looked at only where no folder is left beside it.
    while (dirent* e = readdir(d)) {
        const bool lock = is_run_lock_name(e->d_name);
        if (!lock && !is_run_folder_name(e->d_name)) continue;
        std::memcpy(path + n + 1, e->d_name, kPrefix + kRunTagLength);
        path[n + 1 + kPrefix + kRunTagLength] = '\0';
        struct stat st;
        if (lock && fstatat(dirfd(d), path + n + 1, &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
        remove_dead_run(path, remove);
    }
    closedir(d);
}

Listener socket_listener(const char* path) {
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    const bool abstract = path[0] == '@';
    const size_t n = std::strlen(path);
    if (n == 0 || n >= sizeof addr.sun_path) return Listener::unknown;
    socklen_t len;
    if (abstract) {
        std::memcpy(addr.sun_path + 1, path + 1, n - 1);
        len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + n);
    } else {
        // A connection to a file that is no socket is refused as well.
        struct stat st;
        if (lstat(path, &st) != 0 || !S_ISSOCK(st.st_mode)) return Listener::unknown;
        std::memcpy(addr.sun_path, path, n + 1);
        len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + n + 1);
    }
    // Not blocking: a listener whose queue is full (a server that hangs)
    // would hold a blocking connect for ever, and is a listener all the same.
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) return Listener::unknown;
    int r;
    while ((r = connect(s, reinterpret_cast<const sockaddr*>(&addr), len)) != 0 && errno == EINTR) {}
    const int why = errno;
    close(s);
    if (r == 0 || why == EAGAIN || why == EINPROGRESS) return Listener::listens;
    return why == ECONNREFUSED ? Listener::none : Listener::unknown;
}

ProcessState process_state(pid_t pid, ProcessStat* out) {
    if (pid <= 0) return ProcessState::gone;
    // The kernel's word first: a process gone is gone, wherever /proc is.
    if (kill(pid, 0) != 0 && errno == ESRCH) return ProcessState::gone;
    char path[48];
    char* end = append_text(path, "/proc/", path + sizeof path);
    end = append_number(end, pid, path + sizeof path);
    end = append_text(end, "/stat", path + sizeof path);
    const int fd = end ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    char text[1024];
    long n = -1;
    if (fd >= 0) {
        n = read(fd, text, sizeof text - 1);
        close(fd);
    }
    // Gone between the looks, or not shown.
    if (n <= 0) return kill(pid, 0) != 0 && errno == ESRCH ? ProcessState::gone : ProcessState::unknown;
    text[n] = '\0';
    // "pid (name) state ppid pgrp ...": the name may hold spaces and
    // parentheses.
    long open_at = -1, close_at = -1;
    for (long i = 0; i < n && open_at < 0; ++i)
        if (text[i] == '(') open_at = i;
    for (long i = n - 1; i > 0 && close_at < 0; --i)
        if (text[i] == ')') close_at = i;
    if (open_at < 0 || close_at <= open_at || close_at + 2 >= n) return ProcessState::unknown;
    ProcessStat st;
    st.pid = pid;
    st.state = text[close_at + 2];
    for (long i = open_at + 1, k = 0; i < close_at && k < static_cast<long>(sizeof st.name) - 1; ++i, ++k)
        st.name[k] = text[i];
    // The fields after the state, counted from it: the parent (1), the group
    // (2), the processor times (11 to 14) and the start (19).
    unsigned long long field[20] = {};
    int at = 0;
    for (long i = close_at + 3; i < n && at < 20; ++i) {
        if (text[i] == ' ') {
            ++at;
            continue;
        }
        if (at >= 1 && text[i] >= '0' && text[i] <= '9') field[at] = field[at] * 10 + static_cast<unsigned>(text[i] - '0');
    }
    if (at < 19) return ProcessState::unknown;
    st.parent = static_cast<pid_t>(field[1]);
    st.group = static_cast<pid_t>(field[2]);
    st.ticks = static_cast<long long>(field[11] + field[12] + field[13] + field[14]);
    st.start = field[19];
    if (out) *out = st;
    return st.state == 'Z' || st.state == 'X' || st.state == 'x' ? ProcessState::gone : ProcessState::runs;
}

namespace {

// Where descriptor `fd` of process `pid` leads ("pipe:[N]", "anon_inode:[pidfd]",
// a path), in `link`; false with errno when it cannot be read.
bool fd_link(pid_t pid, const std::string& fd, std::string* link) {
    char text[4096];
    const std::string path = "/proc/" + std::to_string(pid) + "/fd/" + fd;
    const ssize_t n = readlink(path.c_str(), text, sizeof text);
    if (n < 0) return false;
    link->assign(text, static_cast<size_t>(n));
    return true;
}

// Whether a process other than `except` holds a descriptor that leads to
// `link`: 1 yes, 0 no, -1 when /proc cannot be listed.
int held_elsewhere(const std::string& link, pid_t except) {
    DIR* procs = opendir("/proc");
    if (!procs) return -1;
    int held = 0;
    while (dirent* e = readdir(procs)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 0 || !end || *end || pid == except) continue;
        DIR* fds = opendir(("/proc/" + std::string(e->d_name) + "/fd").c_str());
        if (!fds) continue;  // gone, or another user's (who cannot hold this user's pipe)
        std::string to;
        while (dirent* f = readdir(fds))
            if (f->d_name[0] != '.' && fd_link(static_cast<pid_t>(pid), f->d_name, &to) && to == link) held = 1;
        closedir(fds);
        if (held) break;
    }
    closedir(procs);
    return held;
}

// Whether the program guard `guard` watches has ended: 1 it has (a zombie
// has; a pidfd that names no process any more, its status taken), 0 it runs,
// -1 it cannot be judged.
int watched_program_ended(pid_t guard) {
    std::string link;
    if (!fd_link(guard, "3", &link)) return errno == ENOENT ? 1 : -1;
    if (link == "anon_inode:[pidfd]" || link.rfind("pidfd:", 0) == 0) {
        std::string info;
        if (FILE* f = std::fopen(("/proc/" + std::to_string(guard) + "/fdinfo/3").c_str(), "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, f))
                if (std::strncmp(line, "Pid:", 4) == 0) info = line + 4;
            std::fclose(f);
        }
        char* end = nullptr;
        const long pid = std::strtol(info.c_str(), &end, 10);
        if (info.empty() || end == info.c_str()) return -1;
        if (pid < 0) return 1;
        // 0: a process this /proc's namespace does not show.
        if (pid == 0) return -1;
        const ProcessState state = process_state(static_cast<pid_t>(pid));
        return state == ProcessState::gone ? 1 : state == ProcessState::runs ? 0 : -1;
    }
    if (link.rfind("pipe:", 0) == 0) {
        const int held = held_elsewhere(link, guard);
        return held < 0 ? -1 : held ? 0 : 1;
    }
    return -1;
}

}  // namespace

GuardWork guard_at_work(pid_t pid) {
    ProcessStat st;
    const ProcessState state = process_state(pid, &st);
    if (state == ProcessState::unknown) return GuardWork::unknown;
    if (state == ProcessState::gone) return GuardWork::none;
    if (std::strcmp(st.name, kGuardProcessName) == 0) {
        const int ended = watched_program_ended(pid);
        return ended > 0 ? GuardWork::at_work : ended == 0 ? GuardWork::none : GuardWork::unknown;
    }
    if (std::strcmp(st.name, kGroupHolderName) != 0) return GuardWork::none;
    // The guard that holds the other end of the holder's pipe.
    std::string pipe;
    if (!fd_link(pid, "3", &pipe) || pipe.rfind("pipe:", 0) != 0) return GuardWork::unknown;
    DIR* procs = opendir("/proc");
    if (!procs) return GuardWork::unknown;
    pid_t guard = 0;
    while (dirent* e = readdir(procs)) {
        char* end = nullptr;
        const long other = std::strtol(e->d_name, &end, 10);
        ProcessStat g;
        if (other <= 0 || !end || *end || other == pid || process_state(static_cast<pid_t>(other), &g) != ProcessState::runs ||
            std::strcmp(g.name, kGuardProcessName) != 0)
            continue;
        DIR* fds = opendir(("/proc/" + std::string(e->d_name) + "/fd").c_str());
        if (!fds) continue;
        std::string to;
        while (dirent* f = readdir(fds))
            if (f->d_name[0] != '.' && fd_link(static_cast<pid_t>(other), f->d_name, &to) && to == pipe)
                guard = static_cast<pid_t>(other);
        closedir(fds);
        if (guard) break;
    }
    closedir(procs);
    // With no guard left it reads the end of its pipe and ends at once.
    return guard ? guard_at_work(guard) : GuardWork::at_work;
}

bool is_capture_file(const char* path) {
    return std::strncmp(path, kCaptureFilePrefix, sizeof kCaptureFilePrefix - 1) == 0;
}

namespace {

std::string set_variable(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string parent_of(const std::string& folder) {
    const size_t slash = folder.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

// Whether group `gid` is this ordinary user's own: its group, which no one
// else is in, neither as a member its entry names nor as the primary group of
// another account (Debian gives each user a group of their own, and its umask
// of 002 lets that group write to the user's folders). The accounts are read
// to their end: one that cannot be read to its end is taken for one more that
// may be in the group. Root's folders have no such excuse: one its group may
// write to is others'.
bool own_group(gid_t gid) {
    if (geteuid() == 0 || gid != getegid()) return false;
    std::vector<char> text(1 << 16), own(1 << 16);
    group g;
    group* found = nullptr;
    if (getgrgid_r(gid, &g, text.data(), text.size(), &found) != 0 || !found) return false;
    passwd pw;
    passwd* me = nullptr;
    const bool named = getpwuid_r(geteuid(), &pw, own.data(), own.size(), &me) == 0 && me;
    for (char** member = g.gr_mem; member && *member; ++member)
        if (!named || std::strcmp(*member, pw.pw_name) != 0) return false;
    bool alone = true;
    passwd account;
    passwd* next = nullptr;
    int r;
    setpwent();
    while ((r = getpwent_r(&account, text.data(), text.size(), &next)) == 0 && next)
        if (account.pw_gid == gid && account.pw_uid != geteuid()) alone = false;
    endpwent();
    return alone && r == ENOENT;
}

// Whether folder `at` (looked at as it is, no link followed) is no one else's
// to change: root's or this user's, and sticky where its group or others may
// write to it (or, with `others_add` false, not written to by them at all).
bool folder_kept(const std::string& at, bool others_add, std::string* why, std::string* failing) {
    if (failing) *failing = at;
    struct stat st;
    if (lstat(at.c_str(), &st) != 0) {
        *why = at + " cannot be looked at: " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *why = at + " is no folder";
        return false;
    }
    if (st.st_uid != 0 && st.st_uid != geteuid()) {
        *why = at + " is another user's (user id " + std::to_string(st.st_uid) + "), who may change it";
        return false;
    }
    const bool others_write = (st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && !own_group(st.st_gid));
    if (others_write && (!others_add || !(st.st_mode & S_ISVTX))) {
        *why = at + (others_add ? " may be changed by its group or by others (it is not sticky)"
                                : " may be added to by its group or by others");
        return false;
    }
    return true;
}

}  // namespace

bool kept_from_others(const std::string& path, std::string* why, bool others_add, std::string* failing) {
    if (failing) *failing = path;
    if (path.empty()) {
        *why = "no folder named";
        return false;
    }
    // The name looked up part by part from the root (or the working folder),
    // each folder a part is looked up in judged, a link's target followed
    // from the folder that holds it.
    std::vector<std::string> parts;
    std::string named = path;
    if (named[0] != '/') {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) {
            *why = std::string("the working folder cannot be named: ") + std::strerror(errno);
            return false;
        }
        named = std::string(cwd) + "/" + named;
    }
    auto push_parts = [&parts](const std::string& text) {
        std::vector<std::string> found;
        size_t at = 0;
        while (at <= text.size()) {
            const size_t slash = text.find('/', at);
            const std::string part = text.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
            if (!part.empty() && part != ".") found.push_back(part);
            if (slash == std::string::npos) break;
            at = slash + 1;
        }
        parts.insert(parts.begin(), found.begin(), found.end());
    };
    push_parts(named);
    std::string at = "/";
    int links = 0;
    while (!parts.empty()) {
        if (!folder_kept(at, true, why, failing)) return false;
        const std::string part = parts.front();
        parts.erase(parts.begin());
        if (part == "..") {
            at = parent_of(at);
            continue;
        }
        const std::string next = at == "/" ? "/" + part : at + "/" + part;
        struct stat st;
        if (lstat(next.c_str(), &st) != 0) {
            *why = next + " cannot be looked at: " + std::strerror(errno);
            return false;
        }
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = readlink(next.c_str(), target, sizeof target - 1);
            if (n <= 0 || ++links > 40) {
                *why = next + " is a link that cannot be followed";
                return false;
            }
            const std::string to(target, static_cast<size_t>(n));
            if (to[0] == '/') at = "/";
            push_parts(to);
            continue;
        }
        at = next;
    }
    return folder_kept(at, others_add, why, failing);
}

bool open_to_pass(const std::string& path, std::string* why) {
    std::string at = path;
    for (;;) {
        while (at.size() > 1 && at.back() == '/') at.pop_back();
        struct stat st;
        if (stat(at.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) {
            *why = at + " may not be passed through by other users";
            return false;
        }
        const size_t slash = at.rfind('/');
        if (at == "/" || slash == std::string::npos) return true;
        at = slash == 0 ? "/" : at.substr(0, slash);
    }
}

bool fits_players_place(const std::string& path, std::string* why) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *why = path + " is no folder";
        return false;
    }
    if (st.st_uid != 0) {
        *why = path + " is not root's";
        return false;
    }
    return kept_from_others(path, why, false) && open_to_pass(path, why);
}

std::string default_run_base(bool* handed, std::string* said) {
    std::string why, note;
    const std::string test_tmpdir = set_variable("TEST_TMPDIR");
    std::string base;
    bool taken = false;
    if (!test_tmpdir.empty()) {
        if (!kept_from_others(test_tmpdir, &why)) {
            if (handed) *handed = false;
            if (said) *said = "TEST_TMPDIR " + test_tmpdir + " is not taken: " + why;
            return "";
        }
        taken = geteuid() != 0 || open_to_pass(test_tmpdir, &why);
        if (!taken) note = "TEST_TMPDIR " + test_tmpdir + " is passed over (" + why + ", and root's tests play them): ";
    }
    if (handed) *handed = taken;
    if (taken) {
        if (said) *said = "";
        return test_tmpdir;
    }
    const std::string tmpdir = set_variable("TMPDIR");
    base = tmpdir.empty() ? "/tmp" : tmpdir;
    if (!kept_from_others(base, &why)) {
        if (said) *said = note + (tmpdir.empty() ? "" : "TMPDIR ") + base + " is not taken: " + why;
        return "";
    }
    if (said) *said = note.empty() ? "" : note + "the run's folder goes to " + base;
    return base;
}

std::string build_scratch(const std::string& tests_build) { return tests_build + "/" + kBuildScratch; }

std::vector<std::string> guarded_candidates(const std::string& tests_build) {
    std::vector<std::string> found;
    for (const std::string& c :
         {set_variable("TMPDIR"), tests_build.empty() ? "" : build_scratch(tests_build), set_variable("HOME")})
        if (!c.empty()) found.push_back(c);
    return found;
}

std::vector<std::string> run_bases(const std::string& tests_build) {
    std::vector<std::string> all = {default_run_base(), set_variable("TMPDIR"), "/tmp"};
    for (const std::string& c : guarded_candidates(tests_build)) all.push_back(c);
    for (const char* place : kPlayerPlaces) all.push_back(place);
    std::vector<std::string> once;
    for (const std::string& b : all)
        if (!b.empty() && std::find(once.begin(), once.end(), b) == once.end()) once.push_back(b);
    return once;
}

}  // namespace kt
