// The settings menu drawn with Dear ImGui: the colours of a console family,
// the layout of the fixed window and of the full-display form, the page list,
// the rows with their value texts, buttons and text field, the footer with its
// toast and the notice window. Mouse and text entry become engine operations;
// keys and buttons reach the engine as navigation codes, never through here.
#pragma once
#include "core/types.h"
#include "menu/runtime_menu.h"

struct RuntimeMenuTheme {
    float window_bg[4];
    float panel_bg[4];
    float hover[4];
    float button[4];
    float selection[4];
    float border[4];
    float pressed[4];
    float accent[4];
    float text[4];
    float dim_text[4];
    float spacing;
    float inset;
    float padding;
    float rounding;
    float window_rounding;
    float row_height;
};

// The numbers of one frame's layout for a display size; the theme's metrics
// are scaled in the full-display form, and shrunk in the fixed form only on a
// window where they would show no whole row.
struct RuntimeMenuLayout {
    RuntimeMenuTheme theme;
    float scale;  // metrics scale (1 in the fixed form at the theme's metrics)
    float margin;
    float width, height;  // the menu window
    float column_threshold;
    float font_scale;  // of the fixed form's text where it shrinks (1 otherwise)
    u8 full_display;
    u8 two_columns;
    u8 compact;  // the shrunk fixed form below 360 pixels, with a narrower margin
};

// Where the last drawn frame put the menu, in display pixels: the window, the
// visible part of the list that has the focus, and each entry of that list
// with its texts, so that a test or a tool can tell whether everything fits.
constexpr int RUNTIME_MENU_DRAWN_CAP = 64;
struct RuntimeMenuDrawnRow {
    float x0, y0, x1, y1;  // the entry
    float label_right, label_bottom;
    float value_left, value_top;  // value_left == value_right when the entry has none
    float value_right;
    float help_width, help_wrap;  // widest help line and the width it wraps at (0, 0: no help)
    float text_bottom;            // lowest text of the entry
    u8 selected;
};
struct RuntimeMenuDrawn {
    u64 frames;  // frames drawn with the menu open
    RuntimeMenuLayout layout;
    float window[4];  // x0, y0, x1, y1
    float list[4];    // visible part of the focused list
    float footer_text_height, footer_height;
    u32 in_page;
    u32 row_count;  // entries recorded (at most the cap)
    RuntimeMenuDrawnRow rows[RUNTIME_MENU_DRAWN_CAP];
};
const RuntimeMenuDrawn* runtime_menu_drawn();

void runtime_menu_theme(RuntimeMenuTheme* out, const char* console);
// The layout of a style at the theme's metrics; false for a display with a
// side not above 0. The drawn frame shrinks the fixed form where it shows no
// whole row (its layout is in runtime_menu_drawn).
bool runtime_menu_layout(const RuntimeMenuTheme* theme, u32 style, float display_width, float display_height,
                         RuntimeMenuLayout* out);

// One frame of the menu and its notice inside the current ImGui frame; nothing
// for a null menu or without a current ImGui context. The toast counts down by
// the frame's time: ImGui's, or with _timed the seconds given (the time the
// menu was drawn, when frames are not drawn at a steady rate).
void runtime_menu_draw(RuntimeMenu* menu);
void runtime_menu_draw_timed(RuntimeMenu* menu, float seconds);
void runtime_menu_draw_pages(RuntimeMenu* menu, const RuntimeMenuTheme* theme, bool enter_on_click);
void runtime_menu_draw_rows(RuntimeMenu* menu, const RuntimeMenuTheme* theme, bool full_display);
void runtime_menu_draw_notice(RuntimeMenu* menu, const RuntimeMenuTheme* theme);
