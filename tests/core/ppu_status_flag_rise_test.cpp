// $2002's hit and overflow bits read at every dot around the dot each flag goes
// up, at each clock alignment, with the run modes and with full stepping: the
// read sees a flag from the dot it goes up at, latched as the read's first
// first half leaves the picture processor (one dot past the dot the read
// starts at). A short bench of the same rises the long machine runs check.
#include <gtest/gtest.h>

#include <vector>

#include "core/bus.h"
#include "core/hw.h"
#include "core/ppu.h"
#include "tests/core/ppu_rig.h"

namespace {

using ppurig::fill_vram;
using ppurig::wr;

constexpr int kLine = 341;

struct Rise {
    const char* name;
    u8 bit;
    u8 sprite_y;  // of sprites 0-8 (the rest below the picture)
    u8 sprite_x;
    int first_seen;  // line * 341 + dot of the first read that sees the flag
};

// The hit: sprite 0 at X=0, Y=0 over an opaque background goes up at dot 2 of
// line 1. The overflow: nine sprites in range on line 60, the ninth's Y read
// at dot 65 + 8 * 8 and checked on the next dot, seen from the dot after.
const Rise kRises[] = {
    {"hit", 0x40, 0, 0, 1 * kLine + 2},
    {"overflow", 0x20, 60, 100, 60 * kLine + 131},
};

class PpuStatusFlagRise : public ::testing::TestWithParam<u8> {};

TEST_P(PpuStatusFlagRise, SeenFromTheDotTheFlagGoesUp) {
    for (const Rise& rise : kRises) {
        for (u8 exact = 0; exact < 2; ++exact) {
            std::vector<int> met(9, 0);
            for (int phase = 0; phase < 3; ++phase) {
                SCOPED_TRACE(std::string(rise.name) + (exact ? ", full stepping" : ", run modes") + ", phase " +
                             std::to_string(phase));
                ppurig::power(GetParam());
                ppurig::seek(245, 0);
                fill_vram(0x0000, 0xFF, 8);  // tile 0: every pixel opaque
                fill_vram(0x0008, 0x00, 8);
                fill_vram(0x2000, 0x00, 960);
                wr(0x2003, 0);
                for (int i = 0; i < 64; ++i) {
                    const bool used = i < 9;
                    for (u8 b : {used ? rise.sprite_y : u8{0xF0}, u8{0}, u8{0}, used ? rise.sprite_x : u8{0}})
                        wr(0x2004, b);
                }
                ppurig::set_addr(0x2000);
                wr(0x2005, 0);
                wr(0x2005, 0);
                wr(0x2001, 0x1E);
                ppurig::finish_frame();  // the frame in which rendering was switched on
                ppurig::finish_frame();
                // A dot or two taken out of vertical blank moves the reads onto every dot.
                ppurig::seek(250, 100);
                cyc_ppu.dot = static_cast<u16>(cyc_ppu.dot - phase);
                ppu_exact_only = exact;
                const int from = rise.first_seen - 30;
                ppurig::seek(static_cast<u16>(from / kLine), static_cast<u16>(from % kLine));
                for (int read = 0; read < 20; ++read) {
                    bus_cycle_begin(0x2002, CYC_BUS_READ);
                    const int at = cyc_ppu.scanline * kLine + cyc_ppu.dot + 1;
                    const u8 v = bus_read(0x2002);
                    bus_cycle_end(false);
                    const int d = at - rise.first_seen;
                    if (d >= -4 && d <= 4) ++met[d + 4];
                    EXPECT_EQ((v & rise.bit) != 0, d >= 0)
                        << "read latching line " << at / kLine << " dot " << at % kLine << " (" << d << ")";
                }
                ppu_exact_only = 0;
            }
            for (int d = -4; d <= 4; ++d)
                EXPECT_GT(met[d + 4], 0) << rise.name << ": no read " << d << " dots from the rise";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Alignments, PpuStatusFlagRise, ::testing::Values(0, 1, 2, 3));

}  // namespace
