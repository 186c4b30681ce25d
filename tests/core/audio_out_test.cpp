// The output stage: the ring's keep/drop rule, 16-bit scaling, both
// down-samplers on constant and stepped input, mode and console-type switching.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cart/cart.h"
#include "core/audio_out.h"
#include "core/hw.h"

namespace {

struct AudioFixture : ::testing::Test {
    void SetUp() override {
        std::memset(&cyc_cart, 0, sizeof cyc_cart);
        cyc_region.pal = 0;
        cyc_set_console_type(0);
        audio_set_mode(0);
        drain();
    }
    void TearDown() override {
        audio_start(0);
        audio_set_mode(0);
        cyc_set_console_type(0);
    }
    static void drain() {
        static i16 sink[AUDIO_RING_SIZE];
        while (audio_read(sink, AUDIO_RING_SIZE) > 0) {}
    }
    // All stages pass their input through unchanged, so a sample is y × 30,000.
    static void identity_filters() {
        AudioOutState& a = cyc_audio;
        a.k1 = a.k2 = a.k3 = a.k4 = 1.0;
        a.y_prev = a.h1_prev = a.h2_prev = a.lp_prev = a.fh_prev = 0.0;
    }
    static std::vector<i16> read_all() {
        std::vector<i16> out(AUDIO_RING_SIZE);
        out.resize(static_cast<size_t>(audio_read(out.data(), AUDIO_RING_SIZE)));
        return out;
    }
};

TEST_F(AudioFixture, ReadReturnsNoMoreThanIsHeld) {
    audio_start(48000);
    for (int i = 0; i < 700; ++i) audio_output_sample(0.0);
    std::vector<i16> buf(1000);
    EXPECT_EQ(audio_read(buf.data(), 1000), 700);
    EXPECT_EQ(audio_read(buf.data(), 1000), 0);
}

TEST_F(AudioFixture, RingKeepsTheNewest32767) {
    audio_start(48000);
    identity_filters();
    auto value = [](int i) { return static_cast<double>(i % 1000) / 1024.0; };
    for (int i = 0; i < 40000; ++i) audio_output_sample(value(i));
    std::vector<i16> got = read_all();
    ASSERT_EQ(got.size(), 32767u);
    EXPECT_EQ(got.front(), static_cast<i16>(value(40000 - 32767) * 30000.0));
    EXPECT_EQ(got.back(), static_cast<i16>(value(39999) * 30000.0));
}

TEST_F(AudioFixture, ScalingClampsAndTruncatesTowardZero) {
    struct Case {
        double y;
        i16 sample;
    };
    const Case cases[] = {
        {0.5, 15000}, {-0.5, -15000}, {1.5 / 30000, 1},         {-1.5 / 30000, -1},
        {2.0, 32767}, {-2.0, -32768}, {32767.9 / 30000, 32767}, {-32768.5 / 30000, -32768},
    };
    audio_start(48000);
    for (const Case& c : cases) {
        identity_filters();
        audio_output_sample(c.y);
        std::vector<i16> got = read_all();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], c.sample) << c.y;
    }
}

TEST_F(AudioFixture, AveragingTurnsConstantInputIntoConstantOutput) {
    audio_start(48000);
    identity_filters();
    const int inputs = 100000;
    for (int i = 0; i < inputs; ++i) audio_push(0.25);
    std::vector<i16> got = read_all();
    double per_sample = 1789772.6666666667 / 48000;  // about 37.29 cycles
    EXPECT_NEAR(static_cast<double>(got.size()), inputs / per_sample, 1.0);
    for (i16 s : got) ASSERT_EQ(s, 7500);
}

TEST_F(AudioFixture, BandLimitedStepSettlesAndConstantInputAddsNothing) {
    audio_set_mode(1);
    audio_start(48000);
    identity_filters();
    for (int i = 0; i < 5000; ++i) audio_push(0.0);
    for (double v : cyc_audio.accumulator) ASSERT_EQ(v, 0.0);
    for (int i = 0; i < 5000; ++i) audio_push(1.0);
    std::vector<i16> got = read_all();
    // The step sits near output 134; outputs lag the input by 32.
    size_t step_at = static_cast<size_t>(5000 / cyc_audio.step);
    ASSERT_GT(got.size(), step_at + 64);
    for (size_t i = 0; i + 33 < step_at; ++i) ASSERT_EQ(got[i], 0) << i;
    for (size_t i = step_at + 40; i < got.size(); ++i) EXPECT_NEAR(got[i], 30000, 1) << i;
    EXPECT_EQ(got.size(), static_cast<size_t>(10000 / cyc_audio.step) - 31);
}

TEST_F(AudioFixture, RepeatedPushEqualsSinglePushes) {
    for (i32 mode : {0, 1}) {
        SCOPED_TRACE(mode);
        const double inputs[][2] = {{0.1, 37}, {0.30000001, 5}, {0.1, 900}, {-0.2, 1}, {0.7, 4000}};
        std::vector<i16> single, repeated;
        static AudioOutState after_single;
        for (int pass = 0; pass < 2; ++pass) {
            audio_set_mode(mode);
            audio_start(44100);
            std::memset(cyc_audio.accumulator, 0, sizeof cyc_audio.accumulator);
            cyc_audio.y_prev = cyc_audio.h1_prev = cyc_audio.h2_prev = cyc_audio.lp_prev = cyc_audio.fh_prev = 0;
            cyc_audio.previous = cyc_audio.running_sum = 0;
            for (const auto& in : inputs) {
                u32 k = static_cast<u32>(in[1]);
                if (pass == 0) {
                    for (u32 i = 0; i < k; ++i) audio_push(in[0]);
                } else {
                    audio_push_repeat(in[0], k);
                }
            }
            (pass == 0 ? single : repeated) = read_all();
            if (pass == 0) std::memcpy(&after_single, &cyc_audio, sizeof cyc_audio);
        }
        EXPECT_EQ(single, repeated);
        EXPECT_EQ(after_single.avg_phase, cyc_audio.avg_phase);
        EXPECT_EQ(after_single.avg_sum, cyc_audio.avg_sum);
        EXPECT_EQ(after_single.avg_count, cyc_audio.avg_count);
        EXPECT_EQ(after_single.input_counter, cyc_audio.input_counter);
        EXPECT_EQ(after_single.next_output, cyc_audio.next_output);
        EXPECT_EQ(std::memcmp(after_single.accumulator, cyc_audio.accumulator, sizeof cyc_audio.accumulator), 0);
    }
}

TEST_F(AudioFixture, ModeChangesTakeEffectAtTheNextStart) {
    audio_start(48000);
    audio_set_mode(1);
    EXPECT_EQ(audio_mode(), 0);
    audio_start(48000);
    EXPECT_EQ(audio_mode(), 1);
    audio_set_mode(7);
    audio_start(0);
    EXPECT_EQ(audio_mode(), 0);
}

TEST_F(AudioFixture, ConsoleTypeFollowsTheBoardUnlessChosen) {
    struct Case {
        u16 board;
        i32 chosen;
        i32 in_effect;
    };
    for (Case c : {Case{0, 0, 1}, Case{4, 0, 1}, Case{19, 0, 2}, Case{24, 0, 2}, Case{85, 0, 2}, Case{19, 1, 1},
                   Case{0, 2, 2}}) {
        SCOPED_TRACE(c.board);
        cyc_cart.board = c.board;
        cyc_set_console_type(c.chosen);
        EXPECT_EQ(cyc_console_type(), c.in_effect);
        audio_start(48000);
        EXPECT_EQ(cyc_audio.type, c.in_effect);
    }
    EXPECT_STREQ(cyc_console_type_name(0), "default");
    EXPECT_STREQ(cyc_console_type_name(1), "nes");
    EXPECT_STREQ(cyc_console_type_name(2), "famicom");
}

TEST_F(AudioFixture, SwitchingTypeWhileRunningHasNoTransient) {
    std::vector<i16> runs[2];
    for (int run = 0; run < 2; ++run) {
        cyc_set_console_type(run == 0 ? 1 : 2);
        audio_start(48000);
        cyc_audio.y_prev = cyc_audio.h1_prev = cyc_audio.h2_prev = cyc_audio.lp_prev = cyc_audio.fh_prev = 0;
        for (int i = 0; i < 400; ++i) {
            if (i == 200) cyc_set_console_type(1);
            audio_output_sample((i / 7) % 2 ? 0.4 : -0.1);
        }
        runs[run] = read_all();
    }
    ASSERT_EQ(runs[0].size(), 400u);
    ASSERT_EQ(runs[1].size(), 400u);
    EXPECT_NE(std::vector<i16>(runs[0].begin(), runs[0].begin() + 200),
              std::vector<i16>(runs[1].begin(), runs[1].begin() + 200));
    EXPECT_EQ(std::vector<i16>(runs[0].begin() + 200, runs[0].end()),
              std::vector<i16>(runs[1].begin() + 200, runs[1].end()));
}

}  // namespace
