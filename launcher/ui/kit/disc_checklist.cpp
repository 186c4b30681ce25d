// The disc block of disc consoles, drawn by the game panel and the setup
// wizard: the verdict line with its icon, the disc choice of a multi-disc set
// and the checklist of what was checked; and the two plain text tests the
// setup wizard uses on console names and extensions.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/core/content.h"
#include "launcher/core/launcher_text.h"
#include "launcher/ui/kit/disc_checklist.h"
#include "launcher/ui/kit/launcher_kit.h"

namespace {

constexpr LauncherColour kFailedRed = {0.945f, 0.322f, 0.322f, 1.0f};
const char kDash[] = "\xE2\x80\x94";

ImU32 u32(const LauncherColour& c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// A check mark (ok) or a cross drawn in a square of side d at p.
void check_mark_at(ImVec2 p, float d, bool ok, const LauncherTheme& t) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    float m = p.y + d * 0.5f;
    if (ok) {
        dl->AddLine(ImVec2(p.x + 0.16f * d, m), ImVec2(p.x + 0.4f * d, m + 0.26f * d), u32(t.ok), 2.0f);
        dl->AddLine(ImVec2(p.x + 0.4f * d, m + 0.26f * d), ImVec2(p.x + 0.84f * d, m - 0.26f * d), u32(t.ok), 2.0f);
    } else {
        dl->AddLine(ImVec2(p.x + 0.22f * d, m - 0.24f * d), ImVec2(p.x + 0.78f * d, m + 0.24f * d), u32(t.warn), 2.0f);
        dl->AddLine(ImVec2(p.x + 0.78f * d, m - 0.24f * d), ImVec2(p.x + 0.22f * d, m + 0.24f * d), u32(t.warn), 2.0f);
    }
}

// One checklist row: label, value (drawn as it is: serials and regions come
// from the disc), and an optional mark.
void checklist_row(const char* label, const char* value, bool mark, bool ok, const LauncherTheme& t) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(t.text_muted.r, t.text_muted.g, t.text_muted.b, t.text_muted.a));
    ImGui::TextUnformatted(zui_text(label));
    ImGui::PopStyleColor();
    ImGui::TableSetColumnIndex(1);
    ImGui::TextUnformatted(value);
    ImGui::TableSetColumnIndex(2);
    float d = ImGui::GetTextLineHeight();
    if (mark) check_mark_at(ImGui::GetCursorScreenPos(), d, ok, t);
    ImGui::Dummy(ImVec2(d, d));
}

}  // namespace

bool text_equals_nocase(const char* a, const char* b) {
    if (!a || !b) return a == b;
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    return *a == *b;
}

bool text_contains_nocase(const char* text, const char* needle) {
    if (!text || !*text || !needle) return false;
    size_t n = std::strlen(needle);
    for (const char* p = text; *p; ++p) {
        size_t k = 0;
        while (k < n && p[k] && lower(p[k]) == lower(needle[k])) ++k;
        if (k == n) return true;
    }
    return false;
}

void draw_disc_checklist(LauncherModel* m, const LauncherTheme& t, float width) {
    if (!m) return;
    bool selected = m->content_selected != 0;

    // The verdict line.
    const char* text = "No disc selected";
    LauncherColour colour = t.text_muted;
    const LauncherTexture* icon = &launcher_textures.verdict_none;
    if (selected) {
        switch (m->disc_acceptance) {
        case 1: text = "Disc verified", colour = t.ok, icon = &launcher_textures.verdict_ok; break;
        case 2: text = "Disc verified (warnings)", colour = t.warn, icon = &launcher_textures.verdict_warn; break;
        case 3: text = "Disc verification failed", colour = kFailedRed, icon = &launcher_textures.verdict_bad; break;
        default: text = "Disc not recognized", colour = t.warn; break;
        }
    }
    const char* shown = zui_text(text);
    float ih = 1.35f * ImGui::GetTextLineHeight();
    float iw = icon->id && icon->width > 0 && icon->height > 0 ? ih * float(icon->width) / float(icon->height) : ih;
    float line_w = iw + 6.0f + ImGui::CalcTextSize(shown).x;
    float x0 = ImGui::GetCursorPosX();
    ImGui::SetCursorPosX(x0 + std::max(0.0f, (width - line_w) * 0.5f));
    ImVec2 at = ImGui::GetCursorScreenPos();
    if (icon->id)
        ImGui::GetWindowDrawList()->AddImage(ImTextureID(uintptr_t(icon->id)), at, ImVec2(at.x + iw, at.y + ih));
    else if (selected)
        check_mark_at(at, ih, m->disc_acceptance == 1, t);
    ImGui::Dummy(ImVec2(iw, ih));
    ImGui::SameLine(0.0f, 6.0f);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (ih - ImGui::GetTextLineHeight()) * 0.5f);
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(colour.r, colour.g, colour.b, colour.a));
    ImGui::TextUnformatted(shown);
    ImGui::PopStyleColor();
    ImGui::Dummy(ImVec2(0.0f, 8.0f));

    // The disc choice.
    int discs = zui_disc_count(m);
    if (!m->content_locked && discs > 1) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(t.text_muted.r, t.text_muted.g, t.text_muted.b, t.text_muted.a));
        ImGui::TextUnformatted(zui_text("Disc Selection"));
        ImGui::PopStyleColor();
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        int current = zui_disc_current(m);
        const char* preview = current >= 0 ? zui_disc_label(m, current) : "";
        if (!preview) preview = "";
        ImGui::SetNextItemWidth(width);
        // The label comes from the host's disc list: drawn as it is over the
        // combo's frame, never read as a widget label.
        ImVec2 frame = ImGui::GetCursorScreenPos();
        ImVec2 pad = ImGui::GetStyle().FramePadding;
        float room = width - ImGui::GetFrameHeight() - pad.x;
        const char* preview_end = preview + std::strlen(preview);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        bool open = ImGui::BeginCombo("##disc_selection", "");
        dl->PushClipRect(frame, ImVec2(frame.x + std::max(0.0f, room), frame.y + ImGui::GetFrameHeight()), true);
        dl->AddText(ImVec2(frame.x + pad.x, frame.y + pad.y), ImGui::GetColorU32(ImGuiCol_Text), preview, preview_end);
        dl->PopClipRect();
        if (!open) ImGui::LogRenderedText(nullptr, preview, preview_end);
        if (open) {
            for (int i = 0; i < discs; ++i) {
                ImGui::PushID(i);
                const char* label = zui_disc_label(m, i);
                if (ImGui::Selectable("##disc", i == current)) zui_select_disc(m, i);
                ImGui::SameLine(0.0f, 0.0f);
                ImGui::TextUnformatted(label ? label : "");
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        ImGui::Dummy(ImVec2(0.0f, 10.0f));
    }

    // The checklist.
    float first = std::max(96.0f, ImGui::CalcTextSize(zui_text("ISO header")).x + 18.0f);
    ImGui::SetCursorPosX(x0);
    if (ImGui::BeginTable("verdict_checklist", 3, ImGuiTableFlags_SizingStretchProp, ImVec2(width, 0.0f))) {
        ImGui::TableSetupColumn("##label", ImGuiTableColumnFlags_WidthFixed, first);
        ImGui::TableSetupColumn("##value", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("##mark", ImGuiTableColumnFlags_WidthFixed, 28.0f);
        if (!selected) {
            for (const char* label : {"Serial", "Region", "ISO header", "SBI File"})
                checklist_row(label, kDash, false, false, t);
        } else {
            checklist_row("Serial", m->disc_serial[0] ? m->disc_serial : kDash, m->disc_serial[0] != 0, true, t);
            checklist_row("Region", m->disc_code[0] ? m->disc_code : kDash, m->disc_code[0] != 0, true, t);
            checklist_row("ISO header", zui_text(m->disc_recognised ? "OK" : "Mismatch"), true, m->disc_recognised != 0,
                          t);
            if (m->disc_extra == 2)
                checklist_row("SBI File", zui_text("OK"), true, true, t);
            else if (m->disc_extra == 1)
                checklist_row("SBI File", zui_text("Missing"), true, false, t);
            else
                checklist_row("SBI File", zui_text("N/A"), false, false, t);
            if (m->netplay_available) {
                char tracks[16];
                std::snprintf(tracks, sizeof tracks, "%d", m->disc_state);
                if (m->disc_state > 0)
                    checklist_row("Tracks", tracks, true, m->disc_netplay_ok != 0, t);
                else if (m->disc_note[0])
                    checklist_row("Tracks", kDash, true, m->disc_netplay_ok != 0, t);
            }
        }
        ImGui::EndTable();
    }
    if (m->netplay_available && selected && m->disc_note[0] && !m->disc_netplay_ok) {
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(t.warn.r, t.warn.g, t.warn.b, t.warn.a));
        ImGui::TextUnformatted(m->disc_note);
        ImGui::PopStyleColor();
        ImGui::PopTextWrapPos();
    }
}
