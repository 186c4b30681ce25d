// Screen shake Off with the demo's own earthquake (Select on the title): the
// presented scenery holds still, so from one frame to the next only the
// characters change; with shake On the whole playfield moves.
#include <gtest/gtest.h>

#include <cstdio>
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
                if (p.pixels[static_cast<size_t>(y) * p.width + x] != q.pixels[static_cast<size_t>(y) * q.width + x]) ++n;
        changes.push_back(n);
    }
    return changes;
}

TEST(ScreenShake, OffHoldsTheSceneryStillInTheEarthquake) {
    Scratch s;
    write_text(s.file("quake.txt"), "30 SELECT\n34 -\n");
    for (const char* shake : {"0", "1"}) {
        GameRun r = run_game(s, {"--frames", "80", "--input", s.file("quake.txt"), "--present-out",
                                 s.file(std::string("shake") + shake + ".png"), "--present-every", "1",
                                 "--screen-shake", shake});
        ASSERT_EQ(r.code, 0) << shake << r.err;
    }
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

}  // namespace
