// The capture log and the RAM-view list of whole headless runs: the log sums the
// counts of every run into one file, rewritten whole; a line of the earlier log
// that cannot be read back is reported and the rest kept; without views the list
// is its header.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/host/host_rig.h"

namespace {

using host_rig::RunResult;

std::string text_of(const std::string& path) {
    std::vector<u8> b = host_rig::read_bytes(path);
    return std::string(b.begin(), b.end());
}

// Copies JMP $0300 to $0300 and runs it there for ever.
std::vector<u8> ram_loop_image() {
    kt::InesSpec s;
    s.prg_16k = 1;
    std::vector<u8> img = host_rig::looping_image(s);
    const u8 code[] = {0xA9, 0x4C, 0x8D, 0x00, 0x03, 0xA9, 0x00, 0x8D, 0x01,
                       0x03, 0xA9, 0x03, 0x8D, 0x02, 0x03, 0x4C, 0x00, 0x03};
    std::copy(std::begin(code), std::end(code), img.begin() + 16);
    return img;
}

// The count of the one instruction the routine is made of.
unsigned long jmp_count(const std::string& log) {
    const std::string key = "\ninsn 0300 4C0003 ";
    const size_t at = log.find(key);
    return at == std::string::npos ? 0 : std::stoul(log.substr(at + key.size()));
}

TEST(CaptureLogFile, SumsRunsAndReportsTheLinesItDrops) {
    host_rig::ScratchDir dir;
    const std::string rom = dir.file("ram.nes"), log = dir.file("capture.log"), list = dir.file("views.txt");
    host_rig::write_bytes(rom, ram_loop_image());
    const std::vector<std::string> args = {rom, "--frames", "2", "--capture-log", log, "--ram-view-list", list};

    RunResult first = host_rig::run_exe(args);
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_NE(first.out.find("capture-log: "), std::string::npos) << first.out;
    EXPECT_NE(first.out.find(" RAM instructions ran with no view this run; 1 instruction variants -> " + log + "\n"),
              std::string::npos)
        << first.out;
    const unsigned long once = jmp_count(text_of(log));
    ASSERT_GT(once, 0u) << text_of(log);
    EXPECT_EQ(text_of(list), "# RAM views: index hash first-last entries folded-bytes runs state\n");

    {
        std::ofstream append(log, std::ios::app);
        append << "insn 0300 4C 1\nnot a record\n";
    }
    RunResult second = host_rig::run_exe(args);
    ASSERT_EQ(second.code, 0) << second.err;
    EXPECT_NE(second.err.find("capture-log " + log + ":"), std::string::npos) << second.err;
    EXPECT_NE(second.err.find(": not a capture-log record; line dropped\n"), std::string::npos) << second.err;
    const std::string merged = text_of(log);
    EXPECT_EQ(jmp_count(merged), 2 * once) << merged;
    EXPECT_NE(merged.find("\ninsn 0300 4C 1\n"), std::string::npos) << merged;  // the earlier run's own record
    EXPECT_EQ(merged.find("not a record"), std::string::npos);
}

}  // namespace
