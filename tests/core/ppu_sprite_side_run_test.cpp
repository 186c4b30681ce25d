// A mode-3 run takes the sprite evaluation of its dots as a loop of its own, with
// whole sprites skipped at a time where none comes into range. It must leave the
// record exactly as the half-steps do: spans from every cycle of a line, short
// ones, ones across the end of the secondary clear and ones as long as the line
// allows, at every alignment, on lines with no, one, eight, nine and sixty-four
// sprites in range, 8x16 sprites, the rest just outside the range and an OAM
// address left away from 0.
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

using Picture = ppusnap::Snapshot;
using ppusnap::difference;

// The exact half-steps of n processor cycles from tick 1, in the clock's order.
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

enum class Layout {
    Spread,    // the sprites in range spread over OAM, Y=$FF elsewhere
    Diagonal,  // eight in range first; past them only tile bytes look in range
    Behind,    // the sprites in range together at the end of OAM
    Edges,     // as Spread, the rest one row above or below the range
};

struct SpriteCase {
    const char* name;
    u32 align;
    int in_range;  // sprites whose Y puts them on the line
    Layout layout;
    bool tall;    // 8x16 sprites
    u8 oam_addr;  // where the OAM address stands when the line begins
};

void PrintTo(const SpriteCase& c, std::ostream* os) { *os << c.name; }

// The line's OAM: in-range sprites on rows that vary, the rest at Y=$FF (never on
// a visible line) or, for the diagonal search, with a tile byte that reads as a Y
// in range.
void lay_out(const SpriteCase& c, u16 line) {
    cyc_ppu.sprite16 = c.tall;
    const int rows = c.tall ? 16 : 8;
    std::memset(cyc_ppu.oam, 0xFF, sizeof cyc_ppu.oam);
    if (c.layout == Layout::Edges)
        for (int slot = 0; slot < 64; ++slot)
            cyc_ppu.oam[4 * slot] = static_cast<u8>(slot & 1 ? line + 1 : line - rows);
    const int stride = c.in_range > 0 && c.in_range < 64 ? 64 / c.in_range : 1;
    for (int k = 0; k < c.in_range; ++k) {
        int slot = c.layout == Layout::Spread || c.layout == Layout::Edges ? (k * stride + 3) % 64 : k;
        if (c.layout == Layout::Behind) slot = 63 - k;
        u8* s = cyc_ppu.oam + 4 * slot;
        s[0] = static_cast<u8>(line - (k * 5) % rows);
        s[1] = static_cast<u8>(0x10 + k);
        s[2] = static_cast<u8>(k & 0xE3);
        s[3] = static_cast<u8>(8 * k);
    }
    if (c.layout == Layout::Diagonal)
        for (int slot = 8; slot < 64; ++slot) cyc_ppu.oam[4 * slot + 1] = static_cast<u8>(line - 1);
}

class SpriteSideRuns : public ::testing::TestWithParam<SpriteCase> {};

TEST_P(SpriteSideRuns, EverySpanOfTheLineMatchesTheHalfSteps) {
    const SpriteCase& c = GetParam();
    ASSERT_TRUE(kt::rom_load("blargg_collection/scrolltest/scroll.nes", c.align));
    for (int f = 0; f < 300 && !(cyc_ppu.show_bg | cyc_ppu.show_spr); ++f) kt::rom_run_frames(1);
    kt::rom_run_frames(2);
    int runs = 0, across_clear = 0, to_the_edge = 0;
    Picture before, fast, slow;
    for (u16 line : {30, 121, 200}) {
        while (!(cyc_ppu.scanline == line && cyc_ppu.dot < 9)) cyc_step();
        lay_out(c, line);
        // What a $2003 write in the blank before the line leaves, and a line
        // before with sprite 0 on it.
        cyc_ppu.oam_addr = c.oam_addr;
        cyc_ppu.next_has_s0 = 1;
        for (u32 n = 0; cyc_ppu.scanline == line && cyc_ppu.dot <= 249; ++n) {
            if (cyc_hw.tick == 1 && ppu_run_mode == PPU_MODE_LINE) {
                const u32 dot = cyc_ppu.dot;
                const u32 room = (249 - dot) / 3;
                // One cycle, a few, as far as the end of the clear and a little
                // past it, and as far as the line allows.
                u32 lengths[4] = {1, 2 + n % 6, dot < 64 ? (66 - dot) / 3 + n % 2 : room / 2, room};
                for (u32 k = 0; k < 4; ++k) {
                    const u32 cycles = lengths[k] < room ? lengths[k] : room;
                    if (cycles == 0) continue;
                    for (bool batch : {false, true}) {
                        before.refill();
                        if (batch)
                            ppu_run_batch(cycles, cyc_hw.align);
                        else
                            ppu_run_cycles_line(cycles, cyc_hw.align);
                        fast.refill();
                        before.restore();
                        exact_cycles(cycles, cyc_hw.align);
                        slow.refill();
                        ASSERT_EQ(difference(slow, fast), "")
                            << "line " << line << " dot " << dot << " cycles " << cycles << (batch ? " batch" : "");
                        before.restore();
                        ++runs;
                        if (dot < 64 && dot + 3 * cycles > 65) ++across_clear;
                        if (dot + 3 * cycles > 240) ++to_the_edge;
                    }
                }
            }
            cyc_step();
        }
    }
    EXPECT_GT(runs, 300);
    EXPECT_GT(across_clear, 20);
    EXPECT_GT(to_the_edge, 50);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Sprites, SpriteSideRuns,
    ::testing::Values(SpriteCase{"none_a0", 0, 0, Layout::Spread, false, 0},
                      SpriteCase{"one_a1", 1, 1, Layout::Spread, false, 0},
                      SpriteCase{"eight_a2", 2, 8, Layout::Spread, false, 0},
                      SpriteCase{"nine_a3", 3, 9, Layout::Behind, false, 0},
                      SpriteCase{"nine_missed_by_the_diagonal_a1", 1, 9, Layout::Spread, false, 0},
                      SpriteCase{"diagonal_overflow_a0", 0, 8, Layout::Diagonal, false, 0},
                      SpriteCase{"eight_at_the_end_a1", 1, 8, Layout::Behind, false, 0},
                      SpriteCase{"sixty_four_a2", 2, 64, Layout::Spread, false, 0},
                      SpriteCase{"tall_nine_a3", 3, 9, Layout::Behind, true, 0},
                      SpriteCase{"tall_diagonal_a1", 1, 8, Layout::Diagonal, true, 0},
                      SpriteCase{"address_1_a0", 0, 3, Layout::Spread, false, 1},
                      SpriteCase{"address_unaligned_near_end_a2", 2, 9, Layout::Spread, false, 0xF9},
                      SpriteCase{"address_mid_a3", 3, 8, Layout::Behind, false, 0x82},
                      SpriteCase{"edges_none_a1", 1, 0, Layout::Edges, false, 0},
                      SpriteCase{"edges_five_a2", 2, 5, Layout::Edges, false, 0},
                      SpriteCase{"tall_edges_three_a0", 0, 3, Layout::Edges, true, 0},
                      SpriteCase{"edges_address_unaligned_a3", 3, 2, Layout::Edges, false, 0x43}),
    [](const ::testing::TestParamInfo<SpriteCase>& i) { return std::string(i.param.name); });
// clang-format on

}  // namespace
