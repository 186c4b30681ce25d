// The hash step, the byte fold and the field-table hash and dump: fields in table
// order, low byte first, padding left out, and the dump's byte grouping.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/hash.h"

namespace {

struct Sample {
    u16 word;
    u8 flag;
    u8 padding;  // not in the table
    u8 big[70];
    u32 tail;
};

const CycField kSampleTable[] = {
    {"word", offsetof(Sample, word), sizeof(Sample::word)},
    {"flag", offsetof(Sample, flag), sizeof(Sample::flag)},
    {"big", offsetof(Sample, big), sizeof(Sample::big)},
    {"tail", offsetof(Sample, tail), sizeof(Sample::tail)},
};
constexpr size_t kRows = sizeof kSampleTable / sizeof kSampleTable[0];

std::string dump(const Sample& s, const char* prefix) {
    FILE* f = std::tmpfile();
    cyc_fields_dump(f, prefix, kSampleTable, kRows, &s);
    std::string out;
    std::rewind(f);
    for (int ch; (ch = std::fgetc(f)) != EOF;) out.push_back(static_cast<char>(ch));
    std::fclose(f);
    return out;
}

}  // namespace

TEST(HashFields, KnownValues) {
    EXPECT_EQ(cyc_hash_combine(0, 0), 0x9E3779B97F4A7C15ull);
    const u8 bytes[] = {1, 2, 3};
    EXPECT_EQ(cyc_fold_bytes(0, bytes, 3), 17426u);
}

TEST(HashFields, DumpPrintsEveryFieldLowByteFirst) {
    Sample s{};
    s.word = 0x0102;
    for (int i = 0; i < 70; ++i) s.big[i] = static_cast<u8>(i);
    s.tail = 0xA1B2C3D4;
    std::string big = " ";
    char hex[4];
    for (int i = 0; i < 70; ++i) {
        if (i == 32 || i == 64) big += " ";
        std::snprintf(hex, sizeof hex, "%02X", i);
        big += hex;
    }
    EXPECT_EQ(dump(s, "ppu."),
              "ppu.word 0201\n"
              "ppu.flag 00\n"
              "ppu.big" +
                  big +
                  "\n"
                  "ppu.tail D4C3B2A1\n");
    EXPECT_EQ(dump(s, "apu.").substr(0, 14), "apu.word 0201\n");
}

TEST(HashFields, HashFoldsTableBytesInMemoryOrder) {
    Sample s{};
    s.word = 0x0102;
    s.tail = 7;
    // word's bytes 02 01, then flag, 70 zero bytes of big, then tail 07 00 00 00.
    u64 f = 0;
    for (u8 b : {0x02, 0x01, 0x00}) f = f * 131 + b;
    for (int i = 0; i < 70; ++i) f = f * 131;
    for (u8 b : {0x07, 0x00, 0x00, 0x00}) f = f * 131 + b;
    EXPECT_EQ(cyc_fields_fold(kSampleTable, kRows, &s), f);
    EXPECT_EQ(cyc_fields_hash(55, kSampleTable, kRows, &s), cyc_hash_combine(55, f));

    // Bytes outside the table do not count; every byte inside does.
    Sample t = s;
    t.padding = 0xFF;
    EXPECT_EQ(cyc_fields_hash(55, kSampleTable, kRows, &t), cyc_fields_hash(55, kSampleTable, kRows, &s));
    t.big[69] = 1;
    EXPECT_NE(cyc_fields_hash(55, kSampleTable, kRows, &t), cyc_fields_hash(55, kSampleTable, kRows, &s));
}
