// The demo's best score lives in its battery-backed work RAM: a game that ends
// with a new record leaves it in the save file, and the next start of the game
// build reads it back as the high score instead of formatting 00500 again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/host_rig.h"

namespace {

// Addresses of the demo's labels, read from the linker's debug file beside the
// cartridge, so the test follows the demo when its variables move.
std::map<std::string, unsigned> demo_symbols() {
    std::string dbg = KESTROVA_DEMO_CART;
    dbg.replace(dbg.size() - 4, 4, ".dbg");
    std::ifstream in(dbg);
    std::map<std::string, unsigned> symbols;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("sym\t", 0) != 0 || line.find("type=lab") == std::string::npos) continue;
        const size_t name = line.find("name=\""), val = line.find(",val=0x");
        if (name == std::string::npos || val == std::string::npos) continue;
        const size_t end = line.find('"', name + 6);
        symbols.emplace(line.substr(name + 6, end - name - 6),
                        static_cast<unsigned>(std::strtoul(line.c_str() + val + 7, nullptr, 16)));
    }
    return symbols;
}

host_rig::RunResult run_game(const std::vector<std::string>& args) {
    return host_rig::run_program(KESTROVA_GAME_EXE, args);
}

// `count` bytes of the console RAM from a --mem-out dump.
std::vector<u8> dumped_ram(const std::string& path, unsigned address, unsigned count) {
    std::ifstream in(path);
    std::vector<u8> ram;
    std::string line;
    while (std::getline(in, line) && ram.size() < 2048) {
        if (line.rfind("ram ", 0) != 0) continue;
        std::istringstream row(line.substr(line.find(':') + 1));
        unsigned byte;
        while (row >> std::hex >> byte) ram.push_back(static_cast<u8>(byte));
    }
    if (ram.size() < address + count) return {};
    return std::vector<u8>(ram.begin() + address, ram.begin() + address + count);
}

std::string digits(const std::vector<u8>& d) {
    std::string s;
    for (u8 v : d) s += v < 10 ? static_cast<char>('0' + v) : '?';
    return s;
}

TEST(BatterySave, NewHighScoreSurvivesQuitAndRestart) {
    const std::map<std::string, unsigned> sym = demo_symbols();
    ASSERT_TRUE(sym.count("score") && sym.count("hi_score") && sym.count("lives") && sym.count("save_hi"))
        << "demo symbols not found beside " << KESTROVA_DEMO_CART;
    const unsigned score = sym.at("score"), hi = sym.at("hi_score"), lives = sym.at("lives");
    const unsigned save_hi = sym.at("save_hi") - 0x6000;  // offset in the work RAM and its file

    host_rig::ScratchDir dir;
    const std::string save = dir.file("kestrova-demo.sav");

    // First run: start a game, earn 01234 points (set directly: the scroll
    // alone would take minutes), keep one life and run into the thorn balls
    // until the game is over.
    const std::string script = dir.file("play.txt");
    {
        char lines[512];
        std::snprintf(lines, sizeof lines,
                      "20 START\n24 -\n40 RIGHT\n"
                      "60 POKE $%X 0\n60 POKE $%X 1\n60 POKE $%X 2\n60 POKE $%X 3\n60 POKE $%X 4\n"
                      "60 POKE $%X 1\n",
                      score, score + 1, score + 2, score + 3, score + 4, lives);
        host_rig::write_bytes(script, std::vector<u8>(lines, lines + std::strlen(lines)));
    }
    host_rig::RunResult first = run_game({"--frames", "1500", "--input", script, "--save-file", save, "--mem-frame",
                                          "1499", "--mem-out", dir.file("first.mem")});
    ASSERT_EQ(first.code, 0) << first.err;
    const std::vector<u8> record = dumped_ram(dir.file("first.mem"), hi, 5);
    ASSERT_EQ(record.size(), 5u);
    EXPECT_GE(digits(record), "01234") << "the game never ended with a record";

    std::vector<u8> file = host_rig::read_bytes(save);
    ASSERT_EQ(file.size(), 8192u) << "no battery save written";
    EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "KESTROVA");
    EXPECT_EQ(digits(std::vector<u8>(file.begin() + save_hi, file.begin() + save_hi + 5)), digits(record));

    // Second run, a fresh start of the program on the same save: the title
    // already shows the record, and a run without a game keeps it.
    host_rig::RunResult second =
        run_game({"--frames", "60", "--save-file", save, "--mem-frame", "59", "--mem-out", dir.file("second.mem")});
    ASSERT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(digits(dumped_ram(dir.file("second.mem"), hi, 5)), digits(record));
    file = host_rig::read_bytes(save);
    ASSERT_EQ(file.size(), 8192u);
    EXPECT_EQ(digits(std::vector<u8>(file.begin() + save_hi, file.begin() + save_hi + 5)), digits(record));
}

}  // namespace
