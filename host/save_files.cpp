// Atomic writes and battery saves. A save is never written in place: the bytes
// go to a fresh temporary file that is synced and then renamed over the target,
// so a crash or a full disk leaves the previous save as it was.
#include "host/save_files.h"

#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <string>

#include "core/machine.h"
#include "core/text_escape.h"

void save_refusal_say(const std::string& line, char* said, size_t said_size) {
    std::fprintf(stderr, "%s\n", line.c_str());
    if (said && said_size) std::snprintf(said, said_size, "%s", line.c_str());
}

bool save_path_refused(const char* what, const char* path, char* said, size_t said_size) {
    FileTarget t;
    if (!file_target_find(path, &t, nullptr, 0)) return false;
    if (t.folder_fd >= 0) close(t.folder_fd);
    if (!t.open_file_link) return false;
    save_refusal_say(std::string("cannot use ") + what + " " + text_escaped(path) +
                         ": it is what a process holds open (standard output, say), not a file kept between runs",
                     said, said_size);
    return true;
}

bool battery_save_load(const char* path, u32 region, char* said, size_t said_size) {
    if (save_path_refused("save", path, said, said_size)) return false;
    size_t size = cyc_battery_size(region);
    if (size == 0) {
        std::fprintf(stderr, "save region %u has no nonvolatile storage\n", region);
        return false;
    }
    // Found by the walk (another user's link is not followed), opened without
    // waiting (a FIFO would block the start for ever), a regular file of at
    // most the save's size. A FIFO, folder or device is refused with its
    // reason; only a file of the wrong length is "invalid".
    size_t got = 0;
    bool missing = false;
    char why[1024] = "";
    u8* bytes = file_read_whole(path, &got, &missing, size, why, sizeof why);
    if (!bytes && missing) return true;
    if (!bytes && errno != EFBIG) {
        save_refusal_say(
            "cannot read save " + text_escaped(path) + ": " + text_escaped(why[0] ? why : std::strerror(errno)), said,
            said_size);
        return false;
    }
    const bool ok = bytes && got == size && cyc_battery_import(region, bytes, size);
    std::free(bytes);
    if (!ok)
        save_refusal_say("invalid save " + text_escaped(path) + ": expected exactly " + std::to_string(size) + " bytes",
                         said, said_size);
    return ok;
}

bool battery_save_write(const char* path, u32 region) {
    size_t size = cyc_battery_size(region);
    if (size == 0) return false;
    u8* bytes = static_cast<u8*>(std::malloc(size));
    if (!bytes) return false;
    // The player's file: through their link, so that the file it names keeps
    // getting the saves.
    char why[1024] = "";
    const bool exported = cyc_battery_export(region, bytes, size);
    if (!exported) std::snprintf(why, sizeof why, "the cartridge gave no save data");
    const bool ok = exported && cyc_write_file_atomic(path, bytes, size, 0600, why, sizeof why);
    std::free(bytes);
    // Whether an earlier file stands at the name is looked at after the
    // failed write, which changed nothing there.
    if (!ok) file_say_save_unwritten("save", path, why[0] ? why : std::strerror(EIO));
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

bool battery_save_default_path(const char* content_path, const char* extension, char* out, char* why, size_t why_size) {
    char folder[EXE_LINK_MAX + 1];
    char saves[1000];
    if (!host_exe_folder(folder, sizeof folder)) {
        std::snprintf(why, why_size, "the program's folder is a path longer than %zu bytes", EXE_LINK_MAX);
        return false;
    }
    int len = std::snprintf(saves, sizeof saves, "%s/saves", folder);
    if (len < 0 || static_cast<size_t>(len) >= sizeof saves) return false;
    char made[900] = "";
    if (!file_folder_make(saves, made, sizeof made)) {
        std::snprintf(why, why_size, "%s: %s", saves, made[0] ? made : std::strerror(errno));
        return false;
    }
    const char* base = content_path;
    for (const char* p = content_path; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    const char* dot = std::strrchr(base, '.');
    int stem = dot ? static_cast<int>(dot - base) : static_cast<int>(std::strlen(base));
    len = std::snprintf(out, BATTERY_PATH_CAP, "%s/%.*s.%s", saves, stem, base, extension);
    if (len >= 0 && static_cast<size_t>(len) < BATTERY_PATH_CAP) return true;
    std::snprintf(why, why_size, "the save's path would be longer than %zu bytes", BATTERY_PATH_CAP - 1);
    return false;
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

bool save_folder_found(const char* what, const char* path) {
    char why[1024] = "";
    FileTarget t;
    if (file_name_find(path, &t, why, sizeof why)) {
        close(t.folder_fd);
        return true;
    }
    const int error = errno;
    const char* slash = std::strrchr(path, '/');
    const std::string folder = !slash ? "." : slash == path ? "/" : std::string(path, static_cast<size_t>(slash - path));
    std::fprintf(stderr, "%s %s: its folder %s %s: %s\n", what, text_escaped(path).c_str(),
                 text_escaped(folder.c_str()).c_str(), error == ENOENT ? "is missing" : "cannot be reached",
                 text_escaped(why[0] ? why : std::strerror(error)).c_str());
    return false;
}

const char* config_ini_path() {
    static char path[1024];
    char folder[EXE_LINK_MAX + 1];
    if (!host_exe_folder(folder, sizeof folder)) {
        path[0] = '\0';
        return path;
    }
    int len = std::snprintf(path, sizeof path, "%s/config.ini", folder);
    if (len < 0 || static_cast<size_t>(len) >= sizeof path) path[0] = '\0';
    return path;
}

namespace {

constexpr long kProcFilesystem = 0x9fa0;

// Whether `path` names a device or what a process holds open: at the end of
// the walk, or (a number the process does not hold, which the walk refuses)
// in a process's list of open files.
bool names_device_or_descriptor(const char* path) {
    FileTarget t;
    if (file_target_find(path, &t, nullptr, 0)) {
        close(t.folder_fd);
        return t.open_file_link || (t.exists && (S_ISCHR(t.st.st_mode) || S_ISBLK(t.st.st_mode)));
    }
    if (!file_name_find(path, &t)) return false;
    struct statfs fs;
    const bool listed = fstatfs(t.folder_fd, &fs) == 0 && fs.f_type == kProcFilesystem;
    close(t.folder_fd);
    return listed;
}

}  // namespace

bool player_files_folder(const char* config, char* out, size_t cap) {
    if (!out || cap == 0) return false;
    out[0] = '\0';
    const char* path = config ? config : "";
    if (*path && names_device_or_descriptor(path)) {
        char folder[EXE_LINK_MAX + 1];
        if (!host_exe_folder(folder, sizeof folder)) return false;
        const int n = std::snprintf(out, cap, "%s/", folder);
        if (n < 0 || static_cast<size_t>(n) >= cap) {
            out[0] = '\0';
            return false;
        }
        return true;
    }
    const char* separator = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') separator = p;
    const size_t length = separator ? static_cast<size_t>(separator - path) + 1 : 0;
    if (length >= cap) return false;
    std::memcpy(out, path, length);
    out[length] = '\0';
    return true;
}
