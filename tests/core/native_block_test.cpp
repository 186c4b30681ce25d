// A block function translated by hand to the generated-code contract, run against
// the interpreter on the same program: every frame's machine hashes must agree,
// with spans on (the native path) and off (the interpreter).
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "core/bus.h"
#include "core/loader.h"
#include "core/machine.h"
#include "core/native.h"
#include "core/native_gen.h"
#include "core/run_loop.h"
#include "tests/core/hand_block.h"
#include "tests/support/testing.h"

namespace {

using Loop = hand_block::CountingLoop<0x8000, 0x0300>;

u8 bitmap[512];
NativeBlock blocks[4] = {Loop::block, nullptr, nullptr, nullptr};
NativeRow rows[NATIVE_TABLE_ROWS];
u8 code_bitmap[NATIVE_CODE_BITMAP_BYTES];
NativePageCross cross[NATIVE_PAGE_CROSS_ROWS];
GeneratedProgramInfo info;
GeneratedProgram program = {&info, rows, code_bitmap, cross, "block-test", "Block test"};

// Set-up on the interpreter: inhibit the frame IRQ and switch rendering on (spans
// are granted only then), then jump in.
const u8 kSetup[] = {0xA9, 0x40, 0x8D, 0x17, 0x40, 0xA9, 0x1E, 0x8D, 0x01, 0x20, 0x4C, 0x00, 0x80};

std::vector<u32> watched_writes;

void record_watch(u32 index, u8 value, u8*) { watched_writes.push_back(index << 8 | value); }

// With `watch` set, that RAM byte is watched and every change it sees is recorded.
std::vector<std::pair<u64, u64>> run(bool native, int frames, u16 watch = 0) {
    std::vector<u8> img = hand_block::nrom_image(Loop::bytes, kSetup);
    EXPECT_TRUE(cart_load_image(img.data(), img.size()));
    native_install(native ? &program : nullptr);
    cyc_interp_spans = native ? 1 : 0;  // the interpreter as the reference: no spans
    cyc_power_on(0);
    cyc_exec_power_on();
    watched_writes.clear();
    if (watch) {
        cyc_write_watch[watch & 0x7FF] = 1;
        cyc_write_watch_cb = record_watch;
    }
    std::vector<std::pair<u64, u64>> lines;
    for (int f = 0; f < frames; ++f) {
        cyc_run_frame();
        lines.push_back({cyc_state_hash(), cyc_hw_hash()});
    }
    if (watch) {
        cyc_write_watch[watch & 0x7FF] = 0;
        cyc_write_watch_cb = cyc_write_watch_default;
    }
    cyc_interp_spans = 1;
    native_install(nullptr);
    return lines;
}

void install_rows() {
    std::memset(rows, 0, sizeof rows);
    std::memset(bitmap, 0, sizeof bitmap);
    for (u16 a : Loop::entries) bitmap[(a & 0xFFF) >> 3] |= 1 << (a & 7);
    rows[0].entry_bitmap = bitmap;
    rows[0].blocks = blocks;
}

}  // namespace

TEST(NativeBlock, MatchesTheInterpreterFrameByFrame) {
    install_rows();
    cyc_exec_stats = {};
    auto interp = run(false, 30);
    u64 interp_native = cyc_exec_stats.native_cycles;
    cyc_exec_stats = {};
    auto native = run(true, 30);
    EXPECT_EQ(interp_native, 0u);
    EXPECT_GT(cyc_exec_stats.native_cycles, cyc_exec_stats.interp_rom_cycles);
    EXPECT_GT(cyc_span_count, 0u);  // RAM accesses and known fetches were batched
    EXPECT_EQ(interp, native);
}

// A store to a watched RAM byte in the middle of an open span still reaches the
// watch, once per change and in order, as on the interpreter.
TEST(NativeBlock, WatchedRamStoresLeaveTheSpan) {
    install_rows();
    auto interp = run(false, 10, 0x0300);
    std::vector<u32> interp_writes = watched_writes;
    const u64 spans_before = cyc_span_count;
    auto native = run(true, 10, 0x0300);
    EXPECT_GT(cyc_span_count, spans_before);
    EXPECT_GT(interp_writes.size(), 100u);
    EXPECT_EQ(interp_writes, watched_writes);
    EXPECT_EQ(interp, native);
}
