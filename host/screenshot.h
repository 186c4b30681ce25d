// Pictures of a headless run: numbered names of a series, the presentation
// screenshot (what the game window would show) and the banner drawn over a
// picture with the tiny built-in 3 x 5 font.
#pragma once
#include <cstddef>

#include "core/types.h"

constexpr size_t SCREENSHOT_NAME_CAP = 1024;

// "<stem>_<frame, five digits at least><extension or .png>" into out; false,
// with out emptied, when the name does not fit (never cut short).
bool screenshot_numbered_name(const char* path, i64 frame, char* out, size_t out_size);

// The five rows of a glyph (bit 2 the left column), or null for a character the
// font does not have. Lower-case letters use the upper-case glyphs.
const u8* banner_glyph(char c);
int banner_draw_text(u32* pixels, int width, int height, int x, int y, int scale, u32 colour, const char* text);
void banner_draw(u32* pixels, int width, int height, const char* title, const char* text);

// The game module's picture when it offers one, else the presenter's; false when
// it could not be written (the message is already printed).
bool presentation_screenshot_write(const char* path, i64 frame, u32 ms, bool numbered);
