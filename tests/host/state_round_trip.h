// The save-state round trip the state tests share: 600 frames straight against
// 300 frames, a save, a disturbed machine, a load and 300 more, compared by the
// hash line of every frame from 300 to 599.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "core/run_loop.h"
#include "host/state.h"
#include "tests/host/state_rig.h"

namespace state_round_trip {

using Lines = std::vector<std::pair<u64, u64>>;

inline Lines run_lines(int frames) {
    Lines lines;
    for (int f = 0; f < frames; ++f) {
        cyc_run_frame();
        lines.push_back(state_rig::hash_line());
    }
    return lines;
}

// `load` powers the machine on with the cartridge; returns false when it cannot.
inline void check(const std::function<bool()>& load) {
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

}  // namespace state_round_trip
