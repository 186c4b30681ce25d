// The accuracy-test cartridge's players: the driver's state machine and time-outs
// and the report's row classification (the whole-suite runs through the machine
// are in acccoin_alignment_test.cpp).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/dma.h"
#include "core/hw.h"
#include "core/run_loop.h"
#include "host/acccoin.h"
#include "tests/host/testrom_known.h"
#include "tests/support/romrun.h"

namespace {

// A program image with one page of three rows at $8100 onwards.
std::vector<u8> table_image() {
    // The image covers $8000 to $FFFF, so put() turns a CPU address into an offset by taking off
    // 0x8000: $8106 lands at byte 0x106.
    std::vector<u8> prg(0x8000, 0);
    auto put = [&](u32 address, std::initializer_list<u8> bytes) {
        for (u8 b : bytes) prg[(address++) - 0x8000] = b;
    };
    put(0x8100, {0x02, 0x81});                                  // one page pointer at $8102
    put(0x8102, {'C', 'P', 'U', 0xFF});                         // title
    // A row is its name, 0xFF, the result address low byte first (0x10, 0x04 gives $0410) and two
    // more bytes. Rows sit back to back, so a longer name moves each later address.
    put(0x8106, {'A', 'D', 'C', 0xFF, 0x10, 0x04, 0, 0});       // result at $410
    put(0x810E, {'S', 'B', 'C', 0xFF, 0x11, 0x04, 0, 0});       // result at $411
    put(0x8116, {'M', 'E', 'N', 'U', 0xFF, 0x00, 0x03, 0, 0});  // $03xx: not a test
    put(0x811F, {'J', 'M', 'P', 0xFF, 0x12, 0x04, 0, 0});       // result at $412
    put(0x8127, {0xFF});
    return prg;
}

// Runs the report into a memory stream and returns its text; the counts come back through r.
std::string report_text(const std::vector<u8>& prg, const u8* ram, bool verbose, AccuracyCoinResult* r) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    acccoin_report(r, prg.data(), static_cast<u32>(prg.size()), ram, f, verbose);
    // Closing flushes the stream; buf and len are only final after that, and the buffer is then
    // the caller's to free.
    std::fclose(f);
    std::string s(buf, len);
    free(buf);
    return s;
}

}  // namespace

TEST(AccuracyCoin, ReportClassifiesRows) {
    std::vector<u8> prg = table_image();
    u8 ram[2048] = {};
    // The low two bits give the outcome and the rest the code: 0x05 is 1 * 4 + 1, a pass, and 0x06
    // is 1 * 4 + 2, a failure.
    ram[0x410] = 0x05;  // passed with code 1
    ram[0x411] = 0x06;  // failed with error 1
    ram[0x412] = 0x00;  // not run
    AccuracyCoinResult r;
    std::string quiet = report_text(prg, ram, false, &r);
    // Without verbose, the passed row and the page title stay out of the text, though the pass
    // still counts in the summary.
    EXPECT_EQ(quiet,
              "  [FAIL] SBC                          $411=06 (error 1)\n"
              "  [----] JMP                          $412=00\n"
              "AccuracyCoin: 1/3 passed, 1 failed, 0 skipped, 1 not run\n");
    // Four rows are in the table, but MENU with its $0300 address is not counted.
    EXPECT_EQ(r.total, 3);
    std::string loud = report_text(prg, ram, true, &r);
    EXPECT_NE(loud.find("Page 1: CPU\n"), std::string::npos);
    EXPECT_NE(loud.find("  [PASS] ADC                          $410=05 (code 1)\n"), std::string::npos);
    EXPECT_EQ(acccoin_row_result_address(prg.data(), 0x8000, 0, 1), 0x411);
    // A row index past the end of the page gives 0.
    EXPECT_EQ(acccoin_row_result_address(prg.data(), 0x8000, 0, 9), 0);
}

TEST(AccuracyCoin, DriverTimesOutWhenTheMenuNeverComes) {
    AccuracyCoinDriver d;
    acccoin_driver_init(&d);
    u8 ram[2048] = {};
    int frames = 0;
    // The cap ends the loop even if the driver never reports done.
    while (!d.done && frames < 10000) {
        acccoin_driver_step(&d, ram);
        ++frames;
    }
    // The RAM stays zero, so the driver waits through 3600 steps and gives up on the next.
    EXPECT_EQ(frames, 3601);
    EXPECT_EQ(d.timed_out, 1);
    EXPECT_EQ(d.state, 5);
}

TEST(AccuracyCoin, DriverHoldsStartForFourFrames) {
    AccuracyCoinDriver d;
    acccoin_driver_init(&d);
    u8 ram[2048] = {};
    ram[0xEC] = 10;
    int start_frames = 0;
    // Each step returns the pad byte for one frame; the comparison adds 1 when it is exactly 0x10.
    for (int f = 0; f < 40; ++f) start_frames += acccoin_driver_step(&d, ram) == 0x10;
    EXPECT_EQ(start_frames, 4);
    EXPECT_EQ(d.state, 2);
}

TEST(AccuracyCoin, SpamSeedZeroActsAsOne) {
    std::vector<u8> prg = table_image();
    SpamRunner a, b;
    spam_runner_init(&a, prg.data(), 0x8000, 0, 0, 0, true);
    spam_runner_init(&b, prg.data(), 0x8000, 0, 0, 1, true);
    EXPECT_EQ(a.rng, b.rng);
    // Both result addresses come from the table, $410 from the ADC row and $411 from SBC after it.
    EXPECT_EQ(a.address_a, 0x410);
    EXPECT_EQ(a.address_b, 0x411);
}
