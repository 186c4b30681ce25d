// Makes the launcher's logo and box art at build time from the demo's own
// title screen (a headless run's picture): Kes, found by her yellow, becomes
// the logo on a clear ground; the box shows the game's name from the status
// bar, Kes enlarged and the meadow as the game draws it.
//   launcher_art_gen <title.png> <folder>   writes brand_game.tga and boxart.tga
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/ui/assets_gen/tga_file.h"

#include <stb/stb_image.h>

namespace {

struct Rgb {
    unsigned char r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

struct Picture {
    int w = 0, h = 0;
    std::vector<Rgb> px;
    Rgb at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

struct Box {
    int x0, y0, x1, y1;  // inclusive
    bool empty() const { return x1 < x0 || y1 < y0; }
};

struct Canvas {
    int w, h;
    std::vector<unsigned char> rgba;
    Canvas(int width, int height, Rgb fill, unsigned char alpha)
        : w(width), h(height), rgba(size_t(width) * size_t(height) * 4) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) put(x, y, fill, alpha);
    }
    void put(int x, int y, Rgb c, unsigned char a = 255) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        unsigned char* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = a;
    }
    // The picture's box enlarged by a whole factor at (x, y); the key colour
    // (when given) is left out.
    void blit(const Picture& src, const Box& b, int x, int y, int scale, const Rgb* key) {
        for (int sy = b.y0; sy <= b.y1; ++sy)
            for (int sx = b.x0; sx <= b.x1; ++sx) {
                Rgb c = src.at(sx, sy);
                if (key && c == *key) continue;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        put(x + (sx - b.x0) * scale + dx, y + (sy - b.y0) * scale + dy, c);
            }
    }
};

bool write_tga(const std::string& path, const Canvas& c, int bits) {
    return tga_write(path, c.w, c.h, c.rgba.data(), bits);
}

bool yellow(Rgb c) { return c.r >= 200 && c.g >= 140 && c.g <= 220 && c.b <= 60; }
bool green(Rgb c) { return c.g >= 200 && c.r <= 120 && c.b <= 120; }
bool white(Rgb c) { return c.r >= 240 && c.g >= 240 && c.b >= 240; }

// Kes: the box of her yellow below the status bar, widened to her outline and
// feet (whatever is not sky above the ground around it).
Box find_kes(const Picture& p, Rgb sky, int* ground_out) {
    Box y{p.w, p.h, -1, -1};
    for (int row = 32; row < p.h; ++row)
        for (int x = 0; x < p.w; ++x)
            if (yellow(p.at(x, row))) {
                if (x < y.x0) y.x0 = x;
                if (x > y.x1) y.x1 = x;
                if (row < y.y0) y.y0 = row;
                if (row > y.y1) y.y1 = row;
            }
    if (y.empty() || y.x1 - y.x0 > 32 || y.y1 - y.y0 > 32) return Box{0, 0, -1, -1};
    int ground = y.y1 + 1;
    while (ground < p.h && !green(p.at((y.x0 + y.x1) / 2, ground))) ++ground;
    *ground_out = ground;
    Box k{p.w, p.h, -1, -1};
    for (int row = y.y0 - 3; row < ground; ++row)
        for (int x = y.x0 - 3; x <= y.x1 + 3; ++x) {
            if (row < 0 || x < 0 || x >= p.w || p.at(x, row) == sky) continue;
            if (x < k.x0) k.x0 = x;
            if (x > k.x1) k.x1 = x;
            if (row < k.y0) k.y0 = row;
            if (row > k.y1) k.y1 = row;
        }
    return k;
}

// The game's name: the first word of white text on the status bar's second
// line of text (rows 16..23), left of the middle.
Box find_name(const Picture& p) {
    Box b{p.w, p.h, -1, -1};
    int gap = 0;
    for (int x = 0; x < p.w / 2; ++x) {
        bool ink = false;
        for (int row = 16; row < 24 && row < p.h; ++row)
            if (white(p.at(x, row))) {
                ink = true;
                if (row < b.y0) b.y0 = row;
                if (row > b.y1) b.y1 = row;
            }
        if (ink) {
            if (b.x1 >= 0 && gap > 8) break;  // the next word
            if (x < b.x0) b.x0 = x;
            b.x1 = x;
            gap = 0;
        } else if (b.x1 >= 0) {
            ++gap;
        }
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: launcher_art_gen <title.png> <folder>\n");
        return 2;
    }
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(argv[1], &w, &h, &n, 3);
    if (!data || w < 128 || h < 128) {
        std::fprintf(stderr, "launcher_art_gen: cannot read the title screen %s\n", argv[1]);
        stbi_image_free(data);
        return 1;
    }
    Picture p;
    p.w = w, p.h = h;
    p.px.resize(size_t(w) * size_t(h));
    for (size_t i = 0; i < p.px.size(); ++i) p.px[i] = {data[i * 3], data[i * 3 + 1], data[i * 3 + 2]};
    stbi_image_free(data);

    const Rgb sky = p.at(w / 2, h / 2);
    int ground = 0;
    const Box kes = find_kes(p, sky, &ground);
    const Box name = find_name(p);
    if (kes.empty() || name.empty()) {
        std::fprintf(stderr, "launcher_art_gen: %s shows no %s (is it the demo's title screen?)\n", argv[1],
                     kes.empty() ? "Kes" : "title on the status bar");
        return 1;
    }
    const std::string dir = std::string(argv[2]) + "/";

    // The logo: Kes four times, square, on a clear ground.
    const int kw = kes.x1 - kes.x0 + 1, kh = kes.y1 - kes.y0 + 1;
    const int side = (kw > kh ? kw : kh) * 4 + 8;
    Canvas logo(side, side, sky, 0);
    logo.blit(p, kes, (side - kw * 4) / 2, (side - kh * 4) / 2, 4, &sky);
    bool ok = write_tga(dir + "brand_game.tga", logo, 32);

    // The box: the name on the status bar's black, Kes in the sky, the meadow.
    Canvas box(180, 250, sky, 255);
    const Rgb black = {0, 0, 0};
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 180; ++x) box.put(x, y, black);
    const int nw = name.x1 - name.x0 + 1, nh = name.y1 - name.y0 + 1;
    box.blit(p, name, (180 - nw * 2) / 2, (44 - nh * 2) / 2, 2, nullptr);
    // The meadow under the sky: the screen's own ground below Kes, from her
    // column, right of the 8 pixels the console leaves blank at the left edge.
    int x0 = (kes.x0 + kes.x1) / 2 - 90;
    if (x0 < 8) x0 = 8;
    if (x0 + 180 > w) x0 = w - 180;
    const int meadow_top = ground - 8;
    box.blit(p, Box{x0, meadow_top, x0 + 179, h - 1}, 0, 250 - (h - meadow_top), 1, nullptr);
    box.blit(p, kes, (180 - kw * 5) / 2, 250 - (h - meadow_top) - kh * 5 - 4, 5, &sky);
    ok = write_tga(dir + "boxart.tga", box, 24) && ok;
    if (!ok) {
        std::fprintf(stderr, "launcher_art_gen: cannot write the pictures into %s\n", argv[2]);
        return 1;
    }
    return 0;
}
