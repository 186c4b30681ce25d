// The disk-image probe: which layout a file is (headered, raw 65,500-byte sides,
// QD 65,536-byte sides), how many sides it holds and what is short or left over.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <vector>

#include "core/loader.h"
#include "tests/support/testing.h"

namespace {

// Builds disk images in memory and compares nearly every field of the DiskImageProbe that
// cyc_probe_disk_image fills for them. Three builders make the bytes, the probe_cases table pairs
// a builder and a requested kind with the expected result, and one parameterized test runs the
// rows. Separate tests cover null data, a disk handed to the cartridge probe, and a test ROM
// probed with and without its header. The 15 bytes below are the signature the builders put at the
// start of side data.
const u8 info_signature[15] = {0x01, '*', 'N', 'I', 'N', 'T', 'E', 'N', 'D', 'O', '-', 'H', 'V', 'C', '*'};

// The side count is written as given and not checked against body, so a row can announce two sides
// and hold one and a half. The signature goes in only when its 15 bytes fit; headered(1, 0) would
// otherwise write past the vector.
std::vector<u8> headered(u8 sides, size_t body) {
    std::vector<u8> d(16 + body, 0);
    std::memcpy(d.data(), "FDS\x1A", 4);
    d[4] = sides;
    if (body >= 15) std::memcpy(d.data() + 16, info_signature, 15);
    return d;
}

// Copies no more of the signature than fits: raw(14) lacks its last byte, raw(15) is the shortest
// complete one.
std::vector<u8> raw(size_t size) {
    std::vector<u8> d(size, 0);
    std::memcpy(d.data(), info_signature, size < 15 ? size : 15);
    return d;
}

// A side whose information block carries its checksum, as QD dumps do.
std::vector<u8> qd_side(size_t size, bool good_crc) {
    std::vector<u8> d = raw(size);
    // Varying values, up to 55 * 3 = 165, so the checksum covers more than the signature and
    // zeros.
    for (size_t i = 15; i < 56; ++i) d[i] = static_cast<u8>(i * 3);
    u16 crc = disk_crc16(d.data(), 56);
    // One flipped bit makes the stored checksum disagree while the 56 bytes it covers stay the
    // same.
    if (!good_crc) crc ^= 0x0100;
    // Low byte first, directly behind the covered bytes, so size must be at least 58.
    d[56] = static_cast<u8>(crc);
    d[57] = static_cast<u8>(crc >> 8);
    // Index 58 exists only from 59 bytes up; the 58-byte row ends with its checksum and must not
    // be detected as QD.
    if (size > 58) d[58] = 2;
    return d;
}

struct ProbeCase {
    const char* name;
    // A builder rather than the bytes, so an image is made only when its own test runs.
    std::function<std::vector<u8>()> make;
    // Zero leaves detection open. DISK_KIND_QD forces 65,536-byte sides even over an FDS header,
    // while the raw and headered kinds rule out QD detection without forcing their own layout.
    u32 kind_arg;
    bool ok;
    // For a headered file side_count is what the header announces, even if the data falls short;
    // for raw and QD it is the number of whole sides held.
    u32 kind, status, side_size, side_count, flags;
    u64 header_size;
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

// Examples: raw 131003 bytes hold 131003 / 65500 = 2 sides with 3 left over, hence TRAILING. A
// 65536-byte QD side with a bad checksum counts as one raw side with 36 bytes left over. The
// forced QD row adds 16 header bytes to 131056 and gets exactly two 65,536-byte sides, with
// header_size 0.
const ProbeCase probe_cases[] = {
    {"headered_one_side", [] { return headered(1, 65500); }, 0, true, DISK_KIND_HEADERED, DISK_PROBE_OK, 65500, 1, 0,
     16},
    {"headered_two_sides_one_and_a_half_held", [] { return headered(2, 65500 + 32750); }, 0, true, DISK_KIND_HEADERED,
     DISK_PROBE_OK, 65500, 2, DISK_PROBE_SHORT, 16},
    {"headered_trailing_bytes", [] { return headered(1, 65500 + 7); }, 0, true, DISK_KIND_HEADERED, DISK_PROBE_OK,
     65500, 1, DISK_PROBE_TRAILING, 16},
    {"headered_announces_no_side", [] { return headered(0, 0); }, 0, false, DISK_KIND_HEADERED, DISK_PROBE_NO_SIDE,
     65500, 0, 0, 16},
    {"headered_holds_less_than_a_side", [] { return headered(1, 100); }, 0, false, DISK_KIND_HEADERED,
     DISK_PROBE_NO_SIDE, 65500, 1, DISK_PROBE_SHORT, 16},
    {"headered_kind_raw_still_headered", [] { return headered(1, 65500); }, DISK_KIND_RAW, true, DISK_KIND_HEADERED,
     DISK_PROBE_OK, 65500, 1, 0, 16},
    {"headered_forced_qd_is_qd_sides", [] { return headered(2, 65536 * 2 - 16); }, DISK_KIND_QD, true, DISK_KIND_QD,
     DISK_PROBE_OK, 65536, 2, 0, 0},
    {"header_without_side", [] { return headered(1, 0); }, 0, false, DISK_KIND_HEADERED, DISK_PROBE_NO_SIDE, 65500, 1,
     DISK_PROBE_SHORT, 16},
    {"raw_signature_only", [] { return raw(15); }, 0, false, DISK_KIND_RAW, DISK_PROBE_NO_SIDE, 65500, 0,
     DISK_PROBE_TRAILING, 0},
    {"raw_one_side", [] { return raw(65500); }, 0, true, DISK_KIND_RAW, DISK_PROBE_OK, 65500, 1, 0, 0},
    {"raw_two_sides_and_change", [] { return raw(65500 * 2 + 3); }, 0, true, DISK_KIND_RAW, DISK_PROBE_OK, 65500, 2,
     DISK_PROBE_TRAILING, 0},
    {"qd_detected_by_checksum", [] { return qd_side(65536 * 2, true); }, 0, true, DISK_KIND_QD, DISK_PROBE_OK, 65536, 2,
     0, 0},
    {"bad_checksum_is_raw", [] { return qd_side(65536, false); }, 0, true, DISK_KIND_RAW, DISK_PROBE_OK, 65500, 1,
     DISK_PROBE_TRAILING, 0},
    {"qd_detection_forbidden", [] { return qd_side(65536, true); }, DISK_KIND_RAW, true, DISK_KIND_RAW, DISK_PROBE_OK,
     65500, 1, DISK_PROBE_TRAILING, 0},
    {"qd_detection_forbidden_by_kind1", [] { return qd_side(65536, true); }, DISK_KIND_HEADERED, true, DISK_KIND_RAW,
     DISK_PROBE_OK, 65500, 1, DISK_PROBE_TRAILING, 0},
    {"qd_checksum_needs_59_bytes", [] { return qd_side(58, true); }, 0, false, DISK_KIND_RAW, DISK_PROBE_NO_SIDE, 65500,
     0, DISK_PROBE_TRAILING, 0},
    {"qd_forced_two_sides", [] { return std::vector<u8>(131072, 0); }, DISK_KIND_QD, true, DISK_KIND_QD, DISK_PROBE_OK,
     65536, 2, 0, 0},
    {"qd_forced_extra_byte", [] { return std::vector<u8>(131073, 0); }, DISK_KIND_QD, true, DISK_KIND_QD, DISK_PROBE_OK,
     65536, 2, DISK_PROBE_TRAILING, 0},
    {"qd_forced_signature", [] { return raw(65536); }, DISK_KIND_QD, true, DISK_KIND_QD, DISK_PROBE_OK, 65536, 1, 0, 0},
    {"qd_forced_one_byte", [] { return std::vector<u8>(1, 0x55); }, DISK_KIND_QD, false, DISK_KIND_QD,
     DISK_PROBE_NO_SIDE, 65536, 0, DISK_PROBE_TRAILING, 0},
    {"signature_cut_short", [] { return raw(14); }, 0, false, 0, DISK_PROBE_UNKNOWN, 0, 0, 0, 0},
    {"header_cut_short", [] { return std::vector<u8>{'F', 'D', 'S', 0x1A, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }, 0, false,
     0, DISK_PROBE_UNKNOWN, 0, 0, 0, 0},
    {"cartridge_image", [] { return kt::ines_header({.board = 0}); }, 0, false, 0, DISK_PROBE_UNKNOWN, 0, 0, 0, 0},
    {"junk", [] { return std::vector<u8>(70000, 0xA5); }, 0, false, 0, DISK_PROBE_UNKNOWN, 0, 0, 0, 0},
    {"empty_forced_qd", [] { return std::vector<u8>{}; }, DISK_KIND_QD, false, 0, DISK_PROBE_UNKNOWN, 0, 0, 0, 0},
};

class LoaderDiskProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(LoaderDiskProbe, Layout) {
    const ProbeCase& c = GetParam();
    std::vector<u8> d = c.make();
    // An empty vector may hand out null; the probe needs a real pointer to look at.
    static const u8 none = 0;
    const u8* data = d.empty() ? &none : d.data();
    DiskImageProbe p;
    // A non-zero fill exposes a field the probe leaves unwritten, since unknown images expect
    // zeros.
    std::memset(&p, 0xCD, sizeof p);
    EXPECT_EQ(cyc_probe_disk_image(data, d.size(), c.kind_arg, &p), c.ok);
    // Pointer and size must be reported for refused images too, which is why the checks go on
    // after a false result.
    EXPECT_EQ(p.data, data);
    EXPECT_EQ(p.size, d.size());
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(p.side_size, c.side_size);
    EXPECT_EQ(p.side_count, c.side_count);
    EXPECT_EQ(p.flags, c.flags);
    EXPECT_EQ(p.header_size, c.header_size);
}

// Row names become test names, so GoogleTest needs them unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Images, LoaderDiskProbe, ::testing::ValuesIn(probe_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The size is that of a full raw side, so only the null pointer can cause the refusal.
TEST(LoaderDiskProbeNull, NullDataIsNotADisk) {
    DiskImageProbe p;
    EXPECT_FALSE(cyc_probe_disk_image(nullptr, 65500, 0, &p));
    EXPECT_EQ(p.status, DISK_PROBE_UNKNOWN);
    EXPECT_EQ(p.kind, 0u);
    EXPECT_EQ(p.side_count, 0u);
}

TEST(LoaderDiskProbeNull, CartridgeProbeRefusesDisks) {
    std::vector<u8> disk = headered(1, 65500);
    CartHeaderInfo h;
    EXPECT_FALSE(cyc_probe_cart_image(disk.data(), disk.size(), &h));
}

TEST(LoaderDiskProbeTestRoms, HeaderedImageAndItsBareSide) {
    std::vector<u8> d = kt::read_file(kt::testrom_path("blargg_collection/fdsirqtests/fdsirqtests.fds"));
    // Also guards the begin() + 16 below, which needs a file at least that long.
    ASSERT_EQ(d.size(), 16u + 65500u);
    DiskImageProbe p;
    ASSERT_TRUE(cyc_probe_disk_image(d.data(), d.size(), 0, &p));
    EXPECT_EQ(p.kind, DISK_KIND_HEADERED);
    EXPECT_EQ(p.side_count, 1u);
    EXPECT_EQ(p.flags, 0u);
    // The same side without its header: a bare dump has no checksum after the
    // information block, so it must not pass for QD.
    std::vector<u8> side(d.begin() + 16, d.end());
    // Reuses p, so the second probe has to overwrite the headered result.
    ASSERT_TRUE(cyc_probe_disk_image(side.data(), side.size(), 0, &p));
    EXPECT_EQ(p.kind, DISK_KIND_RAW);
    EXPECT_EQ(p.side_count, 1u);
    EXPECT_EQ(p.flags, 0u);
}

}  // namespace
