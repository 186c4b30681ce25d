// Helpers of the binding adapter, capture and gamepad tests.
#include "tests/launcher/input/binds_rig.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/core/console_profiles.h"
#include "launcher/input/binds.h"
#include "launcher/input/binds_io.h"

namespace bindrig {

namespace {
int attached_total;
}

Model::Model(const char* id, bool host_bindings) : owned(new LauncherModel{}), m(owned.get()) {
    bindfile::reset_all_modules();
    m->profile = id ? launcher_profile_by_id(id) : nullptr;
    for (int32_t& i : m->pad_instance) i = -1;
    m->max_players = 8;
    m->shortcut_count = 4;
    m->bindings_in_settings = host_bindings ? 1 : 0;
    m->bitmask_player = -1;
    // The files kept beside the program go into this test's folder.
    binds_set_exe_folder(dir.path().c_str());
}

Model::~Model() {
    bindfile::reset_all_modules();
    binds_set_exe_folder(nullptr);
}

void Model::init(const char* keybinds_name) { binds_init(m, path("config.ini").c_str(), path(keybinds_name).c_str()); }

Sdl::Sdl() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

Sdl::~Sdl() {
    zui_gamepads_close_all();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

VirtualPad::VirtualPad(const char* name) {
    SDL_VirtualJoystickDesc desc;
    std::memset(&desc, 0, sizeof desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = name;
    index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return;
    ++attached_total;
    instance = SDL_JoystickGetDeviceInstanceID(index);
    joystick = SDL_JoystickOpen(index);
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) rest(a);
}

VirtualPad::~VirtualPad() { unplug(); }

void VirtualPad::unplug() {
    if (!joystick) return;
    SDL_JoystickClose(joystick);
    joystick = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == instance) SDL_JoystickDetachVirtual(i);
    SDL_JoystickUpdate();
}

void VirtualPad::button(int b, bool down) {
    SDL_JoystickSetVirtualButton(joystick, b, down ? SDL_PRESSED : SDL_RELEASED);
    SDL_GameControllerUpdate();
}

void VirtualPad::rest(int a) {
    // Triggers rest at the bottom of the joystick range (controller value 0).
    axis(a, a >= SDL_CONTROLLER_AXIS_TRIGGERLEFT ? SDL_JOYSTICK_AXIS_MIN : 0);
}

void VirtualPad::axis(int a, int value) {
    SDL_JoystickSetVirtualAxis(joystick, a, static_cast<Sint16>(value));
    SDL_GameControllerUpdate();
}

int pads_attached_before() { return attached_total; }

const LauncherPadInfo* find_pad(const LauncherPadInfo* list, int count, int32_t instance) {
    for (int i = 0; i < count; ++i)
        if (list[i].instance_id == instance) return &list[i];
    return nullptr;
}

LauncherPadInfo pad_info(int32_t instance, const char* guid, const char* name) {
    LauncherPadInfo info{};
    info.instance_id = instance;
    std::snprintf(info.guid, sizeof info.guid, "%s", guid);
    std::snprintf(info.name, sizeof info.name, "%s", name);
    return info;
}

SDL_Event key_down(SDL_Scancode sc, bool repeat, uint16_t mod) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = sc;
    // Key codes as a US layout gives them (no keyboard layout without video).
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        e.key.keysym.sym = 'a' + (sc - SDL_SCANCODE_A);
    else if (sc == SDL_SCANCODE_ESCAPE)
        e.key.keysym.sym = SDLK_ESCAPE;
    else if (sc == SDL_SCANCODE_BACKSPACE)
        e.key.keysym.sym = SDLK_BACKSPACE;
    else
        e.key.keysym.sym = SDL_SCANCODE_TO_KEYCODE(sc);
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event pad_button(int32_t which, int button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = which;
    e.cbutton.button = static_cast<Uint8>(button);
    return e;
}

SDL_Event pad_axis(int32_t which, int axis, int value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = which;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = static_cast<Sint16>(value);
    return e;
}

SDL_Event mouse_down(int button) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = static_cast<Uint8>(button);
    return e;
}

}  // namespace bindrig
