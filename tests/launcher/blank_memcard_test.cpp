// The blank memory card image: byte for byte, exclusive creation, and no file
// left behind by any failure (a missing folder, a write cut short).
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "launcher/core/memcard_blank.h"
#include "tests/support/child_start.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/testing.h"

namespace {

// The tests call memcard_create_blank and judge it by its return value, the bytes read back, the
// file mode and the listing from names(). The listing holds whatever is in the scratch folder, so
// a leftover temporary shows under any name. dir is initialised from scratch, so scratch must stay
// declared above it. SetUp stops a test that got no folder, since its paths would then start at
// the root.
struct BlankMemcard : ::testing::Test {
    kt::ScratchDir scratch;
    std::string dir = scratch.path();
    void SetUp() override { ASSERT_FALSE(dir.empty()); }
    // readdir gives no fixed order, so callers compare a single name, a count or emptiness.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        DIR* d = opendir(dir.c_str());
        if (!d) return out;
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
        closedir(d);
        return out;
    }
    static std::vector<uint8_t> read(const std::string& path) { return kt::read_file(path); }
};

TEST_F(BlankMemcard, ImageByteForByte) {
    std::string path = dir + "/card.mcd";
    ASSERT_EQ(memcard_create_blank(path.c_str()), 0);
    std::vector<uint8_t> img = read(path);
    ASSERT_EQ(img.size(), 131072u);

    std::vector<uint8_t> want(131072, 0xFF);
    std::fill(want.begin(), want.begin() + 0x2000, 0x00);
    // The last byte of a 0x80-byte frame is the XOR of the 127 before it: 0x4D ^ 0x43 = 0x0E.
    want[0] = 'M', want[1] = 'C', want[0x7F] = 0x0E;
    for (int f = 1; f <= 15; f++) {
        uint8_t* fr = &want[f * 0x80];
        fr[0] = 0xA0, fr[8] = 0xFF, fr[9] = 0xFF, fr[0x7F] = 0xA0;
    }
    // Both the four leading 0xFF bytes and the pair at 8 and 9 cancel out, so the checksum is 0.
    for (int f = 16; f <= 35; f++) {
        uint8_t* fr = &want[f * 0x80];
        fr[0] = fr[1] = fr[2] = fr[3] = 0xFF, fr[8] = 0xFF, fr[9] = 0xFF, fr[0x7F] = 0x00;
    }
    // Offset 0x1F80 is frame 63, the last zeroed one; the copy must follow the filling of frame 0.
    std::copy(want.begin(), want.begin() + 0x80, want.begin() + 0x1F80);
    for (size_t i = 0; i < want.size(); i++) ASSERT_EQ(img[i], want[i]) << "offset " << i;

    for (int f = 0; f <= 35; f++) {
        uint8_t x = 0;
        for (int i = 0; i < 0x7F; i++) x ^= img[f * 0x80 + i];
        EXPECT_EQ(x, img[f * 0x80 + 0x7F]) << "frame " << f;
    }
    EXPECT_EQ(names(), std::vector<std::string>{"card.mcd"});  // no temporary left
}

TEST_F(BlankMemcard, SecondCallRefusedAndFirstFileKept) {
    std::string path = dir + "/card.mcd";
    ASSERT_EQ(memcard_create_blank(path.c_str()), 0);
    { std::ofstream(path, std::ios::binary | std::ios::app) << "mark"; }
    // The four appended bytes tell the kept file from a freshly written one of 131072 bytes.
    EXPECT_EQ(memcard_create_blank(path.c_str()), -1);
    EXPECT_EQ(read(path).size(), 131072u + 4);
    EXPECT_EQ(names().size(), 1u);
}

// Exclusive against anything at the name, a link included (a dangling one is
// not followed to make its target); the card is never writable by the group
// or others, even under umask 002.
TEST_F(BlankMemcard, ALinkAtTheNameIsRefusedAndTheCardIsOwnersToWrite) {
    const std::string link = dir + "/linked.mcd", target = dir + "/target.mcd";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(memcard_create_blank(link.c_str()), -1);
    struct stat st;
    EXPECT_NE(lstat(target.c_str(), &st), 0) << "the link was followed";

    // The umask belongs to the whole process, so it is put back before an assertion can leave the
    // test.
    const mode_t before = umask(002);
    const int made = memcard_create_blank((dir + "/card.mcd").c_str());
    umask(before);
    ASSERT_EQ(made, 0);
    ASSERT_EQ(stat((dir + "/card.mcd").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(BlankMemcard, BadPathsCreateNothing) {
    EXPECT_EQ(memcard_create_blank(nullptr), -1);
    EXPECT_EQ(memcard_create_blank(""), -1);
    EXPECT_EQ(memcard_create_blank((dir + "/missing/card.mcd").c_str()), -1);
    EXPECT_TRUE(names().empty());
}

TEST_F(BlankMemcard, WriteCutShortLeavesNoFile) {
    std::string path = dir + "/card.mcd";
    // The size limit is set in a child because a lowered hard limit would stay with the test
    // process.
    pid_t pid = kt::start_child();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default SIGXFSZ kills the process; ignored, it lets the write past 4096 bytes fail
        // with an error that the function can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &lim);
        _exit(memcard_create_blank(path.c_str()) == -1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a cut-short write must report failure";
    EXPECT_TRUE(names().empty()) << "neither the card nor a temporary may remain";
}

}  // namespace
