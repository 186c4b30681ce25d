// The text state dump of a small test ROM after five frames, against a golden
// copy. The golden text was read once by eye: "hw." lines in hex with the cycle
// count in decimal, the board's "cart." lines (slots as six hex digits), the
// extra-scanline lines, then one "ppu." and "apu." line per field-table row with
// each field's bytes in memory order (so scanline 241 shows as F100) and a space
// before every 32nd byte. A change to any record's layout or to the machine's
// timing shows up here first.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/machine.h"
#include "core/run_loop.h"
#include "tests/support/romrun.h"
#include "tests/support/testing.h"

namespace {

std::string dump_text(void (*dump)(FILE*)) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    dump(f);
    std::fclose(f);
    std::string s(buf, len);
    std::free(buf);
    return s;
}

}  // namespace

TEST(MachineDump, StateDumpMatchesGolden) {
    ASSERT_TRUE(kt::rom_load("nestest/nestest.nes"));
    kt::rom_run_frames(5);
    std::string golden_path = std::string(KESTROVA_TESTS_DIR) + "/core/golden/nestest_state_after_5_frames.txt";
    std::vector<u8> golden = kt::read_file(golden_path);
    ASSERT_FALSE(golden.empty()) << golden_path;
    EXPECT_EQ(dump_text(cyc_dump_state), std::string(golden.begin(), golden.end()));
}

TEST(MachineDump, MemoryDumpShape) {
    ASSERT_TRUE(kt::rom_load("nestest/nestest.nes"));
    kt::rom_run_frames(2);
    std::string text = dump_text(cyc_dump_memories);
    EXPECT_EQ(text.rfind("cycles ", 0), 0u);
    EXPECT_NE(text.find("\nram 0000:"), std::string::npos);
    EXPECT_NE(text.find("\nram 07E0:"), std::string::npos);
    EXPECT_NE(text.find("\nciram 07E0:"), std::string::npos);
    EXPECT_NE(text.find("\noam 00E0:"), std::string::npos);
    EXPECT_NE(text.find("\npalette 0000:"), std::string::npos);
    EXPECT_EQ(text.find("exram"), std::string::npos);
}
