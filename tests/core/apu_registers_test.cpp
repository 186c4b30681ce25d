// The register file and the observable state: status reads, the delays of the
// delta-modulation enable and start, pulse muting and sweeps, the channel mask,
// the power-on record and the field table behind the dump and the hash.
#include <cstdio>
#include <set>
#include <string>

#include "tests/core/apu_test_support.h"

namespace {

using kt::ApuFixture;

TEST_F(ApuFixture, PowerOnRecord) {
    EXPECT_EQ(cyc_apu.put, 1);
    EXPECT_EQ(cyc_apu.reset_delay, -1);
    EXPECT_EQ(cyc_apu.noise.period, 4);
    EXPECT_EQ(apu_noise_lfsr(), 1);
    EXPECT_EQ(cyc_apu.dmc_rate, 428);
    EXPECT_EQ(cyc_apu.dmc_timer, 1022);
    u8 lv[5];
    apu_channel_levels(lv);
    EXPECT_EQ(lv[2], 15);  // an idle triangle still sits at 15
    power(true);
    EXPECT_EQ(cyc_apu.dmc_rate, 398);
}

TEST_F(ApuFixture, StatusShowsLengthsAndClearingABitZeroesItAtOnce) {
    apu_write_register(0x4015, 0x0F);
    for (u16 a : {0x4003, 0x4007, 0x400B, 0x400F}) apu_write_register(a, 0x08);
    step();
    cyc_hw.internal_bus = 0x20;
    EXPECT_EQ(apu_read_status(), 0x2F);
    cyc_hw.internal_bus = 0x00;
    apu_write_register(0x4015, 0x0A);
    EXPECT_EQ(apu_read_status(), 0x0A);
    EXPECT_EQ(cyc_hw.internal_bus, 0x0A);
}

TEST_F(ApuFixture, StatusReadClearsTheFrameFlagAtTheNextPutStep) {
    cyc_apu.frame_irq = cyc_apu.frame_irq_out = 1;
    put_parity(0);
    EXPECT_EQ(apu_read_status() & 0x40, 0x40);
    step();  // get step: nothing yet
    EXPECT_EQ(cyc_apu.frame_irq, 1);
    step();
    EXPECT_EQ(cyc_apu.frame_irq, 0);
    EXPECT_EQ(cyc_apu.frame_irq_out, 0);
}

struct DisableCase {
    const char* name;
    u8 put;
    i32 timer;  // -1: the rate
    int steps;
};

TEST_F(ApuFixture, DisablingSampleStopsAfterItsDelay) {
    const DisableCase cases[] = {
        {"put", 1, 100, 3},
        {"get", 0, 100, 4},
        {"get_timer_2", 0, 2, 6},
        {"put_timer_at_rate", 1, -1, 5},
    };
    for (const DisableCase& c : cases) {
        SCOPED_TRACE(c.name);
        power(false);
        apu_write_register(0x4013, 0x01);
        apu_write_register(0x4015, 0x10);
        step(10);
        ASSERT_EQ(cyc_apu.dmc_playing, 1);
        ASSERT_NE(cyc_apu.dmc_bytes, 0);
        put_parity(c.put);
        cyc_apu.dmc_timer = static_cast<u16>(c.timer < 0 ? cyc_apu.dmc_rate : c.timer);
        apu_write_register(0x4015, 0x00);
        EXPECT_EQ(steps_until([] { return cyc_apu.dmc_bytes == 0; }, 20), c.steps);
    }
}

TEST_F(ApuFixture, EnablingWhileSilentRequestsAFetchTwoPutStepsLater) {
    for (u8 put : {1, 0}) {
        SCOPED_TRACE(put ? "put" : "get");
        power(false);
        put_parity(put);
        apu_write_register(0x4015, 0x10);
        EXPECT_EQ(cyc_apu.dmc_bytes, 1);
        EXPECT_EQ(steps_until([] { return cyc_apu.dmc_dma != 0; }, 10), put ? 3 : 4);
        EXPECT_EQ(cyc_apu.dmc_dma_halt, 1);
    }
}

TEST_F(ApuFixture, SampleRegisters) {
    apu_write_register(0x4012, 0xFF);
    apu_write_register(0x4013, 0xFF);
    apu_write_register(0x4011, 0xFF);
    EXPECT_EQ(cyc_apu.dmc_sample_addr, 0xFFC0);
    EXPECT_EQ(cyc_apu.dmc_sample_len, 0xFF1);
    EXPECT_EQ(cyc_apu.dmc_level, 0x7F);
    cyc_apu.dmc_irq = 1;
    apu_write_register(0x4010, 0x4F);
    EXPECT_EQ(cyc_apu.dmc_irq, 0);
    EXPECT_EQ(cyc_apu.dmc_loop, 1);
    EXPECT_EQ(cyc_apu.dmc_rate, 54);
}

struct MuteCase {
    const char* name;
    u16 period;
    u8 sweep;
    bool audible;
};

TEST_F(ApuFixture, PulseIsMutedByShortPeriodsAndOverflowingSweepTargets) {
    const MuteCase cases[] = {
        {"target_overflows_even_when_disabled", 0x400, 0x00, false},
        {"target_fits", 0x3FF, 0x00, true},
        {"negated_target_fits", 0x400, 0x08, true},
        {"period_below_8", 7, 0x01, false},
        {"period_8", 8, 0x01, true},
    };
    for (const MuteCase& c : cases) {
        SCOPED_TRACE(c.name);
        power(false);
        apu_write_register(0x4015, 0x01);
        apu_write_register(0x4000, 0xDF);  // duty 3, constant volume 15
        apu_write_register(0x4001, c.sweep);
        apu_write_register(0x4002, static_cast<u8>(c.period));
        apu_write_register(0x4003, static_cast<u8>(0x08 | (c.period >> 8)));
        step();
        cyc_apu.pulse[0].duty_pos = 0;
        u8 lv[5];
        apu_channel_levels(lv);
        EXPECT_EQ(lv[0], c.audible ? 15 : 0);
    }
}

TEST_F(ApuFixture, SweepNegatesInOnesComplementOnPulseOne) {
    audio_start(48000);
    apu_write_register(0x4015, 0x03);
    for (u16 base : {0x4000, 0x4004}) {
        apu_write_register(base + 1, 0x89);  // enabled, negate, shift 1
        apu_write_register(base + 2, 0x00);
        apu_write_register(base + 3, 0x09);  // period $100
    }
    step();
    cyc_apu.counter = 14912;
    step();
    EXPECT_EQ(cyc_apu.pulse[0].period, 0x7F);
    EXPECT_EQ(cyc_apu.pulse[1].period, 0x80);
}

TEST_F(ApuFixture, ChannelMaskSilencesAndDirtiesTheMix) {
    apu_write_register(0x4015, 0x01);
    apu_write_register(0x4000, 0xDF);
    apu_write_register(0x4002, 0x00);
    apu_write_register(0x4003, 0x09);
    step();
    cyc_apu.pulse[0].duty_pos = 0;
    u8 lv[5];
    apu_set_channel_mask(APU_MASK_PULSE1);
    apu_channel_levels(lv);
    EXPECT_EQ(lv[0], 0);
    cyc_audio.mix_dirty = 0;
    apu_set_channel_mask(APU_MASK_PULSE1);
    EXPECT_EQ(cyc_audio.mix_dirty, 0);
    apu_set_channel_mask(0);
    EXPECT_EQ(cyc_audio.mix_dirty, 1);
    apu_channel_levels(lv);
    EXPECT_EQ(lv[0], 15);
}

TEST(ApuFieldTable, CoversBytesZeroToNinetyThreeOnceExceptTheReservedByte) {
    std::set<u64> seen;
    for (const CycField& f : apu_field_table) {
        for (u64 i = 0; i < f.size; ++i) EXPECT_TRUE(seen.insert(f.offset + i).second) << f.name;
    }
    EXPECT_EQ(seen.size(), 93u);
    EXPECT_EQ(seen.count(55), 0u);
    EXPECT_EQ(*seen.rbegin(), 93u);
    EXPECT_STREQ(apu_field_table[0].name, "put");
    EXPECT_STREQ(apu_field_table[APU_FIELD_COUNT - 1].name, "buttons");
}

TEST_F(ApuFixture, HashAndDumpSeeTheTableNotTheChannels) {
    u64 h = apu_state_hash(7);
    cyc_apu.pulse[0].timer = 123;
    EXPECT_EQ(apu_state_hash(7), h);
    cyc_apu.buttons[1] = 0x80;
    EXPECT_NE(apu_state_hash(7), h);

    char buf[4096] = {};
    FILE* f = fmemopen(buf, sizeof buf - 1, "w");
    ASSERT_NE(f, nullptr);
    apu_dump_state(f);
    std::fclose(f);
    std::string dump(buf);
    EXPECT_EQ(dump.rfind("apu.put 01\napu.five_step 00\n", 0), 0u);
    EXPECT_NE(dump.find("apu.reg 00000000000000000000000000000000\n"), std::string::npos);
    EXPECT_NE(dump.find("apu.buttons 0080\n"), std::string::npos);
}

}  // namespace
