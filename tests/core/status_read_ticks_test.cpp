// The seven ticks a $2002 read runs from tick 0 in one straight sequence, against
// hw_run_ticks up to the read's first first half and on from there: the same
// half-steps, interrupt samples and tick, and the latch point at the same tick,
// in every run mode the read can meet and at each clock alignment.
#include <gtest/gtest.h>

#include "core/bus.h"
#include "core/clock_cycle.h"
#include "core/hw.h"
#include "core/ppu.h"
#include "tests/core/ppu_rig.h"
#include "tests/core/ppu_snapshot.h"

namespace {

// Reads from (line, dot), each of the three dots of a cycle, and `cycles` cycles on.
struct ReadAt {
    const char* what;
    u8 mask;  // $2001
    u16 line, dot;
    int cycles;
};

const ReadAt kReads[] = {
    {"mid-line", 0x1E, 30, 100, 1},          {"sprite fetches", 0x1E, 30, 280, 1},
    {"line turn", 0x1E, 30, 334, 3},         {"vertical blank", 0x1E, 245, 100, 1},
    {"vblank flag rise", 0x1E, 240, 330, 6}, {"rendering off", 0x00, 100, 100, 1},
    {"pre-render line", 0x1E, 261, 2, 1},
};

u8 latched_hit, latched_tick;

class StatusReadTicks : public ::testing::TestWithParam<u8> {};

TEST_P(StatusReadTicks, StraightSequenceMatchesTickByTick) {
    const u8 align = GetParam();
    for (const ReadAt& r : kReads)
        for (int phase = 0; phase < 3; ++phase)
            for (int k = 0; k < r.cycles; ++k) {
                ppurig::power(align);
                ppurig::wr(0x2000, 0x80);  // the NMI line follows the flag, so a misplaced sample shows
                ppurig::wr(0x2001, r.mask);
                ppurig::seek(r.line, r.dot);
                cyc_ppu.dot = static_cast<u16>(cyc_ppu.dot - phase);
                ppurig::idle_cycles(k);
                cyc_ppu.s0hit = 0;
                bus_cycle_begin(0x2002, CYC_BUS_READ);  // the cycle before, up to tick 0
                ASSERT_EQ(cyc_hw.tick, 0) << r.what;
                const ppusnap::Snapshot start = ppusnap::Snapshot::take();

                hw_run_ticks_0_to_6_ntsc([] {
                    latched_hit = cyc_ppu.s0hit;
                    latched_tick = cyc_hw.tick;
                });
                const ppusnap::Snapshot straight = ppusnap::Snapshot::take();
                const u8 straight_tick = cyc_hw.tick, straight_hit = latched_hit, straight_at = latched_tick;

                start.restore();
                cyc_hw.tick = 0;
                const int to_first = ((4 - ((cyc_hw.tick + align) & 3)) & 3) + 1;
                hw_run_ticks(to_first);
                const u8 stepped_hit = cyc_ppu.s0hit, stepped_at = cyc_hw.tick;
                hw_run_ticks(7 - to_first);
                const ppusnap::Snapshot stepped = ppusnap::Snapshot::take();

                EXPECT_EQ(ppusnap::difference(straight, stepped), "") << r.what << " align " << int(align);
                EXPECT_EQ(straight_tick, cyc_hw.tick) << r.what;
                EXPECT_EQ(straight_at, stepped_at) << r.what;
                EXPECT_EQ(straight_hit, stepped_hit) << r.what;
                bus_cycle_end(false);
            }
}

// The rest of the read's cycle, ticks 8-11, which the next access runs.
TEST_P(StatusReadTicks, CycleRestMatchesTickByTick) {
    const u8 align = GetParam();
    for (const ReadAt& r : kReads)
        for (int phase = 0; phase < 3; ++phase)
            for (int k = 0; k < r.cycles; ++k) {
                ppurig::power(align);
                ppurig::wr(0x2000, 0x80);
                ppurig::wr(0x2001, r.mask);
                ppurig::seek(r.line, r.dot);
                cyc_ppu.dot = static_cast<u16>(cyc_ppu.dot - phase);
                ppurig::idle_cycles(k);
                ppurig::rd(0x2002);
                ASSERT_EQ(cyc_hw.tick, 8) << r.what;
                const ppusnap::Snapshot start = ppusnap::Snapshot::take();
                clock_finish_cycle_slow();
                const ppusnap::Snapshot straight = ppusnap::Snapshot::take();
                const u8 straight_tick = cyc_hw.tick;
                start.restore();
                cyc_hw.tick = 8;
                for (u8 t = 8; t <= 11; ++t) clock_run_tick(t);
                cyc_hw.tick = 0;
                EXPECT_EQ(ppusnap::difference(straight, ppusnap::Snapshot::take()), "")
                    << r.what << " align " << int(align);
                EXPECT_EQ(straight_tick, cyc_hw.tick) << r.what;
            }
}

INSTANTIATE_TEST_SUITE_P(Alignments, StatusReadTicks, ::testing::Values(0, 1, 2, 3));

}  // namespace
