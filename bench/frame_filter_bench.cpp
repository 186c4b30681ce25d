// Cost per frame of the menu's frame filters in place on a console-sized and a
// full-HD frame: the blender's push, and the flash reducer on a picture that
// keeps reversing (every frame limited) and on one that holds still.
#include <benchmark/benchmark.h>

#include <vector>

#include "menu/frame_filters.h"

namespace {

std::vector<u32> make_frame(int width, int height, u32 seed) {
    std::vector<u32> frame(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < frame.size(); i++) frame[i] = static_cast<u32>(i * 2654435761u) ^ seed;
    return frame;
}

void BM_FrameBlendPush(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    std::vector<u32> frame = make_frame(width, height, 0);
    FrameBlend* blend = frame_blend_create();
    for (auto _ : state) {
        frame_blend_push(blend, frame.data(), width, height, width * 4);
        benchmark::DoNotOptimize(frame.data());
    }
    frame_blend_destroy(blend);
    state.SetItemsProcessed(state.iterations() * width * height);
}

// Alternating black and white: a reversal every frame, so the cooldown stays
// open and every white frame is pulled towards the last output.
void BM_FlashReducerReversing(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    std::vector<u32> black(static_cast<size_t>(width) * height, 0xFF000000u);
    std::vector<u32> white(static_cast<size_t>(width) * height, 0xFFFFFFFFu);
    std::vector<u32> frame;
    FlashReducer* reducer = flash_reducer_create();
    bool bright = false;
    for (auto _ : state) {
        state.PauseTiming();
        frame = bright ? white : black;
        bright = !bright;
        state.ResumeTiming();
        flash_reducer_apply(reducer, frame.data(), width, height, width * 4);
        benchmark::DoNotOptimize(frame.data());
    }
    flash_reducer_destroy(reducer);
    state.SetItemsProcessed(state.iterations() * width * height);
}

void BM_FlashReducerSteady(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    std::vector<u32> frame = make_frame(width, height, 0x5A5A5A5Au);
    FlashReducer* reducer = flash_reducer_create();
    for (auto _ : state) {
        flash_reducer_apply(reducer, frame.data(), width, height, width * 4);
        benchmark::DoNotOptimize(frame.data());
    }
    flash_reducer_destroy(reducer);
    state.SetItemsProcessed(state.iterations() * width * height);
}

}  // namespace

BENCHMARK(BM_FrameBlendPush)->Args({256, 240})->Args({1920, 1080});
BENCHMARK(BM_FlashReducerReversing)->Args({256, 240})->Args({1920, 1080});
BENCHMARK(BM_FlashReducerSteady)->Args({256, 240})->Args({1920, 1080});

BENCHMARK_MAIN();
