// The main page's controller section: a tab per active player when there is
// more than one, and the selected player's slot (pad picture, controller type,
// input source, Configure, connection dot, pak kind) with the port's pak row
// beside it on wide pages and below it on narrow ones.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/core/console_profiles.h"
#include "launcher/core/launcher_entry.h"
#include "launcher/core/launcher_options.h"
#include "launcher/core/launcher_ports.h"
#include "launcher/core/launcher_text.h"
#include "launcher/core/netplay_records.h"
#include "launcher/core/netplay_service.h"
#include "launcher/ui/controllers/controller_config.h"
#include "launcher/ui/controllers/controller_section.h"
#include "launcher/ui/controllers/pak_rows.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/pending.h"

int32_t controller_selected_tab = 0;

namespace {

ImVec4 col(const LauncherTheme& t, int k) {
    const LauncherColour& c = launcher_theme_colour(t, k);
    return ImVec4(c.r, c.g, c.b, c.a);
}

bool has_source(const LauncherModel* m, int player) { return m->settings.input_source[player] != 0; }

bool profile_has_types(const LauncherModel* m) {
    return m->profile && m->profile->controller_types && m->profile->controller_type_count > 0;
}

// Button colours for the three states and the caption's colour, popped by pop_button_colours.
void push_button_colours(const LauncherTheme& t, int normal, int hovered, int active, int text) {
    ImGui::PushStyleColor(ImGuiCol_Button, col(t, normal));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, col(t, hovered));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, col(t, active));
    ImGui::PushStyleColor(ImGuiCol_Text, col(t, text));
}
void pop_button_colours() { ImGui::PopStyleColor(4); }

void draw_pad_picture(const LauncherTexture& tex, float width) {
    const float box_w = 120.0f, box_h = 78.0f;
    ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(p.x + std::max(0.0f, (width - box_w) * 0.5f), p.y));
    draw_image_fit(tex, box_w, box_h);
}

void draw_type_buttons(LauncherModel* m, const LauncherTheme& t, int player, float width) {
    static const LauncherControllerType kBuiltIn[2] = {{1, "Analog", 0}, {2, "D-Pad", 0}};
    const LauncherControllerType* types = kBuiltIn;
    int count = 2;
    bool listed = profile_has_types(m);
    if (listed) {
        types = m->profile->controller_types;
        count = std::min(m->profile->controller_type_count, 8);
    }
    // The keyboard cannot drive the analog pad the console would expect.
    bool keyboard = m->settings.input_source[player] == 1 && !listed;
    float bw = (width - 4.0f * float(count - 1)) / float(count);
    for (int k = 0; k < count; ++k) {
        if (k > 0) ImGui::SameLine(0.0f, 4.0f);
        ImGui::PushID(k);
        bool disabled = keyboard && types[k].id == 1;
        bool chosen = m->settings.controller_type[player] == types[k].id;
        if (disabled)
            push_button_colours(t, 4, 4, 4, 12);
        else if (chosen)
            push_button_colours(t, 7, 7, 7, 9);
        else
            push_button_colours(t, 4, 5, 7, 11);
        bool clicked = ImGui::Button(zui_text(types[k].name), ImVec2(bw, 28.0f));
        pop_button_colours();
        ImGui::PopID();
        if (clicked && !disabled) zui_set_controller_type(m, player, types[k].id);
    }
}

// The source combo; its preview is drawn as plain text after the frame, so
// a pad name holding "##" or "%" is shown whole and never read as a label.
void draw_source_combo(LauncherModel* m, int player, float width) {
    const char* label = zui_text(zui_input_source_label(m, player));
    ImVec2 p = ImGui::GetCursorScreenPos();
    float h = ImGui::GetFrameHeight();
    ImGui::SetNextItemWidth(width);
    if (ImGui::BeginCombo("##src", "")) {
        draw_input_source_combo(m, player);
        ImGui::EndCombo();
    }
    const ImGuiStyle& st = ImGui::GetStyle();
    ImGui::PushClipRect(p, ImVec2(p.x + width - h, p.y + h), true);
    ImGui::RenderText(ImVec2(p.x + st.FramePadding.x, p.y + st.FramePadding.y), label, nullptr, false);
    ImGui::PopClipRect();
}

void draw_connection(const LauncherModel* m, const LauncherTheme& t, int player, float width) {
    bool on = has_source(m, player);
    const char* word = zui_text(on ? "connected" : "not assigned");
    ImU32 c = ImGui::GetColorU32(col(t, on ? 13 : 12));
    const float r = 5.0f, gap = 6.0f, line = 32.0f;
    float tw = ImGui::CalcTextSize(word).x;
    float group = 2.0f * r + gap + tw;
    ImVec2 p = ImGui::GetCursorScreenPos();
    float x = p.x + std::max(0.0f, (width - group) * 0.5f);
    float mid = p.y + line * 0.5f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (on)
        dl->AddCircleFilled(ImVec2(x + r, mid), r, c, 16);
    else
        dl->AddCircle(ImVec2(x + r, mid), r, c, 16, 1.5f);
    ImGui::PushStyleColor(ImGuiCol_Text, c);
    ImGui::RenderText(ImVec2(x + 2.0f * r + gap, mid - ImGui::GetTextLineHeight() * 0.5f), word);
    ImGui::PopStyleColor();
    ImGui::Dummy(ImVec2(std::max(width, 1.0f), line));
}

void draw_player_tabs(LauncherModel* m, const LauncherTheme& t, int n) {
    float avail = ImGui::GetContentRegionAvail().x;
    float w = std::min(120.0f, (avail - 4.0f * float(n - 1)) / float(n));
    for (int i = 0; i < n; ++i) {
        if (i > 0) ImGui::SameLine(0.0f, 4.0f);
        if (i == controller_selected_tab)
            push_button_colours(t, 7, 7, 7, 9);
        else
            push_button_colours(t, 4, 5, 7, has_source(m, i) ? 11 : 12);
        char label[64];
        std::snprintf(label, sizeof label, "%s %d###ptab%d", zui_text("PLAYER"), i + 1, i);
        if (ImGui::Button(label, ImVec2(w, 30.0f))) controller_selected_tab = i;
        pop_button_colours();
    }
    ImGui::Dummy(ImVec2(0.0f, launcher_theme_spacing(t, 2)));
}

// The local player's seat, 1-based: the session's when the service has one,
// else the lobby member carrying the local display name, else 1.
int local_netplay_seat(const LauncherModel* m) {
    NetplayServiceOps* s = m->netplay;
    if (!s) return 1;
    if (s->get_session) {
        NetplaySession session;
        std::memset(&session, 0, sizeof session);
        if (s->get_session(s->context, &session) && session.slot >= 0) return session.slot + 1;
    }
    const char* name = m->settings.player_name;
    if (!name[0] && s->local_display_name) name = s->local_display_name(s->context);
    if (name && name[0] && s->member_count && s->get_member) {
        int n = s->member_count(s->context);
        for (int k = 0; k < n; ++k) {
            NetplayMemberInfo info;
            std::memset(&info, 0, sizeof info);
            if (!s->get_member(s->context, k, &info, 0)) continue;
            info.name[sizeof info.name - 1] = '\0';
            if (std::strcmp(info.name, name) == 0) return (info.seat >= 0 ? info.seat : k) + 1;
        }
    }
    return 1;
}

void draw_slot_child(LauncherModel* m, const LauncherTheme& t, int player, float width) {
    if (begin_transparent_child("pc", ImVec2(width, 0.0f), ZUI_CHILD_AUTO_Y, 0))
        draw_player_slot(m, t, player, ImGui::GetContentRegionAvail().x);
    end_transparent_child();
}

}  // namespace

const LauncherTexture& player_pad_picture(const LauncherModel* m, int player) {
    const LauncherTextures& tx = launcher_textures;
    if (!m || !m->profile || !m->profile->pad_images[1]) return tx.pad;
    player = std::clamp(player, 0, 7);
    if (m->settings.input_source[player] == 1 && !profile_has_types(m)) return tx.pad_digital;
    return m->settings.controller_type[player] == 2 ? tx.pad_digital : tx.pad_analog;
}

void player_slot_title(const LauncherModel* m, int i, char* out, size_t size) {
    if (!out || size == 0) return;
    i = std::clamp(i, 0, 7);
    if (m && i == 0 && m->netplay_seat)
        std::snprintf(out, size, "%s %d / %s", zui_text("PLAYER"), local_netplay_seat(m), zui_text("NETPLAY"));
    else
        std::snprintf(out, size, "%s %d", zui_text("PLAYER"), i + 1);
}

void draw_player_slot(LauncherModel* m, const LauncherTheme& t, int i, float width) {
    if (!m) return;
    i = std::clamp(i, 0, 7);
    char title[64];
    player_slot_title(m, i, title, sizeof title);
    char id[16];
    std::snprintf(id, sizeof id, "player%d", i);
    if (begin_transparent_child(id, ImVec2(width, 0.0f), ZUI_CHILD_BORDER | ZUI_CHILD_AUTO_Y, 0)) {
        draw_section_header(title);
        float w = ImGui::GetContentRegionAvail().x;
        draw_pad_picture(player_pad_picture(m, i), w);
        ImGui::Dummy(ImVec2(0.0f, 6.0f));
        if (m->controller_types_offered && m->analog_offered) {
            draw_type_buttons(m, t, i, w);
            ImGui::Dummy(ImVec2(0.0f, 6.0f));
        }
        draw_source_combo(m, i, w);
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        float small = launcher_theme_spacing(t, 1);
        float half = w * 0.5f - small;
        if (ImGui::Button(zui_text("Configure"), ImVec2(half, 32.0f))) zui_open_controller_for_player(m, i);
        ImGui::SameLine(0.0f, small);
        draw_connection(m, t, i, w - half - small);
        if (i < zui_port_count(m)) {
            ImGui::Dummy(ImVec2(0.0f, 6.0f));
            draw_pak_kind_combo(m, i, w);
        }
    }
    end_transparent_child();
}

void section_draw_controller(LauncherModel* m, const LauncherTheme& t) {
    if (!m || m->hide_controller_section) return;
    int n = std::clamp(zui_active_players(m), 1, 8);
    if (controller_selected_tab < 0 || controller_selected_tab >= n) controller_selected_tab = 0;
    if (n > 1) draw_player_tabs(m, t, n);
    int i = controller_selected_tab;
    float avail = ImGui::GetContentRegionAvail().x;
    float gap = launcher_theme_spacing(t, 2);
    if (i >= zui_port_count(m)) {
        draw_slot_child(m, t, i, avail);
        return;
    }
    bool body = accessory_pak_kind_of(m, i).body != nullptr;
    if (avail >= 600.0f + gap) {
        float half = (avail - gap) * 0.5f;
        draw_slot_child(m, t, i, half);
        if (body) {
            ImGui::SameLine(0.0f, gap);
            draw_pak_port_row(m, t, i, half);
        }
    } else {
        draw_slot_child(m, t, i, avail);
        if (body) {
            ImGui::Dummy(ImVec2(0.0f, gap));
            draw_pak_port_row(m, t, i, avail);
        }
    }
}
