// Stolen bus cycles: the sprite DMA's halt, alignment and read/write pairs, the
// delta-modulation fetch that may cut into it, and the serial controller ports
// whose reads a DMA can repeat while the processor is halted on them.
#include "core/dma.h"

#include "core/apu.h"
#include "core/bus.h"
#include "core/hw.h"
#include "core/trace.h"

namespace {

// A halt or alignment cycle re-reads whatever the processor is halted on, with
// all the side effects that read has.
inline void halt_read() {
    if (cyc_trace.enabled) trace_dma(1);
    bus_read_decode(cyc_hw.cpu_addr);
}

}  // namespace

void apu_dmc_fetch() {
    ApuState& s = cyc_apu;
    s.dmc_buffer = bus_read_decode(s.dmc_addr);
    s.dmc_have_buffer = 1;
    s.dmc_addr = s.dmc_addr == 0xFFFF ? 0x8000 : static_cast<u16>(s.dmc_addr + 1);
    if (s.dmc_bytes) --s.dmc_bytes;
    if (s.dmc_bytes == 0) {
        if (s.dmc_loop) {
            s.dmc_addr = s.dmc_sample_addr;
            s.dmc_bytes = s.dmc_sample_len;
        } else {
            s.dmc_playing = 0;
            if (s.dmc_irq_enable) s.dmc_irq = 1;
        }
    }
    s.dmc_dma = 0;
    s.oam_dma_aligned = 0;  // an interrupted sprite DMA must realign
    s.dmc_dma_cooldown = 2;
}

bool dma_wants_bus() {
    if (!cyc_hw.cpu_reading) return false;
    const ApuState& s = cyc_apu;
    if (s.dmc_dma && (s.dmc_playing || s.implicit_abort)) return true;
    return s.oam_dma != 0;
}

void dma_cycle() {
    apu_sync();
    ApuState& s = cyc_apu;
    // The sound processor's parity stands still while extra scanlines run.
    bool get = cyc_timing.extra_active ? (cyc_hw.cycles & 1) == 0 : s.put == 0;
    if (cyc_trace.enabled) trace_dma(0);

    if (!s.oam_dma) {
        if (get) {
            if (s.dmc_dma_halt)
                halt_read();
            else
                apu_dmc_fetch();
            s.dmc_dma_halt = s.oam_dma_halt = 0;
        } else {
            halt_read();
        }
        return;
    }

    if (s.oam_dma_first) {
        s.oam_dma_first = 0;
        if (get) s.oam_dma_halt = 1;
    }
    if (!get) {
        if (s.oam_dma_halt || !s.oam_dma_aligned) {
            halt_read();
        } else {
            bus_write_decode(0x2004, s.oam_dma_value);
            s.oam_dma_index = static_cast<u8>(s.oam_dma_index + 1);
            if (s.oam_dma_index == 0) {
                s.oam_dma = 0;
                s.oam_dma_aligned = 0;
            }
        }
        return;
    }
    if (s.dmc_dma && !s.dmc_dma_halt) {
        apu_dmc_fetch();
    } else if (s.oam_dma_halt) {
        halt_read();
    } else {
        s.oam_dma_aligned = 1;
        s.oam_dma_value = bus_read_decode(static_cast<u16>((s.oam_dma_page << 8) | s.oam_dma_index));
    }
    s.dmc_dma_halt = s.oam_dma_halt = 0;
}

void dma_cycle_end() {
    ApuState& s = cyc_apu;
    // A request made while the channel is not playing holds the bus for one cycle only.
    if (s.dmc_dma && s.implicit_abort) s.implicit_abort = 0;
}

bool dma_read_pending() { return cyc_apu.oam_dma != 0; }

u8 input_read_port(int port) {
    apu_sync();
    ApuState& s = cyc_apu;
    int p = port & 1;
    s.strobed = 0;
    s.shift_delay[p] = 2;
    return static_cast<u8>(s.shift[p] >> 7);
}

void input_set_port(int port, u8 buttons) {
    apu_sync();
    cyc_apu.buttons[port & 1] = buttons;
}
