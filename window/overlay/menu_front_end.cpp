// The settings menu on screen, one Dear ImGui frame at a time. Every text that
// comes from a row, a page path or a notice is drawn as plain text and every
// widget id is an index, so a label holding "%" or "##" draws as written and
// never changes what a click reaches.
#include "window/overlay/menu_front_end.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "launcher/ui/kit/imgui_compat.h"
#include "menu/menu_console.h"
#include "menu/menu_text.h"

namespace {

// Draws the open menu as a header, a body and a footer, and passes clicks and hovering on to the
// menu engine. Each frame takes the colours from the console, fits a layout to the display, then
// draws pages and rows side by side or one at a time, depending on the width. The selection lives
// in the RuntimeMenu: follow_selection asks the lists to scroll after key moves, and pointer_still
// keeps a resting pointer from taking the selection back. What was drawn is noted in one shared
// record, which the recording flag limits to the focused list. Notices have a window of their own,
// with the menu open or closed.
constexpr size_t VALUE_CAP = 128;
constexpr size_t BREADCRUMB_CAP = 256;

void set4(float* out, float r, float g, float b, float a = 1.0f) { out[0] = r, out[1] = g, out[2] = b, out[3] = a; }

ImVec4 v4(const float* c) { return ImVec4(c[0], c[1], c[2], c[3]); }

// alpha_scale fades a theme colour without changing the theme; a disabled row's label uses 0.65.
ImU32 u32_of(const float* c, float alpha_scale = 1.0f) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c[0], c[1], c[2], c[3] * alpha_scale));
}

void text_in(const float* colour, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, v4(colour));
    ImGui::TextUnformatted(text ? text : "");
    ImGui::PopStyleColor();
}

bool has_text(const char* s) { return s && s[0]; }

// Selected page or row as the engine sees it.
bool row_selected(const RuntimeMenu* m, u64 i) { return m->in_page && m->row == i; }

// Setting in_page as well moves the focus out of the page list, so the row shows as selected.
void focus_row(RuntimeMenu* m, u64 i) {
    m->row = i;
    m->in_page = 1;
}

// What the last frame drew, and whether entries go into it now (only those of
// the list that has the focus).
RuntimeMenuDrawn drawn;
bool recording;

// Returns null while recording is off or the table is full, so callers test the result before
// adding text positions. The entry is reset first, which clears the previous frame's values from
// fields that are not filled in.
RuntimeMenuDrawnRow* record_entry(ImVec2 min, ImVec2 max, bool selected) {
    if (!recording || drawn.row_count >= RUNTIME_MENU_DRAWN_CAP) return nullptr;
    RuntimeMenuDrawnRow& r = drawn.rows[drawn.row_count++];
    r = RuntimeMenuDrawnRow{};
    r.x0 = min.x, r.y0 = min.y, r.x1 = max.x, r.y1 = max.y;
    r.selected = selected ? 1 : 0;
    return &r;
}

// Hovering picks an entry only once the pointer has moved since keys last
// moved the selection: a pointer resting over the list would otherwise take
// the selection back from the keys on every frame.
bool pointer_picks(const RuntimeMenu* m) { return !m->pointer_still; }

// Scrolls the current list so that an entry the keys moved to is in view.
void follow(const RuntimeMenu* m, ImVec2 min, ImVec2 max, float spacing) {
    if (!m->follow_selection) return;
    // Entry positions are in screen coordinates while the scroll call takes them relative to the
    // window, hence the subtraction of top below.
    const float top = ImGui::GetWindowPos().y;
    const float bottom = top + ImGui::GetWindowHeight();
    // An entry taller than the list lines up by its top, so its label shows first. Otherwise the
    // nearer edge is used: with a list from 100 to 300, spacing 8 and an entry from 290 to 334,
    // the list scrolls by 42 and the entry ends at 292, 8 above the bottom.
    if (min.y < top || max.y - min.y > bottom - top)
        ImGui::SetScrollFromPosY(min.y - top - spacing, 0.0f);
    else if (max.y > bottom)
        ImGui::SetScrollFromPosY(max.y - top + spacing, 1.0f);
}

// The value text of a setting row as the front end shows it.
void value_text(const RuntimeMenu* m, const RuntimeMenuItem* item, char out[VALUE_CAP]) {
    out[0] = 0;
    // Actions and texts return before the numeric read below, since neither shows a number.
    if (item->kind == RUNTIME_MENU_ACTION) {
        menu_copy_text(out, VALUE_CAP, "OPEN");
        return;
    }
    if (item->kind == RUNTIME_MENU_TEXT) {
        runtime_menu_get_text(m, item, out, VALUE_CAP);
        if (!out[0]) menu_copy_text(out, VALUE_CAP, "(not set)");
        return;
    }
    i32 v = 0;
    if (!runtime_menu_get_value(m, item, &v)) {
        menu_copy_text(out, VALUE_CAP, "Unavailable");
        return;
    }
    if (item->kind == RUNTIME_MENU_TOGGLE) {
        menu_copy_text(out, VALUE_CAP, v ? "On" : "Off");
        return;
    }
    if (item->kind == RUNTIME_MENU_CHOICE && item->choices) {
        // Stays in place when the value matches no choice, so a value outside the list is shown as
        // such and not as some other label.
        const char* label = "Unavailable";
        if (item->choice_values) {
            for (u64 k = 0; k < item->choice_count; ++k)
                if (item->choice_values[k] == v) {
                    label = item->choices[k] ? item->choices[k] : "";
                    break;
                }
        } else {
            // Without a value list the choices count up from min: with min 1, value 3 is index 2.
            // The subtraction is done in 64 bits so that it cannot overflow, and the negative case
            // is tested before the unsigned cast.
            const i64 index = static_cast<i64>(v) - item->min;
            if (index >= 0 && static_cast<u64>(index) < item->choice_count)
                label = item->choices[index] ? item->choices[index] : "";
        }
        menu_copy_text(out, VALUE_CAP, label);
        return;
    }
    if (item->key && std::strcmp(item->key, "input.gyro_sensitivity") == 0) {
        // The value is held in hundredths: 150 shows as "1.50x".
        std::snprintf(out, VALUE_CAP, "%.2fx", v / 100.0);
        return;
    }
    std::snprintf(out, VALUE_CAP, "%d", v);
}

// Time-based count-down: frames of 1/60 s, whatever the frame rate.
void count_down_toast(RuntimeMenu* m, float seconds) {
    float x = seconds * 60.0f;
    // Written as a negation so that a NaN time is turned away along with zero and negative ones.
    if (!(x > 0.0f)) return;
    // The fraction left over from earlier frames is added back, or a fast display would not count
    // down at all. At 144 frames a second each call adds about 0.42, so the third reaches 1.25,
    // takes one frame off and carries 0.25.
    x += m->toast_carry;
    // Ending here when the time covers all that is left keeps the unsigned counter from wrapping
    // below zero.
    if (x >= static_cast<float>(m->toast_frames)) {
        m->toast_frames = 0;
        m->toast_carry = 0.0f;
        return;
    }
    const float whole = std::floor(x);
    m->toast_frames -= static_cast<u32>(whole);
    m->toast_carry = x - whole;
}

// The text field of a text row being edited, over the row's value.
void draw_edit_field(RuntimeMenu* m, const RuntimeMenuItem* item, const RuntimeMenuTheme* t, bool full, ImVec2 row_min,
                     ImVec2 row_max, float row_h) {
    const float frame_h = ImGui::GetFrameHeight();
    float w = 200.0f, h = frame_h;
    if (full) {
        // Takes 42% of the row within fixed limits: a row 1000 wide gives 420, and one 2000 wide
        // stops at 520.
        w = std::clamp(0.42f * (row_max.x - row_min.x), 240.0f, 520.0f);
        h = std::max(0.72f * row_h, frame_h);
    }
    ImGui::SetCursorScreenPos(ImVec2(row_max.x - t->inset - w, row_min.y + (row_h - h) * 0.5f));
    // Dear ImGui makes a field as tall as its font plus twice this padding, so the padding is
    // worked back from the wanted height: font 13 and height 23 need 5.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(ImGui::GetStyle().FramePadding.x, std::max(0.0f, (h - ImGui::GetFontSize()) * 0.5f)));
    ImGui::SetNextItemWidth(w);
    // Asks for the keyboard while no widget is active. This starts the typing without a second
    // click, and leaves a widget the user has just pressed alone.
    if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
    const bool entered = ImGui::InputText("##edit", m->edit, sizeof m->edit,
                                          ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    // Refers to the item drawn last, so it has to be read directly after the field.
    const bool field_active = ImGui::IsItemActive();
    ImGui::PopStyleVar();
    if (entered) {
        runtime_menu_set_text(m, item, m->edit);
        m->editing = 0;
    } else if (zui_key_pressed(ImGuiKey_Escape) || (ImGui::IsAnyItemActive() && !field_active)) {
        // Escape, or another widget becoming active, ends the editing without storing the text.
        m->editing = 0;
    }
}

// "-" and "+" of a range row, the pair ending at the row's right edge.
void draw_step_buttons(RuntimeMenu* m, u64 i, const RuntimeMenuTheme* t, bool full, ImVec2 row_min, ImVec2 row_max,
                       float row_h, float b, float gap) {
    const float frame_h = ImGui::GetFrameHeight();
    const float h = full ? std::max(0.72f * row_h, frame_h) : frame_h;
    const float y = row_min.y + (row_h - h) * 0.5f;
    // Placed from the right: with the row ending at 700, spacing 8, buttons 38 wide and a gap of
    // 6, "+" starts at 654 and "-" at 610.
    const float plus_x = row_max.x - t->spacing - b;
    const float minus_x = plus_x - gap - b;
    ImGui::SetCursorScreenPos(ImVec2(minus_x, y));
    if (ImGui::Button("-", ImVec2(b, h))) {
        // The adjust call takes no row index, so the button's row has to be made the current one
        // first.
        focus_row(m, i);
        runtime_menu_adjust(m, -1, 1, 0);
    }
    ImGui::SetCursorScreenPos(ImVec2(plus_x, y));
    if (ImGui::Button("+", ImVec2(b, h))) {
        focus_row(m, i);
        runtime_menu_adjust(m, 1, 1, 0);
    }
}

// A setting row: the selectable, its texts drawn over it, and the text field
// or the step buttons where the row has them. The texts wrap at the row's
// width: a value that does not fit beside its label goes below it, and the
// help wraps over as many lines as it needs, the row growing to hold them.
void draw_setting(RuntimeMenu* m, u64 i, const RuntimeMenuItem* item, const RuntimeMenuTheme* t, bool full) {
    char value[VALUE_CAP];
    value_text(m, item, value);
    const bool enabled = runtime_menu_item_enabled(m, item);
    const bool has_help = has_text(item->help);
    // The fixed form's metrics shrink on a small display; the buttons with them.
    const float k = full ? 1.0f : std::min(1.0f, t->row_height / 44.0f);
    const float b = full ? std::max(0.9f * (t->row_height + t->spacing), 76.0f) : 38.0f * k;
    const float gap = full ? 12.0f : 6.0f * k;
    const bool range = item->kind == RUNTIME_MENU_RANGE;
    const bool selected = row_selected(m, i);
    // A row that becomes disabled while it is being edited shows its value again instead of the
    // field.
    bool editing = item->kind == RUNTIME_MENU_TEXT && m->editing && m->row == i && enabled;

    ImFont* font = ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    const float line_h = ImGui::GetTextLineHeight();
    const float width = ImGui::GetContentRegionAvail().x;
    const float inner = std::max(1.0f, width - 2.0f * t->inset);
    // Space for both buttons, kept free only when they are drawn: 38-wide buttons with a gap of 6
    // and spacing 8 take 90.
    const float room = range && enabled ? 2.0f * b + gap + t->spacing : 0.0f;
    const char* label = item->label ? item->label : "";
    const float label_w = ImGui::CalcTextSize(label).x;
    // While editing, the field covers the value's place, so the value counts as having no width.
    const float value_w = editing ? 0.0f : ImGui::CalcTextSize(value).x;
    // With 400 to fill, a label of 250, spacing 8, a value of 120 and 90 for the buttons make 468,
    // so the value goes below and the label may wrap at 310.
    const bool value_below = !editing && label_w + t->spacing + value_w + room > inner;
    const float label_wrap =
        value_below ? std::max(1.0f, inner - room) : std::max(1.0f, inner - value_w - room - t->spacing);
    const ImVec2 label_size = ImGui::CalcTextSize(label, nullptr, false, label_wrap);
    const ImVec2 help_size = has_help ? ImGui::CalcTextSize(item->help, nullptr, false, inner) : ImVec2(0.0f, 0.0f);
    // This sum has to match the steps of y in the drawing below. The selectable needs the height
    // before any text is drawn, so a line added there without being counted here would run out of
    // the row.
    float content = label_size.y;
    if (value_below) content += 2.0f + line_h;
    if (has_help) content += 2.0f + help_size.y;
    // The theme's height is a minimum: one 13-pixel line with spacing 8 needs 23 and still gets a
    // 44-pixel row, or 52 when there is help.
    const float row_h = std::max(t->row_height + (has_help ? t->spacing : 0.0f), t->spacing + content + 2.0f);

    if (!enabled) ImGui::BeginDisabled();
    bool clicked;
    // These rows get widgets drawn on top, and an ordinary selectable would keep the clicks meant
    // for them.
    if (range || item->kind == RUNTIME_MENU_TEXT)
        clicked = zui_selectable_overlapped("##setting", selected, ImVec2(0.0f, row_h));
    else
        clicked = ImGui::Selectable("##setting", selected, 0, ImVec2(0.0f, row_h));
    // The hover test and the two rectangle calls describe the last item, so they come before any
    // other widget is drawn.
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 row_min = ImGui::GetItemRectMin();
    const ImVec2 row_max = ImGui::GetItemRectMax();
    // The field and the buttons move the cursor into the row. The place after the selectable is
    // kept here and restored at the end, so that the next row starts below this one.
    const ImVec2 after = ImGui::GetCursorScreenPos();
    if (clicked) {
        focus_row(m, i);
        // A click steps any other kind of row forward by one; a range row is only selected by it,
        // and its two buttons change the value.
        if (!range) runtime_menu_adjust(m, 1, 1, 0);
    } else if (hovered && pointer_picks(m)) {
        focus_row(m, i);
    }
    if (selected) follow(m, row_min, row_max, t->spacing);
    // A click may have started the editing: the field takes the value's place at once.
    editing = item->kind == RUNTIME_MENU_TEXT && m->editing && m->row == i && enabled;

    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 label_colour = enabled ? u32_of(t->text) : u32_of(t->dim_text, 0.65f);
    const float left = row_min.x + t->inset;
    float y = row_min.y + t->spacing;
    // Text added through the draw list is not an item, so it neither moves the cursor nor takes
    // the row's clicks.
    draw->AddText(font, size, ImVec2(left, y), label_colour, label, nullptr, label_wrap);
    RuntimeMenuDrawnRow* rec = record_entry(row_min, row_max, selected);
    if (rec) {
        rec->label_right = left + label_size.x;
        rec->label_bottom = y + label_size.y;
    }
    const float value_right = row_max.x - t->inset - room;
    float value_y = y;
    y += label_size.y;
    if (value_below) {
        value_y = y + 2.0f;
        y = value_y + line_h;
    }
    if (!editing) {
        const ImU32 value_colour = selected && enabled ? u32_of(t->accent) : u32_of(t->dim_text);
        // Right-aligned by the width measured earlier, ending left of the buttons when the row has
        // them.
        draw->AddText(ImVec2(value_right - value_w, value_y), value_colour, value);
        if (rec) {
            rec->value_left = value_right - value_w;
            rec->value_right = value_right;
            rec->value_top = value_y;
        }
    }
    if (has_help) {
        y += 2.0f;
        draw->AddText(font, size, ImVec2(left, y), u32_of(t->dim_text), item->help, nullptr, inner);
        if (rec) {
            rec->help_width = help_size.x;
            rec->help_wrap = inner;
        }
        y += help_size.y;
    }
    if (rec) rec->text_bottom = y;
    // The field and the step buttons are centred in the theme's row height, not in the grown row,
    // so they stay near the label when help or a wrapped value makes the row taller.
    if (editing) draw_edit_field(m, item, t, full, row_min, row_max, t->row_height);
    if (range && enabled)
        draw_step_buttons(m, i, t, full, row_min, ImVec2(row_max.x, row_min.y + t->row_height), t->row_height, b, gap);
    ImGui::SetCursorScreenPos(after);
    if (!enabled) ImGui::EndDisabled();
}

// The visible part of the current child as the focused list's.
void note_list() {
    const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    drawn.list[0] = at.x, drawn.list[1] = at.y;
    drawn.list[2] = at.x + size.x, drawn.list[3] = at.y + size.y;
}

// The footer's text and sizes for the window's content width: the text
// wraps left of Resume, and a toast adds its own lines below it while it shows.
struct Footer {
    char text[256];
    float resume_w, resume_h;
    float width;  // left of Resume
    float text_height;
    float height;
};

Footer footer_for(const RuntimeMenu* m, const RuntimeMenuTheme& t, bool full, float avail_w, bool with_toast) {
    Footer f;
    const float frame_h = ImGui::GetFrameHeight();
    f.resume_w = ImGui::CalcTextSize("Resume").x + 2.0f * t.padding;
    if (full) f.resume_w = std::max(f.resume_w, 320.0f);
    // The cap comes last and so overrides the 320 minimum: with 600 available the button gets 240,
    // leaving most of the line to the text.
    f.resume_w = std::min(0.4f * avail_w, f.resume_w);
    f.resume_h = full ? std::max(0.82f * t.row_height, frame_h) : frame_h;
    if (full) {
        menu_copy_text(f.text, sizeof f.text, "Tap a section or setting");
    } else {
        std::snprintf(f.text, sizeof f.text, "%s  Select    %s  Back    D-pad / Arrows  Navigate",
                      has_text(m->desc.accept_hint) ? m->desc.accept_hint : "Select",
                      has_text(m->desc.back_hint) ? m->desc.back_hint : "Back");
    }
    f.width = std::max(1.0f, avail_w - f.resume_w - t.spacing);
    f.text_height = ImGui::CalcTextSize(f.text, nullptr, false, f.width).y;
    f.height = f.text_height;
    // Measured with the same wrap width the footer is later drawn in, so the reserved lines match
    // the drawn ones.
    if (with_toast) f.height += t.spacing + ImGui::CalcTextSize(m->toast, nullptr, false, f.width).y;
    f.height = std::max(f.height, std::max(f.resume_h, frame_h));
    return f;
}

// Whether the fixed window at the theme's metrics keeps room, between its
// header and its footer, for a page's Back line and one whole row. On the
// smallest game window it does not: the footer's wrapped hints alone fill it.
bool shows_a_row(const RuntimeMenu* m, const RuntimeMenuLayout& l) {
    const RuntimeMenuTheme& t = l.theme;
    const float line = ImGui::GetTextLineHeight();
    // Measured without the toast, so that a toast coming or going does not switch the menu between
    // its normal and its shrunk form.
    const Footer f = footer_for(m, t, false, l.width - 2.0f * t.padding, false);
    // What the window keeps after its padding, the header and the footer. A 552-pixel window with
    // padding 24, spacing 8, 13-pixel lines and a 19-pixel footer leaves 430 here and 353 for
    // rows, well over the 44 needed.
    const float body = l.height - 2.0f * t.padding - (line + 2.0f * t.spacing) - (f.height + t.padding + 2.0f);
    // Inside the list's bordered child: its padding, then "< Back" over a separator.
    const float rows = body - 2.0f * t.padding - (line + 2.0f * t.spacing);
    return rows >= t.row_height;
}

// The fixed form where the theme's metrics show no whole row: a narrower
// margin, the metrics and the text shrunk with the display (down to half and
// two thirds), and below 360 pixels a narrower margin still.
void shrink_layout(RuntimeMenuLayout* l, float display_width, float display_height) {
    const float shorter = std::min(display_width, display_height);
    // For a 320 by 240 display the scale stops at 0.5, giving 22-pixel rows. The text scales to
    // about 0.71, and the compact margin of 9.6 leaves a window of about 310 by 230.
    const float k = std::clamp(shorter / 600.0f, 0.5f, 1.0f);
    // A reference into the layout, so the drawing code that reads layout.theme gets the shrunk
    // metrics while the caller's own theme stays as it was.
    RuntimeMenuTheme& t = l->theme;
    l->scale = k;
    l->margin = 0.08f * shorter;
    l->font_scale = std::clamp(shorter / 336.0f, 2.0f / 3.0f, 1.0f);
    l->compact = shorter < 360.0f ? 1 : 0;
    if (l->compact) l->margin = 0.04f * shorter;
    t.row_height *= k;
    t.spacing *= k;
    t.inset *= k;
    t.padding *= k;
    t.rounding *= k;
    t.window_rounding *= k;
    // The size and the column choice depend on the margin, so they are worked out again after it
    // has changed.
    l->width = std::min(display_width - l->margin, 780.0f);
    l->height = std::min(display_height - l->margin, 680.0f);
    l->two_columns = l->width >= l->column_threshold ? 1 : 0;
}

}  // namespace

// Points at the one shared record, which the next frame of an open menu overwrites. A closed menu
// leaves it as it was, so the frames counter tells whether anything new was drawn.
const RuntimeMenuDrawn* runtime_menu_drawn() { return &drawn; }

// Fills in a complete theme first, then lets the console family replace the accent and pressed
// colours; the other colours and the metrics are the same for all consoles.
void runtime_menu_theme(RuntimeMenuTheme* out, const char* console) {
    if (!out) return;
    set4(out->window_bg, 0.051f, 0.055f, 0.063f);
    set4(out->panel_bg, 0.098f, 0.106f, 0.118f);
    set4(out->hover, 0.149f, 0.161f, 0.180f);
    set4(out->button, 0.125f, 0.137f, 0.153f);
    set4(out->selection, 0.173f, 0.188f, 0.212f);
    set4(out->border, 0.200f, 0.216f, 0.239f);
    set4(out->pressed, 0.659f, 0.118f, 0.090f);
    set4(out->accent, 0.898f, 0.196f, 0.153f);
    set4(out->text, 0.925f, 0.925f, 0.933f);
    set4(out->dim_text, 0.541f, 0.557f, 0.588f);
    // Sizes for the fixed form, in pixels. The layout step scales its own copy for other displays.
    out->spacing = 8.0f;
    out->inset = 16.0f;
    out->padding = 24.0f;
    out->rounding = 6.0f;
    out->window_rounding = 14.0f;
    out->row_height = 44.0f;
    switch (runtime_menu_console_family(console)) {
    case RUNTIME_MENU_CONSOLE_PSX:
        set4(out->accent, 0.180f, 0.490f, 1.000f);
        set4(out->pressed, 0.102f, 0.353f, 0.839f);
        break;
    case RUNTIME_MENU_CONSOLE_GBA:
        set4(out->accent, 0.463f, 0.427f, 0.945f);
        set4(out->pressed, 0.325f, 0.290f, 0.741f);
        break;
    case RUNTIME_MENU_CONSOLE_GBC:
        set4(out->accent, 0.604f, 0.361f, 1.000f);
        set4(out->pressed, 0.643f, 0.157f, 0.451f);
        break;
    case RUNTIME_MENU_CONSOLE_GB:
        set4(out->accent, 0.604f, 0.361f, 1.000f);
        set4(out->pressed, 0.376f, 0.510f, 0.098f);
        break;
    case RUNTIME_MENU_CONSOLE_GENESIS:
        set4(out->accent, 0.090f, 0.635f, 0.902f);
        set4(out->pressed, 0.055f, 0.451f, 0.702f);
        break;
    case RUNTIME_MENU_CONSOLE_N64:
        set4(out->accent, 0.204f, 0.451f, 0.878f);
        set4(out->pressed, 0.686f, 0.145f, 0.114f);
        break;
    // Keeps the red accent and pressed colours set above, while an unknown console takes the
    // default pair below.
    case RUNTIME_MENU_CONSOLE_NES: break;
    case RUNTIME_MENU_CONSOLE_NDS:
        set4(out->accent, 0.329f, 0.573f, 0.929f);
        set4(out->pressed, 0.047f, 0.553f, 0.667f);
        break;
    default:
        set4(out->accent, 0.604f, 0.361f, 1.000f);
        set4(out->pressed, 0.431f, 0.247f, 0.812f);
        break;
    }
}

// Fits the menu to the display without changing the theme passed in: the scaled metrics go into
// the copy inside the layout. The fixed form is at most 780 by 680; the full-display form grows
// its rows and scales the other metrics by the same factor. On false, nothing has been written.
bool runtime_menu_layout(const RuntimeMenuTheme* theme, u32 style, float display_width, float display_height,
                         RuntimeMenuLayout* out) {
    // The negated comparisons also turn away a NaN size.
    if (!theme || !out || !(display_width > 0.0f) || !(display_height > 0.0f)) return false;
    out->theme = *theme;
    RuntimeMenuTheme& t = out->theme;
    float w = 780.0f, h = 680.0f;
    out->scale = 1.0f;
    out->font_scale = 1.0f;
    out->compact = 0;
    out->margin = 48.0f;
    out->column_threshold = 640.0f;
    out->full_display = (style & RUNTIME_MENU_STYLE_FULL_DISPLAY) ? 1 : 0;
    const float shorter = std::min(display_width, display_height);
    if (out->full_display) {
        // On a 1920 by 1080 display 8.5% is 91.8, raised to 92. The factor is then 92 / 44, about
        // 2.09, and spacing grows from 8 to about 16.7.
        const float row = std::clamp(0.085f * shorter, 92.0f, 124.0f);
        const float g = row / theme->row_height;
        out->scale = g;
        t.row_height = row;
        t.spacing *= g;
        t.inset *= g;
        t.padding *= g;
        t.rounding *= g;
        t.window_rounding *= g;
        w = display_width;
        h = display_height;
        const float m = 0.025f * shorter;
        // The same as twice m but at least 40: a shorter side of 1080 gives 54, and 720 gives 40.
        out->margin = m > 20.0f ? 2.0f * m : 40.0f;
        out->column_threshold = 900.0f;
    }
    out->width = std::min(display_width - out->margin, w);
    out->height = std::min(display_height - out->margin, h);
    // Decided from the window's width after the margin, not the display's: the fixed form needs a
    // display of at least 688 pixels for two columns.
    out->two_columns = out->width >= out->column_threshold ? 1 : 0;
    return true;
}

void runtime_menu_draw(RuntimeMenu* menu) {
    // The context is tested first because GetIO needs one.
    if (ImGui::GetCurrentContext()) runtime_menu_draw_timed(menu, ImGui::GetIO().DeltaTime);
}

// Draws one frame and has to run inside a Dear ImGui frame. The seconds passed in drive the
// toast's count-down alone, so a caller can choose the time step without touching the rest.
void runtime_menu_draw_timed(RuntimeMenu* menu, float seconds) {
    if (!menu || !ImGui::GetCurrentContext()) return;
    RuntimeMenuTheme theme;
    // A closed menu still shows a waiting notice, and nothing else.
    if (!menu->open) {
        if (runtime_menu_has_notice(menu)) {
            runtime_menu_theme(&theme, menu->desc.console);
            runtime_menu_draw_notice(menu, &theme);
        }
        return;
    }
    runtime_menu_theme(&theme, menu->desc.console);
    const ImGuiIO& io = ImGui::GetIO();
    RuntimeMenuLayout layout;
    if (!runtime_menu_layout(&theme, menu->desc.style, io.DisplaySize.x, io.DisplaySize.y, &layout)) return;
    // The full-display form has its own scaling, so only the fixed one is shrunk.
    if (!layout.full_display && !shows_a_row(menu, layout)) shrink_layout(&layout, io.DisplaySize.x, io.DisplaySize.y);
    const RuntimeMenuTheme& t = layout.theme;
    const bool full = layout.full_display != 0;
    const float shorter = std::min(io.DisplaySize.x, io.DisplaySize.y);

    // Keys have moved the selection since the last frame, so the pointer's place is noted and
    // hovering is ignored until the pointer leaves it.
    if (menu->follow_selection) {
        menu->pointer_still = 1;
        menu->pointer_at[0] = io.MousePos.x;
        menu->pointer_at[1] = io.MousePos.y;
    } else if (menu->pointer_still && (io.MousePos.x != menu->pointer_at[0] || io.MousePos.y != menu->pointer_at[1])) {
        menu->pointer_still = 0;
    }
    // The record is started afresh before any list is drawn, because entries are appended from
    // row_count on.
    ++drawn.frames;
    drawn.layout = layout;
    drawn.row_count = 0;
    drawn.in_page = menu->in_page;

    // Turns the 0 to 1 dimming into an alpha byte, rounded: 0.5 gives 128. The background list
    // lies behind every window, so the menu itself is not dimmed.
    const int dim = static_cast<int>(255.0f * menu->dim + 0.5f);
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), io.DisplaySize, IM_COL32(0, 0, 0, dim));

    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(layout.width, layout.height), ImGuiCond_Always);
    const ImGuiStyle& style = ImGui::GetStyle();
    // The full-display form gets a scrollbar and grab at least 30 pixels thick; the fixed form
    // keeps the style's own sizes.
    const float scrollbar = full ? std::max(1.5f * t.padding, 30.0f) : style.ScrollbarSize;
    const float grab = full ? std::max(1.5f * t.padding, 30.0f) : style.GrabMinSize;
    // The 7 style values and 11 colours pushed from here on are popped by number after End, so a
    // push added or removed has to change the count there.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, t.window_rounding);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, t.rounding);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, t.rounding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(t.padding, t.padding));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(t.spacing, t.spacing));
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, scrollbar);
    ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, grab);
    // Applies to the window and panel backgrounds; the text keeps its full strength however
    // transparent the menu is.
    const float opacity = menu->opacity;
    ImGui::PushStyleColor(ImGuiCol_WindowBg,
                          ImVec4(t.window_bg[0], t.window_bg[1], t.window_bg[2], t.window_bg[3] * opacity * 0.98f));
    ImGui::PushStyleColor(ImGuiCol_ChildBg,
                          ImVec4(t.panel_bg[0], t.panel_bg[1], t.panel_bg[2], t.panel_bg[3] * opacity * 0.96f));
    ImGui::PushStyleColor(ImGuiCol_Border, v4(t.border));
    ImGui::PushStyleColor(ImGuiCol_Text, v4(t.text));
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, v4(t.dim_text));
    ImGui::PushStyleColor(ImGuiCol_Header, v4(t.selection));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, v4(t.selection));
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, v4(t.hover));
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, v4(t.pressed));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, v4(t.pressed));
    ImGui::PushStyleColor(ImGuiCol_Button, v4(t.button));

    ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                             ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                             ImGuiWindowFlags_NoSavedSettings;
    // Dear ImGui's own navigation stays off while the engine moves the selection, so that one key
    // press does not act twice. It is let in while a text is being edited.
    if (!menu->editing) flags |= ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("##zindel-runtime-ui", nullptr, flags)) {
        if (full) {
            const float base = ImGui::GetFont() ? ImGui::GetFont()->FontSize * io.FontGlobalScale : 13.0f;
            // The text follows the display too: 1080 gives about 38.9, and over a 13-pixel font
            // that is a scale of about 2.99. The scale is set before anything is measured, because
            // the header, footer and rows all size themselves by the current font.
            const float wanted = std::clamp(0.036f * shorter, 34.0f, 48.0f);
            ImGui::SetWindowFontScale(std::clamp(base > 0.0f ? wanted / base : 1.0f, 1.0f, 4.0f));
        } else if (layout.font_scale < 1.0f) {
            ImGui::SetWindowFontScale(layout.font_scale);
        }
        {
            const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
            drawn.window[0] = at.x, drawn.window[1] = at.y;
            drawn.window[2] = at.x + size.x, drawn.window[3] = at.y + size.y;
        }
        // Header.
        text_in(t.accent, has_text(menu->desc.title) ? menu->desc.title : "Settings");
        if (has_text(menu->desc.subtitle)) {
            ImGui::SameLine();
            const float right = ImGui::GetWindowContentRegionMax().x;
            const float w = ImGui::CalcTextSize(menu->desc.subtitle).x;
            // Right-aligned, but not left of the current position, so a long subtitle does not run
            // over the title.
            ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - w));
            text_in(t.dim_text, menu->desc.subtitle);
        }
        ImGui::Separator();

        // Footer sizes, so that the body takes the rest.
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        // Sized before the body is drawn, and with the toast included while it shows, so the body
        // gives up the room for it.
        const Footer footer = footer_for(menu, t, full, avail.x, menu->toast_frames > 0);
        const float footer_h = footer.height;
        drawn.footer_text_height = footer.text_height;
        drawn.footer_height = footer_h;
        // Held at 1 or more because Dear ImGui reads a child height of zero as all the rest and a
        // negative one as a distance from the bottom.
        const float body_h = std::max(1.0f, avail.y - (footer_h + t.padding + 2.0f));

        // Body.
        char crumb[BREADCRUMB_CAP];
        if (layout.two_columns) {
            // A fifth of the width within limits: a window 1866 wide gives about 373.
            const float sections_w = full ? std::clamp(0.2f * layout.width, 280.0f, 520.0f) : 190.0f;
            zui_begin_child_bordered("##sections", ImVec2(sections_w, body_h));
            // Both lists are on screen here, but just the focused one goes into the record.
            recording = !menu->in_page;
            if (recording) note_list();
            // With both columns in view a click on a section shows its rows on the right, and the
            // focus stays where it was.
            runtime_menu_draw_pages(menu, &t, false);
            ImGui::EndChild();
            ImGui::SameLine();
            zui_begin_child_bordered("##items", ImVec2(0.0f, body_h));
            // Another page shows from its top.
            if (menu->follow_selection && !menu->in_page) ImGui::SetScrollY(0.0f);
            recording = menu->in_page != 0;
            if (recording) note_list();
            if (menu->subpage[0]) {
                if (ImGui::SmallButton("< Back")) runtime_menu_leave_subpage(menu);
                ImGui::SameLine();
                // Built after the Back button has been handled, so a click already shows the
                // parent's path in this frame.
                runtime_menu_breadcrumb(menu, crumb, sizeof crumb);
                text_in(t.accent, crumb);
                ImGui::Separator();
            }
            runtime_menu_draw_rows(menu, &t, full);
            ImGui::EndChild();
        } else {
            zui_begin_child_bordered("##content", ImVec2(0.0f, body_h));
            recording = true;
            note_list();
            if (menu->in_page) {
                // Back goes up one level at a time: out of a subpage if there is one, otherwise to
                // the list of pages.
                if (ImGui::SmallButton("< Back") && !runtime_menu_leave_subpage(menu)) runtime_menu_show_pages(menu);
                ImGui::SameLine();
                runtime_menu_breadcrumb(menu, crumb, sizeof crumb);
                text_in(t.text, crumb);
                ImGui::Separator();
                runtime_menu_draw_rows(menu, &t, full);
            } else {
                runtime_menu_draw_pages(menu, &t, true);
            }
            ImGui::EndChild();
        }
        recording = false;
        // Cleared after the lists had their chance to scroll. Left set, it would pull the view
        // back on every frame and stop the user from scrolling freely.
        menu->follow_selection = 0;

        // Footer.
        ImGui::Separator();
        ImGui::BeginChild("##footer", ImVec2(footer.width, footer_h), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
        // Zero wraps at the child's right edge, which is the width footer_for measured with.
        ImGui::PushTextWrapPos(0.0f);
        text_in(t.dim_text, footer.text);
        if (menu->toast_frames > 0) {
            text_in(t.accent, menu->toast);
            // Counted here, so a toast's time runs only while it is on screen and not while the
            // menu is closed.
            count_down_toast(menu, seconds);
        }
        ImGui::PopTextWrapPos();
        ImGui::EndChild();
        ImGui::SameLine();
        if (ImGui::Button("Resume", ImVec2(footer.resume_w, footer.resume_h))) runtime_menu_close(menu);
    }
    // Dear ImGui wants End even when Begin returned false, so it stands outside the block.
    ImGui::End();
    ImGui::PopStyleColor(11);
    ImGui::PopStyleVar(7);
    // Drawn after the pops and with the unscaled theme, so a notice looks the same whether the
    // menu is open or closed.
    if (runtime_menu_has_notice(menu)) runtime_menu_draw_notice(menu, &theme);
}

// Hovering previews a page without moving the focus. enter_on_click is for the single column,
// where a click has to open the page because its rows are not on screen beside the list.
void runtime_menu_draw_pages(RuntimeMenu* menu, const RuntimeMenuTheme* theme, bool enter_on_click) {
    if (!menu || !theme) return;
    const float line_h = ImGui::GetTextLineHeight();
    const float row_h = std::max(theme->row_height, line_h + 2.0f * theme->spacing);
    for (u64 i = 0; i < menu->page_count; ++i) {
        ImGui::PushID(static_cast<int>(i));
        const bool clicked = ImGui::Selectable("##page", i == menu->page, 0, ImVec2(0.0f, row_h));
        const bool hovered = ImGui::IsItemHovered() && pointer_picks(menu);
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        // Follows the page that was selected when the entry was drawn, before this frame's click
        // or hover is handled.
        if (i == menu->page) follow(menu, min, max, theme->spacing);
        const ImVec2 at(min.x + theme->inset, min.y + (row_h - line_h) * 0.5f);
        ImGui::GetWindowDrawList()->AddText(at, u32_of(theme->text), menu->pages[i]);
        if (RuntimeMenuDrawnRow* rec = record_entry(min, max, i == menu->page)) {
            rec->label_right = at.x + ImGui::CalcTextSize(menu->pages[i]).x;
            rec->label_bottom = rec->text_bottom = at.y + line_h;
            // A page has no value, so both edges share one point and the recorded width is zero.
            rec->value_left = rec->value_right = max.x - theme->inset;
        }
        // Kept because selecting a page may change the focus; hovering, and clicks in the
        // two-column form, put it back.
        const u32 in_page = menu->in_page;
        if (clicked && i != menu->page) {
            runtime_menu_select_page(menu, i);
            if (!enter_on_click) menu->in_page = in_page;
        } else if (clicked && enter_on_click) {
            // Hovering has usually selected the page before the click arrives, so a click on the
            // selected page must open it too.
            runtime_menu_select_page(menu, i);
        } else if (hovered && i != menu->page) {
            runtime_menu_select_page(menu, i);
            menu->in_page = in_page;
        }
        ImGui::PopID();
    }
}

// Draws the current page's rows, which are either settings or entries that lead to a subpage. The
// engine tells them apart by returning no item for a subpage entry, whose name it puts in the
// buffer.
void runtime_menu_draw_rows(RuntimeMenu* menu, const RuntimeMenuTheme* theme, bool full_display) {
    if (!menu || !theme) return;
    const u64 count = runtime_menu_row_count(menu);
    const float line_h = ImGui::GetTextLineHeight();
    for (u64 i = 0; i < count; ++i) {
        char name[RUNTIME_MENU_SUBPAGE_CAP];
        const RuntimeMenuItem* item = runtime_menu_row_item(menu, i, name, sizeof name);
        ImGui::PushID(static_cast<int>(i));
        if (item) {
            draw_setting(menu, i, item, theme, full_display);
            ImGui::PopID();
            continue;
        }
        const float row_h = std::max(theme->row_height, line_h + 2.0f * theme->spacing);
        const bool clicked = ImGui::Selectable("##sub", row_selected(menu, i), 0, ImVec2(0.0f, row_h));
        const bool hovered = ImGui::IsItemHovered() && pointer_picks(menu);
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        if (row_selected(menu, i)) follow(menu, min, max, theme->spacing);
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImVec2 at(min.x + theme->inset, min.y + (row_h - line_h) * 0.5f);
        draw->AddText(at, u32_of(theme->text), name);
        const float name_w = ImGui::CalcTextSize(name).x;
        // The arrow is a separate draw after the name, so the name itself stays exactly as the
        // engine gave it.
        draw->AddText(ImVec2(at.x + name_w, at.y), u32_of(theme->text), "  >");
        if (RuntimeMenuDrawnRow* rec = record_entry(min, max, row_selected(menu, i))) {
            rec->label_right = at.x + name_w + ImGui::CalcTextSize("  >").x;
            rec->label_bottom = rec->text_bottom = at.y + line_h;
            rec->value_left = rec->value_right = max.x - theme->inset;
        }
        // Popped before the click is handled, because entering a subpage leaves the loop and would
        // otherwise leave the id on the stack.
        ImGui::PopID();
        if (clicked) {
            focus_row(menu, i);
            // Once inside the subpage, the count and the remaining indexes belong to the old list,
            // so drawing stops until the next frame.
            if (runtime_menu_enter_subpage(menu, i)) break;
        } else if (hovered) {
            focus_row(menu, i);
        }
    }
}

// Shows the notice in its own window, sized to its text, at the top centre of the display. It sets
// all the styles it needs itself, because it also runs when the menu is closed and has pushed
// none.
void runtime_menu_draw_notice(RuntimeMenu* menu, const RuntimeMenuTheme* theme) {
    if (!menu || !theme || !ImGui::GetCurrentContext()) return;
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, theme->padding), ImGuiCond_Always, ImVec2(0.5f, 0.0f));
    ImGui::SetNextWindowBgAlpha(0.92f * menu->opacity);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, theme->window_rounding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(theme->padding, theme->inset));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, v4(theme->panel_bg));
    ImGui::PushStyleColor(ImGuiCol_Border,
                          ImVec4(theme->accent[0], theme->accent[1], theme->accent[2], theme->accent[3] * 0.85f));
    ImGui::PushStyleColor(ImGuiCol_Text, v4(theme->text));
    // Without focus on appearing and without navigation, a notice coming up does not take the
    // keyboard from a text being edited in the menu.
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("##zindel-runtime-ui-toast", nullptr, flags)) {
        const bool title = menu->notice_title[0] != 0;
        const bool text = menu->notice_text[0] != 0;
        if (title) text_in(theme->accent, menu->notice_title);
        // The line is drawn only between two parts; a notice with a title or a text alone has
        // none.
        if (title && text) ImGui::Separator();
        if (text) ImGui::TextUnformatted(menu->notice_text);
    }
    ImGui::End();
    // Matches the three colours and three style values pushed above.
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar(3);
}
