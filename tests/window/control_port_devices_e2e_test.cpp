// The control port of the game build itself on what the plain run lacks: a
// light gun attached to port 2 aimed by the zapper command, and the state
// browser's members of the state reply with rewind on and off and the panels
// opened by their shortcuts.
#include <gtest/gtest.h>

#include <string>

#include "tests/window/game_window_rig.h"
#include "tests/window/port_e2e.h"

using namespace port_e2e;
using window_rig::Scratch;

TEST(ControlPortEndToEnd, ZapperWithALightGunAttached) {
    Scratch s;
    window_rig::write_text(s.file("config.ini"), "[Display]\nWindowScale = 1\n[Zapper]\nMouse = 1\nCrosshair = 0\n");
    kt::ControlClient game(KESTROVA_GAME_EXE, s.path());
    game.add_args({"--zapper-port", "2", "--plain", "1"});
    ASSERT_TRUE(game.start()) << game.why();

    // The hidden window has no mouse focus: the mouse aims nowhere.
    json r = ask(game, R"({"cmd":"zapper"})");
    EXPECT_EQ(r["port"], 2) << r.dump();
    EXPECT_EQ(r["aim"], json::array({-1, -1}));
    EXPECT_EQ(r["trigger"], false);
    EXPECT_EQ(r["mouse"], true);
    EXPECT_EQ(r["mouse_enabled"], true);
    EXPECT_EQ(r["crosshair"], false);
    EXPECT_EQ(r["picture_width"], 256);
    EXPECT_EQ(r["native_origin"], 0);
    EXPECT_TRUE(r["light"].is_boolean());

    struct Step {
        const char* line;
        int x, y;
        bool trigger, mouse;
    };
    // Each step starts from the gun's state the one before left.
    const Step steps[] = {
        {R"({"cmd":"zapper","x":10,"y":20})", 10, 20, false, false},
        {R"({"cmd":"zapper","trigger":true})", 10, 20, true, false},
        {R"({"cmd":"zapper","y":239})", 10, 239, true, false},
        {R"({"cmd":"zapper","x":256})", -1, -1, true, false},
        {R"({"cmd":"zapper","window_x":100,"window_y":50,"trigger":false})", 100, 50, false, false},
        {R"({"cmd":"zapper","window_x":100})", 100, 50, false, false},
    };
    for (const Step& k : steps) {
        r = ask(game, k.line);
        EXPECT_EQ(r["aim"], json::array({k.x, k.y})) << k.line << " " << r.dump();
        EXPECT_EQ(r["trigger"], k.trigger) << k.line;
        EXPECT_EQ(r["mouse"], k.mouse) << k.line;
    }
    // The scripted aim holds while frames pass; mouse true gives it back.
    settle(game);
    EXPECT_EQ(ask(game, R"({"cmd":"zapper"})")["aim"], json::array({100, 50}));
    EXPECT_EQ(ask(game, R"({"cmd":"zapper","mouse":true})")["mouse"], true);
    ask_until(game, R"({"cmd":"zapper"})", [](const json& j) { return j["aim"] == json::array({-1, -1}); });
    EXPECT_EQ(ask(game, R"({"cmd":"zapper","x":"ten"})")["err"],
              "zapper: x, y, window_x, window_y (integers), trigger, mouse (true|false)");
    EXPECT_EQ(game.quit(), 0) << game.err();
}

TEST(ControlPortEndToEnd, StateCarriesTheStateBrowser) {
    for (const bool rewind : {false, true}) {
        Scratch s;
        window_rig::write_text(s.file("config.ini"), rewind ? "[Rewind]\nEnabled = 1\nInterval = 1\n" : "");
        kt::ControlClient game(KESTROVA_GAME_EXE, s.path());
        ASSERT_TRUE(game.start()) << game.why();
        json r = ask(game, R"({"cmd":"state"})");
        EXPECT_EQ(r["rewind_enabled"], rewind) << r.dump();
        EXPECT_EQ(r["state_panel"], "closed");
        EXPECT_EQ(r["state_slot"], 1);
        EXPECT_EQ(r["rewind_frame"], -1);
        if (rewind) {
            ask_until(game, R"({"cmd":"state"})", [](const json& j) { return j["rewind_count"].get<int>() >= 3; });
        } else {
            settle(game);
            EXPECT_EQ(ask(game, R"({"cmd":"state"})")["rewind_count"], 0);
        }

        EXPECT_EQ(ask(game, R"({"cmd":"action","name":"state_menu"})")["ok"], true);
        r = ask_until(game, R"({"cmd":"state"})", [](const json& j) { return j["state_panel"] != "closed"; });
        EXPECT_EQ(r["state_panel"], "states");
        EXPECT_EQ(r["menu_open"], true) << "an open panel holds the input";
        EXPECT_EQ(r["rewind_frame"], -1);
        EXPECT_EQ(ask(game, R"({"cmd":"menu","open":false})")["open"], false);  // closes the panel
        ask_until(game, R"({"cmd":"state"})", [](const json& j) { return j["state_panel"] == "closed"; });

        EXPECT_EQ(ask(game, R"({"cmd":"action","name":"rewind"})")["ok"], true);
        r = ask_until(game, R"({"cmd":"state"})", [](const json& j) { return j["state_panel"] != "closed"; });
        EXPECT_EQ(r["state_panel"], "rewind");
        if (rewind) {
            EXPECT_GE(r["rewind_frame"].get<long>(), 0) << r.dump();
        } else {
            EXPECT_EQ(r["rewind_frame"], -1) << r.dump();
        }
        EXPECT_EQ(game.quit(), 0) << game.err();
    }
}
