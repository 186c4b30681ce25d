// Steps of the window's frame loop in this process under SDL's dummy drivers:
// controller events handed to the game module with the player whose bound
// controller sent them, the input hold and the trigger latch after the menu
// closes, and the pause for lack of focus; and that pause in the game build
// where no one sees its window.
#include <gtest/gtest.h>

#include <SDL.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/game_module.h"
#include "menu/state_panel.h"
#include "tests/window/game_window_rig.h"
#include "window/window.h"

namespace {

struct Seen {
    Uint32 type;
    i32 player;
    SDL_JoystickID which;
};
std::vector<Seen> seen;

void record_event(void*, const void* data, u32 length) {
    ASSERT_EQ(length, sizeof(GameControllerEvent));
    const auto* record = static_cast<const GameControllerEvent*>(data);
    SDL_Event e;
    std::memcpy(&e, record->event, sizeof e);
    seen.push_back({e.type, record->player, e.type == SDL_CONTROLLERAXISMOTION ? e.caxis.which : -1});
}

// Two controllers told apart by their vendor, so that their GUIDs differ.
SDL_Joystick* attach(Uint16 vendor) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = INPUT_AXIS_COUNT;
    desc.nbuttons = INPUT_BUTTON_COUNT;
    desc.vendor_id = vendor;
    desc.product_id = 1;
    desc.name = "frame loop pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    return index >= 0 ? SDL_JoystickOpen(index) : nullptr;
}

SDL_Event axis_event(SDL_JoystickID which) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = which;
    e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    e.caxis.value = 20000;
    return e;
}

SDL_JoystickID instance_of(int controller) {
    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(game_window.controllers[controller]));
}

}  // namespace

TEST(FrameLoop, ControllerEventsCarryThePlayerOfTheirController) {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    window_reset();
    window_options_reset();
    runtime_settings_reset(&runtime_settings);
    SDL_Joystick* first = attach(0x1111);
    SDL_Joystick* second = attach(0x2222);
    ASSERT_TRUE(first && second) << SDL_GetError();
    testing::internal::CaptureStdout();
    window_open_controllers();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(game_window.controller_count, 2);
    ASSERT_STRNE(game_window.guids[0], game_window.guids[1]);

    // Player 2 is bound to the first controller; player 1 (keyboard) takes the
    // first one left free, the second.
    InputBindings& b = runtime_settings.Bindings;
    b.source[0] = SOURCE_KEYBOARD;
    b.source[1] = SOURCE_CONTROLLER;
    std::memcpy(b.device[1], game_window.guids[0], DEVICE_GUID_SIZE);

    GameModuleInterface module = {};
    module.controller_event = record_event;
    game_module_override(&module);
    const SDL_JoystickID p2 = instance_of(0), p1 = instance_of(1);

    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event button;
    SDL_zero(button);
    button.type = SDL_CONTROLLERBUTTONDOWN;
    button.cbutton.which = p1;
    SDL_Event events[] = {axis_event(p2), axis_event(p1), button, axis_event(p1 + p2 + 100)};
    for (SDL_Event& e : events) SDL_PushEvent(&e);
    seen.clear();
    window_handle_events(false);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].type, static_cast<Uint32>(SDL_CONTROLLERAXISMOTION));
    EXPECT_EQ(seen[0].which, p2);
    EXPECT_EQ(seen[0].player, 1) << "the first controller is player 2's";
    EXPECT_EQ(seen[1].player, 0) << "the second controller is left to player 1";
    EXPECT_EQ(seen[2].type, static_cast<Uint32>(SDL_CONTROLLERBUTTONDOWN));
    EXPECT_EQ(seen[2].player, -1) << "only axis motion names a player";
    EXPECT_EQ(seen[3].player, -1) << "a controller the window has not opened";

    // Working the player out leaves the pass's own input alone: a short key
    // press before the axis motion is still seen by the pass's snapshot.
    SDL_Event press;
    SDL_zero(press);
    press.type = SDL_KEYDOWN;
    press.key.state = SDL_PRESSED;
    press.key.keysym.scancode = SDL_SCANCODE_D;
    SDL_Event pressed_then_moved[] = {press, axis_event(p1)};
    for (SDL_Event& e : pressed_then_moved) SDL_PushEvent(&e);
    seen.clear();
    window_handle_events(false);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].player, 0);
    InputSnapshot snap;
    input_snapshot_take(&snap);
    EXPECT_TRUE(snap.keys[SDL_SCANCODE_D]) << "the press was taken by the event's player lookup";

    // Player 2 bound to nothing: the first controller falls to player 1 and
    // the second to nobody.
    b.source[1] = SOURCE_NONE;
    SDL_Event again[] = {axis_event(p2), axis_event(p1)};
    for (SDL_Event& e : again) SDL_PushEvent(&e);
    seen.clear();
    window_handle_events(false);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].player, 0);
    EXPECT_EQ(seen[1].player, -1);

    // While the overlay holds the input only a removal reaches the game.
    SDL_Event removed;
    SDL_zero(removed);
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    removed.cdevice.which = p1;
    SDL_Event held[] = {axis_event(p2), removed};
    for (SDL_Event& e : held) SDL_PushEvent(&e);
    seen.clear();
    testing::internal::CaptureStdout();
    window_handle_events(true);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, static_cast<Uint32>(SDL_CONTROLLERDEVICEREMOVED));
    EXPECT_EQ(seen[0].player, -1);

    game_module_override(nullptr);
    window_close_controllers();
    for (SDL_Joystick* pad : {first, second}) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
        SDL_JoystickClose(pad);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
    window_reset();
    runtime_settings_reset(&runtime_settings);
    SDL_Quit();
}

// The pass in which the overlay closes sets the input hold and the trigger
// latch: what is still held then was meant for the menu.
TEST(FrameLoop, MenuCloseWithholdsHeldInputAndTheTrigger) {
    window_reset();
    GameWindow& g = game_window;
    g.overlay = 1;
    state_panel.panel = STATE_PANEL_BROWSER;  // any overlay element counts
    EXPECT_TRUE(window_overlay_pause());
    EXPECT_EQ(g.post_menu_hold, 0);
    EXPECT_EQ(g.mouse_trigger_latch, 0);
    state_panel.panel = STATE_PANEL_CLOSED;
    EXPECT_FALSE(window_overlay_pause());
    EXPECT_EQ(g.post_menu_hold, 1);
    EXPECT_EQ(g.mouse_trigger_latch, 1);

    struct Pass {
        u8 pads[2];
        u32 words[2];
        u8 seen[2];
        bool held_after;
    };
    // Forced to 0 until a pass in which everything was up already.
    const Pass passes[] = {
        {{0x10, 0x00}, {0, 0}, {0, 0}, true},        {{0x00, 0x80}, {0, 0}, {0, 0}, true},
        {{0x00, 0x00}, {2, 0}, {0, 0}, true},        {{0x00, 0x00}, {0, 0}, {0, 0}, false},
        {{0x10, 0x01}, {1, 2}, {0x10, 0x01}, false},
    };
    for (const Pass& p : passes) {
        u8 pads[2] = {p.pads[0], p.pads[1]};
        u32 words[2] = {p.words[0], p.words[1]};
        window_post_menu_hold(pads, words);
        EXPECT_EQ(pads[0], p.seen[0]);
        EXPECT_EQ(pads[1], p.seen[1]);
        if (!p.held_after) {
            EXPECT_EQ(words[0], p.words[0]);
        }
        EXPECT_EQ(g.post_menu_hold, p.held_after ? 1 : 0);
    }

    // The left button held across the close does not fire; once it is up it does.
    const bool buttons[] = {true, true, false, true};
    const u8 triggers[] = {0, 0, 0, 1};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(window_zapper_trigger(buttons[i]), triggers[i]) << i;
    // A pass without a close sets nothing again.
    EXPECT_FALSE(window_overlay_pause());
    EXPECT_EQ(g.mouse_trigger_latch, 0);
    EXPECT_EQ(window_zapper_trigger(true), 1);
    window_reset();
}

// --pause-unfocused pauses a window without input focus, unless it is hidden
// or on a driver that shows nothing.
TEST(FrameLoop, PauseOnFocusLoss) {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_VideoInit("dummy"), 0) << SDL_GetError();
    window_reset();
    window_options_reset();
    game_window.window = SDL_CreateWindow("focus", 0, 0, 64, 60, SDL_WINDOW_HIDDEN);
    ASSERT_NE(game_window.window, nullptr) << SDL_GetError();
    ASSERT_FALSE(SDL_GetWindowFlags(game_window.window) & SDL_WINDOW_INPUT_FOCUS);
    struct Case {
        u8 pause_unfocused, hidden, unseen;
        bool paused;
    };
    for (const Case& c : {Case{0, 0, 0, false}, Case{1, 0, 0, true}, Case{1, 1, 0, false}, Case{1, 0, 1, false}}) {
        window_options.pause_unfocused = c.pause_unfocused;
        window_options.hidden = c.hidden;
        game_window.unseen = c.unseen;
        EXPECT_EQ(window_focus_paused(), c.paused) << int(c.pause_unfocused) << int(c.hidden) << int(c.unseen);
    }
    SDL_DestroyWindow(game_window.window);
    window_reset();
    window_options_reset();
    SDL_VideoQuit();
}

// Where no one can see the window or give it focus (a driver that shows
// nothing, named, the run ended by its frame count), the game is never paused
// for want of focus: with --pause-unfocused it counts its frames and ends
// with 0 after them, also where the launcher, driven by its script, handed
// the game over to it. A run held paused is given up once the picture of its
// newest frame was drawn again 30 times with no later frame (and any run
// after a minute of its work), saying what it drew.
TEST(FrameLoop, AWindowNoOneSeesIsNeverPausedForWantOfFocus) {
    const struct {
        const char* driver;
        bool launcher;  // shown, pressing PLAY once its checks are done
    } rows[] = {{"offscreen", false}, {"dummy", false}, {"offscreen", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.driver) + (row.launcher ? ", the launcher first" : ""));
        window_rig::Scratch s;
        ASSERT_EQ(mkdir(s.file("pictures").c_str(), 0755), 0);
        window_rig::PictureWatch pictures(s.file("pictures"));
        const char* launcher = row.launcher ? "--launcher" : "--skip-launcher";
        std::vector<std::string> args = {launcher,       "--config", s.file("config.ini"),
                                         "--exit-after", "5",        "--pause-unfocused"};
        const std::vector<std::string> drawing = pictures.args();
        args.insert(args.end(), drawing.begin(), drawing.end());
        std::vector<std::string> env = {std::string("SDL_VIDEODRIVER=") + row.driver, "TARVIK_NO_LAUNCHER",
                                        "ASAN_OPTIONS=detect_leaks=0"};
        if (row.launcher)
            env.insert(env.end(), {"LIBGL_ALWAYS_SOFTWARE=1", "TVQ_TEST_HIDDEN=1", "HOME=" + s.path(),
                                   "TVQ_SCRIPT=wait-ready;wait:30;key:Return;wait:600"});
        const window_rig::UnseenRun r = window_rig::run_unseen(s, args, env, [&] {
            pictures.look();
            return pictures.redrawn() >= 30 ? "paused: " + pictures.seen() : "";
        });
        ASSERT_EQ(r.gave_up, "") << r.err;
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err.find("no display"), std::string::npos) << r.err;
        pictures.look();
        EXPECT_GE(pictures.newest(), 5) << pictures.seen();
    }
}
