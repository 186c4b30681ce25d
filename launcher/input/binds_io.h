// Shared plumbing of the binding files: splitting text into lines, the trimmed
// view every reader and rewriter classifies a line by, the atomic replacement of
// a file, key names, and range-checked numbers.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Readers take lines of at most this many characters (without the line feed);
// a longer line is skipped whole rather than read as several.
constexpr size_t BINDS_LINE_MAX = 254;
constexpr size_t BINDS_WIDE_LINE_MAX = 510;
// Key codes: SDL scancodes below 512, the mouse buttons 1..5 as 513..517.
constexpr int BINDS_SCANCODE_COUNT = 512;
constexpr int BINDS_MOUSE_FIRST = 513;
constexpr int BINDS_MOUSE_LAST = 517;

enum BindsReadResult { BINDS_READ_OK = 0, BINDS_READ_MISSING = 1, BINDS_READ_FAILED = 2 };

// Reads the whole file into `text`. Only a file that does not exist is MISSING;
// any other failure prints "[binds] cannot read %s: %s; left unchanged" once.
BindsReadResult binds_read_text(const char* path, std::string* text);

// Splits text at line feeds. drop_cr removes one carriage return ending each
// line; the piece after the last line feed is a line only when not empty.
std::vector<std::string> binds_split_lines(const std::string& text, bool drop_cr);

// The part of a raw line a reader looks at: up to the first NUL, leading and
// trailing white space removed. False when the line is longer than `max` (it is
// then no header, key or comment to anyone).
bool binds_line_view(const char* raw, size_t length, size_t max, std::string* view);
bool binds_line_view(const std::string& raw, size_t max, std::string* view);

// Calls fn(view) for each line of the text a reader takes (over-long lines skipped).
template <typename Fn>
void binds_for_each_line(const std::string& text, size_t max, Fn fn) {
    size_t at = 0;
    std::string view;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (binds_line_view(text.data() + at, end - at, max, &view)) fn(view);
        at = end + 1;
    }
}

// Replaces the file with `length` bytes: temporary file, fsync, rename; through
// a symbolic link to its target; keeping the old file's permission bits. Refused
// when the file exists but cannot be read (it is then left unchanged).
bool binds_write_text(const char* path, const void* data, size_t length);

// "<executable's folder>/<name>" into out; false when it does not fit.
bool binds_exe_path(const char* name, char* out, size_t cap);

// The folder binds_exe_path answers with in place of the executable's (null or
// empty: the executable's again). The tests give each process one of its own, so
// that test processes of one program never share the files kept beside it.
void binds_set_exe_folder(const char* folder);

// True when the text holds no carriage return or line feed.
bool binds_single_line(const char* text);

bool binds_is_space(char c);
char binds_lower(char c);
void binds_lower_in_place(std::string* text);
std::string binds_trim(const std::string& text);
bool binds_iequal_n(const char* a, const char* b, size_t n);

// Decimal integer after optional blanks and sign, with anything after the digits
// ignored. False without digits or when the value does not fit in 32 bits.
bool binds_parse_int(const char* text, int* out);
// Like atoi but total: no digits give 0, a value beyond 32 bits saturates.
int binds_atoi_sat(const char* text);

// Key names as the binding files write them.
enum BindsAliasSet {
    BINDS_ALIASES_COMMON = 0,  // enter, tab, space, shifts, ctrls, backslash, escape, backspace
    BINDS_ALIASES_DISC = 1,    // the common ones, alts, none, mouse1..5, lmb/mmb/rmb
};
// SDL's name of a scancode, "Mouse1".."Mouse5" for 513..517 when mice are
// allowed, "None" for 0 or a code without a name.
const char* binds_key_name(int code, bool mice);
// SDL's scancode of a name (case-blind), else the alias list; 0 when unknown.
int binds_key_from_name(const char* text, BindsAliasSet aliases);
// The alias list alone (first 31 characters, case-blind); 0 when unknown.
int binds_key_alias(const char* text, BindsAliasSet aliases);
// True for a code a binding may hold: 0..511, and 513..517 when mice are allowed.
bool binds_key_code_ok(int code, bool mice);

// Tests only: make every following read fail with `error` (0 = real reads).
void binds_io_fail_reads(int error);
