// The MMC5 board on self-describing images: PRG windows in every mode with RAM
// banking and its write protect, CHR banks in every mode with set A / set B and
// the extended-attribute and split sources, nametable sources, ExRAM access
// modes, the multiplier, the cycle timer, and the scanline detector fed with the
// fetch sequences the picture processor makes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/hw.h"
#include "core/ppu.h"
#include "tests/cart/cart_rig.h"

using cart_rig::Image;

namespace {

// Sizes come in two kinds: prg_16k and chr_8k count units, while the RAM arguments are bytes. The
// 128 KB of PRG fixes the page numbers expected below, so the last two 4 KB pages are 30 and 31.
// The default 64 KB of CHR is too small for the bank tests, which pass 128.
Image mmc5(u32 prg_ram = 32768, u32 prg_nvram = 0, int chr_8k = 8) {
    Image im;
    im.board = 5;
    im.prg_16k = 8;  // 128 KB: 32 pages of 4 KB
    im.chr_8k = chr_8k;
    im.nes2 = true;
    im.prg_ram = prg_ram;
    im.prg_nvram = prg_nvram;
    return im;
}

struct Write {
    u16 address;
    u8 value;
};

// Writes go out in list order, and the order matters: several cases set a mode first, or depend on
// which register was written last.
void apply(const std::vector<Write>& writes) {
    for (const Write& w : writes) cart_write(w.address, w.value);
}

// ---------------------------------------------------------------------------
// PRG windows. A ROM slot shows its 4 KB page; a RAM slot shows 100 + its 4 KB
// RAM page; an unmapped slot -1.

constexpr int R = 100;

// RAM and unmapped windows are recognised from the flags in the slot word, unmapped first. A ROM
// window is read through the peek function, since the image stores each page's number in the page
// itself. A RAM slot with offset 0x6000 gives page 6 and so shows as 106, which no ROM page (0 to
// 31) can match.
std::array<int, 8> prg_view() {
    std::array<int, 8> out{};
    for (int i = 0; i < 8; ++i) {
        const i32 slot = cyc_cart.prg_off[i];
        if (slot & CART_SLOT_UNMAPPED)
            out[i] = -1;
        else if (slot & CART_SLOT_RAM)
            out[i] = R + static_cast<int>((static_cast<u32>(slot) & 0x1FFFFu) >> 12);
        else
            out[i] = cart_prg_peek(static_cast<u16>(0x8000 + i * 0x1000));
    }
    return out;
}

// The writes are applied on top of the reset state, and pages lists the eight 4 KB windows from
// $8000 up. Register values count 8 KB banks, and larger windows drop the low bits: in mode 0 the
// value 5 becomes 4, so the view starts at page 8. Bank 0x13 in the wrap case is 19, which wraps
// to 3 in 16 banks and shows pages 6 and 7.
struct PrgCase {
    const char* name;
    std::vector<Write> writes;
    std::array<int, 8> pages;
};

// clang-format off
const PrgCase kPrgCases[] = {
    {"reset_mode3", {}, {0, 1, 2, 3, 4, 5, 30, 31}},
    {"mode0_32k_ignores_rom_bit", {{0x5100, 0}, {0x5117, 0x05}}, {8, 9, 10, 11, 12, 13, 14, 15}},
    {"mode1_rom", {{0x5100, 1}, {0x5115, 0x83}, {0x5117, 0x8B}}, {4, 5, 6, 7, 20, 21, 22, 23}},
    {"mode1_ram_low_half", {{0x5100, 1}, {0x5115, 0x01}}, {R + 0, R + 1, R + 2, R + 3, 28, 29, 30, 31}},
    {"mode2", {{0x5100, 2}, {0x5115, 0x84}, {0x5116, 0x03}, {0x5117, 0x0E}},
     {8, 9, 10, 11, R + 6, R + 7, 28, 29}},
    {"mode3_mixed", {{0x5114, 0x02}, {0x5115, 0x8F}, {0x5116, 0x86}, {0x5117, 0x01}},
     {R + 4, R + 5, 30, 31, 12, 13, 2, 3}},
    {"mode3_ram_bank_4_unmapped_on_32k", {{0x5115, 0x04}}, {0, 1, -1, -1, 4, 5, 30, 31}},
    {"rom_bank_wraps", {{0x5114, 0x93}}, {6, 7, 2, 3, 4, 5, 30, 31}},
};
// clang-format on

void PrintTo(const PrgCase& c, std::ostream* os) { *os << c.name; }

class Mmc5Prg : public ::testing::TestWithParam<PrgCase> {};

// Each case loads the cartridge afresh, so registers left by one case cannot leak into the next.
TEST_P(Mmc5Prg, WindowsFollowModeAndRegisters) {
    cart_rig::load(mmc5());
    apply(GetParam().writes);
    EXPECT_EQ(prg_view(), GetParam().pages);
}

// The case name becomes part of the test name, so names must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, Mmc5Prg, ::testing::ValuesIn(kPrgCases),
                         [](const ::testing::TestParamInfo<PrgCase>& info) { return std::string(info.param.name); });

// The RAM slot a bank value gives under each PRG RAM arrangement (-1 unmapped).
struct RamSlotCase {
    const char* name;
    u32 prg_ram, prg_nvram;
    u8 value;
    // Byte offset into the PRG RAM buffer. It is signed and wider than the slot so that -1 can
    // stand apart from real offsets.
    i64 offset;
};

// Banks are 8 KB, so bank 7 of 64 KB lies at 7 * 0x2000 = 0xE000, and bank 9 wraps to 1. With 16
// KB only bit 2 counts: 5 gives 0x2000 and 3 gives 0. With 8 KB of each kind the two halves swap:
// bit 2 clear gives 0x2000, bit 2 set gives 0.
const RamSlotCase kRamSlotCases[] = {
    {"none", 0, 0, 0, -1},
    {"8k_any_low_bank", 8192, 0, 3, 0},
    {"8k_bit2_open_bus", 8192, 0, 4, -1},
    {"16k_bit2_selects_chip", 16384, 0, 5, 0x2000},
    {"16k_low_bits_ignored", 16384, 0, 3, 0},
    {"32k_bank3", 32768, 0, 3, 0x6000},
    {"32k_bit2_open_bus", 32768, 0, 6, -1},
    {"64k_bank7", 65536, 0, 7, 0xE000},
    {"64k_wraps", 65536, 0, 9, 0x2000},
    {"volatile_and_battery_battery_first", 8192, 8192, 1, 0x2000},
    {"volatile_and_battery_bit2_volatile", 8192, 8192, 5, 0},
};

// GoogleTest finds this overload by argument type and prints the case name on failure instead of
// the raw bytes of the struct.
void PrintTo(const RamSlotCase& c, std::ostream* os) { *os << c.name; }

class Mmc5RamSlot : public ::testing::TestWithParam<RamSlotCase> {};

TEST_P(Mmc5RamSlot, BankValueToRamOffset) {
    const RamSlotCase& c = GetParam();
    cart_rig::load(mmc5(c.prg_ram, c.prg_nvram));
    // The slot function is asked directly, so the result depends on the RAM sizes and the bank
    // value alone and not on the PRG mode or a window register.
    const i32 slot = mmc5_prg_ram_slot(c.value);
    if (c.offset < 0) {
        EXPECT_TRUE(slot & CART_SLOT_UNMAPPED);
    } else {
        // An assertion rather than an expectation, because the offset bits mean nothing to this
        // test if the slot is not RAM.
        ASSERT_TRUE(slot & CART_SLOT_RAM);
        EXPECT_EQ(static_cast<u32>(slot) & 0x1FFFFu, static_cast<u32>(c.offset));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Mmc5RamSlot, ::testing::ValuesIn(kRamSlotCases),
                         [](const ::testing::TestParamInfo<RamSlotCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(Mmc5PrgRam, WritesNeedBothProtectRegisters) {
    cart_rig::load(mmc5());
    u8 v = 0;
    cart_write(0x6123, 0x5A);
    ASSERT_TRUE(cart_read(0x6123, &v));
    EXPECT_EQ(v, 0) << "refused after reset";
    // The two protect registers need different values, 2 here and 1 in $5103, before a write gets
    // through. The buffer is checked after each step to show that the first alone changes nothing.
    cart_write(0x5102, 2);
    cart_write(0x6123, 0x5A);
    EXPECT_EQ(cyc_cart.prg_ram[0x123], 0) << "one register is not enough";
    cart_write(0x5103, 1);
    cart_write(0x6123, 0x5A);
    EXPECT_EQ(cyc_cart.prg_ram[0x123], 0x5A);

    // $6000 follows $5113; a RAM window at $8000 writes the same buffer.
    cart_write(0x5113, 2);
    // Bank 2 starts at 2 * 0x2000 = 0x4000, and $7001 is 0x1001 bytes into the window at $6000.
    cart_write(0x7001, 0x11);
    EXPECT_EQ(cyc_cart.prg_ram[0x4000 + 0x1001], 0x11);
    // Bit 7 clear selects RAM, so this puts the same bank 2 at $8000. $9001 is again 0x1001 into
    // it and must overwrite the byte just stored.
    cart_write(0x5114, 0x02);
    cart_write(0x9001, 0x22);
    EXPECT_EQ(cyc_cart.prg_ram[0x4000 + 0x1001], 0x22);
    cart_write(0xA001, 0x33);  // ROM window: dropped
    // After reset $A000 shows ROM page 2, whose bytes hold the page number, so an accepted write
    // would show up here.
    EXPECT_EQ(cart_prg_peek(0xA001), 2);
}

TEST(Mmc5PrgRam, UnmappedBankLeavesOpenBus) {
    cart_rig::load(mmc5(8192));
    // A marker value: a refused read must return false and also leave the caller's byte as it was,
    // which is how open bus reaches the caller.
    u8 v = 0xA5;
    cart_write(0x5113, 4);
    EXPECT_FALSE(cart_read(0x6000, &v));
    EXPECT_EQ(v, 0xA5);
    // Bit 2 is clear again, so bank 3 folds onto the single 8 KB chip and the window answers.
    cart_write(0x5113, 3);
    EXPECT_TRUE(cart_read(0x6000, &v));
}

// ---------------------------------------------------------------------------
// CHR banks: the 1 KB page behind each pattern slot. The image has 1 MB of CHR
// so that the upper bits are not masked away.

std::array<int, 8> chr_view() {
    std::array<int, 8> out{};
    // The page is taken from the computed address and not from CHR data, because a byte could not
    // tell page 0x234 from 0x34. The offset of 5 gives the address non-zero low bits, which the
    // shift then removes.
    for (int i = 0; i < 8; ++i) out[i] = static_cast<int>(mmc5_chr_address(static_cast<u16>(i * 0x400 + 5)) >> 10);
    return out;
}

// The situation in which the pattern address is asked for. The test body turns each value into
// register writes and board state, so a new value needs its own branch there.
enum Fetch : u8 { SPRITE8, SPRITE16_IDLE, BG16_RENDERING, SPRITE16_RENDERING, EXT_ATTR, SPLIT };

struct ChrCase {
    const char* name;
    std::vector<Write> writes;
    Fetch fetch;
    std::array<int, 8> pages;
};

// Set A has eight registers and set B four, so B's pages repeat in both halves of the pattern
// space. The last write here is to set B, which decides the set used for 8x16 sprites outside
// rendering; cases that need A add one more write. This list must stay above kChrCases, which
// copies it during static initialisation.
const std::vector<Write> kAll1k = {{0x5101, 3},  {0x5120, 10}, {0x5121, 11}, {0x5122, 12}, {0x5123, 13},
                                   {0x5124, 14}, {0x5125, 15}, {0x5126, 16}, {0x5127, 17}, {0x5128, 20},
                                   {0x5129, 21}, {0x512A, 22}, {0x512B, 23}};

// The first list is taken by value, so the shared list is left unchanged and the extra writes land
// last.
std::vector<Write> plus(std::vector<Write> a, const std::vector<Write>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A register value counts banks of the current mode's size: 5 in 2 KB mode starts at page 10, 2 in
// 4 KB mode at page 8, and 3 in 8 KB mode at page 24. $5130 supplies the bits above the register,
// so 2 with 0x34 gives 0x234. The split bank counts 4 KB, so 3 starts at page 12.
const ChrCase kChrCases[] = {
    {"1k_set_a", kAll1k, SPRITE8, {10, 11, 12, 13, 14, 15, 16, 17}},
    {"1k_set_b_last_written", kAll1k, SPRITE16_IDLE, {20, 21, 22, 23, 20, 21, 22, 23}},
    {"1k_set_a_last_written", plus(kAll1k, {{0x5127, 17}}), SPRITE16_IDLE, {10, 11, 12, 13, 14, 15, 16, 17}},
    {"1k_rendering_bg_uses_b", kAll1k, BG16_RENDERING, {20, 21, 22, 23, 20, 21, 22, 23}},
    {"1k_rendering_sprites_use_a", plus(kAll1k, {{0x5128, 20}}), SPRITE16_RENDERING, {10, 11, 12, 13, 14, 15, 16, 17}},
    {"2k",
     {{0x5101, 2}, {0x5121, 5}, {0x5123, 6}, {0x5125, 7}, {0x5127, 8}},
     SPRITE8,
     {10, 11, 12, 13, 14, 15, 16, 17}},
    {"2k_set_b", {{0x5101, 2}, {0x5129, 9}, {0x512B, 3}}, SPRITE16_IDLE, {18, 19, 6, 7, 18, 19, 6, 7}},
    {"4k", {{0x5101, 1}, {0x5123, 2}, {0x5127, 3}}, SPRITE8, {8, 9, 10, 11, 12, 13, 14, 15}},
    {"4k_set_b", {{0x5101, 1}, {0x512B, 4}}, SPRITE16_IDLE, {16, 17, 18, 19, 16, 17, 18, 19}},
    {"8k", {{0x5101, 0}, {0x5127, 3}}, SPRITE8, {24, 25, 26, 27, 28, 29, 30, 31}},
    {"8k_set_b", {{0x5101, 0}, {0x512B, 1}}, SPRITE16_IDLE, {8, 9, 10, 11, 12, 13, 14, 15}},
    {"upper_bits", {{0x5101, 3}, {0x5130, 2}, {0x5122, 0x34}}, SPRITE8, {0, 0, 0x234, 0, 0, 0, 0, 0}},
    // The shift is taken when the register is written.
    {"old_mode_shift_kept", {{0x5101, 0}, {0x5127, 3}, {0x5101, 3}}, SPRITE8, {0, 0, 0, 0, 0, 0, 0, 25}},
    {"extended_attributes", {{0x5130, 1}, {0x5104, 1}}, EXT_ATTR, {404, 405, 406, 407, 404, 405, 406, 407}},
    {"split_bank", {{0x5202, 3}}, SPLIT, {12, 13, 14, 15, 12, 13, 14, 15}},
};

void PrintTo(const ChrCase& c, std::ostream* os) { *os << c.name; }

class Mmc5Chr : public ::testing::TestWithParam<ChrCase> {};

TEST_P(Mmc5Chr, PagesFollowModeSetAndSource) {
    const ChrCase& c = GetParam();
    // 128 units of 8 KB make 1 MB, or 1024 pages of 1 KB, enough for page 0x234 and for page 404.
    cart_rig::load(mmc5(32768, 0, 128));
    apply(c.writes);
    Mmc5State& m = cyc_cart.mmc5;
    switch (c.fetch) {
    case SPRITE8: break;
    // Bit 5 of $2000 selects 8x16 sprites. It is written through the cart because the board
    // follows this picture register itself.
    case SPRITE16_IDLE: cart_write(0x2000, 0x20); break;
    case BG16_RENDERING:
    case SPRITE16_RENDERING:
        cart_write(0x2000, 0x20);
        cart_write(0x2001, 0x18);
        // The frame flag is forced instead of running the detector. It is set after the $2001
        // write because switching rendering on can end a frame, as the FrameEnds test checks.
        m.in_frame = 1;
        m.bg_fetch = c.fetch == BG16_RENDERING;
        break;
    case EXT_ATTR:
        // The bank is the low six bits of the ExRAM byte, 0x25 = 37, with $5130 = 1 adding 64.
        // Bank 101 of 4 KB starts at 1 KB page 404, and its four pages repeat in both halves.
        m.bg_fetch = 1;
        m.exram_attr = 0xE5;  // the top bits are the palette, not the bank
        break;
    case SPLIT:
        m.bg_fetch = 1;
        m.in_split = 1;
        break;
    }
    EXPECT_EQ(chr_view(), c.pages);
}

INSTANTIATE_TEST_SUITE_P(Modes, Mmc5Chr, ::testing::ValuesIn(kChrCases),
                         [](const ::testing::TestParamInfo<ChrCase>& info) { return std::string(info.param.name); });

TEST(Mmc5ChrBus, PatternReadUsesTheBoardAddress) {
    cart_rig::load(mmc5());
    // $1400 lies in the sixth 1 KB slot, governed by $5125. The CHR image holds its page number,
    // so the byte read back is the bank value itself.
    apply({{0x5101, 3}, {0x5125, 0x21}});
    cyc_ppu.rd = 1;
    EXPECT_EQ(cart_chr_read(0x1400), 0x21);
}

// ---------------------------------------------------------------------------
// Nametables: four sources per quadrant.

struct NtFixture : ::testing::Test {
    void SetUp() override {
        cart_rig::load(mmc5());
        // Each source gets its own fill value, so one byte read back tells which source answered.
        for (int i = 0; i < 0x400; ++i) {
            cyc_ppu.ciram[i] = 0xA0;
            cyc_ppu.ciram[0x400 + i] = 0xB0;
            cyc_cart.extra_ram[i] = 0xE0;
        }
        // One odd byte in the attribute area shows that the ExRAM offset is the low ten bits of
        // the address: $2BC5 gives 0x3C5.
        cyc_cart.extra_ram[0x3C5] = 0xE5;
    }
    static u8 read(u16 a) {
        // Without this call the board takes the read for a repeat of the previous fetch. The read
        // must also return true for each address used here, CIRAM quadrants included, since the
        // board supplies the byte in both cases.
        cart_chr_latch_update(0);
        u8 v = 0;
        EXPECT_TRUE(cart_nametable_read(a, true, &v));
        return v;
    }
};

struct NtCase {
    const char* name;
    u8 exram_mode;
    u16 address;
    u8 tile_or_attr;
};

// Quadrants: 0 CIRAM page 0, 1 CIRAM page 1, 2 ExRAM, 3 fill (mapping $E4).
const NtCase kNtCases[] = {
    {"q0_ciram0", 0, 0x2010, 0xA0},
    {"q1_ciram1", 0, 0x2410, 0xB0},
    {"q2_exram", 0, 0x2810, 0xE0},
    {"q2_exram_attribute", 1, 0x2BC5, 0xE5},
    {"q2_exram_as_ram_reads_zero", 2, 0x2810, 0x00},
    {"q3_fill_tile", 0, 0x2C10, 0x42},
    {"q3_fill_colour", 0, 0x2FC0, 0xAA},
    {"mirrors_at_3000", 0, 0x3410, 0xB0},
};

void PrintTo(const NtCase& c, std::ostream* os) { *os << c.name; }

class Mmc5Nt : public NtFixture, public ::testing::WithParamInterface<NtCase> {};

TEST_P(Mmc5Nt, ReadComesFromTheQuadrantSource) {
    const NtCase& c = GetParam();
    // $5105 holds two bits per quadrant from the low end, so 0xE4 (11 10 01 00) gives the
    // quadrants sources 0, 1, 2 and 3. Fill colour 2 is repeated in all four pairs of the
    // attribute byte, which makes 0xAA.
    apply({{0x5104, c.exram_mode}, {0x5105, 0xE4}, {0x5106, 0x42}, {0x5107, 0x02}});
    EXPECT_EQ(read(c.address), c.tile_or_attr);
}

INSTANTIATE_TEST_SUITE_P(Sources, Mmc5Nt, ::testing::ValuesIn(kNtCases),
                         [](const ::testing::TestParamInfo<NtCase>& info) { return std::string(info.param.name); });

TEST_F(NtFixture, WritesLandInTheQuadrantSource) {
    apply({{0x5104, 1}, {0x5105, 0xE4}});
    EXPECT_TRUE(cart_nametable_write(0x2001, 0x11));
    EXPECT_TRUE(cart_nametable_write(0x2402, 0x22));
    EXPECT_TRUE(cart_nametable_write(0x2803, 0x33));
    // The fill source has no memory, yet the write is still claimed. Offset 4 is then checked in
    // ExRAM and both CIRAM pages to show that it landed nowhere.
    EXPECT_TRUE(cart_nametable_write(0x2C04, 0x44));
    EXPECT_EQ(cyc_ppu.ciram[1], 0x11);
    EXPECT_EQ(cyc_ppu.ciram[0x402], 0x22);
    EXPECT_EQ(cyc_cart.extra_ram[3], 0x33);
    EXPECT_EQ(cyc_cart.extra_ram[4], 0xE0) << "fill quadrant drops writes";
    EXPECT_EQ(cyc_ppu.ciram[4], 0xA0);
    EXPECT_EQ(cyc_ppu.ciram[0x404], 0xB0);

    cart_write(0x5104, 2);
    EXPECT_TRUE(cart_nametable_write(0x2805, 0x55));
    EXPECT_EQ(cyc_cart.extra_ram[5], 0xE0) << "ExRAM as CPU RAM drops nametable writes";
}

TEST_F(NtFixture, ExtendedAttributeFromExram) {
    // With $5105 at 0 no quadrant maps ExRAM as a nametable, so an ExRAM value can only arrive
    // through the extended attributes.
    apply({{0x5104, 1}, {0x5105, 0x00}, {0x2001, 0x18}});
    cyc_cart.mmc5.in_frame = 1;
    // A count within the 128 background fetches of a line, so the reads below are taken as tile
    // fetches and not sprite ones.
    cyc_cart.mmc5.fetch_count = 20;
    cyc_cart.extra_ram[0x045] = 0x80 | 0x07;  // palette 2, bank 7
    EXPECT_EQ(read(0x2045), 0xA0) << "the tile still comes from CIRAM";
    EXPECT_EQ(cyc_cart.mmc5.exram_attr, 0x87);
    // The tile read above must come first, as it stores the ExRAM byte that this attribute read
    // uses. Palette 2 is repeated in all four pairs to give 0xAA, where CIRAM holds 0xA0.
    EXPECT_EQ(read(0x23C1), 0xAA);
}

// ---------------------------------------------------------------------------
// ExRAM through the CPU.

struct ExramCase {
    const char* name;
    u8 mode;
    bool in_frame;
    // What ExRAM holds after $77 is written over $99: 0x77 if accepted, 0x00 if the board stores
    // zero instead, 0x99 if the write is dropped.
    u8 stored;
    // Whether a CPU read is answered; if not, the caller's byte must stay untouched.
    bool readable;
};

const ExramCase kExramCases[] = {
    {"mode0_outside_frame_stores_zero", 0, false, 0x00, false},
    {"mode0_in_frame", 0, true, 0x77, false},
    {"mode1_outside_frame_stores_zero", 1, false, 0x00, false},
    {"mode2_ram", 2, false, 0x77, true},
    {"mode3_read_only", 3, true, 0x99, true},
};

void PrintTo(const ExramCase& c, std::ostream* os) { *os << c.name; }

class Mmc5Exram : public ::testing::TestWithParam<ExramCase> {};

TEST_P(Mmc5Exram, CpuAccessByMode) {
    const ExramCase& c = GetParam();
    cart_rig::load(mmc5());
    // Seeded directly, because a write through the CPU address depends on the very mode under
    // test.
    cyc_cart.extra_ram[0x10] = 0x99;
    cart_write(0x5104, c.mode);
    cyc_cart.mmc5.in_frame = c.in_frame ? 1 : 0;
    cart_write(0x5C10, 0x77);
    EXPECT_EQ(cyc_cart.extra_ram[0x10], c.stored);
    // A marker different from each possible stored value, so an unanswered read can be told from
    // one that returned data.
    u8 v = 0x3C;
    EXPECT_EQ(cart_read(0x5C10, &v), c.readable);
    EXPECT_EQ(v, c.readable ? c.stored : 0x3C);
}

INSTANTIATE_TEST_SUITE_P(Modes, Mmc5Exram, ::testing::ValuesIn(kExramCases),
                         [](const ::testing::TestParamInfo<ExramCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Multiplier and the small registers.

TEST(Mmc5Registers, MultiplierProduct) {
    cart_rig::load(mmc5());
    const struct {
        u8 a, b;
        u16 product;
    } cases[] = {{0, 0, 0}, {3, 7, 21}, {16, 16, 0x100}, {255, 255, 0xFE01}, {200, 1, 200}};
    // The same two addresses take the factors on write and give the product on read, low byte at
    // $5205 and high byte at $5206. The largest case, 255 x 255 = 65025 = 0xFE01, still fits in 16
    // bits.
    for (const auto& c : cases) {
        cart_write(0x5205, c.a);
        cart_write(0x5206, c.b);
        u8 lo = 0, hi = 0;
        ASSERT_TRUE(cart_read(0x5205, &lo));
        ASSERT_TRUE(cart_read(0x5206, &hi));
        EXPECT_EQ(lo | hi << 8, c.product) << int(c.a) << " x " << int(c.b);
    }
}

TEST(Mmc5Registers, IoPortKeepsOpenBusLowBits) {
    cart_rig::load(mmc5());
    // The byte passed in stands for the open bus value. The low six bits must come back unchanged,
    // and it is set again before the second read because the call rewrites it.
    u8 v = 0x2B;
    cart_write(0x5208, 0xFF);
    ASSERT_TRUE(cart_read(0x5208, &v));
    EXPECT_EQ(v, 0x2B) << "both pins are outputs after reset";
    cart_write(0x5207, 0x40);
    v = 0x2B;
    ASSERT_TRUE(cart_read(0x5208, &v));
    EXPECT_EQ(v, 0x80 | 0x2B);
}

TEST(Mmc5Registers, TimerCountsCpuCyclesAfterTheWrite) {
    cart_rig::load(mmc5());
    cyc_ppu.rd = 0;
    // The clock is set before the writes, as the test measures the timer from the cycle of the
    // write. It is then advanced by hand, since calling the cart tick directly does not run the
    // rest of the machine.
    cyc_hw.cycles = 1000;
    cart_write(0x520A, 0);
    cart_write(0x5209, 3);
    // The cycle after the write does not count; then three more reach zero.
    for (u64 c = 1001; c <= 1003; ++c) {
        cyc_hw.cycles = c;
        cart_cycle_tick();
        EXPECT_FALSE(cart_irq_line()) << c;
    }
    // With a count of 3, cycle 1001 is skipped, 1002 and 1003 leave 2 and 1, and 1004 reaches
    // zero.
    cyc_hw.cycles = 1004;
    cart_cycle_tick();
    EXPECT_TRUE(cart_irq_line());
    u8 v = 0;
    ASSERT_TRUE(cart_read(0x5209, &v));
    // The read returns the pending flag in bit 7 and clears it, so the line drops and a second
    // read gives 0.
    EXPECT_EQ(v, 0x80);
    EXPECT_FALSE(cart_irq_line());
    ASSERT_TRUE(cart_read(0x5209, &v));
    EXPECT_EQ(v, 0);
}

// ---------------------------------------------------------------------------
// The scanline detector on synthetic fetch sequences: per line 32 tiles of four
// fetches, eight sprites (two nametable reads of one address, two patterns), the
// next line's first two tiles, and two dummy nametable reads of the address the
// next line starts with, which makes three equal reads in a row.

struct Detector : ::testing::Test {
    // Entries 0 and 1 come from the two tiles fetched past the right edge, not from the line's own
    // first two columns, so checks should start at column 2.
    std::vector<u8> tiles;  // nametable values of the last line's tile fetches, by column

    // Tests with several cases call this again to start each one from a fresh cartridge. CIRAM is
    // all 0xC0 and each ExRAM byte is the low byte of its offset, so a tile value shows its source
    // and, for ExRAM, its position. The $2000 value puts background patterns at $1000, matching
    // the addresses tile() reads.
    void SetUp() override {
        cart_rig::load(mmc5());
        std::memset(cyc_ppu.ciram, 0xC0, sizeof cyc_ppu.ciram);
        for (int i = 0; i < 1024; ++i) cyc_cart.extra_ram[i] = static_cast<u8>(i);
        cart_write(0x5104, 0);
        cart_write(0x2000, 0x10);
        cart_write(0x2001, 0x18);
    }
    static u8 nt(u16 a) {
        // Marks the start of a new fetch. The detector counts a fetch once, so leaving this out
        // would lose fetches and shift the count within the line.
        cart_chr_latch_update(0);
        u8 v = 0;
        cart_nametable_read(a, true, &v);
        return v;
    }
    static void pt(u16 a) {
        cart_chr_latch_update(0);
        cart_chr_read(a);
    }
    // Rows wrap at 30 because the last two rows' worth of addresses hold attributes; row 30
    // therefore gives row 0 again.
    static u16 tile_addr(int row, int col) { return static_cast<u16>(0x2000 + (row % 30) * 32 + (col & 31)); }
    // The order of name, attribute, low and high pattern byte matters, because the board works
    // from the sequence and count of fetches. One attribute byte covers 4x4 tiles: row 5, column 9
    // reads $23C0 + 8 + 2 = $23CA.
    void tile(int row, int col, bool keep) {
        u8 v = nt(tile_addr(row, col));
        if (keep) tiles[static_cast<size_t>(col & 31)] = v;
        nt(static_cast<u16>(0x23C0 + (row % 30) / 4 * 8 + (col & 31) / 4));
        pt(0x1000);
        pt(0x1008);
    }
    // One line's fetches for visible line y (-1 is the pre-render line).
    void line(int y) {
        tiles.assign(32, 0);
        const int row = y < 0 ? 0 : y / 8;
        const int next = (y + 1) / 8;
        // Starts at tile 2 because the first two were fetched at the end of the line before. The
        // whole line makes 128 + 32 + 8 + 2 = 170 fetches.
        for (int i = 2; i < 34; ++i) tile(i < 32 ? row : row + 1, i, true);
        for (int s = 0; s < 8; ++s) {
            nt(0x2FFF);
            nt(0x2FFF);
            pt(0x0000);
            pt(0x0008);
        }
        tile(next, 0, false);
        tile(next, 1, false);
        // These two reads only form a run of three with the first fetch of the following line()
        // call, so a line is recognised when the next call begins.
        nt(tile_addr(next, 2));
        nt(tile_addr(next, 2));
    }
    void lines(int from, int to) {
        for (int y = from; y <= to; ++y) line(y);
    }
    // Reading $5204 has a side effect: it clears the pending flag, so call it only where losing a
    // pending IRQ does not matter.
    static u8 status() {
        u8 v = 0;
        cart_read(0x5204, &v);
        return v;
    }
};

TEST_F(Detector, EntersFrameOnTheFirstLine) {
    line(-1);
    EXPECT_EQ(status() & 0x40, 0);
    line(0);
    EXPECT_EQ(status() & 0x40, 0x40);
    EXPECT_EQ(cyc_cart.mmc5.line, 0);
    lines(1, 100);
    EXPECT_EQ(cyc_cart.mmc5.line, 100);
}

TEST_F(Detector, CompareRaisesIrqAtItsLine) {
    const struct {
        u8 compare;
        int last_line;
        bool pending;
    } cases[] = {{5, 4, false},    {5, 5, true},    {5, 6, true},     {1, 1, true},
                 {239, 239, true}, {0, 239, false}, {240, 239, false}};
    for (const auto& c : cases) {
        SetUp();
        cart_write(0x5203, c.compare);
        cart_write(0x5204, 0x80);
        lines(-1, c.last_line);
        EXPECT_EQ(cart_irq_line(), c.pending) << "compare " << int(c.compare) << " after line " << c.last_line;
    }
}

TEST_F(Detector, StatusReadClearsPendingAndEnableGatesTheLine) {
    cart_write(0x5203, 3);
    // The match is recorded even while disabled, so the later enable write raises the line at once
    // without another match.
    lines(-1, 3);
    EXPECT_FALSE(cart_irq_line()) << "not enabled";
    cart_write(0x5204, 0x80);
    EXPECT_TRUE(cart_irq_line());
    // 0xC0 is pending (0x80) plus in frame (0x40). Reading clears only the pending bit, which
    // leaves 0x40 for the second read.
    EXPECT_EQ(status(), 0xC0);
    EXPECT_FALSE(cart_irq_line());
    EXPECT_EQ(status(), 0x40);
}

TEST_F(Detector, FrameEnds) {
    const struct {
        const char* how;
        // A plain function pointer is enough because the steps touch global state only, and
        // lambdas without captures convert to it.
        void (*end)();
    } cases[] = {
        {"nmi_vector", [] { cart_read_notify(0xFFFA, 0); }},
        {"three_idle_cycles",
         [] {
             cyc_ppu.rd = 0;
             for (int i = 0; i < 3; ++i) cart_cycle_tick();
         }},
        {"rendering_switched_on_again",
         [] {
             cart_write(0x2001, 0x00);
             cart_write(0x2001, 0x18);
         }},
    };
    for (const auto& c : cases) {
        SetUp();
        lines(-1, 20);
        // Confirms the frame is running first; otherwise the check after end() would pass without
        // proving anything.
        ASSERT_EQ(status() & 0x40, 0x40) << c.how;
        c.end();
        EXPECT_EQ(status() & 0x40, 0) << c.how;
    }
}

TEST_F(Detector, ReadStrobePulsesKeepTheFrame) {
    lines(-1, 20);
    for (int i = 0; i < 10; ++i) {
        // The strobe alternates, so no run of idle cycles exceeds one. The loop leaves it high,
        // and the two low ticks that follow stop one short of the three that end a frame.
        cyc_ppu.rd = i & 1;
        cart_cycle_tick();
    }
    cyc_ppu.rd = 0;
    cart_cycle_tick();
    cart_cycle_tick();
    EXPECT_EQ(status() & 0x40, 0x40);
}

TEST_F(Detector, LineAfter239LeavesTheFrame) {
    lines(-1, 239);
    ASSERT_EQ(cyc_cart.mmc5.line, 239);
    nt(tile_addr(30, 2));  // a further line would start here
    nt(0x23C0);
    EXPECT_EQ(status() & 0x40, 0);
}

TEST_F(Detector, TwoEqualReadsAreNotAScanline) {
    // Eight reads of one address, but the pattern read after each pair breaks the run. The three
    // unbroken reads further down show that the address itself can trigger detection.
    for (int i = 0; i < 4; ++i) {
        nt(0x2100);
        nt(0x2100);
        pt(0x1000);
    }
    EXPECT_EQ(status() & 0x40, 0);
    nt(0x2100);
    nt(0x2100);
    nt(0x2100);
    pt(0x1000);
    EXPECT_EQ(status() & 0x40, 0x40);
}

TEST_F(Detector, EachFetchCountsOnceWhileTheStrobeStaysHigh) {
    lines(-1, 2);
    const u8 count = cyc_cart.mmc5.fetch_count;
    u8 v;
    // Called directly and not through nt(), which would announce a new fetch; the count must
    // therefore stay as it was.
    cart_nametable_read(0x2000, true, &v);  // the same fetch seen again
    cart_chr_read(0x1000);
    EXPECT_EQ(cyc_cart.mmc5.fetch_count, count);
}

// Left split of 8 tiles: those columns come from ExRAM at the split row.
TEST_F(Detector, SplitReplacesTheLeftColumns) {
    // Bit 7 enables the split, bit 6 moves it to the right side, and the low bits give the
    // boundary column. So 0x88 covers columns 0 to 7, 0xC8 covers 8 to 31, and 0x08 is off.
    const struct {
        u8 mode;
        int first_in, end_in;  // columns [first_in, end_in) come from ExRAM
    } cases[] = {{0x88, 0, 8}, {0xC8, 8, 32}, {0x08, 0, 0}};
    for (const auto& c : cases) {
        SetUp();
        cart_write(0x5200, c.mode);
        cart_write(0x5201, 16);  // split scroll: row 2 on the first line
        lines(-1, 9);
        // Line 9: split_y 16 + 9 = 25, row 3.
        for (int col = 2; col < 32; ++col) {
            const bool in = col >= c.first_in && col < c.end_in;
            // ExRAM row 3 holds 96 plus the column, at most 127, so it cannot be confused with the
            // 0xC0 from CIRAM.
            EXPECT_EQ(tiles[static_cast<size_t>(col)], in ? static_cast<u8>(3 * 32 + col) : 0xC0)
                << "mode " << int(c.mode) << " column " << col;
        }
    }
}

// ---------------------------------------------------------------------------
// Sound registers.

TEST(Mmc5Sound, PcmLevelAndIrq) {
    cart_rig::load(mmc5());
    // The level is 255 after load, and the sample is the level times a negative factor, so louder
    // means more negative.
    EXPECT_DOUBLE_EQ(cart_expansion_sample(), -0.004420049150665695 * 255);
    u8 v = 0;
    ASSERT_TRUE(cart_read(0x5010, &v));
    EXPECT_EQ(v, 0x01);
    cart_write(0x5011, 0x40);
    EXPECT_DOUBLE_EQ(cart_expansion_sample(), -0.004420049150665695 * 0x40);
    cart_write(0x5010, 0x80);
    cart_write(0x5011, 0x00);  // zero raises the IRQ and keeps the level
    EXPECT_TRUE(cart_irq_line());
    EXPECT_DOUBLE_EQ(cart_expansion_sample(), -0.004420049150665695 * 0x40);
    ASSERT_TRUE(cart_read(0x5010, &v));
    // Bit 7 reports the pending IRQ beside the bit 0 already seen after reset, and the read drops
    // the line.
    EXPECT_EQ(v, 0x81);
    EXPECT_FALSE(cart_irq_line());

    // Read mode: reads of $8000-$BFFF set the level; writes are ignored.
    cart_write(0x5010, 0x01);
    cart_write(0x5011, 0x10);
    cart_read_notify(0x9000, 0x33);
    cart_read_notify(0xC000, 0x44);
    // Only 0x33 may remain: 0x10 would mean the write was accepted, 0x44 that a read outside the
    // range was.
    EXPECT_DOUBLE_EQ(cart_expansion_sample(), -0.004420049150665695 * 0x33);
}

TEST(Mmc5Sound, PulseStepsLengthAndStatus) {
    cart_rig::load(mmc5());
    cyc_cart.mmc5.pcm_level = 0;  // no write can set a zero level; keep the PCM out of the sum
    // Enables the first pulse before its length is written, because a disabled channel takes no
    // length, as the $5007 write below shows.
    cart_write(0x5015, 0x01);
    cart_write(0x5000, 0x9F);  // duty 2 ($1E), constant volume 15, length counts
    cart_write(0x5002, 0x01);  // period 1: a step every 4 cycles
    cart_write(0x5003, 0x18);  // length index 3: 2
    cart_write(0x5007, 0x08);  // channel 1 disabled: no length
    u8 v = 0;
    ASSERT_TRUE(cart_read(0x5015, &v));
    EXPECT_EQ(v, 0x01);

    // Duty $1E high on steps 1-4.
    std::vector<int> levels;
    for (int i = 0; i < 32; ++i) {
        cart_cycle_tick();
        // The output is negative, so a high step falls below the threshold while a low step stays
        // near zero.
        levels.push_back(cart_expansion_sample() < -0.1 ? 1 : 0);
    }
    std::vector<int> want;
    for (int i = 0; i < 32; ++i) {
        // The first tick already moves the sequencer to step 1, which then lasts four ticks. Ticks
        // 0 to 15 cover steps 1 to 4 and are high; ticks 16 to 31 cover steps 5, 6, 7 and 0 and
        // are low.
        const int step = (i / 4 + 1) & 7;
        want.push_back(step >= 1 && step <= 4 ? 1 : 0);
    }
    EXPECT_EQ(levels, want);

    // Two length clocks, 7,457 cycles apart, silence it.
    for (int i = 0; i < 2 * 7457; ++i) cart_cycle_tick();
    ASSERT_TRUE(cart_read(0x5015, &v));
    EXPECT_EQ(v, 0x00);
    // Negative and positive zero compare equal, so the sign of the silent sample does not matter.
    EXPECT_EQ(cart_expansion_sample(), -0.0);
}

}  // namespace
