// The entries of an input-source combo: none, the keyboard (with or without
// the mouse), and the gamepads: this game's console lists the connected pads,
// the others a candidate list that also holds remembered pads and tells pads
// of one kind apart.
#include <imgui.h>

#include <cstdio>
#include <cstring>

#include "core/bounded.h"
#include "launcher/core/launcher_ports.h"
#include "launcher/core/launcher_text.h"
#include "launcher/input/binds_family.h"
#include "launcher/input/pad_frame.h"
#include "launcher/ui/controllers/controller_config.h"
#include "launcher/ui/controllers/controller_widgets.h"

namespace {

bool same(const char* a, const char* b) { return a[0] && b[0] && std::strcmp(a, b) == 0; }

// A pad's own name, or "Controller" when it gave none.
void display_name(char* out, size_t size, const char* name) {
    cyc_copy_text(out, size, (!name || !name[0] || std::strcmp(name, "Gamepad") == 0) ? "Controller" : name);
}

bool listed(const InputSourceCandidate* list, int count, const char* guid) {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(list[i].guid, guid) == 0) return true;
    return false;
}

const LauncherPadInfo* pad_with_guid(const LauncherPadInfo* pads, int count, const char* guid) {
    for (int i = 0; pads && i < count; ++i)
        if (same(pads[i].guid, guid)) return &pads[i];
    return nullptr;
}

// A selectable entry whose caption is outside text: drawn as text beside an
// id-only selectable, so a name never becomes a label or a format.
bool entry(int id, const char* text, bool selected, bool enabled) {
    ImGui::PushID(id);
    if (!enabled) ImGui::BeginDisabled();
    ImVec2 at = ImGui::GetCursorPos();
    bool chosen = ImGui::Selectable("##entry", selected, 0, ImVec2(0.0f, ImGui::GetTextLineHeight()));
    ImVec2 after = ImGui::GetCursorPos();
    ImGui::SetCursorPos(at);
    ImGui::TextUnformatted(text);
    ImGui::SetCursorPos(after);
    if (!enabled) ImGui::EndDisabled();
    ImGui::PopID();
    return chosen && enabled;
}

bool player_on_pad(const LauncherModel* m, int q) { return m->settings.input_source[q] == 2; }

}  // namespace

int input_source_candidates(LauncherModel* m, int p, const LauncherPadInfo* pads, int pad_count,
                            InputSourceCandidate* out, int capacity) {
    if (!m || !out || capacity < 1) return 0;
    if (capacity > INPUT_SOURCE_MAX_CANDIDATES) capacity = INPUT_SOURCE_MAX_CANDIDATES;
    if (!pads) pad_count = 0;
    const BindFamily* family = binds_family(m);
    const bool by_guid = family->known_pad_count != nullptr;
    int n = 0;
    auto add = [&](const char* guid, const char* name, int32_t instance, bool connected) -> InputSourceCandidate* {
        if (n >= capacity) return nullptr;
        InputSourceCandidate& c = out[n++];
        std::memset(&c, 0, sizeof c);
        cyc_copy_text(c.guid, sizeof c.guid, guid);
        display_name(c.name, sizeof c.name, name);
        c.instance_id = instance;
        c.connected = connected;
        return &c;
    };

    if (by_guid) {
        int known = family->known_pad_count();
        for (int k = 0; k < known; ++k) {
            char guid[40] = "", name[64] = "";
            if (!family->known_pad_at(k, guid, sizeof guid, name, sizeof name)) continue;
            if (!guid[0] || listed(out, n, guid)) continue;
            const LauncherPadInfo* pad = pad_with_guid(pads, pad_count, guid);
            if (pad && !family->pad_name_is_custom(guid) && pad->name[0] && std::strcmp(pad->name, "Gamepad") != 0)
                cyc_copy_text(name, sizeof name, pad->name);
            add(guid, name, pad ? pad->instance_id : -1, pad != nullptr);
        }
        const char* own = m->settings.pad_guid[p];
        if (player_on_pad(m, p) && own[0] && !listed(out, n, own)) {
            const LauncherPadInfo* pad = pad_with_guid(pads, pad_count, own);
            add(own, m->pad_name[p], pad ? pad->instance_id : m->pad_instance[p], pad != nullptr);
        }
    }
    for (int i = 0; i < pad_count; ++i) {
        const LauncherPadInfo& pad = pads[i];
        if (!pad.guid[0]) continue;
        if (by_guid) {
            if (!listed(out, n, pad.guid)) add(pad.guid, pad.name, pad.instance_id, true);
            continue;
        }
        int same_kind = 0;
        for (int k = 0; k < n; ++k)
            if (std::strcmp(out[k].guid, pad.guid) == 0) ++same_kind;
        InputSourceCandidate* c = add(pad.guid, pad.name, pad.instance_id, true);
        if (c && same_kind > 0) {
            char numbered[96];
            std::snprintf(numbered, sizeof numbered, "%s (%d)", c->name, same_kind + 1);
            size_t len = strnlen(numbered, sizeof c->name - 1);
            std::memcpy(c->name, numbered, len);
            c->name[len] = '\0';
        }
    }
    return n;
}

void draw_input_source_combo(LauncherModel* m, int p, const LauncherPadInfo* pads, int pad_count) {
    if (!m) return;
    if (p < 0 || p >= LAUNCHER_MAX_PLAYERS) return;
    if (!pads) pad_count = 0;
    const BindFamily* family = binds_family(m);
    const bool by_guid = family->known_pad_count != nullptr;
    // The family's own profile and labels after a choice of this list.
    auto chosen = [&](int source) {
        if (family->source_chosen) family->source_chosen(m, p + 1, source);
    };
    const LauncherSettings& s = m->settings;
    int32_t source = s.input_source[p];

    if (ImGui::Selectable(zui_text("None"), source == 0)) {
        zui_assign_input(m, p, 0, -1, nullptr, nullptr);
        chosen(0);
    }
    if (m->keyboard_mouse_offered && p == 0) {
        if (ImGui::Selectable(zui_text("Keyboard + Mouse"), source == 1 && s.mouse_enabled))
            zui_reset_input_assignments(m, 1);
        if (ImGui::Selectable(zui_text("Keyboard"), source == 1 && !s.mouse_enabled)) zui_reset_input_assignments(m, 0);
    } else if (ImGui::Selectable(zui_text("Keyboard"), source == 1)) {
        zui_assign_input(m, p, 1, -1, nullptr, nullptr);
        chosen(1);
    }

    const bool on_pad = source == 2;
    // The attached-pad field holds instance + 1, so SDL's first pad (instance
    // 0) counts as attached; 0 there means no pad is stored.
    const int32_t attach = s.pad_attach[p];
    const char* own_guid = s.pad_guid[p];

    if (family->lists_connected_pads_only) {
        for (int i = 0; i < pad_count; ++i) {
            const LauncherPadInfo& pad = pads[i];
            bool selected = on_pad && (attach != 0 ? attach == pad.instance_id + 1 : same(own_guid, pad.guid));
            if (!entry(i, pad.name, selected, true)) continue;
            zui_assign_input(m, p, 2, pad.instance_id, pad.name, pad.guid);
            chosen(2);
        }
        if (pad_count < 1) entry(-1, zui_text("(no gamepad connected)"), false, false);
        return;
    }

    InputSourceCandidate list[INPUT_SOURCE_MAX_CANDIDATES];
    int n = input_source_candidates(m, p, pads, pad_count, list, INPUT_SOURCE_MAX_CANDIDATES);
    int players = zui_active_players(m);
    for (int i = 0; i < n; ++i) {
        const InputSourceCandidate& c = list[i];
        bool selected = false;
        if (on_pad) {
            if (!by_guid && c.connected && attach != 0)
                selected = attach == c.instance_id + 1;
            else
                selected = same(own_guid, c.guid);
        }
        bool taken = false;
        for (int q = 0; q < players && q < LAUNCHER_MAX_PLAYERS && !taken; ++q) {
            if (q == p || !player_on_pad(m, q)) continue;
            if (!by_guid && c.connected && s.pad_attach[q] != 0)
                taken = s.pad_attach[q] == c.instance_id + 1;
            else
                taken = same(s.pad_guid[q], c.guid);
        }
        char text[96];
        if (c.connected)
            std::snprintf(text, sizeof text, "%s", c.name);
        else
            std::snprintf(text, sizeof text, "%s %s", c.name, zui_text("(disconnected)"));
        if (!entry(i, text, selected, !taken)) continue;
        zui_assign_input(m, p, 2, c.instance_id, c.name, c.guid);
        chosen(2);
    }
    if (n < 1) entry(-1, zui_text("(no gamepad connected)"), false, false);
}

void draw_input_source_combo(LauncherModel* m, int p) {
    int count = 0;
    const LauncherPadInfo* pads = launcher_connected_pads(&count);
    draw_input_source_combo(m, p, pads, count);
}
