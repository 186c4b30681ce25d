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
// are scaled in the full-display form.
struct RuntimeMenuLayout {
    RuntimeMenuTheme theme;
    float scale;  // metrics scale (1 in the fixed form)
    float margin;
    float width, height;  // the menu window
    float column_threshold;
    u8 full_display;
    u8 two_columns;
};

void runtime_menu_theme(RuntimeMenuTheme* out, const char* console);
// False for a display with a side not above 0.
bool runtime_menu_layout(const RuntimeMenuTheme* theme, u32 style, float display_width, float display_height,
                         RuntimeMenuLayout* out);

// One frame of the menu and its notice inside the current ImGui frame; nothing
// for a null menu or without a current ImGui context.
void runtime_menu_draw(RuntimeMenu* menu);
void runtime_menu_draw_pages(RuntimeMenu* menu, const RuntimeMenuTheme* theme, bool enter_on_click);
void runtime_menu_draw_rows(RuntimeMenu* menu, const RuntimeMenuTheme* theme, bool full_display);
void runtime_menu_draw_notice(RuntimeMenu* menu, const RuntimeMenuTheme* theme);
