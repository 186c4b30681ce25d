// The Controller keybinds.ini: the first file and its console line, present
// player sections, where the file lies, the pad word of a key state, and key
// codes outside the key state.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdint>
#include <string>

#include "launcher/input/files/ctrl_keybinds.h"
#include "tests/launcher/input/bindfile_rig.h"

namespace {

using namespace bindfile;

class BindFileCtrlKeybinds : public ::testing::Test {
protected:
    void SetUp() override { reset_all_modules(); }
    void TearDown() override { reset_all_modules(); }
    ScratchDir dir;
    std::string base = dir.file("game.sfc");
    std::string path = dir.file("keybinds.ini");
};

// Reviewed once: the twelve header lines, [player1] and [player2] only, lines
// like "a       = X".
TEST_F(BindFileCtrlKeybinds, FirstRunMatchesFixture) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ctrl_keybinds_load(base.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Keybinds] Wrote " + path + "\n");
    EXPECT_EQ(read_all(path), fixture("ctrl_keybinds.ini"));
}

TEST_F(BindFileCtrlKeybinds, PresentPlayersAndNames) {
    write_all(path, "[player1]\n a = enter \nstart=\n[player5]\na = None\n[player9]\na = Q\n[player10]\nb = Q\n");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ctrl_keybinds_load(base.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Keybinds] Loaded " + path + "\n");
    EXPECT_EQ(ctrl_keybinds_get(1, 0), 40);
    EXPECT_EQ(ctrl_keybinds_get(0, 6), 0);   // player 0 reads player 1
    EXPECT_EQ(ctrl_keybinds_get(9, 0), 40);  // so does player 9
    EXPECT_EQ(ctrl_keybinds_get(1, 16), 0);
    EXPECT_EQ(ctrl_keybinds_presence(), 1u << 2);
    ctrl_keybinds_set(6, 1, 22);
    ctrl_keybinds_set(6, 2, 512);  // no such key: refused
    EXPECT_EQ(ctrl_keybinds_get(6, 2), 0);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ctrl_keybinds_save());
    testing::internal::GetCapturedStdout();
    std::string text = read_all(path);
    EXPECT_NE(text.find("[player5]\na       = None\n"), std::string::npos);
    EXPECT_NE(text.find("[player6]\na       = None\nb       = S\n"), std::string::npos);
    EXPECT_EQ(text.find("[player3]"), std::string::npos);
    EXPECT_EQ(text.find("[player9]"), std::string::npos);
    ctrl_keybinds_reset_player(1);
    EXPECT_EQ(ctrl_keybinds_get(1, 6), 40);
    EXPECT_STREQ(ctrl_keybinds_button_name(15), "r3");
    EXPECT_STREQ(ctrl_keybinds_button_name(16), "?");
    EXPECT_EQ(ctrl_keybinds_button_count(), 16);
}

TEST_F(BindFileCtrlKeybinds, WhereTheFileLies) {
    // A folder too long for the path record is refused, not swapped for the
    // working folder.
    std::string deep = "/" + std::string(520, 'd') + "/game.sfc";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ctrl_keybinds_load(deep.c_str()));
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(ctrl_keybinds_path(), "");
    // Without a folder the file lies beside the executable.
    char exe[1024];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    std::string beside = std::string(exe, static_cast<size_t>(n));
    beside = beside.substr(0, beside.rfind('/')) + "/keybinds.ini";
    bool was_there = exists(beside);
    std::string old = was_there ? read_all(beside) : "";
    testing::internal::CaptureStdout();
    ctrl_keybinds_load(nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string(ctrl_keybinds_path()), beside);
    if (was_there)
        write_all(beside, old);
    else
        unlink(beside.c_str());
}

TEST_F(BindFileCtrlKeybinds, PadWordFromKeyState) {
    uint8_t state[512] = {};
    EXPECT_EQ(ctrl_keybinds_pad_word(nullptr, 1), 0);
    state[27] = state[40] = 1;  // X and Return
    EXPECT_EQ(ctrl_keybinds_pad_word(state, 1), 0x108);
    state[27] = state[40] = 0;
    const struct {
        int button, bit;
    } bits[] = {{1, 11}, {3, 10}, {7, 9}, {6, 8}, {8, 7}, {9, 6}, {10, 5}, {11, 4}, {0, 3}, {2, 2}, {4, 1}, {5, 0}};
    for (const auto& b : bits) {
        int code = ctrl_keybinds_get(2, b.button);
        state[code] = 1;
        EXPECT_EQ(ctrl_keybinds_pad_word(state, 2), 1 << b.bit) << b.button;
        state[code] = 0;
    }
    state[20] = 1;  // l2 takes no part
    EXPECT_EQ(ctrl_keybinds_pad_word(state, 1), 0);
    // A file naming no key reads as unbound; out-of-range codes never index the state.
    ctrl_keybinds_set(1, 0, 511);
    state[511] = 1;
    EXPECT_EQ(ctrl_keybinds_pad_word(state, 1), 0x08);
}

TEST_F(BindFileCtrlKeybinds, Trim) {
    char text[] = " \t a b \r\n";
    ctrl_keybinds_trim(text);
    EXPECT_STREQ(text, "a b");
    char blank[] = " \t";
    ctrl_keybinds_trim(blank);
    EXPECT_STREQ(blank, "");
}

}  // namespace
