// Instruction and cycle traces. Every call folds into the running digest, which
// a hash line compares between runs; lines go to the trace file only while the
// traced frame runs, so a trace shows one frame but the digest covers them all.
#include "core/trace.h"

#include "core/hash.h"

TraceState cyc_trace;

void trace_insn(u16 pc, u8 a, u8 x, u8 y, u8 s, u8 p) {
    TraceState& t = cyc_trace;
    const u64 r = u64{1} << 48 | u64{pc} << 32 | u64{a} << 24 | u64{x} << 16 | u64{y} << 8 | s;
    t.digest = cyc_hash_combine(t.digest, r);
    t.digest = cyc_hash_combine(t.digest, p);
    if (t.file)
        std::fprintf(t.file, "%u INSN PC=%04X A=%02X X=%02X Y=%02X S=%02X P=%02X\n", t.cycle_number, pc, a, x, y, s, p);
}

void trace_access(u16 address, u8 value, u8 write) {
    TraceState& t = cyc_trace;
    // A DMA read after the processor's access in the same cycle does not replace it.
    if (t.noted) return;
    t.address = address;
    t.value = value;
    t.write = write;
    t.noted = 1;
}

void trace_dma(u8 kind) {
    cyc_trace.dma = 1;
    cyc_trace.dma_kind = kind;
}

void trace_cycle(u8 last, u8 db) {
    TraceState& t = cyc_trace;
    const char kind = t.noted ? (t.write ? 'W' : 'R') : '-';
    if (t.cycle_hook) {
        const TraceCycleRecord rec{t.cycle_number, t.address, t.value, db, kind, t.dma, t.dma_kind, last};
        t.cycle_hook(&rec, db);
    }

    const u64 access = u64{t.address} << 16 | u64{t.value} << 8 | db;
    if (t.dma && t.dma_kind) {
        // Only the halt itself enters the digest; the line shows the address for the reader.
        t.digest = cyc_hash_combine(t.digest, u64{2} << 48);
        if (t.file) std::fprintf(t.file, "%u H (%04X)\n", t.cycle_number, t.address);
    } else if (t.dma) {
        const char k = t.noted ? (t.write ? 'w' : 'r') : 'M';
        t.digest = cyc_hash_combine(t.digest, u64(u8(k)) << 40 | access);
        if (t.file) std::fprintf(t.file, "%u %c %04X %02X db=%02X\n", t.cycle_number, k, t.address, t.value, db);
    } else {
        t.digest = cyc_hash_combine(t.digest, u64{last} << 48 | u64(u8(kind)) << 40 | access);
        if (t.file)
            std::fprintf(t.file, "%u %c %04X %02X db=%02X%s\n", t.cycle_number, kind, t.address, t.value, db,
                         last ? " done" : "");
    }

    t.cycle_number += 1;
    t.dma_kind = 0;
    t.dma = 0;
    t.noted = 0;
    t.address = 0;
    t.value = 0;
}
