// Bus decode and the span path: open bus, the readable registers, the light gun
// bits, write watch, isolated-mode store counting and span accounting.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cart/cart.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/hw.h"
#include "core/zapper.h"
#include "tests/support/testing.h"

namespace {

// Gives each test a 32 KB PRG image filled with $A5, mapped straight through in eight 4 KB slots,
// so a read from $8000 up returns $A5 unless the test remaps the slot. The cart only points into
// `prg`, so that vector must outlive every access a test makes.
struct BusFixture : ::testing::Test {
    std::vector<u8> prg = std::vector<u8>(32768, 0xA5);

    void SetUp() override {
        std::memset(&cyc_cart, 0, sizeof cyc_cart);
        std::memset(&cyc_zapper, 0, sizeof cyc_zapper);
        cyc_cart.prg_rom = prg.data();
        cyc_cart.prg_size = 32768;
        cyc_cart.prg_banks_4k = 8;
        for (int i = 0; i < 8; ++i) cyc_cart.prg_off[i] = i * 4096;
        kt::machine_reset_bare();
        cyc_isolated_stores = 0;
        cyc_span_count = 0;
        cyc_span_cycles = 0;
    }

    // Runs one full read cycle; the value is taken between begin and end, the order in which a
    // clocked CPU read meets the bus.
    u8 read_cycle(u16 address) {
        bus_cycle_begin(address, CYC_BUS_READ);
        u8 v = bus_read(address);
        bus_cycle_end(false);
        return v;
    }
};

std::vector<std::pair<u32, u8>> watch_calls;
// Keeps index and value in call order; the list is global, so a test clears it before use.
void record_watch(u32 index, u8 value, u8*) { watch_calls.push_back({index, value}); }

}  // namespace

TEST_F(BusFixture, StatusReadLeavesTheOpenBusLatch) {
    cyc_hw.data_bus = 0x40;  // high byte of the operand of LDA $4015
    read_cycle(0x4015);
    EXPECT_EQ(cyc_hw.data_bus, 0x40);
}

// Slot 0 covers $8000-$8FFF, so $8123 falls in the hole and returns the latch, while $9000 is in
// slot 1 and still reads ROM.
TEST_F(BusFixture, UnmappedSlotReadsOpenBusUndriven) {
    cyc_cart.prg_off[0] = CART_SLOT_UNMAPPED;
    cyc_hw.data_bus = 0x5C;
    EXPECT_EQ(read_cycle(0x8123), 0x5C);
    EXPECT_EQ(cyc_hw.data_driven, 0);
    EXPECT_EQ(read_cycle(0x9000), 0xA5);
    EXPECT_EQ(cyc_hw.data_driven, 1);
}

TEST_F(BusFixture, RamSlotReadsPrgRamAboveEightThousand) {
    // $A456 lies in slot 2 at offset $456, and $3000 + $456 gives PRG RAM index $3456.
    cyc_cart.prg_off[2] = CART_SLOT_RAM | 0x3000;
    cyc_cart.prg_ram[0x3456] = 0x77;
    EXPECT_EQ(read_cycle(0xA456), 0x77);
}

TEST_F(BusFixture, OpenBusRegions) {
    for (u16 a : {0x4000, 0x4014, 0x4018, 0x401F, 0x5000}) {
        // Seeded again for each address, so no result depends on what the previous read left on
        // the bus.
        cyc_hw.data_bus = 0x3C;
        EXPECT_EQ(read_cycle(a), 0x3C) << std::hex << a;
    }
}

TEST_F(BusFixture, LightGunBitsOnItsPort) {
    cyc_zapper.port = 1;
    cyc_zapper.trigger = 1;
    cyc_zapper.dot_counter = 10;
    cyc_zapper.light_until = 10;  // no light seen
    cyc_hw.data_bus = 0xE5;
    // The top three bits come from the latch ($E5 gives $E0); bit 4 is the trigger and bit 3 is
    // set while no light is seen. The latch's low bits, $05, must not show through.
    EXPECT_EQ(read_cycle(0x4016), 0xE0 | 0x10 | 0x08);
    cyc_zapper.light_until = 20;  // light seen
    cyc_zapper.trigger = 0;
    cyc_hw.data_bus = 0x40;
    EXPECT_EQ(read_cycle(0x4016), 0x40);
    // The other port is a plain controller port.
    cyc_hw.data_bus = 0x40;
    EXPECT_EQ(read_cycle(0x4017) & 0x18, 0);
}

TEST_F(BusFixture, WriteWatchOnlyOnChange) {
    watch_calls.clear();
    cyc_write_watch_cb = record_watch;
    // The watch is indexed by the folded RAM offset: $0923 - $0800 = $0123, so a write through a
    // mirror meets the same entry.
    cyc_write_watch[0x123] = 1;
    cyc_hw.ram[0x123] = 9;
    bus_write(0x0923, 9);  // mirror of $0123, same value
    EXPECT_TRUE(watch_calls.empty());
    bus_write(0x0123, 10);
    ASSERT_EQ(watch_calls.size(), 1u);
    EXPECT_EQ(watch_calls[0].first, 0x123u);
    EXPECT_EQ(watch_calls[0].second, 10);
    EXPECT_EQ(cyc_hw.ram[0x123], 10);
    EXPECT_EQ(cyc_hw.data_bus, 10);
    EXPECT_EQ(cyc_hw.internal_bus, 10);
}

TEST_F(BusFixture, IsolatedModeCountsDeviceStores) {
    struct Case {
        u16 board;
        u16 address;
        u64 counted;
    };
    const Case cases[] = {{0, 0x6000, 0}, {0, 0x2000, 1},  {0, 0x0200, 0},
                          {0, 0x8000, 1}, {20, 0xC000, 0}, {20, 0xE000, 1}};
    for (const Case& c : cases) {
        cyc_cart.board = c.board;
        // Cleared for each case, so `counted` is the result of a single write.
        cyc_isolated_stores = 0;
        cyc_isolated_mode = 1;
        bus_write(c.address, 1);
        cyc_isolated_mode = 0;
        EXPECT_EQ(cyc_isolated_stores, c.counted) << c.board << " " << std::hex << c.address;
    }
    cyc_cart.board = 0;
}

TEST_F(BusFixture, SpanCountsRamAccessesAndFlushesOnRefill) {
    cyc_span_allowed = 1;
    cyc_span_ram = cyc_hw.ram;
    // Set by hand so that three reads use it up and the fourth access has to refill.
    cyc_span_budget = 3;
    cyc_hw.ram[5] = 0x42;
    u64 before = cyc_hw.cycles;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(cpu_read(0x0005, 0), 0x42);
    EXPECT_EQ(cyc_span_pending, 3);
    EXPECT_EQ(cyc_hw.cycles, before);
    cpu_write(0x0006, 0x99, 0);  // budget exhausted: refill applies the pending cycles
    EXPECT_EQ(cyc_span_count, 1u);
    // Only a lower bound: the three pending cycles must have arrived, whether or not the write's
    // own cycle is in the count yet.
    EXPECT_GE(cyc_hw.cycles, before + 3);
    EXPECT_EQ(cyc_hw.ram[6], 0x99);
    cyc_span_stop();
    EXPECT_EQ(cyc_span_allowed, 0);
}

TEST_F(BusFixture, SpanRefusedWhileAnInterruptIsPending) {
    for (int which = 0; which < 3; ++which) {
        // Each pass sets one flag and clears the other two, so the three sources are tried
        // separately.
        cyc_cpu.nmi_pending = which == 0;
        cyc_cpu.irq_pending = which == 1;
        cyc_cpu.reset_pending = which == 2;
        EXPECT_FALSE(cyc_span_refill()) << which;
    }
}

TEST_F(BusFixture, SpanBudgetZeroForUnsupportedSituations) {
    cyc_cart.board = 2;
    EXPECT_EQ(cyc_span_next_budget(), 0);
    // Each condition is undone before the next is set, so every zero is checked with one obstacle
    // present.
    cyc_cart.board = 0;
    cyc_hw.irq_line = 1;
    EXPECT_EQ(cyc_span_next_budget(), 0);
    cyc_hw.irq_line = 0;
    cyc_cpu.nmi_edge = 1;
    EXPECT_EQ(cyc_span_next_budget(), 0);
    cyc_cpu.nmi_edge = 0;
    cyc_region.pal = 1;
    EXPECT_EQ(cyc_span_next_budget(), 0);
    cyc_region.pal = 0;
}

TEST_F(BusFixture, SpanAllowedOnlyOnPlainBoardsAndNtsc) {
    struct Case {
        u16 board;
        u8 pal;
        u8 allowed;
    };
    const Case cases[] = {{0, 0, 1}, {1, 0, 1}, {4, 0, 1}, {66, 0, 1}, {2, 0, 0}, {0, 1, 0}};
    for (const Case& c : cases) {
        cyc_cart.board = c.board;
        cyc_region.pal = c.pal;
        cyc_span_update_allowed();
        EXPECT_EQ(cyc_span_allowed, c.allowed) << c.board << " pal " << int(c.pal);
        // The RAM pointer is expected even in the cases where spans are refused.
        EXPECT_EQ(cyc_span_ram, cyc_hw.ram);
    }
    // These are globals that outlive the fixture, so they are put back by hand.
    cyc_span_allowed = 0;
    cyc_region.pal = 0;
    cyc_cart.board = 0;
}
