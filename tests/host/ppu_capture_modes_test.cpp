// The background capture through every run mode: with the capture on, each
// frame's captured plane and its pipeline must be what the full half-dot
// sequences capture, over ROMs that change pattern banks, palette or scroll
// mid-frame and over the demo cartridge played with input at every alignment;
// and the picture with the capture on must be the picture with it off.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/dma.h"
#include "core/loader.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/run_loop.h"
#include "host/services.h"
#include "tests/support/romrun.h"
#include "tests/support/testing.h"

namespace {

constexpr int kPixels = PPU_WIDTH * PPU_HEIGHT;

struct CaptureRun {
    const char* name;
    const char* path;  // null: the demo cartridge, played with input
    u32 align;
    u8 pal;
    int frames;
};

void PrintTo(const CaptureRun& c, std::ostream* os) { *os << c.name; }

struct Captured {
    std::vector<u16> plane;
    std::vector<u16> frame;
    u8 pipeline[4];
    u8 complete;
};

// Frame f's pad byte on the demo: the title, Start, then running right and jumping.
u8 demo_pads(int f) { return f < 40 ? 0 : f < 44 ? 0x10 : (f / 20) % 2 ? 0x41 : 0x01; }

bool load(const CaptureRun& r) {
    if (r.path) return kt::rom_load(r.path, r.align, r.pal);
#ifdef KESTROVA_DEMO_CART
    static std::vector<u8> image;
    image = kt::read_file(KESTROVA_DEMO_CART);
    if (image.empty() || !cart_load_image(image.data(), image.size())) return false;
    cyc_set_region(r.pal);
    cyc_power_on(r.align);
    cyc_exec_power_on();
    return true;
#else
    return false;
#endif
}

std::vector<Captured> run(const CaptureRun& r, bool exact, bool capture) {
    std::vector<Captured> out;
    ppu_exact_only = exact ? 1 : 0;
    if (!load(r)) {
        ppu_exact_only = 0;
        return out;
    }
    bg_capture_enable(capture);
    for (int f = 0; f < r.frames; ++f) {
        if (!r.path) input_set_port(0, demo_pads(f));
        cyc_run_frame();
        Captured c;
        const BackgroundPlane& b = cyc_background;
        c.plane.assign(b.entries, b.entries + kPixels);
        c.frame.assign(cyc_frame, cyc_frame + kPixels);
        std::memcpy(c.pipeline, b.pipeline, 4);
        c.complete = b.complete;
        out.push_back(std::move(c));
    }
    bg_capture_enable(false);
    ppu_exact_only = 0;
    return out;
}

std::string first_difference(const std::vector<u16>& a, const std::vector<u16>& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return "pixel " + std::to_string(i % 256) + "," + std::to_string(i / 256);
    return "";
}

class BackgroundCaptureAgainstExact : public ::testing::TestWithParam<CaptureRun> {};

TEST_P(BackgroundCaptureAgainstExact, EveryFrameMatches) {
    const CaptureRun& r = GetParam();
    const std::vector<Captured> exact = run(r, true, true);
    const std::vector<Captured> modes = run(r, false, true);
    const std::vector<Captured> off = run(r, false, false);
    ASSERT_EQ(exact.size(), static_cast<size_t>(r.frames));
    ASSERT_EQ(modes.size(), exact.size());
    ASSERT_EQ(off.size(), exact.size());
    int complete = 0;
    for (size_t f = 0; f < exact.size(); ++f) {
        ASSERT_EQ(first_difference(exact[f].plane, modes[f].plane), "") << "captured plane, frame " << f;
        ASSERT_EQ(std::memcmp(exact[f].pipeline, modes[f].pipeline, 4), 0) << "capture pipeline, frame " << f;
        ASSERT_EQ(exact[f].complete, modes[f].complete) << "frame " << f;
        ASSERT_EQ(first_difference(off[f].frame, modes[f].frame), "") << "picture with the capture on, frame " << f;
        complete += modes[f].complete;
    }
    EXPECT_EQ(complete, r.frames) << "every frame completes the plane";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Runs, BackgroundCaptureAgainstExact,
    ::testing::Values(
        CaptureRun{"mmc1_chr_banks_a0", "blargg_collection/MMC1_A12/mmc1_a12.nes", 0, 0, 40},
        CaptureRun{"mmc3_irq_a1", "blargg_collection/mmc3_test_2/rom_singles/4-scanline_timing.nes", 1, 0, 40},
        CaptureRun{"midscanline_a2", "blargg_collection/other_ppu/midscanline.nes", 2, 0, 40},
        CaptureRun{"scroll_a3", "blargg_collection/scrolltest/scroll.nes", 3, 0, 40},
        CaptureRun{"palette_a1", "blargg_collection/full_palette/full_palette.nes", 1, 0, 30},
        CaptureRun{"pal_sync", "blargg_collection/nmi_sync/demo_pal.nes", 0, 1, 40},
        CaptureRun{"demo_a0", nullptr, 0, 0, 240}, CaptureRun{"demo_a1", nullptr, 1, 0, 240},
        CaptureRun{"demo_a2", nullptr, 2, 0, 240}, CaptureRun{"demo_a3", nullptr, 3, 0, 240},
        CaptureRun{"demo_pal", nullptr, 0, 1, 120}),
    [](const ::testing::TestParamInfo<CaptureRun>& i) { return std::string(i.param.name); });
// clang-format on

}  // namespace
