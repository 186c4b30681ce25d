// Frame and dot timing: frame lengths per region with and without the odd-frame
// skip, extra scanlines, and what the first dots after power-on settle.
#include <gtest/gtest.h>

#include <cstring>

#include "core/hw.h"
#include "core/ppu.h"
#include "core/run_loop.h"
#include "tests/core/ppu_rig.h"

namespace {

// Dots from one frame completion to the next, over `frames` frames.
std::vector<long> frame_lengths(int frames) {
    // Runs on to the next frame completion first and throws those dots away, so the count below
    // starts on a frame boundary wherever the caller left the PPU. One pair of half-steps is one
    // dot.
    std::vector<long> out;
    cyc_frame_complete = 0;
    while (!cyc_frame_complete) {
        ppu_half_step_first();
        ppu_half_step_second();
    }
    for (int f = 0; f < frames; ++f) {
        cyc_frame_complete = 0;
        long dots = 0;
        while (!cyc_frame_complete) {
            ppu_half_step_first();
            ppu_half_step_second();
            ++dots;
        }
        out.push_back(dots);
    }
    return out;
}

struct LengthCase {
    const char* name;
    u8 pal;
    u8 mask;         // $2001
    u16 extra;       // extra scanlines
    long even, odd;  // alternate frame lengths (either order)
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class PpuFrameLength : public ::testing::TestWithParam<LengthCase> {};

// Four frames give three neighbouring pairs. Checking each pair's sum forces the lengths to
// alternate without fixing which comes first: with rendering on, 89342 + 89341 = 178683, while two
// short frames in a row would give 178682. The check on single lengths rejects pairs that only add
// up by chance.
TEST_P(PpuFrameLength, CountsDots) {
    const LengthCase& c = GetParam();
    ppurig::power(0, c.pal);
    cyc_timing.extra_scanlines = c.extra;
    ppurig::wr(0x2001, c.mask);
    std::vector<long> got = frame_lengths(4);
    // The setting is global, so it goes back to 0 before the checks.
    cyc_timing.extra_scanlines = 0;
    for (int i = 0; i + 1 < 4; ++i) {
        EXPECT_EQ(got[i] + got[i + 1], c.even + c.odd) << "frames " << i << "," << i + 1;
        EXPECT_TRUE(got[i] == c.even || got[i] == c.odd) << got[i];
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Regions, PpuFrameLength,
    ::testing::Values(LengthCase{"ntsc_blank", 0, 0x00, 0, 89342, 89342},
                      LengthCase{"ntsc_rendering", 0, 0x18, 0, 89342, 89341},
                      LengthCase{"ntsc_bg_only", 0, 0x08, 0, 89342, 89341},
                      LengthCase{"pal_blank", 1, 0x00, 0, 106392, 106392},
                      LengthCase{"pal_rendering", 1, 0x18, 0, 106392, 106392},
                      LengthCase{"ntsc_extra_20", 0, 0x00, 20, 89342 + 20 * 341, 89342 + 20 * 341},
                      LengthCase{"ntsc_extra_rendering", 0, 0x18, 7, 89342 + 7 * 341, 89341 + 7 * 341}),
    [](const ::testing::TestParamInfo<LengthCase>& i) { return std::string(i.param.name); });
// clang-format on

TEST(PpuTiming, ExtraScanlinesRaiseTheFrameEventOncePerFrame) {
    ppurig::power();
    cyc_timing.extra_scanlines = 5;
    cyc_frame_event_line = 241;
    int events = 0, repeats_seen = 0;
    // With five extra lines a frame is (262 + 5) * 341 = 91047 dots, so the loop covers three
    // frames less 141 dots. Clearing the event before each dot makes the sum count how often it is
    // raised.
    for (long d = 0; d < 3L * 91000; ++d) {
        cyc_frame_event = 0;
        ppu_half_step_first();
        ppu_half_step_second();
        events += cyc_frame_event;
        // Dot 0 comes once in each extra line, so three frames of five give 15.
        if (cyc_timing.extra_active && cyc_ppu.dot == 0) ++repeats_seen;
    }
    cyc_frame_event_line = -1;
    cyc_timing.extra_scanlines = 0;
    EXPECT_EQ(events, 3);
    EXPECT_EQ(repeats_seen, 15);
}

TEST(PpuTiming, SkippedDotLastsOneDot) {
    ppurig::power();
    ppurig::wr(0x2001, 0x18);
    int skipped_positions = 0;
    for (long d = 0; d < 2L * 89342 + 10; ++d) {
        ppu_half_step_first();
        // Looked at between the two half-steps, while the flag is up. If it lasted into another
        // dot, the position checks and the count of one would both fail.
        if (cyc_ppu.skipped_dot) {
            EXPECT_EQ(cyc_ppu.scanline, 0);
            EXPECT_EQ(cyc_ppu.dot, 1);
            ++skipped_positions;
        }
        ppu_half_step_second();
    }
    EXPECT_EQ(skipped_positions, 1);
}

TEST(PpuTiming, FirstFrameAfterPowerOnHasNoSkip) {
    ppurig::power();
    // Here the order matters, unlike in PpuFrameLength: the full frame must come before the short
    // one, which pins down the parity that power-on starts with.
    cyc_ppu.show_bg = cyc_ppu.instant_bg = 1;
    std::vector<long> got = frame_lengths(2);
    EXPECT_EQ(got[0], 89342);
    EXPECT_EQ(got[1], 89341);
}

TEST(PpuTiming, SettlingReadChainReadsPatternZeroInTheSecondDot) {
    // Pattern ROM, so the settling write chain's stray store cannot reach $0000.
    static std::vector<u8> image;
    image = kt::self_describing_image({.board = 0, .prg_16k = 2, .chr_8k = 1});
    ASSERT_TRUE(cart_load_image(image.data(), image.size()));
    cyc_set_region(0);
    cyc_power_on(1);  // alignment 1: power-on runs no half-step ahead
    // A marker at pattern address $0000, where v points during the settling read.
    cyc_cart.chr[0] = 0x5A;
    ppu_half_step_first();
    ppu_half_step_second();
    EXPECT_EQ(cyc_ppu.v, 0);
    ppu_half_step_first();
    EXPECT_EQ(cyc_ppu.read_buffer, 0x5A);
    ppu_half_step_second();
    EXPECT_EQ(cyc_ppu.v, 1);
    ppu_half_step_first();
    ppu_half_step_second();
    // By the end of the third dot both chains alternate and v is still 1, so the read has advanced
    // the address once and no more.
    const u8 rest[5] = {0, 1, 0, 1, 0};
    EXPECT_EQ(0, std::memcmp(cyc_ppu.rl, rest, 5));
    EXPECT_EQ(0, std::memcmp(cyc_ppu.wl, rest, 5));
    EXPECT_EQ(cyc_ppu.v, 1);
}

TEST(PpuTiming, ScanlineRecordCapturesRegistersAtDotOne) {
    ppurig::power();
    ppurig::wr(0x2000, 0x38);  // 8x16, bg at $1000, sprites at $1000
    ppurig::wr(0x2001, 0xFE);  // all emphasis, both layers, no greyscale
    ppurig::set_addr(0x2345);
    ppurig::finish_frame();
    // The first call ends the frame in which the registers were written; the second gives a whole
    // frame recorded with them in place.
    ppurig::finish_frame();
    const u8* r = cyc_get_scanline_regs() + 239 * 6;
    EXPECT_EQ(r[3], 0x38);
    EXPECT_EQ(r[4], (7 << 5) | 0x1E);
    EXPECT_EQ(r[5], 0);
}

}  // namespace
