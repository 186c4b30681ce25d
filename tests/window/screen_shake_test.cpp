// Screen shake Off with the demo's own earthquake (Select on the title): the
// presented scenery holds still, so from one frame to the next only the
// characters change; with shake On the whole playfield moves. Held still, the
// picture keeps the status bar and the left edge the game shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/window/game_window_rig.h"

using namespace window_rig;

namespace {

// Pixels of the playfield (below the status rows) that differ between the
// presented pictures of each frame and the next, frames 60..71.
std::vector<long> changes_per_frame(const Scratch& s, const std::string& stem) {
    std::vector<long> changes;
    for (int f = 60; f < 72; ++f) {
        char a[64], b[64];
        std::snprintf(a, sizeof a, "%s_%05d.png", stem.c_str(), f);
        std::snprintf(b, sizeof b, "%s_%05d.png", stem.c_str(), f + 1);
        const Picture p = read_png(s.file(a)), q = read_png(s.file(b));
        if (!p.ok() || !q.ok() || p.width != q.width || p.height != q.height) return {};
        long n = 0;
        for (int y = p.height / 4; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (p.pixels[static_cast<size_t>(y) * p.width + x] != q.pixels[static_cast<size_t>(y) * q.width + x])
                    ++n;
        changes.push_back(n);
    }
    return changes;
}

TEST(ScreenShake, OffHoldsTheSceneryStillInTheEarthquake) {
    Scratch s;
    write_text(s.file("quake.txt"), "30 SELECT\n34 -\n");
    // clang-format off
    for (const char* shake : {"0", "1"}) {
        GameRun r = run_game(s, {"--frames", "80", "--input", s.file("quake.txt"), "--present-out",
                                 s.file(std::string("shake") + shake + ".png"), "--present-every", "1",
                                 "--screen-shake", shake});
        ASSERT_EQ(r.code, 0) << shake << r.err;
    }
    // clang-format on
    const std::vector<long> off = changes_per_frame(s, "shake0"), on = changes_per_frame(s, "shake1");
    ASSERT_EQ(off.size(), 12u);
    ASSERT_EQ(on.size(), 12u);
    for (size_t i = 0; i < off.size(); ++i) {
        // The earthquake moves tens of thousands of enlarged pixels a frame;
        // with the scenery held, the birds and Kes account for a few thousand.
        EXPECT_GT(on[i], 20000) << "frame " << 60 + i << ": no earthquake to hold";
        EXPECT_LT(off[i] * 4, on[i]) << "frame " << 60 + i << ": the scenery still shakes";
    }
}

// The colour most of a picture row shows.
u32 commonest(const Picture& p, int y) {
    std::map<u32, int> n;
    for (int x = 0; x < p.width; ++x) ++n[p.pixels[static_cast<size_t>(y) * p.width + x]];
    u32 best = 0;
    int most = 0;
    for (const auto& [colour, count] : n)
        if (count > most) best = colour, most = count;
    return best;
}

// Game over keeps the game shaking (the last hit's shake never runs out), the
// earthquake shakes on the title: with shake Off the status bar stays as the
// game draws it and no column at the left edge turns to sky where the game
// shows ground.
TEST(ScreenShake, OffLeavesNoTornEdgeOrStaleStrip) {
    struct Case {
        const char* name;
        const char* input;
        int first, last;  // presented frames compared
    };
    const Case cases[] = {
        {"game over", "40 START\n44 RIGHT\n", 580, 599},
        {"earthquake", "30 SELECT\n34 -\n", 60, 79},
    };
    constexpr int k = 2, crop = 8, bar_lines = 32;
    for (const Case& c : cases) {
        Scratch s;
        write_text(s.file("input.txt"), c.input);
        for (const char* shake : {"0", "1"}) {
            GameRun r = run_game(s, {"--frames", std::to_string(c.last + 1), "--input", s.file("input.txt"),
                                     "--present-out", s.file(std::string("shake") + shake + ".png"), "--present-every",
                                     "1", "--present-scale", std::to_string(k), "--screen-shake", shake});
            ASSERT_EQ(r.code, 0) << c.name << " " << shake << r.err;
        }
        int shaken = 0;
        for (int f = c.first; f <= c.last; ++f) {
            char a[64], b[64];
            std::snprintf(a, sizeof a, "shake0_%05d.png", f);
            std::snprintf(b, sizeof b, "shake1_%05d.png", f);
            const Picture off = read_png(s.file(a)), on = read_png(s.file(b));
            ASSERT_TRUE(off.ok() && on.ok() && off.width == on.width && off.height == on.height) << c.name << f;
            const int w = on.width;
            const int bar_rows = (bar_lines - crop) * k;
            for (int y = 0; y < bar_rows; ++y)
                for (int x = 0; x < w; ++x) {
                    const size_t i = static_cast<size_t>(y) * w + x;
                    ASSERT_EQ(off.pixels[i], on.pixels[i])
                        << c.name << " frame " << f << ": status bar at " << x << "," << y;
                }
            const u32 sky = commonest(on, bar_rows);
            int playfield_moved = 0;
            for (int y = bar_rows; y < on.height; ++y) {
                const u32* shown = on.pixels.data() + static_cast<size_t>(y) * w;
                const u32* held = off.pixels.data() + static_cast<size_t>(y) * w;
                bool sky_in_game = false;
                for (int x = 0; x < 16 * k; ++x) sky_in_game |= shown[x] == sky;
                for (int x = 0; x < 8 * k && !sky_in_game; ++x)
                    ASSERT_NE(held[x], sky)
                        << c.name << " frame " << f << ": sky at the left edge of the ground, " << x << "," << y;
                for (int x = 0; x < w; ++x) playfield_moved += shown[x] != held[x];
            }
            if (playfield_moved > 0) ++shaken;
        }
        // The game shook in the frames compared, so the correction was at work.
        EXPECT_GT(shaken, (c.last - c.first) / 2) << c.name;
    }
}

}  // namespace
