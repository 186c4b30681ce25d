// The background plane: capture writes entries from the oldest pipeline colour
// with greyscale and emphasis, the plane converts only once complete, and its
// "cyc.background" section travels through save states by the capture switch.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/ppu.h"
#include "host/services.h"
#include "host/state.h"
#include "host/state_sections.h"
#include "tests/host/host_rig.h"
#include "tests/host/state_rig.h"

namespace {

// Plane, capture switch and section table are globals, so SetUp and TearDown both reset them; each
// test starts with an empty table, a zeroed plane and a freshly loaded cartridge.
class Background : public ::testing::Test {
protected:
    void SetUp() override {
        // Left uncleared, a section registered by an earlier test would still be in the table and
        // the count of 1 below would depend on test order.
        cyc_state_sections_clear_for_test();
        std::memset(&cyc_background, 0, sizeof cyc_background);
        kt::InesSpec spec;
        ASSERT_TRUE(state_rig::load_image(host_rig::looping_image(spec)));
    }
    void TearDown() override {
        cyc_state_sections_clear_for_test();
        bg_capture_enable(false);
        std::memset(&cyc_background, 0, sizeof cyc_background);
    }
    // Four pushes fill the whole colour pipeline, so every put that follows finds `colour` as the
    // oldest entry. Putting all BG_PLANE_ENTRIES, in order, leaves the plane complete.
    static void fill_frame(u8 colour) {
        for (int i = 0; i < 4; ++i) bg_capture_push(colour);
        for (u32 i = 0; i < BG_PLANE_ENTRIES; ++i) bg_capture_put(i, 0, 0);
    }
};

TEST_F(Background, EnableRegistersTheSectionOnceAndClearsThePlane) {
    bg_capture_enable(true);
    EXPECT_EQ(cyc_state_section_count(), 1);
    EXPECT_STREQ(cyc_state_section_name(0), "cyc.background");
    EXPECT_NE(cyc_state_section_check_fn(0), nullptr);
    fill_frame(5);
    EXPECT_TRUE(cyc_background.complete);
    // Enabling again while already on starts the plane over: the section is not registered a
    // second time, but the entries and the complete flag are cleared.
    bg_capture_enable(true);
    EXPECT_EQ(cyc_state_section_count(), 1);
    EXPECT_FALSE(cyc_background.complete);
    EXPECT_EQ(cyc_background.entries[7], 0);
}

TEST_F(Background, EntriesFromTheOldestPipelineColour) {
    bg_capture_enable(true);
    // The first of the four pushes is the oldest, so 0x21 is the colour both puts below must use;
    // the later three must not show.
    bg_capture_push(0x21);
    bg_capture_push(0x02);
    bg_capture_push(0x03);
    bg_capture_push(0x04);
    bg_capture_put(10, 5, 0);
    // Colour fills bits 0-5 and emphasis bits 6-8: 5 << 6 is 0x140, and with 0x21 the entry is
    // 0x161.
    EXPECT_EQ(cyc_background.entries[10], 0x21 | 5 << 6);
    // No push comes between the two puts, so the source is still 0x21. Greyscale keeps only its
    // upper two bits: 0x21 & 0x30 = 0x20.
    bg_capture_put(11, 0, 1);
    EXPECT_EQ(cyc_background.entries[11], 0x20);
}

TEST_F(Background, ArgbOnlyWhenOnAndComplete) {
    std::vector<u32> out(BG_PLANE_ENTRIES);
    EXPECT_FALSE(bg_capture_to_argb(out.data()));
    bg_capture_enable(true);
    EXPECT_FALSE(bg_capture_to_argb(out.data())) << "before the first complete frame";
    fill_frame(0x16);
    ASSERT_TRUE(bg_capture_to_argb(out.data()));
    // With neither emphasis nor greyscale, the entry is the bare colour and picks the palette's
    // own value.
    EXPECT_EQ(out[0], cyc_palette_argb[0x16]);
    bg_capture_enable(false);
    EXPECT_FALSE(bg_capture_to_argb(out.data()));
}

TEST_F(Background, SectionFollowsTheCaptureSwitch) {
    bg_capture_enable(true);
    fill_frame(0x11);
    std::vector<u8> with_plane = state_rig::save();
    state_rig::Parsed p = state_rig::parse(with_plane);
    state_rig::Section* mod = state_rig::find(p, state_rig::tag("MOD "));
    ASSERT_NE(mod, nullptr);
    // The plane's data starts 64 bytes into the section. 122888 is 8 leading bytes plus 61440
    // entries of two bytes each.
    EXPECT_EQ(mod->data.size(), 64u + 122888u);
    EXPECT_EQ(std::memcmp(mod->data.data() + 64, "BG01", 4), 0);

    // Loaded while capture is off: the plane stays as it is.
    bg_capture_enable(false);
    // 0x3F differs from the saved 0x11, so a plane copied in by mistake would show.
    cyc_background.entries[0] = 0x3F;
    char msg[200] = "";
    ASSERT_TRUE(cyc_state_load(with_plane.data(), with_plane.size(), msg, sizeof msg)) << msg;
    EXPECT_EQ(cyc_background.entries[0], 0x3F);
    EXPECT_FALSE(cyc_background.complete);

    // Loaded with capture on: copied in and complete.
    bg_capture_enable(true);
    // Enabling has just cleared the plane, so the complete flag and the 0x11 below can only come
    // from the loaded state.
    ASSERT_TRUE(cyc_state_load(with_plane.data(), with_plane.size(), msg, sizeof msg)) << msg;
    EXPECT_TRUE(cyc_background.complete);
    EXPECT_EQ(cyc_background.entries[0], 0x11);
}

TEST_F(Background, InvalidPlaneIsRefusedWhileCapturing) {
    bg_capture_enable(true);
    fill_frame(0x11);
    state_rig::Parsed p = state_rig::parse(state_rig::save());
    state_rig::Section* mod = state_rig::find(p, state_rig::tag("MOD "));
    ASSERT_NE(mod, nullptr);
    // Entries are stored low byte first, after the 8 leading bytes. The largest valid entry is 63
    // | 7 << 6 = 511, so 0x0200 is the first value out of range.
    mod->data[64 + 8] = 0x00;
    mod->data[64 + 9] = 0x02;  // entry 0 = 512
    std::vector<u8> bad = state_rig::build(p);
    char msg[200] = "";
    EXPECT_FALSE(cyc_state_load(bad.data(), bad.size(), msg, sizeof msg));
    EXPECT_STREQ(msg, "mod state 'cyc.background' is incompatible; nothing loaded");

    // An absent section is fine and clears the complete flag.
    state_rig::remove(p, state_rig::tag("MOD "));
    std::vector<u8> without = state_rig::build(p);
    ASSERT_TRUE(cyc_state_load(without.data(), without.size(), msg, sizeof msg)) << msg;
    EXPECT_FALSE(cyc_background.complete);
}

TEST_F(Background, SectionCallbacksDirectly) {
    std::vector<u8> buf(BG_SECTION_SIZE);
    // Zero means there is nothing to save, which differs from the -1 that a buffer one byte too
    // short gives.
    EXPECT_EQ(bg_section_save(buf.data(), static_cast<u32>(buf.size())), 0) << "capture off";
    bg_capture_enable(true);
    EXPECT_EQ(bg_section_save(buf.data(), BG_SECTION_SIZE - 1), -1);
    EXPECT_EQ(bg_section_save(buf.data(), BG_SECTION_SIZE), static_cast<i32>(BG_SECTION_SIZE));
    EXPECT_TRUE(bg_section_check(buf.data(), BG_SECTION_SIZE));
    EXPECT_FALSE(bg_section_check(buf.data(), BG_SECTION_SIZE - 1));
    // Byte 4 lies ahead of the entries. Load refuses the same bytes as the check does, so it does
    // not rely on the check having run first.
    buf[4] = 64;
    EXPECT_FALSE(bg_section_check(buf.data(), BG_SECTION_SIZE));
    EXPECT_FALSE(bg_section_load(buf.data(), BG_SECTION_SIZE));
    buf[4] = 0;
    // Byte 4 is put back first, so the wrong first letter is the only reason left for this
    // refusal.
    buf[0] = 'X';
    EXPECT_FALSE(bg_section_check(buf.data(), BG_SECTION_SIZE));
}

}  // namespace
