// The Konami boards without sound: which register each board and submapper reaches
// through its address lines (both wirings at once where the submapper leaves it
// open), the VRC2/VRC4 banking and the VRC2 latch, VRC1 and VRC3 banking, and the
// shared IRQ counter with its prescaler and the skipped first cycle.
#include <gtest/gtest.h>

#include <vector>

#include "cart/cart.h"
#include "core/hw.h"
#include "tests/cart/cart_rig.h"

using cart_rig::BankCase;
using cart_rig::Image;
using cart_rig::run_cycles;
using cart_rig::Write;

namespace {

Image vrc(int board, u8 submapper = 0, u32 prg_ram = 8192) { return cart_rig::nes2_image(board, submapper, prg_ram); }

// The register index a write reaches, read back from the CHR register it lands
// in: $B000 + lines writes register 0 (index 0 low, 1 high) or 1 (2 low, 3 high).
int reached_index(u16 lines) {
    cart_write(static_cast<u16>(0xB000 | lines), 0x05);
    for (int r = 0; r < 2; ++r) {
        u16 v = cyc_cart.vrc_chr[r];
        if (v == 0x05) return 2 * r;
        if (v == 0x50) return 2 * r + 1;
    }
    return -1;
}

struct DecodeCase {
    int board;
    u8 submapper;
    u16 lines;  // address bits below $1000
    int index;
};

// clang-format off
const DecodeCase kDecodeCases[] = {
    // VRC4a: A1, A2.
    {21, 1, 0x002, 1}, {21, 1, 0x004, 2}, {21, 1, 0x006, 3}, {21, 1, 0x040, 0},
    // VRC4c: A6, A7.
    {21, 2, 0x040, 1}, {21, 2, 0x080, 2}, {21, 2, 0x0C0, 3}, {21, 2, 0x002, 0},
    // Either wiring: the two decodings OR-ed bit by bit.
    {21, 0, 0x004, 2}, {21, 0, 0x080, 2}, {21, 0, 0x0C0, 3}, {21, 0, 0x006, 3}, {21, 0, 0x040, 1},
    {21, 0, 0x084, 2}, {21, 0, 0x042, 1},
    // VRC2a: A1, A0.
    {22, 0, 0x002, 1}, {22, 0, 0x001, 2}, {22, 0, 0x003, 3},
    // VRC4f and VRC2b: A0, A1; VRC4e: A2, A3; unknown: both.
    {23, 1, 0x001, 1}, {23, 1, 0x002, 2}, {23, 1, 0x004, 0},
    {23, 3, 0x001, 1}, {23, 3, 0x002, 2}, {23, 3, 0x003, 3},
    {23, 2, 0x004, 1}, {23, 2, 0x008, 2}, {23, 2, 0x001, 0},
    {23, 0, 0x001, 1}, {23, 0, 0x004, 1}, {23, 0, 0x002, 2}, {23, 0, 0x008, 2}, {23, 0, 0x009, 3},
    // VRC4b and VRC2c: A1, A0; VRC4d: A3, A2; unknown: both.
    {25, 1, 0x002, 1}, {25, 1, 0x001, 2}, {25, 1, 0x008, 0},
    {25, 3, 0x002, 1}, {25, 3, 0x001, 2},
    {25, 2, 0x008, 1}, {25, 2, 0x004, 2}, {25, 2, 0x002, 0},
    {25, 0, 0x002, 1}, {25, 0, 0x008, 1}, {25, 0, 0x001, 2}, {25, 0, 0x004, 2}, {25, 0, 0x00C, 3},
};
// clang-format on

TEST(VrcBoards, EachBoardAndSubmapperDecodesItsAddressLines) {
    for (const DecodeCase& t : kDecodeCases) {
        cart_rig::load(vrc(t.board, t.submapper));
        EXPECT_EQ(reached_index(t.lines), t.index)
            << "board " << t.board << " submapper " << int(t.submapper) << " lines $" << std::hex << t.lines;
    }
}

// On VRC4 the IRQ registers sit behind the same decoding; with either wiring
// allowed, $F004 and $F080 both reach the control register.
TEST(VrcBoards, OredDecodingReachesTheIrqRegisters) {
    struct Case {
        u16 address;
        bool enabled;  // a control write with bit 1 enables the counter
    };
    for (Case t : {Case{0xF004, true}, Case{0xF080, true}, Case{0xF040, false}, Case{0xF000, false}}) {
        cart_rig::load(vrc(21));
        cart_write(t.address, 0x02);
        EXPECT_EQ(cyc_cart.irq_enable != 0, t.enabled) << std::hex << t.address;
    }
    cart_rig::load(vrc(21));
    cart_write(0xF040, 0x0A);
    cart_write(0xF000, 0x05);
    EXPECT_EQ(cyc_cart.irq_latch, 0xA5);
    cart_write(0xF004, 0x03);  // enable, re-enable after acknowledge
    cyc_cart.irq_out = 1;
    cart_write(0xF0C0, 0x00);  // acknowledge
    EXPECT_EQ(cyc_cart.irq_out, 0);
    EXPECT_EQ(cyc_cart.irq_enable, 1);
}

constexpr u8 H = MIRROR_HORIZONTAL, V = MIRROR_VERTICAL, L = MIRROR_ONE_LOWER, U = MIRROR_ONE_UPPER;

// clang-format off
const BankCase kBankCases[] = {
    {"vrc4_reset", vrc(21, 1), {}, {0, 1, 2, 3, 60, 61, 62, 63}, {0, 0, 0, 0, 0, 0, 0, 0}, V},
    {"vrc4_prg", vrc(21, 1), {{0x8000, 0x05}, {0xA000, 0x27}}, {10, 11, 14, 15, 60, 61, 62, 63},
     {0, 0, 0, 0, 0, 0, 0, 0}, V},
    {"vrc4_prg_swapped", vrc(21, 1), {{0x8000, 0x05}, {0x9004, 0x02}}, {60, 61, 2, 3, 10, 11, 62, 63},
     {0, 0, 0, 0, 0, 0, 0, 0}, V},
    {"vrc4_chr_registers", vrc(21, 1),
     {{0xB000, 0x03}, {0xB006, 0x01}, {0xE004, 0x0F}, {0xE006, 0x0F}},
     {0, 1, 2, 3, 60, 61, 62, 63}, {3, 16, 0, 0, 0, 0, 0, 255}, V},
    {"vrc4_one_screen_upper", vrc(21, 1), {{0x9000, 0x03}}, {0, 1, 2, 3, 60, 61, 62, 63},
     {0, 0, 0, 0, 0, 0, 0, 0}, U},
    {"vrc4_one_screen_lower", vrc(21, 1), {{0x9000, 0x02}}, {0, 1, 2, 3, 60, 61, 62, 63},
     {0, 0, 0, 0, 0, 0, 0, 0}, L},
    {"vrc4_horizontal", vrc(21, 1), {{0x9000, 0x01}}, {0, 1, 2, 3, 60, 61, 62, 63}, {0, 0, 0, 0, 0, 0, 0, 0}, H},
    // VRC2: only bit 0 of the mirroring value, no swap mode, four high CHR bits.
    {"vrc2_mirroring_one_bit", vrc(23, 3), {{0x9000, 0x03}}, {0, 1, 2, 3, 60, 61, 62, 63},
     {0, 0, 0, 0, 0, 0, 0, 0}, H},
    {"vrc2_no_swap", vrc(23, 3), {{0x8000, 0x05}, {0x9002, 0x02}}, {10, 11, 2, 3, 60, 61, 62, 63},
     {0, 0, 0, 0, 0, 0, 0, 0}, V},
    {"vrc2_chr_high_four_bits", vrc(23, 3), {{0xB001, 0x1F}}, {0, 1, 2, 3, 60, 61, 62, 63},
     {240, 0, 0, 0, 0, 0, 0, 0}, V},
    // VRC2a drops the low bit of each CHR register: 5 selects 1 KB bank 2.
    {"vrc2a_chr_shift", vrc(22), {{0xB000, 0x05}, {0xE003, 0x0F}, {0xE001, 0x01}}, {0, 1, 2, 3, 60, 61, 62, 63},
     {2, 0, 0, 0, 0, 0, 0, 120}, V},
    {"vrc1_reset", vrc(75), {}, {0, 1, 2, 3, 4, 5, 62, 63}, {0, 1, 2, 3, 4, 5, 6, 7}, V},
    {"vrc1_banks", vrc(75),
     {{0x8000, 0x13}, {0xA000, 0x04}, {0xC000, 0x05}, {0x9000, 0x07}, {0xE000, 0x02}, {0xF000, 0x03}},
     {6, 7, 8, 9, 10, 11, 62, 63}, {72, 73, 74, 75, 76, 77, 78, 79}, H},
    {"vrc3_reset", vrc(73), {}, {0, 1, 2, 3, 60, 61, 62, 63}, {0, 1, 2, 3, 4, 5, 6, 7}, V},
    {"vrc3_prg", vrc(73), {{0xF000, 0x0B}}, {12, 13, 14, 15, 60, 61, 62, 63}, {0, 1, 2, 3, 4, 5, 6, 7}, V},
};
// clang-format on

TEST(VrcBoards, BankingFromEachRegister) {
    for (const BankCase& t : kBankCases) {
        SCOPED_TRACE(t.name);
        cart_rig::expect_banks(t);
    }
}

TEST(VrcBoards, Vrc4PrgRamFollowsTheControlBit) {
    cart_rig::load(vrc(21, 1));
    u8 v = 0xEE;
    cart_write(0x6000, 0x42);
    EXPECT_FALSE(cart_read(0x6000, &v));
    cart_write(0x9004, 0x01);
    cart_write(0x6000, 0x42);
    ASSERT_TRUE(cart_read(0x6000, &v));
    EXPECT_EQ(v, 0x42);
}

// Without PRG RAM, VRC2 boards answer $6000-$6FFF with a one-bit latch on D0.
TEST(VrcBoards, Vrc2LatchWithoutPrgRam) {
    for (int board : {22, 23, 25}) {
        cart_rig::load(vrc(board, board == 22 ? 0 : 3, 0));
        cart_write(0x6000, 0x01);
        u8 v = 0xA4;
        ASSERT_TRUE(cart_read(0x6123, &v)) << board;
        EXPECT_EQ(v, 0xA5) << board;
        v = 0xA4;
        EXPECT_FALSE(cart_read(0x7000, &v)) << board;
        cart_write(0x7000, 0x00);  // not the latch
        v = 0x00;
        ASSERT_TRUE(cart_read(0x6000, &v));
        EXPECT_EQ(v, 0x01) << board;
    }
}

TEST(VrcBoards, TwoKilobytesOfPrgRamLeaveTheUpperHalfOpen) {
    cart_rig::load(vrc(23, 3, 2048));
    cart_write(0x6001, 0x33);
    cart_write(0x7001, 0x44);
    u8 v = 0;
    ASSERT_TRUE(cart_read(0x6001, &v));
    EXPECT_EQ(v, 0x33);
    EXPECT_FALSE(cart_read(0x7001, &v));
}

// Scanline mode: a period of 341 thirds of a cycle. With the latch at 254 the
// IRQ comes on the second counter clock; the enabling write's next cycle is lost.
TEST(VrcIrq, ScanlineModeCountsWholeScanlines) {
    cart_rig::load(vrc(21, 1));
    cyc_hw.cycles = 1000;
    cart_write(0xF000, 0x0E);
    cart_write(0xF002, 0x0F);  // latch $FE
    cart_write(0xF004, 0x02);  // enable, scanline mode
    EXPECT_EQ(cyc_cart.irq_counter, 0xFE);
    EXPECT_EQ(cyc_cart.irq_prescaler, 341);
    // First clock: 341 counts down by 3 to 2, and the 114th counted cycle wraps.
    run_cycles(1);  // the stamped cycle
    EXPECT_EQ(cyc_cart.irq_prescaler, 341);
    run_cycles(113);
    EXPECT_EQ(cyc_cart.irq_counter, 0xFE);
    run_cycles(1);
    EXPECT_EQ(cyc_cart.irq_counter, 0xFF);
    EXPECT_EQ(cyc_cart.irq_prescaler, 340);
    EXPECT_EQ(cyc_cart.irq_out, 0);
    run_cycles(113);
    EXPECT_EQ(cyc_cart.irq_out, 0);
    run_cycles(1);
    EXPECT_EQ(cyc_cart.irq_out, 1);
    EXPECT_EQ(cyc_cart.irq_counter, 0xFE);
    EXPECT_TRUE(cart_irq_line());
    cart_write(0xF006, 0);  // acknowledge without re-enable
    EXPECT_FALSE(cart_irq_line());
    EXPECT_EQ(cyc_cart.irq_enable, 0);
}

TEST(VrcIrq, CycleModeClocksEveryCycleButTheStampedOne) {
    cart_rig::load(vrc(25, 1));
    cyc_hw.cycles = 77;
    cart_write(0xF000, 0x0D);
    cart_write(0xF002, 0x0F);  // latch $FD
    cart_write(0xF001, 0x06);  // enable, cycle mode
    run_cycles(1);
    EXPECT_EQ(cyc_cart.irq_counter, 0xFD);
    run_cycles(2);
    EXPECT_EQ(cyc_cart.irq_counter, 0xFF);
    EXPECT_EQ(cyc_cart.irq_out, 0);
    run_cycles(1);
    EXPECT_EQ(cyc_cart.irq_out, 1);
    EXPECT_EQ(cyc_cart.irq_counter, 0xFD);
}

TEST(VrcIrq, Vrc3CountersReloadOnOverflow) {
    struct Case {
        u8 mode;
        u16 latch;
        u16 counter;
        u16 after;
    };
    // 8-bit mode counts the low byte only and leaves the high byte alone.
    for (Case t : {Case{0x06, 0x12F0, 0x34FF, 0x34F0}, Case{0x02, 0x12F0, 0xFFFF, 0x12F0}}) {
        cart_rig::load(vrc(73));
        for (int n = 0; n < 4; ++n) cart_write(static_cast<u16>(0x8000 + n * 0x1000), (t.latch >> (4 * n)) & 0xF);
        EXPECT_EQ(cyc_cart.irq_latch16, t.latch);
        cart_write(0xC000, t.mode);
        cyc_cart.irq_counter16 = t.counter;
        run_cycles(1);  // stamped
        EXPECT_EQ(cyc_cart.irq_out, 0);
        run_cycles(1);
        EXPECT_EQ(cyc_cart.irq_out, 1);
        EXPECT_EQ(cyc_cart.irq_counter16, t.after);
    }
}

}  // namespace
