// Draws the launcher's pictures at build time into <out>/assets/img: the pad
// (24-bit on a key colour), brand mark, box-art placeholder, verdict icons,
// cartridge and pak pictures, memory card and a sheet of simple flags.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/ui/assets_gen/tga_file.h"

#include <stb/stb_image_write.h>

namespace {

struct Image {
    int w, h;
    std::vector<unsigned char> px;  // RGBA
    Image(int width, int height, unsigned r, unsigned g, unsigned b, unsigned a = 255)
        : w(width), h(height), px(size_t(width) * size_t(height) * 4) {
        fill(0, 0, width, height, r, g, b, a);
    }
    void fill(int x0, int y0, int x1, int y1, unsigned r, unsigned g, unsigned b, unsigned a = 255) {
        for (int y = y0 < 0 ? 0 : y0; y < y1 && y < h; ++y)
            for (int x = x0 < 0 ? 0 : x0; x < x1 && x < w; ++x) {
                unsigned char* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
                p[0] = (unsigned char)r, p[1] = (unsigned char)g, p[2] = (unsigned char)b, p[3] = (unsigned char)a;
            }
    }
    void disc(int cx, int cy, int rad, unsigned r, unsigned g, unsigned b) {
        for (int y = cy - rad; y <= cy + rad; ++y)
            for (int x = cx - rad; x <= cx + rad; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= rad * rad) fill(x, y, x + 1, y + 1, r, g, b);
    }
};

bool write_tga(const std::string& path, const Image& img, int bits) {
    return tga_write(path, img.w, img.h, img.px.data(), bits);
}

// Simple flags: three bands or a cross in two colours, by letter pair.
void draw_flag(Image& sheet, int cell_x, int cell_y, int cw, int ch, int a, int b) {
    static const unsigned kPalette[][3] = {{0, 82, 147}, {254, 204, 0}, {200, 16, 46}, {255, 255, 255},
                                           {0, 122, 61}, {0, 0, 0},     {0, 56, 168},  {255, 140, 0}};
    int x0 = cell_x * cw, y0 = cell_y * ch;
    if (a == 'S' - 'A' && b == 'E' - 'A') {  // blue field, yellow cross
        sheet.fill(x0, y0, x0 + cw, y0 + ch, 0, 82, 147);
        sheet.fill(x0 + cw * 5 / 16, y0, x0 + cw * 7 / 16, y0 + ch, 254, 204, 0);
        sheet.fill(x0, y0 + ch * 2 / 5, x0 + cw, y0 + ch * 3 / 5, 254, 204, 0);
        return;
    }
    const unsigned* c1 = kPalette[(a + b) % 8];
    const unsigned* c2 = kPalette[(a * 3 + b + 1) % 8];
    const unsigned* c3 = kPalette[(a + b * 5 + 2) % 8];
    bool vertical = (a + b) % 2 == 0;
    for (int k = 0; k < 3; ++k) {
        const unsigned* c = k == 0 ? c1 : k == 1 ? c2 : c3;
        if (vertical)
            sheet.fill(x0 + cw * k / 3, y0, x0 + cw * (k + 1) / 3, y0 + ch, c[0], c[1], c[2]);
        else
            sheet.fill(x0, y0 + ch * k / 3, x0 + cw, y0 + ch * (k + 1) / 3, c[0], c[1], c[2]);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: launcher_assets_gen <folder>\n");
        return 2;
    }
    std::string dir = std::string(argv[1]) + "/";
    bool ok = true;
    {  // pad on magenta: grey body, dark cross, red buttons
        Image pad(240, 104, 255, 0, 255);
        pad.fill(8, 16, 232, 96, 190, 190, 196);
        pad.fill(16, 24, 224, 88, 40, 40, 44);
        pad.fill(40, 48, 88, 64, 15, 15, 15);
        pad.fill(56, 32, 72, 80, 15, 15, 15);
        pad.fill(100, 60, 120, 66, 120, 120, 120);
        pad.fill(126, 60, 146, 66, 120, 120, 120);
        pad.disc(170, 64, 9, 200, 20, 30);
        pad.disc(196, 58, 9, 200, 20, 30);
        ok &= write_tga(dir + "pad_nes.tga", pad, 24);
    }
    {
        Image brand(128, 32, 0, 0, 0, 0);
        brand.fill(0, 0, 128, 32, 200, 16, 46);
        brand.fill(4, 4, 124, 28, 255, 255, 255);
        brand.fill(8, 8, 120, 24, 200, 16, 46);
        ok &= write_tga(dir + "brand_nes.tga", brand, 32);
    }
    {
        Image box(180, 250, 40, 44, 60);
        box.fill(10, 10, 170, 60, 200, 16, 46);
        box.fill(30, 90, 150, 210, 70, 90, 150);
        ok &= write_tga(dir + "boxart.tga", box, 24);
    }
    const struct {
        const char* name;
        unsigned r, g, b;
    } kVerdicts[] = {{"verdict_ok.tga", 46, 160, 67},
                     {"verdict_warn.tga", 230, 160, 20},
                     {"verdict_bad.tga", 200, 40, 40},
                     {"verdict_none.tga", 120, 120, 130}};
    for (const auto& v : kVerdicts) {
        Image icon(32, 32, 0, 0, 0, 0);
        icon.disc(16, 16, 14, v.r, v.g, v.b);
        ok &= write_tga(dir + v.name, icon, 32);
    }
    const struct {
        const char* name;
        unsigned r, g, b;
    } kCarts[] = {{"cart_empty.tga", 90, 90, 96},
                  {"cart_red.tga", 200, 40, 40},
                  {"cart_blue.tga", 40, 80, 200},
                  {"cart_yellow.tga", 230, 200, 40},
                  {"cart_green.tga", 40, 160, 70}};
    for (const auto& c : kCarts) {
        Image cart(64, 72, 0, 0, 0, 0);
        cart.fill(4, 8, 60, 72, c.r, c.g, c.b);
        cart.fill(12, 24, 52, 60, 230, 230, 230);
        ok &= write_tga(dir + c.name, cart, 32);
    }
    {
        Image tpak(64, 48, 0, 0, 0, 0);
        tpak.fill(2, 6, 62, 46, 70, 70, 80);
        tpak.fill(10, 14, 54, 38, 110, 110, 120);
        ok &= write_tga(dir + "tpak_empty.tga", tpak, 32);
    }
    {
        Image card(48, 64, 0, 0, 0, 0);
        card.fill(4, 4, 44, 60, 60, 60, 70);
        card.fill(10, 44, 38, 56, 200, 170, 40);
        ok &= write_tga(dir + "memcard.tga", card, 32);
    }
    {
        const int cw = 24, ch = 16;
        Image sheet(26 * cw, 26 * ch, 0, 0, 0, 0);
        // Real country codes only: letters that name no country stay empty.
        static const char* const kCodes[] = {"AT", "AU", "BE", "BR", "CA", "CH", "CN", "DE", "DK",
                                             "ES", "FI", "FR", "GB", "IE", "IN", "IT", "JP", "KR",
                                             "MX", "NL", "NO", "NZ", "PL", "PT", "SE", "US"};
        for (const char* code : kCodes)
            draw_flag(sheet, code[1] - 'A', code[0] - 'A', cw, ch, code[0] - 'A', code[1] - 'A');
        ok &= stbi_write_png((dir + "flags.png").c_str(), sheet.w, sheet.h, 4, sheet.px.data(), sheet.w * 4) != 0;
    }
    if (!ok) std::fprintf(stderr, "launcher_assets_gen: could not write every picture into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
