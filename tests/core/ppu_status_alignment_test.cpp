// $2002 around the end of vertical blank at each clock alignment: the vblank bit
// is the flag as the read begins, the hit and overflow bits the flags as the
// read's first first half leaves them, so all three clear at the same dot
// whatever the alignment puts among the read's ticks.
#include <gtest/gtest.h>

#include <cstring>

#include "core/bus.h"
#include "core/hw.h"
#include "core/ppu.h"
#include "tests/core/ppu_rig.h"

namespace {

class PpuStatusAtVblankEnd : public ::testing::TestWithParam<u8> {};

TEST_P(PpuStatusAtVblankEnd, BitsClearByTheDotTheReadStartsAt) {
    int seen_before = 0, seen_at = 0, seen_after = 0;
    // Each read is a fresh run, since a read clears the vblank flag; moving the
    // dot back by one or two in the middle of vertical blank lets the reads start
    // at every dot, not only at every third.
    for (int phase = 0; phase < 3; ++phase) {
        for (int offset = 0; offset < 5; ++offset) {
            ppurig::power(GetParam());
            ppurig::seek(260, 320);
            cyc_ppu.dot = static_cast<u16>(cyc_ppu.dot - phase);
            cyc_ppu.vblank = 1;
            cyc_ppu.s0hit = cyc_ppu.s0hit_late = 1;
            cyc_ppu.overflow = cyc_ppu.overflow_late = 1;
            ppurig::idle_cycles(6 + offset);
            bus_cycle_begin(0x2002, CYC_BUS_READ);  // runs the rest of the cycle before
            const u16 line = cyc_ppu.scanline, dot = cyc_ppu.dot;
            const u8 v = bus_read(0x2002);
            bus_cycle_end(false);
            // The read's first first half moves the picture processor one dot on;
            // the flags clear as it reaches (261, 1).
            const bool bits_kept = line == 260;
            const bool vblank_kept = line == 260 || dot == 0;
            EXPECT_EQ((v >> 7) & 1, vblank_kept ? 1 : 0) << "read starting at " << line << "," << dot;
            EXPECT_EQ((v >> 6) & 1, bits_kept ? 1 : 0) << "read starting at " << line << "," << dot;
            EXPECT_EQ((v >> 5) & 1, bits_kept ? 1 : 0) << "read starting at " << line << "," << dot;
            if (line == 260)
                ++seen_before;
            else if (dot == 0)
                ++seen_at;
            else
                ++seen_after;
        }
    }
    EXPECT_GT(seen_before, 0);
    EXPECT_GT(seen_at, 0);
    EXPECT_GT(seen_after, 0);
}

INSTANTIATE_TEST_SUITE_P(Alignments, PpuStatusAtVblankEnd, ::testing::Values(0, 1, 2, 3));

// $2002 read at every dot around the start of vertical blank, with the run modes
// and with full stepping: a read the modes let through without its clearing (the
// flag down, no rise on its way) must leave what the clearing read leaves, the
// flag's suppression included, a few cycles on.
class PpuStatusAtVblankStart : public ::testing::TestWithParam<u8> {};

TEST_P(PpuStatusAtVblankStart, ModesLeaveWhatFullSteppingLeaves) {
    int reads = 0;
    for (int phase = 0; phase < 3; ++phase) {
        for (int offset = 0; offset < 6; ++offset) {
            PpuState after[2];
            u8 value[2];
            for (int exact = 0; exact < 2; ++exact) {
                ppurig::power(GetParam());
                ppurig::seek(240, 320);
                cyc_ppu.dot = static_cast<u16>(cyc_ppu.dot - phase);
                ppu_exact_only = static_cast<u8>(exact);
                ppurig::idle_cycles(4 + offset);
                value[exact] = ppurig::rd(0x2002);
                ppurig::idle_cycles(4);
                after[exact] = cyc_ppu;
                ppu_exact_only = 0;
            }
            const u16 line = after[0].scanline, dot = after[0].dot;
            EXPECT_EQ(value[0], value[1]) << "read ending near " << line << "," << dot;
            EXPECT_EQ(after[0].vblank, after[1].vblank) << "read ending near " << line << "," << dot;
            EXPECT_EQ(std::memcmp(&after[0], &after[1], sizeof(PpuState)), 0)
                << "read ending near " << line << "," << dot;
            ++reads;
        }
    }
    EXPECT_EQ(reads, 18);
}

INSTANTIATE_TEST_SUITE_P(Alignments, PpuStatusAtVblankStart, ::testing::Values(0, 1, 2, 3));

}  // namespace
