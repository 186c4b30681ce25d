// The length counters' halt lines follow their control registers one step after
// a write, also between frame-sequencer events when nothing else is clocked, and
// after the record is replaced as a state load does it.
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

#include "tests/core/apu_test_support.h"

namespace {

using kt::ApuFixture;

struct HaltCase {
    u16 address;
    u8 bit;
    int channel;
};

std::string case_name(const HaltCase& c) {
    char name[16];
    std::snprintf(name, sizeof name, "Reg%04X", c.address);
    return name;
}
void PrintTo(const HaltCase& c, std::ostream* os) {
    *os << case_name(c) << " bit " << int(c.bit) << " channel " << c.channel;
}

const HaltCase kHaltCases[] = {
    {0x4000, 0x20, 0},
    {0x4004, 0x20, 1},
    {0x4008, 0x80, 2},
    {0x400C, 0x20, 3},
};

struct ApuLengthHalt : ApuFixture, ::testing::WithParamInterface<HaltCase> {};

TEST_P(ApuLengthHalt, FollowsTheRegisterWriteOnTheNextStep) {
    const HaltCase& c = GetParam();
    step(1000);  // well inside the first quarter of the sequence
    apu_write_register(c.address, c.bit);
    EXPECT_EQ(cyc_apu.len[c.channel].halt, 0);
    step();
    EXPECT_EQ(cyc_apu.len[c.channel].halt, 1);
    step(500);
    apu_write_register(c.address, 0);
    step();
    EXPECT_EQ(cyc_apu.len[c.channel].halt, 0);
}

TEST_P(ApuLengthHalt, FollowsARecordLoadedBetweenEvents) {
    const HaltCase& c = GetParam();
    step(1000);
    ApuState loaded = cyc_apu;
    loaded.reg[c.address & 0xF] = c.bit;
    std::memcpy(&cyc_apu, &loaded, sizeof loaded);
    apu_mark_mix_dirty();
    step();
    EXPECT_EQ(cyc_apu.len[c.channel].halt, 1);
}

INSTANTIATE_TEST_SUITE_P(Channels, ApuLengthHalt, ::testing::ValuesIn(kHaltCases),
                         [](const ::testing::TestParamInfo<HaltCase>& i) { return case_name(i.param); });

}  // namespace
