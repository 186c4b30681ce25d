// Cutting a UTF-8 sequence a host's callback left incomplete.
#include "menu/menu_text.h"

#include <cstring>

namespace {

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the sequence a lead byte announces; 1 for anything that is not a lead.
size_t sequence_length(unsigned char c) {
    if (c >= 0xF0 && c < 0xF8) return 4;
    if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
    if (c >= 0xC0) return 2;
    return 1;
}

}  // namespace

void menu_trim_partial_utf8(char* text) {
    if (!text) return;
    size_t n = std::strlen(text);
    size_t back = 0;
    // Find the lead byte of the last sequence (at most three continuation bytes back).
    size_t p = n;
    while (p > 0 && back < 4 && is_continuation(static_cast<unsigned char>(text[p - 1]))) {
        p--;
        back++;
    }
    if (p == 0) return;
    size_t lead = p - 1;
    unsigned char c = static_cast<unsigned char>(text[lead]);
    if (c < 0xC0) return;  // plain ASCII (or stray continuations after it): nothing to cut
    if (lead + sequence_length(c) > n) text[lead] = 0;
}
