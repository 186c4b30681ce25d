// The setting rows the display and audio panels are made of: a muted label on
// the left and a control right-aligned at a width that fits its values, the
// window-scale, fullscreen and run-ahead combos, VSync held off by a mod, the
// aspect button and the render-thread toggles.
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstring>

#include "launcher/core/launcher_text.h"
#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/setting_widgets.h"
#include "launcher/ui/settings/settings_panels.h"

namespace {

// Draws launcher setting rows in immediate mode. A row first works out the width of its control,
// then draw_setting_row draws the label and leaves the cursor where the control must come next,
// and a change made in the control goes to the model in the same frame. That order matters,
// because combo_value_width measures the room from the start of the row, before the label has
// moved the cursor. Combo rows measure their own list of texts, cycling rows go through
// option_value_width, and checkboxes use the frame height. Apart from setting_row_observer,
// nothing is kept here between frames.
ImVec4 v4(const LauncherColour& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// One combo entry: the number kept in the settings and the untranslated text, which goes through
// zui_text wherever it is measured or drawn.
struct Choice {
    int32_t value;
    const char* text;
};
const Choice fullscreen_choices[] = {{0, "Off"}, {1, "Borderless"}, {2, "Exclusive"}};
const Choice window_scale_choices[] = {{1, "1x"}, {2, "2x"}, {3, "3x"}, {4, "4x"}, {5, "5x"}, {6, "6x"}};
// draw_run_ahead_combo indexes this table with the stored value, so entry i must hold value i, and
// the 0 to 4 test there must change along with the table.
const Choice run_ahead_choices[] = {{0, "Off"}, {1, "1 frame"}, {2, "2 frames"}, {3, "3 frames"}, {4, "4 frames"}};

// The array is taken by reference so that N is deduced and the loop covers the whole table. The
// texts are measured after zui_text, since that is what gets drawn, and a table measured in
// another language may come out wider.
template <size_t N>
float widest_choice(const Choice (&table)[N]) {
    float w = 0.0f;
    for (const Choice& c : table) {
        float x = ImGui::CalcTextSize(zui_text(c.text)).x;
        if (x > w) w = x;
    }
    return w;
}

// Finds the tooltip by an exact match on the untranslated label, so rewording a label in a row
// without changing it here drops its tooltip silently. Null means the row has no help; label
// itself must not be null, as strcmp reads it.
const char* help_for(const char* label) {
    static const char* const help[][2] = {
        {"Volume", "Adjust output volume without changing game speed."},
        {"Sample rate", "Choose the host audio output sample rate; game speed is unchanged."},
        {"High-quality SPU", "Enhanced audio processing where supported; audible differences can be subtle."},
        {"VSync",
         "Synchronize presentation with the display to reduce tearing. This does not increase game simulation "
         "speed."},
        {"Renderer", "Choose the graphics backend. OpenGL is needed for external texture replacements."},
        {"Internal resolution", "Choose the resolution used to draw the game; higher settings require more GPU work."},
        {"Dynamic resolution", "Allow internal resolution to decrease when the GPU cannot keep up."},
        {"Lowest resolution", "Lowest resolution permitted by dynamic resolution."},
        {"Antialiasing", "Smooth polygon edges; higher quality can require more GPU work."},
        {"FMV filtering", "Choose how original video frames are scaled. This does not add video detail."},
        {"Language", "Select the launcher interface language. The game's own language may be selected separately."},
    };
    for (const auto& row : help)
        if (std::strcmp(row[0], label) == 0) return row[1];
    return nullptr;
}

// Callback form of the widest-text search: user points at a float that holds the running maximum,
// which the caller must start at 0.
void widest_label(const char* label, void* user) {
    float* w = static_cast<float*>(user);
    float x = ImGui::CalcTextSize(zui_text(label ? label : "")).x;
    if (x > *w) *w = x;
}

const char* const kRunAheadHelp =
    "Emulate ahead and show a frame from the future, so\nthe game's own input lag is hidden. Each frame of depth\n"
    "costs one extra emulated frame -- start at 1.\n\nLocal only: the runtime turns it off during netplay,\nwhere a "
    "peer's input cannot be predicted.";

}  // namespace

SettingRowObserver setting_row_observer = nullptr;

// Draws the label and moves the cursor so that a control of value_width ends at the right edge.
// The caller must draw that control next, because the cursor is left on the label's line.
void draw_setting_row(const char* label, const LauncherTheme& t, float value_width) {
    const char* raw = label ? label : "";
    ImGui::AlignTextToFramePadding();
    ImGui::PushStyleColor(ImGuiCol_Text, v4(t.text_muted));
    ImGui::TextUnformatted(zui_text(raw));
    ImGui::PopStyleColor();
    // The lookup uses the raw label because the help table is keyed by the English text. The hover
    // test refers to the last item, so it has to follow the label before anything else is drawn.
    if (const char* help = help_for(raw)) {
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", zui_text(help));
    }
    ImGui::SameLine(0.0f, 0.0f);
    float free_w = ImGui::GetContentRegionAvail().x;
    float move = free_w - value_width;
    // With 300 free and a control of 150 the cursor moves 150. With 155 free it would move 5, so a
    // space_md of 12 takes over: the control then runs past the right edge instead of touching the
    // label.
    if (move < t.space_md) move = t.space_md;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + move);
    // Reported after the move, so the position is the control's own, and with the raw label, so
    // that a listener can match rows whatever the language.
    if (setting_row_observer) {
        ImVec2 at = ImGui::GetCursorScreenPos();
        setting_row_observer(raw, at.x, at.y, value_width, ImGui::GetFrameHeight());
    }
}

// Gives the widest value plus padding, and a square for the arrow if there is one, kept between
// 150 and the room beside the label. Call it before draw_setting_row, while the available width
// still spans the whole row.
float combo_value_width(const char* label, const LauncherTheme& t, bool arrow, float widest) {
    const ImGuiStyle& st = ImGui::GetStyle();
    float w = widest + 2.0f * st.FramePadding.x + (arrow ? ImGui::GetFrameHeight() : 0.0f);
    if (w < 150.0f) w = 150.0f;
    float room = ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(zui_text(label ? label : "")).x - t.space_md;
    // With 400 available, a label of 100 and a space_md of 12, the room is 288, so a width of 320
    // is cut to 288. With 240 available the room is 128, and 150 is used all the same: the minimum
    // wins over the fit.
    if (w > room) w = room > 150.0f ? room : 150.0f;
    return w;
}

// Sizes the button for the widest label the option can show, so that it keeps its width while the
// value is cycled. If m or either function is null, no label is measured and the padding and the
// 150 minimum decide.
float option_value_width(LauncherModel* m, const char* label, const LauncherTheme& t, ZuiAdvanceFn advance,
                         ZuiLabelFn label_of) {
    float widest = 0.0f;
    if (m && advance && label_of) zui_collect_option_labels(m, advance, label_of, widest_label, &widest);
    return combo_value_width(label, t, false, widest);
}

bool draw_option_row(LauncherModel* m, const char* label, const LauncherTheme& t, ZuiAdvanceFn advance,
                     ZuiLabelFn label_of, bool enabled) {
    float w = option_value_width(m, label, t, advance, label_of);
    draw_setting_row(label, t, w);
    const char* value = label_of ? label_of(m) : "";
    if (!enabled) ImGui::BeginDisabled();
    // The button id is the same in all option rows, so the label is pushed to tell them apart. Two
    // option rows with one label in the same window would share an id.
    ImGui::PushID(label);
    bool clicked = settings_caption_button("##value", zui_text(value ? value : ""), ImVec2(w, 30.0f));
    ImGui::PopID();
    if (!enabled) ImGui::EndDisabled();
    // The caption was drawn before the option advances, so the new value appears on the next
    // frame.
    if (clicked && enabled && advance) advance(m);
    return clicked && enabled;
}

// ---- the combo rows ---------------------------------------------------------

void draw_window_scale_combo(LauncherModel* m, const LauncherTheme& t) {
    if (!m) return;
    const char* label = "Window scale";
    float w = combo_value_width(label, t, true, widest_choice(window_scale_choices));
    draw_setting_row(label, t, w);
    // The launcher offers 1x..6x; a stored scale outside them shows no choice
    // and is written back into range on this frame.
    int32_t scale = m->settings.window_scale;
    const char* preview = "";
    // A stored 0 or a negative number is treated as 1 throughout: preview 1x, first entry
    // selected, 1 written back. A stored 9 matches no entry, so the preview stays blank and 9 is
    // what reaches the setter.
    if (scale <= 1) {
        preview = zui_text("1x");
    } else {
        for (const Choice& c : window_scale_choices)
            if (c.value == scale) preview = zui_text(c.text);
    }
    ImGui::SetNextItemWidth(w);
    int32_t picked = -1;
    if (ImGui::BeginCombo("##window_scale", preview)) {
        int i = 0;
        for (const Choice& c : window_scale_choices) {
            bool selected = c.value == (scale < 1 ? 1 : scale);
            if (settings_text_item(i++, zui_text(c.text), selected, true)) picked = c.value;
        }
        ImGui::EndCombo();
    }
    // Runs on each frame, not just after a pick, so the setter also sees a stored value the user
    // never touched. The -1 in picked means no choice was made, which works because the offered
    // scales start at 1.
    zui_window_scale_set(m, picked > 0 ? picked : (scale < 1 ? 1 : scale));
}

void draw_fullscreen_combo(LauncherModel* m, const LauncherTheme& t) {
    if (!m) return;
    const char* label = "Fullscreen";
    float w = combo_value_width(label, t, true, widest_choice(fullscreen_choices));
    draw_setting_row(label, t, w);
    ImGui::SetNextItemWidth(w);
    // The preview comes from zui_fullscreen_label, not from the table above. Unlike the
    // window-scale and run-ahead rows, this one calls its setter just when an entry is picked.
    if (ImGui::BeginCombo("##fullscreen", zui_text(zui_fullscreen_label(m)))) {
        int i = 0;
        for (const Choice& c : fullscreen_choices)
            if (settings_text_item(i++, zui_text(c.text), c.value == m->settings.fullscreen, true))
                zui_set_fullscreen(m, c.value);
        ImGui::EndCombo();
    }
}

void draw_run_ahead_combo(LauncherModel* m, const LauncherTheme& t) {
    if (!m) return;
    const char* label = "Run-ahead";
    float w = combo_value_width(label, t, true, widest_choice(run_ahead_choices));
    draw_setting_row(label, t, w);
    int32_t cur = m->settings.run_ahead;
    // The range test guards the table index: a stored 7 gives a blank preview instead of a read
    // past the fifth entry.
    const char* preview = (cur >= 0 && cur <= 4) ? zui_text(run_ahead_choices[cur].text) : "";
    ImGui::SetNextItemWidth(w);
    int32_t chosen = cur;
    if (ImGui::BeginCombo("##run_ahead", preview)) {
        int i = 0;
        for (const Choice& c : run_ahead_choices)
            if (settings_text_item(i++, zui_text(c.text), c.value == cur, true)) chosen = c.value;
        ImGui::EndCombo();
    }
    // Called with the current value when nothing was picked, so the setter runs on each frame the
    // row is drawn.
    zui_set_run_ahead(m, chosen);
    zui_item_tooltip_text(kRunAheadHelp);
}

bool draw_vsync_mod_lock(LauncherModel* m, const LauncherTheme& t) {
    const char* name = m ? zui_vsync_blocking_mod_name(m, 0) : nullptr;
    if (!name) return false;
    float widest = 0.0f;
    const char* items[] = {"Off", "On", "Adaptive", "VRR"};
    // A name was found, so m is not null here. VRR counts towards the width just where it is
    // offered.
    for (int i = 0; i < (m->vrr_offered ? 4 : 3); ++i) widest_label(items[i], &widest);
    float w = combo_value_width("VSync", t, true, widest);
    draw_setting_row("VSync", t, w);
    ImGui::BeginDisabled();
    ImGui::SetNextItemWidth(w);
    if (ImGui::BeginCombo("##vsync_overridden", zui_text("Off"))) ImGui::EndCombo();
    ImGui::EndDisabled();
    char line[320];
    std::snprintf(line, sizeof line, "%s %s", zui_text("Off while this mod is on:"), name);
    settings_muted_text(t, line, true);
    return true;
}

void draw_aspect_ratio_row(LauncherModel* m, const LauncherTheme& t) {
    if (!m) return;
    bool listed = m->aspect_labels && m->aspect_count > 0;
    // Without a list of labels and without any bit in the mask there is no ratio to offer, so the
    // row is left out.
    if (!listed && m->aspect_mask == 0) return;
    const char* label = (m->aspect_note && *m->aspect_note) ? m->aspect_note : "Aspect ratio";
    bool experimental = m->aspect_list_flag != 0;
    float w = option_value_width(m, label, t, zui_aspect_ratio_cycle, zui_aspect_ratio_label);
    const char* tag = zui_text("EXPERIMENTAL");
    // The tag's width and the 8 before it are reserved together with the button, so that both end
    // at the right edge: a button of 150 and a tag of 90 ask for 248. The 8 must match the
    // SameLine spacing below.
    float row_w = experimental ? w + ImGui::CalcTextSize(tag).x + 8.0f : w;
    draw_setting_row(label, t, row_w);
    ImGui::PushID("aspect_ratio");
    if (settings_caption_button("##aspect", zui_text(zui_aspect_ratio_label(m)), ImVec2(w, 30.0f)))
        zui_aspect_ratio_cycle(m);
    if (experimental) {
        ImGui::SameLine(0.0f, 8.0f);
        ImGui::AlignTextToFramePadding();
        ImGui::PushStyleColor(ImGuiCol_Text, v4(t.warn));
        ImGui::TextUnformatted(tag);
        ImGui::PopStyleColor();
    }
    if (m->aspect_tooltip && *m->aspect_tooltip) zui_item_tooltip_text(m->aspect_tooltip);
    ImGui::PopID();
}

// ---- render thread ----------------------------------------------------------

void draw_render_thread_rows(LauncherModel* m, const LauncherTheme& t) {
    if (!m || !zui_render_thread_applies(m)) return;
    LauncherSettings& s = m->settings;
    float fh = ImGui::GetFrameHeight();
    draw_setting_row("Render thread", t, fh);
    bool on = s.render_thread != 0;
    if (ImGui::Checkbox("##render_thread", &on)) s.render_thread = on ? 1 : 0;
    zui_item_tooltip_text(
        "Draws on a separate thread so the game keeps running while a frame renders.\nTurn off if you see stutter or "
        "glitches. Applies at next launch.");
    // Asked after the checkbox above has written its value, so a tick made on this frame is
    // already in the settings. The answer is held in one variable because BeginDisabled and
    // EndDisabled must stay paired around both dependent rows.
    bool enabled = zui_render_thread_enabled(m);
    if (!enabled) ImGui::BeginDisabled();
    draw_setting_row("Present thread", t, fh);
    bool present = s.present_thread != 0;
    if (ImGui::Checkbox("##present_thread", &present)) s.present_thread = present ? 1 : 0;
    zui_item_tooltip_text(
        "Shows finished frames from another thread so waiting for the display never stalls drawing.\nNeeds Render "
        "thread. Applies at next launch.");
    if (!m->display_flag2) {
        draw_setting_row("Smooth motion", t, fh);
        bool gen = s.frame_generation != 0;
        if (ImGui::Checkbox("##frame_generation", &gen)) s.frame_generation = gen ? 1 : 0;
        zui_item_tooltip_text(
            "Adds extra in-between frames up to your display's refresh rate, made from the camera.\nAdds up to one "
            "frame of delay. Needs Render thread. Applies at next launch.");
    }
    if (!enabled) ImGui::EndDisabled();
}
