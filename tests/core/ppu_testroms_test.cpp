// Public picture-processor test ROMs run frame by frame over the machine; each
// reports through its own protocol (status at $6000, or a zero-page byte). ROMs
// that do not pass yet are listed with the reason and checked to still run.
#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

#include "core/dma.h"
#include "core/ppu.h"
#include "tests/support/romrun.h"

namespace {

enum class Proto { P6000, ZPF8, ZPF0 };

struct RomCase {
    const char* name;
    const char* path;
    Proto proto;
    int frames;                 // upper bound of frames to run
    const char* known_failure;  // null when the ROM passes
    u32 align = 0;              // processor/picture-processor clock alignment at power-on
};

void PrintTo(const RomCase& c, std::ostream* os) { *os << c.name; }

const RomCase kRoms[] = {
    {"vbl_basics", "_nes20_prgram8k/blargg_collection/ppu_vbl_nmi/rom_singles/01-vbl_basics.nes", Proto::P6000, 1200,
     nullptr},
    {"vbl_set_time", "_nes20_prgram8k/blargg_collection/ppu_vbl_nmi/rom_singles/02-vbl_set_time.nes", Proto::P6000,
     1200, nullptr},
    {"vbl_clear_time", "_nes20_prgram8k/blargg_collection/ppu_vbl_nmi/rom_singles/03-vbl_clear_time.nes", Proto::P6000,
     1200, nullptr},
    {"nmi_control", "_nes20_prgram8k/blargg_collection/ppu_vbl_nmi/rom_singles/04-nmi_control.nes", Proto::P6000, 1200,
     nullptr},
    {"nmi_timing", "_nes20_prgram8k/blargg_collection/ppu_vbl_nmi/rom_singles/05-nmi_timing.nes", Proto::P6000, 1200,
     nullptr},
    {"suppression", "_nes20_prgram8k/blargg_collection/ppu_vbl_nmi/rom_singles/06-suppression.nes", Proto::P6000, 1200,
     nullptr},
    {"nmi_on_timing", "_nes20_prgram8k/blargg_collection/ppu_vbl_nmi/rom_singles/07-nmi_on_timing.nes", Proto::P6000,
     1200, nullptr},
    {"nmi_off_timing", "_nes20_prgram8k/blargg_collection/ppu_vbl_nmi/rom_singles/08-nmi_off_timing.nes", Proto::P6000,
     1200, nullptr},
    {"even_odd_frames", "_nes20_prgram8k/blargg_collection/ppu_vbl_nmi/rom_singles/09-even_odd_frames.nes",
     Proto::P6000, 1200, nullptr},
    {"even_odd_timing", "_nes20_prgram8k/blargg_collection/ppu_vbl_nmi/rom_singles/10-even_odd_timing.nes",
     Proto::P6000, 1200, nullptr, 2},
    {"even_odd_timing_align0", "_nes20_prgram8k/blargg_collection/ppu_vbl_nmi/rom_singles/10-even_odd_timing.nes",
     Proto::P6000, 1200, nullptr},
    {"oam_read", "_nes20_prgram8k/blargg_collection/oam_read/oam_read.nes", Proto::P6000, 1200, nullptr},
    {"ppu_open_bus", "_nes20_prgram8k/blargg_collection/ppu_open_bus/ppu_open_bus.nes", Proto::P6000, 1200, nullptr},
    {"overflow_basics", "_nes20_prgram8k/extra_collection/ppu_sprite_overflow/rom_singles/01-basics.nes", Proto::P6000,
     1200, nullptr},
    {"overflow_details", "_nes20_prgram8k/extra_collection/ppu_sprite_overflow/rom_singles/02-details.nes",
     Proto::P6000, 1200, nullptr},
    {"overflow_timing", "_nes20_prgram8k/extra_collection/ppu_sprite_overflow/rom_singles/03-timing.nes", Proto::P6000,
     1200, nullptr, 1},
    {"overflow_timing_align0", "_nes20_prgram8k/extra_collection/ppu_sprite_overflow/rom_singles/03-timing.nes",
     Proto::P6000, 1200, nullptr},
    {"overflow_obscure", "_nes20_prgram8k/extra_collection/ppu_sprite_overflow/rom_singles/04-obscure.nes",
     Proto::P6000, 1200, nullptr},
    {"overflow_emulator", "_nes20_prgram8k/extra_collection/ppu_sprite_overflow/rom_singles/05-emulator.nes",
     Proto::P6000, 1200, nullptr},
    {"hit_basics", "blargg_collection/sprite_hit_tests_2005.10.05/01.basics.nes", Proto::ZPF8, 150, nullptr},
    {"hit_alignment", "blargg_collection/sprite_hit_tests_2005.10.05/02.alignment.nes", Proto::ZPF8, 150, nullptr},
    {"hit_corners", "blargg_collection/sprite_hit_tests_2005.10.05/03.corners.nes", Proto::ZPF8, 150, nullptr},
    {"hit_flip", "blargg_collection/sprite_hit_tests_2005.10.05/04.flip.nes", Proto::ZPF8, 150, nullptr},
    {"hit_left_clip", "blargg_collection/sprite_hit_tests_2005.10.05/05.left_clip.nes", Proto::ZPF8, 150, nullptr},
    {"hit_right_edge", "blargg_collection/sprite_hit_tests_2005.10.05/06.right_edge.nes", Proto::ZPF8, 150, nullptr},
    {"hit_screen_bottom", "blargg_collection/sprite_hit_tests_2005.10.05/07.screen_bottom.nes", Proto::ZPF8, 150,
     nullptr},
    {"hit_double_height", "blargg_collection/sprite_hit_tests_2005.10.05/08.double_height.nes", Proto::ZPF8, 150,
     nullptr},
    {"hit_timing_basics", "blargg_collection/sprite_hit_tests_2005.10.05/09.timing_basics.nes", Proto::ZPF8, 150,
     nullptr},
    {"hit_timing_order", "blargg_collection/sprite_hit_tests_2005.10.05/10.timing_order.nes", Proto::ZPF8, 150,
     nullptr},
    {"hit_edge_timing", "blargg_collection/sprite_hit_tests_2005.10.05/11.edge_timing.nes", Proto::ZPF8, 150, nullptr},
    {"palette_ram", "blargg_collection/blargg_ppu_tests_2005.09.15b/palette_ram.nes", Proto::ZPF0, 150, nullptr},
    {"power_up_palette", "blargg_collection/blargg_ppu_tests_2005.09.15b/power_up_palette.nes", Proto::ZPF0, 150,
     "code 2: power-on palette RAM is this machine's own table, not the one console the ROM was made on"},
    {"sprite_ram", "blargg_collection/blargg_ppu_tests_2005.09.15b/sprite_ram.nes", Proto::ZPF0, 150, nullptr},
    {"vbl_clear_time_2005", "blargg_collection/blargg_ppu_tests_2005.09.15b/vbl_clear_time.nes", Proto::ZPF0, 150,
     nullptr},
    {"vram_access", "blargg_collection/blargg_ppu_tests_2005.09.15b/vram_access.nes", Proto::ZPF0, 150, nullptr},
};

// Result: 0 = passed, positive = the ROM's failure code, -1 = no verdict.
int run_rom(const RomCase& c, u32 align, std::string* text) {
    if (!kt::rom_load(c.path, align)) return -1;
    if (c.proto == Proto::P6000) {
        kt::P6000Result r = kt::rom_run_p6000(c.frames);
        *text = r.text;
        return r.status;
    }
    const u16 at = c.proto == Proto::ZPF8 ? 0xF8 : 0xF0;
    // The byte holds power-on garbage until the test ends, so it is read once at
    // the end of a run long enough for the slowest ROM of these suites.
    kt::rom_run_frames(c.frames);
    u8 r = kt::rom_zp(at);
    return r == 1 ? 0 : r >= 2 ? r : -1;
}

class PpuTestRom : public ::testing::TestWithParam<RomCase> {};

TEST_P(PpuTestRom, Reports) {
    const RomCase& c = GetParam();
    std::string text;
    int result = run_rom(c, c.align, &text);
    if (c.known_failure) {
        if (result == 0)
            ADD_FAILURE() << c.name << " passes now: take it off the known failures";
        else
            GTEST_SKIP() << "known failure (" << c.known_failure << "), result " << result << ": " << text;
        return;
    }
    EXPECT_EQ(result, 0) << text;
}

INSTANTIATE_TEST_SUITE_P(Roms, PpuTestRom, ::testing::ValuesIn(kRoms),
                         [](const ::testing::TestParamInfo<RomCase>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// The accuracy cartridge: its menu is driven with the pad (Right steps a page, A on
// the page heading runs the page) and each row's verdict is read from the
// nametable, where the font puts digits at tiles 0-9 and letters at 10-35.
constexpr u8 PAD_A = 0x80;
constexpr u8 PAD_RIGHT = 0x01;

void press(u8 buttons) {
    input_set_port(0, buttons);
    kt::rom_run_frames(3);
    input_set_port(0, 0);
    kt::rom_run_frames(5);
}

std::string screen_row(int row) {
    std::string s;
    for (int c = 0; c < 32; ++c) {
        u8 t = cyc_ppu.ciram[row * 32 + c];
        s.push_back(t < 10      ? static_cast<char>('0' + t)
                    : t < 36    ? static_cast<char>('A' + t - 10)
                    : t == 0x24 ? ' '
                                : '.');
    }
    return s;
}

struct AccRow {
    std::string verdict;  // "PASS", "FAIL..." or what the row shows
    std::string name;
};

// Rows 7, 9, ... up to 25 hold one test each: verdict in columns 1-6, name from 8;
// the informational lines are centred and start further right.
std::vector<AccRow> read_rows() {
    std::vector<AccRow> rows;
    for (int r = 7; r <= 25; r += 2) {
        std::string s = screen_row(r);
        if (s[1] == ' ') continue;  // a centred line of information, not a test
        std::string name = s.substr(8);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        std::string verdict = s.substr(1, 6);
        while (!verdict.empty() && verdict.back() == ' ') verdict.pop_back();
        if (name.empty() || verdict.empty()) continue;
        rows.push_back({verdict, name});
    }
    return rows;
}

bool page_done(const std::vector<AccRow>& rows) {
    for (const AccRow& r : rows)
        if (r.verdict == "TEST" || r.verdict.find("....") != std::string::npos) return false;
    return true;
}

struct AccPage {
    const char* name;
    int page;  // 1-based page of the menu
    const char* heading;
};

void PrintTo(const AccPage& c, std::ostream* os) { *os << c.name; }

// Tests of these pages that do not pass yet, by name as the menu prints it.
struct AccKnownFailure {
    const char* test;
    const char* reason;
};
const std::vector<AccKnownFailure> kAccKnownFailures = {};

const char* acc_known_failure(const std::string& name) {
    for (const AccKnownFailure& k : kAccKnownFailures)
        if (k.reason && name == k.test) return k.reason;
    return nullptr;
}

class PpuAccuracyPage : public ::testing::TestWithParam<AccPage> {};

TEST_P(PpuAccuracyPage, EveryRowPasses) {
    const AccPage& p = GetParam();
    ASSERT_TRUE(kt::rom_load("AccuracyCoin/AccuracyCoin.nes"));
    kt::rom_run_frames(60);
    for (int i = 1; i < p.page; ++i) press(PAD_RIGHT);
    ASSERT_NE(screen_row(3).find(p.heading), std::string::npos) << screen_row(3);
    press(PAD_A);
    std::vector<AccRow> rows;
    for (int f = 0; f < 4000; f += 30) {
        kt::rom_run_frames(30);
        rows = read_rows();
        if (page_done(rows)) break;
    }
    ASSERT_FALSE(rows.empty());
    ASSERT_TRUE(page_done(rows)) << "page never finished";
    for (const AccRow& r : rows) {
        bool pass = r.verdict.rfind("PASS", 0) == 0;
        if (const char* why = acc_known_failure(r.name)) {
            EXPECT_FALSE(pass) << r.name << " passes now: take it off the known failures";
            std::printf("known failure %s: %s (%s)\n", r.name.c_str(), r.verdict.c_str(), why);
            continue;
        }
        EXPECT_TRUE(pass) << r.name << ": " << r.verdict;
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, PpuAccuracyPage,
                         ::testing::Values(AccPage{"ppu_behavior", 16, "PPU BEHAVIOR"},
                                           AccPage{"vblank_timing", 17, "PPU VBLANK TIMING"},
                                           AccPage{"sprite_evaluation", 18, "SPRITE EVALUATION"},
                                           AccPage{"ppu_misc", 19, "PPU MISC"}),
                         [](const ::testing::TestParamInfo<AccPage>& i) { return std::string(i.param.name); });

}  // namespace
