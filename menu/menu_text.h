// Copying outside text into the menu's fixed buffers. Labels come from game
// modules and mod providers, so a text that does not fit is cut before the first
// UTF-8 character that would not fit whole, never inside one.
#pragma once
#include <cstddef>

#include "core/bounded.h"

// Copies src (null counts as "") into out of `size` bytes, always terminated;
// returns the bytes copied.
inline size_t menu_copy_text(char* out, size_t size, const char* src) { return cyc_copy_text(out, size, src, true); }
// The same for the first `length` bytes of src.
inline size_t menu_copy_span(char* out, size_t size, const char* src, size_t length) {
    return cyc_copy_span(out, size, src, length, true);
}
// Cuts a trailing UTF-8 sequence that a host's callback left incomplete.
void menu_trim_partial_utf8(char* text);
