// The Irem boards: G-101 and H3001 PRG windows, swap modes and mirroring, the
// 74HC161 / JF-16 latch with its two mirroring wirings, TAM-S1, the LROG017's
// pattern RAM behind the ROM, and the H3001's one-shot CPU-cycle IRQ counter.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "cart/cart.h"
#include "core/loader.h"
#include "tests/cart/cart_rig.h"
#include "tests/support/testing.h"

using cart_rig::BankCase;
using cart_rig::Image;
using cart_rig::Write;
using cart_rig::write_over_ff;

namespace {

Image irem(int board, u8 submapper = 0) { return cart_rig::nes2_image(board, submapper); }

constexpr u8 H = MIRROR_HORIZONTAL, V = MIRROR_VERTICAL, L = MIRROR_ONE_LOWER, U = MIRROR_ONE_UPPER;
constexpr std::array<int, 8> kChrZero{0, 0, 0, 0, 0, 0, 0, 0};

// clang-format off
const BankCase kBankCases[] = {
    {"g101_reset", irem(32), {}, {0, 1, 0, 1, 60, 61, 62, 63}, kChrZero, V},
    {"g101_banks_five_bits", irem(32), {{0x8000, 0x25}, {0xA000, 0x07}, {0xB003, 0x21}, {0x9000, 0x01}},
     {10, 11, 14, 15, 60, 61, 62, 63}, {0, 0, 0, 0x21, 0, 0, 0, 0}, H},
    {"g101_swap", irem(32), {{0x8000, 0x05}, {0x9FFF, 0x02}}, {60, 61, 0, 1, 10, 11, 62, 63}, kChrZero, V},
    {"g101_upper_registers_ignored", irem(32), {{0xC000, 0x05}, {0xE000, 0x03}, {0xF007, 0x09}},
     {0, 1, 0, 1, 60, 61, 62, 63}, kChrZero, V},
    // Submapper 1: no swap, one-screen upper whatever the control register says.
    {"g101_submapper1", irem(32, 1), {{0x8000, 0x05}, {0x9000, 0x03}}, {10, 11, 0, 1, 60, 61, 62, 63}, kChrZero, U},

    {"h3001_reset", irem(65), {}, {0, 1, 2, 3, 60, 61, 62, 63}, kChrZero, V},
    {"h3001_swap_and_one_screen", irem(65), {{0x8000, 0x06}, {0x9000, 0x80}, {0x9001, 0xC0}},
     {60, 61, 2, 3, 12, 13, 62, 63}, kChrZero, L},
    {"h3001_horizontal", irem(65), {{0x9001, 0x80}}, {0, 1, 2, 3, 60, 61, 62, 63}, kChrZero, H},
    {"h3001_mirror_one_lower", irem(65), {{0x9001, 0x40}}, {0, 1, 2, 3, 60, 61, 62, 63}, kChrZero, L},
    // Only A2-A0 select inside $9000-$9FFF; $9002 and $9007 are no registers.
    {"h3001_register_alias", irem(65), {{0x8000, 0x06}, {0x9FF8, 0x80}, {0x9002, 0xC0}, {0x9007, 0xC0}},
     {60, 61, 2, 3, 12, 13, 62, 63}, kChrZero, V},
    {"h3001_chr", irem(65), {{0xB000, 0x11}, {0xB007, 0x99}, {0xBFF9, 0x42}}, {0, 1, 2, 3, 60, 61, 62, 63},
     {0x11, 0x42, 0, 0, 0, 0, 0, 0x99}, V},

    {"hc161_reset", irem(78), {}, {0, 1, 2, 3, 60, 61, 62, 63}, {0, 1, 2, 3, 4, 5, 6, 7}, V},
    {"hc161_lower", irem(78), {{0x8000, 0x25}}, {20, 21, 22, 23, 60, 61, 62, 63}, {16, 17, 18, 19, 20, 21, 22, 23}, L},
    {"hc161_upper", irem(78), {{0x8000, 0x08}}, {0, 1, 2, 3, 60, 61, 62, 63}, {0, 1, 2, 3, 4, 5, 6, 7}, U},
    {"hc161_sub3_vertical", irem(78, 3), {{0x8000, 0x08}}, {0, 1, 2, 3, 60, 61, 62, 63}, {0, 1, 2, 3, 4, 5, 6, 7}, V},
    {"hc161_sub3_horizontal", irem(78, 3), {{0x8000, 0x08}, {0x8000, 0x00}}, {0, 1, 2, 3, 60, 61, 62, 63},
     {0, 1, 2, 3, 4, 5, 6, 7}, H},

    {"tams1_reset", irem(97), {}, {60, 61, 62, 63, 0, 1, 2, 3}, {0, 1, 2, 3, 4, 5, 6, 7}, V},
    {"tams1_bank_vertical", irem(97), {{0xBFFF, 0x85}}, {60, 61, 62, 63, 20, 21, 22, 23}, {0, 1, 2, 3, 4, 5, 6, 7}, V},
    {"tams1_bank_horizontal", irem(97), {{0x8000, 0x25}, {0xC000, 0x81}}, {60, 61, 62, 63, 20, 21, 22, 23},
     {0, 1, 2, 3, 4, 5, 6, 7}, H},
};
// clang-format on

TEST(IremBoards, BankingAndMirroring) {
    for (const BankCase& t : kBankCases) {
        SCOPED_TRACE(t.name);
        cart_rig::expect_banks(t, write_over_ff);
    }
}

TEST(IremBoards, LatchBoardsAndTheRomFightOverTheBus) {
    for (int board : {78, 77}) {
        cart_rig::load(irem(board));
        cart_rig::poke_rom(0x8123, 0xF3);
        cart_write(0x8123, 0x3D);
        EXPECT_EQ(cyc_cart.latch, 0x31) << board;
    }
}

// LROG017: a 2 KB ROM bank in slots 0-1 and the six pages of pattern RAM the
// loader puts behind the ROM in slots 2-7, only those writable.
TEST(IremBoards, Lrog017PatternRamBehindTheRom) {
    kt::InesSpec ines;
    ines.board = 77;
    ines.prg_16k = 8;
    ines.chr_8k = 4;
    std::vector<u8> file = kt::self_describing_image(ines);
    ASSERT_TRUE(cart_load_image_with(file.data(), file.size(), nullptr, 0));
    CartState& c = cyc_cart;
    ASSERT_EQ(c.chr_ram_size, 8192u);
    for (u32 j = 0; j < 8; ++j) c.chr[c.chr_ram_offset + j * 1024] = static_cast<u8>(0x80 + j);

    EXPECT_EQ(cart_rig::prg_pages(), cart_rig::run8(0));
    EXPECT_EQ(cart_rig::chr_pages(), (std::array<int, 8>{0, 1, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85}));

    cart_write(0x8000, 0x00);  // the ROM byte there is 0: a conflict keeps the reset layout
    write_over_ff(0x8800, 0xA3);
    EXPECT_EQ(cart_rig::prg_pages(), cart_rig::run8(24));
    EXPECT_EQ(cart_rig::chr_pages(), (std::array<int, 8>{20, 21, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85}));
    EXPECT_EQ(std::vector<u8>(c.chr_writable, c.chr_writable + 8), (std::vector<u8>{0, 0, 1, 1, 1, 1, 1, 1}));
}

// H3001: a reload from the latch, then a run down that fires once and rests at 0.
TEST(IremBoards, H3001CounterFiresOnceAndRests) {
    cart_rig::load(irem(65));
    cart_write(0x9005, 0x00);
    cart_write(0x9006, 0x03);
    cart_write(0x9004, 0x00);
    EXPECT_EQ(cyc_cart.irq_counter16, 3);
    cart_cycle_tick();
    EXPECT_EQ(cyc_cart.irq_counter16, 3) << "counts only while enabled";
    cart_write(0x9003, 0x80);
    cart_cycle_tick();
    cart_cycle_tick();
    EXPECT_FALSE(cart_irq_line());
    cart_cycle_tick();
    EXPECT_TRUE(cart_irq_line());
    EXPECT_EQ(cyc_cart.irq_counter16, 0);
    cart_write(0x9003, 0x80);  // acknowledge, still enabled
    for (int i = 0; i < 5; ++i) cart_cycle_tick();
    EXPECT_FALSE(cart_irq_line()) << "a counter at rest does not fire again";
    EXPECT_EQ(cyc_cart.irq_counter16, 0);

    cart_write(0x9005, 0x12);
    cart_write(0x9006, 0x34);
    cyc_cart.irq_out = 1;
    cart_write(0x9004, 0x00);  // reload acknowledges too
    EXPECT_EQ(cyc_cart.irq_counter16, 0x1234);
    EXPECT_FALSE(cart_irq_line());
    cart_cycle_tick();
    EXPECT_EQ(cyc_cart.irq_counter16, 0x1233);
    cart_write(0x9003, 0x00);
    cart_cycle_tick();
    EXPECT_EQ(cyc_cart.irq_counter16, 0x1233);
}

}  // namespace
