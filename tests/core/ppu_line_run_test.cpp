// The mode-3 run keeps the picture processor's pipelines in locals between the
// events the rest of the machine can see; it must leave exactly what the half-steps
// leave. Runs of a span (the batch and the short path) at every alignment, on
// boards with pattern ROM, pattern RAM and A12 watchers, are compared with exact
// half-steps from the same state, the board's record included.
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

// ---------------------------------------------------------------------------
// Single runs from one state, against the exact half-steps from the same state.

// The exact half-steps of n processor cycles from tick 1 (ticks 1-11, then 0),
// in the clock's tick order. The MMC3 sees the cycle count move where tick 0
// falls, as a span shows it; the count is put back after.
void exact_cycles(u32 n, u8 align) {
    ppu_exact_only = 1;
    const u64 saved = cyc_hw.cycles;
    for (u32 c = 0; c < n; ++c) {
        for (u32 k = 1; k <= 12; ++k) {
            if (k == 12 && cyc_cart.board == 4) ++cyc_hw.cycles;
            const u32 phase = ((k % 12) + align) & 3;
            if (phase == 0)
                ppu_half_step_first();
            else if (phase == 2)
                ppu_half_step_second();
        }
    }
    cyc_hw.cycles = saved;
    ppu_exact_only = 0;
}

// The same tick order through the run modes as the half-steps choose them: what a
// run leaves in ppu_run_mode decides how the dots after it are done.
void mode_cycles(u32 n, u8 align) {
    const u64 saved = cyc_hw.cycles;
    for (u32 c = 0; c < n; ++c) {
        for (u32 k = 1; k <= 12; ++k) {
            if (k == 12 && cyc_cart.board == 4) ++cyc_hw.cycles;
            const u32 phase = ((k % 12) + align) & 3;
            if (phase == 0)
                ppu_half_step_first();
            else if (phase == 2)
                ppu_half_step_second();
        }
    }
    cyc_hw.cycles = saved;
}

enum class Piece { Batch, Short };

struct PieceRun {
    const char* name;
    const char* path;
    u32 align;
    Piece piece;
    bool bg_high;  // background patterns moved to $1000, so A12 rises every tile
};

void PrintTo(const PieceRun& c, std::ostream* os) { *os << c.name; }

class LineRunPieces : public ::testing::TestWithParam<PieceRun> {};

TEST_P(LineRunPieces, EachRunMatchesTheHalfSteps) {
    const PieceRun& r = GetParam();
    ASSERT_TRUE(kt::rom_load(r.path, r.align));
    // On to where the picture is drawn.
    for (int f = 0; f < 300 && !(cyc_ppu.show_bg | cyc_ppu.show_spr); ++f) kt::rom_run_frames(1);
    kt::rom_run_frames(2);
    int runs = 0;
    // Every fifth chance, up to 300 runs, spreads them over the lines and frames.
    int chances = 0;
    for (int step = 0; step < 60000 && runs < 300; ++step) {
        if (cyc_hw.tick == 1 && ppu_run_mode == PPU_MODE_LINE && cyc_ppu.dot <= 249 && !ppu_exact_only) {
            const u32 room = (249 - cyc_ppu.dot) / 3;
            const u32 n = r.piece == Piece::Short ? (room < 7 ? room : 1 + static_cast<u32>(step) % 7) : room;
            const bool fits = n > 0 && (r.piece == Piece::Short || n > 7);
            if (fits && ++chances % 5 == 0) {
                if (r.bg_high) cyc_ppu.bg_table = 1;
                const Picture before = Picture::take();
                const u64 dots = ppu_run_dots;
                if (r.piece == Piece::Batch)
                    ppu_run_batch(n, cyc_hw.align);
                else
                    ppu_run_cycles_line(n, cyc_hw.align);
                ASSERT_GT(ppu_run_dots, dots);
                const Picture fast = Picture::take();
                before.restore();
                exact_cycles(n, cyc_hw.align);
                const Picture slow = Picture::take();
                ASSERT_EQ(difference(slow, fast), "") << "step " << step << " cycles " << n << " line "
                                                      << before.ppu.scanline << " dot " << before.ppu.dot;
                before.restore();
                ++runs;
            }
        }
        cyc_step();
    }
    EXPECT_GT(runs, 50);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, LineRunPieces,
    ::testing::Values(
        PieceRun{"nrom_batch_a0", "blargg_collection/scrolltest/scroll.nes", 0, Piece::Batch, false},
        PieceRun{"nrom_short_a1", "blargg_collection/sprite_hit_tests_2005.10.05/04.flip.nes", 1, Piece::Short, false},
        PieceRun{"mmc3_batch_a3", "blargg_collection/mmc3_test_2/rom_singles/2-details.nes", 3, Piece::Batch, false},
        PieceRun{"mmc1_short_a2", "blargg_collection/MMC1_A12/mmc1_a12.nes", 2, Piece::Short, false},
        PieceRun{"chr_ram_batch_a1", "blargg_collection/240pee/240pee.nes", 1, Piece::Batch, false},
        PieceRun{"mmc3_a12_batch_a0", "blargg_collection/mmc3_test_2/rom_singles/2-details.nes", 0, Piece::Batch, true},
        PieceRun{"mmc3_a12_short_a1", "blargg_collection/mmc3_test_2/rom_singles/2-details.nes", 1, Piece::Short, true},
        PieceRun{"mmc3_a12_batch_a2", "blargg_collection/mmc3_test_2/rom_singles/2-details.nes", 2, Piece::Batch, true},
        PieceRun{"mmc3_a12_batch_a3", "blargg_collection/mmc3_test_2/rom_singles/2-details.nes", 3, Piece::Batch,
                 true}),
    [](const ::testing::TestParamInfo<PieceRun>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Runs through the end of the line: the sprite fetches for the next line, the
// line's v updates at 256 and 257, the next line's first tiles and on into the
// next line (its left columns and scanline record). Each case lays out the
// sprites the next line shows before the evaluation of a line starts, then
// compares spans from every dot from 238 on, and from the next line's first dots
// (where a span that ended there leaves the full sequence), with the half-steps:
// to the end of the line, a few dots into the next and as far as the budget
// allows; then a few cycles more through whatever mode the run left.

struct LineEndCase {
    const char* name;
    const char* path;
    u32 align;
    int sprites;      // in range on the next line; slots past 8 set the overflow
    bool tall;        // 8x16 sprites
    u8 sprite_table;  // for 8x8 sprites
    u8 bg_table;
    u8 row;                    // the row of the sprites the next line shows
    bool board_reads = false;  // every fetch through the board's own path
    u8 unused_y = 0xFF;        // the Y of every sprite out of range
    u8 first_x = 16;           // sprite k at first_x + 24k
    bool hide_left = false;    // the background's left column hidden
};

void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }

// Pattern rows that differ when mirrored either way, so a lost flip shows.
constexpr u8 kPattern[16] = {0x80, 0xC1, 0x62, 0x34, 0x18, 0x0F, 0x03, 0x01,
                             0x01, 0x0E, 0x30, 0xC0, 0x81, 0x42, 0x24, 0x1F};

void lay_out_sprites(const LineEndCase& c, u16 line) {
    cyc_ppu.sprite16 = c.tall;
    cyc_ppu.sprite_table = c.sprite_table;
    cyc_ppu.bg_table = c.bg_table;
    // Tiles $F0-$F3 of both tables get the pattern, the odd ones upside down.
    for (u32 table = 0; table < 2; ++table)
        for (u32 t = 0xF0; t < 0xF4; ++t)
            for (u32 b = 0; b < 16; ++b) cyc_cart.chr[table * 0x1000 + t * 16 + b] = kPattern[(t & 1) ? 15 - b : b];
    if (c.hide_left) cyc_ppu.show_bg8 = 0;
    std::memset(cyc_ppu.oam, 0xFF, sizeof cyc_ppu.oam);
    for (int i = 0; i < 64; ++i) cyc_ppu.oam[4 * i] = c.unused_y;
    for (int i = 0; i < c.sprites && i < 64; ++i) {
        u8* s = cyc_ppu.oam + 4 * i;
        s[0] = static_cast<u8>(line - c.row);
        s[1] = static_cast<u8>(0xF0 + (i & 3));         // in 8x16 the odd tiles use $1000
        s[2] = static_cast<u8>((i * 0x40 + i) & 0xE3);  // both flips, priority and palette vary
        s[3] = static_cast<u8>(c.first_x + 24 * i);
    }
}

// Pattern RAM on a board that watches nothing, pattern ROM, and a board that
// watches the bus (its line ends keep to the dots one at a time).
constexpr const char* kUxrom = "blargg_collection/240pee/240pee.nes";
constexpr const char* kNrom = "AccuracyCoin/AccuracyCoin.nes";
constexpr const char* kMmc1 = "blargg_collection/scrolltest/scroll.nes";

class LineEndRuns : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(LineEndRuns, EverySpanThroughTheLineEndMatchesTheHalfSteps) {
    const LineEndCase& c = GetParam();
    ASSERT_TRUE(kt::rom_load(c.path, c.align));
    for (int f = 0; f < 300 && !(cyc_ppu.show_bg | cyc_ppu.show_spr); ++f) kt::rom_run_frames(1);
    kt::rom_run_frames(2);
    cart_fetch_full_only = c.board_reads ? 1 : 0;
    cart_fetch_refresh();
    int runs = 0, past_fetches = 0, crossings = 0, heads = 0, slot_ends = 0;
    // One span from here against the half-steps from the same state, four cycles
    // more through the mode it left; the state is put back.
    Picture before, fast, fast_on, slow, slow_on;
    auto check = [&](u32 cycles, u16 line) {
        before.refill();
        const u64 dots = ppu_run_dots;
        ppu_catch_up(cycles, cyc_hw.align);
        ASSERT_GT(ppu_run_dots, dots);
        fast.refill();
        mode_cycles(4, cyc_hw.align);
        fast_on.refill();
        before.restore();
        exact_cycles(cycles, cyc_hw.align);
        slow.refill();
        exact_cycles(4, cyc_hw.align);
        slow_on.refill();
        ASSERT_EQ(difference(slow, fast), "")
            << "line " << line << " dot " << before.ppu.dot << " cycles " << cycles << " mode " << int(before.mode);
        ASSERT_EQ(difference(slow_on, fast_on), "")
            << "four cycles on; line " << line << " dot " << before.ppu.dot << " cycles " << cycles;
        before.restore();
        ++runs;
    };
    for (u16 line : {20, 45, 77, 100, 121, 150, 181, 200, 222}) {
        while (!(cyc_ppu.scanline == line && cyc_ppu.dot < 60)) cyc_step();
        lay_out_sprites(c, line);
        while (cyc_ppu.scanline == line && cyc_ppu.dot < 238) cyc_step();
        for (u32 n = 0; cyc_ppu.scanline == line; ++n) {
            const i32 budget = ppu_span_budget();
            if (cyc_hw.tick == 1 && ppu_run_mode == PPU_MODE_LINE && budget > 0) {
                const u32 dot = cyc_ppu.dot;
                const u32 to_end = (340 - dot) / 3;
                const u32 into_next = (341 + n % 11 - dot + 2) / 3;
                u32 cycles = static_cast<u32>(budget);
                if (n % 3 == 1 && to_end > 0)
                    cycles = to_end;
                else if (n % 3 == 2 && into_next < cycles)
                    cycles = into_next;
                check(cycles, line);
                if (HasFatalFailure()) return;
                if (dot + 3 * cycles > 320) ++past_fetches;
                if (dot + 3 * cycles > 340) ++crossings;
                // A span that ends where a sprite slot does: what the slot's last
                // read left on the bus and in the latches is still there.
                for (u32 c = 1; c <= static_cast<u32>(budget) && dot + 3 * c <= 320; ++c) {
                    if (dot + 3 * c >= 264 && (dot + 3 * c) % 8 == 0) {
                        check(c, line);
                        if (HasFatalFailure()) return;
                        ++slot_ends;
                        break;
                    }
                }
                // A span that ends in the next line's first dots, then one from there.
                const u32 land = (341 - dot + 2) / 3 + n % 3;
                if (land <= static_cast<u32>(budget)) {
                    check(land, line);
                    if (HasFatalFailure()) return;
                    const Picture start = Picture::take();
                    ppu_catch_up(land, cyc_hw.align);
                    const i32 more = ppu_span_budget();
                    if (cyc_ppu.dot < 8 && more > 0) {
                        const u32 reach8 = (8 - cyc_ppu.dot + 2) / 3;
                        const u32 pick[4] = {1, reach8, reach8 + 1, static_cast<u32>(more)};
                        const u32 h = pick[(n / 3) % 4];
                        check(h < static_cast<u32>(more) ? h : static_cast<u32>(more), line);
                        if (HasFatalFailure()) return;
                        ++heads;
                    }
                    start.restore();
                }
            }
            cyc_step();
        }
    }
    cart_fetch_full_only = 0;
    cart_fetch_refresh();
    EXPECT_GT(runs, 50);
    EXPECT_GT(past_fetches, 30);
    EXPECT_GT(crossings, 20);
    EXPECT_GT(heads, 30);
    EXPECT_GT(slot_ends, 20);
}

INSTANTIATE_TEST_SUITE_P(
    Sprites, LineEndRuns,
    ::testing::Values(
        LineEndCase{"none_a0", kUxrom, 0, 0, false, 0, 0, 2},
        LineEndCase{"one_seven_empty_slots_a1", kUxrom, 1, 1, false, 0, 0, 3},
        LineEndCase{"eight_a2", kUxrom, 2, 8, false, 0, 0, 5}, LineEndCase{"eight_a3", kUxrom, 3, 8, false, 0, 0, 6},
        LineEndCase{"nine_a0", kUxrom, 0, 9, false, 0, 0, 1}, LineEndCase{"twelve_a3", kUxrom, 3, 12, false, 0, 0, 7},
        LineEndCase{"sprites_at_1000_a1", kUxrom, 1, 8, false, 1, 0, 4},
        LineEndCase{"background_at_1000_a2", kUxrom, 2, 8, false, 0, 1, 0},
        LineEndCase{"tall_top_half_a0", kUxrom, 0, 8, true, 0, 0, 3},
        LineEndCase{"tall_bottom_half_a1", kUxrom, 1, 8, true, 0, 0, 12},
        LineEndCase{"tall_nine_a2", kUxrom, 2, 10, true, 0, 1, 9},
        LineEndCase{"tall_one_a3", kUxrom, 3, 1, true, 1, 0, 14},
        LineEndCase{"pattern_rom_eight_a1", kNrom, 1, 8, false, 0, 0, 6},
        LineEndCase{"pattern_rom_tall_a2", kNrom, 2, 9, true, 1, 0, 13},
        LineEndCase{"bus_watcher_eight_a0", kMmc1, 0, 8, false, 0, 0, 2},
        LineEndCase{"bus_watcher_tall_a3", kMmc1, 3, 9, true, 0, 1, 11},
        LineEndCase{"board_reads_eight_a0", kUxrom, 0, 8, false, 1, 0, 2, true},
        LineEndCase{"board_reads_tall_a3", kUxrom, 3, 9, true, 0, 1, 11, true},
        // Out-of-range slots in a row from every slot on, with Y=$EF
        // or $FF left in the first of them.
        LineEndCase{"none_y_ef_a3", kUxrom, 3, 0, false, 0, 0, 2, false, 0xEF},
        LineEndCase{"two_a3", kUxrom, 3, 2, false, 0, 0, 1},
        LineEndCase{"three_y_ef_a0", kUxrom, 0, 3, false, 1, 0, 6, false, 0xEF},
        LineEndCase{"four_a1", kUxrom, 1, 4, false, 0, 1, 0}, LineEndCase{"five_a2", kNrom, 2, 5, false, 0, 0, 7},
        LineEndCase{"six_y_ef_a3", kUxrom, 3, 6, false, 0, 0, 4, false, 0xEF},
        LineEndCase{"seven_a0", kUxrom, 0, 7, false, 1, 1, 2},
        LineEndCase{"tall_seven_a1", kUxrom, 1, 7, true, 0, 0, 15},
        LineEndCase{"tall_one_y_ef_a2", kUxrom, 2, 1, true, 0, 1, 0, false, 0xEF},
        // Sprites that show at the line's last dots and the next line's
        // first keep those dots one at a time.
        LineEndCase{"right_edge_a0", kUxrom, 0, 2, false, 0, 0, 3, false, 0xFF, 250},
        LineEndCase{"left_edge_a2", kUxrom, 2, 2, false, 0, 0, 5, false, 0xFF, 3},
        // The left column hidden: the next line's first tile is backdrop.
        LineEndCase{"hidden_left_none_a1", kUxrom, 1, 0, false, 0, 0, 2, false, 0xFF, 16, true},
        LineEndCase{"hidden_left_eight_a3", kUxrom, 3, 8, true, 0, 0, 8, false, 0xFF, 16, true},
        LineEndCase{"hidden_left_sprite_a0", kUxrom, 0, 3, false, 0, 1, 6, false, 0xFF, 4, true},
        LineEndCase{"hidden_left_board_reads_a2", kUxrom, 2, 3, false, 1, 0, 1, true, 0xFF, 16, true},
        LineEndCase{"hidden_left_bus_watcher_a1", kMmc1, 1, 2, false, 0, 0, 5, false, 0xEF, 16, true}),
    [](const ::testing::TestParamInfo<LineEndCase>& i) { return std::string(i.param.name); });

TEST(LineRunRefusal, ALightGunKeepsTheHalfSteps) {
    ASSERT_TRUE(kt::rom_load("blargg_collection/scrolltest/scroll.nes", 0));
    kt::rom_run_frames(20);
    while (!(cyc_hw.tick == 1 && ppu_run_mode == PPU_MODE_LINE && cyc_ppu.dot <= 200)) cyc_step();
    const Picture before = Picture::take();
    ASSERT_TRUE(cyc_zapper_set_port(2));
    const u64 dots = ppu_run_dots;
    ppu_run_batch(10, cyc_hw.align);
    EXPECT_EQ(ppu_run_dots, dots);
    cyc_zapper_set_port(0);
    before.restore();
    ppu_run_batch(10, cyc_hw.align);
    EXPECT_EQ(ppu_run_dots, dots + 30);
}

}  // namespace
