// What rewind costs a frame: the demo cartridge run frame after frame without
// the history and with a real save state taken every 1, 4 and 15 frames into a
// 240-entry history (picture reduction included), and the reduction of a
// 256 x 240 picture alone. Counters give the bytes of one snapshot and the
// memory one minute of history holds (snapshot plus 82,944-byte picture per
// capture).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_support.h"
#include "core/dma.h"
#include "core/ppu.h"
#include "host/state.h"
#include "menu/rewind.h"
#include "menu/state_slots.h"

namespace {

i64 window_frame;
i64 frame_counter() { return window_frame; }

u8 pad_for(i64 frame) { return frame < 10 ? 0 : frame < 14 ? 0x08 : (frame % 30) < 6 ? 0x81 : 0x80; }

// Runs one window pass: the machine frame, then the capture when due with the
// picture reduced first, as the window does.
void pass(std::vector<u32>& picture, bool rewind) {
    input_set_port(0, pad_for(window_frame));
    input_set_port(1, 0);
    cyc_run_frame();
    ++window_frame;
    if (!rewind) return;
    if (rewind_capture_due(window_frame)) {
        cyc_frame_argb(picture.data());
        state_thumbnail_from_frame(picture.data(), 256, 240);
    }
    rewind_capture(window_frame);
}

void run(benchmark::State& state, int interval) {
    if (!bench::load(KESTROVA_DEMO_CART)) {
        state.SkipWithError("demo cartridge missing");
        return;
    }
    StateServices services{};
    services.frame_counter = frame_counter;
    services.save_to_memory = cyc_state_save;
    services.load_from_memory = cyc_state_load;
    services.seconds_per_frame = cyc_frame_period();
    window_frame = 0;
    rewind_configure(interval > 0, 240, interval > 0 ? interval : 4);
    state_module_start(&services);
    std::vector<u32> picture(256 * 240);
    for (auto _ : state) pass(picture, interval > 0);
    if (interval > 0 && rewind_count() > 0) {
        u64 bytes = 0;
        for (size_t i = 0; i < rewind_count(); ++i) bytes += rewind_entry(i)->size;
        const double snapshot = static_cast<double>(bytes) / static_cast<double>(rewind_count());
        const double captures_per_minute = 60.0 / cyc_frame_period() / interval;
        state.counters["snapshot_bytes"] = snapshot;
        state.counters["history_bytes_per_minute"] = captures_per_minute * (snapshot + STATE_THUMB_PIXEL_BYTES);
        state.counters["entries"] = static_cast<double>(rewind_count());
    }
    state_module_stop();
}

void BM_FramesWithoutRewind(benchmark::State& state) { run(state, 0); }
void BM_FramesWithRewind(benchmark::State& state) { run(state, static_cast<int>(state.range(0))); }

void BM_ThumbnailFromFrame(benchmark::State& state) {
    std::vector<u32> picture(256 * 240);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<u32>(i * 2654435761u);
    for (auto _ : state) {
        state_thumbnail_from_frame(picture.data(), 256, 240);
        benchmark::DoNotOptimize(state_current_thumbnail.pixels[0]);
    }
}

BENCHMARK(BM_FramesWithoutRewind)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK(BM_FramesWithRewind)->Arg(1)->Arg(4)->Arg(15)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK(BM_ThumbnailFromFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
