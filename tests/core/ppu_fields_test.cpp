// The picture processor's field table as the text dump and the machine hash see
// it: every row inside the record's first 272 bytes, one dump line per row, and
// a hash that notices a change in any row.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/ppu.h"

namespace {

TEST(PpuFields, RowsCoverTheRegisterPartWithoutOverlap) {
    u64 covered = 0, last_end = 0;
    for (const CycField& f : ppu_field_table) {
        EXPECT_GE(f.offset, last_end) << f.name;
        EXPECT_LE(f.offset + f.size, 272u) << f.name;
        last_end = f.offset + f.size;
        covered += f.size;
    }
    // Everything but the two padding bytes and io_decay_next.
    EXPECT_EQ(covered, 272u - 2 - 8);
}

TEST(PpuFields, DumpHasOneNamedLinePerRow) {
    ppu_power_on();
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    ASSERT_NE(f, nullptr);
    ppu_dump_state(f);
    std::fclose(f);
    std::string s(text, size);
    std::free(text);
    int lines = 0;
    for (char c : s) lines += c == '\n';
    EXPECT_EQ(lines, PPU_FIELD_COUNT);
    EXPECT_NE(s.find("ppu.odd_frame 01\n"), std::string::npos);
    EXPECT_NE(s.find("ppu.oam2 FFFFFFFF"), std::string::npos);
}

TEST(PpuFields, HashFollowsEveryRow) {
    ppu_power_on();
    const u64 base = ppu_state_hash(1);
    for (const CycField& f : ppu_field_table) {
        u8* p = reinterpret_cast<u8*>(&cyc_ppu) + f.offset;
        p[0] ^= 0x01;
        EXPECT_NE(ppu_state_hash(1), base) << f.name;
        p[0] ^= 0x01;
    }
}

}  // namespace
