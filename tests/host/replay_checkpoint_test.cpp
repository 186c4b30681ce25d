// A recorded session replays: each segment's checkpoint loads as an ordinary
// save state (in this process, and in the runtime with --load-state), and the
// segment's input lines played from it give the segment's hash lines again.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/dma.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "host/game_module.h"
#include "host/present/present.h"
#include "host/replay.h"
#include "host/state.h"
#include "tests/host/replay_rig.h"
#include "tests/host/state_rig.h"

namespace {

// Plays a segment from its checkpoint: the machine's pads of every "I" line,
// one frame, and the hash line compared with the recorded "H" line.
void play_segment(const std::string& segment) {
    char msg[256] = "";
    ASSERT_TRUE(cyc_state_load_file((segment + ".state").c_str(), msg, sizeof msg)) << msg;
    std::istringstream text(replay_rig::read_text(segment));
    std::string line;
    while (std::getline(text, line) && line != "BEGIN") {}
    int frames = 0;
    while (std::getline(text, line)) {
        if (line[0] == 'I') {
            unsigned n, b[8];
            ASSERT_EQ(std::sscanf(line.c_str(), "I %u %x %x %x %x %x %x %x %x", &n, &b[0], &b[1], &b[2], &b[3], &b[4],
                                  &b[5], &b[6], &b[7]),
                      9);
            ASSERT_EQ(n, cyc_event_ring.frame);
            input_set_port(0, static_cast<u8>(b[6]));
            input_set_port(1, static_cast<u8>(b[7]));
            cyc_run_frame();
            ++frames;
        } else if (line[0] == 'H') {
            ASSERT_EQ(line, replay_rig::hash_line(cyc_event_ring.frame - 1));
        }
    }
    EXPECT_GT(frames, 0);
}

TEST(ReplayCheckpoint, EverySegmentReplaysFromItsCheckpointToTheSameHashes) {
    host_rig::ScratchDir dir;
    replay_rig::Env env({{"TARVIK_REPLAY_DIR", dir.path()}, {"TARVIK_REPLAY_SEGMENT_FRAMES", "40"}});
    game_module_reset();
    present_reset();
    replay_set_config_path(nullptr);
    ASSERT_TRUE(state_rig::load_demo());
    ASSERT_TRUE(replay_init("kestrova-demo"));
    // Start, then jumps (A) and runs (Right) in a pattern the demo reacts to.
    for (u32 k = 0; k < 130; ++k) {
        u8 pad = k < 10 ? 0 : (k < 14 ? 0x08 : ((k % 16) < 5 ? 0x01 : 0x80));
        replay_rig::window_frame(pad);
    }
    replay_shutdown();
    const std::string base = replay_rig::session_base(dir.path());
    ASSERT_FALSE(base.empty());
    for (unsigned n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        play_segment(replay_rig::segment_path(base, n));
    }
}

TEST(ReplayCheckpoint, RuntimeContinuesFromACheckpointToTheRecordedHashes) {
#ifdef KESTROVA_DEMO_CART
    host_rig::ScratchDir dir;
    replay_rig::Env env({{"TARVIK_REPLAY_DIR", dir.path()}, {"TARVIK_REPLAY_SEGMENT_FRAMES", "20"}});
    game_module_reset();
    present_reset();
    replay_set_config_path(nullptr);
    ASSERT_TRUE(state_rig::load_demo());
    ASSERT_TRUE(replay_init("kestrova-demo"));
    for (u32 k = 0; k < 45; ++k) replay_rig::window_frame(0);
    replay_shutdown();
    const std::string segment = replay_rig::segment_path(replay_rig::session_base(dir.path()), 2);

    const std::string hashes = dir.file("hashes.txt");
    host_rig::RunResult r = host_rig::run_exe(
        {KESTROVA_DEMO_CART, "--headless", "--load-state", segment + ".state", "--frames", "40", "--hash-out", hashes});
    ASSERT_EQ(r.code, 0) << r.err;
    // Each runtime hash line against the recorded one: frame, machine hash,
    // clock hash and cycle count.
    std::istringstream recorded(replay_rig::read_text(segment));
    std::istringstream ran(replay_rig::read_text(hashes));
    std::string h, line;
    int compared = 0;
    while (std::getline(recorded, h)) {
        if (h[0] != 'H') continue;
        unsigned frame;
        unsigned long long mem, hw, cycles;
        ASSERT_EQ(std::sscanf(h.c_str(), "H %u %llX %llX %*x %*x %*x %*x %*x %*x %llu", &frame, &mem, &hw, &cycles), 4);
        ASSERT_TRUE(std::getline(ran, line));
        long k;
        unsigned long long rmem, rhw, rcycles;
        ASSERT_EQ(std::sscanf(line.c_str(), "%ld trace=%*x mem=%llX %*s %*s %*s %*s %*s %*s %*s cycles=%llu hw=%llX",
                              &k, &rmem, &rcycles, &rhw),
                  4)
            << line;
        EXPECT_EQ(static_cast<unsigned long>(k), frame);
        EXPECT_EQ(rmem, mem);
        EXPECT_EQ(rhw, hw);
        EXPECT_EQ(rcycles, cycles);
        ++compared;
    }
    EXPECT_EQ(compared, 20);
#else
    GTEST_SKIP() << "the demo cartridge was not built";
#endif
}

}  // namespace
