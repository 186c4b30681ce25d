// A frame-log record of the disk add-on carries the disk-sound registers after the
// frame buffer, announced in the header; a cartridge's record announces none.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "host/writers.h"
#include "tests/disk/disk_rig.h"

namespace {

std::vector<u8> one_record() {
    FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    EXPECT_TRUE(frame_log_write_record(f, 7));
    std::vector<u8> out(static_cast<size_t>(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
    std::fclose(f);
    return out;
}

u32 le32(const std::vector<u8>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<u32>(b[at + 3]) << 24;
}

TEST(DiskFrameLog, RecordEndsWithTheDiskSoundBlock) {
    using namespace disk_rig;
    ASSERT_TRUE(load(fwnes_image({side_of(one_file_blocks(), 65500, false)}, 1), options(0)));
    reg_write(0x4023, 0x83);
    reg_write(0x4080, 0x80 | 0x21);  // volume gain set directly
    reg_write(0x408A, 0x77);
    std::vector<u8> rec = one_record();
    ASSERT_EQ(le32(rec, 32), FDS_AUDIO_EXPORT_SIZE);
    u8 expect[FDS_AUDIO_EXPORT_SIZE];
    ASSERT_EQ(fds_audio_export(expect), FDS_AUDIO_EXPORT_SIZE);
    ASSERT_GE(rec.size(), FDS_AUDIO_EXPORT_SIZE);
    EXPECT_TRUE(std::equal(expect, expect + FDS_AUDIO_EXPORT_SIZE, rec.end() - FDS_AUDIO_EXPORT_SIZE));
    // Header, palette, OAM, RAM, nametables, 32 KB program RAM, 8 KB pattern RAM,
    // the frame buffer, then the block.
    size_t before = FRAME_LOG_HEADER + 32 + 256 + 2048 + le32(rec, 16) + le32(rec, 20) + le32(rec, 24) + le32(rec, 28);
    EXPECT_EQ(rec.size(), before + FDS_AUDIO_EXPORT_SIZE);
}

}  // namespace
