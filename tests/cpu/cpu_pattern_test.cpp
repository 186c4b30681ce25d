// The interpreter alone against a recording fake of the bus: the exact access
// sequence of each addressing mode and instruction class (dummy reads and
// writes, poll flags, the RAM read hook), the interrupt, reset and JAM
// sequences, the unstable stores with and without a DMA stall, and the
// interrupt timing that depends on which cycle polls. The fake polls as Part
// 1.103 says: an access with poll flags sees the NMI and IRQ samples of the
// previous cycle, scheduled here by cycle number.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/cpu.h"
#include "core/hw.h"
#include "core/trace.h"

// ---- recording fakes ------------------------------------------------------
TraceState cyc_trace;
u32 cyc_dma_stall;

namespace {

u8 mem[0x10000];
std::vector<std::string> events;
int cycle;     // number of the cycle that runs next
int irq_from;  // the IRQ line is high in the samples of cycles >= irq_from
int nmi_at;    // an NMI edge is latched by the sample of this cycle
int stall_at;  // this cycle's access comes after one DMA stall cycle
u8 irq_line;

void add(const char* fmt, unsigned a, unsigned b = 0, unsigned c = 0) {
    char buf[48];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    events.push_back(buf);
}

// Start of a cycle: the samples of the previous cycle are in.
void begin() {
    int prev = cycle - 1;
    if (prev >= 0 && prev == nmi_at) cyc_cpu.nmi_edge = 1;
    irq_line = prev >= irq_from;
    cyc_dma_stall = cycle == stall_at ? 1 : 0;
}

void poll(u8 flags, bool read) {
    if (flags & (CPU_POLL | CPU_POLL_SET | CPU_POLL_NMI)) {
        if (cyc_cpu.nmi_edge) cyc_cpu.nmi_pending = 1;
    }
    u8 want = irq_line && !cyc_cpu.i;
    if (flags & CPU_POLL)
        cyc_cpu.irq_pending = want;
    else if (read && (flags & CPU_POLL_SET) && !cyc_cpu.irq_pending)
        cyc_cpu.irq_pending = want;
}

u8 hook_result;
bool hook_replace;
u8 test_hook(u16 pc, u16 address, u8 value) {
    add("H%04X:%04X", pc, address);
    return hook_replace ? hook_result : value;
}

int rts_hook_calls;
u16 rts_hook_pc;
void test_rts_hook() {
    ++rts_hook_calls;
    rts_hook_pc = cyc_cpu.pc;
}

}  // namespace

u8 cpu_read(u16 address, u8 flags) {
    begin();
    poll(flags, true);
    add("R%04X/%u", address, flags);
    ++cycle;
    return mem[address];
}

void cpu_write(u16 address, u8 value, u8 flags) {
    begin();
    poll(flags, false);
    add("W%04X=%02X/%u", address, value, flags);
    mem[address] = value;
    ++cycle;
}

u8 cpu_apply_ram_hook(u16 pc, u16 address, u8 value) { return cyc_ram_read_hook(pc, address & 0x7FF, value); }

static CycBusKind open_kind;
void bus_cycle_begin(u16 address, CycBusKind kind) {
    begin();
    open_kind = kind;
    if (kind == CYC_BUS_OPCODE)
        add("O%04X", address);
    else
        add("I%04X", address);
}
void bus_cycle_end(bool) { ++cycle; }
u8 cpu_fetch_opcode(u16 pc) {
    bus_cycle_begin(pc, CYC_BUS_OPCODE);
    bus_cycle_end(false);
    return mem[pc];
}
void trace_insn(u16, u8, u8, u8, u8, u8) {}

namespace {

void reset_fake() {
    std::memset(mem, 0, sizeof mem);
    events.clear();
    cycle = 0;
    irq_from = INT_MAX;
    nmi_at = -1;
    stall_at = -1;
    irq_line = 0;
    hook_replace = false;
    rts_hook_calls = 0;
    cyc_ram_read_hook = nullptr;
    cyc_rts_hook = nullptr;
    std::memset(&cyc_cpu, 0, sizeof cyc_cpu);
    cyc_cpu.pc = 0x8000;
    cyc_cpu.s = 0xFD;
}

std::string joined() {
    std::string s;
    for (auto& e : events) s += (s.empty() ? "" : " ") + e;
    return s;
}

struct Mem {
    u16 at;
    std::vector<u8> bytes;
};

struct Case {
    const char* name;
    u8 a, x, y;
    u8 p;                     // status as packed (bit 5 ignored)
    std::vector<Mem> memory;  // besides the instruction
    std::vector<u8> code;     // at $8000
    const char* expected;     // accesses of one cpu_step
};

void run_case(const Case& k) {
    reset_fake();
    cyc_cpu.a = k.a;
    cyc_cpu.x = k.x;
    cyc_cpu.y = k.y;
    cpu_unpack_p(cyc_cpu, k.p);
    for (const Mem& m : k.memory)
        for (size_t i = 0; i < m.bytes.size(); ++i) mem[static_cast<u16>(m.at + i)] = m.bytes[i];
    for (size_t i = 0; i < k.code.size(); ++i) mem[0x8000 + i] = k.code[i];
    cpu_step();
    EXPECT_EQ(joined(), k.expected) << k.name;
}

}  // namespace

TEST(CpuPattern, AddressingAndInstructionClasses) {
    // clang-format off
    const Case cases[] = {
        // Reads.
        {"LDA #", 0, 0, 0, 0, {}, {0xA9, 0x12}, "O8000 R8001/5"},
        {"LDA zp", 0, 0, 0, 0, {}, {0xA5, 0x10}, "O8000 R8001/0 R0010/5"},
        {"LDA zp,X", 0, 5, 0, 0, {}, {0xB5, 0x10}, "O8000 R8001/0 R0010/0 R0015/5"},
        {"LDA zp,X wraps", 0, 2, 0, 0, {}, {0xB5, 0xFF}, "O8000 R8001/0 R00FF/0 R0001/5"},
        {"LDX zp,Y", 0, 0, 3, 0, {}, {0xB6, 0x10}, "O8000 R8001/0 R0010/0 R0013/5"},
        {"LDA abs", 0, 0, 0, 0, {}, {0xAD, 0x34, 0x12}, "O8000 R8001/0 R8002/0 R1234/5"},
        {"LDA abs,X", 0, 5, 0, 0, {}, {0xBD, 0x00, 0x12}, "O8000 R8001/0 R8002/0 R1205/5"},
        {"LDA abs,X cross", 0, 0x20, 0, 0, {}, {0xBD, 0xF0, 0x12},
         "O8000 R8001/0 R8002/0 R1210/0 R1310/5"},
        {"LDA abs,Y cross wraps $FFFF", 0, 0, 2, 0, {}, {0xB9, 0xFF, 0xFF},
         "O8000 R8001/0 R8002/0 RFF01/0 R0001/5"},
        {"LDA (zp,X)", 0, 4, 0, 0, {{0x14, {0x00, 0x03}}}, {0xA1, 0x10},
         "O8000 R8001/0 R0010/0 R0014/0 R0015/0 R0300/5"},
        {"LDA (zp,X) pointer wraps", 0, 0, 0, 0, {{0xFF, {0x00}}, {0x00, {0x03}}}, {0xA1, 0xFF},
         "O8000 R8001/0 R00FF/0 R00FF/0 R0000/0 R0300/5"},
        {"LDA (zp),Y", 0, 0, 5, 0, {{0x10, {0x00, 0x12}}}, {0xB1, 0x10},
         "O8000 R8001/0 R0010/0 R0011/0 R1205/5"},
        {"LDA (zp),Y cross", 0, 0, 0x20, 0, {{0x10, {0xF0, 0x12}}}, {0xB1, 0x10},
         "O8000 R8001/0 R0010/0 R0011/0 R1210/0 R1310/5"},
        {"LDA (zp),Y pointer wraps", 0, 0, 0, 0, {{0xFF, {0x34}}, {0x00, {0x12}}}, {0xB1, 0xFF},
         "O8000 R8001/0 R00FF/0 R0000/0 R1234/5"},
        {"BIT abs", 0, 0, 0, 0, {}, {0x2C, 0x00, 0x20}, "O8000 R8001/0 R8002/0 R2000/5"},
        {"NOP abs,X cross", 0, 0x20, 0, 0, {}, {0x1C, 0xF0, 0x12},
         "O8000 R8001/0 R8002/0 R1210/0 R1310/5"},
        {"NOP zp", 0, 0, 0, 0, {}, {0x04, 0x10}, "O8000 R8001/0 R0010/5"},
        {"NOP #", 0, 0, 0, 0, {}, {0x80, 0x10}, "O8000 R8001/5"},
        {"LAS abs,Y", 0, 0, 1, 0, {}, {0xBB, 0x00, 0x12}, "O8000 R8001/0 R8002/0 R1201/5"},
        // Writes: indexed modes always make the dummy read without the carry.
        {"STA zp", 7, 0, 0, 0, {}, {0x85, 0x10}, "O8000 R8001/0 W0010=07/5"},
        {"STA zp,X", 7, 1, 0, 0, {}, {0x95, 0x10}, "O8000 R8001/0 R0010/0 W0011=07/5"},
        {"STX zp,Y", 0, 9, 1, 0, {}, {0x96, 0x10}, "O8000 R8001/0 R0010/0 W0011=09/5"},
        {"STA abs", 7, 0, 0, 0, {}, {0x8D, 0x34, 0x12}, "O8000 R8001/0 R8002/0 W1234=07/5"},
        {"STA abs,X", 7, 5, 0, 0, {}, {0x9D, 0x00, 0x12}, "O8000 R8001/0 R8002/0 R1205/0 W1205=07/5"},
        {"STA abs,X cross", 7, 0x20, 0, 0, {}, {0x9D, 0xF0, 0x12},
         "O8000 R8001/0 R8002/0 R1210/0 W1310=07/5"},
        {"STA abs,Y", 7, 0, 5, 0, {}, {0x99, 0x00, 0x12}, "O8000 R8001/0 R8002/0 R1205/0 W1205=07/5"},
        {"STA (zp,X)", 7, 4, 0, 0, {{0x14, {0x00, 0x03}}}, {0x81, 0x10},
         "O8000 R8001/0 R0010/0 R0014/0 R0015/0 W0300=07/5"},
        {"STA (zp),Y", 7, 0, 5, 0, {{0x10, {0x00, 0x12}}}, {0x91, 0x10},
         "O8000 R8001/0 R0010/0 R0011/0 R1205/0 W1205=07/5"},
        {"STA (zp),Y cross", 7, 0, 0x20, 0, {{0x10, {0xF0, 0x12}}}, {0x91, 0x10},
         "O8000 R8001/0 R0010/0 R0011/0 R1210/0 W1310=07/5"},
        {"SAX zp", 0xF3, 0x3F, 0, 0, {}, {0x87, 0x10}, "O8000 R8001/0 W0010=33/5"},
        // Read-modify-writes: read, write the old value back, write the result.
        {"INC zp", 0, 0, 0, 0, {{0x10, {0x07}}}, {0xE6, 0x10},
         "O8000 R8001/0 R0010/0 W0010=07/0 W0010=08/5"},
        {"ASL zp,X", 0, 1, 0, 0, {{0x11, {0x41}}}, {0x16, 0x10},
         "O8000 R8001/0 R0010/0 R0011/0 W0011=41/0 W0011=82/5"},
        {"DEC abs", 0, 0, 0, 0, {{0x1234, {0x00}}}, {0xCE, 0x34, 0x12},
         "O8000 R8001/0 R8002/0 R1234/0 W1234=00/0 W1234=FF/5"},
        {"ROR abs,X", 0, 1, 0, 0x01, {{0x1235, {0x02}}}, {0x7E, 0x34, 0x12},
         "O8000 R8001/0 R8002/0 R1235/0 R1235/0 W1235=02/0 W1235=81/5"},
        {"LSR abs,X cross", 0, 0x20, 0, 0, {{0x1310, {0x02}}}, {0x5E, 0xF0, 0x12},
         "O8000 R8001/0 R8002/0 R1210/0 R1310/0 W1310=02/0 W1310=01/5"},
        {"SLO (zp,X)", 0x10, 4, 0, 0, {{0x14, {0x00, 0x03}}, {0x300, {0x81}}}, {0x03, 0x10},
         "O8000 R8001/0 R0010/0 R0014/0 R0015/0 R0300/0 W0300=81/0 W0300=02/5"},
        {"DCP (zp),Y", 0, 0, 5, 0, {{0x10, {0x00, 0x12}}, {0x1205, {0x05}}}, {0xD3, 0x10},
         "O8000 R8001/0 R0010/0 R0011/0 R1205/0 R1205/0 W1205=05/0 W1205=04/5"},
        {"ISC abs,Y", 0, 0, 1, 0, {{0x1201, {0x05}}}, {0xFB, 0x00, 0x12},
         "O8000 R8001/0 R8002/0 R1201/0 R1201/0 W1201=05/0 W1201=06/5"},
        // Implied, accumulator, stack.
        {"NOP", 0, 0, 0, 0, {}, {0xEA}, "O8000 R8001/5"},
        {"NOP 1A", 0, 0, 0, 0, {}, {0x1A}, "O8000 R8001/5"},
        {"ASL A", 0x81, 0, 0, 0, {}, {0x0A}, "O8000 R8001/5"},
        {"PHA", 0x42, 0, 0, 0, {}, {0x48}, "O8000 R8001/0 W01FD=42/5"},
        {"PHP", 0, 0, 0, 0xC3, {}, {0x08}, "O8000 R8001/0 W01FD=F3/5"},
        {"PLA", 0, 0, 0, 0, {}, {0x68}, "O8000 R8001/0 R01FD/0 R01FE/5"},
        {"PLP", 0, 0, 0, 0, {}, {0x28}, "O8000 R8001/0 R01FD/0 R01FE/5"},
        // Control flow.
        {"JSR", 0, 0, 0, 0, {}, {0x20, 0x34, 0x12},
         "O8000 R8001/0 R01FD/0 W01FD=80/0 W01FC=02/0 R8002/5"},
        {"RTS", 0, 0, 0, 0, {{0x1FE, {0x02, 0x90}}}, {0x60},
         "O8000 R8001/0 R01FD/0 R01FE/0 R01FF/0 R9002/5"},
        {"RTI", 0, 0, 0, 0, {{0x1FE, {0x00, 0x02, 0x90}}}, {0x40},
         "O8000 R8001/0 R01FD/0 R01FE/0 R01FF/0 R0100/5"},
        {"JMP abs", 0, 0, 0, 0, {}, {0x4C, 0x34, 0x12}, "O8000 R8001/0 R8002/5"},
        {"JMP (ind) page wrap", 0, 0, 0, 0, {}, {0x6C, 0xFF, 0x12},
         "O8000 R8001/0 R8002/0 R12FF/0 R1200/5"},
        {"BRK", 0, 0, 0, 0x04, {}, {0x00},
         "O8000 R8001/0 W01FD=80/0 W01FC=02/0 W01FB=34/8 RFFFE/0 RFFFF/4"},
        {"BNE not taken", 0, 0, 0, 0x02, {}, {0xD0, 0x10}, "O8000 R8001/5"},
        {"BNE taken", 0, 0, 0, 0x00, {}, {0xD0, 0x10}, "O8000 R8001/1 R8002/4"},
        {"BMI taken backwards cross", 0, 0, 0, 0x80, {}, {0x30, 0xF0},
         "O8000 R8001/1 R8002/0 R80F2/6"},
        // Unstable stores (no DMA): SHA abs,Y base $12F0, Y=$20, A=X=$FF writes $13 to $1310.
        {"SHA abs,Y cross", 0xFF, 0xFF, 0x20, 0, {}, {0x9F, 0xF0, 0x12},
         "O8000 R8001/0 R8002/0 R1210/0 W1310=13/5"},
        {"SHA abs,Y", 0xFF, 0xFF, 0x01, 0, {}, {0x9F, 0x00, 0x12},
         "O8000 R8001/0 R8002/0 R1201/0 W1201=13/5"},
        {"SHA abs,Y masks with X|F5", 0xFF, 0x00, 0x01, 0, {}, {0x9F, 0x00, 0x32},
         "O8000 R8001/0 R8002/0 R3201/0 W3201=31/5"},
        {"SHA (zp),Y cross", 0xFF, 0x05, 0x20, 0, {{0x10, {0xF0, 0x12}}}, {0x93, 0x10},
         "O8000 R8001/0 R0010/0 R0011/0 R1210/0 W0110=11/5"},
        {"SHX abs,Y cross", 0, 0x05, 0x20, 0, {}, {0x9E, 0xF0, 0x12},
         "O8000 R8001/0 R8002/0 R1210/0 W0110=01/5"},
        {"SHY abs,X cross", 0, 0x20, 0x07, 0, {}, {0x9C, 0xF0, 0x12},
         "O8000 R8001/0 R8002/0 R1210/0 W0310=03/5"},
        {"SHY abs,X", 0, 0x01, 0xFF, 0, {}, {0x9C, 0x00, 0x12},
         "O8000 R8001/0 R8002/0 R1201/0 W1201=13/5"},
        {"TAS abs,Y", 0xF0, 0x3C, 0x01, 0, {}, {0x9B, 0x00, 0x12},
         "O8000 R8001/0 R8002/0 R1201/0 W1201=10/5"},
        // JAM.
        {"JAM", 0, 0, 0, 0, {}, {0x02}, "O8000 R8001/0 RFFFF/0 RFFFE/0 RFFFE/0"},
    };
    // clang-format on
    for (const Case& k : cases) run_case(k);
}

TEST(CpuPattern, PlaPlpRtsRtiEffects) {
    reset_fake();
    mem[0x8000] = 0x60;  // RTS
    mem[0x1FE] = 0x02;
    mem[0x1FF] = 0x90;
    cyc_rts_hook = test_rts_hook;
    cpu_step();
    EXPECT_EQ(cyc_cpu.pc, 0x9003);
    EXPECT_EQ(cyc_cpu.s, 0xFF);
    EXPECT_EQ(rts_hook_calls, 1);
    EXPECT_EQ(rts_hook_pc, 0x9003) << "the hook runs after pc and s are updated";

    reset_fake();
    mem[0x8000] = 0x40;  // RTI
    mem[0x1FE] = 0xFF;   // P: all flags, bits 4/5 ignored
    mem[0x1FF] = 0x34;
    mem[0x100] = 0x12;
    cpu_step();
    EXPECT_EQ(cyc_cpu.pc, 0x1234);
    EXPECT_EQ(cyc_cpu.s, 0x00);
    EXPECT_EQ(cpu_pack_p(cyc_cpu), 0xEF);

    reset_fake();
    mem[0x8000] = 0x28;  // PLP
    mem[0x1FE] = 0x10;   // B bit only: nothing set
    cpu_unpack_p(cyc_cpu, 0xFF);
    cpu_step();
    EXPECT_EQ(cpu_pack_p(cyc_cpu), 0x20);
    EXPECT_EQ(cyc_cpu.s, 0xFE);
}

TEST(CpuPattern, RamReadHookOnLoadsOnly) {
    struct HookCase {
        const char* name;
        std::vector<u8> code;
        u8 x, y;
        const char* expected;
    };
    const HookCase cases[] = {
        {"LDA zp", {0xA5, 0x10}, 0, 0, "O8000 R8001/0 R0010/5 H8000:0010"},
        {"LDA abs mirror", {0xAD, 0x10, 0x1B}, 0, 0, "O8000 R8001/0 R8002/0 R1B10/5 H8000:0310"},
        {"CMP (zp),Y", {0xD1, 0x20}, 0, 0, "O8000 R8001/0 R0020/0 R0021/0 R0000/5 H8000:0000"},
        {"LAX zp,Y", {0xB7, 0x10}, 0, 1, "O8000 R8001/0 R0010/0 R0011/5 H8000:0011"},
        {"NOP zp reads with hook", {0x04, 0x10}, 0, 0, "O8000 R8001/0 R0010/5 H8000:0010"},
        {"LDA abs at $2000 no hook", {0xAD, 0x00, 0x20}, 0, 0, "O8000 R8001/0 R8002/0 R2000/5"},
        {"LDA # no hook", {0xA9, 0x10}, 0, 0, "O8000 R8001/5"},
        {"INC zp no hook", {0xE6, 0x10}, 0, 0, "O8000 R8001/0 R0010/0 W0010=00/0 W0010=01/5"},
        {"PLA no hook", {0x68}, 0, 0, "O8000 R8001/0 R01FD/0 R01FE/5"},
    };
    for (const HookCase& k : cases) {
        reset_fake();
        cyc_ram_read_hook = test_hook;
        cyc_cpu.x = k.x;
        cyc_cpu.y = k.y;
        for (size_t i = 0; i < k.code.size(); ++i) mem[0x8000 + i] = k.code[i];
        cpu_step();
        EXPECT_EQ(joined(), k.expected) << k.name;
    }
    // The hook's result is the value the instruction uses.
    reset_fake();
    cyc_ram_read_hook = test_hook;
    hook_replace = true;
    hook_result = 0x5A;
    mem[0x10] = 0x01;
    mem[0x8000] = 0xA5;
    mem[0x8001] = 0x10;
    cpu_step();
    EXPECT_EQ(cyc_cpu.a, 0x5A);
}

TEST(CpuPattern, UnstableStoreAfterDmaStall) {
    struct StallCase {
        const char* name;
        std::vector<u8> code;
        u8 a, x, y;
        int stall_cycle;  // cycle number of the access preceded by a stall
        const char* expected;
    };
    const StallCase cases[] = {
        {"SHA abs,Y stalled dummy read",
         {0x9F, 0xF0, 0x12},
         0xFF,
         0xFF,
         0x20,
         3,
         "O8000 R8001/0 R8002/0 R1210/0 W1310=FF/5"},
        {"SHA abs,Y stall on the operand only",
         {0x9F, 0xF0, 0x12},
         0xFF,
         0xFF,
         0x20,
         2,
         "O8000 R8001/0 R8002/0 R1210/0 W1310=13/5"},
        {"SHX abs,Y stalled", {0x9E, 0x00, 0x12}, 0, 0x5A, 0x01, 3, "O8000 R8001/0 R8002/0 R1201/0 W1201=5A/5"},
        {"SHY abs,X stalled cross", {0x9C, 0xF0, 0x12}, 0, 0x20, 0x77, 3, "O8000 R8001/0 R8002/0 R1210/0 W1310=77/5"},
        {"SHA (zp),Y stalled", {0x93, 0x10}, 0xFF, 0xFF, 0x01, 4, "O8000 R8001/0 R0010/0 R0011/0 R1201/0 W1201=FF/5"},
    };
    for (const StallCase& k : cases) {
        reset_fake();
        mem[0x10] = 0x00;
        mem[0x11] = 0x12;
        cyc_cpu.a = k.a;
        cyc_cpu.x = k.x;
        cyc_cpu.y = k.y;
        stall_at = k.stall_cycle;
        for (size_t i = 0; i < k.code.size(); ++i) mem[0x8000 + i] = k.code[i];
        cpu_step();
        EXPECT_EQ(joined(), k.expected) << k.name;
    }
}

TEST(CpuPattern, InterruptResetAndIdleSequences) {
    // IRQ: the fetched opcode is dropped, pc is pushed unchanged, P without B.
    reset_fake();
    mem[0x8000] = 0xEA;
    mem[0xFFFE] = 0x00;
    mem[0xFFFF] = 0x90;
    cyc_cpu.irq_pending = 1;
    cpu_unpack_p(cyc_cpu, 0x01);
    cpu_step();
    EXPECT_EQ(joined(), "O8000 R8000/0 W01FD=80/0 W01FC=00/0 W01FB=21/8 RFFFE/0 RFFFF/4");
    EXPECT_EQ(cyc_cpu.pc, 0x9000);
    EXPECT_EQ(cyc_cpu.i, 1);
    EXPECT_EQ(cyc_cpu.s, 0xFA);
    EXPECT_EQ(cyc_cpu.irq_pending, 0);

    // NMI pending: $FFFA, the edge is cleared.
    reset_fake();
    cyc_cpu.nmi_pending = 1;
    cyc_cpu.nmi_edge = 1;
    cpu_step();
    EXPECT_EQ(joined(), "O8000 R8000/0 W01FD=80/0 W01FC=00/0 W01FB=20/8 RFFFA/0 RFFFB/4");
    EXPECT_EQ(cyc_cpu.nmi_pending, 0);
    EXPECT_EQ(cyc_cpu.nmi_edge, 0);

    // Reset after power-on: idle cycle, read pc, three stack reads, the vector.
    reset_fake();
    cpu_power_on();
    mem[0xFFFC] = 0x34;
    mem[0xFFFD] = 0x92;
    cpu_reset();
    EXPECT_EQ(joined(), "I0000 R0000/0 R0100/0 R01FF/0 R01FE/8 RFFFC/0 RFFFD/4");
    EXPECT_EQ(cyc_cpu.pc, 0x9234);
    EXPECT_EQ(cyc_cpu.s, 0xFD);
    EXPECT_EQ(cyc_cpu.i, 1);
    EXPECT_EQ(cyc_cpu.reset_pending, 0);
    EXPECT_EQ(cyc_cpu.power_flag, 0);

    // Jammed processor: one read of $FFFF per idle cycle.
    reset_fake();
    mem[0x8000] = 0x22;
    cpu_step();
    EXPECT_EQ(cyc_cpu.jammed, 1);
    events.clear();
    cpu_idle_cycle();
    cpu_idle_cycle();
    EXPECT_EQ(joined(), "RFFFF/0 RFFFF/0");
}

// Interrupt timing that depends on which cycle polls; the fake raises the IRQ
// line or latches an NMI edge at a given cycle of the first step.
TEST(CpuPattern, InterruptTiming) {
    struct TimingCase {
        const char* name;
        std::vector<u8> code;  // at $8000; NOPs follow
        u8 p;
        int irq_from;      // first cycle whose IRQ sample is high
        int nmi_at;        // cycle whose NMI sample latches an edge
        int steps_before;  // instructions that complete before the interrupt
        u16 pushed;        // return address the interrupt pushes
        u16 vector;
        u8 pushed_p;
    };
    const TimingCase cases[] = {
        // A JMP (3 cycles) polls in its last cycle: an IRQ sampled in cycle 1 is taken after it.
        {"JMP then IRQ", {0x4C, 0x03, 0x80}, 0x00, 1, -1, 1, 0x8003, 0xFFFE, 0x20},
        // A taken same-page branch polls only in its operand cycle: the IRQ
        // sampled in cycle 1 waits for the next instruction (NOP at $8004).
        {"branch same page delays", {0xD0, 0x02}, 0x00, 1, -1, 2, 0x8005, 0xFFFE, 0x20},
        {"branch same page, IRQ in cycle 0", {0xD0, 0x02}, 0x00, 0, -1, 1, 0x8004, 0xFFFE, 0x20},
        // CLI: polled with the old I; taken after the next instruction.
        {"CLI", {0x58}, 0x04, 0, -1, 2, 0x8002, 0xFFFE, 0x20},
        // SEI: polled with the old I; taken right after SEI, pushing I=1.
        {"SEI", {0x78}, 0x00, 0, -1, 1, 0x8001, 0xFFFE, 0x24},
        // PLP clearing I: like CLI.
        {"PLP clears I", {0x28}, 0x04, 0, -1, 2, 0x8002, 0xFFFE, 0x20},
        // BRK hijacked: an NMI edge latched in the low-byte push cycle (3).
        {"BRK hijacked by NMI", {0x00}, 0x00, INT_MAX, 3, 0, 0x8002, 0xFFFA, 0x30},
        // IRQ hijacked by NMI the same way.
        {"IRQ hijacked by NMI", {0xEA}, 0x00, 0, 5, 1, 0x8001, 0xFFFA, 0x20},
    };
    for (const TimingCase& k : cases) {
        reset_fake();
        for (size_t i = 0; i < 16; ++i) mem[0x8000 + i] = 0xEA;
        for (size_t i = 0; i < k.code.size(); ++i) mem[0x8000 + i] = k.code[i];
        mem[0x1FE] = 0x00;  // PLP pulls P = 0
        mem[0xFFFA] = 0x00;
        mem[0xFFFB] = 0xA0;
        mem[0xFFFE] = 0x00;
        mem[0xFFFF] = 0xB0;
        cpu_unpack_p(cyc_cpu, k.p);
        irq_from = k.irq_from;
        nmi_at = k.nmi_at;
        int steps = 0;
        while (steps < 8) {
            cpu_step();
            if (cyc_cpu.pc == 0xA000 || cyc_cpu.pc == 0xB000) break;
            ++steps;
        }
        EXPECT_EQ(steps, k.steps_before) << k.name;
        EXPECT_EQ(cyc_cpu.pc, k.vector == 0xFFFA ? 0xA000 : 0xB000) << k.name;
        u8 sp = cyc_cpu.s;
        EXPECT_EQ(mem[0x100 + static_cast<u8>(sp + 1)], k.pushed_p) << k.name;
        u16 ret = static_cast<u16>(mem[0x100 + static_cast<u8>(sp + 2)] | mem[0x100 + static_cast<u8>(sp + 3)] << 8);
        EXPECT_EQ(ret, k.pushed) << k.name;
        EXPECT_EQ(cyc_cpu.nmi_edge, 0) << k.name;
    }
}

// An NMI edge latched too late for the P push: BRK goes to $FFFE and the
// handler's first instruction runs before the NMI (the vector fetch does not poll).
TEST(CpuPattern, LateNmiWaitsForHandlersFirstInstruction) {
    reset_fake();
    mem[0x8000] = 0x00;
    mem[0xFFFA] = 0x00;
    mem[0xFFFB] = 0xA0;
    mem[0xFFFE] = 0x00;
    mem[0xFFFF] = 0xB0;
    mem[0xB000] = 0xEA;
    nmi_at = 4;
    cpu_step();
    EXPECT_EQ(cyc_cpu.pc, 0xB000);
    EXPECT_EQ(cyc_cpu.nmi_edge, 1);
    EXPECT_EQ(cyc_cpu.nmi_pending, 0);
    cpu_step();
    EXPECT_EQ(cyc_cpu.pc, 0xB001);
    EXPECT_EQ(cyc_cpu.nmi_pending, 1);
    cpu_step();
    EXPECT_EQ(cyc_cpu.pc, 0xA000);
}

TEST(CpuPattern, StatusPacking) {
    CpuState c{};
    EXPECT_EQ(cpu_pack_p(c), 0x20);
    cpu_unpack_p(c, 0xFF);
    EXPECT_EQ(c.c + c.z + c.i + c.d + c.v + c.n, 6);
    EXPECT_EQ(cpu_pack_p(c), 0xEF);
    cpu_unpack_p(c, 0x30);
    EXPECT_EQ(cpu_pack_p(c), 0x20);
}

TEST(CpuPattern, NmiLineEdge) {
    reset_fake();
    cpu_set_nmi_line(1);
    EXPECT_EQ(cyc_cpu.nmi_edge, 1);
    cyc_cpu.nmi_edge = 0;
    cpu_set_nmi_line(1);
    EXPECT_EQ(cyc_cpu.nmi_edge, 0) << "a held level is no new edge";
    cpu_set_nmi_line(0);
    cpu_set_nmi_line(1);
    EXPECT_EQ(cyc_cpu.nmi_edge, 1);
}
