// The sections a page can offer, one constant row each, and the lookups the
// pages use: a section shows only when the console's profile lists it and its
// availability test (if any) passes. Beside them, the table of what one
// family of screens draws from another.
#include <cstring>

#include "launcher/core/content.h"
#include "launcher/core/launcher_ports.h"
#include "launcher/ui/controllers/pak_rows.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/mods/mods_ui.h"
#include "launcher/ui/mods/saves_ui.h"
#include "launcher/ui/settings/settings_panels.h"
#include "launcher/ui/shell/launcher_shell.h"

namespace {

bool has_identity(LauncherModel* m) { return m && m->identity_offered; }
// Save kind 2 (memory cards) always has the section; kind 1 only with a
// battery-save file named by the host.
bool has_save(LauncherModel* m) {
    if (!m || !m->profile) return false;
    if (m->profile->card_slots == 2) return true;
    return m->profile->card_slots == 1 && m->has_save_file;
}
bool has_tpak(LauncherModel* m) {
    if (!m || !m->transfer_pak_offered) return false;
    for (int port = 0; port < zui_port_count(m); ++port)
        if (accessory_pak_kind_of(m, port).body) return true;
    return false;
}
bool has_input(LauncherModel* m) {
    return zui_multitap_available(m) || zui_multitap_analog_available(m) || zui_virtual_stylus_available(m);
}
bool has_system(LauncherModel* m) { return zui_bios_required(m); }
bool has_solar(LauncherModel* m) { return m && m->solar_offered; }

}  // namespace

const LauncherSection launcher_sections[13] = {
    {"game", 0, 0, nullptr, section_draw_game, nullptr},
    {"controller", 0, 1, nullptr, section_draw_controller, nullptr},
    {"identity", 0, 1, has_identity, section_draw_identity, nullptr},
    {"save", 0, 2, has_save, section_draw_save, section_draw_save_placed},
    {"tpak", 0, 1, has_tpak, section_draw_tpak, nullptr},
    {"video", 1, 0, nullptr, section_draw_video, nullptr},
    {"audio", 1, 1, nullptr, section_draw_audio, nullptr},
    {"input", 1, 1, has_input, section_draw_input, nullptr},
    {"system", 1, 1, has_system, section_draw_system, nullptr},
    {"solar", 1, 1, has_solar, section_draw_solar, nullptr},
    {"hotkeys", 1, 2, nullptr, section_draw_hotkeys, nullptr},
    {"controller_config", 2, 2, nullptr, section_draw_controller_config, nullptr},
    {nullptr, 0, 0, nullptr, nullptr, nullptr},
};

const LauncherFamilyOps launcher_shell_family_ops = {draw_mod_option};

const char* launcher_ui_library_name() { return "Dear ImGui"; }

const LauncherSection* launcher_section_table() { return launcher_sections; }

const LauncherSection* launcher_find_section(const char* id) {
    if (!id) return nullptr;
    for (const LauncherSection* r = launcher_sections; r->id; ++r)
        if (std::strcmp(r->id, id) == 0) return r;
    return nullptr;
}

bool launcher_section_available(const LauncherSection* row, LauncherModel* model) {
    if (!row) return false;
    if (!row->available) return true;
    return row->available(model);
}

const LauncherSection* find_offered_section(const char* const* profile_list, const char* id, LauncherModel* model) {
    if (!profile_list || !id) return nullptr;
    bool listed = false;
    for (const char* const* p = profile_list; *p; ++p)
        if (std::strcmp(*p, id) == 0) listed = true;
    if (!listed) return nullptr;
    const LauncherSection* row = launcher_find_section(id);
    return launcher_section_available(row, model) ? row : nullptr;
}
