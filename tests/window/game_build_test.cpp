// The game build's folder: the cartridge beside the game is an output of the
// build, made from the demo's image as a step of building the game, so one
// removed or moved away is made again by the next build of the game.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/window/game_window_rig.h"

using namespace window_rig;

namespace {

// What a command printed on both its outputs.
std::string output_of(const std::string& command) {
    std::string text;
    if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0) text.append(chunk, n);
        pclose(p);
    }
    return text;
}

}  // namespace

// Read from the build graph of the tree the game was built in, which asks
// nothing of the files themselves: the tests of this tree run the game from
// that folder meanwhile.
TEST(GameBuild, CartridgeBesideTheGameIsMadeByItsBuild) {
    const std::string exe = KESTROVA_GAME_EXE;  // <tree>/app/kestrova
    const std::string tree = exe.substr(0, exe.rfind("/app/"));
    if (!exists(tree + "/build.ninja")) GTEST_SKIP() << tree << " was not made by the Ninja generator";
    const std::string ninja = "ninja -C '" + tree + "' ";
    const std::string made = output_of(ninja + "-t query app/kestrova-demo.nes");
    EXPECT_NE(made.find("input: CUSTOM_COMMAND\n    demo/kestrova-demo.nes\n"), std::string::npos) << made;
    const std::string steps = output_of(ninja + "-t commands app/kestrova");
    EXPECT_NE(steps.find("kestrova-demo.nes " + tree + "/app/kestrova-demo.nes\n"), std::string::npos) << steps;
}
