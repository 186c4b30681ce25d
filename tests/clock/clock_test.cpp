// The master clock against recording fakes of every device it steps: the order
// of half-dots, interrupt samples, sound, board and disk ticks within a cycle,
// DMA stall cycles, isolated-call mode and running ticks ahead.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/apu.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/dma.h"
#include "core/hw.h"
#include "core/ppu.h"
#include "core/trace.h"

// ---- recording fakes ------------------------------------------------------
static std::vector<std::string> events;
static int dma_stalls_wanted;
static bool fast_cycle_answer;
static bool dma_reads_register;

ApuState cyc_apu;
CartState cyc_cart;
CpuState cyc_cpu;
TraceState cyc_trace;
void cart_cycle_tick() { events.push_back("cart"); }
void cart_disk_tick() { events.push_back("disk"); }
void ppu_half_step_first() { events.push_back("1st"); }
void ppu_half_step_second() { events.push_back("2nd"); }
bool ppu_fast_cycle(u8) {
    if (fast_cycle_answer) events.push_back("fast");
    return fast_cycle_answer;
}
u8 ppu_nmi_output() { return 0; }
void ppu_catch_up(u32 n, u8) { events.push_back("ppu+" + std::to_string(n)); }
void apu_step() { events.push_back("apu"); }
u32 apu_defer_budget;
u32 apu_defer_pending;
void apu_tick_full() { events.push_back("apu"); }
void apu_catch_up(u32 n) { events.push_back("apu+" + std::to_string(n)); }
void cpu_update_irq_line() { events.push_back("irq"); }
void cpu_set_nmi_line(u8) { events.push_back("nmi"); }
bool dma_wants_bus() { return dma_stalls_wanted > 0 && cyc_hw.cpu_reading; }
void dma_cycle() {
    --dma_stalls_wanted;
    events.push_back("dma");
    if (dma_reads_register) hw_run_ticks(7);  // the halted read of $2002 runs ahead
}
void dma_cycle_end() {}
// The stall loop runs only while one of the DMA units has asked for the bus.
static void want_dma_stalls(int n) {
    dma_stalls_wanted = n;
    cyc_apu.oam_dma = n > 0;
}
void trace_cycle(u8, u8) {}
i32 cyc_span_pending;
i32 cyc_span_budget;
void cyc_span_flush() {}

namespace {

void reset(u8 align, bool pal) {
    std::memset(&cyc_hw, 0, sizeof cyc_hw);
    std::memset(&cyc_region, 0, sizeof cyc_region);
    std::memset(&cyc_timing, 0, sizeof cyc_timing);
    std::memset(&cyc_cart, 0, sizeof cyc_cart);
    cyc_hw.align = align;
    cyc_hw.tick = 1;
    cyc_region.pal = pal;
    cyc_isolated_mode = 0;
    cyc_stop = 0;
    want_dma_stalls(0);
    fast_cycle_answer = false;
    dma_reads_register = false;
    events.clear();
}

std::string joined() {
    std::string s;
    for (auto& e : events) s += (s.empty() ? "" : " ") + e;
    return s;
}

// One access: finishes the previous cycle, then the access's own tick 0.
void one_cycle(CycBusKind kind = CYC_BUS_READ) {
    bus_cycle_begin(0x0000, kind);
    bus_cycle_end(false);
}

}  // namespace

TEST(Clock, NtscTickOrderPerAlignment) {
    // Ticks 1..11 of the previous cycle, then tick 0 of the access (half-step, then
    // sound). Both interrupt inputs are sampled at tick 4, before its half-step.
    struct Case {
        u8 align;
        const char* expected;
    };
    const Case cases[] = {
        {0, "2nd nmi irq 1st 2nd 1st 2nd 1st apu"},
        {1, "2nd 1st nmi irq 2nd 1st 2nd 1st apu"},
        {2, "1st nmi irq 2nd 1st 2nd 1st 2nd apu"},
        {3, "1st 2nd nmi irq 1st 2nd 1st 2nd apu"},
    };
    for (const Case& c : cases) {
        reset(c.align, false);
        one_cycle();
        EXPECT_EQ(joined(), c.expected) << "align " << int(c.align);
        EXPECT_EQ(cyc_hw.tick, 1);
        EXPECT_EQ(cyc_hw.cycles, 1u);
    }
}

TEST(Clock, StraightSequencesMatchTickByTick) {
    // Starting from tick 2 forces the one-by-one path; compare with the fixed
    // sequence after its first tick has been run by hand.
    for (u8 align = 0; align < 4; ++align) {
        reset(align, false);
        one_cycle();
        events.clear();
        one_cycle();
        std::string fixed = joined();

        reset(align, false);
        one_cycle();
        events.clear();
        hw_run_ticks(1);  // runs tick 1 ahead
        one_cycle();
        EXPECT_EQ(joined(), fixed) << "align " << int(align);
    }
}

TEST(Clock, BoardAndDiskTicksFollowTheirFlags) {
    reset(0, false);
    cyc_cart.cycle_tick = 1;
    cyc_cart.disk_tick = 1;
    one_cycle();
    EXPECT_EQ(joined(), "2nd nmi irq 1st 2nd 1st 2nd disk cart 1st apu");

    reset(0, true);
    cyc_cart.cycle_tick = 1;
    cyc_cart.disk_tick = 1;
    one_cycle();
    EXPECT_EQ(events.front(), "2nd");
    EXPECT_EQ(events[events.size() - 3], "disk");
    EXPECT_EQ(events[events.size() - 2], "cart");
}

TEST(Clock, FastCycleLeavesOnlyTheDiskTick) {
    reset(0, false);
    cyc_cart.disk_tick = 1;
    fast_cycle_answer = true;
    one_cycle();
    EXPECT_EQ(joined(), "fast disk 1st apu");
}

TEST(Clock, PalFiveCyclesReturnPhaseAndRunSixteenDots) {
    reset(0, true);
    cyc_region.phase = 3;
    cyc_hw.tick = 0;  // at the start of a cycle: five whole cycles are 80 ticks
    bus_cycle_end(false);
    for (int k = 0; k < 4; ++k) one_cycle();
    bus_cycle_begin(0, CYC_BUS_IDLE);
    int halves = 0, apu = 0;
    for (auto& e : events) {
        halves += (e == "1st" || e == "2nd");
        apu += e == "apu";
    }
    EXPECT_EQ(cyc_region.phase, 3);
    EXPECT_EQ(halves, 32);  // 16 dots
    EXPECT_EQ(apu, 5);
}

TEST(Clock, PalSoundStepFallsBetweenHalvesAtTickZero) {
    reset(0, true);
    cyc_region.phase = 4;  // becomes 0 as the previous cycle finishes
    one_cycle();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2], "1st");
    EXPECT_EQ(events.back(), "apu");
}

TEST(Clock, DmaStallsOnlyReadCyclesOnNtsc) {
    reset(0, false);
    want_dma_stalls(3);
    one_cycle(CYC_BUS_WRITE);
    EXPECT_EQ(cyc_hw.cycles, 1u);
    EXPECT_EQ(dma_stalls_wanted, 3);

    bus_cycle_begin(0x1234, CYC_BUS_READ);
    EXPECT_EQ(cyc_dma_stall, 3u);
    EXPECT_EQ(cyc_hw.cycles, 4u);
    EXPECT_EQ(cyc_hw.tick, 0);
    bus_cycle_end(false);
    EXPECT_EQ(cyc_hw.cycles, 5u);
    EXPECT_EQ(cyc_hw.cpu_addr, 0x1234);
}

TEST(Clock, PalDmaOnlyOnOpcodeFetch) {
    reset(0, true);
    want_dma_stalls(2);
    one_cycle(CYC_BUS_READ);
    EXPECT_EQ(dma_stalls_wanted, 2);
    EXPECT_EQ(cyc_hw.cycles, 1u);
    one_cycle(CYC_BUS_OPCODE);
    EXPECT_EQ(dma_stalls_wanted, 0);
    EXPECT_EQ(cyc_hw.cycles, 4u);
    EXPECT_EQ(cyc_dma_stall, 2u);
}

TEST(Clock, IsolatedModeCountsOnlyItsBudget) {
    reset(0, false);
    cyc_isolated_mode = 1;
    cyc_isolated_budget = 3;
    cyc_isolated_cycles = 0;
    for (int k = 0; k < 3; ++k) one_cycle();
    EXPECT_EQ(cyc_stop, 0);
    one_cycle();
    EXPECT_EQ(cyc_stop, 1);
    EXPECT_EQ(cyc_isolated_cycles, 4u);
    EXPECT_EQ(cyc_hw.cycles, 0u);
    EXPECT_TRUE(events.empty());
    cyc_isolated_mode = 0;
}

TEST(Clock, RunTicksAhead) {
    struct Case {
        bool pal;
        int n;
        u8 tick_after;
    };
    const Case cases[] = {{false, 7, 7}, {false, 2, 2}, {true, 7, 9}, {true, 2, 2}};
    for (const Case& c : cases) {
        reset(0, c.pal);
        bus_cycle_begin(0x2002, CYC_BUS_READ);
        hw_run_ticks(c.n);
        EXPECT_EQ(cyc_hw.tick, c.tick_after) << "pal " << c.pal << " n " << c.n;
        bus_cycle_end(false);
        EXPECT_EQ(cyc_hw.tick, c.tick_after + 1);
        // The next cycle finishes the rest: every tick of the cycle ran exactly once.
        events.clear();
        bus_cycle_begin(0, CYC_BUS_READ);
        EXPECT_EQ(cyc_hw.tick, 0);
    }
}

TEST(Clock, AdvanceCyclesGivesDevicesWholeCycles) {
    reset(0, false);
    cyc_dma_stall = 5;
    cyc_advance_cycles(9);
    EXPECT_EQ(joined(), "ppu+9 apu+9 nmi irq");
    EXPECT_EQ(cyc_hw.cycles, 9u);
    EXPECT_EQ(cyc_dma_stall, 0u);
}

TEST(Clock, DmaRegisterReadRunningAheadKeepsTwelveTicksPerCycle) {
    reset(0, false);
    one_cycle();
    events.clear();
    want_dma_stalls(4);
    dma_reads_register = true;
    bus_cycle_begin(0x2002, CYC_BUS_READ);
    int halves = 0, apu = 0;
    for (auto& e : events) {
        halves += (e == "1st" || e == "2nd");
        apu += e == "apu";
    }
    // The rest of the previous cycle (5 half-steps after tick 0) and four whole stall cycles.
    EXPECT_EQ(halves, 5 + 4 * 6);
    EXPECT_EQ(apu, 4);
    EXPECT_EQ(cyc_dma_stall, 4u);
    EXPECT_EQ(cyc_hw.tick, 0);
}
