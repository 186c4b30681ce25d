// Software menu renderer: panel, header, entry list, footer hint, toast and
// notice drawn into a 32-bit pixel buffer with a 5 x 7 font. Layout lengths are
// multiples of the scale height / 224 and are worked out in 64 bits.
#include "menu/menu_render_rgba.h"

#include <algorithm>
#include <cstring>

#include "menu/menu_console.h"

namespace {

// Characters 32 to 95, 5 x 7 each: row r in bits 5r..5r+4, bit 4 the left column.
const u64 FONT[64] = {
    0x0,         0x100421084, 0x100420A2E, 0x15F52BEA,  0x100420A2E, 0x460821051, 0x100420A2E, 0x884,
    0x88842082,  0x208210888, 0x100420A2E, 0x84F9080,   0x10C600000, 0xF8000,     0x18C000000, 0x410820841,
    0x3A39ACE2E, 0x388421184, 0x7D041062E, 0x78217043E, 0x85F928C2,  0x7821F421F, 0x3A31F420E, 0x21082083F,
    0x3A317462E, 0x38217C62E, 0x8401080,   0x100420A2E, 0x88882082,  0x1F07C00,   0x208208888, 0x10041062E,
    0x100420A2E, 0x4631FC62E, 0x7A31F463E, 0x3A308422E, 0x7A318C63E, 0x7E10F421F, 0x4210F421F, 0x3E31BC22E,
    0x4631FC631, 0x38842108E, 0x325210847, 0x4654C5251, 0x7E1084210, 0x4631AD771, 0x46319D731, 0x3A318C62E,
    0x4210F463E, 0x36558C62E, 0x4654F463E, 0x78217420F, 0x10842109F, 0x3A318C631, 0x11518C631, 0x2AB5AC631,
    0x462A22A31, 0x108422A31, 0x7E082083F, 0x39084210E, 0x100420A2E, 0x38421084E, 0x100420A2E, 0x7C0000000,
};
// Drawn for ASCII codes the table lacks: control characters, the backquote and 123 to 127. Bytes
// from 128 up never get this far from text_span.
const u64 FALLBACK_GLYPH = 0x100420A2E;

const char* const HINT_GENERAL = "UP/DOWN SELECT  LEFT/RIGHT CHANGE  ENTER ACCEPT";
const char* const HINT_SUBPAGE = "ENTER OPEN  ESC BACK";

// The stride is in bytes, the width in pixels. All are 64-bit so that sums of positions and sizes
// taken from int arguments cannot overflow.
struct Canvas {
    u32* pixels;
    i64 width, height, stride;
};

// On refusal *out stays unset, so callers must not use the canvas after false. The stride test
// also rules out zero and negative strides.
bool make_canvas(u32* pixels, int width, int height, int stride, Canvas* out) {
    if (!pixels || width <= 0 || height <= 0) return false;
    if (static_cast<i64>(stride) < static_cast<i64>(width) * 4) return false;
    *out = Canvas{pixels, width, height, stride};
    return true;
}

// Every drawing routine here ends in this one, so clipping to the canvas happens in a single place
// and callers may pass rectangles that lie partly or wholly outside.
void fill(const Canvas& c, i64 x, i64 y, i64 w, i64 h, u32 colour, i64 alpha) {
    if (w <= 0 || h <= 0) return;
    i64 x0 = std::max<i64>(x, 0), y0 = std::max<i64>(y, 0);
    i64 x1 = std::min(x + w, c.width), y1 = std::min(y + h, c.height);
    if (x0 >= x1 || y0 >= y1) return;
    alpha = std::clamp<i64>(alpha, 0, 255);
    const u32 r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    const u32 a = static_cast<u32>(alpha), keep = 255 - a;
    for (i64 yy = y0; yy < y1; yy++) {
        u32* row = reinterpret_cast<u32*>(reinterpret_cast<u8*>(c.pixels) +
                                          static_cast<size_t>(yy) * static_cast<size_t>(c.stride));
        if (a == 255) {
            // An opaque fill needs no read of the old pixel. Both paths set the top byte to 0xFF,
            // whatever the buffer held.
            const u32 solid = 0xFF000000u | (colour & 0xFFFFFF);
            for (i64 xx = x0; xx < x1; xx++) row[xx] = solid;
            continue;
        }
        for (i64 xx = x0; xx < x1; xx++) {
            const u32 old = row[xx];
            // Weights a and 255 - a add up to 255: colour 200 over 100 at alpha 128 gives (25600 +
            // 12700) / 255 = 150. At alpha 0 the old colour comes back unchanged.
            const u32 nr = (r * a + ((old >> 16) & 0xFF) * keep) / 255;
            const u32 ng = (g * a + ((old >> 8) & 0xFF) * keep) / 255;
            const u32 nb = (b * a + (old & 0xFF) * keep) / 255;
            row[xx] = 0xFF000000u | (nr << 16) | (ng << 8) | nb;
        }
    }
}

// The four bars lie inside the rectangle and overlap at the corners, which does not show because
// they are opaque.
void frame(const Canvas& c, i64 x, i64 y, i64 w, i64 h, i64 t, u32 colour) {
    if (t <= 0 || w <= 0 || h <= 0) return;
    fill(c, x, y, w, t, colour, 255);
    fill(c, x, y + h - t, w, t, colour, 255);
    fill(c, x, y, t, h, colour, 255);
    fill(c, x + w - t, y, t, h, colour, 255);
}

// Lower case is folded to upper case first, since the font has no lower-case pictures.
u64 glyph_of(unsigned char ch) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<unsigned char>(ch - 'a' + 'A');
    if (ch < 32 || ch > 95) return FALLBACK_GLYPH;
    return FONT[ch - 32];
}

// Draws `length` bytes of text (or up to its end); returns the pen position.
i64 text_span(const Canvas* c, i64 x, i64 y, i64 s, u32 colour, const char* text, size_t length, i64 limit) {
    if (!text || s < 1) return x;
    for (size_t i = 0; i < length && text[i]; i++) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        // Bytes of multi-byte UTF-8 characters are skipped and take no room. The width counts in
        // text_width and draw_notice follow the same rule; aligned text would shift if one of them
        // changed alone.
        if (ch >= 128) continue;
        // A glyph is drawn whole or not at all, and the gap after it may cross the limit. At scale
        // 2 from x = 10 a glyph ends at 20, so a limit of 20 admits it but not the next one, which
        // starts at 22.
        if (x + 5 * s > limit) break;
        const u64 g = glyph_of(ch);
        // Without a canvas only the pen moves, which measures the text.
        if (c) {
            for (int r = 0; r < 7; r++) {
                for (int col = 0; col < 5; col++) {
                    // The leftmost column is the highest of a row's five bits: row 1, column 0
                    // tests bit 9.
                    if ((g >> (5 * r + (4 - col))) & 1) fill(*c, x + col * s, y + r * s, s, s, colour, 255);
                }
            }
        }
        x += 6 * s;
    }
    return x;
}

i64 text(const Canvas& c, i64 x, i64 y, i64 s, u32 colour, const char* t, i64 limit) {
    return text_span(&c, x, y, s, colour, t, SIZE_MAX, limit);
}

// Width of the glyphs themselves, without the gap after the last one.
i64 text_width(const char* t, size_t length, i64 s) {
    i64 glyphs = 0;
    for (size_t i = 0; t && i < length && t[i]; i++) {
        if (static_cast<unsigned char>(t[i]) < 128) glyphs++;
    }
    // Three glyphs at scale 2 take 3 * 12 - 2 = 34 pixels; empty text takes 0, not a negative
    // width.
    return glyphs ? glyphs * 6 * s - s : 0;
}

i64 text_width(const char* t, i64 s) { return text_width(t, SIZE_MAX, s); }

i64 unit_alpha(float factor, float base) {
    // Written as a negated test so that NaN, which fails every comparison, becomes 0 as well.
    if (!(factor >= 0.0f)) factor = 0.0f;
    // The half rounds to the nearest step: 0.75 of 230 is 172.5 and gives 173.
    double a = static_cast<double>(base) * factor + 0.5;
    return a > 255.0 ? 255 : static_cast<i64>(a);
}

void draw_notice(const RuntimeMenu* m, const Canvas& c, i64 k, const RgbaMenuPalette& pal) {
    struct Line {
        const char* text;
        size_t length;
        u32 colour;
    };
    // The title takes one of the eight places, leaving seven lines of text beneath it; further
    // lines are not shown.
    Line lines[8];
    int count = 0;
    if (m->notice_title[0]) lines[count++] = {m->notice_title, std::strlen(m->notice_title), pal.accent};
    const char* p = m->notice_text;
    while (*p && count < 8) {
        // Lines point into the notice text with a length instead of being copied. Two newlines in
        // a row keep an empty line, while one at the very end adds none.
        const char* end = std::strchr(p, '\n');
        size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
        lines[count++] = {p, length, pal.text};
        if (!end) break;
        p = end + 1;
    }
    if (count == 0) return;
    i64 widest = 0;
    for (int i = 0; i < count; i++) {
        i64 glyphs = 0;
        for (size_t j = 0; j < lines[i].length; j++) glyphs += static_cast<unsigned char>(lines[i].text[j]) < 128;
        widest = std::max(widest, glyphs);
    }
    // The box fits the longest line plus 4k of padding on each side, but stays k away from the
    // canvas edges; longer lines are then cut by the limit given to text_span.
    const i64 box_w = std::min(widest * 6 * k + 8 * k, c.width - 2 * k);
    const i64 left = (c.width - box_w) / 2;
    // Each line takes 7k of glyph and 2k of gap. Text starts 4k below the top of the box, and the
    // 6k leaves 4k under the last line too.
    const i64 box_h = count * 9 * k + 6 * k;
    fill(c, left, 4 * k, box_w, box_h, pal.background, unit_alpha(m->opacity, 230.0f));
    frame(c, left, 4 * k, box_w, box_h, std::max<i64>(1, k / 2), pal.accent);
    for (int i = 0; i < count; i++) {
        text_span(&c, left + 4 * k, 8 * k + 9 * k * i, k, lines[i].colour, lines[i].text, lines[i].length,
                  left + box_w - 4 * k);
    }
}

}  // namespace

RgbaMenuPalette runtime_menu_rgba_palette(const char* console) {
    // Base colours for every family. NES replaces the whole palette, the other listed cases change
    // only the accent, and GB, GBC and unknown consoles keep it as it is.
    RgbaMenuPalette pal{0x2B3550, 0x242F46, 0x9A5CFF, 0x131A28, 0x8690A8, 0xEBEDF6};
    switch (runtime_menu_console_family(console)) {
    case RUNTIME_MENU_CONSOLE_NES: return RgbaMenuPalette{0x33373C, 0x2C2F36, 0xE43127, 0x181B1E, 0x898E95, 0xEBEBED};
    case RUNTIME_MENU_CONSOLE_PSX: pal.accent = 0x2E7DFF; break;
    case RUNTIME_MENU_CONSOLE_GBA: pal.accent = 0x766DF1; break;
    case RUNTIME_MENU_CONSOLE_GENESIS: pal.accent = 0x17A2E6; break;
    case RUNTIME_MENU_CONSOLE_N64: pal.accent = 0x3473E0; break;
    case RUNTIME_MENU_CONSOLE_NDS: pal.accent = 0x5492ED; break;
    default: break;
    }
    return pal;
}

void rgba_fill_rect(u32* pixels, int width, int height, int stride, int x, int y, int w, int h, u32 colour, int alpha) {
    Canvas c;
    if (make_canvas(pixels, width, height, stride, &c)) fill(c, x, y, w, h, colour, alpha);
}

void rgba_draw_frame(u32* pixels, int width, int height, int stride, int x, int y, int w, int h, int thickness,
                     u32 colour) {
    Canvas c;
    if (make_canvas(pixels, width, height, stride, &c)) frame(c, x, y, w, h, thickness, colour);
}

int rgba_draw_text(u32* pixels, int width, int height, int stride, int x, int y, int scale, u32 colour,
                   const char* text, int right_limit) {
    Canvas c;
    const bool ok = make_canvas(pixels, width, height, stride, &c);
    // The pen position is returned even when the canvas is refused, so a caller can measure text
    // without a pixel buffer.
    const i64 pen = text_span(ok ? &c : nullptr, x, y, scale, colour, text, SIZE_MAX, right_limit);
    return static_cast<int>(std::min<i64>(pen, INT32_MAX));
}

// Draws the notice alone at the caller's scale, with anything below 1 taken as 1, and changes
// nothing in the menu.
void runtime_menu_render_notice_rgba(const RuntimeMenu* menu, u32* pixels, int width, int height, int stride,
                                     int scale) {
    Canvas c;
    if (!menu || !runtime_menu_has_notice(menu) || !make_canvas(pixels, width, height, stride, &c)) return;
    draw_notice(menu, c, std::max(1, scale), runtime_menu_rgba_palette(menu->desc.console));
}

void runtime_menu_render_rgba(RuntimeMenu* menu, u32* pixels, int width, int height, int stride) {
    Canvas c;
    if (!menu || !make_canvas(pixels, width, height, stride, &c)) return;
    // Whole steps only: heights up to 447 give 1, 448 gives 2 and 720 gives 3.
    const i64 s = std::max(1, height / 224);
    const RgbaMenuPalette pal = runtime_menu_rgba_palette(menu->desc.console);
    // A closed menu still shows its notice, but no toast, and the toast's countdown stands still.
    if (!menu->open) {
        if (runtime_menu_has_notice(menu)) draw_notice(menu, c, s, pal);
        return;
    }
    const i64 W = c.width, H = c.height;
    // Dim is taken relative to its default, so the default setting gives alpha 130.
    fill(c, 0, 0, W, H, 0x000000, unit_alpha(menu->dim / RUNTIME_MENU_DEFAULT_DIM, 130.0f));

    // Panel.
    const i64 P = std::min(244 * s, W - 12 * s);
    const i64 X = (W - P) / 2;
    fill(c, X, 6 * s, P, H - 12 * s, pal.background, unit_alpha(menu->opacity, 238.0f));
    frame(c, X, 6 * s, P, H - 12 * s, s, pal.accent);
    const i64 inner_right = X + P - 8 * s;

    // Header: title, and the subtitle or, inside a sub-page, the breadcrumb.
    const char* title = menu->desc.title ? menu->desc.title : "Settings";
    char crumb[RUNTIME_MENU_LOCATION_CAP];
    const char* right = menu->desc.subtitle ? menu->desc.subtitle : "";
    if (menu->in_page && menu->subpage[0]) {
        runtime_menu_breadcrumb(menu, crumb, sizeof crumb);
        right = crumb;
    }
    const i64 title_w = text_width(title, s), right_w = text_width(right, s);
    // Title and right-hand text share a line only with 4s between them. At scale 1 in a 244 panel
    // there is room for 228: 8 and 30 glyphs need 47 + 179 + 4 = 230, so the second goes below and
    // everything under the header moves down by 10s.
    const bool second_line = right_w > 0 && title_w + right_w + 4 * s > P - 16 * s;
    const i64 shift = second_line ? 10 * s : 0;
    text(c, X + 8 * s, 14 * s, s, pal.accent, title, inner_right);
    if (right_w > 0) {
        // Text too long even for its own line starts at the left margin and loses its end rather
        // than its beginning.
        const i64 rx = second_line ? std::max(X + 8 * s, inner_right - right_w) : inner_right - right_w;
        text(c, rx, second_line ? 24 * s : 14 * s, s, pal.dim, right, inner_right);
    }
    fill(c, X + 8 * s, 30 * s + shift, P - 16 * s, s, pal.line, 255);

    // Entries: the pages, or the current location's entries; the selection is kept
    // as the lowest visible entry once it passes the visible places.
    const i64 top = 38 * s + shift;
    // Rows are 15s apart and 28s above the panel's lower edge are kept for the footer. Height 224
    // gives (224 - 6 - 28 - 38) / 15 = 10 rows, or 9 with a two-line header.
    const i64 visible = std::max<i64>(1, (H - 6 * s - 28 * s - top) / (15 * s));
    const u64 count = runtime_menu_visible_count(menu);
    const u64 selection = runtime_menu_selection(menu);
    // With 10 places and selection 12 the list starts at 3, so rows 3 to 12 show. The minimum of
    // one visible place keeps the selected row on the list.
    const u64 first = selection < static_cast<u64>(visible) ? 0 : selection - static_cast<u64>(visible) + 1;
    for (u64 i = first; i < count && i < first + static_cast<u64>(visible); i++) {
        const i64 y = top + static_cast<i64>(i - first) * 15 * s;
        const bool selected = i == selection;
        if (selected) fill(c, X + 4 * s, y - 3 * s, P - 8 * s, 15 * s, pal.highlight, 255);
        RuntimeMenuRowView view;
        if (!runtime_menu_row_view(menu, i, &view)) continue;
        // Rows without an item lead to a page, so they show an arrow where others show a value.
        if (!view.item) {
            text(c, X + 8 * s, y, s, selected ? pal.text : pal.dim, view.label, X + P - 20 * s);
            text(c, X + P - 13 * s, y, s, selected ? pal.accent : pal.dim, ">", X + P);
            continue;
        }
        // A disabled row still gets the highlight bar, but its text stays dim.
        const bool lit = selected && view.enabled;
        const i64 value_x = inner_right - text_width(view.value, s);
        text(c, value_x, y, s, lit ? pal.accent : pal.dim, view.value, inner_right);
        // The value is placed first and the label has to end 8s before it, so a long label is cut
        // instead of running into the value.
        text(c, X + 8 * s, y, s, lit ? pal.text : pal.dim, view.label, value_x - 8 * s);
    }

    // Footer hint.
    fill(c, X + 8 * s, H - 38 * s, P - 16 * s, s, pal.line, 255);
    const char* hint = HINT_GENERAL;
    RuntimeMenuRowView selected_view;
    // selected_view is filled only when the call succeeds, hence the order of the tests. In the
    // top list of pages the general hint stays.
    if (menu->in_page && runtime_menu_row_view(menu, menu->row, &selected_view)) {
        if (!selected_view.item) {
            hint = HINT_SUBPAGE;
        } else if (selected_view.item->help && selected_view.item->help[0]) {
            hint = selected_view.item->help;
        }
    }
    text(c, X + 8 * s, H - 31 * s, s, pal.dim, hint, inner_right);

    if (menu->toast_frames > 0) {
        text(c, inner_right - text_width(menu->toast, s), H - 18 * s, s, pal.accent, menu->toast, inner_right);
        // Drawing is what ages the toast, so its life is counted in calls of this function;
        // rendering one frame twice would halve it.
        menu->toast_frames--;
    }
    // Last, so that the notice lies on top of the panel.
    if (runtime_menu_has_notice(menu)) draw_notice(menu, c, s, pal);
}
