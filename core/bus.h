// Bus decode: which device answers a processor access, the open-bus latches,
// the processor's shared access operations with the interrupt poll folded in,
// and the span path that only counts cycles of internal-RAM accesses.
#pragma once
#include "core/types.h"

// Access flags of cpu_read / cpu_write.
enum : u8 {
    CPU_POLL = 1,      // poll interrupts (IRQ pending set anew)
    CPU_POLL_SET = 2,  // reads only: poll that can set but not clear the pending IRQ
    CPU_LAST = 4,      // last cycle of the instruction
    CPU_POLL_NMI = 8,  // poll only the NMI edge (the interrupt sequence's third stack access)
};

u8 bus_read(u16 address);
u8 bus_read_decode(u16 address);
void bus_write(u16 address, u8 value);
void bus_write_decode(u16 address, u8 value);
u8 bus_prg_fetch(u16 address, u8 known);
u8 bus_prg_fetch_known(u16 address, u8 value);

u8 cpu_read(u16 address, u8 flags);
// The opcode fetch cycle of an interpreted instruction (traced when tracing is on).
u8 cpu_fetch_opcode(u16 pc);
void cpu_write(u16 address, u8 value, u8 flags);
u8 cpu_apply_ram_hook(u16 pc, u16 address, u8 value);

// Write watch: internal RAM at index address & $7FF, the first 32 KB of PRG RAM at $800 + offset.
constexpr u32 CYC_WRITE_WATCH_SIZE = 34816;
extern u8 cyc_write_watch[CYC_WRITE_WATCH_SIZE];
using CycWriteWatchCb = void (*)(u32 index, u8 value, u8* flags);
extern CycWriteWatchCb cyc_write_watch_cb;
void cyc_write_watch_default(u32 index, u8 value, u8* flags);

// Span state.
struct CycLastAccess {
    u16 address;
    u8 value;
    u8 kind;  // CycBusKind
    u8 driven;
};
extern u8 cyc_span_allowed;
extern u8* cyc_span_ram;
extern i32 cyc_span_budget;
extern i32 cyc_span_pending;
extern CycLastAccess cyc_last_access;
extern u64 cyc_span_count;
extern u64 cyc_span_cycles;
extern u64 cyc_span_leads;  // spans begun right after a register access
// Set while the interpreter runs spans: a span may then start with the IRQ line
// up while the I flag masks it, and an access whose poll would see the line (the
// flag cleared) leaves the span.
extern u8 cyc_span_irq_masked;

extern u8 cyc_prg_modified;      // PRG ROM bytes were patched
extern u64 cyc_isolated_stores;  // device-register stores in isolated-call mode

// ROM read patches (filled by the runtime services).
struct CycRomPatch {
    u8 by_offset;  // 1: match on PRG offset and compare byte; 0: match on address
    u8 compare;
    u8 value;
    u8 reserved;
    u32 target;  // PRG offset or CPU address
};
constexpr int CYC_ROM_PATCH_MAX = 64;
extern CycRomPatch* cyc_rom_patches;  // null when no table exists
extern int cyc_rom_patch_count;

// Set while the runtime's own RTS trampoline is installed as cyc_rts_hook.
extern void (*cyc_rts_trampoline)();

// hw.tick after a refill ran the rest of a cycle that a register access had
// begun: nothing of that cycle is left, and the next cycle's tick 0 is owed.
constexpr u8 CYC_TICK_CYCLE_DONE = 12;

void cyc_span_flush();
void cyc_span_stop();
bool cyc_span_refill();
i32 cyc_span_next_budget();
void cyc_span_update_allowed();
