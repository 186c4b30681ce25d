// Small text and number helpers private to the launcher core's model, option
// and port code: bounded copies that always terminate, ASCII case folding.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/bounded.h"

// Copies at most size - 1 bytes of text (null reads as "") and terminates.
inline void lc_copy(char* dst, size_t size, const char* text) { cyc_copy_text(dst, size, text); }

template <size_t N>
inline void lc_copy(char (&dst)[N], const char* text) {
    cyc_copy_text(dst, N, text);
}

inline bool lc_iequal(const char* a, const char* b) {
    if (!a || !b) return false;
    for (;; ++a, ++b) {
        unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
        if (x >= 'A' && x <= 'Z') x = (unsigned char)(x + 32);
        if (y >= 'A' && y <= 'Z') y = (unsigned char)(y + 32);
        if (x != y) return false;
        if (!x) return true;
    }
}

inline int32_t lc_clamp(int32_t v, int32_t lo, int32_t hi) { return cyc_clamp(v, lo, hi); }

inline bool lc_empty(const char* s) { return !s || !*s; }
