// Cartridge header decode and acceptance: what each kind of header turns into
// (sizes, RAM, board, submapper), which headers are refused outright, and which
// decoded headers the loader agrees to run.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "core/loader.h"
#include "tests/core/loader_images.h"

namespace {

using loader_test::build_image;
using loader_test::Patch;

// Tests cartridge headers in two stages, on images from build_image. cyc_probe_cart_image turns
// bytes into a CartHeaderInfo or refuses them, and the decode table checks the fields it fills;
// cart_header_acceptable then judges a decoded header, and the accept table holds only headers
// that must pass the probe, which keeps the two kinds of refusal apart. Two plain tests give the
// probe null, junk and shortened data. No cartridge is loaded here. Want holds the expected
// fields, and its member order matters because the table fills it by position.
struct Want {
    // Sizes in bytes, not banks. Memory that keeps its contents counts as nvram instead of plain
    // RAM: board 1 without a battery expects 32768 in prg_ram, and with BATT the same 32768 moves
    // to prg_nvram.
    u32 prg, chr, prg_ram, prg_nvram, chr_ram, chr_nvram;
    // Wider than a byte because NES 2.0 board numbers go past 255, as in the row for board 552.
    u16 board;
    // battery repeats the header's flag and does not follow from nvram: the board 153 row expects
    // 8192 bytes of nvram with battery 0. sub and four may be worked out from the board instead of
    // copied.
    u8 sub, four, battery, vertical, timing, console;
    // Where program data starts: 16 after a bare header, 16 + 512 = 528 when a trainer lies
    // between.
    u64 offset;
};

// Describes an image and the outcome of probing it. The spec makes the header, the patches
// overwrite single bytes of it, and body sets how much data follows, so a row can make a header
// disagree with the data behind it.
struct DecodeCase {
    const char* name;
    kt::InesSpec spec;
    // Used for exponent sizes, for example. {4, 14 << 2 | 1} stores 57 in byte 4, and {9, 0x0F}
    // marks the program size as an exponent form: 3 << 14 = 49152 bytes.
    std::vector<Patch> patches;
    // The announced size comes from the spec's bank counts, not from patched bytes, so rows with a
    // valid exponent size state theirs, such as 49152 + 8192. For the default board 0 image it is
    // 40960, which makes 40959 one byte short and 40960 + 100 a file with data left over.
    long long body;  // bytes after header and trainer; -1 = what the header announces
    // A false row should fail for one reason. The program of 1 << 11 = 2048 bytes comes with its
    // full body, so only its being under 4 KB can refuse it, while 0xE00 banks announce 58,720,256
    // bytes and get 65536.
    bool ok;
    // Left empty in refused rows, since the test compares those with an all-zero header instead.
    Want want;
};

// Found by GoogleTest through argument-dependent lookup, so it has to stay in the same namespace
// as DecodeCase. It makes a failure show the row's name instead of a byte dump.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

// Bits of header byte 6, combined with | into flags6_low. TRAIN changes more than the header:
// build_image sees it and inserts 512 filler bytes before the body.
constexpr u8 VERT = 1, BATT = 2, TRAIN = 4, FOUR = 8;

// Want columns: prg chr prg_ram prg_nvram chr_ram chr_nvram | board sub four battery vertical timing console | offset
const DecodeCase decode_cases[] = {
    {"nrom_vertical",
     {.board = 0, .flags6_low = VERT},
     {},
     -1,
     true,
     {32768, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 16}},
    {"uxrom_pattern_ram",
     {.board = 2, .prg_16k = 8, .chr_8k = 0},
     {},
     -1,
     true,
     {131072, 0, 0, 0, 8192, 0, 2, 0, 0, 0, 0, 0, 0, 16}},
    {"board13_pattern_ram",
     {.board = 13, .chr_8k = 0},
     {},
     -1,
     true,
     {32768, 0, 0, 0, 16384, 0, 13, 0, 0, 0, 0, 0, 0, 16}},
    {"board96_pattern_ram",
     {.board = 96, .prg_16k = 8, .chr_8k = 0},
     {},
     -1,
     true,
     {131072, 0, 0, 0, 32768, 0, 96, 0, 0, 0, 0, 0, 0, 16}},
    {"mmc1_default_ram",
     {.board = 1, .prg_16k = 8, .chr_8k = 0},
     {},
     -1,
     true,
     {131072, 0, 32768, 0, 8192, 0, 1, 0, 0, 0, 0, 0, 0, 16}},
    {"mmc1_battery",
     {.board = 1, .prg_16k = 8, .chr_8k = 0, .flags6_low = BATT},
     {},
     -1,
     true,
     {131072, 0, 0, 32768, 8192, 0, 1, 0, 0, 1, 0, 0, 0, 16}},
    {"mmc1_byte8",
     {.board = 1, .prg_16k = 8, .chr_8k = 0, .byte8 = 2},
     {},
     -1,
     true,
     {131072, 0, 16384, 0, 8192, 0, 1, 0, 0, 0, 0, 0, 0, 16}},
    {"mmc3_battery",
     {.board = 4, .prg_16k = 8, .chr_8k = 16, .flags6_low = BATT},
     {},
     -1,
     true,
     {131072, 131072, 0, 8192, 0, 0, 4, 0, 0, 1, 0, 0, 0, 16}},
    {"mmc5_default_ram",
     {.board = 5, .prg_16k = 16, .chr_8k = 16},
     {},
     -1,
     true,
     {262144, 131072, 65536, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 16}},
    {"board34_with_pattern_banks",
     {.board = 34, .prg_16k = 2, .chr_8k = 2},
     {},
     -1,
     true,
     {32768, 16384, 8192, 0, 0, 0, 34, 0, 0, 0, 0, 0, 0, 16}},
    {"board34_one_pattern_bank",
     {.board = 34, .prg_16k = 2, .chr_8k = 1},
     {},
     -1,
     true,
     {32768, 8192, 0, 0, 0, 0, 34, 0, 0, 0, 0, 0, 0, 16}},
    {"board18_plain",
     {.board = 18, .prg_16k = 8, .chr_8k = 16},
     {},
     -1,
     true,
     {131072, 131072, 0, 0, 0, 0, 18, 0, 0, 0, 0, 0, 0, 16}},
    {"board18_battery",
     {.board = 18, .prg_16k = 8, .chr_8k = 16, .flags6_low = BATT},
     {},
     -1,
     true,
     {131072, 131072, 0, 8192, 0, 0, 18, 0, 0, 1, 0, 0, 0, 16}},
    {"board157_battery",
     {.board = 157, .prg_16k = 16, .chr_8k = 0, .flags6_low = BATT},
     {},
     -1,
     true,
     {262144, 0, 0, 128, 8192, 0, 157, 0, 0, 1, 0, 0, 0, 16}},
    {"board157_byte8_ignored",
     {.board = 157, .prg_16k = 16, .chr_8k = 0, .byte8 = 1},
     {},
     -1,
     true,
     {262144, 0, 0, 0, 8192, 0, 157, 0, 0, 0, 0, 0, 0, 16}},
    {"board153",
     {.board = 153, .prg_16k = 32, .chr_8k = 0},
     {},
     -1,
     true,
     {524288, 0, 0, 8192, 8192, 0, 153, 0, 0, 0, 0, 0, 0, 16}},
    {"board159",
     {.board = 159, .prg_16k = 16, .chr_8k = 16},
     {},
     -1,
     true,
     {262144, 131072, 0, 128, 0, 0, 159, 0, 0, 0, 0, 0, 0, 16}},
    {"board16_battery",
     {.board = 16, .prg_16k = 16, .chr_8k = 16, .flags6_low = BATT},
     {},
     -1,
     true,
     {262144, 131072, 0, 256, 0, 0, 16, 0, 0, 1, 0, 0, 0, 16}},
    {"board16_byte8_ignored",
     {.board = 16, .prg_16k = 16, .chr_8k = 16, .byte8 = 1},
     {},
     -1,
     true,
     {262144, 131072, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 16}},
    {"board80_battery",
     {.board = 80, .prg_16k = 8, .chr_8k = 16, .flags6_low = BATT},
     {},
     -1,
     true,
     {131072, 131072, 0, 128, 0, 0, 80, 0, 0, 1, 0, 0, 0, 16}},
    {"board207_plain",
     {.board = 207, .prg_16k = 8, .chr_8k = 16, .byte8 = 1},
     {},
     -1,
     true,
     {131072, 131072, 128, 0, 0, 0, 207, 0, 0, 0, 0, 0, 0, 16}},
    {"board82_plain",
     {.board = 82, .prg_16k = 8, .chr_8k = 16},
     {},
     -1,
     true,
     {131072, 131072, 5120, 0, 0, 0, 82, 0, 0, 0, 0, 0, 0, 16}},
    {"board210_plain_has_no_ram",
     {.board = 210, .prg_16k = 8, .chr_8k = 16, .byte8 = 1},
     {},
     -1,
     true,
     {131072, 131072, 0, 0, 0, 0, 210, 2, 0, 0, 0, 0, 0, 16}},
    {"board210_battery",
     {.board = 210, .prg_16k = 8, .chr_8k = 16, .flags6_low = BATT},
     {},
     -1,
     true,
     {131072, 131072, 0, 8192, 0, 0, 210, 1, 0, 1, 0, 0, 0, 16}},
    {"board119_ram_beside_rom",
     {.board = 119, .prg_16k = 8, .chr_8k = 8},
     {},
     -1,
     true,
     {131072, 65536, 0, 0, 8192, 0, 119, 0, 0, 0, 0, 0, 0, 16}},
    {"board77_four_screen",
     {.board = 77, .prg_16k = 8, .chr_8k = 4},
     {},
     -1,
     true,
     {131072, 32768, 0, 0, 8192, 0, 77, 0, 1, 0, 0, 0, 0, 16}},
    {"board78_four_screen_bit",
     {.board = 78, .prg_16k = 8, .chr_8k = 16, .flags6_low = FOUR},
     {},
     -1,
     true,
     {131072, 131072, 0, 0, 0, 0, 78, 3, 0, 0, 0, 0, 0, 16}},
    {"trainer_skipped",
     {.board = 0, .flags6_low = TRAIN},
     {},
     -1,
     true,
     {32768, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 528}},
    {"trailing_bytes_ignored", {.board = 0}, {}, 40960 + 100, true, {32768, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16}},
    {"ines_byte12_is_not_timing",
     {.board = 0},
     {{12, 3}},
     -1,
     true,
     {32768, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16}},
    {"console_type_decoded", {.board = 0}, {{7, 0x01}}, -1, true, {32768, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 16}},

    {"nes2_ram_shifts",
     {.board = 4, .prg_16k = 2, .chr_8k = 0, .nes2 = true, .byte10 = 0x77, .byte11 = 0x87},
     {},
     -1,
     true,
     {32768, 0, 8192, 8192, 8192, 16384, 4, 0, 0, 0, 0, 0, 0, 16}},
    {"nes2_no_ram_defaults",
     {.board = 1, .prg_16k = 8, .chr_8k = 0, .nes2 = true, .submapper = 5},
     {},
     -1,
     true,
     {131072, 0, 0, 0, 0, 0, 1, 5, 0, 0, 0, 0, 0, 16}},
    {"nes2_board_above_255",
     {.board = 552, .prg_16k = 8, .chr_8k = 16, .nes2 = true},
     {},
     -1,
     true,
     {131072, 131072, 5120, 0, 0, 0, 552, 0, 0, 0, 0, 0, 0, 16}},
    {"nes2_board80_gets_onchip_ram",
     {.board = 80, .prg_16k = 8, .chr_8k = 16, .nes2 = true},
     {},
     -1,
     true,
     {131072, 131072, 128, 0, 0, 0, 80, 0, 0, 0, 0, 0, 0, 16}},
    {"nes2_board78_four_screen_kept",
     {.board = 78, .prg_16k = 8, .chr_8k = 16, .flags6_low = FOUR, .nes2 = true},
     {},
     -1,
     true,
     {131072, 131072, 0, 0, 0, 0, 78, 0, 1, 0, 0, 0, 0, 16}},
    {"nes2_board210_battery",
     {.board = 210, .prg_16k = 8, .chr_8k = 16, .flags6_low = BATT, .nes2 = true, .byte10 = 0x70},
     {},
     -1,
     true,
     {131072, 131072, 0, 8192, 0, 0, 210, 1, 0, 1, 0, 0, 0, 16}},
    {"nes2_board210_plain",
     {.board = 210, .prg_16k = 8, .chr_8k = 16, .nes2 = true},
     {},
     -1,
     true,
     {131072, 131072, 0, 0, 0, 0, 210, 2, 0, 0, 0, 0, 0, 16}},
    {"nes2_large_bank_count",
     {.board = 0, .prg_16k = 0x100, .chr_8k = 0x100, .nes2 = true},
     {},
     -1,
     true,
     {4194304, 2097152, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16}},
    {"nes2_exponent_prg_48k",
     {.board = 0, .nes2 = true},
     {{4, 14 << 2 | 1}, {9, 0x0F}},
     49152 + 8192,
     true,
     {49152, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16}},
    {"nes2_exponent_chr_8k",
     {.board = 0, .nes2 = true},
     {{5, 13 << 2}, {9, 0xF0}},
     32768 + 8192,
     true,
     {32768, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16}},
    {"nes2_timing_pal",
     {.board = 0, .nes2 = true, .byte12 = 1},
     {},
     -1,
     true,
     {32768, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 16}},
    {"nes2_timing_dendy",
     {.board = 0, .nes2 = true, .byte12 = 0xFF},
     {},
     -1,
     true,
     {32768, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 16}},

    {"refused_one_byte_short", {.board = 0}, {}, 40959, false, {}},
    {"refused_trainer_counts_toward_size", {.board = 0, .flags6_low = TRAIN}, {}, 40960 - 512, false, {}},
    {"refused_no_program", {.board = 0, .prg_16k = 0}, {}, -1, false, {}},
    {"refused_bad_signature", {.board = 0}, {{3, 0x1B}}, -1, false, {}},
    {"refused_exponent_above_107", {.board = 0, .nes2 = true}, {{4, 108}, {9, 0x0F}}, 0, false, {}},
    {"refused_exponent_too_large", {.board = 0, .nes2 = true}, {{4, 105}, {9, 0x0F}}, 0, false, {}},
    {"refused_exponent_chr_too_large", {.board = 0, .nes2 = true}, {{5, 107}, {9, 0xF0}}, 0, false, {}},
    {"refused_exponent_prg_below_4k",
     {.board = 0, .chr_8k = 0, .nes2 = true},
     {{4, 11 << 2}, {9, 0x0F}},
     2048,
     false,
     {}},
    {"refused_large_bank_count_short", {.board = 0, .prg_16k = 0xE00, .nes2 = true}, {}, 65536, false, {}},
};

class LoaderDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(LoaderDecode, HeaderDecodesOrIsRefused) {
    const DecodeCase& c = GetParam();
    // The trainer comes on top of body. With TRAIN and a body of 40960 - 512, the file is as long
    // as a complete image without a trainer, so a probe that left the trainer out of its size
    // check would wrongly take it.
    std::vector<u8> img = build_image(c.spec, c.patches, c.body);
    CartHeaderInfo h;
    // The fill exposes omissions on both paths: a field left unwritten by a successful probe keeps
    // 0xAB bytes, and a refusal has to clear the struct to pass the comparison with zero.
    std::memset(&h, 0xAB, sizeof h);
    bool ok = cyc_probe_cart_image(img.data(), img.size(), &h);
    // Fatal, because comparing fields makes no sense once the outcome itself is wrong.
    ASSERT_EQ(ok, c.ok);
    if (!ok) {
        // A refused probe leaves nothing half-decoded behind.
        CartHeaderInfo zero{};
        // Compares all bytes, so it also covers members that Want has no column for, such as nes2,
        // trainer and padding.
        EXPECT_EQ(std::memcmp(&h, &zero, sizeof h), 0);
        return;
    }
    const Want& w = c.want;
    // Plain bank counts multiply out, 8 * 16384 = 131072. NES 2.0 counts can go past a byte: 0x100
    // banks expect 4194304 bytes of program and 2097152 of pattern data.
    EXPECT_EQ(h.prg_size, w.prg);
    EXPECT_EQ(h.chr_size, w.chr);
    // In NES 2.0 rows a nibble n of byte 10 stands for 64 << n bytes, plain RAM in the low nibble
    // and nvram in the high one, so 0x77 gives 8192 of each. On-chip RAM is added even without a
    // nibble: board 80 expects 128. iNES rows use board defaults or byte 8 in 8 KB units, so byte8
    // = 2 gives 16384, but boards 16 and 157 ignore that byte.
    EXPECT_EQ(h.prg_ram, w.prg_ram);
    EXPECT_EQ(h.prg_nvram, w.prg_nvram);
    // An iNES header without pattern ROM gets 8192 bytes of pattern RAM, or 16384 on board 13 and
    // 32768 on board 96. Boards 77 and 119 get 8192 beside their ROM. NES 2.0 headers have to ask
    // for it: byte11 = 0x87 gives 64 << 7 = 8192 here and 64 << 8 = 16384 as chr_nvram, and
    // nes2_no_ram_defaults expects none.
    EXPECT_EQ(h.chr_ram, w.chr_ram);
    EXPECT_EQ(h.chr_nvram, w.chr_nvram);
    EXPECT_EQ(h.board, w.board);
    // Board 210 gets a submapper even when the header has none: 1 in the battery rows and 2 in the
    // plain ones, in both header formats.
    EXPECT_EQ(h.submapper, w.sub);
    // The four-screen bit depends on board and format. On board 78 an iNES header turns it into
    // submapper 3 and leaves four_screen at 0, while NES 2.0 keeps the bit and submapper 0. Board
    // 77 under iNES gets four_screen without the bit being set.
    EXPECT_EQ(h.four_screen, w.four);
    EXPECT_EQ(h.battery, w.battery);
    EXPECT_EQ(h.vertical, w.vertical);
    // Byte 12 counts only under NES 2.0, and only its low two bits do: 0xFF expects 3, while 3 in
    // an iNES header expects 0.
    EXPECT_EQ(h.timing, w.timing);
    EXPECT_EQ(h.console_type, w.console);
    EXPECT_EQ(h.data_offset, w.offset);
    // This and the trainer check take their expectation from the spec, not from the patched bytes.
    // That holds while no row patches byte 6 and a patch to byte 7 keeps the header format, as {7,
    // 0x01} does on an iNES header.
    EXPECT_EQ(h.nes2, c.spec.nes2 ? 1 : 0);
    EXPECT_EQ(h.trainer, (c.spec.flags6_low & TRAIN) ? 1 : 0);
    // Stray padding would matter elsewhere: the load tests compare whole CartHeaderInfo records
    // with memcmp.
    for (u8 b : h.padding) EXPECT_EQ(b, 0);
}

// The row's name ends the test name, as in
// Headers/LoaderDecode.HeaderDecodesOrIsRefused/nrom_vertical, so one row can be run by filter.
// Two rows with the same name would be rejected by GoogleTest.
INSTANTIATE_TEST_SUITE_P(Headers, LoaderDecode, ::testing::ValuesIn(decode_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoaderProbe, RefusesJunkAndShortData) {
    CartHeaderInfo h;
    EXPECT_FALSE(cyc_probe_cart_image(nullptr, 100, &h));
    // A complete header that announces two program banks and one pattern bank.
    const u8 sig[] = {'N', 'E', 'S', 0x1A, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Tries lengths 0 to 15. From four bytes on the signature is whole, so these cuts check that
    // it takes all 16 bytes to be read as a header.
    for (size_t n = 0; n < sizeof sig; ++n) {
        // Copied to a buffer of exactly n bytes so that a read past the end shows.
        std::vector<u8> cut(sig, sig + n);
        // An empty vector may hand out null, which the first check covers already. Length 0 is
        // therefore tried with a real pointer, so that the size alone must lead to the refusal.
        EXPECT_FALSE(cyc_probe_cart_image(n ? cut.data() : sig, n, &h)) << n << " bytes";
    }
    std::vector<u8> junk(65536);
    // The sequence starts 11, 48, 85, so it differs from the signature at the first byte, and the
    // buffer is far longer than a header.
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<u8>(i * 37 + 11);
    EXPECT_FALSE(cyc_probe_cart_image(junk.data(), junk.size(), &h));
    // A trainer announced but not present.
    std::vector<u8> img = build_image({.flags6_low = TRAIN}, {}, 0);
    // The builder has put in all 512 trainer bytes; this cuts the file down to the header and the
    // first 100 of them.
    img.resize(16 + 100);
    EXPECT_FALSE(cyc_probe_cart_image(img.data(), img.size(), &h));
}

// The complete image is 16 + 512 + 16384 + 8192 = 25104 bytes: header, trainer, one program bank
// and one pattern bank.
TEST(LoaderProbe, EveryShortenedImageIsRefused) {
    // Each cut through header, trainer, program and pattern data must refuse cleanly.
    std::vector<u8> img = build_image({.board = 4, .prg_16k = 1, .chr_8k = 1, .flags6_low = TRAIN});
    CartHeaderInfo h;
    // The whole image has to pass first; otherwise the refusals below could come from something
    // other than the cut.
    ASSERT_TRUE(cyc_probe_cart_image(img.data(), img.size(), &h));
    // The cuts sit on and just before the boundaries: nothing at all, one byte short of the
    // header, header only, one byte short of the trainer, no program data, one byte short of the
    // program (16911), and one byte short of the whole file (25103).
    for (size_t n :
         {size_t{0}, size_t{15}, size_t{16}, size_t{527}, size_t{528}, size_t{528 + 16383}, img.size() - 1}) {
        // Copied into its own buffer, so that a memory checker can notice a read past the
        // shortened end, which inside img would hit valid data.
        std::vector<u8> cut(img.begin(), img.begin() + static_cast<long>(n));
        EXPECT_FALSE(cyc_probe_cart_image(cut.data(), cut.size(), &h)) << n << " bytes";
    }
}

// Shaped like DecodeCase, but with a single verdict in place of expected fields, since
// cart_header_acceptable answers yes or no.
struct AcceptCase {
    const char* name;
    kt::InesSpec spec;
    // Patching byte 7 has to respect the header format. 0x0A on an NES 2.0 row keeps the format
    // bits (8) and adds console type 2; writing 2 alone would turn the header back into iNES.
    std::vector<Patch> patches;
    // The rows all use -1. Their patches touch only bytes 7 and 12, so the sizes announced by the
    // spec still match the header.
    long long body;
    // A false row is still a well-formed header with all its data present; it asks for something
    // the loader does not run.
    bool accepted;
};

// Names the row in failure messages, as a struct holding a spec and a vector has no readable form
// of its own.
void PrintTo(const AcceptCase& c, std::ostream* os) { *os << c.name; }

// Many rows come in pairs on either side of a rule. With 64 << n per nibble, byte10 = 0x0B is
// 131072 bytes, right at the limit, and 0x1B adds 128 and goes over; byte11 = 0x0E is 1 MiB of
// pattern RAM, and 0x1E again adds 128. Other pairs depend on the board: board 5 takes 8 KB plus
// 32 KB (0x97) but not 8 KB plus 16 KB (0x87), and board 1 takes 16 KB of program RAM with 16 KB
// of pattern RAM but not 32 KB with 16 KB.
const AcceptCase accept_cases[] = {
    {"nrom", {.board = 0}, {}, -1, true},
    {"console_type_vs", {.board = 0}, {{7, 0x01}}, -1, false},
    {"console_type_nes2", {.board = 0, .nes2 = true}, {{7, 0x0A}}, -1, false},
    {"nes2_timing_dendy", {.board = 0, .nes2 = true, .byte12 = 3}, {}, -1, false},
    {"nes2_timing_pal", {.board = 0, .nes2 = true, .byte12 = 1}, {}, -1, true},
    {"nes2_timing_multi", {.board = 0, .nes2 = true, .byte12 = 2}, {}, -1, true},
    {"ines_byte12_ignored", {.board = 0}, {{12, 3}}, -1, true},
    {"prg_ram_at_limit", {.board = 0, .nes2 = true, .byte10 = 0x0B}, {}, -1, true},
    {"prg_ram_over_limit", {.board = 0, .nes2 = true, .byte10 = 0x1B}, {}, -1, false},
    {"chr_ram_at_limit", {.board = 0, .chr_8k = 0, .nes2 = true, .byte11 = 0x0E}, {}, -1, true},
    {"chr_ram_over_limit", {.board = 0, .chr_8k = 0, .nes2 = true, .byte11 = 0x1E}, {}, -1, false},
    {"chr_nvram_only", {.board = 0, .chr_8k = 0, .nes2 = true, .byte11 = 0x70}, {}, -1, true},
    {"rom_and_ram_pattern", {.board = 0, .nes2 = true, .byte11 = 0x07}, {}, -1, false},
    {"no_pattern_memory", {.board = 0, .chr_8k = 0, .nes2 = true}, {}, -1, false},

    // clang-format off
    {"mmc1_ines_plain", {.board = 1, .prg_16k = 8, .chr_8k = 0}, {}, -1, true},
    {"mmc1_four_screen", {.board = 1, .prg_16k = 8, .chr_8k = 0, .flags6_low = FOUR}, {}, -1, false},
    {"mmc1_prg_1m", {.board = 1, .prg_16k = 64, .chr_8k = 0}, {}, -1, false},
    {"mmc1_prg_512k_chr_ram", {.board = 1, .prg_16k = 32, .chr_8k = 0}, {}, -1, true},
    {"mmc1_prg_512k_chr_rom_16k", {.board = 1, .prg_16k = 32, .chr_8k = 2}, {}, -1, false},
    {"mmc1_chr_256k", {.board = 1, .prg_16k = 8, .chr_8k = 32}, {}, -1, false},
    {"mmc1_ines_big_ram_big_chr", {.board = 1, .prg_16k = 8, .chr_8k = 16}, {}, -1, true},
    {"mmc1_nes2_32k_ram_16k_chr", {.board = 1, .prg_16k = 8, .chr_8k = 0, .nes2 = true, .byte10 = 0x09, .byte11 = 0x08}, {}, -1, false},
    {"mmc1_nes2_16k_ram_16k_chr", {.board = 1, .prg_16k = 8, .chr_8k = 0, .nes2 = true, .byte10 = 0x08, .byte11 = 0x08}, {}, -1, true},
    {"mmc1_nes2_16k_ram_128k_chr", {.board = 1, .prg_16k = 8, .chr_8k = 16, .nes2 = true, .byte10 = 0x08}, {}, -1, false},
    {"mmc1_sub1", {.board = 1, .prg_16k = 32, .chr_8k = 0, .nes2 = true, .submapper = 1, .byte10 = 0x70, .byte11 = 0x07}, {}, -1, true},
    {"mmc1_sub1_small_prg", {.board = 1, .prg_16k = 16, .chr_8k = 0, .nes2 = true, .submapper = 1, .byte10 = 0x70, .byte11 = 0x07}, {}, -1, false},
    {"mmc1_sub2", {.board = 1, .prg_16k = 16, .chr_8k = 0, .nes2 = true, .submapper = 2, .byte10 = 0x08, .byte11 = 0x07}, {}, -1, true},
    {"mmc1_sub2_8k_ram", {.board = 1, .prg_16k = 16, .chr_8k = 0, .nes2 = true, .submapper = 2, .byte10 = 0x07, .byte11 = 0x07}, {}, -1, false},
    {"mmc1_sub4", {.board = 155, .prg_16k = 16, .chr_8k = 0, .nes2 = true, .submapper = 4, .byte10 = 0x09, .byte11 = 0x07}, {}, -1, true},
    {"mmc1_sub4_8k_ram", {.board = 155, .prg_16k = 16, .chr_8k = 0, .nes2 = true, .submapper = 4, .byte10 = 0x07, .byte11 = 0x07}, {}, -1, false},
    // clang-format on
    {"mmc1_sub5", {.board = 1, .prg_16k = 2, .chr_8k = 1, .nes2 = true, .submapper = 5}, {}, -1, true},
    {"mmc1_sub5_big_prg", {.board = 1, .prg_16k = 4, .chr_8k = 1, .nes2 = true, .submapper = 5}, {}, -1, false},
    {"mmc1_sub3", {.board = 1, .prg_16k = 4, .chr_8k = 1, .nes2 = true, .submapper = 3}, {}, -1, true},
    {"mmc1_sub6", {.board = 1, .prg_16k = 4, .chr_8k = 1, .nes2 = true, .submapper = 6}, {}, -1, false},
    {"mmc1_sub8", {.board = 1, .prg_16k = 4, .chr_8k = 1, .nes2 = true, .submapper = 8}, {}, -1, false},

    // clang-format off
    {"uxrom_sub2", {.board = 2, .nes2 = true, .submapper = 2}, {}, -1, true},
    {"uxrom_sub3", {.board = 2, .nes2 = true, .submapper = 3}, {}, -1, false},
    {"mmc5_two_rams", {.board = 5, .nes2 = true, .byte10 = 0x97}, {}, -1, true},
    {"mmc5_two_rams_odd", {.board = 5, .nes2 = true, .byte10 = 0x87}, {}, -1, false},
    {"mmc5_64k_ram", {.board = 5, .nes2 = true, .byte10 = 0x0A}, {}, -1, true},
    {"mmc5_four_screen", {.board = 5, .flags6_low = FOUR}, {}, -1, false},
    {"mmc5_sub1", {.board = 5, .nes2 = true, .submapper = 1}, {}, -1, false},
    {"board16_sub5_eeprom", {.board = 16, .nes2 = true, .submapper = 5, .byte10 = 0x20}, {}, -1, true},
    {"board16_sub4_eeprom", {.board = 16, .nes2 = true, .submapper = 4, .byte10 = 0x20}, {}, -1, false},
    {"board16_sub4_plain", {.board = 16, .nes2 = true, .submapper = 4}, {}, -1, true},
    {"board16_sub1", {.board = 16, .nes2 = true, .submapper = 1}, {}, -1, false},
    {"board16_prg_ram", {.board = 16, .nes2 = true, .byte10 = 0x02}, {}, -1, false},
    {"board16_prg_512k", {.board = 16, .prg_16k = 32}, {}, -1, false},
    {"board18_16k_ram", {.board = 18, .nes2 = true, .byte10 = 0x08}, {}, -1, false},
    {"board19_pattern_ram", {.board = 19, .chr_8k = 0, .nes2 = true, .byte11 = 0x07}, {}, -1, false},
    {"board19_sub1_with_ram", {.board = 19, .nes2 = true, .submapper = 1, .byte10 = 0x07}, {}, -1, false},
    {"board19_sub1_no_ram", {.board = 19, .nes2 = true, .submapper = 1}, {}, -1, true},
    {"board19_sub6", {.board = 19, .nes2 = true, .submapper = 6}, {}, -1, false},
    {"board20_never", {.board = 20, .prg_16k = 1, .chr_8k = 0}, {}, -1, false},
    {"board23_sub3", {.board = 23, .nes2 = true, .submapper = 3}, {}, -1, true},
    {"board25_sub4", {.board = 25, .nes2 = true, .submapper = 4}, {}, -1, false},
    {"board32_sub1", {.board = 32, .nes2 = true, .submapper = 1}, {}, -1, true},
    {"board32_sub2", {.board = 32, .nes2 = true, .submapper = 2}, {}, -1, false},
    {"board40_64k", {.board = 40, .prg_16k = 4, .chr_8k = 1}, {}, -1, true},
    {"board40_32k", {.board = 40, .prg_16k = 2, .chr_8k = 1}, {}, -1, false},
    {"board40_with_ram", {.board = 40, .prg_16k = 4, .chr_8k = 1, .byte8 = 1}, {}, -1, false},
    {"board68_rom", {.board = 68, .prg_16k = 8, .chr_8k = 16}, {}, -1, true},
    {"board68_pattern_ram", {.board = 68, .prg_16k = 8, .chr_8k = 0}, {}, -1, false},
    {"board71_sub1", {.board = 71, .nes2 = true, .submapper = 1}, {}, -1, true},
    {"board232_sub2", {.board = 232, .nes2 = true, .submapper = 2}, {}, -1, false},
    {"board78_ines_four_screen", {.board = 78, .prg_16k = 8, .chr_8k = 16, .flags6_low = FOUR}, {}, -1, true},
    {"board78_nes2_four_screen", {.board = 78, .prg_16k = 8, .chr_8k = 16, .flags6_low = FOUR, .nes2 = true}, {}, -1, false},
    {"board78_sub2", {.board = 78, .nes2 = true, .submapper = 2}, {}, -1, false},
    {"board80_ines", {.board = 80, .prg_16k = 8, .chr_8k = 16}, {}, -1, true},
    {"board82_16k_ram", {.board = 82, .nes2 = true, .byte10 = 0x08}, {}, -1, false},
    {"board96_ines", {.board = 96, .prg_16k = 8, .chr_8k = 0}, {}, -1, true},
    {"board96_256k", {.board = 96, .prg_16k = 16, .chr_8k = 0}, {}, -1, false},
    {"board96_8k_pattern_ram", {.board = 96, .chr_8k = 0, .nes2 = true, .byte11 = 0x07}, {}, -1, false},
    {"board118_four_screen", {.board = 118, .prg_16k = 8, .chr_8k = 16, .flags6_low = FOUR}, {}, -1, false},
    {"board119_64k", {.board = 119, .prg_16k = 8, .chr_8k = 8}, {}, -1, true},
    {"board119_128k", {.board = 119, .prg_16k = 8, .chr_8k = 16}, {}, -1, false},
    {"board119_four_screen", {.board = 119, .prg_16k = 8, .chr_8k = 8, .flags6_low = FOUR}, {}, -1, false},
    {"board119_sub1", {.board = 119, .prg_16k = 8, .chr_8k = 8, .nes2 = true, .submapper = 1, .byte11 = 0x07}, {}, -1, false},
    {"board119_nes2_16k_ram", {.board = 119, .prg_16k = 8, .chr_8k = 8, .nes2 = true, .byte11 = 0x08}, {}, -1, false},
    {"board119_nes2", {.board = 119, .prg_16k = 8, .chr_8k = 8, .nes2 = true, .byte11 = 0x07}, {}, -1, true},
    {"board77_32k", {.board = 77, .prg_16k = 8, .chr_8k = 4}, {}, -1, true},
    {"board77_64k", {.board = 77, .prg_16k = 8, .chr_8k = 8}, {}, -1, false},
    {"board77_prg_1m", {.board = 77, .prg_16k = 64, .chr_8k = 4}, {}, -1, false},
    {"board77_nes2_no_four_screen", {.board = 77, .prg_16k = 8, .chr_8k = 4, .nes2 = true, .byte11 = 0x07}, {}, -1, false},
    {"board77_nes2_four_screen", {.board = 77, .prg_16k = 8, .chr_8k = 4, .flags6_low = FOUR, .nes2 = true, .byte11 = 0x07}, {}, -1, true},
    // clang-format on
    {"board153_ines", {.board = 153, .prg_16k = 32, .chr_8k = 0}, {}, -1, true},
    {"board153_nes2_with_ram",
     {.board = 153, .prg_16k = 32, .chr_8k = 0, .nes2 = true, .byte10 = 0x77, .byte11 = 0x07},
     {},
     -1,
     false},
    {"board157_ines", {.board = 157, .prg_16k = 16, .chr_8k = 0}, {}, -1, true},
    {"board157_pattern_rom", {.board = 157, .prg_16k = 16, .chr_8k = 1}, {}, -1, false},
    {"board159_ines", {.board = 159, .prg_16k = 16, .chr_8k = 16}, {}, -1, true},
    {"board159_nes2_no_eeprom", {.board = 159, .prg_16k = 16, .chr_8k = 16, .nes2 = true}, {}, -1, false},
    {"board185_ines", {.board = 185, .prg_16k = 2, .chr_8k = 1}, {}, -1, true},
    {"board185_chr_16k", {.board = 185, .prg_16k = 2, .chr_8k = 2}, {}, -1, false},
    {"board185_prg_64k", {.board = 185, .prg_16k = 4, .chr_8k = 1}, {}, -1, false},
    {"board185_sub4", {.board = 185, .nes2 = true, .submapper = 4}, {}, -1, true},
    {"board185_sub3", {.board = 185, .nes2 = true, .submapper = 3}, {}, -1, false},
    {"board210_ines_plain", {.board = 210, .prg_16k = 8, .chr_8k = 16}, {}, -1, true},
    {"board210_ines_battery", {.board = 210, .prg_16k = 8, .chr_8k = 16, .flags6_low = BATT}, {}, -1, true},
    {"board210_sub2_with_ram", {.board = 210, .nes2 = true, .submapper = 2, .byte10 = 0x07}, {}, -1, false},
    {"board210_sub3", {.board = 210, .nes2 = true, .submapper = 3}, {}, -1, false},
    {"board210_pattern_ram", {.board = 210, .chr_8k = 0, .nes2 = true, .submapper = 1, .byte11 = 0x07}, {}, -1, false},
    {"other_board_sub0", {.board = 66, .nes2 = true}, {}, -1, true},
    {"other_board_sub1", {.board = 66, .nes2 = true, .submapper = 1}, {}, -1, false},
};

class LoaderAccept : public ::testing::TestWithParam<AcceptCase> {};

// Covers the second stage alone. A header that passes here can still be refused by a load if the
// image is too short, which is the probe's concern.
TEST_P(LoaderAccept, AcceptanceRules) {
    const AcceptCase& c = GetParam();
    std::vector<u8> img = build_image(c.spec, c.patches, c.body);
    CartHeaderInfo h;
    // Fatal, because a refused probe zeroes h and the verdict would then be about an empty header.
    // What decoding fills in is judged as well: iNES board 159 is accepted with the 128 bytes of
    // nvram the probe adds, while the NES 2.0 header that names none is refused. Board 77 behaves
    // the same way with its four-screen flag.
    ASSERT_TRUE(cyc_probe_cart_image(img.data(), img.size(), &h));
    // Only the decoded header is passed on, so the verdict cannot depend on the image bytes or on
    // a cartridge loaded earlier.
    EXPECT_EQ(cart_header_acceptable(&h), c.accepted);
}

// Shares the prefix Headers with the decode suite; the suite name keeps the two sets of tests
// apart, so a row name may appear in both tables.
INSTANTIATE_TEST_SUITE_P(Headers, LoaderAccept, ::testing::ValuesIn(accept_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
