// Crash-safe whole-file writes and whole-file reads. A file is never written in
// place: the bytes go to a fresh temporary file that is synced and then renamed
// over the target, so a crash or a full disk leaves the previous contents as
// they were.
#include "core/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <string>
#include <vector>

namespace {

void say(char* why, size_t why_size, const char* text) {
    if (why && why_size) std::snprintf(why, why_size, "%s", text);
}

// A new name in the folder `dir` for the temporary of `name`, created
// exclusively and never through a link; `path` is for the caller's messages.
int temporary_create(int dir, const std::string& name, std::string* tmp) {
    char suffix[48];
    int fd = -1;
    for (unsigned n = 0; n < 100; ++n) {
        std::snprintf(suffix, sizeof suffix, ".tmp-%lu-%u", static_cast<unsigned long>(getpid()), n);
        *tmp = name + suffix;
        fd = openat(dir, tmp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) break;
    }
    return fd;
}

bool write_all(int fd, const void* data, size_t length) {
    const u8* at = static_cast<const u8*>(data);
    while (length > 0) {
        const ssize_t n = write(fd, at, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// The temporary, its bytes, the old file's owner and mode (or `new_mode` above
// 0 for a new file), fsync and the rename over `name` in the folder `dir`.
bool write_atomic_at(int dir, const std::string& name, const void* data, size_t length, const struct stat* old,
                     mode_t new_mode) {
    std::string tmp;
    const int fd = temporary_create(dir, name, &tmp);
    if (fd < 0) return false;
    bool ok = write_all(fd, data, length);
    if (ok && old) {
        // The owner first: a change of owner clears some permission bits. A
        // process that may not give the file away keeps what it can.
        if ((old->st_uid != geteuid() || old->st_gid != getegid()) && fchown(fd, old->st_uid, old->st_gid) != 0)
            (void)fchown(fd, static_cast<uid_t>(-1), old->st_gid);
        ok = fchmod(fd, old->st_mode & 07777) == 0;
    } else if (ok && new_mode) {
        ok = fchmod(fd, new_mode) == 0;
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || renameat(dir, tmp.c_str(), dir, name.c_str()) != 0) {
        const int error = errno;
        unlinkat(dir, tmp.c_str(), 0);
        errno = error;
        return false;
    }
    return true;
}

// The folder and the last name of a path; false for a path that names no file
// in a folder (empty, or ending in a slash, ".", "..").
bool split_path(const std::string& path, std::string* folder, std::string* name) {
    const size_t slash = path.rfind('/');
    *folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
    return !name->empty() && *name != "." && *name != "..";
}

// The folder part of a path ("." for a bare name), without its last slash.
std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool cyc_write_file_atomic(const char* path, const void* data, size_t length) {
    std::string folder, name;
    if (!path || !split_path(path, &folder, &name)) return false;
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    const bool ok = cyc_write_file_atomic_at(dir, name.c_str(), data, length);
    close(dir);
    return ok;
}

bool cyc_write_file_atomic_at(int folder_fd, const char* name, const void* data, size_t length) {
    return name && write_atomic_at(folder_fd, name, data, length, nullptr, 0);
}

namespace {

// The parts of a path between its slashes, without empty and "." parts, and
// whether the path names a folder (a last slash, or "." or ".." last).
std::vector<std::string> path_parts(const std::string& path, bool* names_folder) {
    std::vector<std::string> parts;
    size_t at = 0;
    std::string last;
    while (at <= path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        last = path.substr(at, slash - at);
        if (!last.empty() && last != ".") parts.push_back(last);
        at = slash + 1;
    }
    *names_folder = last.empty() || last == "." || last == "..";
    return parts;
}

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

namespace {

constexpr long PROC_FILESYSTEM = 0x9fa0;

bool on_proc(int dir) {
    struct statfs fs;
    return fstatfs(dir, &fs) == 0 && fs.f_type == PROC_FILESYSTEM;
}

// file_target_find's walk; with make_folders, a missing folder on the way is
// made where the walk stands, so no folder is made through a link the walk
// would not follow.
bool target_walk(const char* path, FileTarget* out, char* why, size_t why_size, bool make_folders) {
    out->folder_fd = -1;
    out->links = 0;
    out->link_refused = false;
    out->open_file_link = false;
    if (!path || !*path) {
        say(why, why_size, "no file named");
        errno = ENOENT;
        return false;
    }
    bool names_folder = false;
    std::vector<std::string> rest = path_parts(path, &names_folder);
    if (names_folder || rest.empty()) {
        say(why, why_size, "not a regular file");
        errno = EISDIR;
        return false;
    }
    // Every part is looked at without following it: a folder is opened as
    // itself, and a link, wherever it stands, is followed only by the rule
    // above, its text put in front of the parts still to walk. The open
    // folders are held, so no part can be swapped for a link behind the walk.
    std::reverse(rest.begin(), rest.end());
    const bool from_root = path[0] == '/';
    std::string shown = from_root ? "/" : "";  // the folder walked so far, for messages
    int dir = open(from_root ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        say(why, why_size, std::strerror(errno));
        return false;
    }
    auto fail = [&](int error, const char* text) {
        say(why, why_size, text ? text : std::strerror(error));
        close(dir);
        errno = error;
        return false;
    };
    // As many links as the system itself follows.
    int hops = 0;
    while (!rest.empty()) {
        const std::string part = rest.back();
        rest.pop_back();
        const bool last = rest.empty();
        struct stat st;
        if (fstatat(dir, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && !last && make_folders && part != "..") {
                // Made (or found made meanwhile), then looked at again.
                if (mkdirat(dir, part.c_str(), 0777) != 0 && errno != EEXIST) return fail(errno, nullptr);
                rest.push_back(part);
                continue;
            }
            if (errno != ENOENT || !last) return fail(errno, nullptr);
            out->folder_fd = dir;
            out->folder = shown;
            out->name = part;
            out->exists = false;
            out->st = {};
            return true;
        }
        if (S_ISLNK(st.st_mode)) {
            struct stat folder;
            if (fstat(dir, &folder) != 0) return fail(errno, nullptr);
            const bool trusted = st.st_uid == geteuid() || (st.st_uid == folder.st_uid && !(folder.st_mode & S_IWOTH));
            if (!trusted) {
                if (why && why_size)
                    std::snprintf(why, why_size,
                                  "%s is a link of another user (user %lu) in a folder others may write to; not "
                                  "followed",
                                  joined(shown, part).c_str(), static_cast<unsigned long>(st.st_uid));
                out->link_refused = true;
                close(dir);
                errno = EACCES;
                return false;
            }
            if (++hops > 40) return fail(ELOOP, nullptr);
            char link[PATH_MAX];
            const ssize_t n = readlinkat(dir, part.c_str(), link, sizeof link - 1);
            if (n <= 0) return fail(EIO, "cannot read the link");
            link[n] = '\0';
            // An open pipe or socket: its link's text ("pipe:[N]") is no path.
            if (last && link[0] != '/' && on_proc(dir)) {
                if (fstatat(dir, part.c_str(), &st, 0) != 0) return fail(errno, nullptr);
                out->folder_fd = dir;
                out->folder = shown;
                out->name = part;
                out->exists = true;
                out->st = st;
                out->open_file_link = true;
                return true;
            }
            bool link_names_folder = false;
            std::vector<std::string> parts = path_parts(link, &link_names_folder);
            // A link that stands for the file itself.
            if (last) {
                ++out->links;
                if (link_names_folder || parts.empty()) return fail(EISDIR, "not a regular file");
            }
            rest.insert(rest.end(), parts.rbegin(), parts.rend());
            if (link[0] == '/') {
                const int root = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
                if (root < 0) return fail(errno, nullptr);
                close(dir);
                dir = root;
                shown = "/";
            }
            continue;
        }
        if (last) {
            out->folder_fd = dir;
            out->folder = shown;
            out->name = part;
            out->exists = true;
            out->st = st;
            return true;
        }
        // A folder on the way, opened as what was looked at: never through a
        // link that took its place meanwhile.
        const int next = openat(dir, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) return fail(errno, nullptr);
        close(dir);
        dir = next;
        shown = joined(shown, part);
    }
    return fail(EISDIR, "not a regular file");
}

}  // namespace

bool file_target_find(const char* path, FileTarget* out, char* why, size_t why_size) {
    return target_walk(path, out, why, why_size, false);
}

bool file_target_make(const char* path, FileTarget* out, char* why, size_t why_size) {
    return target_walk(path, out, why, why_size, true);
}

std::string file_target_path(const FileTarget& t) { return joined(t.folder, t.name); }

namespace {

// The kept-file writers: the target found under the link rule, then replaced
// by the temporary, given the old file's mode and owner when `keep` says so.
bool write_found(const char* path, const void* data, size_t length, char* why, size_t why_size, bool keep,
                 unsigned new_mode) {
    FileTarget t;
    if (!file_target_find(path, &t, why, why_size)) return false;
    bool ok = false;
    if (t.exists && !S_ISREG(t.st.st_mode)) {
        say(why, why_size, "not a regular file");
        errno = EINVAL;
    } else {
        ok = write_atomic_at(t.folder_fd, t.name, data, length, keep && t.exists ? &t.st : nullptr,
                             static_cast<mode_t>(new_mode == 0600 ? 0 : new_mode));
        if (!ok) say(why, why_size, std::strerror(errno));
    }
    const int error = errno;
    close(t.folder_fd);
    errno = error;
    return ok;
}

}  // namespace

bool cyc_write_file_keeping(const char* path, const void* data, size_t length, char* why, size_t why_size,
                            unsigned new_mode) {
    return write_found(path, data, length, why, why_size, true, new_mode);
}

bool cyc_write_file_saved(const char* path, const void* data, size_t length, char* why, size_t why_size) {
    return write_found(path, data, length, why, why_size, false, 0600);
}

bool file_link_target(const char* path, std::string* out) {
    if (!path || !*path) return false;
    std::string at = path;
    // As many links as the system itself follows.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *out = at;
            return true;
        }
        char link[PATH_MAX];
        ssize_t n = readlink(at.c_str(), link, sizeof link - 1);
        if (n <= 0) return false;
        link[n] = '\0';
        if (link[0] == '/')
            at = link;
        else
            at = folder_of(at) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

int file_create_fresh(const char* path) {
    std::string folder, name;
    if (!path || !split_path(path, &folder, &name)) {
        errno = EINVAL;
        return -1;
    }
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return -1;
    const int fd = file_create_fresh_at(dir, name.c_str());
    const int error = errno;
    close(dir);
    errno = error;
    return fd;
}

int file_create_fresh_at(int folder_fd, const char* name) {
    std::string tmp;
    int fd = name ? temporary_create(folder_fd, name, &tmp) : -1;
    if (fd >= 0 && renameat(folder_fd, tmp.c_str(), folder_fd, name) != 0) {
        const int error = errno;
        unlinkat(folder_fd, tmp.c_str(), 0);
        close(fd);
        fd = -1;
        errno = error;
    }
    return fd;
}

int file_open_kept_for_writing(const char* path, char* why, size_t why_size) {
    FileTarget t;
    if (!file_target_find(path, &t, why, why_size)) return -1;
    // Opened where it was found, still through no link: one put at the name
    // since the walk is refused, not followed.
    const int fd = t.open_file_link ? openat(t.folder_fd, t.name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC)
                                    : openat(t.folder_fd, t.name.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) say(why, why_size, std::strerror(errno));
    const int error = errno;
    close(t.folder_fd);
    errno = error;
    return fd;
}

namespace {

// The checks every outside file passes once open: a regular file of at most
// `limit` bytes. Closes `fd` on refusal.
int take_regular(int fd, u64 limit, struct stat* st, char* why, size_t why_size) {
    struct stat own;
    if (!st) st = &own;
    if (fstat(fd, st) != 0) {
        const int error = errno;
        close(fd);
        say(why, why_size, std::strerror(error));
        errno = error;
        return -1;
    }
    int error = 0;
    if (S_ISDIR(st->st_mode)) {
        error = EISDIR;
        say(why, why_size, std::strerror(EISDIR));
    } else if (!S_ISREG(st->st_mode)) {
        error = EINVAL;
        say(why, why_size, "not a regular file");
    } else if (static_cast<u64>(st->st_size) > limit) {
        error = EFBIG;
        if (why && why_size)
            std::snprintf(why, why_size, "larger than %llu bytes", static_cast<unsigned long long>(limit));
    }
    if (error) {
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

int file_open_regular(const char* path, u64 limit, struct stat* st, char* why, size_t why_size) {
    // Not even opened when it is no regular file: a device may act on an open.
    struct stat before;
    if (path && stat(path, &before) == 0 && !S_ISREG(before.st_mode)) {
        errno = S_ISDIR(before.st_mode) ? EISDIR : EINVAL;
        say(why, why_size, S_ISDIR(before.st_mode) ? std::strerror(EISDIR) : "not a regular file");
        return -1;
    }
    const int fd = path ? open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd < 0) {
        if (!path) errno = ENOENT;
        say(why, why_size, std::strerror(errno));
        return -1;
    }
    return take_regular(fd, limit, st, why, why_size);
}

int file_open_kept(const char* path, u64 limit, struct stat* st, char* why, size_t why_size) {
    FileTarget t;
    if (!file_target_find(path, &t, why, why_size)) return -1;
    int fd = -1;
    if (!t.exists) {
        say(why, why_size, std::strerror(ENOENT));
        errno = ENOENT;
    } else if (!S_ISREG(t.st.st_mode)) {
        // Not even opened: a device may act on an open.
        errno = S_ISDIR(t.st.st_mode) ? EISDIR : EINVAL;
        say(why, why_size, S_ISDIR(t.st.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    } else {
        // Still no link: the name is opened where it was found.
        fd = openat(t.folder_fd, t.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) say(why, why_size, std::strerror(errno));
    }
    const int error = errno;
    close(t.folder_fd);
    errno = error;
    return fd < 0 ? -1 : take_regular(fd, limit, st, why, why_size);
}

namespace {

// The whole of a file opened by one of the openers above (`st` as it gave it),
// in a new buffer; closes `fd`.
u8* read_opened(int fd, const struct stat& st, size_t* size, u64 limit, char* why, size_t why_size) {
    // The size read, not the size stated: a file may shrink or grow meanwhile,
    // but never past the limit (room for one byte more tells).
    size_t cap = static_cast<size_t>(st.st_size) + 1;
    size_t got = 0;
    u8* buffer = static_cast<u8*>(std::malloc(cap));
    int error = buffer ? 0 : ENOMEM;
    while (!error) {
        if (got == cap) {
            if (cap > limit) {
                error = EFBIG;
                break;
            }
            const size_t grown = static_cast<size_t>(cap + 65536 > limit + 1 ? limit + 1 : cap + 65536);
            u8* larger = static_cast<u8*>(std::realloc(buffer, grown));
            if (!larger) {
                error = ENOMEM;
                break;
            }
            buffer = larger;
            cap = grown;
        }
        const ssize_t n = read(fd, buffer + got, cap - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    if (error) {
        std::free(buffer);
        say(why, why_size, error == EFBIG ? "grew past its size limit while read" : std::strerror(error));
        errno = error;
        return nullptr;
    }
    *size = got;
    return buffer;
}

// The whole of the file `opener` opens at `path`; *missing when there is none.
u8* read_through(int (*opener)(const char*, u64, struct stat*, char*, size_t), const char* path, size_t* size,
                 bool* missing, u64 limit, char* why, size_t why_size) {
    *missing = false;
    *size = 0;
    struct stat st;
    const int fd = opener(path, limit, &st, why, why_size);
    if (fd < 0) {
        *missing = errno == ENOENT;
        return nullptr;
    }
    return read_opened(fd, st, size, limit, why, why_size);
}

}  // namespace

u8* file_read_whole(const char* path, size_t* size, bool* missing, u64 limit, char* why, size_t why_size) {
    return read_through(file_open_regular, path, size, missing, limit, why, why_size);
}

u8* file_read_kept(const char* path, size_t* size, bool* missing, u64 limit, char* why, size_t why_size) {
    return read_through(file_open_kept, path, size, missing, limit, why, why_size);
}

FILE* file_read_stream(const char* path, bool kept, bool* missing, u64 limit, char* why, size_t why_size) {
    size_t size = 0;
    u8* bytes = kept ? file_read_kept(path, &size, missing, limit, why, why_size)
                     : file_read_whole(path, &size, missing, limit, why, why_size);
    if (!bytes) return nullptr;
    // A stream of its own buffer (an empty file still needs a byte of it),
    // which fclose frees with the stream.
    FILE* f = fmemopen(nullptr, size ? size : 1, "w+");
    const bool ok = f && std::fwrite(bytes, 1, size, f) == size && std::fseek(f, 0, SEEK_SET) == 0;
    const int error = errno;
    std::free(bytes);
    if (!ok) {
        if (f) std::fclose(f);
        say(why, why_size, std::strerror(error));
        errno = error;
        return nullptr;
    }
    return f;
}
