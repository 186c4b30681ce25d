// The edges of the glide pictures at 120 a second. Every row of a glide picture
// is its source line moved by one shift: output column x shows the line's
// column floor((L x K - nearest(u x K) + x) / K), kept inside 0..255, where u is
// the row's band offset at the picture's phase (the eased scroll, plus the
// shake taken out while the screen shake is held still). Where that column is
// one the game hides, the row shows what the game's own picture holds there;
// past the right edge it shows the line's last column. The reference is each
// row's own shift applied to the finished frame, so a strip drawn at another
// shift, or a source column shown twice at a seam, differs from it.
//
// Shown on the demo cartridge played as the player would (Start on the title,
// then Kes runs right at double speed, with and without the earthquake), and on
// the capture fixture with its leftmost 8 columns hidden, whose held shake
// moves every line right by 4 in every other frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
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

#if defined(KESTROVA_DEMO_CART) && defined(KESTROVA_CAPTURE_GLIDE_HIDDEN)
namespace {

constexpr int kW = PPU_WIDTH, kH = PPU_HEIGHT;
constexpr u8 kRight = 0x01, kSelect = 0x20, kStart = 0x10, kB = 0x40;

// A crop and scale the pictures are drawn at.
struct View {
    int top, bottom, left, right, scale;
};

// What the pictures of one view showed.
struct Tally {
    long pictures = 0;
    long rows = 0;              // rows compared
    long moved = 0;             // of them, rows drawn at a shift other than 0
    long hidden = 0;            // of them, rows whose first pixels show a column the game hides
    long past_right = 0;        // of them, rows whose last pixels lie past column 255
    long last_line = 0;         // of those, rows of line 239
    long wrong = 0;             // pixels unlike the reference
    long wrong_past_right = 0;  // of them, past column 255
    std::string first_wrong;
};

// How the cartridge is played: the demo's script `20 START`, `24 -`,
// `60 RIGHT+B`, with Select pressed on the title first for the earthquake; the
// fixture needs no input.
struct Play {
    const char* name;
    const char* cart;
    int frames;
    bool demo, quake;
};

u8 buttons(const Play& p, int frame) {
    if (!p.demo) return 0;
    if (p.quake && frame >= 8 && frame < 12) return kSelect;
    if (frame >= 20 && frame < 24) return kStart;
    return frame >= 60 ? kRight | kB : 0;
}

int floor_div(int a, int k) { return a >= 0 ? a / k : -((-a + k - 1) / k); }

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The source line and shift (in output pixels) of output row y at the phase.
struct RowSource {
    int line;
    int shift;
};

RowSource row_source(int y, const View& v, double phase) {
    const FrameAnalysisState& a = frame_analysis;
    const int k = v.scale, s = v.top + y / k;
    const u8 b = a.line_band[s];
    if (!game_frame.redraw_ready || a.band_count == 0 || b == ANALYSIS_NO_BAND) return {s, 0};
    const CameraEase &fx = a.band_fx[b], &fy = a.band_fy[b];
    const double dy = fy.started ? camera_ease_offset(fy, phase) : 0.0;
    const int last = b + 1 < a.band_count ? a.bands[b + 1].first - 1 : kH - 1;
    int line = floor_div(v.top * k + y - static_cast<int>(std::lround(dy * k)), k);
    line = clamp(clamp(line, a.bands[b].first, last), 0, kH - 1);
    double u = fx.started ? camera_ease_offset(fx, phase) : 0.0;
    if (!game_options.live.ScreenShake && a.bands[b].bg) u += band_shake_offset(a.bands[b]);
    return {line, static_cast<int>(std::lround(u * k))};
}

// Screen positions a sprite of the frame may reach in a glide picture, its
// glide, the camera's jitter and rounding included: the characters', not the
// scenery's.
std::vector<u8> sprite_reach() {
    std::vector<u8> near(kW * kH, 0);
    const u8* oam = ppu_sprite_memory();
    for (int e = 0; e < 64; ++e) {
        const int y = oam[e * 4], x = oam[e * 4 + 3];
        if (y > 238) continue;
        for (int line = y + 1 - 10; line <= y + 16 + 10; ++line)
            for (int col = x - 16; col < x + 8 + 16; ++col)
                if (line >= 0 && line < kH && col >= 0 && col < kW) near[line * kW + col] = 1;
    }
    return near;
}

// The first pixel of a piece of the row unlike the reference, colour bits only.
int first_unlike(const u32* row, const u32* want, int from, int to) {
    for (int x = from; x < to; ++x)
        if ((row[x] ^ want[x]) & 0xFFFFFF) return x;
    return -1;
}

// One picture against the reference: every scenery row whose left visible
// columns no sprite reaches, each pixel no sprite reaches.
void check_picture(const u32* shown, int w, int h, const View& v, double phase, const u32* machine,
                   const std::vector<u8>& near, int frame, Tally* t) {
    const int k = v.scale, right = kW - v.right;
    std::vector<u32> reference(static_cast<size_t>(w));
    u32* want = reference.data();
    RowSource built{-1, 0};
    // The pieces of the row no sprite reaches, as runs of screen columns.
    std::vector<int> open;
    int open_line = -1;
    ++t->pictures;
    for (int y = 0; y < h; ++y) {
        const int s = v.top + y / k;
        const u8* reach = near.data() + s * kW;
        bool clear = true;
        for (int col = v.left; col < v.left + 24 && clear; ++col) clear = !reach[col];
        if (!clear) continue;
        if (s != open_line) {
            open_line = s;
            open.clear();
            for (int col = v.left; col < right;) {
                if (reach[col]) {
                    ++col;
                    continue;
                }
                open.push_back(col);
                while (col < right && !reach[col]) ++col;
                open.push_back(col);
            }
        }
        const RowSource r = row_source(y, v, phase);
        const u32* row = shown + y * w;
        // Output pixel x shows column floor((L x K - shift + x) / K), kept
        // inside 0..255; a column the game hides shows its own colour there,
        // which is what the finished frame holds at that column.
        const int start = v.left * k - r.shift;
        const int first = floor_div(start, k), last = floor_div(start + w - 1, k);
        if (r.line != built.line || r.shift != built.shift) {
            built = r;
            const u32* line = machine + r.line * kW;
            for (int x = 0, col = first, in_run = start - first * k; x < w; ++x, ++in_run) {
                if (in_run == k) {
                    in_run = 0;
                    ++col;
                }
                want[x] = line[col < 0 ? 0 : col > kW - 1 ? kW - 1 : col];
            }
        }
        ++t->rows;
        if (r.shift != 0) ++t->moved;
        if (first < 8 && !(ppu_line_mask(r.line) & 0x02)) ++t->hidden;
        if (last > kW - 1 && !reach[right - 1]) {
            ++t->past_right;
            if (r.line == kH - 1) ++t->last_line;
        }
        for (size_t i = 0; i < open.size(); i += 2) {
            const int from = (open[i] - v.left) * k, to = (open[i + 1] - v.left) * k;
            if (std::memcmp(row + from, want + from, sizeof(u32) * static_cast<size_t>(to - from)) == 0) continue;
            for (int x = first_unlike(row, want, from, to); x >= 0; x = first_unlike(row, want, x + 1, to)) {
                const int col = floor_div(start + x, k);
                if (col > kW - 1) ++t->wrong_past_right;
                if (t->wrong++ > 0) continue;
                char text[200];
                std::snprintf(text, sizeof text,
                              "frame %d phase %.1f row %d (line %d, shift %d) x %d: %06x, but column %d of the line "
                              "is %06x",
                              frame, phase, y, r.line, r.shift, x, row[x] & 0xFFFFFF, clamp(col, 0, kW - 1),
                              want[x] & 0xFFFFFF);
                t->first_wrong = text;
            }
        }
    }
}

class InbetweenEdge : public testing::Test {
protected:
    void TearDown() override {
        game_options_reset();
        present_reset();
    }

    // Plays the cartridge at 120 pictures a second and checks the frame's own
    // picture and the one half a frame later of every frame in every view.
    void play(const Play& p, const std::vector<View>& views, std::vector<Tally>* tallies) {
        ASSERT_TRUE(frame_kit::power_on_cartridge(p.cart, &image_)) << p.cart;
        ppu_build_palette();
        GameOptionValues& o = game_options.live;
        o.PresentRate = 120;
        tallies->assign(views.size(), Tally{});
        std::vector<u32> machine(kW * kH);
        for (int f = 0; f < p.frames; ++f) {
            input_set_port(0, buttons(p, f));
            cyc_run_frame();
            present_mark_changed();
            game_frame_end(nullptr);
            cyc_frame_argb(machine.data());
            const std::vector<u8> near = sprite_reach();
            for (size_t i = 0; i < views.size(); ++i) {
                const View& v = views[i];
                o.OverscanTop = v.top;
                o.OverscanBottom = v.bottom;
                o.OverscanLeft = v.left;
                o.OverscanRight = v.right;
                o.PresentScale = v.scale;
                for (double phase : {0.0, 0.5}) {
                    game_set_phase(nullptr, phase);
                    int w = 0, h = 0;
                    const u32* shown = game_picture(nullptr, &w, &h);
                    ASSERT_NE(shown, nullptr) << p.name << " frame " << f;
                    check_picture(shown, w, h, v, phase, machine.data(), near, f, &(*tallies)[i]);
                }
            }
        }
    }

    std::vector<u8> image_;
};

const Play kPlays[] = {
    {"the demo", KESTROVA_DEMO_CART, 200, true, false},
    {"the demo in the earthquake", KESTROVA_DEMO_CART, 200, true, true},
    {"the fixture's held shake", KESTROVA_CAPTURE_GLIDE_HIDDEN, 60, false, false},
};

TEST_F(InbetweenEdge, EveryRowIsOneShiftOfItsLineAt120) {
    const std::vector<View> views = {{8, 8, 8, 8, 2}, {8, 8, 8, 8, 4}};
    for (const Play& p : kPlays) {
        std::vector<Tally> tallies;
        ASSERT_NO_FATAL_FAILURE(play(p, views, &tallies));
        for (size_t i = 0; i < views.size(); ++i) {
            const Tally& t = tallies[i];
            SCOPED_TRACE(std::string(p.name) + " at scale " + std::to_string(views[i].scale));
            // The scenery glides, or is held against the shake, in most of the
            // rows, and the shift reaches the columns the game hides.
            EXPECT_GT(t.moved, t.rows / 4) << t.moved << " of " << t.rows << " rows moved";
            EXPECT_GT(t.hidden, 0) << "no row's shift reached a hidden column";
            EXPECT_EQ(t.wrong, 0) << t.wrong << " pixels in " << t.pictures
                                  << " pictures unlike their row's shift, the first: " << t.first_wrong;
        }
    }
}

// With nothing cropped on the right or at the bottom, the lines the held
// earthquake moves left reach past their last column while Kes runs right:
// those pixels show column 255 of their own line, on the last line too, never
// the next line's first column.
TEST_F(InbetweenEdge, PastTheRightEdgeTheLineKeepsItsLastColumn) {
    const std::vector<View> views = {{8, 0, 8, 0, 2}, {8, 0, 8, 0, 4}};
    std::vector<Tally> tallies;
    ASSERT_NO_FATAL_FAILURE(play(kPlays[1], views, &tallies));
    for (size_t i = 0; i < views.size(); ++i) {
        const Tally& t = tallies[i];
        SCOPED_TRACE("scale " + std::to_string(views[i].scale));
        EXPECT_GT(t.past_right, 0) << "no row reached past the right edge";
        EXPECT_GT(t.last_line, 0) << "the last line never reached past the right edge";
        EXPECT_EQ(t.wrong_past_right, 0) << t.wrong_past_right << " pixels past the right edge are not column 255";
        EXPECT_EQ(t.wrong, 0) << t.wrong << " pixels in " << t.pictures
                              << " pictures unlike their row's shift, the first: " << t.first_wrong;
    }
}

}  // namespace
#endif
