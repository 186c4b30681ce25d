// The battery-save row of the game panel and the SAVES section: the game's
// password with its editor, and the save file with Import and Clear. Figures
// and actions come from launcher/mods/saves_section; Import is the caller's,
// which asks for the file (request_save_import).
#include <imgui.h>

#include <cstdio>
#include <string>

#include "launcher/core/content.h"
#include "launcher/core/launcher_text.h"
#include "launcher/mods/saves_section.h"
#include "launcher/ui/kit/launcher_kit.h"

namespace {

ImVec4 colour(const LauncherTheme& t, int k) {
    const LauncherColour& c = launcher_theme_colour(t, k);
    return ImVec4(c.r, c.g, c.b, c.a);
}

bool password_editing = false;
char password_buffer[128];

void dim_text(const LauncherTheme& t, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour(t, 12));
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
}

float measure(const std::string& s) { return ImGui::CalcTextSize(s.c_str()).x; }

// The host's label for the password, else its fallback, else "Password".
const char* password_label(const LauncherModel* m) {
    if (m->password_label && *m->password_label) return m->password_label;
    if (m->password_label_fallback && *m->password_label_fallback) return m->password_label_fallback;
    return "Password";
}

}  // namespace

bool draw_save_row(LauncherModel* model, const LauncherTheme& theme) {
    if (!model) return false;
    bool import = false;
    const float gap = launcher_theme_spacing(theme, 1);
    const bool game_running = launcher_shell().game_running != 0;
    ImGui::PushID("save_row");
    if ((model->password_text_file && *model->password_text_file) ||
        (model->password_save_file && *model->password_save_file)) {
        dim_text(theme, password_label(model));
        ImGui::SameLine(0, launcher_theme_spacing(theme, 3));
        if (password_editing) {
            float w = ImGui::GetContentRegionAvail().x - 168 - 2 * gap;
            ImGui::SetNextItemWidth(w < 80 ? 80 : w);
            ImGui::InputText("##pwedit", password_buffer, sizeof password_buffer);
            ImGui::SameLine(0, gap);
            if (ImGui::Button(zui_text("Save"), ImVec2(84, 30))) {
                zui_write_game_password(model, password_buffer);
                password_editing = false;
            }
            ImGui::SameLine(0, gap);
            if (ImGui::Button(zui_text("Cancel"), ImVec2(84, 30))) password_editing = false;
        } else {
            if (model->password_text[0])
                ImGui::TextUnformatted(model->password_text);
            else
                dim_text(theme, "(Not set)");
            ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 84);
            if (ImGui::Button(zui_text("Edit"), ImVec2(84, 30))) {
                std::snprintf(password_buffer, sizeof password_buffer, "%s", model->password_text);
                password_editing = true;
            }
        }
    }
    if (!model->has_save_file) {
        ImGui::PopID();
        return false;
    }
    ImGui::Dummy(ImVec2(0, 4));
    SaveRowState row = save_row_state(model, game_running);
    dim_text(theme, zui_text("Save"));
    ImGui::SameLine(76);
    if (row.has_file) {
        float room = ImGui::GetContentRegionAvail().x - (168 + gap) - 16;
        ImGui::TextUnformatted(save_row_fit_name(row.name, room, measure).c_str());
    } else {
        dim_text(theme, "no save yet");
    }
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 168 - gap);
    ImGui::BeginDisabled(!row.import_enabled);
    if (ImGui::Button("Import", ImVec2(84, 30))) import = true;
    ImGui::EndDisabled();
    if (row.disabled_reason && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", row.disabled_reason);
    ImGui::SameLine(0, gap);
    ImGui::BeginDisabled(!row.clear_enabled);
    if (ImGui::Button(zui_text("Clear"), ImVec2(84, 30))) save_row_clear(model, game_running);
    ImGui::EndDisabled();
    if (row.disabled_reason && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", row.disabled_reason);
    ImGui::PopID();
    return import;
}
