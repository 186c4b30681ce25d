// Three bordered sections that size themselves to their content: the online
// name on the Dashboard, and the multitap and stylus switches and the host's
// shortcut keys on the Settings page.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/core/launcher_ports.h"
#include "launcher/core/launcher_text.h"
#include "launcher/input/binds.h"
#include "launcher/ui/dashboard/dashboard.h"
#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/pending.h"

namespace {

ImVec4 v4(const LauncherColour& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// A checkbox whose click goes through the operation, and only when the value
// clicked differs from what the operation reports.
void option_checkbox(const char* label, LauncherModel* m, bool (*enabled)(const LauncherModel*),
                     void (*toggle)(LauncherModel*)) {
    bool on = enabled(m);
    bool v = on;
    if (ImGui::Checkbox(zui_text(label), &v) && v != enabled(m)) toggle(m);
}

bool offered_shortcut(const LauncherModel* m, int i) {
    uint32_t mask = m->profile ? uint32_t(m->profile->shortcut_mask) : 2047u;
    if (m->solar_offered) mask |= (1u << 11) | (1u << 12) | (1u << 13);
    if (m->spare_flag) mask |= 1u << 16;
    return i >= 0 && i < 20 && (mask >> i) & 1u;
}

}  // namespace

int32_t hotkey_duplicate_of(const LauncherModel* m, int i) {
    if (!m || !offered_shortcut(m, i)) return -1;
    const char* label = binds_hotkey_label(i);
    if (!label[0] || std::strcmp(label, "(unbound)") == 0) return -1;
    for (int j = 0; j < 20; ++j)
        if (j != i && offered_shortcut(m, j) && std::strcmp(binds_hotkey_label(j), label) == 0) return j;
    return -1;
}

int32_t hotkey_columns(float width) {
    int32_t c = int32_t(width / 280.0f);
    return std::clamp(c, 1, 3);
}

void section_draw_identity(LauncherModel* m, const LauncherTheme& t) {
    if (zui_begin_child_auto_y("identity", 0.0f, true) && m) {
        draw_section_header("ONLINE");
        ImGui::TextUnformatted(zui_text("Player name"));
        ImGui::SetNextItemWidth(-FLT_MIN);
        ImGui::InputTextWithHint("##identity_name", zui_text("console default"), m->settings.identity_name,
                                 sizeof m->settings.identity_name);
        zui_item_tooltip_text(
            zui_text("The name other players see online (the console nickname). Leave empty for the default."));
        if (m->identity_text && *m->identity_text) {
            ImGui::Dummy(ImVec2(0.0f, 4.0f));
            ImGui::PushTextWrapPos(0.0f);
            ImGui::PushStyleColor(ImGuiCol_Text, v4(t.text_muted));
            ImGui::TextUnformatted(m->identity_text);
            ImGui::PopStyleColor();
            ImGui::PopTextWrapPos();
        }
    }
    zui_end_child_auto_y("identity");
}

void section_draw_input(LauncherModel* m, const LauncherTheme& t) {
    if (zui_begin_child_auto_y("input", 0.0f, true) && m) {
        draw_section_header("INPUT");
        bool drawn = false;
        if (zui_multitap_available(m)) {
            option_checkbox("Multitap", m, zui_multitap_enabled, zui_multitap_toggle);
            zui_item_tooltip_text(zui_text(
                "Enable SCPH-1070 multitap for 3+ player seats. Off limits Play Local to two native controller "
                "ports. Netplay lobbies with 3 or more players always use multitap."));
            drawn = true;
        }
        if (zui_multitap_analog_available(m)) {
            if (drawn) ImGui::Dummy(ImVec2(0.0f, t.space_sm));
            option_checkbox("Multitap analog (hack)", m, zui_multitap_analog_enabled, zui_multitap_analog_toggle);
            zui_item_tooltip_text(zui_text(
                "Allow DualShock sticks on multitap tap seats (not faithful \xE2\x80\x94 many titles expect digital "
                "taps). Saved to game.toml / settings. Netplay hosts can enforce this for the lobby."));
            drawn = true;
        }
        if (zui_virtual_stylus_available(m)) {
            if (drawn) ImGui::Dummy(ImVec2(0.0f, t.space_sm));
            option_checkbox("Virtual Stylus", m, zui_virtual_stylus_enabled, zui_virtual_stylus_toggle);
        }
    }
    zui_end_child_auto_y("input");
}

void section_draw_hotkeys(LauncherModel* m, const LauncherTheme& t) {
    if (zui_begin_child_auto_y("hotkeys", 0.0f, true) && m) {
        draw_section_header("HOTKEYS");
        float widest = 0.0f;
        for (int i = 0; i < 20; ++i)
            if (offered_shortcut(m, i))
                widest = std::max(widest, ImGui::CalcTextSize(zui_text(zui_shortcut_name(i))).x);
        int32_t columns = hotkey_columns(ImGui::GetContentRegionAvail().x);
        if (ImGui::BeginTable("hk", columns)) {
            for (int i = 0; i < 20; ++i) {
                if (!offered_shortcut(m, i)) continue;
                ImGui::TableNextColumn();
                ImGui::PushID(i);
                float x0 = ImGui::GetCursorPosX();
                ImGui::AlignTextToFramePadding();
                ImGui::PushStyleColor(ImGuiCol_Text, v4(t.text_muted));
                ImGui::TextUnformatted(zui_text(zui_shortcut_name(i)));
                ImGui::PopStyleColor();
                ImGui::SameLine(x0 + widest + 16.0f);
                bool capturing = m->capture.hotkey_capture && m->capture.hotkey_index == i;
                const char* label = binds_hotkey_label(i);
                int twin = capturing ? -1 : hotkey_duplicate_of(m, i);
                const char* text = capturing ? zui_text("[ press... ]") : label[0] ? label : zui_text("(unbound)");
                if (capturing) ImGui::PushStyleColor(ImGuiCol_Button, v4(t.accent));
                ImVec2 at = ImGui::GetCursorScreenPos();
                bool pressed = ImGui::Button("##bind", ImVec2(130.0f, 0.0f));
                bool hovered = ImGui::IsItemHovered();
                if (capturing) ImGui::PopStyleColor();
                // The label is a key name from the binding files: drawn as it is.
                const char* end = text + std::strlen(text);
                ImVec2 ts = ImGui::CalcTextSize(text, end);
                ImVec2 size = ImGui::GetItemRectSize();
                ImVec2 p(at.x + std::max(0.0f, (size.x - ts.x) * 0.5f), at.y + (size.y - ts.y) * 0.5f);
                ImU32 colour =
                    twin >= 0 ? ImGui::ColorConvertFloat4ToU32(v4(t.warn)) : ImGui::GetColorU32(ImGuiCol_Text);
                ImGui::GetWindowDrawList()->AddText(p, colour, text, end);
                ImGui::LogRenderedText(nullptr, text, end);
                if (twin >= 0 && hovered) {
                    ImGui::BeginTooltip();
                    char tip[96];
                    std::snprintf(tip, sizeof tip, "Also assigned to %s", zui_text(zui_shortcut_name(twin)));
                    ImGui::TextUnformatted(tip);
                    ImGui::EndTooltip();
                }
                if (pressed) zui_begin_hotkey_capture(m, i);
                ImGui::PopID();
            }
            ImGui::EndTable();
        }
    }
    zui_end_child_auto_y("hotkeys");
}
