// The files and folders a mod feature needs: the "Files" rows of its details,
// the picker for one resource, the chain of pickers for the required ones
// still missing when the feature is switched on, and "Open folder".
#include <SDL.h>
#include <imgui.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/launcher_text.h"
#include "launcher/mods/mod_values.h"
#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/mods/mods_ui.h"
#include "launcher/ui/pickers/picker_completions.h"
#include "launcher/ui/pickers/picker_requests.h"

namespace {

bool folder_kind(const ZindelLauncherCModResource& r) {
    return std::strcmp(r.kind, "directory") == 0 || std::strcmp(r.kind, "folder") == 0;
}

bool starts_with(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

bool read_resource(const ZindelLauncherCModProvider* p, const char* pkg, const char* feat, int i,
                   ZindelLauncherCModResource* r) {
    std::memset(r, 0, sizeof *r);
    if (!p->get_resource(p->user, pkg, feat, i, r)) return false;
    mod_record_terminate(r);
    return true;
}

void resource_row(LauncherModel* m, const ZindelLauncherCModFeature& f, const ZindelLauncherCModResource& r,
                  const LauncherTheme& t) {
    ZindelLauncherCModProvider* p = m->mod_provider;
    if (r.required) {
        ImGui::TextUnformatted(r.label);
    } else {
        std::string line = std::string(r.label) + " " + zui_text("(optional)");
        ImGui::TextUnformatted(line.c_str());
    }
    if (r.description[0]) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(r.description);
        ImGui::PopTextWrapPos();
    }
    bool hd_pack = std::strcmp(r.filter_label, "HD texture pack") == 0;
    const char* status = r.status[0] ? r.status : zui_text("Not selected");
    ImVec4 c;
    if (r.verified) {
        const LauncherColour& k = launcher_theme_colour(t, 10);
        c = hd_pack ? ImVec4(0.25f, 0.8f, 0.35f, 1.0f) : ImVec4(k.r, k.g, k.b, k.a);
    } else {
        bool quiet = starts_with(r.status, "Not installed") || starts_with(r.status, "No texture pack installed") ||
                     (!r.required && !r.path[0]);
        const LauncherColour& k = launcher_theme_colour(t, quiet ? 12 : 14);
        c = ImVec4(k.r, k.g, k.b, k.a);
    }
    ImGui::PushStyleColor(ImGuiCol_Text, c);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(status);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    if (r.path[0]) {
        const char* last = r.path;
        for (const char* s = r.path; *s; ++s)
            if (*s == '/' || *s == '\\') last = s + 1;
        mods_text(t, 12, last);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", r.path);
    }
    bool folder = folder_kind(r);
    const char* button = hd_pack ? "Select Texture Pack Folder"
                                 : zui_text(folder ? (r.path[0] ? "Change folder" : "Select folder")
                                                   : (r.path[0] ? "Change file" : "Select file"));
    if (ImGui::Button(button)) pick_mod_feature_resource(m, f.package_id, f.id, r, nullptr);
    if (!r.required && r.path[0]) {
        ImGui::SameLine();
        if (ImGui::Button(zui_text("Clear selection"))) {
            if (p->set_resource_path(p->user, f.package_id, f.id, r.id, ""))
                std::snprintf(m->mods_status, sizeof m->mods_status, "%s selection cleared. Changes apply on PLAY.",
                              r.label);
            else
                set_mod_error_text(m);
        }
    }
    if (folder && r.path[0]) {
        ImGui::SameLine();
        if (ImGui::Button(zui_text("Open folder"))) mod_open_folder(m, r.path, r.label);
    }
    ImGui::Spacing();
}

}  // namespace

void draw_mod_resources(LauncherModel* m, const ZindelLauncherCModFeature& f, const LauncherTheme& t) {
    ZindelLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!p || !p->resource_count || !p->get_resource || !p->set_resource_path) return;
    int n = p->resource_count(p->user, f.package_id, f.id);
    if (n < 1) return;
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    mods_text(t, 7, zui_text("Files"));
    for (int i = 0; i < n; ++i) {
        ZindelLauncherCModResource r;
        if (!read_resource(p, f.package_id, f.id, i, &r)) continue;
        ImGui::PushID(r.id);
        resource_row(m, f, r, t);
        ImGui::PopID();
    }
}

void pick_mod_feature_resource(LauncherModel* m, const char* package_id, const char* feature_id,
                               const ZindelLauncherCModResource& resource,
                               std::function<void(const char* path, bool ok)> done) {
    ZindelLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!p || !p->set_resource_path) return;
    ZindelLauncherCModResource r = resource;
    mod_record_terminate(&r);
    std::vector<std::string> filters = mod_pattern_split(r.patterns);
    ModResourcePick pick;
    pick.model = m;
    pick.provider = p;
    pick.package_id = package_id ? package_id : "";
    pick.feature_id = feature_id ? feature_id : "";
    pick.resource_id = r.id;
    pick.display_name = r.label;
    pick.import = r.content_import != 0 && p->import_content != nullptr;
    pick.report = std::move(done);
    if (folder_kind(r))
        request_folder_picker(m, r.label, completion_mod_resource(std::move(pick)));
    else
        request_file_picker(m, r.label, std::move(filters), r.filter_label[0] ? r.filter_label : nullptr,
                            completion_mod_resource(std::move(pick)));
}

void prompt_missing_mod_resources(LauncherModel* m, const std::string& package_id, const std::string& feature_id,
                                  int start_index) {
    ZindelLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!p || !p->resource_count || !p->get_resource || !p->set_resource_path) return;
    int n = p->resource_count(p->user, package_id.c_str(), feature_id.c_str());
    for (int i = start_index < 0 ? 0 : start_index; i < n; ++i) {
        ZindelLauncherCModResource r;
        if (!read_resource(p, package_id.c_str(), feature_id.c_str(), i, &r)) continue;
        if (!r.required || r.path[0]) continue;
        std::string label = r.label;
        pick_mod_feature_resource(m, package_id.c_str(), feature_id.c_str(), r,
                                  [m, package_id, feature_id, i, label](const char* path, bool ok) {
                                      if (ok) {
                                          prompt_missing_mod_resources(m, package_id, feature_id, i + 1);
                                      } else if (!path) {
                                          std::snprintf(m->mods_status, sizeof m->mods_status,
                                                        "%s not selected. Select it under Files before PLAY.",
                                                        label.c_str());
                                      }
                                  });
        return;
    }
}

void mod_open_folder(LauncherModel* m, const char* path, const char* label) {
    if (!m) return;
    std::string uri, error;
    if (folder_to_file_uri(path, uri, error)) {
        SDL_ClearError();
        if (zui_open_url(uri.c_str()) == 0) {
            std::snprintf(m->mods_status, sizeof m->mods_status, "%s opened.", label ? label : "");
        } else {
            const char* e = SDL_GetError();
            std::snprintf(m->mods_status, sizeof m->mods_status, "Could not open folder: %s",
                          e && *e ? e : "The system folder opener failed.");
        }
    } else if (!error.empty()) {
        std::snprintf(m->mods_status, sizeof m->mods_status, "Could not open folder: %s", error.c_str());
    }
}
