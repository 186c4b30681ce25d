// The Assist Tools page: the host's optional assist mode, its whole-number
// fast-forward speed and the host's global shortcuts with their keys and, where
// a pad can be used, their controller buttons or chords.
#include <imgui.h>

#include "launcher/core/launcher_ports.h"
#include "launcher/core/launcher_text.h"
#include "launcher/input/binds.h"
#include "launcher/input/pad_frame.h"
#include "launcher/ui/controllers/controller_config.h"
#include "launcher/ui/controllers/controller_widgets.h"
#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/kit/launcher_kit.h"

using namespace ctlui;

void draw_assist_tools_page(LauncherModel* m, const LauncherTheme& t) {
    if (!m) return;
    zui_begin_child_auto_y("assist_tools_page", 0.0f, true);
    draw_section_header("ASSIST TOOLS / CHEATS");

    bool on = m->settings.assist_enabled != 0;
    if (ImGui::Checkbox(zui_text("Enable Assist Tools / Cheats"), &on)) m->settings.assist_enabled = on ? 1 : 0;

    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    const char* about = static_cast<const char*>(m->assist_aux);
    if (about && about[0])
        wrapped_text(t.text_muted, about);
    else
        wrapped_text(t.text_muted, zui_text("This optional host mode enables game-specific convenience features. "
                                            "The game window should disclose when it is active."));

    // Hosts with a finer speed scale set the speed on the controller screen.
    if (m->hotkey_limit <= 1 && m->count_cap > m->count_floor) {
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        coloured_text(t.accent_alt, zui_text("FAST-FORWARD SPEED"));
        coloured_text(t.text_muted, zui_text("Target emulation speed while Fast-forward is held or latched."));
        int speed = m->settings.fast_forward_speed;
        ImGui::SetNextItemWidth(360.0f);
        if (ImGui::SliderInt("##assist_fast_forward_speed", &speed, m->count_floor, m->count_cap, "%dx",
                             ImGuiSliderFlags_AlwaysClamp))
            m->settings.fast_forward_speed = speed;
    }

    const auto* names = static_cast<const char* const*>(m->shortcut_aux);
    if (m->shortcut_count > 0 && names) {
        bool assist = m->assist_tools_offered != 0;
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        coloured_text(t.accent_alt, zui_text(assist ? "ASSIST CONTROLS" : "HOST SHORTCUTS"));
        coloured_text(t.text_muted,
                      zui_text(assist ? "Global controls; they only operate while Assist Tools is enabled."
                                      : "Press a controller button or chord."));
        int pad_count = 0;
        const LauncherPadInfo* pads = launcher_connected_pads(&pad_count);
        draw_shortcut_table(m, t, SHORTCUT_TABLE_ASSIST, pads, pad_count);

        if (ImGui::Button(zui_text(assist ? "Reset Assist Controls" : "Reset Host Shortcuts"))) {
            zui_reset_host_shortcuts(m);
            // The disc console keeps its shortcut keys in its own file as well.
            for (int i = 0; i < m->shortcut_count; ++i) binds_psx_set_hotkey(m, i, m->settings.shortcut_keys[i]);
        }
        if (m->capture.capturing && m->capture.shortcut_capture)
            coloured_text(t.warn, zui_text("Listening... (Esc cancels, Backspace unbinds)"));
    }
    zui_end_child_auto_y("assist_tools_page");
}
