// Screenshot names, presentation screenshots and the banner. The banner darkens
// a box, rules it in gold and writes up to eight lines in a 3 x 5 font.
#include "host/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/text_escape.h"
#include "host/game_module.h"
#include "host/present/present.h"
#include "host/writers.h"

namespace {

// The 48 characters stand in the same order as kFontRows, so a character's position here is its
// glyph's index; adding one means extending both tables and the 48s. There is no space in the set,
// so a space is drawn as a gap.
const char kFontChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-.:/()=+!?,'";
// Five octal rows per character, top first.
const char* const kFontRows[48] = {
    "75557", "26227", "71747", "71717", "55711", "74717", "74757", "71111", "75757", "75717", "25755", "65656",
    "34443", "65556", "74647", "74644", "34553", "55755", "72227", "11152", "55655", "44447", "57755", "65555",
    "25552", "65644", "25563", "65655", "34216", "72222", "55557", "55552", "55775", "55255", "55222", "71247",
    "00700", "00002", "02020", "11244", "12221", "42224", "07070", "02720", "22202", "71302", "00024", "22000"};

// Filled by font_build on the first glyph lookup. Each byte holds one row of three pixels: "75557"
// for '0' becomes 111, 101, 101, 101, 111 in binary.
u8 font[48][5];
bool font_ready = false;

void font_build() {
    for (int i = 0; i < 48; ++i)
        for (int r = 0; r < 5; ++r) font[i][r] = static_cast<u8>(kFontRows[i][r] - '0');
    font_ready = true;
}

constexpr u32 kGold = 0xFFFFD25Au;
constexpr u32 kGrey = 0xFFE6E6E6u;

// Blends 27/255 of the pixel with 228/255 of a dark blue-grey (24, 24, 32). The weights add up to
// 255, so no channel can spill into its neighbour: red 0 gives 21 and red 255 gives 48.
u32 darken(u32 p) {
    u32 r = ((p >> 16 & 0xFF) * 27 + 24 * 228) / 255;
    u32 g = ((p >> 8 & 0xFF) * 27 + 24 * 228) / 255;
    u32 b = ((p & 0xFF) * 27 + 32 * 228) / 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// Drops pixels outside the picture, so the text routines may run past an edge without checking
// their own positions.
void put(u32* pixels, int w, int h, int x, int y, u32 c) {
    if (x >= 0 && y >= 0 && x < w && y < h) pixels[static_cast<size_t>(y) * w + x] = c;
}

// Kept between calls and only ever grown; capacity counts pixels, not bytes.
struct ShotBuffer {
    u32* pixels;
    size_t capacity;
};
ShotBuffer shot_buffer = {nullptr, 0};

}  // namespace

bool screenshot_numbered_name(const char* path, i64 frame, char* out, size_t out_size) {
    if (!out || out_size == 0) return false;
    out[0] = 0;
    if (!path) return false;
    const char* base = path;
    // The dot is looked for after the last separator only, so one in a folder name is not taken
    // for an extension: "a.b/shot" with frame 7 gives "a.b/shot_00007.png".
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    const char* dot = std::strrchr(base, '.');
    int stem = dot ? static_cast<int>(dot - path) : static_cast<int>(std::strlen(path));
    const char* ext = dot ? dot : ".png";
    int n = std::snprintf(out, out_size, "%.*s_%05ld%s", stem, path, static_cast<long>(frame), ext);
    if (n < 0 || static_cast<size_t>(n) >= out_size) {
        out[0] = 0;
        return false;
    }
    return true;
}

const u8* banner_glyph(char c) {
    if (!font_ready) font_build();
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // strchr also finds the terminating zero, which would give index 48, one past the last glyph.
    if (c == 0) return nullptr;
    const char* at = std::strchr(kFontChars, c);
    return at ? font[at - kFontChars] : nullptr;
}

int banner_draw_text(u32* pixels, int width, int height, int x, int y, int scale, u32 colour, const char* text) {
    colour |= 0xFF000000u;
    if (scale < 1) scale = 1;
    // Each character takes three columns and a blank one, times the scale. A character without a
    // glyph still advances x, and the returned x includes the last gap.
    for (const char* s = text; s && *s; ++s, x += 4 * scale) {
        const u8* g = banner_glyph(*s);
        if (!g) continue;
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c) {
                if (!(g[r] >> (2 - c) & 1)) continue;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        put(pixels, width, height, x + c * scale + dx, y + r * scale + dy, colour);
            }
    }
    return x;
}

void banner_draw(u32* pixels, int width, int height, const char* title, const char* text) {
    if (!pixels || width <= 0 || height <= 0) return;
    const char* lines[8];
    int lengths[8];
    int n = 0;
    if (title && *title) {
        lines[n] = title;
        lengths[n++] = static_cast<int>(std::strlen(title));
    }
    // Blank lines in the middle are kept with length 0, but a line feed at the very end adds none.
    // The title counts towards the eight lines.
    for (const char* s = text; s && *s && n < 8;) {
        const char* end = std::strchr(s, '\n');
        int len = end ? static_cast<int>(end - s) : static_cast<int>(std::strlen(s));
        lines[n] = s;
        lengths[n++] = len;
        if (!end) break;
        s = end + 1;
    }
    if (n == 0) return;
    int longest = 0;
    for (int i = 0; i < n; ++i) {
        int len = lengths[i] > 95 ? 95 : lengths[i];
        if (len > longest) longest = len;
    }
    // Four pixels per character, less the last gap, plus a margin of four on both sides: 10
    // characters need 39 + 8 = 47. In a picture 256 wide the box runs from 104 up to 151 and the
    // text starts at 108.
    int box = 4 * longest + 7;
    int x0, x1, tx;
    if (box < width - 3) {
        x0 = (width - box) / 2;
        x1 = x0 + box;
        tx = x0 + 4;
    } else {
        // Too wide to centre: the box keeps two pixels from both edges, and text running past the
        // picture's edge is clipped by put.
        x0 = 2;
        x1 = width - 2;
        tx = 6;
    }
    if (x1 > width) x1 = width;
    // Lines are 8 pixels apart from y = 10. One line fills rows 10 to 14 between rules at 6 and
    // 18, three darkened rows above and below.
    const int y0 = 6, y1 = 8 * n + 10;
    for (int y = y0; y <= y1 && y < height; ++y)
        for (int x = x0; x < x1; ++x) {
            u32& p = pixels[static_cast<size_t>(y) * width + x];
            p = (y == y0 || y == y1) ? kGold : darken(p);
        }
    const bool has_title = title && *title;
    for (int i = 0; i < n; ++i) {
        u32 colour = (i == 0 && has_title) ? kGold : kGrey;
        int len = lengths[i] > 95 ? 95 : lengths[i];
        for (int k = 0; k < len; ++k) {
            const u8* g = banner_glyph(lines[i][k]);
            if (!g) continue;
            for (int r = 0; r < 5; ++r)
                for (int c = 0; c < 3; ++c)
                    if (g[r] >> (2 - c) & 1) put(pixels, width, height, tx + 4 * k + c, 10 + 8 * i + r, colour);
        }
    }
}

bool presentation_screenshot_write(const char* path, i64 frame, u32 ms, bool numbered) {
    (void)ms;  // the disk swap assistant's banner times itself by it; no disk add-on here
    int w = 0, h = 0;
    const u32* picture = nullptr;
    const GameModuleInterface* m = game_module_get();
    if (m && m->picture) {
        picture = m->picture(m->ctx, &w, &h);
        // A missing or out-of-range module picture is not an error: the presenter's picture is
        // used instead, and it sets w and h anew.
        if (!picture || w < 1 || w > 8192 || h < 1 || h > 8192) picture = nullptr;
    }
    if (!picture) picture = present_compose(&w, &h);
    if (!picture || w <= 0 || h <= 0) {
        std::fputs("cannot allocate presentation screenshot\n", stderr);
        return false;
    }
    size_t need = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (need > shot_buffer.capacity) {
        // The result goes to a separate pointer because a failed realloc leaves the old block
        // allocated; pixels and capacity then still match for the next call.
        u32* grown = static_cast<u32*>(std::realloc(shot_buffer.pixels, need * sizeof(u32)));
        if (!grown) {
            std::fputs("cannot allocate presentation screenshot\n", stderr);
            return false;
        }
        shot_buffer.pixels = grown;
        shot_buffer.capacity = need;
    }
    std::memcpy(shot_buffer.pixels, picture, need * sizeof(u32));
    char name[SCREENSHOT_NAME_CAP];
    const char* target = path;
    if (numbered) {
        if (!screenshot_numbered_name(path, frame, name, sizeof name)) {
            std::fprintf(stderr, "cannot write %s (numbered name too long)\n", text_escaped(path).c_str());
            return false;
        }
        target = name;
    }
    char why[1200] = "";
    if (!png_write_rgb(target, shot_buffer.pixels, w, h, why, sizeof why)) {
        std::fprintf(stderr, "cannot write %s: %s\n", text_escaped(target).c_str(),
                     text_escaped(why[0] ? why : std::strerror(errno)).c_str());
        return false;
    }
    return true;
}
