// The processor's edge cases on the real clock and bus: interrupt
// latency after CLI, SEI, PLP and RTI, BRK taken over by an NMI, the SHA store,
// JMP ($xxFF), the reset sequence, binary ADC with D set, and the RAM read and
// RTS hooks. (The branch poll cycles and DMA-stalled unstable stores, which need
// an event in the middle of an instruction, are in tests/cpu/ against a fake bus.)
#include <gtest/gtest.h>

#include "tests/core/cpu_rig.h"

namespace {

constexpr u16 kIrqHandler = 0x9000;
constexpr u16 kNmiHandler = 0xA000;
constexpr u16 kResetHandler = 0xB000;

void vectors() {
    cpu_rig::set_vector(0xFFFA, kNmiHandler);
    cpu_rig::set_vector(0xFFFC, kResetHandler);
    cpu_rig::set_vector(0xFFFE, kIrqHandler);
}

u16 pushed_return() {
    u8 s = cyc_cpu.s;
    return static_cast<u16>(cyc_hw.ram[0x100 + static_cast<u8>(s + 2)] | cyc_hw.ram[0x100 + static_cast<u8>(s + 3)]
                                                                             << 8);
}
u8 pushed_p() { return cyc_hw.ram[0x100 + static_cast<u8>(cyc_cpu.s + 1)]; }

}  // namespace

// The IRQ line is high from the start (the board's IRQ output); the table says
// how many instructions complete before the interrupt sequence runs.
TEST(CpuEdge, IrqLatencyAfterFlagChanges) {
    struct Case {
        const char* name;
        std::vector<u8> code;   // at $8000, NOPs follow
        u8 p;                   // initial status
        std::vector<u8> stack;  // at $01FB.. (s = $FA)
        int completed;          // instructions before the IRQ
        u16 pushed;
        u8 pushed_p;
    };
    const Case cases[] = {
        // CLI: the poll sees the old I=1; the following NOP runs, then the IRQ.
        {"CLI", {0x58}, 0x04, {}, 2, 0x8002, 0x20},
        // SEI: the poll sees the old I=0; the IRQ comes right after, pushing I=1.
        {"SEI", {0x78}, 0x00, {}, 1, 0x8001, 0x24},
        // PLP pulling I=0: like CLI.
        {"PLP", {0x28}, 0x04, {0x00}, 2, 0x8002, 0x20},
        // RTI restores P before its last cycle: the IRQ is taken at once.
        {"RTI", {0x40}, 0x04, {0x00, 0x00, 0x81}, 1, 0x8100, 0x20},
        // With I set the line is ignored.
        {"SEI held", {0x78}, 0x04, {}, -1, 0, 0},
    };
    for (const Case& k : cases) {
        cpu_rig::setup(0x8000);
        vectors();
        for (size_t i = 0; i < k.code.size(); ++i) cpu_rig::poke(static_cast<u16>(0x8000 + i), k.code[i]);
        cyc_cpu.s = 0xFA;
        for (size_t i = 0; i < k.stack.size(); ++i) cyc_hw.ram[0x1FB + i] = k.stack[i];
        cpu_unpack_p(cyc_cpu, k.p);
        cyc_cart.irq_out = 1;
        int completed = 0;
        bool taken = false;
        for (int n = 0; n < 6; ++n) {
            cpu_step();
            if (cyc_cpu.pc == kIrqHandler) {
                taken = true;
                break;
            }
            ++completed;
        }
        if (k.completed < 0) {
            EXPECT_FALSE(taken) << k.name;
            continue;
        }
        ASSERT_TRUE(taken) << k.name;
        EXPECT_EQ(completed, k.completed) << k.name;
        EXPECT_EQ(pushed_return(), k.pushed) << k.name;
        EXPECT_EQ(pushed_p(), k.pushed_p) << k.name;
        EXPECT_EQ(cyc_cpu.i, 1) << k.name;
        EXPECT_EQ(cyc_cpu.irq_pending, 0) << k.name;
    }
}

namespace {
u32 nmi_watch_index;
void raise_nmi_on_write(u32 index, u8, u8*) {
    if (index == nmi_watch_index) cpu_set_nmi_line(1);
}
}  // namespace

// An NMI edge that arrives while BRK pushes the return address (sampled before
// the P push polls) takes over the vector; the pushed P keeps the B bit.
TEST(CpuEdge, BrkHijackedByNmi) {
    struct Case {
        const char* name;
        u16 watch;  // stack byte whose push raises the NMI line
        u16 vector_pc;
        u8 edge_after;  // nmi_edge after the sequence
    };
    const Case cases[] = {
        {"edge in the low-byte push", 0x1FC, kNmiHandler, 0},
        {"edge in the high-byte push", 0x1FD, kNmiHandler, 0},
        // Raised in the P push itself: too late for its poll; the edge stays latched.
        {"edge in the P push", 0x1FB, kIrqHandler, 1},
    };
    for (const Case& k : cases) {
        cpu_rig::setup(0x8000);
        vectors();
        cpu_rig::place(0x8000, {0x00, 0xEA});
        cpu_unpack_p(cyc_cpu, 0x00);
        cyc_hw.ram[0x1FD] = 0x55;  // differ from the pushed bytes so the watch fires
        cyc_hw.ram[0x1FC] = 0x55;
        cyc_hw.ram[0x1FB] = 0x55;
        nmi_watch_index = k.watch;
        cyc_write_watch[k.watch] = 1;
        cyc_write_watch_cb = raise_nmi_on_write;
        u64 before = cyc_hw.cycles;
        cpu_step();
        EXPECT_EQ(cyc_hw.cycles - before, 7u) << k.name;
        EXPECT_EQ(cyc_cpu.pc, k.vector_pc) << k.name;
        EXPECT_EQ(pushed_p() & 0x10, 0x10) << k.name << ": BRK's B bit is kept";
        EXPECT_EQ(pushed_return(), 0x8002) << k.name;
        EXPECT_EQ(cyc_cpu.nmi_edge, k.edge_after) << k.name;
        EXPECT_EQ(cyc_cpu.nmi_pending, 0) << k.name;
        cyc_write_watch[k.watch] = 0;
        cyc_write_watch_cb = cyc_write_watch_default;
    }
}

TEST(CpuEdge, ShaAbsYPageCross) {
    cpu_rig::setup(0x8000);
    cpu_rig::place(0x8000, {0x9F, 0xF0, 0x12});
    cyc_cpu.a = 0xFF;
    cyc_cpu.x = 0xFF;
    cyc_cpu.y = 0x20;
    EXPECT_EQ(cpu_rig::step_cycles(), 5u);
    EXPECT_EQ(cyc_hw.ram[0x1310 & 0x7FF], 0x13);
    EXPECT_EQ(cyc_cpu.pc, 0x8003);
}

TEST(CpuEdge, JmpIndirectStaysOnPointerPage) {
    cpu_rig::setup(0x8000);
    cpu_rig::place(0x8000, {0x6C, 0xFF, 0x02});
    cyc_hw.ram[0x2FF] = 0x34;
    cyc_hw.ram[0x200] = 0x92;  // high byte from the pointer's own page
    cyc_hw.ram[0x300] = 0x55;
    EXPECT_EQ(cpu_rig::step_cycles(), 5u);
    EXPECT_EQ(cyc_cpu.pc, 0x9234);
}

TEST(CpuEdge, ResetAfterPowerOn) {
    cpu_rig::setup(0x8000);
    vectors();
    cpu_power_on();
    EXPECT_EQ(cyc_cpu.s, 0);
    EXPECT_EQ(cyc_cpu.i, 0);
    EXPECT_EQ(cyc_cpu.power_flag, 1);
    u64 before = cyc_hw.cycles;
    cpu_reset();
    EXPECT_EQ(cyc_hw.cycles - before, 7u);
    EXPECT_EQ(cyc_cpu.s, 0xFD);
    EXPECT_EQ(cyc_cpu.i, 1);
    EXPECT_EQ(cyc_cpu.pc, kResetHandler);
    EXPECT_EQ(cyc_cpu.reset_pending, 0);
    EXPECT_EQ(cyc_cpu.power_flag, 0);
    // The stack is read, not written.
    for (int i = 0x100; i < 0x200; ++i) ASSERT_EQ(cyc_hw.ram[i], 0) << i;
}

TEST(CpuEdge, DecimalFlagDoesNotChangeArithmetic) {
    struct Case {
        u8 op;
        u8 a;
        u8 m;
        u8 p;
        u8 want_a;
        u8 want_p;
    };
    const Case cases[] = {
        {0x69, 0x09, 0x01, 0x08, 0x0A, 0x28},                                        // ADC: binary $0A, not BCD $10
        {0x69, 0x99, 0x01, 0x08, 0x9A, 0xA8}, {0x69, 0x7F, 0x01, 0x08, 0x80, 0xE8},  // overflow
        {0xE9, 0x10, 0x01, 0x09, 0x0F, 0x29},                                        // SBC: binary $0F, not BCD $09
        {0x69, 0xFF, 0x01, 0x00, 0x00, 0x23},                                        // carry out, zero
    };
    for (const Case& k : cases) {
        cpu_rig::setup(0x8000);
        cpu_rig::place(0x8000, {k.op, k.m});
        cyc_cpu.a = k.a;
        cpu_unpack_p(cyc_cpu, k.p);
        cpu_step();
        EXPECT_EQ(cyc_cpu.a, k.want_a) << std::hex << int(k.op) << " " << int(k.a);
        EXPECT_EQ(cpu_pack_p(cyc_cpu), k.want_p) << std::hex << int(k.op) << " " << int(k.a);
    }
}

namespace {
u16 hook_pc, hook_addr;
int hook_calls;
u8 hook(u16 pc, u16 address, u8 value) {
    hook_pc = pc;
    hook_addr = address;
    ++hook_calls;
    return static_cast<u8>(value + 1);
}
int rts_calls;
void rts_hook() { ++rts_calls; }
}  // namespace

TEST(CpuEdge, RamReadHookAndRtsHook) {
    cpu_rig::setup(0x8000);
    cpu_rig::place(0x8000, {0xAD, 0x00, 0x0B, 0xE6, 0x10, 0x20, 0x00, 0x90});  // LDA $0B00; INC $10; JSR $9000
    cpu_rig::place(0x9000, {0x60});                                            // RTS
    cyc_hw.ram[0x300] = 0x41;
    hook_calls = 0;
    rts_calls = 0;
    cyc_ram_read_hook = hook;
    cyc_rts_hook = rts_hook;
    cpu_step();
    EXPECT_EQ(hook_calls, 1);
    EXPECT_EQ(hook_pc, 0x8000);
    EXPECT_EQ(hook_addr, 0x300);
    EXPECT_EQ(cyc_cpu.a, 0x42);
    cpu_step();  // INC: no hook
    EXPECT_EQ(hook_calls, 1);
    cpu_step();  // JSR
    cpu_step();  // RTS
    EXPECT_EQ(cyc_cpu.pc, 0x8008);
    EXPECT_EQ(rts_calls, 1);
    cyc_ram_read_hook = nullptr;
    cyc_rts_hook = nullptr;
}
