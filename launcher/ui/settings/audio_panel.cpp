// The AUDIO panel of the settings screen: sample rate, volume, output device,
// high-quality SPU and MSU-1 music, the launcher's language, and the audio
// buffer of a mod provider's low-latency feature, which the provider stores.
#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/api/mod_provider.h"
#include "launcher/core/jobs.h"
#include "launcher/core/launcher_text.h"
#include "launcher/ui/kit/family_ops.h"
#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/setting_widgets.h"
#include "launcher/ui/pickers/picker_completions.h"
#include "launcher/ui/pickers/picker_requests.h"
#include "launcher/ui/settings/settings_panels.h"

namespace {

void volume_row(LauncherModel* m, const LauncherTheme& t) {
    draw_setting_row("Volume", t, 150.0f);
    ImGui::PushID("vol");
    if (ImGui::Button("-", ImVec2(32.0f, 30.0f))) zui_volume_step(m, -5);
    ImGui::SameLine(0.0f, 6.0f);
    char text[16];
    std::snprintf(text, sizeof text, "%d%s", m->settings.volume, "%");
    ImVec2 slot = ImGui::GetCursorScreenPos();
    float tw = ImGui::CalcTextSize(text).x;
    ImGui::Dummy(ImVec2(74.0f, 30.0f));
    ImVec2 at(slot.x + (74.0f - tw) * 0.5f, slot.y + (30.0f - ImGui::GetTextLineHeight()) * 0.5f);
    ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), text);
    if (GImGui->LogEnabled) ImGui::LogRenderedText(&at, text, nullptr);
    ImGui::SameLine(0.0f, 6.0f);
    if (ImGui::Button("+", ImVec2(32.0f, 30.0f))) zui_volume_step(m, 5);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", "Adjust the game's output volume.");
    ImGui::PopID();
}

void device_row(LauncherModel* m, const LauncherTheme& t) {
    draw_row_label("Output device", t);
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
    const char* current = m->settings.audio_device;
    if (settings_combo_begin("##audiodev")) {
        if (settings_text_item(0, zui_text("(system default)"), current[0] == '\0', true))
            zui_set_audio_device(m, nullptr);
        for (int i = 0; i < m->audio_device_count; ++i) {
            const char* name = m->audio_devices[i];
            if (!name || !*name) continue;
            if (settings_text_item(i + 1, name, std::strcmp(name, m->settings.audio_device) == 0, true)) {
                char kept[128];
                std::snprintf(kept, sizeof kept, "%s", name);
                zui_set_audio_device(m, kept);
            }
        }
        ImGui::EndCombo();
    }
    settings_combo_preview(zui_text(zui_audio_device_label(m)));
}

void msu1_rows(LauncherModel* m, const LauncherTheme& t) {
    bool on = m->settings.msu1_enabled != 0;
    if (ImGui::Checkbox(zui_text("Enable MSU-1 music"), &on)) zui_msu1_music_toggle(m);
    if (m->msu1_note && *m->msu1_note) {
        ImGui::SameLine(0.0f, 6.0f);
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(t.accent.r, t.accent.g, t.accent.b, t.accent.a));
        ImGui::TextUnformatted("(?)");
        ImGui::PopStyleColor();
        if (ImGui::IsItemHovered()) {
            ImGui::BeginTooltip();
            ImGui::PushTextWrapPos(360.0f);
            ImGui::TextUnformatted(m->msu1_note);
            ImGui::PopTextWrapPos();
            ImGui::EndTooltip();
        }
    }
    ImGui::SameLine(0.0f, 14.0f);
    float gap = ImGui::GetStyle().ItemSpacing.x;
    float w = ImGui::GetContentRegionAvail().x - 78.0f - gap;
    if (w < 50.0f) w = 50.0f;
    char shown[192];
    ellipsize_left(m->settings.msu1_dir[0] ? m->settings.msu1_dir : zui_text("(not set)"), shown, sizeof shown, w);
    ImGui::AlignTextToFramePadding();
    settings_muted_text(t, shown, false);
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 78.0f);
    if (ImGui::Button(zui_text("Browse"), ImVec2(78.0f, 30.0f)))
        request_folder_picker(m, "Select MSU-1 music folder", completion_set_msu1_folder(m));
}

bool provider_complete(const ZindelLauncherCModProvider* p) {
    return p && p->feature_count && p->get_feature && p->get_feature_option && p->set_feature_option;
}

}  // namespace

bool audio_section_tall(const LauncherModel* m) {
    return m && (m->audio_section_offered || m->language_count > 0 || m->audio_device_count > 0);
}

void draw_audio_buffer_settings(LauncherModel* m, const LauncherTheme& t) {
    if (!m) return;
    ZindelLauncherCModProvider* p = m->mod_provider;
    if (!provider_complete(p)) return;
    int count = p->feature_count(p->user);
    ZindelLauncherCModFeature f;
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
        std::memset(&f, 0, sizeof f);
        if (!p->get_feature(p->user, i, &f)) continue;
        if (std::strcmp(f.id, "low-latency-audio") != 0 || std::strcmp(f.package_id, "psx.audio.low-latency") != 0)
            continue;
        if (!zui_mod_feature_switchable(p, &f)) continue;
        found = true;
    }
    if (!found) return;
    ImGui::PushID("audio_buffer_settings");
    bool live = zui_mods_allowed(m) && f.enabled;
    if (!live) ImGui::BeginDisabled();
    for (int k = 0; k < f.option_count; ++k) {
        ZindelLauncherCModOption o;
        std::memset(&o, 0, sizeof o);
        if (!p->get_feature_option(p->user, f.package_id, f.id, k, &o)) continue;
        if (std::strcmp(o.id, "target_ms") == 0 && o.min == 20 && o.max == 180 && o.step == 5) {
            if (o.disabled) ImGui::BeginDisabled();
            draw_setting_row("Audio Buffer", t, 150.0f);
            ImGui::SetNextItemWidth(150.0f);
            int32_t ms = int32_t(std::strtol(o.value, nullptr, 10));
            if (draw_audio_buffer_slider("##buffer", &ms) && !o.disabled) {
                char text[16];
                std::snprintf(text, sizeof text, "%d", ms);
                if (!p->set_feature_option(p->user, f.package_id, f.id, o.id, text)) set_mod_error_text(m);
            }
            if (o.disabled) ImGui::EndDisabled();
        } else if (std::strcmp(o.id, "diagnostics") == 0) {
            // The mods' option widget, which writes through the provider itself.
            if (launcher_family_ops().draw_mod_option) launcher_family_ops().draw_mod_option(m, f, o);
        }
    }
    if (!live) ImGui::EndDisabled();
    ImGui::TextDisabled("%s", zui_text("Applies at next game start."));
    ImGui::PopID();
}

void draw_audio_controls(LauncherModel* m, const LauncherTheme& t) {
    if (!m) return;
    draw_section_header("AUDIO");
    if (!(m->profile && m->profile->audio_page_flag)) {
        ImGui::PushID("sample_rate");
        draw_option_row(m, "Sample rate", t, zui_sample_rate_cycle, zui_sample_rate_label);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", "Choose the host audio output sample rate. Game and music speed stay unchanged.");
        ImGui::PopID();
    }
    volume_row(m, t);
    if (m->audio_device_count > 0 && m->audio_devices) device_row(m, t);
    if (m->audio_section_offered) {
        draw_setting_row("High-quality SPU", t, ImGui::GetFrameHeight());
        bool on = m->settings.spu_high_quality != 0;
        if (ImGui::Checkbox("##spuhq", &on)) zui_spu_hq_toggle(m);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s",
                              "Enhance supported SPU voices after verification. CD/XA movie audio immediately uses the "
                              "full original mix; other unsupported mixes fall back after verification. No extra delay "
                              "is added.");
    }
    if (m->msu1_offered) msu1_rows(m, t);
    if (m->language_count > 0) {
        ImGui::Dummy(ImVec2(0.0f, 6.0f));
        draw_section_header("LOCALIZATION");
        draw_option_row(m, "Language", t, zui_language_cycle, zui_language_label);
    }
    draw_audio_buffer_settings(m, t);
}

void section_draw_audio(LauncherModel* m, const LauncherTheme& t) {
    if (!m) return;
    if (!audio_section_tall(m) && settings_two_columns) {
        if (ImGui::BeginChild("audio", ImVec2(0.0f, 0.0f), true,
                              ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse))
            draw_audio_controls(m, t);
        ImGui::EndChild();
        return;
    }
    if (zui_begin_child_auto_y("audio", 0.0f, true)) draw_audio_controls(m, t);
    zui_end_child_auto_y("audio");
}
