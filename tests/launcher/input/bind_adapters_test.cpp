// The binding adapters' start-up: paths, labels, [KeyMap] hotkeys and the
// disc console's shortcut keys, this console's Zapper flags and camera keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include <SDL.h>

#include "launcher/input/binds.h"
#include "launcher/input/binds_io.h"
#include "launcher/input/files/ctrl_keybinds.h"
#include "launcher/input/files/gb_prefs.h"
#include "launcher/input/files/genesis_binds.h"
#include "launcher/input/files/n64_cfg.h"
#include "launcher/input/files/nes_keybinds.h"
#include "launcher/input/files/psx_keybinds.h"
#include "tests/launcher/input/binds_rig.h"

using bindfile::write_all;
using bindrig::Model;

namespace {

// Checks what start-up leaves in the launcher model: key and pad labels, hotkey labels, shortcut
// keys, Zapper flags and camera keys. The tests that need a particular file or setting put it in
// place before calling init, because init is the step that turns files and settings into labels.
// Expected key labels are mostly worked out by this helper from the code that the console's own
// file reader returns, so the model is compared with the file and not with a fixed list. Other
// tables hold fixed texts, to pin down the label rules themselves.
std::string key_label(int code) {
    char out[32];
    binds_key_label(code, out, sizeof out);
    return out;
}

TEST(BindAdapters, KeyAndPadSourceLabelRules) {
    // Codes below 512 are SDL scancodes and mouse button n is 512 + n, so 514 reads "Mouse2".
    // Zero, negative numbers and codes in the gap between the two ranges, such as 300, read as
    // unbound.
    struct {
        int code;
        const char* label;
    } keys[] = {{0, "(unbound)"}, {514, "Mouse2"}, {513, "Mouse1"},    {517, "Mouse5"},
                {4, "A"},         {41, "Escape"},  {300, "(unbound)"}, {-3, "(unbound)"}};
    for (const auto& k : keys) EXPECT_EQ(key_label(k.code), k.label) << k.code;

    // Type 1 is a button and type 2 an axis, whose direction becomes a "-" or "+" at the end. An
    // index past the end differs by type: button 99 is unbound, while axis 40 still gets the
    // general name "axis+". Types 0 and 7 name no source at all.
    struct {
        int type, index, direction;
        const char* label;
    } pads[] = {{1, 0, 0, "a"},         {1, 9, 0, "leftshoulder"},  {1, 99, 0, "(unbound)"},
                {2, 0, -1, "leftx-"},   {2, 5, 1, "righttrigger+"}, {2, 40, 1, "axis+"},
                {0, 3, 0, "(unbound)"}, {7, 1, 1, "(unbound)"}};
    char out[32];
    for (const auto& p : pads) {
        binds_pad_source_label(p.type, p.index, p.direction, out, sizeof out);
        EXPECT_STREQ(out, p.label) << p.type << "/" << p.index;
    }
}

TEST(BindAdapters, DefaultPadNames) {
    char out[64];
    binds_default_pad_name("030000005e0400008e02000010010000", out, sizeof out);
    // A long GUID is cut to its last eight characters behind an ellipsis, which is three bytes in
    // UTF-8. The literal is split in two because a hex escape takes in all the hex digits that
    // follow it, so "\xA6" joined to "10010000" would be one oversized escape.
    EXPECT_STREQ(out,
                 "Controller \xE2\x80\xA6"
                 "10010000");
    // Five characters are short enough to be shown whole, without the ellipsis.
    binds_default_pad_name("abcde", out, sizeof out);
    EXPECT_STREQ(out, "Controller abcde");
    binds_default_pad_name("", out, sizeof out);
    EXPECT_STREQ(out, "Controller");
    binds_default_pad_name(nullptr, out, sizeof out);
    EXPECT_STREQ(out, "Controller");
}

TEST(BindAdapters, PathsDefaultToTheExecutableFolder) {
    Model rig("nes");
    binds_set_exe_folder(nullptr);  // the program's own folder, not the rig's
    char keybinds[1024];
    ASSERT_TRUE(binds_exe_path("keybinds.ini", keybinds, sizeof keybinds));
    // Looked up before binds_init, because start-up creates this file when it is missing. The
    // clean-up at the end relies on the answer to leave a file alone that was there before the
    // test.
    const bool had_keybinds = bindfile::exists(keybinds);
    binds_init(rig.m, nullptr, "");
    char exe[1024];
    ASSERT_TRUE(binds_exe_path("config.ini", exe, sizeof exe));
    EXPECT_STREQ(binds_config_path(), exe);
    EXPECT_STREQ(binds_bound_keybinds_path(), keybinds);
    if (!had_keybinds) std::remove(keybinds);  // the defaults start-up wrote
}

TEST(BindAdapters, KeyMapHotkeysAndDiscShortcuts) {
    struct Case {
        const char* config;  // null: no config.ini
        int label_index;
        const char* label;
        // Expected scancodes in the order of settings.shortcut_keys, where 0 means that the slot
        // has no key.
        int shortcut[4];
    };
    // Without a config.ini the slots hold 65, 64, 43 and 66, the scancodes of F8, F7, Tab and F9.
    // Rewind sets slot 0, SaveStateMenu slot 1 and Turbo slot 2. A slot takes one plain key: a
    // chord or a list such as "F1,F2" leaves it 0. Within [KeyMap] the later of two equal keys
    // wins, and lines under another header, even [KeyMapX], do not count.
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
        // The default stays F8 even in the rows where the file gives Rewind another key or none,
        // so it is kept apart from the setting.
        EXPECT_EQ(rig.m->default_shortcut_keys[0], 65);
    }
    // Other consoles read the labels but keep their shortcut keys.
    Model snes("snes");
    // An arbitrary number set before init. Had start-up copied Rewind = F2 into the slot, as it
    // does for the disc console, the slot would hold 59 afterwards.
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
    // With a host the settings decide: -1 is off, while 0 and 1 both come out as on. Without one
    // they are ignored and the [zapper] section decides, with both flags on when there is no file.
    // The last row tells the two sources apart: its crosshair setting is -1, yet the file's "true"
    // wins and gives 1.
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
    // Start-up has written its defaults by now, so the file can be asked for the expected keys
    // without the test knowing what they are.
    for (int b = 0; b < 8; ++b) EXPECT_EQ(rig.m->key_labels[0][b], key_label(nes_keybinds_get_key(kb.c_str(), 0, b)));
    EXPECT_EQ(rig.m->camera_labels[0], key_label(nes_keybinds_get_camera_key(kb.c_str(), 0)));

    // Setting a camera key has to refresh the label as well as the binding: 514 is 512 + 2, so
    // "Mouse2" must show without another init.
    binds_nes_set_camera_key(rig.m, 3, 514);
    EXPECT_STREQ(rig.m->camera_labels[3], "Mouse2");
    binds_nes_reset_camera_keys(rig.m);
    // The reset is checked against what the file holds afterwards, so a label left at "Mouse2"
    // would not match a restored default.
    EXPECT_EQ(rig.m->camera_labels[3], key_label(nes_keybinds_get_camera_key(kb.c_str(), 3)));

    Model host("nes", true);
    host.init();
    EXPECT_STREQ(host.m->key_labels[0][0], "");
    EXPECT_STREQ(host.m->camera_labels[0], "");
    // With a host that keeps the bindings this call must change nothing here: the label stays
    // empty and no keybinds.ini appears.
    binds_nes_set_camera_key(host.m, 0, 4);
    EXPECT_STREQ(host.m->camera_labels[0], "");
    EXPECT_FALSE(bindfile::exists(host.path("keybinds.ini")));
}

// Each console's labels come from its own file: a key written there before
// start-up shows at its player and button (and its second slot where the file
// has one), and every other label is the one that file's reader gives.
TEST(BindAdapters, LabelsAfterInitPerConsole) {
    const int Q = SDL_SCANCODE_Q, R = SDL_SCANCODE_R;
    // Translates the launcher's button order to the index used by the ctrl_keybinds calls.
    // Launcher button 4 is index 0 there, and launcher button 0 is index 8.
    const int kCtrlList[12] = {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7};
    struct Case {
        const char* id;
        const char* keybinds;
        int players, buttons;
        int player, button;  // 0-based place of the written key
        bool alt;            // the file has a second key per button
        bool per_player;     // each player has keys of its own
        std::function<void(const char*)> write;
        std::function<std::string(const char*, int, int)> label;      // the reader's key label
        std::function<std::string(const char*, int, int)> alt_label;  // null: none
    };
    // The player argument is ignored and port 0 is read, because the keyboard keys are one shared
    // set. An entry is a kind and a code together, so the name comes from n64_cfg_source_name and
    // not from key_label.
    auto n64_label = [](const char* path, int, int b) {
        int kind = 0, code = 0;
        n64_cfg_get(path, 0, b, 0, &kind, &code);
        char out[64];
        n64_cfg_source_name(kind, code, out, sizeof out);
        return std::string(out);
    };
    const Case cases[] = {
        {"genesis", "settings.ini", 2, 12, 1, 3, false, true,
         [&](const char* path) { genesis_binds_set_key(path, 1, 3, Q); },
         [](const char* path, int p, int b) { return key_label(genesis_binds_get_key(path, p, b)); }, nullptr},
        {"gb", "runtime_prefs.ini", 1, 8, 0, 5, true, true,
         [&](const char* path) {
             // The two slots are set first and then stored by one gb_prefs_write; slot 0 is the
             // main key and slot 1 the second.
             gb_prefs_set(path, 5, 0, Q);
             gb_prefs_set(path, 5, 1, R);
             gb_prefs_write(path);
         },
         [](const char* path, int, int b) { return key_label(gb_prefs_get(path, b, 0)); },
         [](const char* path, int, int b) { return key_label(gb_prefs_get(path, b, 1)); }},
        {"psx", "keybinds.ini", 2, 24, 1, 7, true, true,
         [&](const char* path) {
             psx_keybinds_set(path, 1, 7, 0, Q);
             psx_keybinds_set(path, 1, 7, 1, R);
             psx_keybinds_save(path);
         },
         [](const char* path, int p, int b) { return key_label(psx_keybinds_get(path, p, b, 0)); },
         [](const char* path, int p, int b) { return key_label(psx_keybinds_get(path, p, b, 1)); }},
        {"n64", "input.cfg", 2, N64_CFG_INPUTS, 0, 4, false, false,
         [&](const char* path) { n64_cfg_set(path, 0, 4, 0, N64_KIND_KEY, Q); }, n64_label, nullptr},
        {"snes", "keybinds.ini", 2, 12, 1, 4, false, true,
         [&](const char*) {
             ctrl_keybinds_load(nullptr);
             // Players count from 1 in these calls, so 2 here is player 1 in the table. That is
             // also why the reader below passes p + 1.
             ctrl_keybinds_set(2, kCtrlList[4], Q);
             ctrl_keybinds_save();
         },
         [&](const char*, int p, int b) { return key_label(ctrl_keybinds_get(p + 1, kCtrlList[b])); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Model rig(c.id);
        std::string path = rig.path(c.keybinds);
        c.write(path.c_str());
        bindfile::reset_all_modules();  // start-up reads the file afresh
        rig.init(c.keybinds);
        EXPECT_STREQ(rig.m->key_labels[c.player][c.button], "Q");
        if (c.alt) {
            EXPECT_STREQ(rig.m->key_labels_alt[c.player][c.button], "R");
        }
        for (int p = 0; p < c.players; ++p)
            for (int b = 0; b < c.buttons; ++b) {
                EXPECT_EQ(rig.m->key_labels[p][b], c.label(path.c_str(), p, b))
                    << "player " << p + 1 << " button " << b;
                // An unbound key still has the text "(unbound)", so an empty label means that
                // start-up never filled it in.
                EXPECT_STRNE(rig.m->key_labels[p][b], "") << "player " << p + 1 << " button " << b;
                if (c.alt_label) {
                    EXPECT_EQ(rig.m->key_labels_alt[p][b], c.alt_label(path.c_str(), p, b)) << p << "/" << b;
                }
            }
        // Another player's labels are not the written player's (the 64-bit
        // console's keyboard keys are one set shown for every player).
        int other = c.players > 1 && c.per_player ? 1 - c.player : -1;
        // -1 skips the check, for the row with a single player and for the one with shared keys.
        // The remaining rows write to player 1, so player 0 is the one looked at.
        if (other >= 0) {
            EXPECT_STRNE(rig.m->key_labels[other][c.button], "Q");
        }
    }
    // The 16-bit console's pad labels follow its gamepad map's defaults.
    Model snes("snes");
    snes.init();
    // No config.ini was written for this model, so these are the built-in positions: launcher
    // button 10 is Start and button 4 is B.
    EXPECT_STREQ(snes.m->pad_labels[0][10], "Start");
    EXPECT_STREQ(snes.m->pad_labels[0][4], "B");
}

TEST(BindAdapters, SnesPadLabelsFollowTheGamepadMap) {
    Model rig("snes");
    // A list that ends early and an empty entry are different things. Controls stops after two
    // names, so position 2 keeps its default, while the blanks in ControlsP2 unbind their buttons.
    // Ten commas stand before L2, which puts it at position 10. The section header is matched
    // without regard to case.
    write_all(rig.path("config.ini"), "[gamepadmap]\nControls = A, Rb\nControlsP2 = , , , , , , , , , , L2\n");
    rig.init();
    EXPECT_STREQ(rig.m->pad_labels[0][0], "A");           // position 0
    EXPECT_STREQ(rig.m->pad_labels[0][1], "R1");          // position 1
    EXPECT_STREQ(rig.m->pad_labels[0][2], "D-Pad Left");  // default
    EXPECT_STREQ(rig.m->pad_labels[1][0], "(unbound)");
    EXPECT_STREQ(rig.m->pad_labels[1][8], "L2");     // launcher L is position 10
    EXPECT_STREQ(rig.m->pad_labels[2][11], "Back");  // player 3: all defaults
}

}  // namespace
