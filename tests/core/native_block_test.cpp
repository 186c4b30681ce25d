// A block function translated by hand to the generated-code contract, run against
// the interpreter on the same program: every frame's machine hashes must agree,
// with spans on (the native path) and off (the interpreter).
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "core/bus.h"
#include "core/loader.h"
#include "core/machine.h"
#include "core/native.h"
#include "core/native_gen.h"
#include "core/run_loop.h"
#include "tests/support/testing.h"

namespace {

// 8000: LDX #$00 / 8002: INX / 8003: STX $0300 / 8006: LDA $0300 /
// 8009: ADC #$01 / 800B: STA $0301,X / 800E: JMP $8002
const u8 kProgram[] = {0xA2, 0x00, 0xE8, 0x8E, 0x00, 0x03, 0xAD, 0x00, 0x03,
                       0x69, 0x01, 0x9D, 0x01, 0x03, 0x4C, 0x02, 0x80};

void block_8000() {
    CpuState& c = cyc_cpu;
    switch (c.pc) {
        case 0x8000:
            if (cyc_stop) return;
            if (gen_insn_start(0x8000, 0xA2)) {
                cpu_interrupt(0);
                return;
            }
            c.x = gen_operand_fetch(0x8001, 0x00, CPU_POLL | CPU_LAST);
            gen_nz(c.x);
            [[fallthrough]];
        case 0x8002:
        l8002:
            if (cyc_stop) {
                c.pc = 0x8002;
                return;
            }
            if (gen_insn_start(0x8002, 0xE8)) {
                c.pc = 0x8002;
                cpu_interrupt(0);
                return;
            }
            gen_operand_fetch(0x8003, 0x8E, CPU_POLL | CPU_LAST);
            ++c.x;
            gen_nz(c.x);
            [[fallthrough]];
        case 0x8003:
            if (cyc_stop) {
                c.pc = 0x8003;
                return;
            }
            if (gen_insn_start(0x8003, 0x8E)) {
                c.pc = 0x8003;
                cpu_interrupt(0);
                return;
            }
            gen_operand_fetch(0x8004, 0x00, 0);
            gen_operand_fetch(0x8005, 0x03, 0);
            gen_write_cycle(0x0300, c.x, CPU_POLL | CPU_LAST);
            [[fallthrough]];
        case 0x8006: {
            if (cyc_stop) {
                c.pc = 0x8006;
                return;
            }
            if (gen_insn_start(0x8006, 0xAD)) {
                c.pc = 0x8006;
                cpu_interrupt(0);
                return;
            }
            gen_operand_fetch(0x8007, 0x00, 0);
            gen_operand_fetch(0x8008, 0x03, 0);
            u8 v = gen_read_cycle(0x0300, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) v = gen_ram_hook(0x8006, 0x0300, v);
            c.a = v;
            gen_nz(v);
        }
            [[fallthrough]];
        case 0x8009:
            if (cyc_stop) {
                c.pc = 0x8009;
                return;
            }
            if (gen_insn_start(0x8009, 0x69)) {
                c.pc = 0x8009;
                cpu_interrupt(0);
                return;
            }
            gen_adc(gen_operand_fetch(0x800A, 0x01, CPU_POLL | CPU_LAST));
            [[fallthrough]];
        case 0x800B: {
            if (cyc_stop) {
                c.pc = 0x800B;
                return;
            }
            if (gen_insn_start(0x800B, 0x9D)) {
                c.pc = 0x800B;
                cpu_interrupt(0);
                return;
            }
            gen_operand_fetch(0x800C, 0x01, 0);
            gen_operand_fetch(0x800D, 0x03, 0);
            u16 ea = static_cast<u16>(0x0301 + c.x);
            gen_read_cycle(static_cast<u16>((0x0301 & 0xFF00) | (ea & 0xFF)), 0);  // dummy read, no carry
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
            [[fallthrough]];
        case 0x800E:
            if (cyc_stop) {
                c.pc = 0x800E;
                return;
            }
            if (gen_insn_start(0x800E, 0x4C)) {
                c.pc = 0x800E;
                cpu_interrupt(0);
                return;
            }
            gen_operand_fetch(0x800F, 0x02, 0);
            gen_operand_fetch(0x8010, 0x80, CPU_POLL | CPU_LAST);
            goto l8002;
        default:
            return;
    }
}

u8 bitmap[512];
NativeBlock blocks[4] = {block_8000, nullptr, nullptr, nullptr};
NativeRow rows[NATIVE_TABLE_ROWS];
u8 code_bitmap[NATIVE_CODE_BITMAP_BYTES];
NativePageCross cross[NATIVE_PAGE_CROSS_ROWS];
GeneratedProgramInfo info;
GeneratedProgram program = {&info, rows, code_bitmap, cross, "block-test", "Block test"};

std::vector<u8> image() {
    kt::InesSpec s;
    s.prg_16k = 2;
    s.chr_8k = 1;
    std::vector<u8> img = kt::ines_header(s);
    std::vector<u8> prg(32768, 0xEA);
    std::memcpy(prg.data(), kProgram, sizeof kProgram);
    // Set-up on the interpreter: inhibit the frame IRQ and switch rendering on (spans
    // are granted only then), then jump in.
    const u8 setup[] = {0xA9, 0x40, 0x8D, 0x17, 0x40, 0xA9, 0x1E, 0x8D, 0x01, 0x20, 0x4C, 0x00, 0x80};
    std::memcpy(prg.data() + 0x100, setup, sizeof setup);
    prg[0x7FFC] = 0x00;  // reset vector $8100
    prg[0x7FFD] = 0x81;
    img.insert(img.end(), prg.begin(), prg.end());
    img.resize(img.size() + 8192, 0);
    return img;
}

std::vector<std::pair<u64, u64>> run(bool native, int frames) {
    std::vector<u8> img = image();
    EXPECT_TRUE(cart_load_image(img.data(), img.size()));
    native_install(native ? &program : nullptr);
    cyc_power_on(0);
    cyc_exec_power_on();
    std::vector<std::pair<u64, u64>> lines;
    for (int f = 0; f < frames; ++f) {
        cyc_run_frame();
        lines.push_back({cyc_state_hash(), cyc_hw_hash()});
    }
    native_install(nullptr);
    return lines;
}

}  // namespace

TEST(NativeBlock, MatchesTheInterpreterFrameByFrame) {
    std::memset(rows, 0, sizeof rows);
    std::memset(bitmap, 0, sizeof bitmap);
    for (u16 a : {0x8000, 0x8002, 0x8003, 0x8006, 0x8009, 0x800B, 0x800E}) bitmap[(a & 0xFFF) >> 3] |= 1 << (a & 7);
    rows[0].entry_bitmap = bitmap;
    rows[0].blocks = blocks;

    cyc_exec_stats = {};
    auto interp = run(false, 30);
    u64 interp_native = cyc_exec_stats.native_cycles;
    cyc_exec_stats = {};
    auto native = run(true, 30);
    EXPECT_EQ(interp_native, 0u);
    EXPECT_GT(cyc_exec_stats.native_cycles, cyc_exec_stats.interp_rom_cycles);
    EXPECT_GT(cyc_span_count, 0u);  // RAM accesses and known fetches were batched
    EXPECT_EQ(interp, native);
}
