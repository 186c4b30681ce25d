// Save and load in the middle of a run change nothing: 600 frames straight and
// 300 frames, a save, a disturbed machine, a load and 300 more give the same
// hash line for every frame from 300 to 599, on the demo cartridge (the test
// ROMs of several boards are in state_roundtrip_rom_test.cpp).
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
#include "tests/host/state_round_trip.h"
#include "tests/support/scratch_dir.h"

namespace {

TEST(StateRoundTrip, DemoCartridge) {
    state_round_trip::check([] { return state_rig::load_demo(); });
}

TEST(StateRoundTrip, SaveIsDeterministicAndLoadOfItsOwnStateIsANoOp) {
    ASSERT_TRUE(state_rig::load_demo());
    state_round_trip::run_lines(20);
    std::vector<u8> a = state_rig::save();
    char msg[200] = "";
    ASSERT_TRUE(cyc_state_load(a.data(), a.size(), msg, sizeof msg)) << msg;
    std::vector<u8> b = state_rig::save();
    EXPECT_EQ(a, b);
}

TEST(StateRoundTrip, FileRoundTripThroughTheAtomicWriter) {
    ASSERT_TRUE(state_rig::load_demo());
    state_round_trip::run_lines(10);
    kt::ScratchDir dir;
    std::string path = dir.file("state_roundtrip.cycstate");
    char msg[200] = "";
    ASSERT_TRUE(cyc_state_save_file(path.c_str(), msg, sizeof msg)) << msg;
    auto before = state_rig::hash_line();
    state_round_trip::run_lines(5);
    ASSERT_TRUE(cyc_state_load_file(path.c_str(), msg, sizeof msg)) << msg;
    EXPECT_EQ(state_rig::hash_line(), before);
    std::remove(path.c_str());
}

}  // namespace
