// Pads attached to players each frame and committed before play, and the
// remembered pads of the disc, 16-bit and 64-bit consoles: names, renames,
// forgetting, profiles.
#include <gtest/gtest.h>

#include <cerrno>

#include <string>

#include "launcher/core/launcher_ports.h"
#include "launcher/input/binds.h"
#include "launcher/input/binds_io.h"
#include "launcher/input/files/pad_layouts.h"
#include "tests/launcher/input/binds_rig.h"

using bindfile::exists;
using bindfile::read_all;
using bindfile::write_all;
using bindrig::Model;
using bindrig::pad_info;

namespace {

constexpr const char* kGuid = "030000005e0400008e02000010010000";
constexpr const char* kOther = "03000000de280000ff11000001000000";

void on_pad_without_guid(LauncherModel* m, int p) { m->settings.input_source[p] = 2; }

TEST(PadSync, SameModelPadsGoToDifferentPlayersOnTheSixteenBit) {
    Model rig("snes");
    rig.init();
    on_pad_without_guid(rig.m, 0);
    on_pad_without_guid(rig.m, 1);
    LauncherPadInfo pads[2] = {pad_info(0, kGuid, "Twin"), pad_info(1, kGuid, "Twin")};
    binds_snes_sync_pads(rig.m, pads, 2);
    EXPECT_EQ(rig.m->pad_instance[0], 0);
    EXPECT_EQ(rig.m->pad_instance[1], 1);
    EXPECT_STREQ(rig.m->settings.pad_guid[1], kGuid);
    // Stable over frames, and an unplugged pad leaves its player unattached.
    binds_snes_sync_pads(rig.m, pads, 2);
    EXPECT_EQ(rig.m->pad_instance[0], 0);
    EXPECT_EQ(rig.m->pad_instance[1], 1);
    binds_snes_sync_pads(rig.m, &pads[1], 1);
    EXPECT_EQ(rig.m->settings.pad_attach[0], 0);
    EXPECT_STREQ(rig.m->settings.pad_guid[0], kGuid);
    EXPECT_EQ(rig.m->pad_instance[1], 1);
}

TEST(PadSync, DiscConsoleAttachesUnplugsAndKeepsNames) {
    Model rig("psx");
    rig.init();
    on_pad_without_guid(rig.m, 0);
    on_pad_without_guid(rig.m, 1);
    LauncherPadInfo pad = pad_info(0, kGuid, "Rig Pad");
    binds_psx_sync_pads(rig.m, &pad, 1);
    // One pad, two players: both are given the first listed pad.
    EXPECT_EQ(rig.m->pad_instance[0], 0);
    EXPECT_EQ(rig.m->pad_instance[1], 0);
    EXPECT_STREQ(rig.m->pad_name[0], "Rig Pad");
    // Unplugged: GUID and name stay, no instance.
    binds_psx_sync_pads(rig.m, nullptr, 0);
    EXPECT_STREQ(rig.m->settings.pad_guid[0], kGuid);
    EXPECT_STREQ(rig.m->pad_name[0], "Rig Pad");
    EXPECT_EQ(rig.m->pad_instance[0], -1);
    // A user's name survives the name SDL reports.
    binds_psx_rename_pad(rig.m, 1, "Couch pad");
    LauncherPadInfo renamed = pad_info(4, kGuid, "SDL Name");
    binds_psx_sync_pads(rig.m, &renamed, 1);
    EXPECT_STREQ(rig.m->pad_name[0], "Couch pad");
    EXPECT_EQ(rig.m->pad_instance[0], 4);
    EXPECT_TRUE(binds_psx_pad_name_is_custom(kGuid));
    EXPECT_FALSE(binds_psx_pad_name_is_custom(""));
}

TEST(PadSync, DiscConsoleWithoutPadsUsesKnownPadsOrNone) {
    Model none("psx");
    none.init();
    on_pad_without_guid(none.m, 0);
    binds_psx_sync_pads(none.m, nullptr, 0);
    EXPECT_STREQ(none.m->settings.pad_guid[0], "");

    Model known("psx");
    known.init();
    psx_pads_store_device(known.path("input.ini").c_str(), kGuid, "Gamepad", 0, 20);
    EXPECT_EQ(binds_psx_known_pad_count(), 1);
    char guid[40], name[64];
    EXPECT_TRUE(binds_psx_known_pad_at(0, guid, sizeof guid, name, sizeof name));
    on_pad_without_guid(known.m, 0);
    binds_psx_sync_pads(known.m, nullptr, 0);
    EXPECT_STREQ(known.m->settings.pad_guid[0], kGuid);
    EXPECT_EQ(known.m->pad_instance[0], -1);
    EXPECT_STREQ(known.m->pad_name[0],
                 "Controller \xE2\x80\xA6"
                 "10010000");
}

TEST(PadSync, NamesWithLineBreaksNeverReachTheFiles) {
    Model rig("psx");
    rig.init();
    on_pad_without_guid(rig.m, 0);
    LauncherPadInfo evil = pad_info(0, kGuid, "Evil\r\n[gamepads]");
    binds_psx_sync_pads(rig.m, &evil, 1);
    binds_psx_commit_pads(rig.m, &evil, 1);
    EXPECT_EQ(read_all(rig.path("input.ini")).find("Evil"), std::string::npos);
    std::string store = read_all(rig.path("input.ini"));
    binds_psx_rename_pad(rig.m, 1, "Bad\nName");
    EXPECT_EQ(read_all(rig.path("input.ini")), store);
    EXPECT_EQ(std::string(rig.m->pad_name[0]).find('\n'), std::string::npos);

    Model snes("snes");
    snes.init();
    zui_assign_input(snes.m, 0, 2, 0, "Rig Pad", kGuid);
    binds_snes_rename_pad(snes.m, 1, "Bad\rName");
    EXPECT_STREQ(snes.m->pad_name[0], "Rig Pad");
    EXPECT_FALSE(exists(snes.path("config.ini")));
}

TEST(PadSync, CommitRecordsEveryPadPlayer) {
    Model rig("psx");
    rig.init();
    on_pad_without_guid(rig.m, 0);
    zui_assign_input(rig.m, 1, 2, -1, "Gamepad", kOther);
    rig.m->settings.deadzone[1] = 250;
    LauncherPadInfo pad = pad_info(0, kGuid, "First Pad");
    binds_psx_commit_pads(rig.m, &pad, 1);
    std::string store = read_all(rig.path("input.ini"));
    EXPECT_NE(store.find(kGuid), std::string::npos);
    EXPECT_NE(store.find(kOther), std::string::npos);
    EXPECT_NE(store.find("First Pad"), std::string::npos);
    EXPECT_EQ(psx_pads_device_deadzone(rig.path("input.ini").c_str(), kOther), 100);
    EXPECT_EQ(rig.m->pad_instance[0], 0);
}

TEST(PadSync, ForgettingAPadMovesEveryPlayerUsingItToKeyboard) {
    struct Case {
        const char* id;
        const char* keybinds;
        int forget;
        int users[3];
    };
    const Case cases[] = {{"psx", "keybinds.ini", 3, {0, 2, 4}}, {"n64", "input.cfg", 2, {1, 3, -1}}};
    for (const Case& c : cases) {
        Model rig(c.id);
        rig.init(c.keybinds);
        for (int p : c.users)
            if (p >= 0) zui_assign_input(rig.m, p, 2, 0, "Rig Pad", kGuid);
        zui_assign_input(rig.m, 6, 2, 1, "Other", kOther);
        if (std::string(c.id) == "psx")
            binds_psx_forget_pad(rig.m, c.forget);
        else
            binds_n64_forget_pad(rig.m, c.forget);
        for (int p : c.users) {
            if (p < 0) continue;
            EXPECT_EQ(rig.m->settings.input_source[p], 1) << c.id << " player " << p + 1;
            EXPECT_STREQ(rig.m->settings.pad_guid[p], "");
            EXPECT_EQ(rig.m->pad_instance[p], -1);
        }
        EXPECT_EQ(rig.m->settings.input_source[6], 2) << c.id;
    }
}

TEST(PadSync, SixtyFourBitPadRecords) {
    Model rig("n64");
    rig.init("input.cfg");
    zui_assign_input(rig.m, 1, 2, 0, "Gamepad", kGuid);
    binds_n64_store_pad_device(rig.m, 2);
    EXPECT_STREQ(rig.m->pad_name[1],
                 "Controller \xE2\x80\xA6"
                 "10010000");
    EXPECT_NE(read_all(rig.path("input.ini")).find("10010000"), std::string::npos);
    binds_n64_rename_pad(rig.m, 2, "Desk pad");
    EXPECT_STREQ(rig.m->pad_name[1], "Desk pad");
    EXPECT_NE(read_all(rig.path("input.ini")).find("Desk pad"), std::string::npos);
    binds_n64_rename_pad(rig.m, 2, "");
    EXPECT_STREQ(rig.m->pad_name[1], "Desk pad");
}

TEST(PadSync, SixteenBitProfiles) {
    Model rig("snes");
    write_all(rig.path("config.ini"), "[GamepadMap]\nControlsP2 = A, B\n; note\n[controller." + std::string(kGuid) +
                                          "]\n; Name = Commented\nName =  Arcade Stick \nDeadzone = 140\n");
    rig.init();
    char map[12][48];
    binds_snes_read_map(1, map);
    EXPECT_STREQ(map[0], "A");
    EXPECT_STREQ(map[1], "B");
    EXPECT_STREQ(map[2], "DpadLeft");
    binds_snes_read_map(0, map);
    EXPECT_STREQ(map[0], "DpadUp");
    char value[64];
    EXPECT_TRUE(binds_snes_read_profile_value(kGuid, "name", value, sizeof value));
    EXPECT_STREQ(value, "Arcade Stick");
    EXPECT_FALSE(binds_snes_read_profile_value("", "Name", value, sizeof value));

    zui_assign_input(rig.m, 0, 2, 0, "Rig Pad", kGuid);
    binds_snes_apply_pad_profile(rig.m, 1);
    EXPECT_EQ(rig.m->settings.deadzone[0], 100);
    EXPECT_STREQ(rig.m->pad_name[0], "Arcade Stick");
    EXPECT_TRUE(binds_snes_has_pad_profile(rig.m, 1));

    binds_snes_clear_pad_profile(rig.m, 1);
    std::string cleared = read_all(rig.path("config.ini"));
    EXPECT_NE(cleared.find("NameCustom = 0"), std::string::npos);
    EXPECT_FALSE(binds_snes_has_pad_profile(rig.m, 1));
    std::string before = cleared;
    binds_snes_apply_pad_profile(rig.m, 1);
    EXPECT_EQ(rig.m->settings.deadzone[0], 10);
    EXPECT_EQ(read_all(rig.path("config.ini")), before);  // the [GamepadMap] list is left as it was

    binds_snes_set_pad_source(rig.m, 0, 4, 1, 1, 0);
    rig.m->settings.deadzone[0] = 33;
    binds_snes_save_pad_profile(rig.m, 1);
    std::string saved = read_all(rig.path("config.ini"));
    EXPECT_NE(saved.find("Deadzone = 33"), std::string::npos);
    EXPECT_NE(saved.find("Controls = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, B"), std::string::npos);
}

TEST(PadSync, AnUnreadableConfigIsNeverRewritten) {
    Model rig("snes");
    rig.init();
    write_all(rig.path("config.ini"), "[GamepadMap]\nControls = A\n");
    zui_assign_input(rig.m, 0, 2, 0, "Rig Pad", kGuid);
    binds_io_fail_reads(EACCES);
    binds_snes_set_pad_source(rig.m, 0, 0, 1, 2, 0);
    binds_snes_rename_pad(rig.m, 1, "Name");
    binds_snes_save_pad_profile(rig.m, 1);
    binds_io_fail_reads(0);
    EXPECT_EQ(read_all(rig.path("config.ini")), "[GamepadMap]\nControls = A\n");
}

}  // namespace
