// The WAV header at creation and after n samples, the guard that keeps its
// 32-bit size fields from wrapping, and the frame log's header and records.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "core/machine.h"
#include "host/writers.h"
#include "tests/app/app_rig.h"
#include "tests/host/host_rig.h"
#include "tests/support/case_name.h"

namespace {

// Reads four bytes, lowest first: 2C 01 00 00 gives 300. The caller must make sure that at + 3 is
// inside the vector. The top byte is cast before its shift, since a value of 0x80 or more would
// otherwise reach the sign bit of an int.
u32 le32(const std::vector<u8>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<u32>(b[at + 3]) << 24;
}

class WavHeader : public testing::TestWithParam<u32> {};

TEST_P(WavHeader, SizeFieldsFollowTheSampleCount) {
    const u32 n = GetParam();
    host_rig::ScratchDir dir;
    std::string path = dir.file("a.wav");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    wav_write_header(f, 44100, 0);
    // Two bytes per sample, but none for counts of 5000 or more, so that a large count would test
    // the header without a large file.
    std::vector<u8> zeros(2 * static_cast<size_t>(n < 5000 ? n : 0));
    if (!zeros.empty()) std::fwrite(zeros.data(), 1, zeros.size(), f);
    // The file position is behind the samples here. The size check below holds only if this call
    // goes back and replaces the first header instead of appending another 44 bytes.
    wav_write_header(f, 44100, n);
    std::fclose(f);
    std::vector<u8> b = host_rig::read_bytes(path);
    ASSERT_EQ(b.size(), 44 + zeros.size());
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 44 + 2n - 8. For n = 4097 that is
    // 8230 in a file of 8238 bytes.
    EXPECT_EQ(le32(b, 4), 36 + 2 * n);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(b, 16), 16u);
    EXPECT_EQ(b[20] | b[21] << 8, 1);  // PCM
    EXPECT_EQ(b[22] | b[23] << 8, 1);  // mono
    EXPECT_EQ(le32(b, 24), 44100u);
    EXPECT_EQ(le32(b, 28), 88200u);
    EXPECT_EQ(b[32] | b[33] << 8, 2);
    EXPECT_EQ(b[34] | b[35] << 8, 16);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(le32(b, 40), 2 * n);
}

INSTANTIATE_TEST_SUITE_P(Counts, WavHeader, testing::Values(0u, 1u, 4096u, 4097u));

TEST(WavRoom, StopsBeforeTheSizeFieldsWrap) {
    // This is 2147483629, which makes the RIFF size 4294967294. One more sample would make it
    // 4294967296, which wraps to 0 in 32 bits.
    const u32 limit = (0xFFFFFFFFu - 36u) / 2u;
    EXPECT_EQ(wav_room(0), limit);
    EXPECT_EQ(wav_room(limit - 1), 1u);
    EXPECT_EQ(wav_room(limit), 0u);
    // A count already past the limit must give no room, not the huge number an unsigned
    // subtraction would produce.
    EXPECT_EQ(wav_room(0xFFFFFFFFu), 0u);
    // The largest count that fits keeps both fields exact.
    EXPECT_GE(0xFFFFFFFFull, 36ull + 2ull * limit);
}

// A run with --frame-log and a range writes the magic, the version and one
// record per frame in the range, each sized by its header.
struct FrameLogCase {
    // Null leaves the range option out of the command line, so every frame is logged.
    const char* range;
    bool compat;
    // The frame numbers expected in the log, in order; empty when the range lies outside the run.
    std::vector<u32> frames;
};

// The range (or every frame), and the compatible layout when it is asked for.
std::string case_name(const FrameLogCase& c) {
    // The suffix keeps the two "10:12" cases apart, since test names within a suite must be
    // unique.
    return (c.range ? "Frames_" + kt::case_name(c.range) : std::string("AllFrames")) + (c.compat ? "_Compat" : "");
}
// GoogleTest finds this by argument type and uses it to print the parameter in its messages.
void PrintTo(const FrameLogCase& c, std::ostream* os) {
    *os << (c.range ? c.range : "all frames") << (c.compat ? " compatible" : "") << ", " << c.frames.size()
        << " frames";
}

class FrameLogRun : public testing::TestWithParam<FrameLogCase> {};

TEST_P(FrameLogRun, RecordsCoverTheRange) {
    const FrameLogCase& c = GetParam();
    host_rig::ScratchDir dir;
    std::string rom = dir.file("g.nes"), log = dir.file("f.log");
    host_rig::write_bytes(rom, host_rig::looping_image(host_rig::battery_spec()));
    std::vector<std::string> args = {rom, "--frames", "15", "--frame-log", log};
    if (c.range) {
        args.push_back("--frame-log-frames");
        args.push_back(c.range);
    }
    if (c.compat) {
        args.push_back("--frame-log-at");
        args.push_back("compat");
    }
    host_rig::RunResult r = host_rig::run_main(args);
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<u8> b = host_rig::read_bytes(log);
    ASSERT_GE(b.size(), 12u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "CYCFRAME");
    EXPECT_EQ(le32(b, 8), 2u);
    // Skips the 8-byte magic and the 4-byte version.
    size_t at = 12;
    std::vector<u32> frames;
    while (at + 36 <= b.size()) {
        frames.push_back(le32(b, at));
        EXPECT_EQ(le32(b, at + 12), 2048u);
        EXPECT_EQ(le32(b, at + 16), 2048u);
        EXPECT_EQ(le32(b, at + 20), 8192u);  // the MMC1 board's program RAM
        EXPECT_EQ(le32(b, at + 24), 8192u);  // CHR RAM (no CHR ROM)
        EXPECT_EQ(le32(b, at + 28), 122880u);
        EXPECT_EQ(le32(b, at + 32), 0u);
        // The record is the 36-byte header, 2336 bytes of fixed size and five blocks sized by the
        // header. With the values expected above that is 2372 + 141312 = 143684 bytes.
        size_t size = 36 + 32 + 256 + 2048 + le32(b, at + 16) + le32(b, at + 20) + le32(b, at + 24) + le32(b, at + 28) +
                      le32(b, at + 32);
        at += size;
    }
    // Bytes left over stop the walk short of the end, and a record cut off after its header
    // carries it past the end, so both fail here.
    EXPECT_EQ(at, b.size());
    EXPECT_EQ(frames, c.frames);
}

// The run has frames 0 to 14, so "20:30" selects none and must still succeed, leaving just the 12
// bytes at the start of the log.
INSTANTIATE_TEST_SUITE_P(Ranges, FrameLogRun,
                         testing::Values(FrameLogCase{"10:12", false, {10, 11, 12}},
                                         FrameLogCase{
                                             nullptr, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
                                         FrameLogCase{"10:12", true, {10, 11, 12}}, FrameLogCase{"20:30", false, {}}),
                         [](const testing::TestParamInfo<FrameLogCase>& i) { return case_name(i.param); });

}  // namespace
