// The master clock: every processor cycle is 12 master ticks (NTSC) or 16 (PAL),
// and the picture processor, sound processor, interrupt samples, board and disk
// ticks run at fixed ticks of that grid. bus_cycle_begin/bus_cycle_end bracket
// every processor access that is not batched in a span.
#include "cart/cart.h"
#include "core/apu.h"
#include "core/bus.h"
#include "core/clock_cycle.h"
#include "core/cpu.h"
#include "core/dma.h"
#include "core/hw.h"
#include "core/ppu.h"
#include "core/trace.h"

HwState cyc_hw;
RegionState cyc_region;
TimingState cyc_timing;

u32 cyc_dma_stall;
u8 cyc_opcode_cycle;
u8 cyc_isolated_mode;
u64 cyc_isolated_budget;
u64 cyc_isolated_cycles;
u8 cyc_stop;

namespace {

static_assert((CYC_BUS_READ & 1) != 0 && (CYC_BUS_OPCODE & 1) != 0 && (CYC_BUS_WRITE & 1) == 0 &&
              (CYC_BUS_IDLE & 1) == 0);

inline void nmi_sample() { clock_nmi_sample(); }

inline void disk_tick() { clock_disk_tick(); }

// Tick t of an NTSC cycle; `tick` already points past it.
inline void run_tick_ntsc(u8 t) {
    cyc_hw.tick = static_cast<u8>(t + 1);
    if (t == 0 && cyc_cart.cycle_tick) cart_cycle_tick();
    if (t == 4) {
        nmi_sample();
        cpu_update_irq_line();
    }
    switch ((t + cyc_hw.align) & 3) {
    case 0: ppu_half_step_first(); break;
    case 2: ppu_half_step_second(); break;
    default: break;
    }
    if (t == 0) {
        if (!cyc_timing.extra_active) apu_tick();
    } else if (t == 11) {
        disk_tick();
    }
}

inline void run_tick_pal(u8 t) {
    cyc_hw.tick = static_cast<u8>(t + 1);
    if (t == 0 && cyc_cart.cycle_tick) cart_cycle_tick();
    if (t == 6)
        nmi_sample();
    else if (t == 9)
        cpu_update_irq_line();
    u32 h = (2u * (t + cyc_region.phase)) % 10u;
    if (h == 0) ppu_half_step_first();
    if (t == 0 && !cyc_timing.extra_active) apu_step();
    if (h == 4) ppu_half_step_second();
    if (t == 15) disk_tick();
}

inline void run_tick(u8 t) {
    if (cyc_region.pal)
        run_tick_pal(t);
    else
        run_tick_ntsc(t);
}

}  // namespace

// Ticks 1..11 of an NTSC cycle as straight-line sequences per alignment; they are
// exactly what running the ticks one by one gives.
void clock_ntsc_ticks_from_1() {
    // clang-format off
    switch (cyc_hw.align) {
        case 0:
            ppu_half_step_second(); nmi_sample(); cpu_update_irq_line(); ppu_half_step_first();
            ppu_half_step_second(); ppu_half_step_first(); ppu_half_step_second();
            break;
        case 1:
            ppu_half_step_second(); ppu_half_step_first(); nmi_sample(); cpu_update_irq_line();
            ppu_half_step_second(); ppu_half_step_first(); ppu_half_step_second(); ppu_half_step_first();
            break;
        case 2:
            ppu_half_step_first(); nmi_sample(); cpu_update_irq_line(); ppu_half_step_second();
            ppu_half_step_first(); ppu_half_step_second(); ppu_half_step_first();
            break;
        default:
            ppu_half_step_first(); ppu_half_step_second(); nmi_sample(); cpu_update_irq_line();
            ppu_half_step_first(); ppu_half_step_second(); ppu_half_step_first(); ppu_half_step_second();
            break;
    }
    // clang-format on
    disk_tick();
}

namespace {

// The half-step of tick t at the current alignment, `tick` already past it.
inline void ntsc_half_step(u8 t, u8 align) {
    cyc_hw.tick = static_cast<u8>(t + 1);
    switch ((t + align) & 3) {
    case 0: ppu_half_step_first(); break;
    case 2: ppu_half_step_second(); break;
    default: break;
    }
}

// Ticks 8..11 of an NTSC cycle, where a register read's cycle resumes: only
// half-steps and, at tick 11, the disk's.
inline void ntsc_ticks_from_8() {
    const u8 a = cyc_hw.align;
    for (u8 t = 8; t <= 11; ++t) ntsc_half_step(t, a);
    disk_tick();
}

}  // namespace

void hw_run_ticks_0_to_6_ntsc(void (*after_first)()) {
    if (cyc_isolated_mode) {
        after_first();
        return;
    }
    const u8 a = cyc_hw.align;
    // Tick 0: the board's cycle tick, the half-step and the sound unit.
    cyc_hw.tick = 1;
    if (cyc_cart.cycle_tick) cart_cycle_tick();
    ntsc_half_step(0, a);
    if (!cyc_timing.extra_active) apu_tick();
    const u8 first_tick = static_cast<u8>((4 - (a & 3)) & 3);  // the tick of the first first half
    if (first_tick == 0) after_first();
    for (u8 t = 1; t <= 6; ++t) {
        if (t == 4) {
            cyc_hw.tick = 5;
            nmi_sample();
            cpu_update_irq_line();
        }
        ntsc_half_step(t, a);
        if (t == first_tick) after_first();
    }
}

void clock_finish_cycle_slow() {
    if (!cyc_region.pal) {
        if (cyc_hw.tick == 8) {
            ntsc_ticks_from_8();
        } else {
            for (u8 t = cyc_hw.tick; t <= 11; ++t) run_tick_ntsc(t);
        }
    } else {
        for (u8 t = cyc_hw.tick; t <= 15; ++t) run_tick_pal(t);
        cyc_region.phase = static_cast<u8>((cyc_region.phase + 1) % 5);
    }
    cyc_hw.tick = 0;
}

void clock_dma_stalls() {
    while (dma_wants_bus()) {
        dma_cycle();
        dma_cycle_end();
        if (cyc_trace.enabled) trace_cycle(0, cyc_hw.data_bus);
        ++cyc_hw.cycles;
        // Normally tick 0; later when the DMA's own access was a register read
        // that ran part of this cycle ahead.
        run_tick(cyc_hw.tick);
        ++cyc_dma_stall;
        clock_finish_cycle();
    }
}

void clock_run_tick(u8 t) { run_tick(t); }

void bus_cycle_begin(u16 address, CycBusKind kind) { clock_cycle_begin(address, kind); }

void bus_cycle_end(bool last) { clock_cycle_end(last); }

void hw_run_ticks(int n) {
    if (cyc_isolated_mode) return;
    u8 last;
    if (cyc_region.pal) {
        if (n == 7) n = 9;
        last = 15;
    } else {
        last = 11;
    }
    for (int k = 0; k < n && cyc_hw.tick <= last; ++k) run_tick(cyc_hw.tick);
}

bool cpu_irq_line() { return cyc_hw.irq_line != 0; }

void cyc_advance_cycles(u32 n) {
    ppu_catch_up(n, cyc_hw.align);
    apu_catch_up(n);
    cpu_set_nmi_line(ppu_nmi_output());
    cpu_update_irq_line();
    cyc_hw.cycles += n;
    cyc_dma_stall = 0;
}
