// The memory hash and text dump: what each memory contributes (palette entries
// masked to six bits, frame entries folded as 16-bit values, optional memories)
// and the dump's rows and labels.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/hash.h"

namespace {

// One full set of the memories the hash and dump take, all zero until a test changes it. Two fresh
// objects therefore hash alike, and a difference comes from the one change made.
struct Memories {
    u8 ram[2048]{};
    u8 ciram[4096]{};
    // Only this many bytes of ciram count; what lies past them must not reach the hash.
    u32 ciram_len = 2048;
    u8 oam[256]{};
    u8 palette[32]{};
    std::vector<u8> chr;
    std::vector<u8> wram;
    std::vector<u16> frame = std::vector<u16>(256 * 240);

    // An empty vector stands for an absent memory and goes in as null with size 0.
    u64 hash(u64 seed) const {
        return cyc_hash_memories(seed, ram, ciram, ciram_len, oam, palette, chr.empty() ? nullptr : chr.data(),
                                 static_cast<u32>(chr.size()), wram.empty() ? nullptr : wram.data(),
                                 static_cast<u32>(wram.size()), frame.data());
    }
    // Writes the dump to a temporary file and reads it back split at newlines. Each newline opens
    // a new string, so a dump that ends in one leaves an empty string at the end, which is
    // dropped.
    std::vector<std::string> dump_lines(u64 cycles) const {
        FILE* f = std::tmpfile();
        cyc_dump_memory_text(f, cycles, ram, ciram, ciram_len, oam, palette, chr.empty() ? nullptr : chr.data(),
                             static_cast<u32>(chr.size()), wram.empty() ? nullptr : wram.data(),
                             static_cast<u32>(wram.size()), frame.data());
        std::rewind(f);
        std::vector<std::string> lines(1);
        for (int ch; (ch = std::fgetc(f)) != EOF;) {
            if (ch == '\n')
                lines.emplace_back();
            else
                lines.back().push_back(static_cast<char>(ch));
        }
        std::fclose(f);
        lines.pop_back();
        return lines;
    }
};

}  // namespace

TEST(HashMemory, EachMemoryCounts) {
    struct Case {
        const char* name;
        void (*change)(Memories&);
        bool same;
    };
    // Zero bytes fold to zero at any length, so doubling the zeroed nametables changes nothing,
    // while a present but zeroed pattern or program RAM still does. The frame value 0x100 has a
    // zero low byte, which would hide a lost high byte.
    const Case cases[] = {
        {"ram", [](Memories& m) { m.ram[2047] = 1; }, false},
        {"ciram", [](Memories& m) { m.ciram[0] = 1; }, false},
        {"ciram beyond its length", [](Memories& m) { m.ciram[2048] = 1; }, true},
        {"four-screen length", [](Memories& m) { m.ciram_len = 4096; }, true},
        {"oam", [](Memories& m) { m.oam[255] = 1; }, false},
        {"palette", [](Memories& m) { m.palette[31] = 0x01; }, false},
        {"palette top bits", [](Memories& m) { m.palette[31] = 0xC0; }, true},
        {"pattern RAM present", [](Memories& m) { m.chr.assign(8192, 0); }, false},
        {"program RAM present", [](Memories& m) { m.wram.assign(8192, 0); }, false},
        {"frame", [](Memories& m) { m.frame[61439] = 0x100; }, false},
    };
    for (const Case& c : cases) {
        Memories base, changed;
        c.change(changed);
        EXPECT_EQ(base.hash(3) == changed.hash(3), c.same) << c.name;
    }
    // A zero fold still takes its step: four-screen nametables of zeros hash like two.
    Memories m;
    // The seed must matter too.
    EXPECT_NE(m.hash(3), m.hash(4));
}

// Rebuilds the expected hash by hand, one combine step for each group. The absent pattern and
// program RAM take no step.
TEST(HashMemory, FoldsInOrderWithPaletteInTheObjectFold) {
    Memories m;
    m.oam[255] = 2;
    m.palette[31] = 0xC5;    // folds as 5
    m.frame[61439] = 0x1FF;  // one 16-bit value, not two bytes
    u64 h = 9;
    h = cyc_hash_combine(h, 0);  // RAM
    h = cyc_hash_combine(h, 0);  // nametables
    u64 objects = 2;             // OAM's last byte, then 32 palette entries
    for (int i = 0; i < 32; ++i) objects *= 131;
    // 0xC5 masked to six bits is 5, and as the last entry it is added after the final
    // multiplication. The product wraps modulo 2^64, just as the fold does.
    h = cyc_hash_combine(h, objects + 5);
    h = cyc_hash_combine(h, 0x1FF);
    EXPECT_EQ(m.hash(9), h);
}

TEST(HashMemory, DumpRowsAndLabels) {
    Memories m;
    m.ciram_len = 2050;  // a short last row
    m.ram[0x7E1] = 0xAB;
    m.palette[0] = 0xFF;
    m.chr.assign(64, 0x11);
    m.wram.assign(32, 0x22);
    m.frame[7 * 256 + 0] = 0x1C0;
    std::vector<std::string> lines = m.dump_lines(29780);

    // The sum is 382. This must stop the test on failure, since the fixed indices below reach 381.
    ASSERT_EQ(lines.size(), 1u + 64 + 65 + 8 + 1 + 2 + 1 + 240);
    EXPECT_EQ(lines[0], "cycles 29780");
    EXPECT_EQ(lines[1].substr(0, 12), "ram 0000: 00");
    EXPECT_EQ(lines[64].substr(0, 15), "ram 07E0: 00 AB");
    // Each byte takes three characters, a space and two hex digits.
    EXPECT_EQ(lines[64].size(), std::string("ram 07E0:").size() + 32 * 3);
    EXPECT_EQ(lines[65].substr(0, 11), "ciram 0000:");
    // 2050 bytes make 64 full rows of 32 and a row of two at 0x800.
    EXPECT_EQ(lines[129], "ciram 0800: 00 00");
    EXPECT_EQ(lines[130].substr(0, 9), "oam 0000:");
    EXPECT_EQ(lines[137].substr(0, 9), "oam 00E0:");
    EXPECT_EQ(lines[138].substr(0, 17), "palette 0000: 3F ");
    EXPECT_EQ(lines[139].substr(0, 17), "chr_ram 0000: 11 ");
    EXPECT_EQ(lines[140].substr(0, 13), "chr_ram 0020:");
    EXPECT_EQ(lines[141].substr(0, 14), "wram 0000: 22 ");
    EXPECT_EQ(lines[142].substr(0, 15), "frame   0: 000 ");
    EXPECT_EQ(lines[149].substr(0, 19), "frame   7: 1C0 000 ");
    // Each entry takes four characters, a space and three hex digits.
    EXPECT_EQ(lines[149].size(), std::string("frame   7:").size() + 256 * 4);
    EXPECT_EQ(lines[381].substr(0, 10), "frame 239:");

    // Without the optional memories their rows are absent.
    Memories plain;
    EXPECT_EQ(plain.dump_lines(0).size(), 1u + 64 + 64 + 8 + 1 + 240);
}
