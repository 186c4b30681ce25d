// A batch run takes the background a whole tile at a time where it can: its
// reads, eight pixels from the shifters, the colour pipeline's delay and the
// reload at the tile's end. Runs that start and end at every phase of a tile, at
// every alignment and fine scroll, with sprites in front and behind, a sprite-0
// hit, greyscale and emphasis, and reads the plain path leaves to the board, must
// leave exactly what the half-steps leave. Runs of plain tiles read the pattern
// pages directly and colour from a table kept across runs: pages that are not
// whole pages of pattern memory, and a palette or mask changed between runs,
// must not be served from them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/hw.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/run_loop.h"
#include "tests/core/ppu_snapshot.h"
#include "tests/support/romrun.h"

namespace {

using ppusnap::difference;
using ppusnap::Snapshot;

// The exact half-steps of n processor cycles in the clock's tick order.
void exact_cycles(u32 n, u8 align) {
    ppu_exact_only = 1;
    for (u32 c = 0; c < n; ++c) {
        for (u32 k = 1; k <= 12; ++k) {
            const u32 phase = ((k % 12) + align) & 3;
            if (phase == 0)
                ppu_half_step_first();
            else if (phase == 2)
                ppu_half_step_second();
        }
    }
    ppu_exact_only = 0;
}

// OddPages: a slot of the first pattern table past the end of pattern memory, the
// second table's slots off 1 KB boundaries.
enum class Reads { Plain, Board, CiramSlots, OddPages };

struct TileCase {
    const char* name;
    u8 align;
    u8 fine_x;
    u8 coarse_x;  // of the lines tested: the row crosses into the other nametable
    u8 bg_table;
    bool sprites;  // eight sprites over the lines, in front and behind, sprite 0 over opaque tiles
    u8 greyscale;
    u8 emphasis;
    u8 mirroring;  // 1: the two nametables side by side, 0: one above the other
    Reads reads;
    u8 left = 3;           // the left column shown: background 1, sprites 2
    bool repaint = false;  // a palette entry, greyscale and emphasis change between runs
};

void PrintTo(const TileCase& c, std::ostream* os) { *os << c.name; }

constexpr u16 kFirstLine = 30;  // the set-up line; the sprites show on the next eight

// Background and sprite patterns, both nametables and their attributes, and a
// palette whose entries all differ, so a pixel taken from the wrong bit, the
// wrong attribute or the wrong dot shows.
void lay_out(const TileCase& c) {
    for (u32 i = 0; i < cyc_cart.chr_size; ++i) cyc_cart.chr[i] = static_cast<u8>((i * 0x9E37u) >> 7 ^ i);
    std::memset(cyc_cart.chr, 0, 16);
    std::memset(cyc_cart.chr + 0x1000, 0, 16);
    for (u32 page = 0; page < 2; ++page) {
        u8* nt = cyc_ppu.ciram + page * 0x400;
        // Every fourth tile blank (tile 0 of both tables is cleared above).
        for (u32 i = 0; i < 0x3C0; ++i) nt[i] = i % 4 == 1 ? 0 : static_cast<u8>(i * 7 + page * 91 + 3);
        for (u32 i = 0; i < 0x40; ++i) nt[0x3C0 + i] = static_cast<u8>(0x1B + 0x35 * i + page * 0x66);
    }
    for (u32 i = 0; i < 32; ++i) cyc_ppu.palette[i] = static_cast<u8>((i * 5 + 1) & 0x3F);
    cyc_ppu.bg_table = c.bg_table;
    cyc_ppu.sprite_table = c.bg_table ^ 1;
    cyc_ppu.sprite16 = 0;
    cyc_ppu.fine_x = c.fine_x;
    cyc_ppu.t = static_cast<u16>((cyc_ppu.t & ~0x1F) | c.coarse_x);
    cyc_cart.mirroring = c.mirroring;
    // Sprites on as if shown all along: the mask and its delayed copies.
    cyc_ppu.show_spr = cyc_ppu.eval_spr = cyc_ppu.instant_spr = 1;
    cyc_ppu.show_bg8 = c.left & 1;
    cyc_ppu.show_spr8 = c.left >> 1 & 1;
    cyc_ppu.greyscale = c.greyscale;
    cyc_ppu.emphasis = c.emphasis;
    std::memset(cyc_ppu.oam, 0xFF, sizeof cyc_ppu.oam);
    if (c.sprites) {
        for (int i = 0; i < 8; ++i) {
            u8* s = cyc_ppu.oam + 4 * i;
            s[0] = static_cast<u8>(kFirstLine);
            s[1] = static_cast<u8>(0x40 + 3 * i);
            s[2] = static_cast<u8>((i & 1 ? 0x20 : 0) | (i & 2 ? 0x40 : 0) | (i & 3));  // behind, flipped, palettes
            s[3] = static_cast<u8>(i == 0 ? 100 + c.fine_x : 20 + 29 * i);
        }
    }
    if (c.reads == Reads::Board) {
        cart_fetch_full_only = 1;
        cart_fetch_refresh();
    } else if (c.reads == Reads::CiramSlots) {
        // Pattern slots 1 and 5 answered by the nametable memory, as on the
        // boards that map CIRAM there.
        cyc_cart.chr_ciram_mask = 0x22;
    } else if (c.reads == Reads::OddPages) {
        cyc_cart.chr_off[1] = cyc_cart.chr_size;
        for (u32 slot = 4; slot < 8; ++slot) cyc_cart.chr_off[slot] |= 0x100;
    }
}

// Between runs: another colour in a background entry, and greyscale and emphasis
// in turn.
void repaint(int run) {
    cyc_ppu.palette[1 + run % 15] = static_cast<u8>((run * 11 + 7) & 0x3F);
    if (run % 3 == 0) cyc_ppu.greyscale ^= 1;
    if (run % 5 == 0) cyc_ppu.emphasis = static_cast<u8>((cyc_ppu.emphasis + 3) & 7);
}

class TileRuns : public ::testing::TestWithParam<TileCase> {};

TEST_P(TileRuns, EveryStartAndEndPhaseMatchesTheHalfSteps) {
    const TileCase& c = GetParam();
    // Board reads go back to the plain path whatever the outcome.
    struct PlainReadsAfter {
        ~PlainReadsAfter() {
            cart_fetch_full_only = 0;
            cart_fetch_refresh();
        }
    } plain_reads_after;
    // A board that follows neither the bus nor the read strobe, with pattern RAM,
    // and a program that keeps the background on.
    ASSERT_TRUE(kt::rom_load("blargg_collection/cpu_timing_test6/cpu_timing_test.nes", c.align));
    ASSERT_TRUE(cyc_cart.chr_is_ram);
    ASSERT_EQ(cyc_cart.board, 0);
    for (int f = 0; f < 300 && !(cyc_ppu.show_bg | cyc_ppu.show_spr); ++f) kt::rom_run_frames(1);
    kt::rom_run_frames(2);
    while (!(cyc_ppu.scanline == kFirstLine && cyc_ppu.dot < 60)) cyc_step();
    lay_out(c);
    int runs = 0, hits = 0;
    Snapshot before, fast, slow;
    for (u16 line : {kFirstLine + 1, kFirstLine + 4, kFirstLine + 8}) {
        while (cyc_ppu.scanline != line) cyc_step();
        for (; cyc_ppu.scanline == line && cyc_ppu.dot <= 240; cyc_step()) {
            if (cyc_hw.tick != 1 || ppu_run_mode != PPU_MODE_LINE || ppu_exact_only || cyc_ppu.dot < 9) continue;
            // Eight lengths in a row end the runs at every phase of a tile.
            const u32 room = (249 - cyc_ppu.dot) / 3;
            for (u32 n = 3; n <= 11 && n <= room; ++n) {
                const u32 cycles = n == 11 ? room : n;
                if (c.repaint) repaint(runs);
                before.refill();
                ppu_run_batch(cycles, cyc_hw.align);
                fast.refill();
                before.restore();
                exact_cycles(cycles, cyc_hw.align);
                slow.refill();
                ASSERT_EQ(difference(slow, fast), "")
                    << "line " << line << " dot " << before.ppu.dot << " cycles " << cycles;
                if (before.ppu.s0hit == 0 && slow.ppu.s0hit) ++hits;
                before.restore();
                ++runs;
            }
        }
    }
    EXPECT_GT(runs, 300);
    if (c.sprites && c.reads == Reads::Plain) {
        EXPECT_GT(hits, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Background, TileRuns,
    ::testing::Values(TileCase{"fx0_a0", 0, 0, 0, 0, true, 0, 0, 0, Reads::Plain},
                      TileCase{"fx1_a1", 1, 1, 3, 0, true, 0, 0, 1, Reads::Plain},
                      TileCase{"fx2_a2_right_edge", 2, 2, 29, 0, true, 0, 0, 1, Reads::Plain},
                      TileCase{"fx3_a3", 3, 3, 17, 1, true, 0, 0, 1, Reads::Plain},
                      TileCase{"fx4_a0_bg_1000", 0, 4, 30, 1, true, 0, 0, 1, Reads::Plain},
                      TileCase{"fx5_a1_grey_emphasis", 1, 5, 9, 0, true, 1, 5, 0, Reads::Plain},
                      TileCase{"fx6_a2_no_sprites", 2, 6, 31, 0, false, 0, 2, 1, Reads::Plain},
                      TileCase{"fx7_a3_grey", 3, 7, 14, 1, true, 1, 0, 1, Reads::Plain},
                      TileCase{"fx7_a0_board_reads", 0, 7, 27, 0, true, 0, 3, 1, Reads::Board},
                      TileCase{"fx3_a1_ciram_pattern_slots", 1, 3, 5, 0, true, 1, 0, 0, Reads::CiramSlots},
                      TileCase{"fx2_a3_pattern_page_past_the_end", 3, 2, 7, 0, true, 0, 0, 1, Reads::OddPages},
                      TileCase{"fx6_a0_pattern_page_off_boundary", 0, 6, 11, 1, true, 0, 0, 1, Reads::OddPages},
                      TileCase{"fx0_a1_row_crosses_one_above_other", 1, 0, 31, 0, true, 0, 1, 0, Reads::Plain},
                      TileCase{"fx5_a2_single_page", 2, 5, 30, 1, true, 0, 0, 3, Reads::Plain},
                      TileCase{"fx1_a0_left_background_hidden", 0, 1, 12, 0, true, 0, 0, 1, Reads::Plain, 2},
                      TileCase{"fx6_a3_left_sprites_hidden", 3, 6, 20, 1, true, 0, 0, 0, Reads::Plain, 1},
                      TileCase{"fx4_a1_palette_and_mask_change", 1, 4, 2, 0, true, 0, 0, 1, Reads::Plain, 3, true}),
    [](const ::testing::TestParamInfo<TileCase>& i) { return std::string(i.param.name); });

}  // namespace
