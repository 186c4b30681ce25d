// Content identification: what the chosen file is, measured against what the
// host game expects, with the verdict, its label and the texts that explain
// it; and the small file and text helpers the launcher core shares.
#include "launcher/core/content.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/digest.h"
#include "core/file_io.h"
#include "host/save_files.h"
#include "launcher/core/launcher_model.h"

// ---- shared helpers ----

int zui_join_path(const char* dir, const char* name, char* buf, size_t size) {
    // With no room at all, not even the terminator could be written. Past this test buf is
    // terminated on every return, so a caller may read it after a 0.
    if (!buf || size == 0) return 0;
    buf[0] = '\0';
    if (!name || !*name) return 0;
    int n;
    // A name that already has a separator of either kind counts as a path and dir is ignored:
    // "roms" with "a/b.sfc" gives "a/b.sfc", not "roms/a/b.sfc".
    if (std::strchr(name, '/') || std::strchr(name, '\\') || !dir || !*dir)
        n = std::snprintf(buf, size, "%s", name);
    else
        n = std::snprintf(buf, size, "%s/%s", dir, name);
    // snprintf returns the length it wanted to write. "roms/a.b" needs 8 characters, so a buffer
    // of 8 gives 0 and is left holding the cut text, which must not be used as a path.
    return n >= 1 && size_t(n) <= size - 1 ? 1 : 0;
}

namespace {

// Finds the end of the text with strlen, so buf must already be terminated. What does not fit is
// cut and a full buffer stays as it is; neither is reported.
void append_va(char* buf, size_t size, const char* fmt, va_list ap) {
    if (!buf || size == 0 || !fmt) return;
    size_t len = std::strlen(buf);
    if (len + 1 < size) std::vsnprintf(buf + len, size - len, fmt, ap);
}

// Returns a pointer into path, valid only as long as path is. Both separators count, so a
// Windows-style path works too. A path that ends in a separator gives an empty name, as null does.
const char* file_part(const char* path) {
    if (!path) return "";
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

inline char fold(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

}  // namespace

void zui_append_format(char* buf, size_t size, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    append_va(buf, size, fmt, ap);
    va_end(ap);
}

// Takes no size, so buf must be a full ZUI_EXPECTED_TEXT_SIZE bytes; a smaller one would be
// overrun.
void zui_append_expected(char* buf, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    append_va(buf, ZUI_EXPECTED_TEXT_SIZE, fmt, ap);
    va_end(ap);
}

// Null equals nothing, not even another null, so an absent hash or name can never count as a
// match.
bool zui_equal_nocase(const char* a, const char* b) {
    if (!a || !b) return false;
    for (;; ++a, ++b) {
        if (fold(*a) != fold(*b)) return false;
        if (!*a) return true;
    }
}

// Folders are ignored: "/a/Game.SFC" and "b\game.sfc" are the same name here.
bool zui_same_file_name(const char* a, const char* b) {
    if (!a || !b) return false;
    return zui_equal_nocase(file_part(a), file_part(b));
}

namespace {

// dir/name (one '/' between them), at most 1,099 characters.
bool cfg_path(const char* dir, const char* name, char* out, size_t size) {
    if (!name || !*name) return false;
    int n;
    // Without a folder the bare name is used, which the system resolves against the working
    // directory.
    if (!dir || !*dir) {
        n = std::snprintf(out, size, "%s", name);
    } else {
        size_t len = std::strlen(dir);
        // Reading dir[len - 1] is possible because the empty dir was handled above. A trailing
        // separator is kept and no second one is added.
        bool slash = dir[len - 1] == '/' || dir[len - 1] == '\\';
        n = std::snprintf(out, size, "%s%s%s", dir, slash ? "" : "/", name);
    }
    return n > 0 && n <= 1099 && size_t(n) < size;
}

}  // namespace

// An empty or null value means forget: the file is removed, not written empty. Otherwise the value
// is stored with a closing newline, replacing the file atomically with mode 0600. On a refusal
// made here, why receives the reason if it has room.
bool zui_write_cfg_text(const char* dir, const char* name, const char* value, bool lines, char* why, size_t why_size) {
    char path[1100];
    // Always returns false, so each check can store its reason and leave in one statement.
    auto refused = [&](const char* reason) {
        if (why && why_size) cyc_copy_text(why, why_size, reason);
        return false;
    };
    if (!cfg_path(dir, name, path, sizeof path)) return refused("the path is too long");
    if (!value || !*value) return file_remove(path);
    // A carriage return is refused even when several lines are allowed, and a newline is refused
    // unless lines is set. zui_read_cfg_line returns only the first line, so a break inside a
    // single value would lose the rest on the way back.
    if (std::strchr(value, '\r') || (!lines && std::strchr(value, '\n')))
        return refused("a line break in what it would hold");
    size_t len = std::strlen(value);
    // The extra byte holds the newline, not a terminator. The block is not a C string and must be
    // passed on with its length, len + 1.
    char* text = static_cast<char*>(std::malloc(len + 1));
    if (!text) return refused(std::strerror(ENOMEM));
    std::memcpy(text, value, len);
    text[len] = '\n';
    bool ok = cyc_write_file_atomic(path, text, len + 1, 0600, why, why_size);
    std::free(text);
    return ok;
}

bool zui_write_cfg_line(const char* dir, const char* name, const char* value, char* why, size_t why_size) {
    return zui_write_cfg_text(dir, name, value, false, why, why_size);
}

// Expects buf to hold ZUI_CFG_LINE_SIZE bytes, since a line of up to that size is copied into it.
// On false buf is an empty text, so callers can read it either way.
bool zui_read_cfg_line(const char* path, char* buf) {
    if (!buf) return false;
    buf[0] = '\0';
    if (!path || !*path) return false;
    // As every kept file is read: through no link another user placed, never
    // waiting (a FIFO at the name would hold the launcher's window blank), a
    // regular file no longer than any remembered file is.
    bool missing = false;
    FILE* f = file_read_stream(path, &missing, ZUI_CFG_FILE_CAP);
    if (!f) return false;
    char line[ZUI_CFG_LINE_SIZE];
    bool got = std::fgets(line, sizeof line, f) != nullptr;
    // A first line longer than the buffer would come back cut, naming some
    // other file: treat it as nothing remembered.
    bool whole = got && (std::strchr(line, '\n') || std::feof(f) || std::fgetc(f) == EOF);
    std::fclose(f);
    if (!got || !whole) return false;
    size_t n = std::strlen(line);
    while (n && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
    std::memcpy(buf, line, n + 1);
    // A file whose first line is blank counts as nothing remembered, the same as a missing one.
    return n > 0;
}

// Looks without opening the file itself, so it answers for folders and FIFOs as well; callers read
// the type from st. st is written only when the result is true.
bool zui_look_at_file(const char* path, struct stat* st) {
    if (!path || !*path) return false;
    FileTarget t;
    if (!file_target_find(path, &t, nullptr, 0)) return false;
    // Checked by name relative to the folder the walk already holds, so the path is not resolved a
    // second time. A link at the last step is followed only if the walk allowed it.
    const bool there = t.exists && faccessat(t.folder_fd, t.name.c_str(), R_OK,
                                             t.open_file_link ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
    // A successful find leaves the folder's descriptor to this function, so it is closed whether
    // or not the file was there. The stat in t is a plain copy and stays usable afterwards.
    close(t.folder_fd);
    if (there && st) *st = t.st;
    return there;
}

bool zui_file_opens(const char* path) {
    if (!path || !*path) return false;
    // Found by the walk and opened without waiting; nothing is read, so no
    // size is too large.
    const int fd = file_open_kept(path, ~u64{0}, nullptr);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// On success the caller owns *data and must free it; on failure *data and *size are left
// untouched. An empty file succeeds with size 0, so callers that need content test the size as
// well. too_large is set only when the open failed with EFBIG.
bool zui_read_whole_file(const char* path, u8** data, size_t* size, bool* too_large) {
    if (too_large) *too_large = false;
    if (!path || !*path || !data || !size) return false;
    // Opened without waiting (a FIFO would hold the launcher), a regular file
    // within the cap.
    struct stat st;
    const int fd = file_open_kept(path, ZUI_WHOLE_FILE_CAP, &st, nullptr, 0);
    if (fd < 0) {
        if (too_large && errno == EFBIG) *too_large = true;
        return false;
    }
    FILE* f = fdopen(fd, "rb");
    // Until fdopen succeeds the descriptor is still ours to close. After that the stream owns it
    // and fclose closes both.
    if (!f) {
        close(fd);
        return false;
    }
    size_t n = static_cast<size_t>(st.st_size);
    // Asks for at least one byte, because malloc(0) may return null and an empty file would then
    // look like a lack of memory.
    u8* block = static_cast<u8*>(std::malloc(n ? n : 1));
    if (!block) {
        std::fclose(f);
        return false;
    }
    // The size was taken at opening time. A file that shrank since gives a short read and one that
    // grew still has a byte left, so either fails here and does not yield a partial copy.
    bool ok = std::fread(block, 1, n, f) == n && std::fgetc(f) == EOF && !std::ferror(f);
    std::fclose(f);
    if (!ok) {
        std::free(block);
        return false;
    }
    *data = block;
    *size = n;
    return true;
}

// Holds the whole source in memory before it writes, so the cap of zui_read_whole_file limits what
// can be copied, and a failed read leaves the target alone.
bool zui_copy_file(const char* from, const char* to) {
    if (!from || !*from || !to || !*to) return false;
    u8* data = nullptr;
    size_t size = 0;
    if (!zui_read_whole_file(from, &data, &size)) return false;
    bool ok = cyc_write_file_atomic(to, data, size);
    std::free(data);
    return ok;
}

// Gives the lower-case file name without folder or last extension, and its length:
// "/roms/Game.CUE" becomes "game" and 4. buf must hold ZUI_STEM_SIZE bytes.
int zui_fold_stem(const char* path, char* buf) {
    if (!buf) return 0;
    buf[0] = '\0';
    const char* name = file_part(path);
    size_t len = std::strlen(name);
    const char* dot = std::strrchr(name, '.');
    // A dot at the very start is part of the name, so ".sbi" keeps its full text and does not
    // become empty. Only the last dot cuts: "a.b.cue" gives "a.b".
    if (dot && dot != name) len = size_t(dot - name);
    if (len > ZUI_STEM_SIZE - 1) len = ZUI_STEM_SIZE - 1;
    for (size_t i = 0; i < len; ++i) buf[i] = fold(name[i]);
    buf[len] = '\0';
    return int(len);
}

// ---- identification ----

namespace {

const char* noun_of(const LauncherModel* m) {
    return m && m->content_noun && *m->content_noun ? m->content_noun : "ROM";
}

bool nonempty(const char* s) { return s && *s; }

// Writes two digits a byte, high half first, plus a terminator: out needs 2n + 1 bytes, 65 for a
// SHA-256. The byte 0xAF becomes "af".
void to_hex(const u8* p, size_t n, char* out) {
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = digits[p[i] >> 4];
        out[2 * i + 1] = digits[p[i] & 15];
    }
    out[2 * n] = '\0';
}

// Looks at leading signature bytes, not the extension, and tests the length before each comparison
// so that tiny files are not read past their end. The name returned goes straight into the user's
// message.
const char* archive_kind(const u8* d, size_t n) {
    if (n >= 4 && d[0] == 'P' && d[1] == 'K' &&
        ((d[2] == 3 && d[3] == 4) || (d[2] == 5 && d[3] == 6) || (d[2] == 7 && d[3] == 8)))
        return "ZIP";
    static const u8 seven[6] = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};
    static const u8 rar[6] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07};
    if (n >= 6 && std::memcmp(d, seven, 6) == 0) return "7-Zip";
    if (n >= 6 && std::memcmp(d, rar, 6) == 0) return "RAR";
    if (n >= 2 && d[0] == 0x1F && d[1] == 0x8B) return "gzip";
    return nullptr;
}

// Each hash the row gives has to match, so one wrong hash rejects it even if another agrees. A row
// without hashes matches nothing. The model's three hex texts must be filled in before this is
// called.
bool row_matches(const ZindelLauncherCKnownDump& row, const LauncherModel* m) {
    bool any = false;
    if (nonempty(row.sha256_hex)) {
        if (!zui_equal_nocase(row.sha256_hex, m->sha256_hex)) return false;
        any = true;
    }
    if (nonempty(row.sha1_hex)) {
        if (!zui_equal_nocase(row.sha1_hex, m->sha1_hex)) return false;
        any = true;
    }
    if (nonempty(row.crc32_hex)) {
        if (!zui_equal_nocase(row.crc32_hex, m->crc32_hex)) return false;
        any = true;
    }
    return any;
}

bool any_supported_row(const LauncherModel* m) {
    for (int i = 0; m->known_dumps && i < m->known_dump_count; ++i)
        if (m->known_dumps[i].supported) return true;
    return false;
}

bool is_disc_console(const LauncherModel* m) { return m->profile && m->profile->disc_console; }

bool ends_with_sbi(const char* path) {
    size_t n = path ? std::strlen(path) : 0;
    return n >= 4 && zui_equal_nocase(path + n - 4, ".sbi");
}

}  // namespace

// A remainder of 512 bytes over whole kilobytes counts as a copier header: 524,800 is 512 × 1024 +
// 512, so 512 are skipped. The NES signature is tested last and wins with its 16 bytes. The result
// never exceeds size, so callers can subtract it.
size_t zui_content_header_size(const u8* data, size_t size) {
    size_t skip = 0;
    if (size % 1024 == 512) skip = 512;
    if (size > 16 && std::memcmp(data, "NES\x1A", 4) == 0) skip = 16;
    return skip;
}

namespace {

// Hashes the content after its header and sets the match flags, the known
// dump and the verdict with its message.
void judge(LauncherModel* m, const u8* data, size_t size) {
    size_t skip = zui_content_header_size(data, size);
    const u8* body = data + skip;
    size_t body_size = size - skip;

    u8 sha256[DIGEST_SHA256_SIZE];
    u8 sha1[DIGEST_SHA1_SIZE];
    digest_sha256(body, body_size, sha256);
    digest_sha1(body, body_size, sha1);
    u32 crc = digest_crc32(body, body_size);
    // The hex texts come first because row_matches and the SHA-1 comparison below read them from
    // the model.
    to_hex(sha256, sizeof sha256, m->sha256_hex);
    std::snprintf(m->crc32_hex, sizeof m->crc32_hex, "%08X", crc);
    digest_sha1_hex(sha1, m->sha1_hex);

    m->crc_matches = m->has_expected_crc32 && crc == m->expected_crc32;
    // The expected SHA-256 values are raw digests packed end to end, entry i at byte 32 × i, while
    // the SHA-1 values below are hex texts. The loops only ever set the flags, so the caller has
    // to clear them before judging a new file.
    for (int64_t i = 0; m->expected_sha256 && i < m->expected_sha256_count; ++i)
        if (std::memcmp(m->expected_sha256 + 32 * i, sha256, 32) == 0) m->sha256_matches = 1;
    for (int64_t i = 0; m->expected_sha1 && i < m->expected_sha1_count; ++i)
        if (zui_equal_nocase(m->expected_sha1[i], m->sha1_hex)) m->sha1_matches = 1;

    const ZindelLauncherCKnownDump* row = nullptr;
    for (int i = 0; m->known_dumps && i < m->known_dump_count; ++i) {
        const ZindelLauncherCKnownDump& r = m->known_dumps[i];
        if (!row_matches(r, m)) continue;
        // The first matching row is kept unless a later one is supported and it is not, so a dump
        // listed both ways counts as supported whatever the order of the rows.
        if (!row || (!row->supported && r.supported)) row = &r;
    }
    if (row) zui_copy_text(m->identified_as, sizeof m->identified_as, row->name);

    bool sha256_listed = m->expected_sha256 && m->expected_sha256_count > 0;
    bool sha1_listed = m->expected_sha1 && m->expected_sha1_count > 0;
    bool expected = m->has_expected_crc32 || sha256_listed || sha1_listed;
    // One entry of a list is enough, but each kind of hash the host gives must agree: a matching
    // CRC32 with a SHA-256 list that lacks the file is no match. With nothing expected this is
    // true, hence the separate test of expected below.
    bool all_match = (!m->has_expected_crc32 || m->crc_matches) && (!sha256_listed || m->sha256_matches) &&
                     (!sha1_listed || m->sha1_matches);
    const char* title = nonempty(m->title) ? m->title : "This game";
    const char* noun = noun_of(m);
    char wanted[ZUI_EXPECTED_TEXT_SIZE];
    zui_expected_content_text(m, wanted);
    char* msg = m->identity_message;
    const size_t cap = sizeof m->identity_message;

    if (expected && all_match) {
        m->verdict = CONTENT_VERIFIED;
    } else if (row) {
        if (row->supported) {
            m->verdict = CONTENT_VERIFIED;
        } else {
            m->verdict = CONTENT_WRONG;
            std::snprintf(msg, cap, "This is %s. %s needs %s.", nonempty(row->name) ? row->name : "a different ROM",
                          title, wanted);
            if (nonempty(row->note)) zui_append_format(msg, cap, " %s", row->note);
        }
    } else if (const char* kind = archive_kind(data, size)) {
        // Tested after the known dumps, so a file the host lists by hash is never turned away as
        // an archive. The kind is read from the raw data, before any header is skipped.
        m->verdict = CONTENT_ARCHIVE;
        std::snprintf(msg, cap,
                      "This is a %s archive, not a %s. Extract it first, then select the %s file that was inside.",
                      kind, noun, noun);
    } else if (expected || any_supported_row(m)) {
        m->verdict = CONTENT_UNKNOWN;
        // Zeroed and terminated again after the call because the host's callback writes it. An
        // empty description falls back to the general text even when the callback reports success.
        char described[256] = {0};
        if (m->describe_unknown &&
            m->describe_unknown(m->describe_unknown_cookie, body, body_size, described, sizeof described) &&
            (described[sizeof described - 1] = '\0', described[0]))
            std::snprintf(msg, cap, "This file matches no known dump. %s %s needs %s.", described, title, wanted);
        else
            std::snprintf(msg, cap,
                          "This file matches no known dump: it may be another revision or region, a hack, a "
                          "translation or a bad dump. %s needs %s.",
                          title, wanted);
    } else {
        // The host gave nothing to compare with, so the file is neither confirmed nor refused, and
        // the message stays empty.
        m->verdict = CONTENT_UNVERIFIED;
    }
    if ((m->verdict == CONTENT_WRONG || m->verdict == CONTENT_UNKNOWN) && nonempty(m->identify_hint))
        zui_append_format(msg, cap, " %s", m->identify_hint);
}

// The source fields are filled by the host and may lack a terminator; strnlen keeps the read
// within the field.
void copy_field(char* dst, size_t size, const char* src, size_t src_size) {
    cyc_copy_span(dst, size, src, strnlen(src, src_size));
}

// Clears the former disc first, then takes the first source that answers: the host's callback, the
// profile's hook, and last the built-in serial with the model's subtitle as code. With no content
// selected the fields stay cleared.
void identify_disc(LauncherModel* m) {
    std::memset(m->disc_serial, 0, sizeof m->disc_serial);
    std::memset(m->disc_code, 0, sizeof m->disc_code);
    m->disc_recognised = 0;
    m->disc_acceptance = 0;
    m->disc_state = 0;
    m->disc_netplay_ok = 0;
    std::memset(m->disc_title, 0, sizeof m->disc_title);
    std::memset(m->disc_note, 0, sizeof m->disc_note);
    m->disc_extra = 0;
    if (!m->content_selected) return;
    if (m->identify_disc) {
        ZindelLauncherCDiscIdentity id;
        std::memset(&id, 0, sizeof id);
        if (m->identify_disc(m->content_path, &id)) {
            // The host can ask to leave from inside the callback. The request is only recorded on
            // the model here, and the remaining fields are still filled.
            if (id.quit_request) {
                m->quit_requested = 1;
                m->action = LAUNCHER_ACTION_CLOSE;
            }
            copy_field(m->disc_serial, sizeof m->disc_serial, id.serial, sizeof id.serial);
            copy_field(m->disc_code, sizeof m->disc_code, id.code, sizeof id.code);
            m->disc_recognised = id.recognised ? 1 : 0;
            m->disc_acceptance = id.acceptance;
            m->disc_state = id.second_state;
            m->disc_netplay_ok = id.netplay_check;
            copy_field(m->disc_title, sizeof m->disc_title, id.title, sizeof id.title);
            copy_field(m->disc_note, sizeof m->disc_note, id.note, sizeof id.note);
            m->disc_extra = id.extra;
            return;
        }
    }
    if (m->profile && m->profile->disc_identify_hook && m->profile->disc_identify_hook(m)) return;
    // The build's own serial stands in when nothing else names the disc.
    zui_copy_text(m->disc_serial, sizeof m->disc_serial, "KSTV-00001");
    zui_copy_text(m->disc_code, sizeof m->disc_code, m->subtitle);
    m->disc_recognised = 1;
    m->disc_acceptance = 1;
}

// Keeps current_disc inside the set, or at -1 when there is none, and makes it follow the chosen
// file.
void place_in_disc_set(LauncherModel* m) {
    int count = zui_disc_count(m);
    if (count <= 0) {
        m->current_disc = -1;
        return;
    }
    if (m->current_disc < 0 || m->current_disc >= count) m->current_disc = 0;
    if (m->content_selected) {
        char stem[ZUI_STEM_SIZE], slot_stem[ZUI_STEM_SIZE];
        zui_fold_stem(m->content_path, stem);
        int found = -1;
        for (int slot = 0; slot < count && found < 0; ++slot) {
            const char* path = zui_disc_path(m, slot);
            if (!*path) continue;
            zui_fold_stem(path, slot_stem);
            // An equal stem is enough, so choosing "game1.bin" finds the slot that holds
            // "game1.cue" and leaves that slot's path as it is. A file that fits no slot replaces
            // the path of the current one.
            if (std::strcmp(path, m->content_path) == 0 || std::strcmp(slot_stem, stem) == 0) found = slot;
        }
        if (found >= 0)
            m->current_disc = found;
        else
            zui_copy_text(m->disc_paths[m->current_disc], sizeof m->disc_paths[0], m->content_path);
    }
    m->settings.disc_number = zui_disc_number(m, m->current_disc);
}

}  // namespace

// Selects path and rebuilds everything the model says about the content; an empty path clears the
// selection. An ".sbi" file is never selected itself: the host resolves it against the current
// disc, and the path that comes back is identified in its place.
void zui_identify_content(LauncherModel* m, const char* path) {
    if (!m) return;
    // A locked selection may still be identified again under its own path, which refreshes the
    // verdict; any other path is ignored.
    if (m->content_locked && (!path || std::strcmp(path, m->content_path) != 0)) return;
    if (ends_with_sbi(path)) {
        m->disc_message[0] = '\0';
        if (!m->content_selected || !m->resolve_sbi) {
            zui_copy_text(m->disc_message, sizeof m->disc_message,
                          "Select a supported disc first, then select its matching SBI file.");
            return;
        }
        char resolved[512] = {0};
        // The resolver gets a copy of the current path, so its input does not lie in the model's
        // own buffer.
        char content[sizeof m->content_path];
        zui_copy_text(content, sizeof content, m->content_path);
        // On refusal the selection stays as it was, and disc_message holds whatever the resolver
        // wrote.
        if (!m->resolve_sbi(content, path, resolved, sizeof resolved, m->disc_message, sizeof m->disc_message)) return;
        resolved[sizeof resolved - 1] = '\0';
        m->disc_message[sizeof m->disc_message - 1] = '\0';
        if (ends_with_sbi(resolved)) return;  // a resolver that answers with another ".sbi" would loop
        zui_identify_content(m, resolved);
        return;
    }

    // The path may point into the model itself (a disc slot, the remembered
    // selection's buffer): take a copy before any field is cleared.
    char chosen[sizeof m->content_path];
    zui_copy_text(chosen, sizeof chosen, path);
    m->disc_message[0] = '\0';
    m->content_selected = chosen[0] != '\0';
    zui_copy_text(m->content_path, sizeof m->content_path, chosen);
    m->sha1_hex[0] = '\0';
    m->patched_rom_path[0] = '\0';
    m->patched_sha1[0] = '\0';

    if (m->content_selected) {
        const char* name = file_part(m->content_path);
        zui_copy_text(m->file_name, sizeof m->file_name, name);
    } else {
        zui_copy_text(m->file_name, sizeof m->file_name, "(none)");
    }
    m->size_text[0] = '\0';
    // judge only raises the two SHA flags, and disc consoles skip it, so values left from the
    // previous file would otherwise survive.
    m->crc_matches = m->sha256_matches = m->sha1_matches = 0;
    m->verdict = CONTENT_NONE;
    m->sha256_hex[0] = '\0';
    m->crc32_hex[0] = '\0';
    m->identified_as[0] = '\0';
    m->identity_message[0] = '\0';

    bool opened = false;
    bool no_file = false;  // there and readable, but a folder, a FIFO or a device
    long long file_size = 0;
    if (m->content_selected) {
        struct stat st;
        // Looked at, not opened (a FIFO would hold the launcher); a folder
        // opens but holds no content to read.
        if (zui_look_at_file(m->content_path, &st)) {
            opened = S_ISREG(st.st_mode);
            no_file = !opened;
            if (opened) file_size = st.st_size;
        }
        // A shift by 17 divides by 131,072, the bytes in one Mbit: a file of 4,194,304 bytes reads
        // "4.00 MB (32 Mbit)".
        if (file_size > 0)
            std::snprintf(m->size_text, sizeof m->size_text, "%.2f MB (%ld Mbit)", double(file_size) / 1048576.0,
                          long(file_size >> 17));
        if (file_size > 0 && !is_disc_console(m)) {
            u8* data = nullptr;
            size_t size = 0;
            // The file can change or exceed the cap between the look and the read. On failure data
            // is still null, which free accepts, so one free serves both paths.
            if (zui_read_whole_file(m->content_path, &data, &size, nullptr) && size > 0) {
                judge(m, data, size);
            } else {
                m->verdict = CONTENT_UNREADABLE;
                zui_copy_text(m->identity_message, sizeof m->identity_message, "This file could not be read.");
            }
            std::free(data);
        }
        // Still without a verdict means judge was not run. The order of the tests picks the
        // message: a folder or device first, then a missing or unreadable file, then an empty one.
        if (m->verdict == CONTENT_NONE && !is_disc_console(m)) {
            if (no_file) {
                m->verdict = CONTENT_UNREADABLE;
                zui_copy_text(m->identity_message, sizeof m->identity_message, "This file could not be read.");
            } else if (!opened) {
                m->verdict = CONTENT_UNREADABLE;
                zui_copy_text(m->identity_message, sizeof m->identity_message,
                              "This file could not be opened. It may have been moved or deleted.");
            } else if (file_size <= 0) {
                m->verdict = CONTENT_UNREADABLE;
                zui_copy_text(m->identity_message, sizeof m->identity_message, "This file is empty.");
            }
        }
    }
    if (!m->size_text[0]) zui_copy_text(m->size_text, sizeof m->size_text, "--");

    place_in_disc_set(m);
    if (is_disc_console(m)) identify_disc(m);
    // Has to come after judge, because the offer depends on crc_matches; a host that gives no
    // expected CRC32 therefore never shows it.
    m->msu1_offer_visible =
        m->msu1_offered && nonempty(m->msu1_patch) && m->content_selected && m->crc_matches && !m->msu1_offer_skipped;
    if (m->bios_required && m->verify_bios_ex) zui_refresh_bios_status(m);
}

// Returns the full length as snprintf does, even when the text was cut; a null buffer or size 0
// only measures. "ROM verified" gives 12, so it needs 13 bytes. A null model is accepted.
int zui_verdict_label(const LauncherModel* m, char* buf, size_t size) {
    const char* noun = noun_of(m);
    const char* fmt;
    // Each format takes the noun exactly once; one with a second placeholder would read an
    // argument that is not passed.
    switch (m ? m->verdict : 0) {
    case CONTENT_VERIFIED: fmt = "%s verified"; break;
    case CONTENT_UNVERIFIED: fmt = "%s not verified"; break;
    case CONTENT_WRONG: fmt = "Wrong %s"; break;
    case CONTENT_UNKNOWN: fmt = "%s not recognized"; break;
    case CONTENT_ARCHIVE: fmt = "Archive, not a %s"; break;
    case CONTENT_UNREADABLE: fmt = "%s unreadable"; break;
    default: fmt = m && m->content_selected ? "%s not recognized" : "No %s loaded"; break;
    }
    if (!buf || size == 0) return std::snprintf(nullptr, 0, fmt, noun);
    return std::snprintf(buf, size, fmt, noun);
}

// Joins the supported dumps with " or ", each with the first hash it has in the order SHA-256,
// SHA-1, CRC32. A row called "Game" with only a CRC32 gives "Game (CRC32 0123ABCD)". buf must hold
// ZUI_EXPECTED_TEXT_SIZE bytes.
void zui_expected_content_text(const LauncherModel* m, char* buf) {
    if (!buf) return;
    buf[0] = '\0';
    if (!m) return;
    bool first = true;
    for (int i = 0; m->known_dumps && i < m->known_dump_count; ++i) {
        const ZindelLauncherCKnownDump& r = m->known_dumps[i];
        if (!r.supported) continue;
        zui_append_expected(buf, "%s%s", first ? "" : " or ", nonempty(r.name) ? r.name : "the supported ROM");
        first = false;
        if (nonempty(r.sha256_hex))
            zui_append_expected(buf, " (SHA-256 %s)", r.sha256_hex);
        else if (nonempty(r.sha1_hex))
            zui_append_expected(buf, " (SHA-1 %s)", r.sha1_hex);
        else if (nonempty(r.crc32_hex))
            zui_append_expected(buf, " (CRC32 %s)", r.crc32_hex);
    }
    // Still first means no supported row was written. Only then do the bare expected hashes speak,
    // and of a list just the first entry is named. With neither, the text stays empty.
    if (!first) return;
    if (m->expected_sha256 && m->expected_sha256_count > 0) {
        char hex[65];
        to_hex(m->expected_sha256, 32, hex);
        zui_append_expected(buf, "the ROM it was built from (SHA-256 %s)", hex);
    } else if (m->expected_sha1 && m->expected_sha1_count > 0 && m->expected_sha1[0]) {
        zui_append_expected(buf, "the ROM it was built from (SHA-1 %s)", m->expected_sha1[0]);
    } else if (m->has_expected_crc32) {
        zui_append_expected(buf, "the ROM it was built from (CRC32 %08X)", m->expected_crc32);
    }
}

// Builds the report by appending, so a short buffer cuts it at the end and the length returned is
// that of the text actually written.
int zui_identity_report(const LauncherModel* m, char* buf, size_t size) {
    if (!buf || size == 0) return 0;
    buf[0] = '\0';
    if (!m) return 0;
    char label[64];
    zui_verdict_label(m, label, sizeof label);
    zui_append_format(buf, size, "%s: %s\n", m->title ? m->title : "", label);
    zui_append_format(buf, size, "File: %s\n", m->content_path[0] ? m->content_path : "(none)");
    // judge fills the three hashes together, so one test covers them. They are absent for disc
    // consoles and for files that could not be read.
    if (m->sha256_hex[0]) {
        zui_append_format(buf, size, "SHA-256: %s\n", m->sha256_hex);
        zui_append_format(buf, size, "SHA-1: %s\n", m->sha1_hex);
        zui_append_format(buf, size, "CRC32: %s\n", m->crc32_hex);
    }
    if (m->identified_as[0]) zui_append_format(buf, size, "Identified as: %s\n", m->identified_as);
    char wanted[ZUI_EXPECTED_TEXT_SIZE];
    zui_expected_content_text(m, wanted);
    if (wanted[0]) zui_append_format(buf, size, "Required: %s\n", wanted);
    if (m->identity_message[0]) zui_append_format(buf, size, "%s\n", m->identity_message);
    return int(std::strlen(buf));
}

// Uses the same conditions as judge. When false, readable content outside the disc consoles ends
// as CONTENT_UNVERIFIED, unless it is an archive or matches an unsupported known dump.
bool zui_expectations_configured(const LauncherModel* m) {
    if (!m) return false;
    return m->has_expected_crc32 || (m->expected_sha256 && m->expected_sha256_count > 0) ||
           (m->expected_sha1 && m->expected_sha1_count > 0) || any_supported_row(m);
}
