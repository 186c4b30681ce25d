// Frames per second of whole machine frames while the picture processor renders:
// a test cartridge runs a fixed number of frames with the run modes, and again
// forced to full half-dot stepping to show what the modes save.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/loader.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/run_loop.h"

namespace {

// Each benchmark hands a cartridge path and a stepping choice to run_frames, which loads the file
// through the shared image buffer, powers the machine on and lets it warm up before timing
// anything. Because load starts the machine afresh, every call measures the same stretch of
// frames, whichever benchmark ran before it. The stepping choice travels through the global
// ppu_exact_only, so it has to be cleared again before the next benchmark begins.
std::vector<u8> image;

bool load(const char* relative) {
    std::string path = std::string(KESTROVA_TESTROMS_DIR) + "/" + relative;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    image.clear();
    u8 buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) image.insert(image.end(), buf, buf + n);
    std::fclose(f);
    if (!cart_load_image(image.data(), image.size())) return false;
    cyc_set_region(0);
    cyc_power_on(0);
    cyc_exec_power_on();
    return true;
}

void run_frames(benchmark::State& state, const char* rom, bool exact) {
    constexpr int kFrames = 120;
    // A file that cannot be opened and an image the cartridge loader refuses both end here with
    // the same message.
    if (!load(rom)) {
        state.SkipWithError("test ROM missing");
        return;
    }
    for (int i = 0; i < 30; ++i) cyc_run_frame();  // past the ROM's start-up
    // Set only after the warm-up, so both variants reach the first timed frame by the same path.
    ppu_exact_only = exact ? 1 : 0;
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) cyc_run_frame();
    }
    ppu_exact_only = 0;
    // The library multiplies the 120 by the iteration count and divides by the elapsed time: 10
    // iterations in 2 seconds give 600.
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}

constexpr const char* kSpriteRom = "blargg_collection/sprite_hit_tests_2005.10.05/01.basics.nes";
constexpr const char* kMenuRom = "AccuracyCoin/AccuracyCoin.nes";
constexpr const char* kScrollRom = "blargg_collection/scrolltest/scroll.nes";

void BM_SpriteHitScreen(benchmark::State& s) { run_frames(s, kSpriteRom, false); }
void BM_SpriteHitScreenExact(benchmark::State& s) { run_frames(s, kSpriteRom, true); }
void BM_AccuracyMenu(benchmark::State& s) { run_frames(s, kMenuRom, false); }
void BM_AccuracyMenuExact(benchmark::State& s) { run_frames(s, kMenuRom, true); }
void BM_ScrollTest(benchmark::State& s) { run_frames(s, kScrollRom, false); }

BENCHMARK(BM_SpriteHitScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpriteHitScreenExact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccuracyMenu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccuracyMenuExact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollTest)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
