// With audio output stopped, catch-up runs the quiet steps many at a time; the
// record must come out as single steps leave it, whichever boundary ends a run:
// a sequencer event of either region, the sample timer's output cycle, the
// counter's wrap, or work a full step must do.
#include <functional>

#include "tests/core/apu_test_support.h"

namespace {

using kt::ApuFixture;

struct QuietCase {
    const char* name;
    bool pal;
    std::function<void()> setup;
};

void PrintTo(const QuietCase& c, std::ostream* os) { *os << c.name; }

ApuState& S() { return cyc_apu; }

// clang-format off
const QuietCase kQuietCases[] = {
    {"power_on", false, [] {}},
    {"just_before_first_quarter", false, [] { S().counter = 7450; }},
    {"four_step_wrap_with_flag", false, [] { S().counter = 29820; }},
    {"frame_flag_at_chunk_end", false, [] { S().counter = 29825; }},
    {"four_step_wrap_inhibited", false, [] { S().counter = 29820; S().irq_inhibit = 1; }},
    {"five_step_wrap", false, [] { S().five_step = 1; S().counter = 37270; }},
    {"counter_past_every_event", false, [] { S().counter = 0xFFF0; S().irq_inhibit = 1; }},
    {"pal_quarter", true, [] { S().counter = 8300; }},
    {"timer_4_on_get", false, [] { S().dmc_timer = 4; S().put = 0; }},
    {"timer_4_on_put", false, [] { S().dmc_timer = 4; S().put = 1; }},
    {"timer_2_on_put", false, [] { S().dmc_timer = 2; S().put = 1; }},
    {"timer_0", false, [] { S().dmc_timer = 0; }},
    {"timer_odd", false, [] { S().dmc_timer = 7; }},
    {"fast_sample_rate", false, [] { apu_write_register(0x4010, 0x0F); S().dmc_timer = 54; }},
    {"sample_playing",
     false,
     [] {
         apu_write_register(0x4010, 0x4F);
         apu_write_register(0x4013, 0x01);
         apu_write_register(0x4015, 0x10);
     }},
    {"shift_delay", false, [] { S().shift_delay[1] = 2; }},
    {"frame_counter_restart", false, [] { apu_write_register(0x4017, 0x00); }},
    {"length_counting",
     false,
     [] {
         apu_write_register(0x4015, 0x01);
         apu_write_register(0x4003, 0x08);
         for (int i = 0; i < 4; ++i) apu_step();
     }},
    {"length_reload_and_halts",
     false,
     [] {
         apu_write_register(0x4015, 0x0F);
         apu_write_register(0x4000, 0x20);
         apu_write_register(0x4003, 0x08);
         apu_write_register(0x400C, 0x20);
     }},
};
// clang-format on

struct ApuQuietRun : ApuFixture, ::testing::WithParamInterface<QuietCase> {};

TEST_P(ApuQuietRun, CatchUpEqualsSingleSteps) {
    const QuietCase& c = GetParam();
    power(c.pal);
    c.setup();
    ApuState start;
    std::memcpy(&start, &cyc_apu, sizeof start);

    // Small chunks meet each boundary at every offset; large ones cross several.
    const u32 chunks[] = {1, 2, 3, 5, 8, 13, 100, 997, 5000, 29000, 4, 40000, 64, 70000};
    for (u32 n : chunks) {
        ApuState bulk;
        std::memcpy(&cyc_apu, &start, sizeof start);
        apu_mark_mix_dirty();  // a restored record may hold halts its registers no longer give
        apu_catch_up(n);
        std::memcpy(&bulk, &cyc_apu, sizeof bulk);

        std::memcpy(&cyc_apu, &start, sizeof start);
        apu_mark_mix_dirty();
        step(static_cast<int>(n));
        ASSERT_EQ(std::memcmp(&bulk, &cyc_apu, sizeof bulk), 0) << c.name << ", " << n << " cycles";

        // Continue from where the chunk ended so later chunks start at other phases.
        std::memcpy(&start, &cyc_apu, sizeof start);
    }
    EXPECT_EQ(apu_event_spans, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ApuQuietRun, ::testing::ValuesIn(kQuietCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
