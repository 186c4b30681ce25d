// The DISPLAY panel of the settings screen: one row per display, presentation
// and rewind option the host offers, in a compact layout for hosts without
// advanced rendering and a full one otherwise. Rows change the live settings
// through the option operations; the panel keeps nothing between frames.
#include <imgui.h>

#include <cstring>

#include "launcher/core/launcher_text.h"
#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/setting_widgets.h"
#include "launcher/ui/pickers/picker_completions.h"
#include "launcher/ui/pickers/picker_requests.h"
#include "launcher/ui/settings/settings_panels.h"

namespace {

const char* const kFrameBlendTip =
    "Average each frame with the previous one.\nSteadies alternate-frame flicker transparency\n(thrusters, explosions) "
    "as a CRT would; costs a\nlittle motion ghosting.";
const char* const kVsyncCheckTip =
    "On: the swap waits for the panel \xE2\x80\x94 no tearing.\nOff: swap immediately \xE2\x80\x94 lowest display "
    "latency, may tear.\n\nThe runtime still paces frames to the console's own rate either way, so Off does not run "
    "the game fast.";
const char* const kVsyncComboTip =
    "VRR: software-paced presentation for variable-refresh displays.\nOn: the swap waits for the panel \xE2\x80\x94 no "
    "tearing.\nOff: swap immediately \xE2\x80\x94 lowest display latency, may tear.\nAdaptive: vsync while the game "
    "keeps up, immediate when it drops below the refresh rate.\n\nThe runtime still paces frames to the console's own "
    "rate either way, so Off does not run the game fast.";
const char* const kInternalResTip =
    "Renders the game at this height, not an upscale.\nCost grows with the square of the scale.\nMatch display uses "
    "your monitor's full resolution.\nApplies when the game starts.\nAuto renders at your monitor's resolution and "
    "steps down\nwhen the game would miss frames, then back up.\nNetplay: your view only; other players are "
    "unaffected.";
const char* const kSupersamplingTip =
    "Internal-resolution SSAA.\nOffline: full software/GL supersampling.\nNetplay (OpenGL): present quality via GPU "
    "FBO;\nCPU VRAM authority stays at 1x for snaps/digests.";
const char* const kFmvLockedTip = "Antialiasing is off, so video is presented with hard pixels.";
const char* const kScanlinesTip =
    "Darkens the gaps between display lines for a CRT look.\nApplied at the console's own scanline pitch; cleanest "
    "when the\nwindow is at least twice the console's line count tall.";
const char* const kRewindTip =
    "Preview earlier moments and continue from one (F8, or Select+R3).\nTurning rewind off clears the stored history.";
const char* const kRewindBufferTip =
    "How many local rewind snapshots to keep (50 / 100 / 150 / 200).\nKeeping more history uses more memory.\nTakes "
    "effect on the next launch.";
const char* const kRewindIntervalTip =
    "Frames between rewind snapshots (1 / 4 / 8 / 12 / 15 / 30).\nSmaller intervals give finer control when choosing "
    "a moment.\nTakes effect on the next launch.";

struct VsyncItem {
    int32_t value;
    const char* text;
};
// "Off" leads the list although its value is 2.
const VsyncItem vsync_items[] = {{2, "Off"}, {1, "On"}, {3, "Adaptive"}, {4, "VRR"}};

bool full_layout(const LauncherModel* m) {
    return m->window_size_offered || zui_renderer_choosable(m) || m->internal_resolution_offered ||
           m->antialiasing_offered || m->texture_filter_offered || m->screen_model_offered || m->scanlines_offered ||
           m->fmv_filter_offered || m->frame_interpolation_offered || m->rewind_offered || m->skip_fmv_offered;
}

// A checkbox row over a setting; the click goes to the toggle operation.
bool checkbox_row(LauncherModel* m, const LauncherTheme& t, const char* label, const char* id, int32_t value,
                  ZuiAdvanceFn toggle) {
    draw_setting_row(label, t, ImGui::GetFrameHeight());
    bool on = value != 0;
    bool clicked = ImGui::Checkbox(id, &on);
    if (clicked) toggle(m);
    return clicked;
}

void scoped_option_row(LauncherModel* m, const LauncherTheme& t, const char* scope, const char* label,
                       ZuiAdvanceFn advance, ZuiLabelFn label_of, const char* tip = nullptr) {
    ImGui::PushID(scope);
    draw_option_row(m, label, t, advance, label_of);
    if (tip) zui_item_tooltip_text(tip);
    ImGui::PopID();
}

void vsync_combo(LauncherModel* m, const LauncherTheme& t) {
    int count = m->vrr_offered ? 4 : 3;
    float widest = 0.0f;
    for (int i = 0; i < count; ++i) {
        float w = ImGui::CalcTextSize(zui_text(vsync_items[i].text)).x;
        if (w > widest) widest = w;
    }
    float w = combo_value_width("VSync", t, true, widest);
    draw_setting_row("VSync", t, w);
    ImGui::SetNextItemWidth(w);
    if (ImGui::BeginCombo("##vsync_mode", zui_text(zui_vsync_label(m)))) {
        for (int i = 0; i < count; ++i)
            if (settings_text_item(i, zui_text(vsync_items[i].text), vsync_items[i].value == m->settings.vsync, true))
                zui_set_vsync_mode(m, vsync_items[i].value);
        ImGui::EndCombo();
    }
    zui_item_tooltip_text(kVsyncComboTip);
}

void renderer_row(LauncherModel* m, const LauncherTheme& t) {
    int n = zui_renderer_count(m);
    float widest = 0.0f;
    for (int i = 0; i < n; ++i) {
        const char* l = zui_renderer_item_label(m, i);
        float w = ImGui::CalcTextSize(zui_text(l ? l : "")).x;
        if (w > widest) widest = w;
    }
    float w = combo_value_width("Renderer", t, true, widest);
    draw_setting_row("Renderer", t, w);
    ImGui::SetNextItemWidth(w);
    if (settings_combo_begin("##renderer")) {
        for (int i = 0; i < n; ++i) {
            const char* l = zui_renderer_item_label(m, i);
            if (!l || !*l) continue;
            if (settings_text_item(i, zui_text(l), i == m->settings.renderer_index, true)) zui_set_renderer(m, i);
        }
        ImGui::EndCombo();
    }
    settings_combo_preview(zui_text(zui_renderer_label(m)));
    if (ImGui::IsItemHovered()) {
        ImGui::BeginTooltip();
        ImGui::TextUnformatted(zui_text(zui_renderer_label(m)));
        ImGui::EndTooltip();
    }
    const char* note = zui_renderer_note(m);
    if (note && *note) settings_muted_text(t, zui_text(note), false);
}

void internal_resolution_row(LauncherModel* m, const LauncherTheme& t) {
    int n = zui_internal_resolution_count(m);
    float widest = 0.0f;
    for (int i = 0; i < n; ++i) {
        const char* l = zui_internal_resolution_label_at(m, i);
        float w = ImGui::CalcTextSize(zui_text(l ? l : "")).x;
        if (w > widest) widest = w;
    }
    float w = combo_value_width("Internal resolution", t, true, widest);
    draw_setting_row("Internal resolution", t, w);
    ImGui::SetNextItemWidth(w);
    int cur = zui_internal_resolution_index(m);
    if (settings_combo_begin("##internal_resolution")) {
        for (int i = 0; i < n; ++i) {
            const char* l = zui_internal_resolution_label_at(m, i);
            if (!l || !*l) continue;
            if (settings_text_item(i, zui_text(l), i == cur, true)) zui_set_internal_resolution(m, i);
        }
        ImGui::EndCombo();
    }
    settings_combo_preview(zui_text(zui_internal_resolution_label(m)));
    zui_item_tooltip_text(zui_text(kInternalResTip));
    const char* note = zui_internal_resolution_note(m);
    if (note && *note) settings_muted_text(t, zui_text(note), true);
}

void fmv_filter_row(LauncherModel* m, const LauncherTheme& t) {
    ImGui::PushID("fmv_filter");
    if (m->antialiasing_offered && m->settings.antialiasing == 0) {
        float w = option_value_width(m, "FMV filtering", t, zui_fmv_filter_cycle, zui_fmv_filter_label);
        draw_setting_row("FMV filtering", t, w);
        ImGui::BeginDisabled();
        settings_caption_button("##value", zui_text("Nearest"), ImVec2(w, 30.0f));
        ImGui::EndDisabled();
        zui_item_tooltip_text(kFmvLockedTip);
    } else {
        draw_option_row(m, "FMV filtering", t, zui_fmv_filter_cycle, zui_fmv_filter_label);
    }
    ImGui::PopID();
}

void scanline_rows(LauncherModel* m, const LauncherTheme& t) {
    draw_row_label("Scanlines", t);
    bool on = m->settings.scanlines != 0;
    if (ImGui::Checkbox("##scanlines", &on)) zui_scanlines_toggle(m);
    zui_item_tooltip_text(kScanlinesTip);
    if (!m->settings.scanlines) return;
    ImGui::PushID("scanline_strength");
    draw_row_label("Scanline strength", t);
    int strength = zui_scanline_strength(m);
    ImGui::SetNextItemWidth(150.0f);
    if (ImGui::SliderInt("##scanline_strength", &strength, 1, 100, "%d%%")) zui_set_scanline_strength(m, strength);
    ImGui::PopID();
}

void rewind_rows(LauncherModel* m, const LauncherTheme& t) {
    checkbox_row(m, t, "Rewind", "##rewind_enabled", m->settings.rewind_enabled, zui_rewind_toggle);
    zui_item_tooltip_text(kRewindTip);
    bool on = m->settings.rewind_enabled != 0;  // after this frame's click
    ImGui::PushID("rewind_buffer");
    draw_option_row(m, "Rewind buffer", t, zui_rewind_buffer_cycle, zui_rewind_buffer_label, on);
    if (on) zui_item_tooltip_text(kRewindBufferTip);
    ImGui::PopID();
    ImGui::PushID("rewind_interval");
    draw_option_row(m, "Rewind interval", t, zui_rewind_interval_cycle, zui_rewind_interval_label, on);
    if (on) zui_item_tooltip_text(kRewindIntervalTip);
    ImGui::PopID();
}

// The text after the last separator that still has a name after it, so a
// trailing separator stays with the last name.
const char* last_component(const char* path) {
    const char* best = path;
    for (const char* c = path; *c; ++c)
        if ((*c == '/' || *c == '\\') && c[1]) best = c + 1;
    return best;
}

void hd_pack_row(LauncherModel* m, const LauncherTheme& t, bool compact) {
    const LauncherSettings& s = m->settings;
    bool on = s.hd_textures != 0;
    if (ImGui::Checkbox(zui_text(compact ? "HD texture pack" : "HD textures"), &on)) zui_hd_textures_toggle(m);
    ImGui::SameLine(0.0f, 14.0f);
    char shown[192];
    if (compact) {
        float gap = ImGui::GetStyle().ItemSpacing.x;
        float w = ImGui::GetContentRegionAvail().x - 78.0f - gap;
        if (w < 50.0f) w = 50.0f;
        ellipsize_left(s.hd_pack_dir[0] ? s.hd_pack_dir : "(not set)", shown, sizeof shown, w);
        ImGui::AlignTextToFramePadding();
        settings_muted_text(t, shown, false);
        ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 78.0f);
        if (ImGui::Button(zui_text("Browse"), ImVec2(78.0f, 30.0f)))
            request_folder_picker(m, "Select HD pack folder (contains hires.txt)", completion_set_hd_texture_pack(m));
    } else {
        ellipsize_left(s.hd_pack_dir[0] ? last_component(s.hd_pack_dir) : "(none selected)", shown, sizeof shown,
                       ImGui::GetContentRegionAvail().x);
        ImGui::AlignTextToFramePadding();
        settings_muted_text(t, shown, false);
        if (s.hd_pack_dir[0] && ImGui::IsItemHovered()) {
            ImGui::BeginTooltip();
            ImGui::TextUnformatted(s.hd_pack_dir);
            ImGui::EndTooltip();
        }
    }
}

void compact_rows(LauncherModel* m, const LauncherTheme& t) {
    LauncherSettings& s = m->settings;
    draw_window_scale_combo(m, t);
    draw_render_thread_rows(m, t);
    draw_fullscreen_combo(m, t);
    if (m->layout_count > 0)
        scoped_option_row(m, t, "screen_layout", "Screen layout", zui_screen_layout_cycle, zui_screen_layout_label);
    draw_aspect_ratio_row(m, t);
    if (m->integer_scale_offered)
        checkbox_row(m, t, "Integer scaling", "##intscale", s.integer_scaling, zui_integer_scale_toggle);
    if (m->sharp_filter_offered)
        draw_option_row(m, "Scaling filter", t, zui_filter_cycle, zui_filter_label);
    else if (!m->display_flag)
        checkbox_row(m, t, "Linear filtering", "##filter", s.linear_filtering, zui_linear_filter_toggle);
    if (m->affine_smoothing_offered)
        checkbox_row(m, t, "Affine background smoothing", "##affine_filter", s.affine_smoothing,
                     zui_affine_smoothing_toggle);
    if (m->frame_blend_offered) {
        checkbox_row(m, t, "Frame blending", "##frame_blend", s.frame_blend, zui_frame_blend_toggle);
        zui_item_tooltip_text(kFrameBlendTip);
    }
    if (m->run_ahead_offered) draw_run_ahead_combo(m, t);
    if (m->vsync_offered && !draw_vsync_mod_lock(m, t)) {
        checkbox_row(m, t, "VSync", "##vsync", s.vsync != 2, zui_vsync_toggle);
        zui_item_tooltip_text(kVsyncCheckTip);
    }
    if (m->custom_shader_offered) draw_shader_row(m, t);
    if (m->hd_textures_offered) hd_pack_row(m, t, true);
}

void full_rows(LauncherModel* m, const LauncherTheme& t) {
    LauncherSettings& s = m->settings;
    if (m->window_size_offered)
        draw_option_row(m, "Window size", t, zui_window_width_cycle, zui_window_size_label);
    else
        draw_window_scale_combo(m, t);
    if (m->integer_scale_offered)
        checkbox_row(m, t, "Integer scaling", "##intscale", s.integer_scaling, zui_integer_scale_toggle);
    if (zui_renderer_choosable(m)) renderer_row(m, t);
    draw_render_thread_rows(m, t);
    if (zui_internal_resolution_available(m))
        internal_resolution_row(m, t);
    else if (m->internal_resolution_offered)
        scoped_option_row(m, t, "supersampling", "Supersampling", zui_supersampling_cycle, zui_supersampling_label,
                          kSupersamplingTip);
    draw_fullscreen_combo(m, t);
    if (m->layout_count > 0)
        scoped_option_row(m, t, "screen_layout", "Screen layout", zui_screen_layout_cycle, zui_screen_layout_label);
    draw_aspect_ratio_row(m, t);
    if (m->sharp_filter_offered)
        draw_option_row(m, "Scaling filter", t, zui_filter_cycle, zui_filter_label);
    else if (m->texture_filter_offered)
        draw_option_row(m, "Texture filtering", t, zui_texture_filter_cycle, zui_texture_filter_label);
    else if (!m->display_flag)
        checkbox_row(m, t, "Linear filtering", "##filter", s.linear_filtering, zui_linear_filter_toggle);
    if (m->frame_blend_offered) {
        checkbox_row(m, t, "Frame blending", "##frame_blend", s.frame_blend, zui_frame_blend_toggle);
        zui_item_tooltip_text(kFrameBlendTip);
    }
    if (m->antialiasing_offered)
        scoped_option_row(m, t, "antialiasing", "Antialiasing", zui_antialiasing_cycle, zui_antialiasing_label);
    if (m->fmv_filter_offered) fmv_filter_row(m, t);
    if (m->affine_smoothing_offered)
        checkbox_row(m, t, "Affine background smoothing", "##affine_filter", s.affine_smoothing,
                     zui_affine_smoothing_toggle);
    if (m->custom_shader_offered) draw_shader_row(m, t);
    if (m->screen_model_offered) draw_option_row(m, "Screen model", t, zui_screen_model_cycle, zui_screen_model_label);
    if (m->scanlines_offered) scanline_rows(m, t);
    if (m->frame_interpolation_offered && s.renderer_index != 0) {
        checkbox_row(m, t, "Frame interpolation", "##fi", s.frame_interpolation, zui_frame_interpolation_toggle);
        if (s.frame_interpolation)
            draw_option_row(m, "Presentation target", t, zui_present_target_cycle, zui_present_target_label);
    }
    if (m->vsync_offered && !draw_vsync_mod_lock(m, t)) vsync_combo(m, t);
    if (m->skip_fmv_offered) checkbox_row(m, t, "Skip FMVs", "##skipfmv", s.skip_fmvs, zui_skip_fmv_toggle);
    if (m->rewind_offered) rewind_rows(m, t);
    if (m->run_ahead_offered) draw_run_ahead_combo(m, t);
    if (m->hd_textures_offered) hd_pack_row(m, t, false);
}

}  // namespace

bool display_section_tall(const LauncherModel* m) {
    if (!m) return false;
    return m->window_size_offered || zui_renderer_choosable(m) || m->internal_resolution_offered ||
           m->antialiasing_offered || m->texture_filter_offered || m->screen_model_offered || m->scanlines_offered ||
           m->fmv_filter_offered || m->frame_interpolation_offered || m->rewind_offered || m->skip_fmv_offered ||
           (m->aspect_labels && m->aspect_count >= 1) || m->aspect_mask != 0 || m->custom_shader_offered ||
           m->sharp_filter_offered || m->affine_smoothing_offered || m->frame_blend_offered || m->vsync_offered ||
           m->run_ahead_offered || m->layout_count >= 1 || m->integer_scale_offered || m->hd_textures_offered;
}

void draw_display_controls(LauncherModel* m, const LauncherTheme& t) {
    if (!m) return;
    draw_section_header("DISPLAY");
    if (full_layout(m))
        full_rows(m, t);
    else
        compact_rows(m, t);
}

void section_draw_video(LauncherModel* m, const LauncherTheme& t) {
    if (!m) return;
    if (!display_section_tall(m) && settings_two_columns) {
        if (ImGui::BeginChild("disp", ImVec2(0.0f, 0.0f), true,
                              ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse))
            draw_display_controls(m, t);
        ImGui::EndChild();
        return;
    }
    if (zui_begin_child_auto_y("disp", 0.0f, true)) draw_display_controls(m, t);
    zui_end_child_auto_y("disp");
}
