// The register file: the buffered $2007 read and palette reads, write delays of
// $2005/$2006, OAM access rules, open bus and its decay, the $2002 side effects.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "core/hw.h"
#include "core/ppu.h"
#include "tests/core/ppu_rig.h"

namespace {

using ppurig::idle_cycles;
using ppurig::rd;
using ppurig::wr;

class PpuRegs : public ::testing::Test {
protected:
    void SetUp() override {
        ppurig::power();
        ppurig::seek(245, 0);  // in vertical blank, rendering off
    }
};

TEST_F(PpuRegs, ReadsAreBufferedByOne) {
    ppurig::write_vram(0x2400, {0x11, 0x22, 0x33});
    ppurig::set_addr(0x2400);
    rd(0x2007);  // primes the buffer
    idle_cycles(2);
    EXPECT_EQ(rd(0x2007), 0x11);
    idle_cycles(2);
    EXPECT_EQ(rd(0x2007), 0x22);
    idle_cycles(2);
    EXPECT_EQ(rd(0x2007), 0x33);
    idle_cycles(2);
    // Four reads, the priming one included, each moved v by one: 0x2400 + 4.
    EXPECT_EQ(cyc_ppu.v, 0x2404);
}

TEST_F(PpuRegs, IncrementOf32FollowsControl) {
    // Bit 2 selects the step of 32, so the second byte lands at $2020, which is ciram[32].
    wr(0x2000, 0x04);
    ppurig::write_vram(0x2000, {1, 2});
    EXPECT_EQ(cyc_ppu.ciram[0], 1);
    EXPECT_EQ(cyc_ppu.ciram[32], 2);
}

struct PaletteReadCase {
    u16 address;
    u8 stored_at;  // palette entry the address reaches
};

std::string case_name(const PaletteReadCase& c) {
    char name[16];
    std::snprintf(name, sizeof name, "Addr%04X", c.address);
    return name;
}
void PrintTo(const PaletteReadCase& c, std::ostream* os) { *os << case_name(c) << " entry " << int(c.stored_at); }

class PpuPaletteAccess : public PpuRegs, public ::testing::WithParamInterface<PaletteReadCase> {};

TEST_P(PpuPaletteAccess, WriteAndReadReachTheMirroredEntry) {
    const PaletteReadCase& c = GetParam();
    ppurig::write_vram(c.address, {0xE7});
    EXPECT_EQ(cyc_ppu.palette[c.stored_at], 0x27);  // stored as 6 bits
    ppurig::set_addr(c.address);
    // Without this write the bus would still hold the low address byte from set_addr, whose top
    // bits differ from case to case.
    wr(0x2003, 0xC0);  // leaves $C0 on the register bus
    u8 got = rd(0x2007);
    EXPECT_EQ(got, 0xC0 | 0x27);  // top bits from the register bus, not buffered
}

// Addresses repeat every 32 bytes, and entries $10/$14/$18/$1C fold onto 0/4/8/12. $3F3C gives
// 0x1C and then 12, while $3F1D has nonzero low bits and stays 0x1D.
INSTANTIATE_TEST_SUITE_P(Mirrors, PpuPaletteAccess,
                         ::testing::Values(PaletteReadCase{0x3F01, 1}, PaletteReadCase{0x3F10, 0},
                                           PaletteReadCase{0x3F14, 4}, PaletteReadCase{0x3F1D, 0x1D},
                                           PaletteReadCase{0x3FE3, 3}, PaletteReadCase{0x3F3C, 12}),
                         [](const ::testing::TestParamInfo<PaletteReadCase>& i) { return case_name(i.param); });

TEST_F(PpuRegs, PaletteReadFillsTheBufferFromTheNametableBelow) {
    ppurig::write_vram(0x2F05, {0x9C});  // $3F05 mirrors down to $2F05
    ppurig::set_addr(0x3F05);
    rd(0x2007);
    idle_cycles(2);
    ppurig::set_addr(0x2000);
    // Moving the address leaves the buffer alone, so this returns the byte fetched beneath the
    // palette, not the one at $2000.
    EXPECT_EQ(rd(0x2007), 0x9C);
}

TEST_F(PpuRegs, GreyscaleMasksPaletteReads) {
    ppurig::write_vram(0x3F02, {0x2D});
    wr(0x2001, 0x01);
    idle_cycles(2);
    ppurig::set_addr(0x3F02);
    wr(0x2003, 0x00);
    // Greyscale keeps only the column bits: 0x2D & 0x30 = 0x20, with the top two bits zero from
    // the bus.
    EXPECT_EQ(rd(0x2007), 0x20);
}

// Does its own power-on because the fixture's cartridge has pattern RAM, where the write would
// succeed.
TEST(PpuRegsRom, PatternWriteToReadOnlySlotIsDropped) {
    static std::vector<u8> image;
    image = kt::self_describing_image({.board = 0, .prg_16k = 2, .chr_8k = 1});
    ASSERT_TRUE(cart_load_image(image.data(), image.size()));
    cyc_set_region(0);
    cyc_power_on(0);
    ppurig::seek(245, 0);
    ppurig::write_vram(0x0401, {0xAA});
    EXPECT_EQ(cyc_cart.chr[0x401], 1);
}

TEST_F(PpuRegs, SecondAddressWriteLandsAfterItsDelay) {
    wr(0x2006, 0x21);
    wr(0x2006, 0x08);
    // t takes the address at once but v follows later, which is why set_addr idles before
    // returning.
    EXPECT_NE(cyc_ppu.v, 0x2108);
    EXPECT_EQ(cyc_ppu.t, 0x2108);
    idle_cycles(2);
    EXPECT_EQ(cyc_ppu.v, 0x2108);
}

TEST(PpuRegsAlign2, ScrollFollowsTheBusUntilTheValueLands) {
    ppurig::power(2);
    ppurig::seek(245, 0);
    // Idle cycles read address $0000, so this RAM byte is what they put on the bus. Its low three
    // bits give the early fine_x of 3; 0x7D then gives 5.
    cyc_hw.ram[0] = 0x13;
    idle_cycles(1);  // leaves $13 on the processor's data bus
    wr(0x2005, 0x7D);
    EXPECT_EQ(cyc_ppu.addr_latch, 0);  // the toggle waits for the value
    EXPECT_EQ(cyc_ppu.fine_x, 3);      // from the bus value of the cycle before
    idle_cycles(1);
    EXPECT_EQ(cyc_ppu.addr_latch, 1);
    EXPECT_EQ(cyc_ppu.fine_x, 5);
    EXPECT_EQ(cyc_ppu.t & 0x1F, 0x7D >> 3);
}

TEST_F(PpuRegs, StatusReadClearsTheToggleAndVblank) {
    wr(0x2006, 0x3F);
    ASSERT_EQ(cyc_ppu.addr_latch, 1);
    // Nearly a full frame passes here. Dot 10 is well after the flag rises at the start of the
    // line, so the read cannot coincide with that.
    ppurig::seek(241, 10);
    u8 s = rd(0x2002);
    EXPECT_EQ(s & 0x80, 0x80);
    EXPECT_EQ(cyc_ppu.addr_latch, 0);
    idle_cycles(1);
    EXPECT_EQ(rd(0x2002) & 0x80, 0);
}

TEST_F(PpuRegs, WriteOnlyRegistersReadAsTheRegisterBus) {
    wr(0x2000, 0x5A);
    // $3FFE is a mirror of $2006, as registers repeat every eight bytes.
    for (u16 a : {0x2000, 0x2001, 0x2003, 0x2005, 0x2006, 0x3FFE}) EXPECT_EQ(rd(a), 0x5A) << std::hex << a;
}

TEST_F(PpuRegs, OamWritesMaskAttributeBytesAndReadsDoNotIncrement) {
    wr(0x2003, 0x10);
    for (u8 b : {0xFF, 0xFF, 0xFF, 0xFF}) wr(0x2004, b);
    // Byte 2 of a sprite has no storage for bits 2-4: 0xFF & 0xE3 = 0xE3.
    EXPECT_EQ(cyc_ppu.oam[0x12], 0xE3);
    EXPECT_EQ(cyc_ppu.oam_addr, 0x14);
    wr(0x2003, 0x11);
    EXPECT_EQ(rd(0x2004), 0xFF);
    EXPECT_EQ(rd(0x2004), 0xFF);
    EXPECT_EQ(cyc_ppu.oam_addr, 0x11);
}

TEST_F(PpuRegs, OamWriteWhileRenderingBumpsTheAddressToTheNextSprite) {
    wr(0x2001, 0x18);
    ppurig::finish_frame();
    ppurig::seek(20, 100);
    wr(0x2003, 0x05);
    // OAM was not filled by this test, so the old byte is kept to show that the write is dropped.
    u8 before = cyc_ppu.oam[5];
    wr(0x2004, 0x77);
    EXPECT_EQ(cyc_ppu.oam[5], before);
    EXPECT_EQ(cyc_ppu.oam_addr & 3, 0);
}

TEST_F(PpuRegs, RegisterBusDecaysAfterItsTime) {
    wr(0x2000, 0xFF);  // renews all eight bits
    wr(0x2000, 0x00);
    // Bits 0-4 age from this write, since the status read that follows does not renew them.
    wr(0x2003, 0xFF);
    rd(0x2002);  // renews bits 5-7 only
    EXPECT_EQ(cyc_ppu.io_bus & 0x1F, 0x1F);
    // 1,786,830 dots are 595,610 processor cycles.
    idle_cycles(595610 - 20);
    EXPECT_EQ(cyc_ppu.io_bus & 0x1F, 0x1F);
    // Idle cycles never touch the picture processor's registers, so the first wait ends about 20
    // cycles short of the decay and this one about 20 past it.
    idle_cycles(40);
    EXPECT_EQ(cyc_ppu.io_bus & 0x1F, 0);
}

}  // namespace
