// The frame blender and the flash reducer: first frames pass untouched, the
// byte average, size changes starting over, a black/white flicker limited to 11
// with one flash event, sampling of a 1-pixel-wide frame, thresholds and refusals.
#include <gtest/gtest.h>

#include <vector>

#include "menu/frame_filters.h"

namespace {

std::vector<u32> solid(int width, int height, u32 value) {
    return std::vector<u32>(static_cast<size_t>(width) * height, value);
}

TEST(FrameFilter, BlendAveragesBytesAndStartsOverOnResize) {
    FrameBlend* b = frame_blend_create();
    ASSERT_NE(b, nullptr);
    std::vector<u32> black = solid(4, 2, 0x00000000), white = solid(4, 2, 0xFFFFFFFF);

    std::vector<u32> f = black;
    EXPECT_FALSE(frame_blend_apply(b, f.data(), 4, 2, 16));  // nothing stored yet
    EXPECT_FALSE(frame_blend_push(b, f.data(), 4, 2, 16));   // first frame: kept, not changed
    EXPECT_EQ(f, black);
    f = white;
    EXPECT_TRUE(frame_blend_push(b, f.data(), 4, 2, 16));
    EXPECT_EQ(f, solid(4, 2, 0x7F7F7F7F));
    // The store now holds the white frame as it came in, not the blended one.
    f = solid(4, 2, 0x01030507);
    EXPECT_TRUE(frame_blend_apply(b, f.data(), 4, 2, 16));
    EXPECT_EQ(f, solid(4, 2, 0x80818283));
    f = black;
    EXPECT_TRUE(frame_blend_apply(b, f.data(), 4, 2, 16));  // apply leaves the store alone
    EXPECT_EQ(f, solid(4, 2, 0x7F7F7F7F));

    // A frame inside longer rows: the bytes beyond the width are left alone.
    std::vector<u32> padded(6 * 2, 0xFFFFFFFF);
    padded[4] = padded[5] = padded[10] = padded[11] = 0x12345678;
    EXPECT_TRUE(frame_blend_apply(b, padded.data(), 4, 2, 24));
    EXPECT_EQ(padded[0], 0xFFFFFFFFu);
    EXPECT_EQ(padded[5], 0x12345678u);

    f = solid(3, 2, 0);  // a new size starts over
    EXPECT_FALSE(frame_blend_apply(b, f.data(), 3, 2, 12));
    EXPECT_FALSE(frame_blend_push(b, f.data(), 3, 2, 12));
    EXPECT_EQ(f, solid(3, 2, 0));
    frame_blend_reset(b);
    EXPECT_FALSE(frame_blend_apply(b, f.data(), 3, 2, 12));
    frame_blend_destroy(b);
    frame_blend_destroy(nullptr);
}

TEST(FrameFilter, RefusesBadFrames) {
    FrameBlend* b = frame_blend_create();
    FlashReducer* r = flash_reducer_create();
    std::vector<u32> f = solid(4, 4, 0x00FFFFFF);
    const std::vector<u32> before = f;
    struct Case {
        u32* pixels;
        int width, height, pitch;
    } cases[] = {{nullptr, 4, 4, 16},
                 {f.data(), 0, 4, 16},
                 {f.data(), 4, -1, 16},
                 {f.data(), 4, 4, 15},
                 // 4 x width wraps to 4 in 32 bits: refused rather than taken as a short frame
                 {f.data(), 0x40000001, 1, 4}};
    for (const Case& c : cases) {
        frame_blend_push(b, f.data(), 4, 4, 16);
        EXPECT_FALSE(frame_blend_push(b, c.pixels, c.width, c.height, c.pitch));
        EXPECT_FALSE(frame_blend_apply(b, c.pixels, c.width, c.height, c.pitch));
        EXPECT_FALSE(flash_reducer_apply(r, c.pixels, c.width, c.height, c.pitch));
    }
    EXPECT_EQ(f, before);
    EXPECT_EQ(b->width, 4);  // the record kept its size
    EXPECT_FALSE(frame_blend_push(nullptr, f.data(), 4, 4, 16));
    EXPECT_FALSE(flash_reducer_apply(nullptr, f.data(), 4, 4, 16));
    FlashReducerStats stats{};
    flash_reducer_stats(r, &stats);
    EXPECT_EQ(stats.frames, 0u);
    flash_reducer_destroy(r);
    frame_blend_destroy(b);
}

TEST(FrameFilter, FlickerIsLimitedAndCountedOnce) {
    FlashReducer* r = flash_reducer_create();
    ASSERT_EQ(flash_reducer_threshold(r), 12);
    const int W = 16, H = 8, PITCH = W * 4;
    // Frames alternate black and white (alpha 0x80 kept from each input).
    std::vector<bool> limited;
    std::vector<u32> outputs;
    for (int i = 0; i < 8; ++i) {
        std::vector<u32> f = solid(W, H, i % 2 ? 0x80FFFFFF : 0x80000000);
        limited.push_back(flash_reducer_apply(r, f.data(), W, H, PITCH));
        outputs.push_back(f[W * H - 1]);
        for (u32 p : f) ASSERT_EQ(p, f[0]);
    }
    EXPECT_EQ(limited, (std::vector<bool>{false, true, false, true, false, true, false, true}));
    EXPECT_EQ(outputs[0], 0x80000000u);
    for (int i = 1; i < 8; i += 2) EXPECT_EQ(outputs[i], 0x800B0B0Bu) << i;
    for (int i = 2; i < 8; i += 2) EXPECT_EQ(outputs[i], 0x80000000u) << i;

    FlashReducerStats s{};
    flash_reducer_stats(r, &s);
    EXPECT_EQ(s.frames, 8u);
    EXPECT_EQ(s.limited_frames, 4u);
    EXPECT_EQ(s.flash_events, 1u);  // later reversals renew the cooldown without counting
    EXPECT_EQ(s.peak_change, 255);
    EXPECT_EQ(s.cooldown_active, 1);
    EXPECT_EQ(r->cooldown, 44);

    // A reset starts over with the next frame but keeps the counters.
    flash_reducer_reset(r);
    std::vector<u32> f = solid(W, H, 0xFFFFFFFF);
    EXPECT_FALSE(flash_reducer_apply(r, f.data(), W, H, PITCH));
    EXPECT_EQ(f[0], 0xFFFFFFFFu);
    flash_reducer_stats(r, &s);
    EXPECT_EQ(s.flash_events, 1u);
    EXPECT_EQ(s.cooldown_active, 0);

    // A size change starts over too: the new frame passes whole.
    f = solid(W, H + 2, 0x00000000);
    EXPECT_FALSE(flash_reducer_apply(r, f.data(), W, H + 2, PITCH));
    EXPECT_EQ(f[0], 0u);
    flash_reducer_destroy(r);

    flash_reducer_stats(nullptr, &s);
    EXPECT_EQ(s.frames, 0u);
    EXPECT_EQ(s.peak_change, 0);
}

// Outside a cooldown (one direction only) at most two frames in a row are limited.
TEST(FrameFilter, SteadyRiseLimitsTwoFramesInARow) {
    FlashReducer* r = flash_reducer_create();
    std::vector<bool> limited;
    for (u32 level : {0u, 200u, 200u, 200u, 200u}) {
        std::vector<u32> f = solid(8, 2, level * 0x010101u);
        limited.push_back(flash_reducer_apply(r, f.data(), 8, 2, 32));
    }
    EXPECT_EQ(limited, (std::vector<bool>{false, true, true, false, false}));
    flash_reducer_destroy(r);
}

// A 1-pixel-wide frame is sampled once per second row: rows 1 and 3 are never read.
TEST(FrameFilter, NarrowFrameSamplesEverySecondRow) {
    FlashReducer* r = flash_reducer_create();
    std::vector<u32> f = {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};
    EXPECT_FALSE(flash_reducer_apply(r, f.data(), 1, 4, 4));
    std::vector<u32> black = {0, 0, 0, 0};
    EXPECT_FALSE(flash_reducer_apply(r, black.data(), 1, 4, 4));
    FlashReducerStats s{};
    flash_reducer_stats(r, &s);
    EXPECT_EQ(s.peak_change, 0);
    std::vector<u32> odd_white = {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};
    EXPECT_FALSE(flash_reducer_apply(r, odd_white.data(), 1, 4, 4));
    EXPECT_EQ(odd_white[1], 0xFFFFFFu);
    flash_reducer_destroy(r);
}

TEST(FrameFilter, Thresholds) {
    struct Case {
        int set, stored;
    } cases[] = {{0, 0}, {-1, 0}, {300, 255}, {12, 12}, {255, 255}};
    FlashReducer* r = flash_reducer_create();
    for (const Case& c : cases) {
        flash_reducer_set_threshold(r, c.set);
        EXPECT_EQ(flash_reducer_threshold(r), c.stored) << c.set;
    }
    EXPECT_EQ(flash_reducer_threshold(nullptr), 0);

    // Threshold 0: off, touching neither the frame nor the counters.
    flash_reducer_set_threshold(r, 0);
    for (u32 v : {0x000000u, 0xFFFFFFu}) {
        std::vector<u32> f = solid(4, 4, v);
        EXPECT_FALSE(flash_reducer_apply(r, f.data(), 4, 4, 16));
        EXPECT_EQ(f[0], v);
    }
    FlashReducerStats s{};
    flash_reducer_stats(r, &s);
    EXPECT_EQ(s.frames, 0u);
    flash_reducer_destroy(r);
}

}  // namespace
