// A run's life is its lock, which the kernel drops with the run's last
// process in whatever pid namespace it ran: a process id is never trusted,
// since another namespace cannot see it and a later process may be given it.
#include "tests/support/run_facts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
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

// The lock at `lock` opened and locked without waiting: the descriptor, or
// -1 with `state` saying why (dead: there is none).
int try_lock(const char* lock, RunState* state) {
    const int fd = open(lock, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        *state = errno == ENOENT ? RunState::dead : RunState::unknown;
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        *state = RunState::unknown;
        return -1;
    }
    int r;
    while ((r = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
    if (r != 0) {
        *state = errno == EWOULDBLOCK ? RunState::lives : RunState::unknown;
        close(fd);
        return -1;
    }
    *state = RunState::dead;
    return fd;
}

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

RunState run_state(const char* folder) {
    char lock[4096];
    if (!run_lock_path(folder, lock, sizeof lock)) return RunState::unknown;
    RunState state;
    const int fd = try_lock(lock, &state);
    if (fd >= 0) close(fd);
    return state;
}

int hold_dead_run(const char* folder) {
    char lock[4096];
    if (!run_lock_path(folder, lock, sizeof lock)) return -1;
    // A lock removed and made again between its opening and its locking is
    // looked at again; a few rounds of that are a run starting and ending
    // there at once, judged live.
    for (int round = 0; round < 8; ++round) {
        RunState state;
        const int fd = try_lock(lock, &state);
        if (fd < 0) return state == RunState::dead ? kNoRunLock : -1;
        struct stat held, named;
        if (fstat(fd, &held) == 0 && lstat(lock, &named) == 0 && same_file(held, named)) return fd;
        close(fd);
    }
    return -1;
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

namespace {

// Removes what is in folder `fd` (closed here), `depth` folders down at most.
void empty_folder(int fd, int depth) {
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return;
    }
    const uid_t self = geteuid();
    // Read again from the start while a round removes anything: entries that
    // could not go before their folder was opened up may go now.
    for (bool again = true; again;) {
        again = false;
        rewinddir(d);
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            if (unlinkat(dirfd(d), e->d_name, 0) == 0) {
                again = true;
                continue;
            }
            if ((errno != EISDIR && errno != EPERM) || depth == 0) continue;
            struct stat st;
            if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) continue;
            int sub = openat(dirfd(d), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0 && st.st_uid == self) {
                // Its owner's rights given back on the folder itself, opened
                // by path (no link followed), then opened to be read.
                const int at = openat(dirfd(d), e->d_name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (at < 0) continue;
                char self_path[64];
                std::snprintf(self_path, sizeof self_path, "/proc/self/fd/%d", at);
                const bool opened = chmod(self_path, (st.st_mode & 07777) | S_IRWXU) == 0;
                close(at);
                if (opened) sub = openat(dirfd(d), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            }
            if (sub < 0) continue;
            if (fstat(sub, &st) == 0 && st.st_uid == self && (st.st_mode & S_IRWXU) != S_IRWXU)
                fchmod(sub, (st.st_mode & 07777) | S_IRWXU);
            empty_folder(sub, depth - 1);
            if (unlinkat(dirfd(d), e->d_name, AT_REMOVEDIR) == 0) again = true;
        }
    }
    closedir(d);
}

}  // namespace

void remove_folder_tree(const char* path) {
    const int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & S_IRWXU) != S_IRWXU)
        fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
    empty_folder(fd, 64);
    rmdir(path);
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

}  // namespace kt
