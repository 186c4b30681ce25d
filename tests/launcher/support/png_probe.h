// Reading PNG screenshots back for checks: the picture's size and the colours
// of rectangular regions, each pixel within a tolerance per channel.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace lt {

struct Rgb {
    int r, g, b;
};

struct PngPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // rows top to bottom
    bool ok() const { return width > 0 && height > 0; }
    Rgb at(int x, int y) const;
};

PngPicture png_load(const std::string& path);
// Share (0..1) of the region's pixels within tol of the colour on every channel.
double png_region_share(const PngPicture& pic, int x, int y, int w, int h, Rgb colour, int tol);
// Every pixel of the region within tol; a reason in *why otherwise.
bool png_region_is(const PngPicture& pic, int x, int y, int w, int h, Rgb colour, int tol, std::string* why);
// The box around every pixel within tol of the colour on every channel;
// `pixels` 0 (and the corners past each other) where there is none.
struct PngBox {
    int pixels = 0, x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
};
PngBox png_colour_box(const PngPicture& pic, Rgb colour, int tol);
// "#rrggbb" or "rrggbb".
bool png_parse_colour(const char* text, Rgb* out);
// The colour a theme value in 0..1 becomes in an 8-bit picture.
Rgb png_colour_of(float r, float g, float b);

}  // namespace lt
