// Input scripts: which pad bytes and extended words each frame sees, latches
// that only the game module sees, case and token rules, words that name no
// button (ignored, and told once); light-gun schedules and their refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "disk/fds_commands.h"
#include "host/cheats.h"
#include "host/input_script.h"
#include "tests/host/host_rig.h"
#include "tests/support/case_name.h"

namespace {

struct Expect {
    i64 frame;
    int port;
    u8 pad;   // the machine's / plain byte
    u8 game;  // what the game module is shown
    u32 ext;
};

struct ScriptCase {
    const char* name;
    const char* script;
    std::vector<Expect> expect;
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

const ScriptCase kCases[] = {
    {"StartThenRelease", "0 START\n5 -\n", {{0, 0, 0x10, 0x10, 0}, {4, 0, 0x10, 0x10, 0}, {5, 0, 0, 0, 0}}},
    {"SecondPort", "10 2:A+B\n", {{9, 1, 0, 0, 0}, {10, 1, 0xC0, 0xC0, 0}, {10, 0, 0, 0, 0}}},
    {"Latch", "20 L1:START\n30 L1:=\n", {{19, 0, 0, 0, 0}, {20, 0, 0, 0x10, 0}, {29, 0, 0, 0x10, 0}, {30, 0, 0, 0, 0}}},
    {"ExtendedWord", "40 X1:L R\n", {{39, 0, 0, 0, 0}, {40, 0, 0, 0, 3}}},
    {"CaseInsensitive", "0 start\n1 Start\n2 sElEcT+a\n", {{0, 0, 0x10, 0x10, 0}, {2, 0, 0xA0, 0xA0, 0}}},
    {"CommentsAndBareLines", "# note\n0 B\nhello\n5\n", {{4, 0, 0x40, 0x40, 0}, {5, 0, 0, 0, 0}}},
    {"BackwardsWaits", "10 A\n5 B\n", {{5, 0, 0, 0, 0}, {10, 0, 0x40, 0x40, 0}}},
    {"TabsAndPlus", "\t3\tUP+LEFT\tRIGHT\n", {{3, 0, 0x0B, 0x0B, 0}}},
    // A word that is no button adds nothing; the rest of the line still counts.
    {"UnknownWordsAddNothing",
     "0 START STRAT\n5 A,B\n10 strat+a\n20 L\n30 X1:R A,B\n",
     {{0, 0, 0x10, 0x10, 0}, {5, 0, 0, 0, 0}, {10, 0, 0x80, 0x80, 0}, {20, 0, 0, 0, 0}, {30, 0, 0, 0, 2}}},
};

class InputScript : public testing::TestWithParam<ScriptCase> {
protected:
    void TearDown() override { input_script_reset(); }
};

TEST_P(InputScript, FramesSeeTheScriptedBytes) {
    const ScriptCase& c = GetParam();
    host_rig::ScratchDir dir;
    std::string path = dir.file("in.txt");
    host_rig::write_bytes(path, std::vector<u8>(c.script, c.script + std::strlen(c.script)));
    input_script_reset();
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const bool loaded = input_script_load(path.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(out.rfind("input: ", 0), 0u) << out;
    i64 frame = 0;
    for (const Expect& e : c.expect) {
        for (; frame <= e.frame; ++frame) input_script_headless_frame(frame);
        EXPECT_EQ(input_script_pad_byte(e.port), e.pad) << "frame " << e.frame;
        EXPECT_EQ(input_script_game_byte(e.port), e.game) << "frame " << e.frame;
        EXPECT_EQ(input_script_ext_word(e.port), e.ext) << "frame " << e.frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InputScript, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ScriptCase>& i) { return std::string(i.param.name); });

TEST(InputScriptLoad, SummaryAndRefusals) {
    host_rig::ScratchDir dir;
    std::string path = dir.file("in.txt");
    host_rig::write_bytes(path, {'0', ' ', 'A', '\n', '3', ' ', 'B', '\n'});
    input_script_reset();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(input_script_load(path.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "input: 2 steps, 0 disk events, 0 cheat commands from " + path + "\n");
    EXPECT_EQ(input_script_step_count(), 2u);
    input_script_reset();

    testing::internal::CaptureStderr();
    EXPECT_FALSE(input_script_load(dir.file("missing.txt").c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cannot read " + dir.file("missing.txt") + ": No such file or directory\n");

    // Disk lines go to the disk event list; one the list refuses ends the load.
    const std::string disk = "5 DISK_EJECT\n9 DISK_SELECT 1B\n";
    host_rig::write_bytes(path, std::vector<u8>(disk.begin(), disk.end()));
    disk_events_clear();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(input_script_load(path.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "input: 0 steps, 2 disk events, 0 cheat commands from " + path + "\n");
    u32 n = 0;
    const DiskEvent* events = disk_events(&n);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(events[0].frame, 5);
    EXPECT_EQ(events[0].kind, 'E');
    EXPECT_EQ(events[1].kind, 'S');
    input_script_reset();
    disk_events_clear();
    const std::string bad_disk = "5 DISK_ACTION 1A\n";
    host_rig::write_bytes(path, std::vector<u8>(bad_disk.begin(), bad_disk.end()));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(input_script_load(path.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), path + ": bad disk command: DISK_ACTION 1A\n");
    input_script_reset();
    disk_events_clear();

    // Cheat lines go to the cheat schedule; a bad one names the parser's reason.
    const std::string cheats = "0 A\n10 HOLD $10 5\n20 poke $11 7\n";
    host_rig::write_bytes(path, std::vector<u8>(cheats.begin(), cheats.end()));
    cheat_reset();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(input_script_load(path.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "input: 1 steps, 0 disk events, 2 cheat commands from " + path + "\n");
    input_script_reset();
    const std::string bad = "10 HOLD\n";
    host_rig::write_bytes(path, std::vector<u8>(bad.begin(), bad.end()));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(input_script_load(path.c_str()));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind(path + ": ", 0), 0u) << err;
    EXPECT_NE(err.find(": HOLD\n"), std::string::npos) << err;
    input_script_reset();
    cheat_reset();
}

// A word that is no button is said once per word in any case, at its first
// line and as written there (its control bytes written out), with the file's
// line, counted as the file has them also past a comment as long as a line
// may be; the load goes on.
TEST(InputScriptLoad, UnknownWordsAreToldOnceAndIgnored) {
    host_rig::ScratchDir dir;
    const std::string path = dir.file("input.txt");
    struct Case {
        std::string text;
        int steps;
        std::vector<std::string> told;  // "LINE: WORD" as the line shows them
    };
    const Case cases[] = {
        // "L" is a word of extended-word steps only.
        {"# " + std::string(253, 'c') +
             "\n0 A\n\n3 STRAT\n4 strat+B\n5 A,B\n7 STRAT JUMP\n8 L\n9 X2:L Jump\n10 \x1b[2J\n",
         8,
         {"4: unknown button \"STRAT\"", "6: unknown button \"A,B\"", "7: unknown button \"JUMP\"",
          "8: unknown button \"L\"", "10: unknown button \"\\x1b[2J\""}},
        // Told at its first line, in lower case there.
        {"# frames 3 to 5\n\n3 strat\n4 STRAT+B\n5 Strat\n", 3, {"3: unknown button \"strat\""}},
    };
    for (const Case& c : cases) {
        host_rig::write_bytes(path, std::vector<u8>(c.text.begin(), c.text.end()));
        input_script_reset();
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const bool loaded = input_script_load(path.c_str());
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(loaded) << err;
        EXPECT_EQ(out,
                  "input: " + std::to_string(c.steps) + " steps, 0 disk events, 0 cheat commands from " + path + "\n");
        std::string told;
        for (const std::string& t : c.told) told += path + ":" + t + " ignored\n";
        EXPECT_EQ(err, told);
        input_script_reset();
    }
}

struct ZapperCase {
    const char* text;
    bool ok;
    size_t steps;
};

const ZapperCase kZapper[] = {
    {"10 128 120 1\n20 0 0 0\n", true, 2},
    {"# aim\n10 128 120 1 # fire\n\n", true, 1},
    {"10 128 120 1\n5 0 0 0\n", false, 0},
    {"10 128 120 2\n", false, 0},
    {"10 128 120 1 x\n", false, 0},
    {"10 128 120\n", false, 0},
    {"-1 0 0 0\n", false, 0},
    {"10 300 300 0\n10 5 5 1\n", true, 2},
};

void PrintTo(const ZapperCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.text)); }

class ZapperSchedule : public testing::TestWithParam<ZapperCase> {};

TEST_P(ZapperSchedule, OrderedLinesOfFourValues) {
    const ZapperCase& c = GetParam();
    host_rig::ScratchDir dir;
    std::string path = dir.file("z.txt");
    host_rig::write_bytes(path, std::vector<u8>(c.text, c.text + std::strlen(c.text)));
    char message[512];
    EXPECT_EQ(zapper_script_load(path.c_str(), 0, message, sizeof message), c.ok);
    if (c.ok) {
        EXPECT_EQ(zapper_script_step_count(), c.steps);
    } else
        EXPECT_EQ(std::string(message), path + ": Zapper input is ordered lines of FRAME X Y TRIGGER(0|1)\n");
    zapper_script_free();
}

// Named by the row's place, then the script's words: two scripts may differ
// only in signs, comments and blank lines.
INSTANTIATE_TEST_SUITE_P(Lines, ZapperSchedule, testing::ValuesIn(kZapper),
                         [](const testing::TestParamInfo<ZapperCase>& i) {
                             return "Row" + std::to_string(i.index) + "_" + kt::case_name(i.param.text);
                         });

}  // namespace
