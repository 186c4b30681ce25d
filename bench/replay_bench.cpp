// Frames per second of the demo cartridge run frame after frame as the headless
// loop runs it, without recording and with the replay recorder around every
// frame (input lines, hash lines and a checkpoint every 600 frames, written by
// the background writer into a scratch folder).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/dma.h"
#include "core/loader.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "host/replay.h"

namespace {

// The demo's own play: run right, jump every half second.
u8 pad_for(u64 frame) { return frame < 10 ? 0 : frame < 14 ? 0x08 : (frame % 30) < 6 ? 0x81 : 0x80; }

void run(benchmark::State& state, bool record) {
    if (!bench::load(KESTROVA_DEMO_CART)) {
        state.SkipWithError("demo cartridge missing");
        return;
    }
    char folder[] = "/tmp/kestrova-replay-bench-XXXXXX";
    if (record) {
        if (!mkdtemp(folder)) {
            state.SkipWithError("no scratch folder");
            return;
        }
        setenv("TARVIK_REPLAY_DIR", folder, 1);
        if (!replay_init("kestrova-demo")) {
            state.SkipWithError("recording did not start");
            return;
        }
    }
    u64 frame = 0;
    for (auto _ : state) {
        const u8 pads[2] = {pad_for(frame), 0};
        const u8 input[4] = {pads[0], 0, 0, 0};
        input_set_port(0, pads[0]);
        input_set_port(1, 0);
        if (record) {
            replay_set_policy(0);
            replay_frame_begin(pads, input, pads);
        }
        cyc_run_frame();
        if (record) replay_frame_end();
        ++frame;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frame), benchmark::Counter::kIsRate);
    if (record) {
        const bool recorded = replay_is_recording();
        replay_shutdown();
        std::string command = std::string("rm -rf '") + folder + "'";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", folder);
        if (!recorded) state.SkipWithError("recording stopped during the run");
    }
}

void BM_DemoFrames(benchmark::State& state) { run(state, false); }
void BM_DemoFramesRecorded(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_DemoFrames)->Unit(benchmark::kMillisecond)->Iterations(3000);
BENCHMARK(BM_DemoFramesRecorded)->Unit(benchmark::kMillisecond)->Iterations(3000);

}  // namespace

BENCHMARK_MAIN();
