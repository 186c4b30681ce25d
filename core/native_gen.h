// The helper kinds a generated translation unit may call. Each unit includes this
// header and so carries its own static copies, keeping every call inside the unit
// where it can be inlined. They do exactly what the interpreter's accesses do.
#pragma once
#include "core/bus.h"
#include "core/cpu.h"
#include "core/hw.h"
#include "core/trace.h"

namespace {

[[maybe_unused]] inline bool gen_span_take() {
    if (cyc_span_budget == 0 && !cyc_span_refill()) return false;
    --cyc_span_budget;
    ++cyc_span_pending;
    cyc_dma_stall = 0;
    return true;
}

[[maybe_unused]] inline void gen_poll(u8 flags) {
    if (cyc_cpu.nmi_edge) cyc_cpu.nmi_pending = 1;
    bool irq = cyc_hw.irq_line && !cyc_cpu.i;
    if (flags & CPU_POLL) cyc_cpu.irq_pending = irq ? 1 : 0;
    else if ((flags & CPU_POLL_SET) && !cyc_cpu.irq_pending) cyc_cpu.irq_pending = irq ? 1 : 0;
}

// Opcode fetch of a known opcode; true when an interrupt is pending instead.
[[maybe_unused]] inline bool gen_insn_start(u16 pc, u8 opcode) {
    if (cyc_span_allowed && gen_span_take()) {
        cyc_last_access = {pc, opcode, CYC_BUS_OPCODE, 1};
        return false;
    }
    bus_cycle_begin(pc, CYC_BUS_OPCODE);
    if (cyc_trace.enabled) {
        const CpuState& c = cyc_cpu;
        trace_insn(pc, c.a, c.x, c.y, c.s, static_cast<u8>(cpu_pack_p(c) & 0xCF));
    }
    bus_prg_fetch(pc, opcode);
    bus_cycle_end(false);
    return cyc_cpu.nmi_pending || cyc_cpu.irq_pending || cyc_cpu.reset_pending;
}

// Fetch of a known program byte (operands, and dummy reads of code bytes).
[[maybe_unused]] inline u8 gen_operand_fetch(u16 address, u8 known, u8 flags) {
    if (cyc_span_allowed && gen_span_take()) {
        cyc_last_access = {address, known, CYC_BUS_READ, 1};
        return known;
    }
    bus_cycle_begin(address, CYC_BUS_READ);
    if (flags & (CPU_POLL | CPU_POLL_SET)) gen_poll(flags);
    u8 v = bus_prg_fetch(address, known);
    bus_cycle_end(flags & CPU_LAST);
    return v;
}

[[maybe_unused]] inline u8 gen_read_cycle(u16 address, u8 flags) { return cpu_read(address, flags); }

[[maybe_unused]] inline void gen_write_cycle(u16 address, u8 value, u8 flags) { cpu_write(address, value, flags); }

[[maybe_unused]] inline void gen_nz(u8 v) {
    cyc_cpu.z = v == 0;
    cyc_cpu.n = v >> 7;
}

[[maybe_unused]] inline void gen_adc(u8 m) {
    CpuState& c = cyc_cpu;
    u32 sum = static_cast<u32>(c.a) + m + c.c;
    u8 r = static_cast<u8>(sum);
    c.v = ((c.a ^ r) & ~(c.a ^ m) & 0x80) ? 1 : 0;
    c.c = sum > 255;
    c.a = r;
    gen_nz(r);
}

[[maybe_unused]] inline void gen_sbc(u8 m) { gen_adc(static_cast<u8>(~m)); }

[[maybe_unused]] inline u8 gen_ram_hook(u16 pc, u16 address, u8 value) { return cpu_apply_ram_hook(pc, address, value); }

}  // namespace
