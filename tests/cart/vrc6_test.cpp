// The VRC6 boards: the swapped register lines of board 26, PRG and the four CHR
// layouts, nametables from CIRAM pages or from pattern memory, and the three
// sound channels clocked cycle by cycle (halt, period shifts, the sawtooth's
// fourteen-step accumulator) with the mix they give.
#include <gtest/gtest.h>

#include <vector>

#include "cart/cart.h"
#include "core/hw.h"
#include "tests/cart/cart_rig.h"

using cart_rig::Image;
using cart_rig::run_cycles;
using cart_rig::Write;

namespace {

Image vrc6(int board = 24) { return cart_rig::nes2_image(board, 0, 8192); }

TEST(Vrc6Board, Board26SwapsTheRegisterLines) {
    struct Case {
        int board;
        u16 address;
        int reg;  // channel_regs index written
    };
    const Case cases[] = {
        {24, 0x9001, 1}, {24, 0x9002, 2}, {26, 0x9001, 2}, {26, 0x9002, 1},
        {24, 0xA002, 5}, {26, 0xA001, 5}, {24, 0xB001, 7}, {26, 0xB002, 7},
    };
    for (const Case& t : cases) {
        cart_rig::load(vrc6(t.board));
        cart_write(t.address, 0x5A);
        for (int r = 0; r < 9; ++r)
            EXPECT_EQ(cyc_cart.vrc6.channel_regs[r], r == t.reg ? 0x5A : 0) << t.board << " $" << std::hex << t.address;
    }
    // $x003 on board 24 is $x003 on board 26 too: both lines set.
    cart_rig::load(vrc6(26));
    cart_write(0x9003, 0x07);
    EXPECT_EQ(cyc_cart.vrc6.control, 7);
}

struct BankCase {
    const char* name;
    std::vector<Write> writes;
    std::array<int, 8> prg;
    std::array<int, 8> chr;
};

// Registers $D000-$E003 hold 10..17 in every case; only the layout byte differs.
const std::vector<Write> kChrRegs = {{0xD000, 10}, {0xD001, 11}, {0xD002, 12}, {0xD003, 13},
                                     {0xE000, 14}, {0xE001, 15}, {0xE002, 16}, {0xE003, 17}};

std::vector<Write> with_layout(u8 ctrl) {
    std::vector<Write> w = kChrRegs;
    w.push_back({0xB003, ctrl});
    return w;
}

const BankCase kBankCases[] = {
    {"reset", {}, {0, 1, 2, 3, 0, 1, 62, 63}, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"prg", {{0x8000, 0x13}, {0xC000, 0x2B}}, {12, 13, 14, 15, 22, 23, 62, 63}, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"layout0", with_layout(0x00), {0, 1, 2, 3, 0, 1, 62, 63}, {10, 11, 12, 13, 14, 15, 16, 17}},
    {"layout0_sub", with_layout(0x20), {0, 1, 2, 3, 0, 1, 62, 63}, {10, 11, 12, 13, 14, 15, 16, 17}},
    {"layout1", with_layout(0x01), {0, 1, 2, 3, 0, 1, 62, 63}, {10, 10, 11, 11, 12, 12, 13, 13}},
    {"layout1_sub", with_layout(0x21), {0, 1, 2, 3, 0, 1, 62, 63}, {10, 11, 10, 11, 12, 13, 12, 13}},
    {"layout2", with_layout(0x02), {0, 1, 2, 3, 0, 1, 62, 63}, {10, 11, 12, 13, 14, 14, 15, 15}},
    {"layout3_sub", with_layout(0x23), {0, 1, 2, 3, 0, 1, 62, 63}, {10, 11, 12, 13, 14, 15, 14, 15}},
};

TEST(Vrc6Board, PrgAndChrLayouts) {
    for (const BankCase& t : kBankCases) {
        SCOPED_TRACE(t.name);
        cart_rig::load(vrc6());
        for (const Write& w : t.writes) cart_write(w.address, w.value);
        EXPECT_EQ(cart_rig::prg_pages(), t.prg);
        EXPECT_EQ(cart_rig::chr_pages(), t.chr);
    }
    // Layout 1 with substitution and register 7: banks 6 and 7.
    cart_rig::load(vrc6());
    cart_write(0xD000, 7);
    cart_write(0xB003, 0x21);
    EXPECT_EQ(cart_rig::chr_pages()[0], 6);
    EXPECT_EQ(cart_rig::chr_pages()[1], 7);
}

TEST(Vrc6Board, PrgRamFollowsControlBitSeven) {
    cart_rig::load(vrc6());
    u8 v = 0;
    cart_write(0x6000, 0x11);
    EXPECT_FALSE(cart_read(0x6000, &v));
    cart_write(0xB003, 0xA0);
    cart_write(0x6000, 0x11);
    ASSERT_TRUE(cart_read(0x6000, &v));
    EXPECT_EQ(v, 0x11);
}

// Nametable quarter n: CIRAM page from bit 0 of the chosen register, or with
// control bit 4 the pattern byte of that register's bank.
TEST(Vrc6Board, NametablePagesFromTheRegisters) {
    struct Case {
        u8 ctrl;
        std::array<u16, 4> pages;  // page offset of quarters 0-3
    };
    // Registers 4..7 = 0, 1, 0, 1 (odd on 5 and 7).
    const Case cases[] = {
        {0x00, {0, 0, 0x400, 0x400}},          // 0: register 6 + (n >> 1): vertical-looking
        {0x02, {0, 0x400, 0, 0x400}},          // 2: register 6 + (n & 1)
        {0x01, {0, 0x400, 0, 0x400}},          // 1: register 4 + n
        {0x20, {0, 0x400, 0, 0x400}},          // substitution f = 0: low bit = n & 1
        {0x24, {0, 0, 0x400, 0x400}},          // f = 1: low bit = n >> 1
        {0x28, {0, 0, 0, 0}},                  // f = 2: low bit 0
        {0x2C, {0x400, 0x400, 0x400, 0x400}},  // f = 3: low bit 1
    };
    for (const Case& t : cases) {
        cart_rig::load(vrc6());
        cart_write(0xE000, 0);
        cart_write(0xE001, 1);
        cart_write(0xE002, 0);
        cart_write(0xE003, 1);
        cart_write(0xB003, t.ctrl);
        for (u16 n = 0; n < 4; ++n)
            EXPECT_EQ(cart_nametable_map(static_cast<u16>(0x2000 + n * 0x400 + 0x123)), t.pages[n])
                << "ctrl $" << std::hex << int(t.ctrl) << " quarter " << n;
        u8 v = 0;
        EXPECT_FALSE(cart_nametable_read(0x2000, true, &v));
    }
}

TEST(Vrc6Board, NametablesFromPatternMemory) {
    cart_rig::load(vrc6());
    cart_write(0xE002, 40);
    cart_write(0xE003, 77);
    cart_write(0xB003, 0x10);  // layout 0: quarter n uses register 6 + (n >> 1)
    u8 v = 0;
    ASSERT_TRUE(cart_nametable_read(0x2800, true, &v));
    EXPECT_EQ(v, 77);  // each 1 KB CHR page holds its own number
    ASSERT_TRUE(cart_nametable_read(0x2400, true, &v));
    EXPECT_EQ(v, 40);
    // CHR ROM: the write is taken and dropped.
    EXPECT_TRUE(cart_nametable_write(0x2800, 0x99));
    ASSERT_TRUE(cart_nametable_read(0x2800, true, &v));
    EXPECT_EQ(v, 77);
}

TEST(Vrc6Sound, PulseWithPeriodZeroStepsEveryCycle) {
    cart_rig::load(vrc6());
    cart_write(0x9000, 0x3F);  // duty 3, volume 15
    cart_write(0x9001, 0x00);
    cart_write(0x9002, 0x80);  // enabled, period 0
    std::vector<int> steps, levels;
    for (int i = 0; i < 17; ++i) {
        run_cycles(1);
        steps.push_back(cyc_cart.vrc6.step[0]);
        levels.push_back(static_cast<int>(-cart_expansion_sample() / 0.00992 + 0.5));
    }
    const std::vector<int> want_steps = {14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14};
    const std::vector<int> want_levels = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 15, 15, 15, 15, 0, 0};
    EXPECT_EQ(steps, want_steps);
    EXPECT_EQ(levels, want_levels);
    // Disabling the pulse puts its step back to 15.
    cart_write(0x9002, 0x00);
    EXPECT_EQ(cyc_cart.vrc6.step[0], 15);
}

TEST(Vrc6Sound, SawtoothAccumulatesSixTimesPerFourteenSteps) {
    cart_rig::load(vrc6());
    cart_write(0xB000, 8);  // rate 8
    cart_write(0xB001, 0x00);
    cart_write(0xB002, 0x80);  // period 0: one step per cycle
    std::vector<int> acc;
    for (int i = 0; i < 16; ++i) {
        acc.push_back(cyc_cart.vrc6.accumulator);
        run_cycles(1);
    }
    const std::vector<int> want = {0, 0, 8, 8, 16, 16, 24, 24, 32, 32, 40, 40, 48, 48, 0, 0};
    EXPECT_EQ(acc, want);
    run_cycles(11);
    EXPECT_EQ(cyc_cart.vrc6.accumulator, 48);
    EXPECT_DOUBLE_EQ(cart_expansion_sample(), -6 * 0.00992);
    cart_write(0xB002, 0x00);  // disabling zeroes the accumulator at once
    EXPECT_EQ(cyc_cart.vrc6.accumulator, 0);
}

TEST(Vrc6Sound, PeriodShiftsAndHalt) {
    struct Case {
        u8 control;
        u16 reload;  // timer after the first reload from period $ABC
    };
    for (Case t : {Case{0, 0xABC}, Case{2, 0xAB}, Case{4, 0xA}, Case{6, 0xA}}) {
        cart_rig::load(vrc6());
        cart_write(0x9003, t.control);
        cart_write(0xA001, 0xBC);
        cart_write(0xA002, 0x8A);
        run_cycles(1);
        EXPECT_EQ(cyc_cart.vrc6.timer[1], t.reload) << int(t.control);
    }
    // Halt freezes the channels while the IRQ counter keeps counting.
    cart_rig::load(vrc6());
    cart_write(0x9003, 0x01);
    cart_write(0xA002, 0x80);
    cart_write(0xF000, 0xF0);
    cart_write(0xF001, 0x06);  // cycle mode
    run_cycles(11);
    EXPECT_EQ(cyc_cart.vrc6.step[1], 15);
    EXPECT_EQ(cyc_cart.vrc6.timer[1], 0);
    EXPECT_EQ(cyc_cart.irq_counter, 0xFA);
}

}  // namespace
