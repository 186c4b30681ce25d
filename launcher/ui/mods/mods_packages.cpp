// The Mods screen's Installed packages tab: the searchable package list and
// the selected package's details, versions and removal. Without the feature
// slots it is the only tab and also switches packages and edits their options.
#include <imgui.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/launcher_text.h"
#include "launcher/mods/mod_values.h"
#include "launcher/ui/mods/mods_ui.h"
#include "launcher/ui/pickers/picker_requests.h"

namespace {

bool read_package(const ZindelLauncherCModProvider* p, int index, ZindelLauncherCModPackage* out) {
    std::memset(out, 0, sizeof *out);
    if (!p->get_package(p->user, index, out)) return false;
    mod_record_terminate(out);
    return true;
}

bool listed(const ZindelLauncherCModProvider* p, int index, ZindelLauncherCModPackage* out) {
    return read_package(p, index, out) && zui_mod_can_disable(p, out->id);
}

void package_option(LauncherModel* m, const ZindelLauncherCModPackage& pkg, const ZindelLauncherCModOption& o) {
    ZindelLauncherCModProvider* p = m->mod_provider;
    char value[128];
    std::snprintf(value, sizeof value, "%s", o.value);
    bool changed = false;
    switch (o.type) {
    case 0: changed = draw_mod_checkbox_option(o, value); break;
    case 1:
        changed = draw_mod_choice_option(o, value, [&](int i, ZindelLauncherCModChoice* c) {
            return p->get_package_option_choice && p->get_package_option_choice(p->user, pkg.id, o.id, i, c);
        });
        break;
    case 4: changed = draw_mod_binding_option(o, value); break;
    case 3: changed = draw_mod_text_option(m, pkg.id, nullptr, o, value, sizeof value); break;
    default: changed = draw_mod_number_option(o, value, false); break;
    }
    if (o.tooltip[0] && ImGui::IsItemHovered()) {
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(420.0f);
        ImGui::TextUnformatted(o.tooltip);
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
    if (!changed) return;
    if (!p->set_package_option || !p->set_package_option(p->user, pkg.id, o.id, value)) set_mod_error_text(m);
    mod_recheck_bios(m);
}

void package_details(LauncherModel* m, const ZindelLauncherCModPackage& pkg, bool features_mode,
                     const LauncherTheme& t) {
    ZindelLauncherCModProvider* p = m->mod_provider;
    mods_text(t, 10, pkg.title);
    ImGui::SameLine();
    mods_text(t, 12, pkg.version);
    if (pkg.authors[0]) draw_mod_authors(pkg.authors, pkg.author_links, pkg.author_count, t);
    if (pkg.description[0]) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(pkg.description);
        ImGui::PopTextWrapPos();
    }
    if (pkg.source_url[0]) {
        mods_text(t, 12, "Source: ");
        ImGui::SameLine(0.0f, 0.0f);
        draw_mod_link(pkg.source_label[0] ? pkg.source_label : "Project page", pkg.source_url, t);
    }
    if (pkg.license[0]) {
        std::string line = std::string("License: ") + pkg.license;
        mods_text(t, 12, line.c_str());
    }
    ImGui::Spacing();
    if (!features_mode) {
        bool on = pkg.enabled != 0;
        if (ImGui::Checkbox(zui_text("Enabled"), &on)) {
            if (!p->set_package_enabled || !p->set_package_enabled(p->user, pkg.id, on ? 1 : 0)) set_mod_error_text(m);
            mod_recheck_bios(m);
        }
    }
    if (p->version_count && p->get_version && p->select_version && p->version_count(p->user, pkg.id) >= 2) {
        int n = p->version_count(p->user, pkg.id);
        if (!features_mode) ImGui::SameLine();
        ImGui::SetNextItemWidth(170.0f);
        if (mods_begin_combo("##mod_version", pkg.version)) {
            for (int i = 0; i < n; ++i) {
                ZindelLauncherCModVersion v;
                std::memset(&v, 0, sizeof v);
                if (!p->get_version(p->user, pkg.id, i, &v)) continue;
                mod_record_terminate(&v);
                ImGui::PushID(i);
                if (v.current) ImGui::SetItemDefaultFocus();
                if (mods_selectable_row("##version", v.label, v.current != 0, 0.0f) &&
                    !p->select_version(p->user, pkg.id, &v))
                    set_mod_error_text(m);
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", "Select an installed version (rollback)");
    }
    if (pkg.removable) {
        ImGui::SameLine();
        if (ImGui::Button("Remove")) ImGui::OpenPopup("Remove mod package?");
        if (ImGui::BeginPopupModal("Remove mod package?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
            ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30.0f);
            ImGui::Text("Remove %s %s from this installation?", pkg.title, pkg.version);
            ImGui::PopTextWrapPos();
            if (ImGui::Button(zui_text("Cancel"), ImVec2(110.0f, 0.0f))) ImGui::CloseCurrentPopup();
            ImGui::SameLine();
            if (ImGui::Button("Remove", ImVec2(110.0f, 0.0f))) {
                if (p->remove_package && p->remove_package(p->user, pkg.id, pkg.version)) {
                    if (m->selected_package > 0) --m->selected_package;
                } else {
                    set_mod_error_text(m);
                }
                ImGui::CloseCurrentPopup();
            }
            ImGui::EndPopup();
        }
    }
    ImGui::Separator();
    if (features_mode || !p->get_package_option) return;
    std::string group;
    for (int i = 0; i < pkg.option_count; ++i) {
        ZindelLauncherCModOption o;
        std::memset(&o, 0, sizeof o);
        if (!p->get_package_option(p->user, pkg.id, i, &o)) continue;
        mod_record_terminate(&o);
        if (m->mod_search[0]) {
            ZindelLauncherCModPackage probe = pkg;
            std::snprintf(probe.title, sizeof probe.title, "%s", o.label);
            std::string about = std::string(o.tooltip) + " " + o.group;
            std::snprintf(probe.description, sizeof probe.description, "%s", about.c_str());
            if (!mod_package_matches(m->mod_search, probe)) continue;
        }
        if (group != o.group) {
            ImGui::Spacing();
            mods_text(t, 7, o.group[0] ? o.group : "General");
            ImGui::Separator();
        }
        group = o.group;
        ImGui::PushID(o.id);
        package_option(m, pkg, o);
        ImGui::PopID();
    }
}

}  // namespace

void draw_mod_packages(LauncherModel* m, const LauncherTheme& t) {
    if (!m || m->busy) return;
    ZindelLauncherCModProvider* p = m->mod_provider;
    if (!p || !p->package_count || !p->get_package) return;
    bool features_mode =
        p->feature_count && p->get_feature && p->get_feature_option && p->set_feature_enabled && p->set_feature_option;
    const char* ext = p->package_extension && *p->package_extension ? p->package_extension : ".mvnpak";
    const char* filter_label =
        p->package_filter_label && *p->package_filter_label ? p->package_filter_label : "Morvane mod package (.mvnpak)";
    std::string label = std::string(zui_text("Install")) + " " + ext;
    if (mods_text_button("##install", label.c_str())) {
        std::vector<std::string> filters{std::string("*") + ext};
        request_file_picker(m, zui_text("Install Mod Package"), std::move(filters), filter_label,
                            [m](const char* path) { mod_install_done(m, path); });
    }
    ImGui::SameLine();
    ImGui::SetNextItemWidth(300.0f);
    ImGui::InputTextWithHint("##mod_search", "Search mods and options...", m->mod_search, sizeof m->mod_search);
    if (m->mods_status[0]) {
        ImGui::SameLine();
        mods_text(t, 14, m->mods_status);
    }
    ImGui::Spacing();

    ImGui::BeginChild("##mod_list", ImVec2(300.0f, 0.0f), true);
    int n = p->package_count(p->user);
    int first = -1, shown = 0;
    bool selected_available = false;
    for (int i = 0; i < n; ++i) {
        ZindelLauncherCModPackage pkg;
        if (!listed(p, i, &pkg)) continue;
        if (first < 0) first = i;
        if (i == m->selected_package) selected_available = true;
        if (!mod_package_matches(m->mod_search, pkg)) continue;
        ++shown;
        ImGui::PushID(i);
        std::string text = std::string(pkg.title) + "\n" + pkg.version;
        if (!features_mode) text += std::string("  ") + (pkg.enabled ? "[enabled]" : "[disabled]");
        if (mods_selectable_row("##package", text.c_str(), i == m->selected_package, 52.0f)) m->selected_package = i;
        if (pkg.has_problem) mods_text(t, 14, pkg.problem, true);
        ImGui::PopID();
    }
    if (shown == 0) mods_text(t, 12, "No matching packages.");
    if (!selected_available && first >= 0) m->selected_package = first;
    ImGui::EndChild();

    ImGui::SameLine();
    ImGui::BeginChild("##mod_detail", ImVec2(0.0f, 0.0f), true);
    ZindelLauncherCModPackage pkg;
    if (listed(p, m->selected_package, &pkg))
        package_details(m, pkg, features_mode, t);
    else
        mods_text(t, 12, "Install or select a package to configure it.");
    ImGui::EndChild();
}
