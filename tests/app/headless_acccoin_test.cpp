// Headless runs of the accuracy driver to its end through the command line: the
// time-out on a cartridge without the test table, and the test cartridge's whole
// score (long machine runs of the optimised tree).
#include <gtest/gtest.h>

#include <string>

#include "tests/app/app_rig.h"
#include "tests/host/host_rig.h"
#include "tests/support/romrun.h"

namespace {

using host_rig::run_main;
using host_rig::RunResult;

class Headless : public host_rig::LoopingCartridge {};

TEST_F(Headless, AcccoinOnACartridgeWithoutTheTableExitsOne) {
    // The looping cartridge never readies the menu and has no test table: the
    // driver times out on its 3,601st frame; with --frames the limit comes first.
    RunResult limited = run_main({rom_, "--acccoin", "--frames", "10", "--save-file", save_});
    EXPECT_EQ(limited.code, 1) << limited.err;
    EXPECT_NE(limited.out.find("AccuracyCoin: 0/0 passed, 0 failed, 0 skipped, 0 not run\n"), std::string::npos);
    EXPECT_EQ(host_rig::read_bytes(save_).size(), 8192u);

    RunResult timeout = run_main({rom_, "--acccoin"});
    EXPECT_EQ(timeout.code, 1);
    EXPECT_NE(timeout.out.find("mode=interp-only frames=3601 "), std::string::npos) << timeout.out;
    EXPECT_NE(timeout.out.find(" TIMEOUT\n"), std::string::npos);
}

TEST(HeadlessAccuracyCoin, TheTestCartridgeScoresEveryTest) {
    std::string rom = kt::testrom_path("AccuracyCoin/AccuracyCoin.nes");
    ASSERT_FALSE(rom.empty());
    RunResult r = host_rig::run_exe({rom, "--acccoin"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("AccuracyCoin: 141/141 passed, 0 failed, 0 skipped, 0 not run\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(" TIMEOUT"), std::string::npos);
}

}  // namespace
