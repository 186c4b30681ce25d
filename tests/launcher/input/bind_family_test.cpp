// The console families of the binding adapters: every console the profiles
// know reaches the row of its family (its keybinds file and key slots), a
// console no family claims the generic Controller keybinds row, and a model
// without a console the row that binds nothing; the pad profile buttons the
// controller screen takes from a row.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/core/console_profiles.h"
#include "launcher/core/launcher_ports.h"
#include "launcher/input/binds.h"
#include "launcher/input/binds_family.h"
#include "tests/launcher/input/binds_rig.h"

using bindfile::read_all;
using bindrig::Model;

namespace {

TEST(BindFamily, EveryKnownConsoleReachesItsFamily) {
    // The console, its family's row, the keybinds file and the keys per button.
    struct Case {
        const char* id;
        const BindFamily* family;
        const char* keybinds;
        int key_slots;
    };
    const Case cases[] = {
        {"smsgg", &binds_family_ctrl, "keybinds.ini", 1}, {"vb", &binds_family_ctrl, "keybinds.ini", 1},
        {"nds", &binds_family_ctrl, "keybinds.ini", 1},   {"gbc", &binds_family_gb, "runtime_prefs.ini", 2},
        {"gb", &binds_family_gb, "runtime_prefs.ini", 2}, {"genesis", &binds_family_genesis, "settings.ini", 1},
        {"nes", &binds_family_nes, "keybinds.ini", 1},    {"n64", &binds_family_n64, "input.cfg", 2},
        {"gba", &binds_family_gba, "keybinds.ini", 1},    {"psx", &binds_family_psx, "keybinds.ini", 2},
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

// The controller screen's Save / Rename / Delete buttons and a pad chosen in
// the input-source list, through the row: a rename lands in the family's
// store; choosing the pad again brings its stored name back where the family
// keeps a profile per pad; Delete either forgets the pad (its player falls back
// to the keys) or only clears the stored profile and keeps the pad in use.
TEST(BindFamily, PadProfileButtonsGoToTheFamilysStore) {
    constexpr const char* kGuid = "030000005e0400008e02000010010000";
    struct Case {
        const char* id;
        const char* keybinds;
        const char* store;
        bool save;         // a Save button
        bool name_back;    // choosing the pad restores its stored name
        int source_after;  // the player's input source after Delete
    };
    const Case cases[] = {
        {"snes", "keybinds.ini", "config.ini", true, true, 2},
        {"n64", "input.cfg", "input.ini", true, false, 1},
        {"psx", "keybinds.ini", "input.ini", false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Model rig(c.id);
        rig.init(c.keybinds);
        const BindFamily* family = binds_family(rig.m);
        const BindPadProfile* pp = family->pad_profile;
        ASSERT_NE(pp, nullptr);
        ASSERT_NE(family->source_chosen, nullptr);
        zui_assign_input(rig.m, 0, 2, 0, "Rig Pad", kGuid);
        EXPECT_EQ(pp->save != nullptr, c.save);
        if (pp->save) {
            pp->save(rig.m, 1);
            EXPECT_NE(read_all(rig.path(c.store)).find(kGuid), std::string::npos);
        }
        pp->rename(rig.m, 1, "Desk pad");
        EXPECT_STREQ(rig.m->pad_name[0], "Desk pad");
        EXPECT_NE(read_all(rig.path(c.store)).find("Desk pad"), std::string::npos);

        rig.m->pad_name[0][0] = '\0';
        family->source_chosen(rig.m, 1, 2);
        EXPECT_STREQ(rig.m->pad_name[0], c.name_back ? "Desk pad" : "");

        pp->remove(rig.m, 1);
        EXPECT_EQ(read_all(rig.path(c.store)).find("Desk pad"), std::string::npos);
        EXPECT_EQ(rig.m->settings.input_source[0], c.source_after);
    }
}

}  // namespace
