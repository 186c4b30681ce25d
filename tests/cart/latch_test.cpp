// MMC2 and MMC4 with their tile-triggered CHR latches, the NSF cartridge's
// register page, and NTDEC 2722's fixed $6000 bank and cycle-counted IRQ.
#include <gtest/gtest.h>

#include <vector>

#include "cart/cart.h"
#include "core/hw.h"
#include "tests/cart/cart_rig.h"

using cart_rig::BankCase;
using cart_rig::Image;
using cart_rig::img;
using cart_rig::pages;
using cart_rig::Write;

namespace {

const u8 H = MIRROR_HORIZONTAL, V = MIRROR_VERTICAL;

// 128 KB PRG (pages 0-31) and 128 KB CHR (pages 0-127). CHR registers $B000-$E000
// hold 4 KB banks 1, 2, 3, 4; both latches start at 1, so $C000 and $E000 show.
const std::vector<Write> kChr = {{0xB000, 1}, {0xC000, 2}, {0xD000, 3}, {0xE000, 4}};

std::vector<Write> with(std::vector<Write> a, const std::vector<Write>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// clang-format off
const BankCase kBankCases[] = {
    {"mmc2_reset", img(9, 8, 16), {}, {0, 1, 26, 27, 28, 29, 30, 31}, pages(0, 0), V},
    {"mmc2_prg_8k", img(9, 8, 16), {{0xA000, 0x13}}, {6, 7, 26, 27, 28, 29, 30, 31}, pages(0, 0), V},
    {"mmc2_chr_latch1", img(9, 8, 16), kChr, {0, 1, 26, 27, 28, 29, 30, 31}, pages(8, 16), V},
    {"mmc2_chr_5_bits", img(9, 8, 16), {{0xC000, 0xFF}, {0xE000, 0x21}}, {0, 1, 26, 27, 28, 29, 30, 31},
     pages(124, 4), V},
    {"mmc2_mirroring", img(9, 8, 16), {{0xF000, 1}}, {0, 1, 26, 27, 28, 29, 30, 31}, pages(0, 0), H},
    {"mmc2_low_addresses_ignored", img(9, 8, 16), {{0x8000, 3}, {0x9FFF, 3}, {0x6000, 3}},
     {0, 1, 26, 27, 28, 29, 30, 31}, pages(0, 0), V},
    {"mmc4_reset", img(10, 8, 16), {}, {0, 1, 2, 3, 28, 29, 30, 31}, pages(0, 0), V},
    {"mmc4_prg_16k", img(10, 8, 16), with(kChr, {{0xA000, 0x13}}), {12, 13, 14, 15, 28, 29, 30, 31},
     pages(8, 16), V},
    {"mmc4_mirroring", img(10, 8, 16), {{0xFFFF, 0}, {0xF000, 1}, {0xF001, 2}}, {0, 1, 2, 3, 28, 29, 30, 31},
     pages(0, 0), V},

    // NSF: any address of the $5000 page, A AND 7 the window.
    {"nsf_reset", img(31, 8, 1), {}, {0, 0, 0, 0, 0, 0, 0, 31}, {0, 1, 2, 3, 4, 5, 6, 7}, V},
    {"nsf_windows", img(31, 8, 1), {{0x5000, 5}, {0x5FF9, 6}, {0x5A07, 0x27}, {0x8000, 1}},
     {5, 6, 0, 0, 0, 0, 0, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, V},
    {"nsf_window_aliases", img(31, 8, 1), {{0x5FF8, 9}, {0x5003, 3}, {0x5FFB, 4}}, {9, 0, 0, 4, 0, 0, 0, 31},
     {0, 1, 2, 3, 4, 5, 6, 7}, V},

    // NTDEC 2722: fixed banks 8-11 at $8000, 8 KB bank 7 at $E000; $E000 picks $C000.
    {"ntdec2722_reset", img(40, 4, 1), {}, {8, 9, 10, 11, 0, 1, 14, 15}, {0, 1, 2, 3, 4, 5, 6, 7}, V},
    {"ntdec2722_bank", img(40, 4, 1), {{0xE000, 0x0D}, {0xC000, 3}, {0x6000, 2}}, {8, 9, 10, 11, 10, 11, 14, 15},
     {0, 1, 2, 3, 4, 5, 6, 7}, V},
};
// clang-format on

class LatchBanks : public ::testing::TestWithParam<BankCase> {};

TEST_P(LatchBanks, WritesLeaveSlotsAndMirroring) { cart_rig::expect_banks(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Boards, LatchBanks, ::testing::ValuesIn(kBankCases),
                         [](const ::testing::TestParamInfo<BankCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Latches: one rendering fetch, then the read strobe falls.

struct LatchCase {
    const char* name;
    int board;
    u8 chr0_before, chr1_before;
    u16 fetch;
    u8 chr0_after, chr1_after;
};

const LatchCase kLatchCases[] = {
    {"mmc2_0fd8_exact", 9, 1, 1, 0x0FD8, 0, 1},
    {"mmc2_0fd9_is_not_0fd8", 9, 1, 1, 0x0FD9, 1, 1},
    {"mmc2_0fdf", 9, 1, 1, 0x0FDF, 1, 1},
    {"mmc2_0fe8", 9, 0, 1, 0x0FE8, 1, 1},
    {"mmc2_0fea", 9, 0, 1, 0x0FEA, 0, 1},
    {"mmc2_1fd8", 9, 1, 1, 0x1FD8, 1, 0},
    {"mmc2_1fdf_range", 9, 1, 1, 0x1FDF, 1, 0},
    {"mmc2_1fe8", 9, 1, 0, 0x1FE8, 1, 1},
    {"mmc2_1fef_range", 9, 1, 0, 0x1FEF, 1, 1},
    {"mmc2_1fd0_other_tile", 9, 1, 1, 0x1FD0, 1, 1},
    {"mmc2_0fd8_leaves_upper", 9, 1, 0, 0x0FD8, 0, 0},
    {"mmc4_0fda_range", 10, 1, 1, 0x0FDA, 0, 1},
    {"mmc4_0fef_range", 10, 0, 1, 0x0FEF, 1, 1},
    {"mmc4_1fdb", 10, 1, 1, 0x1FDB, 1, 0},
    {"mmc4_0ff8_other_tile", 10, 1, 1, 0x0FF8, 1, 1},
};

void PrintTo(const LatchCase& c, std::ostream* os) { *os << c.name; }

class ChrLatch : public ::testing::TestWithParam<LatchCase> {};

TEST_P(ChrLatch, FetchThenStrobeFall) {
    const LatchCase& c = GetParam();
    cart_rig::load(img(c.board, 8, 16));
    for (const Write& w : kChr) cart_write(w.address, w.value);
    cyc_cart.chr0 = c.chr0_before;
    cyc_cart.chr1 = c.chr1_before;
    cart_write(0xB000, 1);  // refresh the slots for the latches set above

    // The fetch that trips the latch still reads the old bank.
    const int old_page = c.fetch & 0x1000 ? (c.chr1_before ? 16 : 12) : (c.chr0_before ? 8 : 4);
    EXPECT_EQ(cart_chr_read(c.fetch), (old_page + ((c.fetch >> 10) & 3)));
    EXPECT_EQ(cyc_cart.pattern_pending, 1);
    cart_chr_latch_update(1);  // strobe still high: nothing yet
    EXPECT_EQ(cyc_cart.pattern_pending, 1);
    EXPECT_EQ(cyc_cart.chr0, c.chr0_before);
    EXPECT_EQ(cyc_cart.chr1, c.chr1_before);

    cart_chr_latch_update(0);
    EXPECT_EQ(cyc_cart.pattern_pending, 0);
    EXPECT_EQ(cyc_cart.chr0, c.chr0_after);
    EXPECT_EQ(cyc_cart.chr1, c.chr1_after);
    // The next fetch sees the bank the latches now select.
    const std::array<int, 8> now = pages(c.chr0_after ? 8 : 4, c.chr1_after ? 16 : 12);
    EXPECT_EQ(cart_rig::chr_pages(), now);
}

INSTANTIATE_TEST_SUITE_P(Boards, ChrLatch, ::testing::ValuesIn(kLatchCases),
                         [](const ::testing::TestParamInfo<LatchCase>& info) { return std::string(info.param.name); });

TEST(ChrLatchPending, SecondFetchWhilePendingIsNotRecorded) {
    cart_rig::load(img(9, 8, 16));
    cart_chr_read(0x0FD8);
    cart_chr_read(0x1FE8);
    EXPECT_EQ(cyc_cart.pattern_addr, 0x0FD8);
    cart_chr_latch_update(0);
    EXPECT_EQ(cyc_cart.chr0, 0);
    EXPECT_EQ(cyc_cart.chr1, 1);
}

// ---------------------------------------------------------------------------
// NTDEC 2722.

TEST(Ntdec2722, SixThousandReadsFixedBankSix) {
    cart_rig::load(img(40, 4, 1));  // 64 KB: 8 KB bank 6 is pages 12 and 13
    cart_write(0xE000, 2);
    u8 v = 0;
    ASSERT_TRUE(cart_read(0x6000, &v));
    EXPECT_EQ(v, 12);
    ASSERT_TRUE(cart_read(0x7FFF, &v));
    EXPECT_EQ(v, 13);
    cart_write(0x6000, 0x99);  // ROM: nothing stored
    ASSERT_TRUE(cart_read(0x6000, &v));
    EXPECT_EQ(v, 12);
    v = 0x55;
    EXPECT_FALSE(cart_read(0x5000, &v));
    EXPECT_EQ(v, 0x55);
}

struct IrqStep {
    char op;     // 'A' $A000 write, 'K' $8000 write, 'T' ticks
    int cycles;  // for 'T'
    u16 counter;
    u8 irq;
};

struct NtdecCase {
    const char* name;
    std::vector<IrqStep> steps;
};

// The enabling write lands on cycle 100 and the ticks run cycles 101, 102, ...,
// so the first tick is the one on the stamp (the write's cycle plus one).
const NtdecCase kNtdecCases[] = {
    {"skips_the_stamp_cycle", {{'A', 0, 0, 0}, {'T', 1, 0, 0}, {'T', 1, 1, 0}, {'T', 1, 2, 0}}},
    {"irq_on_the_4096th_counted_cycle",
     {{'A', 0, 0, 0}, {'T', 4096, 0x0FFF, 0}, {'T', 1, 0x1000, 1}, {'T', 50, 0x1000, 1}}},
    {"second_enable_keeps_counting", {{'A', 0, 0, 0}, {'T', 10, 9, 0}, {'A', 0, 9, 0}, {'T', 2, 11, 0}}},
    {"acknowledge_clears_count_and_irq",
     {{'A', 0, 0, 0}, {'T', 4097, 0x1000, 1}, {'K', 0, 0, 0}, {'T', 5, 0, 0}, {'A', 0, 0, 0}, {'T', 3, 2, 0}}},
};

void PrintTo(const NtdecCase& c, std::ostream* os) { *os << c.name; }

class Ntdec2722Irq : public ::testing::TestWithParam<NtdecCase> {};

TEST_P(Ntdec2722Irq, Script) {
    cart_rig::load(img(40, 4, 1));
    ASSERT_EQ(cyc_cart.cycle_tick, 1);
    u64 t = 100;
    for (size_t i = 0; i < GetParam().steps.size(); ++i) {
        const IrqStep& s = GetParam().steps[i];
        cyc_hw.cycles = t;
        if (s.op == 'A') cart_write(0xA000, 0);
        if (s.op == 'K') cart_write(0x8000, 0);
        for (int k = 0; s.op == 'T' && k < s.cycles; ++k) {
            cyc_hw.cycles = ++t;
            cart_cycle_tick();
        }
        EXPECT_EQ(cyc_cart.irq_counter16, s.counter) << "step " << i;
        EXPECT_EQ(cart_irq_line(), s.irq != 0) << "step " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Board40, Ntdec2722Irq, ::testing::ValuesIn(kNtdecCases),
                         [](const ::testing::TestParamInfo<NtdecCase>& info) { return std::string(info.param.name); });

}  // namespace
