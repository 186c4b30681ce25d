// Small drawing helpers the controller screen, its shortcut table and the
// Assist Tools page share: buttons whose caption is outside text, coloured
// lines and the accent background of a button that waits for input.
#pragma once
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>

#include "launcher/core/launcher_theme.h"

namespace ctlui {

inline ImVec4 v4(const LauncherColour& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// A button whose caption is drawn as text, never parsed as a label: key and
// pad names may hold "##" or "%". The id is pushed separately. A width of 0
// fits the caption, a negative one fills the region.
inline bool text_button(const char* id, const char* text, ImVec2 size) {
    ImGui::PushID(id);
    const ImGuiStyle& st = ImGui::GetStyle();
    ImVec2 ts = ImGui::CalcTextSize(text ? text : "", nullptr, false);
    ImVec2 want(size.x == 0.0f ? ts.x + st.FramePadding.x * 2.0f : size.x,
                size.y == 0.0f ? ts.y + st.FramePadding.y * 2.0f : size.y);
    bool pressed = ImGui::Button("##text_button", want);
    ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    const char* s = text ? text : "";
    ImGui::RenderTextClipped(ImVec2(a.x + st.FramePadding.x, a.y + st.FramePadding.y),
                             ImVec2(b.x - st.FramePadding.x, b.y - st.FramePadding.y), s, s + strlen(s), &ts,
                             st.ButtonTextAlign, nullptr);
    ImGui::PopID();
    return pressed;
}

// The same button on the accent background while it waits for input.
inline bool waiting_button(const char* id, const char* text, ImVec2 size, bool waiting, const LauncherTheme& t) {
    if (waiting) {
        ImGui::PushStyleColor(ImGuiCol_Button, v4(t.accent));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, v4(t.accent));
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, v4(t.accent));
    }
    bool pressed = text_button(id, text, size);
    if (waiting) ImGui::PopStyleColor(3);
    return pressed;
}

inline void coloured_text(const LauncherColour& c, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, v4(c));
    ImGui::TextUnformatted(text ? text : "");
    ImGui::PopStyleColor();
}

inline void wrapped_text(const LauncherColour& c, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, v4(c));
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text ? text : "");
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

inline void hover_help(const char* text) {
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

// A muted row label keeping the next widget on its line (the row-label look
// of the launcher's pages, kept here so this screen does not depend on it).
inline void row_label(const char* text, const LauncherTheme& t) {
    ImGui::AlignTextToFramePadding();
    coloured_text(t.text_muted, text);
    ImGui::SameLine(0.0f, t.space_sm);
}

}  // namespace ctlui
