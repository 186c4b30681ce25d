// The game picture on synthetic frames and on the demo cartridge: its size,
// the machine's picture cropped and enlarged, every sprite drawn with the
// self-check and its cooldown, the overlap orders, the glide at two phases,
// steady shots, and the picture left to the presenter when it cannot be drawn
// from the frame copy (plain picture, a wider present width).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/dma.h"
#include "core/loader.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/run_loop.h"
#include "game/analysis.h"
#include "game/compositor.h"
#include "game/game_module.h"
#include "game/options.h"
#include "host/game_module.h"
#include "host/present/present.h"
#include "tests/game/frame_kit.h"

namespace {

namespace fk = frame_kit;

// One result of game_picture. Coordinates for at() are output pixels, after crop and scale, and
// null pixels mean the game drew no picture, so tests check pixels before calling at().
struct Shown {
    const u32* pixels = nullptr;
    int width = 0, height = 0;
    u32 at(int x, int y) const { return pixels[y * width + x]; }
};

Shown picture() {
    Shown s;
    s.pixels = game_picture(nullptr, &s.width, &s.height);
    return s;
}

// The crop is counted in screen pixels and the scale in output pixels per screen pixel, so the
// picture is (256 - left - right) x scale wide and (240 - top - bottom) x scale high.
void set_view(int top, int bottom, int left, int right, int scale) {
    GameOptionValues& o = game_options.live;
    o.OverscanTop = top;
    o.OverscanBottom = bottom;
    o.OverscanLeft = left;
    o.OverscanRight = right;
    o.PresentScale = scale;
}

class GameCompositor : public testing::Test {
protected:
    void SetUp() override { fk::install(); }
    void TearDown() override { fk::uninstall(); }

    // Nine solid sprites side by side on lines 101..108: the machine shows eight.
    static void nine_on_a_line() {
        // Pattern address 0x10 is tile 1, at 16 bytes a tile. The sprites stand 16 columns apart,
        // so none overlap and the ninth begins at column 148.
        fk::solid_tile(0x10, 1);
        for (int i = 0; i < 9; ++i) fk::set_sprite(i, 100, 1, 1, 20 + i * 16);
    }
    static bool ninth_shown(const Shown& s) { return s.pixels && s.at(20 + 8 * 16 + 3, 104) == fk::palette_colour(21); }
};

TEST_F(GameCompositor, PictureSizes) {
    struct Case {
        int top, bottom, left, right, scale;
        int width, height;  // 0: no picture
    };
    // For 12,0,0,20 at scale 2 the size is (256 - 20) x 2 = 472 by (240 - 12) x 2 = 456. The last
    // two cases crop 256 columns and 250 lines, leaving zero and less than zero.
    const Case cases[] = {
        {64, 64, 64, 64, 6, 768, 672}, {8, 8, 8, 8, 4, 960, 896},   {0, 0, 0, 0, 1, 256, 240},
        {0, 0, 0, 0, 6, 1536, 1440},   {12, 0, 0, 20, 2, 472, 456}, {0, 0, 128, 128, 1, 0, 0},  // nothing left across
        {120, 130, 0, 0, 3, 0, 0},                                                              // nor down
    };
    // One frame serves every case: the view is read when the picture is asked for, not when the
    // frame ends.
    fk::end_frame();
    for (const Case& c : cases) {
        set_view(c.top, c.bottom, c.left, c.right, c.scale);
        Shown s = picture();
        if (c.width == 0) {
            EXPECT_EQ(s.pixels, nullptr) << c.top << "," << c.bottom << "," << c.left << "," << c.right;
            continue;
        }
        ASSERT_NE(s.pixels, nullptr);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
    }
}

TEST_F(GameCompositor, WithoutRedrawItIsTheMachinePictureEnlarged) {
    GameOptionValues& o = game_options.live;
    o.PresentRate = 0;
    o.NoSpriteLimit = 0;
    set_view(8, 4, 6, 10, 3);
    fk::end_frame();
    // What the machine shows, whatever it is.
    for (int i = 0; i < fk::kPixels; ++i) fk::frame().picture[i] = 0xFF000000u | static_cast<u32>(i * 2654435761u >> 8);
    Shown s = picture();
    ASSERT_NE(s.pixels, nullptr);
    ASSERT_EQ(s.width, (256 - 16) * 3);
    ASSERT_EQ(s.height, (240 - 12) * 3);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            ASSERT_EQ(s.at(x, y), fk::frame().picture[(8 + y / 3) * 256 + 6 + x / 3]) << x << "," << y;
}

TEST_F(GameCompositor, EverySpriteDrawnAndTheCheckSkipsCrowdedLines) {
    set_view(0, 0, 0, 0, 1);
    nine_on_a_line();
    fk::solid_tile(0x20, 2);  // behind the background, over an opaque background
    // Tile 0 fills the background with an opaque colour, so sprite 20, whose attribute 0x20 puts
    // it behind, must stay covered in the redraw as well.
    fk::solid_tile(0x0, 1);
    fk::set_sprite(20, 30, 2, 0x20, 40);
    fk::end_frame();
    int lines = 0;
    // The check compares the redraw with the machine's picture only on lines where the machine
    // could show every sprite, hence no difference although the ninth sprite is missing there.
    EXPECT_EQ(sprite_redraw_check(&lines), 0);
    EXPECT_EQ(lines, 240 - 8) << "lines 101..108 hold nine sprites";

    struct Case {
        int no_limit;
        bool ninth;
    };
    for (const Case& c : {Case{1, true}, Case{0, false}}) {
        game_options.live.NoSpriteLimit = c.no_limit;
        // The option changes between two pictures of the same frame, so the copy drawn under the
        // previous setting has to be dropped first.
        game_frame_copy_invalidate();
        Shown s = picture();
        ASSERT_NE(s.pixels, nullptr);
        EXPECT_EQ(ninth_shown(s), c.ninth);
        int differing = 0;
        for (int i = 0; i < fk::kPixels; ++i)
            if (s.pixels[i] != fk::frame().picture[i]) ++differing;
        EXPECT_EQ(differing, c.ninth ? 64 : 0) << "only the ninth sprite's 8 x 8 pixels differ";
    }
}

TEST_F(GameCompositor, RedrawOffThirtyFramesAfterAFailedCheck) {
    set_view(0, 0, 0, 0, 1);
    nine_on_a_line();
    fk::end_frame();
    EXPECT_TRUE(ninth_shown(picture()));
    // The machine shows something the redraw cannot: one pixel on a line of
    // fewer than 9 sprites.
    fk::end_frame();
    fk::frame().picture[50 * 256 + 200] ^= 0x00FFFFFFu;
    EXPECT_FALSE(ninth_shown(picture()));
    EXPECT_EQ(game_frame.cooldown, 30);
    // The failing frame itself sets the cooldown to 30. Frames 1 to 29 after it still lack the
    // ninth sprite, and the 30th shows it again.
    for (int f = 1; f <= 30; ++f) {
        fk::end_frame();
        EXPECT_EQ(ninth_shown(picture()), f == 30) << "frame " << f << " after the failed check";
    }
}

TEST_F(GameCompositor, OverlapOrders) {
    set_view(0, 0, 0, 0, 1);
    fk::solid_tile(0x10, 1);
    fk::set_sprite(0, 50, 1, 0, 108);  // palette 0, higher on the screen
    fk::set_sprite(1, 54, 1, 1, 104);  // palette 1, lower, overlapping it
    fk::set_sprite(2, 54, 1, 2, 100);  // same Y as entry 1, further left
    struct Case {
        int order;
        u32 overlap, tie;  // at (109, 57): entries 0 and 1; at (105, 60): entries 1 and 2
    };
    const Case cases[] = {{0, fk::palette_colour(17), fk::palette_colour(21)},
                          {1, fk::palette_colour(21), fk::palette_colour(25)}};
    for (const Case& c : cases) {
        game_options.live.SpriteOrder = c.order;
        fk::end_frame();
        Shown s = picture();
        ASSERT_NE(s.pixels, nullptr);
        EXPECT_EQ(s.at(109, 57), c.overlap) << "order " << c.order;
        EXPECT_EQ(s.at(105, 60), c.tie) << "order " << c.order << ": on equal Y the smaller X first";
    }
}

TEST_F(GameCompositor, HalfAPhaseIsHalfTheEasedStep) {
    GameOptionValues& o = game_options.live;
    o.PresentRate = 120;
    o.CameraEasing = EASE_QUICK;
    set_view(8, 8, 8, 8, 4);
    // Every column its own colour, so that a row shows which columns it holds.
    for (int f = 0; f < 6; ++f) {
        // All 240 lines scroll by 2 each frame, so they form one band. The steps are spelled out
        // instead of calling fk::end_frame because the pixels must be replaced after rendering and
        // before the game layer takes the frame. Each colour is then line x 256 + column, so any
        // output pixel tells where it came from.
        fk::scroll_by(0, 239, 2);
        fk::render();
        for (int i = 0; i < fk::kPixels; ++i) fk::frame().picture[i] = fk::frame().bg_colours[i] = 0xFF000000u | i;
        present_mark_changed();
        game_frame_end(nullptr);
    }
    const CameraEase& band = frame_analysis.band_fx[0];
    ASSERT_TRUE(band.started);
    ASSERT_GT(band.step, 0.5) << "the band moves";
    const double u0 = camera_ease_offset(band, 0.0), u5 = camera_ease_offset(band, 0.5);
    // The offset shrinks evenly with the phase, so half a frame takes away half the step.
    EXPECT_DOUBLE_EQ(u0 - u5, band.step / 2);
    for (double phase : {0.0, 0.5}) {
        game_set_phase(nullptr, phase);
        Shown s = picture();
        ASSERT_NE(s.pixels, nullptr);
        // The shift is rounded in output pixels, which at scale 4 allows quarter steps of a screen
        // pixel.
        const int shift = static_cast<int>(std::lround(camera_ease_offset(band, phase) * 4));
        for (int x = 0; x < s.width; ++x) {
            // The left crop is 8 x 4 = 32 output pixels. With a shift of 4, x = 0 gives 28 / 4 =
            // 7, a column from inside the crop. Division rounds negative values toward zero, which
            // does no harm because they are clamped to 0 anyway.
            int col = (8 * 4 - shift + x) / 4;
            col = col < 0 ? 0 : col > 255 ? 255 : col;
            ASSERT_EQ(s.at(x, 200) & 0xFFFFFF, static_cast<u32>((8 + 200 / 4) * 256 + col))
                << "phase " << phase << " x " << x;
        }
    }
    game_set_phase(nullptr, 0.0);
    const Shown a = picture();
    // Copied out before the next picture() call, which may draw into the same memory.
    std::vector<u32> at0(a.pixels, a.pixels + a.width * a.height);
    game_set_phase(nullptr, 0.5);
    const Shown b = picture();
    EXPECT_NE(at0, std::vector<u32>(b.pixels, b.pixels + b.width * b.height));
}

TEST_F(GameCompositor, SteadyShotDrawnWhereItWouldBe) {
    GameOptionValues& o = game_options.live;
    o.PresentRate = 120;
    o.CharGlide = 1;
    set_view(0, 0, 0, 0, 1);
    // Pattern address 0x40 is tile 4, the tile given to sprite 9 below. With palette 2 and pixel
    // value 3 its colour is 16 + 8 + 3 = 27.
    fk::dot_tile(0x40, 3);
    fk::set_sprite(9, 80, 4, 2, 100);
    fk::end_frame();
    fk::blink(9, false);
    fk::end_frame();
    fk::blink(9, true);
    fk::move_sprite(9, 6, 0);
    fk::end_frame();
    fk::blink(9, false);
    fk::end_frame();
    // Shown, hidden, shown 6 further right, hidden: this alternation is what the analysis counts
    // as a shot. It moved 6 columns in two frames, so 3 a frame takes it from 106 to 109 in the
    // hidden one.
    ASSERT_EQ(frame_analysis.shot_count, 1);
    const u32 shot = fk::palette_colour(16 + 8 + 3);
    for (int steady : {0, 1}) {
        o.SteadyShots = steady;
        Shown s = picture();
        ASSERT_NE(s.pixels, nullptr);
        // At phase 0 it is where it was last shown, on its way to 109.
        EXPECT_EQ(s.at(106, 81) == shot, steady == 1) << "steady shots " << steady;
    }
}

TEST_F(GameCompositor, PlainPictureKeepsTheFrameOnTheMainThread) {
    struct Case {
        int plain, rate, thread;
        u8 thread_ok;
        bool picture;
    };
    // Only the first case allows the emulation thread: not plain, a rate of 120 and the thread
    // option on. The picture depends on plain alone, so rate 60 still draws one.
    const Case cases[] = {
        {0, 120, 1, 1, true}, {1, 120, 1, 0, false}, {0, 120, 0, 0, true}, {0, 60, 1, 0, true}, {1, 0, 1, 0, false},
    };
    for (const Case& c : cases) {
        GameOptionValues& o = game_options.live;
        o.Plain = c.plain;
        o.PresentRate = c.rate;
        o.EmuThread = c.thread;
        // The frame ends after the options are set, so emu_thread_ok is read for a frame that ran
        // under them.
        fk::end_frame();
        EXPECT_EQ(game_module_interface()->emu_thread_ok, c.thread_ok) << c.plain << " " << c.rate << " " << c.thread;
        EXPECT_EQ(picture().pixels != nullptr, c.picture) << c.plain << " " << c.rate << " " << c.thread;
    }
}

TEST_F(GameCompositor, WiderPresentWidthLeavesEveryFrameToThePresenter) {
    GameOptionValues& o = game_options.live;
    o.PresentRate = 120;
    o.CharGlide = 0;  // the sprite shown where this frame has it
    set_view(0, 0, 0, 0, 1);
    fk::solid_tile(0x10, 1);
    fk::set_sprite(0, 100, 1, 0, 10);
    auto frame_with_sprite_at = [](int x) {
        fk::set_sprite(0, 100, 1, 0, x);
        fk::end_frame();
    };
    const u32 sprite = fk::palette_colour(17);
    frame_with_sprite_at(10);
    ASSERT_TRUE(picture().pixels);
    EXPECT_EQ(game_module_interface()->emu_thread_ok, 1);

    present_set_mode(PRESENT_16_9);
    EXPECT_EQ(picture().pixels, nullptr) << "at once, before the next frame";
    for (int x : {20, 30}) {
        frame_with_sprite_at(x);
        EXPECT_EQ(game_module_interface()->emu_thread_ok, 0) << x;
        EXPECT_EQ(picture().pixels, nullptr) << x;
        int w = 0, h = 0;
        const u32* shown = present_compose(&w, &h);
        ASSERT_EQ(w, 426);
        EXPECT_EQ(shown[104 * w + 85 + x + 2], sprite) << "the presenter shows this frame, " << x;
    }

    present_set_mode(PRESENT_STOCK);
    const Shown back = picture();
    ASSERT_NE(back.pixels, nullptr) << "back at once";
    // The last frame had the sprite at 30, covering columns 30 to 37, so 32 shows it without a new
    // frame having run.
    EXPECT_EQ(back.at(32, 104), sprite) << "from the frame shown last";
    frame_with_sprite_at(40);
    EXPECT_EQ(game_module_interface()->emu_thread_ok, 1);
    Shown s = picture();
    ASSERT_NE(s.pixels, nullptr);
    EXPECT_EQ(s.at(42, 104), sprite) << "the current frame, not one from before the switch";
    // Column 12 was covered only by the first frame's sprite at 10. Finding it here would mean a
    // picture kept from before the mode switch.
    EXPECT_NE(s.at(12, 104), sprite);
}

#ifdef KESTROVA_DEMO_CART
// The demo cartridge run in-process, the game layer after every frame.
void start_demo() {
    std::FILE* f = std::fopen(KESTROVA_DEMO_CART, "rb");
    ASSERT_NE(f, nullptr) << KESTROVA_DEMO_CART;
    std::vector<u8> image;
    u8 buf[4096];
    // Reads the file in 4096-byte pieces until fread returns 0, so the cartridge's size need not
    // be known beforehand.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) image.insert(image.end(), buf, buf + n);
    std::fclose(f);
    ASSERT_TRUE(cart_load_image(image.data(), image.size()));
    ppu_view_set_source(nullptr);
    cyc_set_region(0);
    cyc_power_on(0);
    cyc_exec_power_on();
    game_power_on(nullptr);
}

// The buttons are set before the frame that reads them, and the game layer runs after it, on the
// finished frame. They are held for the whole run.
void run(int frames, u8 buttons) {
    for (int i = 0; i < frames; ++i) {
        input_set_port(0, buttons);
        cyc_run_frame();
        present_mark_changed();
        game_frame_end(nullptr);
    }
}

constexpr u8 kStart = 0x10, kRight = 0x01, kB = 0x40;

TEST_F(GameCompositor, DemoStatusBarAndPlayfieldBands) {
    start_demo();
    // Leaves the title with Start, then holds right and B for 50 frames, so that the playfield is
    // already scrolling when the measuring begins.
    run(40, 0);
    run(4, kStart);
    run(50, kRight | kB);
    u32 previous = ppu_line_scroll_x(150, nullptr);
    int moving = 0;
    for (int f = 0; f < 40; ++f) {
        run(1, kRight | kB);
        const FrameAnalysisState& a = frame_analysis;
        const u32 now = ppu_line_scroll_x(150, nullptr);
        const int scrolled = scroll_step_fold(static_cast<i32>(now) - static_cast<i32>(previous));
        previous = now;
        ASSERT_EQ(a.band_count, 2) << f;
        EXPECT_EQ(a.bands[0].first, 0);
        EXPECT_EQ(a.bands[0].scroll_x, 0) << "the status bar never scrolls";
        EXPECT_GT(a.bands[1].first, 20);
        EXPECT_LT(a.bands[1].first, 40);
        EXPECT_EQ(a.main_band, 1) << "the playfield";
        EXPECT_EQ(a.camera_x, scrolled) << f;
        EXPECT_EQ(a.camera_y, 0);
        if (scrolled) ++moving;
    }
    EXPECT_EQ(moving, 40) << "Kes runs at the right edge: the meadow scrolls every frame";
}

TEST_F(GameCompositor, DemoDrawsAllTenBirds) {
    start_demo();
    GameOptionValues& o = game_options.live;
    o.NoSpriteLimit = 1;
    o.SpriteOrder = 0;
    o.PresentRate = 0;
    set_view(0, 0, 0, 0, 1);
    // The flock crosses the title screen: all ten on screen for a while.
    const u8* oam = ppu_sprite_memory();
    int crowded = -1;
    // Both loops end as soon as a crowded line is found, which leaves the machine on that very
    // frame for the comparisons below.
    for (int f = 0; f < 200 && crowded < 0; ++f) {
        run(1, 0);
        // A sprite entry holds Y, tile, attributes and X in that order, and its top row appears on
        // line Y + 1. Attribute value 3 picks out the birds, and a Y above 238 is off the screen.
        // The line found is thus the top row of all ten.
        for (int line = 1; line < 240 && crowded < 0; ++line) {
            int birds = 0;
            for (int e = 0; e < 64; ++e)
                if (oam[e * 4 + 2] == 3 && oam[e * 4] <= 238 && line == oam[e * 4] + 1) ++birds;
            if (birds == 10) crowded = line;
        }
    }
    ASSERT_GT(crowded, 0) << "no frame with the ten birds on one line";
    static u32 machine[256 * 240];
    cyc_frame_argb(machine);
    Shown s = picture();
    ASSERT_NE(s.pixels, nullptr);
    ASSERT_EQ(s.width, 256);
    ASSERT_EQ(s.height, 240);

    // Each bird's pixels in its colours; the machine lacks two of them.
    std::vector<int> birds;
    for (int e = 0; e < 64; ++e)
        if (oam[e * 4 + 2] == 3 && oam[e * 4] + 1 == crowded) birds.push_back(e);
    ASSERT_EQ(birds.size(), 10u);
    static u8 inside[256 * 240];
    std::fill(inside, inside + 256 * 240, 0);
    int machine_missing = 0;
    for (int e : birds) {
        const u8* b = oam + e * 4;
        for (int r = 0; r < 8; ++r) {
            // A tile row is two bytes, 8 apart, at table + tile x 16 + row.
            const u16 at = static_cast<u16>(ppu_line_sprite_table(crowded) + b[1] * 16 + r);
            const u8 lo = ppu_pattern_read(at), hi = ppu_pattern_read(static_cast<u16>(at + 8));
            for (int c = 0; c < 8; ++c) {
                // Bit 7 is the leftmost pixel; the first byte gives the low bit and the second the
                // high bit. With lo = 0x00 and hi = 0x80, column 0 has the value 2.
                const int v = ((lo >> (7 - c)) & 1) | (((hi >> (7 - c)) & 1) << 1);
                const int x = b[3] + c, y = crowded + r;
                // Value 0 is transparent, and columns past 255 are off the screen, where x would
                // run into the next line of the arrays.
                if (!v || x > 255) continue;
                inside[y * 256 + x] = 1;
                // Sprite palette 3 begins at 16 + 12 = 28.
                const u32 colour = ppu_line_palette_colour(y, 16 + 12 + v);
                EXPECT_EQ(s.at(x, y), colour) << "bird " << e << " at " << x << "," << y;
                if (machine[y * 256 + x] != colour) ++machine_missing;
            }
        }
    }
    EXPECT_GT(machine_missing, 0) << "the machine drops birds on this line";
    int outside = 0, differing = 0;
    for (int i = 0; i < 256 * 240; ++i) {
        if (s.pixels[i] == machine[i]) continue;
        ++differing;
        if (!inside[i]) ++outside;
    }
    EXPECT_EQ(outside, 0) << "no other pixel differs";
    // With no difference outside the birds, equal counts mean that the redraw changed just the
    // bird pixels the machine lacked.
    EXPECT_EQ(differing, machine_missing);
}
#endif

}  // namespace
