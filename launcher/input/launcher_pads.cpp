// The launcher's game controllers: one slot per open SDL controller, refreshed
// by the frame loop's poll, plus the held-button and idle questions capture and
// the UI's navigation ask.
#include "launcher/input/launcher_pads.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/text_escape.h"

// A slot is in use exactly when its controller is non-null. zui_poll_gamepads opens pads into free
// slots and closes those it no longer lists, and the button and idle questions look a pad up here
// by SDL instance id, so they know only pads that a poll has opened.
LauncherGamepadSlot launcher_gamepads[LAUNCHER_GAMEPAD_SLOTS];

namespace {

int sdl_has_gyro(SDL_GameController* pad) { return SDL_GameControllerHasSensor(pad, SDL_SENSOR_GYRO) ? 1 : 0; }
// Returns SDL's result, 0 for success, which is what the poll tests for.
int sdl_set_gyro(SDL_GameController* pad, int on) {
    return SDL_GameControllerSetSensorEnabled(pad, SDL_SENSOR_GYRO, on ? SDL_TRUE : SDL_FALSE);
}
int sdl_read_gyro(SDL_GameController* pad, float* data, int count) {
    return SDL_GameControllerGetSensorData(pad, SDL_SENSOR_GYRO, data, count);
}

// Gyro access goes through this table so that it can be replaced; no entry is ever null, so
// callers don't check.
LauncherGyroOps gyro_ops = {sdl_has_gyro, sdl_set_gyro, sdl_read_gyro};

// A controller's name or mapping inside the log line's quotes: its quotes and
// backslashes written out first, so the quoted text ends where it should, then
// its control bytes, as every outside text's are.
std::string quoted(const char* text) {
    // A name of My "Pad" comes out as My \x22Pad\x22. The text must not be null, so log_opened
    // puts in a substitute first.
    std::string out;
    for (const char* c = text; *c; ++c) {
        if (*c == '"')
            out += "\\x22";
        else if (*c == '\\')
            out += "\\x5c";
        else
            out += *c;
    }
    return text_escaped(out.c_str(), out.size());
}

// Needs the controller still open, so it must run before SDL_GameControllerClose. The flag is
// cleared even if the switch-off fails.
void gyro_off(LauncherGamepadSlot& slot) {
    if (slot.gyro_enabled && slot.controller) gyro_ops.set_enabled(slot.controller, 0);
    slot.gyro_enabled = 0;
}

// The controller test matters: a failed open leaves its id in a slot that is still free.
LauncherGamepadSlot* find_slot(int32_t id) {
    for (LauncherGamepadSlot& slot : launcher_gamepads)
        if (slot.controller && slot.instance_id == id) return &slot;
    return nullptr;
}

void log_opened(const LauncherPadInfo& info, SDL_GameController* pad) {
    // SDL allocates this string for the caller, who must release it with SDL_free; it may be null.
    char* mapping = SDL_GameControllerMapping(pad);
    std::fprintf(stderr, "[launcher] gamepad opened: id=%u name=\"%s\" guid=%s mapping=\"%s\"\n",
                 static_cast<unsigned>(info.instance_id), quoted(info.name[0] ? info.name : "Gamepad").c_str(),
                 info.guid[0] ? info.guid : "unknown", quoted(mapping ? mapping : "").c_str());
    if (mapping) SDL_free(mapping);
}

}  // namespace

// Each missing operation falls back to SDL's by itself, and a null `ops` restores all three.
void launcher_pads_set_gyro_ops(const LauncherGyroOps* ops) {
    gyro_ops.has_gyro = (ops && ops->has_gyro) ? ops->has_gyro : sdl_has_gyro;
    gyro_ops.set_enabled = (ops && ops->set_enabled) ? ops->set_enabled : sdl_set_gyro;
    gyro_ops.read = (ops && ops->read) ? ops->read : sdl_read_gyro;
}

int zui_poll_gamepads(LauncherPadInfo* list, int capacity, int want_gyro) {
    if (!list || capacity < 1) return 0;
    int n = capacity < LAUNCHER_GAMEPAD_SLOTS ? capacity : LAUNCHER_GAMEPAD_SLOTS;
    std::memset(list, 0, sizeof(LauncherPadInfo) * static_cast<size_t>(n));
    int count = 0;
    for (int j = 0; j < SDL_NumJoysticks() && count < n; ++j) {
        if (!SDL_IsGameController(j)) continue;
        // The index j shifts when pads come and go, while the instance id stays with a pad as long
        // as it is connected, so slots are matched by id.
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(j);
        if (id < 0) continue;
        LauncherPadInfo& info = list[count];
        info.instance_id = id;
        const char* name = SDL_GameControllerNameForIndex(j);
        std::snprintf(info.name, sizeof info.name, "%s", name ? name : "Gamepad");
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(j), info.guid, sizeof info.guid);
        LauncherGamepadSlot* slot = find_slot(id);
        if (!slot) {
            for (LauncherGamepadSlot& s : launcher_gamepads)
                if (!s.controller) {
                    slot = &s;
                    break;
                }
            if (slot) {
                SDL_GameController* pad = SDL_GameControllerOpen(j);
                slot->instance_id = id;
                slot->controller = pad;
                slot->gyro_enabled = 0;
                if (pad) {
                    log_opened(info, pad);
                    if (want_gyro && gyro_ops.has_gyro(pad) && gyro_ops.set_enabled(pad, 1) == 0)
                        slot->gyro_enabled = 1;
                } else {
                    // The pad stays in the list without a controller. Its slot still counts as
                    // free, so the next poll tries to open it again.
                    slot = nullptr;
                }
            }
        }
        if (slot && slot->controller) {
            if (!want_gyro) {
                gyro_off(*slot);
            } else {
                // Catches pads that were opened while the gyro was not wanted, or whose earlier
                // switch-on failed.
                if (!slot->gyro_enabled && gyro_ops.has_gyro(slot->controller) &&
                    gyro_ops.set_enabled(slot->controller, 1) == 0)
                    slot->gyro_enabled = 1;
                float data[3] = {0, 0, 0};
                if (slot->gyro_enabled && gyro_ops.read(slot->controller, data, 3) == 0) {
                    info.gyro_valid = 1;
                    info.gyro_z = data[2];
                }
            }
        }
        ++count;
    }
    for (LauncherGamepadSlot& slot : launcher_gamepads) {
        if (!slot.controller) continue;
        bool listed = false;
        // A pad left out because the list was full counts as gone too: with a capacity of 1, a
        // second pad's slot is closed.
        for (int i = 0; i < count && !listed; ++i) listed = list[i].instance_id == slot.instance_id;
        if (listed) continue;
        gyro_off(slot);
        SDL_GameControllerClose(slot.controller);
        slot = LauncherGamepadSlot{};
    }
    return count;
}

uint32_t zui_gamepad_button_mask(int32_t instance_id) {
    LauncherGamepadSlot* slot = find_slot(instance_id);
    if (!slot) return 0;
    uint32_t mask = 0;
    // Bit b stands for SDL button b, so holding A (0) and B (1) gives 3.
    for (int b = 0; b < LAUNCHER_PAD_BUTTONS; ++b)
        if (SDL_GameControllerGetButton(slot->controller, static_cast<SDL_GameControllerButton>(b))) mask |= 1u << b;
    return mask;
}

int zui_gamepad_idle(int32_t instance_id) {
    LauncherGamepadSlot* slot = find_slot(instance_id);
    // An unknown or unplugged pad counts as idle, so waiting for release can't hang on it.
    if (!slot) return 1;
    if (zui_gamepad_button_mask(instance_id)) return 0;
    // The six axes are the two sticks and the two triggers; a value exactly at the limit is still
    // idle.
    for (int a = 0; a < 6; ++a) {
        int v = SDL_GameControllerGetAxis(slot->controller, static_cast<SDL_GameControllerAxis>(a));
        if (v < -LAUNCHER_PAD_IDLE_LIMIT || v > LAUNCHER_PAD_IDLE_LIMIT) return 0;
    }
    return 1;
}

// Call it before SDL shuts down its controllers. Repeating it does nothing, and a later poll opens
// the pads again.
void zui_gamepads_close_all() {
    for (LauncherGamepadSlot& slot : launcher_gamepads) {
        if (!slot.controller) continue;
        gyro_off(slot);
        SDL_GameControllerClose(slot.controller);
        slot = LauncherGamepadSlot{};
    }
}
