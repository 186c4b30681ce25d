// Whole headless runs through the command line: frame counts, per-frame and
// final outputs, outputs that cannot be written (refused at set-up with exit 2,
// battery save still intact), and the AccuracyCoin exit codes (the runs of the
// accuracy driver to its end are in headless_acccoin_test.cpp).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/app/app_rig.h"
#include "tests/host/host_rig.h"

namespace {

using host_rig::run_main;
using host_rig::RunResult;

// Adds nothing to its base: the tests below take the cartridge path, the save path and the scratch
// folder from there, and each TEST_F gets a fresh fixture object.
class Headless : public host_rig::LoopingCartridge {};

// Counts newline characters, each comparison adding 0 or 1, so a last line without its newline is
// not counted: "a\nb" gives 1.
int count_lines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// Built from the byte range and not from a C string, so zero bytes are kept and two results
// compare byte for byte.
std::string text_of(const std::string& path) {
    std::vector<u8> b = host_rig::read_bytes(path);
    return std::string(b.begin(), b.end());
}

TEST_F(Headless, ZeroFramesReportsNoCycles) {
    RunResult r = run_main({rom_, "--frames", "0"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The share has to print as 0.0% although there are no cycles to divide by.
    EXPECT_NE(r.out.find("mode=interp-only frames=0 cycles=0 native_cycles=0 (0.0%)\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("  native:"), std::string::npos);
    EXPECT_EQ(r.out.find("  interpreted:"), std::string::npos);
}

TEST_F(Headless, HashLinesOnePerFrame) {
    std::string hash = dir_.file("h.txt");
    RunResult r = run_main({rom_, "--frames", "4", "--hash-out", hash});
    ASSERT_EQ(r.code, 0) << r.err;
    std::string t = text_of(hash);
    EXPECT_EQ(count_lines(t), 4);
    // rfind with position 0 can match only at the start, so this is a "begins with" check.
    EXPECT_EQ(t.rfind("0 trace=", 0), 0u) << t;
    // Frames count from 0, so four lines end with number 3; the leading newline ties the match to
    // the start of a line.
    EXPECT_NE(t.find("\n3 trace="), std::string::npos);
    EXPECT_NE(t.find(" hw="), std::string::npos);
    // The same run gives the same lines.
    std::string again = dir_.file("h2.txt");
    ASSERT_EQ(run_main({rom_, "--frames", "4", "--hash-out", again}).code, 0);
    EXPECT_EQ(text_of(again), t);
}

// An output path alone, with no frame chosen, is no error: the first run exits 0 and makes no
// file. The second picks frame 3 of frames 0 to 4, so the trace has a frame to record.
TEST_F(Headless, TraceOnlyForItsFrame) {
    std::string trace = dir_.file("t.txt");
    ASSERT_EQ(run_main({rom_, "--frames", "2", "--trace-out", trace}).code, 0);
    EXPECT_FALSE(host_rig::exists(trace));
    ASSERT_EQ(run_main({rom_, "--frames", "5", "--trace-frame", "3", "--trace-out", trace}).code, 0);
    EXPECT_GT(host_rig::read_bytes(trace).size(), 0u);
}

// Numbered pictures take the frame number, in five digits, between the stem and the extension,
// while the final picture has the plain name. With 5 frames and a step of 2, frames 0, 2 and 4 are
// written.
TEST_F(Headless, ScreenshotSeriesAndFinalPicture) {
    std::string shot = dir_.file("shot.png");
    ASSERT_EQ(run_main({rom_, "--frames", "5", "--screenshot", shot, "--shot-every", "2"}).code, 0);
    for (const char* n : {"shot_00000.png", "shot_00002.png", "shot_00004.png", "shot.png"})
        EXPECT_TRUE(host_rig::exists(dir_.file(n))) << n;
    EXPECT_FALSE(host_rig::exists(dir_.file("shot_00001.png")));

    std::string only = dir_.file("only.png");
    // A step of 0 turns the series off, even for frame 0, and leaves just the final picture.
    ASSERT_EQ(run_main({rom_, "--frames", "3", "--screenshot", only, "--shot-every", "0"}).code, 0);
    EXPECT_TRUE(host_rig::exists(only));
    EXPECT_FALSE(host_rig::exists(dir_.file("only_00000.png")));
}

TEST_F(Headless, PresentationScreenshots) {
    std::string shot = dir_.file("p.png");
    // Frames run from 0 to 179, so a step of 60 gives pictures at 0, 60 and 120; there is no frame
    // 180.
    RunResult r = run_main({rom_, "--frames", "180", "--present-out", shot, "--present-every", "60"});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* n : {"p_00000.png", "p_00060.png", "p_00120.png", "p.png"})
        EXPECT_TRUE(host_rig::exists(dir_.file(n))) << n;
    EXPECT_NE(r.out.find("present: width "), std::string::npos);
}

// A numbered picture that cannot be written fails the run, with its reason,
// even when the last picture and the later numbered ones are written.
TEST_F(Headless, APeriodicPresentedPictureThatCannotBeWrittenFailsTheRun) {
    const std::string shot = dir_.file("p.png"), blocked = dir_.file("p_00001.png");
    // A folder at frame 1's picture name makes that one write fail for root too, whom permission
    // bits would not stop.
    ASSERT_EQ(mkdir(blocked.c_str(), 0755), 0);
    RunResult r = run_main({rom_, "--frames", "3", "--present-out", shot, "--present-every", "1"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "cannot write " + blocked + ": Is a directory\n");
    for (const char* n : {"p_00000.png", "p_00002.png", "p.png"}) EXPECT_TRUE(host_rig::exists(dir_.file(n))) << n;
}

TEST_F(Headless, WavHoldsEverySampleOfTheRun) {
    std::string wav = dir_.file("a.wav");
    RunResult r = run_main({rom_, "--frames", "60", "--wav-out", wav});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("audio: 48000 Hz, "), std::string::npos) << r.out;
    std::vector<u8> b = host_rig::read_bytes(wav);
    // This must stop the test on a short file, since bytes 40 to 43 are read next.
    ASSERT_GE(b.size(), 44u);
    // The data length is little-endian. The top byte is widened to unsigned before its shift,
    // because a value of 0x80 or more would otherwise reach the sign bit of an int.
    u32 data = b[40] | b[41] << 8 | b[42] << 16 | static_cast<u32>(b[43]) << 24;
    EXPECT_EQ(b.size(), 44u + data);
    // About one second of sound.
    EXPECT_GT(data / 2, 47000u);
    // Halving the byte count gives the number of two-byte samples; at 48000 Hz the two bounds
    // allow about a fiftieth of a second either way.
    EXPECT_LT(data / 2, 49000u);
}

TEST_F(Headless, DumpsAtTheirFrame) {
    std::string state = dir_.file("s.txt"), mem = dir_.file("m.txt"), ring = dir_.file("r.txt");
    // The run covers frames 0 to 3: the state dump's frame 2 comes up, the memory dump's frame 9
    // does not, and that still counts as success.
    RunResult r = run_main({rom_, "--frames", "4", "--state-frame", "2", "--state-out", state, "--mem-frame", "9",
                            "--mem-out", mem, "--ring-out", ring});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_GT(host_rig::read_bytes(state).size(), 0u);
    EXPECT_FALSE(host_rig::exists(mem));  // frame 9 never ran
    EXPECT_TRUE(host_rig::exists(ring));
}

// The machine's state dump is private as every save state is (0600), under
// the umask of root (022) and of an ordinary user (002), over no file and over
// an old one of the player's that others could read; the memory dump of the
// same run is made as the player's other outputs are (0644).
TEST_F(Headless, TheStateDumpIsPrivate) {
    // The umask belongs to the whole process, so the destructor puts the earlier one back even
    // when an ASSERT returns early; umask(022) hands over that earlier value as it sets the new
    // one.
    struct UmaskBack {
        mode_t was;
        ~UmaskBack() { umask(was); }
    } back{umask(022)};
    for (const mode_t mask : {mode_t{022}, mode_t{002}}) {
        for (const bool old_file : {false, true}) {
            SCOPED_TRACE(std::to_string(mask) + (old_file ? " over an old file" : ""));
            umask(mask);
            // The mask goes into the name in decimal (022 becomes 18), which gives each of the
            // four runs its own files.
            const std::string state = dir_.file("state-" + std::to_string(mask) + (old_file ? "-old" : "")),
                              mem = state + ".mem";
            if (old_file) {
                host_rig::write_bytes(state, {'o', 'l', 'd'});
                // Set explicitly, so that the old file's mode does not depend on the umask in
                // force when it was made.
                ASSERT_EQ(chmod(state.c_str(), 0644), 0);
            }
            const RunResult r = run_main({rom_, "--frames", "2", "--state-frame", "1", "--state-out", state,
                                          "--mem-frame", "1", "--mem-out", mem});
            ASSERT_EQ(r.code, 0) << r.err;
            struct stat st = {}, ms = {};
            ASSERT_EQ(stat(state.c_str(), &st), 0);
            ASSERT_EQ(stat(mem.c_str(), &ms), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u);
            // Under the 002 mask a file requested as 0666 would come out as 0664, so this also
            // checks that the group gets no write bit.
            EXPECT_EQ(ms.st_mode & 07777, 0644u) << "the memory dump";
            // The old file held three bytes, so a larger size shows that the dump replaced them.
            EXPECT_GT(st.st_size, 3);
        }
    }
}

struct Unwritable {
    std::vector<std::string> args;
    const char* path;
};

TEST_F(Headless, AnOutputThatCannotBeCreatedIsRefusedAtSetUp) {
    // The parent folder does not exist, so the file cannot be made whoever runs the test.
    const std::string bad = dir_.file("no-such-folder/x");
    // clang-format off
    const std::vector<std::vector<std::string>> cases = {
        {"--hash-out", bad},       {"--trace-frame", "1", "--trace-out", bad}, {"--frame-log", bad},
        {"--wav-out", bad},        {"--state-frame", "1", "--state-out", bad}, {"--mem-frame", "1", "--mem-out", bad},
        {"--screenshot", bad},     {"--ring-out", bad},                        {"--miss-log", bad},
        {"--present-out", bad},
    };
    // clang-format on
    for (const auto& extra : cases) {
        std::vector<std::string> args = {rom_, "--frames", "3"};
        args.insert(args.end(), extra.begin(), extra.end());
        RunResult r = run_main(args);
        EXPECT_EQ(r.code, 2) << extra[0];
        EXPECT_EQ(r.err, "cannot write " + bad + ": No such file or directory\n") << extra[0];
        // The summary line carries "mode=", so its absence shows that the run ended before its
        // report.
        EXPECT_EQ(r.out.find("mode="), std::string::npos) << extra[0];
    }
}

TEST_F(Headless, NumberedNamesThatDoNotFitAreRefused) {
    // A path that fits the 1,024-byte buffer but whose numbered names do not.
    std::string longname = dir_.path() + "/";
    while (longname.size() < 1016) longname += "./";
    // Each "./" adds two characters without changing the folder. The loop stops at 1016 or 1017,
    // so the whole path is 1021 or 1022 characters and fits with its terminator; the six of
    // "_00000" take it to 1027 or 1028, past the buffer.
    longname += "s.png";
    RunResult r = run_main({rom_, "--frames", "2", "--screenshot", longname, "--shot-every", "1"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("the numbered names do not fit"), std::string::npos) << r.err;
}

TEST_F(Headless, SpamWithAcccoinIsRefused) {
    RunResult r = run_main({rom_, "--acccoin", "--spam", "1", "1"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "--spam and --acccoin cannot be combined\n");
}

TEST_F(Headless, SpamRunsForItsFrames) {
    RunResult r = run_main({rom_, "--spam", "1", "1", "--frames", "20"});
    EXPECT_EQ(r.code, 0) << r.err;
    // The summary is printed, and the exit code is 0, even when the cartridge gives no result
    // before the frame limit.
    EXPECT_NE(r.out.find("spam: 0 results, 0 passed, 0 failed\n"), std::string::npos) << r.out;
}

TEST_F(Headless, AnOutputPathThatIsAFolderIsRefusedBeforeAnySave) {
    std::string folder = dir_.file("ring");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    RunResult r = run_main({rom_, "--frames", "2", "--ring-out", folder, "--save-file", save_});
    EXPECT_EQ(r.code, 2);
    // A run that reached its end would have left a battery save here, so the missing file shows
    // that the refusal came first.
    EXPECT_FALSE(host_rig::exists(save_));
}

}  // namespace
