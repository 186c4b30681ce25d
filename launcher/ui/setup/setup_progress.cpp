// The "Setup progress" window shown over everything while a setup or build
// job runs: what runs, the job's latest status in at most two lines, a bar
// with the job's fraction (or a spinner when it has none) and the message line.
#include <imgui.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/ui/setup/setup_wizard.h"

namespace {

// Draws a modal popup from the launcher model and changes nothing in the model. The status text
// takes two paths: one helper picks its colour, the other bisects over cut points until ImGui
// measures the text within the box. The wizard ends its own popup before it calls the draw
// function, so this window opens at the same popup level whichever page started the job.
ImVec4 v4(const LauncherColour& c) { return ImVec4(c.r, c.g, c.b, c.a); }

const char* const kEllipsis = "\xE2\x80\xA6";

bool fits(const std::string& text, float wrap_width, float max_height) {
    return ImGui::CalcTextSize(text.c_str(), nullptr, false, wrap_width).y <= max_height;
}

bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

bool setup_status_is_warning(const char* s) {
    if (!s || !s[0]) return false;
    // The first word counts only at the very start, the two phrases anywhere, and case matters:
    // "Warning: low space" gives false.
    return std::strncmp(s, "WARNING", 7) == 0 || std::strstr(s, "Do not close") || std::strstr(s, "DO NOT");
}

std::string setup_status_fit(const char* status, float wrap_width, float max_height) {
    std::string text = status ? status : "";
    if (fits(text, wrap_width, max_height)) return text;
    // Halve the range of cut points, which are the starts of UTF-8
    // characters only, so no character is ever drawn broken.
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if (!continuation_byte(text[i])) starts.push_back(i);
    size_t lo = 0, hi = starts.size() - 1;  // starts[lo] fits (the empty prefix at least)
    while (lo < hi) {
        // Rounds up so that the range shrinks even when lo is kept. With 8 starts (lo 0, hi 7) mid
        // is 4; if that fits, mid becomes 6; if that does not, hi is 5 and mid 5. Rounding down
        // would give 4 again for lo 4, hi 5 and loop forever.
        size_t mid = lo + (hi - lo + 1) / 2;
        if (fits(text.substr(0, starts[mid]) + kEllipsis, wrap_width, max_height))
            lo = mid;
        else
            hi = mid - 1;
    }
    return text.substr(0, starts[lo]) + kEllipsis;
}

void draw_setup_progress_modal(LauncherModel* m, const LauncherTheme& t) {
    if (!m) return;
    const char* id = "Setup progress";
    if (!ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(480.0f, 0.0f), ImVec2(480.0f, vp->Size.y));
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                             ImGuiWindowFlags_AlwaysAutoResize;
    if (!ImGui::BeginPopupModal(id, nullptr, flags)) return;
    // Wrap positions are window-local x values, so the cursor offset is added to the free width.
    float wrap = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;

    const char* heading = m->job_title;
    if (!heading[0])
        heading =
            (m->jobs.disc_prepare_button && m->jobs.disc_prepare_button[0]) ? m->jobs.disc_prepare_button : "Setup";
    ImGui::PushStyleColor(ImGuiCol_Text, v4(t.accent));
    ImGui::TextUnformatted(heading);
    ImGui::PopStyleColor();

    const char* title = (m->title && m->title[0]) ? m->title : "this game";
    ImGui::PushTextWrapPos(wrap);
    ImGui::PushStyleColor(ImGuiCol_Text, v4(t.text_muted));
    ImGui::Text("Please wait \xE2\x80\x94 %s is working. Do not close this window.", title);
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0.0f, 14.0f));

    const char* status = m->job_status[0] ? m->job_status : "Working\xE2\x80\xA6";
    bool warning = setup_status_is_warning(m->job_status);
    // Two lines plus one pixel of slack: at a line height of 13 the limit is 27, so two lines (26)
    // pass and three (39) are cut.
    float box_h = ImGui::GetTextLineHeight() * 2.0f + 1.0f;
    float free_w = ImGui::GetContentRegionAvail().x;
    std::string shown = setup_status_fit(status, free_w, box_h);
    float top = ImGui::GetCursorPosY();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + free_w);
    ImGui::PushStyleColor(ImGuiCol_Text, v4(warning ? t.warn : t.accent));
    ImGui::TextUnformatted(shown.c_str());
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
    // Moves to the bottom of the box whatever height the text took, so the bar does not jump when
    // a status changes from one line to two.
    ImGui::SetCursorPosY(top + box_h);

    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    // A negative job_progress means that the job reports no fraction.
    float fraction = m->job_progress >= 0.0f ? m->job_progress : m->job_spinner;
    // The empty overlay suppresses the percentage that ImGui prints when it is given null.
    ImGui::ProgressBar(fraction, ImVec2(-1.0f, 14.0f), "");

    if (m->disc_message[0]) {
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        ImGui::PushTextWrapPos(wrap);
        ImGui::PushStyleColor(ImGuiCol_Text, v4(t.warn));
        ImGui::TextUnformatted(m->disc_message);
        ImGui::PopStyleColor();
        ImGui::PopTextWrapPos();
    }
    ImGui::EndPopup();
}
