// The Sunsoft boards: Sunsoft-1 pattern banks, the Sunsoft-2 latch fighting the
// ROM, Sunsoft-3's byte-toggled counter, Sunsoft-4's nametables from pattern ROM,
// the FME-7's $6000 window and cycle IRQ, and the 5B's squares, envelope shapes,
// noise register and mix.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "cart/cart.h"
#include "core/hw.h"
#include "tests/cart/cart_rig.h"

using cart_rig::Image;
using cart_rig::run_cycles;

namespace {

// Drives the cartridge code directly, with no 6502 program. The tests load a generated image,
// write board registers through cart_write, let time pass with run_cycles, then compare banks, the
// IRQ line or chip fields in cyc_cart. That structure is shared by all the tests, so table cases
// load again before touching it and count on a load to restore the reset state. Bank checks use
// eight-entry page lists, in 4 KB pages for PRG and 1 KB pages for patterns.
Image sunsoft(int board, u32 prg_ram = 0) { return cart_rig::nes2_image(board, 0, prg_ram); }

// Converts sound ticks to CPU cycles. A load also restarts the divider, so n ticks after it end
// exactly on a tick boundary; the 15-then-1 cycle check in TonePeriods depends on the same thing.
void run_ticks(int n) { run_cycles(16 * n); }

// The number must be written before the value, because $A000 acts on whichever command was
// selected last.
void fme7_command(u8 command, u8 value) {
    cart_write(0x8000, command);
    cart_write(0xA000, value);
}

// Same select-then-write order as fme7_command, but on its own pair of ports: the dump test still
// finds FME-7 command B selected after a sound register write.
void s5b_reg(u8 r, u8 value) {
    cart_write(0xC000, r);
    cart_write(0xE000, value);
}

TEST(Sunsoft1, PatternBanksFromTheLowWindow) {
    cart_rig::load(sunsoft(184));
    EXPECT_EQ(cart_rig::chr_pages(), cart_rig::pages(0, 16));
    // The low digit 5 picks 4 KB bank 5, pages 20-23. The high digit 3 gets bit 2 forced on,
    // giving bank 7, pages 28-31; the same forced bit explains why the upper half starts at page
    // 16 after a load.
    cart_write(0x6000, 0x35);
    EXPECT_EQ(cart_rig::chr_pages(), cart_rig::pages(20, 28));
    // A write in the ROM area must change nothing, since the register answers in the low window.
    cart_write(0x8000, 0x00);
    EXPECT_EQ(cart_rig::chr_pages(), cart_rig::pages(20, 28));
    EXPECT_EQ(cart_rig::prg_pages(), cart_rig::run8(0));
}

TEST(Sunsoft2, LatchIsAndedWithTheRomByte) {
    struct Case {
        int board;
        u8 rom;
        int prg16;
        int chr8;
        u8 mirroring;
    };
    // On board 89 the byte $97 splits into PRG bank 1 from bits 4-6, pattern bank 7 + 8 = 15 from
    // bits 0-2 plus bit 7, and the lower single screen because bit 3 is clear. Board 93 has PRG in
    // bits 4-6 too, and $71 gives bank 7.
    const Case cases[] = {
        {89, 0x0F, 0, 7, MIRROR_ONE_UPPER},
        {89, 0x97, 1, 15, MIRROR_ONE_LOWER},
        {93, 0x71, 7, 0, MIRROR_VERTICAL},
    };
    for (const Case& t : cases) {
        cart_rig::load(sunsoft(t.board));
        // The ROM byte has to be in place before the write to the same address. Writing $FF then
        // lets it through the AND unchanged, so the latch receives exactly t.rom.
        cart_rig::poke_rom(0x8123, t.rom);
        cart_write(0x8123, 0xFF);
        EXPECT_EQ(cart_rig::prg_pages(), cart_rig::pages(4 * t.prg16, 60)) << t.board << " $" << std::hex << int(t.rom);
        EXPECT_EQ(cart_rig::chr_pages(), cart_rig::run8(8 * t.chr8));
        EXPECT_EQ(cyc_cart.mirroring, t.mirroring);
    }
}

TEST(Sunsoft2, Board93WithPatternsOffShowsTheAddress) {
    Image im = sunsoft(93);
    im.chr_8k = 0;
    cart_rig::load(im);
    EXPECT_EQ(cart_chr_read(0x1234), cart_chr_slot_read(0x1234));
    EXPECT_EQ(cyc_cart.chr_writable[0], 1);
    cart_rig::poke_rom(0x8000, 0xFF);
    // Bit 0 clear turns patterns off, and a read then returns the low byte of its address, $34 for
    // $1234. Bits 4-6 also move PRG to bank 1.
    cart_write(0x8000, 0x10);
    EXPECT_EQ(cart_chr_read(0x1234), 0x34);
    EXPECT_EQ(cyc_cart.chr_writable[0], 0);
    // The previous write switched the bank at $8000, so a different ROM byte now sits there and
    // needs its own $FF before the next latch write.
    cart_rig::poke_rom(0x8000, 0xFF);
    cart_write(0x8000, 0x11);
    EXPECT_EQ(cyc_cart.chr_writable[7], 1);
}

TEST(Sunsoft3, CounterBytesToggleAndTheIrqStopsIt) {
    struct Case {
        std::vector<std::pair<u16, u8>> writes;
        u16 counter;
    };
    // The first write sets the high byte and the second the low byte. In the second case the $D800
    // write resets the toggle, so $56 lands in the high byte again; in the third nothing resets
    // it, and the third write replaces only the high byte, turning $1234 into $5634.
    const Case cases[] = {
        {{{0xC800, 0x12}, {0xC800, 0x34}}, 0x1234},
        {{{0xC800, 0x12}, {0xD800, 0x00}, {0xC800, 0x56}, {0xC800, 0x78}}, 0x5678},
        {{{0xC800, 0x12}, {0xC800, 0x34}, {0xC800, 0x56}}, 0x5634},
    };
    for (const Case& t : cases) {
        cart_rig::load(sunsoft(67));
        for (const auto& w : t.writes) cart_write(w.first, w.second);
        EXPECT_EQ(cyc_cart.irq_counter16, t.counter);
    }
    cart_rig::load(sunsoft(67));
    cart_write(0xC800, 0x00);
    cart_write(0xC800, 0x02);
    // Bit 4 starts the count from $0002. Two cycles bring it to 0 without an IRQ, and the third
    // wraps it to $FFFF, raises the line and clears the enable, which is why ten more cycles leave
    // it there.
    cart_write(0xD800, 0x10);
    run_cycles(2);
    EXPECT_FALSE(cart_irq_line());
    run_cycles(1);  // the decrement from 0
    EXPECT_TRUE(cart_irq_line());
    EXPECT_EQ(cyc_cart.irq_enable, 0);
    EXPECT_EQ(cyc_cart.irq_counter16, 0xFFFF);
    run_cycles(10);
    EXPECT_EQ(cyc_cart.irq_counter16, 0xFFFF);
    cart_write(0x8000, 0);
    EXPECT_FALSE(cart_irq_line());
}

TEST(Sunsoft3, BanksAndMirroring) {
    cart_rig::load(sunsoft(67));
    // These are 2 KB banks: 3 becomes pages 6 and 7 in the first pair, 9 becomes 18 and 19 in the
    // last. The middle pairs keep what the load gave them.
    cart_write(0x8800, 3);
    cart_write(0xB800, 9);
    cart_write(0xF800, 5);
    cart_write(0xE800, 1);
    EXPECT_EQ(cart_rig::chr_pages(), (std::array<int, 8>{6, 7, 2, 3, 4, 5, 18, 19}));
    EXPECT_EQ(cart_rig::prg_pages(), cart_rig::pages(20, 60));
    EXPECT_EQ(cyc_cart.mirroring, MIRROR_HORIZONTAL);
}

TEST(Sunsoft4, NametablesFromPatternRomByMirroring) {
    struct Case {
        u8 ctrl;
        bool four_screen;
        std::array<int, 4> bank;  // pattern page read in quarters 0-3
    };
    // Bit 4 of the control byte brings in pattern ROM, and the low two bits choose the layout.
    // Bank values 1 and 2 come back as $81 and $82 because the top bit is forced on. With
    // four_screen set, quarter 0 uses the first register and the other three the second.
    const Case cases[] = {
        {0x10, false, {0x81, 0x82, 0x81, 0x82}},  // vertical: A10
        {0x11, false, {0x81, 0x81, 0x82, 0x82}},  // horizontal: A11
        {0x12, false, {0x81, 0x81, 0x81, 0x81}}, {0x13, false, {0x82, 0x82, 0x82, 0x82}},
        {0x11, true, {0x81, 0x82, 0x82, 0x82}},
    };
    for (const Case& t : cases) {
        cart_rig::load(sunsoft(68, 8192));
        cyc_cart.header.four_screen = t.four_screen ? 1 : 0;
        cart_write(0xC000, 0x01);
        cart_write(0xD000, 0x02);
        cart_write(0xE000, t.ctrl);
        for (int q = 0; q < 4; ++q) {
            u8 v = 0;
            ASSERT_TRUE(cart_nametable_read(static_cast<u16>(0x2000 + q * 0x400 + 0x55), true, &v));
            EXPECT_EQ(v, t.bank[q]) << "ctrl $" << std::hex << int(t.ctrl) << " quarter " << q;
        }
        // True means the cartridge took the write itself. Without bit 4, as checked below, it
        // declines both reads and writes.
        EXPECT_TRUE(cart_nametable_write(0x2000, 0));
    }
    cart_rig::load(sunsoft(68, 8192));
    u8 v = 0;
    EXPECT_FALSE(cart_nametable_read(0x2000, true, &v));
    EXPECT_FALSE(cart_nametable_write(0x2000, 0));
}

TEST(Sunsoft4, BanksAndRamEnable) {
    cart_rig::load(sunsoft(68, 8192));
    cart_write(0x9000, 5);
    cart_write(0xF000, 0x03);
    EXPECT_EQ(cart_rig::chr_pages(), (std::array<int, 8>{0, 1, 10, 11, 0, 1, 0, 1}));
    EXPECT_EQ(cart_rig::prg_pages(), cart_rig::pages(12, 60));
    u8 v = 0;
    EXPECT_FALSE(cart_read(0x6000, &v));
    // Bit 4 opens the RAM while the low bits keep PRG bank 3, so only the RAM access changes.
    cart_write(0xF000, 0x13);
    cart_write(0x6000, 0x42);
    ASSERT_TRUE(cart_read(0x6000, &v));
    EXPECT_EQ(v, 0x42);
}

TEST(Fme7, BanksAndMirroring) {
    cart_rig::load(sunsoft(69, 8192));
    // Commands 0-7 set one 1 KB pattern page apiece; 9, 10 and 11 set the 8 KB PRG banks from
    // $8000 up, and 12 the mirroring. Bank 1 therefore shows as 4 KB pages 2 and 3.
    for (u8 i = 0; i < 8; ++i) fme7_command(i, static_cast<u8>(0x10 + i));
    fme7_command(9, 0x41);  // bank 1 (bits 6-7 are not bank bits)
    fme7_command(10, 2);
    fme7_command(11, 3);
    fme7_command(12, 3);
    EXPECT_EQ(cart_rig::chr_pages(), (std::array<int, 8>{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}));
    EXPECT_EQ(cart_rig::prg_pages(), (std::array<int, 8>{2, 3, 4, 5, 6, 7, 62, 63}));
    EXPECT_EQ(cyc_cart.mirroring, MIRROR_ONE_UPPER);
}

TEST(Fme7, LowWindowRomOrRam) {
    struct Case {
        u8 ram_bank;
        bool driven;
        int value;  // -1: the RAM byte written before
    };
    const Case cases[] = {
        {0x00, true, 0},   // ROM bank 0
        {0x80, true, 0},   // bit 7 alone still means ROM
        {0x83, true, 6},   // ROM 8 KB bank 3 = 4 KB page 6
        {0x40, false, 0},  // RAM chosen but not enabled
        {0xC0, true, -1},
    };
    for (const Case& t : cases) {
        cart_rig::load(sunsoft(69, 32768));
        // Command 8 holds the bank in its low bits, RAM select in bit 6 and RAM enable in bit 7.
        // Marking RAM bank 0 with $99 first gives the -1 case something to find that differs from
        // the ROM bytes.
        fme7_command(8, 0xC0);
        cart_write(0x6000, 0x99);
        fme7_command(8, t.ram_bank);
        u8 v = 0xEE;
        EXPECT_EQ(cart_read(0x6000, &v), t.driven) << std::hex << int(t.ram_bank);
        if (t.driven) {
            EXPECT_EQ(v, t.value < 0 ? 0x99 : t.value) << std::hex << int(t.ram_bank);
        }
    }
    // RAM banks of 8 KB inside a larger RAM.
    cart_rig::load(sunsoft(69, 32768));
    fme7_command(8, 0xC1);
    cart_write(0x6000, 0x11);
    fme7_command(8, 0xC0);
    cart_write(0x6000, 0x22);
    fme7_command(8, 0xC1);
    u8 v = 0;
    ASSERT_TRUE(cart_read(0x6000, &v));
    EXPECT_EQ(v, 0x11);
}

TEST(Fme7, CounterIrq) {
    cart_rig::load(sunsoft(69, 8192));
    fme7_command(14, 0x00);
    fme7_command(15, 0x00);
    // Starting from 0, the first cycle wraps the counter and raises the IRQ. Unlike Sunsoft-3's
    // counter, this one keeps running afterwards.
    fme7_command(13, 0x81);
    run_cycles(1);
    EXPECT_TRUE(cart_irq_line());
    EXPECT_EQ(cyc_cart.fme7.counter, 0xFFFF);
    run_cycles(1);
    EXPECT_EQ(cyc_cart.fme7.counter, 0xFFFE);
    // Command 13 acknowledges even when it enables again.
    fme7_command(13, 0x81);
    EXPECT_FALSE(cart_irq_line());
    // Counting without the IRQ bit raises nothing.
    fme7_command(14, 0x01);
    fme7_command(15, 0x00);
    fme7_command(13, 0x80);
    // Three cycles take the counter from 1 through 0 and $FFFF to $FFFE, so it does pass the wrap
    // that would raise an IRQ if bit 0 were set.
    run_cycles(3);
    EXPECT_FALSE(cart_irq_line());
    EXPECT_EQ(cyc_cart.fme7.counter, 0xFFFE);
    // Bit 7 clear stops the count.
    fme7_command(13, 0x01);
    run_cycles(3);
    EXPECT_EQ(cyc_cart.fme7.counter, 0xFFFE);
}

TEST(Sunsoft5b, TonePeriods) {
    struct Case {
        u8 low, high;
        int ticks_per_flip;
    };
    // Registers 2 and 3 belong to channel B, hence bit 1 of tone_out below. Period 0 behaves as 1,
    // and $11 in the high register counts as 1, giving $100 = 256 ticks.
    const Case cases[] = {{0, 0, 1}, {1, 0, 1}, {3, 0, 3}, {0x00, 0x11, 256}};  // high nibble only
    for (const Case& t : cases) {
        cart_rig::load(sunsoft(69, 8192));
        s5b_reg(2, t.low);
        s5b_reg(3, t.high);
        run_ticks(t.ticks_per_flip - 1);
        EXPECT_EQ((cyc_cart.s5b.tone_out >> 1) & 1, 0) << t.ticks_per_flip;
        run_ticks(1);
        EXPECT_EQ((cyc_cart.s5b.tone_out >> 1) & 1, 1) << t.ticks_per_flip;
        run_ticks(t.ticks_per_flip);
        EXPECT_EQ((cyc_cart.s5b.tone_out >> 1) & 1, 0) << t.ticks_per_flip;
    }
    // A tick is 16 CPU cycles.
    cart_rig::load(sunsoft(69, 8192));
    run_cycles(15);
    EXPECT_EQ(cyc_cart.s5b.tone_out, 0);
    run_cycles(1);
    // With all periods at 0, the three channels flip together on the first tick.
    EXPECT_EQ(cyc_cart.s5b.tone_out, 7);
}

TEST(Sunsoft5b, EnvelopeShapes) {
    struct Case {
        u8 shape;
        std::vector<std::pair<int, int>> levels;  // (envelope steps, level)
    };
    // Bit 2 of the shape chooses rising or falling. Shape $0E climbs to 31 at step 31, repeats 31
    // at step 32 as it turns, and falls to 0 at step 63; $0B falls to 0, then jumps to 31 and
    // holds.
    const Case cases[] = {
        {0x0E, {{31, 31}, {32, 31}, {33, 30}, {63, 0}, {64, 0}, {65, 1}}},
        {0x0D, {{31, 31}, {32, 31}, {100, 31}}},
        {0x0B, {{31, 0}, {32, 31}, {100, 31}}},
        {0x0F, {{31, 31}, {32, 0}, {100, 0}}},
        {0x00, {{1, 30}, {31, 0}, {32, 0}, {100, 0}}},
        {0x04, {{31, 31}, {32, 0}, {100, 0}}},
        {0x08, {{31, 0}, {32, 31}, {33, 30}}},
        {0x0C, {{31, 31}, {32, 0}, {33, 1}}},
        {0x0A, {{31, 0}, {32, 0}, {33, 1}, {63, 31}, {64, 31}, {65, 30}}},
    };
    for (const Case& t : cases) {
        cart_rig::load(sunsoft(69, 8192));
        s5b_reg(11, 1);
        s5b_reg(13, t.shape);
        int done = 0;
        for (const auto& [steps, level] : t.levels) {
            // Steps are counted from the start of the envelope, so only the difference is run: 31,
            // 32, 100 become runs of 31, 1 and 68 ticks. Period 1 makes a tick equal a step.
            run_ticks(steps - done);
            done = steps;
            EXPECT_EQ(cyc_cart.s5b.env_level, level)
                << "shape $" << std::hex << int(t.shape) << std::dec << " step " << steps;
        }
    }
    // The period counts ticks: period 3 steps once every three.
    cart_rig::load(sunsoft(69, 8192));
    s5b_reg(11, 3);
    s5b_reg(13, 0x0C);
    run_ticks(2);
    EXPECT_EQ(cyc_cart.s5b.env_level, 0);
    run_ticks(1);
    EXPECT_EQ(cyc_cart.s5b.env_level, 1);
}

TEST(Sunsoft5b, NoiseRegisterIsSeventeenBitsLong) {
    cart_rig::load(sunsoft(69, 8192));
    EXPECT_EQ(cyc_cart.s5b.lfsr, 1u);
    s5b_reg(6, 0);  // period 0 acts as 1: one step every second tick
    run_ticks(1);
    EXPECT_EQ(cyc_cart.s5b.lfsr, 1u);
    run_ticks(1);
    EXPECT_EQ(cyc_cart.s5b.lfsr, 0x10000u);
    // The step from 1 to $10000 above is already counted. The loop runs until the value 1 returns,
    // which takes 2^17 - 1 = 131071 steps for a full-length sequence; the 200000 limit ends it if
    // 1 never comes back.
    int steps = 1;
    while (cyc_cart.s5b.lfsr != 1u && steps < 200000) {
        run_ticks(2);
        ++steps;
    }
    EXPECT_EQ(steps, 131071);
}

TEST(Sunsoft5b, MixOfOpenGates) {
    const double t = 0.1488;
    struct Case {
        u8 mixer;
        u8 vol[3];
        u8 tone_out;
        double want;
    };
    // Set mixer bits switch sources off, tones in bits 0-2 and noise in bits 3-5, so $3F leaves
    // all gates open. Volume 15 is level 31 and volume 1 is level 3, 28 steps of 1.5 dB lower;
    // volume 0 adds nothing.
    const Case cases[] = {
        {0x3F, {0x0F, 0x00, 0x00}, 0, t * 1.0},
        {0x3F, {0x0F, 0x01, 0x00}, 0, t * (1.0 + std::pow(10.0, -28 * 1.5 / 20))},
        {0x38, {0x0F, 0x0F, 0x0F}, 0, 0.0},      // tones on, all low
        {0x38, {0x0F, 0x0F, 0x0F}, 5, t * 2.0},  // A and C high
        {0x07, {0x0F, 0x0F, 0x0F}, 0, 3 * t},    // noise bit 0 is 1 at reset
        {0x3F, {0x10, 0x00, 0x00}, 0, 0.0},      // envelope level 0 after reset
    };
    for (const Case& c : cases) {
        cart_rig::load(sunsoft(69, 8192));
        s5b_reg(7, c.mixer);
        for (u8 n = 0; n < 3; ++n) s5b_reg(static_cast<u8>(8 + n), c.vol[n]);
        // Set directly after the register writes, and no cycles run before the sample, so the
        // chosen gate states hold.
        cyc_cart.s5b.tone_out = c.tone_out;
        EXPECT_NEAR(cart_expansion_sample(), c.want, 1e-12) << std::hex << int(c.mixer);
    }
    cart_rig::load(sunsoft(69, 8192));
    s5b_reg(7, 0x3F);
    s5b_reg(8, 0x10);
    s5b_reg(13, 0x00);  // falling: starts at 31
    EXPECT_NEAR(cart_expansion_sample(), t, 1e-12);
}

// Every chip block these boards keep is part of the machine hash, and only for
// the boards that own it.
TEST(ChipBlocks, ReachTheMachineHashOfTheirBoards) {
    struct Case {
        int board;
        void (*touch)();
        bool counted;
    };
    const Case cases[] = {
        {69, [] { cyc_cart.s5b.env_level = 9; }, true},       {69, [] { cyc_cart.fme7.spare = 1; }, true},
        {19, [] { cyc_cart.namco.sound_channel = 3; }, true}, {210, [] { cyc_cart.chr_ciram_mask = 4; }, true},
        {159, [] { cyc_cart.eeprom[1].address = 7; }, true},  {153, [] { cyc_cart.eeprom[0].state = 2; }, true},
        {157, [] { cyc_cart.datach.start_cycle = 5; }, true}, {16, [] { cyc_cart.datach.start_cycle = 5; }, false},
        {68, [] { cyc_cart.s5b.env_level = 9; }, false},      {4, [] { cyc_cart.namco.sound_channel = 3; }, false},
    };
    for (const Case& t : cases) {
        cart_rig::load(sunsoft(t.board, 8192));
        // Taken after the load and just before the touch, so a difference can come only from the
        // one field changed. Each touch value must differ from the reset value, or a counted field
        // would look ignored.
        const u64 before = cart_state_hash(1);
        t.touch();
        EXPECT_EQ(cart_state_hash(1) != before, t.counted) << t.board;
    }
}

TEST(Fme7, DumpShowsTheCommandPortAndTheSoundChip) {
    cart_rig::load(sunsoft(69, 8192));
    fme7_command(8, 0xC1);
    fme7_command(11, 0x2A);
    s5b_reg(13, 0x0E);
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    ASSERT_NE(f, nullptr);
    cart_dump_state(f);
    // The stream must be closed before text and size are used, because open_memstream only updates
    // them on a flush or close. The buffer then belongs to the caller, which copies and frees it.
    std::fclose(f);
    const std::string dump(text, size);
    std::free(text);
    // Searching backwards from position 0 can match only at the very start, so these lines must
    // open the dump. The four PRG bytes are commands 8 to 11 as written: $2A appears whole, with
    // no bank mask applied.
    EXPECT_EQ(dump.rfind("cart.fme7.command B\ncart.fme7.prg C1 00 00 2A\n", 0), 0u) << dump.substr(0, 80);
    EXPECT_NE(dump.find("cart.5b.address 0D\ncart.5b.env 0 up=1 hold=0 count=0\ncart.5b.lfsr 00001\n"),
              std::string::npos);
    EXPECT_NE(dump.find("cart.5b.regD 0E\n"), std::string::npos);
    EXPECT_NE(dump.find("cart.prg_off[0] "), std::string::npos);
}

}  // namespace
