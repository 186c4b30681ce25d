// Whole-machine pictures and sound of the MMC5 board: the public MMC5 test
// cartridges, whose verdict is on screen, kept as hashes of screens a person
// has looked at once, and the expansion sound of a small program built here,
// kept as a hash of its output samples. On a mismatch the picture or the sound
// is written to the test's temporary folder to be looked at or listened to.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/audio_out.h"
#include "core/loader.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/run_loop.h"
#include "host/writers.h"
#include "tests/cart/sound_rig.h"
#include "tests/support/romrun.h"
#include "tests/support/testing.h"

namespace {

u64 fnv1a(const void* data, size_t n, u64 h = 0xCBF29CE484222325ull) {
    const u8* p = static_cast<const u8*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

std::string temp_name(const std::string& name) {
    std::string s = name;
    for (char& c : s)
        if (c == '/') c = '_';
    return ::testing::TempDir() + s;
}

struct Screen {
    const char* name;
    const char* rom;
    int frames;
    u64 golden;
    const char* checked;  // what the reviewed picture shows
};

const Screen kScreens[] = {
    {"ramsize_none", "extra_collection/mmc5ramsize/mmc5ramsize_u_ines2_0.nes", 60, 0x788c9d3bf83458ccull,
     "no PRG RAM: every bank reads FF (open bus), startup FF"},
    {"ramsize_8k", "extra_collection/mmc5ramsize/mmc5ramsize_u_ines2_1.nes", 60, 0xcffdecd9c12a0a5cull,
     "8 KB: banks 0-3 read 00 (one chip), banks 4-7 FF (open bus), on all 16 rows"},
    {"ramsize_16k", "extra_collection/mmc5ramsize/mmc5ramsize_u_ines2_2.nes", 60, 0xce98f9dbe7c5505cull,
     "16 KB: banks 0-3 read 00, banks 4-7 read 04 (bit 2 picks the chip)"},
    {"ramsize_32k", "extra_collection/mmc5ramsize/mmc5ramsize_u_ines2_4.nes", 60, 0xbf52520069102e5cull,
     "32 KB: banks 0-3 read 00 01 02 03, banks 4-7 FF"},
    {"ramsize_64k", "extra_collection/mmc5ramsize/mmc5ramsize_u_ines2_8.nes", 60, 0x4325643ec18b6e5cull,
     "64 KB: banks read 00 to 07 on every row"},
    {"ramsize_128k", "extra_collection/mmc5ramsize/mmc5ramsize_u_ines2_16.nes", 60, 0xc191d811a02efd9cull,
     "128 KB: rows alternate 00-07 and 08-0F (bank bit 3 reaches the second 64 KB)"},
    {"ramsize_8k_plus_8k_battery", "extra_collection/mmc5ramsize/mmc5ramsize_s_ines2_2u1.nes", 60,
     0xce98f9dbe7c5505cull, "8 KB volatile + 8 KB battery: as 16 KB, banks 0-3 00 and 4-7 04"},
    {"chr_bank_test", "blargg_collection/mmc5test_v2/mmc5test.nes", 60, 0xc3167879ac8be636ull,
     "CHR bank test: register and bank lines readable, OBJ 01234567, BG 89AB, font intact"},
    {"executable_exram", "blargg_collection/exram/mmc5exram.nes", 60, 0x1a42d892f9e6483dull,
     "executable-ExRAM text page drawn whole with the colour bars across it"},
    {"fill_and_irq", "blargg_collection/mmc5test/mmc5test.nes", 120, 0x75f6f545c957d3b5ull,
     "bordered playfield from nametable RAM page 0 down to line 159, then the scanline IRQ's "
     "$2006 write shows page 1 (digits 0-9 column) from line 160"},
};

class Mmc5Screens : public ::testing::TestWithParam<Screen> {};

void PrintTo(const Screen& s, std::ostream* os) { *os << s.rom; }

TEST_P(Mmc5Screens, MatchesTheReviewedPicture) {
    const Screen& s = GetParam();
    ASSERT_TRUE(kt::rom_load(s.rom));
    kt::rom_run_frames(s.frames);
    std::vector<u32> argb(PPU_WIDTH * PPU_HEIGHT);
    cyc_frame_argb(argb.data());
    const u64 h = fnv1a(argb.data(), argb.size() * sizeof(u32));
    if (h != s.golden) {
        const std::string png = temp_name(std::string(s.rom) + ".png");
        png_write_rgb(png.c_str(), argb.data(), PPU_WIDTH, PPU_HEIGHT);
        ADD_FAILURE() << "screen hash 0x" << std::hex << h << " (golden 0x" << s.golden << "), picture in " << png
                      << "; expected: " << s.checked;
    }
}

INSTANTIATE_TEST_SUITE_P(Roms, Mmc5Screens, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Expansion sound. The program, at $E000 of a 32 KB image: both pulses on,
// channel 0 a square at constant volume with its length halted, channel 1 a
// decaying envelope with a counting length, and the PCM level stepped by the
// main loop (zero writes included, which only raise the PCM flag).
//
//   E000  78          SEI
//   E001  A9 03       LDA #$03
//   E003  8D 15 50    STA $5015
//   E006  A9 BF       LDA #$BF     ; duty 2, halt, constant 15
//   E008  8D 00 50    STA $5000
//   E00B  A9 FD       LDA #$FD
//   E00D  8D 02 50    STA $5002
//   E010  A9 00       LDA #$00
//   E012  8D 03 50    STA $5003
//   E015  A9 45       LDA #$45     ; duty 1, envelope period 5
//   E017  8D 04 50    STA $5004
//   E01A  A9 A9       LDA #$A9
//   E01C  8D 06 50    STA $5006
//   E01F  A9 09       LDA #$09     ; length index 1, timer high 1
//   E021  8D 07 50    STA $5007
//   E024  E8          INX          ; loop
//   E025  8E 11 50    STX $5011
//   E028  A0 40       LDY #$40
//   E02A  88          DEY          ; delay
//   E02B  D0 FD       BNE $E02A
//   E02D  4C 24 E0    JMP $E024
const u8 kProgram[] = {0x78, 0xA9, 0x03, 0x8D, 0x15, 0x50, 0xA9, 0xBF, 0x8D, 0x00, 0x50, 0xA9, 0xFD, 0x8D, 0x02, 0x50,
                       0xA9, 0x00, 0x8D, 0x03, 0x50, 0xA9, 0x45, 0x8D, 0x04, 0x50, 0xA9, 0xA9, 0x8D, 0x06, 0x50, 0xA9,
                       0x09, 0x8D, 0x07, 0x50, 0xE8, 0x8E, 0x11, 0x50, 0xA0, 0x40, 0x88, 0xD0, 0xFD, 0x4C, 0x24, 0xE0};

std::vector<u8> sound_image() {
    kt::InesSpec header;
    header.board = 5;
    header.prg_16k = 2;
    header.chr_8k = 1;
    std::vector<u8> img = kt::ines_header(header);
    img.resize(16 + 32768 + 8192, 0);
    u8* prg = img.data() + 16;
    for (size_t i = 0; i < sizeof kProgram; ++i) prg[0x6000 + i] = kProgram[i];
    for (int v = 0; v < 3; ++v) {  // NMI, reset and IRQ all at $E000
        prg[0x7FFA + 2 * v] = 0x00;
        prg[0x7FFB + 2 * v] = 0xE0;
    }
    return img;
}

TEST(Mmc5Sound, ProgramOutputMatchesGolden) {
    static std::vector<u8> image = sound_image();
    ASSERT_TRUE(cart_load_image(image.data(), image.size()));
    cyc_set_region(0);
    cyc_set_console_type(0);
    audio_set_mode(0);
    cyc_power_on(0);
    cyc_exec_power_on();
    sound_rig::filters_at_rest();
    ASSERT_TRUE(audio_start(44100));
    std::vector<i16> samples;
    std::vector<i16> buf(AUDIO_RING_SIZE);
    for (int f = 0; f < 30; ++f) {
        cyc_run_frame();
        const i32 n = audio_read(buf.data(), static_cast<i32>(buf.size()));
        samples.insert(samples.end(), buf.begin(), buf.begin() + n);
    }
    audio_start(0);
    ASSERT_FALSE(samples.empty());
    const u64 golden = 0x1d5fd4585559db8ull;
    const u64 h = fnv1a(samples.data(), samples.size() * sizeof(i16));
    if (h != golden) {
        const std::string wav = temp_name("mmc5_sound.s16");
        sound_rig::write_samples(wav, samples);
        ADD_FAILURE() << "sample hash 0x" << std::hex << h << " (golden 0x" << golden << "), " << std::dec
                      << samples.size() << " samples in " << wav;
    }
}

}  // namespace
