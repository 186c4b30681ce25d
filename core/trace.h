// Instruction and cycle traces: the switch the hot paths test, and the calls they make.
#pragma once
#include "core/types.h"

struct TraceState {
    u8 enabled;
};
extern TraceState cyc_trace;

void trace_insn(u16 pc, u8 a, u8 x, u8 y, u8 s, u8 p);
void trace_access(u16 address, u8 value, u8 write);
void trace_dma(u8 kind);
void trace_cycle(u8 last, u8 data_bus);
