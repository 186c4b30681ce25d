// The SYSTEM panel for consoles that boot through a BIOS image: which BIOS is
// used, the file picker that hands a new one to the BIOS check, the way back
// to the automatic or built-in one, and on the disc console the FMV
// optimisation build. The check and the stored path belong to the launcher core.
#include <imgui.h>

#include <cstdio>
#include <cstring>

#include "launcher/core/content.h"
#include "launcher/core/jobs.h"
#include "launcher/core/launcher_text.h"
#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/setting_widgets.h"
#include "launcher/ui/pickers/picker_completions.h"
#include "launcher/ui/pickers/picker_requests.h"
#include "launcher/ui/settings/settings_panels.h"

namespace {

// Draws the BIOS panel in one of two layouts, chosen by whether the model carries a bios_label.
// Both show the stored path or a placeholder beside a button that requests the file picker, and
// both go back to the default by passing an empty path to zui_pick_bios. The named layout adds a
// status line coloured by bios_message_warns; the other offers the disc console's OpenBIOS button
// and, when that job exists, the FMV block. The code here reads the model and sends requests but
// does not write the BIOS path itself.
ImVec4 v4(const LauncherColour& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// A wrap position of 0 wraps at the right edge of the window's content. The text is drawn
// unformatted, so a percent sign in a path or message is harmless to the output.
void coloured(const LauncherColour& c, const char* text, bool wrap) {
    ImGui::PushStyleColor(ImGuiCol_Text, v4(c));
    if (wrap) ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text);
    if (wrap) ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

// The BIOS text of the first line, cut from the left to the room left beside
// the button.
void bios_text(const LauncherModel* m, const LauncherTheme& t, const char* placeholder, float button_w) {
    float gap = ImGui::GetStyle().ItemSpacing.x;
    // With 400 available, a button of 120 and a gap of 8 the text gets 272. In a narrow window it
    // keeps at least 50, so button_w must be the width the caller then draws.
    float w = ImGui::GetContentRegionAvail().x - button_w - gap;
    if (w < 50.0f) w = 50.0f;
    const char* path = m->settings.bios_path;
    char shown[192];
    // Cutting from the left keeps the file name, the end of the path, in view. An empty path shows
    // the placeholder in the muted colour, so it is not taken for a chosen file.
    ellipsize_left(path[0] ? path : placeholder, shown, sizeof shown, w);
    ImGui::AlignTextToFramePadding();
    coloured(path[0] ? t.text : t.text_muted, shown, false);
}

// Needs a non-null bios_label, which is printed in the picker title, the status line and the
// tooltip.
void named_layout(LauncherModel* m, const LauncherTheme& t) {
    const char* noun = m->bios_label;
    draw_row_label("BIOS", t);
    bios_text(m, t, zui_text(m->bios_usable ? "Found automatically" : "Not selected"), 120.0f);
    // The offset counts from the window's left edge, so the button ends at the right content edge
    // however long the text is.
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 120.0f);
    if (ImGui::Button(zui_text("Select BIOS..."), ImVec2(120.0f, 34.0f))) {
        char title[160];
        std::snprintf(title, sizeof title, "Select %s", noun);
        request_bios_picker(m, title, false);
    }
    char line[320];
    bool warn;
    if (m->bios_usable) {
        if (m->bios_message[0])
            std::snprintf(line, sizeof line, "%s", m->bios_message);
        else
            std::snprintf(line, sizeof line, "%s %s", noun, zui_text("OK"));
        // A usable BIOS can still be shown in the warning colour, for instance while another file
        // is pending.
        warn = bios_message_warns(m);
    } else {
        if (m->bios_message[0])
            std::snprintf(line, sizeof line, "%s", m->bios_message);
        else
            std::snprintf(line, sizeof line, "%s %s", noun, zui_text("required"));
        warn = true;
    }
    coloured(warn ? t.warn : t.ok, line, true);
    // Without a stored path there is nothing to forget, so the button is left out.
    if (m->settings.bios_path[0]) {
        if (ImGui::Button(zui_text("Clear"), ImVec2(0.0f, 34.0f))) zui_pick_bios(m, "");
        if (ImGui::IsItemHovered()) {
            char tip[320];
            std::snprintf(tip, sizeof tip,
                          "Forget this file and look for %s automatically (beside the game, then in bios/).", noun);
            ImGui::BeginTooltip();
            ImGui::TextUnformatted(tip);
            ImGui::EndTooltip();
        }
    }
}

void fmv_block(LauncherModel* m, const LauncherTheme& t) {
    ImGui::Dummy(ImVec2(0.0f, 14.0f));
    coloured(
        t.text_muted,
        zui_text("Train this PC on the intro FMV, then rebuild with profile-guided optimization. Safe for rollback "
                 "netplay \xE2\x80\x94 each peer may optimize independently."),
        true);
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    // The button needs selected content with a path, a size text other than two dashes, and no job
    // running.
    bool can = m->content_selected && m->content_path[0] && std::strcmp(m->size_text, "--") != 0 && !m->busy;
    if (!can) ImGui::BeginDisabled();
    if (ImGui::Button(zui_text("Optimize FMV Playback"), ImVec2(0.0f, 34.0f))) zui_open_fmv_optimize_prompt(m);
    if (!can) ImGui::EndDisabled();
    // ImGui does not report hover on a disabled item by default. The flag is needed because the
    // tooltip explains why the button cannot be used.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        const char* tip = can ? "Instrument \xE2\x86\x92 play intro (~3 min) \xE2\x86\x92 rebuild with PGO. Uses "
                                "existing generated C (no setup wizard)."
                              : (m->busy ? "A build job is already running." : "Select a disc image first.");
        ImGui::SetTooltip("%s", tip);
    }
}

// The profile and its retail BIOS entry may both be missing; fixed OpenBIOS or general texts then
// take their place.
void unnamed_layout(LauncherModel* m, const LauncherTheme& t) {
    const LauncherRetailBios* retail = m->profile ? m->profile->retail_bios : nullptr;
    bool disc = m->profile && m->profile->disc_console;
    draw_row_label("BIOS", t);
    bios_text(m, t, retail ? zui_text(retail->placeholder) : "OpenBIOS", 96.0f);
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 96.0f);
    if (ImGui::Button(zui_text("Browse"), ImVec2(96.0f, 34.0f)))
        request_bios_picker(m, retail ? retail->picker_title : "Select BIOS file", false);
    // Read once, before the buttons below: a click may change the path within this frame, and the
    // disabled state has to be closed as it was opened.
    bool set = m->settings.bios_path[0] != '\0';
    // Other consoles have nothing to undo while the default is in use. The disc console goes on,
    // because its OpenBIOS button is shown even then, just disabled.
    if (!disc && !set) return;
    // Lines the second row up past the BIOS label above it.
    float indent = ImGui::CalcTextSize(zui_text("BIOS")).x + t.space_sm;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + indent);
    if (disc) {
        if (!set) ImGui::BeginDisabled();
        if (ImGui::Button(zui_text("Use OpenBIOS"), ImVec2(0.0f, 34.0f))) zui_pick_bios(m, "");
        if (!set) ImGui::EndDisabled();
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("%s", set ? "Switch to bundled OpenBIOS (no rebuild)." : "OpenBIOS is already selected.");
        if (m->jobs.fmv_optimize) fmv_block(m, t);
        return;
    }
    if (ImGui::Button(zui_text("Clear"), ImVec2(0.0f, 34.0f))) zui_pick_bios(m, "");
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip(
            "%s", retail ? retail->clear_tip : "Stop using this BIOS and go back to the one included with this build.");
}

}  // namespace

// Any single condition is enough: a usable BIOS with a path still in pending_bios_path warns. A
// null model does not warn.
bool bios_message_warns(const LauncherModel* m) {
    if (!m) return false;
    return !m->bios_usable || m->bios_rejected_prompt || m->bios_retail_prompt || m->bios_needs_build ||
           m->pending_bios_path[0] != '\0';
}

void draw_system_controls(LauncherModel* m, const LauncherTheme& t) {
    if (!m) return;
    draw_section_header("SYSTEM");
    // The larger padding applies to both layouts, and the early returns in unnamed_layout come
    // back here, so the pop is always reached.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(14.0f, 8.0f));
    if (m->bios_label)
        named_layout(m, t);
    else
        unnamed_layout(m, t);
    ImGui::PopStyleVar();
}

void section_draw_system(LauncherModel* m, const LauncherTheme& t) {
    if (!m) return;
    if (zui_begin_child_auto_y("system", 0.0f, true)) draw_system_controls(m, t);
    // Called whether or not the child reported itself visible, as ImGui children require; just the
    // content is skipped.
    zui_end_child_auto_y("system");
}
