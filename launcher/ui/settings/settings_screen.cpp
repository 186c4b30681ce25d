// The settings screen (screen 1): the page-1 sections the console profile
// offers, display left and audio right when two columns fit, the other
// right-column sections stacked under audio and the hotkeys below both.
#include <imgui.h>

#include <cstdio>
#include <cstring>

#include "launcher/core/launcher_text.h"
#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/settings/settings_panels.h"

// Lays out the settings screen from the profile's list of page-1 sections. It first decides
// whether two columns fit, then draws video and audio in child regions whose bottom edges are
// remembered, and places later right-column sections by absolute screen position under the last
// bottom edge. Since absolute positioning bypasses ImGui's own line flow, the cursor must be put
// back below the taller column before the hotkeys follow. The flag here is written before the
// section list is checked, so it is current even when no section is drawn.
bool settings_two_columns = true;

namespace {

// A child region without a background of its own: fixed height when given,
// else as tall as its content. Closing it returns its bottom edge.
void column_begin(const char* id, float width, float fixed_height) {
    // Must be closed by column_end with the same id and fixed_height, because the height selects
    // which kind of child is closed and the pushed colour is popped there.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    if (fixed_height > 0.0f)
        ImGui::BeginChild(id, ImVec2(width, fixed_height), false, 0);
    else
        zui_begin_child_auto_y(id, width, false);
}

float column_end(const char* id, float fixed_height) {
    if (fixed_height > 0.0f)
        ImGui::EndChild();
    else
        zui_end_child_auto_y(id);
    ImGui::PopStyleColor();
    // The child just closed is the last item, so its rectangle gives the column's bottom in screen
    // coordinates.
    return ImGui::GetItemRectMax().y;
}

}  // namespace

void draw_settings_screen(LauncherModel* m, const LauncherTheme& t) {
    if (!m) return;
    if (m->settings_flag) {
        ImGui::TextDisabled("%s", zui_text("Changes are saved when you press Play or close the launcher."));
        ImGui::Spacing();
    }
    const float gap = t.space_md;
    float W = ImGui::GetContentRegionAvail().x;
    // Room for a long label, the 150 minimum of combo_value_width and three gaps. With a label of
    // 200 and a gap of 12 a column needs 386, so two columns need a width of 784.
    float min_col = ImGui::CalcTextSize("Affine background smoothing").x + 150.0f + 3.0f * gap;
    float H = (W - gap) * 0.5f;
    bool two = H >= min_col;
    settings_two_columns = two;
    float col_w = two ? H : W;

    const char* const* list = m->profile ? m->profile->sections[1] : nullptr;
    if (!list) return;
    const LauncherSection* video = find_offered_section(list, "video", m);
    const LauncherSection* audio = find_offered_section(list, "audio", m);
    bool hotkeys_due = find_offered_section(list, "hotkeys", m) != nullptr;
    // The disc console draws its hotkeys in the right column.
    bool hotkeys_right = m->profile->disc_console != 0;
    ImVec2 S = ImGui::GetCursorScreenPos();

    float left_bottom = 0.0f, right_bottom = 0.0f, right_x;
    bool right_drawn = false;
    if (video) {
        // Short panels side by side share a height of 240 so that their frames line up. A tall
        // panel, or a single column, passes 0 and grows with its content.
        float h = (two && !display_section_tall(m)) ? 240.0f : 0.0f;
        column_begin("set_l", col_w, h);
        video->draw(m, t);
        left_bottom = column_end("set_l", h);
        if (audio) {
            if (two)
                ImGui::SameLine(0.0f, gap);
            else
                ImGui::SetCursorScreenPos(ImVec2(S.x, left_bottom + gap));
        }
        // Taken after the cursor has moved to the audio column: beside video with two columns, or
        // S.x when stacked. The further sections below are aligned to it.
        right_x = ImGui::GetCursorScreenPos().x;
    } else {
        right_x = ImGui::GetCursorScreenPos().x;
    }
    if (audio) {
        float h = (two && !audio_section_tall(m)) ? 240.0f : 0.0f;
        column_begin("set_r", col_w, h);
        audio->draw(m, t);
        right_bottom = column_end("set_r", h);
        right_drawn = true;
    }

    bool further = false;
    // The list ends at a null pointer, and empty entries are skipped. Hotkeys join this loop just
    // on the disc console, which clears hotkeys_due so they are not drawn twice; other sections
    // need column 1.
    for (const char* const* id = list; *id; ++id) {
        if (!**id || std::strcmp(*id, "video") == 0 || std::strcmp(*id, "audio") == 0) continue;
        const LauncherSection* s = nullptr;
        if (std::strcmp(*id, "hotkeys") == 0) {
            if (!hotkeys_right) continue;
            s = find_offered_section(list, *id, m);
            if (!s) continue;
            hotkeys_due = false;
        } else {
            s = find_offered_section(list, *id, m);
            if (!s || s->column != 1) continue;
        }
        further = true;
        if (audio) {
            // Each section starts a gap below the previous one and then becomes the new bottom
            // edge, so list order is stacking order. Without audio there is no column to stack
            // under, and sections follow the normal flow.
            ImGui::SetCursorScreenPos(ImVec2(right_x, right_bottom + gap));
            char child[48];
            std::snprintf(child, sizeof child, "set_r_%s", *id);
            column_begin(child, col_w, 0.0f);
            s->draw(m, t);
            right_bottom = column_end(child, 0.0f);
        } else {
            s->draw(m, t);
        }
    }
    if (further && right_drawn) {
        float bottom = left_bottom > right_bottom ? left_bottom : right_bottom;
        // With bottoms at 700 and 520 and a gap of 12, drawing resumes at 712 on the left edge.
        ImGui::SetCursorScreenPos(ImVec2(S.x, gap + bottom));
    }
    if (hotkeys_due) {
        const LauncherSection* hk = find_offered_section(list, "hotkeys", m);
        if (hk) hk->draw(m, t);
    }
}
