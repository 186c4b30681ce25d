// Choosing the disk add-on's BIOS and checking it: the file comes from the
// command line, the window's settings or the game's build, must be 8 KB with the
// expected CRC-32, and a sidecar "<stem>.toml" beside it may declare another
// expectation. Every path here comes from outside: only the named BIOS file and
// its sidecar are opened, only as regular files, and a path too long to keep
// whole is treated as unreadable rather than cut to some other file's name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/crc32.h"
#include "core/file_io.h"
#include "core/loader.h"
#include "disk/fds.h"

namespace {

const char kLabelCli[] = "--fds-bios";
const char kLabelConfig[] = "config.ini [FDS] Bios";
const char kLabelBuild[] = "game.toml [fds] bios";

// Opens a candidate through the walk (no link another user placed, no waiting
// on a FIFO): a regular file, or -1. Nothing is read yet, so the size is
// judged by the caller.
int open_candidate(const char* path, struct stat* st) {
    if (!path || !path[0] || std::strlen(path) >= FDS_BIOS_PATH_CAP) return -1;
    return file_open_kept(path, ~u64{0}, st);
}

bool parse_hex_key(const char* line, const char* quoted, const char* bare, u32* out) {
    unsigned v;
    if (std::sscanf(line, quoted, &v) == 1 || std::sscanf(line, bare, &v) == 1) {
        *out = v;
        return true;
    }
    return false;
}

bool ends_with_qd(const char* path) {
    size_t n = std::strlen(path);
    return n >= 3 && (std::strcmp(path + n - 3, ".qd") == 0 || std::strcmp(path + n - 3, ".QD") == 0);
}

}  // namespace

bool fds_bios_sidecar_path(const char* bios_path, char* out, size_t capacity) {
    if (!bios_path || !out || capacity == 0) return false;
    const size_t len = std::strlen(bios_path);
    size_t stem = len;
    const char* dot = std::strrchr(bios_path, '.');
    const char* slash = std::strrchr(bios_path, '/');
    const char* bslash = std::strrchr(bios_path, '\\');
    const char* sep = slash > bslash ? slash : bslash;
    if (dot && (!sep || dot > sep)) stem = static_cast<size_t>(dot - bios_path);
    if (stem + 6 > capacity) return false;
    std::memcpy(out, bios_path, stem);
    std::memcpy(out + stem, ".toml", 6);
    return true;
}

bool fds_sidecar_next_line(FILE* f, char* line, size_t capacity) {
    while (std::fgets(line, static_cast<int>(capacity), f)) {
        // A line longer than the buffer is read in pieces; only whole lines count.
        const size_t n = std::strlen(line);
        if (n == capacity - 1 && line[n - 1] != '\n') {
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {}
            continue;
        }
        return true;
    }
    return false;
}

u32 fds_bios_sidecar_read(const char* bios_path, u32* expected_size) {
    char path[FDS_BIOS_PATH_CAP + 8];
    if (!fds_bios_sidecar_path(bios_path, path, sizeof path)) return FDS_BIOS_CRC32;
    // A settings file beside the BIOS, read as every one is.
    bool missing = false;
    FILE* f = file_read_stream(path, &missing, FILE_SETTINGS_LIMIT);
    if (!f) return FDS_BIOS_CRC32;
    u32 crc = FDS_BIOS_CRC32;
    char line[258];
    while (fds_sidecar_next_line(f, line, sizeof line)) {
        u32 v;
        unsigned size;
        if (parse_hex_key(line, " crc32 = \"0x%x\"", " crc32 = 0x%x", &v))
            crc = v;
        else if (std::sscanf(line, " size = %u", &size) == 1 && expected_size)
            *expected_size = size;
    }
    std::fclose(f);
    return crc;
}

u32 fds_bios_expectation(const char* path, u32 override_crc, u32* expected_size) {
    if (expected_size) *expected_size = FDS_BIOS_SIZE;
    if (override_crc) return override_crc;
    return fds_bios_sidecar_read(path, expected_size);
}

i32 fds_bios_check_file(const char* path, u32 override_crc, bool keep_data, FdsBiosCheck* r) {
    std::memset(r, 0, sizeof *r);
    r->expected_size = FDS_BIOS_SIZE;
    if (!path) {
        r->verdict = FDS_BIOS_UNREADABLE;
        std::snprintf(r->message, sizeof r->message, "Cannot read %s", "(no file)");
        return r->verdict;
    }
    std::snprintf(r->path, sizeof r->path, "%s", path);
    r->expected_crc32 = override_crc ? override_crc : fds_bios_sidecar_read(path, &r->expected_size);
    struct stat st;
    const int fd = open_candidate(path, &st);
    if (fd < 0) {
        r->verdict = FDS_BIOS_UNREADABLE;
        std::snprintf(r->message, sizeof r->message, "Cannot read %s", path[0] ? path : "(no file)");
        return r->verdict;
    }
    u8* kept = static_cast<u8*>(std::malloc(FDS_BIOS_SIZE));
    u8 chunk[FDS_BIOS_SIZE];
    u64 total = 0;
    u32 crc = 0;
    bool read_error = false;
    // Past the limit (as stated, or grown to it while read) the size alone
    // tells it is no BIOS.
    bool too_large = static_cast<u64>(st.st_size) > FDS_BIOS_READ_LIMIT;
    while (!too_large) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            read_error = got < 0;
            break;
        }
        crc = crc32_update(crc, chunk, static_cast<size_t>(got));
        if (kept && total + static_cast<u64>(got) <= FDS_BIOS_SIZE) std::memcpy(kept + total, chunk, static_cast<size_t>(got));
        total += static_cast<u64>(got);
        too_large = total > FDS_BIOS_READ_LIMIT;
    }
    ::close(fd);
    if (too_large) {
        std::free(kept);
        r->size = total > static_cast<u64>(st.st_size) ? total : static_cast<u64>(st.st_size);
        r->verdict = FDS_BIOS_WRONG;
        std::snprintf(r->message, sizeof r->message, "Not the FDS BIOS: %llu bytes (expected %u bytes, CRC %08X)",
                      static_cast<unsigned long long>(r->size), r->expected_size, r->expected_crc32);
        return r->verdict;
    }
    r->size = total;
    r->crc32 = crc;
    if (read_error || !kept) {
        std::free(kept);
        r->verdict = FDS_BIOS_UNREADABLE;
        std::snprintf(r->message, sizeof r->message, "Cannot read %s", path);
        return r->verdict;
    }
    if (total == FDS_BIOS_SIZE && r->expected_size == FDS_BIOS_SIZE && crc == r->expected_crc32) {
        r->verdict = FDS_BIOS_OK;
        std::snprintf(r->message, sizeof r->message, "FDS BIOS OK (CRC %08X)", crc);
        if (keep_data)
            r->data = kept;
        else
            std::free(kept);
        return r->verdict;
    }
    std::free(kept);
    r->verdict = FDS_BIOS_WRONG;
    std::snprintf(r->message, sizeof r->message, "Not the FDS BIOS: %zu bytes, CRC %08X (expected %u bytes, CRC %08X)",
                  static_cast<size_t>(total), crc, r->expected_size, r->expected_crc32);
    return r->verdict;
}

i32 fds_bios_select(const FdsBiosSources* src, bool keep_data, FdsBiosCheck* r) {
    struct Candidate {
        const char* path;
        const char* label;
    };
    Candidate list[2];
    int count = 0;
    auto given = [](const char* p) { return p && p[0]; };
    const bool cli = given(src->cli_path);
    if (cli) {
        list[count++] = {src->cli_path, kLabelCli};
    } else {
        if (given(src->config_path)) list[count++] = {src->config_path, kLabelConfig};
        if (given(src->build_path)) list[count++] = {src->build_path, kLabelBuild};
    }
    if (count == 0) {
        std::memset(r, 0, sizeof *r);
        r->verdict = FDS_BIOS_UNREADABLE;
        std::snprintf(r->message, sizeof r->message, "%sNo FDS BIOS selected", "");
        return r->verdict;
    }
    bool config_gone = false;
    for (int i = 0; i < count; ++i) {
        const bool is_config = list[i].label == kLabelConfig;
        struct stat st;
        const int probe = open_candidate(list[i].path, &st);
        if (probe < 0) {
            if (is_config) config_gone = true;
            continue;
        }
        ::close(probe);
        const i32 v = fds_bios_check_file(list[i].path, src->expected_crc_override, keep_data, r);
        if (v == FDS_BIOS_UNREADABLE) continue;
        r->source = list[i].label;
        if (v == FDS_BIOS_WRONG || is_config) return v;
        std::snprintf(r->message, sizeof r->message, "%sFDS BIOS OK (CRC %08X), from %s",
                      config_gone ? "The selected file is gone; " : "", r->crc32, list[i].label);
        return v;
    }
    std::memset(r, 0, sizeof *r);
    r->verdict = FDS_BIOS_UNREADABLE;
    if (!cli) {
        std::snprintf(r->message, sizeof r->message, "%sNo FDS BIOS selected",
                      config_gone ? "The selected file is gone. " : "");
    } else {
        r->source = kLabelCli;
        std::snprintf(r->path, sizeof r->path, "%s", src->cli_path);
        std::snprintf(r->message, sizeof r->message, "Cannot read --fds-bios %s", src->cli_path);
    }
    return r->verdict;
}

bool fds_image_needs_bios(const char* path) {
    if (!path || !path[0]) return false;
    if (std::strlen(path) >= FDS_BIOS_PATH_CAP) return false;
    // A file past the largest image the loader takes is no disk image, and is
    // refused by its size before a byte of it is read.
    size_t size = 0;
    bool missing = false;
    u8* data = file_read_whole(path, &size, &missing, CYC_CONTENT_FILE_LIMIT);
    if (!data) return false;
    bool needs = false;
    static const u8 signature[15] = {0x01, '*', 'N', 'I', 'N', 'T', 'E', 'N', 'D', 'O', '-', 'H', 'V', 'C', '*'};
    const bool nes = size >= 4 && std::memcmp(data, "NES\x1A", 4) == 0;
    if (size == 0) {
        needs = false;
    } else if (!ends_with_qd(path)) {
        if (size <= 15 || nes) {
            needs = false;
        } else if (std::memcmp(data, "FDS\x1A", 4) == 0) {
            needs = data[4] != 0;
        } else if (std::memcmp(data, signature, 15) == 0) {
            const bool qd =
                size > 58 && data[58] == 2 && disk_crc16(data, 56) == static_cast<u16>(data[56] | data[57] << 8);
            needs = size >= (qd ? 65536u : 65500u);
        }
    } else {
        CartHeaderInfo info;
        if (nes && cyc_probe_cart_image(data, size, &info))
            needs = false;
        else
            needs = size >= 65536;
    }
    std::free(data);
    return needs;
}
