// The binding part of the controller screen: the general table with Auto Map
// for most consoles, and the disc console's key table (two slots, duplicates
// marked) and pad table.
#include <SDL.h>
#include <imgui.h>

#include <cstdio>
#include <cstring>

#include "launcher/core/launcher_ports.h"
#include "launcher/core/launcher_text.h"
#include "launcher/input/binds.h"
#include "launcher/input/launcher_pads.h"
#include "launcher/ui/controllers/controller_binds.h"
#include "launcher/ui/controllers/controller_config.h"
#include "launcher/ui/controllers/controller_widgets.h"
#include "launcher/ui/controllers/pad_names.h"

using namespace ctlui;

namespace {

const char* button_name(const LauncherModel* m, int b) {
    const LauncherConsoleProfile* p = m->profile;
    if (!p || !p->buttons || b < 0 || b >= p->button_count) return "?";
    return p->buttons[b].name ? p->buttons[b].name : "?";
}

void name_cell(const char* name, float label_width, const LauncherTheme& t) {
    ImGui::AlignTextToFramePadding();
    coloured_text(t.text_muted, name);
    float w = ImGui::CalcTextSize(name).x;
    float gap = label_width - w;
    ImGui::SameLine(0.0f, gap > 6.0f ? gap : 6.0f);
}

// A scancode from config.ini: one outside SDL's table reads as unbound.
const char* scancode_text(int32_t code) {
    if (code < 1 || code >= SDL_NUM_SCANCODES) return "(unbound)";
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
    return (name && name[0]) ? name : "(unbound)";
}

bool escape_pressed() { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), true); }

void notice(double until, const LauncherTheme& t) {
    if (ImGui::GetTime() < until) coloured_text(t.accent_alt, zui_text("Input Profile Saved!"));
}

// The player's own pad as the attached-pad field names it (instance + 1).
bool player_pad(const LauncherModel* m, int p, int32_t* instance) {
    int32_t attach = m->settings.pad_attach[p];
    if (attach == 0) return false;
    *instance = attach - 1;
    return true;
}

struct Grid {
    bool on;
    int columns, rows;
    const int32_t* order;
};

Grid binding_grid(const LauncherModel* m, int n) {
    const LauncherConsoleProfile* p = m->profile;
    Grid g{false, 0, 0, nullptr};
    if (p && p->map_all_order && p->profile_small_a > 0 && p->profile_small_b > 0 &&
        p->profile_small_a * p->profile_small_b == n) {
        g = Grid{true, p->profile_small_a, p->profile_small_b, p->map_all_order};
    }
    return g;
}

// The button shown in cell k (row by row; the grid lists buttons column by column).
int cell_button(const Grid& g, int k) {
    if (!g.on) return k;
    return g.order[(k % g.columns) * g.rows + k / g.columns];
}

}  // namespace

// ---- general table -----------------------------------------------------------

void draw_general_binds(LauncherModel* m, const LauncherTheme& t, int P) {
    ControllerConfigState& st = controller_config_state();
    const LauncherConsoleProfile* prof = m->profile;
    const bool settings_mode = m->bindings_in_settings != 0;
    int slots = settings_mode ? 1 : (prof && prof->profile_flag_b > 1 ? prof->profile_flag_b : 1);
    if (slots > 2) slots = 2;
    binds_refresh_all_players(m);

    const bool input_title = settings_mode || (prof && prof->profile_flag_a);
    const bool pad_mode = input_title && m->settings.input_source[P] == 2;
    char title[64];
    std::snprintf(title, sizeof title, input_title ? "INPUT BINDINGS - PLAYER %d" : "KEYBOARD BINDINGS - PLAYER %d",
                  P + 1);
    coloured_text(t.accent_alt, title);
    ImGui::Spacing();

    int n = zui_button_count(m, P);
    if (n > LAUNCHER_MAX_BUTTONS) n = LAUNCHER_MAX_BUTTONS;
    float widest = 0.0f;
    for (int b = 0; b < n; ++b) {
        float w = ImGui::CalcTextSize(button_name(m, b)).x;
        if (w > widest) widest = w;
    }
    float label_w = widest + 20.0f > 70.0f ? widest + 20.0f : 70.0f;
    float button_w = slots == 1 ? 160.0f : 118.0f;
    float cell_w = slots == 1 ? label_w + 160.0f + 16.0f : label_w + 118.0f + 6.0f + 118.0f + 16.0f;

    Grid grid = binding_grid(m, n);
    int columns = grid.on ? grid.columns : static_cast<int>(ImGui::GetContentRegionAvail().x / cell_w);
    if (!grid.on) columns = columns < 1 ? 1 : (columns > 4 ? 4 : columns);

    const BindingCapture& c = m->capture;
    const bool key_capture = c.capturing && !c.capture_from_pad && !c.shortcut_capture;
    const bool pad_capture = c.capturing && c.capture_from_pad && !c.shortcut_capture;
    if (n > 0 && ImGui::BeginTable("binds", columns, ImGuiTableFlags_SizingFixedFit)) {
        for (int col = 0; col < columns; ++col)
            ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, cell_w);
        for (int k = 0; k < n; ++k) {
            int b = cell_button(grid, k);
            if (b < 0 || b >= LAUNCHER_MAX_BUTTONS) continue;
            ImGui::TableNextColumn();
            ImGui::PushID(b);
            name_cell(button_name(m, b), label_w, t);
            if (slots == 1 && pad_mode) {
                bool waiting = pad_capture && c.capture_index == b;
                char text[96];
                if (waiting)
                    std::snprintf(text, sizeof text, "%s", zui_text("[ press a button... ]"));
                else if (settings_mode)
                    pad_binding_text(m->settings.pad_bindings[P][b], text, sizeof text);
                else
                    std::snprintf(text, sizeof text, "%s", m->pad_labels[P][b][0] ? m->pad_labels[P][b] : "(unbound)");
                if (waiting_button("pad", text, ImVec2(160.0f, 0.0f), waiting, t)) zui_begin_pad_capture(m, b);
            } else if (slots == 1) {
                bool waiting = key_capture && c.capture_index == b;
                const char* text = waiting                  ? zui_text("[ press a key... ]")
                                   : settings_mode          ? scancode_text(m->settings.key_bindings[P][b])
                                   : m->key_labels[P][b][0] ? m->key_labels[P][b]
                                                            : "(unbound)";
                if (waiting_button("key", text, ImVec2(button_w, 0.0f), waiting, t)) zui_begin_key_capture(m, b);
            } else {
                for (int s = 0; s < slots; ++s) {
                    if (s > 0) ImGui::SameLine(0.0f, 6.0f);
                    ImGui::PushID(s);
                    bool waiting = key_capture && c.capture_index == b && c.capture_slot == s;
                    const char* label = s == 0 ? m->key_labels[P][b] : m->key_labels_alt[P][b];
                    const char* text = waiting ? zui_text("[ press a key... ]") : (label[0] ? label : "(unbound)");
                    if (waiting_button("key", text, ImVec2(118.0f, 0.0f), waiting, t))
                        zui_begin_key_capture_slot(m, b, s);
                    ImGui::PopID();
                }
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    ImGui::Spacing();

    int32_t pad = -1;
    const bool has_pad = player_pad(m, P, &pad);
    auto reset = [&] {
        if (settings_mode)
            zui_reset_player_bindings(m, P);
        else
            binds_reset_player(m, P + 1);
    };
    if (st.auto_map_step >= 0 && st.auto_map_player == P) {
        bool stop = escape_pressed();
        bool idle = !has_pad || !pad_mode || zui_gamepad_idle(pad);
        if (stop) {
            st.auto_map_step = st.auto_map_player = -1;
        } else if (!c.capturing && idle) {
            if (st.auto_map_step < n) {
                int b = cell_button(grid, st.auto_map_step);
                if (pad_mode)
                    zui_begin_pad_capture(m, b);
                else
                    zui_begin_key_capture(m, b);
                ++st.auto_map_step;
            } else {
                st.auto_map_step = st.auto_map_player = -1;
            }
        }
    }
    if (st.auto_map_step >= 0 && st.auto_map_player == P) {
        if (ImGui::Button(zui_text("Cancel Auto Map"))) st.auto_map_step = st.auto_map_player = -1;
        ImGui::SameLine();
        if (ImGui::Button(zui_text("Reset to Defaults"))) reset();
        char line[160];
        if (has_pad && pad_mode && !m->capture.capturing && !zui_gamepad_idle(pad)) {
            std::snprintf(line, sizeof line, "%s", zui_text("Auto Map - release the controller to continue"));
        } else {
            int shown = st.auto_map_step - 1;
            int b = (shown >= 0 && shown < n) ? cell_button(grid, shown) : 0;
            std::snprintf(line, sizeof line, "Auto Map %d/%d - press %s%s", st.auto_map_step < 0 ? 0 : st.auto_map_step,
                          n, button_name(m, b), pad_mode ? " on the controller" : "");
        }
        coloured_text(t.accent, line);
    } else {
        if (ImGui::Button(zui_text("Auto Map All"))) {
            st.auto_map_step = 0;
            st.auto_map_player = P;
        }
        ImGui::SameLine();
        if (ImGui::Button(zui_text("Reset to Defaults"))) reset();
        if (m->capture.capturing) coloured_text(t.warn, zui_text("Listening... (Esc cancels, Backspace unbinds)"));
    }
}

// ---- the disc console's tables -------------------------------------------------

namespace {

const int kPsxOrder[24] = {0, 1, 2, 3, 16, 17, 18, 19, 6, 5, 7, 4, 20, 21, 22, 23, 8, 9, 10, 11, 14, 15, 12, 13};

float psx_label_width(const LauncherModel* m) {
    float widest = 0.0f;
    for (int b = 0; b < 24; ++b) {
        float w = ImGui::CalcTextSize(button_name(m, b)).x;
        if (w > widest) widest = w;
    }
    return widest + 20.0f > 90.0f ? widest + 20.0f : 90.0f;
}

const char* psx_name(const LauncherModel* m, int b) { return (b >= 0 && b <= 23) ? button_name(m, b) : "?"; }

const char* slot_label(const LauncherModel* m, int P, int b, int s) {
    const char* l = s == 0 ? m->key_labels[P][b] : m->key_labels_alt[P][b];
    return l[0] ? l : "(unbound)";
}

// Names of the other buttons or slots bound to the same key, ", " joined,
// stopping at the first that does not fit in 159 characters.
bool also_bound(const LauncherModel* m, int P, int b, int s, char* out, size_t size) {
    const char* label = slot_label(m, P, b, s);
    out[0] = '\0';
    if (std::strcmp(label, "(unbound)") == 0) return false;
    size_t used = 0;
    bool any = false;
    for (int ob = 0; ob < 24; ++ob) {
        for (int os = 0; os < 2; ++os) {
            if (ob == b && os == s) continue;
            if (std::strcmp(slot_label(m, P, ob, os), label) != 0) continue;
            char one[64];
            std::snprintf(one, sizeof one, os == 0 ? "%s" : "%s (alt)", psx_name(m, ob));
            size_t len = std::strlen(one) + (any ? 2 : 0);
            if (used + len > 159 || used + len >= size) return any;
            if (any) std::strcat(out, ", ");
            std::strcat(out, one);
            used += len;
            any = true;
        }
    }
    return any;
}

bool duplicated(const LauncherModel* m, int P, const char* label) {
    if (std::strcmp(label, "(unbound)") == 0) return false;
    int seen = 0;
    for (int b = 0; b < 24; ++b)
        for (int s = 0; s < 2; ++s)
            if (std::strcmp(slot_label(m, P, b, s), label) == 0) ++seen;
    return seen > 1;
}

// Keeps the next widget on the line, at the region's right edge when it fits.
void align_right(float width) {
    float right = ImGui::GetWindowContentRegionMax().x - width;
    ImGui::SameLine();
    if (right > ImGui::GetCursorPosX()) ImGui::SetCursorPosX(right);
}

}  // namespace

void draw_psx_key_binds(LauncherModel* m, const LauncherTheme& t, int P) {
    ControllerConfigState& st = controller_config_state();
    char title[64];
    std::snprintf(title, sizeof title, "KEYBOARD BINDINGS - PLAYER %d", P + 1);
    coloured_text(t.accent_alt, title);
    ImGui::SameLine();
    coloured_text(t.text_muted, zui_text("  (click to rebind, right-click to clear; yellow = bound more than once)"));
    ImGui::Spacing();
    float label_w = psx_label_width(m);
    const BindingCapture& c = m->capture;
    const bool key_capture = c.capturing && !c.capture_from_pad && !c.shortcut_capture;
    if (ImGui::BeginTable("psx_key_binds", 3, ImGuiTableFlags_SizingFixedFit)) {
        for (int col = 0; col < 3; ++col)
            ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, label_w + 224.0f + 6.0f + 16.0f);
        for (int r = 0; r < 8; ++r) {
            ImGui::TableNextRow();
            for (int col = 0; col < 3; ++col) {
                ImGui::TableNextColumn();
                int b = kPsxOrder[r + 8 * col];
                ImGui::PushID(b);
                name_cell(psx_name(m, b), label_w, t);
                for (int s = 0; s < 2; ++s) {
                    if (s > 0) ImGui::SameLine(0.0f, 6.0f);
                    ImGui::PushID(s);
                    bool waiting = key_capture && c.capture_index == b && c.capture_slot == s;
                    const char* label = slot_label(m, P, b, s);
                    bool warn = !waiting && duplicated(m, P, label);
                    if (warn) ImGui::PushStyleColor(ImGuiCol_Text, v4(t.warn));
                    if (waiting_button("key", waiting ? zui_text("[ press... ]") : label, ImVec2(112.0f, 0.0f), waiting,
                                       t))
                        zui_begin_key_capture_slot(m, b, s);
                    if (warn) ImGui::PopStyleColor();
                    if (!c.capturing && ImGui::IsItemHovered() && ImGui::IsMouseReleased(ImGuiMouseButton_Right) &&
                        std::strcmp(label, "(unbound)") != 0)
                        binds_set_key(m, P + 1, b, s, 0);
                    if (!waiting && ImGui::IsItemHovered()) {
                        char others[160];
                        const char* which = s == 0 ? "Primary" : "Alternate";
                        if (also_bound(m, P, b, s, others, sizeof others))
                            ImGui::SetTooltip(
                                "%s bind: %s\nAlso bound to: %s\nClick to rebind (key or mouse button), "
                                "right-click to clear",
                                which, label, others);
                        else
                            ImGui::SetTooltip(
                                "%s bind: %s\nClick to rebind (key or mouse button), right-click to clear", which,
                                label);
                    }
                    ImGui::PopID();
                }
                ImGui::PopID();
            }
        }
        ImGui::EndTable();
    }
    ImGui::Spacing();
    if (ImGui::Button(zui_text("Map All Bindings"))) zui_begin_map_all(m);
    ImGui::SameLine();
    if (ImGui::Button(zui_text("Reset to Defaults"))) binds_reset_player(m, P + 1);
    align_right(120.0f);
    if (ImGui::Button(zui_text("Save Profile"), ImVec2(120.0f, 0.0f))) {
        binds_psx_write_keybinds(m, P + 1);
        st.notice_until[1] = ImGui::GetTime() + 2.5;
    }
    if (key_capture) {
        char line[200];
        int b = c.capture_index;
        std::snprintf(line, sizeof line, "Map %s to %s (Esc cancels, Backspace unbinds)%s",
                      c.capture_slot == 1 ? "an alternate key / mouse button" : "a key", psx_name(m, b),
                      c.map_all ? " \xE2\x80\x94 Map All" : "");
        coloured_text(t.warn, line);
    }
    notice(st.notice_until[1], t);
}

void draw_psx_pad_binds(LauncherModel* m, const LauncherTheme& t, int P) {
    ControllerConfigState& st = controller_config_state();
    char title[64];
    std::snprintf(title, sizeof title, "GAMEPAD BINDINGS - PLAYER %d", P + 1);
    coloured_text(t.accent_alt, title);
    ImGui::Spacing();
    float label_w = psx_label_width(m);
    const BindingCapture& c = m->capture;
    const bool pad_capture = c.capturing && c.capture_from_pad && !c.shortcut_capture;
    int32_t pad = -1;
    const bool has_pad = player_pad(m, P, &pad);
    auto wait_if_held = [&] {
        if (m->capture.capturing && has_pad && !zui_gamepad_idle(pad)) m->capture.wait_release = 1;
    };
    if (ImGui::BeginTable("psx_pad_binds", 3, ImGuiTableFlags_SizingFixedFit)) {
        for (int col = 0; col < 3; ++col)
            ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, label_w + 140.0f + 16.0f);
        for (int r = 0; r < 8; ++r) {
            ImGui::TableNextRow();
            for (int col = 0; col < 3; ++col) {
                ImGui::TableNextColumn();
                int b = kPsxOrder[r + 8 * col];
                ImGui::PushID(b);
                name_cell(psx_name(m, b), label_w, t);
                bool waiting = pad_capture && c.capture_index == b;
                const char* text = waiting
                                       ? zui_text(c.wait_release ? "[ release button... ]" : "[ press a button... ]")
                                   : m->pad_labels[P][b][0] ? m->pad_labels[P][b]
                                                            : "(unbound)";
                if (waiting_button("pad", text, ImVec2(140.0f, 0.0f), waiting, t)) {
                    zui_begin_pad_capture(m, b);
                    wait_if_held();
                }
                ImGui::PopID();
            }
        }
        ImGui::EndTable();
    }
    ImGui::Spacing();
    if (ImGui::Button(zui_text("Map All Bindings"))) {
        zui_begin_map_all(m);
        wait_if_held();
    }
    ImGui::SameLine();
    if (ImGui::Button(zui_text("Reset to Defaults"))) binds_reset_player(m, P + 1);
    align_right(120.0f);
    if (ImGui::Button(zui_text("Save Profile"), ImVec2(120.0f, 0.0f))) {
        binds_psx_store_pad_device(m, P + 1);
        st.notice_until[2] = ImGui::GetTime() + 2.5;
    }
    if (pad_capture) {
        char line[200];
        const char* suffix = c.map_all ? " \xE2\x80\x94 Map All" : "";
        if (c.wait_release)
            std::snprintf(line, sizeof line, "Release Button (Esc cancels, Backspace unbinds)%s", suffix);
        else
            std::snprintf(line, sizeof line, "Map an input to %s (Esc cancels, Backspace unbinds)%s",
                          psx_name(m, c.capture_index), suffix);
        coloured_text(t.warn, line);
    }
    notice(st.notice_until[2], t);
}
