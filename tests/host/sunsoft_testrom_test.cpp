// The public FME-7 work-RAM cartridge, judged by its picture: it writes a marker
// into each RAM bank that command 8 can select ($C0-$C7 and $C8-$CF) and prints
// what it reads back, so the number of distinct values is the RAM the board
// exposes. Its header declares 32 KB: reviewed once, frame 120 reads
// "C0: C0 C1 C2 C3 C0 C1 C2 C3" and the same for C8 (four 8 KB banks, wrapping).
// Kept as the CRC of the palette-index picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/crc32.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "host/writers.h"
#include "tests/support/romrun.h"

namespace {

TEST(SunsoftTestRoms, Fme7WorkRamBanksMatchTheReviewedPicture) {
    ASSERT_TRUE(kt::rom_load("extra_collection/fme7ramtest-r1/fme7ramtest.nes"));
    kt::rom_run_frames(120);
    const u32 crc = crc32_bytes(cyc_frame_buffer(), sizeof(u16) * PPU_WIDTH * PPU_HEIGHT);
    if (crc != 0xBD174C2Au) {
        std::vector<u32> rgb(PPU_WIDTH * PPU_HEIGHT);
        cyc_frame_argb(rgb.data());
        const std::string path = ::testing::TempDir() + "fme7ramtest_shot.png";
        png_write_rgb(path.c_str(), rgb.data(), PPU_WIDTH, PPU_HEIGHT);
        ADD_FAILURE() << "picture CRC " << std::hex << crc << ", written to " << path;
    }
}

}  // namespace
