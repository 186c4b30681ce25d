// Rendering as the picture shows it: sprite-0 hit by position, clipping and
// pixel values, sprite overflow, the backdrop while rendering is off, scrolling
// and the greyscale and emphasis bits of the frame buffer.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <ostream>
#include <string>

#include "core/hw.h"
#include "core/ppu.h"
#include "tests/core/ppu_rig.h"

namespace {

using ppurig::fill_vram;
using ppurig::idle_cycles;
using ppurig::wr;
using ppurig::write_vram;

// Tiles 1-3: every pixel of value 1, 2 and 3; tile 4: only the leftmost column
// (value 3); tile 0 stays transparent.
void load_tiles() {
    fill_vram(0x0000, 0x00, 16);
    write_vram(0x0010, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0});
    write_vram(0x0020, {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    fill_vram(0x0030, 0xFF, 16);
    fill_vram(0x0040, 0x80, 16);
    std::vector<u8> pal(32);
    // Entry i holds i + 1; $3F10/$14/$18/$1C write through to 0/4/8/12.
    for (int i = 0; i < 32; ++i) pal[i] = static_cast<u8>(((i & 0x13) == 0x10 ? i & 0x0F : i) + 1);
    write_vram(0x3F00, pal);
}

struct Sprite {
    u8 y, tile, attr, x;
};

// Sprite 0..n-1 as given, the rest below the picture.
void load_oam(const std::vector<Sprite>& sprites) {
    wr(0x2003, 0);
    for (int i = 0; i < 64; ++i) {
        Sprite s = i < static_cast<int>(sprites.size()) ? sprites[i] : Sprite{0xF0, 0, 0, 0};
        wr(0x2004, s.y);
        wr(0x2004, s.tile);
        wr(0x2004, s.attr);
        wr(0x2004, s.x);
    }
}

// Background of one tile everywhere, then rendering with `mask` for one frame.
void render(u8 bg_tile, const std::vector<Sprite>& sprites, u8 mask, u8 ctrl = 0) {
    ppurig::power();
    ppurig::seek(245, 0);
    load_tiles();
    fill_vram(0x2000, bg_tile, 960);
    fill_vram(0x23C0, 0x00, 64);
    load_oam(sprites);
    wr(0x2000, ctrl);
    ppurig::set_addr(0x2000);
    wr(0x2005, 0);
    wr(0x2005, 0);
    wr(0x2001, mask);
    ppurig::finish_frame();  // the frame in which rendering was switched on
    ppurig::finish_frame();
}

struct HitCase {
    const char* name;
    u8 bg_tile;
    Sprite s0;
    u8 mask;
    bool hit;
};

void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class PpuSpriteZeroHit : public ::testing::TestWithParam<HitCase> {};

TEST_P(PpuSpriteZeroHit, FlagFollowsOverlap) {
    const HitCase& c = GetParam();
    render(c.bg_tile, {c.s0}, c.mask);
    EXPECT_EQ(cyc_ppu.s0hit, c.hit ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PpuSpriteZeroHit,
                         ::testing::Values(HitCase{"solid_on_solid", 3, {50, 3, 0, 100}, 0x1E, true},
                                           HitCase{"behind_background_still_hits", 3, {50, 3, 0x20, 100}, 0x1E, true},
                                           HitCase{"low_plane_on_high_plane", 2, {50, 1, 0, 100}, 0x1E, true},
                                           HitCase{"high_plane_on_low_plane", 1, {50, 2, 0, 100}, 0x1E, true},
                                           HitCase{"transparent_background", 0, {50, 3, 0, 100}, 0x1E, false},
                                           HitCase{"transparent_sprite", 3, {50, 0, 0, 100}, 0x1E, false},
                                           HitCase{"background_off", 3, {50, 3, 0, 100}, 0x16, false},
                                           HitCase{"sprites_off", 3, {50, 3, 0, 100}, 0x0E, false},
                                           HitCase{"only_x255", 4, {50, 4, 0, 255}, 0x1E, false},
                                           HitCase{"x254_column", 3, {50, 4, 0, 254}, 0x1E, true},
                                           HitCase{"left_column_clipped", 3, {50, 4, 0, 0}, 0x18, false},
                                           HitCase{"left_column_shown", 3, {50, 4, 0, 0}, 0x1E, true},
                                           HitCase{"left_bg_clipped_only", 3, {50, 4, 0, 0}, 0x1C, false},
                                           HitCase{"column_eight_with_clip", 3, {50, 4, 0, 8}, 0x18, true},
                                           HitCase{"flipped_column_at_x247", 3, {50, 4, 0x40, 248}, 0x1E, false},
                                           HitCase{"bottom_line", 3, {238, 3, 0, 100}, 0x1E, true},
                                           HitCase{"below_picture", 3, {239, 3, 0, 100}, 0x1E, false}),
                         [](const ::testing::TestParamInfo<HitCase>& i) { return std::string(i.param.name); });

TEST(PpuSpriteZeroHitTall, LowerTileOfTallSpriteHits) {
    // 8x16: tile 0 (transparent) above tile 1 (solid); only the lower half can hit.
    render(3, {{50, 0, 0, 100}}, 0x1E, 0x20);
    EXPECT_EQ(cyc_ppu.s0hit, 1);
    render(3, {{50, 0, 0x80, 100}}, 0x1E, 0x20);  // flipped: the solid tile is on top
    EXPECT_EQ(cyc_ppu.s0hit, 1);
    render(3, {{50, 2, 0, 100}}, 0x1E, 0x20);  // tiles 2 and 3 are both solid
    EXPECT_EQ(cyc_ppu.s0hit, 1);
}

TEST(PpuSpriteZeroHitTall, UpperTransparentTileAloneMisses) {
    // Pair 4/5: tile 4 has one column, tile 5 is transparent; at x = 255 the
    // one column falls on the last pixel, which never hits.
    render(3, {{50, 4, 0, 255}}, 0x1E, 0x20);
    EXPECT_EQ(cyc_ppu.s0hit, 0);
}

struct OverflowCase {
    int on_line;  // sprites sharing a line
    bool overflow;
};

std::string case_name(const OverflowCase& c) { return "Sprites" + std::to_string(c.on_line); }
void PrintTo(const OverflowCase& c, std::ostream* os) {
    *os << c.on_line << " on a line, overflow " << (c.overflow ? "set" : "clear");
}

class PpuSpriteOverflow : public ::testing::TestWithParam<OverflowCase> {};

TEST_P(PpuSpriteOverflow, NinthSpriteSetsTheFlag) {
    std::vector<Sprite> s;
    for (int i = 0; i < GetParam().on_line; ++i) s.push_back({100, 3, 0, static_cast<u8>(i * 10)});
    render(0, s, 0x18);
    EXPECT_EQ(cyc_ppu.overflow, GetParam().overflow ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, PpuSpriteOverflow,
                         ::testing::Values(OverflowCase{1, false}, OverflowCase{8, false}, OverflowCase{9, true},
                                           OverflowCase{20, true}),
                         [](const ::testing::TestParamInfo<OverflowCase>& i) { return case_name(i.param); });

TEST(PpuRender, SpritesShowOverBackgroundUnlessBehind) {
    render(1, {{20, 3, 0x01, 40}, {20, 3, 0x20, 80}}, 0x1E);
    const u16* f = cyc_frame_buffer();
    // Sprites show from the line below their Y.
    EXPECT_EQ(f[25 * 256 + 44], 0x10 + 4 + 3 + 1);  // sprite palette 1, pixel 3
    EXPECT_EQ(f[25 * 256 + 84], 1 + 1);             // background pixel 1 wins
    EXPECT_EQ(f[25 * 256 + 120], 1 + 1);
    EXPECT_EQ(f[20 * 256 + 44], 1 + 1);
    EXPECT_EQ(cyc_get_pixel_plane()[25 * 256 + 84], 1);
}

TEST(PpuRender, FineScrollMovesTheColumn) {
    ppurig::power();
    ppurig::seek(245, 0);
    load_tiles();
    fill_vram(0x2000, 0, 960);
    fill_vram(0x2002, 4, 1);  // one column at x = 16
    ppurig::set_addr(0x2000);
    wr(0x2005, 3);
    wr(0x2005, 0);
    wr(0x2001, 0x0A);
    ppurig::finish_frame();
    ppurig::finish_frame();
    const u8* plane = cyc_get_pixel_plane();
    for (int x = 0; x < 256; ++x) EXPECT_EQ(plane[5 * 256 + x], x == 13 ? 1 : 0) << x;
}

struct BackdropCase {
    u16 v;
    u8 entry;
};

std::string case_name(const BackdropCase& c) {
    char name[16];
    std::snprintf(name, sizeof name, "Addr%04X", c.v);
    return name;
}
void PrintTo(const BackdropCase& c, std::ostream* os) { *os << case_name(c) << " entry " << int(c.entry); }

class PpuBackdrop : public ::testing::TestWithParam<BackdropCase> {};

TEST_P(PpuBackdrop, RenderingOffShowsTheEntryUnderV) {
    ppurig::power();
    ppurig::seek(245, 0);
    load_tiles();
    ppurig::set_addr(GetParam().v);
    ppurig::finish_frame();
    ppurig::finish_frame();
    const u16* f = cyc_frame_buffer();
    for (int y : {0, 120, 239})
        for (int x : {0, 128, 255}) EXPECT_EQ(f[y * 256 + x], GetParam().entry + 1) << x << "," << y;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Addresses, PpuBackdrop,
                         ::testing::Values(BackdropCase{0x2000, 0}, BackdropCase{0x3F05, 5},
                                           BackdropCase{0x3F14, 4}, BackdropCase{0x3F1B, 0x1B},
                                           BackdropCase{0x3FE2, 2}, BackdropCase{0x3EFF, 0}),
                         [](const ::testing::TestParamInfo<BackdropCase>& i) { return case_name(i.param); });
// clang-format on

TEST(PpuRender, GreyscaleAndEmphasisReachTheFrameBuffer) {
    render(3, {}, 0x0A | 0xA0);  // bg with left column, red and blue emphasis
    EXPECT_EQ(cyc_frame_buffer()[100 * 256 + 100], 4 | 5 << 6);
    ppurig::write_vram(0x3F03, {0x3D});  // in vertical blank
    ppurig::set_addr(0x2000);            // the scroll comes from t again
    wr(0x2001, 0x0B | 0x40);             // greyscale, green emphasis
    ppurig::finish_frame();
    ppurig::finish_frame();
    EXPECT_EQ(cyc_frame_buffer()[100 * 256 + 100], 0x30 | 2 << 6);
}

}  // namespace
