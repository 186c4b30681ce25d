// The in-memory machine snapshot: full and compact captures bring the machine
// back exactly (same hash lines afterwards), the compact one copies only the
// program RAM in use, and the captured RAM is readable.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "cart/cart.h"
#include "core/hw.h"
#include "core/run_loop.h"
#include "host/state.h"
#include "tests/host/state_rig.h"
#include "tests/support/romrun.h"

namespace {

std::vector<std::pair<u64, u64>> lines(int n) {
    std::vector<std::pair<u64, u64>> out;
    for (int i = 0; i < n; ++i) {
        cyc_run_frame();
        out.push_back(state_rig::hash_line());
    }
    return out;
}

void check_restore(bool compact) {
    ASSERT_TRUE(kt::rom_load("blargg_collection/instr_test-v5/all_instrs.nes"));
    lines(30);
    MachineSnapshot* s = machine_snapshot_new();
    ASSERT_NE(s, nullptr);
    if (compact)
        machine_snapshot_capture_compact(s);
    else
        machine_snapshot_capture_full(s);
    std::vector<u8> state_before = state_rig::save();
    auto expected = lines(20);
    machine_snapshot_restore(s);
    // The machine records; the picture outputs and the trace are not part of a snapshot.
    state_rig::Parsed a = state_rig::parse(state_rig::save()), b = state_rig::parse(state_before);
    for (const char* t : {"CPU ", "HW  ", "TIME", "CART", "CHRR", "PPU ", "APU "}) {
        u32 tag = cyc_state_tag(*reinterpret_cast<const char(*)[5]>(t));
        ASSERT_NE(state_rig::find(b, tag), nullptr) << t;
        EXPECT_EQ(state_rig::find(a, tag)->data, state_rig::find(b, tag)->data) << t;
    }
    EXPECT_EQ(lines(20), expected);

    u32 size = 0;
    const u8* prg_ram = machine_snapshot_prg_ram(s, &size);
    EXPECT_EQ(size, cyc_cart.prg_ram_size);
    EXPECT_NE(prg_ram, nullptr);
    EXPECT_NE(machine_snapshot_ram(s), nullptr);
    EXPECT_EQ(machine_snapshot_chr_ram_size(s), cyc_cart.chr_ram_size);
    machine_snapshot_free(s);
}

TEST(StateSnapshot, FullCaptureRestoresExactly) { check_restore(false); }
TEST(StateSnapshot, CompactCaptureRestoresExactly) { check_restore(true); }

TEST(StateSnapshot, CompactCaptureSkipsUnusedProgramRam) {
    ASSERT_TRUE(kt::rom_load("blargg_collection/instr_test-v5/all_instrs.nes"));
    MachineSnapshot* s = machine_snapshot_new();
    ASSERT_NE(s, nullptr);
    cyc_hw.ram[5] = 0x42;
    machine_snapshot_capture_compact(s);
    EXPECT_EQ(machine_snapshot_ram(s)[5], 0x42);
    // A byte beyond the RAM in use is not part of the compact copy.
    const u32 beyond = cyc_cart.prg_ram_size;
    ASSERT_LT(beyond, sizeof cyc_cart.prg_ram);
    cyc_cart.prg_ram[beyond] = 0x99;
    cyc_cart.prg_ram[0] ^= 0xFF;
    const u8 first = static_cast<u8>(cyc_cart.prg_ram[0] ^ 0xFF);
    machine_snapshot_restore(s);
    EXPECT_EQ(cyc_cart.prg_ram[0], first);
    EXPECT_EQ(cyc_cart.prg_ram[beyond], 0x99);
    machine_snapshot_free(s);
    machine_snapshot_free(nullptr);
}

}  // namespace
