// Emoji clusters and runs as one table of texts, the UTF-8 decoding under
// them, and the flag sheet: synthetic sheets written as PNGs, the cell table,
// and flags scaled with the alpha-weighted box filter, checked by pixel.
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/digest.h"
#include "launcher/core/emoji.h"
#include "tests/support/scratch_dir.h"

namespace {

std::string utf8(std::initializer_list<uint32_t> code_points) {
    std::string s;
    for (uint32_t cp : code_points) {
        if (cp < 0x80) {
            s += char(cp);
        } else if (cp < 0x800) {
            s += char(0xC0 | (cp >> 6));
            s += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += char(0xE0 | (cp >> 12));
            s += char(0x80 | ((cp >> 6) & 0x3F));
            s += char(0x80 | (cp & 0x3F));
        } else {
            s += char(0xF0 | (cp >> 18));
            s += char(0x80 | ((cp >> 12) & 0x3F));
            s += char(0x80 | ((cp >> 6) & 0x3F));
            s += char(0x80 | (cp & 0x3F));
        }
    }
    return s;
}

uint32_t tag(char c) { return 0xE0000 + uint32_t(c); }

}  // namespace

TEST(EmojiRuns, ClustersAndRuns) {
    struct Row {
        const char* name;
        std::string text;
        size_t cluster;  // at the start
        bool run;
        size_t run_start, run_length;  // from offset 0
    };
    const Row rows[] = {
        {"letter", "A", 0, false, 0, 0},
        {"heart alone", utf8({0x2764}), 0, false, 0, 0},
        {"heart as emoji", utf8({0x2764, 0xFE0F}), 6, true, 0, 6},
        {"watch", utf8({0x231A}), 3, true, 0, 3},
        {"keycap", utf8({'1', 0x20E3}), 4, true, 0, 4},
        {"keycap with selector", utf8({'1', 0xFE0F, 0x20E3}), 7, true, 0, 7},
        {"digit", "1", 0, false, 0, 0},
        {"digit and selector", utf8({'1', 0xFE0F}), 0, false, 0, 0},
        {"thumb with skin tone", utf8({0x1F44D, 0x1F3FD}), 8, true, 0, 8},
        {"skin tone takes none", utf8({0x1F3FB, 0x1F3FB}), 4, true, 0, 4},
        {"finger without selector", utf8({0x261D, 0x1F3FB}), 0, true, 3, 4},
        {"finger with selector and tone", utf8({0x261D, 0xFE0F, 0x1F3FB}), 10, true, 0, 10},
        {"flag pair", utf8({0x1F1EF, 0x1F1F5}), 8, true, 0, 8},
        {"lone indicator", utf8({0x1F1EF, 'A'}), 4, true, 0, 4},
        {"tag sequence", utf8({0x1F3F4, tag('g'), tag('b'), tag('e'), tag('n'), tag('g'), 0xE007F}), 28, true, 0, 28},
        {"tags without cancel", utf8({0x1F3F4, tag('g'), tag('b')}), 4, true, 0, 4},
        {"joined", utf8({0x1F468, 0x200D, 0x1F469}), 4, true, 0, 11},
        {"joiner before a letter", utf8({0x1F468, 0x200D, 'A'}), 4, true, 0, 4},
        {"joiner at the end", utf8({0x1F468, 0x200D}), 4, true, 0, 4},
        {"after text", "ab" + utf8({0x1F44D}) + "c", 0, true, 2, 4},
        {"after a malformed byte", "\x80" + utf8({0x231A}), 0, true, 1, 3},
        {"truncated lead", "\xF0\x9F", 0, false, 0, 0},
        {"replacement character", utf8({0xFFFD}), 0, false, 0, 0},
        {"plain text", "plain", 0, false, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(emoji_cluster_length(row.text.data(), row.text.size()), row.cluster);
        size_t start = 99, length = 99;
        EXPECT_EQ(emoji_find_run(row.text.data(), row.text.size(), 0, &start, &length), row.run);
        if (row.run) {
            EXPECT_EQ(start, row.run_start);
            EXPECT_EQ(length, row.run_length);
        }
    }
    // A later start finds the next run.
    std::string two = utf8({0x231A, 'x', 0x231B});
    size_t start = 0, length = 0;
    ASSERT_TRUE(emoji_find_run(two.data(), two.size(), 1, &start, &length));
    EXPECT_EQ(start, 4u);
    EXPECT_EQ(length, 3u);
    EXPECT_FALSE(emoji_find_run(two.data(), two.size(), 7, &start, &length));
}

TEST(EmojiRuns, Utf8Decoding) {
    struct Row {
        std::string bytes;
        uint32_t cp;
        size_t length;
    };
    const Row rows[] = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x8C\x9A", 0x231A, 3},
        {"\xF0\x9F\x91\x8D", 0x1F44D, 4},
        {"\xC3", 0xFFFD, 1},          // lead byte without its continuation
        {"\xE2\x41\x41", 0xFFFD, 1},  // continuation missing
        {"\x9A", 0xFFFD, 1},          // stray continuation
        {"\xF8\x80\x80\x80", 0xFFFD, 1},
        {"\xC0\x80", 0, 2},  // overlong forms are not rejected
    };
    for (const Row& row : rows) {
        uint32_t cp = 0;
        EXPECT_EQ(emoji_utf8_decode(row.bytes.data(), row.bytes.size(), &cp), row.length);
        EXPECT_EQ(cp, row.cp);
    }
    EXPECT_STREQ(emoji_backend_name(), "none");
    EXPECT_FALSE(emoji_backend_available());
}

namespace {

struct Pixel {
    uint8_t r, g, b, a;
};

// A sheet of w x h transparent pixels whose cells can be painted.
struct Sheet {
    int w, h;
    std::vector<uint8_t> px;
    Sheet(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * size_t(h_) * 4, 0) {}
    void set(int x, int y, Pixel p) {
        uint8_t* q = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
        q[0] = p.r;
        q[1] = p.g;
        q[2] = p.b;
        q[3] = p.a;
    }
    // Cell of the letters a, b (row a, column b), pixel (x, y) inside it.
    void set_cell(char a, char b, int x, int y, Pixel p) {
        int cw = w / 26, ch = h / 26;
        set((b - 'A') * cw + x, (a - 'A') * ch + y, p);
    }
    std::string save(const std::filesystem::path& file) const {
        EXPECT_NE(stbi_write_png(file.c_str(), w, h, 4, px.data(), w * 4), 0);
        return file.string();
    }
};

class FlagSheet : public ::testing::Test {
protected:
    kt::ScratchDir scratch;
    std::filesystem::path dir = scratch.path();
    void SetUp() override { ASSERT_FALSE(dir.empty()); }
};

// A blank grey PNG of side x side pixels, written by hand so that a huge one
// stays small and quick to make: its pixel data (every row filter 0, every
// pixel 0) as one fixed-Huffman deflate block of a zero and copies of it.
void blank_png(const std::filesystem::path& file, uint32_t side) {
    std::vector<uint8_t> bits;
    uint32_t acc = 0, nacc = 0;
    auto put = [&](uint32_t value, uint32_t count) {  // LSB first
        for (uint32_t i = 0; i < count; ++i) {
            acc |= ((value >> i) & 1u) << nacc;
            if (++nacc == 8) {
                bits.push_back(uint8_t(acc));
                acc = nacc = 0;
            }
        }
    };
    auto code = [&](uint32_t value, uint32_t count) {  // Huffman codes go MSB first
        for (uint32_t i = count; i-- > 0;) put((value >> i) & 1u, 1);
    };
    const uint64_t raw = uint64_t(side) * (side + 1);
    put(1, 1);      // final block
    put(1, 2);      // fixed Huffman codes
    code(0x30, 8);  // literal 0
    uint64_t left = raw - 1;
    for (; left >= 258; left -= 258) {
        code(0xC5, 8);  // length 258
        code(0, 5);     // distance 1
    }
    for (; left; --left) code(0x30, 8);
    code(0, 7);  // end of block
    if (nacc) bits.push_back(uint8_t(acc));
    std::vector<uint8_t> zlib = {0x78, 0x01};
    zlib.insert(zlib.end(), bits.begin(), bits.end());
    uint32_t adler = (uint32_t(raw % 65521) << 16) | 1u;
    for (int i = 3; i >= 0; --i) zlib.push_back(uint8_t(adler >> (8 * i)));

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        for (int i = 3; i >= 0; --i) png.push_back(uint8_t(data.size() >> (8 * i)));
        png.insert(png.end(), body.begin(), body.end());
        uint32_t crc = digest_crc32(body.data(), body.size());
        for (int i = 3; i >= 0; --i) png.push_back(uint8_t(crc >> (8 * i)));
    };
    std::vector<uint8_t> ihdr;
    for (int k = 0; k < 2; ++k)
        for (int i = 3; i >= 0; --i) ihdr.push_back(uint8_t(side >> (8 * i)));
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});  // 8-bit grey, no interlace
    chunk("IHDR", ihdr);
    chunk("IDAT", zlib);
    chunk("IEND", {});
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

// The flag of two regional-indicator letters as UTF-8.
std::string flag_text(char a, char b) { return utf8({0x1F1E6u + uint32_t(a - 'A'), 0x1F1E6u + uint32_t(b - 'A')}); }

// The pattern of the JP cell: every colour a function of the position, some
// pixels half transparent, one column fully transparent yet coloured.
Pixel pattern(int x, int y) {
    if (x == 7) return {250, 250, 250, 0};
    return {uint8_t(x * 12), uint8_t(y * 17), uint8_t(200 - x - y), uint8_t((x + y) % 3 ? 255 : 128)};
}

}  // namespace

TEST_F(FlagSheet, FlagsScaleFromTheirCell) {
    EXPECT_FALSE(flag_sheet_load(nullptr));
    EXPECT_FALSE(flag_sheet_load(""));
    EXPECT_FALSE(flag_sheet_load((dir / "missing.png").c_str()));

    Sheet sheet(520, 390);  // cells of 20 x 15
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x) sheet.set_cell('J', 'P', x, y, pattern(x, y));
    sheet.set_cell('A', 'A', 3, 3, {255, 255, 255, 0});  // colour without alpha: still no flag
    ASSERT_TRUE(flag_sheet_load(sheet.save(dir / "flags.png").c_str()));
    EXPECT_TRUE(flag_sheet_loaded());
    EXPECT_TRUE(flag_sheet_has_cell('J', 'P'));
    EXPECT_TRUE(flag_sheet_has_cell('j', 'p'));
    EXPECT_FALSE(flag_sheet_has_cell('P', 'J'));
    EXPECT_FALSE(flag_sheet_has_cell('A', 'A'));
    EXPECT_FALSE(flag_sheet_has_cell('1', 'P'));

    std::string jp = flag_text('J', 'P');
    EmojiBitmap bmp{};
    ASSERT_TRUE(emoji_render_run(jp.data(), jp.size(), 30, &bmp));
    ASSERT_EQ(bmp.width, 40);
    ASSERT_EQ(bmp.height, 30);
    // Twice the cell's size: each output pixel reads one source pixel, so the
    // weighted average is that pixel, and a pixel without alpha gives nothing.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            Pixel s = pattern(x / 2, y / 2);
            Pixel want = s.a ? s : Pixel{0, 0, 0, 0};
            const uint8_t* got = bmp.rgba + (size_t(y) * 40 + size_t(x)) * 4;
            ASSERT_EQ(got[0], want.r) << x << "," << y;
            ASSERT_EQ(got[1], want.g) << x << "," << y;
            ASSERT_EQ(got[2], want.b) << x << "," << y;
            ASSERT_EQ(got[3], want.a) << x << "," << y;
        }
    emoji_bitmap_free(&bmp);
    EXPECT_EQ(bmp.rgba, nullptr);
    EXPECT_EQ(bmp.width, 0);

    // A transparent cell and anything but one flag are not rendered.
    std::string aa = flag_text('A', 'A');
    bmp = EmojiBitmap{7, 7, nullptr};
    EXPECT_FALSE(emoji_render_run(aa.data(), aa.size(), 30, &bmp));
    EXPECT_EQ(bmp.width, 0);
    std::string watch = utf8({0x231A});
    EXPECT_FALSE(emoji_render_run(watch.data(), watch.size(), 30, &bmp));
    std::string two = jp + jp;
    EXPECT_FALSE(emoji_render_run(two.data(), two.size(), 30, &bmp));
    bmp = EmojiBitmap{7, 7, nullptr};
    EXPECT_FALSE(emoji_render_run(jp.data(), jp.size(), 0, &bmp));
    EXPECT_EQ(bmp.width, 7) << "a refused call leaves the output alone";

    // A sheet whose width is no multiple of 26 is refused; the loaded one stays.
    EXPECT_FALSE(flag_sheet_load(Sheet(500, 390).save(dir / "bad.png").c_str()));
    EXPECT_TRUE(flag_sheet_has_cell('J', 'P'));
    EXPECT_FALSE(flag_sheet_load(Sheet(26, 25).save(dir / "short.png").c_str()));
    EXPECT_TRUE(flag_sheet_loaded());
}

TEST_F(FlagSheet, SmallerFlagsAverageByAlpha) {
    Sheet sheet(52, 52);  // cells of 2 x 2
    sheet.set_cell('D', 'E', 0, 0, {255, 0, 0, 255});
    sheet.set_cell('D', 'E', 1, 0, {0, 0, 255, 51});
    sheet.set_cell('D', 'E', 0, 1, {0, 255, 0, 0});  // its green must not show
    sheet.set_cell('D', 'E', 1, 1, {10, 20, 30, 153});
    ASSERT_TRUE(flag_sheet_load(sheet.save(dir / "small.png").c_str()));
    EmojiBitmap bmp{};
    ASSERT_TRUE(flag_render('d', 'e', 1, &bmp));
    ASSERT_EQ(bmp.width, 1);
    ASSERT_EQ(bmp.height, 1);
    // Weights 1, 0.2, 0 and 0.6 (sum 1.8): red 261 / 1.8 = 145, green 12 / 1.8
    // = 6.67, blue 69 / 1.8 = 38.3, alpha 1.8 / 4 x 255 = 114.75.
    EXPECT_EQ(bmp.rgba[0], 145);
    EXPECT_EQ(bmp.rgba[1], 7);
    EXPECT_EQ(bmp.rgba[2], 38);
    EXPECT_EQ(bmp.rgba[3], 115);
    emoji_bitmap_free(&bmp);

    char a = 0, b = 0;
    std::string de = flag_text('D', 'E');
    ASSERT_TRUE(flag_pair_parse(de.data(), de.size(), &a, &b));
    EXPECT_EQ(a, 'D');
    EXPECT_EQ(b, 'E');
    EXPECT_FALSE(flag_pair_parse(de.data(), 4, &a, &b));
    std::string bad = de;
    bad[2] = char(0x86);
    EXPECT_FALSE(flag_pair_parse(bad.data(), bad.size(), &a, &b));
    EXPECT_FALSE(flag_render('D', 'E', 1, nullptr));
    EXPECT_FALSE(flag_render('D', '!', 1, &bmp));
}

TEST_F(FlagSheet, HugeSheetsAreRefusedFromTheirHeader) {
    blank_png(dir / "blank.png", 52);  // the same construction, small: it loads
    ASSERT_TRUE(flag_sheet_load((dir / "blank.png").c_str()));
    EXPECT_TRUE(flag_sheet_has_cell('A', 'A')) << "grey without alpha is opaque";

    Sheet sheet(26, 26);
    sheet.set_cell('N', 'L', 0, 0, {255, 128, 0, 255});
    ASSERT_TRUE(flag_sheet_load(sheet.save(dir / "tiny.png").c_str()));
    // 4108 is 158 cells of 26: only the size (over 16,777,216 pixels) refuses it.
    blank_png(dir / "huge.png", 4108);
    EXPECT_LT(std::filesystem::file_size(dir / "huge.png"), 200000u);
    EXPECT_FALSE(flag_sheet_load((dir / "huge.png").c_str()));
    EXPECT_TRUE(flag_sheet_has_cell('N', 'L'));
    EXPECT_FALSE(flag_sheet_has_cell('A', 'A'));
}
