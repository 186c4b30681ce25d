// A traced run of a tiny program in internal RAM, through the real processor,
// clock and bus: instruction lines before each instruction's cycles, one line per
// cycle with its access, and " done" on each instruction's last cycle.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/trace.h"
#include "tests/core/cpu_rig.h"

namespace {

std::string traced_run(int instructions, bool with_file, u64* digest) {
    cpu_rig::setup(0x0300);
    // LDA #$42; STA $10; LDX $10; INX; PHA; JMP $0300
    cpu_rig::place(0x0300, {0xA9, 0x42, 0x85, 0x10, 0xA6, 0x10, 0xE8, 0x48, 0x4C, 0x00, 0x03});
    std::memset(&cyc_trace, 0, sizeof cyc_trace);
    cyc_trace.enabled = 1;
    FILE* f = std::tmpfile();
    cyc_trace.file = with_file ? f : nullptr;
    for (int i = 0; i < instructions; ++i) cpu_step();
    cyc_trace.file = nullptr;
    *digest = cyc_trace.digest;
    std::memset(&cyc_trace, 0, sizeof cyc_trace);
    std::string s;
    std::rewind(f);
    for (int ch; (ch = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(ch));
    std::fclose(f);
    return s;
}

}  // namespace

// Checked by eye once: each instruction's cycle count and accesses (INX and PHA
// read the next byte as a dummy, PHA pushes to $01FD), the registers before each
// instruction, and P with bits 4 and 5 clear.
TEST(TraceProgram, GoldenLines) {
    u64 digest = 0;
    EXPECT_EQ(traced_run(7, true, &digest),
              "0 INSN PC=0300 A=00 X=00 Y=00 S=FD P=04\n"
              "0 R 0300 A9 db=A9\n"
              "1 R 0301 42 db=42 done\n"
              "2 INSN PC=0302 A=42 X=00 Y=00 S=FD P=04\n"
              "2 R 0302 85 db=85\n"
              "3 R 0303 10 db=10\n"
              "4 W 0010 42 db=42 done\n"
              "5 INSN PC=0304 A=42 X=00 Y=00 S=FD P=04\n"
              "5 R 0304 A6 db=A6\n"
              "6 R 0305 10 db=10\n"
              "7 R 0010 42 db=42 done\n"
              "8 INSN PC=0306 A=42 X=42 Y=00 S=FD P=04\n"
              "8 R 0306 E8 db=E8\n"
              "9 R 0307 48 db=48 done\n"
              "10 INSN PC=0307 A=42 X=43 Y=00 S=FD P=04\n"
              "10 R 0307 48 db=48\n"
              "11 R 0308 4C db=4C\n"
              "12 W 01FD 42 db=42 done\n"
              "13 INSN PC=0308 A=42 X=43 Y=00 S=FC P=04\n"
              "13 R 0308 4C db=4C\n"
              "14 R 0309 00 db=00\n"
              "15 R 030A 03 db=03 done\n"
              "16 INSN PC=0300 A=42 X=43 Y=00 S=FC P=04\n"
              "16 R 0300 A9 db=A9\n"
              "17 R 0301 42 db=42 done\n");

    // The same run untraced to a file leaves the same digest.
    u64 quiet = 0;
    EXPECT_EQ(traced_run(7, false, &quiet), "");
    EXPECT_EQ(quiet, digest);
}
