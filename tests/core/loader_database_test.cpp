// The cartridge database as the loader uses it: corrections of old headers by
// CRC, the pattern-size repair of mis-sized dumps, the first-match lookup, and
// the CRC-32 that keys it. Tables are built per test around synthetic images.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <set>
#include <vector>

#include "core/crc32.h"
#include "core/loader.h"
#include "core/rom_database.h"
#include "tests/core/loader_images.h"

namespace {

using loader_test::build_image;

// Flag bits for the low half of header byte 6, put into a spec's flags6_low.
constexpr u8 VERT = 1, BATT = 2, TRAIN = 4, FOUR = 8;

// Fields without a parameter, such as reserved0, stay zero. The arguments are all plain integers,
// so the compiler won't notice two that are swapped.
RomDbRow make_row(u32 crc, u16 board, u16 alt, u8 sub, u8 mir, u8 valid, u16 ram, u16 nvram, u8 four, u32 prg,
                  u32 chr) {
    RomDbRow r{};
    r.crc32 = crc;
    r.board = board;
    r.alt_board = alt;
    r.submapper = sub;
    r.mirroring = mir;
    r.ram_sizes_valid = valid;
    r.prg_ram_size = ram;
    r.prg_nvram_size = nvram;
    r.four_screen = four;
    r.prg_size = prg;
    r.chr_size = chr;
    return r;
}

TEST(LoaderCrc32, KnownValuesAndPieces) {
    const char* check = "123456789";
    EXPECT_EQ(crc32_bytes(check, 9), 0xCBF43926u);
    EXPECT_EQ(crc32_bytes(nullptr, 0), 0u);
    std::vector<u8> data(10000);
    // The shifted term makes each 256-byte block differ from the one before it, as i * 97 alone
    // would repeat every 256 bytes.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<u8>(i * 97 + (i >> 7));
    const u32 whole = crc32_bytes(data.data(), data.size());
    // A CRC carried from one piece to the next must equal the CRC of the whole. Splits at 0 and
    // 10000 leave one piece empty, which must not change the value.
    for (size_t split : {size_t{0}, size_t{1}, size_t{4095}, size_t{9999}, size_t{10000}}) {
        u32 c = crc32_update(0, data.data(), split);
        c = crc32_update(c, data.data() + split, data.size() - split);
        EXPECT_EQ(c, whole) << "split at " << split;
    }
}

TEST(LoaderRomDb, LookupIsFirstMatchOnCrcAndEitherBoard) {
    const RomDbRow rows[] = {
        make_row(0x1111, 48, 33, 1, 0, 0, 0, 0, 0, 0, 0),
        make_row(0x2222, 48, 33, 2, 0, 0, 0, 0, 0, 0, 0),
        make_row(0x2222, 48, 33, 3, 0, 0, 0, 0, 0, 0, 0),
        make_row(0x2222, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0),
    };
    // Rows 1 and 2 have the same key, so comparing addresses shows which of them was returned.
    EXPECT_EQ(rom_db_find(rows, 4, 0x2222, 48), &rows[1]);
    EXPECT_EQ(rom_db_find(rows, 4, 0x2222, 33), &rows[1]);
    // The scan must go on past two rows with the right CRC but other boards.
    EXPECT_EQ(rom_db_find(rows, 4, 0x2222, 4), &rows[3]);
    EXPECT_EQ(rom_db_find(rows, 4, 0x1111, 4), nullptr);
    EXPECT_EQ(rom_db_find(rows, 4, 0x3333, 48), nullptr);
    EXPECT_EQ(rom_db_find(rows, 1, 0x2222, 48), nullptr);  // the count bounds the scan
    EXPECT_EQ(rom_db_find(nullptr, 4, 0x2222, 48), nullptr);
}

TEST(LoaderRomDb, BuiltInTableKeysAreUniqueAndFoundByHeaderBoard) {
    std::set<u32> seen;
    for (size_t i = 0; i < rom_database_rows; ++i) {
        const RomDbRow& r = rom_database[i];
        // A repeated CRC makes the insert fail. With unique CRCs, no row can hide a later one from
        // the first-match lookup.
        EXPECT_TRUE(seen.insert(r.crc32).second) << std::hex << r.crc32;
        // What a header carries (alt_board) must find the row, as must the true board.
        EXPECT_EQ(rom_db_find(rom_database, rom_database_rows, r.crc32, r.alt_board), &r);
        EXPECT_EQ(rom_db_find(rom_database, rom_database_rows, r.crc32, r.board), &r);
        EXPECT_EQ(r.reserved0, 0);
        // 0 keeps the header's mirroring, 1 sets horizontal and 2 sets vertical, as the correction
        // cases below show.
        EXPECT_LE(r.mirroring, 2);
    }
    // The EEPROM cartridge that headers call board 16 is board 159 with 128 bytes.
    const RomDbRow* r = rom_db_find(rom_database, rom_database_rows, 0x0CF42E69u, 16);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->board, 159);
    EXPECT_EQ(r->prg_nvram_size, 128);
    EXPECT_EQ(rom_db_find(rom_database, rom_database_rows, 0x0CF42E69u, 4), nullptr);
}

// A row whose CRC is that of the image (same_crc) or deliberately not.
struct RowSpec {
    // The CRC is known only once the test has built the image, so a case says just whether it
    // should match.
    bool same_crc;
    u16 board, alt;
    u8 sub, mir, valid;
    u16 ram, nvram;
    u8 four;
};

// A header, the rows offered to the loader, and the decoded values wanted from board onwards.
struct CorrectionCase {
    const char* name;
    kt::InesSpec spec;
    std::vector<RowSpec> rows;
    u16 board;
    u8 sub, vertical, four;
    u32 prg_ram, prg_nvram;
    u8 battery;
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages.
void PrintTo(const CorrectionCase& c, std::ostream* os) { *os << c.name; }

// rows: {same_crc, board, alt, sub, mirroring, ram_sizes_valid, prg_ram, prg_nvram, four_screen}
// then want: board sub vertical four prg_ram prg_nvram battery
// clang-format off
const CorrectionCase correction_cases[] = {
    {"board16_header_becomes_159", {.board = 16, .prg_16k = 8, .chr_8k = 16},
     {{true, 159, 16, 0, 0, 1, 0, 128, 0}}, 159, 0, 0, 0, 0, 128, 1},
    {"board19_header_becomes_210", {.board = 19, .prg_16k = 8, .chr_8k = 16},
     {{true, 210, 19, 1, 2, 1, 0, 0, 0}}, 210, 1, 1, 0, 0, 0, 0},
    {"header_board_must_be_in_row", {.board = 4, .prg_16k = 8, .chr_8k = 16},
     {{true, 159, 16, 0, 0, 1, 0, 128, 0}}, 4, 0, 0, 0, 8192, 0, 0},
    {"crc_must_match", {.board = 16, .prg_16k = 8, .chr_8k = 16},
     {{false, 159, 16, 0, 0, 1, 0, 128, 0}}, 16, 0, 0, 0, 0, 0, 0},
    {"first_matching_row_wins", {.board = 33, .prg_16k = 8, .chr_8k = 16},
     {{false, 48, 33, 7, 0, 0, 0, 0, 0}, {true, 48, 48, 6, 0, 0, 0, 0, 0},
      {true, 48, 33, 1, 0, 0, 0, 0, 0}, {true, 48, 33, 2, 0, 0, 0, 0, 0}},
     48, 1, 0, 0, 0, 0, 0},
    {"unvalidated_ram_sizes_ignored", {.board = 33, .prg_16k = 8, .chr_8k = 16, .flags6_low = BATT},
     {{true, 48, 33, 0, 0, 0, 8192, 8192, 0}}, 48, 0, 0, 0, 0, 0, 1},
    {"nes2_board4_never_looked_up", {.board = 4, .nes2 = true},
     {{true, 4, 4, 1, 2, 1, 0, 8192, 1}}, 4, 0, 0, 0, 0, 0, 0},
    {"nes2_board210_sub0_looked_up", {.board = 210, .nes2 = true},
     {{true, 210, 210, 1, 2, 1, 0, 8192, 0}}, 210, 1, 1, 0, 0, 8192, 1},
    {"nes2_board210_sub1_not_looked_up", {.board = 210, .nes2 = true, .submapper = 1},
     {{true, 210, 210, 2, 2, 1, 0, 8192, 0}}, 210, 1, 0, 0, 0, 0, 0},
    {"nes2_board185_sub0_looked_up", {.board = 185, .nes2 = true},
     {{true, 185, 185, 4, 0, 0, 0, 0, 0}}, 185, 4, 0, 0, 0, 0, 0},
    {"mmc1_byte8_beats_row", {.board = 1, .prg_16k = 8, .chr_8k = 0, .byte8 = 2},
     {{true, 1, 1, 0, 0, 1, 0, 32768, 0}}, 1, 0, 0, 0, 16384, 0, 0},
    {"mmc1_byte8_battery_beats_row", {.board = 1, .prg_16k = 8, .chr_8k = 0, .flags6_low = BATT, .byte8 = 1},
     {{true, 1, 1, 0, 0, 1, 2048, 0, 0}}, 1, 0, 0, 0, 0, 8192, 1},
    {"mmc1_without_byte8_takes_row", {.board = 1, .prg_16k = 8, .chr_8k = 0},
     {{true, 1, 1, 0, 0, 1, 0, 32768, 0}}, 1, 0, 0, 0, 0, 32768, 1},
    {"byte8_rule_follows_header_board", {.board = 16, .prg_16k = 8, .chr_8k = 16, .byte8 = 1},
     {{true, 1, 16, 0, 0, 1, 0, 32768, 0}}, 1, 0, 0, 0, 0, 32768, 1},
    {"row_sets_horizontal", {.board = 1, .prg_16k = 8, .chr_8k = 0, .flags6_low = VERT},
     {{true, 1, 1, 0, 1, 0, 0, 0, 0}}, 1, 0, 0, 0, 32768, 0, 0},
    {"row_keeps_header_mirroring", {.board = 1, .prg_16k = 8, .chr_8k = 0, .flags6_low = VERT},
     {{true, 1, 1, 0, 0, 0, 0, 0, 0}}, 1, 0, 1, 0, 32768, 0, 0},
    {"row_sets_four_screen", {.board = 1, .prg_16k = 4, .chr_8k = 4},
     {{true, 1, 1, 0, 0, 1, 2048, 0, 1}}, 1, 0, 0, 1, 2048, 0, 0},
    {"row_clears_four_screen", {.board = 1, .prg_16k = 4, .chr_8k = 4, .flags6_low = FOUR},
     {{true, 1, 1, 0, 0, 0, 0, 0, 0}}, 1, 0, 0, 0, 32768, 0, 0},
    {"board78_row_replaces_four_screen_rule", {.board = 78, .prg_16k = 8, .chr_8k = 16, .flags6_low = FOUR},
     {{true, 78, 78, 1, 0, 0, 0, 0, 0}}, 78, 1, 0, 0, 0, 0, 0},
    {"board80_row_replaces_onchip_ram_rule", {.board = 80, .prg_16k = 8, .chr_8k = 16, .nes2 = false},
     {{true, 80, 80, 0, 0, 1, 0, 0, 0}}, 80, 0, 0, 0, 0, 0, 0},
};
// clang-format on

class LoaderCorrection : public ::testing::TestWithParam<CorrectionCase> {};

// Builds the image, keys the rows to its CRC and decodes it with only those rows as the database.
// A header for board 16 with a matching 159/16 row, for example, must come out as board 159.
TEST_P(LoaderCorrection, RowAppliedByTheRules) {
    const CorrectionCase& c = GetParam();
    std::vector<u8> img = build_image(c.spec);
    const size_t prg = static_cast<size_t>(c.spec.prg_16k) * 16384;
    const size_t chr = static_cast<size_t>(c.spec.chr_8k) * 8192;
    // The CRC covers program and pattern data but not the 16 header bytes. No correction case has
    // a trainer, so the data starts at 16.
    const u32 crc = crc32_bytes(img.data() + 16, prg + chr);
    std::vector<RomDbRow> rows;
    // Flipping one bit gives a CRC that surely differs from the image's. The row's sizes are the
    // image's own, so the pattern-size repair plays no part here.
    for (const RowSpec& r : c.rows)
        rows.push_back(make_row(r.same_crc ? crc : crc ^ 1, r.board, r.alt, r.sub, r.mir, r.valid, r.ram, r.nvram,
                                r.four, static_cast<u32>(prg), static_cast<u32>(chr)));
    CartHeaderInfo h;
    ASSERT_TRUE(cart_decode_image(img.data(), img.size(), &h, rows.data(), rows.size()));
    EXPECT_EQ(h.board, c.board);
    EXPECT_EQ(h.submapper, c.sub);
    EXPECT_EQ(h.vertical, c.vertical);
    // Unlike mirroring, this has no value that keeps the header's setting: a matching row with 0
    // clears a four-screen flag.
    EXPECT_EQ(h.four_screen, c.four);
    // With header board 1, a nonzero byte 8 beats the row: a value of 2 gives 16384 bytes although
    // the row says 32768 battery-backed. If the header says 16 and only the row says 1, byte 8 is
    // ignored.
    EXPECT_EQ(h.prg_ram, c.prg_ram);
    EXPECT_EQ(h.prg_nvram, c.prg_nvram);
    // Battery-backed RAM taken from a row sets this even when the header's flag is clear. A row
    // whose sizes aren't marked valid leaves the header's flag as it was.
    EXPECT_EQ(h.battery, c.battery);
    // The sizes never come from a correction row.
    EXPECT_EQ(h.prg_size, prg);
    EXPECT_EQ(h.chr_size, chr);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, LoaderCorrection, ::testing::ValuesIn(correction_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RepairCase {
    const char* name;
    kt::InesSpec spec;
    size_t body;  // bytes actually after the header (and trainer)
    bool same_crc;
    u16 row_board, row_alt;
    u32 row_prg, row_chr;
    // Whether the image is to be accepted; chr is checked only then, so it is just a filler 0 in
    // refused cases.
    bool ok;
    u32 chr;  // pattern size after the repair
};

void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }

// In the first case the header claims 32768 + 16384 = 49152 bytes but only 40960 follow. The row's
// 32768 + 8192 fits exactly, so the pattern size becomes 8192. A fitting total is not enough:
// 16384 + 24576 is also 40960, but is refused because the program size differs from the header's.
// A row without pattern ROM is refused too, and a header without it keeps its 0.
const RepairCase repair_cases[] = {
    {"one_bank_too_many", {.board = 4, .prg_16k = 2, .chr_8k = 2}, 40960, true, 4, 4, 32768, 8192, true, 8192},
    {"one_bank_too_few", {.board = 4, .prg_16k = 2, .chr_8k = 1}, 49152, true, 4, 4, 32768, 16384, true, 16384},
    {"by_alt_board", {.board = 4, .prg_16k = 2, .chr_8k = 2}, 40960, true, 159, 4, 32768, 8192, true, 8192},
    {"not_with_trainer",
     {.board = 4, .prg_16k = 2, .chr_8k = 2, .flags6_low = TRAIN},
     40960,
     true,
     4,
     4,
     32768,
     8192,
     false,
     0},
    {"not_for_nes2", {.board = 4, .prg_16k = 2, .chr_8k = 2, .nes2 = true}, 40960, true, 4, 4, 32768, 8192, false, 0},
    {"no_row", {.board = 4, .prg_16k = 2, .chr_8k = 2}, 40960, false, 4, 4, 32768, 8192, false, 0},
    {"board_differs", {.board = 4, .prg_16k = 2, .chr_8k = 2}, 40960, true, 159, 16, 32768, 8192, false, 0},
    {"program_size_differs", {.board = 4, .prg_16k = 2, .chr_8k = 2}, 40960, true, 4, 4, 16384, 24576, false, 0},
    {"length_differs", {.board = 4, .prg_16k = 2, .chr_8k = 2}, 40960, true, 4, 4, 32768, 16384, false, 0},
    {"row_has_pattern_ram", {.board = 4, .prg_16k = 4, .chr_8k = 1}, 65536, true, 4, 4, 65536, 0, false, 0},
    {"header_has_pattern_ram", {.board = 4, .prg_16k = 2, .chr_8k = 0}, 40960, true, 4, 4, 32768, 8192, true, 0},
};

class LoaderRepair : public ::testing::TestWithParam<RepairCase> {};

TEST_P(LoaderRepair, PatternSizeFromTheDatabase) {
    const RepairCase& c = GetParam();
    // The last argument sets the body's real length, whatever the header claims.
    std::vector<u8> img = build_image(c.spec, {}, static_cast<long long>(c.body));
    // A trainer puts 512 bytes between the header and the program data: 16 + 512 = 528.
    const size_t offset = (c.spec.flags6_low & TRAIN) ? 528 : 16;
    // Runs to the end of the image rather than over the header's sizes, which are wrong in these
    // cases.
    const u32 crc = crc32_bytes(img.data() + offset, img.size() - offset);
    const RomDbRow rows[] = {
        make_row(c.same_crc ? crc : crc ^ 1, c.row_board, c.row_alt, 0, 0, 0, 0, 0, 0, c.row_prg, c.row_chr),
    };
    CartHeaderInfo h;
    // Must stop on a mismatch, as h is meaningful only after a successful decode.
    ASSERT_EQ(cart_decode_image(img.data(), img.size(), &h, rows, 1), c.ok);
    if (c.ok) {
        EXPECT_EQ(h.chr_size, c.chr);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, LoaderRepair, ::testing::ValuesIn(repair_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
