// Cycles of every opcode as measured on hw.cycles through the real clock and
// bus: the base count for all 256 opcodes, the extra cycle of indexed reads
// that cross a page, the three branch shapes and the JAM opcodes.
#include <gtest/gtest.h>

#include "tests/core/cpu_rig.h"

namespace {

// Base cycles, operands on one page, branches not taken; 0 = JAM (tested apart).
constexpr u8 kBase[256] = {
    7, 6, 0, 8, 3, 3, 5, 5, 3, 2, 2, 2, 4, 4, 6, 6,  // 00
    2, 5, 0, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // 10
    6, 6, 0, 8, 3, 3, 5, 5, 4, 2, 2, 2, 4, 4, 6, 6,  // 20
    2, 5, 0, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // 30
    6, 6, 0, 8, 3, 3, 5, 5, 3, 2, 2, 2, 3, 4, 6, 6,  // 40
    2, 5, 0, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // 50
    6, 6, 0, 8, 3, 3, 5, 5, 4, 2, 2, 2, 5, 4, 6, 6,  // 60
    2, 5, 0, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // 70
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4,  // 80
    2, 6, 0, 6, 4, 4, 4, 4, 2, 5, 2, 5, 5, 5, 5, 5,  // 90
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4,  // A0
    2, 5, 0, 5, 4, 4, 4, 4, 2, 4, 2, 4, 4, 4, 4, 4,  // B0
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6,  // C0
    2, 5, 0, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // D0
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6,  // E0
    2, 5, 0, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // F0
};

// Read instructions whose indexed modes take one more cycle on a page cross.
constexpr u8 kPageCrossPenalty[] = {
    0x11, 0x19, 0x1D, 0x31, 0x39, 0x3D, 0x51, 0x59, 0x5D, 0x71, 0x79, 0x7D, 0xB1, 0xB3, 0xB9, 0xBB,
    0xBC, 0xBD, 0xBE, 0xBF, 0xD1, 0xD9, 0xDD, 0xF1, 0xF9, 0xFD, 0x1C, 0x3C, 0x5C, 0x7C, 0xDC, 0xFC,
};

bool is_branch(u8 op) { return (op & 0x1F) == 0x10; }
bool is_jam(u8 op) { return kBase[op] == 0; }

// The opcode at $8000 with operand bytes for zp $10 / abs `abs`; the pointer
// at $10/$11 holds `abs` as well; X = Y = `index`; all flags clear.
u64 run_one(u8 op, u16 abs, u8 index) {
    cpu_rig::setup(0x8000);
    cpu_rig::place(0x8000, {op, static_cast<u8>(abs), static_cast<u8>(abs >> 8)});
    // (zp) modes read their operand as $xx = low byte of abs: put the pointer there too.
    cpu_rig::place(static_cast<u8>(abs), {static_cast<u8>(abs), static_cast<u8>(abs >> 8)});
    cpu_rig::place(static_cast<u8>(static_cast<u8>(abs) + index), {static_cast<u8>(abs), static_cast<u8>(abs >> 8)});
    cpu_rig::set_vector(0xFFFE, 0x9000);
    cyc_cpu.x = cyc_cpu.y = index;
    cpu_unpack_p(cyc_cpu, 0x00);
    return cpu_rig::step_cycles();
}

}  // namespace

TEST(CpuCycles, EveryOpcodeBaseCount) {
    for (int op = 0; op < 256; ++op) {
        if (is_jam(static_cast<u8>(op)) || is_branch(static_cast<u8>(op))) continue;
        // abs $0240 with index 0: no page is crossed anywhere.
        EXPECT_EQ(run_one(static_cast<u8>(op), 0x0240, 0), kBase[op]) << "opcode " << std::hex << op;
    }
}

TEST(CpuCycles, IndexedPageCross) {
    bool penalty[256] = {};
    for (u8 op : kPageCrossPenalty) penalty[op] = true;
    for (int op = 0; op < 256; ++op) {
        if (is_jam(static_cast<u8>(op)) || is_branch(static_cast<u8>(op))) continue;
        // abs $0241 + $FF crosses into $0340; the (zp),Y pointer too.
        u64 want = kBase[op] + (penalty[op] ? 1 : 0);
        EXPECT_EQ(run_one(static_cast<u8>(op), 0x0241, 0xFF), want) << "opcode " << std::hex << op;
    }
}

TEST(CpuCycles, Branches) {
    struct Flag {
        u8 op;
        u8 p_taken;
        u8 p_not_taken;
    };
    const Flag flags[] = {
        {0x10, 0x00, 0x80}, {0x30, 0x80, 0x00}, {0x50, 0x00, 0x40}, {0x70, 0x40, 0x00},
        {0x90, 0x00, 0x01}, {0xB0, 0x01, 0x00}, {0xD0, 0x00, 0x02}, {0xF0, 0x02, 0x00},
    };
    for (const Flag& f : flags) {
        struct Shape {
            u16 at;
            u8 offset;
            bool taken;
            u64 cycles;
            u16 next;
        };
        const Shape shapes[] = {
            {0x8040, 0x10, false, 2, 0x8042}, {0x8040, 0x10, true, 3, 0x8052}, {0x8050, 0xE0, true, 3, 0x8032},
            {0x80F0, 0x20, true, 4, 0x8112},  {0x8100, 0xF0, true, 4, 0x80F2},
        };
        for (const Shape& s : shapes) {
            cpu_rig::setup(s.at);
            cpu_rig::place(s.at, {f.op, s.offset});
            cpu_unpack_p(cyc_cpu, s.taken ? f.p_taken : f.p_not_taken);
            EXPECT_EQ(cpu_rig::step_cycles(), s.cycles) << "opcode " << std::hex << int(f.op) << " at " << s.at;
            EXPECT_EQ(cyc_cpu.pc, s.next) << "opcode " << std::hex << int(f.op) << " at " << s.at;
        }
    }
}

TEST(CpuCycles, JamThenIdleCycles) {
    const u8 jams[] = {0x02, 0x12, 0x22, 0x32, 0x42, 0x52, 0x62, 0x72, 0x92, 0xB2, 0xD2, 0xF2};
    for (u8 op : jams) {
        cpu_rig::setup(0x8000);
        cpu_rig::place(0x8000, {op});
        EXPECT_EQ(cpu_rig::step_cycles(), 5u) << "opcode " << std::hex << int(op);
        EXPECT_TRUE(cyc_cpu.jammed);
        EXPECT_EQ(cyc_cpu.pc, 0x8000);
        for (int k = 0; k < 3; ++k) {
            u64 before = cyc_hw.cycles;
            cpu_idle_cycle();
            EXPECT_EQ(cyc_hw.cycles - before, 1u);
            EXPECT_EQ(cyc_hw.cpu_addr, 0xFFFF);
        }
    }
}
