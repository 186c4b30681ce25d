// The shell's table of what one family of screens draws from another, on a
// hidden window: the audio panel's buffer block shows the mods' option widget
// for the provider's diagnostics switch, and a click on it writes through the
// provider (not while a job runs).
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "launcher/core/console_profiles.h"
#include "launcher/core/debug_script.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/ui/kit/family_ops.h"
#include "launcher/ui/settings/settings_panels.h"
#include "launcher/ui/shell/launcher_shell.h"
#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/support/theme_in_use.h"
#include "tests/launcher/ui/settings/buffer_provider.h"

namespace {

LauncherTheme nes_theme() { return launcher_theme_for("nes"); }

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

void in_window(float w, float h, const std::function<void()>& fn) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(w, h));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("##panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ImGui::PopStyleVar();
    fn();
    ImGui::End();
}

// Clicks the given points one after another against a draw, by a debug
// script over a few frames (its end closes the model, so the action is
// cleared before and after).
void click_run(lt::GuiRig& rig, const std::vector<ImVec2>& points, const std::function<void()>& draw) {
    std::string script = "wait:1";
    for (const ImVec2& p : points) {
        char step[64];
        std::snprintf(step, sizeof step, "click:%d,%d", int(std::lround(p.x)), int(std::lround(p.y)));
        script += std::string(";") + step + ";wait:2";
    }
    rig.model().action = LAUNCHER_ACTION_NONE;
    dbg_script_load(script.c_str());
    for (int k = 0; k < 3 + 4 * int(points.size()); ++k) rig.frame(draw);
    dbg_script_load(nullptr);
    rig.model().action = LAUNCHER_ACTION_NONE;
}

TEST(AudioPanel, BufferBlockDrawsTheDiagnosticsSwitchWhichWritesThroughTheProvider) {
    LauncherTheme t = nes_theme();
    lt::ThemeInUse in_use(t);
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(700, 600));
    LauncherModel& m = rig.model();
    m.profile = &launcher_profile_nes;
    launcher_family_ops_install(&launcher_shell_family_ops);
    BufferProvider p;
    p.options = 2;
    m.mod_provider = &p.table;
    std::string text = rig.frame_text([&] { draw_audio_controls(&m, t); });
    EXPECT_TRUE(has(text, "Audio Buffer")) << text;
    EXPECT_TRUE(has(text, "Log buffer underruns")) << text;
    // The switch sits on the line above "Applies at next game start.".
    ImRect applies;
    auto draw = [&] {
        in_window(700, 600, [&] {
            draw_audio_controls(&m, t);
            applies = GImGui->LastItemData.Rect;
        });
    };
    struct Case {
        int busy;
        const char* want;
    } cases[] = {{1, ""}, {0, "psx.audio.low-latency/low-latency-audio/diagnostics=true"}};
    for (const Case& c : cases) {
        m.busy = uint8_t(c.busy);  // a running job forbids mod changes
        p.diagnostics = "false";
        p.last_set.clear();
        rig.frame(draw);
        float fh = ImGui::GetFrameHeight();
        ImVec2 box(applies.Min.x + fh * 0.5f, applies.Min.y - ImGui::GetStyle().ItemSpacing.y - fh * 0.5f);
        click_run(rig, {box}, draw);
        EXPECT_EQ(p.last_set, c.want) << "busy " << c.busy;
    }
    m.busy = 0;
    m.mod_provider = nullptr;
    launcher_family_ops_install(nullptr);
}

}  // namespace
