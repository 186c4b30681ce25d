// This console's keybinds.ini: the template of a first run, camera keys an older
// file gains, the Zapper flags the game window shares, exact section names, and
// single-key writes that keep the user's lines.
#include <gtest/gtest.h>

#include <string>

#include "launcher/input/files/nes_keybinds.h"
#include "tests/launcher/input/bindfile_rig.h"

namespace {

using namespace bindfile;

class BindFileNesKeybinds : public ::testing::Test {
protected:
    void SetUp() override { reset_all_modules(); }
    void TearDown() override { reset_all_modules(); }
    ScratchDir dir;
    std::string path = dir.file("keybinds.ini");
};

// Reviewed once: header, [player1] and [player2] in the order a b select start
// up down left right (select of player 1 and start of player 2 on the single
// backslash key), [zapper] true/true, twelve keypad camera keys, both gamepads.
TEST_F(BindFileNesKeybinds, FirstRunWritesTemplate) {
    nes_keybinds_load(path.c_str());
    EXPECT_EQ(read_all(path), fixture("nes_keybinds.ini"));
    EXPECT_EQ(nes_keybinds_get_key(path.c_str(), 0, 7), 49);
    EXPECT_EQ(nes_keybinds_get_key(path.c_str(), 1, 6), 49);
    EXPECT_EQ(nes_keybinds_get_key(path.c_str(), 2, 0), 0);
}

// clang-format off
TEST_F(BindFileNesKeybinds, OldFileGainsCameraKeys) {
    const std::string old = "; mine\n[player1]\na = Q\n";
    write_all(path, old);
    nes_keybinds_load(path.c_str());
    EXPECT_EQ(nes_keybinds_get_key(path.c_str(), 0, 4), 20);
    std::string want = old + "\n[camera]\n";
    const char* names[] = {"look_up = Keypad 8", "look_down = Keypad 2", "look_left = Keypad 4",
                           "look_right = Keypad 6", "roll_left = Keypad 7", "roll_right = Keypad 9",
                           "zoom_in = Keypad +", "zoom_out = Keypad -", "sprite_smaller = Keypad 1",
                           "sprite_larger = Keypad 3", "reset = Keypad 5", "toggle = Keypad 0"};
    for (const char* n : names) want += std::string(n) + "\n";
    EXPECT_EQ(read_all(path), want);
    // Now present: a second load writes nothing.
    nes_keybinds_reset();
    nes_keybinds_load(path.c_str());
    EXPECT_EQ(read_all(path), want);
}
// clang-format on

TEST_F(BindFileNesKeybinds, SectionsAndZapper) {
    write_all(path,
              "[Player1]\na = Q\n[player2]\nB = enter\n[zapper]\nmouse = Yes\ncrosshair = off\n"
              "[camera]\nlook_up = Space\n[gamepad1]\na = W\n");
    nes_keybinds_load(path.c_str());
    EXPECT_EQ(nes_keybinds_get_key(path.c_str(), 0, 4), 29);  // [Player1] selects nothing
    EXPECT_EQ(nes_keybinds_get_key(path.c_str(), 1, 5), 40);
    int mouse = -1, crosshair = -1;
    nes_keybinds_get_zapper(path.c_str(), &mouse, &crosshair);
    EXPECT_EQ(mouse, 1);
    EXPECT_EQ(crosshair, 0);
    EXPECT_EQ(nes_keybinds_get_camera_key(path.c_str(), 0), 44);
    EXPECT_EQ(nes_keybinds_get_camera_key(path.c_str(), 12), 0);

    nes_keybinds_set_zapper(path.c_str(), 0, 5);
    std::string text = read_all(path);
    EXPECT_NE(text.find("[zapper]\nmouse = false\ncrosshair = true\n"), std::string::npos);
    EXPECT_NE(text.find("[Player1]\na = Q\n"), std::string::npos);
}

TEST_F(BindFileNesKeybinds, SingleKeyWrites) {
    write_all(path, "# keep me\n[player1]\nup = Up\n\n[zapper]\nmouse = true\n");
    nes_keybinds_load(path.c_str());
    nes_keybinds_set_key(path.c_str(), 2, 6, 44);
    nes_keybinds_set_key(path.c_str(), 0, 0, 600);  // no such key: refused
    nes_keybinds_reset_player(path.c_str(), 1);
    nes_keybinds_reset_player(path.c_str(), 3);
    std::string text = read_all(path);
    EXPECT_EQ(text.find("# keep me\n[player1]\nup = Up\n\n[zapper]\nmouse = true\n"), 0u);
    EXPECT_NE(text.find("\n[player3]\nstart = Space\n"), std::string::npos);
    EXPECT_NE(text.find("\n[player2]\nup = W\ndown = S\nleft = A\nright = D\na = K\nb = L\nstart = \\\n"
                        "select = Right Shift\n"),
              std::string::npos);
    EXPECT_NE(text.find("\n[player4]\nup = None\ndown = None\nleft = None\nright = None\na = None\nb = None\n"
                        "start = None\nselect = None\n"),
              std::string::npos);
    EXPECT_EQ(nes_keybinds_get_key(path.c_str(), 0, 0), 82);
    nes_keybinds_set_camera_key(path.c_str(), 3, 4);
    nes_keybinds_reset_camera_keys(path.c_str());
    EXPECT_EQ(nes_keybinds_get_camera_key(path.c_str(), 3), 94);
    EXPECT_EQ(nes_keybinds_parse_key("Esc"), 41);
    EXPECT_EQ(nes_keybinds_parse_key("lmb"), 0);  // the mouse aliases are the disc format's
}

}  // namespace
