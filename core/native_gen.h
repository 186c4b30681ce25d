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
    if (flags & CPU_POLL)
        cyc_cpu.irq_pending = irq ? 1 : 0;
    else if ((flags & CPU_POLL_SET) && !cyc_cpu.irq_pending)
        cyc_cpu.irq_pending = irq ? 1 : 0;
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

// The accesses below come in two halves. A budget left over means a span is
// open: spans are granted only while they are allowed, and the take that opened
// it (the out-of-line half) has already cleared the DMA stall count, so one test
// of the budget answers what the out-of-line half asks in several. Everything
// else (the span's first cycle, a refused span, the full path) stays out of line
// so that the inlined half is a few instructions at each call.

// The next `cycles` cycles all fall inside the open span and no frame stop waits.
[[maybe_unused, gnu::always_inline]] inline bool gen_span_fits(i32 cycles) {
    return cyc_span_budget >= cycles && !cyc_stop;
}

[[maybe_unused, gnu::noinline]] bool gen_begin_slow(u16 pc, u8 opcode) {
    if (cyc_stop) {
        cyc_cpu.pc = pc;
        return true;
    }
    if (gen_insn_start(pc, opcode)) {
        cyc_cpu.pc = pc;
        cpu_interrupt(0);
        return true;
    }
    return false;
}

// The start of every translated instruction: give control back at a frame stop,
// else fetch the opcode and take a pending interrupt from this address. True
// when the block must return. No interrupt can become pending inside a span.
[[maybe_unused, gnu::always_inline]] inline bool gen_begin(u16 pc, u8 opcode) {
    if (gen_span_fits(1)) {
        --cyc_span_budget;
        ++cyc_span_pending;
        cyc_last_access = {pc, opcode, CYC_BUS_OPCODE, 1};
        return false;
    }
    return gen_begin_slow(pc, opcode);
}

// An instruction of `cycles` cycles that only fetches known program bytes, when
// gen_span_fits says so, is one step of the span's count, as its accesses one by
// one would leave it. Its last access is at `address`.
[[maybe_unused, gnu::always_inline]] inline void gen_span_known(i32 cycles, u16 address, u8 known) {
    cyc_span_budget -= cycles;
    cyc_span_pending += cycles;
    cyc_last_access = {address, known, CYC_BUS_READ, 1};
}

[[maybe_unused, gnu::noinline]] u8 gen_operand_fetch_slow(u16 address, u8 known, u8 flags) {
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

// Fetch of a known program byte (operands, and dummy reads of code bytes).
[[maybe_unused, gnu::always_inline]] inline u8 gen_operand_fetch(u16 address, u8 known, u8 flags) {
    if (cyc_span_budget > 0) {
        --cyc_span_budget;
        ++cyc_span_pending;
        cyc_last_access = {address, known, CYC_BUS_READ, 1};
        return known;
    }
    return gen_operand_fetch_slow(address, known, flags);
}

[[maybe_unused, gnu::noinline]] u8 gen_ram_read_slow(u16 address, u8 flags) {
    if (cyc_span_allowed && gen_span_take()) {
        u8 v = cyc_span_ram[address & 0x7FF];
        cyc_last_access = {address, v, CYC_BUS_READ, 1};
        return v;
    }
    bus_cycle_begin(address, CYC_BUS_READ);
    if (flags & (CPU_POLL | CPU_POLL_SET)) gen_poll(flags);
    u8 v = bus_read(address);
    bus_cycle_end(flags & CPU_LAST);
    return v;
}

[[maybe_unused, gnu::noinline]] void gen_ram_write_slow(u16 address, u8 value, u8 flags) {
    if (cyc_span_allowed && !cyc_write_watch[address & 0x7FF] && gen_span_take()) {
        cyc_span_ram[address & 0x7FF] = value;
        cyc_last_access.address = address;
        cyc_last_access.value = value;
        cyc_last_access.kind = CYC_BUS_WRITE;
        return;
    }
    bus_cycle_begin(address, CYC_BUS_WRITE);
    if (flags & CPU_POLL) gen_poll(CPU_POLL);
    bus_write(address, value);
    bus_cycle_end(flags & CPU_LAST);
}

// Data accesses of internal RAM: the span path inline, the full path as the
// fallback. The generator uses these where it knows the address is below $2000.
[[maybe_unused, gnu::always_inline]] inline u8 gen_ram_read(u16 address, u8 flags) {
    if (cyc_span_budget > 0) {
        --cyc_span_budget;
        ++cyc_span_pending;
        u8 v = cyc_span_ram[address & 0x7FF];
        cyc_last_access = {address, v, CYC_BUS_READ, 1};
        return v;
    }
    return gen_ram_read_slow(address, flags);
}

[[maybe_unused, gnu::always_inline]] inline void gen_ram_write(u16 address, u8 value, u8 flags) {
    if (cyc_span_budget > 0 && !cyc_write_watch[address & 0x7FF]) {
        --cyc_span_budget;
        ++cyc_span_pending;
        cyc_span_ram[address & 0x7FF] = value;
        cyc_last_access.address = address;
        cyc_last_access.value = value;
        cyc_last_access.kind = CYC_BUS_WRITE;
        return;
    }
    gen_ram_write_slow(address, value, flags);
}

// Exactly cpu_read and cpu_write, kept inside the unit so that constant RAM
// addresses fold into the span path.
[[maybe_unused]] inline u8 gen_read_cycle(u16 address, u8 flags) {
    if (address <= 0x1FFF) return gen_ram_read(address, flags);
    bus_cycle_begin(address, CYC_BUS_READ);
    if (flags & (CPU_POLL | CPU_POLL_SET)) gen_poll(flags);
    u8 v = bus_read(address);
    bus_cycle_end(flags & CPU_LAST);
    return v;
}

[[maybe_unused]] inline void gen_write_cycle(u16 address, u8 value, u8 flags) {
    if (address <= 0x1FFF) {
        gen_ram_write(address, value, flags);
        return;
    }
    bus_cycle_begin(address, CYC_BUS_WRITE);
    if (flags & CPU_POLL) gen_poll(CPU_POLL);
    bus_write(address, value);
    bus_cycle_end(flags & CPU_LAST);
}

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

[[maybe_unused]] inline void gen_cmp(u8 reg, u8 m) {
    cyc_cpu.c = reg >= m;
    cyc_cpu.z = reg == m;
    cyc_cpu.n = static_cast<u8>(reg - m) >> 7;
}

[[maybe_unused]] inline void gen_bit(u8 m) {
    cyc_cpu.z = (cyc_cpu.a & m) == 0;
    cyc_cpu.n = m >> 7;
    cyc_cpu.v = (m >> 6) & 1;
}

[[maybe_unused]] inline u8 gen_asl(u8 m) {
    cyc_cpu.c = m >> 7;
    m = static_cast<u8>(m << 1);
    gen_nz(m);
    return m;
}

[[maybe_unused]] inline u8 gen_lsr(u8 m) {
    cyc_cpu.c = m & 1;
    m = m >> 1;
    gen_nz(m);
    return m;
}

[[maybe_unused]] inline u8 gen_rol(u8 m) {
    u8 r = static_cast<u8>(m << 1 | cyc_cpu.c);
    cyc_cpu.c = m >> 7;
    gen_nz(r);
    return r;
}

[[maybe_unused]] inline u8 gen_ror(u8 m) {
    u8 r = static_cast<u8>(m >> 1 | cyc_cpu.c << 7);
    cyc_cpu.c = m & 1;
    gen_nz(r);
    return r;
}

[[maybe_unused]] inline u8 gen_inc(u8 m) {
    m = static_cast<u8>(m + 1);
    gen_nz(m);
    return m;
}

[[maybe_unused]] inline u8 gen_dec(u8 m) {
    m = static_cast<u8>(m - 1);
    gen_nz(m);
    return m;
}

// P as PHP pushes it (B and the unused bit set) and as PLP and RTI pull it.
[[maybe_unused]] inline u8 gen_pack_p() {
    const CpuState& c = cyc_cpu;
    return static_cast<u8>(c.c | c.z << 1 | c.i << 2 | c.d << 3 | 0x30 | c.v << 6 | c.n << 7);
}

[[maybe_unused]] inline void gen_unpack_p(u8 p) {
    CpuState& c = cyc_cpu;
    c.c = p & 1;
    c.z = (p >> 1) & 1;
    c.i = (p >> 2) & 1;
    c.d = (p >> 3) & 1;
    c.v = (p >> 6) & 1;
    c.n = p >> 7;
}

[[maybe_unused]] inline u16 gen_stack(u8 s) { return static_cast<u16>(0x100 | s); }

[[maybe_unused]] inline u8 gen_ram_hook(u16 pc, u16 address, u8 value) {
    return cpu_apply_ram_hook(pc, address, value);
}

}  // namespace
