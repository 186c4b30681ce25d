// Button and binding-code texts of the launcher's controller pages and the
// shortcut tables' controller-column test.
#include "launcher/ui/controllers/pad_names.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/input/binds_family.h"
#include "launcher/input/pad_frame.h"

const char* pad_button_short_name(int button) {
    const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button));
    if (!name || !name[0]) return "button";
    static const char* const from[] = {"back", "leftstick", "rightstick", "leftshoulder", "rightshoulder"};
    static const char* const to[] = {"select", "l3", "r3", "l1", "r1"};
    for (size_t i = 0; i < sizeof from / sizeof from[0]; ++i)
        if (std::strcmp(name, from[i]) == 0) return to[i];
    return name;
}

void pad_binding_text(int32_t code, char* out, size_t size) {
    if (!out || size == 0) return;
    std::string text;
    if (code >= 1 && code <= 99) {
        text = pad_button_short_name(code - 1);
    } else if (code >= 100 && code <= 999) {
        const char* name = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>((code - 100) / 2));
        text = (name && name[0]) ? name : "axis";
        text += (code % 2) ? '+' : '-';
    } else if (code >= 1000) {
        uint32_t mask = static_cast<uint32_t>(code - 1000);
        for (int i = 0; i < 32; ++i) {
            if (!(mask & (1u << i))) continue;
            if (!text.empty()) text += " + ";
            text += pad_button_short_name(i);
        }
    }
    if (text.empty()) text = "(unbound)";
    if (text.size() > 95) text.resize(95);
    std::snprintf(out, size, "%s", text.c_str());
}

void shortcut_pad_text(const LauncherModel* m, int32_t code, char* out) {
    if (!out) return;
    char plain[96];
    pad_binding_text(code, plain, sizeof plain);
    const char* modifier = binds_family(m)->shortcut_pad_modifier;
    if (modifier && code >= 1 && code <= 999)
        std::snprintf(out, SHORTCUT_PAD_TEXT_SIZE, "%s + %s", modifier, plain);
    else
        std::snprintf(out, SHORTCUT_PAD_TEXT_SIZE, "%s", plain);
}

bool assist_pad_column_shown(const LauncherModel* m, const LauncherPadInfo* pads, int pad_count) {
    if (!binds_family(m)->shortcuts_on_player1_pad) return true;
    if (m->settings.input_source[0] != 2) return false;
    const char* guid = m->settings.pad_guid[0];
    // SDL's first pad is instance 0, so presence is read from the attached-pad
    // field (instance + 1, 0 = none), never from a non-zero instance id.
    int32_t attach = m->settings.pad_attach[0];
    for (int i = 0; pads && i < pad_count; ++i) {
        if (attach != 0 && pads[i].instance_id + 1 == attach) return true;
        if (guid[0] && pads[i].guid[0] && std::strcmp(pads[i].guid, guid) == 0) return true;
    }
    return false;
}

bool assist_pad_column_shown(const LauncherModel* m) {
    int count = 0;
    const LauncherPadInfo* pads = launcher_connected_pads(&count);
    return assist_pad_column_shown(m, pads, count);
}
