// The public test ROMs whose verdict hangs on where the picture processor's dots
// fall within a processor cycle, run at each of the four power-on clock
// alignments: a real console may start at any of them, and the ROMs pass on all.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>

#include "cart/cart.h"
#include "core/dma.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "tests/host/testrom_known.h"
#include "tests/support/romrun.h"
#include "tests/support/testing.h"

namespace {

struct AlignedRom {
    const char* path;  // under the test-ROM folder
    char protocol;     // 'P': status at $6000, 'Z': result byte at $F8
};

// Vertical blank and the odd-frame skip, the flag clears at the end of vertical
// blank, the sprite-0 hit and overflow set times, and the scanline counter's
// IRQ against the sprite fetches.
const AlignedRom kRoms[] = {
    {"blargg_collection/ppu_vbl_nmi/rom_singles/02-vbl_set_time.nes", 'P'},
    {"blargg_collection/ppu_vbl_nmi/rom_singles/03-vbl_clear_time.nes", 'P'},
    {"blargg_collection/ppu_vbl_nmi/rom_singles/05-nmi_timing.nes", 'P'},
    {"blargg_collection/ppu_vbl_nmi/rom_singles/06-suppression.nes", 'P'},
    {"blargg_collection/ppu_vbl_nmi/rom_singles/07-nmi_on_timing.nes", 'P'},
    {"blargg_collection/ppu_vbl_nmi/rom_singles/08-nmi_off_timing.nes", 'P'},
    {"blargg_collection/ppu_vbl_nmi/rom_singles/09-even_odd_frames.nes", 'P'},
    {"blargg_collection/ppu_vbl_nmi/rom_singles/10-even_odd_timing.nes", 'P'},
    {"extra_collection/ppu_sprite_overflow/rom_singles/03-timing.nes", 'P'},
    {"extra_collection/ppu_sprite_overflow/rom_singles/05-emulator.nes", 'P'},
    {"blargg_collection/sprite_hit_tests_2005.10.05/09.timing_basics.nes", 'Z'},
    {"blargg_collection/sprite_hit_tests_2005.10.05/10.timing_order.nes", 'Z'},
    {"blargg_collection/sprite_hit_tests_2005.10.05/11.edge_timing.nes", 'Z'},
    {"blargg_collection/mmc3_test_2/rom_singles/4-scanline_timing.nes", 'P'},
};

std::string verdict(const AlignedRom& r, u32 align) {
    if (!kt::rom_load(kt::testrom_run_path(r.path), align)) return "refused";
    char line[160];
    if (r.protocol == 'Z') {
        kt::rom_run_frames(300);
        u8 v = kt::rom_zp(0xF8);
        if (v == 1) return "pass";
        std::snprintf(line, sizeof line, "result $F8=%u", v);
        return line;
    }
    kt::P6000Result res = kt::rom_run_p6000(1200);
    if (res.status == 0) return "pass";
    std::snprintf(line, sizeof line, "status %d: %s", res.status, res.text.substr(0, 80).c_str());
    return line;
}

class TestRomAlignment : public ::testing::TestWithParam<std::tuple<size_t, u32>> {};

TEST_P(TestRomAlignment, Passes) {
    const AlignedRom& r = kRoms[std::get<0>(GetParam())];
    EXPECT_EQ(verdict(r, std::get<1>(GetParam())), "pass") << r.path;
}

std::string rom_case_name(const ::testing::TestParamInfo<std::tuple<size_t, u32>>& info) {
    std::string name = kRoms[std::get<0>(info.param)].path;
    name = name.substr(name.rfind('/') + 1);
    name = name.substr(0, name.rfind('.'));
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name + "_align" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Roms, TestRomAlignment,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(kRoms)),
                                            ::testing::Values(0u, 1u, 2u, 3u)),
                         rom_case_name);

}  // namespace
