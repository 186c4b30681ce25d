// The per-cycle and per-instruction trace: the line for each kind of cycle, the
// first-access rule, what enters the digest, and the record handed to a cycle hook.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/hash.h"
#include "core/trace.h"

namespace {

// Owns one traced run: building it zeroes the global trace state, switches tracing on and points
// it at a temporary file. Destroying it closes the file and zeroes the state again, so no closed
// handle, hook or digest reaches the next case. As the state is global, two of these must not
// overlap.
struct TraceFile {
    FILE* f = std::tmpfile();
    TraceFile() {
        std::memset(&cyc_trace, 0, sizeof cyc_trace);
        cyc_trace.enabled = 1;
        cyc_trace.file = f;
    }
    ~TraceFile() {
        std::fclose(f);
        std::memset(&cyc_trace, 0, sizeof cyc_trace);
    }
    // Returns everything written since the start. Reading to the end leaves the position there, so
    // later trace lines append and a second call returns old and new text together.
    std::string text() {
        std::fflush(f);
        std::string s;
        std::rewind(f);
        for (int ch; (ch = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(ch));
        return s;
    }
};

struct Access {
    u16 address;
    u8 value;
    u8 write;
};

// One cycle and its expected line. Digest tests leave the name and line empty, as they compare
// neither.
struct CycleCase {
    const char* name;
    std::vector<Access> accesses;
    int dma;  // -1 none, else trace_dma's kind
    u8 last;
    u8 db;
    const char* line;
};

// Accesses and the DMA note must come before trace_cycle, which closes the cycle and uses them up.
void run_cycle(const CycleCase& c) {
    for (const Access& a : c.accesses) trace_access(a.address, a.value, a.write);
    if (c.dma >= 0) trace_dma(static_cast<u8>(c.dma));
    trace_cycle(c.last, c.db);
}

// Lines start with 7 because the test presets that cycle number. A DMA cycle prints its letter in
// lower case, or M when idle, and a halt prints only the address. Neither gets " done", even in
// rows with last set to 1.
const CycleCase kCycles[] = {
    {"idle", {}, -1, 0, 0x5A, "7 - 0000 00 db=5A\n"},
    {"read", {{0x1234, 0x56, 0}}, -1, 0, 0x56, "7 R 1234 56 db=56\n"},
    {"final write", {{0x0010, 0x42, 1}}, -1, 1, 0x42, "7 W 0010 42 db=42 done\n"},
    {"idle final", {}, -1, 1, 0x00, "7 - 0000 00 db=00 done\n"},
    {"first access kept", {{0x8000, 0xA9, 0}, {0x4014, 0x02, 1}}, -1, 0, 0xA9, "7 R 8000 A9 db=A9\n"},
    {"dma read", {{0x0200, 0x11, 0}}, 0, 0, 0x11, "7 r 0200 11 db=11\n"},
    {"dma write", {{0x2004, 0x11, 1}}, 0, 1, 0x11, "7 w 2004 11 db=11\n"},
    {"dma idle", {}, 0, 0, 0x33, "7 M 0000 00 db=33\n"},
    {"dma after processor read", {{0x8003, 0xEA, 0}, {0xC000, 0x77, 0}}, 0, 0, 0xEA, "7 r 8003 EA db=EA\n"},
    {"halt", {{0x8003, 0xEA, 0}}, 1, 0, 0xEA, "7 H (8003)\n"},
    {"halt without access", {}, 1, 1, 0xEA, "7 H (0000)\n"},
};

}  // namespace

TEST(TraceCycle, LinePerKindOfCycle) {
    for (const CycleCase& c : kCycles) {
        TraceFile t;
        cyc_trace.cycle_number = 7;
        run_cycle(c);
        EXPECT_EQ(t.text(), c.line) << c.name;
        EXPECT_EQ(cyc_trace.cycle_number, 8u) << c.name;
        // The notes belong to the closed cycle only.
        trace_cycle(0, 0);
        EXPECT_EQ(t.text(), std::string(c.line) + "8 - 0000 00 db=00\n") << c.name;
    }
}

TEST(TraceCycle, DigestDoesNotDependOnTheFile) {
    u64 with_file;
    {
        // The inner scope ends this run before the second begins; otherwise its destructor would
        // wipe the second run's state. The digest is copied out before that happens.
        TraceFile t;
        for (const CycleCase& c : kCycles) run_cycle(c);
        trace_insn(0x8000, 1, 2, 3, 0xFD, 0x04);
        with_file = cyc_trace.digest;
    }
    TraceFile t;
    cyc_trace.file = nullptr;
    for (const CycleCase& c : kCycles) run_cycle(c);
    trace_insn(0x8000, 1, 2, 3, 0xFD, 0x04);
    EXPECT_EQ(cyc_trace.digest, with_file);
    EXPECT_NE(with_file, 0u);
    // Only closed cycles count: the eleven table rows advance the number from 0 to 11, and
    // trace_insn adds nothing.
    EXPECT_EQ(cyc_trace.cycle_number, sizeof kCycles / sizeof kCycles[0]);
}

// Cycles differing in one respect: whether the digests must differ.
TEST(TraceCycle, WhatEntersTheDigest) {
    struct Pair {
        const char* name;
        CycleCase x, y;
        bool differ;
    };
    const Pair pairs[] = {
        {"halt address", {"", {{0x8003, 1, 0}}, 1, 0, 9, ""}, {"", {{0x9000, 2, 0}}, 1, 1, 7, ""}, false},
        {"halt or transfer", {"", {}, 1, 0, 0, ""}, {"", {}, 0, 0, 0, ""}, true},
        {"data bus", {"", {}, -1, 0, 1, ""}, {"", {}, -1, 0, 2, ""}, true},
        {"last", {"", {}, -1, 0, 0, ""}, {"", {}, -1, 1, 0, ""}, true},
        {"read or write", {"", {{1, 2, 0}}, -1, 0, 0, ""}, {"", {{1, 2, 1}}, -1, 0, 0, ""}, true},
        {"dma or not", {"", {{1, 2, 0}}, 0, 0, 0, ""}, {"", {{1, 2, 0}}, -1, 0, 0, ""}, true},
        {"value", {"", {{1, 2, 0}}, -1, 0, 0, ""}, {"", {{1, 3, 0}}, -1, 0, 0, ""}, true},
        {"address", {"", {{1, 2, 0}}, -1, 0, 0, ""}, {"", {{0x101, 2, 0}}, -1, 0, 0, ""}, true},
        {"later access", {"", {{1, 2, 0}}, -1, 0, 0, ""}, {"", {{1, 2, 0}, {5, 6, 1}}, -1, 0, 0, ""}, false},
    };
    for (const Pair& p : pairs) {
        TraceFile t;
        cyc_trace.file = nullptr;
        run_cycle(p.x);
        const u64 dx = cyc_trace.digest;
        // The second cycle must start from digest 0 as the first did, or even equal cycles would
        // compare as different.
        std::memset(&cyc_trace, 0, sizeof cyc_trace);
        run_cycle(p.y);
        EXPECT_EQ(dx != cyc_trace.digest, p.differ) << p.name;
    }
    // An idle cycle folds kind '-' with address and value 0.
    TraceFile t;
    trace_cycle(0, 0x5A);
    // The folded word is 0x2D000000005A: '-' is 0x2D, shifted up 40 bits, and the data bus value
    // fills the low byte.
    EXPECT_EQ(cyc_trace.digest, cyc_hash_combine(0, u64{'-'} << 40 | 0x5A));
}

TEST(TraceCycle, InstructionLine) {
    TraceFile t;
    cyc_trace.cycle_number = 123;
    trace_insn(0xC5F5, 0x00, 0x01, 0xFF, 0xFB, 0xC7);
    EXPECT_EQ(t.text(), "123 INSN PC=C5F5 A=00 X=01 Y=FF S=FB P=C7\n");
    // An instruction does not close a cycle.
    EXPECT_EQ(cyc_trace.cycle_number, 123u);

    // Registers and status each reach the digest.
    const u64 base = cyc_trace.digest;
    // Row 0 is the reference; the others change one input each: P, then Y, then the low byte of
    // PC, which is joined to 0xC500 below.
    const u8 regs[][6] = {{0xF5, 0, 1, 0xFF, 0xFB, 0xC7},
                          {0xF5, 0, 1, 0xFF, 0xFB, 0xC6},
                          {0xF5, 0, 1, 0xFE, 0xFB, 0xC7},
                          {0xF4, 0, 1, 0xFF, 0xFB, 0xC7}};
    u64 seen[4];
    for (int i = 0; i < 4; ++i) {
        // Each row starts from the same digest, so a difference can come only from its own values.
        cyc_trace.digest = base;
        trace_insn(static_cast<u16>(0xC500 | regs[i][0]), regs[i][1], regs[i][2], regs[i][3], regs[i][4], regs[i][5]);
        seen[i] = cyc_trace.digest;
    }
    for (int i = 1; i < 4; ++i) EXPECT_NE(seen[0], seen[i]) << i;
}

TEST(TraceCycle, HookSeesTheClosedCycle) {
    // Statics let the hook lambda store its results without capturing anything. They outlive the
    // test, so the count is reset on each run.
    static TraceCycleRecord got;
    static u8 got_db;
    static int calls;
    calls = 0;
    TraceFile t;
    cyc_trace.file = nullptr;
    cyc_trace.cycle_hook = [](const TraceCycleRecord* r, u8 db) {
        got = *r;
        got_db = db;
        ++calls;
    };
    cyc_trace.cycle_number = 40;
    // The access value 0x99 and bus value 0x98 differ, so a record that swapped them would fail.
    trace_access(0x2004, 0x99, 1);
    trace_dma(0);
    trace_cycle(1, 0x98);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(got.cycle, 40u);
    EXPECT_EQ(got.address, 0x2004);
    EXPECT_EQ(got.value, 0x99);
    EXPECT_EQ(got.data_bus, 0x98);
    EXPECT_EQ(got_db, 0x98);
    EXPECT_EQ(got.kind, 'W');  // the hook sees the plain kind even on a DMA cycle
    EXPECT_EQ(got.dma, 1);
    EXPECT_EQ(got.dma_kind, 0);
    EXPECT_EQ(got.last, 1);

    // A halt with no access: the hook still gets the plain '-' kind, and nothing remains of the
    // write before it.
    trace_dma(1);
    trace_cycle(0, 0);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(got.cycle, 41u);
    EXPECT_EQ(got.kind, '-');
    EXPECT_EQ(got.dma_kind, 1);
}
