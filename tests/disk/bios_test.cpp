// The BIOS check and choice against files made in the test: sizes, CRCs,
// sidecars and the sources in their order, with the messages they give.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/crc32.h"
#include "core/loader.h"
#include "disk/fds.h"
#include "tests/disk/disk_rig.h"
#include "tests/disk/run_rig.h"

using namespace disk_rig;

namespace {

// Exercises how an FDS BIOS candidate is judged, how one is chosen among three sources, and which
// images need one. Tests that touch files build them in their own Scratch folder from computed
// bytes, so the expected CRCs are worked out at run time and a sidecar makes such a file count as
// the BIOS. Verdict, message, source and data come back through an FdsBiosCheck, and the tests
// compare message texts exactly in nearly every case. The last two tests grow sparse files and
// compare the process's read counter before and after a call to show that size alone decided.
void write_text(const std::string& path, const std::string& text) { write(path, Bytes(text.begin(), text.end())); }

// Fills n bytes with i * 7 + seed, cut to eight bits. With seed 1 the bytes run 1, 8, 15 and so
// on. The same seed gives the same start at any length, so pattern(8193, 1) is pattern(8192, 1)
// plus one byte, while two different seeds below 256 differ at every position.
Bytes pattern(size_t n, u8 seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<u8>(i * 7 + seed);
    return b;
}

// Eight upper-case digits padded with zeros, the form the messages use for a CRC: 0x1234 becomes
// 00001234.
std::string hex(u32 v) {
    char s[16];
    std::snprintf(s, sizeof s, "%08X", v);
    return s;
}

TEST(DiskBios, CheckVerdicts) {
    Scratch dir;
    const Bytes bios = pattern(8192, 1);
    const u32 crc = crc32_bytes(bios.data(), bios.size());
    // Same first 8192 bytes as the accepted file, so only the extra byte can cause the refusal.
    const Bytes longer = pattern(8193, 1);
    const u32 crc_long = crc32_bytes(longer.data(), longer.size());
    struct Case {
        const char* name;
        Bytes file;
        std::string sidecar;  // empty: none
        // 0 means no override: the sidecar decides, or the built-in CRC where there is none.
        u32 override_crc;
        i32 verdict;
        std::string message;
    };
    const std::string sidecar_ok = "[bios]\ncrc32 = \"0x" + hex(crc) + "\"\n";
    // Each refusal isolates one rule. In sidecar_other_size the CRC matches but 4096 is not the
    // file's size; in one_byte_more the CRC matches but 8193 is not the default size of 8192. In
    // sidecar_line_too_long the right CRC is followed by 260 spaces, and the expectation falls
    // back to the built-in 5E607DCF, so an overlong line counts for nothing.
    const Case cases[] = {
        {"builtin_expectation", bios, "", 0, FDS_BIOS_WRONG,
         "Not the FDS BIOS: 8192 bytes, CRC " + hex(crc) + " (expected 8192 bytes, CRC 5E607DCF)"},
        {"sidecar_quoted", bios, sidecar_ok, 0, FDS_BIOS_OK, "FDS BIOS OK (CRC " + hex(crc) + ")"},
        {"sidecar_bare", bios, "  crc32 = 0x" + hex(crc) + "\n", 0, FDS_BIOS_OK, "FDS BIOS OK (CRC " + hex(crc) + ")"},
        {"sidecar_last_line_wins", bios, sidecar_ok + "crc32 = 0x1234\n", 0, FDS_BIOS_WRONG,
         "Not the FDS BIOS: 8192 bytes, CRC " + hex(crc) + " (expected 8192 bytes, CRC 00001234)"},
        {"sidecar_size_8192", bios, sidecar_ok + "size = 8192\n", 0, FDS_BIOS_OK, "FDS BIOS OK (CRC " + hex(crc) + ")"},
        {"sidecar_other_size", bios, sidecar_ok + "size = 4096\n", 0, FDS_BIOS_WRONG,
         "Not the FDS BIOS: 8192 bytes, CRC " + hex(crc) + " (expected 4096 bytes, CRC " + hex(crc) + ")"},
        {"sidecar_line_too_long", bios, "crc32 = 0x" + hex(crc) + std::string(260, ' ') + "\n", 0, FDS_BIOS_WRONG,
         "Not the FDS BIOS: 8192 bytes, CRC " + hex(crc) + " (expected 8192 bytes, CRC 5E607DCF)"},
        {"override_beats_sidecar", bios, "crc32 = 0x1\n", crc, FDS_BIOS_OK, "FDS BIOS OK (CRC " + hex(crc) + ")"},
        {"one_byte_more", longer, "crc32 = 0x" + hex(crc_long) + "\n", 0, FDS_BIOS_WRONG,
         "Not the FDS BIOS: 8193 bytes, CRC " + hex(crc_long) + " (expected 8192 bytes, CRC " + hex(crc_long) + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file name per case keeps one case's sidecar from being found by another, since the
        // sidecar is looked up as the same name with .toml.
        const std::string path = dir.file(std::string(c.name) + ".rom");
        write(path, c.file);
        if (!c.sidecar.empty()) write_text(dir.file(std::string(c.name) + ".toml"), c.sidecar);
        FdsBiosCheck r;
        EXPECT_EQ(fds_bios_check_file(path.c_str(), c.override_crc, true, &r), c.verdict);
        EXPECT_EQ(std::string(r.message), c.message);
        EXPECT_EQ(r.path, path);
        if (c.verdict == FDS_BIOS_OK) {
            // ASSERT rather than EXPECT, because the next line reads 8192 bytes through this
            // pointer.
            ASSERT_NE(r.data, nullptr);
            EXPECT_TRUE(Bytes(r.data, r.data + 8192) == bios);
            // On acceptance the caller owns the buffer and releases it with free; a refused file
            // leaves data null, so there is nothing to release.
            std::free(r.data);
        } else {
            EXPECT_EQ(r.data, nullptr);
        }
    }
    FdsBiosCheck r;
    // A null path and an empty one are reported alike, as no file.
    EXPECT_EQ(fds_bios_check_file(nullptr, 0, false, &r), FDS_BIOS_UNREADABLE);
    EXPECT_STREQ(r.message, "Cannot read (no file)");
    EXPECT_EQ(fds_bios_check_file("", 0, false, &r), FDS_BIOS_UNREADABLE);
    EXPECT_STREQ(r.message, "Cannot read (no file)");
    const std::string missing = dir.file("missing.rom");
    EXPECT_EQ(fds_bios_check_file(missing.c_str(), 0, false, &r), FDS_BIOS_UNREADABLE);
    EXPECT_EQ(std::string(r.message), "Cannot read " + missing);
    // A folder is not a file to read, and a path too long to keep is not cut short.
    const std::string folder = dir.file("folder.rom");
    mkdir(folder.c_str(), 0700);
    EXPECT_EQ(fds_bios_check_file(folder.c_str(), 0, false, &r), FDS_BIOS_UNREADABLE);
    const std::string too_long = dir.file(std::string(1100, 'x'));
    EXPECT_EQ(fds_bios_check_file(too_long.c_str(), 0, false, &r), FDS_BIOS_UNREADABLE);
}

TEST(DiskBios, SidecarPath) {
    const struct {
        const char* bios;
        const char* sidecar;
    } cases[] = {
        {"bios/disksys.rom", "bios/disksys.toml"}, {"bios.v1/disksys", "bios.v1/disksys.toml"},
        {"a\\b.c\\rom", "a\\b.c\\rom.toml"},       {"plain", "plain.toml"},
        {"two.dots.bin", "two.dots.toml"},
    };
    for (const auto& c : cases) {
        char out[64];
        ASSERT_TRUE(fds_bios_sidecar_path(c.bios, out, sizeof out));
        EXPECT_STREQ(out, c.sidecar);
    }
    char small[8];
    // disksys.toml needs 13 bytes with its terminator, so a buffer of 8 must give false rather
    // than a shortened path.
    EXPECT_FALSE(fds_bios_sidecar_path("disksys.rom", small, sizeof small));
}

// The order is command line, config, build. A command-line file that cannot be read ends the
// search even with good files behind it. A config file that is gone lets the build's file step in,
// with a note in the message, but one that is present and wrong is the final answer.
TEST(DiskBios, SelectOrderAndMessages) {
    Scratch dir;
    const Bytes bios = pattern(8192, 3);
    const u32 crc = crc32_bytes(bios.data(), bios.size());
    const std::string good = dir.file("good.rom");
    const std::string wrong = dir.file("wrong.rom");
    const std::string gone = dir.file("gone.rom");
    write(good, bios);
    write_text(dir.file("good.toml"), "crc32 = \"0x" + hex(crc) + "\"\n");
    // No sidecar is written here, so this file is held against the built-in CRC and refused.
    write(wrong, pattern(8192, 9));
    const std::string ok = "FDS BIOS OK (CRC " + hex(crc) + ")";
    struct Case {
        const char* name;
        const char* cli;
        const char* config;
        const char* build;
        i32 verdict;
        // Null when no source supplied a file to judge, as in config_gone_alone.
        const char* source;
        // Empty means only the start of the message is checked.
        std::string message;
    };
    const Case cases[] = {
        {"nothing", nullptr, nullptr, nullptr, FDS_BIOS_UNREADABLE, nullptr, "No FDS BIOS selected"},
        {"cli", good.c_str(), nullptr, nullptr, FDS_BIOS_OK, "--fds-bios", ok + ", from --fds-bios"},
        {"cli_unreadable_not_replaced", gone.c_str(), good.c_str(), good.c_str(), FDS_BIOS_UNREADABLE, "--fds-bios",
         "Cannot read --fds-bios " + gone},
        {"config_own_message", nullptr, good.c_str(), nullptr, FDS_BIOS_OK, "config.ini [FDS] Bios", ok},
        {"config_wrong", nullptr, wrong.c_str(), good.c_str(), FDS_BIOS_WRONG, "config.ini [FDS] Bios", ""},
        {"config_gone_build_good", nullptr, gone.c_str(), good.c_str(), FDS_BIOS_OK, "game.toml [fds] bios",
         "The selected file is gone; " + ok + ", from game.toml [fds] bios"},
        {"config_gone_alone", nullptr, gone.c_str(), nullptr, FDS_BIOS_UNREADABLE, nullptr,
         "The selected file is gone. No FDS BIOS selected"},
        {"build_alone", nullptr, nullptr, good.c_str(), FDS_BIOS_OK, "game.toml [fds] bios",
         ok + ", from game.toml [fds] bios"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Holds bare pointers into good, wrong and gone, which outlive the loop.
        FdsBiosSources s{c.cli, c.config, c.build, 0};
        FdsBiosCheck r;
        EXPECT_EQ(fds_bios_select(&s, false, &r), c.verdict);
        if (c.source) {
            EXPECT_STREQ(r.source, c.source);
        } else
            EXPECT_EQ(r.source, nullptr);
        if (!c.message.empty()) {
            EXPECT_EQ(std::string(r.message), c.message);
        } else
            EXPECT_EQ(std::string(r.message).rfind("Not the FDS BIOS: 8192 bytes", 0), 0u);
    }
}

// Size, leading bytes and extension all count. A bare .fds side needs 65500 bytes, so 65499 is
// refused, and the 65536-byte form cut to 65535 is refused too. A header announcing no sides does
// not count as a disk. A full-size .qd passes even when filled with 0x42, yet a cartridge named
// .qd does not.
TEST(DiskBios, ImageNeedsBios) {
    Scratch dir;
    const Bytes raw = side_of(one_file_blocks(), 65500, false);
    const Bytes qd = side_of(one_file_blocks(), 65536, true);
    Bytes nes = {'N', 'E', 'S', 0x1A, 1, 1, 0, 0};
    // An iNES file with one 16 KB program bank and one 8 KB character bank: 16 + 16384 + 8192 =
    // 24592 bytes, zeros after the first eight.
    nes.resize(16 + 16384 + 8192, 0);
    const struct {
        const char* name;
        Bytes bytes;
        bool needs;
    } cases[] = {
        {"side.fds", raw, true},
        {"short.fds", Bytes(raw.begin(), raw.begin() + 65499), false},
        {"qd_short.fds", Bytes(qd.begin(), qd.begin() + 65535), false},
        {"qd.fds", qd, true},
        {"header.fds", fwnes_image({raw}, 1), true},
        {"header_no_sides.fds", fwnes_image({raw}, 0), false},
        {"signature_only.fds", Bytes(raw.begin(), raw.begin() + 15), false},
        {"cart.fds", nes, false},
        {"empty.fds", Bytes(), false},
        {"any.qd", Bytes(65536, 0x42), true},
        {"small.QD", Bytes(65535, 0x42), false},
        {"cart.qd", nes, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        write(path, c.bytes);
        EXPECT_EQ(fds_image_needs_bios(path.c_str()), c.needs);
    }
    EXPECT_FALSE(fds_image_needs_bios(dir.file("missing.fds").c_str()));
    EXPECT_FALSE(fds_image_needs_bios(nullptr));
}

// Bytes this process has read through read calls so far.
unsigned long long bytes_read_so_far() {
    // The rchar counter includes reads served from the page cache, so a cached file cannot hide a
    // read. Where the file is absent or does not parse, the result is 0, which callers take as no
    // accounting.
    FILE* f = std::fopen("/proc/self/io", "r");
    unsigned long long n = 0;
    if (f) {
        if (std::fscanf(f, "rchar: %llu", &n) != 1) n = 0;
        std::fclose(f);
    }
    return n;
}

// A file past the largest content the loader takes is no disk image, whatever
// its first bytes say, and is judged by its size alone: a sparse file just over
// the limit (a disk header in front) is refused without its bytes being read.
TEST(DiskBios, ImageLargerThanAnyContentIsRefusedUnread) {
    Scratch dir;
    const std::string path = dir.file("huge.fds");
    write(path, fwnes_image({side_of(one_file_blocks(), 65500, false)}, 1));
    // The same bytes are accepted at normal size first, so the later refusal can only come from
    // the length.
    ASSERT_TRUE(fds_image_needs_bios(path.c_str()));
    // Extending with truncate leaves the header in place and adds a hole, one byte past the limit.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(CYC_CONTENT_FILE_LIMIT) + 1), 0);
    const unsigned long long before = bytes_read_so_far();
    ASSERT_GT(before, 0u) << "no read accounting in /proc/self/io";
    EXPECT_FALSE(fds_image_needs_bios(path.c_str()));
    // The 1 MiB allowance leaves room for a look at the header and for reading the counter itself.
    EXPECT_LT(bytes_read_so_far() - before, 1u << 20) << "the file was read";
}

// The BIOS is 8 KB: a candidate is read for its CRC up to 1 MiB (a disk image
// or a cartridge chosen by mistake is named by both), and one past that is no
// BIOS by its size alone, never read (40 GiB was read for more than 30 s).
TEST(DiskBios, CandidateLargerThanAnyBiosIsJudgedUnread) {
    Scratch dir;
    const u64 limit = u64{1} << 20;
    // Exactly 1048576 bytes, the largest size still read, so the message must carry a CRC.
    const Bytes at_limit = pattern(static_cast<size_t>(limit), 3);
    const std::string read_whole = dir.file("at_limit.rom");
    write(read_whole, at_limit);
    FdsBiosCheck r;
    EXPECT_EQ(fds_bios_check_file(read_whole.c_str(), 0, true, &r), FDS_BIOS_WRONG);
    EXPECT_EQ(std::string(r.message), "Not the FDS BIOS: 1048576 bytes, CRC " +
                                          hex(crc32_bytes(at_limit.data(), at_limit.size())) +
                                          " (expected 8192 bytes, CRC 5E607DCF)");
    EXPECT_EQ(r.data, nullptr);
    // One byte past the limit, then 42949672960 bytes, a size that does not fit in 32 bits and
    // would show up in r.size if it were cut.
    for (const u64 size : {limit + 1, u64{40} << 30}) {
        SCOPED_TRACE(size);
        const std::string path = dir.file("huge.rom");
        write(path, pattern(8192, 1));
        // Sets the exact length whatever the previous pass left under this name.
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);  // sparse: no room taken
        // Where /proc keeps no read accounting for this process, the message
        // without a CRC still shows that no CRC was taken.
        const unsigned long long before = bytes_read_so_far();
        EXPECT_EQ(fds_bios_check_file(path.c_str(), 0, true, &r), FDS_BIOS_WRONG);
        if (before > 0) {
            // 65536 bytes is far below even the smaller file's 1048577, so reading it whole would
            // fail here.
            EXPECT_LT(bytes_read_so_far() - before, 64u << 10) << "the file was read";
        }
        EXPECT_EQ(r.size, size);
        EXPECT_EQ(std::string(r.message), "Not the FDS BIOS: " + std::to_string(size) +
                                              " bytes (expected 8192 bytes, CRC 5E607DCF)");
        EXPECT_EQ(r.data, nullptr);
        // Named by --fds-bios, it is the answer the start-up gets.
        FdsBiosSources sources = {path.c_str(), nullptr, nullptr, 0};
        EXPECT_EQ(fds_bios_select(&sources, false, &r), FDS_BIOS_WRONG);
        EXPECT_EQ(std::string(r.source), "--fds-bios");
    }
}

}  // namespace
