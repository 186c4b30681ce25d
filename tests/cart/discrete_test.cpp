// The discrete boards: for each board a register-write sequence from reset and
// the PRG pages, pattern pages and mirroring it must leave, bus conflicts
// included; then the PRG RAM and copy-protection details that a table cannot show.
#include <gtest/gtest.h>

#include <vector>

#include "cart/cart.h"
#include "core/hw.h"
#include "tests/cart/cart_rig.h"

using cart_rig::horizontal;
using cart_rig::Image;
using cart_rig::img;
using cart_rig::pages;
using cart_rig::run8;

namespace {

// Each row of kCases is run by DiscreteBoard on a freshly loaded image: before every write a
// chosen ROM byte goes under the address, so the result shows whether the board ANDs the two or
// takes the value as written. Slots are then compared by the page index stored at the start of
// each page. The tests after the table cover PRG RAM and open bus, and ProtectionCase drives board
// 185, whose pattern reads depend on the latch or on a count of notifications. Every load refills
// the ROM, so poked bytes do not reach the next case.
struct Write {
    u16 address;
    u8 value;
    // Byte placed under a $8000+ address before the write ($FF: a conflict changes
    // nothing). The tables write at offsets other than $000 of a page, whose first
    // byte tells which page a slot maps.
    u8 rom = 0xFF;
};

struct Case {
    // Also becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    Image image;
    // Applied in order after the reset; an empty list checks the reset state itself.
    std::vector<Write> writes;
    // Expected 4 KB page in each slot from $8000 upward, modulo 256; the next member does the same
    // for the 1 KB pattern slots.
    std::array<int, 8> prg;
    std::array<int, 8> chr;
    u8 mirroring;
};

// Marks the header as NES 2.0. Board 71 shows why it matters: with submapper 0, a write at $9F00
// picks a screen for a plain header and is ignored for this one.
Image nes2(Image im) {
    im.nes2 = true;
    return im;
}

// Zero ROM units are what make cart_rig::load build pattern RAM of the given size.
Image chr_ram(Image im, u32 bytes) {
    im.chr_8k = 0;
    im.chr_ram_bytes = bytes;
    return im;
}

// Has to stay above kCases, which copies it: objects in one source file are initialised in the
// order they are defined.
const std::array<int, 8> kChr0 = run8(0);
const u8 H = MIRROR_HORIZONTAL, V = MIRROR_VERTICAL, L = MIRROR_ONE_LOWER, U = MIRROR_ONE_UPPER;

// Values count in the board's bank size and the expected pages in 4 KB or 1 KB units. For board 2,
// value 7 selects page 7 * 4 = 28; with 0x04 underneath and submapper 2, 7 AND 4 is 4 and the page
// is 16. Value 0x3F asks for page 252, which wraps to 124 among 128 pages. Board 228 takes bits
// from the address too: 5 << 6 with 0x20 set shows 16 KB bank 5, page 20, in both halves, and low
// bits 3 with value 1 give pattern bank 3 * 4 + 1 = 13, page 104.
const Case kCases[] = {
    // NROM
    {"nrom_16k_mirrored", img(0, 1, 1), {}, pages(0, 0), kChr0, V},
    {"nrom_ignores_rom_writes", horizontal(img(0, 2, 1)), {{0x8F00, 0x55}, {0xFFFF, 0x01}}, run8(0), kChr0, H},
    // UxROM, 512 KB
    {"uxrom_reset", img(2, 32, 0), {}, pages(0, 124), kChr0, V},
    {"uxrom_bank_1f", img(2, 32, 0), {{0x8F00, 0x1F}}, pages(124, 124), kChr0, V},
    {"uxrom_bank_3f_wraps", img(2, 32, 0), {{0x8F00, 0x3F}}, pages(124, 124), kChr0, V},
    {"uxrom_sub0_no_conflict", img(2, 32, 0), {{0xCF00, 0x07, 0x04}}, pages(28, 124), kChr0, V},
    {"uxrom_sub2_conflict", img(2, 32, 0, 2), {{0xCF00, 0x07, 0x04}}, pages(16, 124), kChr0, V},
    // CNROM, 32 KB CHR
    {"cnrom_bank", img(3, 2, 4), {{0x8F00, 0x02}}, run8(0), run8(16), V},
    {"cnrom_wraps", img(3, 2, 4), {{0x8F00, 0x07}}, run8(0), run8(24), V},
    {"cnrom_sub0_no_conflict", img(3, 2, 4), {{0x8F00, 0x03, 0x01}}, run8(0), run8(24), V},
    {"cnrom_sub2_conflict", img(3, 2, 4, 2), {{0x8F00, 0x03, 0x01}}, run8(0), run8(8), V},
    // AxROM, 256 KB
    {"axrom_reset", img(7, 16, 1), {}, run8(0), kChr0, L},
    {"axrom_bank_upper_screen", img(7, 16, 1), {{0x8F00, 0x13}}, run8(24), kChr0, U},
    {"axrom_bank_wraps", img(7, 16, 1), {{0x8F00, 0x0F}}, run8(56), kChr0, L},
    {"axrom_sub2_conflict", img(7, 16, 1, 2), {{0x8F00, 0x13, 0x02}}, run8(16), kChr0, L},
    // Color Dreams, 128 KB + 128 KB
    {"color_dreams", img(11, 8, 16), {{0x8F00, 0xF3}}, run8(24), run8(120), V},
    {"color_dreams_conflict", img(11, 8, 16), {{0x8F00, 0xF3, 0x52}}, run8(16), run8(40), V},
    {"death_race_bit0_from_rom", img(144, 8, 16), {{0x8F00, 0xF2, 0xFE}}, run8(16), run8(120), V},
    {"death_race_bit0_set", img(144, 8, 16), {{0x8F00, 0x00, 0x01}}, run8(8), kChr0, V},
    // CPROM, 16 KB pattern RAM
    {"cprom_reset", horizontal(chr_ram(img(13, 2, 0), 16384)), {}, run8(0), pages(0, 0), V},
    {"cprom_upper_bank", chr_ram(img(13, 2, 0), 16384), {{0x8F00, 0x02}}, run8(0), pages(0, 8), V},
    {"cprom_conflict", chr_ram(img(13, 2, 0), 16384), {{0x8F00, 0x03, 0x01}}, run8(0), pages(0, 4), V},
    // BNROM / NINA-001
    {"bnrom_last_32k", img(34, 8, 1), {{0x8F00, 0x07}}, run8(24), kChr0, V},
    {"bnrom_conflict", img(34, 8, 1), {{0x8F00, 0x07, 0x05}}, run8(8), kChr0, V},
    {"bnrom_ignores_7ffd", img(34, 8, 1), {{0x7FFD, 0x01}}, run8(0), kChr0, V},
    {"nina001_by_chr_size",
     img(34, 4, 8),
     {{0x7FFD, 0x01}, {0x7FFE, 0x03}, {0x7FFF, 0x15}, {0x8F00, 0x00}},
     run8(8),
     pages(12, 20),
     V},
    {"nina001_by_submapper", img(34, 4, 1, 1), {{0x7FFD, 0x03}}, run8(8), kChr0, V},
    // Caltron 6-in-1, 256 KB + 128 KB
    {"caltron_inner_locked", img(41, 16, 16), {{0x8F00, 0x03}}, run8(0), kChr0, V},
    {"caltron_outer", img(41, 16, 16), {{0x6015, 0x00}}, run8(40), run8(64), V},
    {"caltron_outer_then_inner", img(41, 16, 16), {{0x6035, 0x00}, {0x8F00, 0x03}}, run8(40), run8(88), H},
    {"caltron_inner_conflict", img(41, 16, 16), {{0x6015, 0x00}, {0x8F00, 0x03, 0x02}}, run8(40), run8(80), V},
    {"caltron_ignores_6800", img(41, 16, 16), {{0x6815, 0x00}}, run8(0), kChr0, V},
    {"caltron_no_inner_when_bit2_clear", img(41, 16, 16), {{0x6013, 0x00}, {0x8F00, 0x03}}, run8(24), run8(64), V},
    // GxROM: no conflict
    {"gxrom", img(66, 8, 4), {{0x8F00, 0x21, 0x00}}, run8(16), run8(8), V},
    // Camerica
    {"camerica_reset", img(71, 16, 0), {}, pages(0, 60), kChr0, V},
    {"camerica_bank", img(71, 16, 0), {{0xCF00, 0x15}}, pages(20, 60), kChr0, V},
    {"camerica_ines_mirror_9000", img(71, 16, 0), {{0x9F00, 0x10}}, pages(0, 60), kChr0, U},
    {"camerica_ines_ignores_8000", img(71, 16, 0), {{0x8F00, 0x10}, {0xAF00, 0x10}}, pages(0, 60), kChr0, V},
    {"camerica_nes2_sub1_8000", nes2(img(71, 16, 0, 1)), {{0x8F00, 0x10}}, pages(0, 60), kChr0, U},
    {"camerica_nes2_sub1_ignores_a000", nes2(img(71, 16, 0, 1)), {{0xAF00, 0x00}}, pages(0, 60), kChr0, V},
    {"camerica_nes2_sub0_ignores_9000", nes2(img(71, 16, 0)), {{0x9F00, 0x10}}, pages(0, 60), kChr0, V},
    // NINA-003/006 and Sachen 3015: A8 decoded in $4100-$5FFF
    {"nina003", img(79, 4, 8), {{0x4100, 0x0D}}, run8(8), run8(40), V},
    {"nina003_mirror_5f00", img(79, 4, 8), {{0x5F00, 0x0D}}, run8(8), run8(40), V},
    {"nina003_ignores_a8_clear", img(79, 4, 8), {{0x5000, 0x0D}, {0x8F00, 0x0D}}, run8(0), kChr0, V},
    {"sachen_3015", img(146, 4, 8), {{0x4100, 0x0D}}, run8(8), run8(40), V},
    // J87: crossed data bits
    {"j87_bit0", img(87, 2, 4), {{0x6000, 0x01}}, run8(0), run8(16), V},
    {"j87_bit1", img(87, 2, 4), {{0x7FFF, 0x02}}, run8(0), run8(8), V},
    {"j87_ignores_rom", img(87, 2, 4), {{0x8F00, 0x03}}, run8(0), kChr0, V},
    // UN1ROM, 128 KB
    {"un1rom", img(94, 8, 0), {{0x8F00, 0x1C}}, pages(28, 28), kChr0, V},
    {"un1rom_conflict", img(94, 8, 0), {{0x8F00, 0x1C, 0x0C}}, pages(12, 28), kChr0, V},
    // HES, 256 KB + 128 KB
    {"hes", horizontal(img(113, 16, 16)), {{0x4100, 0xD2}}, run8(16), run8(80), V},
    {"hes_horizontal", img(113, 16, 16), {{0x4100, 0x7F}}, run8(56), run8(120), H},
    // Sachen SA-008-A, 64 KB + 64 KB
    {"sa008", img(148, 4, 8), {{0x8F00, 0x0E}}, run8(8), run8(48), V},
    {"sa008_conflict", img(148, 4, 8), {{0x8F00, 0x0E, 0x08}}, run8(8), kChr0, V},
    // Crazy Climber, 128 KB
    {"crazy_climber_reset", img(180, 8, 1), {}, pages(0, 0), kChr0, V},
    {"crazy_climber_high", img(180, 8, 1), {{0x8F00, 0x05}}, pages(0, 20), kChr0, V},
    {"crazy_climber_conflict", img(180, 8, 1), {{0x8F00, 0x05, 0x03}}, pages(0, 4), kChr0, V},
    // CNROM + copy protection: never switches banks
    {"cnrom_protected", img(185, 2, 1), {{0x8F00, 0x03}}, run8(0), kChr0, V},
    // Active Enterprises, 512 KB + 128 KB
    {"active_reset", horizontal(img(228, 32, 16)), {}, run8(0), kChr0, V},
    {"active_16k_mode", img(228, 32, 16), {{0x8000 | (5 << 6) | 0x20 | 0x3, 0x01}}, pages(20, 20), run8(104), V},
    {"active_32k_mode", img(228, 32, 16), {{0xA000 | (6 << 6), 0x02}}, pages(24, 28), run8(16), H},
    {"active_32k_mode_odd_bank", img(228, 32, 16), {{0x8000 | (7 << 6), 0x00}}, pages(24, 28), kChr0, V},
    // Camerica Quattro, 256 KB
    {"quattro_reset", img(232, 16, 1), {}, pages(0, 12), kChr0, V},
    {"quattro_outer", img(232, 16, 1), {{0x8F00, 0x10}}, pages(32, 44), kChr0, V},
    {"quattro_outer_inner", img(232, 16, 1), {{0x8F00, 0x18}, {0xCF00, 0x02}}, pages(56, 60), kChr0, V},
    {"quattro_sub1_swapped_bits", img(232, 16, 1, 1), {{0x8F00, 0x10}, {0xCF00, 0x01}}, pages(20, 28), kChr0, V},
};

// Found by GoogleTest through the type's namespace; failures then show the row's name rather than
// the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DiscreteBoard : public ::testing::TestWithParam<Case> {};

TEST_P(DiscreteBoard, WriteSequenceLeavesSlotsAndMirroring) {
    const Case& c = GetParam();
    cart_rig::expect_banks(
        c.image,
        [&] {
            // The poke must come right before its own write, because it changes the page mapped at
            // that moment and an earlier write may have switched the slot. For addresses below
            // $8000 it does nothing.
            for (const Write& w : c.writes) {
                cart_rig::poke_rom(w.address, w.rom);
                cart_write(w.address, w.value);
            }
        },
        c.prg, c.chr, c.mirroring);
}

INSTANTIATE_TEST_SUITE_P(Boards, DiscreteBoard, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

TEST(DiscretePrgRam, Nina001RegisterWritesAlsoLandInRam) {
    // Eight units of pattern ROM make board 34 respond to registers at $7FFD-$7FFF; with one unit
    // and submapper 0, the table shows it ignoring them.
    Image im = img(34, 4, 8);
    im.prg_ram = 8192;
    cart_rig::load(im);
    // Selects a PRG bank and is stored in RAM at the same time, so reading the address back gives
    // the register value.
    cart_write(0x7FFD, 0x01);
    cart_write(0x6123, 0x5A);
    u8 v = 0;
    ASSERT_TRUE(cart_read(0x7FFD, &v));
    EXPECT_EQ(v, 0x01);
    ASSERT_TRUE(cart_read(0x6123, &v));
    EXPECT_EQ(v, 0x5A);
}

// The RAM is declared present, so the zero shows that the board keeps these writes from it. $6900
// lies outside board 41's register range, as the table's $6815 case shows, and still does not
// reach RAM.
TEST(DiscretePrgRam, RegisterRangesNeverStoreIntoRam) {
    struct {
        int board;
        u16 address;
    } cases[] = {{41, 0x6010}, {41, 0x6900}, {87, 0x6000}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.board);
        Image im = img(c.board, 16, 16);
        im.prg_ram = 8192;
        cart_rig::load(im);
        cart_write(c.address, 0x03);
        EXPECT_EQ(cyc_cart.prg_ram[c.address & 0x1FFF], 0);
    }
}

TEST(DiscretePrgRam, PlainBoardsUseRamAtSixThousand) {
    // Boards 41 and 87 are left out because they claim this range for themselves. $6ABC also stays
    // clear of board 34's registers at the top of it.
    for (int board : {0, 2, 3, 7, 11, 13, 34, 66, 71, 79, 94, 113, 144, 146, 148, 180, 185, 228, 232}) {
        SCOPED_TRACE(board);
        Image im = img(board, 2, 1);
        im.prg_ram = 8192;
        cart_rig::load(im);
        cart_write(0x6ABC, 0x77);
        u8 v = 0;
        ASSERT_TRUE(cart_read(0x6ABC, &v));
        EXPECT_EQ(v, 0x77);
    }
}

TEST(DiscreteOpenBus, ActiveEnterprisesMissingChipReadsOpenBus) {
    // 96 units are 384 pages of 4 KB, 128 for each chip. Address bits 11 and 12 select the chip,
    // and the image holds data for chips 0, 1 and 3.
    cart_rig::load(img(228, 96, 16));  // 1.5 MB: three 512 KB chips
    cart_write(0x9000, 0x00);          // chip 2
    for (int page : cart_rig::prg_pages()) EXPECT_EQ(page, cart_rig::UNMAPPED);
    cyc_hw.data_bus = 0x6B;
    // An unmapped slot gives back the value on the data bus, whatever the address.
    EXPECT_EQ(cart_prg_peek(0xC123), 0x6B);
    EXPECT_FALSE(cart_addr_is_rom(0x8000));

    // Chip 3's data starts at page 256, as chip 2 takes no room in the image. Bank 1 adds 4,
    // giving page 260, and the 0x20 bit shows that 16 KB bank in both halves. The stored index is
    // one byte, so 260 reads as 4.
    cart_write(0x9800 | (1 << 6) | 0x20, 0x00);  // chip 3 sits right after chip 1
    EXPECT_EQ(cart_rig::prg_pages(), pages(260 & 0xFF, 260 & 0xFF));
}

// ---------------------------------------------------------------------------
// Board 185: the pattern ROM stays off until the game unlocks it.

struct ProtectionCase {
    u8 submapper;
    u8 latch_value;  // written at $8F00 (no conflict) before the fetch
    // Number of cart_ppudata_notify calls made between the latch write and the pattern fetch.
    int ppudata_reads;
    bool enabled;
};

// The u8 members are cast to int because a stream would print them as characters.
void PrintTo(const ProtectionCase& p, std::ostream* os) {
    *os << "submapper " << int(p.submapper) << ", latch " << int(p.latch_value) << ", " << p.ppudata_reads << " reads";
}

class CnromProtection : public ::testing::TestWithParam<ProtectionCase> {};

TEST_P(CnromProtection, PatternFetch) {
    const ProtectionCase& p = GetParam();
    cart_rig::load(img(185, 2, 1, p.submapper));
    // With 0xFF underneath, the AND leaves the value unchanged and the latch receives exactly what
    // the row says.
    cart_rig::poke_rom(0x8F00, 0xFF);
    cart_write(0x8F00, p.latch_value);
    for (int i = 0; i < p.ppudata_reads; ++i) cart_ppudata_notify();
    // While the ROM is off, the read returns the low byte of the address with bit 0 set, here
    // 0x35, which cannot be confused with page index 6.
    u8 expected = p.enabled ? 6 : static_cast<u8>(0x34 | 1);  // $1834 lies in page 6
    EXPECT_EQ(cart_chr_read(0x1834), expected);
}

// Submapper 0 opens at the third notification whatever comes after. Submappers 4 to 7 compare the
// low two latch bits with 0 to 3, so 7 opens with latch 3 and also 7 (7 AND 3 is 3), but not with
// 2. Submappers 1 and 8 stay shut even after ten notifications.
INSTANTIATE_TEST_SUITE_P(Submappers, CnromProtection,
                         ::testing::Values(ProtectionCase{0, 0, 0, false}, ProtectionCase{0, 0, 2, false},
                                           ProtectionCase{0, 0, 3, true}, ProtectionCase{0, 0, 400, true},
                                           ProtectionCase{4, 0, 0, true}, ProtectionCase{4, 1, 0, false},
                                           ProtectionCase{5, 1, 0, true}, ProtectionCase{6, 2, 0, true},
                                           ProtectionCase{7, 3, 0, true}, ProtectionCase{7, 7, 0, true},
                                           ProtectionCase{7, 2, 0, false}, ProtectionCase{1, 0, 10, false},
                                           ProtectionCase{8, 0, 10, false}));

TEST(CnromProtectionCount, SaturatesAndClearsOnReset) {
    cart_rig::load(img(185, 2, 1));
    // A count that wrapped at 8 bits would end at 300 - 256 = 44; it has to stick at 255 instead,
    // so that the ROM never locks again by overflow.
    for (int i = 0; i < 300; ++i) cart_ppudata_notify();
    EXPECT_EQ(cyc_cart.ppudata_count, 255);
    cart_reset();
    EXPECT_EQ(cyc_cart.ppudata_count, 0);
    // Shows that the reset locked the ROM again: page 0 would read 0, while the locked read gives
    // address byte 0x01.
    EXPECT_EQ(cart_chr_read(0x0001), 0x01);
}

TEST(CnromProtectionLatch, TakesTheConflictedValue) {
    cart_rig::load(img(185, 2, 1, 4));
    // Clears the low two bits of whatever is written. Without the AND, the latch would hold 3
    // rather than the 0 that submapper 4 asks for.
    cart_rig::poke_rom(0x8F00, 0xFC);
    cart_write(0x8F00, 0x03);  // 3 AND $FC = 0: unlocks submapper 4
    EXPECT_EQ(cyc_cart.latch, 0);
    EXPECT_EQ(cart_chr_read(0x0400), 1);
}

}  // namespace
