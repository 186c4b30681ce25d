// Bindings: the text forms of keys and controller inputs, the notice text, a
// game profile over the user's bindings, and the per-pass mapping of synthetic
// input snapshots to pad bytes, shortcuts and game buttons.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "window/input_bindings.h"
#include "window/settings.h"

namespace {

// Tests that turn binding texts into integer codes and back, then map key and controller snapshots
// to game input. Codes share one number range: 0 is unbound, button + 1 is a single button, 100 +
// axis * 2 (+ 1 for the positive half) is half an axis, and 1000 + a button mask is a chord. The
// mapping cases start from the default bindings, let a callback change the bindings and the
// snapshot, run the mapping once and check the resulting frame. The last test lays a game profile
// over defaults and over user settings.
constexpr BindingCode btn(SDL_GameControllerButton b) { return b + 1; }
// Gives the mask form that snapshots and chord codes use, unlike the + 1 form of a single button.
// Back (4) with the left stick click (7) is 16 + 128 = 144, so that chord's code is 1144.
constexpr u32 bit(SDL_GameControllerButton b) { return 1u << b; }

// Goes through both directions separately, because they are not exact inverses: several texts
// parse to the same code, and codes outside the known ranges still need a printable text.
TEST(InputBindings, ControllerNamesParseAndPrint) {
    struct P {
        const char* text;
        bool ok;
        BindingCode code;
    };
    // Case and outer blanks do not matter, but blanks around a plus sign are refused. A repeated
    // button collapses, so "a+a" is the plain code 1 and not a chord; a comma ends the text that
    // is read. An axis needs its sign, and an empty part on either side of a plus fails the whole
    // text.
    const std::vector<P> parses = {
        {"A+START", true, 1000 + (bit(SDL_CONTROLLER_BUTTON_A) | bit(SDL_CONTROLLER_BUTTON_START))},
        {"a+start", true, 1000 + (bit(SDL_CONTROLLER_BUTTON_A) | bit(SDL_CONTROLLER_BUTTON_START))},
        {"a + start", false, 0},
        {"a+a", true, 1},
        {"leftx-", true, 100},
        {"leftx+", true, 101},
        {"righttrigger+", true, 111},
        {"a,b", true, 1},
        {"  start \t", true, btn(SDL_CONTROLLER_BUTTON_START)},
        {"", true, 0},
        {"NONE", true, 0},
        {"bogus", false, 0},
        {"leftx", false, 0},
        {"a+", false, 0},
        {"+a", false, 0},
        {"a++b", false, 0},
    };
    for (const P& p : parses) {
        // A value no parse yields, so a failed parse that still wrote to the output would show up.
        BindingCode code = -7;
        EXPECT_EQ(pad_parse(p.text, &code), p.ok) << p.text;
        if (p.ok) {
            EXPECT_EQ(code, p.code) << p.text;
        } else
            EXPECT_EQ(code, -7) << p.text;
    }
    struct T {
        BindingCode code;
        const char* text;
    };
    // Codes between the ranges (99) or below zero print as unbound. In a chord, a mask bit without
    // a button name prints as a question mark, as bit 30 does here, instead of being dropped.
    const std::vector<T> texts = {
        {0, "none"},
        {1, "a"},
        {100, "leftx-"},
        {111, "righttrigger+"},
        {1000 + (bit(SDL_CONTROLLER_BUTTON_BACK) | bit(SDL_CONTROLLER_BUTTON_LEFTSTICK)), "back+leftstick"},
        {99, "none"},
        {1000 + (1 | (1u << 30)), "a+?"},
        {-4, "none"},
    };
    char buf[128];
    for (const T& t : texts) {
        pad_text(t.code, buf, sizeof buf);
        EXPECT_STREQ(buf, t.text) << t.code;
    }
}

// Key names are matched without regard to case, leading blanks are skipped, and short aliases such
// as "esc" and "lshift" work beside SDL's own names. Both the empty text and "none" mean unbound
// and count as success.
TEST(InputBindings, KeyNamesParseAndPrint) {
    struct P {
        const char* text;
        bool ok;
        i32 code;
    };
    // clang-format off
    const std::vector<P> parses = {
        {"Z", true, SDL_SCANCODE_Z}, {"z", true, SDL_SCANCODE_Z},   {"  Return", true, SDL_SCANCODE_RETURN},
        {"enter", true, 40},         {"ESC", true, 41},             {"lshift", true, 225},
        {"RCtrl", true, 228},        {"none", true, 0},             {"", true, 0},
        {"\\", true, SDL_SCANCODE_BACKSLASH}, {"Keypad 6", true, SDL_SCANCODE_KP_6}, {"bogus", false, 0},
    };
    // clang-format on
    for (const P& p : parses) {
        i32 code = -7;
        EXPECT_EQ(key_parse(p.text, &code), p.ok) << p.text;
        if (p.ok) {
            EXPECT_EQ(code, p.code) << p.text;
        }
    }
    char buf[64];
    // 600 lies past SDL's 512 scancodes and -1 before them; both must give the unbound text rather
    // than index outside the key names.
    const std::vector<std::pair<i32, const char*>> texts = {
        {0, "None"}, {600, "None"}, {-1, "None"}, {SDL_SCANCODE_Z, "Z"}, {SDL_SCANCODE_ESCAPE, "Escape"}};
    for (const auto& [code, text] : texts) {
        key_text(code, buf, sizeof buf);
        EXPECT_STREQ(buf, text) << code;
    }
}

TEST(InputBindings, DescriptionsAndLabels) {
    // The right trigger is axis 5, so its positive half is 100 + 5 * 2 + 1 = 111.
    const BindingCode rt = 100 + SDL_CONTROLLER_AXIS_TRIGGERRIGHT * 2 + 1;
    // The notice joins key and controller input with a slash, shows just the bound half when the
    // other is 0, and falls back to DISK when neither is bound. Sticks are shortened when alone
    // (R3) but keep their long name inside a chord.
    const std::vector<std::pair<KeyPadBinding, const char*>> cases = {
        {{0, 0}, "DISK"},
        {{SDL_SCANCODE_D, btn(SDL_CONTROLLER_BUTTON_LEFTSHOULDER)}, "D / LB"},
        {{0, rt}, "RT"},
        {{SDL_SCANCODE_ESCAPE, 0}, "ESCAPE"},
        {{SDL_SCANCODE_F7, btn(SDL_CONTROLLER_BUTTON_DPAD_UP)}, "F7 / DPUP"},
        {{0, 1000 + (bit(SDL_CONTROLLER_BUTTON_BACK) | bit(SDL_CONTROLLER_BUTTON_LEFTSTICK))}, "BACK+LEFTSTICK"},
        {{0, btn(SDL_CONTROLLER_BUTTON_RIGHTSTICK)}, "R3"},
    };
    char buf[64];
    for (const auto& [b, text] : cases) {
        binding_describe(b, buf, sizeof buf);
        EXPECT_STREQ(buf, text);
    }
    EXPECT_STREQ(shortcut_label(0), "Disk (show / swap side)");
    EXPECT_STREQ(shortcut_label(6), "Rewind");
    // Shortcut indices run from 0 to 6; the first index past the end, like the negative one below,
    // gives an empty text and not a null pointer.
    EXPECT_STREQ(shortcut_label(7), "");
    EXPECT_STREQ(button_key_name(-1), "");
    EXPECT_STREQ(game_button_label(1), "Game R");
    EXPECT_STREQ(shortcut_key_name(2), "fast_forward");
}

// A snapshot built up by each case.
struct Snap {
    // The snapshot points into this array and into the strings below, so a Snap has to be used
    // where it was built: a copy would still point at the first one's storage.
    u8 keys[INPUT_KEY_COUNT] = {};
    InputSnapshot s{};
    std::string guids[INPUT_MAX_CONTROLLERS];
    Snap(int controllers) {
        s.keys = keys;
        s.key_count = INPUT_KEY_COUNT;
        s.controller_count = controllers;
        for (int c = 0; c < INPUT_MAX_CONTROLLERS; ++c) {
            guids[c] = "guid" + std::to_string(c);
            // The strings are not changed after this, which keeps the stored pointers valid for
            // the life of the Snap.
            s.guid[c] = guids[c].c_str();
        }
    }
};

// One row of the mapping table: set changes the default bindings and the empty snapshot, and
// expect judges the frame that comes out.
struct MapCase {
    const char* name;
    int controllers;
    std::function<void(InputBindings&, Snap&)> set;
    std::function<bool(const PadFrame&)> expect;
};

// In a pad byte, A is 0x80, B 0x40, Start 0x10, Up 0x08, Left 0x02 and Right 0x01. Z and Up held
// together therefore give 0x88.
TEST(InputBindings, MapTable) {
    const BindingCode rt_plus = 100 + SDL_CONTROLLER_AXIS_TRIGGERRIGHT * 2 + 1;
    const std::vector<MapCase> cases = {
        {"keys", 0, [](auto&, auto& n) { n.keys[SDL_SCANCODE_Z] = n.keys[SDL_SCANCODE_UP] = 1; },
         [](auto& f) { return f.pad[0] == 0x88 && f.pad[1] == 0 && f.controller[0] == -1; }},
        {"escape is the menu, not a button", 0,
         [](auto& b, auto& n) {
             // Escape is the menu shortcut by default, so binding it to A as well creates a
             // conflict that the shortcut must win.
             b.buttons[0][0].key = SDL_SCANCODE_ESCAPE;
             n.keys[SDL_SCANCODE_ESCAPE] = 1;
         },
         [](auto& f) { return f.shortcut_down[SHORTCUT_MENU] && f.pad[0] == 0; }},
        {"a pad button of a shortcut is not a game button", 1,
         [](auto& b, auto& n) {
             // The right shoulder opens the menu by default. The press is withheld from the pad
             // byte, yet the controller stays assigned to player 1.
             b.buttons[0][0].pad = btn(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
             n.s.buttons[0] = bit(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
         },
         [](auto& f) { return f.shortcut_down[SHORTCUT_MENU] && f.pad[0] == 0 && f.controller[0] == 0; }},
        {"trigger half taken by fast forward", 1,
         [=](auto& b, auto& n) {
             b.buttons[0][1].pad = rt_plus;
             // Over half of the axis range of 32767, so the shortcut fires and keeps the trigger
             // from B.
             n.s.axes[0][SDL_CONTROLLER_AXIS_TRIGGERRIGHT] = 20000;
         },
         [](auto& f) { return f.shortcut_down[SHORTCUT_FAST_FORWARD] && f.pad[0] == 0; }},
        {"trigger below half way", 1,
         [=](auto& b, auto& n) {
             b.buttons[0][1].pad = rt_plus;
             // Just under half way the shortcut is not down, and the same trigger half reaches B
             // instead, giving 0x40.
             n.s.axes[0][SDL_CONTROLLER_AXIS_TRIGGERRIGHT] = 16000;
         },
         [](auto& f) { return !f.shortcut_down[SHORTCUT_FAST_FORWARD] && f.pad[0] == 0x40; }},
        {"chord shortcut takes its buttons", 1,
         [](auto&, auto& n) {
             n.s.buttons[0] = bit(SDL_CONTROLLER_BUTTON_BACK) | bit(SDL_CONTROLLER_BUTTON_LEFTSTICK);
         },
         [](auto& f) { return f.shortcut_down[SHORTCUT_STATE_MENU] && f.pad[0] == 0; }},
        {"alt+enter is fullscreen and withholds Return", 0,
         [](auto&, auto& n) { n.keys[SDL_SCANCODE_RALT] = n.keys[SDL_SCANCODE_RETURN] = 1; },
         [](auto& f) { return f.shortcut_down[SHORTCUT_FULLSCREEN] && f.pad[0] == 0; }},
        {"player 2 on keys with none bound", 2,
         [](auto& b, auto& n) {
             // Source 1 gives player 2 no controller, so the A press on the second controller must
             // not reach its pad.
             b.source[1] = 1;
             n.s.buttons[1] = bit(SDL_CONTROLLER_BUTTON_A);
         },
         [](auto& f) { return f.pad[1] == 0 && f.controller[1] == -1 && f.controller[0] == 0; }},
        {"player 2 takes the controller player 1 left", 2,
         [](auto&, auto& n) { n.s.buttons[1] = bit(SDL_CONTROLLER_BUTTON_A); },
         [](auto& f) { return f.pad[1] == 0x80 && f.controller[1] == 1 && f.pad[0] == 0; }},
        {"player 2 named by its GUID", 2,
         [](auto& b, auto& n) {
             // A controller named by GUID is reserved for player 2 first; player 1 then gets the
             // remaining one, index 1, although index 0 would otherwise be its choice.
             std::strcpy(b.device[1], "guid0");
             n.s.buttons[0] = bit(SDL_CONTROLLER_BUTTON_START);
         },
         [](auto& f) { return f.controller[1] == 0 && f.controller[0] == 1 && f.pad[1] == 0x10 && f.pad[0] == 0; }},
        {"deadzone 0 acts as 5%", 1,
         [](auto& b, auto& n) {
             b.deadzone[0] = 0;
             // 5% of 32767 is 1638.35, cut to 1638. A value equal to the limit counts and one
             // below does not, so Right is set and Down is not.
             n.s.axes[0][SDL_CONTROLLER_AXIS_LEFTX] = 1638;
             n.s.axes[0][SDL_CONTROLLER_AXIS_LEFTY] = 1637;
         },
         [](auto& f) { return f.pad[0] == 0x01; }},
        {"deadzone 3 acts as 5%", 1,
         [](auto& b, auto& n) {
             b.deadzone[0] = 3;
             // The same limit holds on the negative side, where it gives Left.
             n.s.axes[0][SDL_CONTROLLER_AXIS_LEFTX] = -1638;
         },
         [](auto& f) { return f.pad[0] == 0x02; }},
        {"deadzone 99 acts as 95%", 1,
         [](auto& b, auto& n) {
             b.deadzone[0] = 99;
             // 95% of 32767 is 31128.65, cut to 31128; again X sits on the limit and Y one below
             // it.
             n.s.axes[0][SDL_CONTROLLER_AXIS_LEFTX] = 31128;
             n.s.axes[0][SDL_CONTROLLER_AXIS_LEFTY] = 31127;
         },
         [](auto& f) { return f.pad[0] == 0x01; }},
        {"stick up-left", 1,
         [](auto&, auto& n) {
             // SDL's Y axis grows downwards, so two negative values mean up and left: 0x08 + 0x02
             // = 0x0A.
             n.s.axes[0][SDL_CONTROLLER_AXIS_LEFTX] = -20000;
             n.s.axes[0][SDL_CONTROLLER_AXIS_LEFTY] = -20000;
         },
         [](auto& f) { return f.pad[0] == 0x0A; }},
        {"opposites cancel", 1,
         [](auto&, auto& n) {
             // Opposites cancel even when they come from different devices: stick up against d-pad
             // down, and two arrow keys against each other. -32768 is the far end of the axis and
             // has no positive 16-bit counterpart.
             n.s.axes[0][SDL_CONTROLLER_AXIS_LEFTY] = -32768;
             n.s.buttons[0] = bit(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
             n.keys[SDL_SCANCODE_LEFT] = n.keys[SDL_SCANCODE_RIGHT] = 1;
         },
         [](auto& f) { return f.pad[0] == 0; }},
        {"keys and controller together", 1,
         [](auto&, auto& n) {
             // A from the keyboard and B from the controller's X are merged into one byte: 0x80 +
             // 0x40.
             n.keys[SDL_SCANCODE_Z] = 1;
             n.s.buttons[0] = bit(SDL_CONTROLLER_BUTTON_X);
         },
         [](auto& f) { return f.pad[0] == 0xC0; }},
        {"no source, no input", 1,
         [](auto& b, auto& n) {
             b.source[0] = 0;
             n.keys[SDL_SCANCODE_Z] = 1;
             n.s.buttons[0] = bit(SDL_CONTROLLER_BUTTON_X);
         },
         [](auto& f) { return f.pad[0] == 0 && f.controller[0] == -1; }},
        {"game buttons", 2,
         [](auto& b, auto& n) {
             b.game_buttons[0][0] = {SDL_SCANCODE_Q, 0};
             b.game_buttons[0][1] = {0, btn(SDL_CONTROLLER_BUTTON_Y)};
             // Player 2 reads a controller by default, so the held Q does not count for it, and Y
             // is down on the first controller, not on its own. Player 1 gets L (1) from the key
             // plus R (2) from the button, which makes 3.
             b.game_buttons[1][1] = {SDL_SCANCODE_Q, btn(SDL_CONTROLLER_BUTTON_Y)};
             n.keys[SDL_SCANCODE_Q] = 1;
             n.s.buttons[0] = bit(SDL_CONTROLLER_BUTTON_Y);
         },
         [](auto& f) { return f.game_buttons[0] == 3 && f.game_buttons[1] == 0; }},
    };
    for (const MapCase& c : cases) {
        InputBindings b;
        bindings_reset(&b);
        Snap n(c.controllers);
        c.set(b, n);
        PadFrame f;
        // Filled with a nonzero pattern so that a field the mapping fails to write cannot pass for
        // a released button.
        std::memset(&f, 0xAB, sizeof f);
        input_map_bindings(&b, &n.s, &f);
        EXPECT_TRUE(c.expect(f)) << c.name << ": pad " << int(f.pad[0]) << "/" << int(f.pad[1]) << " controllers "
                                 << f.controller[0] << "/" << f.controller[1];
    }
}

// Applying a profile overwrites bindings outright, while migrating it into saved settings touches
// only what the user left at its default, and does so once per profile name.
TEST(InputBindings, ProfileAppliesAndMigrationKeepsUserPads) {
    GameBindingProfile profile = {};
    profile.name = "arcade";
    profile.label_l = "Jump";
    profile.key_l = "Q";
    profile.pad_l = "y";
    profile.pad_r = "nonsense";
    profile.shortcut_pads[SHORTCUT_MENU] = "guide";
    profile.shortcut_pads[SHORTCUT_SCREENSHOT] = "x";

    InputBindings b;
    bindings_reset(&b);
    binding_profile_apply(&b, &profile);
    EXPECT_EQ(b.game_buttons[0][0].key, SDL_SCANCODE_Q);
    EXPECT_EQ(b.game_buttons[0][0].pad, btn(SDL_CONTROLLER_BUTTON_Y));
    // The profile's controller button goes to both players, not just to the first.
    EXPECT_EQ(b.game_buttons[1][0].pad, btn(SDL_CONTROLLER_BUTTON_Y));
    EXPECT_EQ(b.game_buttons[0][1].pad, 0);  // a text that does not parse changes nothing
    EXPECT_EQ(b.shortcuts[SHORTCUT_MENU].pad, btn(SDL_CONTROLLER_BUTTON_GUIDE));

    RuntimeSettings s;
    runtime_settings_reset(&s);
    s.Bindings.shortcuts[SHORTCUT_MENU].pad = btn(SDL_CONTROLLER_BUTTON_B);  // the user's choice
    binding_profile_migrate(&s, &profile);
    EXPECT_EQ(s.Bindings.shortcuts[SHORTCUT_MENU].pad, btn(SDL_CONTROLLER_BUTTON_B));
    EXPECT_EQ(s.Bindings.shortcuts[SHORTCUT_SCREENSHOT].pad, btn(SDL_CONTROLLER_BUTTON_X));
    // The profile says nothing about rewind, so the default chord of Back and right stick (1000 +
    // 16 + 256) stays.
    EXPECT_EQ(s.Bindings.shortcuts[SHORTCUT_REWIND].pad,
              1000 + (bit(SDL_CONTROLLER_BUTTON_BACK) | bit(SDL_CONTROLLER_BUTTON_RIGHTSTICK)));
    // The stored name marks the profile as applied, which is what makes the second migration below
    // a no-op.
    EXPECT_STREQ(s.GameProfile, "arcade");
    // Once applied, the profile leaves later changes alone.
    s.Bindings.shortcuts[SHORTCUT_SCREENSHOT].pad = 0;
    binding_profile_migrate(&s, &profile);
    EXPECT_EQ(s.Bindings.shortcuts[SHORTCUT_SCREENSHOT].pad, 0);
    // Without a profile the call must simply return.
    binding_profile_migrate(&s, nullptr);
}

}  // namespace
