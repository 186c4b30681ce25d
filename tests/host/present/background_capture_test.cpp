// The background plane as the picture processor captures it on the demo
// cartridge run in-process: the picture is the same with the capture on as with
// it off; the plane equals the picture wherever no sprite can lie, differs from
// it where sprites stand in front, and is what the views hand the game layer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/dma.h"
#include "core/loader.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/run_loop.h"
#include "host/present/present.h"
#include "host/services.h"
#include "tests/support/testing.h"

#ifdef KESTROVA_DEMO_CART
namespace {

constexpr int kPixels = PPU_WIDTH * PPU_HEIGHT;
constexpr u8 kStart = 0x10, kRight = 0x01, kB = 0x40;

void start_demo() {
    static std::vector<u8> image;
    image = kt::read_file(KESTROVA_DEMO_CART);
    ASSERT_TRUE(!image.empty() && cart_load_image(image.data(), image.size()));
    ppu_view_set_source(nullptr);
    cyc_set_region(0);
    cyc_power_on(0);
    cyc_exec_power_on();
}

// Frame f's pad byte: the title, Start, then running right and jumping.
u8 pads_of(int f) { return f < 40 ? 0 : f < 44 ? kStart : (f / 20) % 2 ? kRight | kB : kRight; }

// Where any sprite could cover the frame (every sprite, no limit per line).
void sprite_cover(std::vector<u8>* covered) {
    covered->assign(kPixels, 0);
    const u8* oam = ppu_sprite_memory();
    for (int line = 1; line < PPU_HEIGHT; ++line) {
        if (!(ppu_line_mask(line) & 0x10)) continue;
        const int height = ppu_line_tall_sprites(line) ? 16 : 8;
        for (int e = 0; e < 64; ++e) {
            const int y = oam[e * 4], x = oam[e * 4 + 3];
            if (y > 238 || line < y + 1 || line > y + height) continue;
            for (int c = x; c < x + 8 && c < PPU_WIDTH; ++c) (*covered)[line * PPU_WIDTH + c] = 1;
        }
    }
}

struct DemoRun {
    std::vector<std::vector<u16>> frames;
};

DemoRun run_demo(int frames, bool capture) {
    DemoRun r;
    start_demo();
    bg_capture_enable(capture);
    for (int f = 0; f < frames; ++f) {
        input_set_port(0, pads_of(f));
        cyc_run_frame();
        r.frames.emplace_back(cyc_frame, cyc_frame + kPixels);
    }
    return r;
}

}  // namespace

TEST(BackgroundCapture, PictureUnchangedByTheCapture) {
    const DemoRun off = run_demo(160, false);
    const DemoRun on = run_demo(160, true);
    bg_capture_enable(false);
    ASSERT_EQ(off.frames.size(), on.frames.size());
    for (size_t f = 0; f < off.frames.size(); ++f) ASSERT_TRUE(off.frames[f] == on.frames[f]) << "frame " << f;
}

TEST(BackgroundCapture, PlaneIsTheBackgroundWithoutTheSprites) {
    start_demo();
    bg_capture_enable(true);
    std::vector<u32> plane(kPixels), frame(kPixels), viewed(kPixels);
    std::vector<u8> covered;
    EXPECT_FALSE(bg_capture_to_argb(plane.data())) << "before the first whole frame";
    EXPECT_FALSE(ppu_background_argb(viewed.data())) << "the views say so too";
    long sprites_in_front = 0;
    for (int f = 0; f < 400; ++f) {
        input_set_port(0, pads_of(f));
        cyc_run_frame();
        ASSERT_TRUE(bg_capture_to_argb(plane.data())) << f;
        ASSERT_TRUE(ppu_background_argb(viewed.data())) << f;
        ASSERT_TRUE(viewed == plane) << "the views hand on the captured plane, frame " << f;
        cyc_frame_argb(frame.data());
        sprite_cover(&covered);
        for (int i = 0; i < kPixels; ++i) {
            if (!covered[i]) {
                ASSERT_EQ(plane[i], frame[i]) << "frame " << f << " pixel " << i << " where no sprite lies";
                continue;
            }
            if (plane[i] != frame[i]) ++sprites_in_front;
        }
    }
    bg_capture_enable(false);
    EXPECT_GT(sprites_in_front, 1000) << "the run shows sprites over the background";
    EXPECT_FALSE(ppu_background_argb(viewed.data())) << "capture off";
}

#endif
