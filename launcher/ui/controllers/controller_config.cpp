// The controller configuration screen of one player: each part a bordered
// region drawn only when the console and the host offer it. Values are read
// from the model every frame; changes go through the input operations and the
// binding adapters.
#include "launcher/ui/controllers/controller_config.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "launcher/api/mod_provider.h"
#include "launcher/core/content.h"
#include "launcher/core/launcher_ports.h"
#include "launcher/core/launcher_text.h"
#include "launcher/input/binds.h"
#include "launcher/input/binds_family.h"
#include "launcher/input/pad_frame.h"
#include "launcher/ui/controllers/controller_binds.h"
#include "launcher/ui/controllers/controller_widgets.h"
#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/kit/launcher_kit.h"

using namespace ctlui;

namespace {

// Draws one player's controller settings as a stack of regions, top to bottom, once per frame.
// draw_controller_config clamps the player index, fetches the connected pads once and hands both
// down to the region functions, which test the model to decide what to show. Widgets edit local
// copies, and a changed copy is then written back, mostly through an operation on the model. What
// must survive between frames on the UI side, such as the rename dialog's text and the save
// notice's end time, sits in g_state, which other code reaches through controller_config_state.
ControllerConfigState g_state = {-1, -1, {}, {}, {}};

// A bordered region sizing to its content; `end` closes it.
struct Region {
    // Kept as a bare pointer for the destructor, so the string must outlive the region; the
    // callers here pass literals.
    const char* id;
    // Begin and end are tied to scope, so a region function may return early without leaving the
    // child window open.
    explicit Region(const char* region_id) : id(region_id) { zui_begin_child_auto_y(id, 0.0f, true); }
    ~Region() { zui_end_child_auto_y(id); }
};

// ---- 1. input source, profile buttons, deadzone -----------------------------

void rename_popup(LauncherModel* m, const BindPadProfile& pp, int P) {
    // Runs every frame but does nothing until open_rename sets the flag. The flag, not ImGui's
    // popup state, decides whether the dialog should be up: as long as it is set and the popup is
    // not open, the popup is opened again.
    ControllerConfigState& st = g_state;
    if (!st.rename_open) return;
    const char* title = pp.rename_title;
    if (!ImGui::IsPopupOpen(title)) {
        ImGui::OpenPopup(title);
        ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    }
    // Passing the flag gives the dialog a close button that clears it, so closing that way also
    // stops the reopening above. EndPopup must be called only when this returned true, hence the
    // plain return.
    if (!ImGui::BeginPopupModal(title, &st.rename_open, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::TextUnformatted(zui_text(pp.rename_prompt));
    ImGui::SetNextItemWidth(320.0f);
    bool enter =
        ImGui::InputText(pp.rename_field, st.rename_buf, sizeof st.rename_buf, ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::Spacing();
    // Both exits clear the flag as well as closing the popup; with CloseCurrentPopup alone, the
    // next frame would open the dialog again.
    if (ImGui::Button(zui_text("Cancel"), ImVec2(120.0f, 0.0f))) {
        st.rename_open = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    // Sampled once, after the text field has run, so that BeginDisabled and the test below agree
    // on the same value.
    bool empty = st.rename_buf[0] == '\0';
    ImGui::BeginDisabled(empty);
    bool ok = ImGui::Button(zui_text("OK"), ImVec2(120.0f, 0.0f));
    ImGui::EndDisabled();
    // Disabling OK does not stop the Enter key in the text field, so the empty name has to be
    // refused here too.
    if ((enter || ok) && !empty) {
        // The profile operations number players from 1, while P and the model's arrays count from
        // 0.
        pp.rename(m, P + 1, st.rename_buf);
        st.rename_open = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// Only prepares the state; rename_popup opens the dialog later in the same frame. The current name
// is the starting text, cut to the buffer size if longer, and the \"%s\" format keeps a percent
// sign in a name from being read as a directive.
void open_rename(LauncherModel* m, int P) {
    std::snprintf(g_state.rename_buf, sizeof g_state.rename_buf, "%s", m->pad_name[P]);
    g_state.rename_open = true;
}

// Places the next item so that it ends at the content region's right edge. With an edge at 600 and
// a width of 130 the target is 470: a row that already reaches 500 keeps its position unless
// `always` is set, in which case the cursor moves back to 470.
void right_aligned(float width, bool always) {
    ImGui::SameLine();
    float x = ImGui::GetWindowContentRegionMax().x - width;
    if (always || x > ImGui::GetCursorPosX()) ImGui::SetCursorPosX(x);
}

// Continues the row of the input source combo, so it has to be called straight after that widget.
// A family without pad profiles gets no buttons and no rename dialog.
void profile_buttons(LauncherModel* m, const LauncherTheme& t, int P) {
    const BindPadProfile* pp = binds_family(m)->pad_profile;
    if (!pp) return;
    // The buttons need a selected pad: source 2 together with a non-empty guid. Otherwise they are
    // drawn greyed out, which keeps the row's layout steady.
    bool enabled = m->settings.input_source[P] == 2 && m->settings.pad_guid[P][0];
    const char* keep = "Store this controller's mapping, name and deadzone so it comes back next time it is selected";
    ImGui::BeginDisabled(!enabled);
    if (pp->save) {
        ImGui::SameLine();
        if (ImGui::Button(zui_text("Save Profile"))) {
            pp->save(m, P + 1);
            // The notice stays up for 2.5 seconds of ImGui time. Slot 0 is used whichever player
            // is shown.
            if (pp->save_notice) g_state.notice_until[0] = ImGui::GetTime() + 2.5;
        }
        if (enabled) hover_help(zui_text(keep));
    }
    ImGui::SameLine();
    if (ImGui::Button(zui_text(pp->rename_label))) open_rename(m, P);
    // Without a Save button Delete keeps to the right edge even on a tight row.
    right_aligned(130.0f, !pp->save);
    if (ImGui::Button(zui_text(pp->remove_label), ImVec2(130.0f, 0.0f))) pp->remove(m, P + 1);
    if (enabled && pp->remove_help) hover_help(zui_text(pp->remove_help));
    ImGui::EndDisabled();
    if (pp->save_notice && ImGui::GetTime() < g_state.notice_until[0]) {
        ImGui::SameLine();
        coloured_text(t.accent_alt, zui_text("Input Profile Saved!"));
    }
    // Called after EndDisabled so that the dialog's widgets are not submitted inside the disabled
    // scope of the buttons.
    rename_popup(m, *pp, P);
}

void source_region(LauncherModel* m, const LauncherTheme& t, int P, const LauncherPadInfo* pads, int pad_count) {
    Region r("cfg_src");
    char title[64];
    std::snprintf(title, sizeof title, "%s %d", zui_text("CONTROLLER - PLAYER"), P + 1);
    coloured_text(t.accent_alt, title);
    ImGui::Spacing();
    row_label(zui_text("Input source"), t);
    ImGui::SetNextItemWidth(200.0f);
    // The preview may be a pad's own name: passed as data, never as a format.
    if (ImGui::BeginCombo("##csrc", zui_input_source_label(m, P))) {
        draw_input_source_combo(m, P, pads, pad_count);
        ImGui::EndCombo();
    }
    profile_buttons(m, t, P);

    row_label(zui_text("Deadzone"), t);
    // The slider works on a copy, and the model changes only through zui_set_deadzone when the
    // slider reports an edit.
    int dz = m->settings.deadzone[P];
    ImGui::SetNextItemWidth(240.0f);
    // The range normally ends at 50 but widens to 100 for a stored value above that. A stored 60
    // is shown on a 0 to 100 scale and is not forced down to 50; once it is dragged to 40, the
    // next frame uses 0 to 50. AlwaysClamp also limits numbers typed into the slider.
    if (ImGui::SliderInt("##dz", &dz, 0, dz <= 50 ? 50 : 100, "%d%%", ImGuiSliderFlags_AlwaysClamp))
        zui_set_deadzone(m, P, dz);
}

// ---- 2. controller pak ----------------------------------------------------------

// The port's pak kind (0 none, 1 Transfer Pak) as a combo; the shared pak
// widgets of the player cards are joined in when both screens meet.
void pak_kind_combo_local(LauncherModel* m, int P) {
    static const char* const kinds[2] = {"None", "Transfer Pak"};
    int kind = zui_port_has_pak(m, P) ? 1 : 0;
    ImGui::SetNextItemWidth(-FLT_MIN);
    if (!ImGui::BeginCombo("##pak_kind", zui_text(kinds[kind]))) return;
    for (int k = 0; k < 2; ++k) {
        // Selectable must run for both entries to draw them, so it comes first in the test;
        // picking the current kind changes nothing.
        if (!ImGui::Selectable(zui_text(kinds[k]), k == kind) || k == kind) continue;
        // There is no direct setter here, so the port is cycled until its pak state matches the
        // choice. The state is read again before each step, and the limit of three steps ends the
        // loop even if the wanted state never comes up.
        for (int step = 0; step < 3 && (zui_port_has_pak(m, P) ? 1 : 0) != k; ++step) zui_port_pak_cycle(m, P);
    }
    ImGui::EndCombo();
}

void pak_region(LauncherModel* m, int P) {
    Region r("cfg_pak");
    draw_section_header("CONTROLLER PAK");
    ImGui::PushID(P);
    pak_kind_combo_local(m, P);
    ImGui::PopID();
}

// ---- 3. mouse ---------------------------------------------------------------------

void mouse_region(LauncherModel* m, const LauncherTheme& t) {
    // None of these settings is indexed by player, so every player whose source shows this region
    // edits the same mouse values.
    Region r("cfg_mouse");
    draw_section_header("MOUSE");
    LauncherSettings& s = m->settings;
    row_label(zui_text("Sensitivity"), t);
    float sens = s.mouse_sensitivity;
    ImGui::SetNextItemWidth(200.0f);
    if (ImGui::SliderFloat("##msens", &sens, 0.01f, 0.5f, "%.2f")) zui_set_mouse_sensitivity(m, sens);
    // The checkboxes flip these copies; the model's own flags are changed by the toggle
    // operations, which is why the new value is not passed on.
    bool ix = s.invert_x != 0, iy = s.invert_y != 0;
    if (ImGui::Checkbox(zui_text("Invert X"), &ix)) zui_invert_x_toggle(m);
    if (ImGui::Checkbox(zui_text("Invert Y"), &iy)) zui_invert_y_toggle(m);
    static const char* const rows[3] = {"Left click", "Right click", "Middle click"};
    const LauncherConsoleProfile* p = m->profile;
    // Zero when the console profile or its button list is absent, leaving only \"None\" to choose.
    // The count also guards the lookups below: an index can be under it only if p and its buttons
    // exist.
    int count = p && p->buttons ? p->button_count : 0;
    for (int b = 0; b < 3; ++b) {
        // All three rows use the label \"##mbtn\", so the pushed row number is what keeps their
        // combos apart.
        ImGui::PushID(b);
        row_label(zui_text(rows[b]), t);
        // A negative value means no button is assigned. An index past the end of the list is
        // previewed as \"None\" too, though no list entry is then highlighted.
        int32_t mapped = s.mouse_buttons[b];
        const char* preview =
            (mapped >= 0 && mapped < count && p->buttons[mapped].name) ? p->buttons[mapped].name : "None";
        ImGui::SetNextItemWidth(200.0f);
        if (ImGui::BeginCombo("##mbtn", zui_text(preview))) {
            if (ImGui::Selectable(zui_text("None"), mapped < 0)) zui_set_mouse_button(m, b, -1);
            for (int k = 0; k < count; ++k) {
                ImGui::PushID(k);
                if (ImGui::Selectable(zui_text(p->buttons[k].name ? p->buttons[k].name : "?"), mapped == k))
                    zui_set_mouse_button(m, b, k);
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        ImGui::PopID();
    }
}

// ---- 4. motion ---------------------------------------------------------------------

ImU32 col(const LauncherColour& c) { return ImGui::ColorConvertFloat4ToU32(v4(c)); }

// Reads the settings of player index 0 throughout, matching the caller, which draws this region
// for that player only.
void motion_region(LauncherModel* m, const LauncherTheme& t, const LauncherPadInfo* pads, int pad_count) {
    Region r("cfg_motion");
    draw_section_header("MOTION");
    row_label(zui_text("Gyro sensitivity"), t);
    float gs = m->settings.gyro_sensitivity;
    ImGui::SetNextItemWidth(200.0f);
    if (ImGui::SliderFloat("##gyrosens", &gs, 0.25f, 4.0f, "%.2fx")) zui_set_gyro_sensitivity(m, gs);

    // Stays null when the source is not a pad or no connected pad matches; the meter is then drawn
    // at zero with the warning colour.
    const LauncherPadInfo* pad = nullptr;
    const LauncherSettings& s = m->settings;
    if (s.input_source[0] == 2) {
        for (int i = 0; pads && i < pad_count && !pad; ++i) {
            // Instance 0 is SDL's first pad: the stored pad is read from the
            // attached-pad field (instance + 1).
            bool by_id = s.pad_attach[0] != 0 && pads[i].instance_id + 1 == s.pad_attach[0];
            // The stored guid is an alternative to the attached-pad field, and an empty one
            // matches nothing. The search stops at the first entry that passes either test.
            bool by_guid = s.pad_guid[0][0] && std::strcmp(pads[i].guid, s.pad_guid[0]) == 0;
            if (by_id || by_guid) pad = &pads[i];
        }
    }
    bool valid = pad && pad->gyro_valid;
    float sensor = valid ? pad->gyro_z : 0.0f;
    const char* caption =
        pad ? (valid ? pad->name : "Selected controller has no gyro sensor") : "No gyro controller detected";
    // Turning at 2 rad/s with a sensitivity of 1.5 gives -(2 * 128) * 1.5 = -384; the sign is
    // reversed, so a positive reading moves the bar to the left.
    float out = -(sensor * 128.0f) * s.gyro_sensitivity;
    // Has to come before the limits, because NaN compares false with everything and would pass
    // through both of them.
    if (!std::isfinite(out)) out = 0.0f;
    if (out < -1536.0f) out = -1536.0f;
    if (out > 1536.0f) out = 1536.0f;

    ImGui::Spacing();
    // A pad's own name is printed as it is; only the fixed captions go through zui_text.
    ImGui::TextUnformatted(pad && valid ? caption : zui_text(caption));
    float w = ImGui::GetContentRegionAvail().x;
    if (w > 360.0f) w = 360.0f;
    // ImGui asserts on an invisible button of zero width, which a very narrow window could
    // otherwise ask for.
    if (w < 1.0f) w = 1.0f;
    // Reserves the meter's space in the layout and supplies the rectangle to paint in; its click
    // result is not used.
    ImGui::InvisibleButton("##gyro_meter", ImVec2(w, 26.0f));
    ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(a, b, col(t.control), t.radius_sm);
    dl->AddRect(a, b, col(t.border), t.radius_sm, 0, 1.0f);
    float cx = (a.x + b.x) * 0.5f;
    // Five tick marks a fifth of the width apart, the middle one thicker. At a width of 360 they
    // lie 0, 72 and 144 pixels from the centre.
    for (int i = -2; i <= 2; ++i) {
        float x = cx + static_cast<float>(i) * 0.2f * w;
        dl->AddLine(ImVec2(x, a.y + 7.0f), ImVec2(x, b.y - 7.0f), col(i == 0 ? t.text_muted : t.border),
                    i == 0 ? 2.0f : 1.0f);
    }
    // Full output reaches the edge of the meter. With a width of 360, an output of -384 ends 180 *
    // 384 / 1536 = 45 pixels left of the centre.
    float end = cx + w * 0.5f * out / 1536.0f;
    // A negative output puts `end` left of the centre, so the corners are ordered by comparison to
    // keep the rectangle's minimum on the left.
    if (out != 0.0f)
        dl->AddRectFilled(ImVec2(end < cx ? end : cx, a.y + 9.0f), ImVec2(end < cx ? cx : end, b.y - 9.0f),
                          col(t.accent), 3.0f);
    dl->AddLine(ImVec2(end, a.y + 3.0f), ImVec2(end, b.y - 3.0f), col(valid ? t.ok : t.warn), 3.0f);
    char line[96];
    std::snprintf(line, sizeof line, "Output %+.0f / 1536   Sensor %+.2f rad/s", out, sensor);
    ImGui::TextUnformatted(line);
    wrapped_text(t.text_muted, zui_text("A compatible controller motion sensor is used automatically. Mouse drag "
                                        "remains available as a fallback."));
}

// ---- 5. 3D camera -------------------------------------------------------------------

bool camera_mod_enabled(const LauncherModel* m) {
    // Both callbacks are needed to walk the features; without a provider or either of them the
    // camera region stays hidden.
    const ZindelLauncherCModProvider* p = m->mod_provider;
    if (!p || !p->feature_count || !p->get_feature) return false;
    int n = p->feature_count(p->user);
    for (int i = 0; i < n; ++i) {
        ZindelLauncherCModFeature f;
        // Cleared on each pass so that nothing from the previous feature carries over and fields
        // the callback leaves alone read as off.
        std::memset(&f, 0, sizeof f);
        if (!p->get_feature(p->user, i, &f)) continue;
        if (f.enabled && f.camera_controls) return true;
    }
    return false;
}

// One index i ties everything together: the action name, the gamepad text, the key label in the
// model and the capture's camera_index. A new action has to take the same position in each of
// them.
void camera_region(LauncherModel* m, const LauncherTheme& t) {
    // clang-format off
    static const char* const actions[LAUNCHER_CAMERA_KEYS] = {
        "Look up",   "Look down", "Look left",       "Look right",     "Roll left",  "Roll right",
        "Zoom in",   "Zoom out",  "Sprites smaller", "Sprites larger", "Reset view", "Toggle Voxel 3D"};
    // Display text only; this column has no control, and \"-\" stands for actions without a
    // gamepad default.
    static const char* const pad_defaults[LAUNCHER_CAMERA_KEYS] = {
        "Right stick up", "Right stick down", "Right stick left", "Right stick right", "-", "-", "-", "-", "-", "-",
        "-",              "-"};
    // clang-format on
    binds_nes_refresh_camera_labels(m);
    Region r("cfg_camera");
    draw_section_header("3D CAMERA");
    wrapped_text(t.text_muted,
                 zui_text("Active while the enabled Voxel mod is running. Right-stick look is the gamepad "
                          "default; keyboard actions use the numpad."));
    ImGui::Spacing();
    const BindingCapture& c = m->capture;
    if (ImGui::BeginTable("camera_binds", 3, ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_RowBg)) {
        ImGui::TableSetupColumn(zui_text("Action"), ImGuiTableColumnFlags_WidthStretch, 1.2f);
        ImGui::TableSetupColumn(zui_text("Keyboard"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
        ImGui::TableSetupColumn(zui_text("Gamepad default"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
        ImGui::TableHeadersRow();
        for (int i = 0; i < LAUNCHER_CAMERA_KEYS; ++i) {
            ImGui::PushID(i);
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(zui_text(actions[i]));
            ImGui::TableNextColumn();
            // Only the row whose index is being captured shows the prompt; the others keep their
            // labels.
            bool waiting = c.camera_capture && c.camera_index == i;
            const char* text = waiting ? zui_text("[ press a key... ]") : m->camera_labels[i];
            // Every row's button has the id \"key\" and is told apart by the PushID above.
            if (waiting_button("key", text, ImVec2(-FLT_MIN, 0.0f), waiting, t)) zui_begin_pad_button_capture(m, i);
            ImGui::TableNextColumn();
            coloured_text(t.text_muted, zui_text(pad_defaults[i]));
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    ImGui::Spacing();
    if (ImGui::Button(zui_text("Reset Camera Bindings"))) binds_nes_reset_camera_keys(m);
    if (c.camera_capture) coloured_text(t.warn, zui_text("Listening... (Esc cancels, Backspace unbinds)"));
}

// ---- 7. bindings, 8. light gun, 9. shortcuts ------------------------------------------

void binds_region(LauncherModel* m, const LauncherTheme& t, int P) {
    // A family without a separate pad table uses the general table for every source. Otherwise the
    // pad table needs source 2 and a stored guid, so a pad source with an empty guid falls back to
    // the key table.
    Region r("cfg_binds");
    if (!binds_family(m)->separate_pad_table)
        draw_general_binds(m, t, P);
    else if (m->settings.input_source[P] == 2 && m->settings.pad_guid[P][0])
        draw_psx_pad_binds(m, t, P);
    else
        draw_psx_key_binds(m, t, P);
}

void zapper_region(LauncherModel* m, const LauncherTheme& t) {
    Region r("cfg_zapper");
    coloured_text(t.accent, zui_text("ZAPPER (LIGHT GUN)"));
    ImGui::Spacing();
    coloured_text(t.text_muted, zui_text("The mouse is the Zapper: move to aim, left-click to fire."));
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    // Copies for the checkboxes to flip; the stored values are switched by the toggle operations.
    bool mouse = m->zapper_mouse != 0, cross = m->zapper_crosshair != 0;
    if (ImGui::Checkbox(zui_text("Mouse acts as the Zapper"), &mouse)) zui_toggle_zapper_mouse(m);
    if (ImGui::Checkbox(zui_text("Show crosshair (hides the OS cursor)"), &cross)) zui_toggle_zapper_crosshair(m);
}

void fast_forward_block(LauncherModel* m) {
    zui_separator_text(zui_text("FAST FORWARD"));
    // The number of stored units in 1.0x. With a scale of 10, a floor of 10 and a cap of 50, the
    // slider runs from 1.0 to 5.0. The caller draws this block only for a scale above 1, so the
    // divisions cannot meet zero.
    int32_t scale = m->hotkey_limit;
    float lo = static_cast<float>(m->count_floor) / static_cast<float>(scale);
    float hi = static_cast<float>(m->count_cap) / static_cast<float>(scale);
    float speed = controller_ff_speed(m);
    ImGui::SetNextItemWidth(220.0f);
    bool changed = ImGui::SliderFloat("##ff_slider", &speed, lo, hi, "%.1fx");
    hover_help(
        zui_text("Set fast-forward speed in 0.1 steps. Music and sound also speed up. Normal play remains at "
                 "the original speed."));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(120.0f);
    // The |= matters: unlike ||, it still runs InputFloat when the slider has changed, so the
    // field is drawn every frame. Both widgets share `speed`, so the field shows the slider's edit
    // at once.
    changed |= ImGui::InputFloat(zui_text("Speed"), &speed, 0.1f, 1.0f, "%.1f");
    hover_help(zui_text("Enter a target speed from 1.0x to 5.0x. Actual speed depends on your PC."));
    if (changed) controller_ff_store_speed(m, speed);
    // Presets are written directly in stored units: with a scale of 10, \"3x\" stores 30.
    for (int n = 2; n <= 5; ++n) {
        if (n > 2) ImGui::SameLine();
        char label[8];
        std::snprintf(label, sizeof label, "%dx", n);
        if (ImGui::Button(label)) m->settings.fast_forward_speed = n * scale;
        hover_help(zui_text("Select this fast-forward speed preset."));
    }
    // The record keeps the fast-forward shortcut's mode in its toggle flag.
    int32_t& mode = m->settings.toggle_a;
    // Any non-zero value counts as Toggle, but choosing an entry writes exactly 0 or 1.
    if (ImGui::BeginCombo(zui_text("Shortcut mode"), zui_text(mode != 0 ? "Toggle" : "Hold"))) {
        if (ImGui::Selectable(zui_text("Hold"), mode == 0)) mode = 0;
        if (ImGui::Selectable(zui_text("Toggle"), mode != 0)) mode = 1;
        ImGui::EndCombo();
    }
    hover_help(zui_text("Hold: fast-forward while pressed. Toggle: press once to start and again to stop."));
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(
        zui_text("Target speed: 1.0x to 5.0x in 0.1 steps. Actual speed depends on hardware. "
                 "Fast-forward Toggle always switches on/off independently."));
    ImGui::PopTextWrapPos();
}

void shortcuts_region(LauncherModel* m, const LauncherTheme& t, const LauncherPadInfo* pads, int pad_count) {
    Region r("cfg_assist_binds");
    // Changes only the wording of the heading; the table below is drawn the same way in both
    // cases.
    bool assist = m->assist_tools_offered != 0;
    coloured_text(t.accent_alt, zui_text(assist ? "ASSIST SHORTCUTS" : "HOST SHORTCUTS"));
    ImGui::SameLine();
    coloured_text(t.text_muted, zui_text(assist ? "(global; requires Assist Tools)" : "(keyboard and controller)"));
    if (m->hotkey_limit > 1) fast_forward_block(m);
    draw_shortcut_table(m, t, SHORTCUT_TABLE_CONTROLLER, pads, pad_count);
    // Both flags are tested so that a capture of some other kind does not show this prompt.
    if (m->capture.capturing && m->capture.shortcut_capture)
        coloured_text(t.warn, zui_text("Listening... (Esc cancels, Backspace unbinds)"));
}

}  // namespace

// Hands out the one shared instance by reference, so changes made by the caller are seen here in
// the same or the next frame.
ControllerConfigState& controller_config_state() { return g_state; }

// Returns the state to its starting values, which also drops an open rename dialog and a running
// save notice. The two -1 fields must be set after the memset, which would otherwise leave them at
// 0.
void controller_config_reset() {
    std::memset(&g_state, 0, sizeof g_state);
    g_state.auto_map_player = -1;
    g_state.auto_map_step = -1;
}

void draw_controller_config(LauncherModel* m, const LauncherTheme& t) {
    if (!m) return;
    // Keeps the index within 0 to 7 before it is used on the per-player arrays: -1 becomes 0 and 9
    // becomes 7.
    int P = m->selected_player < 0 ? 0 : (m->selected_player > 7 ? 7 : m->selected_player);
    const LauncherSettings& s = m->settings;
    const BindFamily* family = binds_family(m);
    // Runs ahead of source_region so that a restored name is available to the rename dialog. The
    // test repeats each frame for as long as the selected pad's name is empty.
    if (family->restore_pad_names && s.input_source[P] == 2 && s.pad_guid[P][0] && !m->pad_name[P][0])
        family->restore_pad_names(m);
    int pad_count = 0;
    // Fetched once so that the source combo, the motion meter and the shortcut table work from the
    // same list in a frame.
    const LauncherPadInfo* pads = launcher_connected_pads(&pad_count);

    source_region(m, t, P, pads, pad_count);
    // The player index can exceed the number of ports, and such a player has no pak to choose.
    if (P < zui_port_count(m)) pak_region(m, P);
    if (m->keyboard_mouse_offered && s.input_source[P] == 1) mouse_region(m, t);
    if (m->gyro_offered && P == 0) motion_region(m, t, pads, pad_count);
    if (P == 0 && camera_mod_enabled(m)) camera_region(m, t);
    // The host's own flag: set, it keeps the binding editor to itself.
    if (m->controller_page_offered) return;
    // The return above also skips the light gun and shortcut regions, not just the binding table.
    binds_region(m, t, P);
    if (m->zapper_offered) zapper_region(m, t);
    if (m->shortcut_count > 0 && m->shortcut_aux) shortcuts_region(m, t, pads, pad_count);
}

// Forwards unchanged, so the null check and the index limits above apply here as well.
void section_draw_controller_config(LauncherModel* m, const LauncherTheme& t) { draw_controller_config(m, t); }
