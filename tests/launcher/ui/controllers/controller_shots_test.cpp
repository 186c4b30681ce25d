// The controller screen in the game itself, launcher first, on a fresh
// config.ini: captures started by the debug script, keys typed into them, the
// screen's pictures while a cell listens, and what config.ini holds after.
#ifdef KESTROVA_GAME_EXE
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "launcher/core/launcher_theme.h"
#include "tests/launcher/support/png_probe.h"
#include "tests/launcher/support/runner.h"
#include "tests/launcher/support/scratch.h"

namespace {

const std::vector<std::pair<std::string, const char*>> kEnv = {{"TARVIK_NO_LAUNCHER", nullptr}};

// The value of `key` in config.ini's [section], "" when absent.
std::string ini_value(const std::string& ini, const std::string& section, const std::string& key) {
    size_t at = ini.find("[" + section + "]\n");
    if (at == std::string::npos) return "";
    size_t end = ini.find("\n[", at + 1);
    std::string body = ini.substr(at, end == std::string::npos ? std::string::npos : end - at);
    size_t line = body.find("\n" + key + " = ");
    if (line == std::string::npos) return "";
    size_t from = line + key.size() + 4;
    return body.substr(from, body.find('\n', from) - from);
}

lt::Rgb rgb(const LauncherColour& c) { return lt::png_colour_of(c.r, c.g, c.b); }

// The game writes its bindings to config.ini only: no keybinds file appears in
// the config folder or beside the program.
void expect_no_keybinds(const lt::ScriptRun& run, bool beside_before) {
    EXPECT_FALSE(lt::file_exists(run.dir().file("keybinds.ini")));
    std::string exe = KESTROVA_GAME_EXE;
    std::string beside = exe.substr(0, exe.rfind('/') + 1) + "keybinds.ini";
    EXPECT_EQ(lt::file_exists(beside), beside_before);
}

bool keybinds_beside_exe() {
    std::string exe = KESTROVA_GAME_EXE;
    return lt::file_exists(exe.substr(0, exe.rfind('/') + 1) + "keybinds.ini");
}

// During the capture of A its cell is on the accent and the warning-coloured
// "Listening..." line shows; after the key the cell is back to the control
// colour. (Rows under the scanlines are darker, hence the shares.)
TEST(ControllerShots, ListeningCellAndLine) {
    bool beside = keybinds_beside_exe();
    lt::ScriptRun run;
    std::string during = run.dir().file("during.png"), after = run.dir().file("after.png");
    lt::RunOutput r = run.run(
        KESTROVA_GAME_EXE,
        "view:controller;wait:2;capbtn:4;wait:2;shot:" + during + ";key:k;wait:2;shot:" + after + ";quit", {}, kEnv);
    EXPECT_EQ(r.code, 0) << r.err;
    lt::PngPicture a = lt::png_load(during), b = lt::png_load(after);
    ASSERT_TRUE(a.ok() && b.ok()) << r.out << r.err;
    LauncherTheme t = launcher_theme_for("nes");
    // The A cell: second row of the bindings, first column.
    EXPECT_GT(lt::png_region_share(a, 128, 398, 140, 20, rgb(t.accent), 16), 0.5);
    EXPECT_GT(lt::png_region_share(a, 48, 486, 290, 18, rgb(t.warn), 40), 0.05) << "the Listening... line";
    EXPECT_LT(lt::png_region_share(b, 128, 398, 140, 20, rgb(t.accent), 16), 0.05);
    EXPECT_GT(lt::png_region_share(b, 128, 398, 40, 20, rgb(t.control), 16), 0.5);
    EXPECT_LT(lt::png_region_share(b, 48, 486, 290, 18, rgb(t.warn), 40), 0.01);
    EXPECT_EQ(ini_value(lt::read_file(run.config()), "Keyboard.Player1", "a"), "K");
    expect_no_keybinds(run, beside);
}

// A key captured for a button or a shortcut lands in config.ini.
TEST(ControllerRoundTrip, CapturedKeysReachConfigIni) {
    bool beside = keybinds_beside_exe();
    lt::ScriptRun run;
    lt::RunOutput r = run.run(KESTROVA_GAME_EXE, "view:controller;wait:2;capbtn:4;key:x;wait:2;quit", {}, kEnv);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ini_value(lt::read_file(run.config()), "Keyboard.Player1", "a"), "X");

    r = run.run(KESTROVA_GAME_EXE, "view:controller;wait:2;capassist:1,0;key:f5;wait:2;quit", {}, kEnv);
    ASSERT_EQ(r.code, 0) << r.err;
    std::string ini = lt::read_file(run.config());
    EXPECT_EQ(ini_value(ini, "Keyboard.Shortcuts", "fast_forward"), "F5") << ini;
    EXPECT_EQ(ini_value(ini, "Keyboard.Player1", "a"), "X") << "the earlier run's key stays";
    expect_no_keybinds(run, beside);
}

// Backspace during a capture unbinds; the next run reads it unbound and keeps it so.
TEST(ControllerRoundTrip, BackspaceUnbindsAcrossRuns) {
    lt::ScriptRun run;
    lt::RunOutput r = run.run(KESTROVA_GAME_EXE, "view:controller;wait:2;capbtn:4;key:backspace;wait:2;quit", {}, kEnv);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ini_value(lt::read_file(run.config()), "Keyboard.Player1", "a"), "None");
    r = run.run(KESTROVA_GAME_EXE, "view:controller;wait:3;quit", {}, kEnv);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ini_value(lt::read_file(run.config()), "Keyboard.Player1", "a"), "None");
}

// "Auto Map All" takes eight keys in the screen's order (Up, Down, Left,
// Right, A, B, Start, Select).
TEST(ControllerRoundTrip, AutoMapAllOverEightKeys) {
    bool beside = keybinds_beside_exe();
    lt::ScriptRun run;
    lt::RunOutput r = run.run(KESTROVA_GAME_EXE,
                              "view:controller;wait:2;click:115,461;wait:2;key:q;wait:1;key:w;wait:1;key:e;wait:1;"
                              "key:r;wait:1;key:t;wait:1;key:y;wait:1;key:u;wait:1;key:i;wait:2;quit",
                              {}, kEnv);
    ASSERT_EQ(r.code, 0) << r.err;
    std::string ini = lt::read_file(run.config());
    const char* keys[][2] = {{"up", "Q"}, {"down", "W"}, {"left", "E"},  {"right", "R"},
                             {"a", "T"},  {"b", "Y"},    {"start", "U"}, {"select", "I"}};
    for (const auto& k : keys) EXPECT_EQ(ini_value(ini, "Keyboard.Player1", k[0]), k[1]) << k[0] << "\n" << ini;
    expect_no_keybinds(run, beside);
}

}  // namespace
#endif
