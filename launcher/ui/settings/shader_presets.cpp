// The shader presets in assets/shaders and the display panel's "Shader" row:
// presets are listed by a name made from their place in the folder, a chosen
// file is stored as one path setting, and the folder opens in the desktop's
// file browser so presets can be added.
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/file_io.h"
#include "launcher/core/launcher_text.h"
#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/setting_widgets.h"
#include "launcher/ui/pickers/picker_completions.h"
#include "launcher/ui/pickers/picker_requests.h"
#include "launcher/ui/settings/settings_panels.h"

namespace fs = std::filesystem;

// Keeps the list of shader files found under the preset folder and draws the row that picks one.
// draw_shader_row rescans the folder on each frame, compares the found paths with the stored one
// to choose the preview, and turns a picked file into its stored form with
// shader_preset_store_path before handing it to the model. The list is cleared and rebuilt by
// every scan, so no pointer or reference into it may be held across a call to scan_shader_presets.
std::vector<NamePathPair> shader_presets;

namespace {

// A static inside a function is built on first use, so the folder can be set or read during
// start-up whatever the order of initialisation. The getter and the setter share this one string.
std::string& preset_folder_slot() {
    static std::string folder;
    return folder;
}

bool lower_ext_is_shader(const fs::path& p) {
    std::string e = p.extension().string();
    // The cast matters: tolower is undefined for a negative char, which a non-ASCII byte can be.
    // CRT.GLSLP passes as .glslp.
    for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
    return e == ".glsl" || e == ".glslp";
}

// Tests folders as well as the file name, so _lib/blur.glsl is left out. It must be given the path
// relative to the preset folder, or a dot or underscore in a parent folder would hide all presets.
bool hidden_component(const fs::path& rel) {
    for (const fs::path& part : rel) {
        std::string s = part.string();
        if (!s.empty() && (s[0] == '.' || s[0] == '_')) return true;
    }
    return false;
}

// Turns crt/easy-mode_v2.glslp into Crt Easy Mode V2: the extension goes, separators become
// spaces, and a letter at the start or after a space is raised. Different files can end up with
// the same name.
std::string display_name(const fs::path& rel) {
    fs::path no_ext = rel;
    no_ext.replace_extension();
    std::string name = no_ext.generic_string();
    for (char& c : name)
        if (c == '-' || c == '/' || c == '_') c = ' ';
    bool start = true;
    for (char& c : name) {
        if (start) c = char(std::toupper(static_cast<unsigned char>(c)));
        start = std::isspace(static_cast<unsigned char>(c)) != 0;
    }
    return name;
}

std::string with_slashes(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

}  // namespace

const std::string& shader_preset_folder() {
    std::string& f = preset_folder_slot();
    // Resolved when first needed and then kept. Setting an empty folder brings the default back at
    // the next call.
    if (f.empty()) f = resolve_asset_path("assets/shaders");
    return f;
}

void shader_preset_folder_set(const std::string& folder) { preset_folder_slot() = folder; }

void scan_shader_presets() {
    shader_presets.clear();
    const fs::path root(shader_preset_folder());
    // The error_code overloads keep a missing or unreadable folder from throwing: the list is then
    // just left empty.
    std::error_code ec;
    fs::file_status st = fs::status(root, ec);
    if (ec || !fs::is_directory(st)) return;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    if (!ec) {
        // increment reports failure through ec and ends the walk, and the files found so far stay
        // in the list.
        for (fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
            if (ec) break;
            const fs::directory_entry& e = *it;
            // A separate error code, so that a file which cannot be examined is skipped without
            // stopping the walk.
            std::error_code fe;
            // is_regular_file follows a link to its target.
            if (!e.is_regular_file(fe) || fe) continue;
            if (!lower_ext_is_shader(e.path())) continue;
            // The walk's paths all start with the folder: a lexical cut is
            // enough, and spares resolving every file on every frame.
            fs::path rel = e.path().lexically_relative(root);
            if (rel.empty()) continue;
            if (hidden_component(rel)) continue;
            shader_presets.push_back({display_name(rel), with_slashes(e.path().string())});
        }
    }
    // Directory order is unspecified, so the names are sorted to keep the menu steady. The
    // comparison is by byte value, and files with equal names have no fixed order between them.
    std::sort(shader_presets.begin(), shader_presets.end(),
              [](const NamePathPair& a, const NamePathPair& b) { return a.name < b.name; });
}

std::string shader_preset_store_path(const LauncherModel* m, const std::string& preset_path) {
    std::error_code ec;
    // This console's path is rebuilt under assets/shaders from the file's place in the preset
    // folder, so it does not depend on the working directory: crt/a.glslp is stored as
    // assets/shaders/crt/a.glslp.
    if (m && m->system_name && std::strcmp(m->system_name, "SUPER NINTENDO") == 0) {
        fs::path rel = fs::relative(preset_path, shader_preset_folder(), ec);
        if (!ec && !rel.empty()) return with_slashes((fs::path("assets/shaders") / rel).generic_string());
        return with_slashes(preset_path);
    }
    // Other consoles store the path relative to the working directory, which may climb with ../
    // parts. When no relative path exists, as between two Windows drives, the full path is stored.
    fs::path rel = fs::relative(preset_path, fs::current_path(ec), ec);
    if (!ec && !rel.empty()) return with_slashes(rel.generic_string());
    return with_slashes(preset_path);
}

void draw_shader_row(LauncherModel* m, const LauncherTheme& t) {
    if (!m || !m->custom_shader_offered) return;
    const char* stored = m->settings.shader_path;
    draw_row_label("Shader", t);
    ImGui::PushID("shader_row");
    float gap = ImGui::GetStyle().ItemSpacing.x;
    // Subtracts the three buttons and the gaps before them: 500 available with a gap of 8 leaves
    // 262. The numbers must follow the button widths used below.
    float w = ImGui::GetContentRegionAvail().x - 78.0f - 72.0f - 64.0f - 3.0f * gap;
    if (w < 120.0f) w = 120.0f;

    scan_shader_presets();
    // Custom remains when a path is stored but no preset matches it, for example a file browsed to
    // elsewhere.
    const char* preview = stored[0] ? zui_text("Custom") : zui_text("None");
    for (const NamePathPair& p : shader_presets)
        if (shader_path_matches(p.path, stored)) {
            preview = p.name.c_str();
            break;
        }
    // The preview may be a preset's name: kept in a buffer of our own since
    // the combo's scan below rebuilds the list.
    char shown[256];
    std::snprintf(shown, sizeof shown, "%s", preview);
    ImGui::SetNextItemWidth(w);
    if (settings_combo_begin("##shader_preset")) {
        // Done before the loop starts, since a rescan inside it would invalidate the iterators.
        // The loop itself changes just the setting, not the list.
        scan_shader_presets();
        int index = 0;
        if (settings_text_item(index++, zui_text("None"), stored[0] == '\0', true)) zui_clear_shader_path(m);
        bool matched = false;
        for (const NamePathPair& p : shader_presets) {
            bool sel = shader_path_matches(p.path, m->settings.shader_path);
            matched = matched || sel;
            if (settings_text_item(index++, p.name.c_str(), sel, true)) {
                std::string keep = shader_preset_store_path(m, p.path);
                zui_set_shader_path(m, keep.c_str());
            }
            if (ImGui::IsItemHovered()) {
                ImGui::BeginTooltip();
                ImGui::TextUnformatted(p.path.c_str());
                ImGui::EndTooltip();
            }
        }
        // Shows the current state and cannot be picked, as there is no preset behind it.
        if (m->settings.shader_path[0] && !matched) settings_text_item(index++, zui_text("Custom"), true, false);
        ImGui::EndCombo();
    }
    settings_combo_preview(shown);
    if (m->settings.shader_path[0] && ImGui::IsItemHovered()) {
        ImGui::BeginTooltip();
        ImGui::TextUnformatted(m->settings.shader_path);
        ImGui::EndTooltip();
    }

    ImGui::SameLine(0.0f, gap);
    // The chosen file does not come back here: it arrives through the completion handed to the
    // picker.
    if (ImGui::Button(zui_text("Browse"), ImVec2(78.0f, 30.0f)))
        request_file_picker(m, "Select GLSL shader", {"*.glsl", "*.glslp"}, "GLSL shader (.glsl .glslp)",
                            completion_set_shader_path(m));
    ImGui::SameLine(0.0f, gap);
    if (ImGui::Button(zui_text("Folder"), ImVec2(72.0f, 30.0f))) {
        // The folder is created first, so that the file browser has something to open on an
        // installation without presets.
        file_folder_make(shader_preset_folder().c_str());
        zui_open_url(path_to_file_uri(fs::path(shader_preset_folder())).c_str());
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", "Open assets/shaders to add presets.");
    ImGui::SameLine(0.0f, gap);
    // Held in a variable because the Clear button can empty the path between BeginDisabled and
    // EndDisabled, which must stay paired.
    bool any = m->settings.shader_path[0] != '\0';
    if (!any) ImGui::BeginDisabled();
    if (ImGui::Button(zui_text("Clear"), ImVec2(64.0f, 30.0f))) zui_clear_shader_path(m);
    if (!any) ImGui::EndDisabled();
    ImGui::PopID();
}
