// The control port's JSON: a strict reader for the one-object request lines
// (members found by name at the top level only, texts with every escape,
// integers in decimal or 0x hexadecimal) and the writers of reply texts, which
// quote every byte JSON does not allow as it is.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "window/tcp/tcp_server.h"

namespace {

constexpr int kMaxDepth = 64;
constexpr size_t kKeySize = 128;
constexpr size_t kNumberSize = 48;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hex_value(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

const char* ws(const char* p) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    return p;
}

// Length of the well-formed UTF-8 sequence at p (2..4 bytes), 0 when the bytes
// there are not one: overlong forms, surrogates and values past U+10FFFF too.
int utf8_sequence(const unsigned char* p) {
    const unsigned c = p[0];
    auto cont = [](unsigned b) { return (b & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) return cont(p[1]) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        return p[1] >= lo && p[1] <= hi && cont(p[2]) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        return p[1] >= lo && p[1] <= hi && cont(p[2]) && cont(p[3]) ? 4 : 0;
    }
    return 0;
}

// p at the opening quote; the character after the closing one, or null.
const char* skip_string(const char* p) {
    ++p;
    for (;;) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"') return p + 1;
        if (c < 0x20) return nullptr;  // the end of the line, or a raw control byte
        if (c == '\\') {
            const char e = p[1];
            if (e == 'u') {
                for (int i = 2; i < 6; ++i)
                    if (!is_hex(p[i])) return nullptr;
                p += 6;
            } else if (e && std::strchr("\"\\/bfnrt", e)) {
                p += 2;
            } else {
                return nullptr;
            }
            continue;
        }
        if (c >= 0x80) {
            const int n = utf8_sequence(reinterpret_cast<const unsigned char*>(p));
            if (!n) return nullptr;
            p += n;
            continue;
        }
        ++p;
    }
}

// A JSON number, or an integer written 0x followed by hexadecimal digits.
const char* skip_number(const char* p) {
    if (*p == '-') ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        if (!is_hex(*p)) return nullptr;
        while (is_hex(*p)) ++p;
        return p;
    }
    if (*p == '0') {
        ++p;
    } else if (is_digit(*p)) {
        while (is_digit(*p)) ++p;
    } else {
        return nullptr;
    }
    if (*p == '.') {
        ++p;
        if (!is_digit(*p)) return nullptr;
        while (is_digit(*p)) ++p;
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-') ++p;
        if (!is_digit(*p)) return nullptr;
        while (is_digit(*p)) ++p;
    }
    return p;
}

const char* skip_word(const char* p, const char* word) {
    const size_t n = std::strlen(word);
    return std::strncmp(p, word, n) == 0 ? p + n : nullptr;
}

const char* skip_value(const char* p, int depth);

// p at '{' or '['.
const char* skip_container(const char* p, int depth) {
    const char close = *p == '{' ? '}' : ']';
    const bool object = close == '}';
    p = ws(p + 1);
    if (*p == close) return p + 1;
    for (;;) {
        if (object) {
            if (*p != '"' || !(p = skip_string(p))) return nullptr;
            p = ws(p);
            if (*p != ':') return nullptr;
            p = ws(p + 1);
        }
        if (!(p = skip_value(p, depth + 1))) return nullptr;
        p = ws(p);
        if (*p == close) return p + 1;
        if (*p != ',') return nullptr;
        p = ws(p + 1);
    }
}

const char* skip_value(const char* p, int depth) {
    if (depth > kMaxDepth) return nullptr;
    switch (*p) {
    case '{':
    case '[': return skip_container(p, depth);
    case '"': return skip_string(p);
    case 't': return skip_word(p, "true");
    case 'f': return skip_word(p, "false");
    case 'n': return skip_word(p, "null");
    default: return skip_number(p);
    }
}

void put_utf8(u32 cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
    } else if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | cp >> 6);
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | cp >> 12);
        out[1] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out[0] = static_cast<char>(0xF0 | cp >> 18);
        out[1] = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int utf8_size(u32 cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

u32 hex4(const char* p) {
    u32 v = 0;
    for (int i = 0; i < 4; ++i) v = v << 4 | static_cast<u32>(hex_value(p[i]));
    return v;
}

// Decodes the string literal at p (already known to be well formed) into out.
// False for \u0000 (a C text cannot hold it), a surrogate without its partner,
// or a text that does not fit: such a value is refused, never cut.
bool decode_string(const char* p, char* out, size_t size) {
    if (!size) return false;
    size_t used = 0;
    ++p;
    for (;;) {
        char piece[4];
        int n = 1;
        if (*p == '"') break;
        if (*p == '\\') {
            const char e = p[1];
            if (e == 'u') {
                u32 cp = hex4(p + 2);
                p += 6;
                if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (p[0] != '\\' || p[1] != 'u') return false;
                    const u32 low = hex4(p + 2);
                    if (low < 0xDC00 || low > 0xDFFF) return false;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    p += 6;
                }
                if (cp == 0) return false;
                n = utf8_size(cp);
                put_utf8(cp, piece);
            } else {
                switch (e) {
                case 'b': piece[0] = '\b'; break;
                case 'f': piece[0] = '\f'; break;
                case 'n': piece[0] = '\n'; break;
                case 'r': piece[0] = '\r'; break;
                case 't': piece[0] = '\t'; break;
                default: piece[0] = e; break;  // " \ /
                }
                p += 2;
            }
        } else {
            const auto c = static_cast<unsigned char>(*p);
            n = c >= 0x80 ? utf8_sequence(reinterpret_cast<const unsigned char*>(p)) : 1;
            std::memcpy(piece, p, static_cast<size_t>(n));
            p += n;
        }
        if (used + static_cast<size_t>(n) >= size) return false;
        std::memcpy(out + used, piece, static_cast<size_t>(n));
        used += static_cast<size_t>(n);
    }
    out[used] = 0;
    return true;
}

// A whole integer text: optional sign, then decimal digits or 0x and
// hexadecimal digits. A leading 0 is decimal: nothing is read as octal.
bool parse_integer(const char* s, i64* out) {
    bool negative = false;
    if (*s == '-' || *s == '+') negative = *s++ == '-';
    int base = 10;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s += 2;
    }
    if (!*s) return false;
    const u64 limit = negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull;
    u64 v = 0;
    for (; *s; ++s) {
        if (base == 16 ? !is_hex(*s) : !is_digit(*s)) return false;
        const u64 d = static_cast<u64>(hex_value(*s));
        if (v > (limit - d) / static_cast<u64>(base)) return false;
        v = v * static_cast<u64>(base) + d;
    }
    *out = negative ? static_cast<i64>(0 - v) : static_cast<i64>(v);
    return true;
}

// The next quoted piece of text for the character at p and how many input
// bytes it stands for.
size_t quote_piece(const unsigned char* p, char piece[8], size_t* consumed) {
    const unsigned c = *p;
    *consumed = 1;
    if (c == '"' || c == '\\') {
        piece[0] = '\\';
        piece[1] = static_cast<char>(c);
        return 2;
    }
    if (c == '\n') {
        std::memcpy(piece, "\\n", 2);
        return 2;
    }
    if (c < 0x20 || c == 0x7F) {
        std::snprintf(piece, 8, "\\u%04x", c);
        return 6;
    }
    if (c >= 0x80) {
        const int n = utf8_sequence(p);
        if (!n) {
            // A byte that is not UTF-8 would make the whole reply unreadable.
            std::memcpy(piece, "\\ufffd", 6);
            return 6;
        }
        std::memcpy(piece, p, static_cast<size_t>(n));
        *consumed = static_cast<size_t>(n);
        return static_cast<size_t>(n);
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
    const char* p = ws(line);
    if (*p != '{') return nullptr;
    p = ws(p + 1);
    const char* found = nullptr;
    if (*p == '}') {
        p = ws(p + 1);
    } else {
        for (;;) {
            if (*p != '"') return nullptr;
            const char* name = p;
            if (!(p = skip_string(p))) return nullptr;
            p = ws(p);
            if (*p != ':') return nullptr;
            p = ws(p + 1);
            const char* value = p;
            if (!(p = skip_value(p, 1))) return nullptr;
            if (!found) {
                char decoded[kKeySize];
                if (decode_string(name, decoded, sizeof decoded) && std::strcmp(decoded, key) == 0) found = value;
            }
            p = ws(p);
            if (*p == ',') {
                p = ws(p + 1);
                continue;
            }
            if (*p != '}') return nullptr;
            p = ws(p + 1);
            break;
        }
    }
    return *p ? nullptr : found;
}

bool tcp_json_string(const char* line, const char* key, char* out, size_t size) {
    if (!out || !size) return false;
    const char* v = tcp_json_find(line, key);
    if (v && *v == '"' && decode_string(v, out, size)) return true;
    out[0] = 0;
    return false;
}

bool tcp_json_int(const char* line, const char* key, i64* out) {
    const char* v = tcp_json_find(line, key);
    if (!v || !out) return false;
    char text[kNumberSize];
    if (*v == '"') {
        if (!decode_string(v, text, sizeof text)) return false;
    } else {
        const char* end = skip_number(v);
        if (!end || static_cast<size_t>(end - v) >= sizeof text) return false;
        std::memcpy(text, v, static_cast<size_t>(end - v));
        text[end - v] = 0;
    }
    i64 value;
    if (!parse_integer(text, &value)) return false;
    *out = value;
    return true;
}

bool tcp_json_bool(const char* line, const char* key, u8* out) {
    const char* v = tcp_json_find(line, key);
    if (!v || !out) return false;
    const char* end = nullptr;
    u8 value = 0;
    if ((end = skip_word(v, "true")) || (end = skip_word(v, "1")))
        value = 1;
    else if ((end = skip_word(v, "false")) || (end = skip_word(v, "0")))
        value = 0;
    else
        return false;
    // 10 or 0.5 are numbers, not flags.
    if (is_digit(*end) || *end == '.' || *end == 'e' || *end == 'E' || *end == 'x') return false;
    *out = value;
    return true;
}

void tcp_json_quote(const char* text, char* out, size_t size) {
    if (!out || !size) return;
    if (size < 3) {
        out[0] = 0;
        return;
    }
    size_t used = 0;
    out[used++] = '"';
    const auto* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*p) {
        char piece[8];
        size_t consumed;
        const size_t n = quote_piece(p, piece, &consumed);
        if (used + n + 2 > size) break;
        std::memcpy(out + used, piece, n);
        used += n;
        p += consumed;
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
    const auto* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*p) {
        char piece[8];
        size_t consumed;
        const size_t n = quote_piece(p, piece, &consumed);
        text_put(t, piece, n);
        p += consumed;
    }
    text_put(t, "\"", 1);
}
