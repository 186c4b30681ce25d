// The software menu renderer checked as pictures: the standard menu drawn into
// 256 x 240 and 512 x 480 buffers is written as PNG, read back and checked by
// region (outline, title glyphs, highlight bar, backdrop, page list, notice).
// The primitives are checked by table: mixing, clipping, text limits, glyphs.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "host/writers.h"
#include "menu/menu_catalogue.h"
#include "menu/menu_render_rgba.h"
#include "tests/menu/menu_fake.h"
#include "tests/support/scratch_dir.h"

namespace {

const u32 NES_ACCENT = 0xE43127, NES_HIGHLIGHT = 0x2C2F36, NES_BACKGROUND = 0x181B1E, NES_DIM = 0x898E95,
          NES_TEXT = 0xEBEBED;
const u32 BACKDROP = 0x808080;

using Glyph = std::vector<std::string>;
// Drawn by hand from the letters' shapes.
const Glyph GLYPH_S = {".####", "#....", "#....", ".###.", "....#", "....#", "####."};
const Glyph GLYPH_F = {"#####", "#....", "#....", "####.", "#....", "#....", "#...."};
const Glyph GLYPH_P = {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."};
const Glyph GLYPH_N = {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"};
const Glyph GLYPH_D = {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."};
const Glyph GLYPH_G = {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"};
const Glyph GLYPH_A = {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"};
const Glyph GLYPH_QUESTION = {".###.", "#...#", "...#.", "..#..", "..#..", ".....", "..#.."};

u32 mix(u32 colour, u32 old, u32 alpha) {
    u32 out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const u32 c = (colour >> shift) & 0xFF, o = (old >> shift) & 0xFF;
        out |= ((c * alpha + o * (255 - alpha)) / 255) << shift;
    }
    return out;
}

using kt::ScratchDir;

// A picture as it comes back from its PNG file, 0xRRGGBB per pixel.
struct Picture {
    int width = 0, height = 0;
    std::vector<u32> rgb;
    u32 at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }

    // The 5 x 7 cell at (x, y), scale s: '#' where the pixel has `colour`.
    Glyph glyph(int x, int y, int s, u32 colour) const {
        Glyph g(7, std::string(5, '.'));
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c)
                if (at(x + c * s, y + r * s) == colour) g[r][c] = '#';
        return g;
    }
};

Picture round_trip(const ScratchDir& dir, const char* name, const std::vector<u32>& pixels, int w, int h) {
    Picture p;
    const std::string file = dir.file(name);
    EXPECT_TRUE(png_write_rgb(file.c_str(), pixels.data(), w, h));
    int n = 0;
    unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &n, 3);
    EXPECT_NE(data, nullptr) << stbi_failure_reason();
    if (!data) return p;
    p.rgb.resize(static_cast<size_t>(p.width) * p.height);
    for (size_t i = 0; i < p.rgb.size(); ++i)
        p.rgb[i] = (u32(data[3 * i]) << 16) | (u32(data[3 * i + 1]) << 8) | data[3 * i + 2];
    stbi_image_free(data);
    return p;
}

const RuntimeMenuItem GAME_ROWS[] = {
    {"game.hud", "Game/HUD", "Show HUD", nullptr, RUNTIME_MENU_TOGGLE, 0, 1, 1},
    {"game.size", "Game/HUD", "Size", "How big the HUD is.", RUNTIME_MENU_RANGE, 1, 4, 1},
    {"game.speed", "Game", "Speed", nullptr, RUNTIME_MENU_RANGE, 1, 4, 1},
};

RuntimeMenu* standard_menu(menu_fake::Host* host) {
    RuntimeMenuConfig config{};
    config.desc = menu_fake::desc(host, nullptr, 0);
    config.desc.subtitle = "NES";
    config.desc.console = "nes";
    config.caps = RUNTIME_MENU_CAP_FULLSCREEN | RUNTIME_MENU_CAP_WINDOW_SCALE | RUNTIME_MENU_CAP_INTEGER_SCALE |
                  RUNTIME_MENU_CAP_RESUME | RUNTIME_MENU_CAP_QUIT;
    config.host_items = GAME_ROWS;
    config.host_item_count = 3;
    return runtime_menu_create_standard(&config);
}

class MenuRenderRgba : public ::testing::TestWithParam<int> {
protected:
    int width() const { return GetParam() == 1 ? 256 : 512; }
    int height() const { return GetParam() == 1 ? 240 : 480; }
    std::vector<u32> backdrop() const { return std::vector<u32>(size_t(width()) * height(), 0xFF000000u | BACKDROP); }
    ScratchDir dir;
};

TEST_P(MenuRenderRgba, PageListPicture) {
    const int s = GetParam(), W = width(), H = height();
    menu_fake::Host host;
    RuntimeMenu* m = standard_menu(&host);
    ASSERT_NE(m, nullptr);
    runtime_menu_input(m, RUNTIME_MENU_NAV_MENU, 1, 0);
    runtime_menu_input(m, RUNTIME_MENU_NAV_DOWN, 1, 0);  // "Graphics"
    std::vector<u32> px = backdrop();
    runtime_menu_render_rgba(m, px.data(), W, H, W * 4);
    const Picture p = round_trip(dir, "pages.png", px, W, H);
    ASSERT_EQ(p.width, W);

    const u32 dimmed = mix(0, BACKDROP, 130);
    const u32 panel = mix(NES_BACKGROUND, dimmed, 238);
    const int X = 6 * s, P = 244 * s;
    EXPECT_EQ(p.at(1, 1), dimmed);
    EXPECT_EQ(p.at(X - 1, 120 * s), dimmed);
    EXPECT_EQ(p.at(X, 120 * s), NES_ACCENT);  // the outline, s thick, from x = 6 s
    EXPECT_EQ(p.at(X + s - 1, 120 * s), NES_ACCENT);
    EXPECT_EQ(p.at(X + s, 120 * s), panel);
    EXPECT_EQ(p.at(X + P - 1, 120 * s), NES_ACCENT);
    EXPECT_EQ(p.at(X + P, 120 * s), dimmed);
    EXPECT_EQ(p.at(X + 20 * s, 6 * s), NES_ACCENT);

    EXPECT_EQ(p.glyph(X + 8 * s, 14 * s, s, NES_ACCENT), GLYPH_S);            // "Settings"
    EXPECT_EQ(p.glyph(X + P - 8 * s - 17 * s, 14 * s, s, NES_DIM), GLYPH_N);  // subtitle "NES", right-aligned

    // Highlight bar behind entry 1, 3 s above it, 15 s high, from X + 4 s to X + P - 4 s.
    const int bar = 38 * s + 15 * s - 3 * s;
    EXPECT_EQ(p.at(X + 4 * s, bar), NES_HIGHLIGHT);
    EXPECT_EQ(p.at(X + 4 * s - 1, bar), panel);
    EXPECT_EQ(p.at(X + P - 4 * s - 1, bar + 15 * s - 1), NES_HIGHLIGHT);
    EXPECT_EQ(p.at(X + P - 4 * s, bar), panel);
    EXPECT_EQ(p.at(X + 4 * s, bar - 1), panel);
    EXPECT_EQ(p.at(X + 4 * s, bar + 15 * s), panel);
    // Page names: the selected one in the text colour, the others dim; arrows likewise.
    EXPECT_EQ(p.glyph(X + 8 * s, 38 * s + 15 * s, s, NES_TEXT), GLYPH_G);  // "Graphics"
    EXPECT_EQ(p.glyph(X + 8 * s, 38 * s, s, NES_DIM), GLYPH_D);            // "Display"
    EXPECT_EQ(p.at(X + P - 12 * s, 38 * s + 15 * s), NES_ACCENT);          // '>' of the selected entry
    EXPECT_EQ(p.at(X + P - 12 * s, 38 * s), NES_DIM);
    runtime_menu_destroy(m);
}

TEST_P(MenuRenderRgba, SubPageToastAndNoticePicture) {
    const int s = GetParam(), W = width(), H = height();
    menu_fake::Host host;
    host.disabled = {"game.hud"};
    host.values["game.size"] = 3;
    RuntimeMenu* m = standard_menu(&host);
    ASSERT_EQ(runtime_menu_open_page(m, "Game"), 1);
    ASSERT_EQ(runtime_menu_enter_subpage(m, 0), 1);
    runtime_menu_input(m, RUNTIME_MENU_NAV_DOWN, 1, 0);  // "Size"
    runtime_menu_toast(m, "Saved");
    runtime_menu_set_notice(m, "Notice", "Line one\nLine two");
    std::vector<u32> px = backdrop();
    runtime_menu_render_rgba(m, px.data(), W, H, W * 4);
    EXPECT_EQ(m->toast_frames, 179u);
    const Picture p = round_trip(dir, "subpage.png", px, W, H);
    ASSERT_EQ(p.width, W);

    const int X = 6 * s, P = 244 * s, right = X + P - 8 * s;
    // Breadcrumb "Game > HUD" in place of the subtitle, its 'D' ending at the right inset.
    EXPECT_EQ(p.at(right - 1, 15 * s), NES_DIM);
    EXPECT_NE(p.at(right - 1, 14 * s), NES_DIM);
    // The disabled row is dim throughout; the selected one has its label in the
    // text colour and its value in the accent colour.
    EXPECT_EQ(p.glyph(X + 8 * s, 38 * s, s, NES_DIM), GLYPH_S);
    EXPECT_EQ(p.glyph(X + 8 * s, 53 * s, s, NES_TEXT), GLYPH_S);
    EXPECT_EQ(p.at(right - 5 * s, 53 * s), NES_ACCENT);  // top row of "3"
    // Help text of the selected row in the hint line; the toast's "d" ends at the inset.
    EXPECT_EQ(p.glyph(X + 8 * s, H - 31 * s, s, NES_DIM)[3], "#####");  // 'H' middle bar
    EXPECT_EQ(p.at(right - 1, H - 17 * s), NES_ACCENT);

    // The notice box: three lines of at most 8 glyphs, centred, from y = 4 s.
    const int box_w = 8 * 6 * s + 8 * s, box_h = 3 * 9 * s + 6 * s, left = (W - box_w) / 2;
    const int t = std::max(1, s / 2);
    EXPECT_EQ(p.at(left, 4 * s + 10 * s), NES_ACCENT);
    EXPECT_EQ(p.at(left + t - 1, 4 * s + 10 * s), NES_ACCENT);
    EXPECT_NE(p.at(left + t, 4 * s + 10 * s), NES_ACCENT);
    EXPECT_EQ(p.at(left + box_w - 1, 4 * s + box_h - 1), NES_ACCENT);
    EXPECT_NE(p.at(left + box_w, 4 * s + box_h - 1), NES_ACCENT);
    EXPECT_NE(p.at(left + 10 * s, 4 * s + box_h), NES_ACCENT);
    EXPECT_EQ(p.glyph(left + 4 * s, 8 * s, s, NES_ACCENT), GLYPH_N);           // "Notice"
    EXPECT_EQ(p.glyph(left + 4 * s, 8 * s + 9 * s, s, NES_TEXT)[0], "#....");  // "Line one"
    runtime_menu_destroy(m);
}

TEST_P(MenuRenderRgba, TwentyPagesEndAtTheSelection) {
    const int s = GetParam(), W = width(), H = height();
    static const char* const NAMES[20] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J",
                                          "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T"};
    std::vector<RuntimeMenuItem> rows;
    for (const char* name : NAMES) rows.push_back({name, name, name, nullptr, RUNTIME_MENU_TOGGLE, 0, 1, 1});
    menu_fake::Host host;
    RuntimeMenuDesc d = menu_fake::desc(&host, rows.data(), rows.size());
    d.console = "nes";
    RuntimeMenu* m = runtime_menu_create(&d);
    runtime_menu_open(m);
    m->page = 15;
    std::vector<u32> px = backdrop();
    runtime_menu_render_rgba(m, px.data(), W, H, W * 4);
    const Picture p = round_trip(dir, "twenty.png", px, W, H);
    ASSERT_EQ(p.width, W);

    // Eleven places: pages F to P, the selection in the last one.
    const int X = 6 * s;
    EXPECT_EQ(p.glyph(X + 8 * s, 38 * s, s, NES_DIM), GLYPH_F);
    EXPECT_EQ(p.glyph(X + 8 * s, 38 * s + 10 * 15 * s, s, NES_TEXT), GLYPH_P);
    EXPECT_EQ(p.at(X + 4 * s, 38 * s + 10 * 15 * s - 3 * s), NES_HIGHLIGHT);
    runtime_menu_destroy(m);
}

INSTANTIATE_TEST_SUITE_P(MenuRenderRgba, MenuRenderRgba, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& i) { return "Scale" + std::to_string(i.param); });

TEST(MenuRenderRgba, FillMixesAndClips) {
    // An 8 x 6 picture inside rows of 10 pixels: the two extra columns must stay untouched.
    const int W = 8, H = 6, STRIDE = 10 * 4;
    struct Case {
        int x, y, w, h;
        int written;
    };
    const Case cases[] = {
        {-3, -2, 5, 4, 4},
        {6, 4, 10, 10, 4},
        {-100, -100, 1000, 1000, 48},
        {8, 0, 2, 2, 0},
        {0, 6, 2, 2, 0},
        {2, 2, 0, 3, 0},
        {-5, 1, 6, 1, 1},
        {INT_MAX - 1, 0, 10, 1, 0},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0},
        {-2, -2, INT_MAX, 3, 8},
    };
    for (const Case& c : cases) {
        std::vector<u32> px(10 * H, 0x11111111u);
        rgba_fill_rect(px.data(), W, H, STRIDE, c.x, c.y, c.w, c.h, 0xABCDEF, 255);
        int written = 0, outside = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < 10; ++x) {
                if (px[y * 10 + x] == 0xFFABCDEFu) (x < W ? written : outside)++;
            }
        EXPECT_EQ(written, c.written) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        EXPECT_EQ(outside, 0);
    }

    u32 px = 0x00102030;  // alpha mixing with integer division; the result is opaque
    rgba_fill_rect(&px, 1, 1, 4, 0, 0, 1, 1, 0xF0E0D0, 100);
    EXPECT_EQ(px, 0xFF676B6Eu);
    rgba_fill_rect(&px, 1, 1, 4, 0, 0, 1, 1, 0x000000, 0);
    EXPECT_EQ(px, 0xFF676B6Eu);

    std::vector<u32> frame(36, 0);
    rgba_draw_frame(frame.data(), 6, 6, 24, 0, 0, 6, 6, 2, 0x123456);
    int ring = 0;
    for (u32 v : frame) ring += v == 0xFF123456u;
    EXPECT_EQ(ring, 32);
    EXPECT_EQ(frame[2 * 6 + 2], 0u);
}

// Text drawn at scale 1 into a 20 x 7 strip: which columns got ink.
std::string ink(const char* text, int limit, int* pen = nullptr) {
    std::vector<u32> px(20 * 7, 0);
    int end = rgba_draw_text(px.data(), 20, 7, 80, 0, 0, 1, 0xFFFFFF, text, limit);
    if (pen) *pen = end;
    std::string cols(20, '.');
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 7; ++y)
            if (px[y * 20 + x]) cols[x] = '#';
    return cols;
}

Glyph glyph_of(const char* text) {
    std::vector<u32> px(5 * 7, 0);
    rgba_draw_text(px.data(), 5, 7, 20, 0, 0, 1, 0xFFFFFF, text, 5);
    Glyph g(7, std::string(5, '.'));
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 5; ++c)
            if (px[r * 5 + c]) g[r][c] = '#';
    return g;
}

TEST(MenuRenderRgba, TextGlyphsAndLimits) {
    int pen = 0;
    EXPECT_EQ(ink("AB", 10, &pen), "#####...............");  // B would pass the limit
    EXPECT_EQ(pen, 6);
    EXPECT_EQ(ink("AB", 11, &pen), "#####.#####.........");
    EXPECT_EQ(pen, 12);
    EXPECT_EQ(ink("\xC3\xA9"
                  "A",
                  20, &pen),
              "#####...............");  // bytes of 128 and above take no room
    EXPECT_EQ(pen, 6);
    EXPECT_EQ(ink("A", -3), "....................");

    struct Case {
        const char* text;
        const Glyph* glyph;
    } cases[] = {{"A", &GLYPH_A},        {"a", &GLYPH_A},           {"p", &GLYPH_P},
                 {"{", &GLYPH_QUESTION}, {"\x7F", &GLYPH_QUESTION}, {"\x01", &GLYPH_QUESTION}};
    for (const Case& c : cases) EXPECT_EQ(glyph_of(c.text), *c.glyph) << c.text;

    std::vector<u32> big(12 * 14, 0);  // scale 2: each font pixel a 2 x 2 square
    rgba_draw_text(big.data(), 12, 14, 48, 0, 0, 2, 0xFFFFFF, "F", 12);
    EXPECT_NE(big[0], 0u);
    EXPECT_NE(big[12 + 9], 0u);
    EXPECT_EQ(big[2 * 12 + 2], 0u);
}

TEST(MenuRenderRgba, RefusesBadBuffers) {
    menu_fake::Host host;
    RuntimeMenu* m = standard_menu(&host);
    runtime_menu_open(m);
    runtime_menu_set_notice(m, "N", "");
    std::vector<u32> px(64 * 64, 0x12345678u);
    const std::vector<u32> before = px;
    runtime_menu_render_rgba(m, px.data(), 64, 64, 64 * 4 - 1);
    runtime_menu_render_rgba(m, px.data(), 0, 64, 64 * 4);
    runtime_menu_render_rgba(m, px.data(), 64, -1, 64 * 4);
    runtime_menu_render_rgba(m, nullptr, 64, 64, 64 * 4);
    runtime_menu_render_notice_rgba(m, px.data(), 64, 64, 64 * 4 - 1, 1);
    rgba_fill_rect(px.data(), 64, 64, 64 * 4 - 1, 0, 0, 64, 64, 0, 255);
    rgba_draw_frame(px.data(), 64, 64, 100, 0, 0, 64, 64, 2, 0);
    rgba_draw_text(px.data(), 64, 64, 0, 0, 0, 1, 0, "A", 64);
    // A stride that 32-bit arithmetic would see as large enough.
    rgba_fill_rect(px.data(), 0x40000001, 1, 4, 0, 0, 1, 1, 0, 255);
    EXPECT_EQ(px, before);

    // A closed menu draws its notice alone, and nothing without one.
    runtime_menu_close(m);
    runtime_menu_set_notice(m, nullptr, nullptr);
    runtime_menu_render_rgba(m, px.data(), 64, 64, 64 * 4);
    EXPECT_EQ(px, before);
    runtime_menu_set_notice(m, "N", nullptr);
    runtime_menu_render_rgba(m, px.data(), 64, 64, 64 * 4);
    EXPECT_EQ(px[4 * 64 + 32], 0xFF000000u | NES_ACCENT);  // top edge of the box
    EXPECT_EQ(px[60 * 64 + 32], 0x12345678u);
    runtime_menu_destroy(m);
}

TEST(MenuRenderRgba, PaletteByConsole) {
    struct Case {
        const char* console;
        u32 accent;
    } cases[] = {{"nes", 0xE43127}, {"NES-jp", 0xE43127},  {"snes", 0x9A5CFF}, {nullptr, 0x9A5CFF},
                 {"psx", 0x2E7DFF}, {"PS2", 0x2E7DFF},     {"gba", 0x766DF1},  {"gbc", 0x9A5CFF},
                 {"gb", 0x9A5CFF},  {"genesis", 0x17A2E6}, {"n64", 0x3473E0},  {"N6", 0x9A5CFF},
                 {"nds", 0x5492ED}, {"ne", 0x9A5CFF}};
    for (const Case& c : cases)
        EXPECT_EQ(runtime_menu_rgba_palette(c.console).accent, c.accent) << (c.console ? c.console : "(null)");
    const RgbaMenuPalette nes = runtime_menu_rgba_palette("nes"), other = runtime_menu_rgba_palette("snes");
    EXPECT_EQ(nes.background, NES_BACKGROUND);
    EXPECT_EQ(nes.line, 0x33373Cu);
    EXPECT_EQ(other.background, 0x131A28u);
    EXPECT_EQ(other.text, 0xEBEDF6u);
}

}  // namespace
