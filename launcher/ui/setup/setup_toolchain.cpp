// The setup wizard's first page for hosts that compile the game on this
// machine: the portable build toolchain, installed from a zip the user chose
// (or the update offer when a newer pack exists), before BIOS and content.
#include <imgui.h>

#include <cstdio>

#include "core/bounded.h"
#include "launcher/core/jobs.h"
#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/pickers/picker_completions.h"
#include "launcher/ui/pickers/picker_requests.h"
#include "launcher/ui/setup/setup_wizard.h"

namespace {

// Draws one wizard page inside the popup its caller has begun, reading and writing toolchain
// fields of the model directly. The download checkbox decides whether the zip row appears, and the
// row's picker delivers its result through a completion rather than a return value. The main
// button starts the job; if the model is then busy, the page closes and ends the popup itself and
// shows the progress window in the same frame. The return value tells the caller whether the popup
// is still its to end.
void link(const char* label, const char* url) {
    zui_text_link_open_url(label, url);
    setup_observe(label);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", url);
}

void draw_zip_row(LauncherModel* m, const LauncherTheme& t) {
    setup_space(8.0f);
    setup_text_coloured(t.accent, "Toolchain zip");
    char hint[256];
    std::snprintf(hint, sizeof hint,
                  "Select a cmake-clang-v1-*.zip release asset from %s (for machines without a network).",
                  SETUP_TOOLCHAIN_REPO);
    setup_text_wrapped(t.text_muted, hint);
    link("Open velmar-toolchains releases", SETUP_TOOLCHAIN_RELEASES_URL);
    setup_space(4.0f);
    ImGui::AlignTextToFramePadding();
    // The mark follows from the path being non-empty; the zip itself is not opened or checked
    // here.
    if (m->toolchain_zip_path[0])
        setup_text_coloured(t.ok, "OK");
    else
        setup_text_coloured(t.warn, "Needed");
    ImGui::SameLine();
    if (m->toolchain_zip_path[0]) {
        char path[220];
        cyc_copy_text(path, m->toolchain_zip_path, true);
        // Shortens the path to fit 320 pixels, which leaves room for the button on the same row.
        char shown[220];
        ellipsize_left(path, shown, sizeof shown, 320.0f);
        setup_text_coloured(t.text, shown);
    } else {
        setup_text_coloured(t.text_muted, "(none selected)");
    }
    ImGui::SameLine();
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12.0f, 6.0f));
    if (ImGui::Button("Browse zip\xE2\x80\xA6##tc", ImVec2(128.0f, 32.0f))) {
        FilePickerRequest req;
        req.kind = 0;
        req.title = "Select cmake-clang-v1 toolchain zip";
        req.filters = {"*.zip"};
        req.filter_label = "Toolchain zip archives";
        req.start_path = m->toolchain_zip_path;
        // The wizard modal looks for this flag on the built-in browser and then draws the browser
        // inside its own popup in place of the page.
        req.in_wizard = true;
        req.on_done = completion_toolchain_zip(m);
        run_file_picker(m, req);
    }
    setup_observe("Browse zip");
    ImGui::PopStyleVar();
}

}  // namespace

bool draw_setup_toolchain_page(LauncherModel* m, const LauncherTheme& t) {
    // Selects the update wording for the whole frame. It needs an installed toolchain, an offer,
    // and no earlier choice to keep the current one; a fresh install therefore gets the "Build
    // tools" text.
    bool update = m->toolchain_present && m->toolchain_update_offered && !m->toolchain_keep_current;
    const char* title = (m->title && m->title[0]) ? m->title : "this game";
    char text[512];
    setup_text_coloured(t.accent, update ? "Toolchain update" : "Build tools");
    // Both formats take exactly one string, the title, so an edit to either must keep a single %s.
    std::snprintf(text, sizeof text,
                  update ? "%s found a newer portable cmake/clang pack. Update now (recommended), keep your current "
                           "install for this session, or install from an offline zip."
                         : "%s builds game sources on your machine. Install the portable cmake/clang pack "
                           "(cmake-clang-v1), or provide a matching zip for offline setup.",
                  title);
    setup_text_wrapped(t.text_muted, text);
    setup_space(12.0f);
    setup_text_coloured(t.accent, "1. Portable toolchain");
    setup_text_wrapped(
        t.text_muted,
        "Automatic download pulls the latest cmake-clang-v1 release and caches it for reuse across titles (no "
        "per-game version pin). Uncheck to browse a local zip instead (for offline machines, grab a release "
        "asset from the repo below).");
    if (update || m->toolchain_installed_version[0] || m->toolchain_latest_version[0]) {
        setup_space(4.0f);
        const char* dash = "\xE2\x80\x94";
        char line[160];
        std::snprintf(line, sizeof line, "Installed: %s   Latest: %s",
                      m->toolchain_installed_version[0] ? m->toolchain_installed_version : dash,
                      m->toolchain_latest_version[0] ? m->toolchain_latest_version : dash);
        setup_text_coloured(update ? t.warn : t.ok, line);
    }
    setup_space(4.0f);
    setup_text_coloured(t.text_muted, "Source / manual download:");
    ImGui::SameLine();
    link(SETUP_TOOLCHAIN_REPO, SETUP_TOOLCHAIN_URL);
    setup_space(6.0f);
    // ImGui edits a bool while the model holds an integer, so the value goes through a local and
    // is written back when the box is toggled.
    bool download = m->toolchain_auto_download != 0;
    if (ImGui::Checkbox(update ? "Download toolchain update##tc" : "Download latest portable toolchain##tc",
                        &download)) {
        m->toolchain_auto_download = download ? 1 : 0;
        // Cleared before the status lines are drawn further down, so an earlier message is gone in
        // the same frame.
        if (download) m->disc_message[0] = '\0';
    }
    setup_observe("download");
    // Reads the model after the checkbox, so unticking it shows the zip row at once.
    if (!m->toolchain_auto_download) draw_zip_row(m, t);
    draw_setup_status_lines(m, t);
    setup_space(14.0f);
    bool ready = zui_toolchain_ready(m);
    ImGui::BeginDisabled(!ready);
    bool next = ImGui::Button(update ? "Update##tc_next" : "Next##tc_next", ImVec2(140.0f, 34.0f));
    ImGui::EndDisabled();
    setup_observe("next");
    // ImGui reports no hover for a disabled item without this flag, and the reason is needed just
    // then. The test still refers to the button, because nothing since has added an item.
    if (!ready && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", "Enable automatic download or select a toolchain zip");
    if (next) {
        zui_start_toolchain_job(m);
        // Busy is the sign that the job really started. If it did not, the page is drawn to its
        // end and the popup stays open.
        if (m->busy) {
            ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
            draw_setup_progress_modal(m, t);
            // The popup has already been ended, so the caller must not call EndPopup again.
            return false;
        }
    }
    if (update) {
        ImGui::SameLine();
        if (ImGui::Button("Skip for now##tc_skip", ImVec2(140.0f, 34.0f))) zui_keep_toolchain(m);
        setup_observe("skip");
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", "Keep the installed toolchain for this session.");
    }
    // The last item is a button here, which lets the caller put Quit on the same line.
    return true;
}
