// The left edge of the pictures at 120 a second, on the demo cartridge played
// as the player would: Start on the title, then Kes runs right at double speed,
// with and without the earthquake. The game hides its leftmost 8 columns, so a
// line that the glide moves right has nothing of its own to show at its left
// edge: every picture, the frame's own and the one between two frames, shows
// there what the game showed in the finished frame, never the backdrop nor one
// column drawn out into bars.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "core/dma.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/run_loop.h"
#include "game/compositor.h"
#include "game/game_module.h"
#include "game/options.h"
#include "host/present/present.h"
#include "tests/game/frame_kit.h"

#ifdef KESTROVA_DEMO_CART
namespace {

constexpr int kW = PPU_WIDTH, kH = PPU_HEIGHT;
constexpr u8 kRight = 0x01, kSelect = 0x20, kStart = 0x10, kB = 0x40;

class InbetweenEdge : public testing::Test {
protected:
    // The demo powered on afresh, the game layer's options at their defaults.
    void start() {
        ASSERT_TRUE(frame_kit::power_on_cartridge(KESTROVA_DEMO_CART, &image_)) << KESTROVA_DEMO_CART;
        ppu_build_palette();
    }
    void TearDown() override {
        game_options_reset();
        present_reset();
    }
    std::vector<u8> image_;
};

// The input script `20 START`, `24 -`, `60 RIGHT+B`, with Select pressed on
// the title first when the earthquake is wanted.
u8 buttons(int frame, bool quake) {
    if (quake && frame >= 8 && frame < 12) return kSelect;
    if (frame >= 20 && frame < 24) return kStart;
    return frame >= 60 ? kRight | kB : 0;
}

// Lines a sprite of the frame may reach at the left edge, its glide included:
// those are the characters', not the scenery's.
std::vector<bool> lines_near_sprites(int left) {
    std::vector<bool> near(kH, false);
    const u8* oam = ppu_sprite_memory();
    for (int e = 0; e < 64; ++e) {
        const int y = oam[e * 4], x = oam[e * 4 + 3];
        if (y > 238 || x > left + 8 + 24) continue;
        for (int line = y + 1 - 8; line <= y + 16 + 8; ++line)
            if (line >= 0 && line < kH) near[line] = true;
    }
    return near;
}

// The picture row's leftmost 8 columns (k output pixels each) are a piece of
// the finished frame's line as the game showed it: from their own place, or
// from up to 16 columns further right where the line is moved left.
bool strip_from_the_frame(const u32* row, const u32* line, int left, int k) {
    for (int d = 0; d <= 16 * k; ++d) {
        bool same = true;
        for (int x = 0; x < 8 * k && same; ++x) {
            const int from = (left * k + d + x) / k;
            same = from < kW && (row[x] & 0xFFFFFF) == (line[from] & 0xFFFFFF);
        }
        if (same) return true;
    }
    return false;
}

TEST_F(InbetweenEdge, LeftColumnsShowWhatTheGameShowsAt120) {
    std::vector<u32> machine(kW * kH);
    for (bool quake : {false, true}) {
        ASSERT_NO_FATAL_FAILURE(start());
        GameOptionValues& o = game_options.live;
        o.PresentRate = 120;
        const int k = o.PresentScale, top = o.OverscanTop, left = o.OverscanLeft;
        int pictures = 0, wrong = 0, first_wrong = -1, moved = 0;
        for (int f = 0; f < 200; ++f) {
            input_set_port(0, buttons(f, quake));
            cyc_run_frame();
            present_mark_changed();
            game_frame_end(nullptr);
            cyc_frame_argb(machine.data());
            const std::vector<bool> skip = lines_near_sprites(left);
            // The frame's own picture and the one half a frame later.
            for (double phase : {0.0, 0.5}) {
                game_set_phase(nullptr, phase);
                int w = 0, h = 0;
                const u32* shown = game_picture(nullptr, &w, &h);
                ASSERT_NE(shown, nullptr) << "frame " << f;
                ++pictures;
                bool same = true, in_place = true;
                for (int y = 0; y < h && same; ++y) {
                    const int line = top + y / k;
                    if (skip[line]) continue;
                    same = strip_from_the_frame(shown + y * w, machine.data() + line * kW, left, k);
                    for (int x = 8 * k; x < 24 * k && in_place; ++x)
                        in_place = (shown[y * w + x] & 0xFFFFFF) == (machine[line * kW + left + x / k] & 0xFFFFFF);
                }
                if (!in_place) ++moved;
                if (!same) {
                    ++wrong;
                    if (first_wrong < 0) first_wrong = f;
                }
            }
        }
        // The scenery glides (or is held against the earthquake) in most of them.
        EXPECT_GT(moved, pictures / 4) << (quake ? "with" : "without") << " the earthquake";
        EXPECT_EQ(wrong, 0) << (quake ? "with" : "without") << " the earthquake: " << wrong << " of " << pictures
                            << " pictures show another left edge, the first in frame " << first_wrong;
    }
}

}  // namespace
#endif
