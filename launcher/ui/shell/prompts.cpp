// The main window's confirmation dialogs, each opened from its model flag and
// answered through the launcher core's operations, which clear the flag.
#include <imgui.h>

#include <cstdio>

#include "launcher/core/content.h"
#include "launcher/core/jobs.h"
#include "launcher/core/launcher_options.h"
#include "launcher/core/launcher_text.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/shell/launcher_shell.h"

namespace {

ImVec4 v4(const LauncherColour& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// Opens the popup while the flag is set; true while it is to be drawn. It
// appears centred and then stays where the user drags it.
bool begin_prompt(const char* title, bool flag) {
    if (flag && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    return ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize);
}

void wrapped(const char* text, float width, const LauncherColour* colour) {
    if (colour) ImGui::PushStyleColor(ImGuiCol_Text, v4(*colour));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    if (colour) ImGui::PopStyleColor();
}

// The skip and restore dialogs wrap their text at the window's edge, which is
// where their row of two buttons ends; wrapping there from the first frame
// keeps the dialog's size, and so its centred place, from shifting as it settles.
void wrapped_to_buttons(const char* text, float first, float second) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + first + ImGui::GetStyle().ItemSpacing.x + second);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
}

// Generating means preparing the disc's sources (either form of the host's
// callback); a rebuild alone has nothing new to build from.
bool generate_offered(const LauncherModel* m) {
    return m->jobs_offered && (m->jobs.disc_prepare || m->jobs.disc_prepare_progress);
}

void bios_prompt(LauncherModel* m, const LauncherTheme& t, bool play) {
    const char* title = play ? "BIOS not ready to Play" : "Switch BIOS?";
    bool flag = play ? m->bios_play_prompt != 0 : m->bios_rejected_prompt != 0;
    if (!begin_prompt(title, flag)) return;
    float wrap = play ? 440.0f : 420.0f;
    const char* text =
        zui_bios_prepare_available(m)
            ? zui_bios_prepare_text(m)
            : zui_text(play ? "The selected retail BIOS is not compiled into this build. Generate & rebuild with it "
                              "(same disc and toolchain), switch to OpenBIOS to Play without rebuilding, or cancel and "
                              "keep the current selection."
                            : "This retail BIOS is not compiled into the current build yet. Generate & rebuild will "
                              "emit its BIOS C and rebuild the game binary with your current disc and toolchain. "
                              "OpenBIOS switches never need this \xE2\x80\x94 use Use OpenBIOS instead.");
    wrapped(text, wrap, nullptr);
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    const char* chosen = play ? m->settings.bios_path : m->pending_bios_path;
    char line[600];
    std::snprintf(line, sizeof line, "%s %s", zui_text(play ? "Current selection:" : "Selected:"),
                  chosen && *chosen ? chosen : "OpenBIOS");
    wrapped(line, wrap, &t.text_muted);
    if (m->bios_message[0]) {
        ImGui::Dummy(ImVec2(0.0f, 6.0f));
        wrapped(m->bios_message, wrap, &t.warn);
    }
    ImGui::Dummy(ImVec2(0.0f, 12.0f));
    if (zui_bios_prepare_available(m)) {
        if (ImGui::Button(zui_bios_prepare_button(m), ImVec2(200.0f, 32.0f)))
            play ? zui_wizard_continue(m) : zui_wizard_apply_bios(m);
    } else {
        bool can = m->content_selected && m->content_path[0] && generate_offered(m);
        if (!can) ImGui::BeginDisabled();
        if (ImGui::Button(zui_text("Generate & rebuild\xE2\x80\xA6"), ImVec2(200.0f, 32.0f)))
            play ? zui_wizard_continue(m) : zui_wizard_apply_bios(m);
        if (!can) ImGui::EndDisabled();
        if (!can && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
            const char* tip = !generate_offered(m)
                                  ? "Generate is unavailable (project/SDK not found).\nLaunch from Halden, or run the "
                                    "game from its source tree (src/current)."
                              : (!m->content_selected || !m->content_path[0]) ? "Select a disc image first"
                                                                              : "Generate is unavailable.";
            ImGui::SetTooltip("%s", zui_text(tip));
        }
    }
    ImGui::SameLine();
    if (ImGui::Button(zui_text("Use OpenBIOS"), ImVec2(130.0f, 32.0f))) {
        if (play) {
            zui_bios_prompt_use_openbios(m);
        } else {
            zui_recheck_bios(m);
            zui_pick_bios(m, "");
        }
    }
    ImGui::SameLine();
    if (ImGui::Button(zui_text("Cancel"), ImVec2(100.0f, 32.0f))) play ? zui_close_bios_prompt(m) : zui_recheck_bios(m);
    bool still = play ? m->bios_play_prompt != 0 : m->bios_rejected_prompt != 0;
    if (!still) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void fmv_prompt(LauncherModel* m, const LauncherTheme& t, bool timing) {
    const char* title = timing ? "Apply FMV Timing Opt?" : "Optimize FMV Playback?";
    bool flag = timing ? m->fmv_timing_prompt != 0 : m->fmv_optimize_prompt != 0;
    if (!begin_prompt(title, flag)) return;
    if (timing) {
        wrapped(zui_text("This regenerates game C from game.toml (including load_charge_batch for VLC leaves), then "
                         "rebuilds. It does not disable load-delay and does not run PGO training."),
                460.0f, nullptr);
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        wrapped(zui_text("Expect a few minutes for generate + rebuild. The launcher will relaunch the new binary when "
                         "done."),
                460.0f, &t.warn);
        ImGui::Dummy(ImVec2(0.0f, 6.0f));
        wrapped(zui_text("Both peers need the same load_charge_batch setting for matching rollback digests."), 460.0f,
                &t.text_muted);
        ImGui::Dummy(ImVec2(0.0f, 12.0f));
        if (ImGui::Button(zui_text("Generate & rebuild"), ImVec2(180.0f, 32.0f))) zui_start_fmv_timing(m);
        ImGui::SameLine();
        if (ImGui::Button(zui_text("Cancel"), ImVec2(100.0f, 32.0f))) zui_close_fmv_timing_prompt(m);
    } else {
        wrapped(zui_text("This will rebuild an instrumented binary, run the intro FMV in PGO training mode (video "
                         "window open \xE2\x80\x94 do not close or interact with it), then rebuild the game with those "
                         "profiles. Existing generated C is reused; the setup wizard is not run."),
                460.0f, nullptr);
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        wrapped(zui_text("Expect several minutes. Keep this launcher open until training finishes, then the optimized "
                         "binary relaunches."),
                460.0f, &t.warn);
        ImGui::Dummy(ImVec2(0.0f, 6.0f));
        wrapped(zui_text("Each peer may run this independently for rollback netplay. Digests must still match."),
                460.0f, &t.text_muted);
        ImGui::Dummy(ImVec2(0.0f, 12.0f));
        if (ImGui::Button(zui_text("Start training"), ImVec2(160.0f, 32.0f))) zui_start_fmv_optimize(m);
        ImGui::SameLine();
        if (ImGui::Button(zui_text("Cancel"), ImVec2(100.0f, 32.0f))) zui_close_fmv_optimize_prompt(m);
    }
    bool still = timing ? m->fmv_timing_prompt != 0 : m->fmv_optimize_prompt != 0;
    if (!still) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void skip_prompt(LauncherModel* m) {
    if (!begin_prompt("Skip the launcher on boot?", m->skip_launcher_prompt != 0)) return;
    wrapped_to_buttons(zui_text("The launcher will no longer appear - the game boots straight in. Run with "
                                "\"--launcher\" or set \"SkipLauncher = 0\" in config.ini to bring it back."),
                       120.0f, 140.0f);
    ImGui::Spacing();
    if (ImGui::Button(zui_text("Cancel"), ImVec2(120.0f, 0.0f))) {
        zui_cancel_skip_launcher(m);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button(zui_text("Skip on Boot"), ImVec2(140.0f, 0.0f))) {
        zui_confirm_skip_launcher(m);
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

}  // namespace

void draw_main_window_prompts(LauncherModel* m, const LauncherTheme& t) {
    if (!m) return;
    bios_prompt(m, t, false);
    bios_prompt(m, t, true);
    fmv_prompt(m, t, false);
    fmv_prompt(m, t, true);
    draw_builtin_picker_host(m, t);
    skip_prompt(m);
}

void draw_restore_defaults_prompt(LauncherModel* m, const LauncherTheme& t) {
    (void)t;
    if (!m || !begin_prompt("Restore default settings?", m->restore_defaults_prompt != 0)) return;
    wrapped_to_buttons(zui_text("This resets display, audio, controller, and launcher choices. Your selected ROM, "
                                "SRAM, and save states are not changed."),
                       120.0f, 150.0f);
    ImGui::Spacing();
    if (ImGui::Button(zui_text("Cancel"), ImVec2(120.0f, 0.0f))) {
        zui_cancel_restore_defaults(m);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button(zui_text("Restore Defaults"), ImVec2(150.0f, 0.0f))) {
        zui_restore_default_settings(m);
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}
