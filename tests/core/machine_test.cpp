// The machine interface: power-on RAM patterns, the light gun's aim and port
// rules, peeks without side effects, and that runs are deterministic whether the
// frame is run whole or entered after single steps.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "cart/cart.h"
#include "core/cpu.h"
#include "core/hw.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "core/zapper.h"
#include "tests/support/romrun.h"
#include "tests/support/testing.h"

// In mode 0 the expected bytes depend on bits 1 and 4 of the index: 0F where they differ, F0 where
// they agree. Index 0x02 has only bit 1 set and gives 0F; 0x12 has both and gives F0. Mode 7
// expects the same byte as mode 0 at 0x12.
TEST(Machine, PowerOnRamPatterns) {
    ASSERT_TRUE(kt::rom_load("nestest/nestest.nes"));
    struct Case {
        u8 mode;
        u16 index;
        u8 value;
    };
    const Case cases[] = {
        {0, 0x00, 0xF0},  {0, 0x02, 0x0F}, {0, 0x10, 0x0F}, {0, 0x12, 0xF0}, {0, 0x7FF, 0xF0},
        {0, 0x7EE, 0x0F}, {1, 0x10, 0x00}, {2, 0x10, 0xFF}, {7, 0x12, 0xF0},
    };
    for (const Case& c : cases) {
        // Set before power-on, because the fill happens there.
        cyc_ram_fill_mode = c.mode;
        cyc_power_on(0);
        EXPECT_EQ(cyc_hw.ram[c.index], c.value) << "mode " << int(c.mode) << " index " << c.index;
        EXPECT_EQ(cyc_hw.tick, 1);
    }
    // The mode is a global, so it is put back for later tests.
    cyc_ram_fill_mode = 0;
}

TEST(Machine, ZapperAimAndPort) {
    ASSERT_TRUE(kt::rom_load("nestest/nestest.nes"));
    EXPECT_FALSE(cyc_zapper_set_port(3));
    ASSERT_TRUE(cyc_zapper_set_port(1));
    // One past the last column: both coordinates become -1 although y is valid, yet the trigger is
    // still taken.
    cyc_zapper_aim(256, 10, 1);
    ZapperInfo z;
    cyc_zapper_state(&z);
    EXPECT_EQ(z.port, 1u);
    EXPECT_EQ(z.x, -1);
    EXPECT_EQ(z.y, -1);
    EXPECT_EQ(z.trigger, 1);
    EXPECT_EQ(z.light_seen, 0);
    cyc_zapper_aim(-1, 5, 0);  // negative is off screen too (unsigned comparison)
    cyc_zapper_state(&z);
    EXPECT_EQ(z.x, -1);
    // The bottom-right pixel is still on screen, which pins the limit from the inside.
    cyc_zapper_aim(255, 239, 0);
    cyc_zapper_state(&z);
    EXPECT_EQ(z.x, 255);
    EXPECT_EQ(z.y, 239);
    cyc_power_on(0);  // power-on detaches the gun
    cyc_zapper_state(&z);
    EXPECT_EQ(z.port, 0u);
}

TEST(Machine, PeekHasNoSideEffects) {
    ASSERT_TRUE(kt::rom_load("nestest/nestest.nes"));
    u8 v = 0;
    u8 bus = cyc_hw.data_bus;
    EXPECT_TRUE(bus_peek(0xC000, &v));
    EXPECT_EQ(v, 0x4C);  // nestest starts with JMP
    // Real reads here change state: $4016 shifts the controller and $2002 clears the vblank flag,
    // so a peek must refuse them.
    EXPECT_FALSE(bus_peek(0x4016, &v));
    EXPECT_FALSE(bus_peek(0x2002, &v));
    cyc_cart.prg_off[0] = 0x40000000;  // unmapped slot
    EXPECT_FALSE(bus_peek(0x8000, &v));
    EXPECT_EQ(cyc_hw.data_bus, bus);
}

TEST(Machine, RegionAndClockFigures) {
    ASSERT_TRUE(kt::rom_load("nestest/nestest.nes"));
    EXPECT_FALSE(cyc_set_region(2));
    ASSERT_TRUE(cyc_set_region(1));
    cyc_power_on(7);
    EXPECT_EQ(cyc_region_now(), 1);
    EXPECT_EQ(cyc_region.phase, 2);
    EXPECT_DOUBLE_EQ(cyc_cpu_clock(), 1662607.03125);
    // 312 lines of 341 dots at 3.2 dots per CPU cycle make 33,247.5 cycles; divided by the clock
    // above, that is about 0.019997 s.
    EXPECT_DOUBLE_EQ(cyc_frame_period(), 0.019997208826311463);
    ASSERT_TRUE(cyc_set_region(0));
    cyc_power_on(7);
    EXPECT_EQ(cyc_hw.align, 3);
    // 21,477,272 Hz divided by 12.
    EXPECT_DOUBLE_EQ(cyc_cpu_clock(), 1789772.6666666667);
}

namespace {

using HashLine = std::pair<u64, u64>;

// Reloads the ROM on each call, so that runs start alike and their hash lists can be compared. It
// uses EXPECT because a fatal assertion needs a function returning void.
std::vector<HashLine> run_hashes(const char* rom, int frames, int steps_before_each) {
    EXPECT_TRUE(kt::rom_load(rom));
    std::vector<HashLine> lines;
    for (int f = 0; f < frames; ++f) {
        // Single steps that stay inside the frame, then the rest of the frame.
        if (f > 0) {
            // cyc_run_frame then finishes the frame already begun, so the steps must fit within
            // one frame or the hashes would be taken at a later frame boundary.
            for (int k = 0; k < steps_before_each && !cyc_stop; ++k) cyc_step();
        }
        cyc_run_frame();
        lines.push_back({cyc_state_hash(), cyc_hw_hash()});
    }
    return lines;
}

}  // namespace

TEST(Machine, RunsAreDeterministic) {
    const char* rom = "blargg_collection/instr_misc/instr_misc.nes";
    std::vector<HashLine> a = run_hashes(rom, 120, 0);
    std::vector<HashLine> b = run_hashes(rom, 120, 0);
    std::vector<HashLine> c = run_hashes(rom, 120, 25);
    ASSERT_EQ(a.size(), 120u);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    // Guards against hashes that never change, which would make the equalities above meaningless.
    EXPECT_NE(a.front(), a.back());
}

// Loading leaves the reset pending in power_flag; the first frame carries it out and clears the
// flag.
TEST(Machine, FirstFrameRunsTheResetSequence) {
    ASSERT_TRUE(kt::rom_load("nestest/nestest.nes"));
    EXPECT_EQ(cyc_cpu.power_flag, 1);
    cyc_run_frame();
    EXPECT_EQ(cyc_cpu.power_flag, 0);
    EXPECT_EQ(cyc_cpu.i, 1);
}

TEST(Machine, ProgramRomHashIsFnv1a) {
    ASSERT_TRUE(kt::rom_load("nestest/nestest.nes"));
    u32 h = 0x811C9DC5u;
    // FNV-1a needs the XOR before the multiply, and relies on u32 wrapping modulo 2^32.
    for (u32 i = 0; i < cyc_cart.prg_size; ++i) h = (h ^ cyc_cart.prg_rom[i]) * 16777619u;
    EXPECT_EQ(cart_prg_hash(), h);
}

TEST(Machine, ZapperSensesBrightPixelsInItsBox) {
    ASSERT_TRUE(kt::rom_load("nestest/nestest.nes"));
    ASSERT_TRUE(cyc_zapper_set_port(2));
    cyc_zapper_aim(100, 50, 0);
    // A fixed counter makes the expiry exact: 1000 + 6820 = 7820.
    cyc_zapper.dot_counter = 1000;
    struct Case {
        i32 x, y;
        u16 pixel;
        u64 light_until;
    };
    const Case cases[] = {
        {100, 50, 0x0F, 0},     // black: no light
        {105, 50, 0x30, 0},     // white, but outside the 9 x 9 box
        {104, 46, 0x30, 7820},  // white at the box's corner: 6,820 dots of light
    };
    for (const Case& c : cases) {
        // Cleared so that light from one case cannot carry into the next.
        cyc_zapper.light_until = 0;
        cyc_zapper_sense(c.x, c.y, c.pixel);
        EXPECT_EQ(cyc_zapper.light_until, c.light_until) << c.x << "," << c.y << " pixel " << c.pixel;
    }
    ZapperInfo z;
    cyc_zapper_state(&z);
    // Depends on the lit case being last: its expiry of 7820 is still ahead of the counter at
    // 1000.
    EXPECT_EQ(z.light_seen, 1);
}
