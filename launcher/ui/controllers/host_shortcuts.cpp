// The host shortcut table in its two forms (the controller screen's and the
// Assist Tools page's), the disc console's Select hint under it and the
// controller screen's fast-forward speed.
#include <SDL.h>
#include <imgui.h>

#include <cmath>
#include <cstdio>

#include "launcher/core/launcher_ports.h"
#include "launcher/core/launcher_text.h"
#include "launcher/input/binds_family.h"
#include "launcher/ui/controllers/controller_config.h"
#include "launcher/ui/controllers/controller_widgets.h"
#include "launcher/ui/controllers/pad_names.h"

using namespace ctlui;

namespace {

// SDL's name of a stored scancode; a code outside SDL's table (a hand-edited
// config.ini) reads as unbound rather than being handed to SDL.
const char* key_text(int32_t code) {
    if (code < 1 || code >= SDL_NUM_SCANCODES) return "(unbound)";
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
    return (name && name[0]) ? name : "(unbound)";
}

struct TableForm {
    const char* id;
    const char* key_wait;
    const char* pad_wait;
    bool fixed;  // fixed column widths and 170-wide buttons, else stretched
};

const TableForm kForms[2] = {
    {"controller_assist_binds", "[ key... ]", "[ button... ]", false},
    {"assist_binds", "[ press a key... ]", "[ press a button... ]", true},
};

}  // namespace

void draw_shortcut_mode_hint(const LauncherModel* m, const LauncherTheme& t) {
    if (!m || !m->profile || m->shortcut_count < 1 || !binds_family(m)->shortcut_pad_modifier) return;
    int n = m->shortcut_count < LAUNCHER_MAX_SHORTCUTS ? m->shortcut_count : LAUNCHER_MAX_SHORTCUTS;
    for (int i = 0; i < n; ++i) {
        int32_t code = m->settings.shortcut_pads[i];
        if (code >= 1 && code <= 999) {
            wrapped_text(t.text_muted, zui_text("Single-button shortcuts fire with Select held; capture two buttons "
                                                "together for a chord without Select."));
            return;
        }
    }
}

void draw_shortcut_table(LauncherModel* m, const LauncherTheme& t, ShortcutTableForm which, const LauncherPadInfo* pads,
                         int pad_count) {
    if (!m) return;
    const auto* names = static_cast<const char* const*>(m->shortcut_aux);
    int n = m->shortcut_count < LAUNCHER_MAX_SHORTCUTS ? m->shortcut_count : LAUNCHER_MAX_SHORTCUTS;
    if (!names || n < 1) return;
    const TableForm& f = kForms[which == SHORTCUT_TABLE_ASSIST ? 1 : 0];
    bool pad_column = assist_pad_column_shown(m, pads, pad_count);
    const BindingCapture& c = m->capture;

    ImGuiTableFlags flags =
        ImGuiTableFlags_RowBg | (f.fixed ? ImGuiTableFlags_SizingFixedFit : ImGuiTableFlags_SizingStretchProp);
    if (ImGui::BeginTable(f.id, pad_column ? 3 : 2, flags)) {
        if (f.fixed) {
            ImGui::TableSetupColumn(zui_text("Action"), ImGuiTableColumnFlags_WidthFixed, 150.0f);
            ImGui::TableSetupColumn(zui_text("Keyboard"), ImGuiTableColumnFlags_WidthFixed, 180.0f);
            if (pad_column) ImGui::TableSetupColumn(zui_text("Controller"), ImGuiTableColumnFlags_WidthFixed, 180.0f);
        } else {
            ImGui::TableSetupColumn(zui_text("Action"), ImGuiTableColumnFlags_WidthStretch, 1.1f);
            ImGui::TableSetupColumn(zui_text("Keyboard"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
            if (pad_column) ImGui::TableSetupColumn(zui_text("Controller"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
        }
        ImGui::TableHeadersRow();
        ImVec2 button(f.fixed ? 170.0f : -FLT_MIN, 0.0f);
        for (int i = 0; i < n; ++i) {
            ImGui::PushID(i);
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            if (f.fixed) ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(names[i] ? names[i] : "");

            ImGui::TableNextColumn();
            bool key_wait = c.capturing && c.shortcut_capture && !c.capture_from_pad && c.capture_index == i;
            const char* key = key_wait ? zui_text(f.key_wait) : key_text(m->settings.shortcut_keys[i]);
            if (text_button("key", key, button)) zui_begin_shortcut_capture(m, i, 0);

            if (pad_column) {
                ImGui::TableNextColumn();
                bool pad_wait = c.capturing && c.shortcut_capture && c.capture_from_pad && c.capture_index == i;
                char text[SHORTCUT_PAD_TEXT_SIZE];
                if (pad_wait)
                    std::snprintf(text, sizeof text, "%s", zui_text(f.pad_wait));
                else
                    shortcut_pad_text(m, m->settings.shortcut_pads[i], text);
                if (text_button("pad", text, button)) zui_begin_shortcut_capture(m, i, 1);
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }

    if (pad_column) {
        draw_shortcut_mode_hint(m, t);
    } else {
        const char* why = m->settings.input_source[0] == 2
                              ? "Controller shortcuts hidden: Player 1's gamepad is not connected."
                              : "Controller shortcuts hidden: set Player 1's input source to a gamepad.";
        wrapped_text(t.text_muted, zui_text(why));
    }
}

float controller_ff_speed(const LauncherModel* m) {
    if (!m) return 1.0f;
    int32_t scale = m->hotkey_limit >= 1 ? m->hotkey_limit : 1;
    return static_cast<float>(m->settings.fast_forward_speed) / static_cast<float>(scale);
}

void controller_ff_store_speed(LauncherModel* m, float speed) {
    if (!m || !std::isfinite(speed)) return;
    int32_t scale = m->hotkey_limit >= 1 ? m->hotkey_limit : 1;
    float lo = static_cast<float>(m->count_floor) / static_cast<float>(scale);
    float hi = static_cast<float>(m->count_cap) / static_cast<float>(scale);
    if (hi < lo) hi = lo;
    if (speed < lo) speed = lo;
    if (speed > hi) speed = hi;
    m->settings.fast_forward_speed = static_cast<int32_t>(std::lroundf(static_cast<float>(scale) * speed));
}
