// The Bandai boards: where the FCG registers answer by board and submapper, the
// cycle IRQ, the serial EEPROMs driven bit by bit through $800D and read through
// $6000 bit 4 (random reads, page-write wrap, the busy window, refused control
// bytes), the Datach's barcode bit and its two devices, BA-JUMP2's outer bank,
// the 74161 latches and Oeka Kids' nametable-driven pattern bank.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/hw.h"
#include "core/machine.h"
#include "tests/cart/cart_rig.h"

using cart_rig::Image;
using cart_rig::run_cycles;

namespace {

Image bandai(int board, u8 submapper = 0) { return cart_rig::nes2_image(board, submapper); }

// A board with its EEPROM as the loader leaves it: erased, of the given size.
void load_with_eeprom(int board, u16 size0, u16 size1 = 0) {
    Image im = bandai(board);
    if (board == 157) im.chr_8k = 0;
    cart_rig::load(im);
    std::memset(cyc_cart.eeprom[0].data, 0xFF, 256);
    std::memset(cyc_cart.eeprom[1].data, 0xFF, 256);
    cyc_cart.eeprom[0].size = size0;
    cyc_cart.eeprom[1].size = size1;
}

// The master's side of the two-wire bus, through the $800D lines: bit 5 clock,
// bit 6 data, bit 7 read enable (which also releases the data line).
struct Master {
    void lines(int scl, int sda) { cart_write(0x800D, static_cast<u8>((scl << 5) | (sda ? 0xC0 : 0x00))); }
    // The data line as the CPU reads it back: 1 unless the device pulls it low.
    int line() {
        u8 v = 0;
        EXPECT_TRUE(cart_read(0x6000, &v));
        return (v >> 4) & 1;
    }
    void start() {
        lines(0, 1);
        lines(1, 1);
        lines(1, 0);
        lines(0, 0);
    }
    void stop() {
        lines(0, 0);
        lines(1, 0);
        lines(1, 1);
    }
    void bit(int b) {
        lines(0, b);
        lines(1, b);
        lines(0, b);
    }
    // Sends a byte; true when the device acknowledged it.
    bool send(u8 v) {
        for (int i = 7; i >= 0; --i) bit((v >> i) & 1);
        lines(0, 1);
        const bool ack = line() == 0;
        lines(1, 1);
        lines(0, 1);
        return ack;
    }
    // A random read's set-up on the 256-byte device: the address written, then
    // a repeated start in read mode. True when every byte was acknowledged.
    bool select_for_read(u8 address) {
        start();
        if (!send(0xA0) || !send(address)) return false;
        start();
        return send(0xA1);
    }
    u8 receive(bool ack) {
        u8 v = 0;
        for (int i = 0; i < 8; ++i) {
            lines(0, 1);  // release the line and let the CPU read it
            v = static_cast<u8>(v << 1 | line());
            lines(1, 1);
            lines(0, 1);
        }
        bit(ack ? 0 : 1);
        return v;
    }
};

TEST(BandaiFcg, RegisterWindowsByBoardAndSubmapper) {
    struct Case {
        int board;
        u8 submapper;
        bool at_6000;
        bool at_8000;
    };
    const Case cases[] = {
        {16, 0, true, true},   {16, 4, true, false},  {16, 5, false, true},
        {159, 0, false, true}, {157, 0, false, true}, {153, 0, false, true},
    };
    for (const Case& t : cases) {
        cart_rig::load(bandai(t.board, t.submapper));
        cart_write(0x6008, 3);
        EXPECT_EQ(cyc_cart.prg == 3, t.at_6000) << t.board << "/" << int(t.submapper);
        cart_write(0x8008, 5);
        EXPECT_EQ(cyc_cart.prg == 5, t.at_8000) << t.board << "/" << int(t.submapper);
    }
    // Submapper 4 never drives $6000, even with the read enable.
    cart_rig::load(bandai(16, 4));
    cart_write(0x800D, 0x80);
    u8 v = 0;
    EXPECT_FALSE(cart_read(0x6000, &v));
    cart_rig::load(bandai(16, 0));
    EXPECT_FALSE(cart_read(0x6000, &v));
    cart_write(0x800D, 0x80);
    EXPECT_TRUE(cart_read(0x6000, &v));
}

TEST(BandaiFcg, BanksAndMirroring) {
    cart_rig::load(bandai(16));
    for (u16 i = 0; i < 8; ++i) cart_write(static_cast<u16>(0x8000 + i), static_cast<u8>(0x20 + i));
    cart_write(0x8008, 0x13);  // 16 KB bank 3
    cart_write(0x8009, 2);
    EXPECT_EQ(cart_rig::chr_pages(), (std::array<int, 8>{0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27}));
    EXPECT_EQ(cart_rig::prg_pages(), cart_rig::pages(12, 60));
    EXPECT_EQ(cyc_cart.mirroring, MIRROR_ONE_LOWER);
    // The Datach keeps its pattern RAM straight.
    Image im = bandai(157);
    im.chr_8k = 0;
    cart_rig::load(im);
    cart_write(0x8003, 5);
    EXPECT_EQ(cart_rig::chr_pages(), cart_rig::run8(0));
}

TEST(BandaiFcg, IrqSkipsTheCycleAfterEnabling) {
    cart_rig::load(bandai(16, 5));
    cart_write(0x800B, 0x10);
    cart_write(0x800C, 0x00);
    cart_write(0x800A, 0x01);
    EXPECT_EQ(cyc_cart.irq_counter16, 0x10);
    run_cycles(17);
    EXPECT_FALSE(cart_irq_line());
    EXPECT_EQ(cyc_cart.irq_counter16, 0);
    run_cycles(1);
    EXPECT_TRUE(cart_irq_line());
    run_cycles(1);
    EXPECT_EQ(cyc_cart.irq_counter16, 0xFFFE);  // keeps counting
    cart_write(0x800A, 0x00);
    EXPECT_FALSE(cart_irq_line());

    // At $6000 the counter bytes are written directly and enabling keeps them.
    cart_rig::load(bandai(16, 4));
    cart_write(0x600B, 0x02);
    cart_write(0x600C, 0x00);
    cart_write(0x600A, 0x01);
    EXPECT_EQ(cyc_cart.irq_counter16, 2);
    EXPECT_EQ(cyc_cart.irq_latch16, 0);
    run_cycles(4);
    EXPECT_TRUE(cart_irq_line());
}

TEST(SerialEeprom, RandomReadOfTheLargerDevice) {
    load_with_eeprom(16, 256);
    for (int i = 0; i < 256; ++i) cyc_cart.eeprom[0].data[i] = static_cast<u8>(i * 7 + 1);
    Master m;
    ASSERT_TRUE(m.select_for_read(0x12));
    EXPECT_EQ(m.receive(true), static_cast<u8>(0x12 * 7 + 1));
    EXPECT_EQ(m.receive(false), static_cast<u8>(0x13 * 7 + 1));
    EXPECT_EQ(cyc_cart.eeprom[0].state, 0);  // no acknowledge: idle
    EXPECT_EQ(cyc_cart.eeprom[0].out_low, 0);
    m.stop();
}

TEST(SerialEeprom, SmallerDeviceTakesItsAddressInTheControlByte) {
    load_with_eeprom(159, 128);
    for (int i = 0; i < 128; ++i) cyc_cart.eeprom[0].data[i] = static_cast<u8>(0x80 | i);
    Master m;
    m.start();
    ASSERT_TRUE(m.send(static_cast<u8>(0x7F << 1 | 1)));
    EXPECT_EQ(m.receive(true), 0xFF);
    EXPECT_EQ(m.receive(false), 0x80);  // the address wraps at 128
}

TEST(SerialEeprom, RefusedControlBytes) {
    const u8 bad[] = {0xB0, 0xA2, 0x00, 0xFF};
    for (u8 control : bad) {
        load_with_eeprom(16, 256);
        Master m;
        m.start();
        EXPECT_FALSE(m.send(control)) << std::hex << int(control);
        EXPECT_EQ(cyc_cart.eeprom[0].state, 0);
    }
}

TEST(SerialEeprom, PageWriteWrapsAndLandsAfterTheWriteTime) {
    load_with_eeprom(159, 128);
    Master m;
    m.start();
    ASSERT_TRUE(m.send(6 << 1));
    const u8 bytes[] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
    for (u8 b : bytes) ASSERT_TRUE(m.send(b));
    m.stop();
    const u64 stopped = cyc_hw.cycles;
    std::array<u8, 8> before{};
    std::memcpy(before.data(), cyc_cart.eeprom[0].data, 8);
    EXPECT_EQ(before, (std::array<u8, 8>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));

    // While the page is being written the device ignores the bus.
    m.start();
    EXPECT_FALSE(m.send(1));
    EXPECT_EQ(cyc_cart.eeprom[0].state, 0);

    run_cycles(static_cast<int>(stopped + 8949 - cyc_hw.cycles - 1));
    EXPECT_EQ(cyc_cart.eeprom[0].data[4], 0xFF);
    run_cycles(1);
    std::array<u8, 8> after{};
    std::memcpy(after.data(), cyc_cart.eeprom[0].data, 8);
    EXPECT_EQ(after, (std::array<u8, 8>{0xFF, 0xFF, 0xFF, 0xFF, 0xA3, 0xA4, 0xA5, 0xA2}));

    // Afterwards it answers again.
    m.stop();
    m.start();
    ASSERT_TRUE(m.send(static_cast<u8>(4 << 1 | 1)));
    EXPECT_EQ(m.receive(true), 0xA3);
    EXPECT_EQ(m.receive(false), 0xA4);
}

TEST(Datach, TwoDevicesOnOneLine) {
    load_with_eeprom(157, 256, 128);
    cyc_cart.eeprom[0].data[0x40] = 0x5C;
    Master m;
    // The first device answers on the shared line; the second, clocked by bit 3
    // of the current CHR register, sees only a quiet line.
    ASSERT_TRUE(m.select_for_read(0x40));
    EXPECT_EQ(m.receive(false), 0x5C);
    m.stop();
    EXPECT_EQ(cyc_cart.eeprom[1].state, 0);
    EXPECT_EQ(cyc_cart.eeprom[1].out_low, 0);
}

TEST(Datach, BarcodeBitFollowsTheModules) {
    load_with_eeprom(157, 256, 128);
    cyc_hw.cycles = 5000;
    ASSERT_TRUE(cyc_datach_barcode("4901234567894", 1000));
    const DatachReader& r = cyc_cart.datach;
    ASSERT_EQ(r.module_count, 160u);
    cart_write(0x800D, 0x80);
    auto bit3 = [] {
        u8 v = 0;
        EXPECT_TRUE(cart_read(0x6000, &v));
        return (v >> 3) & 1;
    };
    for (int k : {0, 33, 34, 35, 36, 80, 159}) {
        for (int off : {0, 999}) {
            cyc_hw.cycles = 5000 + 1000ull * k + off;
            EXPECT_EQ(bit3(), r.modules[k]) << "module " << k;
        }
    }
    cyc_hw.cycles = 5000 + 160000;
    EXPECT_EQ(bit3(), 0);
    cyc_hw.cycles = 4999;
    EXPECT_EQ(bit3(), 0);
    // The start guard is bar, space, bar after 33 light modules.
    EXPECT_EQ(std::vector<int>(r.modules + 32, r.modules + 36), (std::vector<int>{1, 0, 1, 0}));
}

TEST(Datach, BarcodeAcceptance) {
    struct Case {
        int board;
        const char* digits;
        u32 cycles;
        bool ok;
        u32 modules;
    };
    const Case cases[] = {
        {157, "4901234567894", 1000, true, 160},   {157, "4901234567895", 1000, false, 0},  // check digit off by one
        {157, "96385074", 1000, true, 132},        {157, "96385075", 1000, false, 0},
        {157, "49012345678", 1000, false, 0},  // 11 digits
        {157, "490123456789a", 1000, false, 0},    {157, "4901234567894", 0, false, 0},
        {157, "4901234567894", 1000001, false, 0}, {157, "4901234567894", 1000000, true, 160},
        {16, "4901234567894", 1000, false, 0},     {157, nullptr, 1000, false, 0},
    };
    for (const Case& t : cases) {
        load_with_eeprom(t.board, 256, 128);
        EXPECT_EQ(cyc_datach_barcode(t.digits, t.cycles), t.ok) << (t.digits ? t.digits : "null") << " " << t.cycles;
        EXPECT_EQ(cyc_cart.datach.module_count, t.modules);
    }
    // A UPC-A code is its EAN-13 form with a leading 0.
    load_with_eeprom(157, 256, 128);
    ASSERT_TRUE(cyc_datach_barcode("036000291452", 1000));
    DatachReader upc = cyc_cart.datach;
    ASSERT_TRUE(cyc_datach_barcode("0036000291452", 1000));
    EXPECT_EQ(std::memcmp(upc.modules, cyc_cart.datach.modules, sizeof upc.modules), 0);
    EXPECT_EQ(upc.module_count, 160u);
}

// Known strip of an EAN-8 code: digits 9 6 3 8 | 5 0 7 4 with the L and R codes.
TEST(Datach, Ean8Strip) {
    load_with_eeprom(157, 256, 128);
    ASSERT_TRUE(cyc_datach_barcode("96385074", 1));
    const u8* mod = cyc_cart.datach.modules;
    auto run = [&](int from, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += mod[from + i] ? '1' : '0';
        return s;
    };
    // Bars are 0: the L code of 9 (0001011) is stored as 1110100.
    EXPECT_EQ(run(36, 7), "1110100");
    EXPECT_EQ(run(64, 5), "10101");
    EXPECT_EQ(run(69, 7), "0110001");  // R code of 5 is 1001110
    EXPECT_EQ(run(97, 3), "010");
    EXPECT_EQ(run(100, 32), std::string(32, '1'));
}

TEST(BaJump2, OuterBankFollowsThePictureFetches) {
    Image im = bandai(153);
    im.prg_16k = 32;  // 512 KB
    im.chr_8k = 0;
    im.prg_nvram = 8192;
    cart_rig::load(im);
    cart_write(0x8002, 1);
    cart_write(0x8008, 2);
    EXPECT_EQ(cart_rig::prg_pages(), cart_rig::pages(8, 60));
    EXPECT_TRUE(cart_prg_outer_bank_stable() == false);
    cart_ppu_addr_notify(0x0800);  // window 2
    EXPECT_EQ(cart_rig::prg_pages(), cart_rig::pages(64 + 8, 124));
    cart_ppu_addr_notify(0x0C00);
    EXPECT_EQ(cart_rig::prg_pages(), cart_rig::pages(8, 60));

    // PRG RAM follows bit 5 of $800D; bit 7 clears bit 4 of what is read.
    u8 v = 0;
    EXPECT_FALSE(cart_read(0x6000, &v));
    cart_write(0x800D, 0x20);
    cart_write(0x6000, 0x3C);
    ASSERT_TRUE(cart_read(0x6000, &v));
    EXPECT_EQ(v, 0x3C);
    cart_write(0x800D, 0xA0);
    ASSERT_TRUE(cart_read(0x6000, &v));
    EXPECT_EQ(v, 0x2C);
    cart_write(0x800D, 0x80);
    cyc_hw.data_bus = 0xFF;
    ASSERT_TRUE(cart_read(0x6000, &v));
    EXPECT_EQ(v, 0xEF);
}

TEST(Bandai74161, LatchBoards) {
    struct Case {
        int board;
        u8 rom;
        u8 value;
        int prg16;
        int chr8;
        u8 mirroring;
    };
    const Case cases[] = {
        {70, 0xFF, 0xA7, 10, 7, MIRROR_VERTICAL},
        {70, 0x0F, 0xA7, 0, 7, MIRROR_VERTICAL},
        {152, 0xFF, 0xA7, 2, 7, MIRROR_ONE_UPPER},
        {152, 0xFF, 0x25, 2, 5, MIRROR_ONE_LOWER},
    };
    for (const Case& t : cases) {
        cart_rig::load(bandai(t.board));
        cart_rig::poke_rom(0x8123, t.rom);
        cart_write(0x8123, t.value);
        EXPECT_EQ(cart_rig::prg_pages(), cart_rig::pages(4 * t.prg16, 60)) << t.board;
        EXPECT_EQ(cart_rig::chr_pages(), cart_rig::run8(8 * t.chr8)) << t.board;
        EXPECT_EQ(cyc_cart.mirroring, t.mirroring) << t.board;
    }
    cart_rig::load(bandai(152));
    EXPECT_EQ(cyc_cart.mirroring, MIRROR_ONE_LOWER);
}

TEST(OekaKids, PatternBankFollowsNametableFetches) {
    Image im = bandai(96);
    im.chr_8k = 0;
    im.chr_ram_bytes = 32768;
    cart_rig::load(im);
    EXPECT_EQ(cart_rig::chr_pages(), cart_rig::pages(0, 12));
    cart_ppu_addr_notify(0x0123);
    cart_ppu_addr_notify(0x2300);
    EXPECT_EQ(cyc_cart.chr0, 3);
    EXPECT_EQ(cart_rig::chr_pages(), cart_rig::pages(12, 12));
    cart_ppu_addr_notify(0x2000);  // right after another nametable fetch: nothing
    EXPECT_EQ(cyc_cart.chr0, 3);
    cart_ppu_addr_notify(0x1000);
    cart_ppu_addr_notify(0x2100);
    EXPECT_EQ(cyc_cart.chr0, 1);
    // The latch picks the 32 KB bank and the pattern half.
    cart_rig::poke_rom(0x8000, 0xFF);
    cart_write(0x8000, 0x06);
    EXPECT_EQ(cart_rig::prg_pages(), cart_rig::run8(16));
    EXPECT_EQ(cart_rig::chr_pages(), cart_rig::pages(20, 28));
}

}  // namespace
