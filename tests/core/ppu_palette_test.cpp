// The colour table generated from the composite signal: known colours, the
// blacks, and emphasis darkening.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "core/ppu.h"

namespace {

struct PaletteCase {
    // Index into cyc_palette_argb: the colour sits in the low six bits and the emphasis bits start
    // at bit 6, so 0x56 is colour 0x16 with the first emphasis bit and 0x1F0 is colour 0x30 with
    // all three.
    u32 entry;
    u32 argb;
};

std::string case_name(const PaletteCase& c) {
    char name[16];
    // The width is a minimum, so 0x1F0 gives Entry1F0; test names must be unique, so an entry can
    // be listed only once.
    std::snprintf(name, sizeof name, "Entry%02X", c.entry);
    return name;
}
void PrintTo(const PaletteCase& c, std::ostream* os) {
    char argb[16];
    std::snprintf(argb, sizeof argb, "%08X", c.argb);
    *os << case_name(c) << " ARGB " << argb;
}

class PpuPaletteTable : public ::testing::TestWithParam<PaletteCase> {
protected:
    // Runs once before the parameterised cases; the plain tests below belong to another suite and
    // build the table themselves.
    static void SetUpTestSuite() { ppu_build_palette(); }
};

TEST_P(PpuPaletteTable, EntryHasItsColour) {
    EXPECT_EQ(cyc_palette_argb[GetParam().entry], GetParam().argb) << std::hex << GetParam().entry;
}

INSTANTIATE_TEST_SUITE_P(Colours, PpuPaletteTable,
                         ::testing::Values(PaletteCase{0x00, 0xFF666666}, PaletteCase{0x01, 0xFF0020B9},
                                           PaletteCase{0x16, 0xFFC63500}, PaletteCase{0x21, 0xFF66A1FF},
                                           PaletteCase{0x2A, 0xFF36F633}, PaletteCase{0x20, 0xFFFFFFFF},
                                           PaletteCase{0x30, 0xFFFFFFFF}, PaletteCase{0x1F0, 0xFFA7A7A7},
                                           PaletteCase{0x56, 0xFFC92500}, PaletteCase{0x0D, 0xFF000000},
                                           PaletteCase{0x1D, 0xFF000000}),
                         [](const ::testing::TestParamInfo<PaletteCase>& i) { return case_name(i.param); });

TEST(PpuPalette, HuesFourteenAndFifteenAreBlackAtEveryLevel) {
    ppu_build_palette();
    for (u32 level = 0; level < 4; ++level) {
        EXPECT_EQ(cyc_palette_argb[level * 16 + 14], 0xFF000000u) << level;
        EXPECT_EQ(cyc_palette_argb[level * 16 + 15], 0xFF000000u) << level;
    }
}

TEST(PpuPalette, EmphasisNeverBrightensAChannel) {
    ppu_build_palette();
    for (u32 c = 0; c < 64; ++c) {
        // All three emphasis bits are set here. A single bit can raise a channel: red is C6 in
        // entry 0x16 but C9 in 0x56.
        u32 plain = cyc_palette_argb[c], all = cyc_palette_argb[7 << 6 | c];
        // Shifts 0, 8 and 16 reach blue, green and red; alpha is left out.
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_LE((all >> shift) & 0xFF, (plain >> shift) & 0xFF) << std::hex << c;
    }
}

TEST(PpuPalette, FrameMapsThroughTheTableWithEmphasis) {
    ppu_build_palette();
    cyc_frame[0] = 0x16;
    // Shift binds before OR, giving entry 0x56.
    cyc_frame[1] = 1 << 6 | 0x16;
    static u32 out[PPU_WIDTH * PPU_HEIGHT];
    cyc_frame_argb(out);
    EXPECT_EQ(out[0], 0xFFC63500u);
    EXPECT_EQ(out[1], 0xFFC92500u);
}

}  // namespace
