// The synthetic frame behind the game layer's tests: it stands in for the
// machine through the views' source, draws its own picture with the machine's
// limit of 8 sprites a line, and steps scroll and sprites from frame to frame;
// and a real cartridge's start, for the tests that run the machine instead.
#include "tests/game/frame_kit.h"

#include <cstring>

#include "core/loader.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "game/analysis.h"
#include "game/compositor.h"
#include "game/game_module.h"
#include "game/options.h"
#include "host/present/present.h"
#include "tests/support/testing.h"

namespace frame_kit {

namespace {

// The one frame that every function here works on. Its tile memory stays empty until install()
// sizes it, so install() has to run before any tile is set or drawn.
Frame kit;
CartState cart;
PpuViewSource source;

void frame_argb(u32* out) { std::memcpy(out, kit.picture, sizeof kit.picture); }

// With bg_complete cleared this returns false and leaves out untouched.
bool background_argb(u32* out) {
    if (!kit.bg_complete) return false;
    std::memcpy(out, kit.bg_colours, sizeof kit.bg_colours);
    return true;
}

// Column 0 is the leftmost pixel and sits in bit 7, so an unflipped read counts bits down. lo
// gives bit 0 of the value and hi gives bit 1.
u8 pixel(u8 lo, u8 hi, int column, bool flip) {
    const int bit = flip ? column : 7 - column;
    return static_cast<u8>(((lo >> bit) & 1) | (((hi >> bit) & 1) << 1));
}

// The kit's background from its line copies, nametables, patterns and palette:
// colours (backdrop where transparent) and pixel values 0..3, as the machine
// would draw the lines.
void background_render(u32* colours, u8* values) {
    for (int line = 0; line < kHeight; ++line) {
        const u8* r = kit.rows[line];
        // v packs tile column (bits 0-4), tile row (5-9), the two nametable bits (10, 11) and the
        // row inside the tile (12-14). Adding 62 modulo 64 takes two tiles off: set_line stores
        // column 4 for scroll X 16, and (4 + 62) & 63 = 2, the tile at pixel 16.
        const u32 v = static_cast<u32>(r[0] | r[1] << 8);
        const u32 fine = r[2] & 7u;
        const u8 mask = r[4];
        const u16 table = ppu_line_bg_table(line);
        const u32 backdrop = ppu_line_palette_colour(line, 0);
        const u32 coarse_y = (v >> 5) & 31u, fine_y = (v >> 12) & 7u, nt_y = (v >> 11) & 1u;
        // The copy is two tiles ahead of the line's first pixel.
        const u32 first_tile = (((v >> 10) & 1u) * 32u + (v & 31u) + 62u) & 63u;
        u8 lo = 0, hi = 0;
        u32 palette = 0;
        // Columns run 0..63, so 64 matches none of them and forces a fetch at the first pixel
        // shown, even when that is x = 8.
        u32 loaded = 64;  // no tile fetched yet
        for (int x = 0; x < kWidth; ++x) {
            const bool shown = (mask & 0x08) && (x >= 8 || (mask & 0x02));
            u8 p = 0;
            if (shown) {
                const u32 t = fine + static_cast<u32>(x);
                const u32 hx = (first_tile + (t >> 3)) & 63u;
                if (hx != loaded) {
                    const u32 cx = hx & 31u;
                    const u32 base = nt_y << 11 | (hx >> 5) << 10;
                    const u8 tile = ppu_nametable_read(static_cast<u16>(0x2000u | base | coarse_y << 5 | cx));
                    const u8 attr =
                        ppu_nametable_read(static_cast<u16>(0x23C0u | base | (coarse_y >> 2) << 3 | (cx >> 2)));
                    // One attribute byte holds two bits for each quarter of a 4x4 tile block. Tile
                    // row 2 and column 3 shift by 4 | 2 = 6, which selects the top pair.
                    palette = (attr >> (((coarse_y & 2u) << 1) | (cx & 2u))) & 3u;
                    const u16 at = static_cast<u16>(table + tile * 16u + fine_y);
                    lo = ppu_pattern_read(at);
                    hi = ppu_pattern_read(static_cast<u16>(at + 8));
                    loaded = hx;
                }
                p = pixel(lo, hi, static_cast<int>(t & 7u), false);
            }
            values[line * kWidth + x] = p;
            colours[line * kWidth + x] =
                p ? ppu_line_palette_colour(line, static_cast<int>(palette * 4 + p)) : backdrop;
        }
    }
}

}  // namespace

Frame& frame() { return kit; }

Frame& install() {
    std::memset(kit.rows, 0, sizeof kit.rows);
    std::memset(kit.nametables, 0, sizeof kit.nametables);
    std::memset(kit.hidden_y, 0xFF, sizeof kit.hidden_y);
    for (int i = 0; i < 32; ++i) kit.palette[i] = static_cast<u8>(i);
    for (int i = 0; i < 512; ++i) kit.colours[i] = 0xFF000000u | static_cast<u32>(i);
    kit.chr.assign(0x2000, 0);
    kit.bg_complete = true;
    std::memset(&cart, 0, sizeof cart);
    cart.chr = kit.chr.data();
    cart.chr_size = 0x2000;
    // Eight 1 KiB banks mapped straight through make a pattern address equal to its index in
    // kit.chr. render() relies on this: its sprites index kit.chr directly, while the background
    // reads through the views.
    for (int k = 0; k < 8; ++k) cart.chr_off[k] = static_cast<u32>(k) * 1024;
    cart.mirroring = 1;
    source = PpuViewSource{&kit.rows[0][0], kit.oam, kit.palette, kit.nametables,  kit.colours,  &cart,
                           nullptr,         nullptr, frame_argb,  background_argb, kit.bg_values};
    ppu_view_set_source(&source);
    present_reset();
    game_options_reset();
    set_lines(0, kHeight - 1, 0, 0);
    hide_sprites();
    // This has to follow ppu_view_set_source, because the background is drawn from what the views
    // report.
    render();
    return kit;
}

void uninstall() {
    game_options_reset();
    present_reset();
    ppu_view_set_source(nullptr);
}

bool power_on_cartridge(const char* path, std::vector<u8>* image) {
    *image = kt::read_file(path);
    // An unreadable or refused image returns here, before the views' source and the options are
    // touched, though *image has already been overwritten.
    if (image->empty() || !cart_load_image(image->data(), image->size())) return false;
    ppu_view_set_source(nullptr);
    present_reset();
    game_options_reset();
    cyc_set_region(0);
    cyc_power_on(0);
    cyc_exec_power_on();
    game_power_on(nullptr);
    return true;
}

// scroll_y is expected in 0..479, where 240 and up selects the lower nametable. Scroll 16, 100
// gives tiles = 4, tile row 12 and fine row 4, so v = 4 + 384 + 16384 = 0x4184, stored low byte
// first.
void set_line(int line, int scroll_x, int scroll_y, u8 control, u8 mask) {
    // The copy is two tiles ahead of the line's first pixel.
    const int tiles = ((scroll_x >> 3) + 2) & 63;
    const int nt_y = scroll_y >= 240 ? 1 : 0;
    const int y = scroll_y % 240;
    const int v = (tiles & 31) | (y >> 3) << 5 | (tiles >> 5) << 10 | nt_y << 11 | (y & 7) << 12;
    u8* r = kit.rows[line];
    r[0] = static_cast<u8>(v);
    r[1] = static_cast<u8>(v >> 8);
    r[2] = static_cast<u8>(scroll_x & 7);
    r[3] = control;
    r[4] = mask;
}

void set_lines(int first, int last, int scroll_x, int scroll_y, u8 control, u8 mask) {
    for (int line = first; line <= last; ++line) {
        int y = scroll_y + (line - first);
        // Inside one nametable the picture wraps from its last line to its first.
        const int base = scroll_y >= 240 ? 240 : 0;
        y = base + (y - base) % 240;
        set_line(line, scroll_x, y, control, mask);
    }
}

void set_mask(int first, int last, u8 mask) {
    for (int line = first; line <= last; ++line) kit.rows[line][4] = mask;
}

void set_sprite(int entry, int y, int tile, int attr, int x) {
    u8* s = kit.oam + entry * 4;
    s[0] = static_cast<u8>(y);
    s[1] = static_cast<u8>(tile);
    s[2] = static_cast<u8>(attr);
    s[3] = static_cast<u8>(x);
}

void hide_sprites() { std::memset(kit.oam, 0xFF, sizeof kit.oam); }

// A tile takes 16 bytes, low plane first, so address 0x20 is tile 2. Each bit of value fills or
// clears one plane.
void solid_tile(u16 address, int value) {
    for (int r = 0; r < 8; ++r) {
        kit.chr[address + r] = (value & 1) ? 0xFF : 0;
        kit.chr[address + r + 8] = (value & 2) ? 0xFF : 0;
    }
}

void dot_tile(u16 address, int value) {
    for (int r = 0; r < 8; ++r) kit.chr[address + r] = kit.chr[address + r + 8] = 0;
    for (int r = 0; r < 2; ++r) {
        kit.chr[address + r] = (value & 1) ? 0xC0 : 0;
        kit.chr[address + r + 8] = (value & 2) ? 0xC0 : 0;
    }
}

void set_palette(int index, u8 colour) { kit.palette[index & 31] = colour; }

u32 palette_colour(int index) { return kit.colours[kit.palette[index & 31] & 0x3F]; }

// The background comes first because sprites behind it test bg_values. They are drawn onto a copy,
// which keeps bg_colours free of sprites.
void render() {
    background_render(kit.bg_colours, kit.bg_values);
    std::memcpy(kit.picture, kit.bg_colours, sizeof kit.picture);
    for (int line = 1; line < kHeight; ++line) {
        const u8 mask = kit.rows[line][4];
        if (!(mask & 0x10)) continue;
        const bool tall = (kit.rows[line][3] & kControlTall) != 0;
        const int height = tall ? 16 : 8;
        const u16 table = (kit.rows[line][3] & kControlSpriteHigh) ? 0x1000 : 0;
        u8 taken[kWidth] = {};
        int shown = 0;
        for (int e = 0; e < 64 && shown < 8; ++e) {
            const u8* s = kit.oam + e * 4;
            int row = line - (s[0] + 1);
            if (s[0] > 238 || row < 0 || row >= height) continue;
            // Counted before any pixel is looked at, so a fully transparent sprite still uses up
            // one of the eight places.
            ++shown;
            // The flip spans the whole height, so in a tall sprite row 0 becomes 15 and the two
            // tiles trade places.
            if (s[2] & 0x80) row = height - 1 - row;
            // A tall sprite takes its table from bit 0 of the tile number: tile 5, row 9 reads
            // 0x1000 + (4 + 1) * 16 + 1 = 0x1051.
            u16 at = tall ? static_cast<u16>(((s[1] & 1) ? 0x1000 : 0) + ((s[1] & 0xFE) + (row >> 3)) * 16 + (row & 7))
                          : static_cast<u16>(table + s[1] * 16 + row);
            const u8 lo = kit.chr[at], hi = kit.chr[at + 8];
            for (int col = 0; col < 8; ++col) {
                const int x = s[3] + col;
                const u8 p = pixel(lo, hi, col, (s[2] & 0x40) != 0);
                if (!p || x >= kWidth || taken[x] || (x < 8 && !(mask & 0x04))) continue;
                // Claimed before the priority test below, so a sprite hidden behind the background
                // still blocks later sprites at this pixel.
                taken[x] = 1;
                const int i = line * kWidth + x;
                if ((s[2] & 0x20) && kit.bg_values[i]) continue;
                kit.picture[i] = palette_colour(16 + (s[2] & 3) * 4 + p);
            }
        }
    }
}

void scroll_by(int first, int last, int dx) {
    for (int line = first; line <= last; ++line) {
        const int x = static_cast<int>(ppu_line_scroll_x(line, nullptr));
        const int y = static_cast<int>(ppu_line_scroll_y(line));
        // The double modulo keeps X in 0..511 for leftward steps too: 0 moved by -2 becomes 510.
        set_line(line, ((x + dx) % 512 + 512) % 512, y, kit.rows[line][3], kit.rows[line][4]);
    }
}

// Both coordinates wrap at 256. Move a blinking sprite only while it is shown: its real Y is in
// hidden_y when off, and changing the 0xFF marker would make blink() take it for visible.
void move_sprite(int entry, int dx, int dy) {
    u8* s = kit.oam + entry * 4;
    s[3] = static_cast<u8>(s[3] + dx);
    s[0] = static_cast<u8>(s[0] + dy);
}

// Repeating a call changes nothing, so a second hide cannot overwrite the saved Y with 0xFF.
void blink(int entry, bool shown) {
    u8* s = kit.oam + entry * 4;
    if (shown && s[0] == 0xFF) {
        s[0] = kit.hidden_y[entry];
    } else if (!shown && s[0] != 0xFF) {
        kit.hidden_y[entry] = s[0];
        s[0] = 0xFF;
    }
}

// Edits to rows, sprites or tiles reach the picture only through render(), so it runs before the
// game layer looks at the frame.
void end_frame() {
    render();
    present_mark_changed();
    game_frame_end(nullptr);
}

}  // namespace frame_kit
