// PNG read-back for the screenshot checks, through stb_image.
#include "tests/launcher/support/png_probe.h"

#include <stb/stb_image.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lt {

Rgb PngPicture::at(int x, int y) const {
    size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

PngPicture png_load(const std::string& path) {
    PngPicture pic;
    int comp = 0;
    unsigned char* px = stbi_load(path.c_str(), &pic.width, &pic.height, &comp, 3);
    if (!px) {
        pic.width = pic.height = 0;
        return pic;
    }
    pic.rgb.assign(px, px + size_t(pic.width) * size_t(pic.height) * 3);
    stbi_image_free(px);
    return pic;
}

namespace {
bool near(const Rgb& a, const Rgb& b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
bool clip(const PngPicture& pic, int& x, int& y, int& w, int& h) {
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > pic.width || y + h > pic.height) return false;
    return true;
}
}  // namespace

double png_region_share(const PngPicture& pic, int x, int y, int w, int h, Rgb colour, int tol) {
    if (!pic.ok() || !clip(pic, x, y, w, h)) return 0.0;
    size_t hits = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            if (near(pic.at(i, j), colour, tol)) ++hits;
    return double(hits) / (double(w) * double(h));
}

PngBox png_colour_box(const PngPicture& pic, Rgb colour, int tol) {
    PngBox box;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            if (!near(pic.at(x, y), colour, tol)) continue;
            ++box.pixels;
            box.x0 = std::min(box.x0, x), box.y0 = std::min(box.y0, y);
            box.x1 = std::max(box.x1, x), box.y1 = std::max(box.y1, y);
        }
    return box;
}

bool png_region_is(const PngPicture& pic, int x, int y, int w, int h, Rgb colour, int tol, std::string* why) {
    char buf[160];
    if (!pic.ok() || !clip(pic, x, y, w, h)) {
        std::snprintf(buf, sizeof buf, "region %d,%d %dx%d is outside the %dx%d picture", x, y, w, h, pic.width,
                      pic.height);
        if (why) *why = buf;
        return false;
    }
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            Rgb p = pic.at(i, j);
            if (!near(p, colour, tol)) {
                std::snprintf(buf, sizeof buf, "pixel %d,%d is #%02x%02x%02x, not #%02x%02x%02x (+-%d)", i, j, p.r, p.g,
                              p.b, colour.r, colour.g, colour.b, tol);
                if (why) *why = buf;
                return false;
            }
        }
    return true;
}

bool png_parse_colour(const char* text, Rgb* out) {
    if (!text) return false;
    if (*text == '#') ++text;
    if (std::strlen(text) != 6) return false;
    unsigned v = 0;
    for (int i = 0; i < 6; ++i) {
        char c = text[i];
        int d = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (d < 0) return false;
        v = v * 16 + unsigned(d);
    }
    *out = {int(v >> 16), int((v >> 8) & 0xFF), int(v & 0xFF)};
    return true;
}

Rgb png_colour_of(float r, float g, float b) {
    auto c = [](float v) { return int(std::lround(double(v) * 255.0)); };
    return {c(r), c(g), c(b)};
}

}  // namespace lt
