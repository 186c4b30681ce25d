// Switching one mod feature on or off, the guarded operation the Features
// tab and Quick Mods share, and the Quick Mods panel of the SAVES section:
// the features marked for fast access, each with its switch.
#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "launcher/core/jobs.h"
#include "launcher/core/launcher_text.h"
#include "launcher/ui/mods/mods_ui.h"

void set_mod_feature_enabled(LauncherModel* m, const ZindelLauncherCModFeature& f, bool enabled) {
    if (!m) return;
    ZindelLauncherCModProvider* p = m->mod_provider;
    bool done = p && p->set_feature_enabled && zui_mods_allowed(m) && zui_mod_feature_switchable(p, &f) &&
                p->set_feature_enabled(p->user, f.package_id, f.id, enabled ? 1 : 0);
    if (!done) {
        set_mod_error_text(m);
    } else if (enabled) {
        prompt_missing_mod_resources(m, f.package_id, f.id, 0);
    }
    mod_recheck_bios(m);
}

void draw_quick_mods(LauncherModel* m) {
    draw_section_header("Quick Mods");
    ZindelLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!p || !p->feature_count || !p->get_feature || !p->set_feature_enabled) return;
    std::vector<ModFeatureListEntry> list;
    int n = p->feature_count(p->user);
    for (int i = 0; i < n; ++i) {
        ModFeatureListEntry e;
        std::memset(&e, 0, sizeof e);
        e.index = i;
        if (!p->get_feature(p->user, i, &e.feature)) continue;
        mod_record_terminate(&e.feature);
        if (e.feature.show_in_quick_mods && zui_mod_feature_switchable(p, &e.feature)) list.push_back(e);
    }
    std::stable_sort(list.begin(), list.end(), mod_feature_order_less);
    bool allowed = zui_mods_allowed(m);
    if (!allowed) ImGui::BeginDisabled();
    ImGui::BeginChild("##quick_mod_list", ImVec2(0.0f, 0.0f), false);
    for (const ModFeatureListEntry& e : list) {
        const ZindelLauncherCModFeature& f = e.feature;
        ImGui::PushID(f.package_id);
        ImGui::PushID(f.id);
        bool on = f.enabled != 0;
        bool clicked = ImGui::Checkbox("##enabled", &on);
        bool hovered = ImGui::IsItemHovered();
        ImGui::SameLine();
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(f.name);
        ImGui::PopTextWrapPos();
        if (ImGui::IsItemClicked()) {
            on = !on;
            clicked = true;
        }
        hovered = hovered || ImGui::IsItemHovered();
        if (clicked) set_mod_feature_enabled(m, f, on);
        if (hovered) {
            const char* tip = f.note_is_warning ? f.note : m->mods_status;
            if (tip[0]) ImGui::SetTooltip("%s", tip);
        }
        ImGui::PopID();
        ImGui::PopID();
    }
    ImGui::EndChild();
    if (!allowed) ImGui::EndDisabled();
}
