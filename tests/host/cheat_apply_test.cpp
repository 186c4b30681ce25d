// Cheats on a running machine: pokes and the three hold kinds, conditions,
// cutting ranges out of holds, the 256-hold limit, the schedule with a state
// load in the middle, the listing, the event and the write observer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/event_ring.h"
#include "core/hw.h"
#include "host/cheats.h"
#include "host/services.h"
#include "host/state.h"
#include "tests/host/host_rig.h"
#include "tests/host/state_rig.h"

namespace {

class CheatApply : public ::testing::Test {
protected:
    void SetUp() override {
        cheat_reset();
        cheat_write_observer = nullptr;
        kt::InesSpec spec;
        spec.board = 1;
        spec.chr_8k = 0;
        spec.byte8 = 1;
        ASSERT_TRUE(state_rig::load_image(host_rig::looping_image(spec)));
    }
    void TearDown() override {
        cheat_reset();
        cheat_write_observer = nullptr;
    }
    static CheatCommand parse(const char* line) {
        CheatCommand c{};
        char msg[160] = "";
        EXPECT_TRUE(cheat_parse(line, &c, msg, sizeof msg)) << line << ": " << msg;
        return c;
    }
    static void run(const char* line) {
        CheatCommand c = parse(line);
        cheat_execute(&c);
    }
    static std::string list() {
        char buf[512];
        cheat_list_text(buf, sizeof buf);
        return buf;
    }
};

TEST_F(CheatApply, PokeWritesOnceThroughTheMirrors) {
    cyc_hw.ram[0x10] = 0;
    run("poke 0810 7f");
    EXPECT_EQ(cyc_hw.ram[0x10], 0x7F);
    EXPECT_EQ(cheat_hold_count(), 0);
}

TEST_F(CheatApply, PokeReachesProgramRam) {
    run("poke 6000-6001 42");
    EXPECT_EQ(cyc_peek(0x6000), 0x42);
    EXPECT_EQ(cyc_peek(0x6001), 0x42);
}

TEST_F(CheatApply, HoldMaxLowersOnlyBytesAbove) {
    run("hold_max 0300 63");
    cyc_hw.ram[0x300] = 0x40;
    cheat_frame(0);
    EXPECT_EQ(cyc_hw.ram[0x300], 0x40);
    cyc_hw.ram[0x300] = 0x70;
    cheat_frame(1);
    EXPECT_EQ(cyc_hw.ram[0x300], 0x63);
    cyc_hw.ram[0x300] = 0x70;
    cheat_frame(2);
    EXPECT_EQ(cyc_hw.ram[0x300], 0x63);
}

TEST_F(CheatApply, HoldMinRaisesOnlyBytesBelow) {
    run("hold_min 0300 10");
    cyc_hw.ram[0x300] = 0x20;
    cheat_frame(0);
    EXPECT_EQ(cyc_hw.ram[0x300], 0x20);
    cyc_hw.ram[0x300] = 0x05;
    cheat_frame(1);
    EXPECT_EQ(cyc_hw.ram[0x300], 0x10);
}

TEST_F(CheatApply, HoldTakesEffectAtTheNextFrame) {
    cyc_hw.ram[0x10] = 0;
    run("hold 10 5");
    EXPECT_EQ(cyc_hw.ram[0x10], 0);
    cheat_frame(0);
    EXPECT_EQ(cyc_hw.ram[0x10], 5);
}

TEST_F(CheatApply, UnholdCutsARangeIntoTwoHolds) {
    run("hold 0300-030F 01");
    run("unhold 0304-0305");
    ASSERT_EQ(cheat_hold_count(), 2);
    EXPECT_EQ(cheat_hold(0)->first, 0x300);
    EXPECT_EQ(cheat_hold(0)->last, 0x303);
    EXPECT_EQ(cheat_hold(1)->first, 0x306);
    EXPECT_EQ(cheat_hold(1)->last, 0x30F);
    cyc_hw.ram[0x304] = 9;
    cheat_frame(0);
    EXPECT_EQ(cyc_hw.ram[0x304], 9);
    EXPECT_EQ(cyc_hw.ram[0x303], 1);
    EXPECT_EQ(cyc_hw.ram[0x306], 1);
}

TEST_F(CheatApply, NewHoldReplacesTheOverlappedPart) {
    run("hold 0300-0303 01");
    run("hold 0302 07");
    ASSERT_EQ(cheat_hold_count(), 3);
    EXPECT_EQ(list(), "hold 0300-0301 01, hold 0303-0303 01, hold 0302-0302 07");
}

TEST_F(CheatApply, UnholdAllRemovesEveryHold) {
    run("hold 10 1");
    run("hold 20 2");
    run("unhold all # clear");
    EXPECT_EQ(cheat_hold_count(), 0);
    EXPECT_EQ(list(), "");
}

TEST_F(CheatApply, ConditionsWithAndAndNotAnd) {
    run("hold 10 01 if 20 & 80");
    cyc_hw.ram[0x10] = 0;
    cyc_hw.ram[0x20] = 0x7F;
    cheat_frame(0);
    EXPECT_EQ(cyc_hw.ram[0x10], 0);
    cyc_hw.ram[0x20] = 0x80;
    cheat_frame(1);
    EXPECT_EQ(cyc_hw.ram[0x10], 1);

    run("unhold all");
    run("hold 10 02 if 20 !& 80");
    cheat_frame(2);
    EXPECT_EQ(cyc_hw.ram[0x10], 1);
    cyc_hw.ram[0x20] = 0x00;
    cheat_frame(3);
    EXPECT_EQ(cyc_hw.ram[0x10], 2);
}

TEST_F(CheatApply, ConditionalPokeWritesOnlyWhileTrue) {
    cyc_hw.ram[0x10] = 0;
    cyc_hw.ram[0x20] = 0;
    run("poke 10 01 if 20 & 80");
    EXPECT_EQ(cyc_hw.ram[0x10], 0);
    cyc_hw.ram[0x20] = 0x80;
    run("poke 10 01 if 20 & 80");
    EXPECT_EQ(cyc_hw.ram[0x10], 1);
}

TEST_F(CheatApply, UnreadableConditionAddressIsFalse) {
    cyc_hw.ram[0x10] = 0;
    run("poke 10 01 if 5000 == 0");
    EXPECT_EQ(cyc_hw.ram[0x10], 0);
}

TEST_F(CheatApply, The257thHoldIsDroppedAndTheOldOnesStay) {
    for (int i = 0; i < 256; ++i) {
        char line[40];
        std::snprintf(line, sizeof line, "hold %x 1", 0x100 + i);
        run(line);
    }
    EXPECT_EQ(cheat_hold_count(), 256);
    testing::internal::CaptureStderr();
    run("hold 700 1");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "cheat: more than 256 holds; $0700 ignored\n");
    EXPECT_EQ(cheat_hold_count(), 256);
    EXPECT_EQ(cheat_hold(0)->first, 0x100);
    run("unhold all");
    EXPECT_EQ(cheat_hold_count(), 0);
}

TEST_F(CheatApply, ListingFormatAndLimits) {
    run("hold 10 05");
    run("hold_max 0300-0301 63 if 0040 == 01");
    EXPECT_EQ(list(), "hold 0010-0010 05, hold_max 0300-0301 63 if 0040 == 01");
    char small[47];
    cheat_list_text(small, sizeof small);
    EXPECT_STREQ(small, "");
    char fits[60];
    cheat_list_text(fits, sizeof fits);
    EXPECT_STREQ(fits, "hold 0010-0010 05");
}

TEST_F(CheatApply, EveryWriteIsRecordedAndObserved) {
    static std::vector<std::pair<u16, u8>> seen;
    seen.clear();
    cheat_write_observer = [](u16 a, u8 v) { seen.push_back({a, v}); };
    cyc_hw.ram[0x10] = 3;
    cyc_hw.ram[0x11] = 9;
    u64 before = cyc_event_total(CYC_EV_CHEAT);
    run("hold 10-11 09");
    cheat_frame(0);
    ASSERT_EQ(seen.size(), 1u);  // $11 already held 9
    EXPECT_EQ(seen[0], (std::pair<u16, u8>{0x10, 9}));
    EXPECT_EQ(cyc_event_total(CYC_EV_CHEAT), before + 1);
    CycEvent e{};
    ASSERT_TRUE(cyc_event_get(cyc_event_count() - 1, &e));
    EXPECT_EQ(e.a, 0x10);
    EXPECT_EQ(e.b, (1u << 16) | (3u << 8) | 9u);
}

TEST_F(CheatApply, ScheduleRunsInFrameOrderAndKeepsAddOrderWithinAFrame) {
    CheatCommand a = parse("poke 10 01");
    CheatCommand b = parse("poke 10 02");
    CheatCommand c = parse("poke 11 05");
    ASSERT_TRUE(cheat_schedule(5, &a));
    ASSERT_TRUE(cheat_schedule(3, &c));
    ASSERT_TRUE(cheat_schedule(5, &b));
    cyc_hw.ram[0x10] = 0;
    cyc_hw.ram[0x11] = 0;
    cheat_frame(2);
    EXPECT_EQ(cyc_hw.ram[0x11], 0);
    cheat_frame(3);
    EXPECT_EQ(cyc_hw.ram[0x11], 5);
    cheat_frame(5);
    EXPECT_EQ(cyc_hw.ram[0x10], 2);
    // Executed entries are not run again.
    cyc_hw.ram[0x10] = 0;
    cheat_frame(6);
    EXPECT_EQ(cyc_hw.ram[0x10], 0);
}

TEST_F(CheatApply, ScheduleGrowsPastItsFirstRoom) {
    CheatCommand c = parse("poke 10 01");
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(cheat_schedule(200 - i, &c));
    CheatCommand last = parse("poke 11 07");
    ASSERT_TRUE(cheat_schedule(1000, &last));
    cheat_frame(999);
    EXPECT_NE(cyc_hw.ram[0x11], 7);
    cheat_frame(1000);
    EXPECT_EQ(cyc_hw.ram[0x11], 7);
}

TEST_F(CheatApply, StateLoadAtFrame200SkipsTheEarlierPokeButKeepsTheHold) {
    CheatCommand poke = parse("poke 10 01");
    CheatCommand hold = parse("hold 20 07");
    ASSERT_TRUE(cheat_schedule(100, &poke));
    ASSERT_TRUE(cheat_schedule(100, &hold));
    cyc_hw.ram[0x10] = 0;
    cyc_hw.ram[0x20] = 0;
    cheat_schedule_skip_to(200);
    EXPECT_EQ(cyc_hw.ram[0x10], 0) << "nothing is written while skipping";
    EXPECT_EQ(cyc_hw.ram[0x20], 0);
    EXPECT_EQ(cheat_hold_count(), 1);
    cheat_frame(200);
    EXPECT_EQ(cyc_hw.ram[0x10], 0);
    EXPECT_EQ(cyc_hw.ram[0x20], 7);
}

TEST_F(CheatApply, HoldsSurviveAStateLoad) {
    std::vector<u8> state = state_rig::save();
    run("hold 10 05");
    char msg[200] = "";
    ASSERT_TRUE(cyc_state_load(state.data(), state.size(), msg, sizeof msg)) << msg;
    EXPECT_EQ(cheat_hold_count(), 1);
    cheat_frame(0);
    EXPECT_EQ(cyc_hw.ram[0x10], 5);
}

}  // namespace
