// Small drawing helpers the settings panels, the netplay screens and the mods'
// options share: list items and button captions that show outside text
// exactly as it is, combos with such a preview, muted notes, and the audio
// buffer slider.
#include "launcher/ui/kit/setting_widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>

#include "launcher/core/launcher_text.h"
#include "launcher/ui/kit/imgui_compat.h"

namespace {

ImVec4 v4(const LauncherColour& c) { return ImVec4(c.r, c.g, c.b, c.a); }

}  // namespace

bool settings_text_item(int index, const char* text, bool selected, bool enabled) {
    ImGui::PushID(index);
    ImVec2 pos = ImGui::GetCursorScreenPos();
    ImGuiSelectableFlags flags = enabled ? 0 : ImGuiSelectableFlags_Disabled;
    bool picked = ImGui::Selectable("##item", selected, flags, ImVec2(0.0f, ImGui::GetTextLineHeight()));
    ImGui::RenderText(pos, text ? text : "", nullptr, false);
    ImGui::PopID();
    return picked;
}

bool settings_caption_button(const char* id, const char* caption, const ImVec2& size) {
    ImVec2 pos = ImGui::GetCursorScreenPos();
    bool pressed = ImGui::Button(id, size);
    ImVec2 max(pos.x + ImGui::GetItemRectSize().x, pos.y + ImGui::GetItemRectSize().y);
    const ImGuiStyle& st = ImGui::GetStyle();
    ImVec2 a(pos.x + st.FramePadding.x, pos.y + st.FramePadding.y);
    ImVec2 b(max.x - st.FramePadding.x, max.y - st.FramePadding.y);
    ImVec2 text = ImGui::CalcTextSize(caption ? caption : "");
    ImRect clip(pos, max);
    // Drawn without the label rules: a caption from outside may hold "##".
    const char* c = caption ? caption : "";
    ImGui::RenderTextClippedEx(ImGui::GetWindowDrawList(), a, b, c, nullptr, &text, st.ButtonTextAlign, &clip);
    if (GImGui->LogEnabled) ImGui::LogRenderedText(&a, c, nullptr);
    return pressed;
}

bool settings_combo_begin(const char* id) { return ImGui::BeginCombo(id, "", ImGuiComboFlags_CustomPreview); }

void settings_combo_preview(const char* text) {
    if (!ImGui::BeginComboPreview()) return;
    ImGui::TextUnformatted(text ? text : "");
    ImGui::EndComboPreview();
}

void settings_muted_text(const LauncherTheme& t, const char* text, bool wrap) {
    ImGui::PushStyleColor(ImGuiCol_Text, v4(t.text_muted));
    if (wrap) ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text ? text : "");
    if (wrap) ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

// ---- audio buffer slider ----------------------------------------------------

int32_t audio_buffer_step(int32_t ms) {
    if (ms < 20) return 0;
    if (ms > 180) return 32;
    return (ms - 20) / 5;
}

const char* audio_buffer_rating(int32_t ms) {
    if (ms == 20) return "Experimental / Unstable";
    if (ms < 70) return "Experimental";
    if (ms == 70) return "Recommended";
    return "More reserve";
}

bool draw_audio_buffer_slider(const char* id, int32_t* ms) {
    if (!ms) return false;
    int32_t v = *ms;
    int step = audio_buffer_step(v);
    int before = step;
    char text[96];
    std::snprintf(text, sizeof text, "%d ms - %s", v, audio_buffer_rating(v));
    bool changed = false;
    ImGui::PushID(id ? id : "##buffer");
    // The slider's text is ours: its '%' are written doubled so the slider's
    // own formatting prints it as it is.
    char fmt[200];
    size_t o = 0;
    for (const char* c = text; *c && o + 2 < sizeof fmt; ++c) {
        if (*c == '%') fmt[o++] = '%';
        fmt[o++] = *c;
    }
    fmt[o] = '\0';
    if (ImGui::SliderInt(id ? id : "##buffer", &step, 0, 32, fmt,
                         ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_NoInput) &&
        step != before) {
        *ms = step * 5 + 20;
        changed = true;
    }
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s",
                          "20-180 ms target in 5 ms steps. Next game start only. 70 ms: Recommended/default. Below 70 "
                          "ms: Experimental; 20 ms: unstable. Above 70 ms: more buffer reserve. This is not measured "
                          "speaker latency.");
    if (ImGui::SmallButton(zui_text("Reset to Defaults"))) {
        *ms = 70;
        changed = true;
    }
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s",
                          "Reset Audio Buffer to 70 ms. Applies at the next game start; other settings are "
                          "unchanged.");
    ImGui::PopID();
    return changed;
}
