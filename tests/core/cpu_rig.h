// A bare machine for processor tests: 32 KB of test program memory mapped at
// $8000-$FFFF through the board-0 PRG slots (no cartridge loader involved), the
// processor's registers set directly, and small helpers to place code and run it.
#pragma once
#include <cstring>
#include <vector>

#include "cart/cart.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/hw.h"
#include "tests/support/testing.h"

namespace cpu_rig {

inline u8 prg[0x8000];

// Board 0 with `prg` mapped linearly, the clock at the start of a cycle, the
// processor at `pc` with S=$FD, I=1 and nothing pending.
inline void setup(u16 pc = 0x8000) {
    kt::machine_reset_bare();
    std::memset(&cyc_cart, 0, sizeof cyc_cart);
    std::memset(prg, 0xEA, sizeof prg);
    cyc_cart.board = 0;
    cyc_cart.prg_rom = prg;
    cyc_cart.prg_size = sizeof prg;
    cyc_cart.prg_banks_4k = 8;
    for (int i = 0; i < 8; ++i) cyc_cart.prg_off[i] = i * 0x1000;
    cyc_cpu.reset_pending = 0;
    cyc_cpu.power_flag = 0;
    cyc_cpu.pc = pc;
    cyc_cpu.s = 0xFD;
    cyc_cpu.i = 1;
}

// Writes bytes at a CPU address: internal RAM below $2000, the test PRG at $8000 and up.
inline void poke(u16 address, u8 value) {
    if (address < 0x2000)
        cyc_hw.ram[address & 0x7FF] = value;
    else if (address >= 0x8000)
        prg[address - 0x8000] = value;
}
inline void place(u16 address, std::initializer_list<u8> bytes) {
    for (u8 b : bytes) poke(address++, b);
}
inline u8 peek(u16 address) {
    if (address < 0x2000) return cyc_hw.ram[address & 0x7FF];
    if (address >= 0x8000) return prg[address - 0x8000];
    return 0;
}
inline void set_vector(u16 at, u16 target) {
    poke(at, static_cast<u8>(target));
    poke(static_cast<u16>(at + 1), static_cast<u8>(target >> 8));
}

// Cycles taken by one cpu_step.
inline u64 step_cycles() {
    u64 before = cyc_hw.cycles;
    cpu_step();
    return cyc_hw.cycles - before;
}

}  // namespace cpu_rig
