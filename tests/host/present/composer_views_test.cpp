// The picture-processor views and the composer drawing helpers on a synthetic
// frame snapshot: scroll and tables from line copies, pattern reads through the
// slots, wrapping pattern RAM and the board with its own banking, nametable reads
// per mirroring, palette colours with emphasis, one tile, and the frame's sprites.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cart/cart.h"
#include "host/present/present.h"

namespace {

// A frame snapshot of our own: every palette entry holds its index and every
// colour its table index, so a drawn pixel names the entry and emphasis behind it.
struct Snapshot {
    u8 rows[240][6] = {};
    u8 oam[256] = {};
    u8 palette[32] = {};
    u8 nametables[4096] = {};
    u32 colours[512] = {};
    std::vector<u8> chr = std::vector<u8>(16384, 0);
};

Snapshot snap;
CartState cart;  // large; static storage
PpuViewSource source;
u16 last_map_address;
u32 translate_to = 0;

u32 test_translate(u16 address) { return translate_to + (address & 0x3FFu); }
u16 test_map(u16 address) {
    last_map_address = address;
    return 0x400;
}

void set_row(int line, u16 v, u8 fine, u8 control, u8 mask) {
    snap.rows[line][0] = static_cast<u8>(v);
    snap.rows[line][1] = static_cast<u8>(v >> 8);
    snap.rows[line][2] = fine;
    snap.rows[line][3] = control;
    snap.rows[line][4] = mask;
}

// Fills one 16-byte tile at address with a solid pixel value 0..3.
void solid_tile(u32 address, int value) {
    for (int r = 0; r < 8; ++r) {
        snap.chr[address + r] = (value & 1) ? 0xFF : 0;
        snap.chr[address + r + 8] = (value & 2) ? 0xFF : 0;
    }
}

constexpr u32 colour_of(int palette_index, int emphasis = 0) {
    return 0xFF000000u | static_cast<u32>(emphasis * 64 + palette_index);
}

class ComposerViews : public testing::Test {
protected:
    void SetUp() override {
        snap = Snapshot{};
        std::memset(&cart, 0, sizeof cart);
        for (int i = 0; i < 32; ++i) snap.palette[i] = static_cast<u8>(i);
        for (int i = 0; i < 512; ++i) snap.colours[i] = 0xFF000000u | static_cast<u32>(i);
        for (int line = 0; line < 240; ++line) set_row(line, 0, 0, 0, 0x1E);
        cart.chr = snap.chr.data();
        cart.chr_size = 8192;
        for (int k = 0; k < 8; ++k) cart.chr_off[k] = static_cast<u32>(k) * 1024;
        source = {&snap.rows[0][0], snap.oam, snap.palette, snap.nametables, snap.colours, &cart,
                  test_translate,   test_map, nullptr};
        ppu_view_set_source(&source);
    }
    void TearDown() override { ppu_view_set_source(nullptr); }
};

TEST_F(ComposerViews, ScrollAndTablesFromLineCopies) {
    struct Case {
        u16 v;
        u8 fine;
        u32 x, y;
    };
    // v: fine Y in bits 12-14, nametable Y bit 11, nametable X bit 10, coarse Y 5-9, coarse X 0-4.
    const Case cases[] = {
        {2, 3, 3, 0},                                   // the 16-pixel fetch-ahead taken off
        {0, 0, 496, 0},                                 // wraps back into the other nametable
        {0x0400 | 31, 7, 495, 0},                       // nametable X with coarse X 31
        {0x0800 | (29 << 5) | (7 << 12), 0, 496, 479},  // coarse Y 29, fine Y 7, nametable Y
        {(10 << 5) | (3 << 12) | 4, 1, 17, 83},
    };
    for (const Case& c : cases) {
        set_row(100, c.v, c.fine, 0, 0x1E);
        u8 fine = 99;
        EXPECT_EQ(ppu_line_scroll_x(100, &fine), c.x) << std::hex << c.v;
        EXPECT_EQ(fine, c.fine);
        EXPECT_EQ(ppu_line_scroll_y(100), c.y) << std::hex << c.v;
    }
    set_row(0, 2, 3, 0x10, 0x08);
    set_row(239, 0, 0, 0x28, 0xE0);
    EXPECT_EQ(ppu_line_scroll_x(-5, nullptr), 3u) << "lines clamp to 0..239";
    EXPECT_EQ(ppu_line_bg_table(-1), 0x1000);
    EXPECT_EQ(ppu_line_sprite_table(-1), 0);
    EXPECT_FALSE(ppu_line_tall_sprites(0));
    EXPECT_EQ(ppu_line_mask(0), 0x08);
    EXPECT_EQ(ppu_line_bg_table(400), 0);
    EXPECT_EQ(ppu_line_sprite_table(400), 0x1000);
    EXPECT_TRUE(ppu_line_tall_sprites(400));
    EXPECT_EQ(ppu_line_mask(400), 0xE0);
    EXPECT_EQ(ppu_sprite_memory(), snap.oam);
}

TEST_F(ComposerViews, PatternReads) {
    for (size_t i = 0; i < snap.chr.size(); ++i) snap.chr[i] = static_cast<u8>(i * 7 + (i >> 10));
    struct Case {
        u16 board;
        u8 ram;
        u32 size;
        u32 slot3;      // offset in slot 3
        u32 translate;  // board 5's answer for the page
        u16 address;
        int want;  // chr index, or -1 for 0
    };
    const Case cases[] = {
        {0, 0, 16384, 0x1400, 0, 0x0C05, 0x1405},  // slot 3 maps 5 KB in
        {0, 0, 16384, 0x1400, 0, 0x2C05, 0x1405},  // address taken to 13 bits
        {0, 0, 8192, 0x2400, 0, 0x0C05, -1},       // beyond the ROM reads 0
        {0, 1, 8192, 0x2400, 0, 0x0C05, 0x0405},   // pattern RAM wraps
        {5, 0, 16384, 0, 0x3000, 0x0C05, 0x3005},  // own banking
        {5, 0, 16384, 0, 0x4400, 0x0C05, -1},      // beyond the data
        {5, 1, 8192, 0, 0x2800, 0x0C05, 0x0805},   // own banking, RAM wraps
    };
    for (const Case& c : cases) {
        cart.board = c.board;
        cart.chr_is_ram = c.ram;
        cart.chr_size = c.size;
        cart.chr_off[3] = c.slot3;
        translate_to = c.translate;
        const u8 want = c.want < 0 ? 0 : snap.chr[static_cast<size_t>(c.want)];
        EXPECT_EQ(ppu_pattern_read(c.address), want) << "board " << c.board << " address " << std::hex << c.address;
    }
    cart.board = 0;
    cart.chr_off[3] = 0x0C00;
    for (u16 a : {0x0000, 0x0401, 0x0BFF, 0x1C00, 0x1FFF}) EXPECT_EQ(ppu_pattern_read(a), snap.chr[a]) << std::hex << a;
    cart.chr = nullptr;
    EXPECT_EQ(ppu_pattern_read(0x0010), 0) << "missing data reads 0";
}

TEST_F(ComposerViews, NametableReadsFollowTheMirroring) {
    for (int i = 0; i < 4096; ++i) snap.nametables[i] = static_cast<u8>((i >> 10) << 6 | (i & 0x3F));
    struct Case {
        u16 board;
        u8 four_screen;
        u8 mirroring;
        int pages[4];  // nametable memory page read for $2005, $2405, $2805, $2C05
    };
    const Case cases[] = {
        {0, 0, 0, {0, 0, 1, 1}}, {0, 0, 1, {0, 1, 0, 1}},  {0, 0, 2, {0, 0, 0, 0}},   {0, 0, 3, {1, 1, 1, 1}},
        {0, 1, 0, {0, 1, 2, 3}}, {19, 0, 1, {1, 1, 1, 1}}, {207, 1, 0, {1, 1, 1, 1}}, {4, 0, 1, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        cart.board = c.board;
        cart.header.four_screen = c.four_screen;
        cart.mirroring = c.mirroring;
        for (int n = 0; n < 4; ++n) {
            const u16 address = static_cast<u16>(0x2005 + n * 0x400);
            EXPECT_EQ(ppu_nametable_read(address), c.pages[n] << 6 | 5)
                << "board " << c.board << " mirroring " << int(c.mirroring) << " nametable " << n;
        }
    }
    cart.board = 118;
    last_map_address = 0;
    ppu_nametable_read(0x3C05);
    EXPECT_EQ(last_map_address, 0x2C05) << "the board maps a nametable address";
}

TEST_F(ComposerViews, PaletteAndColoursUseLine239Emphasis) {
    snap.palette[3] = 0xFF;
    EXPECT_EQ(ppu_palette_entry(3), 0x3F);
    EXPECT_EQ(ppu_palette_entry(35), 0x3F) << "index taken to 0..31";
    EXPECT_EQ(ppu_palette_colour(7), colour_of(7));
    set_row(239, 0, 0, 0, 0xA0 | 0x1E);  // emphasis 5
    EXPECT_EQ(ppu_palette_colour(7), colour_of(7, 5));
    EXPECT_EQ(ppu_colour(0x2A), colour_of(0x2A, 5));
    EXPECT_EQ(ppu_colour(0x6A), colour_of(0x2A, 5)) << "colour taken to 0..63";
}

TEST_F(ComposerViews, OneTile) {
    solid_tile(0x10, 1);
    snap.chr[0x20] = 0x80;  // tile 2: one pixel at its top left, value 1
    constexpr int W = 16, H = 10;
    u32 dst[W * H];
    u8 mark[W * H];
    auto clear = [&] {
        for (u32& p : dst) p = 0;
        std::memset(mark, 0, sizeof mark);
    };

    clear();
    composer_draw_tile(dst, W, H, -4, 0, 0x10, 2, 0, nullptr, mark);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool drawn = x < 4 && y < 8;
            ASSERT_EQ(dst[y * W + x], drawn ? colour_of(9) : 0u) << x << "," << y;
            ASSERT_EQ(mark[y * W + x], drawn ? 1 : 0);
        }

    struct Flip {
        u32 flags;
        int x, y;
    };
    for (const Flip& f : {Flip{0, 0, 0}, Flip{COMPOSER_FLIP_H, 7, 0}, Flip{COMPOSER_FLIP_V, 0, 7},
                          Flip{COMPOSER_FLIP_H | COMPOSER_FLIP_V, 7, 7}}) {
        clear();
        composer_draw_tile(dst, W, H, 1, 1, 0x20, 0, f.flags, nullptr, nullptr);
        int count = 0;
        for (u32 p : dst) count += p != 0;
        EXPECT_EQ(count, 1);
        EXPECT_EQ(dst[(1 + f.y) * W + 1 + f.x], colour_of(1)) << "flags " << f.flags;
    }

    // A mask to respect is honoured only with flag bit 2.
    clear();
    u8 respect[W * H] = {};
    respect[0] = 1;
    composer_draw_tile(dst, W, H, 0, 0, 0x10, 0, 0, respect, nullptr);
    EXPECT_EQ(dst[0], colour_of(1));
    clear();
    composer_draw_tile(dst, W, H, 0, 0, 0x10, 0, COMPOSER_RESPECT_MASK, respect, nullptr);
    EXPECT_EQ(dst[0], 0u);
    EXPECT_EQ(dst[1], colour_of(1));
    // Value 0 is transparent.
    clear();
    composer_draw_tile(dst, W, H, 0, 0, 0x30, 0, 0, nullptr, mark);
    EXPECT_EQ(dst[0], 0u);
    EXPECT_EQ(mark[0], 0);
}

struct Sprite {
    u8 y, tile, attr, x;
};

void put_sprite(int entry, Sprite s) {
    snap.oam[entry * 4] = s.y;
    snap.oam[entry * 4 + 1] = s.tile;
    snap.oam[entry * 4 + 2] = s.attr;
    snap.oam[entry * 4 + 3] = s.x;
}

constexpr int kW = 300, kX0 = 22;
u32 canvas[kW * 240];

void draw(const u8* bg_mask = nullptr, ComposerSpriteFilter filter = nullptr, void* user = nullptr, int height = 240) {
    for (u32& p : canvas) p = 0;
    composer_draw_sprites(canvas, kW, height, kX0, bg_mask, filter, user);
}

u32 at(int native_x, int line) { return canvas[line * kW + kX0 + native_x]; }

bool move_right(int entry, int x, int first_line, int* draw_x, void* user, const u8* regs) {
    auto* seen = static_cast<std::vector<int>*>(user);
    seen->push_back(entry);
    EXPECT_EQ(regs[4], snap.rows[first_line][4]);
    if (entry == 3) return false;
    *draw_x += 100;
    return true;
}

TEST_F(ComposerViews, SpritesOrderFlipsAndTallPatterns) {
    solid_tile(0x10, 1);
    snap.chr[0x20] = 0x80;  // tile 2: single pixel at the top left
    solid_tile(0x1040, 1);  // tall pair 4/5 in the $1000 table
    solid_tile(0x1050, 2);
    solid_tile(0x1010, 3);  // tile 1 of the $1000 table

    put_sprite(0, {49, 1, 0x01, 40});  // entry 0 and 1 overlap: 0 is on top
    put_sprite(1, {49, 1, 0x02, 44});
    for (int e = 2; e < 64; ++e) put_sprite(e, {0xF0, 0, 0, 0});
    draw();
    EXPECT_EQ(at(42, 50), colour_of(16 + 4 + 1));
    EXPECT_EQ(at(46, 50), colour_of(16 + 4 + 1));
    EXPECT_EQ(at(50, 50), colour_of(16 + 8 + 1));
    EXPECT_EQ(at(40, 49), 0u) << "a sprite starts on the line after its Y";
    EXPECT_EQ(at(40, 57), colour_of(21));
    EXPECT_EQ(at(40, 58), 0u);

    struct Flip {
        u8 attr;
        int dx, dy;
    };
    for (const Flip& f : {Flip{0x00, 0, 0}, Flip{0x40, 7, 0}, Flip{0x80, 0, 7}, Flip{0xC0, 7, 7}}) {
        put_sprite(0, {99, 2, f.attr, 10});
        put_sprite(1, {0xF0, 0, 0, 0});
        draw();
        int count = 0;
        for (u32 p : canvas) count += p != 0;
        EXPECT_EQ(count, 1);
        EXPECT_EQ(at(10 + f.dx, 100 + f.dy), colour_of(17)) << "attr " << int(f.attr);
    }

    // The sprite table of the first line, and 8x16 patterns with their own table bit.
    for (int line = 0; line < 240; ++line) set_row(line, 0, 0, 0x08, 0x1E);
    put_sprite(0, {99, 1, 0, 10});
    draw();
    EXPECT_EQ(at(10, 100), colour_of(19));
    for (int line = 0; line < 240; ++line) set_row(line, 0, 0, 0x20, 0x1E);
    put_sprite(0, {99, 5, 0, 10});
    draw();
    EXPECT_EQ(at(10, 107), colour_of(17));
    EXPECT_EQ(at(10, 108), colour_of(18));
    EXPECT_EQ(at(10, 115), colour_of(18));
    EXPECT_EQ(at(10, 116), 0u);
    put_sprite(0, {99, 5, 0x80, 10});
    draw();
    EXPECT_EQ(at(10, 100), colour_of(18)) << "a vertical flip swaps the halves";
    EXPECT_EQ(at(10, 115), colour_of(17));
    put_sprite(0, {231, 5, 0, 10});
    draw(nullptr, nullptr, nullptr, 236);
    EXPECT_EQ(at(10, 235), colour_of(17));
    EXPECT_EQ(at(10, 236), 0u) << "rows stop at the height limit";
}

TEST_F(ComposerViews, SpritesSkippedMaskedAndFiltered) {
    solid_tile(0x10, 1);
    for (int e = 0; e < 64; ++e) put_sprite(e, {0xF0, 0, 0, 0});
    put_sprite(0, {239, 1, 0, 10});  // Y above 238
    put_sprite(1, {29, 1, 0, 30});   // first line hides sprites
    set_row(30, 0, 0, 0, 0x0E);
    put_sprite(2, {59, 1, 0, 4});  // left 8 pixels hidden on its lines
    for (int line = 60; line < 68; ++line) set_row(line, 0, 0, 0, 0x1A);
    draw();
    int count = 0;
    for (u32 p : canvas) count += p != 0;
    EXPECT_EQ(count, 4 * 8) << "only the right half of entry 2";
    EXPECT_EQ(at(7, 60), 0u);
    EXPECT_EQ(at(8, 60), colour_of(17));

    // Behind the background: drawn only where the background mask is 0.
    put_sprite(2, {0xF0, 0, 0, 0});
    put_sprite(4, {79, 1, 0x20, 50});
    std::vector<u8> bg(kW * 240, 0);
    bg[80 * kW + kX0 + 50] = 1;
    draw(bg.data());
    EXPECT_EQ(at(50, 80), 0u);
    EXPECT_EQ(at(51, 80), colour_of(17));
    draw();
    EXPECT_EQ(at(50, 80), colour_of(17)) << "without a mask it is drawn";

    // A filter sees each visible entry from 63 down, can skip one and move others;
    // a moved sprite keeps its left columns even where the line hides them.
    put_sprite(3, {89, 1, 0, 60});
    put_sprite(2, {59, 1, 0, 4});
    std::vector<int> seen;
    draw(nullptr, move_right, &seen);
    EXPECT_EQ(seen, (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(at(60, 90), 0u) << "entry 3 skipped";
    EXPECT_EQ(at(104, 60), colour_of(17)) << "entry 2 moved, left columns kept";
    EXPECT_EQ(at(4, 60), 0u);
    EXPECT_EQ(at(150, 80), colour_of(17));
    EXPECT_EQ(at(50, 80), 0u);
}

}  // namespace
