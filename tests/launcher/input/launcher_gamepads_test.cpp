// The launcher's gamepads on SDL's own controller layer with virtual pads:
// listing, opening and closing, held buttons, the idle test and the gyro.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/input/launcher_pads.h"
#include "tests/launcher/input/binds_rig.h"

using bindrig::Sdl;
using bindrig::VirtualPad;

namespace {

int open_slots() {
    int n = 0;
    for (const LauncherGamepadSlot& s : launcher_gamepads) n += s.controller != nullptr;
    return n;
}

bool listed(const LauncherPadInfo* list, int count, int32_t id) {
    for (int i = 0; i < count; ++i)
        if (list[i].instance_id == id) return true;
    return false;
}

TEST(LauncherGamepads, ListsOpensAndClosesUnpluggedPads) {
    Sdl sdl;
    bool fresh = bindrig::pads_attached_before() == 0 && SDL_NumJoysticks() == 0;
    LauncherPadInfo list[8];
    // Only the pads this test attaches are counted.
    const int base = zui_poll_gamepads(list, 8, 0);
    ASSERT_LE(base, 6);
    VirtualPad first("Rig Pad One");
    VirtualPad second("Rig Pad Two");
    ASSERT_GE(first.index, 0) << SDL_GetError();
    ASSERT_GE(second.index, 0);
    // SDL numbers the first pad of a process 0: a real pad, not "none".
    if (fresh) {
        EXPECT_EQ(first.instance, 0);
    }
    testing::internal::CaptureStderr();
    int count = zui_poll_gamepads(list, 8, 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count, base + 2);
    EXPECT_TRUE(listed(list, count, first.instance));
    EXPECT_TRUE(listed(list, count, second.instance));
    EXPECT_EQ(open_slots(), base + 2);
    EXPECT_EQ(std::strlen(list[base].guid), 32u);
    EXPECT_STREQ(list[base].name, "Rig Pad One");
    std::string line =
        "[launcher] gamepad opened: id=" + std::to_string(first.instance) + " name=\"Rig Pad One\" guid=";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    // A second poll opens nothing new and prints nothing.
    testing::internal::CaptureStderr();
    EXPECT_EQ(zui_poll_gamepads(list, 8, 0), base + 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    second.unplug();
    count = zui_poll_gamepads(list, 8, 0);
    EXPECT_EQ(count, base + 1);
    EXPECT_TRUE(listed(list, count, first.instance));
    EXPECT_FALSE(listed(list, count, second.instance));
    EXPECT_EQ(open_slots(), base + 1);
    first.unplug();
    EXPECT_EQ(zui_poll_gamepads(list, 8, 0), base);
    EXPECT_EQ(open_slots(), base);
}

// A pad's name is the pad's own text: in the log line it keeps its quotes'
// bounds (a quote and a backslash written out) and its control bytes, C1's
// included, are written out as every outside text's are.
TEST(LauncherGamepads, APadsNameIsLoggedWrittenOut) {
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        {"Evil\x1b]0;owned\x07 Pad", "Evil\\x1b]0;owned\\x07 Pad"},
        {"Say \"hi\" \\ Pad", "Say \\x22hi\\x22 \\x5c Pad"},
        {"CSI \xc2\x9b"
         "31m Pad",
         "CSI \\xc2\\x9b31m Pad"},
    };
    Sdl sdl;
    LauncherPadInfo list[8];
    zui_poll_gamepads(list, 8, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        VirtualPad pad(c.name);
        ASSERT_GE(pad.index, 0) << SDL_GetError();
        testing::internal::CaptureStderr();
        zui_poll_gamepads(list, 8, 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(" name=\"" + std::string(c.shown) + "\" guid="), std::string::npos) << err;
        EXPECT_EQ(err.find_first_of("\x1b\x07"), std::string::npos) << err;
        EXPECT_EQ(err.find("\xc2\x9b"), std::string::npos) << err;
        pad.unplug();
        zui_poll_gamepads(list, 8, 0);
    }
}

TEST(LauncherGamepads, NinePadsListEightAndBadArgumentsTouchNothing) {
    Sdl sdl;
    VirtualPad pads[9];
    LauncherPadInfo list[9];
    std::memset(list, 0x5a, sizeof list);
    EXPECT_EQ(zui_poll_gamepads(list, 9, 0), 8);
    EXPECT_EQ(open_slots(), 8);
    EXPECT_EQ(list[8].instance_id, 0x5a5a5a5a);  // beyond eight: untouched
    EXPECT_EQ(zui_poll_gamepads(nullptr, 8, 0), 0);
    EXPECT_EQ(zui_poll_gamepads(list, 0, 0), 0);
    EXPECT_EQ(zui_poll_gamepads(list, 3, 0), 3);
}

TEST(LauncherGamepads, ButtonMaskAndIdleFollowTheHeldInputs) {
    Sdl sdl;
    VirtualPad pad;
    LauncherPadInfo list[8];
    ASSERT_GE(zui_poll_gamepads(list, 8, 0), 1);
    EXPECT_EQ(zui_gamepad_button_mask(pad.instance), 0u);
    EXPECT_EQ(zui_gamepad_idle(pad.instance), 1);
    pad.button(SDL_CONTROLLER_BUTTON_B, true);
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    EXPECT_EQ(zui_gamepad_button_mask(pad.instance), (1u << 1) | (1u << 11));
    EXPECT_EQ(zui_gamepad_idle(pad.instance), 0);
    pad.button(SDL_CONTROLLER_BUTTON_B, false);
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    EXPECT_EQ(zui_gamepad_idle(pad.instance), 1);

    struct Case {
        int axis;
        int value;
        int idle;
    };
    // Sticks pass their raw value on; a trigger reads about half its raw distance from the bottom.
    const Case cases[] = {{0, 8000, 0}, {0, 7999, 1}, {3, -8000, 0}, {3, -7999, 1}, {5, -16700, 0}, {5, -16800, 1}};
    for (const Case& c : cases) {
        pad.axis(c.axis, c.value);
        EXPECT_EQ(zui_gamepad_idle(pad.instance), c.idle) << "axis " << c.axis << " at " << c.value;
        pad.rest(c.axis);
    }
    // An unknown pad: nothing held, idle.
    EXPECT_EQ(zui_gamepad_button_mask(pad.instance + 100), 0u);
    EXPECT_EQ(zui_gamepad_idle(pad.instance + 100), 1);
}

TEST(LauncherGamepads, ButtonsPastTwentyAreIgnored) {
    Sdl sdl;
    SDL_VirtualJoystickDesc desc;
    std::memset(&desc, 0, sizeof desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 6;
    desc.nbuttons = 24;
    desc.name = "Rig Pad Wide";
    int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0);
    int32_t id = SDL_JoystickGetDeviceInstanceID(index);
    SDL_Joystick* js = SDL_JoystickOpen(index);
    LauncherPadInfo list[8];
    ASSERT_GE(zui_poll_gamepads(list, 8, 0), 1);
    SDL_GameController* pad = SDL_GameControllerFromInstanceID(id);
    ASSERT_NE(pad, nullptr);
    // Whatever SDL maps to button 21 and up never shows in the mask.
    for (int b = 0; b < 24; ++b) SDL_JoystickSetVirtualButton(js, b, SDL_PRESSED);
    SDL_GameControllerUpdate();
    EXPECT_EQ(zui_gamepad_button_mask(id) >> 21, 0u);
    for (int b = 0; b < 24; ++b) SDL_JoystickSetVirtualButton(js, b, SDL_RELEASED);
    SDL_GameControllerUpdate();
    EXPECT_EQ(zui_gamepad_idle(id), 1);
    zui_gamepads_close_all();
    SDL_JoystickClose(js);
    SDL_JoystickDetachVirtual(index);
}

// Virtual pads have no sensors: the gyro calls go through the seam.
int gyro_on_calls, gyro_off_calls;
int32_t gyro_pad = -1;  // only the rig's pad has a gyro
int fake_has(SDL_GameController* pad) { return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == gyro_pad; }
int fake_set(SDL_GameController*, int on) {
    ++(on ? gyro_on_calls : gyro_off_calls);
    return 0;
}
int fake_read(SDL_GameController*, float* data, int count) {
    for (int i = 0; i < count; ++i) data[i] = 0.25f * static_cast<float>(i + 1);
    return 0;
}

TEST(LauncherGamepads, GyroFollowsWantGyroAndIsSampled) {
    Sdl sdl;
    const LauncherGyroOps ops = {fake_has, fake_set, fake_read};
    launcher_pads_set_gyro_ops(&ops);
    gyro_on_calls = gyro_off_calls = 0;
    VirtualPad pad;
    gyro_pad = pad.instance;
    LauncherPadInfo list[8];
    int count = zui_poll_gamepads(list, 8, 1);
    const LauncherPadInfo* mine = bindrig::find_pad(list, count, pad.instance);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(gyro_on_calls, 1);
    EXPECT_EQ(mine->gyro_valid, 1);
    EXPECT_FLOAT_EQ(mine->gyro_z, 0.75f);
    count = zui_poll_gamepads(list, 8, 0);
    mine = bindrig::find_pad(list, count, pad.instance);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(gyro_off_calls, 1);
    EXPECT_EQ(mine->gyro_valid, 0);
    zui_poll_gamepads(list, 8, 1);
    EXPECT_EQ(gyro_on_calls, 2);
    zui_gamepads_close_all();
    EXPECT_EQ(gyro_off_calls, 2);
    EXPECT_EQ(open_slots(), 0);
    launcher_pads_set_gyro_ops(nullptr);
}

TEST(LauncherGamepads, ControlCharactersInANameAreEscapedInTheLine) {
    Sdl sdl;
    VirtualPad pad("Evil\nPad\r");
    LauncherPadInfo list[8];
    testing::internal::CaptureStderr();
    zui_poll_gamepads(list, 8, 0);
    std::string err = testing::internal::GetCapturedStderr();
    size_t at = err.find("name=\"Evil\\x0aPad\\x0d\"");
    ASSERT_NE(at, std::string::npos) << err;
    // The line ends only where the line ends.
    EXPECT_EQ(err.find('\n', at), err.find("\"\n", at) + 1);
}

}  // namespace
