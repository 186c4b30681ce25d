// Instruction and cycle traces. Only the switch exists so far; the trace file,
// its digest and the cycle records come with the headless outputs.
#include "core/trace.h"

TraceState cyc_trace;

void trace_insn(u16, u8, u8, u8, u8, u8) {}
void trace_access(u16, u8, u8) {}
void trace_dma(u8) {}
void trace_cycle(u8, u8) {}
