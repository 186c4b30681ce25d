// The interpreter with spans open over program ROM against the interpreter
// stepping every cycle, frame by frame on test cartridges of the boards spans run
// on (plain, MMC1, MMC3 with its scanline counter), at each clock alignment: the
// machine hashes must agree, and the spans must have run.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/bus.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "tests/support/romrun.h"

namespace {

struct Outcome {
    std::vector<std::pair<u64, u64>> frames;  // state hash, hw hash
    u64 spans;
};

Outcome run(const char* rom, u32 alignment, int frames, bool spans) {
    Outcome r{};
    cyc_interp_spans = spans ? 1 : 0;
    if (kt::rom_load(rom, alignment)) {
        const u64 before = cyc_span_count;
        for (int f = 0; f < frames; ++f) {
            cyc_run_frame();
            r.frames.push_back({cyc_state_hash(), cyc_hw_hash()});
        }
        r.spans = cyc_span_count - before;
    }
    cyc_interp_spans = 1;
    return r;
}

TEST(InterpSpans, MatchTheInterpreterWithoutSpans) {
    struct Case {
        const char* rom;
        int frames;
    };
    const Case cases[] = {
        {"AccuracyCoin/AccuracyCoin.nes", 40},
        {"blargg_collection/MMC1_A12/mmc1_a12.nes", 60},
        {"blargg_collection/other_ppu/midscanline.nes", 30},
        {"blargg_collection/scrolltest/scroll.nes", 40},
        {"blargg_collection/cpu_interrupts_v2/cpu_interrupts.nes", 120},
        {"blargg_collection/instr_timing/instr_timing.nes", 60},
        {"blargg_collection/mmc3_test_2/rom_singles/4-scanline_timing.nes", 60},
        {"blargg_collection/mmc3_test_2/rom_singles/5-MMC3.nes", 60},
    };
    for (const Case& c : cases) {
        for (u32 alignment = 0; alignment < 4; ++alignment) {
            SCOPED_TRACE(std::string(c.rom) + " at alignment " + std::to_string(alignment));
            const Outcome exact = run(c.rom, alignment, c.frames, false);
            const Outcome spans = run(c.rom, alignment, c.frames, true);
            ASSERT_EQ(exact.frames.size(), static_cast<size_t>(c.frames));
            EXPECT_EQ(exact.spans, 0u);
            EXPECT_GT(spans.spans, 0u);
            for (size_t k = 0; k < exact.frames.size(); ++k)
                ASSERT_EQ(exact.frames[k], spans.frames[k]) << "first difference at frame " << k;
        }
    }
}

}  // namespace
