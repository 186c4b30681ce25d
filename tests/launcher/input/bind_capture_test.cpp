// Binding capture: SDL events (pushed keys and mouse buttons, controller
// events, real virtual pads) turned into stored file lines or settings values
// and labels; Escape, Backspace, Map All's wait for release, [KeyMap] hotkeys.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "launcher/core/launcher_ports.h"
#include "launcher/input/binds.h"
#include "launcher/input/files/psx_keybinds.h"
#include "tests/launcher/input/binds_rig.h"

using bindfile::exists;
using bindfile::read_all;
using bindrig::Model;
using bindrig::pad_axis;
using bindrig::pad_button;

namespace {

// Drives binding capture from start to stored result. A zui_begin call opens a capture, SDL events
// go one by one to capture_binding_event, and the tests then look at the settings, files and
// labels and at whether the capture is still open. A pad capture first waits for all buttons to be
// released; that wait is ended by an event, by binds_capture_pad_step, which stands for the
// launcher's frame step, or by a test clearing the flag. Made-up events are enough where the event
// alone decides, while chords, held buttons and the D-pad step need a virtual pad whose state can
// be read.
constexpr const char* kGuid = "030000005e0400008e02000010010000";

// One capture from start to finish. `host` selects whether bindings go to the settings or to
// files, `start` runs after init, and `check` may be null when the outcome is simply that the
// capture goes on.
struct Case {
    const char* name;
    const char* id;
    bool host;
    std::function<void(LauncherModel*)> start;
    std::vector<SDL_Event> events;
    std::function<void(Model&)> check;
    bool still_capturing;
};

// Gives the first player a controller, after which pad events count for that player by instance:
// with instance 0 assigned, a button from instance 3 is ignored. It has to run before the capture
// is started.
void pad_player(LauncherModel* m, int32_t instance) { zui_assign_input(m, 0, 2, instance, "Rig Pad", kGuid); }

// Gives the whole text of input.ini, where the disc console's pad bindings are kept with the
// controller's GUID, so a caller can search it for that GUID.
std::string psx_pad_line(Model& rig) { return read_all(rig.path("input.ini")); }

TEST(BindCapture, EventsToStoredBindings) {
    // clang-format off
    const Case cases[] = {
        {"nes live: a key into the settings", "nes", true, [](LauncherModel* m) { zui_begin_key_capture(m, 2); },
         {bindrig::key_down(SDL_SCANCODE_K)},
         [](Model& r) {
             // With a host the scancode itself is stored in the settings, and no keybinds.ini may
             // appear beside it.
             EXPECT_EQ(r.m->settings.key_bindings[0][2], SDL_SCANCODE_K);
             EXPECT_FALSE(exists(r.path("keybinds.ini")));
         },
         false},
        {"nes live: a pad button of instance 0 into the settings", "nes", true,
         [](LauncherModel* m) { zui_begin_pad_capture(m, 4); },
         // The first event only ends the wait for release.
         {pad_button(0, 1), pad_button(0, 1)},
         [](Model& r) { EXPECT_EQ(r.m->settings.pad_bindings[0][4], 2); }, false},
        {"nes live: a stick at 19999 is ignored, at 20000 taken", "nes", true,
         [](LauncherModel* m) {
             // The settings store a button as its number plus one, and half an axis as 100 + 2 *
             // axis, plus 1 for the positive side. Axis 1 at 20000 therefore gives 103, and button
             // 1 in the row above gives 2.
             zui_begin_pad_capture(m, 0);
             // Cleared by hand so that the first axis event is judged by its value. Otherwise it
             // could be used up by the wait for release, and the 19999 limit would go untested.
             m->capture.wait_release = 0;
         },
         {pad_axis(0, 1, 19999), pad_axis(0, 1, 20000)},
         [](Model& r) { EXPECT_EQ(r.m->settings.pad_bindings[0][0], 100 + 2 * 1 + 1); }, false},
        {"nes live: the negative half", "nes", true,
         [](LauncherModel* m) {
             // The lowest axis code: axis 0 on its negative side adds nothing to 100. The limit is
             // the same in both directions.
             zui_begin_pad_capture(m, 0);
             m->capture.wait_release = 0;
         },
         {pad_axis(0, 0, -20000)}, [](Model& r) { EXPECT_EQ(r.m->settings.pad_bindings[0][0], 100); }, false},
        {"nes file: a key into keybinds.ini", "nes", false, [](LauncherModel* m) { zui_begin_key_capture(m, 1); },
         {bindrig::key_down(SDL_SCANCODE_J)},
         [](Model& r) {
             EXPECT_STREQ(r.m->key_labels[0][1], "J");
             EXPECT_TRUE(exists(r.path("keybinds.ini")));
         },
         false},
        {"a held Backspace binds Backspace itself", "nes", false,
         [](LauncherModel* m) { zui_begin_key_capture(m, 1); }, {bindrig::key_down(SDL_SCANCODE_BACKSPACE, true)},
         [](Model& r) { EXPECT_STREQ(r.m->key_labels[0][1], "Backspace"); }, false},
        {"Backspace unbinds", "nes", false, [](LauncherModel* m) { zui_begin_key_capture(m, 1); },
         {bindrig::key_down(SDL_SCANCODE_BACKSPACE)},
         [](Model& r) { EXPECT_STREQ(r.m->key_labels[0][1], "(unbound)"); }, false},
        {"Escape cancels and stores nothing", "nes", true, [](LauncherModel* m) { zui_begin_key_capture(m, 1); },
         {bindrig::key_down(SDL_SCANCODE_ESCAPE)},
         [](Model& r) { EXPECT_EQ(r.m->settings.key_bindings[0][1], 0); }, false},
        {"mouse button 4 on a two-slot console", "psx", false,
         [](LauncherModel* m) { zui_begin_key_capture_slot(m, 6, 1); }, {bindrig::mouse_down(4)},
         [](Model& r) {
             // The capture was opened for slot 1, so the second label changes. The file stores the
             // mouse button as 512 + 4 = 516.
             EXPECT_STREQ(r.m->key_labels_alt[0][6], "Mouse4");
             EXPECT_EQ(psx_keybinds_get(r.path("keybinds.ini").c_str(), 0, 6, 1), 516);
         },
         false},
        {"mouse buttons are swallowed on one-slot consoles", "nes", false,
         [](LauncherModel* m) { zui_begin_key_capture(m, 1); }, {bindrig::mouse_down(1)}, nullptr, true},
        {"disc console, keyboard player, no pad: pad events ignored", "psx", false,
         [](LauncherModel* m) {
             // The first player has no controller here, so there is no instance for an event to
             // match, and even a button press leaves the capture open.
             zui_begin_pad_capture(m, 6);
             m->capture.wait_release = 0;
         },
         {pad_button(0, 0), pad_axis(0, 4, 30000)}, nullptr, true},
        {"disc console: the D-pad is refused for cross", "psx", false,
         [](LauncherModel* m) {
             // Button 11 is D-pad up in SDL and index 6 is cross. The left stick's axis 0 is
             // refused for cross too, although 30000 is well past the limit.
             pad_player(m, 0);
             zui_begin_pad_capture(m, 6);
             m->capture.wait_release = 0;
         },
         {pad_button(0, 11), pad_axis(0, 0, 30000)}, nullptr, true},
        {"disc console: D-pad up binds up (instance 0)", "psx", false,
         [](LauncherModel* m) {
             // The reverse of the row above: index 0 is up, which takes the D-pad and not a face
             // button. Button 2 comes first and must be passed over, because a capture it had
             // ended would no longer claim the second event.
             pad_player(m, 0);
             zui_begin_pad_capture(m, 0);
             m->capture.wait_release = 0;
         },
         {pad_button(0, 2), pad_button(0, 11)},
         [](Model& r) { EXPECT_NE(psx_pad_line(r).find(kGuid), std::string::npos); }, false},
        {"disc console: another pad's events are ignored", "psx", false,
         [](LauncherModel* m) {
             pad_player(m, 0);
             zui_begin_pad_capture(m, 6);
             m->capture.wait_release = 0;
         },
         {pad_button(3, 0)}, nullptr, true},
        {"a key during a pad capture is swallowed", "nes", true,
         [](LauncherModel* m) { zui_begin_pad_capture(m, 0); }, {bindrig::key_down(SDL_SCANCODE_K)}, nullptr, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model rig(c.id, c.host);
        rig.init();
        c.start(rig.m);
        // Without this check, a start call that did nothing would pass in the rows that expect no
        // change and a finished capture.
        ASSERT_TRUE(rig.m->capture.capturing);
        // Refused and ignored events must be claimed as well, so that the launcher does not act on
        // them while a capture is open. A row may therefore list nothing after the event that ends
        // its capture.
        for (const SDL_Event& e : c.events) EXPECT_TRUE(capture_binding_event(rig.m, &e));
        if (c.check) c.check(rig);
        EXPECT_EQ(rig.m->capture.capturing != 0, c.still_capturing);
    }
}

TEST(BindCapture, NothingRunningPassesEventsOn) {
    Model rig("nes", true);
    rig.init();
    SDL_Event e = bindrig::key_down(SDL_SCANCODE_K);
    // The answer false tells the caller that the event is still its own to handle. A null model
    // gets the same answer.
    EXPECT_FALSE(capture_binding_event(rig.m, &e));
    EXPECT_FALSE(capture_binding_event(nullptr, &e));
}

TEST(BindCapture, HotkeysAndCameraKeys) {
    Model rig("snes");
    rig.init();
    zui_begin_hotkey_capture(rig.m, 3);
    SDL_Event esc = bindrig::key_down(SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(capture_binding_event(rig.m, &esc));
    EXPECT_FALSE(rig.m->capture.hotkey_capture);
    // Start-up does not create config.ini here, so its absence shows that the cancelled capture
    // wrote nothing.
    EXPECT_FALSE(exists(rig.path("config.ini")));

    zui_begin_hotkey_capture(rig.m, 3);
    // A modifier pressed by itself may be the beginning of a chord, so it is claimed but the
    // capture stays open for the key that follows.
    SDL_Event ctrl = bindrig::key_down(SDL_SCANCODE_LCTRL, false, KMOD_LCTRL);
    EXPECT_TRUE(capture_binding_event(rig.m, &ctrl));
    EXPECT_TRUE(rig.m->capture.hotkey_capture);
    SDL_Event k = bindrig::key_down(SDL_SCANCODE_K, false, KMOD_LCTRL);
    EXPECT_TRUE(capture_binding_event(rig.m, &k));
    EXPECT_FALSE(rig.m->capture.hotkey_capture);
    // Hotkey 3 is stored as PauseDimmed. The modifier comes from the state carried in the K event,
    // not from the earlier Ctrl press.
    EXPECT_NE(read_all(rig.path("config.ini")).find("PauseDimmed = Ctrl+K"), std::string::npos);
    EXPECT_STREQ(binds_hotkey_label(3), "Ctrl+K");

    zui_begin_hotkey_capture(rig.m, 3);
    SDL_Event bs = bindrig::key_down(SDL_SCANCODE_BACKSPACE);
    EXPECT_TRUE(capture_binding_event(rig.m, &bs));
    // Unbinding writes the word None and keeps the line, which then shows as "(unbound)".
    EXPECT_NE(read_all(rig.path("config.ini")).find("PauseDimmed = None"), std::string::npos);
    EXPECT_STREQ(binds_hotkey_label(3), "(unbound)");

    Model nes("nes");
    nes.init();
    // On this console the call opens a camera key capture, as the flag below shows. It takes
    // keyboard keys and stays open after a mouse click.
    zui_begin_pad_button_capture(nes.m, 2);
    SDL_Event mouse = bindrig::mouse_down(1);
    EXPECT_TRUE(capture_binding_event(nes.m, &mouse));  // swallowed
    EXPECT_TRUE(nes.m->capture.camera_capture);
    SDL_Event l = bindrig::key_down(SDL_SCANCODE_L);
    EXPECT_TRUE(capture_binding_event(nes.m, &l));
    EXPECT_STREQ(nes.m->camera_labels[2], "L");
    EXPECT_FALSE(nes.m->capture.camera_capture);
}

// Every player-button capture start arms the capture, and only an armed
// capture takes a mouse button; a shortcut capture is not armed, so the click
// that started it (or any other) stays unbound.
TEST(BindCapture, MouseButtonsTakenOnlyByAnArmedCapture) {
    // A null label marks a row that checks just the armed flag and sends no click.
    struct Case {
        const char* name;
        std::function<void(LauncherModel*)> start;
        bool armed;
        const char* label;  // key_labels_alt[0][6] after a Mouse2 press
    } cases[] = {
        {"key capture", [](LauncherModel* m) { zui_begin_key_capture_slot(m, 6, 1); }, true, "Mouse2"},
        {"pad capture", [](LauncherModel* m) { zui_begin_pad_capture(m, 6); }, true, nullptr},
        {"Map All", [](LauncherModel* m) { zui_begin_map_all(m); }, true, nullptr},
        {"shortcut after a player button",
         [](LauncherModel* m) {
             // Leaves button 6, slot 1 behind from a cancelled capture. If the armed state
             // outlived the cancel, the click would be stored in that old slot.
             zui_begin_key_capture_slot(m, 6, 1);
             zui_cancel_capture(m);
             zui_begin_shortcut_capture(m, 1, 0);
         },
         false, "(unbound)"},
        {"disarmed by its caller",
         [](LauncherModel* m) {
             // Here the capture stays open and the armed flag alone is taken away, which shows
             // that the flag is what admits a mouse button.
             zui_begin_key_capture_slot(m, 6, 1);
             m->capture.armed = 0;
         },
         false, "(unbound)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model rig("psx");
        rig.init();
        // Empties the slot first, so that "(unbound)" after the click means that nothing was
        // stored and not that a default was left.
        psx_keybinds_set(rig.path("keybinds.ini").c_str(), 0, 6, 1, 0);
        // The file was changed without the model knowing, so its labels have to be read again.
        // Players count from 1 in this call, and its labels are at index 0.
        binds_refresh_player(rig.m, 1);
        c.start(rig.m);
        EXPECT_EQ(rig.m->capture.armed != 0, c.armed);
        if (!c.label) continue;
        SDL_Event click = bindrig::mouse_down(2);
        // The click is claimed whether it is bound or not; what differs is the label and whether
        // the capture ends.
        EXPECT_TRUE(capture_binding_event(rig.m, &click));
        EXPECT_STREQ(rig.m->key_labels_alt[0][6], c.label);
        EXPECT_EQ(rig.m->capture.capturing != 0, !c.armed) << "an unarmed capture keeps waiting";
    }
}

TEST(BindCapture, DiscShortcutKeysGoToKeyMapAndTheSettings) {
    Model rig("psx");
    rig.init();
    // The last argument selects the device, 0 for a key and 1 for a pad. Slot 2 is the one stored
    // as Turbo in [KeyMap].
    zui_begin_shortcut_capture(rig.m, 2, 0);
    SDL_Event f3 = bindrig::key_down(SDL_SCANCODE_F3);
    EXPECT_TRUE(capture_binding_event(rig.m, &f3));
    EXPECT_EQ(rig.m->settings.shortcut_keys[2], SDL_SCANCODE_F3);
    // The key is kept in two places, the settings and config.ini, and both must agree, since
    // start-up fills the disc console's slots from [KeyMap].
    EXPECT_NE(read_all(rig.path("config.ini")).find("Turbo = F3"), std::string::npos);
    EXPECT_FALSE(rig.m->capture.capturing);
}

TEST(BindCapture, ShortcutFromARealPadTakesChordsNotBackAlone) {
    // Declared before the pad because the pad needs SDL running, and because locals are destroyed
    // in reverse order, which lets the pad go first.
    bindrig::Sdl sdl;
    bindrig::VirtualPad pad;
    ASSERT_GE(pad.index, 0);
    LauncherPadInfo list[8];
    ASSERT_GE(zui_poll_gamepads(list, 8, 0), 1);
    Model rig("nes", true);
    rig.init();
    zui_begin_shortcut_capture(rig.m, 1, 1);
    // The pad's state is set as well as the event sent. The chord is made from the buttons held at
    // that moment, and an event names just one of them.
    pad.button(SDL_CONTROLLER_BUTTON_BACK, true);
    SDL_Event back = pad_button(pad.instance, SDL_CONTROLLER_BUTTON_BACK);
    EXPECT_TRUE(capture_binding_event(rig.m, &back));
    EXPECT_TRUE(rig.m->capture.capturing);  // Back alone is no shortcut
    pad.button(SDL_CONTROLLER_BUTTON_START, true);
    SDL_Event start = pad_button(pad.instance, SDL_CONTROLLER_BUTTON_START);
    EXPECT_TRUE(capture_binding_event(rig.m, &start));
    // A chord is 1000 plus one bit for each held button. Back is button 4 and Start is button 6,
    // so the value is 1000 + 16 + 64 = 1080.
    EXPECT_EQ(rig.m->settings.shortcut_pads[1], 1000 + (1 << 4) + (1 << 6));
    EXPECT_FALSE(rig.m->capture.capturing);

    // Both are let go before the next capture, so that Y is pressed alone and not as part of a
    // chord.
    pad.button(SDL_CONTROLLER_BUTTON_BACK, false);
    pad.button(SDL_CONTROLLER_BUTTON_START, false);
    zui_begin_shortcut_capture(rig.m, 1, 1);
    pad.button(SDL_CONTROLLER_BUTTON_Y, true);
    SDL_Event y = pad_button(pad.instance, SDL_CONTROLLER_BUTTON_Y);
    EXPECT_TRUE(capture_binding_event(rig.m, &y));
    // A single button is stored as its number plus one, without the 1000 that marks a chord: Y is
    // button 3, so 4 is expected.
    EXPECT_EQ(rig.m->settings.shortcut_pads[1], SDL_CONTROLLER_BUTTON_Y + 1);
}

TEST(BindCapture, MapAllTakesAHeldButtonOnce) {
    bindrig::Sdl sdl;
    bindrig::VirtualPad pad;
    ASSERT_GE(pad.index, 0);
    LauncherPadInfo list[8];
    int count = zui_poll_gamepads(list, 8, 0);
    // Looked up by instance, because other controllers may be connected to the machine and come
    // earlier in the list.
    const LauncherPadInfo* mine = bindrig::find_pad(list, count, pad.instance);
    ASSERT_NE(mine, nullptr);
    Model rig("psx");
    rig.init();
    zui_assign_input(rig.m, 0, 2, pad.instance, mine->name, mine->guid);
    zui_begin_map_all(rig.m);
    // Walk to step 8 (cross), then the pad step ends the wait for release.
    while (rig.m->capture.map_all_step < 8) zui_map_all_next(rig.m);
    // Map All walks in an order of its own: step 8 is button index 6, and the two after it are 5
    // and 7, as the checks below follow.
    ASSERT_EQ(rig.m->capture.capture_index, 6);
    binds_capture_pad_step(rig.m, list, count);
    EXPECT_FALSE(rig.m->capture.wait_release);

    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    SDL_Event a = pad_button(pad.instance, SDL_CONTROLLER_BUTTON_A);
    // The press binds cross and moves on to circle at once, with A still down. The renewed wait
    // for release is what keeps A from being taken for circle too.
    EXPECT_TRUE(capture_binding_event(rig.m, &a));
    ASSERT_EQ(rig.m->capture.capture_index, 5);  // circle
    std::string cross = rig.m->pad_labels[0][6];
    // Still held: neither the frame step nor a repeated event takes it again.
    binds_capture_pad_step(rig.m, list, count);
    // The repeated event is claimed, yet the index stays at 5 and the wait goes on.
    EXPECT_TRUE(capture_binding_event(rig.m, &a));
    EXPECT_EQ(rig.m->capture.capture_index, 5);
    EXPECT_TRUE(rig.m->capture.wait_release);
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    // The release is noticed by the frame step, which reads the pad's state, so this call has to
    // come before B is pressed.
    binds_capture_pad_step(rig.m, list, count);
    EXPECT_FALSE(rig.m->capture.wait_release);
    pad.button(SDL_CONTROLLER_BUTTON_B, true);
    SDL_Event b = pad_button(pad.instance, SDL_CONTROLLER_BUTTON_B);
    EXPECT_TRUE(capture_binding_event(rig.m, &b));
    EXPECT_EQ(rig.m->capture.capture_index, 7);  // square
    // Circle must have got B and not a second copy of A, and binding it must leave the label of
    // cross as it was.
    EXPECT_NE(std::string(rig.m->pad_labels[0][5]), cross);
    EXPECT_EQ(std::string(rig.m->pad_labels[0][6]), cross);
}

TEST(BindCapture, DiscDpadIsTakenByStateInThePadStep) {
    bindrig::Sdl sdl;
    bindrig::VirtualPad pad;
    ASSERT_GE(pad.index, 0);
    LauncherPadInfo list[8];
    int count = zui_poll_gamepads(list, 8, 0);
    const LauncherPadInfo* mine = bindrig::find_pad(list, count, pad.instance);
    ASSERT_NE(mine, nullptr);
    Model rig("psx");
    rig.init();
    zui_assign_input(rig.m, 0, 2, pad.instance, mine->name, mine->guid);
    zui_begin_pad_capture(rig.m, 2);  // left
    // With nothing held, this first step just ends the wait for release. Were the D-pad already
    // down here, it would count as a button still held from before.
    binds_capture_pad_step(rig.m, list, count);
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    // No event is sent in this test: the second step finds D-pad left held in the pad's own state,
    // binds it and closes the capture.
    binds_capture_pad_step(rig.m, list, count);
    EXPECT_FALSE(rig.m->capture.capturing);
    // The binding is stored with the GUID reported for the virtual pad, so it is found again by
    // controller and not by its place in the list.
    EXPECT_NE(read_all(rig.path("input.ini")).find(mine->guid), std::string::npos);
}

}  // namespace
