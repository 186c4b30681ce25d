// Bounded text copies into fixed buffers and the clamp, shared by every room:
// one copy that always terminates and one clamp, so that no room keeps its own.
#pragma once
#include <cstddef>
#include <cstring>
#include <type_traits>

// Copies the first `length` bytes of text (null reads as "") into out of `size`
// bytes: at most size - 1 of them, always terminated; nothing when out is null or
// size is 0. With whole_chars a cut text ends before the first UTF-8 character
// that would not fit whole, never inside one. Returns the bytes copied.
inline size_t cyc_copy_span(char* out, size_t size, const char* text, size_t length, bool whole_chars = false) {
    if (!out || size == 0) return 0;
    if (!text) length = 0;
    size_t n = length;
    if (n > size - 1) {
        n = size - 1;
        // text[n] is the first byte left out: when it continues a sequence, leave
        // out that sequence's earlier bytes too.
        if (whole_chars)
            while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    if (n) std::memmove(out, text, n);
    out[n] = '\0';
    return n;
}

// The same for a text that ends. No more of it is read than is kept (one byte
// more with whole_chars, to see whether the cut falls inside a character), so a
// text that does not end in time is cut, never overrun.
inline size_t cyc_copy_text(char* out, size_t size, const char* text, bool whole_chars = false) {
    if (!out || size == 0) return 0;
    return cyc_copy_span(out, size, text, text ? strnlen(text, whole_chars ? size : size - 1) : 0, whole_chars);
}

template <size_t N>
inline size_t cyc_copy_text(char (&out)[N], const char* text, bool whole_chars = false) {
    return cyc_copy_text(out, N, text, whole_chars);
}

// v held to [lo, hi]; lo wins when the range is empty. T is the type the
// comparison runs in (give it where the arguments differ).
template <typename T>
constexpr T cyc_clamp(T v, std::type_identity_t<T> lo, std::type_identity_t<T> hi) {
    return v < lo ? lo : v > hi ? hi : v;
}
