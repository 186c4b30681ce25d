// Crash-safe whole-file writes and whole-file reads. A file is never written in
// place: the bytes go to a fresh temporary file that is synced and then renamed
// over the target, so a crash or a full disk leaves the previous contents as
// they were; the temporaries of a run that was killed part way are removed by
// the next one.
#include "core/file_io.h"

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
