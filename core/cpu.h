// The console's processor: an NMOS 6502 without decimal arithmetic. Its register
// record, the interrupt machinery and the cycle-exact instruction interpreter.
#pragma once
#include <cstddef>

#include "core/types.h"

// Saved as it lies in memory (section "CPU ").
struct CpuState {
    u16 pc;
    u8 a, x, y, s;
    u8 c, z, i, d, v, n;  // flags, each 0 or 1
    u8 nmi_line;          // current level of the NMI input
    u8 nmi_edge;          // a rising NMI edge seen and not yet served
    u8 nmi_pending;       // NMI taken at the next instruction boundary
    u8 irq_pending;       // IRQ taken at the next instruction boundary
    u8 reset_pending;     // the next interrupt sequence is a reset
    u8 jammed;            // a JAM opcode stopped the processor
    u8 power_flag;        // next frame starts with cpu_reset
    u8 reserved;
};
static_assert(sizeof(CpuState) == 20);
static_assert(offsetof(CpuState, a) == 2);
static_assert(offsetof(CpuState, s) == 5);
static_assert(offsetof(CpuState, c) == 6);
static_assert(offsetof(CpuState, n) == 11);
static_assert(offsetof(CpuState, nmi_line) == 12);
static_assert(offsetof(CpuState, reset_pending) == 16);
static_assert(offsetof(CpuState, jammed) == 17);
static_assert(offsetof(CpuState, power_flag) == 18);

extern CpuState cyc_cpu;

// Hooks set through the runtime services; null when absent.
using CycRamReadHook = u8 (*)(u16 pc, u16 address, u8 value);
using CycRtsHook = void (*)();
extern CycRamReadHook cyc_ram_read_hook;
extern CycRtsHook cyc_rts_hook;

// P as pushed by IRQ/NMI (no $10); BRK and PHP add $10.
u8 cpu_pack_p(const CpuState& c);
void cpu_unpack_p(CpuState& c, u8 p);

void cpu_power_on();
void cpu_set_nmi_line(u8 level);
void cpu_reset();
void cpu_interrupt(u8 brk);
void cpu_jam();
void cpu_idle_cycle();
void cpu_step();
