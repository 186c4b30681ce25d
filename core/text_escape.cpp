// Control bytes of outside text written out as "\xNN" before a message shows
// them; whole UTF-8 characters other than the C1 controls pass unchanged.
#include "core/text_escape.h"

#include <cstdio>
#include <cstring>

namespace {

// The length of the whole UTF-8 character at `s` (at most `left` bytes), 0
// when none starts there, and its code point.
size_t utf8_character(const unsigned char* s, size_t left, unsigned* code) {
    const unsigned c = s[0];
    size_t n;
    unsigned min;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        min = 0x80;
        *code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        min = 0x800;
        *code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        min = 0x10000;
        *code = c & 0x07;
    } else {
        return 0;
    }
    if (left < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        *code = *code << 6 | (s[i] & 0x3F);
    }
    // Overlong forms, surrogates and code points past the last are no characters.
    if (*code < min || (*code >= 0xD800 && *code <= 0xDFFF) || *code > 0x10FFFF) return 0;
    return n;
}

void add_escaped(std::string* out, unsigned char byte) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", byte);
    *out += hex;
}

}  // namespace

std::string text_escaped(const char* text) { return text_escaped(text, text ? std::strlen(text) : 0); }

std::string text_escaped(const char* text, size_t length) {
    std::string out;
    if (!text) return out;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    out.reserve(length);
    for (size_t i = 0; i < length;) {
        const unsigned char c = s[i];
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        unsigned code = 0;
        const size_t n = c >= 0x80 ? utf8_character(s + i, length - i, &code) : 0;
        if (n && !(code >= 0x80 && code <= 0x9F)) {
            out.append(text + i, n);
            i += n;
            continue;
        }
        // A control, or a byte no whole character begins with: each byte written out.
        const size_t bytes = n ? n : 1;
        for (size_t k = 0; k < bytes; ++k) add_escaped(&out, s[i + k]);
        i += bytes;
    }
    return out;
}
