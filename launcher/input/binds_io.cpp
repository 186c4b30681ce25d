// Shared plumbing of the binding files. Every reader and every rewriter looks at
// a line through binds_line_view, so that a rewrite never takes for a header or
// a key what the reader would skip, and every writer replaces its file whole
// through one atomic write.
#include "launcher/input/binds_io.h"

#include <SDL.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/text_escape.h"
#include "host/save_files.h"

namespace {

// While nonzero, binds_read_text fails with this errno value before opening anything.
// binds_write_text reads the old file first, so writes to a named path are refused as well.
int injected_read_error = 0;

// Indexed by code - BINDS_MOUSE_FIRST, so the order and number of names must match codes 513 to
// 517.
const char* const disc_mouse_names[] = {"Mouse1", "Mouse2", "Mouse3", "Mouse4", "Mouse5"};

struct Alias {
    const char* name;
    int code;
};

// Names here must be lower case and at most 31 characters, because binds_key_alias lowers and cuts
// its input before an exact comparison. Several names may share a code, as enter and return do,
// since the table is only searched by name.
const Alias common_aliases[] = {
    {"enter", 40},  {"return", 40}, {"tab", 43},       {"space", 44},  {"lshift", 225}, {"rshift", 229},
    {"lctrl", 224}, {"rctrl", 228}, {"backslash", 49}, {"escape", 41}, {"esc", 41},     {"backspace", 42},
};
const Alias disc_aliases[] = {
    {"lalt", 226}, {"ralt", 230}, {"lmb", 513}, {"mmb", 514}, {"rmb", 515},
};

}  // namespace

void binds_io_fail_reads(int error) { injected_read_error = error; }

BindsReadResult binds_read_text(const char* path, std::string* text) {
    text->clear();
    if (!path || !*path) return BINDS_READ_MISSING;
    int error = 0;
    char why[1024] = "";
    if (injected_read_error) {
        error = injected_read_error;
    } else {
        size_t size = 0;
        bool missing = false;
        // errno is read below as the cause of a failure, so a value left by some earlier call must
        // not survive; if it is still 0 afterwards, EIO stands in.
        errno = 0;
        // Opened without waiting, a regular file of at most 1 MiB, through no
        // link another user may have placed.
        u8* bytes = file_read_whole(path, &size, &missing, FILE_SETTINGS_LIMIT, why, sizeof why);
        if (bytes) {
            text->assign(reinterpret_cast<const char*>(bytes), size);
            std::free(bytes);
            return BINDS_READ_OK;
        }
        if (missing) return BINDS_READ_MISSING;
        error = errno ? errno : EIO;
    }
    if (!file_start_refusal_noted(path, error))
        std::fprintf(stderr, "[binds] cannot read %s: %s; left unchanged\n", text_escaped(path).c_str(),
                     text_escaped(why[0] ? why : std::strerror(error)).c_str());
    return BINDS_READ_FAILED;
}

std::vector<std::string> binds_split_lines(const std::string& text, bool drop_cr) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            std::string last = text.substr(at);
            // The loop condition guarantees at least one character after `at`, so back() is valid
            // here.
            if (drop_cr && last.back() == '\r') last.pop_back();
            lines.push_back(last);
            break;
        }
        size_t stop = end;
        // Without stop > at, an empty first line would have stop at 0 and read before the start of
        // the text.
        if (drop_cr && stop > at && text[stop - 1] == '\r') --stop;
        lines.push_back(text.substr(at, stop - at));
        at = end + 1;
    }
    return lines;
}

bool binds_is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

char binds_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void binds_lower_in_place(std::string* text) {
    for (char& c : *text) c = binds_lower(c);
}

std::string binds_trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && binds_is_space(text[begin])) ++begin;
    while (end > begin && binds_is_space(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Compares at most n characters, and the strings may end sooner: a NUL reached in both at the same
// place counts as equal, which also keeps the loop from running past the terminators.
bool binds_iequal_n(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (binds_lower(a[i]) != binds_lower(b[i])) return false;
        if (!a[i]) return true;
    }
    return true;
}

// One closing carriage return does not count towards max, so with a max of 254 a line of 254
// characters passes with either line ending. The length is measured before the cut at a NUL, so
// bytes behind the NUL still count. On false the view keeps its old content.
bool binds_line_view(const char* raw, size_t length, size_t max, std::string* view) {
    size_t measured = length;
    if (measured > 0 && raw[measured - 1] == '\r') --measured;
    if (measured > max) return false;
    // The cut at the NUL comes before trimming, so blanks just ahead of the NUL are removed too.
    size_t cut = 0;
    while (cut < length && raw[cut] != '\0') ++cut;
    size_t begin = 0;
    while (begin < cut && binds_is_space(raw[begin])) ++begin;
    while (cut > begin && binds_is_space(raw[cut - 1])) --cut;
    view->assign(raw + begin, cut - begin);
    return true;
}

bool binds_line_view(const std::string& raw, size_t max, std::string* view) {
    return binds_line_view(raw.data(), raw.size(), max, view);
}

bool binds_write_text(const char* path, const void* data, size_t length) {
    if (!path || !*path) return false;
    // A file we cannot read may hold what the user meant to keep.
    std::string old;
    // A missing file passes, which is how a first save creates it; only a failed read blocks the
    // write.
    if (binds_read_text(path, &old) == BINDS_READ_FAILED) return false;
    // The writers keep the lines they do not know: a file grown past what the
    // reader takes could never be read back. The old one stays.
    if (length > FILE_SETTINGS_LIMIT) {
        std::fprintf(stderr, "[binds] cannot write %s: it would be %zu bytes, past the %llu a binding file may hold; "
                             "left unchanged\n",
                     text_escaped(path).c_str(), length, static_cast<unsigned long long>(FILE_SETTINGS_LIMIT));
        return false;
    }
    char why[1024] = "";
    if (cyc_write_file_atomic(path, data, length, 0666 | FILE_LESS_UMASK | FILE_KEEP_OWN_MODE, why, sizeof why))
        return true;
    std::fprintf(stderr, "[binds] cannot write %s: %s; left unchanged\n", text_escaped(path).c_str(),
                 text_escaped(why).c_str());
    return false;
}

namespace {
std::string exe_folder_override;
}  // namespace

void binds_set_exe_folder(const char* folder) { exe_folder_override = folder ? folder : ""; }

bool binds_exe_path(const char* name, char* out, size_t cap) {
    char folder[EXE_LINK_MAX + 1];
    if (!exe_folder_override.empty()) {
        // A folder as long as the buffer is refused as well, since strcpy below also needs room
        // for the terminator.
        if (exe_folder_override.size() >= sizeof folder) return false;
        std::strcpy(folder, exe_folder_override.c_str());
    } else if (!host_exe_folder(folder, sizeof folder)) {
        return false;
    }
    int n = std::snprintf(out, cap, "%s/%s", folder, name);
    // snprintf returns the length the whole path needs. A result equal to cap already lost its
    // last character to the terminator, so it counts as not fitting, and out then holds a
    // shortened path.
    return n >= 0 && static_cast<size_t>(n) < cap;
}

bool binds_single_line(const char* text) { return !text || !std::strpbrk(text, "\r\n"); }

// Writes *out only on success, so a caller's default survives text without digits or a number out
// of range.
bool binds_parse_int(const char* text, int* out) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') ++p;
    bool negative = false;
    // Either sign is stepped over, but only a minus sets the flag. Blanks between the sign and the
    // digits make the parse fail at the next test.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        // One more than INT_MAX is let through because "-2147483648" needs it; the same digits
        // without the minus are refused by the range test after the loop. Leaving early also keeps
        // long inputs from overflowing value.
        if (value > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (negative) value = -value;
    if (value > INT_MAX || value < INT_MIN) return false;
    *out = static_cast<int>(value);
    return true;
}

int binds_atoi_sat(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        // Stops reading digits but keeps the value, which is already beyond either limit. For
        // "-99999999999" the loop ends at 9999999999, which is negated and saturates to INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// Code 512 lies between the scancodes and the mouse buttons and is refused either way. Code 0 is
// accepted, as it stands for no key.
bool binds_key_code_ok(int code, bool mice) {
    if (code >= 0 && code < BINDS_SCANCODE_COUNT) return true;
    return mice && code >= BINDS_MOUSE_FIRST && code <= BINDS_MOUSE_LAST;
}

const char* binds_key_name(int code, bool mice) {
    // Mouse codes must be handled before the scancode range test, which would turn them into
    // "None"; with mice false that is exactly what happens to them.
    if (mice && code >= BINDS_MOUSE_FIRST && code <= BINDS_MOUSE_LAST)
        return disc_mouse_names[code - BINDS_MOUSE_FIRST];
    if (code <= 0 || code >= BINDS_SCANCODE_COUNT) return "None";
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
    return name && *name ? name : "None";
}

int binds_key_alias(const char* text, BindsAliasSet aliases) {
    if (!text) return 0;
    char lower[32];
    size_t n = 0;
    // Longer text is cut at 31 characters, leaving room for the terminator; no alias is that long,
    // so a cut name matches nothing.
    for (; n < sizeof lower - 1 && text[n]; ++n) lower[n] = binds_lower(text[n]);
    lower[n] = '\0';
    for (const Alias& a : common_aliases)
        if (std::strcmp(lower, a.name) == 0) return a.code;
    if (aliases == BINDS_ALIASES_DISC) {
        for (const Alias& a : disc_aliases)
            if (std::strcmp(lower, a.name) == 0) return a.code;
        // The NUL test makes this an exact match: "Mouse3" gives 513 + 2 = 515, the same code as
        // rmb, while "mouse10" is unknown.
        if (std::strncmp(lower, "mouse", 5) == 0 && lower[5] >= '1' && lower[5] <= '5' && lower[6] == '\0')
            return BINDS_MOUSE_FIRST + (lower[5] - '1');
    }
    return 0;
}

// SDL's names win, and the aliases are tried only when SDL gives no usable scancode. "None" and a
// misspelt name both end as 0, so a caller cannot tell them apart by the result.
int binds_key_from_name(const char* text, BindsAliasSet aliases) {
    if (!text || !*text) return 0;
    int code = SDL_GetScancodeFromName(text);
    if (code > 0 && code < BINDS_SCANCODE_COUNT) return code;
    return binds_key_alias(text, aliases);
}
