// Drive streams built from each image layout and profile, byte for byte; the
// block CRCs are written out as literals (computed once by hand from the block
// bytes) so a wrong polynomial, seed or byte order shows.
#include <gtest/gtest.h>

#include "cart/cart.h"
#include "disk/fds.h"
#include "tests/disk/disk_rig.h"

using namespace disk_rig;

namespace {

// CRC-16 of each one-file block after its gap-end mark, low byte first.
const u8 kCrc[4][2] = {{0xB7, 0x86}, {0xD5, 0x2E}, {0x80, 0x0A}, {0x59, 0xF7}};

enum Layout { FWNES, RAW, QD };

struct StreamCase {
    const char* name;
    Layout layout;
    i32 profile;
    i32 crc_mode;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

// The stream a one-file side should become.
Bytes expected_stream(const StreamCase& c) {
    const std::vector<Bytes> blocks = one_file_blocks();
    const u32 side_size = c.layout == QD ? 65536 : 65500;
    Bytes s(3537, 0);
    u32 consumed = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        s.push_back(0x80);
        s.insert(s.end(), blocks[i].begin(), blocks[i].end());
        if (c.crc_mode == 1 && c.layout != QD) {
            s.push_back('M');
            s.push_back('b');
        } else {
            s.push_back(kCrc[i][0]);
            s.push_back(kCrc[i][1]);
        }
        s.insert(s.end(), 122, 0);
        consumed += static_cast<u32>(blocks[i].size()) + (c.layout == QD ? 2 : 0);
    }
    if (c.profile != 0) {
        s.push_back(0x80);
        s.insert(s.end(), side_size - consumed, 0);
    }
    if (s.size() < side_size) s.resize(side_size, 0);
    return s;
}

Bytes image_for(const StreamCase& c) {
    const std::vector<Bytes> blocks = one_file_blocks();
    switch (c.layout) {
    case FWNES: return fwnes_image({side_of(blocks, 65500, false)}, 1);
    case RAW: return side_of(blocks, 65500, false);
    default: return side_of(blocks, 65536, true);
    }
}

class StreamGolden : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamGolden, SideBecomesTheExpectedStream) {
    const StreamCase& c = GetParam();
    ASSERT_TRUE(load(image_for(c), options(c.profile, c.crc_mode)));
    EXPECT_EQ(fds_side_count(), 1u);
    EXPECT_EQ(fds_drive.is_qd, c.layout == QD ? 1 : 0);
    const Bytes got = side_stream(0);
    const Bytes want = expected_stream(c);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
    u32 n = 0;
    const u8* loaded = fds_side_loaded(0, &n);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(Bytes(loaded, loaded + n) == got);
}

INSTANTIATE_TEST_SUITE_P(Layouts, StreamGolden,
                         ::testing::Values(StreamCase{"fwnes_compat", FWNES, 0, 0},
                                           StreamCase{"fwnes_compat2", FWNES, 1, 0},
                                           StreamCase{"fwnes_hardware", FWNES, 2, 0},
                                           StreamCase{"raw_compat", RAW, 0, 0}, StreamCase{"raw_hardware", RAW, 2, 0},
                                           StreamCase{"raw_compat_crc", RAW, 0, 1}, StreamCase{"qd_compat", QD, 0, 0},
                                           StreamCase{"qd_hardware", QD, 2, 0},
                                           StreamCase{"qd_ignores_compat_crc", QD, 1, 1}),
                         [](const ::testing::TestParamInfo<StreamCase>& i) { return std::string(i.param.name); });

struct LayoutCase {
    const char* name;
    Bytes image;
    u8 qd_option;
    bool loads;
    u32 kind;
    u32 sides;
};

TEST(DiskLayout, DetectionAndSideCount) {
    const std::vector<Bytes> blocks = one_file_blocks();
    Bytes raw = side_of(blocks, 65500, false);
    Bytes qd = side_of(blocks, 65536, true);
    // A raw side whose bytes 56-57 happen to hold something other than the CRC.
    Bytes raw_with_code2 = raw;
    raw_with_code2[58] = 2;
    Bytes qd_bad_crc = qd;
    qd_bad_crc[56] ^= 1;
    Bytes two_raw = concat({raw, raw});
    two_raw.push_back(0x55);  // trailing byte: ignored
    const LayoutCase cases[] = {
        {"fwnes", fwnes_image({raw}, 1), 0, true, DISK_KIND_HEADERED, 1},
        {"fwnes_announces_more", fwnes_image({raw}, 3), 0, true, DISK_KIND_HEADERED, 3},
        {"fwnes_zero_sides", fwnes_image({raw}, 0), 0, false, 0, 0},
        {"fwnes_forced_qd", fwnes_image({raw, raw}, 2), 1, true, DISK_KIND_QD, 1},
        {"fwnes_forced_qd_too_short", fwnes_image({raw}, 1), 1, false, 0, 0},
        {"raw", raw, 0, true, DISK_KIND_RAW, 1},
        {"raw_byte58_is_2", raw_with_code2, 0, true, DISK_KIND_RAW, 1},
        {"raw_two_sides_trailing", two_raw, 0, true, DISK_KIND_RAW, 2},
        {"raw_short", Bytes(raw.begin(), raw.begin() + 65499), 0, false, 0, 0},
        {"qd_by_crc", qd, 0, true, DISK_KIND_QD, 1},
        {"qd_crc_wrong_is_raw", qd_bad_crc, 0, true, DISK_KIND_RAW, 1},
        {"unknown", Bytes(70000, 0x33), 0, false, 0, 0},
        {"unknown_forced_qd", Bytes(65536, 0x33), 1, true, DISK_KIND_QD, 1},
        {"empty_forced_qd", Bytes(), 1, false, 0, 0},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        DiskLoadOptions o = options(0);
        o.qd = c.qd_option;
        DiskImageProbe p{};
        const bool ok = fds_image_layout(c.image.data(), c.image.size(), &o, &p);
        ASSERT_EQ(ok, c.loads);
        if (!ok) continue;
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.side_count, c.sides);
        ASSERT_TRUE(load(c.image, o));
        EXPECT_EQ(fds_side_count(), c.sides);
    }
}

TEST(DiskStream, EdgeLayouts) {
    // Code 4 as the very first byte of a forced-QD file: the size lookback lies
    // before the buffer and reads as zero, so the block is one byte (plus its
    // two CRC bytes) long.
    {
        Bytes side(65536, 0);
        side[0] = 4;
        side[1] = 0x77;
        side[2] = 0x55;
        DiskLoadOptions o = options(0);
        o.qd = 1;
        ASSERT_TRUE(load(side, o));
        const Bytes s = side_stream(0);
        ASSERT_EQ(s.size(), 65536u);
        EXPECT_EQ(s[3537], 0x80);
        EXPECT_EQ(s[3538], 4);
        EXPECT_EQ(s[3539], 0x77);
        EXPECT_EQ(s[3540], 0x55);
        EXPECT_EQ(s[3541], 0);
    }
    // A file-data block whose header announces 65,500 bytes: with "compat" it
    // runs on into side 1's bytes; with the other profiles it is not taken and
    // the side is padded without a tail mark.
    {
        Bytes lead(65500, 0), next(65500, 0x11);
        const Bytes head = header_block(65500);
        std::copy(head.begin(), head.end(), lead.begin());
        lead[16] = 4;
        const Bytes img = fwnes_image({lead, next}, 2);
        const size_t code_at = 3537 + (1 + 16 + 2 + 122) + 1;
        ASSERT_TRUE(load(img, options(0)));
        Bytes s = side_stream(0);
        ASSERT_EQ(s.size(), code_at + 65501 + 2 + 122);
        EXPECT_EQ(s[code_at], 4);
        EXPECT_EQ(s[code_at + 65483], 0);     // the last byte of side 0
        EXPECT_EQ(s[code_at + 65484], 0x11);  // the first byte of side 1
        ASSERT_TRUE(load(img, options(1)));
        s = side_stream(0);
        ASSERT_EQ(s.size(), 65500u);
        EXPECT_EQ(s[code_at - 1], 0);
    }
    // A block that ends exactly at the end of its side: taken with "compat", not
    // with the other profiles.
    {
        Bytes side(65500, 0);
        const u32 size = 65500 - 16 - 1;
        const Bytes head = header_block(static_cast<u16>(size));
        std::copy(head.begin(), head.end(), side.begin());
        side[16] = 4;
        side[65499] = 0x99;
        const size_t code_at = 3537 + (1 + 16 + 2 + 122) + 1;
        const Bytes img = fwnes_image({side}, 1);
        ASSERT_TRUE(load(img, options(0)));
        Bytes s = side_stream(0);
        ASSERT_EQ(s.size(), code_at + size + 1 + 2 + 122);
        EXPECT_EQ(s[code_at + size], 0x99);
        ASSERT_TRUE(load(img, options(2)));
        s = side_stream(0);
        ASSERT_EQ(s.size(), 65500u);
        EXPECT_EQ(s[code_at - 1], 0);
    }
}

TEST(DiskStream, BuildIsRepeatableAndMeasured) {
    const Bytes img = fwnes_image({side_of(one_file_blocks(), 65500, false)}, 1);
    DiskLoadOptions o = options(2);
    DiskImageProbe p{};
    ASSERT_TRUE(fds_image_layout(img.data(), img.size(), &o, &p));
    const u32 n = fds_side_build(&p, 0, 1, 0, nullptr, 0);
    Bytes a(n), b(n);
    EXPECT_EQ(fds_side_build(&p, 0, 1, 0, a.data(), n), n);
    EXPECT_EQ(fds_side_build_ips(&p, 0, 1, 0, b.data(), n), n);
    EXPECT_TRUE(a == b);
    // A short buffer receives only what fits, and the length is still told.
    Bytes c(100, 0xEE);
    EXPECT_EQ(fds_side_build(&p, 0, 1, 0, c.data(), 50), n);
    EXPECT_EQ(c[50], 0xEE);
}

TEST(DiskStream, CraftedImageIsCappedAndRefusedKeepingTheOldMedia) {
    // Two-byte blocks back to back grow 125 bytes each in the stream: far past the cap.
    Bytes side(65500, 0);
    const Bytes info = info_block();
    std::copy(info.begin(), info.end(), side.begin());
    for (size_t i = info.size(); i + 1 < side.size(); i += 2) side[i] = 2;
    const Bytes good = fwnes_image({side_of(one_file_blocks(), 65500, false)}, 1);
    ASSERT_TRUE(load(good, options(0)));
    const Bytes before = side_stream(0);
    EXPECT_FALSE(fds_load_image(side.data(), side.size(), nullptr));
    EXPECT_EQ(fds_side_count(), 1u);
    EXPECT_TRUE(side_stream(0) == before);
    DiskImageProbe p{};
    DiskLoadOptions o = options(0);
    ASSERT_TRUE(fds_image_layout(side.data(), side.size(), &o, &p));
    EXPECT_GT(fds_side_build(&p, 0, 0, 0, nullptr, 0), FDS_STREAM_CAP);
}

TEST(DiskLoad, RefusalsKeepTheLoadedDisk) {
    const Bytes good = fwnes_image({side_of(one_file_blocks(), 65500, false)}, 1);
    ASSERT_TRUE(load(good, options(0)));
    const Bytes stream = side_stream(0);
    const u8* bios_before = cyc_cart.prg_rom;
    const Bytes bios(8192, 0xEA), short_bios(8191, 0xEA);
    const Bytes not_a_disk(70000, 0x33);
    struct Case {
        const char* name;
        const Bytes* bios;
        const Bytes* image;
    };
    const Case cases[] = {{"short_bios", &short_bios, &good}, {"not_a_disk", &bios, &not_a_disk}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(cart_load_disk(c.bios->data(), c.bios->size(), c.image->data(), c.image->size(), nullptr));
        EXPECT_EQ(cyc_cart.board, 20);
        EXPECT_EQ(cyc_cart.prg_rom, bios_before);
        EXPECT_TRUE(side_stream(0) == stream);
    }
    EXPECT_FALSE(cart_load_disk(nullptr, 8192, good.data(), good.size(), nullptr));
    // A good load maps the RAM and the BIOS.
    ASSERT_TRUE(cart_load_disk(bios.data(), bios.size(), good.data(), good.size(), nullptr));
    EXPECT_EQ(cyc_cart.prg_off[0], CART_SLOT_RAM | 0x2000);
    EXPECT_EQ(cyc_cart.prg_off[5], CART_SLOT_RAM | 0x7000);
    EXPECT_EQ(cyc_cart.prg_off[6], 0);
    EXPECT_EQ(cyc_cart.prg_off[7], 4096);
    EXPECT_EQ(cyc_cart.prg_rom[0], 0xEA);
}

TEST(DiskStream, MissingSidesReadAsZero) {
    const Bytes img = fwnes_image({side_of(one_file_blocks(), 65500, false)}, 2);
    ASSERT_TRUE(load(img, options(0)));
    const Bytes s1 = side_stream(1);
    EXPECT_EQ(s1.size(), 65500u);
    for (u8 b : s1) ASSERT_EQ(b, 0);
}

}  // namespace
