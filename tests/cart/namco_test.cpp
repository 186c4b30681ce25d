// The Namco 163 and 175/340 boards: PRG RAM write protection per 2 KB, pattern
// slots and nametable quarters that show nametable RAM or pattern memory, the
// sound RAM port with its stopping auto-increment, the channel rota, the phase
// wrap, the 15-bit IRQ counter, and the board 210 variants.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "cart/cart.h"
#include "core/hw.h"
#include "tests/cart/cart_rig.h"

using cart_rig::Image;
using cart_rig::run_cycles;

namespace {

Image namco(int board = 19, u8 submapper = 0, u32 prg_ram = 8192) {
    return cart_rig::nes2_image(board, submapper, prg_ram, 8);
}

u8* sound_ram() { return cyc_cart.extra_ram; }

TEST(Namco163, PrgRamWriteProtectPerTwoKilobytes) {
    struct Case {
        u8 protect;
        std::array<bool, 4> writable;  // $6000, $6800, $7000, $7800
    };
    const Case cases[] = {
        {0x40, {true, true, true, true}},     {0x41, {false, true, true, true}},    {0x4A, {true, false, true, false}},
        {0x50, {false, false, false, false}}, {0x00, {false, false, false, false}},
    };
    for (const Case& t : cases) {
        cart_rig::load(namco());
        cart_write(0xF800, t.protect);
        for (int q = 0; q < 4; ++q) {
            const u16 a = static_cast<u16>(0x6000 + q * 0x800 + 0x12);
            cart_write(a, 0x5A);
            u8 v = 0xEE;
            ASSERT_TRUE(cart_read(a, &v));
            EXPECT_EQ(v == 0x5A, t.writable[q]) << "protect $" << std::hex << int(t.protect) << " quarter " << q;
        }
    }
}

TEST(Namco163, PrgBanksAndTheFixedLastBank) {
    cart_rig::load(namco());
    cart_write(0xE000, 0x43);  // bit 6 is the sound switch, not a bank bit
    cart_write(0xE800, 0xC5);
    cart_write(0xF000, 0x3F);
    EXPECT_EQ(cart_rig::prg_pages(), (std::array<int, 8>{6, 7, 10, 11, 30, 31, 30, 31}));
}

TEST(Namco163, PatternSlotsShowNametableRam) {
    struct Case {
        u8 reg;
        u8 e800;
        bool ciram;
        u32 offset;  // chr_off of the slot
    };
    const Case cases[] = {
        {0xE1, 0x00, true, 0x400},
        {0xE0, 0x00, true, 0x000},
        {0xE1, 0x40, false, (0xE1 & 255u) * 1024},  // bank $E1 masked by 256 banks
        {0xDF, 0x00, false, 0xDFu * 1024},
        {0xE1, 0x80, true, 0x400},  // bit 7 only switches the upper half
    };
    for (const Case& t : cases) {
        cart_rig::load(namco());
        cart_write(0xE800, t.e800);
        cart_write(0x8800, t.reg);  // slot 1
        EXPECT_EQ((cyc_cart.chr_ciram_mask >> 1) & 1, t.ciram ? 1 : 0) << std::hex << int(t.reg);
        EXPECT_EQ(cyc_cart.chr_writable[1], t.ciram ? 1 : 0);
        EXPECT_EQ(cyc_cart.chr_off[1], t.offset);
        EXPECT_EQ(cyc_cart.chr_ciram_mask & ~2u, 0u);
    }
    // Upper slots follow bit 7.
    cart_rig::load(namco());
    cart_write(0xB800, 0xE1);
    EXPECT_EQ(cyc_cart.chr_ciram_mask, 0x80);
    cart_write(0xE800, 0x80);
    EXPECT_EQ(cyc_cart.chr_ciram_mask, 0x00);
}

TEST(Namco163, NametableQuartersFromRamOrPatternMemory) {
    cart_rig::load(namco());
    cart_write(0xC000, 0xE0);
    cart_write(0xC800, 0xE1);
    cart_write(0xD000, 0x05);
    cart_write(0xD800, 0xFF);
    EXPECT_EQ(cart_nametable_map(0x2010), 0);
    EXPECT_EQ(cart_nametable_map(0x2410), 0x400);
    EXPECT_EQ(cart_nametable_map(0x2C10), 0x400);
    u8 v = 0;
    EXPECT_FALSE(cart_nametable_read(0x2010, true, &v));
    ASSERT_TRUE(cart_nametable_read(0x2813, true, &v));
    EXPECT_EQ(v, 5);                                  // pattern page 5 holds 5
    EXPECT_TRUE(cart_nametable_write(0x2813, 0x77));  // swallowed
    EXPECT_FALSE(cart_nametable_write(0x2413, 0x77));
}

TEST(Namco163, SoundRamPortStopsAtTheLastByte) {
    cart_rig::load(namco());
    for (int i = 0; i < 128; ++i) sound_ram()[i] = static_cast<u8>(i);
    cart_write(0xF800, 0x80 | 126);
    std::vector<int> got;
    for (int i = 0; i < 4; ++i) {
        u8 v = 0;
        ASSERT_TRUE(cart_read(0x4800, &v));
        got.push_back(v);
    }
    EXPECT_EQ(got, (std::vector<int>{126, 127, 127, 127}));
    // Without the increment flag the address stays.
    cart_write(0xF800, 0x10);
    cart_write(0x4800, 0xAB);
    cart_write(0x4800, 0xCD);
    EXPECT_EQ(sound_ram()[0x10], 0xCD);
    EXPECT_EQ(sound_ram()[0x11], 0x11);
}

// Every channel with frequency 1 and the longest wave: each update adds 1 to its phase.
TEST(Namco163, ChannelRotaByActiveCount) {
    struct Case {
        u8 ram7f;
        int cycles;
        std::array<int, 8> phase;
    };
    const Case cases[] = {
        {0x70, 240, {2, 2, 2, 2, 2, 2, 2, 2}},  // eight channels: each every 120 cycles
        {0x00, 45, {0, 0, 0, 0, 0, 0, 0, 3}},   // channel 7 alone: every 15 cycles
        {0x10, 60, {0, 0, 0, 0, 0, 0, 2, 2}},   // channels 7 and 6
    };
    for (const Case& t : cases) {
        cart_rig::load(namco());
        for (int ch = 0; ch < 8; ++ch) sound_ram()[0x40 + 8 * ch] = 1;
        sound_ram()[0x7F] = t.ram7f;
        run_cycles(t.cycles);
        for (int ch = 0; ch < 8; ++ch)
            EXPECT_EQ(sound_ram()[0x41 + 8 * ch], t.phase[ch]) << "ram7f $" << std::hex << int(t.ram7f) << " ch " << ch;
    }
    // The sound switch stops the updates.
    cart_rig::load(namco());
    sound_ram()[0x78] = 1;
    cart_write(0xE000, 0x40);
    run_cycles(150);
    EXPECT_EQ(sound_ram()[0x79], 0);
}

TEST(Namco163, ShortWaveWrapsThePhase) {
    cart_rig::load(namco());
    u8* ch7 = sound_ram() + 0x78;
    ch7[4] = 0xFC | 1;  // length 4, frequency $10000: one sample per update
    ch7[6] = 0;
    ch7[7] = 0x0F;
    sound_ram()[0] = 0x9F;  // samples F, 9
    sound_ram()[1] = 0x20;  // samples 0, 2
    const int want_phase[] = {1, 2, 3, 0, 1};
    const int want_out[] = {(9 - 8) * 15, (0 - 8) * 15, (2 - 8) * 15, (15 - 8) * 15, (9 - 8) * 15};
    for (int i = 0; i < 5; ++i) {
        run_cycles(15);
        EXPECT_EQ(ch7[5], want_phase[i]) << i;
        EXPECT_EQ(cyc_cart.namco.output, want_out[i]) << i;
    }
}

TEST(Namco163, IrqCounterStopsAtItsTop) {
    cart_rig::load(namco());
    cart_write(0x5000, 0xFE);
    cart_write(0x5800, 0xFF);
    run_cycles(1);
    EXPECT_EQ(cyc_cart.namco.irq_count, 0xFFFF);
    EXPECT_TRUE(cart_irq_line());
    run_cycles(5);
    EXPECT_EQ(cyc_cart.namco.irq_count, 0xFFFF);
    u8 v = 0;
    ASSERT_TRUE(cart_read(0x5800, &v));
    EXPECT_EQ(v, 0xFF);
    cart_write(0x5000, 0x00);  // any counter write acknowledges
    EXPECT_FALSE(cart_irq_line());
    // Bit 15 clear: no counting.
    cart_write(0x5800, 0x7F);
    run_cycles(300);
    EXPECT_EQ(cyc_cart.namco.irq_count, 0x7F00);
    EXPECT_FALSE(cart_irq_line());
}

TEST(Namco163, MixBySubmapper) {
    struct Case {
        u8 submapper;
        bool silent;
    };
    const Case cases[] = {{0, false}, {1, false}, {2, true}, {3, false}, {4, false}, {5, false}, {6, true}};
    for (const Case& t : cases) {
        cart_rig::load(namco(19, t.submapper));
        cyc_cart.namco.output = 60;
        EXPECT_EQ(cart_expansion_sample() == 0.0, t.silent) << int(t.submapper);
        cart_write(0xE000, 0x40);
        EXPECT_EQ(cart_expansion_sample(), 0.0);
    }
    // Louder submappers are louder by their decibels.
    cart_rig::load(namco(19, 0));
    cyc_cart.namco.output = 60;
    const double base = cart_expansion_sample();
    cart_rig::load(namco(19, 4));
    cyc_cart.namco.output = 60;
    EXPECT_NEAR(cart_expansion_sample() / base, std::pow(10.0, 4.5 / 20.0), 1e-9);
}

TEST(Namco175, RamEnableMirroringAndNoChipExtras) {
    // 175: $C000 enables the RAM.
    cart_rig::load(namco(210, 1));
    u8 v = 0;
    cart_write(0x6000, 0x11);
    EXPECT_FALSE(cart_read(0x6000, &v));
    cart_write(0xC000, 0x01);
    cart_write(0x6000, 0x11);
    ASSERT_TRUE(cart_read(0x6000, &v));
    EXPECT_EQ(v, 0x11);
    EXPECT_FALSE(cart_read(0x4800, &v));
    cart_write(0x8000, 0xE1);  // no nametable RAM in the pattern slots
    EXPECT_EQ(cyc_cart.chr_ciram_mask, 0);

    // 340: mirroring from $E000 bits 6-7, and the RAM never comes on.
    const u8 want[4] = {MIRROR_ONE_LOWER, MIRROR_VERTICAL, MIRROR_ONE_UPPER, MIRROR_HORIZONTAL};
    for (u8 m = 0; m < 4; ++m) {
        cart_rig::load(namco(210, 2));
        cart_write(0xE000, static_cast<u8>(m << 6 | 3));
        EXPECT_EQ(cyc_cart.mirroring, want[m]);
        EXPECT_EQ(cart_rig::prg_pages()[0], 6);
        cart_write(0xC000, 0x01);
        EXPECT_EQ(cyc_cart.wram_readable, 0);
    }
}

}  // namespace
