// The disc console's keybinds.ini: the first file, primary and alternate keys
// with their names and aliases, the rules of setting either slot, and files of
// other formats or with missing players.
#include <gtest/gtest.h>

#include <string>

#include "launcher/input/files/psx_keybinds.h"
#include "tests/launcher/input/bindfile_rig.h"

namespace {

using namespace bindfile;

class BindFilePsxKeybinds : public ::testing::Test {
protected:
    void SetUp() override { reset_all_modules(); }
    void TearDown() override { reset_all_modules(); }
    ScratchDir dir;
    std::string path = dir.file("keybinds.ini");
};

// Reviewed once: the six header lines, then [player1]..[player5] with every
// input at its default, names padded to 9 characters, no alternates.
TEST_F(BindFilePsxKeybinds, FirstRunMatchesFixture) {
    psx_keybinds_load(path.c_str());
    EXPECT_EQ(read_all(path), fixture("disc_keybinds.ini"));
}

TEST_F(BindFilePsxKeybinds, LinesReadAndWrittenBack) {
    write_all(path,
              "[player1]\ncross = X, Mouse2\nCircle=return,ESC\nl1 =\nup = Keypad Enter\n"
              "[player2x]\nsquare = lmb\n[player6]\ntriangle = Q\n[Player3]\ntriangle = Q\n");
    psx_keybinds_load(path.c_str());
    struct {
        int player, input, slot, code;
    } expect[] = {
        {0, 6, 0, 27},  {0, 6, 1, 514}, {0, 5, 0, 40}, {0, 5, 1, 41}, {0, 8, 0, 0},    {0, 0, 0, 88},
        {1, 7, 0, 513}, {1, 4, 0, 4},   {2, 4, 0, 4},  {4, 4, 0, 4},  {0, 15, 0, 229}, {9, 0, 0, 0},
    };
    for (const auto& e : expect)
        EXPECT_EQ(psx_keybinds_get(path.c_str(), e.player, e.input, e.slot), e.code)
            << "player " << e.player << " input " << e.input << " slot " << e.slot;
    // Read as given, not rewritten: the file names disc inputs.
    EXPECT_NE(read_all(path).find("[player6]"), std::string::npos);
    psx_keybinds_save(path.c_str());
    std::string text = read_all(path);
    EXPECT_NE(text.find("\ncross     = X, Mouse2\n"), std::string::npos);
    EXPECT_NE(text.find("\ncircle    = Return, Escape\n"), std::string::npos);
    EXPECT_NE(text.find("\nl1        = None\n"), std::string::npos);
    EXPECT_EQ(text.find("[player6]"), std::string::npos);
}

TEST_F(BindFilePsxKeybinds, KeyNamesAndAliases) {
    const struct {
        const char* text;
        int code;
    } names[] = {{"Return", 40}, {"return", 40},  {"enter", 40}, {"ENTER", 40},  {"esc", 41},
                 {"lalt", 226},  {"Mouse5", 517}, {"mouse6", 0}, {"mouse1x", 0}, {"rmb", 515},
                 {"none", 0},    {"", 0},         {"bogus", 0}};
    for (const auto& n : names) {
        write_all(path, std::string("[player1]\ncross = ") + n.text + "\n");
        psx_keybinds_reset();
        psx_keybinds_load(path.c_str());
        EXPECT_EQ(psx_keybinds_get_primary(path.c_str(), 0, 6), n.code) << n.text;
    }
    EXPECT_EQ(psx_keybinds_parse_key("MMB"), 514);
    EXPECT_EQ(psx_keybinds_parse_key("X"), 0);  // the alias list alone
}

TEST_F(BindFilePsxKeybinds, SettingASlotClearsTheOther) {
    psx_keybinds_load(path.c_str());
    psx_keybinds_set(path.c_str(), 0, 6, 1, 44);
    psx_keybinds_set_primary(path.c_str(), 0, 6, 44);
    EXPECT_EQ(psx_keybinds_get(path.c_str(), 0, 6, 0), 44);
    EXPECT_EQ(psx_keybinds_get(path.c_str(), 0, 6, 1), 0);
    psx_keybinds_set(path.c_str(), 0, 6, 1, 44);
    EXPECT_EQ(psx_keybinds_get(path.c_str(), 0, 6, 0), 0);
    EXPECT_EQ(psx_keybinds_get(path.c_str(), 0, 6, 1), 44);
    // Codes no key or mouse button has are refused.
    for (int code : {-1, 512, 518, 100000}) psx_keybinds_set(path.c_str(), 0, 6, 1, code);
    EXPECT_EQ(psx_keybinds_get(path.c_str(), 0, 6, 1), 44);
    psx_keybinds_set(path.c_str(), 0, 6, 1, 516);
    EXPECT_NE(read_all(path).find("\ncross     = None, Mouse4\n"), std::string::npos);
    psx_keybinds_reset_player(path.c_str(), 0);
    EXPECT_EQ(psx_keybinds_get(path.c_str(), 0, 6, 0), 27);
    EXPECT_EQ(psx_keybinds_get(path.c_str(), 0, 6, 1), 0);
}

TEST_F(BindFilePsxKeybinds, OtherFormatsAndMissingPlayers) {
    // Only inputs every pad has: another console's file, replaced by defaults.
    write_all(path, "[player1]\nup = W\ndown = S\nstart = Space\nselect = Tab\n");
    psx_keybinds_load(path.c_str());
    EXPECT_EQ(read_all(path), fixture("disc_keybinds.ini"));
    EXPECT_EQ(psx_keybinds_get_primary(path.c_str(), 0, 0), 82);

    // A file of one player's stick inputs keeps them; the others get defaults.
    const std::string only_three = "[player3]\nls_up = W\nls_down = S\nrs_up = I, Mouse1\n";
    write_all(path, only_three);
    psx_keybinds_reset();
    psx_keybinds_load(path.c_str());
    EXPECT_EQ(read_all(path), only_three);
    EXPECT_EQ(psx_keybinds_get_primary(path.c_str(), 2, 16), 26);
    EXPECT_EQ(psx_keybinds_get(path.c_str(), 2, 20, 1), 513);
    EXPECT_EQ(psx_keybinds_get_primary(path.c_str(), 2, 6), 27);  // inputs it does not name keep defaults
    for (int p : {0, 1, 3, 4}) EXPECT_EQ(psx_keybinds_get_primary(path.c_str(), p, 6), 27) << p;
}

}  // namespace
