// The window's live sound: the demo's music reaches SDL's disk driver, Volume
// scales it toward zero, and with sound off nothing but silence is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/window/game_window_rig.h"
#include "window/window.h"

using namespace window_rig;

TEST(WindowSound, VolumeScalesTowardZero) {
    struct Case {
        int volume;
        i16 in, out;
    };
    const Case cases[] = {{100, -3, -3},        {100, 32767, 32767}, {50, -3, -1},   {50, 3, 1},
                          {50, -32768, -16384}, {50, 32767, 16383},  {0, -32768, 0}, {1, 150, 1}};
    for (const Case& c : cases) {
        i16 sample = c.in;
        window_sound_scale(&sample, 1, c.volume);
        EXPECT_EQ(sample, c.out) << c.volume << " " << c.in;
    }
}

TEST(WindowSound, DiskDriverHoldsTheMusic) {
    Scratch s;
    struct Case {
        const char* name;
        const char* audio;  // the [Audio] lines
        int peak;           // filled in
        size_t nonzero;
    };
    Case cases[] = {{"full", "", 0, 0}, {"half", "Volume = 50\n", 0, 0}, {"off", "Enabled = 0\n", 0, 0}};
    std::vector<std::unique_ptr<Game>> runs;
    for (Case& c : cases) {
        const std::string config = s.file(std::string(c.name) + ".ini");
        write_text(config, std::string("[Display]\nWindowScale = 1\n[Audio]\n") + c.audio);
        std::vector<std::string> args = {"--hidden", "--config", config, "--no-save", "--exit-after", "150"};
        runs.push_back(std::make_unique<Game>(
            s, c.name, args,
            Env{{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", s.file(std::string(c.name) + ".raw")}}));
        runs.back()->start();
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        GameRun r = runs[i]->finish();
        ASSERT_EQ(r.code, 0) << cases[i].name << r.err;
        const std::string raw = read_text(s.file(std::string(cases[i].name) + ".raw"));
        ASSERT_GT(raw.size(), 48000u) << cases[i].name;  // half a second of mono 16-bit sound at least
        for (size_t k = 0; k + 1 < raw.size(); k += 2) {
            const i16 v = static_cast<i16>(static_cast<u8>(raw[k]) | static_cast<u8>(raw[k + 1]) << 8);
            cases[i].peak = std::max(cases[i].peak, std::abs(static_cast<int>(v)));
            if (v) ++cases[i].nonzero;
        }
    }
    EXPECT_GT(cases[0].peak, 1000);
    // Music, not a click: over half a second of it (the driver writes silence
    // whenever the queue runs dry, so a loaded machine writes more of that).
    EXPECT_GT(cases[0].nonzero, 24000u);
    EXPECT_NEAR(cases[1].peak, cases[0].peak / 2, 1);
    EXPECT_EQ(cases[2].peak, 0);
}
