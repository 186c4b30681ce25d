// Effects of switching rendering off and on mid-line and of a $2006 copy that
// lands next to the vertical increment: OAM row corruption, which a re-enable at
// alignment 1 or 2 avoids, and the AND of old v and new t.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>
#include <string>

#include "core/hw.h"
#include "core/ppu.h"
#include "tests/core/ppu_rig.h"

namespace {

using ppurig::seek;
using ppurig::wr;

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
    seek(245, 0);
    wr(0x2003, 0);
    for (int i = 0; i < 256; ++i) wr(0x2004, static_cast<u8>((i & 3) == 2 ? i & 0xE3 : i));
    std::array<u8, 256> before;
    std::memcpy(before.data(), cyc_ppu.oam, 256);
    wr(0x2001, 0x18);
    ppurig::finish_frame();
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
