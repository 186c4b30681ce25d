// The flag sheet: one PNG holding a 26 x 26 grid of flags, row by the first
// regional-indicator letter and column by the second, with a table of the
// cells that hold any visible pixel. Flags are scaled to the text height with
// an alpha-weighted box filter so transparent pixels lend no colour.
#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/core/emoji.h"

namespace {

// Keeps one decoded flag sheet in a static variable and cuts scaled flags out of it. A sheet must
// have been loaded before the cell lookup or the renderer can succeed. From there flag_pair_parse
// turns eight bytes into two letters, flag_sheet_has_cell tells whether their cell shows anything,
// and flag_render samples that cell into a new bitmap which the caller owns. A new sheet replaces
// the old one only after it has been decoded and checked.
constexpr int kGrid = 26;

struct FlagSheet {
    unsigned char* pixels;  // 8-bit RGBA from stb_image
    int width;
    int cell_width;
    int cell_height;
    unsigned char present[kGrid][kGrid];
};

FlagSheet sheet;

int letter_index(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a';
    return -1;
}

bool cell_visible(const unsigned char* px, int width, int cw, int ch, int row, int col) {
    for (int y = row * ch; y < (row + 1) * ch; ++y) {
        const unsigned char* p = px + (size_t(y) * size_t(width) + size_t(col) * size_t(cw)) * 4;
        for (int x = 0; x < cw; ++x)
            if (p[size_t(x) * 4 + 3]) return true;
    }
    return false;
}

}  // namespace

bool flag_sheet_load(const char* path) {
    if (!path || !*path) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    // The size comes from the header first: a small file may declare a picture
    // far larger than any flag sheet.
    int w = 0, h = 0, comp = 0;
    // stbi_info_from_file puts the file position back, so the load that follows starts at the
    // header again.
    bool sized = stbi_info_from_file(f, &w, &h, &comp) != 0 && w > 0 && h > 0 &&
                 int64_t(w) * int64_t(h) <= FLAG_SHEET_MAX_PIXELS;
    // The 4 asks for RGBA whatever channels the file has; the pixel offsets in the other methods
    // depend on it.
    unsigned char* px = sized ? stbi_load_from_file(f, &w, &h, &comp, 4) : nullptr;
    std::fclose(f);
    if (!px) return false;
    // Both sides must divide by 26 so that cells are whole pixels: 1300 x 520 gives cells of 50 x
    // 20.
    if (w < kGrid || h < kGrid || w % kGrid || h % kGrid || int64_t(w) * int64_t(h) > FLAG_SHEET_MAX_PIXELS) {
        stbi_image_free(px);
        return false;
    }
    FlagSheet next{};
    next.pixels = px;
    next.width = w;
    next.cell_width = w / kGrid;
    next.cell_height = h / kGrid;
    for (int row = 0; row < kGrid; ++row)
        for (int col = 0; col < kGrid; ++col)
            next.present[row][col] = cell_visible(px, w, next.cell_width, next.cell_height, row, col) ? 1 : 0;
    if (sheet.pixels) stbi_image_free(sheet.pixels);
    sheet = next;
    return true;
}

bool flag_sheet_loaded() { return sheet.pixels != nullptr; }

bool flag_sheet_has_cell(char a, char b) {
    int row = letter_index(a), col = letter_index(b);
    if (!sheet.pixels || row < 0 || col < 0) return false;
    return sheet.present[row][col] != 0;
}

bool flag_pair_parse(const char* bytes, size_t length, char* a, char* b) {
    if (!bytes || length != 8) return false;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    // U+1F1E6 to U+1F1FF are encoded as F0 9F 87 and then A6 to BF, so the last byte minus A6 is
    // the letter's index: AF gives 9, which is 'J'. Both halves are checked before a or b is
    // written.
    for (int i = 0; i < 8; i += 4)
        if (s[i] != 0xF0 || s[i + 1] != 0x9F || s[i + 2] != 0x87 || s[i + 3] < 0xA6 || s[i + 3] > 0xBF) return false;
    if (a) *a = char('A' + (s[3] - 0xA6));
    if (b) *b = char('A' + (s[7] - 0xA6));
    return true;
}

bool flag_render(char a, char b, int32_t height, EmojiBitmap* out) {
    if (!out) return false;
    *out = EmojiBitmap{};
    int row = letter_index(a), col = letter_index(b);
    if (!sheet.pixels || row < 0 || col < 0 || !sheet.present[row][col] || height < 1) return false;
    const int cw = sheet.cell_width, ch = sheet.cell_height;
    // Keeps the cell's proportions, rounded to the nearest pixel: a 50 x 20 cell at height 30
    // gives 75.5, cut to 75.
    float scaled = float(cw) * float(height) / float(ch) + 0.5f;
    // The upper limit is the largest float below 2^31, so the conversion to int stays in range.
    if (!(scaled >= 1.0f) || scaled >= 2147483520.0f) return false;
    int width = int(scaled);
    auto* rgba = static_cast<uint8_t*>(std::malloc(size_t(width) * size_t(height) * 4));
    if (!rgba) return false;
    const float ry = float(ch) / float(height);
    const float rx = float(cw) / float(width);
    const unsigned char* cell =
        sheet.pixels + (size_t(row) * size_t(ch) * size_t(sheet.width) + size_t(col) * size_t(cw)) * 4;
    for (int y = 0; y < height; ++y) {
        // Output row y averages source rows r0 to r1 - 1: from 20 rows down to 10, ry is 2 and y =
        // 3 reads rows 6 and 7. When enlarging, the span can come out empty and is widened to one
        // row. The cap keeps it inside the cell; columns work the same way.
        int r0 = int(float(y) * ry);
        int r1 = int(float(y + 1) * ry);
        if (r1 < r0 + 1) r1 = r0 + 1;
        if (r1 > ch) r1 = ch;
        for (int x = 0; x < width; ++x) {
            int c0 = int(float(x) * rx);
            int c1 = int(float(x + 1) * rx);
            if (c1 < c0 + 1) c1 = c0 + 1;
            if (c1 > cw) c1 = cw;
            float alpha = 0.0f, red = 0.0f, green = 0.0f, blue = 0.0f;
            int count = 0;
            for (int sy = r0; sy < r1; ++sy) {
                const unsigned char* p = cell + size_t(sy) * size_t(sheet.width) * 4;
                for (int sx = c0; sx < c1; ++sx) {
                    const unsigned char* q = p + size_t(sx) * 4;
                    float w = float(q[3]) / 255.0f;
                    alpha += w;
                    red += float(q[0]) * w;
                    green += float(q[1]) * w;
                    blue += float(q[2]) * w;
                    ++count;
                }
            }
            uint8_t* o = rgba + (size_t(y) * size_t(width) + size_t(x)) * 4;
            // A box without visible pixels has no colour to average, and its zero alpha must not
            // reach the divisions below.
            if (count == 0 || alpha <= 0.0f) {
                std::memset(o, 0, 4);
                continue;
            }
            // Colour is divided by the summed alpha but alpha by the pixel count: one opaque red
            // pixel and one clear pixel give red 255 with alpha 128.
            o[0] = uint8_t(int(red / alpha + 0.5f));
            o[1] = uint8_t(int(green / alpha + 0.5f));
            o[2] = uint8_t(int(blue / alpha + 0.5f));
            o[3] = uint8_t(int(alpha / float(count) * 255.0f + 0.5f));
        }
    }
    out->width = width;
    out->height = height;
    out->rgba = rgba;
    return true;
}
