// The three game logs on a small synthetic frame: every line as written after
// power-on, a scrolled frame and a state load (the chr checksums were worked
// out apart from the code: 1 KB of zeros, and one with bytes 16..23 set).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/game_module.h"
#include "game/options.h"
#include "tests/game/frame_kit.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fk = frame_kit;

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class GameLogs : public testing::Test {
protected:
    void SetUp() override { fk::install(); }
    void TearDown() override {
        game_logs_close();
        fk::uninstall();
    }
    std::string file(const char* name) const { return dir_.file(name); }
    kt::ScratchDir dir_;
};

TEST_F(GameLogs, LinesOfASmallFrame) {
    ASSERT_TRUE(game_cli_option(nullptr, "--scroll-log", file("scroll.log").c_str()));
    ASSERT_TRUE(game_cli_option(nullptr, "--ppu-log", file("ppu.log").c_str()));
    ASSERT_TRUE(game_cli_option(nullptr, "--oam-log", file("oam.log").c_str()));

    // A status bar, a playfield from the $1000 table with 8x16 sprites from line
    // 200 on, and no background on the last 8 lines.
    fk::set_lines(0, 27, 0, 0);
    fk::set_lines(28, 239, 40, 28, fk::kControlBgHigh);
    for (int line = 200; line < 240; ++line) fk::frame().rows[line][3] |= fk::kControlTall;
    fk::set_mask(232, 239, 0x10);
    fk::solid_tile(0x10, 1);
    fk::set_sprite(0, 100, 1, 0, 50);
    fk::set_sprite(1, 100, 1, 1, 60);

    game_power_on(nullptr);
    fk::end_frame();
    fk::scroll_by(28, 231, 3);
    fk::end_frame();
    game_state_loaded(nullptr);
    fk::end_frame();
    game_logs_close();

    EXPECT_EQ(read_file(file("scroll.log")),
              "# frame  sprites  busiestLine  bands  line:scrollX,scrollY ... (line:off = background off)\n"
              "# power on\n"
              "     0   2   2   3  0:0,0 28:40,28 232:off  check 0/240  steps 0,0,0  cam 0  glide 0\n"
              "     1   2   2   3  0:0,0 28:43,28 232:off  check 0/240  steps 0,3,0  cam 3  glide 2\n"
              "# state loaded at frame 2\n"
              "     2   2   2   3  0:0,0 28:43,28 232:off  check 0/240  steps 0,0,0  cam 0  glide 0\n");

    const std::string pal = " pal 000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
    const std::string chr = " chr e79e57bd 1f116dc5 1f116dc5 1f116dc5 1f116dc5 1f116dc5 1f116dc5 1f116dc5";
    const std::string lines = " lines 0:bst1e 28:Bst1e 200:BsT1e 232:BsT10\n";
    EXPECT_EQ(read_file(file("ppu.log")),
              "# frame pal <32 bytes> chr <8 x 1KB checksums> lines <y:[Bb][Ss][Tt]mask> (B/S = $1000 table, T = "
              "8x16)\n" +
                  ("0" + pal + chr + lines) + ("1" + pal + chr + lines) + ("2" + pal + chr + lines));

    std::string entries = " 64010032 6401013c";
    for (int e = 2; e < 64; ++e) entries += " ffffffff";
    EXPECT_EQ(read_file(file("oam.log")), "0" + entries + "\n1" + entries + "\n2" + entries + "\n");
}

}  // namespace
