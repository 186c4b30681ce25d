// The Mods screen's ROM PATCH panel: one IPS, IPS32 or BPS file chosen and
// switched on or off. It only edits the model's choice; the patched copy is
// made when PLAY is pressed.
#include <imgui.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/launcher_text.h"
#include "launcher/core/patch.h"
#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/mods/mods_ui.h"
#include "launcher/ui/pickers/picker_completions.h"
#include "launcher/ui/pickers/picker_requests.h"

void draw_rom_patch(LauncherModel* m, const LauncherTheme& t) {
    if (!m || !m->patch_offered) return;
    zui_begin_child_bordered("##rom_patch", ImVec2(0.0f, 170.0f));
    draw_section_header("ROM PATCH");
    bool on = m->settings.patch_enabled != 0;
    float line_x = ImGui::GetCursorPosX();
    if (ImGui::Checkbox(zui_text("Enable ROM patch"), &on)) zui_toggle_patch(m);
    float avail = ImGui::GetContentRegionAvail().x;
    ImGui::SameLine(line_x + avail - 95.0f - 70.0f - 8.0f);
    if (ImGui::Button(zui_text("Browse..."), ImVec2(95.0f, 28.0f))) {
        request_file_picker(m, "Select ROM patch", {"*.ips", "*.ips32", "*.bps"}, "ROM patches",
                            completion_set_patch_file(m));
    }
    ImGui::SameLine(0.0f, 8.0f);
    bool has_path = m->settings.patch_path[0] != '\0';
    if (!has_path) ImGui::BeginDisabled();
    if (ImGui::Button(zui_text("Clear"), ImVec2(70.0f, 28.0f))) zui_clear_patch(m);
    if (!has_path) ImGui::EndDisabled();
    char shown[384];
    ellipsize_left(has_path ? m->settings.patch_path : zui_text("No patch selected"), shown, sizeof shown,
                   ImGui::GetContentRegionAvail().x);
    mods_text(t, 12, shown);
    if (has_path && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", m->settings.patch_path);
    if (m->patch_note && *m->patch_note) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(m->patch_note);
        ImGui::PopTextWrapPos();
    }
    // The core's messages (up to 255 bytes) are shown whole.
    if (m->patch_status[0]) mods_text(t, 7, m->patch_status, true);
    ImGui::EndChild();
}
