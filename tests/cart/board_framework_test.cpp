// The board framework: the board table, the reset sequence's flags and RAM
// clearing, the PRG RAM rule with its write watch, slot lookups, the state hash
// and the text dump.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/bus.h"
#include "core/hw.h"
#include "tests/cart/cart_rig.h"

using cart_rig::Image;

namespace {

// A typical test here builds an image, has cart_rig::load copy it into the global cyc_cart and
// reset the board, then pokes cyc_cart fields directly and checks what the cart_ and bus_
// functions make of them. Because that record is shared by the whole program, the load at the
// start of a test is what separates it from the one before; changing a field afterwards does not
// rerun the reset. reset_without_image covers the path with no ROM behind the slots, WramFixture
// swaps in a recording write-watch callback, and dump_lines turns the text dump into lines that
// can be checked by index.
Image image(int board, u32 prg_ram = 0) {
    Image im;
    im.board = board;
    im.prg_ram = prg_ram;
    return im;
}

// A record with no image at all, as at power-on before anything was loaded.
void reset_without_image(int board, u32 chr_banks_1k = 0) {
    kt::machine_reset_bare();
    // Zeroing the record leaves the ROM and pattern pointers null and the header empty, so the
    // reset has only the board number and the pattern bank count to go by. Both must be set before
    // cart_reset, which reads them.
    std::memset(&cyc_cart, 0, sizeof cyc_cart);
    cyc_cart.board = static_cast<u16>(board);
    cyc_cart.chr_banks_1k = chr_banks_1k;
    cart_reset();
}

TEST(BoardTable, EightyDistinctBoardsWithTheirNames) {
    std::set<i32> numbers;
    // A set drops duplicates, so its size matches the row count only if no board number appears
    // twice.
    for (const BoardInfo& row : board_table) numbers.insert(row.number);
    EXPECT_EQ(numbers.size(), static_cast<size_t>(BOARD_TABLE_ROWS));

    struct {
        i32 number;
        const char* name;
        u8 watches;
        u8 ram;
    } rows[] = {
        {20, "FDS RAM Adapter", 0, 1},
        {158, "Tengen 800037 (RAMBO-1, CHR A17 mirroring)", 1, 0},
        {552, "Taito X1-017 (NES 2.0)", 0, 0},
        {153, "Bandai BA-JUMP2", 1, 1},
        {154, "Namco 118 (CHR A16 = PPU A12, one-screen)", 0, 0},
        {0, "NROM", 0, 0},
        {1, "MMC1", 1, 1},
        {155, "MMC1A", 1, 1},
        {119, "TQROM", 1, 0},
        {66, "GxROM", 0, 0},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.number);
        const BoardInfo* row = board_find(r.number);
        // Stops the test before a null row is dereferenced; the rows after a failing one are then
        // not tried.
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->name, r.name);
        EXPECT_STREQ(board_name(r.number), r.name);
        EXPECT_EQ(row->watches_ppu_bus, r.watches);
        EXPECT_EQ(row->default_prg_ram, r.ram);
        EXPECT_TRUE(board_supported(r.number));
    }
}

TEST(BoardTable, UnknownNumbersAreUnsupported) {
    // Tries a negative number, small numbers with no row and one too large for the 16-bit board
    // field. The name lookup still returns printable text where board_find returns null.
    for (i32 n : {-1, 6, 8, 4095, 100000}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(board_supported(n));
        EXPECT_EQ(board_find(n), nullptr);
        EXPECT_STREQ(board_name(n), "unsupported");
    }
}

// ---------------------------------------------------------------------------
// Reset sequence.

struct FlagCase {
    int board;
    u8 submapper;
    // This and the next two are the values expected in the cyc_cart fields of the same name after
    // the reset.
    u8 watches;
    u8 cycle_tick;
    u8 disk_tick;
};

// The flags depend on the submapper as well as the board: board 23 has cycle_tick set with
// submapper 0 but not with 3, and board 25 has it with submapper 1 but not with 3.
TEST(CartReset, PerBoardFlags) {
    const FlagCase cases[] = {
        {0, 0, 0, 0, 0},   {1, 0, 1, 0, 0},  {4, 0, 1, 0, 0},  {64, 0, 1, 1, 0}, {5, 0, 0, 1, 0},
        {20, 0, 0, 0, 1},  {23, 0, 0, 1, 0}, {23, 3, 0, 0, 0}, {25, 3, 0, 0, 0}, {25, 1, 0, 1, 0},
        {157, 0, 1, 1, 0}, {22, 0, 0, 0, 0}, {85, 0, 0, 1, 0},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.board);
        Image im = image(c.board);
        im.submapper = c.submapper;
        cart_rig::load(im);
        EXPECT_EQ(cyc_cart.watches_ppu_bus, c.watches);
        EXPECT_EQ(cyc_cart.cycle_tick, c.cycle_tick);
        EXPECT_EQ(cyc_cart.disk_tick, c.disk_tick);
    }
}

TEST(CartReset, ClearsRegistersAndKeepsTheImage) {
    cart_rig::load(image(3));
    cyc_cart.latch = 9;
    cyc_cart.irq_out = 1;
    cyc_cart.cycle_stamp = 1234;
    cyc_cart.chr_ciram_mask = 0xFF;
    cart_write(0x8F00, 0x01);
    // Calls the reset alone, because cart_rig::load zeroes the whole record first and would hide a
    // field that cart_reset leaves dirty. The last check relies on this too: the ROM pointer must
    // survive.
    cart_reset();
    EXPECT_EQ(cyc_cart.latch, 0);
    EXPECT_EQ(cyc_cart.irq_out, 0);
    EXPECT_EQ(cyc_cart.cycle_stamp, 0u);
    EXPECT_EQ(cyc_cart.chr_ciram_mask, 0);
    EXPECT_FALSE(cart_irq_line());
    EXPECT_EQ(cart_rig::chr_pages(), cart_rig::run8(0));
    EXPECT_EQ(cyc_cart.prg_rom, cart_rig::prg.data());
}

TEST(CartReset, PatternWritabilityFollowsChrRam) {
    Image rom = image(0);
    cart_rig::load(rom);
    for (u8 w : cyc_cart.chr_writable) EXPECT_EQ(w, 0);
    Image ram = image(0);
    // Zero pattern ROM units make load supply pattern RAM and set chr_is_ram, which should turn on
    // all the writable flags together.
    ram.chr_8k = 0;
    cart_rig::load(ram);
    for (u8 w : cyc_cart.chr_writable) EXPECT_EQ(w, 1);
}

TEST(CartReset, MirroringFromHeaderForPlainBoards) {
    Image im = image(0);
    im.vertical = false;
    cart_rig::load(im);
    EXPECT_EQ(cyc_cart.mirroring, MIRROR_HORIZONTAL);
    im.vertical = true;
    cart_rig::load(im);
    EXPECT_EQ(cyc_cart.mirroring, MIRROR_VERTICAL);
}

TEST(CartReset, PrgRamPresenceFromImage) {
    cart_rig::load(image(0, 8192));
    EXPECT_EQ(cyc_cart.wram_present, 1);
    EXPECT_EQ(cyc_cart.wram_readable, 1);
    EXPECT_EQ(cyc_cart.wram_writable, 1);
    cart_rig::load(image(5, 0));  // the table's default does not override an image
    EXPECT_EQ(cyc_cart.wram_present, 0);
}

TEST(CartReset, PrgRamPresenceWithoutImageFromTable) {
    struct {
        int board;
        // Matters for board 34, where the pattern size decides: 8 pages of 1 KB give no PRG RAM,
        // 16 pages give it.
        u32 chr_banks_1k;
        u8 present;
    } cases[] = {
        {5, 0, 1}, {1, 8, 1}, {0, 8, 0}, {34, 8, 0}, {34, 16, 1}, {999, 0, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.board);
        reset_without_image(c.board, c.chr_banks_1k);
        EXPECT_EQ(cyc_cart.wram_present, c.present);
        EXPECT_EQ(cyc_cart.wram_readable, c.present);
        EXPECT_EQ(cyc_cart.wram_writable, c.present);
        EXPECT_EQ(cyc_cart.prg_ram_size, c.present ? 8192u : 0u);
    }
    // The loop ended on another board, so board 5 is set up again. Its RAM accepts a store only
    // with 2 in $5102 and 1 in $5103, on top of the general writable flag.
    reset_without_image(5);
    cart_write(0x5102, 2);  // the board's own write protect
    cart_write(0x5103, 1);
    cart_write(0x7001, 0x42);
    u8 v = 0;
    ASSERT_TRUE(cart_read(0x7001, &v));
    EXPECT_EQ(v, 0x42);
}

TEST(CartReset, WithoutImageNoSlotReachesAMissingBuffer) {
    for (int board : {0, 2, 180, 232}) {
        SCOPED_TRACE(board);
        reset_without_image(board);
        // prg_pages reports an unmapped slot from its flag without reading a byte, so this check
        // does not itself touch the null ROM pointer.
        for (int page : cart_rig::prg_pages()) EXPECT_EQ(page, cart_rig::UNMAPPED);
        for (u32 off : cyc_cart.chr_off) EXPECT_EQ(off, 0u);
        // Nothing is checked directly after this write: it passes by returning, since a board that
        // combines the value with the ROM byte under the address must not follow the null pointer
        // to get it.
        cart_write(0x8F00, 0xFF);
        EXPECT_EQ(cart_chr_read(0x1234), 0);
    }
}

TEST(CartReset, EepromBoardsHaveNoPrgRamPort) {
    for (int board : {16, 157, 159}) {
        SCOPED_TRACE(board);
        // The image asks for 8 KB, yet the board must report none. A refused read also has to
        // leave the caller's byte alone, which the 0x33 put in v shows.
        cart_rig::load(image(board, 8192));
        EXPECT_EQ(cyc_cart.wram_present, 0);
        u8 v = 0x33;
        EXPECT_FALSE(cart_read(0x6000, &v));
        EXPECT_EQ(v, 0x33);
    }
}

TEST(CartReset, BatteryRamSurvivesAndVolatileRamClears) {
    Image im = image(0);
    im.prg_nvram = 8192;
    im.battery = true;
    cart_rig::load(im);
    // Fills the whole array, not just the 8 KB the header declares, to show that with no volatile
    // part the reset keeps everything up to the last byte.
    std::memset(cyc_cart.prg_ram, 0xAB, sizeof cyc_cart.prg_ram);
    std::memset(cyc_cart.extra_ram, 0xCD, sizeof cyc_cart.extra_ram);
    cart_reset();
    EXPECT_EQ(cyc_cart.prg_ram[0], 0xAB);
    EXPECT_EQ(cyc_cart.prg_ram[sizeof cyc_cart.prg_ram - 1], 0xAB);
    EXPECT_EQ(cyc_cart.extra_ram[0], 0xCD);

    // Volatile bytes sit in front of the battery-backed ones.
    cyc_cart.header.prg_ram = 0x2000;
    cart_reset();
    EXPECT_EQ(cyc_cart.prg_ram[0x1FFF], 0);
    EXPECT_EQ(cyc_cart.prg_ram[0x2000], 0xAB);

    // With neither battery-backed bytes nor the battery flag, the clear covers the entire array
    // and not only the 0x2000 volatile bytes still declared in the header.
    cyc_cart.header.prg_nvram = 0;
    cyc_cart.header.battery = 0;
    cart_reset();
    EXPECT_EQ(cyc_cart.prg_ram[0x1FFFF], 0);
    EXPECT_EQ(cyc_cart.extra_ram[1023], 0);
}

TEST(CartReset, ExtraRamKeptWithBatteryFlagAlone) {
    cart_rig::load(image(0));
    std::memset(cyc_cart.extra_ram, 0x11, sizeof cyc_cart.extra_ram);
    // Set after the load, with prg_nvram still 0, so the flag by itself has to be enough to keep
    // extra_ram.
    cyc_cart.header.battery = 1;
    cart_reset();
    EXPECT_EQ(cyc_cart.extra_ram[512], 0x11);
}

// ---------------------------------------------------------------------------
// PRG RAM rule.

std::vector<std::pair<u32, u8>> g_watch_calls;
// Stands in for the default callback. The signature has no context argument, so the calls are
// collected in a global vector; the flags pointer must be the watch table itself, not a copy.
void record_watch(u32 index, u8 value, u8* flags) {
    EXPECT_EQ(flags, cyc_write_watch);
    g_watch_calls.push_back({index, value});
}

struct WramFixture : ::testing::Test {
    void SetUp() override {
        cart_rig::load(image(0, 8192));
        // The vector outlives each test, so calls recorded by an earlier one have to go before
        // counting starts.
        g_watch_calls.clear();
        cyc_write_watch_cb = record_watch;
    }
    // The callback is global as well; left in place, it would still receive writes made by later
    // tests outside this fixture.
    void TearDown() override { cyc_write_watch_cb = cyc_write_watch_default; }
};

TEST_F(WramFixture, ReadWriteAndMirrorBySize) {
    cyc_cart.prg_ram_size = 2048;  // a 2 KB chip repeats across $6000-$7FFF
    cart_write(0x6005, 0x99);
    u8 v = 0;
    // The offset from $6000 is taken modulo the size: $6805 gives 0x805 and $7805 gives 0x1805,
    // and both leave 5 modulo 0x800, the byte written through $6005.
    ASSERT_TRUE(cart_read(0x6805, &v));
    EXPECT_EQ(v, 0x99);
    ASSERT_TRUE(cart_read(0x7805, &v));
    EXPECT_EQ(v, 0x99);
}

TEST_F(WramFixture, BankOffsetAddsBeforeTheModulo) {
    cyc_cart.prg_ram_size = 32768;
    // $7FFF is 0x1FFF into the window, plus 0x6000 makes 0x7FFF, the last byte of 32 KB. With
    // offset 0x8000 below, $6001 gives 0x8001, which wraps to 1.
    cyc_cart.prg_ram_bank_offset = 0x6000;
    cart_write(0x7FFF, 0x12);
    EXPECT_EQ(cyc_cart.prg_ram[0x7FFF], 0x12);
    cyc_cart.prg_ram_bank_offset = 0x8000;  // wraps to the first bank
    cart_write(0x6001, 0x34);
    EXPECT_EQ(cyc_cart.prg_ram[0x0001], 0x34);
}

TEST_F(WramFixture, EnableBitsGateEachDirection) {
    cyc_cart.prg_ram[0x10] = 0x55;
    u8 v = 0xEE;
    // Blocks reads only: the output byte stays as it was, while the write that follows still
    // lands.
    cyc_cart.wram_readable = 0;
    EXPECT_FALSE(cart_read(0x6010, &v));
    EXPECT_EQ(v, 0xEE);
    cart_write(0x6010, 0x66);
    EXPECT_EQ(cyc_cart.prg_ram[0x10], 0x66);

    cyc_cart.wram_readable = 1;
    cyc_cart.wram_writable = 0;
    cart_write(0x6010, 0x77);
    ASSERT_TRUE(cart_read(0x6010, &v));
    EXPECT_EQ(v, 0x66);

    cyc_cart.wram_writable = 1;
    // Overrides the other two flags, which are both 1 here: neither the write nor the read gets
    // through.
    cyc_cart.wram_present = 0;
    cart_write(0x6010, 0x88);
    EXPECT_FALSE(cart_read(0x6010, &v));
    EXPECT_EQ(cyc_cart.prg_ram[0x10], 0x66);
}

TEST_F(WramFixture, OutsideSixToSevenThousandIsNotRam) {
    u8 v = 0x21;
    EXPECT_FALSE(cart_read(0x5000, &v));
    EXPECT_EQ(v, 0x21);
    cart_write(0x5000, 0x01);
    // $5000 masked to 13 bits is 0x1000, so this is the byte a missing range check would have
    // changed.
    EXPECT_EQ(cyc_cart.prg_ram[0x1000], 0);
}

TEST_F(WramFixture, WriteWatchSeesOnlyChangesOfWatchedBytes) {
    // Flags for PRG RAM start at index 2048, so $6123 is watched at 2048 + 0x123. The next line
    // stores into the array directly, which bypasses the watch and sets the old value for the
    // comparison.
    cyc_write_watch[2048 + 0x123] = 1;
    cyc_cart.prg_ram[0x123] = 7;
    cart_write(0x6123, 7);  // same value: no call
    EXPECT_TRUE(g_watch_calls.empty());
    cart_write(0x6124, 9);  // unwatched
    EXPECT_TRUE(g_watch_calls.empty());
    cart_write(0x6123, 8);
    ASSERT_EQ(g_watch_calls.size(), 1u);
    EXPECT_EQ(g_watch_calls[0].first, 2048u + 0x123);
    EXPECT_EQ(g_watch_calls[0].second, 8);
    EXPECT_EQ(cyc_cart.prg_ram[0x123], 8);
}

TEST_F(WramFixture, WatchFlagsCoverOnlyTheFirst32K) {
    cyc_cart.prg_ram_size = 65536;
    cyc_cart.prg_ram_bank_offset = 0x8000;
    cyc_write_watch[2048] = 1;  // would alias offset $8000 if the rule did not stop at 32 KB
    // Lands at RAM offset 0x8000, the first byte without a flag of its own, so the store happens
    // and the callback stays silent.
    cart_write(0x6000, 0x5A);
    EXPECT_TRUE(g_watch_calls.empty());
    EXPECT_EQ(cyc_cart.prg_ram[0x8000], 0x5A);
}

TEST_F(WramFixture, WatchCalledBeforeTheStore) {
    static u8 seen;
    // The lambda captures nothing and can reach seen only because it is static. Seeing 1 proves
    // that a callback can still read the old byte while it is handed the new one.
    cyc_write_watch_cb = [](u32, u8, u8*) { seen = cyc_cart.prg_ram[0]; };
    cyc_write_watch[2048] = 1;
    cyc_cart.prg_ram[0] = 1;
    cart_write(0x6000, 2);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(cyc_cart.prg_ram[0], 2);
}

TEST_F(WramFixture, BusReachesPrgRamThroughTheBoard) {
    bus_write(0x6456, 0xC3);
    EXPECT_EQ(bus_read(0x6456), 0xC3);
    EXPECT_EQ(cyc_hw.data_driven, 1);
    cyc_cart.wram_readable = 0;
    // Differs from the stored 0xC3, so the next read shows that an undriven bus returns its last
    // value and not the RAM byte.
    cyc_hw.data_bus = 0x64;
    EXPECT_EQ(bus_read(0x6456), 0x64);
    EXPECT_EQ(cyc_hw.data_driven, 0);
}

// ---------------------------------------------------------------------------
// Slots.

TEST(CartSlots, PeekFollowsEncoding) {
    cart_rig::load(image(0, 8192));
    cyc_cart.prg_ram[0x3456] = 0x9C;
    // Slot 1 covers $9000-$9FFF, so $9456 reads RAM at 0x3000 + 0x456. That lies past the 8 KB
    // declared for the image: a RAM slot's offset is used as it stands.
    cyc_cart.prg_off[1] = CART_SLOT_RAM | 0x3000;
    cyc_cart.prg_off[2] = CART_SLOT_UNMAPPED;
    cyc_hw.data_bus = 0x47;
    EXPECT_EQ(cart_prg_peek(0x9456), 0x9C);
    EXPECT_EQ(cart_prg_peek(0xA000), 0x47);
    EXPECT_EQ(cart_prg_peek(0xB000), 3);
    EXPECT_EQ(cart_bus_conflict(0xA000, 0xFF), 0x47);
    // A conflict ANDs the written value with whatever the slot shows, RAM included: 0x0F AND 0x9C
    // is 0x0C. The unmapped slot above contributes the data bus.
    EXPECT_EQ(cart_bus_conflict(0x9456, 0x0F), 0x0C);

    EXPECT_FALSE(cart_addr_is_rom(0x7FFF));
    EXPECT_TRUE(cart_addr_is_rom(0x8000));
    EXPECT_FALSE(cart_addr_is_rom(0x9FFF));
    EXPECT_FALSE(cart_addr_is_rom(0xA123));
    EXPECT_TRUE(cart_addr_is_rom(0xFFFF));
}

TEST(CartSlots, BankArithmeticMasksNonPowerOfTwoSizes) {
    Image im = image(2);
    im.prg_16k = 6;  // 96 KB, n = 24
    cart_rig::load(im);
    // Last 16 KB at $C000 from (n - 1) AND NOT 3 ... n - 1.
    EXPECT_EQ(cart_rig::prg_pages(), cart_rig::pages(0, 20));
    cart_write(0x8F00, 0x07);  // pages 28..31 AND 23
    // Bank 7 asks for page 28, and 11100 AND 10111 is 10100, page 20.
    EXPECT_EQ(cart_rig::prg_pages()[0], 28 & 23);
    // ANDing with n - 1 cannot give more than n - 1, even when n is no power of two. The unsigned
    // cast also makes an unmapped slot fail, since its flag is far above the PRG size.
    for (i32 slot : cyc_cart.prg_off) EXPECT_LT(static_cast<u32>(slot), cyc_cart.prg_size);
}

TEST(CartSlots, SmallChrRamWrapsOnPatternReads) {
    Image im = image(0);
    im.chr_8k = 0;
    im.chr_ram_bytes = 2048;
    cart_rig::load(im);
    // Overwrites a byte of page 1, which would otherwise read 1, so that the wrapped read can be
    // told from a plain page index.
    cyc_cart.chr[0x0405] = 0x3E;
    EXPECT_EQ(cart_chr_read(0x1C05), 0x3E);  // slot 7 = $1C00 wraps to $400
    EXPECT_EQ(cart_chr_read(0x0805), 0);     // slot 2 wraps to page 0
    // A slot offset beyond the RAM still lands inside it.
    cyc_cart.chr[0x0005] = 0x77;
    cyc_cart.chr_off[6] = 0x1800;
    EXPECT_EQ(cart_chr_read(0x1805), 0x77);
}

// ---------------------------------------------------------------------------
// Questions and defaults.

TEST(CartDefaults, SoundAndOuterBank) {
    for (int board : {19, 20, 24, 26, 85}) {
        // No image is loaded: the board number is the one field set for these questions.
        cyc_cart.board = static_cast<u16>(board);
        EXPECT_TRUE(cart_default_famicom()) << board;
    }
    for (int board : {0, 1, 5, 69}) {
        cyc_cart.board = static_cast<u16>(board);
        EXPECT_FALSE(cart_default_famicom()) << board;
        EXPECT_EQ(cart_expansion_sample(), 0.0);
        EXPECT_EQ(vrc7_state_size(), 0u);
    }
    cyc_cart.board = 85;
    EXPECT_EQ(vrc7_state_size(), 0u);  // no synthesiser exists

    cyc_cart.board = 153;
    cyc_cart.prg_banks_4k = 128;
    // With 128 pages (512 KB) the four registers must agree in bit 0. 1, 3, 1 and 5 are all odd
    // and so agree although their other bits differ; changing one to 2 breaks the agreement.
    cyc_cart.reg[0] = 1;
    cyc_cart.reg[1] = 3;
    cyc_cart.reg[2] = 1;
    cyc_cart.reg[3] = 5;
    EXPECT_TRUE(cart_prg_outer_bank_stable());
    cyc_cart.reg[2] = 2;
    EXPECT_FALSE(cart_prg_outer_bank_stable());
    // At 256 KB the same disagreeing registers count as stable.
    cyc_cart.prg_banks_4k = 64;
    EXPECT_TRUE(cart_prg_outer_bank_stable());
    cyc_cart.board = 0;
    cyc_cart.prg_banks_4k = 128;
    EXPECT_TRUE(cart_prg_outer_bank_stable());
}

// ---------------------------------------------------------------------------
// Hash and dump.

TEST(CartHash, FoldsRegistersNotScratchFields) {
    cart_rig::load(image(185));
    u64 base = cart_state_hash(1);
    cyc_cart.ppudata_count = 200;
    cyc_cart.a12_low_cycle = 99;
    EXPECT_EQ(cart_state_hash(1), base);
    // The argument feeds into the result, so equal cartridge state with another argument must not
    // give an equal hash.
    EXPECT_NE(cart_state_hash(2), base);

    cyc_cart.latch = 1;
    EXPECT_NE(cart_state_hash(1), base);
    // Put back to 0 so that the next difference comes from the slot alone.
    cyc_cart.latch = 0;
    cyc_cart.prg_off[7] = CART_SLOT_UNMAPPED;
    EXPECT_NE(cart_state_hash(1), base);
}

TEST(CartHash, VrcFieldsCountOnlyForTheirBoards) {
    cart_rig::load(image(0));
    u64 plain = cart_state_hash(0);
    cyc_cart.vrc_chr[3] = 5;
    cyc_cart.irq_prescaler = -3;
    EXPECT_EQ(cart_state_hash(0), plain);

    // Assigned without a reset, so the poked fields keep their values. A new base hash is needed
    // after each change of board, because the board decides which fields are folded in.
    cyc_cart.board = 21;
    u64 with = cart_state_hash(0);
    cyc_cart.irq_prescaler = -4;
    EXPECT_NE(cart_state_hash(0), with);
    cyc_cart.board = 9;
    u64 latch = cart_state_hash(0);
    cyc_cart.pattern_addr = 0x0FD8;
    EXPECT_NE(cart_state_hash(0), latch);
}

std::vector<std::string> dump_lines() {
    std::FILE* f = std::tmpfile();
    cart_dump_state(f);
    // A stream opened for update has to be repositioned between writing and reading.
    std::rewind(f);
    std::vector<std::string> lines;
    char buf[256];
    while (std::fgets(buf, sizeof buf, f)) {
        std::string s = buf;
        // fgets keeps the newline, and a last line may lack one. A line longer than 255 characters
        // would come back as two entries and shift the indexes used below.
        if (!s.empty() && s.back() == '\n') s.pop_back();
        lines.push_back(s);
    }
    std::fclose(f);
    return lines;
}

TEST(CartDump, CommonLinesInOrder) {
    cart_rig::load(image(2));
    cyc_cart.prg_off[6] = CART_SLOT_UNMAPPED;
    cyc_cart.reg[7] = 0xAB;
    cyc_cart.latch = 0x0C;
    std::vector<std::string> lines = dump_lines();
    ASSERT_EQ(lines.size(), 43u);
    EXPECT_EQ(lines[0], "cart.prg_off[0] 000000");
    EXPECT_EQ(lines[4], "cart.prg_off[4] 004000");
    // Six hex digits are a minimum width: the unmapped flag needs eight and is printed in full.
    EXPECT_EQ(lines[6], "cart.prg_off[6] 40000000");
    EXPECT_EQ(lines[15], "cart.chr_off[7] 001C00");
    EXPECT_EQ(lines[16], "cart.mirroring 01");
    EXPECT_EQ(lines[19], "cart.shift 00");
    EXPECT_EQ(lines[25], "cart.bank_select 00");
    // The eight prg_off lines come first, then eight for chr_off; the registers end here at index
    // 33.
    EXPECT_EQ(lines[33], "cart.reg[7] AB");
    EXPECT_EQ(lines[34], "cart.mirror_reg 00");
    EXPECT_EQ(lines[42], "cart.latch 0C");
}

TEST(CartDump, BoardSpecificLinesComeFirst) {
    cart_rig::load(image(0));
    cyc_cart.board = 21;
    cyc_cart.vrc_chr[2] = 0x1FF;
    cyc_cart.irq_prescaler = -2;
    std::vector<std::string> lines = dump_lines();
    ASSERT_EQ(lines.size(), 43u + 12u);
    EXPECT_EQ(lines[2], "cart.vrc_chr[2] 1FF");
    // Printed as signed decimal, unlike the hexadecimal fields around it.
    EXPECT_EQ(lines[10], "cart.irq_prescaler -2");
    EXPECT_EQ(lines[12], "cart.prg_off[0] 000000");

    // The twelve extra lines disappear although their fields still hold values, as the board
    // number alone picks the lines; board 10 adds two of its own.
    cyc_cart.board = 10;
    cyc_cart.pattern_pending = 1;
    cyc_cart.pattern_addr = 0x1FE8;
    lines = dump_lines();
    ASSERT_EQ(lines.size(), 45u);
    EXPECT_EQ(lines[0], "cart.pattern_pending 1");
    EXPECT_EQ(lines[1], "cart.pattern_addr 1FE8");

    cyc_cart.board = 80;  // folded into the hash, not dumped
    EXPECT_EQ(dump_lines().size(), 43u);
}

}  // namespace
