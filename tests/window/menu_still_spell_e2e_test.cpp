// The in-game menu left still in the shown game window under an X server of
// the test's own: a paused window draws nothing while nothing changes, and a
// message the menu shows after four still seconds is still drawn. The first
// press of System > Quit changes the picture (its "Press again to quit" is
// drawn), and a second press half a second later ends the game.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/control_client.h"
#include "tests/window/game_window_rig.h"
#include "tests/window/port_e2e.h"

using namespace window_rig;
using port_e2e::ask;
using port_e2e::json;

TEST(MenuStillSpellWindow, QuitAfterFourStillSecondsUnderAnXServer) {
    const std::vector<std::string> path = port_e2e::menu_path_to_row("System", "cyc.quit");
    ASSERT_FALSE(path.empty()) << "no Quit row on the System page";
    Xvfb x(1920, 1080);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    Scratch run;
    write_text(run.file("config.ini"), "[Display]\nWindowScale = 3\n");
    kt::ControlClient g(KESTROVA_COUNTED_EXE, run.path());
    port_e2e::on_display(g, x.display());
    ASSERT_TRUE(g.start()) << g.why();
    // Focused first: a change of focus later would be an event of its own,
    // and a drawn frame, between the still spell and the press.
    ASSERT_EQ(run_tool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "Kestrova", "windowfocus", "--sync"},
                       x.display()),
              0);
    EXPECT_EQ(ask(g, R"({"cmd":"menu","open":true})")["open"], true);
    for (const std::string& nav : path) EXPECT_EQ(ask(g, R"({"cmd":"menu","nav":")" + nav + "\"}")["ok"], true) << nav;
    port_e2e::let_passes_go(g, 10);
    auto shot = [&](const std::string& name) {
        const json r = ask(g, R"({"cmd":"screenshot","layer":"ui","path":")" + run.file(name) + "\"}");
        EXPECT_EQ(r["ok"], true) << r.dump();
        return read_png(run.file(name));
    };
    const Picture before = shot("before.png");
    ASSERT_TRUE(before.ok());
    port_e2e::let_passes_go(g, 6);

    // The still spell: passes go by and none draws.
    const std::string counts = R"({"cmd":"counts"})";
    const json still = ask(g, counts);
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const json after = ask(g, counts);
    ASSERT_EQ(after["presents"], still["presents"]) << "the window drew while the menu sat still";
    ASSERT_GT(after["passes"].get<long>(), still["passes"].get<long>());

    // The first press: once the window has drawn the pass that took it, and a
    // few passes more, its message is on the picture.
    ASSERT_EQ(run_tool({"xdotool", "key", "Return"}, x.display()), 0);
    port_e2e::ask_until(g, counts, [&](const json& c) { return c["presents"] != after["presents"]; });
    port_e2e::let_passes_go(g, 6);
    const Picture pressed = shot("pressed.png");
    ASSERT_TRUE(pressed.ok());
    ASSERT_EQ(pressed.width, before.width);
    EXPECT_NE(pressed.pixels, before.pixels) << "the first press of Quit drew no message";

    // The second press half a second later ends the game.
    ASSERT_EQ(run_tool({"xdotool", "sleep", "0.5", "key", "Return"}, x.display()), 0);
    EXPECT_EQ(g.wait_exit(), 0) << g.err();
}
