// Public processor test ROMs that report through the status byte at $6000, run
// on the interpreter over the whole machine. Each must finish with status 0.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/romrun.h"

namespace {

struct CpuRom {
    const char* path;
    int max_frames;
    const char* known_failure = nullptr;  // why this machine cannot pass it
};

void PrintTo(const CpuRom& c, std::ostream* os) { *os << c.path; }

const CpuRom kCpuRoms[] = {
    {"blargg_collection/instr_test-v5/all_instrs.nes", 3000},
    {"blargg_collection/instr_misc/instr_misc.nes", 1200},
    {"_nes20_prgram8k/blargg_collection/instr_timing/rom_singles/1-instr_timing.nes", 2500},
    {"_nes20_prgram8k/blargg_collection/instr_timing/rom_singles/2-branch_timing.nes", 600},
    // An 80 KB image: MMC1's fixed last bank must be the image's last 16 KB.
    {"blargg_collection/cpu_interrupts_v2/cpu_interrupts.nes", 1200},
    {"_nes20_prgram8k/blargg_collection/cpu_interrupts_v2/rom_singles/1-cli_latency.nes", 600},
    {"_nes20_prgram8k/blargg_collection/cpu_interrupts_v2/rom_singles/2-nmi_and_brk.nes", 600},
    {"_nes20_prgram8k/blargg_collection/cpu_interrupts_v2/rom_singles/3-nmi_and_irq.nes", 600},
    {"_nes20_prgram8k/blargg_collection/cpu_interrupts_v2/rom_singles/4-irq_and_dma.nes", 600},
    {"_nes20_prgram8k/blargg_collection/cpu_interrupts_v2/rom_singles/5-branch_delays_irq.nes", 600},
    {"_nes20_prgram8k/blargg_collection/cpu_dummy_writes/cpu_dummy_writes_oam.nes", 1200},
    {"_nes20_prgram8k/blargg_collection/cpu_dummy_writes/cpu_dummy_writes_ppumem.nes", 1200},
};

class CpuTestRom : public ::testing::TestWithParam<CpuRom> {};

std::string rom_name(const ::testing::TestParamInfo<CpuRom>& info) {
    std::string p = info.param.path;
    std::string name = p.substr(p.find_last_of('/') + 1);
    name = name.substr(0, name.find('.'));
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

}  // namespace

TEST_P(CpuTestRom, Passes) {
    const CpuRom& rom = GetParam();
    if (rom.known_failure) GTEST_SKIP() << rom.known_failure;
    ASSERT_TRUE(kt::rom_load(rom.path));
    kt::P6000Result r = kt::rom_run_p6000(rom.max_frames);
    EXPECT_EQ(r.status, 0) << rom.path << " after " << r.frames << " frames:\n" << r.text;
}

INSTANTIATE_TEST_SUITE_P(Roms, CpuTestRom, ::testing::ValuesIn(kCpuRoms), rom_name);
