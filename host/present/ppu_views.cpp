// Read-only views of the picture processor for composers and the game layer's
// analysis: per-line register copies, sprite, pattern, nametable and palette
// memory, and the two drawing helpers (one tile, all sprites) built on them.
#include <cstring>

#include "cart/cart.h"
#include "core/ppu.h"
#include "host/present/present.h"
#include "host/services.h"

namespace {

constexpr int kLines = PRESENT_HEIGHT;

u16 machine_nametable_map(u16 address) { return cart_nametable_map(address); }

bool machine_background_argb(u32* out);

const PpuViewSource machine_source = {
    &cyc_scanline_regs[0][0], cyc_ppu.oam,
    cyc_ppu.palette,          cyc_ppu.ciram,
    cyc_palette_argb,         &cyc_cart,
    mmc5_chr_address,         machine_nametable_map,
    cyc_frame_argb,           machine_background_argb,
    cyc_pixel_plane,
};

const PpuViewSource* source = &machine_source;

const u8 kZeroRow[6] = {};
const u8 kZeroSprites[256] = {};
const u8 kZeroPlane[kLines * 256] = {};

const u8* line_regs(int line) {
    if (line < 0) line = 0;
    if (line >= kLines) line = kLines - 1;
    return source->scanline_regs ? source->scanline_regs + line * 6 : kZeroRow;
}

u32 colour_at(u32 index) {
    const u32* table = source->colours;
    if (!table) return 0xFF000000u;
    // The machine's table is built on first use; every built colour is opaque.
    if (table == cyc_palette_argb && table[0] == 0) ppu_build_palette();
    return table[index & 511];
}

u32 emphasis() { return static_cast<u32>(line_regs(kLines - 1)[4] >> 5); }

// The two plane bytes of one pattern row.
void pattern_row(u16 address, u8* lo, u8* hi) {
    *lo = ppu_pattern_read(address);
    *hi = ppu_pattern_read(static_cast<u16>(address + 8));
}

u8 pixel_of(u8 lo, u8 hi, int column, bool flip) {
    const int bit = flip ? column : 7 - column;
    return static_cast<u8>(((lo >> bit) & 1) | (((hi >> bit) & 1) << 1));
}

// A colour index (0..63) as the machine output it on that line.
u32 line_colour(int line, u8 colour) {
    const u8 mask = line_regs(line)[4];
    const u32 c = (mask & 1) ? (colour & 0x30u) : (colour & 0x3Fu);
    return colour_at(static_cast<u32>(mask >> 5) << 6 | c);
}

// The plane the picture processor captured as it drew this frame; false until
// the capture has completed a frame.
bool machine_background_argb(u32* out) { return bg_capture_to_argb(out); }

}  // namespace

void ppu_view_set_source(const PpuViewSource* s) { source = s ? s : &machine_source; }

const PpuViewSource* ppu_view_source() { return source; }

u32 ppu_line_scroll_x(int line, u8* fine_x) {
    const u8* r = line_regs(line);
    const u32 v = static_cast<u32>(r[0] | r[1] << 8);
    const u32 fine = r[2] & 7u;
    const u32 tiles = ((v >> 10) & 1u) * 32u + (v & 31u);
    if (fine_x) *fine_x = static_cast<u8>(fine);
    // The copy is taken after the processor fetched two tiles ahead.
    return (((tiles * 8u + 496u) % 512u) & ~7u) + fine;
}

u32 ppu_line_scroll_y(int line) {
    const u8* r = line_regs(line);
    const u32 v = static_cast<u32>(r[0] | r[1] << 8);
    return ((v >> 5) & 31u) * 8u + ((v >> 12) & 7u) + (((v >> 11) & 1u) ? 240u : 0u);
}

u16 ppu_line_bg_table(int line) { return (line_regs(line)[3] & 0x10) ? 0x1000 : 0; }

u16 ppu_line_sprite_table(int line) { return (line_regs(line)[3] & 0x08) ? 0x1000 : 0; }

bool ppu_line_tall_sprites(int line) { return (line_regs(line)[3] & 0x20) != 0; }

u8 ppu_line_mask(int line) { return line_regs(line)[4]; }

const u8* ppu_sprite_memory() { return source->sprite_memory ? source->sprite_memory : kZeroSprites; }

u8 ppu_pattern_read(u16 address) {
    const CartState* c = source->cart;
    if (!c || !c->chr || c->chr_size == 0) return 0;
    address &= 0x1FFF;
    const bool wraps = c->chr_is_ram != 0;
    u32 offset;
    if (c->board == BOARD_MMC5 && source->pattern_translate) {
        offset = source->pattern_translate(address);
    } else {
        offset = c->chr_off[(address >> 10) & 7] | (address & 0x3FFu);
    }
    if (wraps) offset %= c->chr_size;
    return offset < c->chr_size ? c->chr[offset] : 0;
}

u8 ppu_nametable_read(u16 address) {
    const u8* memory = source->nametables;
    if (!memory) return 0;
    const u32 a = address & 0xFFFu;
    const u32 low = a & 0x3FFu;
    const CartState* c = source->cart;
    u32 offset;
    const u16 board = c ? c->board : 0;
    const bool own_map = board == BOARD_NAMCO_163 || board == BOARD_VRC6A || board == BOARD_VRC6B ||
                         board == BOARD_NAMCO_118_CIRAM || board == BOARD_TXSROM ||
                         board == BOARD_RAMBO1_CHR_MIRRORING || board == BOARD_TAITO_X1005_CHR_MIRRORING;
    if (own_map && source->nametable_map) {
        offset = (source->nametable_map(static_cast<u16>(0x2000u | a)) & 0xC00u) | low;
    } else if (c && c->header.four_screen) {
        offset = a;
    } else {
        switch (c ? c->mirroring : 0) {
        case 1: offset = a & 0x7FFu; break;
        case 2: offset = low; break;
        case 3: offset = 0x400u | low; break;
        default: offset = ((a >> 1) & 0x400u) | low; break;
        }
    }
    return memory[offset & 0xFFFu];
}

u8 ppu_palette_entry(int index) {
    if (!source->palette) return 0;
    return source->palette[index & 31] & 0x3F;
}

u32 ppu_palette_colour(int index) { return ppu_colour(ppu_palette_entry(index)); }

u32 ppu_colour(int colour) { return colour_at(emphasis() << 6 | (static_cast<u32>(colour) & 63u)); }

void composer_draw_tile(u32* dst, int width, int height, int x, int y, u16 pattern_address, int palette, u32 flags,
                        const u8* respect_mask, u8* mark_mask) {
    if (!dst || width <= 0 || height <= 0) return;
    const bool respect = (flags & COMPOSER_RESPECT_MASK) && respect_mask;
    for (int r = 0; r < 8; ++r) {
        const int py = y + r;
        if (py < 0 || py >= height) continue;
        const int row = (flags & COMPOSER_FLIP_V) ? 7 - r : r;
        u8 lo, hi;
        pattern_row(static_cast<u16>(pattern_address + row), &lo, &hi);
        for (int col = 0; col < 8; ++col) {
            const int px = x + col;
            if (px < 0 || px >= width) continue;
            const u8 v = pixel_of(lo, hi, col, (flags & COMPOSER_FLIP_H) != 0);
            if (v == 0) continue;
            const size_t at = static_cast<size_t>(py) * width + px;
            if (respect && respect_mask[at]) continue;
            dst[at] = ppu_palette_colour((palette & 7) * 4 + v);
            if (mark_mask) mark_mask[at] = 1;
        }
    }
}

void composer_draw_sprites(u32* dst, int width, int height_limit, int native_x0, const u8* bg_mask,
                           ComposerSpriteFilter filter, void* user) {
    if (!dst || width <= 0) return;
    const u8* oam = ppu_sprite_memory();
    for (int e = 63; e >= 0; --e) {
        const u8* s = oam + e * 4;
        const int y = s[0], tile = s[1], attr = s[2], x = s[3];
        if (y > 238) continue;
        const int first = y + 1;
        if (!(ppu_line_mask(first) & 0x10)) continue;
        int draw_x = native_x0 + x;
        if (filter && !filter(e, x, first, &draw_x, user, line_regs(first))) continue;
        const bool moved = draw_x != native_x0 + x;
        const bool tall = ppu_line_tall_sprites(first);
        const u16 table = ppu_line_sprite_table(first);
        const int rows = tall ? 16 : 8;
        for (int r = 0; r < rows; ++r) {
            const int line = first + r;
            if (line > kLines - 1 || line >= height_limit) break;
            const int row = (attr & 0x80) ? rows - 1 - r : r;
            u16 address;
            if (tall)
                address = static_cast<u16>(((tile & 1) ? 0x1000 : 0) + ((tile & 0xFE) + (row >> 3)) * 16 + (row & 7));
            else
                address = static_cast<u16>(table + tile * 16 + row);
            u8 lo, hi;
            pattern_row(address, &lo, &hi);
            const bool hide_left = !(ppu_line_mask(line) & 0x04);
            for (int col = 0; col < 8; ++col) {
                const u8 v = pixel_of(lo, hi, col, (attr & 0x40) != 0);
                if (v == 0) continue;
                if (hide_left && x + col < 8 && !moved) continue;
                const int px = draw_x + col;
                if (px < 0 || px >= width) continue;
                const size_t at = static_cast<size_t>(line) * width + px;
                if ((attr & 0x20) && bg_mask && bg_mask[at]) continue;
                dst[at] = ppu_palette_colour(16 + (attr & 3) * 4 + v);
            }
        }
    }
}

u32 ppu_line_palette_colour(int line, int index) { return line_colour(line, ppu_palette_entry(index)); }

bool ppu_background_argb(u32* out) { return out && source->background_argb && source->background_argb(out); }

const u8* ppu_background_values() { return source->background_values ? source->background_values : kZeroPlane; }
