// The Dashboard: places the sections the console offers on its first page, one
// column below 820 points and two above, and tells them how much room they
// have. The sections draw themselves.
#include <imgui.h>

#include <algorithm>
#include <vector>

#include "launcher/core/launcher_ports.h"
#include "launcher/ui/dashboard/dashboard.h"
#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/pending.h"

// Looks up five sections in the profile's first list and draws those on offer, stacked in a narrow
// window, otherwise with the game on the left and the rest on the right. The two globals here are
// written before the game section is drawn, because its draw function receives only the model and
// the theme. In the wide layout the save section decides whether the columns fill the height or
// follow their contents, and the number of active players whether the controllers get a scrolling
// area of their own.
float game_panel_height = 0.0f;
bool game_panel_compact = false;

namespace {

void draw_section(const LauncherSection* s, LauncherModel* m, const LauncherTheme& t,
                  const LauncherSectionLayout& layout = {}) {
    if (!s) return;
    // A section that takes a placement gets the layout; one with only draw never sees it.
    if (s->draw_placed)
        s->draw_placed(m, t, layout);
    else if (s->draw)
        s->draw(m, t);
}

void gap_dummy(const LauncherTheme& t) { ImGui::Dummy(ImVec2(0.0f, t.space_md)); }

// The sections that follow the controller in the right column, each after a gap.
void draw_after_gap(const LauncherSection* s, LauncherModel* m, const LauncherTheme& t) {
    if (!s) return;
    gap_dummy(t);
    draw_section(s, m, t);
}

}  // namespace

void draw_main_page(LauncherModel* m, const LauncherTheme& t, int32_t width) {
    // Measured before anything is drawn, while the whole height of the page is still free.
    game_panel_height = ImGui::GetContentRegionAvail().y;
    if (!m || !m->profile || !m->profile->sections[0]) return;
    const char* const* list = m->profile->sections[0];
    const LauncherSection* game = find_offered_section(list, "game", m);
    const LauncherSection* controller = find_offered_section(list, "controller", m);
    const LauncherSection* save = find_offered_section(list, "save", m);
    const LauncherSection* tpak = find_offered_section(list, "tpak", m);
    const LauncherSection* identity = find_offered_section(list, "identity", m);
    float gap = t.space_md;

    if (width < 820) {
        if (game) {
            game_panel_compact = false;
            draw_section(game, m, t);
        }
        if (controller) {
            if (game) ImGui::Spacing();
            draw_section(controller, m, t);
        }
        for (const LauncherSection* s : {tpak, identity, save}) {
            if (!s) continue;
            ImGui::Spacing();
            draw_section(s, m, t);
        }
        return;
    }

    if (!game && !controller) return;
    if (game) {
        // Without a save section the left column has a fixed height that the panel can fill. With
        // one, the column follows its contents, so the panel must too: filling would have no
        // height to go by.
        game_panel_compact = save == nullptr;
        begin_transparent_child("dash_l", ImVec2(400.0f, 0.0f), save ? ZUI_CHILD_AUTO_Y : 0, 0);
        draw_section(game, m, t);
        end_transparent_child();
        if (!controller) return;
        ImGui::SameLine(0.0f, gap);
    }

    if (!save) {
        begin_transparent_child("dash_r", ImVec2(0.0f, 0.0f), 0, 0);
        draw_section(controller, m, t);
        draw_after_gap(tpak, m, t);
        draw_after_gap(identity, m, t);
        end_transparent_child();
        return;
    }

    float free_height = ImGui::GetContentRegionAvail().y;
    if (zui_active_players(m) <= 2) {
        begin_transparent_child("dash_r", ImVec2(0.0f, 0.0f), ZUI_CHILD_AUTO_Y, 0);
        draw_section(controller, m, t);
        draw_after_gap(tpak, m, t);
        draw_after_gap(identity, m, t);
        gap_dummy(t);
        draw_section(save, m, t);
        end_transparent_child();
        return;
    }
    begin_transparent_child("dash_r", ImVec2(0.0f, std::max(free_height, 80.0f)), 0, ImGuiWindowFlags_NoScrollbar);
    float h = ImGui::GetContentRegionAvail().y;
    // Keeps 300 and a gap free below and lets the controllers scroll in the rest: a height of 700
    // with a gap of 12 gives them 388, while 380 would give 68 and is raised to 100.
    begin_transparent_child("dash_ctrl", ImVec2(0.0f, std::max(100.0f, h - 300.0f - gap)), 0, 0);
    draw_section(controller, m, t);
    end_transparent_child();
    draw_after_gap(tpak, m, t);
    draw_after_gap(identity, m, t);
    gap_dummy(t);
    draw_section(save, m, t, LauncherSectionLayout{true});
    end_transparent_child();
}
