// Disk commands: the side names, --fds-event values and their run order, and
// what each scheduled event does to the drive and the selected side.
#include <gtest/gtest.h>

#include <string>

#include "disk/fds_commands.h"
#include "disk/fds_swap.h"
#include "tests/disk/save_rig.h"

using namespace disk_rig;
using namespace save_rig;

namespace {

TEST(DiskCommands, SideNames) {
    const struct {
        const char* text;
        i32 side;
    } cases[] = {
        {"1A", 0},   {"1b", 1},   {"2A", 2},  {"9B", 17}, {"A", 0},    {"b", 1}, {"0", 0},   {"10", 10}, {"255", 255},
        {"256", -1}, {"10A", -1}, {"0A", -1}, {"1C", -1}, {"1AB", -1}, {"", -1}, {"-1", -1}, {"C", -1},  {" 1", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(disk_side_parse(c.text), c.side) << c.text;
    EXPECT_EQ(disk_side_parse(nullptr), -1);
}

std::string schedule() {
    u32 n = 0;
    const DiskEvent* e = disk_events(&n);
    std::string out;
    for (u32 i = 0; i < n; ++i)
        out += std::to_string(e[i].frame) + static_cast<char>(e[i].kind) + std::to_string(e[i].side) + " ";
    return out;
}

TEST(DiskCommands, EventValuesAndTheirOrder) {
    disk_events_clear();
    for (const char* v : {"100:insert", "100:eject", "50:select=2A", "100:insert=1B", "0:action"})
        EXPECT_TRUE(disk_event_parse_option(v)) << v;
    EXPECT_EQ(schedule(), "0A-1 50S2 100I-1 100E-1 100I1 ");

    const char* refused[] = {"x:eject",     ":eject", "-1:eject", "5:eject=10A", "5:select",
                             "5:action=1A", "5:jump", "5",        "5:EJECT",     "1 0:eject"};
    for (const char* v : refused) EXPECT_FALSE(disk_event_parse_option(v)) << v;
    // Script words: eject checks its side but ignores it.
    EXPECT_TRUE(disk_event_add(7, "DISK_EJECT", "B"));
    EXPECT_FALSE(disk_event_add(7, "DISK_ACTION", "1A"));
    EXPECT_FALSE(disk_event_add(7, "DISK_SELECT", nullptr));
    disk_events_clear();
}

TEST(DiskCommands, RunnerLinesAndSelectedSide) {
    Program p{two_side_image(), "", ""};
    ASSERT_TRUE(start(p, options(0)));
    ASSERT_EQ(fds_current_side(), 0);
    disk_selected = 0;
    disk_events_clear();
    for (const char* v :
         {"1:select=2", "2:eject", "3:eject", "4:select=1B", "4:select=2A", "5:insert=1B", "6:eject", "7:insert"})
        ASSERT_TRUE(disk_event_parse_option(v)) << v;
    testing::internal::CaptureStdout();
    for (i64 f = 0; f <= 8; ++f) disk_events_run(f);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "[cyc disk] f=1 select side 2 (refused: drive not empty or no such side)\n"
              "[cyc disk] f=2 eject\n"
              "[cyc disk] f=3 eject (drive already empty)\n"
              "[cyc disk] f=4 select side 1\n"
              "[cyc disk] f=4 select side 2 (refused: drive not empty or no such side)\n"
              "[cyc disk] f=5 insert side 1\n"
              "[cyc disk] f=6 eject\n"
              "[cyc disk] f=7 insert side 1\n");
    // The insert without a side put back the ejected side.
    EXPECT_EQ(fds_current_side(), 1);
    EXPECT_EQ(disk_selected_side(), 1);
    disk_events_clear();
}

}  // namespace
