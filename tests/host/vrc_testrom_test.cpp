// The public VRC2a CHR banking cartridge, judged by its picture: it steps through
// the 1 KB CHR banks 0-127, about one every 16 frames, each bank's tiles drawing
// its own number, so a bank register that is not shifted right by one shows
// every other number or the wrong one. Reviewed once: frame 120 shows "006" and
// frame 480 "029", and a run of shots in between counted up by one bank at a
// time with no gaps. Kept as CRCs of the palette-index picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/crc32.h"
#include "core/ppu.h"
#include "host/writers.h"
#include "tests/support/romrun.h"

namespace {

struct ShotCase {
    const char* rom;
    int frames;
    u32 crc;  // CRC-32 of the 256 x 240 palette-index picture
};

const ShotCase kShots[] = {
    {"blargg_collection/m22chrbankingtest/0-127.nes", 120, 0x5E94AFB7u},
    {"blargg_collection/m22chrbankingtest/0-127.nes", 480, 0xD16B5DAAu},
};

TEST(VrcTestRoms, PicturesMatchTheReviewedOnes) {
    for (const ShotCase& t : kShots) {
        SCOPED_TRACE(t.rom);
        if (!kt::rom_load(t.rom)) continue;
        kt::rom_run_frames(t.frames);
        u32 crc = crc32_bytes(cyc_frame_buffer(), sizeof(u16) * PPU_WIDTH * PPU_HEIGHT);
        if (crc != t.crc) {
            // Left for a person to look at.
            std::vector<u32> rgb(PPU_WIDTH * PPU_HEIGHT);
            cyc_frame_argb(rgb.data());
            std::string path = ::testing::TempDir() + "vrc_testrom_shot.png";
            png_write_rgb(path.c_str(), rgb.data(), PPU_WIDTH, PPU_HEIGHT);
            ADD_FAILURE() << "picture CRC " << std::hex << crc << ", written to " << path;
        }
    }
}

}  // namespace
