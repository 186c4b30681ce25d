// The frame loop of the game build itself, driven over its control port while
// the demo runs under SDL's dummy drivers: Escape as the menu key only toggles
// the menu, input held across the menu's close never reaches the game, and the
// light gun's crosshair is drawn at its aim and hidden while the menu is open,
// and VSync switched from the menu.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/window/game_window_rig.h"
#include "tests/window/port_e2e.h"

using namespace port_e2e;
using window_rig::Scratch;

namespace {

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

bool menu_open(const json& j) { return j["menu_open"] == true; }
bool menu_closed(const json& j) { return j["menu_open"] == false; }

}  // namespace

// Escape is the menu key by default: pressed while the menu is open it closes
// the menu as the menu key ("menu closed"), never as "back" first. Bound to
// another key, the menu key leaves Escape to mean "back", which closes the
// top level of the menu by itself.
TEST(FrameLoop, EscapeAsTheMenuKeyIsNeverBack) {
    struct Case {
        const char* config;
        const char* opener;
        size_t closed_lines;
    };
    const Case cases[] = {
        {"", "Escape", 1},
        {"[Keyboard.Shortcuts]\nmenu = F1\n", "F1", 0},
    };
    for (const Case& c : cases) {
        Scratch s;
        window_rig::write_text(s.file("config.ini"), c.config);
        kt::ControlClient game(KESTROVA_GAME_EXE, s.path());
        ASSERT_TRUE(game.start()) << game.why();
        const std::string open = std::string(R"({"cmd":"key","frames":2,"name":")") + c.opener + "\"}";
        EXPECT_EQ(ask(game, open)["ok"], true);
        ask_until(game, R"({"cmd":"state"})", menu_open);
        // A held key is let go two passes after the command, and a new press needs it up.
        port_e2e::let_passes_go(game);
        EXPECT_EQ(ask(game, R"({"cmd":"key","frames":2,"name":"Escape"})")["ok"], true);
        ask_until(game, R"({"cmd":"state"})", menu_closed);
        EXPECT_EQ(game.quit(), 0) << game.err();
        EXPECT_EQ(count_of(game.out(), " menu open\n"), 1u) << c.opener << "\n" << game.out();
        EXPECT_EQ(count_of(game.out(), " menu closed\n"), c.closed_lines) << c.opener << "\n" << game.out();
    }
}

// Start held when the menu closes is withheld from the game until it is let
// go: the demo stays on its title. A later press starts it.
TEST(FrameLoop, InputHeldAcrossTheMenuCloseIsWithheld) {
    const int state_var = demo_symbol("state");
    ASSERT_GE(state_var, 0);
    Scratch s;
    kt::ControlClient game(KESTROVA_GAME_EXE, s.path());
    ASSERT_TRUE(game.start()) << game.why();
    ask_until(game, read_byte(state_var), [](const json& j) { return j["hex"] == "00"; });
    settle(game);
    EXPECT_EQ(ask(game, R"({"cmd":"menu","open":true})")["open"], true);
    EXPECT_EQ(ask(game, R"({"cmd":"action","name":"start","frames":40})")["ok"], true);
    port_e2e::let_passes_go(game);  // passes with the menu open and Start held
    EXPECT_EQ(ask(game, R"({"cmd":"menu","open":false})")["open"], false);
    settle(game, 60);
    EXPECT_EQ(ask(game, read_byte(state_var))["hex"], "00") << "Start held across the close reached the game";
    json r;
    for (int press = 0; press < 8 && r["hex"] != "01"; ++press) {
        EXPECT_EQ(ask(game, R"({"cmd":"action","name":"start"})")["ok"], true);
        settle(game, 20);
        r = ask(game, read_byte(state_var));
    }
    EXPECT_EQ(r["hex"], "01") << "a press after the release starts the game";
    EXPECT_EQ(game.quit(), 0) << game.err();
}

// The crosshair follows the light gun's aim in what the window presents, and
// nothing of it is drawn while the menu is open: moving the aim then changes
// no pixel of the paused picture.
TEST(FrameLoop, CrosshairDrawnAndHiddenWhileTheMenuIsOpen) {
    Scratch s;
    window_rig::write_text(s.file("config.ini"), "[Display]\nWindowScale = 1\n[Zapper]\nCrosshair = 1\n");
    kt::ControlClient game(KESTROVA_GAME_EXE, s.path());
    game.add_args({"--zapper-port", "2", "--plain", "1"});
    ASSERT_TRUE(game.start()) << game.why();
    auto shot = [&](const std::string& name) {
        const json r = ask(game, R"({"cmd":"screenshot","layer":"ui","path":")" + s.file(name) + "\"}");
        EXPECT_EQ(r["ok"], true) << r.dump();
        return window_rig::read_png(s.file(name));
    };
    struct Aim {
        int x, y;
    };
    for (const Aim a : {Aim{60, 70}, Aim{180, 150}}) {
        const json r =
            ask(game, R"({"cmd":"zapper","x":)" + std::to_string(a.x) + ",\"y\":" + std::to_string(a.y) + "}");
        ASSERT_EQ(r["aim"], json::array({a.x, a.y})) << r.dump();
        const window_rig::Picture p = shot("aim.png");
        ASSERT_EQ(p.width, 256);
        auto at = [&](int x, int y) { return p.pixels[static_cast<size_t>(y) * p.width + x]; };
        // A white cross on a black outline, centred on the aim.
        EXPECT_EQ(at(a.x, a.y), 0xFFFFFFFFu) << a.x;
        EXPECT_EQ(at(a.x + 4, a.y), 0xFFFFFFFFu) << a.x;
        EXPECT_EQ(at(a.x, a.y - 4), 0xFFFFFFFFu) << a.x;
        EXPECT_EQ(at(a.x - 5, a.y), 0xFF000000u) << a.x;
        EXPECT_EQ(at(a.x + 1, a.y + 1), 0xFF000000u) << a.x;
    }
    EXPECT_EQ(ask(game, R"({"cmd":"menu","open":true})")["open"], true);
    // The menu drawn a few passes, as it stands open (requests sent back to
    // back may all be run in the pass that opened it).
    port_e2e::let_passes_go(game);
    ask(game, R"({"cmd":"zapper","x":60,"y":70})");
    const window_rig::Picture first = shot("menu_a.png");
    ask(game, R"({"cmd":"zapper","x":180,"y":150})");
    const window_rig::Picture second = shot("menu_b.png");
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_TRUE(first.pixels == second.pixels) << "the crosshair moved with the menu open";
    EXPECT_EQ(game.quit(), 0) << game.err();
}

// With VSync on at start the menu switches it off and on again, and the
// renderer follows; with VSync off at start no probe ran, so turning it on from
// the menu is taken as the setting but the renderer stays without it.
TEST(FrameLoop, VSyncSwitchedFromTheMenu) {
    const std::vector<std::string> path = menu_path_to_vsync_row();
    ASSERT_FALSE(path.empty()) << "no VSync row on the menu's Graphics page";
    struct Case {
        int at_start;
        bool active_at_start;
    };
    for (const Case& c : {Case{1, true}, Case{0, false}}) {
        Scratch s;
        window_rig::write_text(s.file("config.ini"), "[Display]\nVSync = " + std::to_string(c.at_start) + "\n");
        kt::ControlClient game(KESTROVA_GAME_EXE, s.path());
        ASSERT_TRUE(game.start()) << game.why();
        json r = ask(game, R"({"cmd":"state"})");
        EXPECT_EQ(r["vsync_requested"], c.at_start == 1);
        ASSERT_EQ(r["vsync_active"], c.active_at_start) << r.dump();
        EXPECT_EQ(ask(game, R"({"cmd":"menu","open":true})")["open"], true);
        for (const std::string& nav : path)
            EXPECT_EQ(ask(game, R"({"cmd":"menu","nav":")" + nav + "\"}")["ok"], true) << nav;
        for (int toggle = 1; toggle <= 2; ++toggle) {
            EXPECT_EQ(ask(game, R"({"cmd":"menu","nav":"accept"})")["open"], true);
            const bool requested = (c.at_start + toggle) % 2 == 1;
            const bool active = c.at_start == 1 && requested;
            r = ask_until(game, R"({"cmd":"state"})", [&](const json& j) {
                return j["vsync_requested"] == requested && j["vsync_active"] == active;
            });
            EXPECT_EQ(r["vsync_requested"], requested) << c.at_start << " toggle " << toggle;
            EXPECT_EQ(r["vsync_active"], active) << c.at_start << " toggle " << toggle;
        }
        EXPECT_EQ(game.quit(), 0) << game.err();
    }
}
