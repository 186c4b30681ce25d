// Bulk catch-up after a span must leave the same record and the same samples as
// stepping one cycle at a time, whatever the channels are doing and in both
// down-sampling modes.
#include <vector>

#include "tests/core/apu_test_support.h"

namespace {

using kt::ApuFixture;

struct Scenario {
    const char* name;
    std::vector<std::pair<u16, u8>> writes;
    bool expect_bulk;
    // Cycles a bulk advance must cover on average: more than one output sample's
    // worth where the channels' levels hold across many timer reloads.
    u32 min_average = 0;
};

void PrintTo(const Scenario& c, std::ostream* os) { *os << c.name; }

const Scenario kScenarios[] = {
    {"silent", {}, true},
    {"five_step_silent", {{0x4017, 0xC0}}, true},
    {"pulses",
     {{0x4015, 0x03}, {0x4000, 0xBF}, {0x4002, 0xAB}, {0x4003, 0x09}, {0x4004, 0x7F}, {0x4006, 0x20}, {0x4007, 0x0B}},
     true},
    {"pulse_sweeping_with_envelope",
     {{0x4015, 0x01}, {0x4000, 0x83}, {0x4001, 0xA2}, {0x4002, 0x80}, {0x4003, 0x02}},
     true},
    {"muted_pulse_still_steps", {{0x4015, 0x01}, {0x4000, 0xDF}, {0x4002, 0x00}, {0x4003, 0x0C}}, true},
    {"triangle", {{0x4015, 0x04}, {0x4008, 0x7F}, {0x400A, 0x40}, {0x400B, 0x0A}}, true},
    {"triangle_stopped_mid_wave", {{0x4015, 0x04}, {0x4008, 0x04}, {0x400A, 0x30}, {0x400B, 0x08}}, true},
    {"noise", {{0x4015, 0x08}, {0x400C, 0x3F}, {0x400E, 0x09}, {0x400F, 0x08}}, true},
    {"noise_short_mode", {{0x4015, 0x08}, {0x400C, 0x0A}, {0x400E, 0x8C}, {0x400F, 0x10}}, true},
    {"slow_pulse_long_duty_runs", {{0x4015, 0x01}, {0x4000, 0xFF}, {0x4002, 0xFF}, {0x4003, 0x03}}, true, 100},
    {"pulse_at_volume_zero", {{0x4015, 0x02}, {0x4004, 0x30}, {0x4006, 0x10}, {0x4007, 0x08}}, true, 100},
    {"slow_triangle", {{0x4015, 0x04}, {0x4008, 0xFF}, {0x400A, 0xF0}, {0x400B, 0x02}}, true, 100},
    {"slow_loud_noise", {{0x4015, 0x08}, {0x400C, 0x3F}, {0x400E, 0x0D}, {0x400F, 0x08}}, true, 100},
    {"sample_level", {{0x4011, 0x40}, {0x4010, 0x0F}}, true},
    {"sample_playing", {{0x4010, 0x4E}, {0x4012, 0x00}, {0x4013, 0x02}, {0x4015, 0x10}}, true},
    // clang-format off
    {"everything",
     {{0x4015, 0x1F}, {0x4000, 0x9A}, {0x4002, 0x55}, {0x4003, 0x11}, {0x4004, 0x45}, {0x4005, 0x93},
      {0x4006, 0x90}, {0x4007, 0x22}, {0x4008, 0x81}, {0x400A, 0x77}, {0x400B, 0x31}, {0x400C, 0x2C},
      {0x400E, 0x0A}, {0x400F, 0x40}, {0x4011, 0x20}, {0x4013, 0x03}},
     true},
    // clang-format on
};

struct Snapshot {
    ApuState apu;
    AudioOutState audio;
    AudioRing ring;
};

Snapshot snap_a, snap_b, start;

void take(Snapshot& s) {
    std::memcpy(&s.apu, &cyc_apu, sizeof cyc_apu);
    std::memcpy(&s.audio, &cyc_audio, sizeof cyc_audio);
    std::memcpy(&s.ring, &cyc_audio_ring, sizeof cyc_audio_ring);
}

void restore(const Snapshot& s) {
    std::memcpy(&cyc_apu, &s.apu, sizeof cyc_apu);
    std::memcpy(&cyc_audio, &s.audio, sizeof cyc_audio);
    std::memcpy(&cyc_audio_ring, &s.ring, sizeof cyc_audio_ring);
}

struct ApuCatchUp : ApuFixture, ::testing::WithParamInterface<std::tuple<Scenario, i32>> {};

TEST_P(ApuCatchUp, EqualsSingleSteps) {
    const Scenario& sc = std::get<0>(GetParam());
    audio_set_mode(std::get<1>(GetParam()));
    audio_start(48000);
    for (auto [address, value] : sc.writes) apu_write_register(address, value);
    take(start);

    const u32 chunks[] = {8, 3, 13, 100, 997, 5000, 29000, 4, 40000, 64};
    u32 total = 0;
    apu_event_spans = 0;
    apu_event_span_cycles = 0;
    for (u32 n : chunks) {
        apu_catch_up(n);
        total += n;
    }
    u64 spans = apu_event_spans, span_cycles = apu_event_span_cycles;
    take(snap_a);

    restore(start);
    for (u32 i = 0; i < total; ++i) apu_step();
    take(snap_b);

    EXPECT_EQ(std::memcmp(&snap_a.apu, &snap_b.apu, sizeof(ApuState)), 0);
    EXPECT_EQ(snap_a.ring.write, snap_b.ring.write);
    EXPECT_EQ(snap_a.ring.read, snap_b.ring.read);
    EXPECT_EQ(std::memcmp(snap_a.ring.samples, snap_b.ring.samples, sizeof snap_a.ring.samples), 0);
    EXPECT_EQ(snap_a.audio.avg_phase, snap_b.audio.avg_phase);
    EXPECT_EQ(snap_a.audio.avg_sum, snap_b.audio.avg_sum);
    EXPECT_EQ(snap_a.audio.avg_count, snap_b.audio.avg_count);
    EXPECT_EQ(snap_a.audio.input_counter, snap_b.audio.input_counter);
    EXPECT_EQ(snap_a.audio.next_output, snap_b.audio.next_output);
    EXPECT_EQ(snap_a.audio.running_sum, snap_b.audio.running_sum);
    EXPECT_EQ(snap_a.audio.lp_prev, snap_b.audio.lp_prev);
    EXPECT_EQ(snap_a.audio.fh_prev, snap_b.audio.fh_prev);
    EXPECT_EQ(std::memcmp(snap_a.audio.accumulator, snap_b.audio.accumulator, sizeof snap_a.audio.accumulator), 0);
    if (sc.expect_bulk) {
        EXPECT_GT(spans, 0u);
        if (spans) {
            EXPECT_GE(span_cycles / spans, sc.min_average);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ApuCatchUp,
                         ::testing::Combine(::testing::ValuesIn(kScenarios), ::testing::Values(0, 1)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_band_limited" : "_averaging");
                         });

TEST_F(ApuFixture, CatchUpWithoutAudioStepsOneByOne) {
    apu_catch_up(1000);
    EXPECT_EQ(apu_event_spans, 0u);
    EXPECT_EQ(cyc_apu.counter, 1000);
}

}  // namespace
