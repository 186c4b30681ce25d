// Emoji clusters and runs in UTF-8 launcher texts, and the run renderer: a
// cluster is a flag pair, a keycap, an emoji with its presentation selector,
// skin tone and tag sequence, or a text-style symbol that asks for emoji
// presentation; runs join clusters with U+200D.
#include "launcher/core/emoji.h"

#include <cstdlib>

namespace {

// Measures emoji in UTF-8 text and turns flag pairs into pictures. Decoding yields one code point
// at a time; peek and take use it to look at or consume optional pieces, and emoji_cluster_length
// combines these to size a single emoji. emoji_find_run skips plain text up to the next cluster
// and extends it over joined ones. The run it finds can go to emoji_render_run, which asks the
// flag sheet for a picture and fails for runs that are not flags. Lengths are in bytes throughout,
// and the text needs no terminating zero.
struct Range {
    uint32_t lo, hi;
};

// Code points shown as emoji by default.
const Range kPresentation[] = {
    {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},
    {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},
    {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD},
    {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},
    {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A}, {0x1F22F, 0x1F22F},
    {0x1F232, 0x1F236}, {0x1F238, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF},
    {0x1F7E0, 0x1F7EB}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF},
};

// Symbols shown as text unless U+FE0F follows.
const Range kText[] = {
    {0x00A9, 0x00A9},   {0x00AE, 0x00AE},   {0x203C, 0x203C},   {0x2049, 0x2049},   {0x2122, 0x2122}, {0x2139, 0x2139},
    {0x2194, 0x2199},   {0x21A9, 0x21AA},   {0x2328, 0x2328},   {0x23CF, 0x23CF},   {0x23ED, 0x23EF}, {0x23F1, 0x23F2},
    {0x23F8, 0x23FA},   {0x24C2, 0x24C2},   {0x25AA, 0x25AB},   {0x25B6, 0x25B6},   {0x25C0, 0x25C0}, {0x25FB, 0x25FC},
    {0x2600, 0x2604},   {0x260E, 0x260E},   {0x2611, 0x2611},   {0x2618, 0x2618},   {0x261D, 0x261D}, {0x2620, 0x2620},
    {0x2622, 0x2623},   {0x2626, 0x2626},   {0x262A, 0x262A},   {0x262E, 0x262F},   {0x2638, 0x263A}, {0x2640, 0x2640},
    {0x2642, 0x2642},   {0x265F, 0x2660},   {0x2663, 0x2663},   {0x2665, 0x2666},   {0x2668, 0x2668}, {0x267B, 0x267B},
    {0x267E, 0x267E},   {0x2692, 0x2692},   {0x2694, 0x2697},   {0x2699, 0x2699},   {0x269B, 0x269C}, {0x26A0, 0x26A0},
    {0x26A2, 0x26A7},   {0x26B0, 0x26B1},   {0x26C8, 0x26CD},   {0x26CF, 0x26CF},   {0x26D1, 0x26D1}, {0x26D3, 0x26D3},
    {0x26E9, 0x26E9},   {0x26EB, 0x26F1},   {0x26F4, 0x26F4},   {0x26F7, 0x26F9},   {0x2702, 0x2704}, {0x2708, 0x2709},
    {0x270C, 0x270D},   {0x270F, 0x270F},   {0x2712, 0x2712},   {0x2714, 0x2714},   {0x2716, 0x2716}, {0x271D, 0x271D},
    {0x2721, 0x2721},   {0x2733, 0x2734},   {0x2744, 0x2744},   {0x2747, 0x2747},   {0x2763, 0x2764}, {0x27A1, 0x27A1},
    {0x2934, 0x2935},   {0x2B05, 0x2B07},   {0x3030, 0x3030},   {0x303D, 0x303D},   {0x3297, 0x3297}, {0x3299, 0x3299},
    {0x1F170, 0x1F171}, {0x1F17E, 0x1F17F}, {0x1F202, 0x1F202}, {0x1F237, 0x1F237},
};

constexpr uint32_t kReplacement = 0xFFFD;
constexpr uint32_t kVariation16 = 0xFE0F;
constexpr uint32_t kKeycap = 0x20E3;
constexpr uint32_t kJoiner = 0x200D;
constexpr uint32_t kCancelTag = 0xE007F;

template <size_t N>
bool in_set(const Range (&set)[N], uint32_t cp) {
    // A plain scan, so the tables need not be sorted.
    for (const Range& r : set)
        if (cp >= r.lo && cp <= r.hi) return true;
    return false;
}

bool regional(uint32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }
bool skin_tone(uint32_t cp) { return cp >= 0x1F3FB && cp <= 0x1F3FF; }
bool tag(uint32_t cp) { return cp >= 0xE0020 && cp <= 0xE007E; }
bool keycap_base(uint32_t cp) { return cp == '#' || cp == '*' || (cp >= '0' && cp <= '9'); }

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The code point at `pos` (0 past the end) and its length in `len`.
uint32_t peek(const char* text, size_t length, size_t pos, size_t* len) {
    uint32_t cp = 0;
    *len = pos < length ? emoji_utf8_decode(text + pos, length - pos, &cp) : 0;
    // Past the end both the result and len are 0. A real zero byte also gives 0 but with len 1, so
    // len is what tells them apart.
    return *len ? cp : 0;
}

// Appends the optional piece `want` at `pos` when it is there.
bool take(const char* text, size_t length, size_t* pos, bool (*want)(uint32_t)) {
    size_t len;
    uint32_t cp = peek(text, length, *pos, &len);
    // On a miss pos stays where it was, so the caller can try the next optional piece at the same
    // place.
    if (!len || !want(cp)) return false;
    *pos += len;
    return true;
}

bool is_variation(uint32_t cp) { return cp == kVariation16; }

bool color_backend_queried = false;

}  // namespace

// The lead byte sets the sequence length and gives the top bits; each further byte adds six: E2 82
// AC gives 2, then 0x82, then 0x20AC. A non-empty text always moves on by at least one byte, even
// a malformed one, which emoji_find_run relies on to finish. code_point must not be null.
size_t emoji_utf8_decode(const char* text, size_t length, uint32_t* code_point) {
    if (!text || length == 0) {
        *code_point = 0;
        return 0;
    }
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    unsigned char c = s[0];
    if (c < 0x80) {
        *code_point = c;
        return 1;
    }
    size_t need;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
        need = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        need = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        need = 4;
        cp = c & 0x07;
    } else {
        *code_point = kReplacement;
        return 1;
    }
    if (length < need) {
        *code_point = kReplacement;
        return 1;
    }
    for (size_t i = 1; i < need; ++i) {
        // Only the lead byte is given up, so an intact character right after a broken sequence is
        // still decoded.
        if (!continuation(s[i])) {
            *code_point = kReplacement;
            return 1;
        }
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    *code_point = cp;
    return need;
}

size_t emoji_cluster_length(const char* text, size_t length) {
    if (!text || length == 0) return 0;
    size_t len;
    uint32_t cp = peek(text, length, 0, &len);
    // A malformed byte decodes as U+FFFD with length 1; a real U+FFFD starts
    // no cluster either, as it is in neither set.
    if (cp == kReplacement) return 0;
    size_t pos = len;
    // A lone indicator is still a cluster, of 4 bytes, and a pair takes 8, so four in a row split
    // into two flags.
    if (regional(cp)) {
        take(text, length, &pos, regional);
        return pos;
    }
    if (keycap_base(cp)) {
        take(text, length, &pos, is_variation);
        // A digit, # or * counts only with the keycap mark: "1", U+FE0F and U+20E3 are 1 + 3 + 3 =
        // 7 bytes, while a plain "1" gives 0.
        return take(text, length, &pos, [](uint32_t c) { return c == kKeycap; }) ? pos : 0;
    }
    if (in_set(kPresentation, cp)) {
        take(text, length, &pos, is_variation);
        // The skin tones lie inside the range 1F300 to 1F64F themselves, so a tone standing alone
        // is a base here and takes no second tone.
        if (!skin_tone(cp)) take(text, length, &pos, skin_tone);
        // Tags are tried on a copy of pos and count only when at least one is there and the cancel
        // tag closes them. U+1F3F4 with five tags and the cancel tag is 7 x 4 = 28 bytes; without
        // the cancel tag it is 4.
        size_t tags = pos;
        while (take(text, length, &tags, tag)) {}
        if (tags > pos && take(text, length, &tags, [](uint32_t c) { return c == kCancelTag; })) pos = tags;
        return pos;
    }
    if (in_set(kText, cp)) {
        // U+2764 alone gives 0 and stays text; with U+FE0F it is 3 + 3 = 6 bytes.
        if (!take(text, length, &pos, is_variation)) return 0;
        take(text, length, &pos, skin_tone);
        return pos;
    }
    return 0;
}

bool emoji_find_run(const char* text, size_t length, size_t start, size_t* run_start, size_t* run_length) {
    if (!text) return false;
    size_t pos = start;
    while (pos < length) {
        size_t cluster = emoji_cluster_length(text + pos, length - pos);
        if (!cluster) {
            uint32_t cp;
            pos += emoji_utf8_decode(text + pos, length - pos, &cp);
            continue;
        }
        size_t end = pos + cluster;
        for (;;) {
            size_t len;
            if (peek(text, length, end, &len) != kJoiner || !len) break;
            // A joiner belongs to the run only when another cluster follows, so a trailing one
            // stays outside. U+1F468, the joiner and U+1F4BB make 4 + 3 + 4 = 11 bytes.
            size_t next = end + len < length ? emoji_cluster_length(text + end + len, length - end - len) : 0;
            if (!next) break;
            end += len + next;
        }
        if (run_start) *run_start = pos;
        if (run_length) *run_length = end - pos;
        return true;
    }
    return false;
}

// out is cleared without being freed, so a bitmap it still owns must go through emoji_bitmap_free
// first.
bool emoji_render_run(const char* run, size_t length, int32_t height, EmojiBitmap* out) {
    if (!run || length == 0 || height < 1 || !out) return false;
    *out = EmojiBitmap{};
    char a, b;
    if (flag_pair_parse(run, length, &a, &b) && flag_sheet_has_cell(a, b)) return flag_render(a, b, height, out);
    return false;
}

// The struct is cleared after the free, so a second call on it does no harm: free accepts null.
void emoji_bitmap_free(EmojiBitmap* bitmap) {
    if (!bitmap) return;
    std::free(bitmap->rgba);
    *bitmap = EmojiBitmap{};
}

const char* emoji_backend_name() {
    color_backend_queried = true;
    return "none";
}

// The constant answer does not affect flags, as emoji_render_run goes to the sheet without asking
// here.
bool emoji_backend_available() {
    color_backend_queried = true;
    return false;
}

int emoji_color_backend_open() { return 0; }

int emoji_color_backend_render(const char*, size_t, int32_t, EmojiBitmap*) { return 0; }

const char* emoji_color_backend_kind() { return "none"; }
