// The identity checks against an installed generated program whose constants
// differ from the content: the region gate, the metadata digest and the PRG
// hash each refuse the run with exit 2 and leave the save file alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/loader.h"
#include "core/native.h"
#include "host/identity.h"
#include "tests/app/app_rig.h"
#include "tests/host/host_rig.h"

namespace {

// FNV-1a over the PRG bytes only: XOR a byte in, then multiply, wrapping at 32 bits. The header
// before `data_offset` and whatever follows the PRG do not count. The image must hold at least
// `data_offset + prg_size` bytes.
u32 prg_hash_of(const std::vector<u8>& image, const CartHeaderInfo& h) {
    u32 hash = 0x811C9DC5u;
    for (u32 i = 0; i < h.prg_size; ++i) {
        hash ^= image[h.data_offset + i];
        hash *= 16777619u;
    }
    return hash;
}

// Installs a test program for the length of one test.
class HostIdentity : public testing::Test {
protected:
    // The two arguments are the constants that the identity checks compare with the cartridge, so
    // a test picks which check fails by passing one wrong value. Other fields keep the values of
    // `cyc_no_program`. `info_` and `program_` are members rather than locals so that the
    // installed pointers stay valid for the whole test.
    void install(u32 cart_constant, u32 prg_hash) {
        info_ = {};
        info_.cart_constant = cart_constant;
        info_.native_prg_hash = prg_hash;
        program_ = cyc_no_program;
        program_.info = &info_;
        program_.program_name = "test";
        program_.game_title = "Test";
        native_install(&program_);
    }
    // Runs before the fixture's members are destroyed, so the installed program never points at
    // dead storage.
    void TearDown() override { native_install(nullptr); }

    // Writes the image and returns its decoded header.
    CartHeaderInfo put(const std::vector<u8>& image) {
        host_rig::write_bytes(rom_, image);
        CartHeaderInfo h{};
        // A fatal assertion cannot be used in a function that returns a value, so a failed probe
        // is recorded and the test goes on with whatever header it has.
        EXPECT_TRUE(cyc_probe_cart_image(image.data(), image.size(), &h));
        return h;
    }

    // Must be declared before the two paths: members are initialized in declaration order, and
    // both initializers call it.
    host_rig::ScratchDir dir_;
    std::string rom_ = dir_.file("game.nes");
    std::string save_ = dir_.file("game.sav");
    GeneratedProgramInfo info_{};
    GeneratedProgram program_{};
};

const char kMetadataMessage[] = "Cartridge metadata differs from the compiled program; regenerate native code\n";

// The accepted case for the refusals below, which use the same image and arguments. It shows that
// this run does write a save of 8192 bytes, so a missing or unchanged file later really comes from
// the refusal.
TEST_F(HostIdentity, MatchingProgramRunsAndSaves) {
    std::vector<u8> image = host_rig::looping_image(host_rig::battery_spec());
    CartHeaderInfo h = put(image);
    install(cart_metadata_digest(&h, 0, 0), prg_hash_of(image, h));
    host_rig::RunResult r = host_rig::run_main({rom_, "--frames", "2", "--save-file", save_});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(host_rig::read_bytes(save_).size(), 8192u);
}

TEST_F(HostIdentity, PrgHashRefusalNamesBothHashes) {
    std::vector<u8> image = host_rig::looping_image(host_rig::battery_spec());
    CartHeaderInfo h = put(image);
    u32 actual = prg_hash_of(image, h);
    // The metadata digest is right, so the run gets past that check and only the PRG hash can
    // refuse it.
    install(cart_metadata_digest(&h, 0, 0), 0x0BADF00Du);
    host_rig::RunResult r = host_rig::run_main({rom_, "--frames", "2", "--save-file", save_});
    EXPECT_EQ(r.code, 2);
    char expected[256];
    // The name in quotes is the `program_name` given in `install`. Both hashes are padded to eight
    // digits, so 0x0BADF00D appears with its leading zero.
    std::snprintf(expected, sizeof expected,
                  "PRG ROM does not match the ROM 'test': this is not the ROM the program was generated from "
                  "(hash %08X, expected 0BADF00D)\n",
                  actual);
    EXPECT_EQ(r.err, expected);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(host_rig::exists(save_));
}

TEST_F(HostIdentity, MetadataRefusalLeavesAnExistingSaveUntouched) {
    std::vector<u8> image = host_rig::looping_image(host_rig::battery_spec());
    CartHeaderInfo h = put(image);
    // One flipped bit is enough to spoil the digest, while the PRG hash stays correct.
    install(cart_metadata_digest(&h, 0, 0) ^ 1u, prg_hash_of(image, h));
    // The old save has the size of a real one, so only its contents can reveal that the run wrote
    // over it.
    std::vector<u8> old(8192, 0x5A);
    host_rig::write_bytes(save_, old);
    host_rig::RunResult r = host_rig::run_main({rom_, "--frames", "2", "--save-file", save_});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, kMetadataMessage);
    EXPECT_EQ(host_rig::read_bytes(save_), old);
}

TEST_F(HostIdentity, RegionGateOnTheNes2TimingField) {
    kt::InesSpec spec = host_rig::battery_spec();
    // In the NES 2.0 format the RAM sizes come from shift counts in these bytes: a count of 7
    // means 64 << 7 = 8192 bytes. Battery-backed program RAM uses the upper half of byte 10, and
    // plain pattern RAM the lower half of byte 11.
    spec.nes2 = true;
    spec.byte10 = 0x70;  // 8 KB battery-backed program RAM
    spec.byte11 = 0x07;  // 8 KB pattern RAM
    spec.byte12 = 1;     // PAL
    std::vector<u8> image = host_rig::looping_image(spec);
    CartHeaderInfo h = put(image);
    // The program matches this cartridge in NES 2.0 form with PAL timing, so the requested region
    // alone decides between the two runs below.
    install(cart_metadata_digest(&h, 1, 1), prg_hash_of(image, h));

    // Without `--region` the PAL cartridge is refused, with the same message that a wrong digest
    // gives.
    host_rig::RunResult ntsc = host_rig::run_main({rom_, "--frames", "1", "--save-file", save_});
    EXPECT_EQ(ntsc.code, 2);
    EXPECT_EQ(ntsc.err, kMetadataMessage);
    EXPECT_FALSE(host_rig::exists(save_));

    host_rig::RunResult pal = host_rig::run_main({rom_, "--frames", "1", "--region", "pal", "--no-save"});
    EXPECT_EQ(pal.code, 0) << pal.err;
}

TEST(HostIdentityRules, RegionGate) {
    struct Case {
        u8 nes2, timing;
        bool pal, passes;
    };
    // A header that is not NES 2.0 passes for either region, as it has no timing to trust.
    // Otherwise timing 0 passes only for NTSC, 1 only for PAL, 2 for both and 3 for neither.
    const Case cases[] = {
        {0, 0, false, true}, {0, 0, true, true},  {1, 0, false, true}, {1, 0, true, false},  {1, 1, false, false},
        {1, 1, true, true},  {1, 2, false, true}, {1, 2, true, true},  {1, 3, false, false}, {1, 3, true, false},
    };
    for (const Case& c : cases) {
        CartHeaderInfo h{};
        h.nes2 = c.nes2;
        h.timing = c.timing;
        EXPECT_EQ(identity_region_gate(&h, c.pal), c.passes)
            << "nes2=" << int(c.nes2) << " timing=" << int(c.timing) << " pal=" << c.pal;
    }
}

// The last two digest arguments are the header form (0 or 1 for NES 2.0) and the timing. The
// matcher tries several such pairs, and this test pins down which ones it accepts.
TEST(HostIdentityRules, MetadataVariants) {
    CartHeaderInfo h{};
    h.prg_size = 32768;
    h.chr_ram = 8192;
    h.board = 2;
    h.nes2 = 1;
    // Either form of the header matches a program made from the other form...
    EXPECT_TRUE(identity_metadata_matches(&h, false, cart_metadata_digest(&h, 0, 0)));
    EXPECT_TRUE(identity_metadata_matches(&h, false, cart_metadata_digest(&h, 1, 0)));
    // Timing 2 suits both regions, so a program made with it is accepted for an NTSC run just as
    // timing 0 is.
    EXPECT_TRUE(identity_metadata_matches(&h, false, cart_metadata_digest(&h, 1, 2)));
    // ...with the timing variant that the requested region allows.
    EXPECT_FALSE(identity_metadata_matches(&h, false, cart_metadata_digest(&h, 1, 1)));
    EXPECT_TRUE(identity_metadata_matches(&h, true, cart_metadata_digest(&h, 1, 1)));
    EXPECT_FALSE(identity_metadata_matches(&h, true, cart_metadata_digest(&h, 1, 0)));

    // Board 71 tries only its own form.
    h.board = 71;
    // The header is still NES 2.0 here, so a digest in the older form no longer matches; once
    // `nes2` is cleared below, the two results swap.
    EXPECT_FALSE(identity_metadata_matches(&h, false, cart_metadata_digest(&h, 0, 0)));
    EXPECT_TRUE(identity_metadata_matches(&h, false, cart_metadata_digest(&h, 1, 0)));
    h.nes2 = 0;
    EXPECT_TRUE(identity_metadata_matches(&h, false, cart_metadata_digest(&h, 0, 0)));
    EXPECT_FALSE(identity_metadata_matches(&h, false, cart_metadata_digest(&h, 1, 0)));
}

TEST(HostIdentityRules, EveryFieldReachesTheDigest) {
    CartHeaderInfo base{};
    base.prg_size = 32768;
    base.chr_size = 8192;
    base.board = 1;
    const u32 d0 = cart_metadata_digest(&base, 0, 0);
    // Each change is made to a fresh copy of `base`, so one field alone must alter the digest and
    // no earlier change can hide a field that is left out.
    auto differs = [&](void (*change)(CartHeaderInfo&)) {
        CartHeaderInfo h = base;
        change(h);
        return cart_metadata_digest(&h, 0, 0) != d0;
    };
    EXPECT_TRUE(differs([](CartHeaderInfo& h) { h.prg_size = 16384; }));
    EXPECT_TRUE(differs([](CartHeaderInfo& h) { h.chr_size = 0; }));
    EXPECT_TRUE(differs([](CartHeaderInfo& h) { h.prg_ram = 8192; }));
    EXPECT_TRUE(differs([](CartHeaderInfo& h) { h.prg_nvram = 8192; }));
    EXPECT_TRUE(differs([](CartHeaderInfo& h) { h.chr_ram = 8192; }));
    EXPECT_TRUE(differs([](CartHeaderInfo& h) { h.chr_nvram = 8192; }));
    // 257 and the base value 1 share the same low byte, so a digest that took in only eight bits
    // of the board number would fail here.
    EXPECT_TRUE(differs([](CartHeaderInfo& h) { h.board = 257; }));
    EXPECT_TRUE(differs([](CartHeaderInfo& h) { h.submapper = 1; }));
    EXPECT_TRUE(differs([](CartHeaderInfo& h) { h.four_screen = 1; }));
    EXPECT_TRUE(differs([](CartHeaderInfo& h) { h.vertical = 1; }));
    EXPECT_TRUE(differs([](CartHeaderInfo& h) { h.battery = 1; }));
    EXPECT_TRUE(differs([](CartHeaderInfo& h) { h.trainer = 1; }));
    EXPECT_TRUE(differs([](CartHeaderInfo& h) { h.console_type = 1; }));
    // The form and the timing are passed as arguments, not read from the header, and must alter
    // the digest too.
    EXPECT_NE(cart_metadata_digest(&base, 1, 0), d0);
    EXPECT_NE(cart_metadata_digest(&base, 0, 2), d0);
}

}  // namespace
