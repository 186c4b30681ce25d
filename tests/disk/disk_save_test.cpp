// The disk-save file: its exact bytes, each refusal in the order the reader
// checks, the changes the format cannot hold failing visibly, and the autosave
// policy's idle, timeout and retry rules.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/crc32.h"
#include "tests/disk/save_rig.h"
#include "tests/support/testing.h"

using namespace disk_rig;
using namespace save_rig;

namespace {

void put32(Bytes& v, u32 x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<u8>(x >> (8 * i)));
}
void set32(Bytes& v, size_t at, u32 x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<u8>(x >> (8 * i));
}
void reseal(Bytes& v) { set32(v, v.size() - 4, crc32_bytes(v.data(), v.size() - 4)); }

Bytes build() {
    Bytes out;
    u32 count = 0;
    EXPECT_TRUE(disk_save_build(&out, &count));
    return out;
}

TEST(DiskSaveFile, BytesOfOneChangedSide) {
    Program p{two_side_image(), "", ""};
    ASSERT_TRUE(start(p, options(2, 1, 1)));
    poke(1, 4000, 0x5A);
    const Bytes side = side_stream(1);
    const DiskImageIdentity& id = disk_save_ctx.identity;

    // Laid out by hand from the format: header, one entry, trailing CRC.
    Bytes want = {'T', 'K', 'F', 'D', 'S', 'A', 'V', 0x1A};
    put32(want, 1);
    put32(want, id.crc32);
    put32(want, static_cast<u32>(id.fnv));
    put32(want, static_cast<u32>(id.fnv >> 32));
    put32(want, id.total);
    put32(want, id.geometry);
    want.insert(want.end(), {1, 1, 2, 1, 0, 0, 0, 0});  // hardware, compat CRC, compat write-at
    want.insert(want.end(), {1, 0, 0, 0});
    put32(want, static_cast<u32>(side.size()));
    put32(want, crc32_bytes(side.data(), side.size()));
    want.insert(want.end(), side.begin(), side.end());
    put32(want, crc32_bytes(want.data(), want.size()));

    EXPECT_EQ(id.geometry, 2u | 65500u << 16);
    EXPECT_TRUE(build() == want);
}

TEST(DiskSaveFile, BytesWrittenBackToTheirValuesGiveAnEmptyFile) {
    Program p{two_side_image(), "", ""};
    ASSERT_TRUE(start(p, options(0)));
    const u8 old = side_stream(0)[4000];
    poke(0, 4000, static_cast<u8>(old ^ 1));
    poke(0, 4000, old);
    const Bytes f = build();
    EXPECT_EQ(f.size(), 44u);
    EXPECT_EQ(f[32], 0);
    EXPECT_EQ(f[35], 0);
}

TEST(DiskSaveFile, RefusalsInTheOrderTheyAreChecked) {
    Program p{two_side_image(), "", ""};
    ASSERT_TRUE(start(p, options(0)));
    poke(0, 3000, 0x11);
    poke(1, 3000, 0x22);
    const Bytes good = build();
    DiskImageIdentity other = disk_save_ctx.identity;
    other.fnv ^= 1;

    struct Case {
        const char* what;
        void (*mutate)(Bytes&);
        bool other_image;
        i32 verdict;
    };
    // clang-format off
    const Case cases[] = {
        {"as written", [](Bytes&) {}, false, DISK_SAVE_ACCEPTED},
        {"another image", [](Bytes&) {}, true, DISK_SAVE_OTHER_IMAGE},
        {"too short", [](Bytes& b) { b.resize(43); }, false, DISK_SAVE_CORRUPT},
        {"bad magic", [](Bytes& b) { b[7] = 0; reseal(b); }, false, DISK_SAVE_CORRUPT},
        {"bad trailing CRC", [](Bytes& b) { b.back() ^= 1; }, false, DISK_SAVE_CORRUPT},
        // A newer version is told apart even from a file made for another image.
        {"newer version", [](Bytes& b) { set32(b, 8, 2); reseal(b); }, true, DISK_SAVE_NEWER},
        {"version 0", [](Bytes& b) { set32(b, 8, 0); reseal(b); }, false, DISK_SAVE_CORRUPT},
        // Structure is checked before the fingerprint.
        {"reserved bytes", [](Bytes& b) { b[37] = 1; reseal(b); }, true, DISK_SAVE_CORRUPT},
        {"more sides than the image", [](Bytes& b) { b[35] = 3; reseal(b); }, true, DISK_SAVE_CORRUPT},
        {"fewer entries than counted", [](Bytes& b) { b[35] = 1; reseal(b); }, false, DISK_SAVE_CORRUPT},
        {"entry padding", [](Bytes& b) { b[41] = 1; reseal(b); }, false, DISK_SAVE_CORRUPT},
        {"entry data CRC", [](Bytes& b) { b[60] ^= 1; reseal(b); }, false, DISK_SAVE_CORRUPT},
        {"side order", [](Bytes& b) { b[40] = 1; reseal(b); }, false, DISK_SAVE_CORRUPT},
        {"zero length", [](Bytes& b) { set32(b, 44, 0); reseal(b); }, false, DISK_SAVE_CORRUPT},
        {"bytes after the last entry", [](Bytes& b) { b.insert(b.end() - 4, 0); reseal(b); }, false,
         DISK_SAVE_CORRUPT},
        // Bytes 32-34 are information only.
        {"option bytes", [](Bytes& b) { b[32] = 7; b[34] = 9; reseal(b); }, false, DISK_SAVE_ACCEPTED},
    };
    // clang-format on
    for (const Case& c : cases) {
        Bytes f = good;
        c.mutate(f);
        EXPECT_EQ(disk_save_load(f.data(), f.size(), c.other_image ? &other : &disk_save_ctx.identity, false, nullptr,
                                 nullptr),
                  c.verdict)
            << c.what;
    }
}

TEST(DiskSaveFile, AcceptedFileRestoresTheSidesAndCountsAsSaved) {
    Program p{two_side_image(), "", ""};
    ASSERT_TRUE(start(p, options(0)));
    poke(1, 3000, 0x22);
    const Bytes changed = side_stream(1);
    const Bytes f = build();

    ASSERT_TRUE(start(p, options(0)));
    DiskImageIdentity other = disk_save_ctx.identity;
    other.crc32 ^= 1;
    EXPECT_EQ(disk_save_load(f.data(), f.size(), &other, true, nullptr, nullptr), DISK_SAVE_OTHER_IMAGE);
    EXPECT_FALSE(side_stream(1) == changed);  // refused as a whole

    u32 sides = 0;
    EXPECT_EQ(disk_save_load(f.data(), f.size(), &disk_save_ctx.identity, true, &sides, nullptr), DISK_SAVE_ACCEPTED);
    EXPECT_EQ(sides, 1u);
    EXPECT_TRUE(side_stream(1) == changed);
    EXPECT_EQ(disk_save_ctx.saved_changes, fds_change_count());
}

TEST(DiskSaveFile, ChangesBeyondTheFormatFailVisibly) {
    // 257 raw sides, the last one changed: its index does not fit the entry's byte.
    Bytes side = side_of(one_file_blocks(), 65500, false);
    Bytes image;
    image.reserve(side.size() * 257);
    for (int i = 0; i < 257; ++i) image.insert(image.end(), side.begin(), side.end());
    kt::ScratchDir scratch;
    const std::string dir = scratch.path();
    Program p{image, dir + "/game.fdssave", ""};
    ASSERT_TRUE(start(p, options(0)));
    ASSERT_EQ(fds_side_count(), 257u);
    poke(256, 3000, 0x33);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    disk_save_ctx.frame = 77;
    EXPECT_FALSE(disk_save_write(DISK_SAVE_EXIT));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.find("saved"), std::string::npos);
    EXPECT_EQ(err, "cannot write disk save " + p.save_path +
                       "; there was no previous file: the changed sides do not fit a disk save\n");
    EXPECT_STREQ(disk_save_status_text(), "SAVE FAILED F77");
    EXPECT_EQ(disk_save_ctx.first_unsaved_frame, 77);
    EXPECT_NE(disk_save_ctx.saved_changes, fds_change_count());
    EXPECT_TRUE(kt::read_file(p.save_path).empty());
}

TEST(DiskSaveFile, AStreamLongerThanTheReaderTakesIsNotWritten) {
    Program p{two_side_image(), "", ""};
    ASSERT_TRUE(start(p, options(0)));
    Bytes big = side_stream(1);
    big.resize(1048577, 0);
    ASSERT_TRUE(fds_side_replace(1, big.data(), static_cast<u32>(big.size())));
    Bytes out;
    u32 count = 0;
    EXPECT_FALSE(disk_save_build(&out, &count));
}

// The policy over a run of frames: the frame each save happens at.
TEST(DiskSavePolicy, IdleEjectAndTimeout) {
    kt::ScratchDir scratch;
    const std::string dir = scratch.path();
    Program p{two_side_image(), dir + "/game.fdssave", ""};
    ASSERT_TRUE(start(p, options(0)));
    testing::internal::CaptureStdout();

    // Nothing changed: nothing written.
    for (i64 f = 1; f < 200; ++f) disk_save_policy(f);
    EXPECT_EQ(disk_save_ctx.saves_written, 0);

    // A change with the motor off: written once 60 quiet frames passed.
    poke(0, 3000, 1);
    i64 f = 200;
    disk_save_policy(f);
    EXPECT_STREQ(disk_save_status_text(), "UNSAVED");
    while (disk_save_ctx.saves_written == 0 && f < 400) disk_save_policy(++f);
    EXPECT_EQ(f, 259);
    EXPECT_STREQ(disk_save_status_text(), "SAVED F259");

    // An eject saves at once.
    poke(0, 3001, 2);
    disk_save_policy(++f);
    ASSERT_TRUE(disk_save_write(DISK_SAVE_EJECT));
    EXPECT_EQ(disk_save_ctx.saves_written, 2);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[cyc disk] f=260 saved 1 changed side to " + p.save_path), std::string::npos);

    const Bytes file = kt::read_file(p.save_path);
    ASSERT_EQ(file.size() > 44, true);
    EXPECT_EQ(disk_save_load(file.data(), file.size(), &disk_save_ctx.identity, false, nullptr, nullptr),
              DISK_SAVE_ACCEPTED);
}

// A disk save and an IPS export that keep failing for one reason are each
// said once, with the reason, however often they are tried (after each quiet
// minute, and at the exit); once a save succeeds, a later failure is said
// again.
TEST(DiskSavePolicy, AFailedWriteIsRetriedAfterAnotherQuietMinuteAndSaidOnce) {
    kt::ScratchDir scratch;
    const std::string dir = scratch.path();
    Program p{two_side_image(), dir + "/missing-folder/game.fdssave", dir + "/missing-folder/game.ips"};
    ASSERT_TRUE(start(p, options(0)));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    poke(0, 3000, 1);
    for (i64 f = 1; f <= 130; ++f) disk_save_policy(f);
    EXPECT_FALSE(disk_save_write(DISK_SAVE_EXIT));
    testing::internal::GetCapturedStdout();
    // Said with why, and that no earlier save was there.
    const std::string save_line =
        "cannot write disk save " + p.save_path + "; there was no previous file: " + std::strerror(ENOENT) + "\n";
    const std::string export_line = "cannot write " + p.export_path + ": " + std::strerror(ENOENT) + "\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), save_line + export_line);
    // Failed at frame 60, again at 120, and at the exit.
    EXPECT_EQ(disk_save_ctx.save_failures, 3);
    EXPECT_STREQ(disk_save_status_text(), "SAVE FAILED F130");

    // The folder made, the save succeeds; a later failure is news again.
    ASSERT_EQ(mkdir((dir + "/missing-folder").c_str(), 0755), 0);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(disk_save_write(DISK_SAVE_EJECT));
    ASSERT_EQ(unlink(p.save_path.c_str()), 0);
    ASSERT_EQ(unlink(p.export_path.c_str()), 0);
    ASSERT_EQ(rmdir((dir + "/missing-folder").c_str()), 0);
    poke(0, 3001, 1);
    EXPECT_FALSE(disk_save_write(DISK_SAVE_EJECT));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), save_line + export_line);
}

// An IPS export that cannot be written says the write's own reason, never
// that the image is past what a patch can reach (the build's reason, which
// only an image too large for one gives).
TEST(DiskSaveFile, AnIpsExportNotWrittenSaysTheWritesReason) {
    kt::ScratchDir scratch;
    const std::string dir = scratch.path();
    ASSERT_EQ(mkdir((dir + "/folder.ips").c_str(), 0755), 0);
    const struct {
        const char* what;
        std::string path;
        std::string reason;
    } rows[] = {
        {"in a missing folder", dir + "/missing/game.ips", std::strerror(ENOENT)},
        {"at a folder's name", dir + "/folder.ips", std::strerror(EISDIR)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Program p{two_side_image(), "", row.path};
        ASSERT_TRUE(start(p, options(0)));
        poke(0, 3000, 1);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(disk_save_write(DISK_SAVE_EXIT));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot write " + row.path + ": " + row.reason + "\n");
    }
}

}  // namespace
