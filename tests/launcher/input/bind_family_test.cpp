// The console families of the binding adapters: every console the profiles
// know reaches the row of its family (its keybinds file and key slots), a
// console no family claims the generic Controller keybinds row, and a model
// without a console the row that binds nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "launcher/core/console_profiles.h"
#include "launcher/input/binds.h"
#include "launcher/input/binds_family.h"
#include "tests/launcher/input/binds_rig.h"

using bindrig::Model;

namespace {

TEST(BindFamily, EveryKnownConsoleReachesItsFamily) {
    // The console, its family's row, the keybinds file and the keys per button.
    struct Case { const char* id; const BindFamily* family; const char* keybinds; int key_slots; };
    const Case cases[] = {
        {"smsgg", &binds_family_ctrl, "keybinds.ini", 1},
        {"vb", &binds_family_ctrl, "keybinds.ini", 1},
        {"nds", &binds_family_ctrl, "keybinds.ini", 1},
        {"gbc", &binds_family_gb, "runtime_prefs.ini", 2},
        {"gb", &binds_family_gb, "runtime_prefs.ini", 2},
        {"genesis", &binds_family_genesis, "settings.ini", 1},
        {"nes", &binds_family_nes, "keybinds.ini", 1},
        {"n64", &binds_family_n64, "input.cfg", 2},
        {"gba", &binds_family_gba, "keybinds.ini", 1},
        {"psx", &binds_family_psx, "keybinds.ini", 2},
        {"snes", &binds_family_snes, "keybinds.ini", 1},
    };
    // A profile added later needs its family decided here.
    for (const LauncherConsoleProfile* profile : launcher_profiles) {
        bool listed = false;
        for (const Case& c : cases) listed = listed || std::strcmp(c.id, profile->id) == 0;
        EXPECT_TRUE(listed) << profile->id;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Model rig(c.id);
        ASSERT_NE(rig.m->profile, nullptr);
        EXPECT_EQ(binds_family(rig.m), c.family);
        EXPECT_STREQ(binds_family(rig.m)->keybinds_name, c.keybinds);
        EXPECT_EQ(binds_key_slots(rig.m), c.key_slots);
    }
}

TEST(BindFamily, UnknownConsoleUsesTheControllerFileAndNoConsoleBindsNothing) {
    LauncherConsoleProfile other = launcher_profile_snes;
    other.id = "unlisted";
    Model unknown("snes");
    unknown.m->profile = &other;
    EXPECT_EQ(binds_family(unknown.m), &binds_family_ctrl);
    EXPECT_EQ(binds_key_slots(unknown.m), 1);
    unknown.init();
    binds_set_player_key(unknown.m, 2, 4, SDL_SCANCODE_Q);
    EXPECT_STREQ(unknown.m->key_labels[1][4], "Q");

    EXPECT_EQ(binds_family(nullptr), &binds_family_none);
    Model none(nullptr);
    EXPECT_EQ(binds_family(none.m), &binds_family_none);
    none.init();
    binds_set_player_key(none.m, 1, 0, 20);
    binds_set_key(none.m, 1, 0, 1, 20);
    binds_set_pad_source(none.m, 1, 0, 1, 3, 0);
    binds_reset_player(none.m, 1);
    binds_refresh_all_players(none.m);
    EXPECT_STREQ(none.m->key_labels[0][0], "");
    EXPECT_STREQ(none.m->key_labels_alt[0][0], "");
    EXPECT_STREQ(none.m->pad_labels[0][0], "");
}

}  // namespace
