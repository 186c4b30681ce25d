// The bank-select boards: for each board a register-write sequence from reset and
// the PRG pages, pattern pages and mirroring it must leave; TQROM's RAM pages and
// the boards that route nametables through their CHR registers; then the scanline
// counters driven by synthetic A12 sequences, RAMBO-1's reload and IRQ delays
// included.
#include <gtest/gtest.h>

#include <vector>

#include "cart/cart.h"
#include "core/hw.h"
#include "tests/cart/cart_rig.h"

using cart_rig::BankCase;
using cart_rig::horizontal;
using cart_rig::Image;
using cart_rig::img;
using cart_rig::Write;

namespace {

// Replays register writes four cycles apart on the one global cartridge, after which the suites
// compare slots, mirroring or nametable pages with the row. The filter and counter tests write
// registers directly instead, because they must place A12 edges on chosen cycles; a12_at makes
// those edges by setting the clock and reporting a PPU address. Script turns the ops of a counter
// row into such writes, edges and per-cycle ticks, and checks the counter after each one. Each
// test gives the rig its own image first, since registers and counters live in shared state.
void apply(const std::vector<Write>& writes) {
    for (const Write& w : writes) {
        cyc_hw.cycles += 4;
        cart_write(w.address, w.value);
    }
}

// R0-R5 through the bank-select port, values a..f.
std::vector<Write> chr_regs(u8 a, u8 b, u8 c, u8 d, u8 e, u8 f) {
    // Each register takes a select write to $8000 and then a data write to $8001. The select
    // values leave bits 6 and 7 clear, so a row that wants the inverted CHR layout appends a write
    // of 0x80 to $8000. No data write follows that one, so the registers keep their values.
    return {{0x8000, 0}, {0x8001, a}, {0x8000, 1}, {0x8001, b}, {0x8000, 2}, {0x8001, c},
            {0x8000, 3}, {0x8001, d}, {0x8000, 4}, {0x8001, e}, {0x8000, 5}, {0x8001, f}};
}

// Takes the left list by value and appends to that copy. The writes of b must come last, as the
// final select write decides the layout.
std::vector<Write> operator+(std::vector<Write> a, const std::vector<Write>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const u8 H = MIRROR_HORIZONTAL, V = MIRROR_VERTICAL, L = MIRROR_ONE_LOWER, U = MIRROR_ONE_UPPER;

// 256 KB PRG (pages 0-63) and 128 KB CHR (pages 0-127) unless the image says otherwise.
const Image kMmc3 = img(4, 16, 16);
// PRG is pages 0-31 in 4 KB units, so the fixed last 16 KB shows up as 28-31 in the rows. CHR is
// pages 0-63 in 1 KB units.
const Image kNamco = img(206, 8, 8);  // 128 KB PRG, 64 KB CHR
// Here just the last 8 KB, pages 30 and 31, stays fixed; the other three windows each have a
// register.
const Image kRambo = img(64, 8, 16);  // 128 KB PRG, 128 KB CHR

// clang-format off
const BankCase kBankCases[] = {
    // MMC3: R6 and the second-last bank swap places with bit 6; the 2 KB pair swaps with bit 7.
    {"mmc3_reset_forces_vertical", horizontal(kMmc3), {}, {0, 1, 2, 3, 60, 61, 62, 63}, {0, 1, 0, 1, 0, 0, 0, 0}, V},
    {"mmc3_prg_r6_r7", kMmc3, {{0x8000, 6}, {0x8001, 5}, {0x8000, 7}, {0x8001, 9}},
     {10, 11, 18, 19, 60, 61, 62, 63}, {0, 1, 0, 1, 0, 0, 0, 0}, V},
    {"mmc3_prg_swapped", kMmc3, {{0x8000, 6}, {0x8001, 5}, {0x8000, 0x47}, {0x8001, 9}},
     {60, 61, 18, 19, 10, 11, 62, 63}, {0, 1, 0, 1, 0, 0, 0, 0}, V},
    {"mmc3_chr", kMmc3, chr_regs(0x0B, 0x21, 4, 5, 6, 7), {0, 1, 2, 3, 60, 61, 62, 63},
     {10, 11, 32, 33, 4, 5, 6, 7}, V},
    {"mmc3_chr_inverted", kMmc3, chr_regs(0x0B, 0x21, 4, 5, 6, 7) + std::vector<Write>{{0x8000, 0x80}},
     {0, 1, 2, 3, 60, 61, 62, 63}, {4, 5, 6, 7, 10, 11, 32, 33}, V},
    {"mmc3_chr_wraps", img(4, 16, 2), chr_regs(0xFF, 0, 0x13, 0, 0, 0), {0, 1, 2, 3, 60, 61, 62, 63},
     {14, 15, 0, 1, 3, 0, 0, 0}, V},
    {"mmc3_prg_48k_counts_from_the_end", img(4, 3, 1), {{0x8000, 6}, {0x8001, 7}}, {10, 11, 2, 3, 8, 9, 10, 11},
     {0, 1, 0, 1, 0, 0, 0, 0}, V},
    {"mmc3_mirror_horizontal", kMmc3, {{0xA000, 3}}, {0, 1, 2, 3, 60, 61, 62, 63}, {0, 1, 0, 1, 0, 0, 0, 0}, H},
    {"mmc3_mirror_back_to_vertical", kMmc3, {{0xA000, 1}, {0xBFFE, 0}}, {0, 1, 2, 3, 60, 61, 62, 63},
     {0, 1, 0, 1, 0, 0, 0, 0}, V},
    {"mmc3_decodes_a0_and_a13_a15", kMmc3, {{0x9FFE, 6}, {0x9FFF, 5}}, {10, 11, 2, 3, 60, 61, 62, 63},
     {0, 1, 0, 1, 0, 0, 0, 0}, V},
    {"txsrom_mirror_register_ignored", img(118, 16, 16), {{0xA000, 1}}, {0, 1, 2, 3, 60, 61, 62, 63},
     {0, 1, 0, 1, 0, 0, 0, 0}, V},

    // Namco 108 types: three select bits only, 6-bit CHR and 4-bit PRG values, nothing above $9FFF.
    {"dxrom", kNamco,
     {{0x8000, 0xC6}, {0x8001, 0xFF}, {0x8000, 0x87}, {0x8001, 3}, {0x8000, 0}, {0x8001, 0xFF}, {0x8000, 2},
      {0x8001, 0x7F}, {0xA000, 0}, {0xC000, 5}},
     {30, 31, 6, 7, 28, 29, 30, 31}, {62, 63, 0, 1, 63, 0, 0, 0}, V},
    {"dxrom_submapper1_first_32k", img(206, 8, 8, 1), {{0x8000, 6}, {0x8001, 5}, {0x8000, 7}, {0x8001, 9}},
     {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 0, 1, 0, 0, 0, 0}, V},
    {"namco95_chr_like_dxrom", img(95, 8, 8), chr_regs(0x25, 0x3F, 0x21, 1, 2, 3), {0, 1, 2, 3, 28, 29, 30, 31},
     {36, 37, 62, 63, 33, 1, 2, 3}, V},
    {"namco88_chr_a16_follows_a12", img(88, 8, 16), chr_regs(0x7F, 0, 0x05, 0x3F, 0, 0) + std::vector<Write>{{0x8000, 0x82}},
     {0, 1, 2, 3, 28, 29, 30, 31}, {62, 63, 0, 1, 69, 127, 64, 64}, V},
    {"namco154_chr_and_one_screen_lower", img(154, 8, 16), chr_regs(0x7F, 0, 0x05, 0x3F, 0, 0),
     {0, 1, 2, 3, 28, 29, 30, 31}, {62, 63, 0, 1, 69, 127, 64, 64}, L},
    {"namco154_bit6_anywhere_upper", img(154, 8, 16), {{0xC000, 0x40}}, {0, 1, 2, 3, 28, 29, 30, 31},
     {0, 1, 0, 1, 64, 64, 64, 64}, U},
    {"namco154_reset_lower", horizontal(img(154, 8, 16)), {}, {0, 1, 2, 3, 28, 29, 30, 31},
     {0, 1, 0, 1, 64, 64, 64, 64}, L},
    {"namco109_reset", horizontal(img(76, 8, 8)), {}, {0, 1, 2, 3, 28, 29, 30, 31}, {0, 1, 0, 1, 0, 1, 0, 1}, H},
    {"namco109", horizontal(img(76, 8, 8)),
     {{0x8000, 6}, {0x8001, 0x13}, {0x8000, 7}, {0x8001, 5}, {0x8000, 2}, {0x8001, 0x3F}, {0x8000, 5},
      {0x8001, 4}, {0xA000, 0}, {0xC000, 0x10}},
     {6, 7, 10, 11, 28, 29, 30, 31}, {62, 63, 0, 1, 0, 1, 8, 9}, H},

    // RAMBO-1: R15 takes the window R6 leaves; bit 5 gives four 1 KB banks in the 2 KB half.
    {"rambo1_reset", kRambo, {}, {0, 1, 0, 1, 0, 1, 30, 31}, {0, 1, 0, 1, 0, 0, 0, 0}, V},
    {"rambo1_prg", kRambo, {{0x8000, 6}, {0x8001, 3}, {0x8000, 7}, {0x8001, 5}, {0x8000, 0x0F}, {0x8001, 9}},
     {6, 7, 10, 11, 18, 19, 30, 31}, {0, 1, 0, 1, 0, 0, 0, 0}, V},
    {"rambo1_prg_swapped", kRambo,
     {{0x8000, 6}, {0x8001, 3}, {0x8000, 7}, {0x8001, 5}, {0x8000, 0x0F}, {0x8001, 9}, {0x8000, 0x40}},
     {18, 19, 10, 11, 6, 7, 30, 31}, {0, 1, 0, 1, 0, 0, 0, 0}, V},
    {"rambo1_chr_1k_mode", kRambo,
     {{0x8000, 0}, {0x8001, 0x10}, {0x8000, 8}, {0x8001, 0x21}, {0x8000, 1}, {0x8001, 0x30}, {0x8000, 9},
      {0x8001, 0x41}, {0x8000, 0x22}, {0x8001, 5}},
     {0, 1, 0, 1, 0, 1, 30, 31}, {16, 33, 48, 65, 5, 0, 0, 0}, V},
    {"rambo1_chr_2k_inverted", kRambo,
     {{0x8000, 0}, {0x8001, 0x10}, {0x8000, 8}, {0x8001, 0x21}, {0x8000, 1}, {0x8001, 0x30}, {0x8000, 9},
      {0x8001, 0x41}, {0x8000, 0x22}, {0x8001, 5}, {0x8000, 0x80}},
     {0, 1, 0, 1, 0, 1, 30, 31}, {5, 0, 0, 0, 16, 17, 48, 49}, V},
    {"rambo1_mirror", kRambo, {{0xA000, 1}}, {0, 1, 0, 1, 0, 1, 30, 31}, {0, 1, 0, 1, 0, 0, 0, 0}, H},
    {"rambo1_a001_ignored", kRambo, {{0xA001, 0}}, {0, 1, 0, 1, 0, 1, 30, 31}, {0, 1, 0, 1, 0, 0, 0, 0}, V},
    {"tengen158_mirror_register_ignored", horizontal(img(158, 8, 16)), {{0xA000, 0}},
     {0, 1, 0, 1, 0, 1, 30, 31}, {0, 1, 0, 1, 0, 0, 0, 0}, H},
};
// clang-format on

class Mmc3Banks : public ::testing::TestWithParam<BankCase> {};

// PRG pages are 4 KB and CHR pages 1 KB. An 8 KB PRG bank of 5 therefore shows as 10, 11. A 2 KB
// CHR register drops bit 0, so 0x0B shows as 10, 11. On the Namco 88 type the 1 KB registers reach
// the upper 64 KB, so 5 shows as 64 + 5 = 69.
TEST_P(Mmc3Banks, WritesLeaveSlotsAndMirroring) {
    const BankCase& c = GetParam();
    // The writes are handed over as a callable, so the rig controls when they run against the
    // image.
    cart_rig::expect_banks(
        c.image, [&] { apply(c.writes); }, c.prg, c.chr, c.mirroring);
}

// The row name is the whole test name, so two rows of this table may not share one.
INSTANTIATE_TEST_SUITE_P(Boards, Mmc3Banks, ::testing::ValuesIn(kBankCases),
                         [](const ::testing::TestParamInfo<BankCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// TQROM: 64 KB of CHR ROM with 8 KB of RAM behind it; RAM pages read $C0 + page.

TEST(Mmc3Tqrom, Bit6PicksRamPagesAndMakesThemWritable) {
    cart_rig::load(img(119, 8, 8));
    const size_t rom = cart_rig::chr.size();
    // The RAM is placed directly behind the ROM in the same buffer. Growing the vector may move
    // its storage, which is why the cart's pointer is set again below.
    cart_rig::chr.resize(rom + 8192);
    // Every byte of a RAM page holds its marker, $C0 to $C7. ROM pages here number 0-63, so the
    // two cannot be confused.
    for (size_t i = 0; i < 8192; ++i) cart_rig::chr[rom + i] = static_cast<u8>(0xC0 + i / 1024);
    cyc_cart.chr = cart_rig::chr.data();
    cyc_cart.chr_ram_offset = static_cast<u32>(rom);
    cyc_cart.chr_ram_size = 8192;
    // The reset comes after the pointer, offset and size are in place, so the slots are built from
    // the enlarged memory.
    cart_reset();

    // $FD and $BF differ only in bit 6; bits 3-5 and 7 never reach the RAM page.
    apply(chr_regs(0x40, 0xFD, 0x3F, 0xBF, 0x47, 0x05));
    // R0 = 0x40 picks RAM page 0 and its neighbour. R1 = 0xFD has bit 6 set and low bits 5, and a
    // 2 KB register drops bit 0, giving RAM pages 4 and 5. R3 = 0xBF has bit 6 clear and keeps its
    // low six bits, ROM page 63.
    const std::array<int, 8> pages = {0xC0, 0xC1, 0xC4, 0xC5, 63, 63, 0xC7, 5};
    EXPECT_EQ(cart_rig::chr_pages(), pages);
    // Follows the page list: a slot is writable exactly where it shows a RAM page.
    const std::array<u8, 8> writable = {1, 1, 1, 1, 0, 0, 1, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(cyc_cart.chr_writable[i], writable[i]) << "slot " << i;
}

// ---------------------------------------------------------------------------
// Nametable pages chosen by CHR register bits.

struct NametableCase {
    const char* name;
    Image image;
    std::vector<Write> writes;
    // Offset of the page in nametable RAM, either 0 or 0x400.
    std::array<u16, 4> page;  // for $2000, $2400, $2800, $2C00
};

// A 2 KB register covers two neighbouring quadrants, so R0 decides $2000 and $2400, and R1 decides
// $2800 and $2C00. With the CHR halves swapped, R2 to R5 decide one quadrant each. The deciding
// bit is bit 7, or bit 5 on the Namco 95 type. Registers that should have no say often carry the
// opposite bit, so using the wrong one would show.
const NametableCase kNametableCases[] = {
    {"txsrom_2k_registers", img(118, 16, 16), chr_regs(0x80, 0x00, 0x80, 0x80, 0x80, 0x80), {0x400, 0x400, 0, 0}},
    {"txsrom_2k_registers_r1", img(118, 16, 16), chr_regs(0x7F, 0x81, 0, 0, 0, 0), {0, 0, 0x400, 0x400}},
    {"txsrom_inverted_uses_1k_registers",
     img(118, 16, 16),
     chr_regs(0x80, 0x80, 0x00, 0x80, 0x80, 0x00) + std::vector<Write>{{0x8000, 0x80}},
     {0, 0x400, 0x400, 0}},
    {"namco95_r0_bit5", img(95, 8, 8), chr_regs(0x20, 0x1F, 0x3F, 0x3F, 0x3F, 0x3F), {0x400, 0x400, 0, 0}},
    {"namco95_r1_bit5", img(95, 8, 8), chr_regs(0x1F, 0x20, 0, 0, 0, 0), {0, 0, 0x400, 0x400}},
    {"tengen158_chr_a17", img(158, 8, 16), chr_regs(0x80, 0x01, 0, 0, 0, 0), {0x400, 0x400, 0, 0}},
    {"tengen158_chr_a17_inverted",
     img(158, 8, 16),
     chr_regs(0x80, 0x80, 0x00, 0x80, 0x00, 0x80) + std::vector<Write>{{0x8000, 0x80}},
     {0, 0x400, 0, 0x400}},
};

void PrintTo(const NametableCase& c, std::ostream* os) { *os << c.name; }

class Mmc3Nametables : public ::testing::TestWithParam<NametableCase> {};

TEST_P(Mmc3Nametables, PagePerQuadrant) {
    const NametableCase& c = GetParam();
    cart_rig::load(c.image);
    apply(c.writes);
    // The first and last byte of each quadrant are both checked. The result is the page alone,
    // without the offset inside it, so the two must be equal.
    for (int q = 0; q < 4; ++q) {
        const u16 base = static_cast<u16>(0x2000 + q * 0x400);
        EXPECT_EQ(cart_nametable_map(base), c.page[q]) << std::hex << base;
        EXPECT_EQ(cart_nametable_map(static_cast<u16>(base + 0x3FF)), c.page[q]) << std::hex << base + 0x3FF;
    }
}

INSTANTIATE_TEST_SUITE_P(Boards, Mmc3Nametables, ::testing::ValuesIn(kNametableCases),
                         [](const ::testing::TestParamInfo<NametableCase>& info) {
                             // Builds the test name from the row, as the other suites do; names
                             // must be unique and free of spaces and punctuation other than
                             // underscores.
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// PRG RAM protect.

TEST(Mmc3Ram, ProtectRegisterGatesReadsAndWrites) {
    // A copy, so the RAM size does not leak into the shared image.
    Image im = kMmc3;
    im.prg_ram = 8192;
    cart_rig::load(im);
    // The RAM is open in both directions before anything is written to $A001.
    EXPECT_EQ(cyc_cart.wram_readable, 1);
    EXPECT_EQ(cyc_cart.wram_writable, 1);
    // Seeds a byte that the blocked writes below must leave in place.
    cart_write(0x6123, 0x5A);
    struct Step {
        u8 protect;
        u8 readable, writable;
    };
    // Bit 7 enables the RAM and bit 6 then blocks writes. The writable step has to be last: the
    // earlier steps expect the seeded 0x5A, which that step overwrites.
    for (Step s : {Step{0x00, 0, 0}, Step{0x40, 0, 0}, Step{0xC0, 1, 0}, Step{0x80, 1, 1}}) {
        cart_write(0xA001, s.protect);
        EXPECT_EQ(cyc_cart.wram_readable, s.readable) << int(s.protect);
        EXPECT_EQ(cyc_cart.wram_writable, s.writable) << int(s.protect);
        // The shift binds before the OR, so 0x80 writes 0xA8 and 0xC0 writes 0xAC. None of the
        // four values equals 0x5A, so a write that slips through is noticed.
        cart_write(0x6123, static_cast<u8>(0xA0 | s.protect >> 4));
        u8 v = 0xEE;
        // A read of disabled RAM reports false, which tells the caller that the cartridge did not
        // supply a byte.
        EXPECT_EQ(cart_read(0x6123, &v), s.readable != 0);
        EXPECT_EQ(cyc_cart.prg_ram[0x123], s.writable ? (0xA0 | s.protect >> 4) : 0x5A) << int(s.protect);
    }
}

// ---------------------------------------------------------------------------
// A12 filter: a rise counts only after more than two CPU cycles of A12 low.

void a12_at(u64 cycle, bool high) {
    // The clock must be set before the address is reported, since the filter measures the low time
    // from it.
    cyc_hw.cycles = cycle;
    cart_ppu_addr_notify(high ? 0x1000 : 0x0FF0);
}

struct FilterCase {
    int board;
    // Time from the fall to the second rise: 2 is still filtered out and 3 is the first length
    // that counts.
    u64 low_cycles;
    u8 counter;  // after the second rise; the first one reloaded 5
};

// These rows have no name, so all three values are printed. The counter is cast to int because a
// u8 would print as a character.
void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << "board " << c.board << ", " << c.low_cycles << " low cycles, counter " << int(c.counter);
}

const FilterCase kFilterCases[] = {
    {4, 1, 5},  {4, 2, 5},  {4, 3, 4},  {4, 80, 4},  {118, 2, 5}, {119, 3, 4},
    {64, 1, 5}, {64, 2, 5}, {64, 3, 4}, {158, 2, 5}, {158, 3, 4},
};

class A12Filter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(A12Filter, ShortLowIsNotAClock) {
    const FilterCase& c = GetParam();
    cart_rig::load(img(c.board, 8, 16));
    // An odd latch suits both families: RAMBO-1 sets bit 0 of the value on a forced reload, and 5
    // | 1 is still 5.
    cart_write(0xC000, 5);
    // The 0 matters on RAMBO-1, where the value written here chooses between A12 and CPU-cycle
    // counting.
    cart_write(0xC001, 0);
    a12_at(10, true);
    // The first rise must have loaded the latch, or the later comparison would say nothing about
    // the filter.
    ASSERT_EQ(cyc_cart.irq_counter, 5);
    a12_at(50, true);  // staying high is no rise
    a12_at(100, false);
    // If this moved the fall to 101, a rise at 103 would see just two low cycles and the rows with
    // 3 would fail.
    a12_at(101, false);  // staying low does not move the fall
    a12_at(100 + c.low_cycles, true);
    EXPECT_EQ(cyc_cart.irq_counter, c.counter);
}

INSTANTIATE_TEST_SUITE_P(Boards, A12Filter, ::testing::ValuesIn(kFilterCases),
                         [](const ::testing::TestParamInfo<FilterCase>& info) {
                             // The board and low time together name the test, for example
                             // board4_low3, so that pair must not repeat in the table.
                             return "board" + std::to_string(info.param.board) + "_low" +
                                    std::to_string(info.param.low_cycles);
                         });

// A12 counts as low from cycle 0 after a reset. A rise at cycle 2 is therefore filtered and leaves
// the counter at 0, while one at cycle 3 loads the latch.
TEST(A12Filter, FirstRiseAfterResetCountsFromCycleThree) {
    for (u64 cycle : {2u, 3u}) {
        // Loaded again for each cycle value, so the second pass also starts with A12 low and an
        // empty counter.
        cart_rig::load(kMmc3);
        cart_write(0xC000, 7);
        a12_at(cycle, true);
        EXPECT_EQ(cyc_cart.irq_counter, cycle > 2 ? 7 : 0) << cycle;
    }
}

// ---------------------------------------------------------------------------
// Counter scripts. Ops: 'L' latch ($C000), 'R' reload ($C001, value written),
// 'E' enable ($E001), 'D' disable and acknowledge ($E000), 'C' one filtered A12
// clock, 'T' value CPU cycles of the per-cycle tick. After each op the counter
// and the IRQ output are checked unless -1.

struct Op {
    char op;
    // The byte written for a register op or the number of ticks for 'T'; 'C' ignores it.
    u8 value;
    int counter;
    int irq;
};

struct CounterCase {
    const char* name;
    int board;
    // Ops run in order on one loaded board, so each expected value builds on the ones before it.
    std::vector<Op> ops;
};

// An MMC3 latch of 2 goes 2, 1, 0 and asserts on the third clock, because the first clock only
// loads. A RAMBO-1 latch of 4 is loaded as 5 after a reload write, so zero comes on the sixth
// clock and the IRQ two ticks later. A reload at zero without that write takes the latch
// unchanged, so 2 loads as 2 and not 3.
const CounterCase kCounterCases[] = {
    // clang-format off
    {"mmc3_counts_down_and_reloads",
     4,
     {{'L', 2, 0, 0}, {'E', 0, 0, 0}, {'C', 0, 2, 0}, {'C', 0, 1, 0}, {'C', 0, 0, 1}, {'D', 0, 0, 0},
      {'E', 0, 0, 0}, {'C', 0, 2, 0}}},
    // clang-format on
    {"mmc3_latch0_asserts_every_clock",
     4,
     {{'L', 0, 0, 0}, {'E', 0, 0, 0}, {'C', 0, 0, 1}, {'D', 0, 0, 0}, {'E', 0, 0, 0}, {'C', 0, 0, 1}}},
    {"mmc3_reload_mid_count", 4, {{'L', 5, 0, 0}, {'C', 0, 5, 0}, {'C', 0, 4, 0}, {'R', 0, 0, 0}, {'C', 0, 5, 0}}},
    {"mmc3_new_latch_taken_at_zero",
     4,
     {{'L', 1, 0, 0}, {'C', 0, 1, 0}, {'L', 9, 1, 0}, {'C', 0, 0, 0}, {'C', 0, 9, 0}}},
    {"mmc3_enable_alone_raises_nothing", 4, {{'C', 0, 0, 0}, {'E', 0, 0, 0}, {'L', 3, 0, 0}, {'E', 0, 0, 0}}},
    {"mmc3_disabled_zero_raises_nothing",
     4,
     {{'L', 1, 0, 0}, {'C', 0, 1, 0}, {'C', 0, 0, 0}, {'E', 0, 0, 0}, {'C', 0, 1, 0}, {'C', 0, 0, 1}}},
    {"tqrom_counts_like_mmc3", 119, {{'L', 1, 0, 0}, {'E', 0, 0, 0}, {'C', 0, 1, 0}, {'C', 0, 0, 1}}},

    // RAMBO-1: a reload forces bit 0 of a non-zero latch; the IRQ follows a clock
    // to zero after two cycles (A12) or one (CPU-cycle mode).
    // clang-format off
    {"rambo1_a12_latch4",
     64,
     {{'L', 4, 0, 0}, {'E', 0, 0, 0}, {'R', 0, 0, 0}, {'C', 0, 5, 0}, {'C', 0, 4, 0}, {'C', 0, 3, 0},
      {'C', 0, 2, 0}, {'C', 0, 1, 0}, {'C', 0, 0, 0}, {'T', 1, 0, 0}, {'T', 1, 0, 1}}},
    {"rambo1_cycles_latch4",
     64,
     {{'L', 4, 0, 0}, {'E', 0, 0, 0}, {'R', 1, 0, 0}, {'T', 3, 0, 0}, {'T', 1, 5, 0}, {'T', 4, 4, 0},
      {'T', 4, 3, 0}, {'T', 4, 2, 0}, {'T', 4, 1, 0}, {'T', 3, 1, 0}, {'T', 1, 0, 0}, {'T', 1, 0, 1}}},
    // clang-format on
    {"rambo1_zero_reloads_plain_latch",
     158,
     {{'L', 2, 0, 0}, {'R', 0, 0, 0}, {'C', 0, 3, 0}, {'C', 0, 2, 0}, {'C', 0, 1, 0}, {'C', 0, 0, 0}, {'C', 0, 2, 0}}},
    {"rambo1_latch0_reload", 64, {{'L', 0, 0, 0}, {'E', 0, 0, 0}, {'R', 0, 0, 0}, {'C', 0, 0, 0}, {'T', 2, 0, 1}}},
    {"rambo1_acknowledge_cancels_delay",
     64,
     {{'L', 0, 0, 0}, {'E', 0, 0, 0}, {'C', 0, 0, 0}, {'T', 1, 0, 0}, {'D', 0, 0, 0}, {'T', 4, 0, 0}}},
    {"rambo1_a12_ignored_in_cycle_mode", 64, {{'L', 3, 0, 0}, {'R', 1, 0, 0}, {'C', 0, 0, 0}, {'C', 0, 0, 0}}},
    {"rambo1_reload_restarts_prescaler",
     64,
     {{'L', 3, 0, 0}, {'R', 1, 0, 0}, {'T', 3, 0, 0}, {'R', 1, 0, 0}, {'T', 3, 0, 0}, {'T', 1, 3, 0}}},
};

void PrintTo(const CounterCase& c, std::ostream* os) { *os << c.name; }

class IrqCounter : public ::testing::TestWithParam<CounterCase> {};

TEST_P(IrqCounter, Script) {
    const CounterCase& c = GetParam();
    cart_rig::load(img(c.board, 8, 16));
    // Starts well past cycle 2, so the filter cannot swallow the first clock of a script.
    u64 t = 1000;
    for (size_t i = 0; i < c.ops.size(); ++i) {
        const Op& o = c.ops[i];
        cyc_hw.cycles = t;
        switch (o.op) {
        case 'L': cart_write(0xC000, o.value); break;
        case 'R': cart_write(0xC001, o.value); break;
        case 'E': cart_write(0xE001, o.value); break;
        case 'D': cart_write(0xE000, o.value); break;
        case 'C':
            // Ten low cycles are well above what the filter needs. A12 is left high, and the next
            // 'C' pulls it low again before its own rise.
            a12_at(t, false);
            a12_at(t + 10, true);
            t += 10;
            break;
        // 'T' is the one op in the tables that arrives here.
        default:
            for (int k = 0; k < o.value; ++k) {
                // The clock moves before the tick, so the board sees the new cycle number.
                cyc_hw.cycles = ++t;
                cart_cycle_tick();
            }
            break;
        }
        // Puts the next op on a later cycle. No tick is issued for this step, so the RAMBO-1
        // prescaler and IRQ delay move only through 'T'.
        ++t;
        if (o.counter >= 0) {
            EXPECT_EQ(cyc_cart.irq_counter, o.counter) << "after op " << i << " '" << o.op << "'";
        }
        if (o.irq >= 0) {
            EXPECT_EQ(cyc_cart.irq_out, o.irq) << "after op " << i << " '" << o.op << "'";
            // The line the CPU sees must agree with the board's own output flag.
            EXPECT_EQ(cart_irq_line(), o.irq != 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Boards, IrqCounter, ::testing::ValuesIn(kCounterCases),
                         [](const ::testing::TestParamInfo<CounterCase>& info) {
                             return std::string(info.param.name);
                         });

// Both hashes use the same argument and only the prescaler changes between them, so a difference
// proves that it is part of the hash. Left out, two states that will count differently could hash
// alike.
TEST(IrqCounter, Rambo1StateFoldsIntoTheHash) {
    cart_rig::load(kRambo);
    const u64 before = cart_state_hash(1);
    cyc_cart.rambo1.prescaler = 2;
    EXPECT_NE(cart_state_hash(1), before);
}

}  // namespace
