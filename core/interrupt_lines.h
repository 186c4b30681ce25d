// The processor's interrupt inputs as the picture processor's per-cycle paths
// sample them, inline. cpu_set_nmi_line and cpu_update_irq_line are these same
// bodies kept out of line, as the clock calls them.
#pragma once
#include "cart/cart.h"
#include "core/apu.h"
#include "core/cpu.h"
#include "core/hw.h"

[[gnu::always_inline]] inline void interrupt_nmi_set(u8 level) {
    if (level && !cyc_cpu.nmi_line) cyc_cpu.nmi_edge = 1;
    cyc_cpu.nmi_line = level;
}

[[gnu::always_inline]] inline void interrupt_irq_update() {
    ApuState& s = cyc_apu;
    const bool line = s.frame_irq_out || s.dmc_irq || cart_irq_line();
    cyc_hw.irq_line = line ? 1 : 0;
    // A flag the frame counter raised reaches the line at the next evaluation.
    if (s.frame_irq && !s.irq_inhibit) s.frame_irq_out = 1;
}
