// The bar under every launcher screen: PLAY (or RESUME) with the reason it is
// disabled, QUIT GAME and NETPLAY, the Dashboard's skip checkbox, Settings'
// Restore Defaults.
#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstring>

#include "launcher/core/console_profiles.h"
#include "launcher/core/content.h"
#include "launcher/core/jobs.h"
#include "launcher/core/launcher_options.h"
#include "launcher/core/launcher_text.h"
#include "launcher/core/netplay_ops.h"
#include "launcher/core/patch.h"
#include "launcher/mods/commit_job.h"
#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/mods/mods_ui.h"
#include "launcher/ui/netplay/netplay_ui.h"
#include "launcher/ui/shell/launcher_shell.h"

namespace {

// The given alpha multiplies the colour's own instead of replacing it: a theme colour at 0.5 drawn
// with a = 0.2 ends at 0.1.
ImU32 fcol(const LauncherColour& c, float a) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a * a)); }

// A null and an empty noun both fall back to "ROM", so the result can go straight into a %s.
const char* content_noun(const LauncherModel* m) {
    return m->content_noun && *m->content_noun ? m->content_noun : "ROM";
}

// Whether PLAY waits for content that has not been verified yet, by the kind
// of check the console uses: a disc console's disc acceptance, else the
// content's digests when the host names the dumps it expects. Both hold the
// content back at 0 (not checked) and 3 (refused or another dump).
bool unverified_content(const LauncherModel* m) {
    int32_t verdict;
    if (m->profile && m->profile->disc_console)
        verdict = m->disc_acceptance;
    else if (zui_expectations_configured(m))
        verdict = m->verdict;
    else
        return false;
    return verdict == 0 || verdict == 3;
}

}  // namespace

// The first reason PLAY is disabled, written into buf.
void launcher_play_disabled_tip(const LauncherModel* m, char* buf, size_t size) {
    // The order of the tests is the order of the reasons: with both BIOS and content missing, only
    // the BIOS is named. This function only words the reason; draw_launcher_footer decides whether
    // PLAY is enabled, so a new condition there falls through to the last, general text until it
    // gets a branch here.
    if (m->bios_label && *m->bios_label && zui_bios_unusable(m)) {
        // The translated text is itself the format, so a translation must keep exactly one %s.
        std::snprintf(buf, size, zui_text("Select the %s first"), m->bios_label);
    } else if (m->bios_required && !m->bios_usable && !m->bios_not_required) {
        std::snprintf(buf, size, "%s",
                      zui_text("Select a valid BIOS first (or Use OpenBIOS when this build allows it)."));
    } else if (!m->content_selected || std::strcmp(m->size_text, "--") == 0) {
        std::snprintf(buf, size, zui_text("Select a valid %s first"), content_noun(m));
    } else if (unverified_content(m)) {
        std::snprintf(buf, size, zui_text("Select a verified %s first"), content_noun(m));
    } else if (m->busy) {
        std::snprintf(buf, size, "%s", zui_text("Wait for the current setup job to finish"));
    } else if (m->identity_message[0]) {
        char label[64];
        zui_verdict_label(m, label, sizeof label);
        std::snprintf(buf, size, "%s\n%s", label, m->identity_message);
    } else {
        std::snprintf(buf, size, zui_text("Select a valid %s first"), content_noun(m));
    }
}

namespace {

// Returns early while the user types, holds an item or has a popup open. A noted pad press is not
// consumed then and stays set until a later call gets past this test.
bool focus_key_pressed() {
    ImGuiIO& io = ImGui::GetIO();
    if (io.WantTextInput || ImGui::IsAnyItemActive() ||
        ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel))
        return false;
    // The key map holds a negative index for an unmapped key, which must not reach IsKeyPressed.
    // Passing false turns key repeat off, so holding Backspace counts once.
    int bs = io.KeyMap[ImGuiKey_Backspace];
    if (bs >= 0 && ImGui::IsKeyPressed(bs, false)) return true;
    return launcher_footer_pad_focus_pressed();
}

}  // namespace

// Carries a pad press from event handling to the drawing of the footer. It is a flag, not a count,
// so several presses before the next read act as one.
static bool g_footer_pad_focus = false;
void launcher_footer_note_pad_button(int sdl_button) {
    if (sdl_button == SDL_CONTROLLER_BUTTON_B || sdl_button == SDL_CONTROLLER_BUTTON_START) g_footer_pad_focus = true;
}
bool launcher_footer_pad_focus_pressed() {
    bool pressed = g_footer_pad_focus;
    g_footer_pad_focus = false;
    return pressed;
}

void draw_launcher_footer(LauncherModel* m, const LauncherTheme& t) {
    if (!m) return;
    LauncherShellState& sh = launcher_shell();
    ImVec2 p = ImGui::GetCursorScreenPos();
    float w = ImGui::GetContentRegionAvail().x;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilledMultiColor(p, ImVec2(p.x + w, p.y + 1.5f), fcol(t.border, 0.2f), fcol(t.accent_alt, 0.7f),
                                fcol(t.accent_alt, 0.7f), fcol(t.border, 0.2f));
    // The row starts 1.5 + 22.25 = 23.75 below the cursor, the same offset the two lobby calls add
    // to p.y. This value is window-local for SetCursorPos, while p is in screen coordinates, so
    // the two must not be mixed.
    float row_y = ImGui::GetCursorPosY() + 1.5f + 22.25f;
    float left = ImGui::GetCursorPosX();
    float right = left + w;
    const float bh = 46.0f;
    if (m->screen == LAUNCHER_SCREEN_LOBBY) {
        draw_lobby_footer(m, t, p.x, p.y + 23.75f, w);
        return;
    }
    if (m->screen == LAUNCHER_SCREEN_NETPLAY) {
        draw_lobby_browser_actions(m, t, p.x, p.y + 23.75f, w);
        return;
    }
    if (m->screen == LAUNCHER_SCREEN_DASHBOARD) {
        ImGui::SetCursorPos(ImVec2(left, row_y + (bh - ImGui::GetFrameHeight()) * 0.5f));
        bool skip = m->settings.skip_launcher != 0;
        if (ImGui::Checkbox(zui_text("Skip launcher on boot"), &skip)) zui_toggle_skip_launcher(m);
    } else if (m->screen == LAUNCHER_SCREEN_SETTINGS && zui_has_default_settings(m)) {
        // Centres the 34-high button in the 46-high row, 6 down from its top.
        ImGui::SetCursorPos(ImVec2(left, row_y + (bh - 34.0f) * 0.5f));
        if (ImGui::Button(zui_text("Restore Defaults"), ImVec2(150.0f, 34.0f))) zui_request_restore_defaults(m);
    }
    if (m->mods_status[0] && m->screen != LAUNCHER_SCREEN_PLAY_MODE) {
        ImGui::SetCursorPos(ImVec2(left + 240.0f, row_y + (bh - ImGui::GetTextLineHeight()) * 0.5f));
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(t.warn.r, t.warn.g, t.warn.b, t.warn.a));
        ImGui::TextUnformatted(m->mods_status);
        ImGui::PopStyleColor();
    }
    // Read once and kept, because the call clears the noted pad press and a second one would miss
    // it.
    bool focus_next = focus_key_pressed();
    float play_x = right - 210.0f;
    if (sh.game_running) {
        // Ends 12 short of PLAY: with right at 1000, PLAY starts at 790 and this button spans 608
        // to 778.
        ImGui::SetCursorPos(ImVec2(play_x - 12.0f - 170.0f, row_y));
        // Applies to the next widget submitted, so it must stay directly before the button.
        if (focus_next) ImGui::SetKeyboardFocusHere();
        if (draw_action_button("quit_game", zui_text("QUIT GAME"), t, 170.0f, bh, true, false))
            m->action = LAUNCHER_ACTION_CLOSE;
        // The request is spent here, so PLAY below does not take the focus back.
        focus_next = false;
    } else if ((sh.netplay_enabled || netplay_service(m)) && m->screen <= LAUNCHER_SCREEN_CONTROLLER) {
        // The screen test above depends on the order of the LAUNCHER_SCREEN constants.
        ImGui::SetCursorPos(ImVec2(play_x - 12.0f - 170.0f, row_y));
        if (focus_next) ImGui::SetKeyboardFocusHere();
        if (draw_action_button("netplay", zui_text("NETPLAY"), t, 170.0f, bh, true, false))
            zui_set_screen(m, LAUNCHER_SCREEN_PLAY_MODE);
        focus_next = false;
    }
    if (m->screen == LAUNCHER_SCREEN_PLAY_MODE) return;
    bool needs_bios = zui_play_needs_bios_prompt(m);
    // A missing BIOS that can be prompted for leaves PLAY enabled; the press then opens the prompt
    // instead of starting.
    bool enabled = zui_play_ready(m) || needs_bios;
    ImGui::SetCursorPos(ImVec2(play_x, row_y));
    if (enabled && (focus_next || ImGui::IsWindowAppearing())) ImGui::SetKeyboardFocusHere();
    const char* label = zui_text(sh.game_running ? "RESUME" : "PLAY");
    bool pressed = draw_action_button("##play", label, t, 210.0f, bh, enabled, true);
    if (pressed) {
        if (needs_bios) {
            zui_open_bios_prompt(m);
        } else if (zui_prepare_patched_rom(m)) {
            // Unlike QUIT GAME, this sets no action itself but hands the start to the frame loop's
            // commit job, which current_commit_job points to only while that loop runs.
            commit_job_play(current_commit_job, m, sh.game_running != 0, commit_mods_now);
        } else if (m->patch_offered && m->settings.patch_enabled) {
            // Reached when the patched ROM could not be prepared: with an enabled patch the user
            // is taken to the Mods screen, otherwise the press changes nothing here.
            zui_set_screen(m, LAUNCHER_SCREEN_MODS);
        }
    }
    // Refers to the last item submitted, so nothing may be drawn between PLAY and this test.
    // Without the flag, ImGui reports no hover on a disabled item.
    if (!enabled && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        // A click on the disabled button opens the setup wizard when the host offers a rebuild
        // job.
        if (ImGui::IsMouseClicked(0) && m->jobs_offered && m->jobs.rebuild) m->setup_wizard_open = 1;
        char tip[1400];
        launcher_play_disabled_tip(m, tip, sizeof tip);
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32.0f);
        ImGui::TextUnformatted(tip);
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
}
