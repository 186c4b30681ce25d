// The in-game menu left still in the shown game window under an X server of
// the test's own: a paused window draws nothing while nothing changes, and a
// message the menu shows after four still seconds is still drawn. The first
// press of System > Quit changes the picture (its "Press again to quit" is
// drawn), and a second press within the game's window ends the game.
//
// That window, and the time the message stays up, are the game's clock, which
// a loaded machine may outrun between two steps of the test. The counted
// build says when each press was taken and whether the message is still up:
// a second press taken too late arms Quit again, and the test presses once
// more; one taken in time that arms it again is the fault. A shot taken once
// the message is gone is taken again after a new first press.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/control_client.h"
#include "tests/window/game_window_rig.h"
#include "tests/window/port_e2e.h"
#include "window/overlay/cyc_ui.h"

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
    // few passes more, its message is on the picture. The message is up for
    // three seconds of drawn frames: where the machine took longer to the
    // shot, the picture is judged only while the game says it still shows
    // it, and otherwise the press is made again once the game's Quit window
    // has passed, so that it is a first press again.
    constexpr int kFirstPressesAtMost = 10;
    json first;
    std::ostringstream expired;
    for (int press = 1;; ++press) {
        ASSERT_EQ(run_tool({"xdotool", "key", "Return"}, x.display()), 0);
        const unsigned long long earlier = first.is_null() ? 0 : first["quit_armed"].get<unsigned long long>();
        first = port_e2e::ask_until(g, counts, [&](const json& c) {
            return c["presents"] != after["presents"] && c["quit_armed"].get<unsigned long long>() != earlier;
        });
        ASSERT_NE(first["quit_armed"], earlier) << "first press " << press << " of Quit was not taken";
        port_e2e::let_passes_go(g, 6);
        const Picture pressed = shot("pressed.png");
        ASSERT_TRUE(pressed.ok());
        ASSERT_EQ(pressed.width, before.width);
        if (pressed.pixels != before.pixels) break;
        const json shown = ask(g, counts);
        ASSERT_EQ(shown["toast_frames"], 0) << "the first press of Quit drew no message, and its message is up";
        expired << " " << shown["ticks"].get<unsigned long long>() - first["quit_armed"].get<unsigned long long>();
        ASSERT_LT(press, kFirstPressesAtMost)
            << "the message was gone by every shot, ms after the press:" << expired.str();
        port_e2e::ask_until(g, counts, [&](const json& c) {
            return c["ticks"].get<unsigned long long>() - first["quit_armed"].get<unsigned long long>() >
                   CYC_UI_QUIT_WINDOW_MS;
        });
    }
    if (!expired.str().empty()) RecordProperty("message_gone_by_the_shot_ms", expired.str());

    // The second press ends the game when the game takes it within its
    // window of the first; one it takes later arms Quit anew, and the press
    // after it is the second. However many the machine makes late, each ends
    // with the game gone or with a stamp of its own, counted in passes.
    constexpr int kPressesAtMost = 30;
    constexpr long kPassesToTakeIt = 300;
    unsigned long long armed = first["quit_armed"].get<unsigned long long>();
    std::ostringstream late;
    for (int press = 2;; ++press) {
        ASSERT_EQ(run_tool({"xdotool", "key", "Return"}, x.display()), 0) << "press " << press;
        // Counts until the press shows: a new stamp, or the port closed by a
        // game that is ending.
        long typed = -1;
        json taken;
        bool ended = false;
        for (;;) {
            const std::string reply = g.request(counts);
            ended = reply.empty();
            if (ended) break;
            taken = json::parse(reply, nullptr, false);
            ASSERT_TRUE(taken.is_object()) << reply;
            if (taken["quit_armed"].get<unsigned long long>() != armed) break;
            if (typed < 0) typed = taken["passes"].get<long>();
            ASSERT_LT(taken["passes"].get<long>(), typed + kPassesToTakeIt)
                << "press " << press << " of Quit was neither taken nor ended the game in " << kPassesToTakeIt
                << " passes";
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        if (ended) {
            RecordProperty("presses_taken_late_ms", late.str());
            EXPECT_EQ(g.wait_exit(), 0) << "no count after press " << press
                                        << " (the game ended, or went quiet): " << g.why() << "\n"
                                        << g.err();
            return;
        }
        const unsigned long long again = taken["quit_armed"].get<unsigned long long>();
        ASSERT_NE(again, 0u) << "press " << press << " closed the menu";
        ASSERT_GT(again - armed, CYC_UI_QUIT_WINDOW_MS)
            << "press " << press << ", taken " << again - armed << " ms after the one before, armed Quit again";
        late << " " << again - armed;
        ASSERT_LT(press, kPressesAtMost) << "the machine took every press too late to quit, ms apart:" << late.str();
        armed = again;
    }
}
