// The Jaleco boards: the SS88006's nibble registers, RAM enables and IRQ counter
// of four widths, the JF-17/JF-19 latches that act only on a rising enable bit,
// and the JF-10/11/13/14 registers at $6000-$7FFF.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "cart/cart.h"
#include "tests/cart/cart_rig.h"

using cart_rig::BankCase;
using cart_rig::Image;
using cart_rig::Write;
using cart_rig::write_over_ff;

namespace {

Image jaleco(int board, u32 prg_ram = 0) { return cart_rig::nes2_image(board, 0, prg_ram); }

constexpr u8 H = MIRROR_HORIZONTAL, V = MIRROR_VERTICAL, L = MIRROR_ONE_LOWER, U = MIRROR_ONE_UPPER;
constexpr std::array<int, 8> kChrZero{0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::array<int, 8> kChrIdentity{0, 1, 2, 3, 4, 5, 6, 7};
constexpr std::array<int, 8> kUxrom{0, 1, 2, 3, 60, 61, 62, 63};

// clang-format off
const BankCase kBankCases[] = {
    {"ss88006_reset", jaleco(18), {}, {0, 1, 0, 1, 0, 1, 62, 63}, kChrZero, H},
    // Each register is written a nibble at a time: A0 picks the nibble, A1 and
    // A14-A12 the register; the other address lines do not matter.
    {"ss88006_prg", jaleco(18), {{0x8000, 0x3}, {0x8001, 0x1}, {0x8002, 0x5}, {0x9001, 0x2}, {0x9FFC, 0x7}},
     {38, 39, 10, 11, 78 & 63, 79 & 63, 62, 63}, kChrZero, H},
    {"ss88006_chr", jaleco(18),
     {{0xA000, 0x5}, {0xA001, 0x1}, {0xA002, 0x2}, {0xB00C, 0x3}, {0xB003, 0x4}, {0xC000, 0x4}, {0xC002, 0x5},
      {0xD000, 0x6}, {0xD003, 0xF}},
     {0, 1, 0, 1, 0, 1, 62, 63}, {0x15, 0x02, 0x03, 0x40, 0x04, 0x05, 0x06, 0xF0}, H},
    {"ss88006_vertical", jaleco(18), {{0xF002, 0x01}}, {0, 1, 0, 1, 0, 1, 62, 63}, kChrZero, V},
    {"ss88006_lower", jaleco(18), {{0xF002, 0x06}}, {0, 1, 0, 1, 0, 1, 62, 63}, kChrZero, L},
    {"ss88006_upper", jaleco(18), {{0xF002, 0x03}}, {0, 1, 0, 1, 0, 1, 62, 63}, kChrZero, U},

    {"jf17_reset", jaleco(72), {}, kUxrom, kChrIdentity, V},
    {"jf17_prg_and_chr", jaleco(72), {{0x8000, 0xC5}}, {20, 21, 22, 23, 60, 61, 62, 63},
     cart_rig::run8(40), V},
    // The bank is taken on the rising edge of the enable bit only.
    {"jf17_held_bit_ignored", jaleco(72), {{0x8000, 0x81}, {0x8000, 0x82}}, {4, 5, 6, 7, 60, 61, 62, 63}, kChrIdentity, V},
    {"jf17_after_release", jaleco(72), {{0x8000, 0x81}, {0x8000, 0x00}, {0x8000, 0x85}}, {20, 21, 22, 23, 60, 61, 62, 63},
     kChrIdentity, V},
    {"jf17_chr_held", jaleco(72), {{0xC000, 0x43}, {0xC000, 0x44}}, kUxrom, {24, 25, 26, 27, 28, 29, 30, 31}, V},
    {"jf19_prg_high", jaleco(92), {{0x8000, 0x85}}, {0, 1, 2, 3, 20, 21, 22, 23}, kChrIdentity, V},

    {"jf13_reset", jaleco(86), {}, cart_rig::run8(0), kChrIdentity, V},
    {"jf13_banks", jaleco(86), {{0x6FFF, 0x61}}, cart_rig::run8(16), cart_rig::run8(40), V},
    {"jf13_upper_half_ignored", jaleco(86), {{0x7000, 0x61}}, cart_rig::run8(0), kChrIdentity, V},
    {"jf10_chr", jaleco(101), {{0x7FFF, 0x0B}}, cart_rig::run8(0), cart_rig::run8(88), V},
    {"jf11_banks", jaleco(140), {{0x6000, 0x32}}, cart_rig::run8(24), cart_rig::run8(16), V},
    {"jf11_rom_writes_ignored", jaleco(140), {{0x8000, 0x32}, {0xFFFF, 0x11}}, cart_rig::run8(0), kChrIdentity, V},
};
// clang-format on

TEST(JalecoBoards, BankingAndMirroring) {
    for (const BankCase& t : kBankCases) {
        SCOPED_TRACE(t.name);
        cart_rig::expect_banks(t, write_over_ff);
    }
}

TEST(JalecoBoards, Jf17LatchFightsTheRom) {
    cart_rig::load(jaleco(72));
    cart_rig::poke_rom(0x8123, 0x7F);
    cart_write(0x8123, 0xC5);
    EXPECT_EQ(cyc_cart.latch, 0x45);
    EXPECT_EQ(cart_rig::prg_pages(), kUxrom) << "the conflict cleared the PRG enable bit";
}

// $9002: bit 0 enables the RAM, bit 1 enables writes as well.
TEST(JalecoBoards, Ss88006RamEnables) {
    struct Case {
        u8 ram_ctrl;
        bool readable;
        bool writable;
    };
    for (Case t : {Case{0, false, false}, Case{1, true, false}, Case{2, false, false}, Case{3, true, true},
                   Case{0xF, true, true}}) {
        SCOPED_TRACE(int(t.ram_ctrl));
        cart_rig::load(jaleco(18, 8192));
        cyc_cart.prg_ram[0x123] = 0x5A;
        cart_write(0x9002, t.ram_ctrl);
        cart_write(0x9003, 0x00);  // no register: leaves the enables alone
        cart_write(0x6123, 0xA5);
        u8 v = 0x11;
        EXPECT_EQ(cart_read(0x6123, &v), t.readable);
        EXPECT_EQ(cyc_cart.prg_ram[0x123], t.writable ? 0xA5 : 0x5A);
        if (t.readable) {
            EXPECT_EQ(v, cyc_cart.prg_ram[0x123]);
        }
    }
}

// One counted cycle from a known counter value, for each width of irq_ctrl.
TEST(JalecoBoards, Ss88006CounterWidths) {
    struct Case {
        u8 irq_ctrl;
        u16 start;
        bool fires;
        u16 after;
    };
    const Case cases[] = {
        {0x09, 0x1230, true, 0x123F},                                  // 4 bits: the upper twelve hold still
        {0x09, 0x1231, false, 0x1230}, {0x0F, 0x1230, true, 0x123F},   // bit 3 wins over bits 1-2
        {0x05, 0x1200, true, 0x12FF},                                  // 8 bits
        {0x05, 0x1210, false, 0x120F}, {0x03, 0x1000, true, 0x1FFF},   // 12 bits
        {0x03, 0x1001, false, 0x1000}, {0x01, 0x0000, true, 0xFFFF},   // 16 bits
        {0x01, 0x1000, false, 0x0FFF}, {0x08, 0x1230, false, 0x1230},  // not counting
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(::testing::Message() << "ctrl " << int(t.irq_ctrl) << " start " << t.start);
        cart_rig::load(jaleco(18));
        for (int i = 0; i < 4; ++i)
            cart_write(static_cast<u16>(0xE000 + i), static_cast<u8>(0xF0 | (t.start >> (4 * i))));
        cart_write(0xF000, 0x00);
        ASSERT_EQ(cyc_cart.ss88006.counter, t.start);
        cart_write(0xF001, t.irq_ctrl);
        cart_cycle_tick();
        EXPECT_EQ(cart_irq_line(), t.fires);
        EXPECT_EQ(cyc_cart.ss88006.counter, t.after);
    }
}

TEST(JalecoBoards, Ss88006AcknowledgeAndReload) {
    for (u16 ack : {0xF000, 0xF001}) {
        cart_rig::load(jaleco(18));
        cart_write(0xF001, 0x09);
        cart_cycle_tick();
        ASSERT_TRUE(cart_irq_line());
        cart_write(0xF003, 0x00);  // no register
        EXPECT_TRUE(cart_irq_line());
        cart_write(ack, 0x09);
        EXPECT_FALSE(cart_irq_line()) << std::hex << ack;
    }
}

// Every byte of the chip's block, the spare one included, reaches the machine hash.
TEST(JalecoBoards, Ss88006BlockIsHashed) {
    cart_rig::load(jaleco(18));
    const u64 base = cart_state_hash(0);
    u8* bytes[] = {&cyc_cart.ss88006.bank[10], &cyc_cart.ss88006.ram_ctrl, &cyc_cart.ss88006.latch[3],
                   &cyc_cart.ss88006.irq_ctrl, &cyc_cart.ss88006.mirror,   &cyc_cart.ss88006.spare};
    for (u8* b : bytes) {
        *b ^= 1;
        EXPECT_NE(cart_state_hash(0), base) << "field at block offset " << (b - &cyc_cart.ss88006.bank[0]);
        *b ^= 1;
    }
    cyc_cart.ss88006.counter = 0x0100;
    EXPECT_NE(cart_state_hash(0), base) << "counter high byte";
}

}  // namespace
