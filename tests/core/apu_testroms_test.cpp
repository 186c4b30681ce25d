// Public sound-processor, DMA and controller-port test ROMs run frame by frame
// over the machine. Each reports through its own protocol: status at $6000, a
// zero-page byte, a verdict written on screen, or the accuracy cartridge's page
// of PASS/FAIL rows. ROMs that do not pass yet are listed with the reason and
// still run, so a fix shows up as a pass.
#include <gtest/gtest.h>

#include <string>

#include "core/dma.h"
#include "core/ppu.h"
#include "tests/support/romrun.h"

namespace {

enum class Proto { P6000, ZPF8, TEXT, ACC };

struct RomCase {
    const char* name;
    const char* path;
    Proto proto;
    u8 region;                  // 0 NTSC, 1 PAL
    int frames;                 // upper bound of frames to run
    const char* pass_text;      // TEXT: the verdict that means a pass; ACC: the page number
    const char* known_failure;  // null when the ROM passes
};

void PrintTo(const RomCase& c, std::ostream* os) { *os << c.name; }

constexpr const char* kNoApuReset = "the reset button leaves the sound processor's record as it is";
// These print the bytes read and a checksum to compare by eye, but no verdict.
constexpr const char* kNoVerdict = "prints its checksum without a verdict";

#define SINGLES "_nes20_prgram8k/blargg_collection/apu_test/rom_singles/"
#define RESET "_nes20_prgram8k/blargg_collection/apu_reset/"
#define PAL "blargg_collection/pal_apu_tests/"
#define DMA4 "blargg_collection/dmc_dma_during_read4/"
#define APU2 "extra_collection/test_apu_2/"
#define JOY "blargg_collection/read_joy3/"

// clang-format off
const RomCase kRoms[] = {
    {"apu_test", "blargg_collection/apu_test/apu_test.nes", Proto::P6000, 0, 3000, nullptr, nullptr},
    {"len_ctr", SINGLES "1-len_ctr.nes", Proto::P6000, 0, 1200, nullptr, nullptr},
    {"len_table", SINGLES "2-len_table.nes", Proto::P6000, 0, 1200, nullptr, nullptr},
    {"irq_flag", SINGLES "3-irq_flag.nes", Proto::P6000, 0, 1200, nullptr, nullptr},
    {"jitter", SINGLES "4-jitter.nes", Proto::P6000, 0, 1200, nullptr, nullptr},
    {"len_timing", SINGLES "5-len_timing.nes", Proto::P6000, 0, 1200, nullptr, nullptr},
    {"irq_flag_timing", SINGLES "6-irq_flag_timing.nes", Proto::P6000, 0, 1200, nullptr, nullptr},
    {"dmc_basics", SINGLES "7-dmc_basics.nes", Proto::P6000, 0, 1200, nullptr, nullptr},
    {"dmc_rates", SINGLES "8-dmc_rates.nes", Proto::P6000, 0, 1200, nullptr, nullptr},
    {"reset_4015_cleared", RESET "4015_cleared.nes", Proto::P6000, 0, 1200, nullptr, kNoApuReset},
    {"reset_4017_timing", RESET "4017_timing.nes", Proto::P6000, 0, 1200, nullptr, kNoApuReset},
    {"reset_4017_written", RESET "4017_written.nes", Proto::P6000, 0, 1200, nullptr, kNoApuReset},
    {"reset_irq_flag_cleared", RESET "irq_flag_cleared.nes", Proto::P6000, 0, 1200, nullptr, kNoApuReset},
    {"reset_len_ctrs_enabled", RESET "len_ctrs_enabled.nes", Proto::P6000, 0, 1200, nullptr, nullptr},
    {"reset_works_immediately", RESET "works_immediately.nes", Proto::P6000, 0, 1200, nullptr, kNoApuReset},
    {"irq_and_dma", "_nes20_prgram8k/blargg_collection/cpu_interrupts_v2/rom_singles/4-irq_and_dma.nes", Proto::P6000, 0, 1200,
     nullptr, nullptr},
    {"dummy_reads_apu", "_nes20_prgram8k/blargg_collection/instr_misc/rom_singles/04-dummy_reads_apu.nes",
     Proto::P6000, 0, 1200, nullptr, nullptr},
    {"pal_len_ctr", PAL "01.len_ctr.nes", Proto::ZPF8, 1, 300, nullptr, nullptr},
    {"pal_len_table", PAL "02.len_table.nes", Proto::ZPF8, 1, 300, nullptr, nullptr},
    {"pal_irq_flag", PAL "03.irq_flag.nes", Proto::ZPF8, 1, 300, nullptr, nullptr},
    {"pal_clock_jitter", PAL "04.clock_jitter.nes", Proto::ZPF8, 1, 300, nullptr, nullptr},
    {"pal_len_timing_mode0", PAL "05.len_timing_mode0.nes", Proto::ZPF8, 1, 300, nullptr, nullptr},
    {"pal_len_timing_mode1", PAL "06.len_timing_mode1.nes", Proto::ZPF8, 1, 300, nullptr, nullptr},
    {"pal_irq_flag_timing", PAL "07.irq_flag_timing.nes", Proto::ZPF8, 1, 300, nullptr, nullptr},
    {"pal_irq_timing", PAL "08.irq_timing.nes", Proto::ZPF8, 1, 300, nullptr, nullptr},
    {"pal_len_halt_timing", PAL "10.len_halt_timing.nes", Proto::ZPF8, 1, 300, nullptr, nullptr},
    {"pal_len_reload_timing", PAL "11.len_reload_timing.nes", Proto::ZPF8, 1, 300, nullptr, nullptr},
    {"dma_4016_read", DMA4 "dma_4016_read.nes", Proto::TEXT, 0, 300, "Passed", nullptr},
    {"dma_2007_write", DMA4 "dma_2007_write.nes", Proto::TEXT, 0, 300, "Passed", nullptr},
    {"read_write_2007", DMA4 "read_write_2007.nes", Proto::TEXT, 0, 300, "Passed", nullptr},
    {"dma_2007_read", DMA4 "dma_2007_read.nes", Proto::TEXT, 0, 300, "Passed", kNoVerdict},
    {"double_2007_read", DMA4 "double_2007_read.nes", Proto::TEXT, 0, 300, "Passed", kNoVerdict},
    {"read_joy3_thorough", JOY "thorough_test.nes", Proto::TEXT, 0, 600, "Passed", nullptr},
    {"test_apu_2_1", APU2 "test_1.nes", Proto::TEXT, 0, 300, "TEST PASSED", nullptr},
    {"test_apu_2_2", APU2 "test_2.nes", Proto::TEXT, 0, 300, "TEST PASSED", nullptr},
    {"test_apu_2_3", APU2 "test_3.nes", Proto::TEXT, 0, 300, "TEST PASSED", nullptr},
    {"test_apu_2_4", APU2 "test_4.nes", Proto::TEXT, 0, 300, "TEST PASSED", nullptr},
    {"test_apu_2_5", APU2 "test_5.nes", Proto::TEXT, 0, 300, "TEST PASSED", nullptr},
    {"test_apu_2_6", APU2 "test_6.nes", Proto::TEXT, 0, 300, "TEST PASSED", nullptr},
    {"test_apu_2_7", APU2 "test_7.nes", Proto::TEXT, 0, 300, "TEST PASSED", nullptr},
    {"test_apu_2_8", APU2 "test_8.nes", Proto::TEXT, 0, 300, "TEST PASSED", nullptr},
    {"test_apu_2_9", APU2 "test_9.nes", Proto::TEXT, 0, 300, "TEST PASSED", nullptr},
    {"test_apu_2_10", APU2 "test_10.nes", Proto::TEXT, 0, 300, "TEST PASSED", nullptr},
    {"test_apu_2_11", APU2 "test_11.nes", Proto::TEXT, 0, 300, "TEST PASSED", nullptr},
    {"accuracy_apu_registers_and_dma", "AccuracyCoin/AccuracyCoin.nes", Proto::ACC, 0, 900, "13", nullptr},
    {"accuracy_apu_tests", "AccuracyCoin/AccuracyCoin.nes", Proto::ACC, 0, 900, "14", nullptr},
};
// clang-format on

#undef SINGLES
#undef RESET
#undef PAL
#undef DMA4
#undef APU2
#undef JOY

// One row of the first nametable as text; `font` maps a tile to its character.
template <class Font>
std::string screen_row(int row, Font font) {
    std::string line;
    for (int col = 0; col < 32; ++col) line.push_back(font(cyc_ppu.ciram[row * 32 + col]));
    return line;
}

char ascii_tile(u8 t) { return t >= 0x20 && t < 0x7F ? static_cast<char>(t) : ' '; }

// The accuracy cartridge's font: digits, then the letters, then a blank.
char acc_tile(u8 t) {
    if (t < 10) return static_cast<char>('0' + t);
    if (t < 0x24) return static_cast<char>('A' + t - 10);
    return ' ';
}

bool screen_has(const std::string& word, std::string* found) {
    for (int row = 0; row < 30; ++row) {
        std::string line = screen_row(row, ascii_tile);
        if (line.find(word) != std::string::npos) {
            *found = line;
            return true;
        }
    }
    return false;
}

// Runs until the screen shows a verdict: 0 for the pass text, 1 for a failure.
int run_text(const RomCase& c, std::string* text) {
    for (int f = 0; f < c.frames; ++f) {
        kt::rom_run_frames(1);
        if (screen_has(c.pass_text, text)) return 0;
        if (screen_has("Failed", text) || screen_has("FAILED", text)) return 1;
    }
    return -1;
}

void press(u8 buttons) {
    kt::rom_run_frames(2, [buttons](int) { input_set_port(0, buttons); });
    kt::rom_run_frames(4, [](int) { input_set_port(0, 0); });
}

// Opens the page, runs all its tests and counts the rows that read FAIL.
int run_accuracy_page(const RomCase& c, std::string* text) {
    const int page = std::stoi(c.pass_text);
    kt::rom_run_frames(60);
    for (int i = 1; i < page; ++i) press(0x01);  // RIGHT
    press(0x80);                                 // A runs the whole page
    int failures = -1;
    for (int f = 0; f < c.frames && failures < 0; f += 30) {
        kt::rom_run_frames(30);
        int pending = 0, failed = 0, rows = 0;
        std::string names;
        for (int row = 7; row < 30; row += 2) {
            if (cyc_ppu.ciram[row * 32 + 1] == 0x24) continue;  // not a test row
            std::string line = screen_row(row, acc_tile);
            std::string verdict = line.substr(1, 4);
            ++rows;
            if (verdict == "FAIL") {
                ++failed;
                names += line.substr(7) + ";";
            } else if (verdict != "PASS") {
                ++pending;  // not run yet, or running
            }
        }
        if (rows > 0 && pending == 0) {
            failures = failed;
            *text = names;
        }
    }
    return failures;
}

// Result: 0 = passed, positive = the ROM's failure code, -1 = no verdict.
int run_rom(const RomCase& c, std::string* text) {
    if (!kt::rom_load(c.path, 0, c.region)) return -1;
    switch (c.proto) {
    case Proto::P6000: {
        kt::P6000Result r = kt::rom_run_p6000(c.frames);
        *text = r.text;
        return r.status;
    }
    case Proto::ZPF8: {
        kt::rom_run_frames(c.frames);
        u8 r = kt::rom_zp(0xF8);
        return r == 1 ? 0 : r >= 2 ? r : -1;
    }
    case Proto::TEXT: return run_text(c, text);
    case Proto::ACC: return run_accuracy_page(c, text);
    }
    return -1;
}

class ApuTestRom : public ::testing::TestWithParam<RomCase> {};

TEST_P(ApuTestRom, Reports) {
    const RomCase& c = GetParam();
    std::string text;
    int result = run_rom(c, &text);
    if (c.known_failure) {
        if (result == 0)
            ADD_FAILURE() << c.name << " passes now: take it off the known failures";
        else
            GTEST_SKIP() << "known failure (" << c.known_failure << "), result " << result << ": " << text;
        return;
    }
    EXPECT_EQ(result, 0) << text;
}

INSTANTIATE_TEST_SUITE_P(Roms, ApuTestRom, ::testing::ValuesIn(kRoms),
                         [](const ::testing::TestParamInfo<RomCase>& i) { return std::string(i.param.name); });

}  // namespace
