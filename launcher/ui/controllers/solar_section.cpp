// The Settings page's solar sensor section: where the cartridge's light
// sensor takes its level from (live sunlight at a postal code and country, or
// a fixed level) and the irradiance that reads as full sun.
#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "launcher/core/launcher_options.h"
#include "launcher/core/launcher_text.h"
#include "launcher/ui/controllers/controller_section.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/pending.h"

SolarEditState solar_edit = {};

namespace {

ImVec4 col(const LauncherColour& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// Moves the cursor so an item `width` wide ends at the region's right edge.
void align_right(float width) {
    float right = ImGui::GetWindowContentRegionMax().x;
    float x = right - width;
    if (x > ImGui::GetCursorPosX()) ImGui::SetCursorPosX(x);
}

void tooltip(const char* text) {
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", zui_text(text));
}

// One location row: the stored text and "Edit", or the field with Save and
// Cancel while it is being edited. `suffix` keeps the two rows' ids apart.
struct LocationRow {
    const char* label;
    const char* field_id;
    const char* suffix;
    float min_width;
    const char* empty_text;
    void (*store)(LauncherModel*, const char*);
};

void draw_location_row(LauncherModel* m, const LauncherTheme& t, const LocationRow& row, const char* stored, char* buf,
                       size_t buf_size, bool* editing) {
    draw_row_label(row.label, t);
    char save[48], cancel[48], edit[48];
    std::snprintf(save, sizeof save, "%s%s", zui_text("Save"), row.suffix);
    std::snprintf(cancel, sizeof cancel, "%s%s", zui_text("Cancel"), row.suffix);
    std::snprintf(edit, sizeof edit, "%s%s", zui_text("Edit"), row.suffix);
    const ImVec2 button(78.0f, 28.0f);
    if (*editing) {
        float gap = ImGui::GetStyle().ItemSpacing.x;
        ImGui::SetNextItemWidth(std::max(row.min_width, ImGui::GetContentRegionAvail().x - 156.0f - 2.0f * gap));
        bool entered = ImGui::InputText(row.field_id, buf, buf_size, ImGuiInputTextFlags_EnterReturnsTrue);
        ImGui::SameLine();
        bool saved = ImGui::Button(save, button);
        ImGui::SameLine();
        bool cancelled = ImGui::Button(cancel, button);
        if (entered || saved) {
            row.store(m, buf);
            *editing = false;
        } else if (cancelled) {
            *editing = false;
        }
        return;
    }
    ImGui::AlignTextToFramePadding();
    if (stored[0]) {
        ImGui::PushStyleColor(ImGuiCol_Text, col(t.text));
        ImGui::TextUnformatted(stored);
    } else {
        ImGui::PushStyleColor(ImGuiCol_Text, col(t.text_muted));
        ImGui::TextUnformatted(zui_text(row.empty_text));
    }
    ImGui::PopStyleColor();
    ImGui::SameLine();
    align_right(button.x);
    if (ImGui::Button(edit, button)) {
        std::snprintf(buf, buf_size, "%s", stored);
        *editing = true;
    }
}

void store_postal(LauncherModel* m, const char* text) { zui_set_solar_postal_code(m, text); }
void store_country(LauncherModel* m, const char* text) { zui_set_solar_country(m, text); }

}  // namespace

void section_draw_solar(LauncherModel* m, const LauncherTheme& t) {
    if (!m) return;
    if (begin_transparent_child("solar", ImVec2(ImGui::GetContentRegionAvail().x, 0.0f),
                                ZUI_CHILD_BORDER | ZUI_CHILD_AUTO_Y, 0)) {
        draw_section_header(zui_text("SOLAR SENSOR"));
        // The settings field keeps the fixed flag: 0 live, 1 fixed.
        bool fixed = m->settings.solar_live != 0;
        const ImVec2 mode_button(96.0f, 28.0f);
        ImGui::AlignTextToFramePadding();
        ImGui::PushStyleColor(ImGuiCol_Text, col(t.text_muted));
        ImGui::TextUnformatted(zui_text("Light source"));
        ImGui::PopStyleColor();
        ImGui::SameLine();
        align_right(2.0f * mode_button.x + ImGui::GetStyle().ItemSpacing.x);
        char label[64];
        std::snprintf(label, sizeof label, "%s%s###solarlive", zui_text("Live"), fixed ? "" : " \xE2\x9C\x93");
        if (ImGui::Button(label, mode_button)) zui_set_solar_live(m, 0);
        tooltip("Read the current sunlight where you are.");
        ImGui::SameLine();
        std::snprintf(label, sizeof label, "%s%s###solarfixed", zui_text("Fixed"), fixed ? " \xE2\x9C\x93" : "");
        if (ImGui::Button(label, mode_button)) zui_set_solar_live(m, 1);
        tooltip("Hold a chosen level. Makes no network request.");

        if (fixed) {
            draw_row_label("Level", t);
            align_right(200.0f);
            ImGui::SetNextItemWidth(200.0f);
            int level = std::clamp(m->settings.solar_level, 0, 8);
            if (ImGui::SliderInt("##solarlevel", &level, 0, 8, "%d / 8")) zui_set_solar_level(m, level);
        } else {
            static const LocationRow kPostal = {
                "Postal code", "##solarzip", "", 80.0f, "(not set \xE2\x80\x94 sensor stays dark)", store_postal};
            static const LocationRow kCountry = {"Country", "##solarcc", "##cc", 60.0f, "us", store_country};
            draw_location_row(m, t, kPostal, m->settings.solar_postal_code, solar_edit.postal, sizeof solar_edit.postal,
                              &solar_edit.postal_editing);
            draw_location_row(m, t, kCountry, m->settings.solar_country, solar_edit.country, sizeof solar_edit.country,
                              &solar_edit.country_editing);
            draw_row_label("Full sun", t);
            align_right(200.0f);
            ImGui::SetNextItemWidth(200.0f);
            int watts = m->settings.solar_full_sun < 1 ? 900 : m->settings.solar_full_sun;
            if (ImGui::SliderInt("##solarfullsun", &watts, 300, 1200, "%d W/m\xC2\xB2"))
                zui_set_solar_full_sun(m, watts);
            tooltip("Irradiance that reads as a full gauge. Lower it in winter or at high latitude.");
        }
    }
    end_transparent_child();
}
