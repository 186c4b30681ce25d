// The "FDSM" section: a round trip that carries written side data and the
// drive's bookkeeping, each refusal of a section made for another image or other
// options, and side replacement.
#include <gtest/gtest.h>

#include "cart/cart.h"
#include "core/crc32.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "disk/fds.h"
#include "host/state.h"
#include "tests/disk/disk_rig.h"

using namespace disk_rig;

namespace {

// The tests drive one global drive: load puts an image and its options in place, fds_side_replace
// changes a side, and fds_media_save and fds_media_load carry the result out and back. media()
// takes the section in two calls, the first with no buffer to learn the size and the second to
// fill it. Loading with false only checks a section, while true also applies it, so the tests look
// at side_stream and the drive's counters before and after. Each test starts from a fresh load,
// since the drive's state outlives a test.
Bytes media() {
    Bytes out(fds_media_save(nullptr, 0));
    EXPECT_EQ(fds_media_save(out.data(), out.size()), out.size());
    return out;
}

// Stores v low byte first, so put32(b, 96, 1) leaves 01 00 00 00 at 96 to 99. It does not grow b:
// at + 3 must already be inside it.
void put32(Bytes& b, size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
}

TEST(DiskMedia, RoundTripCarriesSideDataAndBookkeeping) {
    ASSERT_TRUE(load(two_side_image(), options(1)));
    const Bytes original = side_stream(1);
    Bytes changed = original;
    changed[5000] = 0xAB;
    changed.resize(changed.size() - 10);  // a shorter side is carried too
    ASSERT_TRUE(fds_side_replace(1, changed.data(), static_cast<u32>(changed.size())));
    // Set by hand to a value the one replacement would not give, so finding 17 later shows it came
    // from the section.
    fds_drive.write_count = 17;
    const Bytes saved = media();
    // A 96-byte head, 12 bytes for each of the two sides, then the sides at their current lengths,
    // with side 1 ten bytes shorter than it was loaded.
    EXPECT_EQ(saved.size(), 96 + 2 * 12 + side_stream(0).size() + changed.size());
    const u64 digest = fds_drive.write_digest;

    // Loading again brings back the unchanged disk, so whatever matches afterwards must have come
    // from the saved bytes.
    ASSERT_TRUE(load(two_side_image(), options(1)));
    EXPECT_TRUE(side_stream(1) == original);
    ASSERT_TRUE(fds_media_load(saved.data(), saved.size(), false));
    EXPECT_TRUE(side_stream(1) == original);  // the check alone changes nothing
    const u64 changes = fds_change_count();
    ASSERT_TRUE(fds_media_load(saved.data(), saved.size(), true));
    EXPECT_TRUE(side_stream(1) == changed);
    EXPECT_EQ(fds_drive.write_digest, digest);
    EXPECT_EQ(fds_write_count(), 17u);
    EXPECT_EQ(fds_change_count(), changes + 1);
}

TEST(DiskMedia, RefusesSectionsOfAnotherImageOrOptions) {
    ASSERT_TRUE(load(two_side_image(), options(0)));
    const Bytes good = media();
    struct Case {
        const char* name;
        void (*edit)(Bytes&);
    };
    // Each edit breaks one thing in an otherwise good section. The lengths sit one byte off what
    // is accepted: 95 is one short of the head, and one byte more or less at the end is refused
    // too. With two sides, current side 2 is just past the last index, and -2 is stored as FE FF
    // FF FF.
    const Case cases[] = {
        {"short", [](Bytes& b) { b.resize(95); }},
        {"profile", [](Bytes& b) { b[0] = 1; }},
        {"crc_mode", [](Bytes& b) { b[4] = 1; }},
        {"write_at", [](Bytes& b) { b[8] = 1; }},
        {"crc_check", [](Bytes& b) { b[12] = 1; }},
        {"write_protect", [](Bytes& b) { b[13] = 1; }},
        {"qd", [](Bytes& b) { b[14] = 1; }},
        {"zero_byte", [](Bytes& b) { b[15] = 1; }},
        {"boot_side", [](Bytes& b) { put32(b, 16, 1); }},
        {"side_count", [](Bytes& b) { put32(b, 20, 3); }},
        {"current_side_high", [](Bytes& b) { put32(b, 24, 2); }},
        {"current_side_low", [](Bytes& b) { put32(b, 24, static_cast<u32>(-2)); }},
        {"loaded_size", [](Bytes& b) { put32(b, 96, 1); }},
        {"loaded_crc", [](Bytes& b) { b[100] ^= 1; }},
        {"zero_size", [](Bytes& b) { put32(b, 104, 0); }},
        {"size_past_end", [](Bytes& b) { put32(b, 104, 0x7FFFFFFF); }},
        {"trailing", [](Bytes& b) { b.push_back(0); }},
        {"truncated_side", [](Bytes& b) { b.resize(b.size() - 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one edit from hiding the effect of the next.
        Bytes bad = good;
        c.edit(bad);
        EXPECT_FALSE(fds_media_load(bad.data(), bad.size(), false));
        EXPECT_FALSE(fds_media_load(bad.data(), bad.size(), true));
    }
    // The unedited section still loads after all the refusals, so they came from the edits.
    EXPECT_TRUE(fds_media_load(good.data(), good.size(), true));
    // The same section does not fit the same image loaded with another profile.
    ASSERT_TRUE(load(two_side_image(), options(2)));
    EXPECT_FALSE(fds_media_load(good.data(), good.size(), false));
}

TEST(DiskMedia, SideReplace) {
    ASSERT_TRUE(load(two_side_image(), options(0)));
    const Bytes side1 = side_stream(1);
    // Identical bytes: no change counted, but the digest moves.
    const u64 digest = fds_drive.write_digest;
    ASSERT_TRUE(fds_side_replace(1, side1.data(), static_cast<u32>(side1.size())));
    EXPECT_EQ(fds_change_count(), 0u);
    EXPECT_NE(fds_drive.write_digest, digest);
    // Refusals.
    EXPECT_FALSE(fds_side_replace(2, side1.data(), 10));
    EXPECT_FALSE(fds_side_replace(1, nullptr, 10));
    EXPECT_FALSE(fds_side_replace(1, side1.data(), 0));
    // Side 0 is now refused even with good bytes and length, while side 1, which is not inserted,
    // still accepts the same call.
    reg_write(0x4025, 0x01);  // motor on with side 0 inserted
    EXPECT_FALSE(fds_side_replace(0, side1.data(), 10));
    EXPECT_TRUE(fds_side_replace(1, side1.data(), 10));
    // Shrinking the inserted side pulls the head back inside it.
    reg_write(0x4025, 0x00);
    // 500 lies beyond the 100 bytes that follow, so the head must land on the last valid index,
    // 99.
    cyc_cart.fds_regs.position = 500;
    ASSERT_TRUE(fds_side_replace(0, side1.data(), 100));
    EXPECT_EQ(cyc_cart.fds_regs.position, 99u);
}

TEST(DiskMedia, IdentityOfTheSideBytes) {
    const Bytes side = side_of(one_file_blocks(), 65500, false);
    DiskLoadOptions o = options(0);
    DiskImageProbe full{}, announced{};
    const Bytes img1 = fwnes_image({side}, 1);
    const Bytes img2 = fwnes_image({side}, 2);  // the second side is missing: zeros
    Bytes padded = side;
    // 2 * 65500 = 131000 bytes, the second half zeros, which the identity must cover as if they
    // had been in the file.
    padded.resize(2 * 65500, 0);
    ASSERT_TRUE(fds_image_layout(img1.data(), img1.size(), &o, &full));
    ASSERT_TRUE(fds_image_layout(img2.data(), img2.size(), &o, &announced));
    const DiskImageIdentity a = fds_image_identity(&full);
    const DiskImageIdentity b = fds_image_identity(&announced);
    EXPECT_EQ(a.total, 65500u);
    // The shift binds before the or: the side count is in the low half and the side size in the
    // high half, here 0xFFDC0001.
    EXPECT_EQ(a.geometry, 1u | 65500u << 16);
    EXPECT_EQ(a.crc32, crc32_bytes(side.data(), side.size()));
    EXPECT_EQ(b.total, 131000u);
    EXPECT_EQ(b.crc32, crc32_bytes(padded.data(), padded.size()));
    u64 fnv = 0xCBF29CE484222325ull;
    // FNV-1a order, xor before multiply, with the product wrapping at 64 bits.
    for (u8 v : padded) fnv = (fnv ^ v) * 0x100000001B3ull;
    EXPECT_EQ(b.fnv, fnv);
    // QD sides: the size part of the geometry is 0 in 32 bits.
    const Bytes qd = side_of(one_file_blocks(), 65536, true);
    DiskImageProbe q{};
    ASSERT_TRUE(fds_image_layout(qd.data(), qd.size(), &o, &q));
    // 65536 << 16 is 2^32, which drops out of 32 bits and leaves just the side count.
    EXPECT_EQ(fds_image_identity(&q).geometry, 1u);
}

TEST(DiskMedia, SaveStateCarriesTheDisk) {
    ASSERT_TRUE(load(two_side_image(), options(2)));
    cyc_power_on(0);
    cyc_exec_power_on();
    u8* state = nullptr;
    size_t size = 0;
    char message[160] = "";
    ASSERT_TRUE(cyc_state_save(&state, &size, message, sizeof message)) << message;
    const Bytes saved(state, state + size);
    // The save hands over a heap buffer that the caller must free; the bytes were copied first.
    std::free(state);
    const Bytes original = side_stream(0);
    Bytes changed = original;
    // Flipping every bit guarantees a different byte, whatever the image held there.
    changed[4000] ^= 0xFF;
    ASSERT_TRUE(fds_side_replace(0, changed.data(), static_cast<u32>(changed.size())));
    ASSERT_TRUE(cyc_state_load(saved.data(), saved.size(), message, sizeof message)) << message;
    EXPECT_TRUE(side_stream(0) == original);
    // The same state against the image loaded with other options.
    ASSERT_TRUE(load(two_side_image(), options(1)));
    cyc_power_on(0);
    EXPECT_FALSE(cyc_state_load(saved.data(), saved.size(), message, sizeof message));
    // The exact text is compared so that a load failing for some other reason does not pass.
    EXPECT_STREQ(message, "save state of another disk image or FDS options");
}

}  // namespace
