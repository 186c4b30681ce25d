// nestest in its automated mode: start at $C000 with the log's first registers
// and compare PC, A, X, Y, P (bits 4/5 ignored), SP and the processor cycle
// count before every instruction with nestest.log, to its last line (official
// and unofficial opcodes); then the failure bytes $02 and $03 must be 0.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/core/cpu_rig.h"

namespace {

struct LogLine {
    u16 pc;
    u8 a, x, y, p, sp;
    u64 cyc;
};

bool parse_hex(const std::string& line, const char* key, unsigned* out) {
    size_t k = line.find(key);
    if (k == std::string::npos) return false;
    return std::sscanf(line.c_str() + k + std::strlen(key), "%x", out) == 1;
}

// clang-format off
bool parse_line(const std::string& line, LogLine* out) {
    unsigned pc, a, x, y, p, sp;
    unsigned long long cyc;
    if (std::sscanf(line.c_str(), "%4x", &pc) != 1) return false;
    // "A:" also occurs in no mnemonic text; search from the register block.
    size_t regs = line.find(" A:");
    if (regs == std::string::npos) return false;
    std::string tail = line.substr(regs);
    if (!parse_hex(tail, "A:", &a) || !parse_hex(tail, "X:", &x) || !parse_hex(tail, "Y:", &y) ||
        !parse_hex(tail, "P:", &p) || !parse_hex(tail, "SP:", &sp))
        return false;
    size_t c = tail.find("CYC:");
    if (c == std::string::npos || std::sscanf(tail.c_str() + c + 4, "%llu", &cyc) != 1) return false;
    *out = {static_cast<u16>(pc), static_cast<u8>(a), static_cast<u8>(x), static_cast<u8>(y),
            static_cast<u8>(p), static_cast<u8>(sp), cyc};
    return true;
}
// clang-format on

}  // namespace

TEST(CpuNestest, MatchesGoldenLog) {
    std::string rom_path = kt::testrom_path("nestest/nestest.nes");
    std::string log_path = kt::testrom_path("nestest/nestest.log");
    ASSERT_FALSE(rom_path.empty());
    ASSERT_FALSE(log_path.empty());
    std::vector<u8> rom = kt::read_file(rom_path);
    ASSERT_GE(rom.size(), 16u + 16384u);
    ASSERT_EQ(rom[4], 1) << "nestest has one 16 KB PRG bank";

    cpu_rig::setup(0xC000);
    // The 16 KB PRG mirrored across $8000-$FFFF.
    std::memcpy(cpu_rig::prg, rom.data() + 16, 16384);
    cyc_cart.prg_size = 16384;
    cyc_cart.prg_banks_4k = 4;
    for (int i = 0; i < 8; ++i) cyc_cart.prg_off[i] = (i & 3) * 0x1000;
    cyc_cpu.a = cyc_cpu.x = cyc_cpu.y = 0;
    cpu_unpack_p(cyc_cpu, 0x24);
    cyc_cpu.s = 0xFD;
    cyc_hw.cycles = 7;

    std::ifstream log(log_path);
    std::string text;
    int line_no = 0, checked = 0;
    LogLine prev{};
    std::string prev_text;
    while (std::getline(log, text)) {
        ++line_no;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.empty()) continue;
        LogLine want;
        ASSERT_TRUE(parse_line(text, &want)) << "unparsable log line " << line_no << ": " << text;
        const CpuState& c = cyc_cpu;
        u8 p = cpu_pack_p(c);
        bool same = c.pc == want.pc && c.a == want.a && c.x == want.x && c.y == want.y &&
                    (p & 0xCF) == (want.p & 0xCF) && c.s == want.sp && cyc_hw.cycles == want.cyc;
        if (!same) {
            char got[128];
            std::snprintf(got, sizeof got, "%04X A:%02X X:%02X Y:%02X P:%02X SP:%02X CYC:%llu", c.pc, c.a, c.x, c.y,
                          p & 0xCF, c.s, static_cast<unsigned long long>(cyc_hw.cycles));
            FAIL() << "log line " << line_no << " differs\n  want: " << text << "\n  got:  " << got
                   << "\n  after: " << prev_text;
        }
        ++checked;
        prev = want;
        prev_text = text;
        cpu_step();
        ASSERT_FALSE(cyc_cpu.jammed) << "jammed after log line " << line_no;
    }
    EXPECT_EQ(checked, 8991);
    EXPECT_EQ(cyc_hw.ram[2], 0) << "official-opcode failure code";
    EXPECT_EQ(cyc_hw.ram[3], 0) << "unofficial-opcode failure code";
}
