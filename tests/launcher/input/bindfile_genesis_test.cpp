// The Genesis port's settings.ini bindings: a player's section added at the end
// or rewritten line by line in place, pad source values, and exact headers.
#include <gtest/gtest.h>

#include <string>

#include "launcher/input/files/genesis_binds.h"
#include "tests/launcher/input/bindfile_rig.h"

namespace {

using namespace bindfile;

class BindFileGenesis : public ::testing::Test {
protected:
    void SetUp() override { reset_all_modules(); }
    void TearDown() override { reset_all_modules(); }
    ScratchDir dir;
    std::string path = dir.file("settings.ini");
};

// The 24 lines of a player's section with the default pad sources.
std::string player_lines(const int keys[12]) {
    static const char* const names[] = {"Up", "Down", "Left", "Right", "A", "B", "C", "Start", "X", "Y", "Z", "Mode"};
    static const int pads[] = {11, 12, 13, 14, 1, 0, 2, 6, 3, 9, 10, 4};
    std::string out;
    for (int b = 0; b < 12; ++b) out += std::string("key.") + names[b] + " = " + std::to_string(keys[b]) + "\n";
    for (int b = 0; b < 12; ++b) out += std::string("pad.") + names[b] + " = button:" + std::to_string(pads[b]) + "\n";
    return out;
}

TEST_F(BindFileGenesis, SectionAppendedAtTheEnd) {
    write_all(path, "[video]\nscale = 3");
    genesis_binds_set_key(path.c_str(), 1, 6, 6);
    const int p2[12] = {12, 14, 13, 15, 17, 16, 6, 229, 24, 18, 19, 56};
    EXPECT_EQ(read_all(path), "[video]\nscale = 3\n\n[input.p2]\n" + player_lines(p2));
}

// clang-format off
TEST_F(BindFileGenesis, SectionRewrittenInPlace) {
    write_all(path,
              "[input.p1]\r\n"
              "# my layout\r\n"
              "key.Up=5\r\n"
              "  pad.A\t= axis:1:-\r\n"
              "other = 1\r\n"
              "\r\n"
              "[input.P1]\r\n"
              "key.Down = 9\r\n");
    genesis_binds_load(path.c_str());
    int type = 0, code = 0, dir_ = 0;
    genesis_binds_get_pad(path.c_str(), 0, 4, &type, &code, &dir_);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(dir_, -1);
    EXPECT_EQ(genesis_binds_get_key(path.c_str(), 0, 1), 81);  // [input.P1] is not read
    genesis_binds_set_key(path.c_str(), 0, 0, 82);
    std::string text = read_all(path);
    std::string want = "[input.p1]\n# my layout\nkey.Up = 82\npad.A = axis:1:-\nother = 1\n";
    const char* rest[] = {"key.Down = 81", "key.Left = 80", "key.Right = 79", "key.A = 29", "key.B = 27",
                          "key.C = 6", "key.Start = 40", "key.X = 4", "key.Y = 22", "key.Z = 7", "key.Mode = 42",
                          "pad.Up = button:11", "pad.Down = button:12", "pad.Left = button:13",
                          "pad.Right = button:14", "pad.B = button:0", "pad.C = button:2", "pad.Start = button:6",
                          "pad.X = button:3", "pad.Y = button:9", "pad.Z = button:10", "pad.Mode = button:4"};
    for (const char* line : rest) want += std::string(line) + "\n";
    want += "\n[input.P1]\nkey.Down = 9\n";
    EXPECT_EQ(text, want);
}
// clang-format on

TEST_F(BindFileGenesis, PadValuesAndKeys) {
    const struct {
        const char* value;
        int type, code, direction;
    } cases[] = {
        {"axis:1:-", 2, 1, -1},   {"axis:1", 2, 1, 1},
        {"axis:-3:-", 2, -3, -1}, {"none", 0, 0, 0},
        {"button", 0, 0, 0},      {"button:", 1, 0, 0},
        {"button:7", 1, 7, 0},    {"button:99999999999", 1, 2147483647, 0},
    };
    for (const auto& c : cases) {
        write_all(path,
                  std::string("[input.p3]\npad.Z = ") + c.value + "\nkey.Z = 99999999999\nkey.Y = -4\nkey.X = 511\n");
        genesis_binds_reset();
        int type = -1, code = -1, direction = -1;
        genesis_binds_get_pad(path.c_str(), 2, 10, &type, &code, &direction);
        EXPECT_EQ(type, c.type) << c.value;
        EXPECT_EQ(code, c.code) << c.value;
        EXPECT_EQ(direction, c.direction) << c.value;
    }
    // Key codes no key has read as unbound.
    EXPECT_EQ(genesis_binds_get_key(path.c_str(), 2, 10), 0);
    EXPECT_EQ(genesis_binds_get_key(path.c_str(), 2, 9), 0);
    EXPECT_EQ(genesis_binds_get_key(path.c_str(), 2, 8), 511);
    genesis_binds_set_key(path.c_str(), 2, 8, 512);
    EXPECT_EQ(genesis_binds_get_key(path.c_str(), 2, 8), 511);
    genesis_binds_set_pad(path.c_str(), 2, 0, 2, 5, 0);
    EXPECT_NE(read_all(path).find("pad.Up = axis:5:+\n"), std::string::npos);
    genesis_binds_reset_player(path.c_str(), 2);
    EXPECT_NE(read_all(path).find("key.Up = 0\n"), std::string::npos);
    EXPECT_NE(read_all(path).find("pad.Up = button:11\n"), std::string::npos);
}

}  // namespace
