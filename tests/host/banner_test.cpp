// Numbered screenshot names (and their refusal when they would not fit) and the
// banner: box, rules, darkening, glyph pixels, the wide-line and line-count cases.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "host/screenshot.h"
#include "tests/support/case_name.h"

namespace {

struct NameCase {
    const char* path;
    long frame;
    const char* name;
};

const NameCase kNames[] = {
    {"shot.png", 120, "shot_00120.png"},   {"out/run", 7, "out/run_00007.png"}, {"a.b/c", 1, "a.b/c_00001.png"},
    {"dir\\x.PNG", 3, "dir\\x_00003.PNG"}, {"s.png", 1234567, "s_1234567.png"}, {"v1.2.png", 0, "v1.2_00000.png"},
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.path << " frame " << c.frame << " -> " << c.name; }

class NumberedName : public testing::TestWithParam<NameCase> {};

TEST_P(NumberedName, StemFrameAndExtension) {
    const NameCase& c = GetParam();
    char out[SCREENSHOT_NAME_CAP];
    ASSERT_TRUE(screenshot_numbered_name(c.path, c.frame, out, sizeof out));
    EXPECT_STREQ(out, c.name);
}

INSTANTIATE_TEST_SUITE_P(Paths, NumberedName, testing::ValuesIn(kNames), [](const testing::TestParamInfo<NameCase>& i) {
    return kt::case_name(i.param.path) + "_" + std::to_string(i.param.frame);
});

TEST(NumberedNameFit, ANameThatDoesNotFitIsRefusedNotCut) {
    char exact[15];  // "shot_00120.png" and its NUL
    EXPECT_TRUE(screenshot_numbered_name("shot.png", 120, exact, sizeof exact));
    EXPECT_STREQ(exact, "shot_00120.png");
    char one_short[14];
    EXPECT_FALSE(screenshot_numbered_name("shot.png", 120, one_short, sizeof one_short));
    EXPECT_STREQ(one_short, "");
    char tiny[10];
    EXPECT_FALSE(screenshot_numbered_name("shot.png", 120, tiny, sizeof tiny));
    EXPECT_STREQ(tiny, "");
    std::string longpath(1100, 'a');
    char out[SCREENSHOT_NAME_CAP];
    EXPECT_FALSE(screenshot_numbered_name(longpath.c_str(), 1, out, sizeof out));
}

constexpr int W = 256, H = 240;
constexpr u32 kGold = 0xFFFFD25Au, kGrey = 0xFFE6E6E6u;
constexpr u32 kBack = 0xFF808080u;

u32 darkened(u32 p) {
    u32 r = ((p >> 16 & 0xFF) * 27 + 24 * 228) / 255, g = ((p >> 8 & 0xFF) * 27 + 24 * 228) / 255,
        b = ((p & 0xFF) * 27 + 32 * 228) / 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

TEST(Banner, ThirteenCharacterTitle) {
    std::vector<u32> px(W * H, kBack);
    banner_draw(px.data(), W, H, "DISK 1 SIDE A", "");
    auto at = [&](int x, int y) { return px[y * W + x]; };
    // Box from x = 98 (59 pixels), rows 6 to 18 with gold rules on 6 and 18.
    EXPECT_EQ(at(97, 12), kBack);
    EXPECT_EQ(at(98, 12), darkened(kBack));
    EXPECT_EQ(at(156, 12), darkened(kBack));
    EXPECT_EQ(at(157, 12), kBack);
    EXPECT_EQ(at(98, 6), kGold);
    EXPECT_EQ(at(156, 18), kGold);
    EXPECT_EQ(at(120, 5), kBack);
    EXPECT_EQ(at(120, 19), kBack);
    // 'D' (65556) at x = 102: top row 110, so 102 and 103 set, 104 not.
    EXPECT_EQ(at(102, 10), kGold);
    EXPECT_EQ(at(103, 10), kGold);
    EXPECT_EQ(at(104, 10), darkened(kBack));
    // Second row of 'D' is 101: left and right set.
    EXPECT_EQ(at(102, 11), kGold);
    EXPECT_EQ(at(103, 11), darkened(kBack));
    EXPECT_EQ(at(104, 11), kGold);
    // The space after "DISK" draws nothing.
    for (int y = 10; y <= 14; ++y)
        for (int x = 118; x < 121; ++x) EXPECT_EQ(at(x, y), darkened(kBack)) << x << "," << y;
}

TEST(Banner, TextLinesAreGreyAndLimitedToEight) {
    std::vector<u32> px(W * H, kBack);
    banner_draw(px.data(), W, H, "T", "1\n1\n1\n1\n1\n1\n1\n1\n1\n");
    // Eight lines in all: the box ends on row 8 * 8 + 10 = 74.
    EXPECT_EQ(px[74 * W + 126], kGold);
    EXPECT_EQ(px[75 * W + 126], kBack);
    // Line 1 ('1', 26227) at rows 18..22: top row 010 sets the middle column.
    int x0 = (W - 11) / 2 + 4;
    EXPECT_EQ(px[18 * W + x0 + 1], kGrey);
    EXPECT_EQ(px[10 * W + x0 + 1], kGold);  // 'T' (72222) top row 111
}

TEST(Banner, AWideLineSpansThePicture) {
    std::vector<u32> px(W * H, kBack);
    std::string line(70, '8');
    banner_draw(px.data(), W, H, "", line.c_str());
    EXPECT_EQ(px[6 * W + 1], kBack);
    EXPECT_EQ(px[6 * W + 2], kGold);
    EXPECT_EQ(px[6 * W + 253], kGold);
    EXPECT_EQ(px[6 * W + 255], kBack);
    EXPECT_EQ(px[10 * W + 6], kGrey);  // '8' starts at x = 6
}

TEST(Banner, NothingWithoutTitleOrText) {
    std::vector<u32> px(W * H, kBack);
    banner_draw(px.data(), W, H, "", "");
    banner_draw(px.data(), W, H, nullptr, nullptr);
    for (u32 p : px) ASSERT_EQ(p, kBack);
}

TEST(BannerFont, GlyphsAndTextAtScale) {
    const u8* zero = banner_glyph('0');
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero[0], 7);
    EXPECT_EQ(zero[1], 5);
    EXPECT_EQ(banner_glyph('a'), banner_glyph('A'));
    EXPECT_EQ(banner_glyph(' '), nullptr);
    EXPECT_EQ(banner_glyph('~'), nullptr);
    std::vector<u32> px(16 * 16, 0);
    int x = banner_draw_text(px.data(), 16, 16, 0, 0, 2, 0x00123456u, "1 ");
    EXPECT_EQ(x, 16);
    EXPECT_EQ(px[0 * 16 + 2], 0xFF123456u);  // '1' top row 010 at scale 2: columns 2..3
    EXPECT_EQ(px[1 * 16 + 3], 0xFF123456u);
    EXPECT_EQ(px[0 * 16 + 0], 0u);
}

}  // namespace
