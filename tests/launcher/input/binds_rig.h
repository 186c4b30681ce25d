// Helpers of the binding adapter, capture and gamepad tests: a model on one
// console's profile over a scratch folder, SDL's game controllers on the dummy
// video driver, and virtual pads standing in for real ones.
#pragma once
#include <SDL.h>

#include <memory>
#include <string>

#include "launcher/core/launcher_model.h"
#include "launcher/input/launcher_pads.h"
#include "tests/launcher/input/bindfile_rig.h"

namespace bindrig {

// A zeroed model on the profile `id` (null for none) with no pads attached,
// eight players and four shortcuts; its files, those kept beside the program
// included, live in a scratch folder.
struct Model {
    explicit Model(const char* id, bool host_bindings = false);
    ~Model();
    // binds_init with config.ini and the console's keybinds file in the folder.
    void init(const char* keybinds_name = "keybinds.ini");
    std::string path(const char* name) const { return dir.file(name); }
    bindfile::ScratchDir dir;
    std::unique_ptr<LauncherModel> owned;
    LauncherModel* m;
};

// SDL's game controllers on for the test, every opened pad closed at the end.
struct Sdl {
    Sdl();
    ~Sdl();
};

// One virtual game controller (21 buttons, 6 axes) attached until destroyed.
struct VirtualPad {
    explicit VirtualPad(const char* name = "Rig Pad");
    ~VirtualPad();
    void unplug();
    void button(int b, bool down);
    void axis(int a, int value);  // the joystick's raw value
    void rest(int a);
    int index = -1;
    SDL_Joystick* joystick = nullptr;
    int32_t instance = -1;
};

// Pads attached by earlier tests of this process (SDL numbers instances on).
int pads_attached_before();

// The list entry of a pad (null when not listed).
const LauncherPadInfo* find_pad(const LauncherPadInfo* list, int count, int32_t instance);

LauncherPadInfo pad_info(int32_t instance, const char* guid, const char* name = "Rig Pad");
SDL_Event key_down(SDL_Scancode sc, bool repeat = false, uint16_t mod = 0);
SDL_Event pad_button(int32_t which, int button, bool down = true);
SDL_Event pad_axis(int32_t which, int axis, int value);
SDL_Event mouse_down(int button);

}  // namespace bindrig
