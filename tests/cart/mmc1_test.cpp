// The MMC1 boards: register loads through the serial port and the slots and
// mirroring they give, the reset bit, the ignored second write of a
// read-modify-write, the SxROM outer PRG and RAM banks under PPU A12, and PRG RAM enables.
#include <gtest/gtest.h>

#include <vector>

#include "cart/cart.h"
#include "core/cpu.h"
#include "core/hw.h"
#include "tests/cart/cart_rig.h"

using cart_rig::horizontal;
using cart_rig::Image;
using cart_rig::pages;
using cart_rig::run8;

namespace {

enum : u16 { CTRL = 0x8000, CHR0 = 0xA000, CHR1 = 0xC000, PRG = 0xE000 };

struct Load {
    // A window base rather than an exact address, because mmc1_load adds its own offset.
    u16 reg;
    u8 value;  // five bits
};

// Five serial writes a few cycles apart, lowest bit first.
void mmc1_load(u16 reg, u8 value) {
    for (int i = 0; i < 5; ++i) {
        // The gap must be more than one cycle, as the port ignores a write on the cycle right
        // after an accepted one. With a step of one, only three of the five bits would get in and
        // the register would not load.
        cyc_hw.cycles += 4;
        // Bits leave from bit 0 up, so 0x05 is sent as 1, 0, 1, 0, 0. The offset stays inside the
        // register's window, for example 0xE000 becomes 0xE123, and so shows that the low address
        // bits do not matter.
        cart_write(static_cast<u16>(reg + 0x123), (value >> i) & 1);
    }
}

// Each load is a full five-write sequence, so if the port starts empty it is empty again before
// the next register.
void apply(const std::vector<Load>& loads) {
    for (const Load& l : loads) mmc1_load(l.reg, l.value);
}

// Sizes count 16 KB PRG and 8 KB CHR units, and a CHR count of 0 gives CHR RAM. Board 155 is the
// MMC1A type. The board comes third here but first in img, so take care when changing either call.
Image mmc1(int prg_16k = 16, int chr_8k = 16, int board = 1, u8 submapper = 0) {
    return cart_rig::img(board, prg_16k, chr_8k, submapper);
}

// Works on its own copy, so a shared image passed in keeps its RAM size.
Image with_ram(Image im, u32 prg_ram) {
    im.prg_ram = prg_ram;
    return im;
}

// The low two bits of CTRL pick among these: 0 gives L, 1 gives U, 2 gives V and 3 gives H.
const u8 H = MIRROR_HORIZONTAL, V = MIRROR_VERTICAL, L = MIRROR_ONE_LOWER, U = MIRROR_ONE_UPPER;

struct BankCase {
    const char* name;
    Image image;
    std::vector<Load> loads;
    // Page numbers in 4 KB units for the eight slots from $8000. A 16 KB bank spans four of them,
    // so bank 5 starts at page 20.
    std::array<int, 8> prg;
    // Page numbers in 1 KB units. A 4 KB bank number is multiplied by four, so CHR0 = 3 starts at
    // page 12.
    std::array<int, 8> chr;
    u8 mirroring;
};

// 256 KB PRG and 128 KB CHR unless the image says otherwise; SUROM is 512 KB PRG with 8 KB CHR RAM.
const Image kSurom = mmc1(32, 0);

// kSurom must stay defined above this table, since objects in one source file are initialised in
// order of definition. In surom_upper_half, PRG = 3 gives page 12 and CHR0 bit 4 adds 64, hence
// 76; the fixed bank becomes 60 + 64 = 124. In mmc1a_prg_bit4_mode3, PRG = 0x15 has bit 3 clear,
// so the fixed bank is 7 and starts at page 28.
const BankCase kBankCases[] = {
    {"reset", mmc1(), {}, pages(0, 60), run8(0), L},
    {"mirror_upper", mmc1(), {{CTRL, 0x0D}}, pages(0, 60), run8(0), U},
    {"mirror_vertical", mmc1(), {{CTRL, 0x0E}}, pages(0, 60), run8(0), V},
    {"mirror_horizontal", mmc1(), {{CTRL, 0x0F}}, pages(0, 60), run8(0), H},
    {"prg_mode0_32k", mmc1(), {{CTRL, 0x00}, {PRG, 0x05}}, run8(16), run8(0), L},
    {"prg_mode1_32k", mmc1(), {{CTRL, 0x04}, {PRG, 0x04}}, run8(16), run8(0), L},
    {"prg_mode2_fixed_low", mmc1(), {{CTRL, 0x08}, {PRG, 0x05}}, pages(0, 20), run8(0), L},
    {"prg_mode3_fixed_high", mmc1(), {{PRG, 0x05}}, pages(20, 60), run8(0), L},
    {"prg_bank_15", mmc1(), {{PRG, 0x0F}}, pages(60, 60), run8(0), L},
    {"prg_small_image_wraps", mmc1(8), {{PRG, 0x0B}}, pages(12, 28), run8(0), L},
    {"chr_8k_mode", mmc1(), {{CHR0, 0x05}, {CHR1, 0x09}}, pages(0, 60), run8(16), L},
    {"chr_4k_mode", mmc1(), {{CTRL, 0x1C}, {CHR0, 0x03}, {CHR1, 0x06}}, pages(0, 60), pages(12, 24), L},
    {"chr_4k_wraps", mmc1(16, 4), {{CTRL, 0x1C}, {CHR0, 0x1F}, {CHR1, 0x09}}, pages(0, 60), pages(28, 4), L},
    {"submapper5_first_32k", mmc1(16, 16, 1, 5), {{PRG, 0x07}, {CTRL, 0x08}}, run8(0), run8(0), L},
    {"submapper7_header_vertical", mmc1(16, 16, 1, 7), {{CTRL, 0x0C}}, pages(0, 60), run8(0), V},
    {"submapper7_header_horizontal", horizontal(mmc1(16, 16, 1, 7)), {{CTRL, 0x0E}}, pages(0, 60), run8(0), H},
    // Bit 4 of PRG: RAM disable on MMC1B, fixed bank follows bit 3 on MMC1A-style boards.
    {"mmc1b_prg_bit4_mode3", mmc1(), {{PRG, 0x15}}, pages(20, 60), run8(0), L},
    {"mmc1a_prg_bit4_mode3", mmc1(16, 16, 155), {{PRG, 0x15}}, pages(20, 28), run8(0), L},
    {"mmc1a_prg_bit4_bit3_mode3", mmc1(16, 16, 155), {{PRG, 0x1D}}, pages(52, 60), run8(0), L},
    {"mmc1a_prg_bit4_mode2", mmc1(16, 16, 155), {{CTRL, 0x08}, {PRG, 0x1D}}, pages(32, 52), run8(0), L},
    {"mmc1b_prg_bit4_mode2", mmc1(), {{CTRL, 0x08}, {PRG, 0x1D}}, pages(0, 52), run8(0), L},
    {"submapper3_is_mmc1a", mmc1(16, 16, 1, 3), {{PRG, 0x15}}, pages(20, 28), run8(0), L},
    // SUROM: CHR bit 4 selects the 256 KB half.
    {"surom_lower_half", kSurom, {{PRG, 0x03}}, pages(12, 60), run8(0), L},
    {"surom_upper_half", kSurom, {{CHR0, 0x10}, {PRG, 0x03}}, pages(76, 124), run8(0), L},
    {"surom_upper_mode2", kSurom, {{CHR0, 0x10}, {CTRL, 0x08}, {PRG, 0x02}}, pages(64, 72), run8(0), L},
    {"surom_upper_mode0", kSurom, {{CHR0, 0x10}, {CTRL, 0x00}, {PRG, 0x03}}, run8(72), run8(0), L},
    {"surom_mmc1a_fixed_in_half", mmc1(32, 0, 155), {{CHR0, 0x10}, {PRG, 0x11}}, pages(68, 92), run8(0), L},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// type. It makes a failure show the row's name instead of raw bytes.
void PrintTo(const BankCase& c, std::ostream* os) { *os << c.name; }

class Mmc1Banks : public ::testing::TestWithParam<BankCase> {};

TEST_P(Mmc1Banks, LoadsLeaveSlotsAndMirroring) {
    const BankCase& c = GetParam();
    // The loads go in as a callable, which leaves it to the rig to run them at the right point
    // around loading the image.
    cart_rig::expect_banks(
        c.image, [&] { apply(c.loads); }, c.prg, c.chr, c.mirroring);
}

// Row names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Registers, Mmc1Banks, ::testing::ValuesIn(kBankCases),
                         [](const ::testing::TestParamInfo<BankCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Serial port.

struct Mmc1Serial : ::testing::Test {
    void SetUp() override { cart_rig::load(mmc1()); }
    void write_at(u64 cycle, u16 address, u8 value) {
        // The clock is set to an absolute value before the write, because the port compares it
        // with the stamp of the last accepted write.
        cyc_hw.cycles = cycle;
        cart_write(address, value);
    }
};

TEST_F(Mmc1Serial, FifthWriteAddressChoosesTheRegister) {
    // Four ones aimed at CTRL fill all but the last place; no register may change yet.
    for (int i = 0; i < 4; ++i) write_at(10 + 3 * i, 0x8000, 1);
    EXPECT_EQ(cyc_cart.shift_count, 4);
    EXPECT_EQ(cyc_cart.prg, 0);
    EXPECT_EQ(cart_rig::prg_pages(), pages(0, 60));
    // The last bit is 0, so the value is 0x0F, and the address lies in the PRG window. CTRL keeps
    // 0x0C although the first four writes went to $8000.
    write_at(30, 0xFFFF, 0);
    EXPECT_EQ(cyc_cart.prg, 0x0F);
    EXPECT_EQ(cyc_cart.ctrl, 0x0C);
    EXPECT_EQ(cyc_cart.shift, 0);
    EXPECT_EQ(cyc_cart.shift_count, 0);
    EXPECT_EQ(cart_rig::prg_pages(), pages(60, 60));
}

TEST_F(Mmc1Serial, ResetBitDiscardsBitsAndForcesMode3Only) {
    mmc1_load(CTRL, 0x13);  // 4 KB CHR, horizontal, 32 KB mode
    ASSERT_EQ(cyc_cart.ctrl, 0x13);
    // Three ones are left waiting for CHR0, so the reset write has something to discard.
    for (int i = 0; i < 3; ++i) write_at(100 + 5 * i, 0xA000, 1);
    write_at(200, 0x8000, 0x80);
    EXPECT_EQ(cyc_cart.shift, 0);
    EXPECT_EQ(cyc_cart.shift_count, 0);
    // The reset ORs 0x0C into CTRL: 0x13 | 0x0C = 0x1F. The CHR mode and mirroring bits survive.
    EXPECT_EQ(cyc_cart.ctrl, 0x1F);
    EXPECT_EQ(cyc_cart.chr0, 0);
    EXPECT_EQ(cyc_cart.mirroring, MIRROR_HORIZONTAL);
    EXPECT_EQ(cart_rig::prg_pages(), pages(0, 60));
    // A fresh sequence starts from nothing.
    mmc1_load(PRG, 0x02);
    EXPECT_EQ(cyc_cart.prg, 0x02);
}

TEST_F(Mmc1Serial, WriteOnTheCycleAfterAnAcceptedOneIsIgnored) {
    write_at(500, 0x8000, 1);
    write_at(501, 0x8000, 0);  // ignored: no bit, stamp kept
    EXPECT_EQ(cyc_cart.shift_count, 1);
    EXPECT_EQ(cyc_cart.cycle_stamp, 500u);
    write_at(502, 0x8000, 0);  // two cycles after the accepted write
    EXPECT_EQ(cyc_cart.shift_count, 2);
    // Each bit enters at bit 4 and moves right: the 1 gives 0x10, then the 0 gives 0x08.
    EXPECT_EQ(cyc_cart.shift, 0x08);
    write_at(503, 0x8000, 0x80);  // even the reset bit
    EXPECT_EQ(cyc_cart.shift_count, 2);
    // The ignored write at 503 did not move the stamp from 502, so this one is two cycles later
    // and is accepted.
    write_at(504, 0x8000, 0x80);
    EXPECT_EQ(cyc_cart.shift_count, 0);
}

TEST_F(Mmc1Serial, PrgRamWritesDoNotTouchTheSerialPort) {
    write_at(10, 0x8000, 1);
    // This falls on the cycle right after the accepted write; the unchanged stamp shows that
    // writes below $8000 are not even timed.
    write_at(11, 0x6000, 1);
    write_at(20, 0x5000, 1);
    EXPECT_EQ(cyc_cart.shift_count, 1);
    EXPECT_EQ(cyc_cart.cycle_stamp, 10u);
}

// The processor's own read-modify-write: INC $8000 writes the old byte, then the
// new one on the next cycle; the board keeps only the first.
TEST(Mmc1Bus, ReadModifyWriteShiftsOnlyItsFirstWrite) {
    cart_rig::load(mmc1());
    ASSERT_EQ(cart_prg_peek(0x8000), 0);   // INC writes 0, then 1
    const u8 code[] = {0xEE, 0x00, 0x80,   // INC $8000
                       0xA9, 0x01,         // LDA #1
                       0x8D, 0x00, 0x80,   // STA $8000
                       0x8D, 0x00, 0x80};  // STA $8000
    for (size_t i = 0; i < sizeof code; ++i) cyc_hw.ram[0x200 + i] = code[i];
    // With the reset and power-up flags cleared, stepping starts at the code placed in RAM at
    // $0200.
    cyc_cpu.reset_pending = 0;
    cyc_cpu.power_flag = 0;
    cyc_cpu.pc = 0x0200;
    cyc_cpu.s = 0xFD;
    cyc_cpu.i = 1;

    cpu_step();
    EXPECT_EQ(cyc_cart.shift_count, 1);
    // The one bit taken is the old byte, 0. Had the second write counted as well, the count would
    // be 2 and the shift value 0x10.
    EXPECT_EQ(cyc_cart.shift, 0x00);

    cpu_step();
    cpu_step();
    cpu_step();  // two plain stores, four cycles apart: both count
    EXPECT_EQ(cyc_cart.shift_count, 3);
    // Two ones follow the 0: 0x00 becomes 0x10, then 0x18.
    EXPECT_EQ(cyc_cart.shift, 0x18);
}

// ---------------------------------------------------------------------------
// PPU A12 and the outer PRG bank.

TEST(Mmc1A12, OuterBankFollowsThePatternHalf) {
    cart_rig::load(kSurom);
    // CTRL = 0x1C selects 4 KB CHR with the last PRG bank fixed. Bit 4 differs between CHR0 and
    // CHR1, so the 256 KB half depends on A12.
    apply({{CTRL, 0x1C}, {CHR0, 0x00}, {CHR1, 0x10}});
    EXPECT_EQ(cart_rig::prg_pages(), pages(0, 60));
    EXPECT_FALSE(cart_prg_outer_bank_stable());

    cart_ppu_addr_notify(0x1000);
    EXPECT_EQ(cyc_cart.a12, 1);
    EXPECT_EQ(cart_rig::prg_pages(), pages(64, 124));
    cart_ppu_addr_notify(0x1FF8);
    EXPECT_EQ(cart_rig::prg_pages(), pages(64, 124));
    // Bit 12 of 0x2FFF is 0, so the address counts as low even though it is above 0x1000.
    cart_ppu_addr_notify(0x2FFF);  // A12 low again
    EXPECT_EQ(cyc_cart.a12, 0);
    EXPECT_EQ(cart_rig::prg_pages(), pages(0, 60));

    // Both CHR registers now have bit 4 set, so A12 can no longer change the half.
    mmc1_load(CHR0, 0x10);
    EXPECT_TRUE(cart_prg_outer_bank_stable());
    mmc1_load(CHR1, 0x00);
    mmc1_load(CTRL, 0x0C);  // 8 KB CHR: chr0 alone decides
    EXPECT_TRUE(cart_prg_outer_bank_stable());
    cart_ppu_addr_notify(0x1000);
    EXPECT_EQ(cart_rig::prg_pages(), pages(64, 124));
}

TEST(Mmc1A12, SmallBoardsAreAlwaysStable) {
    cart_rig::load(mmc1(16, 0));
    // The same differing registers as for SUROM, but 256 KB of PRG has no second half to switch
    // to.
    apply({{CTRL, 0x1C}, {CHR0, 0x00}, {CHR1, 0x10}});
    EXPECT_TRUE(cart_prg_outer_bank_stable());
}

// ---------------------------------------------------------------------------
// PRG RAM bank and enable.

struct RamCase {
    const char* name;
    Image image;
    std::vector<Load> loads;
    u16 ppu_address;  // A12 level through the address watch
    u8 enabled;
    // Byte offset into prg_ram of the 8 KB bank seen at $6000. It is expected even when the RAM is
    // disabled.
    u32 bank_offset;
};

// With 32 KB of RAM, bits 2-3 of the CHR register choose the bank: 0x0C gives bank 3, offset
// 0x6000. With 16 KB, bit 3 alone chooses, or bit 4 on boards with CHR ROM.
const RamCase kRamCases[] = {
    {"snrom_enabled", with_ram(mmc1(16, 0), 8192), {}, 0, 1, 0},
    {"snrom_prg_bit4", with_ram(mmc1(16, 0), 8192), {{PRG, 0x10}}, 0, 0, 0},
    {"snrom_chr_bit4", with_ram(mmc1(16, 0), 8192), {{CHR0, 0x10}}, 0, 0, 0},
    {"snrom_4k_chr1_bit4_a12_low", with_ram(mmc1(16, 0), 8192), {{CTRL, 0x1C}, {CHR1, 0x10}}, 0x0000, 1, 0},
    {"snrom_4k_chr1_bit4_a12_high", with_ram(mmc1(16, 0), 8192), {{CTRL, 0x1C}, {CHR1, 0x10}}, 0x1000, 0, 0},
    {"chr_rom_chr_bit4_kept", with_ram(mmc1(16, 16), 8192), {{CHR0, 0x10}}, 0, 1, 0},
    {"chr_rom_prg_bit4", with_ram(mmc1(16, 16), 8192), {{PRG, 0x10}}, 0, 0, 0},
    {"surom_chr_bit4_is_prg", with_ram(mmc1(32, 0), 8192), {{CHR0, 0x10}}, 0, 1, 0},
    {"mmc1a_prg_bit4_kept", with_ram(mmc1(16, 0, 155), 8192), {{PRG, 0x10}}, 0, 1, 0},
    {"mmc1a_chr_bit4", with_ram(mmc1(16, 0, 155), 8192), {{CHR0, 0x10}}, 0, 0, 0},
    {"mmc1a_chr_rom_prg_bit4", with_ram(mmc1(16, 16, 155), 8192), {{PRG, 0x10}}, 0, 1, 0},
    {"sxrom_bank3", with_ram(mmc1(16, 0), 32768), {{CHR0, 0x0C}}, 0, 1, 0x6000},
    {"sxrom_bank1_bit4_ignored", with_ram(mmc1(16, 0), 32768), {{CHR0, 0x14}}, 0, 1, 0x2000},
    {"sxrom_prg_bit4", with_ram(mmc1(16, 0), 32768), {{CHR0, 0x08}, {PRG, 0x10}}, 0, 0, 0x4000},
    {"sxrom_4k_follows_a12",
     with_ram(mmc1(16, 0), 32768),
     {{CTRL, 0x1C}, {CHR0, 0x04}, {CHR1, 0x08}},
     0x1000,
     1,
     0x4000},
    {"sorom_bank1", with_ram(mmc1(16, 0), 16384), {{CHR0, 0x08}}, 0, 1, 0x2000},
    {"sorom_bank0", with_ram(mmc1(16, 0), 16384), {{CHR0, 0x04}}, 0, 1, 0},
    {"chr_rom_16k_bit4", with_ram(mmc1(16, 16), 16384), {{CHR0, 0x10}}, 0, 1, 0x2000},
    {"chr_rom_16k_bits23_ignored", with_ram(mmc1(16, 16), 16384), {{CHR0, 0x0C}}, 0, 1, 0},
    {"chr_rom_8k_no_bank", with_ram(mmc1(16, 16), 8192), {{CHR0, 0x10}}, 0, 1, 0},
};

void PrintTo(const RamCase& c, std::ostream* os) { *os << c.name; }

class Mmc1Ram : public ::testing::TestWithParam<RamCase> {};

TEST_P(Mmc1Ram, BankAndEnable) {
    const RamCase& c = GetParam();
    cart_rig::load(c.image);
    apply(c.loads);
    // Sent after the loads, so the A12 level acts on registers that already hold their final
    // values.
    cart_ppu_addr_notify(c.ppu_address);
    EXPECT_EQ(cyc_cart.wram_readable, c.enabled);
    EXPECT_EQ(cyc_cart.wram_writable, c.enabled);
    EXPECT_EQ(cyc_cart.prg_ram_bank_offset, c.bank_offset);
}

INSTANTIATE_TEST_SUITE_P(Boards, Mmc1Ram, ::testing::ValuesIn(kRamCases),
                         [](const ::testing::TestParamInfo<RamCase>& info) { return std::string(info.param.name); });

TEST(Mmc1RamData, SxromBanksSeparateTheBytes) {
    cart_rig::load(with_ram(mmc1(16, 0), 32768));
    for (u8 bank = 0; bank < 4; ++bank) {
        // The bank number goes to bits 2-3; bit 4 stays clear.
        mmc1_load(CHR0, static_cast<u8>(bank << 2));
        cart_write(0x6010, static_cast<u8>(0xA0 + bank));
    }
    for (u8 bank = 0; bank < 4; ++bank) EXPECT_EQ(cyc_cart.prg_ram[bank * 0x2000 + 0x10], 0xA0 + bank);
    mmc1_load(CHR0, 0x04);
    u8 v = 0;
    ASSERT_TRUE(cart_read(0x6010, &v));
    EXPECT_EQ(v, 0xA1);

    // PRG bit 4 disables the RAM while bank 1 stays selected. A refused read must leave v alone,
    // and the write below must not reach offset 0x2010.
    mmc1_load(PRG, 0x10);
    v = 0x3C;
    EXPECT_FALSE(cart_read(0x6010, &v));
    EXPECT_EQ(v, 0x3C);
    cart_write(0x6010, 0x00);
    EXPECT_EQ(cyc_cart.prg_ram[0x2010], 0xA1);
}

// ---------------------------------------------------------------------------
// Preconditions of the compiled RAM views.

struct PlainCase {
    const char* name;
    Image image;
    std::vector<Load> loads;
    // Depends on the image only; no load in the table changes it.
    bool plain;
    // Also needs registers that keep the RAM enabled. CHR1 bit 4 in 4 KB mode makes it false even
    // though this test never raises A12.
    bool view_ok;
};

const PlainCase kPlainCases[] = {
    {"snrom", with_ram(mmc1(16, 0), 8192), {}, true, true},
    {"snrom_prg_bit4", with_ram(mmc1(16, 0), 8192), {{PRG, 0x10}}, true, false},
    {"snrom_chr0_bit4", with_ram(mmc1(16, 0), 8192), {{CHR0, 0x10}}, true, false},
    {"snrom_chr1_bit4_8k_mode", with_ram(mmc1(16, 0), 8192), {{CHR1, 0x10}}, true, true},
    {"snrom_chr1_bit4_4k_mode", with_ram(mmc1(16, 0), 8192), {{CTRL, 0x1C}, {CHR1, 0x10}}, true, false},
    {"mmc1a", with_ram(mmc1(16, 0, 155), 8192), {}, false, false},
    {"submapper", with_ram(mmc1(16, 0, 1, 5), 8192), {}, false, false},
    {"no_ram", mmc1(16, 0), {}, false, false},
    {"ram_32k", with_ram(mmc1(16, 0), 32768), {}, false, false},
    {"chr_rom", with_ram(mmc1(16, 1), 8192), {}, false, false},
    {"prg_512k", with_ram(mmc1(32, 0), 8192), {}, false, false},
    {"not_mmc1", with_ram(mmc1(16, 0, 0), 8192), {}, false, false},
};

void PrintTo(const PlainCase& c, std::ostream* os) { *os << c.name; }

class Mmc1Views : public ::testing::TestWithParam<PlainCase> {};

TEST_P(Mmc1Views, Preconditions) {
    const PlainCase& c = GetParam();
    cart_rig::load(c.image);
    apply(c.loads);
    EXPECT_EQ(mmc1_wram_plain(), c.plain);
    EXPECT_EQ(mmc1_wram_view_ok(), c.view_ok);
}

INSTANTIATE_TEST_SUITE_P(Boards, Mmc1Views, ::testing::ValuesIn(kPlainCases),
                         [](const ::testing::TestParamInfo<PlainCase>& info) { return std::string(info.param.name); });

}  // namespace
