// A processor cycle of mode 3 taken as one call (ticks 1-11: the half-steps and
// the two interrupt samples) must leave exactly what the exact half-steps leave,
// and so must the same ticks run one half-step at a time in mode 3 (the way tick
// 0 runs its half), and at alignment 0 the call that runs the next cycle's tick-0
// half-step as well. Cycles at every alignment, up to the end of the line, on
// boards with pattern ROM, pattern RAM and A12 watchers, with no, eight or more
// sprites on the next line (8x16 too), the left column clipped and a light gun,
// are compared with exact ticks from the same state, interrupt lines included.
// Rows from dot 250 take only the end of the line, so that every dot of the
// fetch pattern starts some cycle there; on PAL, whose clock never takes a whole
// cycle at once, the half-steps of its own tick order are compared.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/apu.h"
#include "core/cpu.h"
#include "core/hw.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/run_loop.h"
#include "core/zapper.h"
#include "tests/core/ppu_snapshot.h"
#include "tests/support/romrun.h"

namespace {

using Cycle = ppusnap::Snapshot;
using ppusnap::difference;

// Ticks 1-11 of one NTSC cycle one by one, as the clock runs them: exactly, or
// through the run mode's half-steps.
void ticks(u8 align, bool exact) {
    ppu_exact_only = exact ? 1 : 0;
    for (u32 t = 1; t <= 11; ++t) {
        if (t == 4) {
            cpu_set_nmi_line(ppu_nmi_output());
            cpu_update_irq_line();
        }
        const u32 phase = (t + align) & 3;
        if (phase == 0)
            ppu_half_step_first();
        else if (phase == 2)
            ppu_half_step_second();
    }
    ppu_exact_only = 0;
}

// Ticks 1-15 of a PAL cycle as its clock runs them (the half-steps fall where
// the phase puts them).
void ticks_pal(bool exact) {
    ppu_exact_only = exact ? 1 : 0;
    for (u32 t = 1; t <= 15; ++t) {
        if (t == 6)
            cpu_set_nmi_line(ppu_nmi_output());
        else if (t == 9)
            cpu_update_irq_line();
        const u32 h = (2u * (t + cyc_region.phase)) % 10u;
        if (h == 0) ppu_half_step_first();
        if (h == 4) ppu_half_step_second();
    }
    ppu_exact_only = 0;
}

// The same and then tick 0 of the next cycle, which runs after the cycle count
// moved on.
void ticks_and_next_tick0(bool exact) {
    ticks(0, exact);
    ppu_exact_only = exact ? 1 : 0;
    ++cyc_hw.cycles;
    ppu_half_step_first();
    --cyc_hw.cycles;
    ppu_exact_only = 0;
}

enum class Tweak {
    None,
    BgHigh,    // background patterns at $1000: A12 rises on every tile
    ClipLeft,  // both left-column switches off
    LightGun,  // a light gun on port 2 aimed just ahead of the beam
    Crowd,     // all 64 sprites on the next line, all eight units loaded, sprite 0 live
    Tall,      // the crowd in 8x16 sprites
    Eight,     // exactly eight sprites on the next line, flipped both ways
    None8,     // the units loaded, but no sprite on the next line
    One,       // a single sprite on the next line
    SprHigh,   // eight sprites fetched from $1000, the background from $0000:
               // A12 rises in the sprite fetches only, and the MMC3's counter
               // runs out there, so that the IRQ line moves within the cycle
    Scroll,    // in full stepping at a line's start, a $2005 write about to land
};

// Sprites the ROM may not show: eight units with patterns and counters close to
// running out, sprite 0 among them, and every OAM entry in range of the next line,
// so the evaluation fills the secondary OAM and goes on to the overflow. Several
// units overlap with different palettes, so the first one's priority shows.
void crowd_the_line(u32 in_range = 64) {
    PpuState& p = cyc_ppu;
    for (u32 i = 0; i < 64; ++i) {
        p.oam[4 * i] = static_cast<u8>(i < in_range ? p.scanline : 0xF0);
        p.oam[4 * i + 1] = static_cast<u8>(i);
        p.oam[4 * i + 2] = static_cast<u8>((i & 3) | ((i & 2) ? 0x20 : 0) | ((i & 5) << 5 & 0xC0));
        p.oam[4 * i + 3] = static_cast<u8>(i * 4);
    }
    for (u32 i = 0; i < 8; ++i) {
        // The top bits set in every unit, so that the units overlap at once.
        p.spr_lo[i] = static_cast<u8>(0xE0 | i);
        p.spr_hi[i] = static_cast<u8>(0xA0 | (i << 2));
        p.spr_x[i] = static_cast<u8>((i * 3) & 7);
        p.spr_attr[i] = static_cast<u8>((i & 3) | ((i & 1) ? 0x20 : 0));
    }
    p.cur_has_s0 = 1;
    p.can_s0hit = 1;
    // Shown, with the evaluation switches agreeing as mode 3 wants them, in
    // sprite colours that tell the units apart.
    p.show_spr = p.eval_spr = p.instant_spr = 1;
    for (u32 i = 16; i < 32; ++i) p.palette[i] = static_cast<u8>(i + 0x10);
}

struct CycleRun {
    const char* name;
    const char* path;
    u32 align;
    Tweak tweak;
    bool sprites;  // some cycles must meet pattern bits in the sprite shifters
    u16 last_dot;  // the last dot a chosen cycle may start from
    u16 first_dot = 0;
    u8 pal = 0;
    bool turn = false;  // the turn into the next line instead: dots 338-340 and 0-7, half-steps only
};

void PrintTo(const CycleRun& c, std::ostream* os) { *os << c.name; }

class LineCycleAgainstExact : public ::testing::TestWithParam<CycleRun> {};

TEST_P(LineCycleAgainstExact, EachCycleMatchesTheTicks) {
    const CycleRun& r = GetParam();
    ASSERT_TRUE(kt::rom_load(r.path, r.align, r.pal));
    for (int f = 0; f < 300 && !(cyc_ppu.show_bg | cyc_ppu.show_spr); ++f) kt::rom_run_frames(1);
    kt::rom_run_frames(2);
    if (r.tweak == Tweak::LightGun) {
        ASSERT_TRUE(cyc_zapper_set_port(2));
    }
    int runs = 0, with_sprites = 0, chances = 0, aheads = 0, skips = 0;
    u32 ahead_steps = 0;  // the fetch steps (dot & 7) that ahead cycles before dot 250 started from
    // Every 29th chance spreads the runs over the dots, the lines and the frames;
    // the first cycle of a line, whose first dot lies next to the left column, is
    // always taken.
    for (int step = 0; step < 200000 && runs < 300; ++step) {
        // Past dot 249 every 5th chance: the end of the line is about 30 cycles.
        const bool tail = r.first_dot >= 250;
        // The turn rows take every cycle of the frame's first turn, from the
        // pre-render line, where odd frames skip a dot, and of its last, into
        // the post-render line.
        const u16 pre = r.pal ? 311 : 261;
        const bool full = ppu_run_mode == PPU_MODE_FULL;
        const bool first_turn =
            (full && ((cyc_ppu.scanline == pre && cyc_ppu.dot >= 338) || (cyc_ppu.scanline == 0 && cyc_ppu.dot < 8))) ||
            (ppu_run_mode == PPU_MODE_LINE && cyc_ppu.scanline == 239 && cyc_ppu.dot >= 338);
        const bool turning = (ppu_run_mode == PPU_MODE_LINE && cyc_ppu.dot >= 338) ||
                             (full && cyc_ppu.dot < 8 && cyc_ppu.scanline < 240);
        const bool chosen = r.turn ? (turning && ++chances % 16 == 0) || first_turn
                                   : ppu_run_mode == PPU_MODE_LINE && cyc_ppu.dot <= r.last_dot &&
                                         cyc_ppu.dot >= r.first_dot &&
                                         (++chances % (tail ? 5 : 29) == 0 || cyc_ppu.dot <= 10);
        if (cyc_hw.tick == 1 && chosen) {
            switch (r.tweak) {
            case Tweak::BgHigh: cyc_ppu.bg_table = 1; break;
            case Tweak::ClipLeft: cyc_ppu.show_bg8 = cyc_ppu.show_spr8 = 0; break;
            case Tweak::LightGun:
                cyc_zapper.x = static_cast<i16>(cyc_ppu.dot - 2);
                cyc_zapper.y = static_cast<i16>(cyc_ppu.scanline);
                break;
            case Tweak::Crowd: crowd_the_line(); break;
            case Tweak::Tall:
                crowd_the_line();
                cyc_ppu.sprite16 = 1;
                break;
            case Tweak::Eight: crowd_the_line(8); break;
            case Tweak::None8: crowd_the_line(0); break;
            case Tweak::One: crowd_the_line(1); break;
            case Tweak::SprHigh:
                crowd_the_line(8);
                cyc_ppu.bg_table = 0;
                cyc_ppu.sprite_table = 1;
                cyc_cart.irq_counter = 1;
                cyc_cart.irq_reload = 0;
                cyc_cart.irq_enable = 1;
                cyc_cart.irq_out = 0;
                break;
            case Tweak::Scroll:
                // Mode 3's paths assume no register effect in flight, so only
                // the full stepping at a line's start gets one.
                if (ppu_run_mode == PPU_MODE_FULL) {
                    cyc_ppu.w2005_delay = 1;
                    cyc_ppu.w2005_value = static_cast<u8>(0x35 + cyc_ppu.dot);
                }
                break;
            default: break;
            }
            u64 lanes[2];
            std::memcpy(&lanes[0], cyc_ppu.spr_lo, 8);
            std::memcpy(&lanes[1], cyc_ppu.spr_hi, 8);
            if (lanes[0] | lanes[1]) ++with_sprites;
            const Cycle before = Cycle::take();
            if (r.pal) {
                ticks_pal(false);
                const Cycle halves = Cycle::take();
                before.restore();
                ticks_pal(true);
                const Cycle slow = Cycle::take();
                ASSERT_EQ(difference(slow, halves), "")
                    << "PAL: step " << step << " line " << before.ppu.scanline << " dot " << before.ppu.dot;
                before.restore();
                ++runs;
                cyc_step();
                continue;
            }
            if (r.turn) {
                ticks(cyc_hw.align, false);
                const Cycle halves = Cycle::take();
                before.restore();
                ticks(cyc_hw.align, true);
                const Cycle slow = Cycle::take();
                const PpuState& b = before.ppu;
                if (b.scanline == pre && b.odd_frame && (b.eval_bg | b.eval_spr)) ++skips;
                ASSERT_EQ(difference(slow, halves), "")
                    << "turn: step " << step << " line " << before.ppu.scanline << " dot " << before.ppu.dot;
                before.restore();
                ++runs;
                cyc_step();
                continue;
            }
            ASSERT_TRUE(ppu_fast_cycle(cyc_hw.align));
            const Cycle fast = Cycle::take();
            before.restore();
            ticks(cyc_hw.align, false);
            const Cycle halves = Cycle::take();
            before.restore();
            ticks(cyc_hw.align, true);
            const Cycle slow = Cycle::take();
            ASSERT_EQ(difference(slow, fast), "")
                << "step " << step << " line " << before.ppu.scanline << " dot " << before.ppu.dot;
            ASSERT_EQ(difference(slow, halves), "")
                << "half-steps: step " << step << " line " << before.ppu.scanline << " dot " << before.ppu.dot;
            before.restore();
            if (cyc_hw.align == 0 && !cyc_zapper.port) {
                ASSERT_TRUE(ppu_line_cycle_ahead_ok());
                ppu_line_cycle_ahead();
                const Cycle ahead = Cycle::take();
                before.restore();
                ticks_and_next_tick0(true);
                const Cycle slow_ahead = Cycle::take();
                ASSERT_EQ(difference(slow_ahead, ahead), "")
                    << "with tick 0: step " << step << " line " << before.ppu.scanline << " dot " << before.ppu.dot;
                before.restore();
                ++aheads;
                if (before.ppu.dot <= 249) ahead_steps |= 1u << (before.ppu.dot & 7);
            }
            ++runs;
        }
        cyc_step();
    }
    cyc_zapper_set_port(0);
    EXPECT_GT(runs, 100);
    if (r.turn && r.tweak == Tweak::None && !r.pal) {
        EXPECT_GT(skips, 0) << "no cycle met the odd-frame skip";
    }
    if (r.align == 0 && r.tweak != Tweak::LightGun && !r.pal && !r.turn) {
        EXPECT_GT(aheads, 50);
        if (r.first_dot < 250) {
            EXPECT_EQ(ahead_steps, 0xFFu) << "some fetch step started no cycle";
        }
    }
    if (r.sprites) {
        EXPECT_GT(with_sprites, 0) << "no cycle met a sprite";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boards, LineCycleAgainstExact,
    // clang-format off
    ::testing::Values(
        CycleRun{"nrom_hit_a0", "blargg_collection/sprite_hit_tests_2005.10.05/09.timing_basics.nes", 0, Tweak::None,
                 true, 249},
        CycleRun{"nrom_crowd_a1", "_nes20_prgram8k/extra_collection/ppu_sprite_overflow/rom_singles/02-details.nes", 1,
                 Tweak::Crowd, true, 249},
        CycleRun{"chr_ram_crowd_a3", "blargg_collection/240pee/240pee.nes", 3, Tweak::Crowd, true, 249},
        CycleRun{"chr_ram_crowd_a0", "blargg_collection/240pee/240pee.nes", 0, Tweak::Crowd, true, 249},
        CycleRun{"mmc1_a2", "blargg_collection/MMC1_A12/mmc1_a12.nes", 2, Tweak::None, false, 249},
        CycleRun{"mmc3_a12_a3", "blargg_collection/mmc3_test_2/rom_singles/2-details.nes", 3, Tweak::BgHigh,
                 false, 249},
        CycleRun{"mmc3_a12_a0", "blargg_collection/mmc3_test_2/rom_singles/2-details.nes", 0, Tweak::BgHigh,
                 false, 249},
        CycleRun{"chr_ram_a1", "blargg_collection/240pee/240pee.nes", 1, Tweak::None, false, 249},
        CycleRun{"clip_left_a2", "blargg_collection/scrolltest/scroll.nes", 2, Tweak::ClipLeft, false, 249},
        CycleRun{"light_gun_a3", "blargg_collection/scrolltest/scroll.nes", 3, Tweak::LightGun, false, 249},
        // Through the sprite fetches to the end of the line.
        CycleRun{"end_nrom_a0", "blargg_collection/sprite_hit_tests_2005.10.05/09.timing_basics.nes", 0, Tweak::None,
                 true, 337},
        CycleRun{"end_crowd_a1", "_nes20_prgram8k/extra_collection/ppu_sprite_overflow/rom_singles/02-details.nes",
                 1, Tweak::Crowd, true, 337},
        CycleRun{"end_eight_a2", "_nes20_prgram8k/extra_collection/ppu_sprite_overflow/rom_singles/02-details.nes",
                 2, Tweak::Eight, true, 337},
        CycleRun{"end_tall_chr_ram_a3", "blargg_collection/240pee/240pee.nes", 3, Tweak::Tall, true, 337},
        CycleRun{"end_mmc3_a12_a1", "blargg_collection/mmc3_test_2/rom_singles/2-details.nes", 1, Tweak::BgHigh,
                 false, 337},
        CycleRun{"end_mmc3_a12_a2", "blargg_collection/mmc3_test_2/rom_singles/2-details.nes", 2, Tweak::BgHigh,
                 false, 337},
        CycleRun{"end_light_gun_a0", "blargg_collection/scrolltest/scroll.nes", 0, Tweak::LightGun, false, 337},
        CycleRun{"end_tall_crowd_a0", "_nes20_prgram8k/extra_collection/ppu_sprite_overflow/rom_singles/02-details.nes",
                 0, Tweak::Tall, true, 337},
        CycleRun{"end_mmc3_a12_a0", "blargg_collection/mmc3_test_2/rom_singles/2-details.nes", 0, Tweak::BgHigh,
                 false, 337},
        // The end of the line alone: the sprite fetches, the next line's first
        // tiles and the idle fetches, from every dot of the fetch pattern.
        CycleRun{"tail_no_sprite_a3", "_nes20_prgram8k/extra_collection/ppu_sprite_overflow/rom_singles/02-details.nes",
                 3, Tweak::None8, true, 337, 250},
        CycleRun{"tail_one_sprite_a0", "_nes20_prgram8k/extra_collection/ppu_sprite_overflow/rom_singles/02-details.nes",
                 0, Tweak::One, true, 337, 250},
        CycleRun{"tail_eight_a1", "_nes20_prgram8k/extra_collection/ppu_sprite_overflow/rom_singles/02-details.nes",
                 1, Tweak::Eight, true, 337, 250},
        CycleRun{"tail_crowd_a2", "_nes20_prgram8k/extra_collection/ppu_sprite_overflow/rom_singles/02-details.nes",
                 2, Tweak::Crowd, true, 337, 250},
        CycleRun{"tail_tall_chr_ram_a0", "blargg_collection/240pee/240pee.nes", 0, Tweak::Tall, true, 337, 250},
        CycleRun{"tail_chr_ram_a2", "blargg_collection/240pee/240pee.nes", 2, Tweak::None, false, 337, 250},
        CycleRun{"tail_mmc3_sprites_a0", "blargg_collection/mmc3_test_2/rom_singles/2-details.nes", 0,
                 Tweak::SprHigh, true, 337, 250},
        CycleRun{"tail_mmc3_sprites_a1", "blargg_collection/mmc3_test_2/rom_singles/2-details.nes", 1,
                 Tweak::SprHigh, true, 337, 250},
        CycleRun{"tail_mmc3_sprites_a2", "blargg_collection/mmc3_test_2/rom_singles/2-details.nes", 2,
                 Tweak::SprHigh, true, 337, 250},
        CycleRun{"tail_mmc3_sprites_a3", "blargg_collection/mmc3_test_2/rom_singles/2-details.nes", 3,
                 Tweak::SprHigh, true, 337, 250},
        CycleRun{"tail_mmc1_a0", "blargg_collection/MMC1_A12/mmc1_a12.nes", 0, Tweak::None, false, 337, 250},
        CycleRun{"tail_light_gun_a1", "blargg_collection/scrolltest/scroll.nes", 1, Tweak::LightGun, false, 337,
                 250},
        CycleRun{"tail_pal_crowd", "blargg_collection/sprite_hit_tests_2005.10.05/01.basics.nes", 0, Tweak::Crowd,
                 true, 339, 250, 1},
        // The turn into the next line and its first dots, the odd-frame skip
        // among them where no tweak holds the line.
        CycleRun{"turn_nrom_a0", "blargg_collection/scrolltest/scroll.nes", 0, Tweak::None, false, 340, 0, 0, true},
        CycleRun{"turn_crowd_a1", "_nes20_prgram8k/extra_collection/ppu_sprite_overflow/rom_singles/02-details.nes",
                 1, Tweak::Crowd, true, 340, 0, 0, true},
        CycleRun{"turn_clip_left_a2", "blargg_collection/scrolltest/scroll.nes", 2, Tweak::ClipLeft, false, 340, 0, 0,
                 true},
        CycleRun{"turn_chr_ram_a3", "blargg_collection/240pee/240pee.nes", 3, Tweak::None, false, 340, 0, 0, true},
        CycleRun{"turn_mmc3_sprites_a0", "blargg_collection/mmc3_test_2/rom_singles/2-details.nes", 0,
                 Tweak::SprHigh, true, 340, 0, 0, true},
        CycleRun{"turn_scroll_write_a2", "blargg_collection/scrolltest/scroll.nes", 2, Tweak::Scroll, false, 340, 0, 0,
                 true},
        CycleRun{"turn_light_gun_a1", "blargg_collection/scrolltest/scroll.nes", 1, Tweak::LightGun, false, 340, 0,
                 0, true},
        CycleRun{"turn_pal", "blargg_collection/sprite_hit_tests_2005.10.05/01.basics.nes", 0, Tweak::None, true,
                 340, 0, 1, true}),
    // clang-format on
    [](const ::testing::TestParamInfo<CycleRun>& i) { return std::string(i.param.name); });

}  // namespace
