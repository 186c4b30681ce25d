// The moderation list and moderation.ini: a commented header, then one
// "[ignored]" and one "[blocked]" section of "id = name" lines. The file is
// readable and editable by hand; every change is written at once, by the
// kept-file writer, so that a failed write never leaves half a list behind.
#include "launcher/core/moderation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/file_io.h"
#include "launcher/core/launcher_util.h"

namespace {

const char kHeader[] =
    "# Players you have chosen not to hear from, or not to meet.\n"
    "#\n"
    "# The key on the left is an opaque account id from the lobby server.\n"
    "# The name on the right is only a LABEL, so this file is readable --\n"
    "# it is never matched on, and it is whatever the player was last\n"
    "# called. Renaming does not escape this list, and nobody inherits an\n"
    "# entry by taking a name.\n"
    "#\n"
    "#   [ignored]  their chat is hidden\n"
    "#   [blocked]  hidden everywhere, and the matchmaker is asked not to\n"
    "#              pair you\n"
    "#\n"
    "# Written by the launcher; safe to edit by hand while it is closed.\n";
static_assert(sizeof kHeader - 1 == MODERATION_HEADER_SIZE, "moderation.ini header");

struct ModerationList {
    ModerationEntry entries[MODERATION_MAX_ENTRIES];
    int32_t count;
    char path[1024];
    bool enabled;
};

ModerationList list;

bool blank(char c) { return c == ' ' || c == '\t'; }

// Leading blanks and tabs, trailing blanks, tabs and line ends.
char* moderation_trim(char* s) {
    while (blank(*s)) ++s;
    size_t n = std::strlen(s);
    while (n > 0 && (blank(s[n - 1]) || s[n - 1] == '\r' || s[n - 1] == '\n')) s[--n] = '\0';
    return s;
}

int find(const char* id) {
    if (lc_empty(id)) return -1;
    for (int i = 0; i < list.count; ++i)
        if (std::strcmp(list.entries[i].account_id, id) == 0) return i;
    return -1;
}

bool control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// An id must come back from the file as itself, on its own line.
bool id_storable(const char* id) {
    if (blank(id[0]) || id[0] == '[' || id[0] == '#' || id[0] == ';') return false;
    size_t n = std::strlen(id);
    if (blank(id[n - 1])) return false;
    for (const char* p = id; *p; ++p)
        if (control((unsigned char)*p) || *p == '=') return false;
    return true;
}

void copy_name(char* dst, size_t size, const char* name) {
    lc_copy(dst, size, name);
    for (char* p = dst; *p; ++p)
        if (control((unsigned char)*p)) *p = ' ';
}

bool read_line(FILE* f, char* line, size_t size) {
    if (!std::fgets(line, int(size), f)) return false;
    size_t n = std::strlen(line);
    if (n == size - 1 && line[n - 1] != '\n') {
        // Longer than a line may be: the rest is dropped, not read as a line of its own.
        int c;
        while ((c = std::fgetc(f)) != EOF && c != '\n') {}
    }
    return true;
}

bool write_section(FILE* f, int32_t state, const char* header) {
    bool any = false;
    for (int i = 0; i < list.count; ++i) {
        const ModerationEntry& e = list.entries[i];
        if (e.state != state) continue;
        if (!any && std::fprintf(f, "\n%s\n", header) < 0) return false;
        any = true;
        if (std::fprintf(f, "%s = %s\n", e.account_id, e.name) < 0) return false;
    }
    return true;
}

}  // namespace

void moderation_load(const char* folder) {
    list.count = 0;
    list.enabled = true;
    int n = std::snprintf(list.path, sizeof list.path, "%s/moderation.ini", lc_empty(folder) ? "." : folder);
    if (n < 0 || size_t(n) >= sizeof list.path) {
        list.path[0] = '\0';  // a folder this long has no file the list could be saved to
        return;
    }
    // Read as every settings file is: through the walk, without waiting, a
    // regular file of settings size.
    bool missing = false;
    FILE* f = file_read_stream(list.path, &missing, FILE_SETTINGS_LIMIT);
    if (!f) return;
    char buf[512];
    int32_t section = MODERATION_NONE;
    while (read_line(f, buf, sizeof buf)) {
        char* line = moderation_trim(buf);
        if (!*line || *line == '#' || *line == ';') continue;
        if (*line == '[') {
            section = std::strcmp(line, "[ignored]") == 0   ? MODERATION_IGNORED
                      : std::strcmp(line, "[blocked]") == 0 ? MODERATION_BLOCKED
                                                            : MODERATION_NONE;
            continue;
        }
        if (section == MODERATION_NONE) continue;
        if (list.count >= MODERATION_MAX_ENTRIES) break;
        char* eq = std::strchr(line, '=');
        const char* name = "";
        if (eq) {
            *eq = '\0';
            name = moderation_trim(eq + 1);
        }
        char* id = moderation_trim(line);
        size_t id_len = std::strlen(id);
        if (id_len == 0 || id_len > sizeof(ModerationEntry::account_id) - 1) continue;
        ModerationEntry& e = list.entries[list.count++];
        e = ModerationEntry{};
        lc_copy(e.account_id, id);
        lc_copy(e.name, name);
        e.state = section;
    }
    std::fclose(f);
}

int32_t moderation_state(const char* account_id) {
    int i = find(account_id);
    return i < 0 ? MODERATION_NONE : list.entries[i].state;
}

bool moderation_is_listed(const char* account_id) {
    int32_t s = moderation_state(account_id);
    return s == MODERATION_IGNORED || s == MODERATION_BLOCKED;
}

bool moderation_is_blocked(const char* account_id) { return moderation_state(account_id) == MODERATION_BLOCKED; }

void moderation_set(const char* account_id, const char* name, int32_t state) {
    if (lc_empty(account_id) || !id_storable(account_id)) return;
    int i = find(account_id);
    if (i >= 0) {
        if (state == MODERATION_NONE) {
            list.entries[i] = list.entries[list.count - 1];
            --list.count;
        } else {
            list.entries[i].state = state;
            if (!lc_empty(name)) copy_name(list.entries[i].name, sizeof list.entries[i].name, name);
        }
        moderation_save();
        return;
    }
    if (state == MODERATION_NONE || list.count >= MODERATION_MAX_ENTRIES) return;
    ModerationEntry& e = list.entries[list.count++];
    e = ModerationEntry{};
    lc_copy(e.account_id, account_id);
    if (!lc_empty(name)) copy_name(e.name, sizeof e.name, name);
    e.state = state;
    moderation_save();
}

int32_t moderation_count() { return list.count; }

int32_t moderation_entry(int32_t index, char* id, size_t id_size, char* name, size_t name_size, int32_t* state) {
    if (index < 0 || index >= list.count) return 0;
    const ModerationEntry& e = list.entries[index];
    if (id && id_size) lc_copy(id, id_size, e.account_id);
    if (name && name_size) lc_copy(name, name_size, e.name);
    if (state) *state = e.state;
    return 1;
}

size_t moderation_blocked_ids(char* buf, size_t size) {
    if (buf && size) buf[0] = '\0';
    size_t total = 0;
    size_t written = 0;
    bool full = false;
    for (int i = 0; i < list.count; ++i) {
        const ModerationEntry& e = list.entries[i];
        if (e.state != MODERATION_BLOCKED) continue;
        size_t sep = total ? 1 : 0;
        size_t n = std::strlen(e.account_id);
        total += sep + n;
        if (!buf || !size || full) continue;
        // Whole ids only: once one does not fit, the text stays as it is.
        if (written + sep + n + 1 > size) {
            full = true;
            continue;
        }
        if (sep) buf[written++] = ';';
        std::memcpy(buf + written, e.account_id, n);
        written += n;
        buf[written] = '\0';
    }
    return total;
}

int32_t moderation_save() {
    if (!list.enabled || !list.path[0]) return -1;
    // The list is made whole in memory and put in place by the kept-file
    // writer: the old list stays as it was until the new one is whole.
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    if (!f) return -1;
    bool ok = std::fwrite(kHeader, 1, MODERATION_HEADER_SIZE, f) == MODERATION_HEADER_SIZE &&
              write_section(f, MODERATION_IGNORED, "[ignored]") && write_section(f, MODERATION_BLOCKED, "[blocked]");
    ok = std::fclose(f) == 0 && ok && text;
    ok = ok && cyc_write_file_atomic(list.path, text, size, 0644 | FILE_LESS_UMASK | FILE_KEEP_OWN_MODE);
    std::free(text);
    return ok ? 0 : -1;
}
