// The Taito boards: TC0190/TC0690 register decoding and banking, the TC0690's
// IRQ 22 CPU cycles after its A12 counter runs out, the X1-005/X1-017 register
// files with their PRG encodings and CHR swap, board 207's nametables, and the
// keyed enables of the on-chip RAM.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "cart/cart.h"
#include "core/hw.h"
#include "tests/cart/cart_rig.h"

using cart_rig::BankCase;
using cart_rig::Image;
using cart_rig::Write;

namespace {

Image taito(int board, int prg_16k = 16, u32 prg_ram = 0) { return cart_rig::nes2_image(board, 0, prg_ram, prg_16k); }

constexpr u8 H = MIRROR_HORIZONTAL, V = MIRROR_VERTICAL;
constexpr std::array<int, 8> kTcReset{0, 1, 0, 1, 60, 61, 62, 63};
constexpr std::array<int, 8> kX1Reset{0, 1, 0, 1, 0, 1, 62, 63};

// clang-format off
const BankCase kBankCases[] = {
    {"tc0190_reset", taito(33), {}, kTcReset, {0, 1, 0, 1, 0, 0, 0, 0}, V},
    // A14 is not decoded: $C001 reaches reg[1] and $E002 reg[6].
    {"tc0190_registers", taito(33),
     {{0x8000, 0x45}, {0xC001, 0x07}, {0x8002, 0x03}, {0x8003, 0x04}, {0xA000, 0x20}, {0xA001, 0x21},
      {0xE002, 0x22}, {0xA003, 0x23}},
     {10, 11, 14, 15, 60, 61, 62, 63}, {6, 7, 8, 9, 0x20, 0x21, 0x22, 0x23}, H},
    {"tc0690_prg_without_mirroring", taito(48), {{0x8000, 0x45}, {0x8001, 0x07}},
     {10, 11, 14, 15, 60, 61, 62, 63}, {0, 1, 0, 1, 0, 0, 0, 0}, V},
    {"tc0690_mirroring_at_e000", taito(48), {{0xE000, 0x40}}, kTcReset, {0, 1, 0, 1, 0, 0, 0, 0}, H},
    {"tc0690_irq_page_is_not_banking", taito(48), {{0xC001, 0x07}, {0xE002, 0x22}, {0xC000, 0x11}}, kTcReset,
     {0, 1, 0, 1, 0, 0, 0, 0}, V},

    {"x1005_reset", taito(80), {}, kX1Reset, {0, 1, 0, 1, 0, 0, 0, 0}, H},
    {"x1005_registers", taito(80),
     {{0x7EF0, 0x05}, {0x7EF1, 0x0A}, {0x7EF2, 0x20}, {0x7EF3, 0x21}, {0x7EF4, 0x22}, {0x7EF5, 0x23},
      {0x7EF6, 0x01}, {0x7EFA, 0x03}, {0x7EFC, 0x04}, {0x7EFE, 0x05}},
     {6, 7, 8, 9, 10, 11, 62, 63}, {4, 5, 10, 11, 0x20, 0x21, 0x22, 0x23}, V},
    {"x1005_register_pairs", taito(80), {{0x7EFB, 0x03}, {0x7EFD, 0x04}, {0x7EFF, 0x05}, {0x7EF7, 0x09}},
     {6, 7, 8, 9, 10, 11, 62, 63}, {0, 1, 0, 1, 0, 0, 0, 0}, H},
    // X1-017: PRG values in bits 2-5, and one register each.
    {"x1017_prg", taito(82), {{0x7EFA, 0x0C}, {0x7EFB, 0x13}, {0x7EFC, 0x17}, {0x7EFD, 0x3C}, {0x7EFE, 0x3C}},
     {6, 7, 8, 9, 10, 11, 62, 63}, {0, 1, 0, 1, 0, 0, 0, 0}, H},
    {"x1017_chr_swap", taito(82),
     {{0x7EF0, 0x05}, {0x7EF1, 0x0A}, {0x7EF2, 0x20}, {0x7EF3, 0x21}, {0x7EF4, 0x22}, {0x7EF5, 0x23},
      {0x7EF6, 0x03}},
     kX1Reset, {0x20, 0x21, 0x22, 0x23, 4, 5, 10, 11}, V},
    // 552 reads its PRG registers with the six low bits reversed.
    {"x1017_reversed_prg", taito(552, 32), {{0x7EFA, 0x01}, {0x7EFB, 0x02}, {0x7EFC, 0x30}},
     {64, 65, 32, 33, 6, 7, 126, 127}, {0, 1, 0, 1, 0, 0, 0, 0}, H},
};
// clang-format on

TEST(TaitoBoards, BankingAndMirroring) {
    for (const BankCase& t : kBankCases) {
        SCOPED_TRACE(t.name);
        cart_rig::expect_banks(t);
    }
}

// Board 207: $2000/$2400 take their page from bit 7 of reg[0], $2800/$2C00 from reg[1].
TEST(TaitoBoards, X1005NametablesFollowTheChrRegisters) {
    struct Case {
        u8 r0, r1;
        std::array<u16, 4> pages;  // $2000, $2400, $2800, $2C00
    };
    for (Case t : {Case{0x80, 0x00, {0x400, 0x400, 0, 0}}, Case{0x00, 0x80, {0, 0, 0x400, 0x400}},
                   Case{0x7F, 0xFF, {0, 0, 0x400, 0x400}}}) {
        cart_rig::load(taito(207));
        cart_write(0x7EF0, t.r0);
        cart_write(0x7EF1, t.r1);
        cart_write(0x7EF6, 0x01);  // the mirroring bit has no say here
        for (int q = 0; q < 4; ++q) {
            EXPECT_EQ(cart_nametable_map(static_cast<u16>(0x2000 + q * 0x400 + 0x3C5)), t.pages[q])
                << "r0 " << int(t.r0) << " r1 " << int(t.r1) << " quadrant " << q;
        }
    }
}

// The RAM answers only in the window its enable register holds the key for.
TEST(TaitoBoards, X1RamEnables) {
    struct Case {
        int board;
        std::vector<Write> keys;
        u16 address;
        int offset;   // -1: closed
        u32 ram = 0;  // PRG RAM bytes; 0: the chip's own size
    };
    const Write a3{0x7EF8, 0xA3}, ca{0x7EF7, 0xCA}, k69{0x7EF8, 0x69}, k84{0x7EF9, 0x84};
    const Case cases[] = {
        {80, {}, 0x7F00, -1},
        {80, {a3}, 0x7F00, 0x00},
        {80, {{0x7EF9, 0xA3}}, 0x7F45, 0x45},
        {80, {a3}, 0x7FC5, 0x45},        // 128 bytes seen twice
        {80, {a3}, 0x7FC5, 0x45, 8192},  // whatever RAM the header declares
        {80, {{0x7EF8, 0xA2}}, 0x7F00, -1},
        {80, {a3, {0x7EF9, 0x00}}, 0x7F00, -1},
        {80, {a3}, 0x7E00, -1},
        {80, {a3}, 0x6000, -1},
        {82, {k69}, 0x6800, 0x800},
        {82, {k69}, 0x6FFF, 0xFFF},
        {82, {k69}, 0x6000, -1},
        {82, {k69}, 0x7000, -1},
        {82, {ca}, 0x67FF, 0x7FF},
        {82, {ca}, 0x6800, -1},
        {82, {k84}, 0x7000, 0x1000},
        {82, {k84}, 0x73FF, 0x13FF},
        {82, {ca, k69, k84}, 0x7400, -1},
        {82, {ca, k69, k84}, 0x7F00, -1},
        {82, {{0x7EF7, 0x69}, {0x7EF8, 0xCA}}, 0x6000, -1},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(::testing::Message() << "board " << t.board << " address " << std::hex << t.address);
        cart_rig::load(taito(t.board, 16, t.ram ? t.ram : t.board == 82 ? 5120 : 128));
        for (const Write& w : t.keys) cart_write(w.address, w.value);
        cart_write(t.address, 0xC3);
        u8 v = 0x11;
        const bool driven = cart_read(t.address, &v);
        if (t.offset < 0) {
            EXPECT_FALSE(driven);
            for (u32 i = 0; i < cyc_cart.prg_ram_size; ++i) ASSERT_EQ(cyc_cart.prg_ram[i], 0) << "byte " << i;
        } else {
            EXPECT_TRUE(driven);
            EXPECT_EQ(v, 0xC3);
            EXPECT_EQ(cyc_cart.prg_ram[t.offset], 0xC3);
        }
    }
}

void a12_rise() {
    cyc_hw.cycles += 10;
    cart_ppu_addr_notify(0x0FF0);
    cyc_hw.cycles += 10;
    cart_ppu_addr_notify(0x1000);
}

// The TC0690's counter reaches 0 on the third clock after a reload of latch 2;
// the IRQ follows 22 CPU cycles later unless $C003 cancels it in between.
TEST(TaitoBoards, Tc0690IrqDelay) {
    struct Case {
        const char* name;
        bool enable;
        int cancel_after;  // CPU cycles after the counter reaches 0; -1 never
        int fires_after;   // -1 never
    };
    const Case cases[] = {
        {"fires", true, -1, 22},
        {"cancelled", true, 10, -1},
        {"disabled", false, -1, -1},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        cart_rig::load(taito(48));
        ASSERT_TRUE(cyc_cart.watches_ppu_bus);
        ASSERT_TRUE(cyc_cart.cycle_tick);
        cart_write(0xC000, static_cast<u8>(~2));
        cart_write(0xC001, 0x00);
        if (t.enable) cart_write(0xC002, 0x00);
        a12_rise();
        a12_rise();
        EXPECT_EQ(cyc_cart.irq_counter, 1);
        a12_rise();
        EXPECT_EQ(cyc_cart.irq_counter, 0);
        int fired = -1;
        for (int cycle = 1; cycle <= 40 && fired < 0; ++cycle) {
            if (cycle == t.cancel_after + 1) cart_write(0xC003, 0x00);
            cart_cycle_tick();
            if (cart_irq_line()) fired = cycle;
        }
        EXPECT_EQ(fired, t.fires_after);
    }
}

}  // namespace
