// A counting loop and its block function translated by hand to the generated-code
// contract, placed at any origin (ROM or a RAM copy) and counting at any data
// address, for tests that run it against the interpreter.
#pragma once
#include <cstring>
#include <vector>

#include "core/bus.h"
#include "core/native.h"
#include "core/native_gen.h"
#include "tests/support/testing.h"

namespace hand_block {

constexpr u8 lo(unsigned v) { return static_cast<u8>(v); }
constexpr u8 hi(unsigned v) { return static_cast<u8>(v >> 8); }

// Org+0: LDX #$00 / +2: INX / +3: STX Data / +6: LDA Data /
// +9: ADC #$01 / +B: STA Data+1,X / +E: JMP Org+2
template <u16 Org, u16 Data>
struct CountingLoop {
    static constexpr u8 bytes[17] = {0xA2,         0x00,         0xE8,     0x8E,        lo(Data),   hi(Data),
                                     0xAD,         lo(Data),     hi(Data), 0x69,        0x01,       0x9D,
                                     lo(Data + 1), hi(Data + 1), 0x4C,     lo(Org + 2), hi(Org + 2)};
    static constexpr u16 entries[7] = {Org, Org + 2, Org + 3, Org + 6, Org + 9, Org + 0xB, Org + 0xE};

    static void block() {
        CpuState& c = cyc_cpu;
        switch (c.pc) {
        case Org:
            if (cyc_stop) return;
            if (gen_insn_start(Org, 0xA2)) {
                cpu_interrupt(0);
                return;
            }
            c.x = gen_operand_fetch(Org + 1, 0x00, CPU_POLL | CPU_LAST);
            gen_nz(c.x);
            [[fallthrough]];
        case Org + 2:
        loop:
            if (cyc_stop) {
                c.pc = Org + 2;
                return;
            }
            if (gen_insn_start(Org + 2, 0xE8)) {
                c.pc = Org + 2;
                cpu_interrupt(0);
                return;
            }
            gen_operand_fetch(Org + 3, 0x8E, CPU_POLL | CPU_LAST);
            ++c.x;
            gen_nz(c.x);
            [[fallthrough]];
        case Org + 3:
            if (cyc_stop) {
                c.pc = Org + 3;
                return;
            }
            if (gen_insn_start(Org + 3, 0x8E)) {
                c.pc = Org + 3;
                cpu_interrupt(0);
                return;
            }
            gen_operand_fetch(Org + 4, lo(Data), 0);
            gen_operand_fetch(Org + 5, hi(Data), 0);
            gen_write_cycle(Data, c.x, CPU_POLL | CPU_LAST);
            [[fallthrough]];
        case Org + 6: {
            if (cyc_stop) {
                c.pc = Org + 6;
                return;
            }
            if (gen_insn_start(Org + 6, 0xAD)) {
                c.pc = Org + 6;
                cpu_interrupt(0);
                return;
            }
            gen_operand_fetch(Org + 7, lo(Data), 0);
            gen_operand_fetch(Org + 8, hi(Data), 0);
            u8 v = gen_read_cycle(Data, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) v = gen_ram_hook(Org + 6, Data, v);
            c.a = v;
            gen_nz(v);
        }
            [[fallthrough]];
        case Org + 9:
            if (cyc_stop) {
                c.pc = Org + 9;
                return;
            }
            if (gen_insn_start(Org + 9, 0x69)) {
                c.pc = Org + 9;
                cpu_interrupt(0);
                return;
            }
            gen_adc(gen_operand_fetch(Org + 0xA, 0x01, CPU_POLL | CPU_LAST));
            [[fallthrough]];
        case Org + 0xB: {
            if (cyc_stop) {
                c.pc = Org + 0xB;
                return;
            }
            if (gen_insn_start(Org + 0xB, 0x9D)) {
                c.pc = Org + 0xB;
                cpu_interrupt(0);
                return;
            }
            gen_operand_fetch(Org + 0xC, lo(Data + 1), 0);
            gen_operand_fetch(Org + 0xD, hi(Data + 1), 0);
            u16 ea = static_cast<u16>(Data + 1 + c.x);
            // The dummy read before the carry: the base's page, the sum's low byte.
            gen_read_cycle(static_cast<u16>(((Data + 1) & 0xFF00) | (ea & 0xFF)), 0);
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
            [[fallthrough]];
        case Org + 0xE:
            if (cyc_stop) {
                c.pc = Org + 0xE;
                return;
            }
            if (gen_insn_start(Org + 0xE, 0x4C)) {
                c.pc = Org + 0xE;
                cpu_interrupt(0);
                return;
            }
            gen_operand_fetch(Org + 0xF, lo(Org + 2), 0);
            gen_operand_fetch(Org + 0x10, hi(Org + 2), CPU_POLL | CPU_LAST);
            goto loop;
        default: return;
        }
    }
};

// A 32 KB NROM image with `code` at $8000 and `setup` at $8100, where reset goes.
template <size_t CodeSize, size_t SetupSize>
std::vector<u8> nrom_image(const u8 (&code)[CodeSize], const u8 (&setup)[SetupSize]) {
    kt::InesSpec s;
    s.prg_16k = 2;
    s.chr_8k = 1;
    std::vector<u8> img = kt::ines_header(s);
    std::vector<u8> prg(32768, 0xEA);
    std::memcpy(prg.data(), code, CodeSize);
    std::memcpy(prg.data() + 0x100, setup, SetupSize);
    prg[0x7FFC] = 0x00;  // reset vector $8100
    prg[0x7FFD] = 0x81;
    img.insert(img.end(), prg.begin(), prg.end());
    img.resize(img.size() + 8192, 0);
    return img;
}

// A RAM routine's image: the set-up turns the frame IRQ off, copies the routine
// from $8000 to $0300 and jumps there.
template <size_t N>
std::vector<u8> ram_routine_image(const u8 (&routine)[N]) {
    static_assert(N < 256);
    const u8 setup[] = {0xA9, 0x40, 0x8D,
                        0x17, 0x40,                      // LDA #$40 / STA $4017
                        0xA2, 0x00,                      // LDX #0
                        0xBD, 0x00, 0x80,                // LDA $8000,X
                        0x9D, 0x00, 0x03,                // STA $0300,X
                        0xE8, 0xE0, static_cast<u8>(N),  // INX / CPX #len
                        0xD0, 0xF5,                      // BNE $8107
                        0x4C, 0x00, 0x03};               // JMP $0300
    return nrom_image(routine, setup);
}

}  // namespace hand_block
