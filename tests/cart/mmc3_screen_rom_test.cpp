// Public test ROMs of the bank-select boards that give their verdict only on
// screen. Their font puts character c at tile 2c (upper half), so the verdict
// is read back from nametable RAM as text.
#include <gtest/gtest.h>

#include <string>

#include "core/dma.h"
#include "core/ppu.h"
#include "tests/support/romrun.h"

namespace {

struct ScreenCase {
    const char* name;
    const char* rom;
    int start_frame;  // Start is held for six frames from here
    int frames;
    const char* verdict;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

const ScreenCase kCases[] = {
    // NES 2.0 header asking for 32 KB of CHR RAM on an MMC3; the ROM writes and
    // reads back every 8 KB quarter through the CHR registers.
    {"mmc3bigchrram", "extra_collection/mmc3bigcharram/mmc3bigchrram.nes", 60, 240, "This system supports 32 KiB"},
};

std::string screen_text() {
    std::string text;
    for (int row = 0; row < 30; ++row) {
        for (int col = 0; col < 32; ++col) {
            const u8 tile = cyc_ppu.ciram[row * 32 + col];
            const char c = static_cast<char>(tile / 2);
            if (!(tile & 1) && c >= 0x20 && c < 0x7F) text += c;
        }
        text += '\n';
    }
    return text;
}

class ScreenVerdict : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenVerdict, ShowsItsPassText) {
    const ScreenCase& c = GetParam();
    ASSERT_TRUE(kt::rom_load(c.rom));
    kt::rom_run_frames(c.frames, [&c](int frame) {
        input_set_port(0, frame >= c.start_frame && frame < c.start_frame + 6 ? 0x10 : 0);
    });
    const std::string text = screen_text();
    EXPECT_NE(text.find(c.verdict), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Roms, ScreenVerdict, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

}  // namespace
