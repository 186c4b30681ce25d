// Binding capture: turns the SDL events of the frames after a click on a
// binding into a stored key, mouse button, pad button or stick half, and the
// per-frame pad step (wait for release, the disc console's D-pad by state).
// Also the config.ini [KeyMap] writers.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "launcher/core/launcher_ports.h"
#include "launcher/input/binds.h"
#include "launcher/input/binds_family.h"
#include "launcher/input/binds_internal.h"
#include "launcher/input/ini_file.h"

using namespace binds_detail;

namespace {

// A copy of the last pad list handed over, so events arriving between two pad steps can still
// match a pad by GUID after the caller's list is gone.
LauncherPadInfo frame_pads[LAUNCHER_GAMEPAD_SLOTS];
int frame_pad_count;

// An axis counts as pushed from 20000 in either direction, out of a range of about 32767; smaller
// values are ignored so that drift or a light touch binds nothing.
constexpr int AXIS_THRESHOLD = 19999;

// Decides where a captured input goes: true sends it to the settings through the
// zui_store_captured functions, false to the console's binding files. A shortcut capture goes to
// the settings in either case.
bool settings_capture(const LauncherModel* m) {
    return (m->bindings_in_settings && !binds_family(m)->files_over_host_bindings) || m->capture.shortcut_capture;
}

// Clamped to 0..7 for indexing the model's arrays; callers add 1 when passing it to the binding
// functions.
int selected(const LauncherModel* m) {
    int p = m->selected_player;
    return p < 0 ? 0 : p > 7 ? 7 : p;
}

void next_or_end(LauncherModel* m) {
    if (m->capture.map_all)
        zui_map_all_next(m);
    else
        zui_cancel_capture(m);
}

// The player's own pad: the attached instance, else the listed pad with the
// player's GUID. -1 when there is none (SDL's first pad is instance 0).
int32_t own_pad(const LauncherModel* m, int p) {
    if (m->pad_instance[p] >= 0) return m->pad_instance[p];
    // With two connected pads of the same GUID, the first in the list is taken.
    if (on_pad(m, p) && has_guid(m, p))
        for (int i = 0; i < frame_pad_count; ++i)
            if (std::strcmp(frame_pads[i].guid, m->settings.pad_guid[p]) == 0) return frame_pads[i].instance_id;
    return -1;
}

void store_key(LauncherModel* m, int code) {
    BindingCapture& c = m->capture;
    int player = selected(m) + 1;
    if (settings_capture(m)) {
        // Both values are copied first because c refers to the live capture inside the model,
        // which the store call receives and may change.
        bool shortcut = c.shortcut_capture;
        int index = c.capture_index;
        zui_store_captured_key(m, code);
        if (shortcut) binds_psx_set_hotkey(m, index, code);
    } else if (const BindFamily* family = binds_family(m); family->capture_key) {
        // Only this hook is told the slot, so a family with primary and alternate keys needs it;
        // the fallback below sets the player's single key.
        family->capture_key(m, player, c.capture_index, c.capture_slot, code);
    } else {
        binds_set_player_key(m, player, c.capture_index, code);
    }
}

bool hotkey_or_camera_key(LauncherModel* m, const SDL_KeyboardEvent& key) {
    BindingCapture& c = m->capture;
    if (c.camera_capture) {
        binds_nes_set_camera_key(m, c.camera_index, key.keysym.scancode);
        zui_end_pad_button_capture(m);
        return true;
    }
    // Modifiers alone keep a hotkey capture waiting for the key they go with.
    if (key.keysym.scancode >= 224 && key.keysym.scancode <= 231) return true;
    // Scancodes 224 to 231 are SDL's Ctrl, Shift, Alt and GUI keys. Pressing Ctrl and then R
    // therefore binds on the R event, whose mod field carries the Ctrl. Hotkeys take the keycode,
    // camera keys the scancode.
    binds_set_hotkey(m, c.hotkey_index, key.keysym.sym, key.keysym.mod);
    zui_end_hotkey_capture(m);
    return true;
}

// Clears the binding being captured by storing code 0, or an empty pad source, through the same
// routes as a real input. In a map-all run it then moves on, leaving that input unbound.
bool backspace(LauncherModel* m) {
    BindingCapture& c = m->capture;
    if (c.camera_capture) {
        binds_nes_set_camera_key(m, c.camera_index, 0);
        zui_end_pad_button_capture(m);
        return true;
    }
    if (c.hotkey_capture) {
        binds_set_hotkey(m, c.hotkey_index, 0, 0);
        zui_end_hotkey_capture(m);
        return true;
    }
    if (!c.capturing) return true;
    if (!c.capture_from_pad) {
        store_key(m, 0);
    } else if (settings_capture(m)) {
        zui_store_captured_pad_input(m, 0);
    } else {
        binds_set_pad_source(m, selected(m) + 1, c.capture_index, 0, 0, 0);
    }
    next_or_end(m);
    return true;
}

bool keyboard_capture(LauncherModel* m, const SDL_Event& e) {
    BindingCapture& c = m->capture;
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
        // Only an armed capture (a player button's) takes mouse buttons; a
        // shortcut capture is not armed, or its own click would bind itself.
        if (binds_key_slots(m) < 2 || e.type == SDL_MOUSEBUTTONUP || !c.armed) return true;
        int button = e.button.button;
        // SDL numbers the buttons from 1, so the left one is stored as 513. Others beyond 5 are
        // swallowed and the capture goes on.
        if (button < 1 || button > 5) return true;
        binds_set_key(m, selected(m) + 1, c.capture_index, c.capture_slot, 512 + button);
        next_or_end(m);
        return true;
    }
    if (e.type != SDL_KEYDOWN) return true;
    // A held key repeats, and in a map-all run each repeat would fill the next input with the same
    // key.
    if (e.key.repeat && c.map_all) return true;
    store_key(m, e.key.keysym.scancode);
    next_or_end(m);
    return true;
}

bool shortcut_pad_capture(LauncherModel* m, const SDL_Event& e) {
    BindingCapture& c = m->capture;
    int32_t value = 0;
    if (e.type == SDL_CONTROLLERBUTTONDOWN) {
        int b = e.cbutton.button;
        uint32_t mask = zui_gamepad_button_mask(e.cbutton.which);
        // The pressed button is added in case the polled mask does not have it yet; the check
        // keeps the shift inside 32 bits.
        if (b < 32) mask |= 1u << b;
        if (__builtin_popcount(mask) >= 2) {
            // Two or more held buttons become one chord: Back (4) with A (0) gives mask 17 and so
            // 1017. A lone button is stored on its press, so a chord forms only when the earlier
            // button was Back or was already down.
            value = 1000 + static_cast<int32_t>(mask);
        } else {
            // Back alone opens the in-game menu; it is no shortcut of its own.
            const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b));
            if (name && std::strcmp(name, "back") == 0) return true;
            value = zui_binding_code(m, c.capture_index, b);
        }
    } else if (e.type == SDL_CONTROLLERAXISMOTION) {
        int v = e.caxis.value;
        if (v >= -AXIS_THRESHOLD && v <= AXIS_THRESHOLD) return true;
        // Each axis has two codes, the negative half first: axis 4 pushed positive is 109.
        value = 100 + 2 * e.caxis.axis + (v > 0 ? 1 : 0);
    } else {
        return true;
    }
    zui_store_captured_pad_input(m, value);
    zui_cancel_capture(m);
    return true;
}

// Takes the same input in two forms, the type, index and direction for the binding files and one
// number for the settings, and uses the one settings_capture picks.
void store_pad(LauncherModel* m, int type, int index, int direction, int32_t settings_code) {
    BindingCapture& c = m->capture;
    if (settings_capture(m))
        zui_store_captured_pad_input(m, settings_code);
    else
        binds_set_pad_source(m, selected(m) + 1, c.capture_index, type, index, direction);
    next_or_end(m);
}

bool player_pad_capture(LauncherModel* m, const SDL_Event& e) {
    BindingCapture& c = m->capture;
    bool button = e.type == SDL_CONTROLLERBUTTONDOWN || e.type == SDL_CONTROLLERBUTTONUP;
    bool axis = e.type == SDL_CONTROLLERAXISMOTION;
    if (!button && !axis) return true;
    int p = selected(m);
    int32_t pad = own_pad(m, p);
    int32_t which = button ? e.cbutton.which : e.caxis.which;
    const BindFamily* family = binds_family(m);
    // Without a pad of the player's own, some families refuse the input; for the others, a press
    // on any pad is accepted.
    if (pad < 0 && family->own_pad_only) return true;
    if (pad >= 0 && which != pad) return true;
    // Input still held from before must be let go first, or it would bind itself. Release events
    // get this far because a button going up may be what makes the pad idle; once the wait is over
    // they are ignored.
    if (c.wait_release) {
        if (zui_gamepad_idle(which)) c.wait_release = 0;
        return true;
    }
    if (e.type == SDL_CONTROLLERBUTTONUP) return true;
    int index = c.capture_index;
    if (button) {
        int b = e.cbutton.button;
        // A refused input leaves the capture running, so the user can try another.
        if (family->pad_capture_refuses && family->pad_capture_refuses(index, true, b)) return true;
        // Button settings codes start at 1, since 0 means unbound.
        store_pad(m, 1, b, 0, b + 1);
        return true;
    }
    int v = e.caxis.value;
    int a = e.caxis.axis;
    if (v >= -AXIS_THRESHOLD && v <= AXIS_THRESHOLD) return true;
    if (family->pad_capture_refuses && family->pad_capture_refuses(index, false, a)) return true;
    // Axis 1 at -20000 is stored as direction -1, or as settings code 102.
    store_pad(m, 2, a, v > 0 ? 1 : -1, 100 + 2 * a + (v > 0 ? 1 : 0));
    return true;
}

}  // namespace

void binds_set_frame_pads(const LauncherPadInfo* pads, int pad_count) {
    frame_pad_count = 0;
    if (!pads || pad_count < 1) return;
    frame_pad_count = pad_count < LAUNCHER_GAMEPAD_SLOTS ? pad_count : LAUNCHER_GAMEPAD_SLOTS;
    std::memcpy(frame_pads, pads, sizeof(LauncherPadInfo) * static_cast<size_t>(frame_pad_count));
}

// While a capture runs, each event is taken, even one that binds nothing, so the UI does not react
// to it. Escape is tested first and ends whichever capture is active, so it cannot be bound.
bool capture_binding_event(LauncherModel* m, const SDL_Event* event) {
    if (!m || !event) return false;
    BindingCapture& c = m->capture;
    if (!c.capturing && !c.hotkey_capture && !c.camera_capture) return false;
    const SDL_Event& e = *event;
    if (e.type == SDL_KEYDOWN) {
        if (e.key.keysym.sym == SDLK_ESCAPE) {
            zui_cancel_capture(m);
            zui_end_hotkey_capture(m);
            zui_end_pad_button_capture(m);
            return true;
        }
        if (e.key.keysym.sym == SDLK_BACKSPACE && !e.key.repeat) return backspace(m);
        if (c.camera_capture || !c.capturing) return hotkey_or_camera_key(m, e.key);
    } else if (c.camera_capture || !c.capturing) {
        return true;
    }
    if (!c.capture_from_pad) return keyboard_capture(m, e);
    if (c.shortcut_capture) {
        if (e.type == SDL_KEYDOWN) return true;
        return shortcut_pad_capture(m, e);
    }
    return player_pad_capture(m, e);
}

void binds_capture_pad_step(LauncherModel* m, const LauncherPadInfo* pads, int pad_count) {
    // The list is stored even without a model or a capture, so that own_pad finds current pads
    // when the next event comes.
    binds_set_frame_pads(pads, pad_count);
    if (!m) return;
    BindingCapture& c = m->capture;
    if (!c.capturing || !c.capture_from_pad) return;
    int32_t pad = m->pad_instance[selected(m)];
    // Releasing is also noticed here by polling, so the wait can end without a further pad event.
    if (c.wait_release && pad >= 0 && zui_gamepad_idle(pad)) c.wait_release = 0;
    const BindFamily* family = binds_family(m);
    int b = family->held_button ? family->held_button(c.capture_index) : -1;
    if (c.wait_release || b < 0 || pad < 0) return;
    if (!(zui_gamepad_button_mask(pad) & (1u << b))) return;
    // The held button named by the family is stored from the pad's state rather than from an
    // event. This needs an attached pad; the GUID lookup is not used here.
    binds_set_pad_source(m, selected(m) + 1, c.capture_index, 1, b, 0);
    next_or_end(m);
}

void binds_set_hotkey(LauncherModel* m, int index, int32_t keycode, uint16_t modifiers) {
    (void)m;
    if (index < 0 || index >= BINDS_HOTKEY_COUNT) return;
    char text[96] = "None";
    char label[LAUNCHER_LABEL_SIZE] = "(unbound)";
    const char* name = keycode ? SDL_GetKeyName(keycode) : "";
    if (keycode && name && name[0]) {
        // Modifiers are written in a fixed order, whichever was pressed first, and left and right
        // count alike: Ctrl and Shift with F5 gives "Ctrl+Shift+F5". Without a key the file gets
        // "None" while the page shows "(unbound)".
        std::snprintf(text, 64, "%s%s%s%s", (modifiers & KMOD_CTRL) ? "Ctrl+" : "",
                      (modifiers & KMOD_ALT) ? "Alt+" : "", (modifiers & KMOD_SHIFT) ? "Shift+" : "", name);
        copy(label, text);
    }
    binds_detail_set_hotkey_label(index, label);
    ini_set_value(binds_config_path(), "KeyMap", binds_hotkey_key(index), text);
}
