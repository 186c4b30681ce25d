// The glide composition's scenery comes from the background the picture
// processor captured, shown on the fixture cartridge (tests/fixtures/
// capture_glide.s): its frames switch pattern bank below a white sprite block,
// so the scenery under the block is red while the frame ends in the bank that
// draws it blue, and its scroll shakes by 4 pixels from frame to frame. With
// the shake held still, the background moves against the block and shows what
// lay under it: red scenery, never blue.
#include <gtest/gtest.h>

#include <vector>

#include "core/dma.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/run_loop.h"
#include "game/analysis.h"
#include "game/compositor.h"
#include "game/game_module.h"
#include "game/options.h"
#include "host/present/present.h"
#include "tests/game/frame_kit.h"

#ifdef KESTROVA_CAPTURE_GLIDE
namespace {

constexpr int kW = PPU_WIDTH;
// The block stands on lines 61-68, columns 120-127; the green marker is tile
// column 20 (columns 160-167 at scroll 0).
constexpr int kBlockTop = 61, kBlockBottom = 68, kBlockLeft = 120;

class CompositorCapture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(frame_kit::power_on_cartridge(KESTROVA_CAPTURE_GLIDE, &image_));
        GameOptionValues& o = game_options.live;
        o.ScreenShake = 0;
        o.PresentScale = 1;
        o.OverscanTop = o.OverscanBottom = o.OverscanLeft = o.OverscanRight = 0;
        ppu_build_palette();
    }
    void TearDown() override {
        game_options_reset();
        present_reset();
    }

    static void frame() {
        cyc_run_frame();
        present_mark_changed();
        game_frame_end(nullptr);
    }

    // The first column at or after `from` on the line with colour c, or -1.
    static int find(const u32* row, int from, u32 c) {
        for (int x = from; x < kW; ++x)
            if ((row[x] & 0xFFFFFF) == (c & 0xFFFFFF)) return x;
        return -1;
    }

    std::vector<u8> image_;
};

TEST_F(CompositorCapture, GlideDrawsTheSceneryUnderASpriteFromTheCapture) {
    const u32 red = cyc_palette_argb[0x16], blue = cyc_palette_argb[0x12], green = cyc_palette_argb[0x1A],
              white = cyc_palette_argb[0x30];
    for (int f = 0; f < 60; ++f) frame();
    std::vector<u32> machine(PPU_WIDTH * PPU_HEIGHT);
    int held = 0;
    for (int f = 0; f < 12; ++f) {
        frame();
        cyc_frame_argb(machine.data());
        const u32* block_row = machine.data() + 64 * kW;
        ASSERT_EQ(block_row[kBlockLeft] & 0xFFFFFF, white & 0xFFFFFF) << "the block, frame " << f;
        ASSERT_EQ(machine[200 * kW + 60] & 0xFFFFFF, blue & 0xFFFFFF) << "below the bank switch, frame " << f;
        int w = 0, h = 0;
        const u32* shown = game_picture(nullptr, &w, &h);
        ASSERT_NE(shown, nullptr) << f;
        ASSERT_EQ(w, kW);
        ASSERT_EQ(h, PPU_HEIGHT);
        // The shake is held: the scenery's marker stands where it stood in
        // another frame, not where the machine drew it.
        const int drawn = find(block_row, 0, green), presented = find(shown + 64 * kW, 0, green);
        ASSERT_GE(drawn, 0);
        ASSERT_GE(presented, 0);
        if (drawn != presented) ++held;
        // On the block's lines the background moved against the block shows
        // what lay under it: the red scenery (or the marker), never the blue
        // of the bank the frame ended in.
        for (int line = kBlockTop; line <= kBlockBottom; ++line) {
            const u32* row = shown + line * kW;
            for (int x = 0; x < kW; ++x) {
                const u32 c = row[x] & 0xFFFFFF;
                ASSERT_TRUE(c == (red & 0xFFFFFF) || c == (white & 0xFFFFFF) || c == (green & 0xFFFFFF))
                    << "frame " << f << " line " << line << " column " << x << ": " << std::hex << c
                    << (c == (blue & 0xFFFFFF) ? " (scenery from the wrong bank)" : "");
            }
        }
    }
    EXPECT_GE(held, 5) << "the glide composition held the shake in every other frame";
}

}  // namespace
#endif
