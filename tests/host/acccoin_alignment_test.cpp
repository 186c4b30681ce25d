// The accuracy-test cartridge's whole suite through the machine, at each of the
// four clock alignments (a long machine run of the optimised tree).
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

// The whole suite on the interpreter at each clock alignment a console may
// power on at: every row must pass, unless the known-failures list names the
// cartridge at that alignment; the score is printed for the record.
class EachAlignment : public ::testing::TestWithParam<u32> {};

TEST_P(EachAlignment, WholeSuite) {
    const u32 alignment = GetParam();
    std::vector<std::string> list_errors;
    const auto known = kt::load_known_failures(&list_errors);
    for (const std::string& e : list_errors) ADD_FAILURE() << "testrom_known_failures.tsv: " << e;
    ASSERT_TRUE(kt::rom_load("AccuracyCoin/AccuracyCoin.nes", alignment));
    AccuracyCoinDriver d;
    acccoin_driver_init(&d);
    int frames = 0;
    while (!d.done && frames < 80000) {
        input_set_port(0, acccoin_driver_step(&d, cyc_hw.ram));
        cyc_run_frame();
        ++frames;
    }
    AccuracyCoinResult r;
    acccoin_report(&r, cyc_cart.prg_rom, cyc_cart.prg_size, cyc_hw.ram, stdout, false);
    const bool pass = d.done && !d.timed_out && r.total > 0 && r.passed == r.total;
    const kt::KnownVerdict kv = kt::judge_verdict(known, "AccuracyCoin/AccuracyCoin.nes", alignment, pass);
    std::printf("AccuracyCoin at alignment %u: %s %d/%d passed, frames=%d timed_out=%d%s\n", alignment,
                pass ? "PASS" : "FAIL", r.passed, r.total, frames, d.timed_out, kv.note.c_str());
    std::fflush(stdout);
    EXPECT_TRUE(d.done);
    EXPECT_FALSE(d.timed_out);
    EXPECT_GT(r.total, 0);
    EXPECT_FALSE(kv.regression) << "AccuracyCoin fails at alignment " << alignment
                                << " and is not a known failure there";
}

INSTANTIATE_TEST_SUITE_P(AccuracyCoin, EachAlignment, ::testing::Values(0u, 1u, 2u, 3u));

}  // namespace
