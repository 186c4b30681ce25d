// IPS disk saves: how changed bytes become records (run lengths, the 14-byte
// split, the 65,535-byte limit, the offset that reads as "EOF"), how a patch is
// read back (truncation and every refusal), and an export read back by import
// restoring the written sides.
#include <gtest/gtest.h>

#include "tests/disk/save_rig.h"
#include "tests/support/testing.h"

using namespace disk_rig;
using namespace save_rig;

namespace {

// Diffs over the length of `from` alone, so `to` must be at least as long. Only changed bytes can
// show up in the patch, never a change of length.
Bytes patch_of(const Bytes& from, const Bytes& to) {
    Bytes p;
    disk_ips_diff(from.data(), to.data(), from.size(), &p);
    return p;
}

// Applies a patch in two passes. The first has a null destination and only measures the output,
// the second writes into a buffer of that size. A refusal in either pass returns an empty result,
// so a caller that must tell a refusal from an empty output has to pass `ok`.
Bytes run_patch(const Bytes& patch, const Bytes& source, bool* ok = nullptr) {
    size_t size = 0;
    const bool sized = disk_ips_apply(patch.data(), patch.size(), source.data(), source.size(), nullptr, 0, &size);
    // The spare byte keeps the vector from being empty. With a size of zero, data() could be null,
    // and a null destination is how the first pass asks for the size alone.
    Bytes out(size + 1);
    const bool done = sized && disk_ips_apply(patch.data(), patch.size(), source.data(), source.size(), out.data(),
                                              out.size(), &size);
    if (ok) *ok = done;
    out.resize(done ? size : 0);
    return out;
}

// One record as written: offset, then "RLE count value" or "LIT length".
struct Rec {
    u32 offset;
    bool rle;
    // For a run this is the repeat count, for a literal the number of data bytes that follow. The
    // run's value is not kept here; the round trip in the test covers it.
    u32 length;
};

// Walks the records from just after the five bytes of "PATCH" up to "EOF". It expects a complete
// patch, since only the three offset bytes are checked against the end before the rest of a record
// is read.
std::vector<Rec> records(const Bytes& p) {
    std::vector<Rec> out;
    size_t at = 5;
    while (at + 3 <= p.size() && !(p[at] == 'E' && p[at + 1] == 'O' && p[at + 2] == 'F')) {
        const u32 off = p[at] << 16 | p[at + 1] << 8 | p[at + 2];
        const u32 len = p[at + 3] << 8 | p[at + 4];
        // A zero length marks a run: three offset bytes, two zero bytes, a two-byte count and one
        // value make 8 bytes. A literal takes its 5 leading bytes plus its data.
        if (len == 0) {
            out.push_back({off, true, static_cast<u32>(p[at + 5] << 8 | p[at + 6])});
            at += 8;
        } else {
            out.push_back({off, false, len});
            at += 5 + len;
        }
    }
    return out;
}

// Every case starts from zeros, so a byte counts as changed only when it is set to something else.
// Each patch is checked twice: for the exact records and for rebuilding the changed bytes.
TEST(DiskIpsExport, RecordShapes) {
    struct Case {
        const char* what;
        size_t size;
        void (*change)(Bytes&);
        std::vector<Rec> want;
    };
    const Case cases[] = {
        {"300 equal bytes: one run",
         1000,
         [](Bytes& b) { std::fill(b.begin() + 100, b.begin() + 400, 7); },
         {{100, true, 300}}},
        {"three equal bytes stay literal", 100, [](Bytes& b) { b[10] = b[11] = b[12] = 5; }, {{10, false, 3}}},
        {"a run ends at the first other value",
         100,
         [](Bytes& b) {
             // Six fives at 10 to 15 and then a single 6 at 16 give a run of 6 and a literal of 1.
             std::fill(b.begin() + 10, b.begin() + 16, 5);
             b[16] = 6;
         },
         {{10, true, 6}, {16, false, 1}}},
        {"14 equal bytes after a literal start a run",
         100,
         [](Bytes& b) {
             b[10] = 1;
             b[11] = 2;
             // 18 nines follow the two literal bytes, enough to close the literal at length 2 and
             // open a run at 12.
             std::fill(b.begin() + 12, b.begin() + 30, 9);
         },
         {{10, false, 2}, {12, true, 18}}},
        {"13 equal bytes stay in the literal",
         100,
         [](Bytes& b) {
             b[10] = 1;
             b[11] = 2;
             // With 13 nines the literal goes on: 2 + 13 = 15 bytes in one record.
             std::fill(b.begin() + 12, b.begin() + 25, 9);
         },
         {{10, false, 15}}},
        {"no record is longer than 65535 bytes",
         70000,
         [](Bytes& b) {
             // The values cycle from 1 to 200, so no byte equals the zero source and no two
             // neighbours match. That rules out runs and leaves one stretch of 66000 bytes, split
             // as 65535 + 465.
             for (size_t i = 0; i < 66000; ++i) b[i] = static_cast<u8>(1 + i % 200);
         },
         {{0, false, 65535}, {65535, false, 465}}},
        {"the offset that reads as EOF starts a byte early",
         0x454F60,
         [](Bytes& b) { b[0x454F46] = 3; },
         {{0x454F45, false, 2}}},
        {"a run reaching that offset is cut a byte later",
         0x454F60,
         [](Bytes& b) {
             b[0x454F44] = 1;
             // Sixteen nines start at 0x454F46, whose three bytes spell "EOF". The literal
             // therefore starts at the unchanged byte 0x454F45 and takes the first nine with it,
             // leaving a run of 15 from 0x454F47.
             std::fill(b.begin() + 0x454F46, b.begin() + 0x454F56, 9);
         },
         {{0x454F44, false, 1}, {0x454F45, false, 2}, {0x454F47, true, 15}}},
    };
    for (const Case& c : cases) {
        Bytes from(c.size, 0);
        Bytes to = from;
        c.change(to);
        const Bytes p = patch_of(from, to);
        const std::vector<Rec> got = records(p);
        // Must stop the test on a mismatch, because the loop below indexes both lists with the
        // same counter.
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].offset, c.want[i].offset) << c.what << " record " << i;
            EXPECT_EQ(got[i].rle, c.want[i].rle) << c.what << " record " << i;
            EXPECT_EQ(got[i].length, c.want[i].length) << c.what << " record " << i;
        }
        EXPECT_TRUE(run_patch(p, from) == to) << c.what;
    }
}

TEST(DiskIpsApply, TruncationGrowthAndRefusals) {
    const Bytes source(32, 0xEE);
    struct Case {
        const char* what;
        Bytes patch;
        bool ok;
        // Output size expected from the 32-byte source, compared only when the patch is accepted.
        // Two bytes at offset 40 give 42, and a run of 5 at offset 30 gives 35.
        size_t size;
    };
    const Case cases[] = {
        {"EOF with a truncation length", {'P', 'A', 'T', 'C', 'H', 'E', 'O', 'F', 0, 0, 0x10}, true, 16},
        {"truncation past the end keeps the size", {'P', 'A', 'T', 'C', 'H', 'E', 'O', 'F', 0, 1, 0}, true, 32},
        {"a record past the end grows the output",
         {'P', 'A', 'T', 'C', 'H', 0, 0, 40, 0, 2, 1, 2, 'E', 'O', 'F'},
         true,
         42},
        {"a run past the end grows the output",
         {'P', 'A', 'T', 'C', 'H', 0, 0, 30, 0, 0, 0, 5, 9, 'E', 'O', 'F'},
         true,
         35},
        {"bad header", {'P', 'A', 'T', 'C', 'X', 'E', 'O', 'F'}, false, 0},
        {"shorter than eight bytes", {'P', 'A', 'T', 'C', 'H', 'E', 'O'}, false, 0},
        {"missing data", {'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0, 9, 1, 2, 3}, false, 0},
        {"no EOF after a record", {'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0, 1, 7, 'E', 'O'}, false, 0},
        {"missing run bytes", {'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0, 0, 0, 5}, false, 0},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const Bytes out = run_patch(c.patch, source, &ok);
        EXPECT_EQ(ok, c.ok) << c.what;
        if (ok) {
            EXPECT_EQ(out.size(), c.size) << c.what;
        }
    }
    // Too small a destination is refused.
    size_t size = 0;
    Bytes small(10);
    // A patch without records leaves the 32 source bytes as they are, which is still more than the
    // 10 bytes on offer.
    const Bytes p = {'P', 'A', 'T', 'C', 'H', 'E', 'O', 'F'};
    EXPECT_FALSE(disk_ips_apply(p.data(), p.size(), source.data(), source.size(), small.data(), small.size(), &size));
}

TEST(DiskIpsExport, ImportRestoresTheWrittenSides) {
    for (bool fwnes : {true, false}) {
        Bytes a = side_of(one_file_blocks(), 65500, false);
        Bytes b = a;
        // Makes the two sides differ, so that they can be told apart.
        b[20] = 'B';
        const Bytes image = fwnes ? fwnes_image({a, b}, 2) : concat({a, b});
        kt::ScratchDir scratch;
        const std::string dir = scratch.path();
        Program p{image, "", dir + "/game.ips"};
        ASSERT_TRUE(start(p, options(0)));

        // Side 1 as the game would leave it after writing its file: the stream of
        // an image holding "SAVE" there, CRCs included.
        std::vector<Bytes> saved_blocks = one_file_blocks();
        saved_blocks[3] = data_block("SAVE");
        Bytes b2 = side_of(saved_blocks, 65500, false);
        // Carries the same mark as `b`, so that the file's data is the only content that differs
        // from the original side.
        b2[20] = 'B';
        Program written{fwnes ? fwnes_image({a, b2}, 2) : concat({a, b2}), "", ""};
        ASSERT_TRUE(start(written, options(0)));
        const Bytes s = side_stream(1);

        // Starting `p` again replaces the program that was loaded only to obtain the stream `s`.
        ASSERT_TRUE(start(p, options(0)));
        ASSERT_TRUE(fds_side_replace(1, s.data(), static_cast<u32>(s.size())));
        disk_save_ctx.frame = 5;
        ASSERT_TRUE(disk_save_write(DISK_SAVE_EXIT));
        const Bytes patch = kt::read_file(p.export_path);
        // "PATCH" and "EOF" alone take 8 bytes, so anything longer holds at least one record.
        ASSERT_GT(patch.size(), 8u);

        // A fresh start from the untouched image, then the import.
        ASSERT_TRUE(start(p, options(0)));
        // Shows that the restart dropped the written side, so the match after the import can only
        // come from the patch.
        EXPECT_FALSE(side_stream(1) == s);
        u32 sides = 0;
        ASSERT_TRUE(disk_ips_import(patch.data(), patch.size(), &sides)) << fwnes;
        EXPECT_EQ(sides, 1u);
        EXPECT_TRUE(side_stream(1) == s) << fwnes;
        // Imported sides are not counted as saved.
        EXPECT_NE(disk_save_ctx.saved_changes, fds_change_count());
    }
}

TEST(DiskIpsExport, ASideBeyondItsSizeIsCutAtEverySave) {
    kt::ScratchDir scratch;
    const std::string dir = scratch.path();
    Program p{fwnes_image({side_of(one_file_blocks(), 65500, false)}, 1), "", dir + "/game.ips"};
    ASSERT_TRUE(start(p, options(0)));
    // The game appends a file whose data block alone nearly fills a side.
    Bytes s = side_stream(0);
    Bytes header = header_block(65450);
    // One type byte plus the 65450 bytes the header announces. That leaves 49 of the side's 65500
    // bytes, too few for the blocks already there, so the data cannot fit whole.
    Bytes data(65451, 0x42);
    data[0] = 4;
    for (Bytes* b : {&header, &data}) {
        // In the stream each block follows a 0x80 mark and is trailed by two bytes in the place of
        // its CRC.
        s.push_back(0x80);
        s.insert(s.end(), b->begin(), b->end());
        s.insert(s.end(), {0, 0});
    }
    ASSERT_TRUE(fds_side_replace(0, s.data(), static_cast<u32>(s.size())));
    for (int save = 0; save < 2; ++save) {
        poke(0, 10, static_cast<u8>(save));  // something new to save each time
        // Captured afresh for each save, so the second pass proves that the message is repeated
        // and not given only once.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(disk_save_write(DISK_SAVE_IDLE));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "--fds-export-ips: a side's blocks exceed 65500 bytes; cut there\n")
            << save;
    }
    // The patch still holds what fitted: the file's data up to the side's end.
    Bytes patched(16 + 65500);
    size_t size = 0;
    const Bytes patch = kt::read_file(p.export_path);
    ASSERT_TRUE(disk_ips_apply(patch.data(), patch.size(), p.image.data(), p.image.size(), patched.data(),
                               patched.size(), &size));
    // The 16-byte header plus one full side: the data that was cut off did not make the output
    // grow.
    EXPECT_EQ(size, patched.size());
    EXPECT_EQ(patched.back(), 0x42);
}

}  // namespace
