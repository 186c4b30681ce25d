// The mod commit job's progress window: a fixed window in the middle of the
// launcher with the provider's progress, its latest message and, for a commit
// that can stop early, a way to cancel it.
#include "launcher/ui/mods/commit_progress.h"

#include <imgui.h>

#include "launcher/core/launcher_text.h"
#include "launcher/ui/kit/imgui_compat.h"

// Shows a running commit job and passes the user's wish to cancel back to it. Each frame it copies
// the job's progress into local variables, draws them, and reads the atomic cancel flag. The
// Cancel button only sets that flag; the window goes away once the job's running flag is off.
void draw_commit_progress_window(LauncherModCommitJob* job, const LauncherTheme& t) {
    if (!job || !job->running) return;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(420.0f, 0.0f), ImGuiCond_Always);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(t.bg.r, t.bg.g, t.bg.b, t.bg.a));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::Begin("Preparing game##launch_commit", nullptr, flags)) {
        ImGui::TextUnformatted(zui_text("Preparing your game..."));
        // The fraction starts negative, which selects the indeterminate bar, so that bar also
        // appears if the copy leaves the value untouched.
        float fraction = -1.0f;
        char message[1024] = {};
        commit_job_progress_copy(job, &fraction, message, sizeof message);
        if (fraction < 0.0f)
            zui_progress_indeterminate(ImVec2(-1.0f, 12.0f));
        else
            ImGui::ProgressBar(fraction, ImVec2(-1.0f, 12.0f), "");
        ImGui::PushTextWrapPos(0.0f);
        if (message[0]) ImGui::TextUnformatted(message);
        ImGui::TextUnformatted(zui_text(job->close_when_done ? "Closing when preparation finishes."
                                                             : "Checking and preparing your selected content. "
                                                               "Please wait."));
        ImGui::PopTextWrapPos();
        // The flag is read once per frame, so after a click the button gives way to the canceling
        // text on the next frame.
        bool canceling = job->cancel.load(std::memory_order_acquire);
        if (job->progress_operation && !canceling) {
            if (ImGui::Button(zui_text("Cancel"))) job->cancel.store(true, std::memory_order_release);
        } else if (canceling) {
            ImGui::TextUnformatted(zui_text("Canceling preparation..."));
        }
    }
    // End must be called whatever Begin returned, so it stands outside the block.
    ImGui::End();
    ImGui::PopStyleColor();
}
