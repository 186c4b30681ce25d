// The binding adapters' start-up: paths, labels, [KeyMap] hotkeys and the
// disc console's shortcut keys, this console's Zapper flags and camera keys.
#include <gtest/gtest.h>

#include <string>

#include "launcher/input/binds.h"
#include "launcher/input/binds_io.h"
#include "launcher/input/files/nes_keybinds.h"
#include "tests/launcher/input/binds_rig.h"

using bindfile::write_all;
using bindrig::Model;

namespace {

std::string key_label(int code) {
    char out[32];
    binds_key_label(code, out, sizeof out);
    return out;
}

TEST(BindAdapters, KeyAndPadSourceLabelRules) {
    struct {
        int code;
        const char* label;
    } keys[] = {{0, "(unbound)"}, {514, "Mouse2"}, {513, "Mouse1"}, {517, "Mouse5"}, {4, "A"}, {41, "Escape"},
                {300, "(unbound)"}, {-3, "(unbound)"}};
    for (const auto& k : keys) EXPECT_EQ(key_label(k.code), k.label) << k.code;

    struct {
        int type, index, direction;
        const char* label;
    } pads[] = {{1, 0, 0, "a"}, {1, 9, 0, "leftshoulder"}, {1, 99, 0, "(unbound)"}, {2, 0, -1, "leftx-"},
                {2, 5, 1, "righttrigger+"}, {2, 40, 1, "axis+"}, {0, 3, 0, "(unbound)"}, {7, 1, 1, "(unbound)"}};
    char out[32];
    for (const auto& p : pads) {
        binds_pad_source_label(p.type, p.index, p.direction, out, sizeof out);
        EXPECT_STREQ(out, p.label) << p.type << "/" << p.index;
    }
}

TEST(BindAdapters, DefaultPadNames) {
    char out[64];
    binds_default_pad_name("030000005e0400008e02000010010000", out, sizeof out);
    EXPECT_STREQ(out, "Controller \xE2\x80\xA6" "10010000");
    binds_default_pad_name("abcde", out, sizeof out);
    EXPECT_STREQ(out, "Controller abcde");
    binds_default_pad_name("", out, sizeof out);
    EXPECT_STREQ(out, "Controller");
    binds_default_pad_name(nullptr, out, sizeof out);
    EXPECT_STREQ(out, "Controller");
}

TEST(BindAdapters, PathsDefaultToTheExecutableFolder) {
    Model rig("nes");
    binds_init(rig.m, nullptr, "");
    char exe[1024];
    ASSERT_TRUE(binds_exe_path("config.ini", exe, sizeof exe));
    EXPECT_STREQ(binds_config_path(), exe);
    ASSERT_TRUE(binds_exe_path("keybinds.ini", exe, sizeof exe));
    EXPECT_STREQ(binds_bound_keybinds_path(), exe);
}

TEST(BindAdapters, KeyMapHotkeysAndDiscShortcuts) {
    struct Case {
        const char* config;  // null: no config.ini
        int label_index;
        const char* label;
        int shortcut[4];
    };
    const Case cases[] = {
        {nullptr, 14, "F8", {65, 64, 43, 66}},
        {nullptr, 5, "", {65, 64, 43, 66}},
        // Lower-case header and key, a Shift chord: shown, but no scancode.
        {"[keymap]\nturbo = Shift+Tab # fast\n", 4, "Shift+Tab", {65, 64, 0, 66}},
        {"[KeyMap]\r\nRewind = none\r\n", 14, "(unbound)", {0, 64, 43, 66}},
        {"[KeyMap]\nRewind=F2\n[Other]\nRewind=F3\n", 14, "F2", {59, 64, 43, 66}},
        {"[KeyMap]\nRewind=F2\nRewind=(UNBOUND)\n", 14, "(unbound)", {0, 64, 43, 66}},
        {"  # [KeyMap]\n[KeyMapX]\nReset = Ctrl+T\n", 1, "Ctrl+R", {65, 64, 43, 66}},
        {"[KeyMap]\nSaveStateMenu = F1,F2\nQuickLoad = Shift+F6\n", 19, "Shift+F6", {65, 0, 43, 66}},
    };
    for (const Case& c : cases) {
        Model rig("psx");
        if (c.config) write_all(rig.path("config.ini"), c.config);
        rig.init();
        EXPECT_STREQ(binds_hotkey_label(c.label_index), c.label) << (c.config ? c.config : "(none)");
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(rig.m->settings.shortcut_keys[j], c.shortcut[j]) << j << " " << (c.config ? c.config : "");
        EXPECT_EQ(rig.m->default_shortcut_keys[0], 65);
    }
    // Other consoles read the labels but keep their shortcut keys.
    Model snes("snes");
    snes.m->settings.shortcut_keys[0] = 7;
    write_all(snes.path("config.ini"), "[KeyMap]\nRewind = F2\n");
    snes.init();
    EXPECT_STREQ(binds_hotkey_label(14), "F2");
    EXPECT_EQ(snes.m->settings.shortcut_keys[0], 7);
}

TEST(BindAdapters, ZapperFlagsFromTheSettingsOrTheKeybindsFile) {
    struct Case {
        bool host;
        int mouse_setting, crosshair_setting;
        const char* file;
        int mouse, crosshair;
    };
    const Case cases[] = {
        {true, -1, 1, nullptr, 0, 1},
        {true, 0, -1, nullptr, 1, 0},
        {false, 0, 0, nullptr, 1, 1},
        {false, -1, -1, "[zapper]\nmouse = false\ncrosshair = true\n", 0, 1},
    };
    for (const Case& c : cases) {
        Model rig("nes", c.host);
        rig.m->settings.zapper_mouse_setting = c.mouse_setting;
        rig.m->settings.zapper_crosshair_setting = c.crosshair_setting;
        if (c.file) write_all(rig.path("keybinds.ini"), c.file);
        rig.init();
        EXPECT_EQ(rig.m->zapper_mouse, c.mouse);
        EXPECT_EQ(rig.m->zapper_crosshair, c.crosshair);
    }
}

TEST(BindAdapters, NesLabelsComeFromTheKeybindsFileUnlessTheHostKeepsThem) {
    Model rig("nes");
    rig.init();
    std::string kb = rig.path("keybinds.ini");
    for (int b = 0; b < 8; ++b) EXPECT_EQ(rig.m->key_labels[0][b], key_label(nes_keybinds_get_key(kb.c_str(), 0, b)));
    EXPECT_EQ(rig.m->camera_labels[0], key_label(nes_keybinds_get_camera_key(kb.c_str(), 0)));

    binds_nes_set_camera_key(rig.m, 3, 514);
    EXPECT_STREQ(rig.m->camera_labels[3], "Mouse2");
    binds_nes_reset_camera_keys(rig.m);
    EXPECT_EQ(rig.m->camera_labels[3], key_label(nes_keybinds_get_camera_key(kb.c_str(), 3)));

    Model host("nes", true);
    host.init();
    EXPECT_STREQ(host.m->key_labels[0][0], "");
    EXPECT_STREQ(host.m->camera_labels[0], "");
    binds_nes_set_camera_key(host.m, 0, 4);
    EXPECT_STREQ(host.m->camera_labels[0], "");
    EXPECT_FALSE(bindfile::exists(host.path("keybinds.ini")));
}

TEST(BindAdapters, LabelsAfterInitPerConsole) {
    struct Case {
        const char* id;
        const char* keybinds;
        const char* file;
        int player, button;
        const char* key, *alt, *pad;  // null: not checked
    };
    const Case cases[] = {
        {"genesis", "settings.ini", "", 1, 0, nullptr, nullptr, nullptr},
        {"gb", "runtime_prefs.ini", "", 1, 0, nullptr, nullptr, nullptr},
        {"psx", "keybinds.ini", "", 1, 0, nullptr, nullptr, nullptr},
        {"n64", "input.cfg", "", 2, 0, nullptr, nullptr, nullptr},
        {"snes", "keybinds.ini", nullptr, 1, 10, nullptr, nullptr, "Start"},
        {"snes", "keybinds.ini", nullptr, 1, 4, nullptr, nullptr, "B"},
    };
    for (const Case& c : cases) {
        Model rig(c.id);
        if (c.file) write_all(rig.path(c.keybinds), c.file);
        rig.init(c.keybinds);
        int p = c.player - 1;
        EXPECT_STRNE(rig.m->key_labels[p][c.button], "") << c.id;
        if (c.pad) EXPECT_STREQ(rig.m->pad_labels[p][c.button], c.pad) << c.id;
    }
}

TEST(BindAdapters, SnesPadLabelsFollowTheGamepadMap) {
    Model rig("snes");
    write_all(rig.path("config.ini"), "[gamepadmap]\nControls = A, Rb\nControlsP2 = , , , , , , , , , , L2\n");
    rig.init();
    EXPECT_STREQ(rig.m->pad_labels[0][0], "A");            // position 0
    EXPECT_STREQ(rig.m->pad_labels[0][1], "R1");           // position 1
    EXPECT_STREQ(rig.m->pad_labels[0][2], "D-Pad Left");   // default
    EXPECT_STREQ(rig.m->pad_labels[1][0], "(unbound)");
    EXPECT_STREQ(rig.m->pad_labels[1][8], "L2");           // launcher L is position 10
    EXPECT_STREQ(rig.m->pad_labels[2][11], "Back");        // player 3: all defaults
}

}  // namespace
