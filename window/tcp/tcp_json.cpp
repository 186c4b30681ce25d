// The control port's JSON: small readers that find a member's value by its
// quoted key anywhere in the request line (the line is not parsed, so clients
// may write it loosely) and the writers of reply texts.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "window/tcp/tcp_server.h"

namespace {

const char* skip_blanks(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

// 0-15 for a digit of up to base 16, 16 for anything else.
unsigned digit_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return 16;
}

// An integer as the C library reads one with its base found from the text:
// white space skipped, a sign, then 0x and hexadecimal, 0 and octal, or
// decimal digits as far as they go; a value past the 64-bit range stays at the
// range's end. Written out so that no newer library's extra prefixes (0b)
// change what a request means. False when no digit was read.
bool read_integer(const char* p, i64* out) {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    unsigned base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit_value(p[2]) < 16) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;
    }
    const u64 limit = negative ? u64{1} << 63 : (u64{1} << 63) - 1;
    u64 v = 0;
    bool any = false;
    for (unsigned d; (d = digit_value(*p)) < base; ++p) {
        any = true;
        v = v > (limit - d) / base ? limit : v * base + d;
    }
    if (!any) return false;
    *out = negative ? static_cast<i64>(0 - v) : static_cast<i64>(v);
    return true;
}

// The quoted form of one byte into piece (up to 6 bytes); its length.
size_t quote_byte(unsigned char c, char piece[8]) {
    if (c == '"' || c == '\\') {
        piece[0] = '\\';
        piece[1] = static_cast<char>(c);
        return 2;
    }
    if (c == '\n') {
        std::memcpy(piece, "\\n", 2);
        return 2;
    }
    if (c < 0x20) {
        std::snprintf(piece, 8, "\\u%04x", c);
        return 6;
    }
    piece[0] = static_cast<char>(c);
    return 1;
}

bool text_reserve(TcpText* t, size_t more) {
    if (t->failed) return false;
    if (t->length + more + 1 <= t->capacity) return true;
    size_t cap = t->capacity ? t->capacity : 256;
    while (cap < t->length + more + 1) cap *= 2;
    auto* grown = static_cast<char*>(std::realloc(t->data, cap));
    if (!grown) {
        t->failed = true;
        return false;
    }
    t->data = grown;
    t->capacity = cap;
    return true;
}

void text_put(TcpText* t, const char* bytes, size_t n) {
    if (!text_reserve(t, n)) return;
    std::memcpy(t->data + t->length, bytes, n);
    t->length += n;
    t->data[t->length] = 0;
}

}  // namespace

const char* tcp_json_find(const char* line, const char* key) {
    if (!line || !key) return nullptr;
    const size_t n = std::strlen(key);
    for (const char* q = std::strchr(line, '"'); q; q = std::strchr(q + 1, '"')) {
        if (std::strncmp(q + 1, key, n) != 0 || q[n + 1] != '"') continue;
        const char* p = skip_blanks(q + n + 2);
        if (*p == ':') return skip_blanks(p + 1);
    }
    return nullptr;
}

bool tcp_json_string(const char* line, const char* key, char* out, size_t size) {
    if (!out || !size) return false;
    const char* v = tcp_json_find(line, key);
    if (!v || *v != '"') return false;
    size_t used = 0;
    for (const char* p = v + 1; *p && *p != '"' && used + 1 < size; ++p) {
        char c = *p;
        if (c == '\\' && p[1]) {
            ++p;
            c = *p == 'n' ? '\n' : *p;
        }
        out[used++] = c;
    }
    out[used] = 0;
    return true;
}

bool tcp_json_int(const char* line, const char* key, i64* out) {
    const char* v = tcp_json_find(line, key);
    if (!v || !out) return false;
    if (*v == '"') ++v;
    return read_integer(v, out);
}

bool tcp_json_bool(const char* line, const char* key, u8* out) {
    const char* v = tcp_json_find(line, key);
    if (!v || !out) return false;
    if (std::strncmp(v, "true", 4) == 0 || *v == '1') {
        *out = 1;
        return true;
    }
    if (std::strncmp(v, "false", 5) == 0 || *v == '0') {
        *out = 0;
        return true;
    }
    return false;
}

void tcp_json_quote(const char* text, char* out, size_t size) {
    if (!out || !size) return;
    // No room for the two quotes and the end: an empty text, never a write
    // past the buffer.
    if (size < 3) {
        out[0] = 0;
        return;
    }
    size_t used = 0;
    out[used++] = '"';
    // The longest piece and the closing quote and end take 8 bytes.
    for (const auto* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p && size - used >= 8; ++p) {
        char piece[8];
        const size_t n = quote_byte(*p, piece);
        std::memcpy(out + used, piece, n);
        used += n;
    }
    out[used++] = '"';
    out[used] = 0;
}

void tcp_json_quote_n(const char* text, char* out, size_t size) { tcp_json_quote(text, out, size); }

void tcp_text_init(TcpText* t) { *t = TcpText{nullptr, 0, 0, false}; }

void tcp_text_free(TcpText* t) {
    std::free(t->data);
    tcp_text_init(t);
}

void tcp_text_add(TcpText* t, const char* text) {
    if (text) text_put(t, text, std::strlen(text));
}

void tcp_text_addf(TcpText* t, const char* format, ...) {
    if (t->failed) return;
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        t->failed = true;
    } else if (static_cast<size_t>(n) < sizeof small) {
        text_put(t, small, static_cast<size_t>(n));
    } else if (text_reserve(t, static_cast<size_t>(n))) {
        std::vsnprintf(t->data + t->length, static_cast<size_t>(n) + 1, format, again);
        t->length += static_cast<size_t>(n);
    }
    va_end(again);
}

void tcp_text_quote(TcpText* t, const char* text) {
    text_put(t, "\"", 1);
    for (const auto* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
        char piece[8];
        text_put(t, piece, quote_byte(*p, piece));
    }
    text_put(t, "\"", 1);
}
