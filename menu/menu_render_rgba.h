// A toolkit-free front end of the menu engine: draws an open menu, its toast and
// its notice straight into 0xAARRGGBB pixels with a built-in 5 x 7 font, for hosts
// without a UI library. Input still reaches the engine through runtime_menu_input.
#pragma once
#include "core/types.h"
#include "menu/runtime_menu.h"

// The six colours (0xRRGGBB) of the software renderer for one console family.
struct RgbaMenuPalette {
    u32 line;        // separator lines
    u32 highlight;   // bar behind the selected entry
    u32 accent;      // title, outline, selected value and arrow, toast, notice title and outline
    u32 background;  // panel and notice fill
    u32 dim;         // unselected entries, subtitle or breadcrumb, hint line
    u32 text;        // the selected entry's label, notice lines
};

RgbaMenuPalette runtime_menu_rgba_palette(const char* console);

// Buffers are width x height pixels, rows `stride` bytes apart; nothing is drawn
// for a null buffer, a side not above 0 or a stride below 4 x width. Every pixel
// written gets alpha 0xFF. The menu's scale is height / 224, at least 1. Counts
// the toast down by one frame per call.
void runtime_menu_render_rgba(RuntimeMenu* menu, u32* pixels, int width, int height, int stride);
void runtime_menu_render_notice_rgba(const RuntimeMenu* menu, u32* pixels, int width, int height, int stride,
                                     int scale);

// Primitives, clipped to the buffer. Alpha below 255 mixes each channel as
// (colour x alpha + old x (255 - alpha)) / 255.
void rgba_fill_rect(u32* pixels, int width, int height, int stride, int x, int y, int w, int h, u32 colour, int alpha);
// Four solid bands of `thickness` along the inside of the rectangle's edges.
void rgba_draw_frame(u32* pixels, int width, int height, int stride, int x, int y, int w, int h, int thickness,
                     u32 colour);
// Glyphs advance 6 x scale; drawing stops before a glyph that would pass
// `right_limit`. Lower-case letters use the upper-case glyphs, other characters
// below 128 a question mark, bytes of 128 and above take no room. Returns the pen
// position after the last glyph.
int rgba_draw_text(u32* pixels, int width, int height, int stride, int x, int y, int scale, u32 colour,
                   const char* text, int right_limit);
