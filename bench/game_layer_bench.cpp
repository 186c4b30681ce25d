// The game layer's cost per frame on the demo cartridge's frames (the meadow
// scrolling under the status bar, the flock crossing): the frame end with its
// analysis, copy and redraw, one glide picture at scales 1, 4 and 6, and one
// in-between picture with the default crop and scale.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/bench_support.h"
#include "core/dma.h"
#include "game/compositor.h"
#include "game/game_module.h"
#include "game/options.h"
#include "host/present/present.h"

namespace {

bool demo_ready = false;

void run(int frames, u8 buttons) {
    for (int i = 0; i < frames; ++i) {
        input_set_port(0, buttons);
        cyc_run_frame();
        present_mark_changed();
        game_frame_end(nullptr);
    }
}

// Start, then run right until the meadow scrolls and the flock is on screen.
bool demo_frames() {
    if (demo_ready) return true;
    if (!bench::load(KESTROVA_DEMO_CART)) return false;
    present_reset();
    game_options_reset();
    game_options.live.PresentRate = 240;
    game_power_on(nullptr);
    run(40, 0);
    run(4, 0x10);
    run(60, 0x41);
    demo_ready = true;
    return true;
}

void BM_FrameEnd(benchmark::State& state) {
    if (!demo_frames()) {
        state.SkipWithError("cannot load the demo cartridge");
        return;
    }
    for (auto _ : state) {
        present_mark_changed();
        game_frame_end(nullptr);
    }
}
BENCHMARK(BM_FrameEnd)->Unit(benchmark::kMicrosecond);

void BM_GlidePicture(benchmark::State& state) {
    if (!demo_frames()) {
        state.SkipWithError("cannot load the demo cartridge");
        return;
    }
    GameOptionValues& o = game_options.live;
    o.PresentScale = static_cast<i32>(state.range(0));
    o.OverscanTop = o.OverscanBottom = o.OverscanLeft = o.OverscanRight = 8;
    present_mark_changed();
    game_frame_end(nullptr);
    game_set_phase(nullptr, 0.5);
    for (auto _ : state) {
        i32 w = 0, h = 0;
        benchmark::DoNotOptimize(game_picture(nullptr, &w, &h));
    }
    o.PresentScale = 4;
}
BENCHMARK(BM_GlidePicture)->Arg(1)->Arg(4)->Arg(6)->Unit(benchmark::kMicrosecond);

// What the window pays for each extra picture between two frames.
void BM_InBetweenPicture(benchmark::State& state) {
    if (!demo_frames()) {
        state.SkipWithError("cannot load the demo cartridge");
        return;
    }
    present_mark_changed();
    game_frame_end(nullptr);
    int k = 0;
    for (auto _ : state) {
        k = k % 3 + 1;
        game_set_phase(nullptr, k * 0.25);
        i32 w = 0, h = 0;
        benchmark::DoNotOptimize(game_picture(nullptr, &w, &h));
    }
}
BENCHMARK(BM_InBetweenPicture)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
