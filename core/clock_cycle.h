// The hot half of the master clock, inlined into the processor's own accesses:
// the start and end of a bus cycle as they run on NTSC with no DMA, trace or
// isolated call. clock.cpp keeps the other cases and the out-of-line
// bus_cycle_begin/bus_cycle_end, which are these same bodies.
#pragma once
#include "cart/cart.h"
#include "core/apu.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/dma.h"
#include "core/hw.h"
#include "core/ppu.h"
#include "core/trace.h"
#include "core/zapper.h"

// In clock.cpp: what is left of a cycle that did not stop at NTSC tick 1, the
// ticks 1..11 when the picture processor has no fast cycle, the DMA units' stall
// cycles, and one tick other than NTSC tick 0.
void clock_finish_cycle_slow();
void clock_ntsc_ticks_from_1();
void clock_dma_stalls();
void clock_run_tick(u8 t);

inline void clock_nmi_sample() { cpu_set_nmi_line(ppu_nmi_output()); }

// Neither DMA unit has asked for the bus: the stall loop need not ask further.
inline bool clock_dma_requested() { return (cyc_apu.dmc_dma | cyc_apu.oam_dma) != 0; }

inline void clock_disk_tick() {
    if (cyc_cart.disk_tick) cart_disk_tick();
}

// Tick 0 of an NTSC cycle, the one bus_cycle_end runs after every access.
[[gnu::always_inline]] inline void clock_tick0_ntsc() {
    cyc_hw.tick = 1;
    if (cyc_cart.cycle_tick) cart_cycle_tick();
    switch (cyc_hw.align & 3) {
    case 0: ppu_half_step_first(); break;
    case 2: ppu_half_step_second(); break;
    default: break;
    }
    if (!cyc_timing.extra_active) apu_tick();
}

// Runs whatever is left of the current cycle and leaves `tick` at 0.
[[gnu::always_inline]] inline void clock_finish_cycle() {
    if (!cyc_region.pal && cyc_hw.tick == 1) {
        if (ppu_fast_cycle(cyc_hw.align))
            clock_disk_tick();
        else
            clock_ntsc_ticks_from_1();
        cyc_hw.tick = 0;
        return;
    }
    clock_finish_cycle_slow();
}

[[gnu::always_inline]] inline void clock_cycle_begin(u16 address, CycBusKind kind) {
    if (cyc_span_pending)
        cyc_span_flush();
    else
        cyc_span_budget = 0;
    cyc_hw.cpu_addr = address;
    cyc_dma_stall = 0;
    cyc_hw.cpu_reading = kind & 1;  // reads and opcode fetches
    cyc_opcode_cycle = kind == CYC_BUS_OPCODE ? 1 : 0;

    if (cyc_isolated_mode) {
        if (++cyc_isolated_cycles > cyc_isolated_budget) cyc_stop = 1;
        return;
    }

    clock_finish_cycle();

    if (cyc_region.pal && kind != CYC_BUS_OPCODE) return;
    if (!clock_dma_requested()) return;
    clock_dma_stalls();
}

// Boards that watch the picture bus for no more than their IRQ counter: what
// they see of it cannot move the PRG banks (MMC1 can, when its two pattern
// banks pick different outer PRG banks).
[[gnu::always_inline]] inline bool clock_board_ahead_ok() {
    if (!cyc_cart.watches_ppu_bus) return true;
    const u16 b = cyc_cart.board;
    if (b == 4) return true;
    return b == 1 && !((cyc_cart.ctrl & 0x10) && ((cyc_cart.chr0 ^ cyc_cart.chr1) & 0x1C));
}

// A read that only memory answers (internal RAM, plain PRG ROM) cannot change
// what the picture processor does next, nor can the picture processor change
// what it reads on the boards above. At alignment 0 in mode 3, with nothing else
// due in the cycle (DMA, trace, board or disk ticks, spans, isolated calls), its
// ticks 1-11 and the next cycle's tick-0 half-step then run as one call, and
// clock_cycle_end_ahead runs the rest of tick 0. False: the caller takes
// clock_cycle_begin.
[[gnu::always_inline]] inline bool clock_cycle_ahead_ok() {
    return (cyc_span_pending | cyc_isolated_mode | cyc_region.pal | cyc_hw.align | cyc_trace.enabled |
            cyc_cart.cycle_tick | cyc_cart.disk_tick | cyc_zapper.port) == 0 &&
           cyc_hw.tick == 1 && !clock_dma_requested() && ppu_line_cycle_ahead_ok() && clock_board_ahead_ok();
}

[[gnu::always_inline]] inline void clock_cycle_begin_ahead(u16 address, CycBusKind kind) {
    cyc_span_budget = 0;
    cyc_hw.cpu_addr = address;
    cyc_dma_stall = 0;
    cyc_hw.cpu_reading = 1;
    cyc_opcode_cycle = kind == CYC_BUS_OPCODE ? 1 : 0;
    ppu_line_cycle_ahead();
    cyc_hw.tick = 0;
}

[[gnu::always_inline]] inline void clock_cycle_end_ahead() {
    ++cyc_hw.cycles;
    cyc_hw.tick = 1;
    if (!cyc_timing.extra_active) apu_tick();
}

[[gnu::always_inline]] inline void clock_cycle_end(bool last) {
    if (cyc_isolated_mode) return;
    if (cyc_apu.dmc_dma) dma_cycle_end();
    if (cyc_trace.enabled) trace_cycle(last ? 1 : 0, cyc_hw.data_bus);
    ++cyc_hw.cycles;
    u8 t = cyc_hw.tick;
    if (t == 0 && !cyc_region.pal)
        clock_tick0_ntsc();
    else if (t <= (cyc_region.pal ? 15 : 11))
        clock_run_tick(t);
}
