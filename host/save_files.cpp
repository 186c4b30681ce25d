// Atomic writes and battery saves. A save is never written in place: the bytes
// go to a fresh temporary file that is synced and then renamed over the target,
// so a crash or a full disk leaves the previous save as it was; the temporaries
// of a run that was killed part way are removed by the next one.
#include "host/save_files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/machine.h"

namespace {

// The temporary name, its exclusive creation, the bytes, fsync and the rename.
// `mode` above 0 gives the new file those permission bits before it takes the
// target's place.
bool write_atomic(const char* path, const void* data, size_t length, mode_t mode) {
    if (!path) return false;
    size_t cap = std::strlen(path) + 64;
    char* tmp = static_cast<char*>(std::malloc(cap));
    if (!tmp) return false;
    int fd = -1;
    for (unsigned n = 0; n < 100; ++n) {
        std::snprintf(tmp, cap, "%s.tmp-%lu-%u", path, static_cast<unsigned long>(getpid()), n);
        fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) break;
        if (errno != EEXIST) break;
    }
    if (fd < 0) {
        std::free(tmp);
        return false;
    }
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        unlink(tmp);
        std::free(tmp);
        return false;
    }
    bool ok = (mode == 0 || fchmod(fd, mode) == 0) && std::fwrite(data, 1, length, f) == length &&
              std::fflush(f) == 0;
    if (!ok) {
        std::fclose(f);
        unlink(tmp);
        std::free(tmp);
        return false;
    }
    bool synced = fsync(fd) == 0;
    bool closed = std::fclose(f) == 0;
    if (!synced || !closed || std::rename(tmp, path) != 0) {
        unlink(tmp);
        std::free(tmp);
        return false;
    }
    std::free(tmp);
    return true;
}

// The folder part of a path ("." for a bare name), without its last slash.
std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// "<pid>-<n>" with n below 100, as write_atomic names its temporaries; the pid.
bool temporary_suffix(const char* s, long* pid) {
    const char* p = s;
    long value = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
        if (digits >= 9) return false;
        value = value * 10 + (*p - '0');
    }
    if (digits == 0 || *p != '-' || value <= 0) return false;
    ++p;
    int n_digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p) ++n_digits;
    if (n_digits < 1 || n_digits > 2 || *p) return false;
    *pid = value;
    return true;
}

}  // namespace

bool cyc_write_file_atomic(const char* path, const void* data, size_t length) {
    return write_atomic(path, data, length, 0);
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
        if (link[0] == '/') at = link;
        else at = folder_of(at) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

bool cyc_write_file_keeping(const char* path, const void* data, size_t length) {
    std::string target;
    if (!file_link_target(path, &target)) return false;
    struct stat st;
    mode_t mode = 0;
    if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
    return write_atomic(target.c_str(), data, length, mode);
}

int stale_temporaries_remove(const char* folder, const char* name) {
    if (!folder || !*folder) return 0;
    DIR* d = opendir(folder);
    if (!d) return 0;
    const size_t name_length = name ? std::strlen(name) : 0;
    int removed = 0;
    while (dirent* e = readdir(d)) {
        const char* at = std::strstr(e->d_name, ".tmp-");
        // The last ".tmp-" of the name starts the suffix.
        for (const char* next = at; next; next = std::strstr(next + 1, ".tmp-")) at = next;
        if (!at || at == e->d_name) continue;
        if (name && (static_cast<size_t>(at - e->d_name) != name_length ||
                     std::strncmp(e->d_name, name, name_length) != 0))
            continue;
        long pid = 0;
        if (!temporary_suffix(at + 5, &pid) || pid == static_cast<long>(getpid())) continue;
        // Only a process that is gone: a live one may be writing it right now.
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        const std::string full = std::string(folder) + "/" + e->d_name;
        struct stat st;
        if (lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (unlink(full.c_str()) == 0) ++removed;
    }
    closedir(d);
    return removed;
}

int stale_temporaries_remove_for(const char* path) {
    if (!path || !*path) return 0;
    std::string target;
    const std::string given = path;
    const size_t slash = given.rfind('/');
    int removed = stale_temporaries_remove(folder_of(given).c_str(),
                                           slash == std::string::npos ? path : path + slash + 1);
    // A link's writes go beside its target.
    if (file_link_target(path, &target) && target != given) {
        const size_t cut = target.rfind('/');
        removed += stale_temporaries_remove(folder_of(target).c_str(),
                                            cut == std::string::npos ? target.c_str() : target.c_str() + cut + 1);
    }
    return removed;
}

bool battery_save_load(const char* path, u32 region) {
    size_t size = cyc_battery_size(region);
    if (size == 0) {
        std::fprintf(stderr, "save region %u has no nonvolatile storage\n", region);
        return false;
    }
    // Opened without waiting (a FIFO would block the start for ever) and read
    // only when it is a regular file, so each refusal names its own reason.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        std::fprintf(stderr, "cannot read save %s: %s\n", path, std::strerror(errno));
        return false;
    }
    struct stat st = {};
    const bool stated = fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        const int error = stated ? 0 : errno;
        const bool folder = S_ISDIR(st.st_mode);
        close(fd);
        std::fprintf(stderr, "cannot read save %s: %s\n", path,
                     folder ? std::strerror(EISDIR) : error ? std::strerror(error) : "not a regular file");
        return false;
    }
    FILE* f = fdopen(fd, "rb");
    if (!f) {
        const int error = errno;
        close(fd);
        std::fprintf(stderr, "cannot read save %s: %s\n", path, std::strerror(error));
        return false;
    }
    u8* bytes = static_cast<u8*>(std::malloc(size));
    const size_t got = bytes ? std::fread(bytes, 1, size, f) : 0;
    const bool whole = bytes && got == size && std::fgetc(f) == EOF;
    const bool read_failed = std::ferror(f) != 0;
    const int error = errno;
    bool ok = whole && !read_failed && cyc_battery_import(region, bytes, size);
    std::fclose(f);
    std::free(bytes);
    if (!ok) {
        if (read_failed) std::fprintf(stderr, "cannot read save %s: %s\n", path, std::strerror(error ? error : EIO));
        else std::fprintf(stderr, "invalid save %s: expected exactly %zu bytes\n", path, size);
    }
    return ok;
}

bool battery_save_write(const char* path, u32 region) {
    size_t size = cyc_battery_size(region);
    if (size == 0) return false;
    u8* bytes = static_cast<u8*>(std::malloc(size));
    if (!bytes) return false;
    bool ok = cyc_battery_export(region, bytes, size) && cyc_write_file_atomic(path, bytes, size);
    std::free(bytes);
    if (!ok) std::fprintf(stderr, "cannot write save %s; previous file retained\n", path);
    return ok;
}

bool host_exe_folder(char* out, size_t cap) {
    char link[EXE_LINK_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", link, EXE_LINK_MAX);
    if (n < 0) {
        if (cap < 2) return false;
        std::strcpy(out, ".");
        return true;
    }
    // readlink fills the whole buffer when the target is longer than it.
    if (static_cast<size_t>(n) >= EXE_LINK_MAX) return false;
    link[n] = '\0';
    char* slash = std::strrchr(link, '/');
    char* back = std::strrchr(link, '\\');
    char* cut = slash > back ? slash : back;
    if (cut) *cut = '\0';
    if (std::strlen(link) + 1 > cap) return false;
    std::strcpy(out, link);
    return true;
}

bool battery_save_default_path(const char* content_path, const char* extension, char* out) {
    char folder[EXE_LINK_MAX + 1];
    if (!host_exe_folder(folder, sizeof folder)) return false;
    char saves[1000];
    int len = std::snprintf(saves, sizeof saves, "%s/saves", folder);
    if (len < 0 || static_cast<size_t>(len) >= sizeof saves) return false;
    if (mkdir(saves, 0755) != 0 && errno != EEXIST) return false;
    const char* base = content_path;
    for (const char* p = content_path; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    const char* dot = std::strrchr(base, '.');
    int stem = dot ? static_cast<int>(dot - base) : static_cast<int>(std::strlen(base));
    len = std::snprintf(out, BATTERY_PATH_CAP, "%s/%.*s.%s", saves, stem, base, extension);
    return len >= 0 && static_cast<size_t>(len) < BATTERY_PATH_CAP;
}

namespace {

// Absolute canonical form of a path; a file that does not exist yet is resolved
// through its folder. False when not even the folder resolves.
bool resolve_path(const char* path, char* out) {
    if (!path || !*path) return false;
    if (realpath(path, out)) return true;
    const char* slash = std::strrchr(path, '/');
    char folder[PATH_MAX];
    const char* last;
    if (!slash) {
        std::strcpy(folder, ".");
        last = path;
    } else if (slash == path) {
        std::strcpy(folder, "/");
        last = slash + 1;
    } else {
        size_t n = static_cast<size_t>(slash - path);
        if (n >= sizeof folder) return false;
        std::memcpy(folder, path, n);
        folder[n] = '\0';
        last = slash + 1;
    }
    char resolved[PATH_MAX];
    if (!realpath(folder, resolved)) return false;
    // The root folder already ends in its slash.
    const char* sep = std::strcmp(resolved, "/") == 0 ? "" : "/";
    int len = std::snprintf(out, PATH_MAX, "%s%s%s", resolved, sep, last);
    return len >= 0 && len < PATH_MAX;
}

}  // namespace

bool paths_differ(const char* a, const char* b) {
    char ra[PATH_MAX];
    char rb[PATH_MAX];
    if (!resolve_path(a, ra) || !resolve_path(b, rb)) return false;
    return std::strcmp(ra, rb) != 0;
}

u8* file_read_whole(const char* path, size_t* size, bool* missing) {
    *missing = false;
    *size = 0;
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        *missing = errno == ENOENT;
        return nullptr;
    }
    // A folder opens for reading and "seeks" to a size of 2^63 - 1 on some file
    // systems; it is no file to read.
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        errno = EISDIR;
        return nullptr;
    }
    long end = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) end = std::ftell(f);
    if (end < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return nullptr;
    }
    size_t n = static_cast<size_t>(end);
    u8* buffer = static_cast<u8*>(std::malloc(n ? n : 1));
    if (!buffer || std::fread(buffer, 1, n, f) != n) {
        std::free(buffer);
        std::fclose(f);
        return nullptr;
    }
    std::fclose(f);
    *size = n;
    return buffer;
}
