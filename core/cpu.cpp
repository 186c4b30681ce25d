// The processor interpreter: one NMOS 6502 instruction per cpu_step as the exact
// sequence of bus cycles the chip performs (dummy accesses, poll points and hooks
// included), plus the interrupt sequence, reset, JAM and the status-byte packing.
// Generated code shares cpu_interrupt and cpu_jam and must match this bit for bit.
#include "core/cpu.h"

#include <cstring>

#include "core/bus.h"
#include "core/hw.h"
#include "core/interrupt_lines.h"
#include "core/trace.h"

// Runs the processor by turning each opcode into its ordered bus accesses. cpu_step fetches an
// opcode, then either diverts to cpu_interrupt or enters a switch whose cases combine three kinds
// of helper: address helpers that do the accesses before the last one, a final read or write that
// polls interrupts, and operations that update registers and flags in cyc_cpu. Time advances only
// through those accesses, so dropping, adding or reordering one shifts the rest of the machine.
// Polls leave their result in the pending fields, which the next cpu_step acts on after its opcode
// fetch.
CpuState cyc_cpu;
// Null means no hook. It is consulted only by load, so dummy reads, pointer reads, immediates,
// stack pulls and the read half of a read-modify-write bypass it.
CycRamReadHook cyc_ram_read_hook = nullptr;
// Null means no hook. RTS calls it once the new pc and stack pointer are already in cyc_cpu; RTI
// does not call it.
CycRtsHook cyc_rts_hook = nullptr;

namespace {

// Flag sets of the access patterns ([0], [1], [4], [5], [6]).
constexpr u8 F0 = 0;
constexpr u8 F_POLL_LAST = CPU_POLL | CPU_LAST;         // [5]
// A taken branch polls on its operand read rather than on its last cycle, so this set has the poll
// without CPU_LAST.
constexpr u8 F_BRANCH_OPERAND = CPU_POLL;               // [1]
// Marks the end of an instruction without polling: the third cycle of a taken branch that stays in
// its page, and the high vector byte in cpu_interrupt.
constexpr u8 F_LAST = CPU_LAST;                         // [4]
// The extra cycle of a page-crossing branch polls again, but may only add a pending IRQ. What the
// operand cycle already found must survive it.
constexpr u8 F_BRANCH_CROSS = CPU_POLL_SET | CPU_LAST;  // [6]

inline u8 rd(u16 a, u8 f) { return cpu_read(a, f); }
inline void wr(u16 a, u8 v, u8 f) { cpu_write(a, v, f); }
// The stack is fixed to page 1. Because s is 8 bits wide, a push at $0100 is followed by one at
// $01FF, never by one outside the page.
inline u16 stack(u8 s) { return static_cast<u16>(0x100 | s); }

// Flags are kept as separate bytes holding exactly 0 or 1. cpu_pack_p shifts them and op_adc adds
// the carry directly, so any other nonzero value would corrupt both.
inline void nz(CpuState& c, u8 v) {
    c.z = v == 0;
    c.n = v >> 7;
}

// The final data read of a load-type instruction: poll, last cycle, and the RAM
// read hook for $0000-$1FFF with the instruction's own address as pc.
inline u8 load(u16 pc, u16 ea) {
    u8 v = rd(ea, F_POLL_LAST);
    // The bus read has already happened with its side effects and its poll; the hook only replaces
    // the value the instruction sees. The bound takes in the mirrors of the 2 KB internal RAM as
    // well.
    if (cyc_ram_read_hook && ea <= 0x1FFF) [[unlikely]]
        v = cpu_apply_ram_hook(pc, ea, v);
    return v;
}

// ---- Address cycles. Each performs every access before the final one. ----

inline u16 ea_zp(u16 pc) { return rd(pc + 1, F0); }

// The chip reads the un-indexed zero-page address while it adds the index. The sum stays in page
// zero: $F0 indexed by $20 gives $10, not $0110.
inline u16 ea_zpi(u16 pc, u8 idx) {
    u8 zp = rd(pc + 1, F0);
    rd(zp, F0);
    return static_cast<u8>(zp + idx);
}

// The low byte is fetched before the high byte, and pc + 1 and pc + 2 wrap past $FFFF when
// narrowed to 16 bits by rd.
inline u16 ea_abs(u16 pc) {
    u8 lo = rd(pc + 1, F0);
    u8 hi = rd(pc + 2, F0);
    return static_cast<u16>(lo | hi << 8);
}

// abs,X / abs,Y for reads: the dummy read only on a page cross.
inline u16 ea_absi_r(u16 pc, u8 idx) {
    u16 base = ea_abs(pc);
    u16 ea = static_cast<u16>(base + idx);
    // On a page cross the first attempt uses the old high byte. Base $12F0 with index $20 gives ea
    // $1310, and the dummy read goes to $1210. Without a cross the access is left out, which makes
    // the instruction one cycle shorter.
    if ((base ^ ea) & 0xFF00) rd(static_cast<u16>(ea - 0x100), F0);
    return ea;
}

// abs,X / abs,Y for writes and read-modify-writes: the dummy read always, at
// the address without the carry into the high byte.
inline u16 ea_absi_w(u16 pc, u8 idx) {
    u16 base = ea_abs(pc);
    u16 ea = static_cast<u16>(base + idx);
    // With no page cross this dummy read hits the target itself, so a device register there is
    // read once before it is written.
    rd(static_cast<u16>((base & 0xFF00) | (ea & 0xFF)), F0);
    return ea;
}

// The pointer is indexed before it is followed, and both of its bytes come from page zero: operand
// $FE with x = 1 takes the low byte from $FF and the high byte from $00.
inline u16 ea_izx(u16 pc, u8 x) {
    u8 zp = rd(pc + 1, F0);
    rd(zp, F0);
    u8 t = static_cast<u8>(zp + x);
    u8 lo = rd(t, F0);
    u8 hi = rd(static_cast<u8>(t + 1), F0);
    return static_cast<u16>(lo | hi << 8);
}

// Reads the un-indexed pointer; y is added by the caller. The pointer's high byte wraps in page
// zero, so operand $FF uses $FF and $00.
inline u16 izy_base(u16 pc) {
    u8 zp = rd(pc + 1, F0);
    u8 lo = rd(zp, F0);
    u8 hi = rd(static_cast<u8>(zp + 1), F0);
    return static_cast<u16>(lo | hi << 8);
}

// Follows the same page-cross rule as ea_absi_r, with the base taken from a zero-page pointer.
inline u16 ea_izy_r(u16 pc, u8 y) {
    u16 base = izy_base(pc);
    u16 ea = static_cast<u16>(base + y);
    if ((base ^ ea) & 0xFF00) rd(static_cast<u16>(ea - 0x100), F0);
    return ea;
}

// As in ea_absi_w, the dummy read is unconditional, so the cycle count does not depend on y.
inline u16 ea_izy_w(u16 pc, u8 y) {
    u16 base = izy_base(pc);
    u16 ea = static_cast<u16>(base + y);
    rd(static_cast<u16>((base & 0xFF00) | (ea & 0xFF)), F0);
    return ea;
}

// ---- Operations. ----

inline void op_adc(CpuState& c, u8 m) {
    // Binary addition whatever the D flag says. V is set when both inputs have the same sign and
    // the result has the other: $50 + $50 gives $A0 with V = 1 and C = 0.
    unsigned sum = c.a + m + c.c;
    u8 r = static_cast<u8>(sum);
    c.v = (((c.a ^ r) & ~(c.a ^ m)) >> 7) & 1;
    c.c = sum > 0xFF;
    c.a = r;
    nz(c, r);
}

inline void op_sbc(CpuState& c, u8 m) {
    // The carry is an inverted borrow: C = 1 subtracts nothing extra. $50 - $B0 with C = 1 gives
    // diff -$60, so the result is $A0, C = 0 for the borrow and V = 1 for the signed overflow.
    int diff = c.a - m - (1 - c.c);
    u8 r = static_cast<u8>(diff);
    c.v = (((c.a ^ m) & (c.a ^ r)) >> 7) & 1;
    c.c = diff >= 0;
    c.a = r;
    nz(c, r);
}

// An unsigned comparison in the carry, like a subtraction with no borrow coming in. The register
// and V stay as they were.
inline void op_cmp(CpuState& c, u8 reg, u8 m) {
    c.c = reg >= m;
    c.z = reg == m;
    c.n = static_cast<u8>(reg - m) >> 7;
}

// clang-format off
inline u8 op_asl(CpuState& c, u8 m) { c.c = m >> 7; m = static_cast<u8>(m << 1); nz(c, m); return m; }
inline u8 op_lsr(CpuState& c, u8 m) { c.c = m & 1; m = m >> 1; nz(c, m); return m; }
// clang-format on
inline u8 op_rol(CpuState& c, u8 m) {
    // The result takes the old carry, so it must be formed before the next line overwrites it: m =
    // $80 with C = 1 gives $01 and C = 1.
    u8 r = static_cast<u8>(m << 1 | c.c);
    c.c = m >> 7;
    nz(c, r);
    return r;
}
inline u8 op_ror(CpuState& c, u8 m) {
    // Here too the old carry is used first, entering at bit 7: m = $01 with C = 1 gives $80 and C
    // = 1.
    u8 r = static_cast<u8>(m >> 1 | c.c << 7);
    c.c = m & 1;
    nz(c, r);
    return r;
}

// Read-modify-write: read, write back unchanged, write the result (last, polls).
template <typename F>
inline void rmw(u16 ea, F f) {
    // ea arrives already computed, so its address cycles are over. f runs once, before the final
    // write, and its changes to registers and flags are therefore in place when that write polls.
    u8 m = rd(ea, F0);
    wr(ea, m, F0);
    wr(ea, f(m), F_POLL_LAST);
}

// The unstable stores SHA, SHX, SHY, TAS: `base` is the un-indexed address, the
// dummy read has the high byte uncarried, and a DMA stall in that dummy read
// makes H1 = $FF. `addr_reg` is ANDed into the high byte of a page-crossing target.
inline void unstable_store(u16 base, u8 idx, u8 addr_reg, u8 value) {
    u16 ea = static_cast<u16>(base + idx);
    rd(static_cast<u16>((base & 0xFF00) | (ea & 0xFF)), F0);
    // The high byte plus one wraps in 8 bits: a base in page $FF gives 0, and without a stall the
    // stored value is then 0.
    u8 h_carried = static_cast<u8>((base >> 8) + 1);
    // cyc_dma_stall describes the latest bus cycle and is cleared when the next one begins, so it
    // has to be read between the dummy read and the write.
    u8 h1 = cyc_dma_stall ? 0xFF : h_carried;
    // Base $12F0 with index $20 and addr_reg $01 would aim at $1310, but the high byte becomes $01
    // & $13, so the write goes to $0110. A stall lifts the mask on the value only, not this change
    // of address.
    if ((base ^ ea) & 0xFF00) ea = static_cast<u16>((addr_reg & h_carried) << 8 | (ea & 0xFF));
    wr(ea, value & h1, F_POLL_LAST);
}

// Returns the next pc after two cycles when not taken, three when taken within the page and four
// across pages, counting the opcode fetch.
inline u16 branch(u16 pc, bool taken) {
    if (!taken) {
        rd(pc + 1, F_POLL_LAST);
        return static_cast<u16>(pc + 2);
    }
    u8 off = rd(pc + 1, F_BRANCH_OPERAND);
    u16 next = static_cast<u16>(pc + 2);
    // The offset is signed and counts from the instruction after the branch, so $FE leads back to
    // the branch itself.
    u16 target = static_cast<u16>(next + static_cast<i8>(off));
    if (((next ^ target) & 0xFF00) == 0) {
        // No poll here: an interrupt that shows up after the operand cycle waits until one more
        // instruction has run.
        rd(next, F_LAST);
    } else {
        rd(next, F0);
        // The first attempt at the target lacks the high-byte carry. A branch at $80F0 with offset
        // $20 has next = $80F2 and target $8112; it reads $80F2, then $8012.
        rd(static_cast<u16>((next & 0xFF00) | (target & 0xFF)), F_BRANCH_CROSS);
    }
    return target;
}

// One-byte instructions still read the byte after the opcode and throw it away. pc does not move
// past it, so it is fetched again as the next opcode.
inline void implied(u16 pc) { rd(pc + 1, F_POLL_LAST); }

}  // namespace

u8 cpu_pack_p(const CpuState& c) {
    return static_cast<u8>(c.c | c.z << 1 | c.i << 2 | c.d << 3 | 0x20 | c.v << 6 | c.n << 7);
}

// Bits 4 and 5 of the pulled byte have no storage and are dropped.
void cpu_unpack_p(CpuState& c, u8 p) {
    c.c = p & 1;
    c.z = (p >> 1) & 1;
    c.i = (p >> 2) & 1;
    c.d = (p >> 3) & 1;
    c.v = (p >> 6) & 1;
    c.n = p >> 7;
}

void cpu_power_on() {
    std::memset(&cyc_cpu, 0, sizeof cyc_cpu);
    // The first cpu_step sees this after its fetch and enters cpu_interrupt, which takes the reset
    // vector. The stack pointer starts at 0, and the three decrements there leave it at $FD.
    cyc_cpu.reset_pending = 1;
    cyc_cpu.power_flag = 1;
}

// The clock passes the picture processor's NMI output here at each sample point, not just when it
// changes.
void cpu_set_nmi_line(u8 level) { interrupt_nmi_set(level); }

void cpu_reset() {
    cyc_cpu.power_flag = 0;
    // A cycle of time with no bus read, so it goes to the clock directly instead of through rd.
    bus_cycle_begin(0x0000, CYC_BUS_IDLE);
    bus_cycle_end(false);
    // The argument only says this is not a BRK. cpu_interrupt chooses the reset path from
    // reset_pending, which must already be set, as cpu_power_on does.
    cpu_interrupt(0);
}

// The rest of the seven-cycle sequence shared by BRK, IRQ, NMI and reset; the caller has already
// spent the first cycle on the opcode fetch.
void cpu_interrupt(u8 brk) {
    CpuState& c = cyc_cpu;
    u16 ret;
    if (brk) {
        rd(static_cast<u16>(c.pc + 1), F0);
        // BRK skips the byte after its opcode, so RTI resumes at pc + 2.
        ret = static_cast<u16>(c.pc + 2);
    } else {
        rd(c.pc, F0);
        // The opcode fetched by cpu_step was discarded, so the return address is that same opcode,
        // to be fetched again after RTI.
        ret = c.pc;
    }
    // The third stack access polls the NMI edge (CPU_POLL_NMI), so an NMI arriving
    // up to the P push takes over the vector.
    if (c.reset_pending) {
        // Reset turns the three pushes into reads: the stack pointer drops by 3 while memory is
        // left alone.
        rd(stack(c.s), F0);
        c.s--;
        rd(stack(c.s), F0);
        c.s--;
        rd(stack(c.s), CPU_POLL_NMI);
        c.s--;
    } else {
        wr(stack(c.s), static_cast<u8>(ret >> 8), F0);
        c.s--;
        wr(stack(c.s), static_cast<u8>(ret), F0);
        c.s--;
        wr(stack(c.s), static_cast<u8>(cpu_pack_p(c) | (brk ? 0x10 : 0)), CPU_POLL_NMI);
        c.s--;
    }
    u16 vec;
    // Tested only after the pushes. An NMI caught by the last one redirects a BRK or IRQ to $FFFA,
    // and a BRK taken over this way still has bit 4 set in its pushed status.
    if (c.nmi_pending) {
        vec = 0xFFFA;
        c.nmi_edge = 0;
    } else if (c.reset_pending) {
        vec = 0xFFFC;
    } else {
        vec = 0xFFFE;
    }
    u8 lo = rd(vec, F0);
    u8 hi = rd(static_cast<u16>(vec + 1), F_LAST);
    // All three requests are dropped together, so an IRQ overtaken by an NMI is not remembered
    // here; a later poll has to find its line still up.
    c.reset_pending = 0;
    c.nmi_pending = 0;
    c.irq_pending = 0;
    c.pc = static_cast<u16>(lo | hi << 8);
    c.i = 1;
}

// pc is not advanced, and cpu_step does not test jammed itself, so whoever drives it has to.
void cpu_jam() {
    rd(static_cast<u16>(cyc_cpu.pc + 1), F0);
    rd(0xFFFF, F0);
    rd(0xFFFE, F0);
    rd(0xFFFE, F0);
    cyc_cpu.jammed = 1;
}

// One read of $FFFF with no poll, the same address a jammed processor puts on the bus.
void cpu_idle_cycle() { rd(0xFFFF, F0); }

// The opcode groups and the switch are laid out as tables, one opcode a line.
// clang-format off
// Groups of eight/seven opcodes that differ only in the addressing mode.
#define READ_GROUP(B, OP)                                                         \
    case B + 0x01: { u8 m = load(pc, ea_izx(pc, c.x)); OP; npc = pc + 2; break; }  \
    case B + 0x05: { u8 m = load(pc, ea_zp(pc)); OP; npc = pc + 2; break; }        \
    case B + 0x09: { u8 m = rd(pc + 1, F_POLL_LAST); OP; npc = pc + 2; break; }    \
    case B + 0x0D: { u8 m = load(pc, ea_abs(pc)); OP; npc = pc + 3; break; }       \
    case B + 0x11: { u8 m = load(pc, ea_izy_r(pc, c.y)); OP; npc = pc + 2; break; } \
    case B + 0x15: { u8 m = load(pc, ea_zpi(pc, c.x)); OP; npc = pc + 2; break; }  \
    case B + 0x19: { u8 m = load(pc, ea_absi_r(pc, c.y)); OP; npc = pc + 3; break; } \
    case B + 0x1D: { u8 m = load(pc, ea_absi_r(pc, c.x)); OP; npc = pc + 3; break; }

// Official read-modify-writes (zp, abs, zp,X, abs,X); F maps m to the result.
#define RMW_GROUP(B, F)                                                       \
    case B + 0x06: rmw(ea_zp(pc), F); npc = pc + 2; break;                    \
    case B + 0x0E: rmw(ea_abs(pc), F); npc = pc + 3; break;                   \
    case B + 0x16: rmw(ea_zpi(pc, c.x), F); npc = pc + 2; break;              \
    case B + 0x1E: rmw(ea_absi_w(pc, c.x), F); npc = pc + 3; break;

// Unofficial read-modify-writes in the seven modes.
#define URMW_GROUP(B, F)                                                      \
    case B + 0x03: rmw(ea_izx(pc, c.x), F); npc = pc + 2; break;              \
    case B + 0x07: rmw(ea_zp(pc), F); npc = pc + 2; break;                    \
    case B + 0x0F: rmw(ea_abs(pc), F); npc = pc + 3; break;                   \
    case B + 0x13: rmw(ea_izy_w(pc, c.y), F); npc = pc + 2; break;            \
    case B + 0x17: rmw(ea_zpi(pc, c.x), F); npc = pc + 2; break;              \
    case B + 0x1B: rmw(ea_absi_w(pc, c.y), F); npc = pc + 3; break;           \
    case B + 0x1F: rmw(ea_absi_w(pc, c.x), F); npc = pc + 3; break;

// EA does its address cycles while the arguments are evaluated, before the write. It changes no
// register, so the order of EA and VAL does not matter.
#define STORE(OPC, EA, LEN, VAL) \
    case OPC: wr(EA, VAL, F_POLL_LAST); npc = pc + LEN; break;

// Each case must either set npc and break, or leave c.pc final and return.
void cpu_step() {
    CpuState& c = cyc_cpu;
    const u16 pc = c.pc;
    const u8 op = cpu_fetch_opcode(pc);
    // These were set by polls during earlier instructions. The fetched opcode is dropped, and its
    // fetch counts as the first cycle of the interrupt sequence.
    if (c.nmi_pending | c.irq_pending | c.reset_pending) [[unlikely]] {
        cpu_interrupt(0);
        return;
    }

    u16 npc;
    switch (op) {
        // ---- Loads, ALU, compares (read instructions, with hook). ----
        READ_GROUP(0x00, { c.a |= m; nz(c, c.a); })
        READ_GROUP(0x20, { c.a &= m; nz(c, c.a); })
        READ_GROUP(0x40, { c.a ^= m; nz(c, c.a); })
        READ_GROUP(0x60, op_adc(c, m))
        READ_GROUP(0xA0, { c.a = m; nz(c, m); })
        READ_GROUP(0xC0, op_cmp(c, c.a, m))
        READ_GROUP(0xE0, op_sbc(c, m))

        case 0xA0: { u8 m = rd(pc + 1, F_POLL_LAST); c.y = m; nz(c, m); npc = pc + 2; break; }
        case 0xA4: { u8 m = load(pc, ea_zp(pc)); c.y = m; nz(c, m); npc = pc + 2; break; }
        case 0xAC: { u8 m = load(pc, ea_abs(pc)); c.y = m; nz(c, m); npc = pc + 3; break; }
        case 0xB4: { u8 m = load(pc, ea_zpi(pc, c.x)); c.y = m; nz(c, m); npc = pc + 2; break; }
        case 0xBC: { u8 m = load(pc, ea_absi_r(pc, c.x)); c.y = m; nz(c, m); npc = pc + 3; break; }

        // Immediate operands use rd, not load, so the RAM read hook does not see them even when
        // the code runs from internal RAM.
        case 0xA2: { u8 m = rd(pc + 1, F_POLL_LAST); c.x = m; nz(c, m); npc = pc + 2; break; }
        case 0xA6: { u8 m = load(pc, ea_zp(pc)); c.x = m; nz(c, m); npc = pc + 2; break; }
        case 0xAE: { u8 m = load(pc, ea_abs(pc)); c.x = m; nz(c, m); npc = pc + 3; break; }
        // Loads into X index with Y, in zero page as well as in the absolute form below.
        case 0xB6: { u8 m = load(pc, ea_zpi(pc, c.y)); c.x = m; nz(c, m); npc = pc + 2; break; }
        case 0xBE: { u8 m = load(pc, ea_absi_r(pc, c.y)); c.x = m; nz(c, m); npc = pc + 3; break; }

        case 0xC0: { u8 m = rd(pc + 1, F_POLL_LAST); op_cmp(c, c.y, m); npc = pc + 2; break; }
        case 0xC4: { u8 m = load(pc, ea_zp(pc)); op_cmp(c, c.y, m); npc = pc + 2; break; }
        case 0xCC: { u8 m = load(pc, ea_abs(pc)); op_cmp(c, c.y, m); npc = pc + 3; break; }
        case 0xE0: { u8 m = rd(pc + 1, F_POLL_LAST); op_cmp(c, c.x, m); npc = pc + 2; break; }
        case 0xE4: { u8 m = load(pc, ea_zp(pc)); op_cmp(c, c.x, m); npc = pc + 2; break; }
        case 0xEC: { u8 m = load(pc, ea_abs(pc)); op_cmp(c, c.x, m); npc = pc + 3; break; }

        // Only Z comes from the AND with A. N and V copy bits 7 and 6 of memory: A = $3F and m =
        // $C0 give Z, N and V all 1.
        case 0x24: case 0x2C: {
            u8 m = load(pc, op == 0x24 ? ea_zp(pc) : ea_abs(pc));
            c.z = (c.a & m) == 0;
            c.n = m >> 7;
            c.v = (m >> 6) & 1;
            npc = pc + (op == 0x24 ? 2 : 3);
            break;
        }

        // LAX, LAS.
        case 0xA3: { u8 m = load(pc, ea_izx(pc, c.x)); c.a = c.x = m; nz(c, m); npc = pc + 2; break; }
        case 0xA7: { u8 m = load(pc, ea_zp(pc)); c.a = c.x = m; nz(c, m); npc = pc + 2; break; }
        case 0xAF: { u8 m = load(pc, ea_abs(pc)); c.a = c.x = m; nz(c, m); npc = pc + 3; break; }
        case 0xB3: { u8 m = load(pc, ea_izy_r(pc, c.y)); c.a = c.x = m; nz(c, m); npc = pc + 2; break; }
        case 0xB7: { u8 m = load(pc, ea_zpi(pc, c.y)); c.a = c.x = m; nz(c, m); npc = pc + 2; break; }
        case 0xBF: { u8 m = load(pc, ea_absi_r(pc, c.y)); c.a = c.x = m; nz(c, m); npc = pc + 3; break; }
        // Memory is ANDed with the stack pointer, and the result replaces A, X and the stack
        // pointer alike.
        case 0xBB: {
            u8 m = static_cast<u8>(load(pc, ea_absi_r(pc, c.y)) & c.s);
            c.a = c.x = c.s = m;
            nz(c, m);
            npc = pc + 3;
            break;
        }

        // Immediate unofficials.
        case 0x0B: case 0x2B: {
            c.a &= rd(pc + 1, F_POLL_LAST);
            nz(c, c.a);
            // The carry copies bit 7 of the AND result, as if that result had been shifted left,
            // while A keeps it unshifted.
            c.c = c.n;
            npc = pc + 2;
            break;
        }
        case 0x4B: {
            u8 t = c.a & rd(pc + 1, F_POLL_LAST);
            c.c = t & 1;
            c.a = t >> 1;
            nz(c, c.a);
            npc = pc + 2;
            break;
        }
        case 0x6B: {
            u8 t = c.a & rd(pc + 1, F_POLL_LAST);
            // Uses the old carry, so it must come before the carry is replaced. t = $C0 with C = 1
            // gives A = $E0 and C = 1; bits 6 and 5 of A are equal, so V = 0.
            c.a = static_cast<u8>(t >> 1 | c.c << 7);
            c.c = t >> 7;
            c.v = ((c.a >> 6) ^ (c.a >> 5)) & 1;
            nz(c, c.a);
            npc = pc + 2;
            break;
        }
        // The old A plays no part: the result is X AND the operand. On real chips this opcode is
        // unstable; here it has one fixed outcome.
        case 0x8B: { c.a = c.x & rd(pc + 1, F_POLL_LAST); nz(c, c.a); npc = pc + 2; break; }
        case 0xAB: { c.a = c.x = rd(pc + 1, F_POLL_LAST); nz(c, c.a); npc = pc + 2; break; }
        // Subtracts without a borrow coming in and sets the carry as a compare does; V is
        // untouched. A = $0F and X = $3C give t = $0C, and operand $0D leaves X = $FF with C = 0.
        case 0xCB: {
            u8 m = rd(pc + 1, F_POLL_LAST);
            u8 t = c.a & c.x;
            c.c = t >= m;
            c.x = static_cast<u8>(t - m);
            nz(c, c.x);
            npc = pc + 2;
            break;
        }
        case 0xEB: op_sbc(c, rd(pc + 1, F_POLL_LAST)); npc = pc + 2; break;

        // Reading NOPs.
        case 0x80: case 0x82: case 0x89: case 0xC2: case 0xE2:
            rd(pc + 1, F_POLL_LAST); npc = pc + 2; break;
        // The value is thrown away but the access is real: it can trigger a device register, it
        // polls, and the read hook still runs for RAM.
        case 0x04: case 0x44: case 0x64: load(pc, ea_zp(pc)); npc = pc + 2; break;
        case 0x14: case 0x34: case 0x54: case 0x74: case 0xD4: case 0xF4:
            load(pc, ea_zpi(pc, c.x)); npc = pc + 2; break;
        case 0x0C: load(pc, ea_abs(pc)); npc = pc + 3; break;
        case 0x1C: case 0x3C: case 0x5C: case 0x7C: case 0xDC: case 0xFC:
            load(pc, ea_absi_r(pc, c.x)); npc = pc + 3; break;

        // ---- Stores. ----
        STORE(0x81, ea_izx(pc, c.x), 2, c.a)
        STORE(0x85, ea_zp(pc), 2, c.a)
        STORE(0x8D, ea_abs(pc), 3, c.a)
        STORE(0x91, ea_izy_w(pc, c.y), 2, c.a)
        STORE(0x95, ea_zpi(pc, c.x), 2, c.a)
        STORE(0x99, ea_absi_w(pc, c.y), 3, c.a)
        STORE(0x9D, ea_absi_w(pc, c.x), 3, c.a)
        STORE(0x86, ea_zp(pc), 2, c.x)
        STORE(0x8E, ea_abs(pc), 3, c.x)
        STORE(0x96, ea_zpi(pc, c.y), 2, c.x)
        STORE(0x84, ea_zp(pc), 2, c.y)
        STORE(0x8C, ea_abs(pc), 3, c.y)
        STORE(0x94, ea_zpi(pc, c.x), 2, c.y)
        STORE(0x83, ea_izx(pc, c.x), 2, static_cast<u8>(c.a & c.x))
        STORE(0x87, ea_zp(pc), 2, static_cast<u8>(c.a & c.x))
        STORE(0x8F, ea_abs(pc), 3, static_cast<u8>(c.a & c.x))
        STORE(0x97, ea_zpi(pc, c.y), 2, static_cast<u8>(c.a & c.x))

        // Unstable stores.
        case 0x93: unstable_store(izy_base(pc), c.y, c.x, static_cast<u8>(c.a & (c.x | 0xF5))); npc = pc + 2; break;
        // In x | 0xF5 only bits 1 and 3 depend on X, so those two bits of A are masked by X and
        // the others pass through.
        case 0x9F: unstable_store(ea_abs(pc), c.y, c.x, static_cast<u8>(c.a & (c.x | 0xF5))); npc = pc + 3; break;
        case 0x9B: {
            u16 base = ea_abs(pc);
            // The stack pointer changes before the store, but neither the address nor the value
            // depends on it. Flags are left alone.
            c.s = c.a & c.x;
            unstable_store(base, c.y, c.x, static_cast<u8>(c.a & (c.x | 0xF5)));
            npc = pc + 3;
            break;
        }
        // The index and the stored register are swapped between this opcode and the next: Y is
        // stored indexed by X here, X indexed by Y there.
        case 0x9C: unstable_store(ea_abs(pc), c.x, c.y, c.y); npc = pc + 3; break;
        case 0x9E: unstable_store(ea_abs(pc), c.y, c.x, c.x); npc = pc + 3; break;

        // ---- Read-modify-writes. ----
        RMW_GROUP(0x00, [&](u8 m) { return op_asl(c, m); })
        RMW_GROUP(0x20, [&](u8 m) { return op_rol(c, m); })
        RMW_GROUP(0x40, [&](u8 m) { return op_lsr(c, m); })
        RMW_GROUP(0x60, [&](u8 m) { return op_ror(c, m); })
        RMW_GROUP(0xC0, [&](u8 m) { m = static_cast<u8>(m - 1); nz(c, m); return m; })
        RMW_GROUP(0xE0, [&](u8 m) { m = static_cast<u8>(m + 1); nz(c, m); return m; })
        URMW_GROUP(0x00, [&](u8 m) { m = op_asl(c, m); c.a |= m; nz(c, c.a); return m; })
        URMW_GROUP(0x20, [&](u8 m) { m = op_rol(c, m); c.a &= m; nz(c, c.a); return m; })
        URMW_GROUP(0x40, [&](u8 m) { m = op_lsr(c, m); c.a ^= m; nz(c, c.a); return m; })
        URMW_GROUP(0x60, [&](u8 m) { m = op_ror(c, m); op_adc(c, m); return m; })
        URMW_GROUP(0xC0, [&](u8 m) { m = static_cast<u8>(m - 1); op_cmp(c, c.a, m); return m; })
        URMW_GROUP(0xE0, [&](u8 m) { m = static_cast<u8>(m + 1); op_sbc(c, m); return m; })

        // Accumulator shifts.
        case 0x0A: implied(pc); c.a = op_asl(c, c.a); npc = pc + 1; break;
        case 0x2A: implied(pc); c.a = op_rol(c, c.a); npc = pc + 1; break;
        case 0x4A: implied(pc); c.a = op_lsr(c, c.a); npc = pc + 1; break;
        case 0x6A: implied(pc); c.a = op_ror(c, c.a); npc = pc + 1; break;

        // ---- Implied. The poll comes before the effect (CLI/SEI act after it). ----
        case 0x18: implied(pc); c.c = 0; npc = pc + 1; break;
        case 0x38: implied(pc); c.c = 1; npc = pc + 1; break;
        case 0x58: implied(pc); c.i = 0; npc = pc + 1; break;
        case 0x78: implied(pc); c.i = 1; npc = pc + 1; break;
        case 0xB8: implied(pc); c.v = 0; npc = pc + 1; break;
        case 0xD8: implied(pc); c.d = 0; npc = pc + 1; break;
        case 0xF8: implied(pc); c.d = 1; npc = pc + 1; break;
        case 0x88: implied(pc); c.y--; nz(c, c.y); npc = pc + 1; break;
        case 0xC8: implied(pc); c.y++; nz(c, c.y); npc = pc + 1; break;
        case 0xCA: implied(pc); c.x--; nz(c, c.x); npc = pc + 1; break;
        case 0xE8: implied(pc); c.x++; nz(c, c.x); npc = pc + 1; break;
        case 0x8A: implied(pc); c.a = c.x; nz(c, c.a); npc = pc + 1; break;
        case 0x98: implied(pc); c.a = c.y; nz(c, c.a); npc = pc + 1; break;
        case 0xA8: implied(pc); c.y = c.a; nz(c, c.y); npc = pc + 1; break;
        case 0xAA: implied(pc); c.x = c.a; nz(c, c.x); npc = pc + 1; break;
        case 0xBA: implied(pc); c.x = c.s; nz(c, c.x); npc = pc + 1; break;
        // Unlike the other transfers, this one leaves N and Z alone.
        case 0x9A: implied(pc); c.s = c.x; npc = pc + 1; break;
        case 0x1A: case 0x3A: case 0x5A: case 0x7A: case 0xDA: case 0xEA: case 0xFA:
            implied(pc); npc = pc + 1; break;

        // ---- Stack. ----
        case 0x48:
            rd(pc + 1, F0);
            wr(stack(c.s), c.a, F_POLL_LAST);
            c.s--;
            npc = pc + 1;
            break;
        case 0x08:
            rd(pc + 1, F0);
            // The pushed copy has bits 4 and 5 set, as with BRK; cpu_pack_p alone leaves bit 4
            // clear.
            wr(stack(c.s), static_cast<u8>(cpu_pack_p(c) | 0x30), F_POLL_LAST);
            c.s--;
            npc = pc + 1;
            break;
        case 0x68:
            rd(pc + 1, F0);
            // A dummy read at the old stack pointer takes up the cycle in which the pointer is
            // incremented.
            rd(stack(c.s), F0);
            c.s++;
            c.a = rd(stack(c.s), F_POLL_LAST);
            nz(c, c.a);
            npc = pc + 1;
            break;
        case 0x28:
            rd(pc + 1, F0);
            rd(stack(c.s), F0);
            c.s++;
            cpu_unpack_p(c, rd(stack(c.s), F_POLL_LAST));
            npc = pc + 1;
            break;

        // ---- Control flow. ----
        case 0x20: {
            u8 lo = rd(pc + 1, F0);
            rd(stack(c.s), F0);
            // The pushed address is that of the last byte of JSR, not of the next instruction. JSR
            // at $8000 pushes $80 and $02, and RTS adds 1 to reach $8003.
            u16 ret = static_cast<u16>(pc + 2);
            wr(stack(c.s), static_cast<u8>(ret >> 8), F0);
            c.s--;
            wr(stack(c.s), static_cast<u8>(ret), F0);
            c.s--;
            // The high target byte is read only after both pushes, so a JSR running inside the
            // stack page can see it overwritten by its own push.
            u8 hi = rd(ret, F_POLL_LAST);
            npc = static_cast<u16>(lo | hi << 8);
            break;
        }
        case 0x60: {
            rd(pc + 1, F0);
            rd(stack(c.s), F0);
            u8 lo = rd(stack(static_cast<u8>(c.s + 1)), F0);
            u8 hi = rd(stack(static_cast<u8>(c.s + 2)), F0);
            u16 pulled = static_cast<u16>(lo | hi << 8);
            rd(pulled, F_POLL_LAST);
            c.s = static_cast<u8>(c.s + 2);
            // The hook may look at or change the processor state, so pc and the stack pointer are
            // stored first. Returning here keeps the assignment at the end of the switch from
            // overwriting pc.
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x40: {
            rd(pc + 1, F0);
            rd(stack(c.s), F0);
            cpu_unpack_p(c, rd(stack(static_cast<u8>(c.s + 1)), F0));
            u8 lo = rd(stack(static_cast<u8>(c.s + 2)), F0);
            u8 hi = rd(stack(static_cast<u8>(c.s + 3)), F_POLL_LAST);
            c.s = static_cast<u8>(c.s + 3);
            // The address is used as pulled, without the + 1 of RTS, because cpu_interrupt pushes
            // the exact resume address.
            npc = static_cast<u16>(lo | hi << 8);
            break;
        }
        case 0x4C: {
            u8 lo = rd(pc + 1, F0);
            u8 hi = rd(pc + 2, F_POLL_LAST);
            npc = static_cast<u16>(lo | hi << 8);
            break;
        }
        case 0x6C: {
            u16 ptr = ea_abs(pc);
            u8 lo = rd(ptr, F0);
            // The pointer's increment does not carry into its high byte: JMP ($10FF) takes the low
            // byte from $10FF and the high byte from $1000.
            u8 hi = rd(static_cast<u16>((ptr & 0xFF00) | ((ptr + 1) & 0xFF)), F_POLL_LAST);
            npc = static_cast<u16>(lo | hi << 8);
            break;
        }
        case 0x00:
            cpu_interrupt(1);
            // cpu_interrupt has already loaded pc from the vector.
            return;

        case 0x10: npc = branch(pc, !c.n); break;
        case 0x30: npc = branch(pc, c.n); break;
        case 0x50: npc = branch(pc, !c.v); break;
        case 0x70: npc = branch(pc, c.v); break;
        case 0x90: npc = branch(pc, !c.c); break;
        case 0xB0: npc = branch(pc, c.c); break;
        case 0xD0: npc = branch(pc, !c.z); break;
        case 0xF0: npc = branch(pc, c.z); break;

        // JAM: pc stays at the opcode.
        case 0x02: case 0x12: case 0x22: case 0x32: case 0x42: case 0x52:
        case 0x62: case 0x72: case 0x92: case 0xB2: case 0xD2: case 0xF2:
            cpu_jam();
            return;

        default:
            // The cases cover all 256 opcode values. Removing one without a replacement would make
            // reaching this point undefined behaviour.
            __builtin_unreachable();
    }
    c.pc = npc;
}
// clang-format on
