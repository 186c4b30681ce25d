// Save and load in the middle of a run change nothing on test ROMs of several
// boards (with CHR ROM and with CHR RAM, NTSC and PAL): the round trip of
// state_round_trip.h (a long machine run of the optimised tree).
#include <gtest/gtest.h>

#include <string>

#include "tests/host/state_round_trip.h"
#include "tests/support/romrun.h"

namespace {

struct RomCase {
    const char* name;
    const char* path;
    u8 region;
};

void PrintTo(const RomCase& c, std::ostream* os) { *os << c.name; }

class StateRoundTripRom : public ::testing::TestWithParam<RomCase> {};

TEST_P(StateRoundTripRom, SameHashLinesAfterSaveAndLoad) {
    const RomCase c = GetParam();
    state_round_trip::check([&c] { return kt::rom_load(c.path, 0, c.region); });
}

INSTANTIATE_TEST_SUITE_P(Roms, StateRoundTripRom,
                         ::testing::Values(
                             // MMC1 with CHR RAM and program RAM.
                             RomCase{"Mmc1ChrRam", "blargg_collection/instr_test-v5/all_instrs.nes", 0},
                             // UxROM with CHR RAM.
                             RomCase{"UxromChrRam", "extra_collection/2_test/2_test_0.nes", 0},
                             // CNROM with CHR ROM.
                             RomCase{"CnromChrRom", "extra_collection/3_test/3_test_0.nes", 0},
                             // NROM on PAL: version 4 with the region section.
                             RomCase{"NromPal", "AccuracyCoin/AccuracyCoin.nes", 1}),
                         [](const ::testing::TestParamInfo<RomCase>& info) { return std::string(info.param.name); });

}  // namespace
