// Frames per second of whole machine frames, as a headless run sees them: the
// game build on the demo cartridge with its native program, the same with
// every instruction interpreted (--interp-only), the same again with the
// interpreter's spans over program ROM off (every instruction stepped cycle by
// cycle, the reference the tests compare against), and the interpreter-only
// runtime on two public test cartridges. The interpreted demo runs first, so the
// native run can report its speed over the median of those runs. The demo runs
// with the background capture on, as the game switches it on at its first frame;
// the test cartridges without it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/dma.h"
#include "core/loader.h"
#include "core/machine.h"
#include "core/native.h"
#include "core/run_loop.h"
#include "host/services.h"

extern const GeneratedProgram kestrova_game_program;

namespace {

using bench::load;

// Processor time of this thread, the clock the frames_per_second counters use.
double thread_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Frames per second of each interpreted demo run so far, with spans and without.
std::vector<double> interp_demo_rates, no_span_demo_rates;

double median(std::vector<double> r) {
    std::nth_element(r.begin(), r.begin() + static_cast<long>(r.size() / 2), r.end());
    return r[r.size() / 2];
}

// The demo is played: Start, then running right with jumps, so the measured
// frames scroll, stream columns and move sprites rather than show the title.
u8 demo_pad(long frame) {
    if (frame >= 20 && frame < 24) return 0x10;
    if (frame < 40) return 0;
    return static_cast<u8>(0x01 | ((frame / 45) % 2 ? 0x80 : 0) | ((frame / 200) % 2 ? 0x40 : 0));
}

// Returns the frames per second of the measured frames (0 when skipped).
double run_frames(benchmark::State& state, const std::string& path, const GeneratedProgram* program, bool native,
                  bool play, bool capture = false) {
    constexpr int kFrames = 300;
    if (!load(path, program)) {
        state.SkipWithError("cartridge missing");
        return 0.0;
    }
    cyc_native_enabled = native ? 1 : 0;
    bg_capture_enable(capture);
    long frame = 0;
    auto step = [&] {
        if (play) input_set_port(0, demo_pad(frame));
        cyc_run_frame();
        ++frame;
    };
    for (int i = 0; i < 60; ++i) step();  // past the start-up
    const u64 native_before = cyc_exec_stats.native_cycles, cycles_before = cyc_cpu_cycles();
    const double start = thread_seconds();
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) step();
    }
    const double seconds = thread_seconds() - start;
    const double all = static_cast<double>(cyc_cpu_cycles() - cycles_before);
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(kFrames), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["native_share"] = all > 0 ? (cyc_exec_stats.native_cycles - native_before) / all : 0.0;
    cyc_native_enabled = 1;
    cyc_interp_spans = 1;
    bg_capture_enable(false);
    native_install(nullptr);
    return seconds > 0 ? static_cast<double>(kFrames) * static_cast<double>(state.iterations()) / seconds : 0.0;
}

const std::string kRoms = KESTROVA_TESTROMS_DIR;

void BM_KestrovaDemoInterpOnly(benchmark::State& s) {
    const double rate = run_frames(s, KESTROVA_DEMO_CART, &kestrova_game_program, false, true, true);
    if (rate > 0) interp_demo_rates.push_back(rate);
}
void BM_KestrovaDemoInterpNoSpans(benchmark::State& s) {
    cyc_interp_spans = 0;
    const double rate = run_frames(s, KESTROVA_DEMO_CART, &kestrova_game_program, false, true, true);
    if (rate > 0) no_span_demo_rates.push_back(rate);
}
void BM_KestrovaDemo(benchmark::State& s) {
    const double rate = run_frames(s, KESTROVA_DEMO_CART, &kestrova_game_program, true, true, true);
    if (rate > 0 && !interp_demo_rates.empty()) s.counters["native_over_interp"] = rate / median(interp_demo_rates);
    if (rate > 0 && !no_span_demo_rates.empty())
        s.counters["native_over_no_spans"] = rate / median(no_span_demo_rates);
}
void BM_InterpAccuracyCoin(benchmark::State& s) {
    run_frames(s, kRoms + "/AccuracyCoin/AccuracyCoin.nes", nullptr, true, false);
}
void BM_InterpScrollTest(benchmark::State& s) {
    run_frames(s, kRoms + "/blargg_collection/scrolltest/scroll.nes", nullptr, true, false);
}

BENCHMARK(BM_KestrovaDemoInterpOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KestrovaDemoInterpNoSpans)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KestrovaDemo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpAccuracyCoin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpScrollTest)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
