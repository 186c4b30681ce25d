// The program's files: one walk finds every file read or written, following a
// link only where no other user can have chosen it, and each verb keeps its
// promise on what it finds. A kept file is never written in place: the bytes go
// to a fresh temporary file that is synced and then renamed over the target, so
// a crash or a full disk leaves the previous contents as they were.
#include "core/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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

#include "core/text_escape.h"

namespace {

void say(char* why, size_t why_size, const char* text) {
    if (why && why_size) std::snprintf(why, why_size, "%s", text);
}

// Closes `fd` and hands back `result` with errno as it was.
template <typename T>
T closing(int fd, T result) {
    const int error = errno;
    if (fd >= 0) close(fd);
    errno = error;
    return result;
}

// A new name in the folder `dir` for the temporary of `name`, created
// exclusively and never through a link, with `mode` less the umask.
int temporary_create(int dir, const std::string& name, std::string* tmp, mode_t mode = 0600) {
    char suffix[48];
    int fd = -1;
    for (unsigned n = 0; n < 100; ++n) {
        std::snprintf(suffix, sizeof suffix, ".tmp-%lu-%u", static_cast<unsigned long>(getpid()), n);
        *tmp = name + suffix;
        fd = openat(dir, tmp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) break;
    }
    return fd;
}

// "PID-N" from its start to its end: digits, a dash, digits. The pid is
// handed back.
bool pid_and_count(const char* at, pid_t* pid) {
    if (*at < '0' || *at > '9') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long n = std::strtoul(at, &end, 10);
    if (errno || end == at || *end != '-' || n == 0 || n > static_cast<unsigned long>(INT_MAX)) return false;
    const char* count = end + 1;
    if (*count < '0' || *count > '9') return false;
    std::strtoul(count, &end, 10);
    if (*end) return false;
    *pid = static_cast<pid_t>(n);
    return true;
}

bool process_gone(pid_t pid) { return pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH; }

// Whether `entry` is a temporary of `name` ("NAME.tmp-PID-N"), or a file
// begun and never named (".begun-PID-FD"), that a writer left when it died:
// its process is gone.
bool stale_temporary(const std::string& name, const char* entry) {
    std::string of;
    if (file_dead_temporary(entry, &of)) return of == name;
    pid_t pid = 0;
    return std::strncmp(entry, ".begun-", 7) == 0 && pid_and_count(entry + 7, &pid) && process_gone(pid);
}

// Removes what writers of `name` that died left in `dir`: this user's own
// regular files only.
void remove_stale_temporaries(int dir, const std::string& name) {
    const int listing = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* d = fdopendir(listing);
    if (!d) {
        close(listing);
        return;
    }
    const int error = errno;
    while (const dirent* e = readdir(d)) {
        if (!stale_temporary(name, e->d_name)) continue;
        struct stat st;
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == geteuid())
            unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
    errno = error;
}

// A file in `dir` with no name at all (`mode` less the umask), where the file
// system allows one and this process can name it later: it is linked in
// through the process's own link to it, which a system without /proc (a
// chroot, a sandbox) does not have. -1 otherwise.
int unnamed_create(int dir, mode_t mode = 0600) {
    const int fd = openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    struct stat by_link, held;
    if (stat(self, &by_link) == 0 && fstat(fd, &held) == 0 && by_link.st_dev == held.st_dev &&
        by_link.st_ino == held.st_ino)
        return fd;
    close(fd);
    errno = ENOENT;
    return -1;
}

// Gives the unnamed file `fd` the name `name` in `dir`, replacing what stood
// there: linked in under a temporary name, then renamed over. Only the moment
// between the two can leave a temporary, which the next write removes.
bool unnamed_link(int dir, int fd, const std::string& name) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    char suffix[48];
    std::string tmp;
    int linked = -1;
    for (unsigned n = 0; n < 100; ++n) {
        std::snprintf(suffix, sizeof suffix, ".tmp-%lu-%u", static_cast<unsigned long>(getpid()), n);
        tmp = name + suffix;
        linked = linkat(AT_FDCWD, self, dir, tmp.c_str(), AT_SYMLINK_FOLLOW);
        if (linked == 0 || errno != EEXIST) break;
    }
    if (linked != 0) return false;
    if (renameat(dir, tmp.c_str(), dir, name.c_str()) != 0) {
        const int error = errno;
        unlinkat(dir, tmp.c_str(), 0);
        errno = error;
        return false;
    }
    return true;
}

bool write_all(int fd, const void* data, size_t length) {
    const u8* at = static_cast<const u8*>(data);
    while (length > 0) {
        const ssize_t n = write(fd, at, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        at += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// The temporary, its bytes, its mode (the old file's, from `keep`, or the bits
// of `mode`, less the umask where `less_umask` says so), fsync and the rename
// over `name` in the folder `dir`; or, without `replace`, the name given only
// while nothing stands at it (EEXIST where something was put there). On
// failure the temporary is gone and `name` untouched; a writer killed meanwhile leaves an unnamed file the system
// reclaims (or, where there is none, a temporary the next write of `name`
// removes).
bool write_atomic_at(int dir, const std::string& name, const void* data, size_t length, const struct stat* keep,
                     mode_t mode, bool less_umask = false, bool replace = true) {
    remove_stale_temporaries(dir, name);
    // Bits less the umask are made so by the system as it creates the file,
    // as an open that creates a file does: the mask is not read.
    const mode_t made = !keep && less_umask ? mode : 0600;
    std::string tmp;
    int fd = unnamed_create(dir, made);
    const bool unnamed = fd >= 0;
    if (!unnamed) fd = temporary_create(dir, name, &tmp, made);
    if (fd < 0) return false;
    bool ok = write_all(fd, data, length);
    if (ok && keep) {
        // The group where this user may give it; the bits whatever the group.
        if (keep->st_gid != getegid()) (void)fchown(fd, static_cast<uid_t>(-1), keep->st_gid);
        ok = fchmod(fd, keep->st_mode & 0777) == 0;
    } else if (ok && mode != made) {
        ok = fchmod(fd, mode) == 0;
    }
    ok = ok && fsync(fd) == 0;
    if (unnamed) {
        if (ok && replace) {
            ok = unnamed_link(dir, fd, name);
        } else if (ok) {
            // Linked in at the name itself, which fails where anything stands.
            char self[64];
            std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
            ok = linkat(AT_FDCWD, self, dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
        }
        const int error = errno;
        ok = close(fd) == 0 && ok;
        if (!ok) errno = error;
        return ok;
    }
    ok = close(fd) == 0 && ok;
    if (ok && replace) {
        ok = renameat(dir, tmp.c_str(), dir, name.c_str()) == 0;
    } else if (ok) {
        ok = renameat2(dir, tmp.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0;
        // A file system that cannot rename so can still link; the temporary
        // then goes below.
        if (!ok && errno == EINVAL) ok = linkat(dir, tmp.c_str(), dir, name.c_str(), 0) == 0;
    }
    if (!ok || !replace) {
        const int error = errno;
        unlinkat(dir, tmp.c_str(), 0);
        errno = error;
    }
    return ok;
}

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

constexpr long PROC_FILESYSTEM = 0x9fa0;

bool on_proc(int dir) {
    struct statfs fs;
    return fstatfs(dir, &fs) == 0 && fs.f_type == PROC_FILESYSTEM;
}

// The descriptors this process held when it started, by number: the only ones
// a name such as /dev/stderr or /proc/self/fd/N reaches as the process's own.
// A descriptor the run opened later (its WAV, its trace) is no output to
// write into by another name.
constexpr int START_DESCRIPTORS = 1024;
u64 start_descriptors[START_DESCRIPTORS / 64];

bool held_at_start(int fd) {
    return fd >= 0 && fd < START_DESCRIPTORS && ((start_descriptors[fd / 64] >> (fd % 64)) & 1u) != 0;
}

// Noted as the program is loaded, before its entry, or anything that runs
// before its entry, has opened a file.
__attribute__((constructor(101))) void note_at_load() { file_note_start_descriptors(); }

// The number a name in this process's list of open files (where
// /proc/self/fd, /dev/stderr and /dev/fd/N lead, or its thread's) stands for,
// where the folder `dir` is that list; -1 otherwise.
int own_list_entry(int dir, const std::string& name) {
    if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos) return -1;
    struct stat folder;
    if (fstat(dir, &folder) != 0) return -1;
    bool own = false;
    for (const char* list : {"/proc/self/fd", "/proc/thread-self/fd"}) {
        struct stat st;
        own = own || (stat(list, &st) == 0 && st.st_dev == folder.st_dev && st.st_ino == folder.st_ino);
    }
    return own ? std::atoi(name.c_str()) : -1;
}

// The descriptor `fd` still holds what the link leads to (`target`): -1 when
// it was closed and its number taken meanwhile.
int still_holds(int fd, const struct stat& target) {
    struct stat held;
    if (fstat(fd, &held) != 0 || held.st_dev != target.st_dev || held.st_ino != target.st_ino) return -1;
    return fd;
}

// Where the walk ends: at a file's name (a link there followed), at the last
// name whatever stands there (a link as itself), or in a folder that the whole
// path names, entered as every folder on the way is.
enum class WalkTo { File, Name, Folder };

// The walk; with make_folders, a missing folder on the way is made where the
// walk stands, so no folder is made through a link the walk would not follow,
// and made as the player's folders are (0755 less the umask): never one the
// player's group or others may add to.
// Walking to a folder, the folder is handed back as `folder_fd` (and `st`),
// with an empty `name`.
bool target_walk(const char* path, FileTarget* out, char* why, size_t why_size, bool make_folders,
                 WalkTo to = WalkTo::File) {
    out->folder_fd = -1;
    out->links = 0;
    out->link_refused = false;
    out->open_file_link = false;
    out->own_descriptor = -1;
    out->exposed = false;
    out->others_link = false;
    if (!path || !*path) {
        say(why, why_size, to == WalkTo::Folder ? "no folder named" : "no file named");
        errno = ENOENT;
        return false;
    }
    bool names_folder = false;
    std::vector<std::string> rest = path_parts(path, &names_folder);
    if (to != WalkTo::Folder && (names_folder || rest.empty())) {
        say(why, why_size, "not a regular file");
        errno = EISDIR;
        return false;
    }
    // Every part is looked at without following it: a folder is opened as
    // itself, and a link, wherever it stands, is followed only by the link
    // rule, its text put in front of the parts still to walk.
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
    // The folder the walk stands in, and whether a folder on the walk so far
    // may be changed by others than its owner (its group or anyone): from
    // there on, one of them may have put what follows in place. The first
    // such folder is named in a refusal.
    struct stat here;
    bool exposed = false;
    std::string exposed_at;
    auto enter = [&] {
        if (fstat(dir, &here) != 0) return false;
        if (!exposed && (here.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            exposed = true;
            exposed_at = shown.empty() ? "." : shown;
        }
        return true;
    };
    if (!enter()) return fail(errno, nullptr);
    auto found = [&](const std::string& name, bool exists, const struct stat& st) {
        out->folder_fd = dir;
        out->folder = shown;
        out->name = name;
        out->exists = exists;
        out->st = st;
        out->exposed = exposed;
        return true;
    };
    // As many links as the system itself follows.
    int hops = 0;
    while (!rest.empty()) {
        std::string part = rest.back();
        rest.pop_back();
        const bool last = rest.empty() && to != WalkTo::Folder;
        // A descriptor's number with leading zeros (/dev/fd/01) is the same
        // descriptor, though the process's list of them knows each by its
        // plain number alone.
        if (part.size() > 1 && part[0] == '0' && on_proc(dir)) {
            const int fd = own_list_entry(dir, part);
            if (fd >= 0) part = std::to_string(fd);
        }
        struct stat st;
        if (fstatat(dir, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && !last && make_folders && part != "..") {
                // Made (or found made meanwhile), then looked at again.
                if (mkdirat(dir, part.c_str(), 0755) != 0 && errno != EEXIST) return fail(errno, nullptr);
                rest.push_back(part);
                continue;
            }
            if (errno != ENOENT || !last) return fail(errno, nullptr);
            // No file is made in the process's own list of descriptors: a
            // number there that is not open names nothing to write into.
            const int fd = on_proc(dir) ? own_list_entry(dir, part) : -1;
            if (fd >= 0) {
                if (why && why_size)
                    std::snprintf(why, why_size, "%s is descriptor %d, which this run does not hold%s; not used",
                                  joined(shown, part).c_str(), fd,
                                  held_at_start(fd) ? " any more" : " (it was not given it at its start)");
                close(dir);
                errno = ENOENT;
                return false;
            }
            return found(part, false, {});
        }
        if (last && to == WalkTo::Name) return found(part, true, st);
        if (S_ISLNK(st.st_mode)) {
            // The link itself is held and judged, and its text read from what
            // was judged: one swapped in at the name meanwhile is not the one
            // followed.
            const int held = openat(dir, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            if (held < 0) return fail(errno, nullptr);
            if (fstat(held, &st) != 0) return closing(held, fail(errno, nullptr));
            if (!S_ISLNK(st.st_mode)) {
                // Something else took the name since it was looked at: looked
                // at again.
                close(held);
                rest.push_back(part);
                continue;
            }
            // Root's link counts as the folder owner's: root may change any
            // file anyway.
            const bool owners = st.st_uid == here.st_uid || st.st_uid == 0;
            const bool trusted = st.st_uid == geteuid() || (owners && !exposed);
            if (!trusted) {
                close(held);
                const std::string link = joined(shown, part);
                const unsigned long owner = st.st_uid;
                if (why && why_size && !owners)
                    std::snprintf(why, why_size,
                                  "%s is a link of another user (user %lu), who is neither root nor the owner of "
                                  "its folder; not followed",
                                  link.c_str(), owner);
                else if (why && why_size)
                    std::snprintf(why, why_size,
                                  "%s is a link of another user (user %lu), and %s may be written by its group or "
                                  "by others; not followed",
                                  link.c_str(), owner, exposed_at.c_str());
                out->link_refused = true;
                close(dir);
                errno = EACCES;
                return false;
            }
            if (st.st_uid != geteuid() && st.st_uid != 0) {
                out->others_link = true;
                out->others_link_owner = st.st_uid;
            }
            if (++hops > 40) return closing(held, fail(ELOOP, nullptr));
            // What a process holds open: its link's text ("pipe:[N]", "/a/b
            // (deleted)", "/memfd:x (deleted)") is no path to walk.
            if (last && on_proc(dir)) {
                close(held);
                if (fstatat(dir, part.c_str(), &st, 0) != 0) return fail(errno, nullptr);
                const int fd = own_list_entry(dir, part);
                if (fd >= 0 && !held_at_start(fd)) {
                    if (why && why_size)
                        std::snprintf(why, why_size,
                                      "%s is descriptor %d, which this run opened itself (it was not given it at "
                                      "its start); not used",
                                      joined(shown, part).c_str(), fd);
                    close(dir);
                    errno = EACCES;
                    return false;
                }
                out->open_file_link = true;
                out->own_descriptor = fd >= 0 ? still_holds(fd, st) : -1;
                return found(part, true, st);
            }
            char link[PATH_MAX];
            const ssize_t n = readlinkat(held, "", link, sizeof link - 1);
            close(held);
            if (n <= 0) return fail(EIO, "cannot read the link");
            link[n] = '\0';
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
                shown.assign(1, '/');
                exposed = false;
                exposed_at.clear();
                if (!enter()) return fail(errno, nullptr);
            }
            continue;
        }
        if (last) return found(part, true, st);
        // A folder on the way, opened as what was looked at: never through a
        // link that took its place meanwhile.
        const int next = openat(dir, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) return fail(errno, nullptr);
        close(dir);
        dir = next;
        shown = joined(shown, part);
        if (!enter()) return fail(errno, nullptr);
    }
    if (to == WalkTo::Folder) return found("", true, here);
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

void file_note_start_descriptors() {
    const int error = errno;
    for (int fd = 0; fd < START_DESCRIPTORS; ++fd) {
        const u64 bit = u64{1} << (fd % 64);
        if (fcntl(fd, F_GETFD) != -1)
            start_descriptors[fd / 64] |= bit;
        else
            start_descriptors[fd / 64] &= ~bit;
    }
    errno = error;
}

bool file_dead_temporary(const char* entry, std::string* name) {
    // The last ".tmp-" is the one the writer added: a name may hold another.
    const char* at = entry ? std::strstr(entry, ".tmp-") : nullptr;
    for (const char* next = at; next; next = std::strstr(next + 1, ".tmp-")) at = next;
    pid_t pid = 0;
    if (!at || at == entry || !pid_and_count(at + 5, &pid) || !process_gone(pid)) return false;
    if (name) name->assign(entry, static_cast<size_t>(at - entry));
    return true;
}

bool file_folder_make(const char* path, char* why, size_t why_size) {
    FileTarget t;
    if (!target_walk(path, &t, why, why_size, true, WalkTo::Folder)) return false;
    return closing(t.folder_fd, true);
}

bool file_remove(const char* path, char* why, size_t why_size) {
    FileTarget t;
    if (!target_walk(path, &t, why, why_size, false, WalkTo::Name)) return errno == ENOENT;
    bool ok = true;
    if (t.exists && S_ISDIR(t.st.st_mode)) {
        say(why, why_size, std::strerror(EISDIR));
        errno = EISDIR;
        ok = false;
    } else if (t.exists && unlinkat(t.folder_fd, t.name.c_str(), 0) != 0 && errno != ENOENT) {
        say(why, why_size, std::strerror(errno));
        ok = false;
    }
    return closing(t.folder_fd, ok);
}

bool file_name_find(const char* path, FileTarget* out, char* why, size_t why_size) {
    return target_walk(path, out, why, why_size, false, WalkTo::Name);
}

const char* file_kept_note(const char* path) {
    FileTarget t;
    if (!target_walk(path, &t, nullptr, 0, false, WalkTo::File)) {
        if (errno == ENOENT || errno == ENOTDIR) return "there was no previous file";
        // A link the writer would not follow, standing at the name itself,
        // stays there as the file it is; one on the way tells nothing.
        if (!t.link_refused || !target_walk(path, &t, nullptr, 0, false, WalkTo::Name)) return nullptr;
        close(t.folder_fd);
        return t.exists && S_ISLNK(t.st.st_mode) ? "previous file retained" : nullptr;
    }
    close(t.folder_fd);
    if (!t.exists) return "there was no previous file";
    return S_ISREG(t.st.st_mode) ? "previous file retained" : "what stands there is left as it is";
}

void file_say_save_unwritten(const char* what, const char* path, const char* why) {
    const char* note = file_kept_note(path);
    std::fprintf(stderr, "cannot write %s %s%s%s: %s\n", what, text_escaped(path).c_str(), note ? "; " : "",
                 note ? note : "", text_escaped(why).c_str());
}

namespace {

pthread_mutex_t g_start_refusals_lock = PTHREAD_MUTEX_INITIALIZER;
std::vector<std::pair<std::string, int>> g_start_refusals;

}  // namespace

void file_start_refusals_forget() {
    pthread_mutex_lock(&g_start_refusals_lock);
    g_start_refusals.clear();
    pthread_mutex_unlock(&g_start_refusals_lock);
}

void file_start_refusal_note(const char* path, int error) {
    if (!path) return;
    pthread_mutex_lock(&g_start_refusals_lock);
    g_start_refusals.emplace_back(path, error);
    pthread_mutex_unlock(&g_start_refusals_lock);
}

bool file_start_refusal_noted(const char* path, int error) {
    if (!path) return false;
    pthread_mutex_lock(&g_start_refusals_lock);
    const bool noted = std::find(g_start_refusals.begin(), g_start_refusals.end(),
                                 std::pair<std::string, int>(path, error)) != g_start_refusals.end();
    pthread_mutex_unlock(&g_start_refusals_lock);
    return noted;
}

namespace {

// The walk the mode word asks for: missing folders made, or only looked at.
bool walk_for_writing(const char* path, unsigned mode, FileTarget* t, char* why, size_t why_size) {
    return (mode & FILE_MAKE_FOLDERS) ? file_target_make(path, t, why, why_size)
                                      : file_target_find(path, t, why, why_size);
}

// The bits of a file made afresh by the mode word: never writable by the group
// or others, whatever the umask allows.
mode_t kept_bits(unsigned mode) {
    mode_t bits = (mode & 07777) ? (mode & 07777) : 0600;
    if (mode & FILE_LESS_UMASK) bits &= ~022;
    return bits;
}

// A file of this user's reached through another user's link (one in a folder
// of theirs) is not written: as with a second name, the output would land in
// a file the player never named.
bool others_way_in(const FileTarget& t, char* why, size_t why_size) {
    if (!t.exists || !t.others_link || t.open_file_link || t.st.st_uid != geteuid()) return false;
    if (why && why_size)
        std::snprintf(why, why_size,
                      "%s is a file of this user's, reached through a link of another user (user %lu); not written",
                      file_target_path(t).c_str(), static_cast<unsigned long>(t.others_link_owner));
    errno = EACCES;
    return true;
}

// Another user's file in a folder only its entries' owners may change
// (sticky, as /tmp is): the rename over it would meet EPERM, which names no
// cause; said here with the file's owner. Root may replace it.
bool owners_only(const FileTarget& t, char* why, size_t why_size) {
    struct stat folder;
    if (!t.exists || t.st.st_uid == geteuid() || geteuid() == 0 || fstat(t.folder_fd, &folder) != 0 ||
        !(folder.st_mode & S_ISVTX) || folder.st_uid == geteuid())
        return false;
    if (why && why_size)
        std::snprintf(why, why_size, "%s belongs to another user (user %lu) in a folder only they may change",
                      file_target_path(t).c_str(), static_cast<unsigned long>(t.st.st_uid));
    errno = EACCES;
    return true;
}

// Why a kept write at a found name failed, errno as it was. Where the folder
// takes no new file from this user (the temporary cannot be made there), the
// folder is named; and where the file at the name has another name too (a
// hard link someone else made, in a folder of theirs), that is said first:
// the name given is then another's way to the file, and the file is not
// written in place either.
void kept_write_reason(const FileTarget& t, char* why, size_t why_size) {
    const int error = errno;
    say(why, why_size, std::strerror(error));
    if ((error != EACCES && error != EPERM && error != EROFS) || faccessat(t.folder_fd, ".", W_OK, AT_EACCESS) == 0) {
        errno = error;
        return;
    }
    const int denied = errno;
    const std::string folder = t.folder.empty() ? "." : t.folder;
    if (why && why_size && t.exists && S_ISREG(t.st.st_mode) && t.st.st_nlink > 1)
        std::snprintf(why, why_size, "%s has %lu names; %s: %s", file_target_path(t).c_str(),
                      static_cast<unsigned long>(t.st.st_nlink), folder.c_str(), std::strerror(denied));
    else if (why && why_size)
        std::snprintf(why, why_size, "%s: %s", folder.c_str(), std::strerror(denied));
    errno = denied;
}

// The kept-file write at a found name; closes the folder.
bool write_kept_at_target(const FileTarget& t, const void* data, size_t length, unsigned mode, char* why,
                          size_t why_size) {
    if (t.exists && (!S_ISREG(t.st.st_mode) || t.open_file_link)) {
        // Never opened, never replaced: a FIFO or a device is no kept file,
        // and what a process holds open has no name to put a file at.
        say(why, why_size, S_ISREG(t.st.st_mode) ? "a file a process holds open; not replaced" : "not a regular file");
        return closing(t.folder_fd, (errno = EINVAL, false));
    }
    if (owners_only(t, why, why_size) || others_way_in(t, why, why_size)) return closing(t.folder_fd, false);
    // The old bits only from a file of this user's own: one someone else made
    // at the name (world-writable, say) is replaced as if nothing stood there.
    const bool keep = t.exists && (mode & FILE_KEEP_OWN_MODE) && t.st.st_uid == geteuid();
    const bool ok = write_atomic_at(t.folder_fd, t.name, data, length, keep ? &t.st : nullptr, kept_bits(mode),
                                    (mode & FILE_LESS_UMASK) != 0);
    if (!ok) kept_write_reason(t, why, why_size);
    return closing(t.folder_fd, ok);
}

}  // namespace

bool cyc_write_file_atomic(const char* path, const void* data, size_t length, unsigned mode, char* why,
                           size_t why_size) {
    FileTarget t;
    if (!walk_for_writing(path, mode, &t, why, why_size)) return false;
    return write_kept_at_target(t, data, length, mode, why, why_size);
}

bool cyc_write_file_atomic_at(int folder_fd, const char* name, const void* data, size_t length) {
    return name && write_atomic_at(folder_fd, name, data, length, nullptr, 0600);
}

namespace {

// A new file at `name` in `dir` made as file_create_fresh_at makes it, with
// `mode` less the umask; or, where `keep` describes the old file, with its
// bits and (where this user may give it) its group, given before the file
// has its name.
int fresh_create_at(int folder_fd, const char* name, mode_t mode, const struct stat* keep = nullptr) {
    std::string tmp;
    if (name) remove_stale_temporaries(folder_fd, name);
    int fd = name ? temporary_create(folder_fd, name, &tmp, keep ? 0600 : mode) : -1;
    if (fd >= 0 && keep) {
        if (keep->st_gid != getegid()) (void)fchown(fd, static_cast<uid_t>(-1), keep->st_gid);
        if (fchmod(fd, keep->st_mode & 0777) != 0) {
            const int error = errno;
            unlinkat(folder_fd, tmp.c_str(), 0);
            close(fd);
            errno = error;
            return -1;
        }
    }
    if (fd >= 0 && renameat(folder_fd, tmp.c_str(), folder_fd, name) != 0) {
        const int error = errno;
        unlinkat(folder_fd, tmp.c_str(), 0);
        close(fd);
        fd = -1;
        errno = error;
    }
    return fd;
}

}  // namespace

int file_create_fresh_at(int folder_fd, const char* name) { return fresh_create_at(folder_fd, name, 0600); }

namespace {

// Where the file system has no unnamed files, a file begun is held under a
// name of its own that says which descriptor it is, and renamed at the end.
std::string begun_name(int fd) {
    char name[64];
    std::snprintf(name, sizeof name, ".begun-%lu-%d", static_cast<unsigned long>(getpid()), fd);
    return name;
}

}  // namespace

int file_fresh_begin_at(int folder_fd) {
    int fd = unnamed_create(folder_fd);
    if (fd >= 0) return fd;
    std::string tmp;
    fd = temporary_create(folder_fd, "begun", &tmp);
    if (fd < 0) return -1;
    if (renameat(folder_fd, tmp.c_str(), folder_fd, begun_name(fd).c_str()) != 0) {
        const int error = errno;
        unlinkat(folder_fd, tmp.c_str(), 0);
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

void file_fresh_drop_at(int folder_fd, int fd) {
    if (fd < 0) return;
    const int error = errno;
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_nlink > 0) unlinkat(folder_fd, begun_name(fd).c_str(), 0);
    close(fd);
    errno = error;
}

bool file_write_all(int fd, const void* data, size_t length) { return write_all(fd, data, length); }

bool file_fresh_name_at(int folder_fd, int fd, const char* name, bool replace) {
    if (fd < 0) return false;
    struct stat st;
    bool ok = name && *name && fstat(fd, &st) == 0 && fsync(fd) == 0;
    const bool unnamed = ok && st.st_nlink == 0;
    const std::string begun = begun_name(fd);
    if (ok && name) remove_stale_temporaries(folder_fd, name);
    if (ok && !replace) {
        // Linked in at the name itself, which fails where anything stands.
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        ok = unnamed ? linkat(AT_FDCWD, self, folder_fd, name, AT_SYMLINK_FOLLOW) == 0
                     : renameat2(folder_fd, begun.c_str(), folder_fd, name, RENAME_NOREPLACE) == 0;
    } else if (ok) {
        ok = unnamed ? unnamed_link(folder_fd, fd, name) : renameat(folder_fd, begun.c_str(), folder_fd, name) == 0;
    }
    const int error = errno;
    if (!ok && !unnamed) unlinkat(folder_fd, begun.c_str(), 0);
    ok = close(fd) == 0 && ok;
    if (!ok) errno = error;
    return ok;
}

namespace {

// The one place where an output into a regular file ends: the file is cut
// where the descriptor stands, as the output takes it. Every byte the output
// writes from there on is its own, so the file ends where its bytes end
// (standard output opened as `1<>` on a longer file, from an offset or at its
// start), however the writer closes it, and even when it is killed. Nothing
// is cut for what is no regular file (a pipe, a FIFO, a device, a socket,
// a terminal), nor for a descriptor that appends (its writes go to the end).
// False with errno set and the reason in `why` as the cut failed: the output
// is then not written. An output whose length is known (`coming` bytes, all
// written from where the descriptor stands) is cut where they will end, so
// that a file the cut refuses keeps every byte it had.
bool end_where_written(int fd, char* why, size_t why_size, u64 coming = 0) {
    const int status = fcntl(fd, F_GETFL);
    struct stat st;
    bool ok = status != -1 && fstat(fd, &st) == 0;
    if (ok && ((status & O_APPEND) || !S_ISREG(st.st_mode))) return true;
    const off_t from = ok ? lseek(fd, 0, SEEK_CUR) : -1;
    const off_t at = from >= 0 ? from + static_cast<off_t>(coming) : -1;
    ok = at >= 0 && (st.st_size <= at || ftruncate(fd, at) == 0);
    if (!ok) {
        const int error = errno;
        if (why && why_size)
            std::snprintf(why, why_size, "the file cannot be cut where the output begins: %s", std::strerror(error));
        errno = error;
    }
    return ok;
}

// A descriptor of this process's own is written through only where it was
// opened for writing: one given for reading (`3<file`, standard input) is no
// output. The refusal names the descriptor, not the walk's way to it (a
// folder of /proc the player never gave): the caller says the name given.
bool own_descriptor_writes(const FileTarget& t, char* why, size_t why_size) {
    if (t.own_descriptor < 0) return true;
    const int status = fcntl(t.own_descriptor, F_GETFL);
    if (status == -1) {
        const int error = errno;
        say(why, why_size, std::strerror(error));
        errno = error;
        return false;
    }
    if ((status & O_ACCMODE) != O_RDONLY && !(status & O_PATH)) return true;
    if (why && why_size)
        std::snprintf(why, why_size, "it is descriptor %d, which this run holds open %s; not written", t.own_descriptor,
                      (status & O_PATH) ? "as a path only" : "for reading only");
    errno = EBADF;
    return false;
}

// Whether what stands at a found name, being no file to replace (a FIFO, a
// device, what a process holds open), may be written into: this user's own,
// what this process holds open (where it holds it for writing), or root's
// where nobody else can have put it.
bool may_write_into(const FileTarget& t, char* why, size_t why_size) {
    if (t.own_descriptor >= 0) return own_descriptor_writes(t, why, why_size);
    if (t.open_file_link || t.st.st_uid == geteuid() || (t.st.st_uid == 0 && !t.exposed)) return true;
    if (why && why_size)
        std::snprintf(why, why_size, "%s belongs to another user (user %lu); not written into",
                      file_target_path(t).c_str(), static_cast<unsigned long>(t.st.st_uid));
    errno = EACCES;
    return false;
}

// What was opened at a found name is no longer what the walk found (`st`
// as the descriptor has it): another thing took the name meanwhile, or the
// file has been given a second name since (another user's link to the
// player's file). True, with the reason in `why` and errno set, when it is
// not to be written; a descriptor a process holds open has whatever names
// its file has.
bool changed_since_walk(const FileTarget& t, const struct stat& st, char* why, size_t why_size) {
    if (!t.exists ? st.st_uid != geteuid() : st.st_dev != t.st.st_dev || st.st_ino != t.st.st_ino) {
        if (why && why_size)
            std::snprintf(why, why_size, "%s was replaced by something else as it was opened; not written into",
                          file_target_path(t).c_str());
        errno = EAGAIN;
        return true;
    }
    if (t.open_file_link || !S_ISREG(st.st_mode) || st.st_nlink == 1) return false;
    if (why && why_size)
        std::snprintf(why, why_size, "%s has %lu names; not written into", file_target_path(t).c_str(),
                      static_cast<unsigned long>(st.st_nlink));
    errno = EACCES;
    return true;
}

// Opens what stands at a found name for writing into it, without waiting (a
// FIFO nobody reads is ENXIO), then as "w" writes: a reader that is slow is
// waited for. Where nothing stands, a file is made (0644 less the umask).
// -1 with errno set and the reason in `why`.
int open_into(const FileTarget& t, char* why, size_t why_size) {
    if (t.own_descriptor >= 0) {
        // This process's own descriptor is written through a copy of it: what
        // it leads to may be no one's to open again (a pipe of root's that
        // root gave a player as standard error), but it is this process's to
        // write. The copy is judged again: the descriptor may have been
        // closed and its number taken since the walk.
        if (!own_descriptor_writes(t, why, why_size)) return -1;
        const int fd = fcntl(t.own_descriptor, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            say(why, why_size, std::strerror(errno));
            return -1;
        }
        struct stat st;
        if (fstat(fd, &st) != 0 || st.st_dev != t.st.st_dev || st.st_ino != t.st.st_ino) {
            say(why, why_size, std::strerror(EAGAIN));
            return closing(fd, (errno = EAGAIN, -1));
        }
        return end_where_written(fd, why, why_size) ? fd : closing(fd, -1);
    }
    const int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC;
    // A file a process holds open (standard error sent to a file) takes the
    // bytes at its end, after what the process wrote there, not in its place.
    // A name the walk found taken is not made again when it has gone since.
    const int fd = !t.open_file_link
                       ? openat(t.folder_fd, t.name.c_str(), flags | O_NOFOLLOW | (t.exists ? 0 : O_CREAT), 0644)
                   : S_ISREG(t.st.st_mode) ? openat(t.folder_fd, t.name.c_str(), flags | O_APPEND)
                                           : openat(t.folder_fd, t.name.c_str(), flags);
    if (fd < 0) {
        int error = errno;
        // The system's word for it ("No such device or address") names no cause.
        // A socket's is its own error, apart from a FIFO that no one reads:
        // nothing is ever written there, and that is a refusal to say.
        if (why && why_size && error == ENXIO && t.exists && S_ISFIFO(t.st.st_mode))
            std::snprintf(why, why_size, "%s is a FIFO that no one reads; nothing written",
                          file_target_path(t).c_str());
        else if (why && why_size && error == ENXIO && t.exists && S_ISSOCK(t.st.st_mode))
            std::snprintf(why, why_size, "%s is a socket, which cannot be opened as a file; nothing written",
                          file_target_path(t).c_str());
        else
            say(why, why_size, std::strerror(error));
        if (error == ENXIO && t.exists && S_ISSOCK(t.st.st_mode)) error = EOPNOTSUPP;
        errno = error;
        return -1;
    }
    // What was opened is judged again before anything is changed: the name
    // may have been given to something else since the walk, or the file a
    // second name (another user's link in a folder of theirs to a file the
    // player never named there).
    struct stat st;
    if (fstat(fd, &st) != 0) {
        say(why, why_size, std::strerror(errno));
        return closing(fd, -1);
    }
    if (!t.open_file_link && changed_since_walk(t, st, why, why_size)) return closing(fd, -1);
    // Opened afresh, the descriptor stands at the file's start: the file is
    // emptied. Another process's file is opened to append to, and keeps all.
    if (!end_where_written(fd, why, why_size)) return closing(fd, -1);
    const int status = fcntl(fd, F_GETFL);
    if (status != -1) (void)fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

// The folder a found name is in may take a new file there: written to by this
// user, and for a name another user's file stands at, not a folder only its
// entries' owners may change (sticky).
bool may_replace(const FileTarget& t, char* why, size_t why_size) {
    if (faccessat(t.folder_fd, ".", W_OK, AT_EACCESS) != 0) {
        const int error = errno;
        if (why && why_size)
            std::snprintf(why, why_size, "%s: %s", t.folder.empty() ? "." : t.folder.c_str(), std::strerror(error));
        errno = error;
        return false;
    }
    return !owners_only(t, why, why_size);
}

bool no_regular_file(const FileTarget& t) { return t.exists && (!S_ISREG(t.st.st_mode) || t.open_file_link); }

// A regular file written into has one name, the one the player gave: true
// also for what is no regular file.
bool one_name(const FileTarget& t, char* why, size_t why_size) {
    if (!t.exists || !S_ISREG(t.st.st_mode) || t.open_file_link || t.st.st_nlink == 1) return true;
    if (why && why_size)
        std::snprintf(why, why_size, "%s has %lu names; not written into", file_target_path(t).c_str(),
                      static_cast<unsigned long>(t.st.st_nlink));
    errno = EACCES;
    return false;
}

// A regular file at a found name in a folder that takes no new file can only
// be written in place. That is done only for the player's own file, which it
// may write, and which has no other name: another name (another user's link
// in a folder of theirs) would let the output reach a file the player never
// named. 1: written in place; 0: not such a file (a new one is put at the
// name, or that is refused); -1: refused, with the reason.
int in_place(const FileTarget& t, char* why, size_t why_size) {
    const int error = errno;
    if (!t.exists || !S_ISREG(t.st.st_mode) || t.open_file_link || faccessat(t.folder_fd, ".", W_OK, AT_EACCESS) == 0) {
        errno = error;
        return 0;
    }
    if (t.st.st_uid != geteuid()) {
        if (why && why_size)
            std::snprintf(why, why_size, "%s belongs to another user (user %lu); not written into",
                          file_target_path(t).c_str(), static_cast<unsigned long>(t.st.st_uid));
        errno = EACCES;
        return -1;
    }
    if (!one_name(t, why, why_size)) return -1;
    const bool yes = faccessat(t.folder_fd, t.name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
    errno = error;
    return yes ? 1 : 0;
}

// Writes every byte into what may be a pipe whose reader has gone: the write
// fails (EPIPE) rather than ending the process with SIGPIPE.
bool write_all_unsignalled(int fd, const void* data, size_t length) {
    sigset_t broken_pipe, was, pending;
    sigemptyset(&broken_pipe);
    sigaddset(&broken_pipe, SIGPIPE);
    const bool pending_before = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &broken_pipe, &was);
    const bool ok = write_all(fd, data, length);
    const int error = errno;
    if (!ok && error == EPIPE && !pending_before) {
        const timespec no_wait = {0, 0};
        while (sigtimedwait(&broken_pipe, nullptr, &no_wait) < 0 && errno == EINTR) {}
    }
    pthread_sigmask(SIG_SETMASK, &was, nullptr);
    errno = error;
    return ok;
}

bool folder_refused(const FileTarget& t, char* why, size_t why_size) {
    if (!t.exists || !S_ISDIR(t.st.st_mode) || t.open_file_link) return false;
    say(why, why_size, std::strerror(EISDIR));
    errno = EISDIR;
    return true;
}

}  // namespace

namespace {

// Writes into what stands at a found name (or a new file there); closes the
// folder. A regular file written in place takes `bits` first where they are
// given (-1: it keeps its own), before any of the new bytes are in it.
bool write_into_target(const FileTarget& t, const void* data, size_t length, char* why, size_t why_size,
                       int bits = -1) {
    // Another user's file, FIFO or device is theirs: nothing of the player's
    // goes into it, and none of their FIFOs holds the program.
    if (t.exists &&
        (!may_write_into(t, why, why_size) || !one_name(t, why, why_size) || others_way_in(t, why, why_size)))
        return closing(t.folder_fd, false);
    if (folder_refused(t, why, why_size)) return closing(t.folder_fd, false);
    // Opened where it was found, still through no link (one put at the name
    // since the walk is refused, not followed).
    const int fd = open_into(t, why, why_size);
    closing(t.folder_fd, 0);
    if (fd < 0) return false;
    if (bits >= 0 && fchmod(fd, static_cast<mode_t>(bits)) != 0) {
        say(why, why_size, std::strerror(errno));
        return closing(fd, false);
    }
    bool ok = write_all_unsignalled(fd, data, length);
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) say(why, why_size, std::strerror(errno = error));
    return ok;
}

}  // namespace

bool file_write_into(const char* path, const void* data, size_t length, char* why, size_t why_size) {
    FileTarget t;
    if (!file_target_find(path, &t, why, why_size)) return false;
    return write_into_target(t, data, length, why, why_size);
}

bool file_write_output(const char* path, const void* data, size_t length, unsigned mode, char* why, size_t why_size) {
    FileTarget t;
    if (!walk_for_writing(path, mode, &t, why, why_size)) return false;
    const int place = in_place(t, why, why_size);
    if (place < 0) return closing(t.folder_fd, false);
    if (no_regular_file(t)) return write_into_target(t, data, length, why, why_size);
    // In place, the file takes the bits a new one would have, as a kept
    // write gives them (a state dump is private, whatever the old file was);
    // bits less a umask, which is not read, are no more than the file had.
    if (place > 0) {
        mode_t bits = kept_bits(mode);
        if (mode & FILE_LESS_UMASK) bits &= t.st.st_mode & 0777;
        return write_into_target(t, data, length, why, why_size,
                                 (mode & FILE_KEEP_OWN_MODE) ? -1 : static_cast<int>(bits));
    }
    return write_kept_at_target(t, data, length, mode, why, why_size);
}

bool file_output_replaces(const char* path) {
    FileTarget t;
    const int error = errno;
    const bool found = file_target_find(path, &t, nullptr, 0);
    errno = error;
    if (!found) return true;
    close(t.folder_fd);
    return !no_regular_file(t);
}

bool file_can_write(const char* path, char* why, size_t why_size) {
    FileTarget t;
    if (!file_target_find(path, &t, why, why_size)) return false;
    bool ok = !folder_refused(t, why, why_size) && !others_way_in(t, why, why_size);
    const int place = ok ? in_place(t, why, why_size) : 0;
    if (place < 0) ok = false;
    if (ok) ok = no_regular_file(t) || place > 0 ? may_write_into(t, why, why_size) : may_replace(t, why, why_size);
    return closing(t.folder_fd, ok);
}

int file_create_out(const char* path, char* why, size_t why_size) {
    FileTarget t;
    if (!file_target_find(path, &t, why, why_size)) return -1;
    if (folder_refused(t, why, why_size) || others_way_in(t, why, why_size)) return closing(t.folder_fd, -1);
    const int place = in_place(t, why, why_size);
    if (place < 0) return closing(t.folder_fd, -1);
    int fd = -1;
    if (no_regular_file(t) || place > 0) {
        if (may_write_into(t, why, why_size)) {
            fd = open_into(t, why, why_size);
        }
        return closing(t.folder_fd, fd);
    }
    // A new file of this process's own in the place of whatever regular file
    // stood at the name: never one written into through a link, nor another
    // user's file that the player's output would then fill. The player's own
    // old file hands on its bits, as a kept file does: one the player closed
    // to others stays closed.
    if (may_replace(t, why, why_size)) {
        const bool own = t.exists && S_ISREG(t.st.st_mode) && t.st.st_uid == geteuid();
        fd = fresh_create_at(t.folder_fd, t.name.c_str(), 0644, own ? &t.st : nullptr);
        if (fd < 0) say(why, why_size, std::strerror(errno));
    }
    return closing(t.folder_fd, fd);
}

FILE* file_create_out_stream(const char* path, char* why, size_t why_size) {
    const int fd = file_create_out(path, why, why_size);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        const int error = errno;
        close(fd);
        say(why, why_size, std::strerror(error));
        errno = error;
    }
    return f;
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
        // Still no link: the name is opened where it was found (a process's
        // open file only through its own link).
        fd = openat(t.folder_fd, t.name.c_str(),
                    O_RDONLY | O_NONBLOCK | O_CLOEXEC | (t.open_file_link ? 0 : O_NOFOLLOW));
        if (fd < 0) say(why, why_size, std::strerror(errno));
    }
    closing(t.folder_fd, 0);
    if (fd < 0) return -1;
    // What was opened is checked again: the name may have changed since the walk.
    struct stat own;
    if (!st) st = &own;
    int error = 0;
    if (fstat(fd, st) != 0) {
        error = errno;
        say(why, why_size, std::strerror(error));
    } else if (!S_ISREG(st->st_mode)) {
        error = S_ISDIR(st->st_mode) ? EISDIR : EINVAL;
        say(why, why_size, S_ISDIR(st->st_mode) ? std::strerror(EISDIR) : "not a regular file");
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

u8* file_read_whole(const char* path, size_t* size, bool* missing, u64 limit, char* why, size_t why_size) {
    *missing = false;
    *size = 0;
    struct stat st;
    const int fd = file_open_kept(path, limit, &st, why, why_size);
    if (fd < 0) {
        *missing = errno == ENOENT;
        return nullptr;
    }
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

namespace {

// A stream over a buffer read whole: reads hand out its bytes, every one of
// them, and the close frees it.
struct ReadBuffer {
    u8* bytes;
    size_t size;
    size_t at;
};

ssize_t buffer_read(void* cookie, char* out, size_t want) {
    ReadBuffer* b = static_cast<ReadBuffer*>(cookie);
    const size_t n = std::min(want, b->size - b->at);
    std::memcpy(out, b->bytes + b->at, n);
    b->at += n;
    return static_cast<ssize_t>(n);
}

int buffer_close(void* cookie) {
    ReadBuffer* b = static_cast<ReadBuffer*>(cookie);
    std::free(b->bytes);
    std::free(b);
    return 0;
}

}  // namespace

namespace {

// A stream over `size` bytes at `bytes` (the stream's own, freed as it is
// closed, also when it cannot be made).
FILE* buffer_stream(u8* bytes, size_t size, char* why, size_t why_size) {
    ReadBuffer* b = static_cast<ReadBuffer*>(std::malloc(sizeof(ReadBuffer)));
    if (!b) {
        std::free(bytes);
        say(why, why_size, std::strerror(ENOMEM));
        errno = ENOMEM;
        return nullptr;
    }
    *b = ReadBuffer{bytes, size, 0};
    cookie_io_functions_t io = {};
    io.read = buffer_read;
    io.close = buffer_close;
    FILE* f = fopencookie(b, "r", io);
    if (!f) {
        const int error = errno;
        buffer_close(b);
        say(why, why_size, std::strerror(error));
        errno = error;
    }
    return f;
}

}  // namespace

FILE* file_read_stream(const char* path, bool* missing, u64 limit, char* why, size_t why_size) {
    size_t size = 0;
    u8* bytes = file_read_whole(path, &size, missing, limit, why, why_size);
    if (!bytes) return nullptr;
    return buffer_stream(bytes, size, why, why_size);
}

bool file_folder_names(const char* path, dev_t dev, ino_t ino, std::vector<std::string>* names) {
    names->clear();
    const int dir = open(path && *path ? path : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    struct stat st;
    DIR* d = fstat(dir, &st) == 0 && st.st_dev == dev && st.st_ino == ino ? fdopendir(dir) : nullptr;
    if (!d) {
        close(dir);
        return false;
    }
    while (const dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names->push_back(e->d_name);
    closedir(d);
    return true;
}

namespace {

// Whether the regular file open at `fd` is empty or begins with `mark`, read
// from its start: 1 yes, 0 no, -1 it cannot be read (errno set).
int empty_or_marked(int fd, const char* mark) {
    const size_t want = std::strlen(mark);
    std::string head(want, '\0');
    size_t got = 0;
    while (got < want) {
        const ssize_t n = pread(fd, &head[got], want - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return got == 0 || (got == want && head == mark) ? 1 : 0;
}

// Writes over the regular file open at `fd` (judged to hold nothing anyone
// keeps) from its start and ends it there; or, opened to append (a file
// another process holds open), after what it holds.
bool write_over_judged(int fd, const struct stat& st, const void* data, size_t length, unsigned mode, bool append,
                       char* why, size_t why_size) {
    if (!append) {
        // Room for the new bytes first, where the file system gives it, and
        // within the process's file-size limit: a full disk or the limit then
        // leaves the earlier file as it was.
        rlimit most = {};
        if (getrlimit(RLIMIT_FSIZE, &most) == 0 && most.rlim_cur != RLIM_INFINITY && length > most.rlim_cur) {
            say(why, why_size, std::strerror(EFBIG));
            return (errno = EFBIG, false);
        }
        if (length > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) != 0 &&
            (errno == ENOSPC || errno == EDQUOT)) {
            say(why, why_size, std::strerror(errno));
            return false;
        }
        if (!(mode & FILE_KEEP_OWN_MODE)) {
            mode_t bits = kept_bits(mode);
            if (mode & FILE_LESS_UMASK) bits &= st.st_mode & 0777;
            if (fchmod(fd, bits) != 0) {
                say(why, why_size, std::strerror(errno));
                return false;
            }
        }
    }
    // Cut where the new bytes will end, before any is written: an earlier,
    // longer dump's tail goes, and a file that refuses the cut keeps every
    // byte it had.
    if (!end_where_written(fd, why, why_size, length)) return false;
    if (!write_all(fd, data, length)) {
        say(why, why_size, std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

bool file_write_output_sparing(const char* path, const void* data, size_t length, unsigned mode, const char* mark,
                               const char* what, char* why, size_t why_size) {
    FileTarget t;
    if (!walk_for_writing(path, mode, &t, why, why_size)) return false;
    if (!t.exists) {
        // Made whole and then named, only while nothing stands at the name:
        // something put there meanwhile is left as it is.
        const bool ok = write_atomic_at(t.folder_fd, t.name, data, length, nullptr, kept_bits(mode),
                                        (mode & FILE_LESS_UMASK) != 0, false);
        if (!ok && errno == EEXIST && why && why_size)
            std::snprintf(why, why_size, "%s was made by another writer as this one wrote; left as it is",
                          file_target_path(t).c_str());
        else if (!ok)
            kept_write_reason(t, why, why_size);
        return closing(t.folder_fd, ok);
    }
    // What is no file to keep bytes in, and what this process was given to
    // write to, whatever that leads to, takes it as any output.
    if (t.own_descriptor >= 0 || !S_ISREG(t.st.st_mode)) return write_into_target(t, data, length, why, why_size);
    // Only the player's own file is written in place (root's, anyone may
    // write, is root's to keep), or one a process holds open.
    if (!t.open_file_link && t.st.st_uid != geteuid()) {
        if (why && why_size)
            std::snprintf(why, why_size, "%s belongs to another user (user %lu); not written into",
                          file_target_path(t).c_str(), static_cast<unsigned long>(t.st.st_uid));
        return closing(t.folder_fd, (errno = EACCES, false));
    }
    if (!one_name(t, why, why_size) || others_way_in(t, why, why_size)) return closing(t.folder_fd, false);
    // Opened where the walk found it, through no link put there since (a
    // process's link to a file it holds open is such a link by its nature),
    // and judged to be still the file the walk found.
    const int flags = O_RDWR | O_NONBLOCK | O_CLOEXEC;
    const int fd = t.open_file_link ? openat(t.folder_fd, t.name.c_str(), flags | O_APPEND)
                                    : openat(t.folder_fd, t.name.c_str(), flags | O_NOFOLLOW);
    const int error = errno;
    closing(t.folder_fd, 0);
    if (fd < 0) {
        say(why, why_size, std::strerror(errno = error));
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        say(why, why_size, std::strerror(errno));
        return closing(fd, false);
    }
    if (changed_since_walk(t, st, why, why_size)) return closing(fd, false);
    if (!S_ISREG(st.st_mode)) {
        say(why, why_size, "not a regular file");
        return closing(fd, (errno = EAGAIN, false));
    }
    const int judged = empty_or_marked(fd, mark);
    if (judged < 0) {
        say(why, why_size, std::strerror(errno));
        return closing(fd, false);
    }
    if (judged == 0) {
        if (why && why_size)
            std::snprintf(why, why_size, "%s is a file that is neither empty nor an earlier %s; left as it is",
                          file_target_path(t).c_str(), what);
        return closing(fd, (errno = EEXIST, false));
    }
    bool ok = write_over_judged(fd, st, data, length, mode, t.open_file_link, why, why_size);
    const int written = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        say(why, why_size, std::strerror(errno));
    } else if (!ok) {
        errno = written;
    }
    return ok;
}

namespace {

bool pwrite_all(int fd, const void* data, size_t length, off_t at) {
    const u8* from = static_cast<const u8*>(data);
    while (length > 0) {
        const ssize_t n = pwrite(fd, from, length, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        from += n;
        at += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Room for `length` bytes at `at` in a file of `size` bytes, before any is
// written: the blocks taken where the file system gives them beforehand,
// else its free space asked (root may take the blocks kept for it). False
// with errno set (ENOSPC, EDQUOT) where there is none.
bool room_for(int fd, off_t size, off_t at, size_t length) {
    if (length == 0 || at + static_cast<off_t>(length) <= size) return true;
    int error;
    do {
        if (fallocate(fd, FALLOC_FL_KEEP_SIZE, at, static_cast<off_t>(length)) == 0) return true;
        error = errno;
    } while (error == EINTR);
    if (error != EOPNOTSUPP && error != ENOSYS) return (errno = error, false);
    struct statvfs fs;
    if (fstatvfs(fd, &fs) != 0) return true;  // the write itself tells
    const u64 blocks = geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
    if (blocks * fs.f_frsize >= static_cast<u64>(at + static_cast<off_t>(length) - size)) return true;
    errno = ENOSPC;
    return false;
}

}  // namespace

bool file_descriptor_read_from(const char* path, const FileTarget& t, off_t at, u64 limit, std::string* bytes,
                               char* why, size_t why_size) {
    bytes->clear();
    const int status = fcntl(t.own_descriptor, F_GETFL);
    if (status == -1 || at < 0) {
        const int error = status == -1 ? errno : EINVAL;
        say(why, why_size, std::strerror(error));
        return (errno = error, false);
    }
    int fd = t.own_descriptor;
    if ((status & O_PATH) || (status & O_ACCMODE) == O_WRONLY) {
        // Opened again for reading, as the start's reader opened it: still
        // the file the descriptor holds.
        struct stat st;
        fd = file_open_kept(path, ~u64{0}, &st, why, why_size);
        if (fd < 0) return false;
        if (st.st_dev != t.st.st_dev || st.st_ino != t.st.st_ino) {
            say(why, why_size, std::strerror(EAGAIN));
            return closing(fd, (errno = EAGAIN, false));
        }
    }
    char chunk[65536];
    int error = 0;
    for (off_t place = at;;) {
        const ssize_t n = pread(fd, chunk, sizeof chunk, place);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        bytes->append(chunk, static_cast<size_t>(n));
        place += n;
        if (bytes->size() > limit) {
            error = EFBIG;
            break;
        }
    }
    if (fd != t.own_descriptor) close(fd);
    if (!error) return true;
    if (error == EFBIG && why && why_size)
        std::snprintf(why, why_size, "larger than %llu bytes", static_cast<unsigned long long>(limit));
    else
        say(why, why_size, std::strerror(error));
    bytes->clear();
    return (errno = error, false);
}

bool file_descriptor_writes_in_place(const FileTarget& t, char* why, size_t why_size) {
    if (!own_descriptor_writes(t, why, why_size)) return false;
    const int status = fcntl(t.own_descriptor, F_GETFL);
    if (status == -1) {
        const int error = errno;
        say(why, why_size, std::strerror(error));
        return (errno = error, false);
    }
    if (!(status & O_APPEND)) return true;
    if (why && why_size)
        std::snprintf(why, why_size,
                      "descriptor %d is open for appending, which puts each of its writes at the file's end; not "
                      "written",
                      t.own_descriptor);
    errno = EBADF;
    return false;
}

bool file_descriptor_write_over(const FileTarget& t, off_t at, const std::string& old, const void* data, size_t length,
                                char* why, size_t why_size) {
    if (!file_descriptor_writes_in_place(t, why, why_size)) return false;
    const int fd = t.own_descriptor;
    auto refused = [&](int error) {
        say(why, why_size, std::strerror(error));
        return (errno = error, false);
    };
    const off_t end = at + static_cast<off_t>(length);
    // Past the process's file-size limit a write stops midway: nothing is
    // begun that cannot end.
    rlimit most = {};
    if (getrlimit(RLIMIT_FSIZE, &most) == 0 && most.rlim_cur != RLIM_INFINITY && static_cast<u64>(end) > most.rlim_cur)
        return refused(EFBIG);
    struct stat st;
    if (fstat(fd, &st) != 0) return refused(errno);
    if (!room_for(fd, st.st_size, at, length)) return refused(errno);
    bool ok = pwrite_all(fd, data, length, at);
    int error = errno;
    // Cut where the new bytes end, not where the descriptor stands.
    if (ok && (fstat(fd, &st) != 0 || (st.st_size > end && ftruncate(fd, end) != 0))) {
        ok = false;
        error = errno;
    }
    if (ok) return true;
    // The old bytes back in their place, and nothing of the new after them.
    const off_t old_end = at + static_cast<off_t>(old.size());
    if (pwrite_all(fd, old.data(), old.size(), at) && fstat(fd, &st) == 0 &&
        (st.st_size <= old_end || ftruncate(fd, old_end) == 0))
        return refused(error);
    const int lost = errno;
    if (why && why_size)
        std::snprintf(why, why_size, "%s, and the bytes it held could not be put back: %s", std::strerror(error),
                      std::strerror(lost));
    return (errno = error, false);
}

FILE* file_descriptor_stream_from(const char* path, const FileTarget& t, off_t at, u64 limit, char* why,
                                  size_t why_size) {
    std::string read;
    if (!file_descriptor_read_from(path, t, at, limit, &read, why, why_size)) return nullptr;
    u8* bytes = static_cast<u8*>(std::malloc(read.size() + 1));
    if (!bytes) {
        say(why, why_size, std::strerror(ENOMEM));
        return (errno = ENOMEM, nullptr);
    }
    std::memcpy(bytes, read.data(), read.size());
    return buffer_stream(bytes, read.size(), why, why_size);
}
