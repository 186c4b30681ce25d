// Binding edits per console: each edit's file change and label change, and the
// calls a console does not take changing nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "launcher/core/launcher_ports.h"
#include "launcher/input/binds.h"
#include "launcher/input/files/ctrl_keybinds.h"
#include "launcher/input/files/psx_keybinds.h"
#include "tests/launcher/input/binds_rig.h"

using bindfile::exists;
using bindfile::read_all;
using bindfile::write_all;
using bindrig::Model;

namespace {

constexpr const char* kGuid = "030000005e0400008e02000010010000";

void give_pad(LauncherModel* m, int p, int32_t instance = 0, const char* guid = kGuid) {
    zui_assign_input(m, p, 2, instance, "Rig Pad", guid);
}

TEST(BindEdits, PlayerKeysReachTheFileAndTheLabel) {
    struct Case {
        const char* id;
        const char* keybinds;
        int player, button, code;
        const char* file_text;  // expected in the file after the edit
    };
    const Case cases[] = {
        {"nes", "keybinds.ini", 2, 4, 6, "C"},
        {"genesis", "settings.ini", 2, 11, 7, nullptr},
        {"psx", "keybinds.ini", 3, 6, 8, nullptr},
        {"gb", "runtime_prefs.ini", 1, 7, 9, "key:9"},
    };
    for (const Case& c : cases) {
        {
            Model rig(c.id);
            rig.init(c.keybinds);
            binds_set_player_key(rig.m, c.player, c.button, c.code);
            EXPECT_EQ(std::string(rig.m->key_labels[c.player - 1][c.button]),
                      SDL_GetScancodeName(static_cast<SDL_Scancode>(c.code)))
                << c.id;
            if (c.file_text) {
                EXPECT_NE(read_all(rig.path(c.keybinds)).find(c.file_text), std::string::npos) << c.id;
            }
            // A fresh start reads the same label back from the file.
            bindfile::reset_all_modules();
            std::memset(rig.m->key_labels, 0, sizeof rig.m->key_labels);
            rig.init(c.keybinds);
            EXPECT_EQ(std::string(rig.m->key_labels[c.player - 1][c.button]),
                      SDL_GetScancodeName(static_cast<SDL_Scancode>(c.code)))
                << c.id << " after a restart";
        }
    }
}

TEST(BindEdits, OutOfRangeOrForeignEditsChangeNothing) {
    Model gen("genesis");
    gen.init("settings.ini");
    std::string before = exists(gen.path("settings.ini")) ? read_all(gen.path("settings.ini")) : "";
    char label[32];
    std::memcpy(label, gen.m->key_labels[2][0], sizeof label);
    binds_set_player_key(gen.m, 3, 0, 9);  // two players only
    binds_set_pad_source(gen.m, 3, 0, 1, 2, 0);
    binds_set_key(gen.m, 1, 0, 1, 9);  // one key slot
    EXPECT_STREQ(gen.m->key_labels[2][0], label);
    EXPECT_EQ(exists(gen.path("settings.ini")) ? read_all(gen.path("settings.ini")) : "", before);

    Model gba("gba");
    gba.init();
    give_pad(gba.m, 1);
    write_all(gba.path("input.ini"), "");
    binds_set_pad_source(gba.m, 2, 0, 1, 3, 0);  // the handheld's pads are player 1's only
    EXPECT_EQ(read_all(gba.path("input.ini")), "");

    Model host("nes", true);
    host.init();
    binds_set_player_key(host.m, 1, 0, 9);
    binds_reset_player(host.m, 1);
    EXPECT_FALSE(exists(host.path("keybinds.ini")));
}

TEST(BindEdits, SixtyFourBitKeysAreSharedByEveryPlayer) {
    Model rig("n64");
    rig.init("input.cfg");
    binds_set_player_key(rig.m, 2, 5, 20);
    for (int p = 0; p < 8; ++p) EXPECT_STREQ(rig.m->key_labels[p][5], rig.m->key_labels[1][5]) << p;
    EXPECT_NE(read_all(rig.path("input.cfg")).find("kb."), std::string::npos);
    // A pad player's binding goes to the pad entries and the store.
    give_pad(rig.m, 0);
    binds_set_pad_source(rig.m, 1, 3, 2, 1, -1);
    EXPECT_STRNE(rig.m->pad_labels[0][3], "");
    EXPECT_NE(read_all(rig.path("input.ini")).find(kGuid), std::string::npos);
    std::string cfg = read_all(rig.path("input.cfg"));
    binds_n64_set_binding(rig.m, 1, 3, 0, 0, -1);
    EXPECT_NE(read_all(rig.path("input.cfg")), cfg);
}

TEST(BindEdits, ResetsPerConsole) {
    // Handheld player 2 falls through to the Controller keybinds file.
    Model gba("gba");
    gba.init();
    const int gba_button = 0;  // launcher Up, the file's button 8
    binds_set_player_key(gba.m, 2, gba_button, 30);
    EXPECT_EQ(ctrl_keybinds_get(2, 8), 30);
    binds_reset_player(gba.m, 2);
    EXPECT_NE(ctrl_keybinds_get(2, 8), 30);

    // The disc console resets the pad of a keyboard player that still has a
    // GUID, not the keys.
    Model psx("psx");
    psx.init();
    std::string kb = psx.path("keybinds.ini");
    binds_set_key(psx.m, 1, 6, 1, 514);
    EXPECT_STREQ(psx.m->key_labels_alt[0][6], "Mouse2");
    give_pad(psx.m, 0);
    binds_set_pad_source(psx.m, 1, 6, 1, 3, 0);
    std::string mapped = psx.m->pad_labels[0][6];
    psx.m->settings.input_source[0] = 1;
    binds_reset_player(psx.m, 1);
    EXPECT_EQ(psx_keybinds_get(kb.c_str(), 0, 6, 1), 514);
    EXPECT_STREQ(psx.m->key_labels_alt[0][6], "Mouse2");
    EXPECT_NE(std::string(psx.m->pad_labels[0][6]), mapped);

    // 16-bit console: keys and the [GamepadMap] list back to their defaults.
    Model snes("snes");
    snes.init();
    binds_set_player_key(snes.m, 1, 0, 30);
    snes.m->settings.input_source[0] = 2;
    binds_set_pad_source(snes.m, 1, 0, 1, 0, 0);
    EXPECT_STREQ(snes.m->pad_labels[0][0], "A");
    binds_reset_player(snes.m, 1);
    EXPECT_STREQ(snes.m->pad_labels[0][0], "D-Pad Up");
    EXPECT_NE(read_all(snes.path("config.ini")).find("Controls = DpadUp, DpadDown"), std::string::npos);
}

TEST(BindEdits, PadSourcesAndTheirLabels) {
    Model gen("genesis");
    gen.init("settings.ini");
    binds_set_pad_source(gen.m, 1, 2, 2, 0, -1);
    EXPECT_STREQ(gen.m->pad_labels[0][2], "leftx-");
    binds_set_pad_source(gen.m, 1, 2, 0, 0, 0);
    EXPECT_STREQ(gen.m->pad_labels[0][2], "(unbound)");

    struct Case {
        int button, type, index, direction;
        const char* label;
        const char* list;  // the [GamepadMap] line after the edit, null: unchanged
    };
    const Case cases[] = {
        {10, 1, 9, 0, "L1", "Controls = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Lb, B, A, Y, X, Lb, Rb"},
        {8, 2, 5, -1, nullptr, nullptr},  // a trigger's negative side stores nothing
        {9, 2, 5, 1, "R2", "Controls = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, B, A, Y, X, Lb, R2"},
        {0, 0, 0, 0, "(unbound)", "Controls = , DpadDown,"},
        {1, 1, 20, 0, nullptr, nullptr},  // no name for this button
    };
    for (const Case& c : cases) {
        Model rig("snes");
        rig.init();
        std::string before = exists(rig.path("config.ini")) ? read_all(rig.path("config.ini")) : "";
        std::string label_before = rig.m->pad_labels[0][c.button];
        binds_set_pad_source(rig.m, 1, c.button, c.type, c.index, c.direction);
        std::string after = exists(rig.path("config.ini")) ? read_all(rig.path("config.ini")) : "";
        if (c.list) {
            EXPECT_NE(after.find(c.list), std::string::npos) << after;
            EXPECT_STREQ(rig.m->pad_labels[0][c.button], c.label);
        } else {
            EXPECT_EQ(after, before);
            EXPECT_EQ(rig.m->pad_labels[0][c.button], label_before);
        }
    }
}

}  // namespace
