// Loading a cartridge into the machine record: buffer sizes and contents, the
// record fields, boards with pattern RAM behind their ROM, refusals that must
// leave the loaded cartridge alone, and the public test ROMs as real images.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/bus.h"
#include "core/crc32.h"
#include "core/loader.h"
#include "core/rom_database.h"
#include "core/run_loop.h"
#include "tests/core/loader_images.h"

namespace {

using loader_test::build_image;
using loader_test::Patch;

// Loads images through cart_load_image and inspects what ends up in the global cyc_cart record. A
// table-driven test compares the program and pattern buffers with the image they came from; single
// tests follow header fields, a database row, replacement of an earlier cartridge and refused
// loads. The tests share cyc_cart, cyc_prg_modified and cyc_native_disabled, so each sets up or
// loads what it needs before checking. The last test walks the ROMs listed in a manifest. The
// constants below are header flag bits passed as flags6_low.
constexpr u8 VERT = 1, BATT = 2, TRAIN = 4;

// Returns true for n = 0, which the padding check relies on when the pattern ROM fills its buffer
// exactly.
bool all_bytes(const u8* p, size_t n, u8 value) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != value) return false;
    return true;
}

// Expected buffers for one image. Sizes are in bytes, and each memory has two of them: what the
// image holds and the power of two it is stored in, such as 81920 bytes of program in 131072.
struct BufferCase {
    const char* name;
    kt::InesSpec spec;
    std::vector<Patch> patches;
    // Must be given in full when a patch sets an exponent size, because -1 uses the spec's bank
    // counts and ignores patched bytes. For example, 13 << 2 | 1 means 3 << 13 = 24576 bytes.
    long long body;
    u32 prg_size, prg_buffer;
    u32 prg_tail_from;         // past the image the buffer repeats image[prg_tail_from, prg_size)
    u32 chr_size, chr_buffer;  // pattern size as recorded, power-of-two buffer
    u8 chr_is_ram;
    // A zero offset with a non-zero size means the whole pattern memory is RAM. A non-zero offset
    // places RAM behind the ROM buffer, and both zero means there is none.
    u32 chr_ram_offset, chr_ram_size;
};

// GoogleTest calls this to describe a row; without it a failure would print the struct as raw
// bytes.
void PrintTo(const BufferCase& c, std::ostream* os) { *os << c.name; }

// Exponent forms: byte 4 or 5 = E << 2 | M gives (2M + 1) << E.
// clang-format off
const BufferCase buffer_cases[] = {
    {"prg_24k_in_32k", {.board = 0, .chr_8k = 1, .nes2 = true}, {{4, 13 << 2 | 1}, {9, 0x0F}}, 24576 + 8192,
     24576, 32768, 16384, 8192, 8192, 0, 0, 0},
    {"prg_80k_in_128k", {.board = 1, .prg_16k = 5, .chr_8k = 0}, {}, -1,
     81920, 131072, 65536, 8192, 8192, 1, 0, 8192},
    {"prg_32k_exact", {.board = 0}, {}, -1, 32768, 32768, 0, 8192, 8192, 0, 0, 0},
    {"chr_rom_24k_in_32k", {.board = 0, .nes2 = true}, {{5, 13 << 2 | 1}, {9, 0xF0}}, 32768 + 24576,
     32768, 32768, 0, 24576, 32768, 0, 0, 0},
    {"chr_rom_2k_in_4k", {.board = 0, .nes2 = true}, {{5, 11 << 2}, {9, 0xF0}}, 32768 + 2048,
     32768, 32768, 0, 2048, 4096, 0, 0, 0},
    {"chr_ram_2k_in_4k", {.board = 0, .chr_8k = 0, .nes2 = true, .byte11 = 0x05}, {}, -1,
     32768, 32768, 0, 2048, 4096, 1, 0, 2048},
    {"chr_ram_and_nvram", {.board = 0, .chr_8k = 0, .nes2 = true, .byte11 = 0x77}, {}, -1,
     32768, 32768, 0, 16384, 16384, 1, 0, 16384},
    {"board119_ram_after_64k_rom", {.board = 119, .prg_16k = 8, .chr_8k = 8}, {}, -1,
     131072, 131072, 0, 65536, 65536, 0, 65536, 8192},
    {"board119_ram_after_24k_rom", {.board = 119, .nes2 = true, .byte11 = 0x07}, {{5, 13 << 2 | 1}, {9, 0xF0}}, 32768 + 24576,
     32768, 32768, 0, 24576, 32768, 0, 32768, 8192},
    {"board77_ram_after_32k_rom", {.board = 77, .prg_16k = 8, .chr_8k = 4}, {}, -1,
     131072, 131072, 0, 32768, 32768, 0, 32768, 8192},
};
// clang-format on

class LoaderBuffers : public ::testing::TestWithParam<BufferCase> {};

TEST_P(LoaderBuffers, SizesAndContents) {
    const BufferCase& c = GetParam();
    std::vector<u8> img = build_image(c.spec, c.patches, c.body);
    // Fatal on failure, because the checks below read through the record's buffer pointers.
    ASSERT_TRUE(cart_load_image(img.data(), img.size()));
    const CartState& s = cyc_cart;
    // Program data starts right after the 16-byte header, since no row in this table asks for a
    // trainer. A row with one would need 528 here.
    const u8* prg = img.data() + 16;
    const u8* chr = prg + c.prg_size;

    EXPECT_EQ(s.prg_size, c.prg_size);
    // The bank count follows the padded buffer, not the recorded size: 80 KB of program gives
    // 131072 / 4096 = 32 banks, not 20.
    EXPECT_EQ(s.prg_banks_4k, c.prg_buffer / 4096);
    ASSERT_NE(s.prg_rom, nullptr);
    EXPECT_EQ(std::memcmp(s.prg_rom, prg, c.prg_size), 0);
    // The board's address lines see the image's remainder again, not zeros: an
    // 80 KB image's last 16 KB bank is its own last 16 KB.
    for (u32 o = c.prg_size; o < c.prg_buffer; ++o) {
        // Maps a padding offset back into the repeated tail. For 80 KB the tail is 65536 to 81919,
        // so offset 81920 reads 65536 and offset 131071 reads 65536 + 49151 % 16384 = 81919. An
        // exact fit never gets here, as the loop has nothing to do.
        const u32 from = c.prg_tail_from + (o - c.prg_size) % (c.prg_size - c.prg_tail_from);
        // ASSERT stops at the first wrong byte; EXPECT could report tens of thousands of them.
        ASSERT_EQ(s.prg_rom[o], prg[from]) << "offset " << o;
    }

    EXPECT_EQ(s.chr_size, c.chr_size);
    // Counts the ROM buffer only. Board 119 with 24 KB of ROM expects 32 banks, although its 8 KB
    // of RAM follows at offset 32768.
    EXPECT_EQ(s.chr_banks_1k, c.chr_buffer / 1024);
    EXPECT_EQ(s.chr_is_ram, c.chr_is_ram);
    EXPECT_EQ(s.chr_ram_offset, c.chr_ram_offset);
    EXPECT_EQ(s.chr_ram_size, c.chr_ram_size);
    ASSERT_NE(s.chr, nullptr);
    if (c.chr_is_ram) {
        // Pattern RAM has no bytes in the image to compare with and must start as zeros over the
        // whole buffer, including the part past chr_size in the 2 KB row.
        EXPECT_TRUE(all_bytes(s.chr, c.chr_buffer, 0));
    } else {
        EXPECT_EQ(std::memcmp(s.chr, chr, c.chr_size), 0);
        // Pattern padding is zero, unlike program padding, which repeats the image.
        EXPECT_TRUE(all_bytes(s.chr + c.chr_size, c.chr_buffer - c.chr_size, 0));
    }
    // Pattern RAM behind the ROM is real, zeroed memory (a sanitizer build catches a short buffer).
    if (c.chr_ram_offset) {
        // This range lies beyond chr_buffer, so the allocation has to be larger than the bank
        // count suggests: 32768 + 8192 bytes for the board 119 row with 24 KB of ROM.
        EXPECT_TRUE(all_bytes(s.chr + c.chr_ram_offset, c.chr_ram_size, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Images, LoaderBuffers, ::testing::ValuesIn(buffer_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoaderLoad, RecordTakesTheDecodedHeader) {
    std::vector<u8> img = build_image({.board = 4, .prg_16k = 8, .chr_8k = 16, .flags6_low = VERT | BATT | TRAIN});
    CartHeaderInfo h;
    ASSERT_TRUE(cyc_probe_cart_image(img.data(), img.size(), &h));
    // Both flags are set first, so finding them at 0 afterwards shows that the load resets them.
    cyc_prg_modified = 1;
    cyc_native_disabled = 1;
    ASSERT_TRUE(cart_load_image(img.data(), img.size()));
    // A bytewise comparison, so the record must hold the same header the probe gives on its own,
    // padding bytes included.
    EXPECT_EQ(std::memcmp(&cyc_cart.header, &h, sizeof h), 0);
    EXPECT_EQ(cyc_cart.board, 4);
    // The header's battery puts these 8192 bytes under nvram, and the record's size has to include
    // them.
    EXPECT_EQ(cyc_cart.prg_ram_size, 8192u);
    EXPECT_EQ(cyc_cart.mirroring, MIRROR_VERTICAL);
    EXPECT_EQ(cyc_prg_modified, 0);
    EXPECT_EQ(cyc_native_disabled, 0);
    // The trainer is skipped, not loaded.
    EXPECT_EQ(std::memcmp(cyc_cart.prg_rom, img.data() + 528, 131072), 0);

    // A second load without flags shows that mirroring and RAM size are set anew, not left over
    // from the first cartridge.
    std::vector<u8> horizontal = build_image({.board = 0});
    ASSERT_TRUE(cart_load_image(horizontal.data(), horizontal.size()));
    EXPECT_EQ(cyc_cart.mirroring, MIRROR_HORIZONTAL);
    EXPECT_EQ(cyc_cart.prg_ram_size, 0u);
}

// The header has no battery flag and names no RAM, yet board 153 gets 8 KB of save RAM, filled
// with 0xFF instead of zeros.
TEST(LoaderLoad, Board153SaveRamStartsErased) {
    std::vector<u8> img = build_image({.board = 153, .prg_16k = 32, .chr_8k = 0});
    ASSERT_TRUE(cart_load_image(img.data(), img.size()));
    EXPECT_EQ(cyc_cart.prg_ram_size, 8192u);
    EXPECT_TRUE(all_bytes(cyc_cart.prg_ram, 8192, 0xFF));
}

TEST(LoaderLoad, DatabaseCorrectionReachesTheRecord) {
    std::vector<u8> img = build_image({.board = 16, .prg_16k = 16, .chr_8k = 16});
    RomDbRow row{};
    // The checksum covers everything after the 16-byte header, so the row matches this image
    // whatever its header says.
    row.crc32 = crc32_bytes(img.data() + 16, img.size() - 16);
    row.board = 159;
    row.alt_board = 16;
    row.ram_sizes_valid = 1;
    row.prg_nvram_size = 128;
    // These equal the image's own sizes, 16 * 16384 and 16 * 8192, so the row corrects the board
    // and the RAM but not the ROM sizes.
    row.prg_size = 262144;
    row.chr_size = 131072;
    // Passes a table of one row in place of the built-in one.
    ASSERT_TRUE(cart_load_image_with(img.data(), img.size(), &row, 1));
    EXPECT_EQ(cyc_cart.board, 159);
    EXPECT_EQ(cyc_cart.header.prg_nvram, 128u);
    EXPECT_EQ(cyc_cart.prg_ram_size, 128u);
    // The same image against the built-in table stays board 16, without EEPROM.
    ASSERT_TRUE(cart_load_image(img.data(), img.size()));
    EXPECT_EQ(cyc_cart.board, 16);
    EXPECT_EQ(cyc_cart.prg_ram_size, 0u);
}

TEST(LoaderLoad, NextLoadReplacesTheCartridge) {
    // The last argument is the filler seed. Different seeds give the two images different program
    // bytes, so a stale buffer cannot pass for the new one.
    std::vector<u8> a = build_image({.board = 0}, {}, -1, 1);
    std::vector<u8> b = build_image({.board = 2, .prg_16k = 8, .chr_8k = 0}, {}, -1, 2);
    ASSERT_TRUE(cart_load_image(a.data(), a.size()));
    // Marks the old pattern buffer. Image a has 0x51 at this position, so 0x55 can come only from
    // this write and must be gone after both later loads.
    cyc_cart.chr[0] = 0x55;
    ASSERT_TRUE(cart_load_image(b.data(), b.size()));
    EXPECT_EQ(cyc_cart.board, 2);
    EXPECT_EQ(cyc_cart.prg_size, 131072u);
    EXPECT_EQ(std::memcmp(cyc_cart.prg_rom, b.data() + 16, 131072), 0);
    EXPECT_EQ(cyc_cart.chr[0], 0);
    ASSERT_TRUE(cart_load_image(a.data(), a.size()));
    EXPECT_EQ(std::memcmp(cyc_cart.chr, a.data() + 16 + 32768, 8192), 0);
}

TEST(LoaderLoad, LoadDoesNotFreeBuffersItDidNotMake) {
    // A record filled by someone else (a test rig, a cleared machine) holds no
    // buffers of the loader's; loading over it must not release them.
    std::vector<u8> img = build_image({.board = 0});
    // Static arrays, which a release through the allocator would corrupt or crash on.
    static u8 foreign_prg[32768], foreign_chr[8192];
    std::memset(&cyc_cart, 0, sizeof cyc_cart);
    cyc_cart.prg_rom = foreign_prg;
    cyc_cart.chr = foreign_chr;
    ASSERT_TRUE(cart_load_image(img.data(), img.size()));
    EXPECT_NE(cyc_cart.prg_rom, foreign_prg);
}

// Searches the 12-bit range of NES 2.0 board numbers, so the refusal test goes on working when
// support for more boards is added. Returns -1 if every number is supported.
int first_unsupported_board() {
    for (int b = 0; b < 4096; ++b)
        if (!board_supported(b)) return b;
    return -1;
}

TEST(LoaderLoad, RefusedLoadLeavesTheCartridgeUntouched) {
    std::vector<u8> good = build_image({.board = 4, .prg_16k = 8, .chr_8k = 16, .flags6_low = BATT});
    ASSERT_TRUE(cart_load_image(good.data(), good.size()));
    // Board registers and machine flags in a state no fresh load would produce.
    cyc_cart.reg[3] = 0x5A;
    cyc_cart.irq_latch = 0x33;
    cyc_cart.prg_ram[100] = 0x77;
    cyc_prg_modified = 1;
    cyc_native_disabled = 1;
    // A bytewise snapshot that includes the buffer pointers, so moving to new buffers with equal
    // contents would also show.
    std::vector<u8> before(sizeof cyc_cart);
    std::memcpy(before.data(), &cyc_cart, sizeof cyc_cart);
    // Both buffers hold 131072 bytes: 8 * 16384 of program and 16 * 8192 of pattern data. They lie
    // outside the record and need their own copies.
    std::vector<u8> prg_before(cyc_cart.prg_rom, cyc_cart.prg_rom + 131072);
    std::vector<u8> chr_before(cyc_cart.chr, cyc_cart.chr + 131072);

    const int unsupported = first_unsupported_board();
    ASSERT_GE(unsupported, 0);
    struct Refusal {
        const char* what;
        std::vector<u8> image;
    };
    std::vector<u8> truncated = build_image({.board = 0});
    truncated.pop_back();
    // As long as a full board 0 image, 16 + 32768 + 8192 = 40976, so its size alone gives no
    // reason to refuse it.
    std::vector<u8> junk(40976, 0x4E);
    // The rows fail at different stages: signature, length, board support and the acceptance
    // rules. 0xBB asks for 128 KB of plain RAM and another 128 KB of battery RAM, where 128 KB in
    // total is the limit.
    const Refusal refusals[] = {
        {"junk", junk},
        {"truncated", truncated},
        {"header only", kt::ines_header({.board = 0})},
        {"unsupported board", build_image({.board = unsupported, .nes2 = true})},
        {"console type", build_image({.board = 0}, {{7, 0x02}})},
        {"dendy timing", build_image({.board = 0, .nes2 = true, .byte12 = 3})},
        {"disk add-on as cartridge", build_image({.board = 20, .prg_16k = 1, .chr_8k = 0})},
        {"program RAM over limit", build_image({.board = 0, .nes2 = true, .byte10 = 0xBB})},
        {"board 119 pattern ROM too large", build_image({.board = 119, .prg_16k = 8, .chr_8k = 16})},
        {"pattern ROM and RAM", build_image({.board = 0, .nes2 = true, .byte11 = 0x07})},
    };
    // The good cartridge is not reloaded between rows, so damage from one refusal shows up in that
    // row and those after it.
    for (const Refusal& r : refusals) {
        EXPECT_FALSE(cart_load_image(r.image.data(), r.image.size())) << r.what;
        EXPECT_EQ(std::memcmp(before.data(), &cyc_cart, sizeof cyc_cart), 0) << r.what;
        EXPECT_EQ(std::memcmp(prg_before.data(), cyc_cart.prg_rom, prg_before.size()), 0) << r.what;
        EXPECT_EQ(std::memcmp(chr_before.data(), cyc_cart.chr, chr_before.size()), 0) << r.what;
        EXPECT_EQ(cyc_prg_modified, 1) << r.what;
        EXPECT_EQ(cyc_native_disabled, 1) << r.what;
    }
    EXPECT_FALSE(cart_load_image(nullptr, 0));
    EXPECT_EQ(std::memcmp(before.data(), &cyc_cart, sizeof cyc_cart), 0);
}

// One row of the test-ROM manifest, as far as the header tells it.
struct ManifestRom {
    // Kept as text because the columns are not purely numeric: sub may be empty, chr_k may be
    // "RAM", and mirroring is compared only for "H" and "V".
    std::string path, fmt, mapper, sub, prg_k, chr_k, mirroring, battery;
};

std::vector<ManifestRom> manifest_roms() {
    std::vector<ManifestRom> roms;
    std::string manifest = kt::testrom_path("MANIFEST.tsv");
    if (manifest.empty()) return roms;
    std::ifstream in(manifest);
    std::string line;
    std::getline(in, line);  // column names
    while (std::getline(in, line)) {
        std::vector<std::string> col;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, '\t')) col.push_back(cell);
        // The length test comes first so that col[4] and the later columns exist. Rows of other
        // formats are left out.
        if (col.size() < 11 || (col[4] != "iNES" && col[4] != "NES2.0")) continue;
        roms.push_back({col[0], col[4], col[5], col[6], col[7], col[8], col[9], col[10]});
    }
    return roms;
}

// Test ROMs on supported boards that the acceptance rules turn away, and why.
const char* known_refusal(const std::string& path) {
    static const struct {
        const char* path;
        const char* why;
    } refusals[] = {
        {"blargg_collection/full_palette/flowing_palette.nes",
         "iNES header with text in bytes 8-15: byte 8 reads as 784 KiB of program RAM"},
        {"extra_collection/mmc5ramsize/mmc5ramsize_s_ines2_32.nes", "256 KiB of program RAM is over the limit"},
        {"extra_collection/mmc5ramsize/mmc5ramsize_u_ines2_32.nes", "256 KiB of program RAM is over the limit"},
        {"extra_collection/mmc5ramsize/mmc5ramsize_s_ines2_64.nes", "512 KiB of program RAM is over the limit"},
        {"extra_collection/mmc5ramsize/mmc5ramsize_u_ines2_64.nes", "512 KiB of program RAM is over the limit"},
        {"extra_collection/mmc5ramsize/mmc5ramsize_s_ines2_128.nes", "1 MiB of program RAM is over the limit"},
        {"extra_collection/mmc5ramsize/mmc5ramsize_u_ines2_128.nes", "1 MiB of program RAM is over the limit"},
    };
    // The path must match exactly. A null result means the ROM is expected to load if its board is
    // supported.
    for (const auto& r : refusals)
        if (path == r.path) return r.why;
    return nullptr;
}

TEST(LoaderTestRoms, HeadersDecodeAsListedAndSupportedBoardsLoad) {
    const std::vector<ManifestRom> roms = manifest_roms();
    // A missing or empty manifest fails the test here; otherwise the loop would pass without
    // checking a single ROM.
    ASSERT_FALSE(roms.empty());
    for (const ManifestRom& rom : roms) {
        // Adds the ROM's path to failure messages inside the loop, which otherwise would not tell
        // which file was at fault.
        SCOPED_TRACE(rom.path);
        std::vector<u8> img = kt::read_file(kt::testrom_path(rom.path));
        ASSERT_FALSE(img.empty());
        CartHeaderInfo h;
        ASSERT_TRUE(cyc_probe_cart_image(img.data(), img.size(), &h));
        EXPECT_EQ(h.nes2, rom.fmt == "NES2.0" ? 1 : 0);
        EXPECT_EQ(h.board, std::stoi(rom.mapper));
        if (!rom.sub.empty()) {
            EXPECT_EQ(h.submapper, std::stoi(rom.sub));
        }
        // The manifest gives sizes in KiB and the header record in bytes.
        EXPECT_EQ(h.prg_size, std::stoul(rom.prg_k) * 1024);
        EXPECT_EQ(h.chr_size, rom.chr_k == "RAM" ? 0 : std::stoul(rom.chr_k) * 1024);
        if (rom.mirroring == "H" || rom.mirroring == "V") {
            EXPECT_EQ(h.vertical, rom.mirroring == "V" ? 1 : 0);
        }
        EXPECT_EQ(h.battery, rom.battery == "1" ? 1 : 0);
        // The header checks above apply to unsupported boards too; only loading is skipped.
        if (!board_supported(h.board)) continue;
        const char* why = known_refusal(rom.path);
        if (why) {
            // A listed ROM has to be refused, so an entry that no longer applies makes the test
            // fail.
            EXPECT_FALSE(cart_load_image(img.data(), img.size())) << "expected refusal: " << why;
            continue;
        }
        ASSERT_TRUE(cart_load_image(img.data(), img.size()));
        EXPECT_EQ(cyc_cart.board, h.board);
    }
}

}  // namespace
