// The per-frame analysis on synthetic frames: the easing filter at its three
// levels, which lines continue one another, scroll bands with their seams held
// and line 56, screen shake per line, and the sprite tracker (matching window,
// objects, anchor votes, steady shots).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/analysis.h"
#include "game/options.h"
#include "host/present/present.h"
#include "tests/game/frame_kit.h"

namespace {

namespace fk = frame_kit;

class FrameAnalysis : public testing::Test {
protected:
    void SetUp() override { fk::install(); }
    void TearDown() override { fk::uninstall(); }
    static const FrameAnalysisState& a() { return frame_analysis; }
};

// Offsets stay within 8 pixels, a step never moves against the lag nor beyond
// it, and at most 8 pixels of lag remain.
void expect_sound(const CameraEase& f, const char* name, int frame) {
    const double lag = f.game - f.eased;
    for (double p : {0.0, 0.5, 0.99}) {
        const double off = camera_ease_offset(f, p);
        EXPECT_GE(off, -8.0) << name << " frame " << frame;
        EXPECT_LE(off, 8.0) << name << " frame " << frame;
    }
    if (lag >= 0) {
        EXPECT_GE(f.step, 0.0) << name << " frame " << frame;
        EXPECT_LE(f.step, lag + 1e-9) << name << " frame " << frame;
    } else {
        EXPECT_LE(f.step, 0.0) << name << " frame " << frame;
        EXPECT_GE(f.step, lag - 1e-9) << name << " frame " << frame;
    }
    EXPECT_LE(std::fabs(lag - f.step), 8.0 + 1e-9) << name << " frame " << frame;
}

TEST_F(FrameAnalysis, CameraEaseAtEachLevel) {
    struct Case {
        const char* name;
        int level;
        double first_eased;  // where the eased position starts on a first step of 2
        double first_step_min, first_step_max;
    };
    const Case cases[] = {
        // Quick is at 1.5 pixels a frame or more from the very first frame.
        {"quick", EASE_QUICK, 0.0, 1.5, 2.0},
        // The others begin as if they had followed the motion all along.
        {"gentle", EASE_GENTLE, -5.0, 2.0, 2.0},
        {"softest", EASE_SOFTEST, -7.0, 2.0, 2.0},
    };
    for (const Case& c : cases) {
        CameraEase f{};
        camera_ease_step(&f, false, 2.0, c.level);
        EXPECT_TRUE(f.started) << c.name;
        EXPECT_DOUBLE_EQ(f.game, 2.0) << c.name;
        EXPECT_DOUBLE_EQ(f.eased, c.first_eased) << c.name;
        EXPECT_GE(f.step, c.first_step_min) << c.name;
        EXPECT_LE(f.step, c.first_step_max) << c.name;
        // Steady motion, a stop, then a jump far beyond the 8-pixel lag limit.
        std::vector<double> steps(11, 2.0);
        steps.insert(steps.end(), 40, 0.0);
        const size_t stop_end = steps.size();
        steps.insert(steps.end(), {30.0, 0.0, 0.0, -20.0});
        for (size_t i = 0; i < steps.size(); ++i) {
            camera_ease_step(&f, false, steps[i], c.level);
            expect_sound(f, c.name, static_cast<int>(i) + 1);
            if (i + 1 == stop_end) {
                EXPECT_LT(std::fabs(f.game - f.eased), 0.01) << c.name << ": at rest";
            }
        }
        // A reset starts it afresh.
        camera_ease_step(&f, true, 5.0, c.level);
        EXPECT_TRUE(f.started) << c.name;
        EXPECT_EQ(f.game, 0.0) << c.name;
        EXPECT_EQ(f.eased, 0.0) << c.name;
        EXPECT_EQ(f.step, 0.0) << c.name;
    }
}

TEST_F(FrameAnalysis, LinesContinue) {
    struct Case {
        int above_x, above_y;
        int x, y;
        u8 mask;  // of the lower line
        bool expect;
    };
    const Case cases[] = {
        {16, 100, 16, 101, fk::kMaskAll, true},  {16, 100, 17, 101, fk::kMaskAll, false},  // another scroll X
        {16, 100, 16, 102, fk::kMaskAll, false},                                           // a line skipped
        {16, 100, 16, 100, fk::kMaskAll, false},                                           // the same line again
        {16, 100, 16, 101, 0x10, false},                                                   // no background below
        {16, 239, 16, 0, fk::kMaskAll, true},    // the wrap inside the first nametable
        {16, 479, 16, 240, fk::kMaskAll, true},  // ... and inside the second
        {16, 239, 16, 240, fk::kMaskAll, true},  // on into the next one
        {16, 479, 16, 0, fk::kMaskAll, true},    // 480 lines wrap to 0
        {16, 200, 16, 0, fk::kMaskAll, false},
    };
    for (const Case& c : cases) {
        fk::set_line(99, c.above_x, c.above_y);
        fk::set_line(100, c.x, c.y, 0, c.mask);
        EXPECT_EQ(band_lines_continue(100), c.expect) << c.above_x << "," << c.above_y << " -> " << c.x << "," << c.y;
    }
    EXPECT_FALSE(band_lines_continue(0)) << "line 0 has no line above";
}

TEST_F(FrameAnalysis, StatusBarOverAScrollingPlayfield) {
    fk::set_lines(0, 27, 0, 0);
    fk::set_lines(28, 239, 40, 28);
    for (int f = 0; f < 4; ++f) {
        fk::end_frame();
        fk::scroll_by(28, 239, 2);
    }
    ASSERT_EQ(a().band_count, 2);
    EXPECT_EQ(a().bands[0].first, 0);
    EXPECT_EQ(a().bands[1].first, 28);
    EXPECT_EQ(a().main_band, 1) << "the playfield has the most lines";
    EXPECT_EQ(a().band_step_x[0], 0);
    EXPECT_EQ(a().band_step_x[1], 2);
    EXPECT_EQ(a().camera_x, 2);
    EXPECT_EQ(a().camera_y, 0);
    EXPECT_EQ(a().line_band[27], 0);
    EXPECT_EQ(a().line_band[28], 1);
    EXPECT_EQ(a().line_band[239], 1);
}

TEST_F(FrameAnalysis, NineBandsGiveNone) {
    for (int groups : {8, 9}) {
        fk::install();
        const int lines = 240 / groups;
        for (int g = 0; g < groups; ++g)
            fk::set_lines(g * lines, g == groups - 1 ? 239 : g * lines + lines - 1, g * 8, g * lines);
        fk::end_frame();
        EXPECT_EQ(a().start_count, groups);
        EXPECT_EQ(a().band_count, groups == 9 ? 0 : 8);
        EXPECT_EQ(a().main_band, groups == 9 ? -1 : 0) << groups;
        EXPECT_EQ(a().line_band[100], groups == 9 ? ANALYSIS_NO_BAND : 100 / lines) << groups;
    }
}

TEST_F(FrameAnalysis, AVanishedSeamHoldsThirtyFrames) {
    fk::set_lines(0, 99, 0, 0);
    fk::set_lines(100, 239, 8, 100);
    fk::end_frame();
    ASSERT_EQ(a().band_count, 2);
    fk::set_lines(0, 239, 0, 0);
    for (int f = 1; f <= 30; ++f) {
        fk::end_frame();
        ASSERT_EQ(a().band_count, 2) << "frame " << f << " after the seam went";
        EXPECT_EQ(a().bands[1].first, 100);
    }
    fk::end_frame();
    EXPECT_EQ(a().band_count, 1);
}

TEST_F(FrameAnalysis, Line56StaysASeam) {
    fk::set_lines(0, 55, 0, 0);
    fk::set_lines(56, 239, 24, 56);
    fk::end_frame();
    fk::set_lines(0, 239, 0, 0);
    for (int f = 0; f < 45; ++f) fk::end_frame();
    ASSERT_EQ(a().band_count, 2);
    EXPECT_EQ(a().bands[1].first, 56);
    // A state load does not forget it either.
    game_analysis_reset();
    fk::end_frame();
    EXPECT_EQ(a().band_count, 2);
    // A seam elsewhere is forgotten after its 30 frames.
    fk::set_lines(0, 119, 0, 0);
    fk::set_lines(120, 239, 24, 120);
    fk::end_frame();
    fk::set_lines(0, 239, 0, 0);
    for (int f = 0; f < 31; ++f) fk::end_frame();
    EXPECT_EQ(a().band_count, 2);
}

TEST_F(FrameAnalysis, FourPixelAlternationIsAShakeUntilItRests) {
    const LineShake& s = a().shake[120];
    for (int f = 0; f < 20; ++f) {
        fk::set_lines(0, 239, f % 2 ? 104 : 100, 0);
        fk::end_frame();
        if (f >= 2) {
            EXPECT_TRUE(s.shaking) << "frame " << f;
            EXPECT_EQ(s.held_x, 100) << "frame " << f;
            EXPECT_EQ(a().camera_x, 0) << "the held scroll does not move, frame " << f;
            EXPECT_EQ(band_shake_offset(a().bands[0]), f % 2 ? 4 : 0) << "frame " << f;
        }
    }
    // The game stays on the held value: 60 frames still shake, the 61st ends it.
    fk::set_lines(0, 239, 100, 0);
    for (int f = 1; f <= 61; ++f) {
        fk::end_frame();
        ASSERT_EQ(s.shaking != 0, f <= 60) << f << " frames on the held value";
    }
}

// A scroll that swings to and fro around the camera, standing or running,
// without any step undoing the one before: no shake, the scenery is shown as
// the game scrolls it.
TEST_F(FrameAnalysis, SwingWithoutAnUndoneStepIsNoShake) {
    const int offsets[8] = {0, 3, -2, 4, -3, 1, -4, 2};
    for (int speed : {0, 2}) {
        fk::install();
        const LineShake& s = a().shake[120];
        for (int f = 0; f < 40; ++f) {
            const int x = 100 + speed * f + offsets[f % 8];
            fk::set_lines(0, 239, x, 0);
            fk::end_frame();
            ASSERT_FALSE(s.shaking) << "speed " << speed << " frame " << f;
            EXPECT_EQ(s.held_x, x) << "speed " << speed << " frame " << f;
            EXPECT_EQ(band_shake_offset(a().bands[0]), 0) << "speed " << speed << " frame " << f;
        }
    }
}

TEST_F(FrameAnalysis, OnePixelBackAndForthIsNeverAShake) {
    for (int f = 0; f < 100; ++f) {
        fk::set_lines(0, 239, 100 + f % 2, 0);
        fk::end_frame();
        ASSERT_FALSE(a().shake[120].shaking) << "frame " << f;
    }
}

TEST_F(FrameAnalysis, MatchingWindowIsTenPixels) {
    struct Case {
        int dx, dy;
        bool matched;
    };
    const Case cases[] = {{10, 0, true}, {11, 0, false}, {-10, 10, true}, {0, -11, false}, {3, -4, true}};
    for (const Case& c : cases) {
        fk::install();
        fk::dot_tile(0x10, 1);
        fk::set_sprite(5, 100, 1, 0, 120);
        fk::end_frame();
        fk::move_sprite(5, c.dx, c.dy);
        fk::end_frame();
        const SpriteGlide& g = a().sprites[5];
        EXPECT_EQ(g.matched != 0, c.matched) << c.dx << "," << c.dy;
        if (c.matched) {
            EXPECT_EQ(g.dx, c.dx);
            EXPECT_EQ(g.dy, c.dy);
            EXPECT_TRUE(g.tracked);
        }
    }
}

TEST_F(FrameAnalysis, FourSpriteCharacterMovesAsOne) {
    fk::solid_tile(0x20, 1);  // tile 2: every pixel opaque, a big sprite
    fk::solid_tile(0x30, 2);  // tile 3, another frame of its animation
    const int xs[4] = {100, 108, 100, 108}, ys[4] = {90, 90, 98, 98};
    for (int i = 0; i < 4; ++i) fk::set_sprite(i, ys[i], 2, 1, xs[i]);
    fk::end_frame();
    for (int i = 0; i < 4; ++i) fk::move_sprite(i, 2, 0);
    fk::end_frame();
    // One quarter changes its tile: the other three still carry it along.
    for (int i = 0; i < 4; ++i) fk::move_sprite(i, 2, 0);
    fk::set_sprite(3, ys[3], 3, 1, xs[3] + 4);
    fk::end_frame();
    EXPECT_FALSE(a().sprites[3].matched);
    for (int i = 0; i < 4; ++i) {
        const SpriteGlide& g = a().sprites[i];
        EXPECT_TRUE(g.big) << i;
        EXPECT_TRUE(g.tracked) << i;
        EXPECT_EQ(g.glide_x, 2.0) << i;
        EXPECT_EQ(g.glide_y, 0.0) << i;
        EXPECT_EQ(g.fx.game, a().sprites[0].fx.game) << i;
        EXPECT_EQ(g.fx.eased, a().sprites[0].fx.eased) << i;
    }
    EXPECT_EQ(a().gliding, 4);
}

TEST_F(FrameAnalysis, SpriteRidingTheSceneryWinsItsAnchorVote) {
    // Tile 1 is placed with the previous frame's camera, as games place what
    // stands on the scenery; tile 2 is fixed to the screen.
    fk::dot_tile(0x10, 1);
    fk::dot_tile(0x20, 1);
    fk::set_sprite(0, 100, 1, 0, 200);
    fk::set_sprite(1, 140, 2, 0, 60);
    fk::end_frame();
    fk::end_frame();
    int previous = 0;
    for (int f = 0; f < 16; ++f) {
        const int step = f % 2 ? 2 : 1;
        fk::scroll_by(0, 239, step);
        fk::move_sprite(0, -previous, 0);
        previous = step;
        fk::end_frame();
        ASSERT_EQ(a().camera_x, step) << f;
        ASSERT_TRUE(a().sprites[0].matched) << f;
        ASSERT_TRUE(a().sprites[1].matched) << f;
    }
    EXPECT_GT(a().votes[1][0], 2);
    EXPECT_TRUE(a().sprites[0].with_scenery);
    EXPECT_LT(a().votes[2][0], 3);
    EXPECT_FALSE(a().sprites[1].with_scenery);
}

TEST_F(FrameAnalysis, BlinkingShotMissingOneFrameIsSteady) {
    fk::dot_tile(0x40, 3);
    fk::set_sprite(9, 80, 4, 2, 100);
    fk::end_frame();
    fk::blink(9, false);
    fk::end_frame();
    EXPECT_EQ(a().shot_count, 0) << "not known as blinking yet";
    fk::blink(9, true);
    fk::move_sprite(9, 6, 0);
    fk::end_frame();
    ASSERT_TRUE(a().sprites[9].tracked);
    EXPECT_EQ(a().sprites[9].dx, 3) << "one frame's motion of the two it was gone";
    fk::blink(9, false);
    fk::end_frame();
    ASSERT_EQ(a().shot_count, 1);
    const SteadyShot& shot = a().shots[0];
    EXPECT_EQ(shot.x, 109) << "where its motion has it now";
    EXPECT_EQ(shot.y, 80);
    EXPECT_EQ(shot.tile, 4);
    EXPECT_EQ(shot.attr, 2);
    // Gone a second frame: no longer drawn.
    fk::end_frame();
    EXPECT_EQ(a().shot_count, 0);
}

TEST_F(FrameAnalysis, ResetForgetsMotionButNotLine56) {
    fk::dot_tile(0x10, 1);
    fk::set_sprite(0, 100, 1, 0, 50);
    fk::end_frame();
    fk::move_sprite(0, 2, 0);
    fk::end_frame();
    ASSERT_GT(a().track_count, 0);
    game_analysis_reset();
    EXPECT_EQ(a().track_count, 0);
    EXPECT_EQ(a().band_count, 0);
    EXPECT_EQ(a().main_band, -1);
    EXPECT_EQ(a().shot_count, 0);
    EXPECT_FALSE(a().sprites[0].tracked);
    fk::move_sprite(0, 2, 0);
    fk::end_frame();
    EXPECT_FALSE(a().sprites[0].matched) << "no track survives a reset";
    EXPECT_TRUE(a().band_fx[0].started);
    EXPECT_EQ(a().band_fx[0].step, 0.0) << "band filters start with a step of 0";
}

}  // namespace
