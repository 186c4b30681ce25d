// The clock and bus record, the region and extra-scanline records, and the two
// operations that bracket every processor bus cycle on the master-tick grid
// (12 ticks per processor cycle on NTSC, 16 on PAL).
#pragma once
#include <cstddef>

#include "core/types.h"

// Saved as it lies in memory (section "HW  "): the offsets are part of the file format.
struct HwState {
    u8 tick;   // master tick of the current cycle that runs next
    u8 align;  // CPU/PPU clock alignment 0..3 (NTSC)
    u8 reserved0[6];
    u64 cycles;       // processor cycles completed, DMA stalls included
    u16 cpu_addr;     // address of the current processor bus cycle
    u8 cpu_reading;   // current cycle is a read or opcode fetch
    u8 data_bus;      // external data bus latch (open-bus value)
    u8 internal_bus;  // processor's internal data latch
    u8 data_driven;   // last read was driven by a device
    u8 irq_line;      // level of the IRQ input
    u8 ram[2048];     // internal RAM, mirrored every 2 KB below $2000
    u8 reserved1;
};
static_assert(sizeof(HwState) == 2072);
static_assert(offsetof(HwState, tick) == 0);
static_assert(offsetof(HwState, align) == 1);
static_assert(offsetof(HwState, cycles) == 8);
static_assert(offsetof(HwState, cpu_addr) == 16);
static_assert(offsetof(HwState, cpu_reading) == 18);
static_assert(offsetof(HwState, data_bus) == 19);
static_assert(offsetof(HwState, internal_bus) == 20);
static_assert(offsetof(HwState, data_driven) == 21);
static_assert(offsetof(HwState, irq_line) == 22);
static_assert(offsetof(HwState, ram) == 23);
static_assert(offsetof(HwState, reserved1) == 2071);

// Section "REGN" (saved only for PAL).
struct RegionState {
    u8 pal;    // 0 NTSC, 1 PAL
    u8 phase;  // PPU phase within its 5-tick dot at tick 0 (PAL), 0..4
    u8 reserved[6];
};
static_assert(sizeof(RegionState) == 8);
static_assert(offsetof(RegionState, phase) == 1);

// Section "TIME".
struct TimingState {
    u16 extra_scanlines;  // 0..262
    u16 extra_line;       // extra line being run
    u8 extra_active;      // the PPU runs extra scanlines; the APU is not stepped
    u8 reserved[3];
};
static_assert(sizeof(TimingState) == 8);
static_assert(offsetof(TimingState, extra_line) == 2);
static_assert(offsetof(TimingState, extra_active) == 4);

enum CycBusKind : u8 {
    CYC_BUS_IDLE = 0,
    CYC_BUS_READ = 1,
    CYC_BUS_WRITE = 2,
    CYC_BUS_OPCODE = 3,
};

extern HwState cyc_hw;
extern RegionState cyc_region;
extern TimingState cyc_timing;

extern u32 cyc_dma_stall;     // DMA stall cycles before the current access
extern u8 cyc_opcode_cycle;   // the current cycle is an opcode fetch
extern u8 cyc_isolated_mode;  // cycles are counted, devices are not stepped
extern u64 cyc_isolated_budget;
extern u64 cyc_isolated_cycles;
extern u8 cyc_stop;  // read by the run loops and generated code

void bus_cycle_begin(u16 address, CycBusKind kind);
void bus_cycle_end(bool last);
void hw_run_ticks(int n);
// hw_run_ticks(7) from tick 0 of an NTSC cycle, calling `after_first` once the
// tick that holds the cycle's first first half is done.
void hw_run_ticks_0_to_6_ntsc(void (*after_first)());
bool cpu_irq_line();
void cyc_advance_cycles(u32 n);
