// What the window's timing costs around the real work: one pass of pacing
// bookkeeping on a clock that never sleeps, three in-between pictures with a
// draw that does nothing, and one go/done round trip with the emulation thread
// on an empty frame.
#include <benchmark/benchmark.h>

#include "window/emu_thread.h"
#include "window/pacing.h"
#include "window/thread_pin.h"

namespace {

constexpr u64 kFrequency = 1000000;

// Each read moves the counter on far enough that no wait ever sleeps.
struct RushingClock {
    u64 now = 0;
    u64 step = 0;
};
u64 rushing_counter(void* ctx) {
    RushingClock* c = static_cast<RushingClock*>(ctx);
    return c->now += c->step;
}
u64 rushing_frequency(void*) { return kFrequency; }
void no_sleep(void*, u32) {}

void nothing(void*) {}
void no_phase(void*, double) {}
const PacingHooks kNoDraw = {nullptr, nothing, nothing};

bool no_affinity(void*, CpuMask*) { return false; }
const ThreadPinOps kNoPinning = {nullptr, "", no_affinity, nullptr, nullptr};

GameModuleInterface game_at(i32 rate, bool emu_thread_ok) {
    GameModuleInterface g{};
    g.set_phase = no_phase;
    g.present_rate = rate;
    g.emu_thread_ok = emu_thread_ok ? 1 : 0;
    return g;
}

void BM_PacingPass(benchmark::State& state) {
    RushingClock rc{0, 5000};
    const FrameClock clock = {&rc, rushing_counter, rushing_frequency, no_sleep};
    const GameModuleInterface game = game_at(0, false);
    pacing_start(&clock, &kNoDraw, &game, 1.0 / 60.0);
    const PacingPass pass = {1, 0, 0, 0, 0, 0};
    for (auto _ : state) {
        pacing_stamp_late();
        pacing_stamp_emu();
        pacing_stamp_extras();
        pacing_present_main(pass);
        pacing_end_pass(pass);
    }
    pacing_finish();
}
BENCHMARK(BM_PacingPass);

void BM_InbetweenThreePictures(benchmark::State& state) {
    RushingClock rc{0, 2000};
    const FrameClock clock = {&rc, rushing_counter, rushing_frequency, no_sleep};
    const GameModuleInterface game = game_at(240, false);
    pacing_start(&clock, &kNoDraw, &game, 1.0 / 60.0);
    const u64 period = kFrequency / 240;
    for (auto _ : state) {
        inbetween_schedule.pending = 1;
        inbetween_schedule.start = rc.now;
        inbetween_schedule.period = period;
        inbetween_schedule.frame_period = window_pacing.pacer.period;
        inbetween_schedule.k = 1;
        inbetween_present(FRAME_COUNTER_NONE);
    }
    pacing_finish();
}
BENCHMARK(BM_InbetweenThreePictures);

void BM_HandOffRoundTrip(benchmark::State& state) {
    thread_pin_set_ops(&kNoPinning);
    RushingClock rc{0, 1};
    const FrameClock clock = {&rc, rushing_counter, rushing_frequency, no_sleep};
    const GameModuleInterface game = game_at(240, true);
    pacing_start(&clock, &kNoDraw, &game, 1.0 / 60.0);
    const EmuFrameRunner empty = {nullptr, nothing};
    emu_thread_set_runner(&empty);
    for (auto _ : state) {
        // A schedule with no picture left: the round trip alone.
        inbetween_schedule.pending = 1;
        inbetween_schedule.period = 1;
        inbetween_schedule.frame_period = 1;
        inbetween_schedule.k = 1;
        emu_thread_run_frame(&game);
    }
    emu_thread_stop();
    emu_thread_set_runner(nullptr);
    pacing_finish();
    thread_pin_set_ops(nullptr);
}
BENCHMARK(BM_HandOffRoundTrip);

}  // namespace

BENCHMARK_MAIN();
