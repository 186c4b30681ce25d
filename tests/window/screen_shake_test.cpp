// Screen shake Off with the demo's own earthquake (Select on the title): the
// presented scenery holds still, so from one frame to the next only the
// characters change; with shake On the whole playfield moves. Held still, the
// picture keeps the status bar and the left edge the game shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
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

// The screen positions the sprites of each frame may cover (8 columns, 16
// lines), from the OAM log: one line per frame, its number and 64 entries.
std::map<int, std::vector<bool>> sprite_boxes(const std::string& log) {
    std::map<int, std::vector<bool>> boxes;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        int frame = -1;
        words >> frame;
        std::vector<bool>& covered = boxes[frame];
        covered.assign(256 * 240, false);
        for (std::string e; words >> e;) {
            const unsigned v = static_cast<unsigned>(std::stoul(e, nullptr, 16));
            const int y = static_cast<int>(v >> 24), x = static_cast<int>(v & 0xFF);
            if (y > 238) continue;
            for (int row = y + 1; row <= y + 16 && row < 240; ++row)
                for (int col = x; col < x + 8 && col < 256; ++col) covered[static_cast<size_t>(row) * 256 + col] = true;
        }
    }
    return boxes;
}

// The earthquake on the title, then Kes walks right under it (the meadow
// scrolls only once he passes the middle): with shake held still, from one
// picture to the next only the characters change, and the picture held is the
// game's own whole picture, its left edge included.
TEST(ScreenShake, HeldEarthquakeMovesOnlyTheCharacters) {
    Scratch s;
    write_text(s.file("quake.txt"), "30 SELECT\n34 -\n40 START\n44 -\n50 RIGHT\n");
    constexpr int first = 60, last = 100, crop = 8;
    // clang-format off
    GameRun r = run_game(s, {"--frames", std::to_string(last + 1), "--input", s.file("quake.txt"),
                             "--present-out", s.file("shown.png"), "--present-every", "1", "--present-scale", "1",
                             "--screen-shake", "0", "--screenshot", s.file("game.png"), "--shot-every", "1",
                             "--oam-log", s.file("oam.txt")});
    // clang-format on
    ASSERT_EQ(r.code, 0) << r.err;
    const std::map<int, std::vector<bool>> boxes = sprite_boxes(read_text(s.file("oam.txt")));
    auto picture = [&s](const char* stem, int f) {
        char name[64];
        std::snprintf(name, sizeof name, "%s_%05d.png", stem, f);
        return read_png(s.file(name));
    };
    auto sprite_at = [&boxes](int f, int x, int y) {
        const auto it = boxes.find(f);
        return it == boxes.end() || it->second[static_cast<size_t>(y) * 256 + x];
    };
    Picture shown = picture("shown", first), game = picture("game", first);
    ASSERT_TRUE(shown.ok() && game.ok());
    ASSERT_EQ(shown.width, 256 - 2 * crop);
    // The game's own picture of the first frame or the next, whichever it drew
    // at the held scroll, with the characters left out.
    int held_differs[2] = {0, 0};
    for (int g = 0; g < 2; ++g) {
        const Picture other = g ? picture("game", first + 1) : game;
        ASSERT_TRUE(other.ok());
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x) {
                const int gx = x + crop, gy = y + crop;
                if (sprite_at(first, gx, gy) || sprite_at(first + g, gx, gy)) continue;
                held_differs[g] += shown.pixels[static_cast<size_t>(y) * shown.width + x] !=
                                   other.pixels[static_cast<size_t>(gy) * other.width + gx];
            }
    }
    EXPECT_TRUE(held_differs[0] == 0 || held_differs[1] == 0)
        << "the held picture is not the game's: " << held_differs[0] << " and " << held_differs[1]
        << " pixels of scenery differ";
    int characters_moved = 0;
    for (int f = first + 1; f <= last; ++f) {
        const Picture next = picture("shown", f), game_next = picture("game", f);
        ASSERT_TRUE(next.ok() && game_next.ok()) << f;
        int scenery_moved = 0, game_shook = 0;
        for (int y = 0; y < next.height; ++y)
            for (int x = 0; x < next.width; ++x) {
                const int gx = x + crop, gy = y + crop;
                const size_t i = static_cast<size_t>(y) * next.width + x;
                const size_t gi = static_cast<size_t>(gy) * game.width + gx;
                const bool sprite = sprite_at(f - 1, gx, gy) || sprite_at(f, gx, gy);
                if (!sprite) {
                    scenery_moved += next.pixels[i] != shown.pixels[i];
                    game_shook += game_next.pixels[gi] != game.pixels[gi];
                } else {
                    characters_moved += next.pixels[i] != shown.pixels[i];
                }
            }
        EXPECT_EQ(scenery_moved, 0) << "frame " << f << ": scenery moved";
        EXPECT_GT(game_shook, 1000) << "frame " << f << ": the game did not shake";
        shown = next;
        game = game_next;
    }
    EXPECT_GT(characters_moved, 0) << "Kes walks and the birds fly";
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
// game draws it, and at the left edge of the ground sky shows only where the
// held line, moved right, brings in the columns the game hides (they hold the
// backdrop): one run from the row's first pixel, at most those 8 columns wide.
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
    // The playfield's scroll is set on line 28, so the status bar's border
    // row moves with the playfield from line 29 on; the sky begins on line 32.
    constexpr int k = 2, crop = 8, bar_lines = 29, sky_line = 32;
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
            const u32 sky = commonest(on, (sky_line - crop) * k);
            int playfield_moved = 0;
            for (int y = bar_rows; y < on.height; ++y) {
                const u32* shown = on.pixels.data() + static_cast<size_t>(y) * w;
                const u32* held = off.pixels.data() + static_cast<size_t>(y) * w;
                bool sky_in_game = false;
                for (int x = 0; x < 16 * k; ++x) sky_in_game |= shown[x] == sky;
                int hidden = 0;
                while (hidden < 16 * k && held[hidden] == sky) ++hidden;
                for (int x = hidden; x < 16 * k && !sky_in_game; ++x)
                    ASSERT_NE(held[x], sky)
                        << c.name << " frame " << f << ": sky within the ground at its left edge, " << x << "," << y;
                if (!sky_in_game) {
                    ASSERT_LE(hidden, 8 * k) << c.name << " frame " << f
                                             << ": sky wider than the hidden columns at the left edge, row " << y;
                }
                for (int x = 0; x < w; ++x) playfield_moved += shown[x] != held[x];
            }
            if (playfield_moved > 0) ++shaken;
        }
        // The game shook in the frames compared, so the correction was at work.
        EXPECT_GT(shaken, (c.last - c.first) / 2) << c.name;
    }
}

}  // namespace
