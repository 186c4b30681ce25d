// The game's own launcher on its settings screen: screenshots of the two- and
// one-column layouts and of the rewind rows greying, and scripted clicks whose
// values reach config.ini when the launcher closes. Click points were read
// once from a reviewed screenshot of the default 1100 x 880 window.
#ifdef KESTROVA_GAME_EXE
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "launcher/core/launcher_theme.h"
#include "tests/launcher/support/png_probe.h"
#include "tests/launcher/support/runner.h"
#include "tests/launcher/support/scratch.h"

namespace {

const std::vector<std::pair<std::string, const char*>> kEnv = {{"TARVIK_NO_LAUNCHER", nullptr},
                                                               {"TVQ_FORCE_USABLE_BOUNDS", "1920x1080"}};

// Rows of the default window (logical 1100 x 880, scale 1).
constexpr const char* kIntScale = "click:500,237";
constexpr const char* kFullscreenCombo = "click:443,279";
constexpr const char* kBorderless = "click:420,355";
constexpr const char* kLinearFilter = "click:500,321";
constexpr const char* kVsyncCombo = "click:443,363";
constexpr const char* kVsyncOff = "click:420,413";
constexpr const char* kVsyncAdaptive = "click:420,465";
constexpr const char* kRewind = "click:500,405";
constexpr const char* kRewindBuffer = "click:442,447";
constexpr const char* kVolumeMinus = "click:918,195";
constexpr const char* kVolumePlus = "click:1039,195";

std::string steps(const std::vector<const char*>& clicks) {
    std::string s = "wait:2;view:settings;wait:3";
    for (const char* c : clicks) s += std::string(";") + c + ";wait:3";
    return s + ";quit";
}

// The value of "key = value" in a section of an INI text ("" when absent).
std::string ini_value(const std::string& ini, const std::string& section, const std::string& key) {
    bool in = false;
    size_t pos = 0;
    while (pos < ini.size()) {
        size_t end = ini.find('\n', pos);
        std::string line = ini.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? ini.size() : end + 1;
        if (!line.empty() && line[0] == '[') {
            in = line == "[" + section + "]";
            continue;
        }
        if (in && line.rfind(key + " = ", 0) == 0) return line.substr(key.size() + 3);
    }
    return "";
}

struct Trip {
    const char* name;
    std::string config;
    std::vector<const char*> clicks;
    std::vector<std::vector<std::string>> want;  // section, key, value
};

TEST(SettingsRoundTrip, ScriptedClicksReachConfigIni) {
    const std::string base =
        "[Display]\nWindowScale = 3\nFullscreen = 0\nIntegerScale = 1\nLinearFilter = 0\n"
        "VSync = 0\n[Rewind]\nEnabled = 0\nDepth = 100\nInterval = 4\n";
    const Trip trips[] = {
        {"display rows and volume at 100",
         base + "[Audio]\nVolume = 100\n",
         {kIntScale, kFullscreenCombo, kBorderless, kLinearFilter, kVsyncCombo, kVsyncAdaptive, kVolumePlus, kRewind,
          kRewindBuffer},
         {{"Display", "IntegerScale", "0"},
          {"Display", "Fullscreen", "1"},
          {"Display", "LinearFilter", "1"},
          {"Display", "VSync", "1"},
          {"Display", "WindowScale", "3"},
          {"Audio", "Volume", "100"},
          {"Rewind", "Enabled", "1"},
          {"Rewind", "Depth", "150"}}},
        {"VSync off and volume at 0",
         "[Display]\nVSync = 1\n[Audio]\nVolume = 0\n",
         {kVsyncCombo, kVsyncOff, kVolumeMinus},
         {{"Display", "VSync", "0"}, {"Audio", "Volume", "0"}}},
        {"volume steps from the limits", "[Audio]\nVolume = 0\n", {kVolumePlus}, {{"Audio", "Volume", "5"}}},
        {"volume down from 100", "[Audio]\nVolume = 100\n", {kVolumeMinus}, {{"Audio", "Volume", "95"}}},
        // The game takes scales up to 8, the launcher's row 1x to 6x: a scale of
        // 8 shown on the settings screen comes back as 6.
        {"scale above the launcher's", "[Display]\nWindowScale = 8\n", {}, {{"Display", "WindowScale", "6"}}},
        // The launcher offers its own rewind depths; anything else comes back as 50.
        {"rewind depth outside the launcher's set",
         "[Rewind]\nEnabled = 1\nDepth = 120\n",
         {},
         {{"Rewind", "Depth", "50"}}},
    };
    for (const Trip& t : trips) {
        lt::ScriptRun run;
        lt::write_file(run.config(), t.config);
        lt::RunOutput r = run.run(KESTROVA_GAME_EXE, steps(t.clicks), {}, kEnv);
        EXPECT_EQ(r.code, 0) << t.name << "\n" << r.err;
        std::string ini = lt::read_file(run.config());
        for (const auto& w : t.want)
            EXPECT_EQ(ini_value(ini, w[0], w[1]), w[2]) << t.name << ": " << w[1] << "\n" << ini;
    }
}

int luma(const lt::Rgb& c) { return (c.r * 3 + c.g * 6 + c.b) / 10; }

// Whether column x holds a vertical border over the rows y0..y1: a line
// lighter than the columns three pixels either side.
bool border_at(const lt::PngPicture& pic, int x, int y0, int y1) {
    int hits = 0;
    for (int y = y0; y < y1; ++y) {
        int c = luma(pic.at(x, y));
        if (c > luma(pic.at(x - 3, y)) + 6 && c > luma(pic.at(x + 3, y)) + 6) ++hits;
    }
    return hits * 10 >= (y1 - y0) * 8;
}

bool border_near(const lt::PngPicture& pic, int x, int y0, int y1) {
    for (int d = -2; d <= 2; ++d)
        if (border_at(pic, x + d, y0, y1)) return true;
    return false;
}

lt::PngPicture settings_shot(int width, int height, const std::string& config = "") {
    lt::ScriptRun run;
    if (!config.empty()) lt::write_file(run.config(), config);
    lt::write_file(run.dir().file("launcher-window.ini"),
                   "logical_width=" + std::to_string(width) + "\nlogical_height=" + std::to_string(height) + "\n");
    std::string shot = run.dir().file("s.png");
    lt::RunOutput r = run.run(KESTROVA_GAME_EXE, "wait:2;view:settings;wait:4;shot:" + shot + ";quit", {}, kEnv);
    EXPECT_EQ(r.code, 0) << r.err;
    return lt::png_load(shot);
}

TEST(SettingsShots, TwoColumnsAt1280AndOneAt700) {
    // 1280: content 24..1256, half (1232 - 16) / 2 = 608: display 24..632,
    // audio 648..1256, both from the panel top down.
    lt::PngPicture wide = settings_shot(1280, 800);
    ASSERT_TRUE(wide.ok());
    ASSERT_EQ(wide.width, 1280);
    for (int x : {24, 631, 648, 1255}) EXPECT_TRUE(border_near(wide, x, 160, 330)) << "border at " << x;
    EXPECT_FALSE(border_near(wide, 640, 160, 330)) << "no border in the gap";
    EXPECT_FALSE(border_near(wide, 330, 160, 330)) << "no border inside the display panel";

    // 700: one column, the audio panel under the display panel at the same
    // edges (the page scrolls, so its scroll bar takes the right margin).
    lt::PngPicture narrow = settings_shot(700, 800);
    ASSERT_TRUE(narrow.ok());
    ASSERT_EQ(narrow.width, 700);
    int right = 0;
    for (int x = 676; x > 600 && !right; --x)
        if (border_at(narrow, x, 160, 330)) right = x;
    EXPECT_GT(right, 640) << "display panel's right border";
    EXPECT_TRUE(border_near(narrow, 24, 160, 330));
    EXPECT_TRUE(border_near(narrow, 24, 580, 660)) << "audio panel at the left edge";
    EXPECT_TRUE(border_near(narrow, right, 580, 660)) << "audio panel as wide as display";
    EXPECT_FALSE(border_near(narrow, 350, 160, 330));
}

TEST(SettingsShots, UntickingRewindDimsTheTwoRowsBelow) {
    lt::ScriptRun run;
    lt::write_file(run.config(), "[Rewind]\nEnabled = 1\nDepth = 100\nInterval = 4\n");
    std::string on = run.dir().file("on.png"), off = run.dir().file("off.png");
    lt::RunOutput r =
        run.run(KESTROVA_GAME_EXE,
                "wait:2;view:settings;wait:4;shot:" + on + ";" + kRewind + ";wait:4;shot:" + off + ";quit", {}, kEnv);
    ASSERT_EQ(r.code, 0) << r.err;
    lt::PngPicture a = lt::png_load(on), b = lt::png_load(off);
    ASSERT_TRUE(a.ok() && b.ok());
    auto mean = [](const lt::PngPicture& p, int y0, int y1) {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 40; x < 530; ++x) sum += luma(p.at(x, y));
        return sum / double((y1 - y0) * 490);
    };
    // The two rows below Rewind (430..506) lose brightness; the rows above keep it.
    EXPECT_LT(mean(b, 430, 506), mean(a, 430, 506) - 1.0);
    EXPECT_NEAR(mean(b, 180, 380), mean(a, 180, 380), 0.05);
    std::string ini = lt::read_file(run.config());
    EXPECT_EQ(ini_value(ini, "Rewind", "Enabled"), "0") << ini;
}

}  // namespace
#endif
