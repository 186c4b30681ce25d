// Save and load in the middle of a run change nothing: 600 frames straight and
// 300 frames, a save, a disturbed machine, a load and 300 more give the same
// hash line for every frame from 300 to 599, on the demo cartridge and on test
// ROMs of several boards (with CHR ROM and with CHR RAM, NTSC and PAL).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cart/cart.h"
#include "core/hw.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "host/state.h"
#include "tests/host/state_rig.h"
#include "tests/support/romrun.h"

namespace {

using Lines = std::vector<std::pair<u64, u64>>;

Lines run_lines(int frames) {
    Lines lines;
    for (int f = 0; f < frames; ++f) {
        cyc_run_frame();
        lines.push_back(state_rig::hash_line());
    }
    return lines;
}

// `load` powers the machine on with the cartridge; returns false when it cannot.
void check_round_trip(const std::function<bool()>& load) {
    ASSERT_TRUE(load());
    Lines straight = run_lines(600);
    straight.erase(straight.begin(), straight.begin() + 300);

    ASSERT_TRUE(load());
    run_lines(300);
    std::vector<u8> state = state_rig::save();
    ASSERT_FALSE(state.empty());
    // Disturb the machine so that only the load can bring it back.
    ASSERT_TRUE(load());
    run_lines(37);
    char msg[200] = "";
    ASSERT_TRUE(cyc_state_load(state.data(), state.size(), msg, sizeof msg)) << msg;
    Lines resumed = run_lines(300);
    ASSERT_EQ(resumed.size(), straight.size());
    for (size_t i = 0; i < straight.size(); ++i) {
        ASSERT_EQ(resumed[i], straight[i]) << "frame " << 300 + i;
    }
}

TEST(StateRoundTrip, DemoCartridge) {
    check_round_trip([] { return state_rig::load_demo(); });
}

struct RomCase {
    const char* name;
    const char* path;
    u8 region;
};

class StateRoundTripRom : public ::testing::TestWithParam<RomCase> {};

TEST_P(StateRoundTripRom, SameHashLinesAfterSaveAndLoad) {
    const RomCase c = GetParam();
    check_round_trip([&c] { return kt::rom_load(c.path, 0, c.region); });
}

INSTANTIATE_TEST_SUITE_P(Roms, StateRoundTripRom,
                         ::testing::Values(
                             // MMC1 with CHR RAM and program RAM.
                             RomCase{"Mmc1ChrRam", "blargg_collection/instr_test-v5/all_instrs.nes", 0},
                             // UxROM with CHR RAM.
                             RomCase{"UxromChrRam", "extra_collection/2_test/2_test_0.nes", 0},
                             // CNROM with CHR ROM.
                             RomCase{"CnromChrRom", "extra_collection/3_test/3_test_0.nes", 0},
                             // NROM on PAL: version 4 with the region section.
                             RomCase{"NromPal", "AccuracyCoin/AccuracyCoin.nes", 1}),
                         [](const ::testing::TestParamInfo<RomCase>& info) { return std::string(info.param.name); });

TEST(StateRoundTrip, SaveIsDeterministicAndLoadOfItsOwnStateIsANoOp) {
    ASSERT_TRUE(state_rig::load_demo());
    run_lines(20);
    std::vector<u8> a = state_rig::save();
    char msg[200] = "";
    ASSERT_TRUE(cyc_state_load(a.data(), a.size(), msg, sizeof msg)) << msg;
    std::vector<u8> b = state_rig::save();
    EXPECT_EQ(a, b);
}

TEST(StateRoundTrip, FileRoundTripThroughTheAtomicWriter) {
    ASSERT_TRUE(state_rig::load_demo());
    run_lines(10);
    std::string path = ::testing::TempDir() + "state_roundtrip.cycstate";
    char msg[200] = "";
    ASSERT_TRUE(cyc_state_save_file(path.c_str(), msg, sizeof msg)) << msg;
    auto before = state_rig::hash_line();
    run_lines(5);
    ASSERT_TRUE(cyc_state_load_file(path.c_str(), msg, sizeof msg)) << msg;
    EXPECT_EQ(state_rig::hash_line(), before);
    std::remove(path.c_str());
}

}  // namespace
