// The Mods screen's Features tab: install, disable everything and search on
// top; the grouped list of switchable features on the left; the selected
// feature's details, options, files and findings on the right. The list and
// the details are read from the provider again every frame.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/content.h"
#include "launcher/core/launcher_options.h"
#include "launcher/core/launcher_text.h"
#include "launcher/mods/mod_link.h"
#include "launcher/mods/mod_values.h"
#include "launcher/ui/mods/mods_ui.h"
#include "launcher/ui/pickers/picker_requests.h"

namespace {

ImVec4 colour(const LauncherTheme& t, int k) {
    const LauncherColour& c = launcher_theme_colour(t, k);
    return ImVec4(c.r, c.g, c.b, c.a);
}

bool feature_slots(const ZindelLauncherCModProvider* p) {
    return p && p->feature_count && p->get_feature && p->get_feature_option && p->set_feature_enabled &&
           p->set_feature_option;
}

bool read_feature(const ZindelLauncherCModProvider* p, int index, ZindelLauncherCModFeature* f) {
    std::memset(f, 0, sizeof *f);
    if (!p || !p->get_feature || !p->get_feature(p->user, index, f)) return false;
    mod_record_terminate(f);
    return true;
}

const char* stability_tag(int stability) {
    return stability == 1 ? "EXPERIMENTAL" : stability == 2 ? "DEVELOPER" : nullptr;
}
const char* stability_explanation(int stability) {
    return stability == 1 ? "Works, but has not been validated on this game. Expect rough edges, and turn it off if "
                            "something looks wrong."
                          : "A work-in-progress instrument rather than a player feature. Released builds do not "
                            "include it -- you are seeing it because this is a local build.";
}

// The details of the selected feature, in their fixed order.
void draw_feature_details(LauncherModel* m, const ZindelLauncherCModFeature& f, const LauncherTheme& t) {
    ZindelLauncherCModProvider* p = m->mod_provider;
    mods_text(t, 10, f.name);
    if (m->quick_mods_offered && p->set_feature_quick) {
        bool quick = f.show_in_quick_mods != 0;
        if (ImGui::Checkbox(zui_text("Show in Quick Mods"), &quick)) {
            if (!p->set_feature_quick(p->user, f.package_id, f.id, quick ? 1 : 0)) set_mod_error_text(m);
        }
    }
    if (const char* tag = stability_tag(f.stability)) {
        ImGui::SameLine();
        mods_text(t, f.stability == 1 ? 14 : 10, zui_text(tag));
    }
    if (f.category[0]) {
        ImGui::SameLine();
        mods_text(t, 12, f.category);
    }
    const char* from = f.package_title[0] ? f.package_title : f.package_id;
    ImGui::PushStyleColor(ImGuiCol_Text, colour(t, 12));
    ImGui::Text("%s %s%s%s", zui_text("From"), from, f.package_version[0] ? " " : "", f.package_version);
    ImGui::PopStyleColor();
    if (f.authors[0]) draw_mod_authors(f.authors, f.author_links, f.author_count, t);
    if (f.source_url[0]) {
        mods_text(t, 12, zui_text("Source: "));
        ImGui::SameLine(0.0f, 0.0f);
        draw_mod_link(f.source_label[0] ? f.source_label : zui_text("Project page"), f.source_url, t);
    }
    if (f.stability == 1 || f.stability == 2) {
        mods_text(t, f.stability == 1 ? 14 : 10, zui_text(stability_explanation(f.stability)), true);
        ImGui::Spacing();
    }
    if (f.description[0]) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(f.description);
        ImGui::PopTextWrapPos();
        ImGui::Spacing();
    }
    if (f.camera_controls) {
        ImGui::Separator();
        ImGui::Spacing();
        mods_text(t, 7, zui_text("3D camera controls"));
        ImGui::PushTextWrapPos(0.0f);
        if (f.enabled) {
            ImGui::TextUnformatted(
                zui_text("This mod adds live camera input. Review the current right-stick and "
                         "keyboard bindings before playing."));
            if (ImGui::Button(zui_text("Review Camera Bindings"))) zui_open_controller_for_player(m, 0);
        } else {
            ImGui::TextUnformatted(
                zui_text("Enable this feature to expose its camera bindings on the Controller page."));
        }
        ImGui::PopTextWrapPos();
        ImGui::Spacing();
    }
    if (f.option_count >= 1) {
        ImGui::Spacing();
        ImGui::Separator();
        std::string group;
        for (int i = 0; i < f.option_count; ++i) {
            ZindelLauncherCModOption o;
            std::memset(&o, 0, sizeof o);
            if (!p->get_feature_option(p->user, f.package_id, f.id, i, &o)) continue;
            mod_record_terminate(&o);
            if (group != o.group) {
                ImGui::Spacing();
                mods_text(t, 7, o.group[0] ? o.group : zui_text("Configuration"));
                ImGui::Separator();
            }
            group = o.group;
            ImGui::PushID(i);
            draw_mod_option(m, f, o);
            ImGui::PopID();
        }
    }
    draw_mod_resources(m, f, t);
    if (f.note[0]) {
        ImGui::Spacing();
        mods_text(t, f.note_is_warning ? 14 : 12, f.note, true);
    }
    int findings = p->validation_count && p->get_validation_item ? p->validation_count(p->user, f.package_id, f.id) : 0;
    if (findings >= 1) {
        ImGui::Spacing();
        mods_text(t, 7, "Validation");
        ImGui::Separator();
        for (int i = 0; i < findings; ++i) {
            ZindelLauncherCModIssue item;
            std::memset(&item, 0, sizeof item);
            if (!p->get_validation_item(p->user, f.package_id, f.id, i, &item)) continue;
            mod_record_terminate(&item);
            ImGui::PushID(i);
            mods_text(t, item.severity == 2 ? 14 : 12, item.message, true);
            ImGui::PushStyleColor(ImGuiCol_Text, colour(t, 12));
            if (item.subject[0]) ImGui::Text("Resource: %s", item.subject);
            if (item.related_feature[0])
                ImGui::Text("Also involved: %s%s%s", item.related_package, item.related_package[0] ? " / " : "",
                            item.related_feature);
            ImGui::PopStyleColor();
            ImGui::PopID();
        }
    }
}

// A collapsing header with a fixed id and the group's name drawn over it.
bool group_header(const char* text, bool force_open) {
    if (force_open) ImGui::SetNextItemOpen(true);
    ImVec2 start = ImGui::GetCursorScreenPos();
    bool open = ImGui::CollapsingHeader("##group", ImGuiTreeNodeFlags_DefaultOpen);
    ImVec2 after = ImGui::GetCursorScreenPos();
    const ImGuiStyle& s = ImGui::GetStyle();
    ImGui::SetCursorScreenPos(
        ImVec2(start.x + ImGui::GetFontSize() + s.FramePadding.x * 3.0f, start.y + s.FramePadding.y));
    ImGui::TextUnformatted(text);
    ImGui::SetCursorScreenPos(after);
    return open;
}

void draw_feature_row(LauncherModel* m, const ModFeatureListEntry& e, const LauncherTheme& t) {
    const ZindelLauncherCModFeature& f = e.feature;
    ImGui::PushID(f.package_id);
    ImGui::PushID(f.id);
    bool on = f.enabled != 0;
    if (ImGui::Checkbox("##enabled", &on)) set_mod_feature_enabled(m, f, on);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s %s\n%s%s%s", zui_text(on ? "Disable" : "Enable"), f.name, f.description,
                          f.note[0] ? "\n" : "", f.note);
    if (f.note_is_warning) {
        ImGui::SameLine();
        mods_text(t, 14, "!");
        if (ImGui::IsItemHovered() && f.note[0]) ImGui::SetTooltip("%s", f.note);
    }
    if (f.stability == 1 || f.stability == 2) {
        ImGui::SameLine();
        mods_text(t, f.stability == 1 ? 14 : 10, zui_text(f.stability == 1 ? "EXP" : "DEV"));
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s\n%s", zui_text(stability_tag(f.stability)),
                              zui_text(stability_explanation(f.stability)));
    }
    ImGui::SameLine();
    const char* from = f.package_title[0] ? f.package_title : f.package_id;
    std::string text = std::string(f.name) + "\n" + from;
    if (f.package_version[0]) text += std::string("  ") + f.package_version;
    if (mods_selectable_row("##row", text.c_str(), e.index == m->selected_feature, 44.0f))
        m->selected_feature = e.index;
    ImGui::PopID();
    ImGui::PopID();
}

}  // namespace

void mods_text(const LauncherTheme& t, int k, const char* text, bool wrap) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour(t, k));
    if (wrap) ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text ? text : "");
    if (wrap) ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

bool mods_selectable_row(const char* id, const char* text, bool selected, float height) {
    ImVec2 start = ImGui::GetCursorScreenPos();
    bool clicked = ImGui::Selectable(id, selected, 0, ImVec2(0.0f, height));
    ImVec2 after = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + 2.0f));
    ImGui::TextUnformatted(text);
    ImGui::SetCursorScreenPos(after);
    return clicked;
}

bool mods_text_button(const char* id, const char* text, float width) {
    const ImGuiStyle& s = ImGui::GetStyle();
    ImVec2 size(width > 0.0f ? width : ImGui::CalcTextSize(text).x + s.FramePadding.x * 2.0f, 0.0f);
    bool clicked = ImGui::Button(id, size);
    ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    // The Ex form draws the whole text: the plain one would hide anything after "##".
    const char* end = text + std::strlen(text);
    ImVec2 lo(a.x + s.FramePadding.x, a.y + s.FramePadding.y);
    ImGui::RenderTextClippedEx(ImGui::GetWindowDrawList(), lo, ImVec2(b.x - s.FramePadding.x, b.y - s.FramePadding.y),
                               text, end, nullptr, s.ButtonTextAlign);
    if (GImGui->LogEnabled) ImGui::LogRenderedText(&lo, text, end);
    return clicked;
}

bool mods_begin_combo(const char* id, const char* preview) {
    const ImGuiStyle& s = ImGui::GetStyle();
    ImVec2 pos = ImGui::GetCursorScreenPos();
    float w = ImGui::CalcItemWidth();
    float h = ImGui::GetFrameHeight();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    bool open = ImGui::BeginCombo(id, nullptr);
    const char* text = preview ? preview : "";
    const char* end = text + std::strlen(text);
    ImVec2 lo(pos.x + s.FramePadding.x, pos.y + s.FramePadding.y);
    ImVec2 hi(pos.x + w - h - s.FramePadding.x, pos.y + h - s.FramePadding.y);
    if (hi.x > lo.x) {
        ImGui::RenderTextClippedEx(dl, lo, hi, text, end, nullptr, ImVec2(0.0f, 0.0f));
        if (GImGui->LogEnabled) ImGui::LogRenderedText(&lo, text, end);
    }
    return open;
}

void draw_mod_link(const char* label, const char* url, const LauncherTheme& t) {
    if (!mod_link_allowed(url)) {
        mods_text(t, 12, label);
        return;
    }
    mods_text(t, 7, label);
    if (ImGui::IsItemHovered()) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        ImGui::SetTooltip("%s", url);
    }
    if (ImGui::IsItemClicked()) mod_link_open(url);
}

void draw_mod_authors(const char* authors, const ZindelLauncherCModAuthor* links, int count, const LauncherTheme& t) {
    if (!authors || !*authors) return;
    mods_text(t, 12, zui_text("by: "));
    ImGui::SameLine(0.0f, 0.0f);
    std::string text = authors;
    if (count > 8) count = 8;
    size_t pos = 0;
    for (;;) {
        size_t best = std::string::npos;
        int best_row = -1;
        for (int i = 0; links && i < count; ++i) {
            ZindelLauncherCModAuthor a = links[i];
            mod_record_terminate(&a);
            if (!a.name[0] || !a.url[0]) continue;
            size_t at = text.find(a.name, pos);
            if (at != std::string::npos && (best == std::string::npos || at < best)) best = at, best_row = i;
        }
        if (best_row < 0) {
            mods_text(t, 12, text.c_str() + pos);
            return;
        }
        ZindelLauncherCModAuthor a = links[best_row];
        mod_record_terminate(&a);
        if (best > pos) {
            mods_text(t, 12, text.substr(pos, best - pos).c_str());
            ImGui::SameLine(0.0f, 0.0f);
        }
        ImGui::PushID(best_row);
        draw_mod_link(a.name, a.url, t);
        ImGui::PopID();
        pos = best + std::strlen(a.name);
        if (pos >= text.size()) return;
        ImGui::SameLine(0.0f, 0.0f);
    }
}

void mod_recheck_bios(LauncherModel* m) {
    if (m && m->bios_required && m->verify_bios_ex) zui_refresh_bios_status(m);
}

void mod_install_done(LauncherModel* m, const char* path) {
    if (!m || !path) return;
    ZindelLauncherCModProvider* p = m->mod_provider;
    if (p && p->install_package && p->install_package(p->user, path))
        std::snprintf(m->mods_status, sizeof m->mods_status, "%s",
                      zui_text("Package installed. Changes apply when you press PLAY."));
    else
        set_mod_error_text(m);
}

ModFeatureList mod_feature_list_build(LauncherModel* m) {
    ModFeatureList list;
    ZindelLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!p || !p->feature_count || !p->get_feature) return list;
    int n = p->feature_count(p->user);
    if (n <= 0) {
        m->selected_feature = 0;
        return list;
    }
    if (m->selected_feature >= n) m->selected_feature = n - 1;
    for (int i = 0; i < n; ++i) {
        ModFeatureListEntry e;
        std::memset(&e, 0, sizeof e);
        e.index = i;
        if (!read_feature(p, i, &e.feature) || !zui_mod_feature_switchable(p, &e.feature)) continue;
        ++list.available;
        if (list.first_available < 0) list.first_available = i;
        if (i == m->selected_feature) list.selected_available = true;
        if (!mod_feature_matches(m->mod_search, e.feature)) continue;
        list.entries.push_back(e);
    }
    std::stable_sort(list.entries.begin(), list.entries.end(), mod_feature_order_less);
    if (!list.selected_available && list.available > 0)
        m->selected_feature = list.entries.empty() ? list.first_available : list.entries.front().index;
    return list;
}

void mod_disable_all(LauncherModel* m) {
    ZindelLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!p || !p->feature_count || !p->get_feature || !p->set_feature_enabled) {
        if (m) set_mod_error_text(m);
        return;
    }
    int n = p->feature_count(p->user);
    std::vector<ZindelLauncherCModFeature> snapshot(n > 0 ? size_t(n) : 0);
    for (int i = 0; i < n; ++i) {
        if (!read_feature(p, i, &snapshot[size_t(i)])) {
            set_mod_error_text(m);
            return;
        }
    }
    std::vector<int> switched;
    for (int i = 0; i < n; ++i) {
        const ZindelLauncherCModFeature& f = snapshot[size_t(i)];
        if (!f.enabled || zui_mod_feature_locked(p, &f)) continue;
        if (p->set_feature_enabled(p->user, f.package_id, f.id, 0)) {
            switched.push_back(i);
            continue;
        }
        const char* e = p->last_error ? p->last_error(p->user) : nullptr;
        std::string kept = e && *e ? std::string(e).substr(0, 255) : std::string();
        for (auto it = switched.rbegin(); it != switched.rend(); ++it) {
            const ZindelLauncherCModFeature& back = snapshot[size_t(*it)];
            p->set_feature_enabled(p->user, back.package_id, back.id, back.enabled);
        }
        if (kept.empty())
            set_mod_error_text(m);
        else
            std::snprintf(m->mods_status, sizeof m->mods_status, "%s", kept.c_str());
        return;
    }
    mod_recheck_bios(m);
    std::snprintf(m->mods_status, sizeof m->mods_status, "%s", "All mod features disabled. Changes apply on PLAY.");
}

void draw_mod_features(LauncherModel* m, const LauncherTheme& t) {
    if (!m || m->busy) return;
    ZindelLauncherCModProvider* p = m->mod_provider;
    if (!feature_slots(p)) return;
    const char* ext = p->package_extension && *p->package_extension ? p->package_extension : ".mvnpak";
    const char* filter_label =
        p->package_filter_label && *p->package_filter_label ? p->package_filter_label : "Morvane mod package (.mvnpak)";
    std::string label = std::string("Install ") + ext;
    if (mods_text_button("##install", label.c_str())) {
        std::vector<std::string> filters{std::string("*") + ext};
        request_file_picker(m, "Install Mod Package", std::move(filters), filter_label,
                            [m](const char* path) { mod_install_done(m, path); });
    }
    ImGui::SameLine();
    if (ImGui::Button(zui_text("Disable all"))) mod_disable_all(m);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", zui_text("Disable every installed mod feature"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(300.0f);
    ImGui::InputTextWithHint("##mod_search", zui_text("Search features, groups, packages..."), m->mod_search,
                             sizeof m->mod_search);
    if (m->mods_status[0]) mods_text(t, 14, m->mods_status, true);
    ImGui::Spacing();

    ModFeatureList list = mod_feature_list_build(m);
    ImGui::BeginChild("##mod_feature_list", ImVec2(330.0f, 0.0f), true);
    bool searching = m->mod_search[0] != '\0';
    size_t i = 0;
    while (i < list.entries.size()) {
        size_t end = i;
        while (end < list.entries.size() &&
               std::strcmp(list.entries[end].feature.category, list.entries[i].feature.category) == 0)
            ++end;
        const char* category = list.entries[i].feature.category;
        ImGui::PushID(category[0] ? category : "##general");
        if (group_header(category[0] ? category : zui_text("General"), searching))
            for (size_t k = i; k < end; ++k) draw_feature_row(m, list.entries[k], t);
        ImGui::PopID();
        i = end;
    }
    if (list.entries.empty())
        mods_text(t, 12, zui_text(list.available > 0 ? "No matching features." : "No mod features installed."));
    ImGui::EndChild();

    ImGui::SameLine();
    ImGui::BeginChild("##mod_feature_detail", ImVec2(0.0f, 0.0f), true);
    ZindelLauncherCModFeature f;
    bool shown = list.available > 0 && read_feature(p, m->selected_feature, &f) && zui_mod_feature_switchable(p, &f);
    if (shown)
        draw_feature_details(m, f, t);
    else
        mods_text(t, 12, zui_text("Install or select a feature to configure it."));
    ImGui::EndChild();
}
