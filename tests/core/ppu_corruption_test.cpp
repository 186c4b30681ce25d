// Effects of switching rendering off and on mid-line and of a $2006 copy that
// lands next to the vertical increment: OAM row corruption, which a re-enable at
// alignment 1 or 2 avoids, the same through the run modes as through the exact
// half-steps when rendering comes back within the sprite fetches, and the AND of
// old v and new t.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>
#include <string>

#include "core/hw.h"
#include "core/ppu.h"
#include "tests/core/ppu_rig.h"
#include "tests/core/ppu_snapshot.h"

namespace {

using ppurig::seek;
using ppurig::wr;

// Sprite memory with every byte different, rendering on, the next frame begun.
void lay_out_sprite_memory() {
    seek(245, 0);
    wr(0x2003, 0);
    for (int i = 0; i < 256; ++i) wr(0x2004, static_cast<u8>((i & 3) == 2 ? i & 0xE3 : i));
    wr(0x2001, 0x18);
    ppurig::finish_frame();
}

struct CutCase {
    u8 align;
    u16 cut_dot;
    bool corrupts;
};

std::string case_name(const CutCase& c) {
    return "Align" + std::to_string(c.align) + "_Dot" + std::to_string(c.cut_dot);
}
void PrintTo(const CutCase& c, std::ostream* os) { *os << case_name(c) << (c.corrupts ? " corrupts" : " keeps"); }

class PpuOamCorruption : public ::testing::TestWithParam<CutCase> {};

TEST_P(PpuOamCorruption, ReenablingAfterACutMidLine) {
    ppurig::power(GetParam().align);
    lay_out_sprite_memory();
    std::array<u8, 256> before;
    std::memcpy(before.data(), cyc_ppu.oam, 256);
    seek(100, GetParam().cut_dot);  // in the sprite evaluation or the sprite fetches
    wr(0x2001, 0x00);
    seek(103, 20);
    wr(0x2001, 0x18);
    seek(105, 0);
    bool changed = std::memcmp(before.data(), cyc_ppu.oam, 256) != 0;
    EXPECT_EQ(changed, GetParam().corrupts);
    if (changed) {
        // The row that changed now holds OAM bytes 0-7.
        int row = -1;
        for (int r = 1; r < 32; ++r)
            if (std::memcmp(before.data() + r * 8, cyc_ppu.oam + r * 8, 8) != 0) row = r;
        ASSERT_GT(row, 0);
        EXPECT_EQ(0, std::memcmp(cyc_ppu.oam + row * 8, before.data(), 8));
    }
}

INSTANTIATE_TEST_SUITE_P(Alignments, PpuOamCorruption,
                         // The cut itself copies nothing at any alignment: the row is copied
                         // when rendering resumes, unless the re-enable comes at alignment 1 or 2.
                         // A cut during the sprite fetches leaves its row as one during the
                         // evaluation does.
                         ::testing::Values(CutCase{0, 150, true}, CutCase{1, 150, false}, CutCase{1, 151, false},
                                           CutCase{2, 150, false}, CutCase{2, 151, false}, CutCase{3, 150, true},
                                           CutCase{3, 151, true}, CutCase{0, 280, true}, CutCase{1, 280, false},
                                           CutCase{2, 280, false}, CutCase{3, 280, true}, CutCase{3, 300, true}),
                         [](const ::testing::TestParamInfo<CutCase>& i) { return case_name(i.param); });

// Rendering switched off and back on within one line's sprite fetches: the cut
// is still pending as rendering comes back there, and takes its row then. The
// run modes (mode 3 and its line runs take the dots again once its conditions
// hold) must leave what the exact half-steps leave, the copied row included.
struct ReturnCase {
    u8 align;
    u16 off_dot, on_dot;  // of line 100
};

TEST(PpuCutInTheSpriteFetches, RunModesLeaveWhatTheHalfStepsLeave) {
    // clang-format off
    const ReturnCase cases[] = {
        {0, 252, 264}, {1, 252, 264}, {2, 252, 264}, {3, 252, 264},
        {0, 258, 270}, {1, 260, 272}, {2, 262, 274}, {3, 258, 276},
        {0, 280, 296}, {1, 281, 299}, {2, 283, 300}, {3, 280, 294},
        {0, 300, 312}, {1, 298, 314}, {2, 301, 316}, {3, 302, 318},
    };
    // clang-format on
    int copied = 0, mode3_after = 0;
    for (const ReturnCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "alignment " << int(c.align) << " off at " << c.off_dot << " on at "
                                        << c.on_dot);
        ppurig::power(c.align);
        lay_out_sprite_memory();
        std::array<u8, 256> before;
        std::memcpy(before.data(), cyc_ppu.oam, 256);
        seek(100, c.off_dot);
        // From the same state, once through the exact half-steps, once through
        // the run modes.
        const ppusnap::Snapshot start = ppusnap::Snapshot::take();
        ppusnap::Snapshot runs[2];
        for (const bool exact : {true, false}) {
            start.restore();
            ppu_exact_only = exact ? 1 : 0;
            wr(0x2001, 0x00);
            seek(100, c.on_dot);
            wr(0x2001, 0x18);
            bool line_mode = false;
            while (cyc_ppu.scanline == 100) {
                ppurig::idle_cycles(1);
                line_mode |= !exact && ppu_run_mode == PPU_MODE_LINE && cyc_ppu.scanline == 100;
            }
            seek(103, 0);
            mode3_after += line_mode;
            runs[exact ? 0 : 1].refill();
            ppu_exact_only = 0;
        }
        copied += std::memcmp(before.data(), runs[0].ppu.oam, 256) != 0;
        EXPECT_EQ(ppusnap::difference(runs[0], runs[1]), "");
    }
    // The cases show something: rows copied, and mode 3 back before the line ends.
    EXPECT_GT(copied, 4);
    EXPECT_GT(mode3_after, 4);
}

struct CopyCase {
    u16 write_dot;  // dot at which the second $2006 write happens (alignment 0, delay 4)
    bool anded;     // the copy lands just before the vertical increment
};

std::string case_name(const CopyCase& c) { return "Dot" + std::to_string(c.write_dot); }
void PrintTo(const CopyCase& c, std::ostream* os) { *os << case_name(c) << (c.anded ? " anded" : " plain"); }

class PpuLateAddressCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(PpuLateAddressCopy, MeetsTheVerticalIncrement) {
    ppurig::power(0);
    cyc_ppu.show_bg = cyc_ppu.instant_bg = cyc_ppu.eval_bg = 1;
    while (!(cyc_ppu.scanline == 60 && cyc_ppu.dot == GetParam().write_dot)) {
        ppu_half_step_first();
        ppu_half_step_second();
    }
    ppu_write_register(0x2006, 0x2B);
    ppu_write_register(0x2006, 0xCD);
    const u16 old_v = cyc_ppu.w2006_old_v;
    while (cyc_ppu.dot != 257) {
        ppu_half_step_first();
        if (cyc_ppu.dot == 257) break;
        ppu_half_step_second();
    }
    if (GetParam().anded)
        EXPECT_EQ(cyc_ppu.v, (old_v & 0x2BCD) & 0x7FFF) << std::hex << old_v;
    else
        EXPECT_EQ(cyc_ppu.v & 0x7BE0, 0x3BCD & 0x7BE0);  // the new t, one fine-Y step down
}

INSTANTIATE_TEST_SUITE_P(Dots, PpuLateAddressCopy,
                         ::testing::Values(CopyCase{252, true}, CopyCase{251, false}, CopyCase{240, false}),
                         [](const ::testing::TestParamInfo<CopyCase>& i) { return case_name(i.param); });

}  // namespace
