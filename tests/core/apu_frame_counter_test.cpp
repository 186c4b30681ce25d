// The frame counter: when the frame interrupt rises on each region, where the
// half-frame clocks fall in the four- and five-step sequences, how the restart
// after a $4017 write depends on the step parity, and the length-reload race.
#include <vector>

#include "tests/core/apu_test_support.h"

namespace {

using kt::ApuFixture;

struct IrqCase {
    const char* name;
    u8 pal;
    u8 put_at_write;
    int first_flag;  // steps after the $4017 write until the flag is up
    int period;      // steps between two flags
};

void PrintTo(const IrqCase& c, std::ostream* os) { *os << c.name; }

const IrqCase kIrqCases[] = {
    {"ntsc_put", 0, 1, 29831, 29830},
    {"ntsc_get", 0, 0, 29832, 29830},
    {"pal_put", 1, 1, 33255, 33254},
    {"pal_get", 1, 0, 33256, 33254},
};

struct ApuFrameIrqTiming : ApuFixture, ::testing::WithParamInterface<IrqCase> {};

TEST_P(ApuFrameIrqTiming, FlagRisesAtTheEndOfTheFourStepSequence) {
    const IrqCase& c = GetParam();
    power(c.pal);
    put_parity(c.put_at_write);
    apu_write_register(0x4017, 0x00);
    EXPECT_EQ(steps_until([] { return cyc_apu.frame_irq != 0; }, 40000), c.first_flag);
    // The line follows at the next IRQ sample.
    EXPECT_EQ(cyc_hw.irq_line, 0);
    cpu_update_irq_line();
    cpu_update_irq_line();
    EXPECT_EQ(cyc_hw.irq_line, 1);

    step(2);  // the last step raises the flag again and the wrap keeps it
    EXPECT_EQ(cyc_apu.counter, 0);
    apu_read_status();  // acknowledge; the flag clears at the next put step
    step(2);
    EXPECT_EQ(cyc_apu.frame_irq, 0);
    int next = steps_until([] { return cyc_apu.frame_irq != 0; }, 40000);
    EXPECT_EQ(next + 4, c.period);
}

INSTANTIATE_TEST_SUITE_P(Regions, ApuFrameIrqTiming, ::testing::ValuesIn(kIrqCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ApuFixture, InhibitedFlagShowsForTwoStepsAndNeverReachesTheLine) {
    apu_write_register(0x4017, 0x40);
    std::vector<u16> seen;
    for (int i = 0; i < 2 * 29830 + 10; ++i) {
        apu_step();
        cpu_update_irq_line();
        EXPECT_EQ(cyc_hw.irq_line, 0);
        if (cyc_apu.frame_irq) seen.push_back(cyc_apu.counter);
    }
    EXPECT_EQ(seen, (std::vector<u16>{29828, 29829, 29828, 29829}));
}

TEST_F(ApuFixture, FiveStepModeRaisesNoFlag) {
    apu_write_register(0x4017, 0x80);
    EXPECT_EQ(steps_until([] { return cyc_apu.frame_irq != 0; }, 3 * 37282), -1);
}

struct HalfClockCase {
    const char* name;
    u8 pal;
    u8 value;
    u8 put_at_write;
    std::vector<int> steps;  // steps after the write at which a length counter is clocked
};

void PrintTo(const HalfClockCase& c, std::ostream* os) { *os << c.name; }

const HalfClockCase kHalfClockCases[] = {
    {"ntsc_four_put", 0, 0x00, 1, {14916, 29832}},    {"ntsc_four_get", 0, 0x00, 0, {14917, 29833}},
    {"ntsc_five_put", 0, 0x80, 1, {1, 14916, 37284}}, {"ntsc_five_get", 0, 0x80, 0, {1, 14917, 37285}},
    {"pal_four_put", 1, 0x00, 1, {16630, 33256}},     {"pal_five_get", 1, 0x80, 0, {1, 16631, 41569}},
};

struct ApuHalfClocks : ApuFixture, ::testing::WithParamInterface<HalfClockCase> {};

TEST_P(ApuHalfClocks, FallWhereTheSequenceSays) {
    const HalfClockCase& c = GetParam();
    power(c.pal);
    apu_write_register(0x4015, 0x01);
    apu_write_register(0x4003, 0x08);  // length 254
    step();
    ASSERT_EQ(cyc_apu.len[0].counter, 254);
    put_parity(c.put_at_write);
    apu_write_register(0x4017, c.value);
    int wrap = c.value & 0x80 ? (c.pal ? 41566 : 37282) : (c.pal ? 33254 : 29830);
    std::vector<int> clocked;
    u8 last = cyc_apu.len[0].counter;
    for (int i = 1; i <= wrap + 6; ++i) {
        apu_step();
        if (cyc_apu.len[0].counter != last) clocked.push_back(i);
        last = cyc_apu.len[0].counter;
    }
    EXPECT_EQ(clocked, c.steps);
}

INSTANTIATE_TEST_SUITE_P(Sequences, ApuHalfClocks, ::testing::ValuesIn(kHalfClockCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RestartCase {
    u8 put_at_write;
    int restart_step;  // the step after which the counter reads 1
};

TEST_F(ApuFixture, RestartDelayDependsOnParity) {
    for (RestartCase c : {RestartCase{1, 4}, RestartCase{0, 5}}) {
        SCOPED_TRACE(c.put_at_write ? "put" : "get");
        power(false);
        step(100);
        put_parity(c.put_at_write);
        apu_write_register(0x4017, 0x00);
        EXPECT_EQ(steps_until([] { return cyc_apu.counter == 1; }, 10), c.restart_step);
    }
}

struct ReloadRaceCase {
    const char* name;
    u8 counter_before;
    u8 counter_after;
};

TEST_F(ApuFixture, LengthReloadInTheStepOfAHalfClock) {
    const ReloadRaceCase cases[] = {
        {"non_zero_counter_loses_the_reload", 5, 4},
        {"zero_counter_loads_and_is_not_clocked", 0, 254},
    };
    for (const ReloadRaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        power(false);
        apu_write_register(0x4015, 0x01);
        cyc_apu.len[0].counter = c.counter_before;
        cyc_apu.counter = 14912;  // the next step is a half-frame clock
        apu_write_register(0x4003, 0x08);
        step();
        EXPECT_EQ(cyc_apu.len[0].counter, c.counter_after);
        step();
        EXPECT_EQ(cyc_apu.len[0].counter, c.counter_after);
        EXPECT_EQ(cyc_apu.len[0].reload_pending, 0);
    }
}

TEST_F(ApuFixture, HaltTakesEffectOneStepAfterTheWrite) {
    apu_write_register(0x4015, 0x01);
    apu_write_register(0x4003, 0x08);
    step();
    apu_write_register(0x4000, 0x20);
    cyc_apu.counter = 14912;
    step();  // clocked with the halt flag of the previous step
    EXPECT_EQ(cyc_apu.len[0].counter, 253);
    cyc_apu.counter = 14912;
    step();
    EXPECT_EQ(cyc_apu.len[0].counter, 253);
}

}  // namespace

namespace {

// A $4017 write beside a sequencer half-frame clock (NTSC): how many clocks a
// length counter of 2 takes. The write's own step still runs in the old mode;
// a write with bit 7 adds its clock to that step's and silences the sequence
// until the restart, a write without it silences nothing.
struct WriteBesideClockCase {
    const char* name;
    u8 five_step;  // mode before the write
    u16 reaching;  // the counter value the write's own step reaches
    u8 value;
    u8 length_after;
};

TEST_F(ApuFixture, WriteBesideASequencerClock) {
    const WriteBesideClockCase cases[] = {
        {"four: $80 on the last step", 0, 29829, 0x80, 0},
        {"four: $80 one step before the last", 0, 29828, 0x80, 1},
        {"five: $80 on the last step", 1, 37281, 0x80, 0},
        {"five: $80 one step before the last", 1, 37280, 0x80, 1},
        {"five: $80 two steps before the last", 1, 37279, 0x80, 1},
        {"four: $00 two steps before the last", 0, 29827, 0x00, 1},
        {"four: $00 one step before the last", 0, 29828, 0x00, 1},
    };
    for (const WriteBesideClockCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (u8 put : {0, 1}) {
            power(false);
            put_parity(put);
            cyc_apu.five_step = c.five_step;
            cyc_apu.counter = static_cast<u16>(c.reaching - 1);
            cyc_apu.len[0].enabled = 1;
            cyc_apu.len[0].counter = 2;
            apu_write_register(0x4017, c.value);
            step(8);
            EXPECT_EQ(cyc_apu.len[0].counter, c.length_after) << (put ? "put" : "get");
            EXPECT_EQ(cyc_apu.five_step, c.value >> 7);
        }
    }
}

}  // namespace
