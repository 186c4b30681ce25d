// The shared bounded copy and clamp: what is kept of a text that does not fit
// (whole bytes, or whole UTF-8 characters), that the result always ends, that
// a source which does not end is never read past what is kept, and the clamp's
// edges.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/bounded.h"

namespace {

struct CopyCase {
    const char* name;
    const char* text;  // null reads as ""
    size_t size;       // the buffer handed over
    bool whole_chars;
    const char* kept;
};

// "é" is C3 A9, "€" is E2 82 AC, "😀" is F0 9F 98 80.
const CopyCase kCopies[] = {
    {"fits", "abc", 8, false, "abc"},
    {"exactly_fits", "abcdefg", 8, false, "abcdefg"},
    {"cut", "abcdefghij", 4, false, "abc"},
    {"null_is_empty", nullptr, 8, false, ""},
    {"one_byte_holds_the_end", "abc", 1, false, ""},
    {"bytes_cut_inside_a_character", "ab\xE2\x82\xAC", 4, false, "ab\xE2"},
    {"whole_chars_drop_a_cut_character", "ab\xE2\x82\xAC", 4, true, "ab"},
    {"whole_chars_keep_a_fitting_character", "ab\xE2\x82\xAC", 6, true, "ab\xE2\x82\xAC"},
    {"whole_chars_cut_before_a_four_byte_one", "\xC3\xA9\xF0\x9F\x98\x80", 5, true, "\xC3\xA9"},
    {"whole_chars_cut_at_a_boundary", "\xC3\xA9\xC3\xA9", 3, true, "\xC3\xA9"},
    {"whole_chars_only_a_cut_character", "\xF0\x9F\x98\x80", 3, true, ""},
};

class BoundedCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(BoundedCopy, KeepsWhatFitsAndEnds) {
    const CopyCase& c = GetParam();
    char out[16];
    std::memset(out, 'x', sizeof out);
    const size_t n = cyc_copy_text(out, c.size, c.text, c.whole_chars);
    EXPECT_STREQ(out, c.kept);
    EXPECT_EQ(n, std::strlen(c.kept));
    // Nothing past the buffer handed over is written.
    for (size_t i = c.size; i < sizeof out; ++i) EXPECT_EQ(out[i], 'x') << i;
}

INSTANTIATE_TEST_SUITE_P(Core, BoundedCopy, ::testing::ValuesIn(kCopies),
                         [](const ::testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

TEST(BoundedCopyEdges, NullOrEmptyBufferIsLeftAlone) {
    EXPECT_EQ(cyc_copy_text(nullptr, 8, "abc"), 0u);
    char out[2] = {'x', 'x'};
    EXPECT_EQ(cyc_copy_text(out, 0, "abc"), 0u);
    EXPECT_EQ(out[0], 'x');
}

TEST(BoundedCopyEdges, ArrayFormTakesTheArraysSize) {
    char out[4];
    EXPECT_EQ(cyc_copy_text(out, "abcdef"), 3u);
    EXPECT_STREQ(out, "abc");
}

// A field that does not end inside its bytes: only the span is read.
TEST(BoundedCopyEdges, SpanReadsNoFurtherThanItsLength) {
    const char field[4] = {'a', 'b', 'c', 'd'};  // no terminator
    char out[8];
    EXPECT_EQ(cyc_copy_span(out, sizeof out, field, strnlen(field, sizeof field)), 4u);
    EXPECT_STREQ(out, "abcd");
    EXPECT_EQ(cyc_copy_span(out, 3, field, sizeof field), 2u);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(cyc_copy_span(out, sizeof out, nullptr, 5), 0u);
    EXPECT_STREQ(out, "");
}

// Copying a text onto a later part of itself (moving it down in place).
TEST(BoundedCopyEdges, OverlappingTextMovesWhole) {
    char buf[16] = "xxabcdef";
    EXPECT_EQ(cyc_copy_text(buf, sizeof buf, buf + 2), 6u);
    EXPECT_STREQ(buf, "abcdef");
}

TEST(Clamp, HoldsToTheRangeAndLowWinsAnEmptyOne) {
    struct Case {
        long v, lo, hi, want;
    };
    const Case cases[] = {
        {5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10}, {0, 0, 0, 0}, {7, 9, 3, 9}, {1, 9, 3, 9},
    };
    for (const Case& c : cases) EXPECT_EQ(cyc_clamp(c.v, c.lo, c.hi), c.want) << c.v << " in " << c.lo << ".." << c.hi;
    // The comparison runs in the type asked for.
    EXPECT_EQ(cyc_clamp<long long>(5000000000LL, 0, 0xFFFFFFFF), 0xFFFFFFFFLL);
    EXPECT_EQ(cyc_clamp<int>(-200, -128, 127), -128);
    static_assert(cyc_clamp(3, 1, 2) == 2);
}

}  // namespace
