// The launcher's main window: header with title, brand and screen buttons,
// the body of the current screen, the footer and the model-raised dialogs in
// their fixed order; the Mods and Credits pages live here too.
#include <imgui.h>

#include <cstdio>
#include <cstring>

#include "launcher/core/jobs.h"
#include "launcher/core/launcher_options.h"
#include "launcher/core/launcher_text.h"
#include "launcher/core/netplay_ops.h"
#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/mods/mods_ui.h"
#include "launcher/ui/settings/settings_panels.h"
#include "launcher/ui/shell/launcher_shell.h"

namespace {

ImVec4 v4(const LauncherColour& c) { return ImVec4(c.r, c.g, c.b, c.a); }

void text_coloured(const LauncherColour& c, const char* s) {
    ImGui::PushStyleColor(ImGuiCol_Text, v4(c));
    ImGui::TextUnformatted(s);
    ImGui::PopStyleColor();
}

void header_left(LauncherModel* m, const LauncherTheme& t) {
    const char* version = zui_version_label();
    bool has_version = version && *version;
    float line = ImGui::GetTextLineHeight();
    float sp = ImGui::GetStyle().ItemSpacing.y;
    float group_h = line * 1.55f + sp + line + (has_version ? line + sp : 0.0f);
    const LauncherTexture& brand = launcher_textures.brand;
    ImGui::BeginGroup();
    if (brand.width > 0) {
        float bw = 44.0f, bh = 33.0f;
        const char* named = m->profile ? m->profile->brand_image : nullptr;
        if (named && *named && brand.height > 0) {
            bh = 32.0f;
            bw = float(brand.width) * 32.0f / float(brand.height);
            if (bw > 130.0f) bw = 130.0f;
        }
        float y0 = ImGui::GetCursorPosY();
        ImGui::SetCursorPosY(y0 + (group_h - bh) * 0.5f);
        draw_image_fit(brand, bw, bh);
        ImGui::SameLine(0.0f, 12.0f);
        ImGui::SetCursorPosY(y0);
    }
    ImGui::BeginGroup();
    ImGui::SetWindowFontScale(1.55f);
    ImGui::TextUnformatted(m->title ? m->title : "(null)");
    ImGui::SetWindowFontScale(1.0f);
    if (launcher_textures.wordmark.width > 0) {
        ImGui::Dummy(ImVec2(0.0f, 2.0f));
        draw_image_fit(launcher_textures.wordmark, 240.0f, 20.0f);
    } else if (m->subtitle && *m->subtitle) {
        text_coloured(t.text_muted, m->subtitle);
    }
    if (has_version) {
        char buf[160];
        std::snprintf(buf, sizeof buf, zui_text("Version %s"), version);
        ImGui::PushStyleColor(ImGuiCol_Text, v4(t.text_muted));
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(buf);
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
    }
    ImGui::EndGroup();
    ImGui::EndGroup();
}

void header_right(LauncherModel* m, const LauncherTheme& t, float top) {
    const float bw = 110.0f, bh = 34.0f, gap = 6.0f;
    float right = ImGui::GetWindowContentRegionMax().x;
    float y = top + 6.0f;
    LauncherShellState& sh = launcher_shell();
    if (m->screen == LAUNCHER_SCREEN_DASHBOARD) {
        bool mods = m->mod_provider != nullptr;
        bool assist = sh.assist_offered != 0;
        bool credits = sh.credits_text && *sh.credits_text;
        int n = 1 + int(mods) + int(assist) + int(credits);
        float x = right - (float(n) * bw + float(n - 1) * gap);
        ImGui::SetCursorPos(ImVec2(x, y));
        if (ImGui::Button(zui_text("Settings"), ImVec2(bw, bh))) zui_set_screen(m, LAUNCHER_SCREEN_SETTINGS);
        x += bw + gap;
        if (mods) {
            bool allowed = zui_mods_allowed(m);
            ImGui::SetCursorPos(ImVec2(x, y));
            if (!allowed) ImGui::BeginDisabled();
            if (ImGui::Button(zui_text("Mods"), ImVec2(bw, bh))) zui_set_screen(m, LAUNCHER_SCREEN_MODS);
            if (!allowed) ImGui::EndDisabled();
            if (!allowed && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
                ImGui::SetTooltip("%s", zui_text("Please select a valid game disc first."));
            x += bw + gap;
        }
        if (assist) {
            ImGui::SetCursorPos(ImVec2(x, y));
            if (ImGui::Button(zui_text("Assist Tools"), ImVec2(bw, bh))) zui_set_screen(m, LAUNCHER_SCREEN_ASSIST);
            x += bw + gap;
        }
        if (credits) {
            ImGui::SetCursorPos(ImVec2(x, y));
            if (ImGui::Button(zui_text("Credits"), ImVec2(bw, bh))) zui_set_screen(m, LAUNCHER_SCREEN_CREDITS);
        }
        return;
    }
    if (m->screen == LAUNCHER_SCREEN_LOBBY) {
        const char* s = zui_text("LOBBY");
        float w = ImGui::CalcTextSize(s).x;
        ImGui::SetCursorPos(ImVec2(right - w, y + (bh - ImGui::GetTextLineHeight()) * 0.5f));
        text_coloured(t.accent_alt, s);
        return;
    }
    bool netplay = sh.netplay_enabled || netplay_service(m);
    if ((m->screen == LAUNCHER_SCREEN_NETPLAY || m->screen == LAUNCHER_SCREEN_PLAY_MODE) && netplay) {
        // The signed-in account's name when the service has one, else the settings' own.
        char name[96];
        emoji_text(online_display_name(m), name, sizeof name);
        ImGui::SetCursorPos(ImVec2(right - bw - gap - 170.0f, y));
        ImGui::PushID("player_name");
        if (ImGui::Button(name[0] ? name : zui_text("Set player name"), ImVec2(170.0f, bh))) {
            open_player_name_editor(m);
        }
        ImGui::PopID();
    }
    ImGui::SetCursorPos(ImVec2(right - bw, y));
    if (ImGui::Button(zui_text("< Back"), ImVec2(bw, bh))) {
        bool to_mode = m->screen == LAUNCHER_SCREEN_NETPLAY || m->screen == LAUNCHER_SCREEN_SIGN_IN;
        zui_set_screen(m, to_mode ? LAUNCHER_SCREEN_PLAY_MODE : LAUNCHER_SCREEN_DASHBOARD);
    }
}

void header_line(const LauncherTheme& t) {
    ImVec2 p = ImGui::GetCursorScreenPos();
    float w = ImGui::GetContentRegionAvail().x;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const LauncherColour& c = t.accent_alt;
    auto col = [&](float a) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a * a)); };
    const float grow[3] = {6.0f, 4.0f, 2.0f};
    const float alpha[3] = {0.05f / 3.0f, 0.10f / 3.0f, 0.15f / 3.0f};
    for (int k = 0; k < 3; ++k)
        dl->AddRectFilled(ImVec2(p.x - grow[k], p.y - grow[k]), ImVec2(p.x + w + grow[k], p.y + 2.0f + grow[k]),
                          col(alpha[k]));
    dl->AddRectFilledMultiColor(p, ImVec2(p.x + w, p.y + 2.0f), col(0.9f), col(0.15f), col(0.15f), col(0.9f));
    ImGui::Dummy(ImVec2(w, 2.0f));
    ImGui::Dummy(ImVec2(0.0f, 12.0f));
}

void draw_mods_page(LauncherModel* m, const LauncherTheme& t) {
    ZindelLauncherCModProvider* p = m->mod_provider;
    if (!p) {
        if (m->patch_offered) draw_rom_patch(m, t);
        return;
    }
    if (m->patch_offered) {
        draw_rom_patch(m, t);
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
    }
    int n = p->load_error_count && p->get_load_error ? p->load_error_count(p->user) : 0;
    if (n > 0) {
        char title[128];
        std::snprintf(title, sizeof title,
                      zui_text(n == 1 ? "%d mod package could not be loaded" : "%d mod packages could not be loaded"),
                      n);
        if (ImGui::CollapsingHeader(title, ImGuiTreeNodeFlags_DefaultOpen)) {
            text_coloured(
                t.text_muted,
                zui_text("These are not installed. Fix the manifest and restart, or run: mvnpak validate <path>"));
            for (int i = 0; i < n; ++i) {
                ZindelLauncherCModIssue issue;
                std::memset(&issue, 0, sizeof issue);
                if (!p->get_load_error(p->user, i, &issue)) continue;
                issue.message[sizeof issue.message - 1] = '\0';
                issue.subject[sizeof issue.subject - 1] = '\0';
                ImGui::PushID(i);
                text_coloured(t.warn, issue.message);
                if (issue.subject[0]) {
                    ImGui::PushTextWrapPos(0.0f);
                    ImGui::TextUnformatted(issue.subject);
                    ImGui::PopTextWrapPos();
                }
                ImGui::Spacing();
                ImGui::PopID();
            }
        }
        ImGui::Separator();
        ImGui::Spacing();
    }
    bool features =
        p->feature_count && p->get_feature && p->get_feature_option && p->set_feature_enabled && p->set_feature_option;
    if (!features) {
        m->mods_tab = 1;
        draw_mod_packages(m, t);
        return;
    }
    if (ImGui::RadioButton(zui_text("Features"), m->mods_tab == 0)) m->mods_tab = 0;
    ImGui::SameLine();
    if (ImGui::RadioButton(zui_text("Installed packages"), m->mods_tab == 1)) m->mods_tab = 1;
    ImGui::Spacing();
    if (m->mods_tab == 1)
        draw_mod_packages(m, t);
    else
        draw_mod_features(m, t);
}

void draw_credits_page(const LauncherTheme& t) {
    ImGui::BeginChild("credits_page", ImVec2(0.0f, 0.0f), true);
    draw_section_header("CREDITS");
    const char* credits = launcher_shell().credits_text;
    ImGui::PushStyleColor(ImGuiCol_Text, v4(t.text));
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(credits && *credits ? credits : zui_text("Credits have not been supplied for this title."));
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::EndChild();
}

void draw_body(LauncherModel* m, const LauncherTheme& t, int32_t width) {
    switch (m->screen) {
    case LAUNCHER_SCREEN_DASHBOARD: draw_main_page(m, t, width); break;
    case LAUNCHER_SCREEN_SETTINGS: draw_settings_screen(m, t); break;
    case LAUNCHER_SCREEN_CONTROLLER: {
        const LauncherSection* s =
            m->profile ? find_offered_section(m->profile->sections[2], "controller_config", m) : nullptr;
        if (s && s->draw) s->draw(m, t);
        break;
    }
    case LAUNCHER_SCREEN_NETPLAY: draw_lobby_browser_screen(m, t); break;
    case LAUNCHER_SCREEN_MODS: draw_mods_page(m, t); break;
    case LAUNCHER_SCREEN_ASSIST: draw_assist_tools_page(m, t); break;
    case LAUNCHER_SCREEN_CREDITS: draw_credits_page(t); break;
    case LAUNCHER_SCREEN_LOBBY: draw_lobby_room_screen(m, t); break;
    case LAUNCHER_SCREEN_PLAY_MODE: draw_netplay_mode_screen(m, t); break;
    case LAUNCHER_SCREEN_SIGN_IN: draw_sign_in_screen(m, t); break;
    default: break;
    }
}

}  // namespace

void draw_launcher_window(LauncherModel* m, const LauncherTheme& t, int32_t width) {
    if (!m) return;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->Pos);
    ImGui::SetNextWindowSize(vp->Size);
    draw_backdrop(t);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("##launcher", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoSavedSettings);
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    // Lobby sync: without a netplay service nobody is in a lobby.
    LauncherShellState& sh = launcher_shell();
    if (sh.netplay_enabled || netplay_service(m)) {
        bool in_lobby = netplay_in_lobby(m);
        if (in_lobby && m->screen != LAUNCHER_SCREEN_LOBBY) {
            zui_set_screen(m, LAUNCHER_SCREEN_LOBBY);
            lobby_room_switched();
        } else if (!in_lobby && m->screen == LAUNCHER_SCREEN_LOBBY) {
            m->lobby_is_lan = 0;
            m->room_info_open = 0;
            m->room_info_flag = 0;
            lobby_room_switched();
            zui_set_screen(m, LAUNCHER_SCREEN_NETPLAY);
            m->browse_started = 0;
        }
    }
    float top = ImGui::GetCursorPosY();
    header_left(m, t);
    ImVec2 after = ImGui::GetCursorPos();
    header_right(m, t, top);
    ImGui::SetCursorPos(after);
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    header_line(t);
    float body_h = ImGui::GetContentRegionAvail().y - 92.0f;
    if (body_h < 80.0f) body_h = 80.0f;
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    // A body of its own for each screen: the UI library remembers in a child
    // where the keys were last inside it, and a place on one screen is none on
    // another.
    ImGui::PushID(m->screen);
    ImGui::BeginChild("body", ImVec2(0.0f, body_h), false);
    // The controller page is opened from inside the game page's body (its
    // Configure), whose regions go with it: the keys go into the new page's
    // body, not back to the window's last item (PLAY).
    if (ImGui::IsWindowAppearing() && m->screen == LAUNCHER_SCREEN_CONTROLLER) zui_nav_enter_current_window();
    draw_body(m, t, width);
    ImGui::EndChild();
    ImGui::PopID();
    ImGui::PopStyleColor();
    draw_launcher_footer(m, t);
    if (current_commit_job_running()) {
        ImGui::End();
        return;
    }
    draw_setup_wizard_modal(m, t);
    draw_main_window_prompts(m, t);
    draw_netplay_dialogs(m, t);
    draw_restore_defaults_prompt(m, t);
    ImGui::End();
}
