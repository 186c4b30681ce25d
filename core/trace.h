// Instruction and cycle traces: the switch the hot paths test, the access noted
// for the current cycle, the trace file and the running digest of every traced
// instruction and cycle since power-on (or the loaded state).
#pragma once
#include <cstddef>
#include <cstdio>

#include "core/types.h"

// One closed cycle, as handed to a cycle hook.
struct TraceCycleRecord {
    u32 cycle;  // cycle number
    u16 address;
    u8 value;
    u8 data_bus;
    char kind;    // '-', 'R' or 'W'
    u8 dma;       // a DMA cycle
    u8 dma_kind;  // 0 transfer, 1 repeat of the halted processor's read
    u8 last;      // an instruction's final cycle
};
static_assert(sizeof(TraceCycleRecord) == 12);

using TraceCycleHook = void (*)(const TraceCycleRecord* record, u8 data_bus);

struct TraceState {
    u8 enabled;  // tested before every call on the hot paths, so it leads
    // The access noted for the current cycle; only the first one counts.
    u8 value;
    u16 address;
    u8 dma_kind;
    u8 dma;
    u8 write;
    u8 noted;
    u32 cycle_number;  // number of the next traced cycle
    u64 digest;        // running hash of every traced event
    TraceCycleHook cycle_hook;
    FILE* file;  // lines are written only while this is open
};
static_assert(offsetof(TraceState, enabled) == 0);
extern TraceState cyc_trace;

void trace_insn(u16 pc, u8 a, u8 x, u8 y, u8 s, u8 p);
void trace_access(u16 address, u8 value, u8 write);
void trace_dma(u8 kind);
void trace_cycle(u8 last, u8 data_bus);
