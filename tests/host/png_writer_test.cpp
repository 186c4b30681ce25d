// The PNG writer: files decode with a standard decoder to the same pixels, at
// the sizes around the 65,535-byte stored-block limit, and the byte layout of a
// one-pixel picture.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "host/writers.h"
#include "tests/host/host_rig.h"

namespace {

struct PngCase {
    int width, height;
    size_t raw_bytes;  // rows with their filter byte
    int blocks;        // stored deflate blocks expected
};

// 85 x 771 = 65,535 raw bytes (one block); 16 x 4,096 = 65,536 (two blocks).
const PngCase kCases[] = {
    {1, 1, 4, 1}, {28, 771, 65535, 1}, {5, 4096, 65536, 2}, {256, 240, 184560, 3}, {3, 7, 70, 1},
};

std::string case_name(const PngCase& c) { return std::to_string(c.width) + "x" + std::to_string(c.height); }
void PrintTo(const PngCase& c, std::ostream* os) {
    *os << case_name(c) << ", " << c.raw_bytes << " raw bytes in " << c.blocks << " blocks";
}

std::vector<u32> pattern(int w, int h) {
    std::vector<u32> px(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<u32>(i * 2654435761u) ^ 0xAB000000u;
    return px;
}

u32 be32(const std::vector<u8>& b, size_t at) {
    return static_cast<u32>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

class PngWriter : public testing::TestWithParam<PngCase> {};

TEST_P(PngWriter, DecodesToTheSamePixels) {
    const PngCase c = GetParam();
    host_rig::ScratchDir dir;
    std::string path = dir.file("p.png");
    std::vector<u32> px = pattern(c.width, c.height);
    ASSERT_TRUE(png_write_rgb(path.c_str(), px.data(), c.width, c.height));

    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
    ASSERT_NE(data, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(n, 3);
    size_t bad = 0;
    for (size_t i = 0; i < px.size(); ++i) {
        if (data[3 * i] != static_cast<u8>(px[i] >> 16) || data[3 * i + 1] != static_cast<u8>(px[i] >> 8) ||
            data[3 * i + 2] != static_cast<u8>(px[i]))
            ++bad;
    }
    stbi_image_free(data);
    EXPECT_EQ(bad, 0u);

    // IDAT holds the zlib header, the stored blocks and the Adler-32.
    std::vector<u8> file = host_rig::read_bytes(path);
    const size_t idat = 8 + 12 + 13;
    ASSERT_GT(file.size(), idat + 8);
    EXPECT_EQ(std::string(file.begin() + idat + 4, file.begin() + idat + 8), "IDAT");
    EXPECT_EQ(be32(file, idat), 2 + c.raw_bytes + 5 * c.blocks + 4);
    // Walk the blocks: only the last carries the final bit.
    size_t at = idat + 8 + 2;
    for (int b = 0; b < c.blocks; ++b) {
        u8 final_bit = file[at];
        u32 len = file[at + 1] | file[at + 2] << 8;
        u32 nlen = file[at + 3] | file[at + 4] << 8;
        EXPECT_EQ(final_bit, b + 1 == c.blocks ? 1 : 0) << "block " << b;
        EXPECT_EQ(len ^ 0xFFFFu, nlen);
        EXPECT_LE(len, 65535u);
        at += 5 + len;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PngWriter, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PngCase>& i) { return case_name(i.param); });

TEST(PngWriterBytes, OneWhitePixel) {
    host_rig::ScratchDir dir;
    std::string path = dir.file("w.png");
    u32 white = 0xFFFFFFFFu;
    ASSERT_TRUE(png_write_rgb(path.c_str(), &white, 1, 1));
    std::vector<u8> f = host_rig::read_bytes(path);
    const std::vector<u8> signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), f.begin()));
    const size_t idat = 33;
    // $78 $01, final block of 4 bytes, then Adler-32 of 00 FF FF FF.
    const std::vector<u8> z = {0x78, 0x01, 0x01, 0x04, 0x00, 0xFB, 0xFF, 0x00, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(be32(f, idat), z.size() + 4);
    EXPECT_TRUE(std::equal(z.begin(), z.end(), f.begin() + idat + 8));
    u32 s1 = 1, s2 = 0;
    for (u8 b : {0x00, 0xFF, 0xFF, 0xFF}) {
        s1 = (s1 + b) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    EXPECT_EQ(be32(f, idat + 8 + z.size()), s2 << 16 | s1);
    // IEND closes the file with its fixed CRC.
    EXPECT_EQ(std::string(f.end() - 8, f.end() - 4), "IEND");
    EXPECT_EQ(be32(f, f.size() - 4), 0xAE426082u);
}

TEST(PngWriterBytes, RefusesAFileItCannotCreate) {
    u32 px = 0;
    EXPECT_FALSE(png_write_rgb("/nonexistent-folder/x.png", &px, 1, 1));
    EXPECT_FALSE(png_write_rgb("x.png", &px, 0, 1));
}

}  // namespace
