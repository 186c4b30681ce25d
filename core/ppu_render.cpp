// The picture processor's two half-steps of a dot: dot and scanline timing, the
// background fetch pipeline, sprite evaluation and fetches, pixel composition,
// the OAM and palette corruption effects, and its bus towards the cartridge.
// The run modes' shorter half-steps live here too, beside the sequence they copy.
#include <cstring>
#include <type_traits>
#include <utility>

#include "cart/cart.h"
#include "core/apu.h"
#include "core/cpu.h"
#include "core/hw.h"
#include "core/interrupt_lines.h"
#include "core/ppu.h"
#include "core/run_loop.h"
#include "core/machine.h"
#include "core/zapper.h"

PpuState cyc_ppu;
u16 cyc_frame[PPU_WIDTH * PPU_HEIGHT];
PpuBgCapture ppu_bg_capture;
u8 cyc_pixel_plane[PPU_WIDTH * PPU_HEIGHT];
u8 cyc_scanline_regs[PPU_HEIGHT][6];
u64 ppu_run_dots;

namespace {

PpuState& P = cyc_ppu;

constexpr u64 LANE_LO = 0x0101010101010101ull;
constexpr u64 LANE_HI = 0x8080808080808080ull;

inline u16 pre_line() { return cyc_region.pal ? 311 : 261; }
inline bool rendering_on() { return (P.show_bg | P.show_spr) != 0; }
inline bool rendering_line() { return P.scanline < 240 || P.scanline == pre_line(); }
inline bool refresh_line() { return cyc_region.pal && P.scanline >= 265 && P.scanline <= 310; }
inline bool evaluating_flags() { return (P.eval_bg | P.eval_spr) != 0; }

inline u64 load64(const u8* p) {
    u64 x;
    std::memcpy(&x, p, 8);
    return x;
}
inline void store64(u8* p, u64 x) { std::memcpy(p, &x, 8); }

inline u8 reverse_bits(u8 b) {
    b = static_cast<u8>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<u8>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<u8>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// Bit 7 set in every byte lane of x that is non-zero.
inline u64 lanes_nonzero(u64 x) {
    return (x | ((x & ~LANE_HI) + ~LANE_HI)) & LANE_HI;
}

inline bool chr_latch_wanted() { return cyc_cart.board == 5 || cyc_cart.pattern_pending; }

inline void oam2_advance() {
    P.oam2_addr = static_cast<u8>((P.oam2_addr + 1) & 31);
    if (P.oam2_addr == 0) P.oam2_full = 1;
}

// The 1 KB nametable page for a bus address on a board without its own arrangement.
inline u16 mirrored_page(u16 vbus) {
    if (cyc_cart.header.four_screen) return vbus & 0xC00;
    switch (cyc_cart.mirroring) {
    case 1: return vbus & 0x400;
    case 2: return 0;
    case 3: return 0x400;
    default: return (vbus >> 1) & 0x400;
    }
}

// The 1 KB nametable page for a bus address. A board with its own arrangement
// is one whose nametable reads the processor leaves to the board's path.
inline u16 nametable_page(u16 vbus) {
    switch (cyc_cart.board) {
    case 19: case 24: case 26: case 95: case 118: case 158: case 207:
        return cart_nametable_map(vbus) & 0xC00;
    default:
        return mirrored_page(vbus);
    }
}

inline u8* pattern_byte(u16 a) {
    u32 slot = (a >> 10) & 7;
    u32 offset = cyc_cart.board == 5 ? mmc5_chr_address(a & 0x1FFF) : cyc_cart.chr_off[slot] | (a & 0x3FFu);
    if (cyc_cart.chr_size == 0) return nullptr;
    if (cyc_cart.chr_is_ram) offset %= cyc_cart.chr_size;
    else if (offset >= cyc_cart.chr_size) {
        // A ROM cartridge with pattern RAM behind its ROM (the mixed boards) keeps
        // that RAM past chr_size.
        u32 ram_end = cyc_cart.chr_ram_offset + cyc_cart.chr_ram_size;
        if (cyc_cart.chr_ram_size == 0 || offset < cyc_cart.chr_ram_offset || offset >= ram_end) return nullptr;
    }
    return cyc_cart.chr + offset;
}

// Puts vbus on the bus and reads there; the fetches pass the value along rather
// than wait for it to come back from memory. It serves every case; bus_read_at
// sends it the reads plain_read leaves: the boards' own answers, pattern slots
// mapped to CIRAM, the write strobe.
[[gnu::noinline]] u8 bus_read_board(u16 vbus) {
    P.vbus = vbus;
    const u16 a = static_cast<u16>((vbus & 0x3F00) | P.octal_latch);
    const u8 bus_low = static_cast<u8>(vbus);
    u8 data;
    if (a & 0x2000) {
        u8 out = bus_low;  // a board that answers without driving leaves the bus as it was
        if (cart_nametable_read(a, P.rd != 0, &out)) data = out;
        else data = P.ciram[nametable_page(vbus) | (vbus & 0x300) | P.octal_latch];
    } else {
        const u32 slot = a >> 10;
        if (cyc_cart.chr_ciram_mask & (1u << slot)) {
            u8& b = P.ciram[(cyc_cart.chr_off[slot] | (a & 0x3FFu)) & 0xFFF];
            data = P.rd ? b : bus_low;
            if (P.wr) b = bus_low;
        } else {
            data = P.rd ? cart_chr_read(a & 0x1FFF) : bus_low;
            if (P.wr && cyc_cart.chr_writable[slot]) {
                if (u8* b = pattern_byte(a)) *b = bus_low;
            }
        }
    }
    P.vbus = static_cast<u16>((vbus & 0xFF00) | data);
    return data;
}

// The reads most frames are made of, answered without the board: a nametable
// read on a board that leaves nametables to CIRAM by the mirroring value, and a
// read-strobe pattern read inside the pattern memory of a board that leaves
// pattern reads to the slots. False leaves the read to bus_read_board.
[[gnu::always_inline]] inline bool plain_read(u16 vbus, u8 octal_latch, bool rd, bool wr, u8* data) {
    if (vbus & 0x2000) {
        if (cart_plain_nt_board != cyc_cart.board) return false;
        *data = P.ciram[mirrored_page(vbus) | (vbus & 0x300) | octal_latch];
        return true;
    }
    const u32 a = (vbus & 0x1F00u) | octal_latch;
    const u32 slot = a >> 10;
    const u32 offset = cyc_cart.chr_off[slot] | (a & 0x3FFu);
    if (cart_plain_chr_board != cyc_cart.board || !rd || wr || (cyc_cart.chr_ciram_mask & (1u << slot)) ||
        offset >= cyc_cart.chr_size)
        return false;
    *data = cyc_cart.chr[offset];
    return true;
}

[[gnu::always_inline]] inline u8 bus_read_at(u16 vbus) {
    u8 data;
    if (!plain_read(vbus, P.octal_latch, P.rd != 0, P.wr != 0, &data)) return bus_read_board(vbus);
    P.vbus = static_cast<u16>((vbus & 0xFF00) | data);
    return data;
}

// ---------------------------------------------------------------------------
// Dot advance and the events attached to the new position.

[[gnu::always_inline]] inline void advance_dot() {
    if (cyc_zapper.port) ++cyc_zapper.dot_counter;
    if (++P.dot > 340) {
        P.dot = 0;
        bool changed = true;
        if (P.scanline == 240 && cyc_timing.extra_line < cyc_timing.extra_scanlines) {
            ++cyc_timing.extra_line;
            cyc_timing.extra_active = 1;
            changed = false;
        } else if (P.scanline == pre_line()) {
            P.scanline = 0;
        } else {
            ++P.scanline;
        }
        if (changed) {
            cyc_timing.extra_line = 0;
            cyc_timing.extra_active = 0;
            if (static_cast<i32>(P.scanline) == cyc_frame_event_line) {
                cyc_stop = 1;
                cyc_frame_event = 1;
            }
        }
    }
    u16 line = P.scanline, dot = P.dot;
    if (dot >= 2 && dot < 340) {   // no event falls inside a line
        P.overflow_late = P.overflow;
        return;
    }
    if (line == 241 && dot == 0) {
        P.vblank_pending = 1;
    } else if (line == 241 && dot == 1) {
        cyc_frame_complete = 1;
        cyc_stop = 1;
    } else if (dot == 340 && line == (cyc_region.pal ? 310 : 260)) {
        P.odd_frame ^= 1;
    } else if (dot == 1 && line == pre_line()) {
        P.vblank = 0;
        P.s0hit = 0;
        P.s0hit_late = 0;
        P.overflow = 0;
        P.overflow_late = 0;
        P.can_s0hit = 1;
    } else {
        P.overflow_late = P.overflow;
    }
}

inline void vblank_latches_first() {
    P.vset_latch1 = !P.vset;
    if (P.vset && !P.vset_latch2) P.vblank = 1;
    if (P.read2002) {
        P.read2002 = 0;
        P.vblank = 0;
    }
}

inline void scanline_record() {
    u8* r = cyc_scanline_regs[P.scanline];
    r[0] = static_cast<u8>(P.v);
    r[1] = static_cast<u8>(P.v >> 8);
    r[2] = P.fine_x;
    r[3] = static_cast<u8>(P.sprite16 << 5 | P.bg_table << 4 | P.sprite_table << 3);
    r[4] = static_cast<u8>(P.emphasis << 5 | P.show_spr << 4 | P.show_bg << 3 | P.show_spr8 << 2 |
                           P.show_bg8 << 1 | P.greyscale);
    r[5] = 0;
}

// Odd-frame skip and the scanline record, after the advance.
inline void skip_and_record(bool was_rendering) {
    if (!cyc_region.pal && P.scanline == 0) {
        if (P.dot == 0 && P.odd_frame && was_rendering) {
            P.dot = 1;
            P.skipped_dot = 1;
        } else if (P.dot == 2) {
            // Cleared whatever the flags are now: a skip cut short by rendering
            // being switched off must not leave the sprite shifters in skip mode.
            P.skipped_dot = 0;
        }
    }
    if (P.dot == 1 && P.scanline < 240) scanline_record();
}

inline void shift_colors() {
    P.color[3] = P.color[2];
    P.color[2] = P.color[1];
    P.color[1] = P.color[0];
    if (u8* c = ppu_bg_capture.pipeline; ppu_bg_capture.entries) {
        c[3] = c[2];
        c[2] = c[1];
        c[1] = c[0];
    }
}

// The capture pipeline's first stage beside color[0]: the background's own
// colour while rendering, else what the output shows.
inline void capture_compose(u8 bg_index) {
    if (!ppu_bg_capture.entries) return;
    ppu_bg_capture.pipeline[0] = rendering_on() ? P.palette[bg_index & 0xF] & 0x3F : P.color[0];
}

// ---------------------------------------------------------------------------
// Background fetches.

inline void pattern_address() {
    if (P.dot >= 256 && P.dot <= 320) {
        u16 row = P.sprite_row & 7;
        if (P.load_attr & 0x80) row = 7 - row;
        if (P.sprite16) {
            P.par_chr = static_cast<u16>((P.load_tile & 1) << 12 | (P.par_chr & 0x0FE8) |
                                         (((P.sprite_row ^ (P.load_attr >> 4)) & 8) << 1) | row);
        } else {
            P.par_chr = static_cast<u16>(P.sprite_table << 12 | (P.par_chr & 0x0FF8) | row);
        }
    } else {
        P.par_chr = static_cast<u16>(P.bg_table << 12 | (P.par_chr & 0x0FF8) | ((P.v >> 12) & 7));
    }
}

// The background's pattern address; the switch below never meets the sprite
// fetch dots, so it needs no test for them.
inline void bg_pattern_address() {
    P.par_chr = static_cast<u16>(P.bg_table << 12 | (P.par_chr & 0x0FF8) | ((P.v >> 12) & 7));
}

void bg_fetch_step() {
    if (P.ale && P.rd) P.octal_latch = static_cast<u8>(P.vbus);
    if (P.dot >= 257 && P.dot <= 320) {
        P.fetch_data = bus_read_at(static_cast<u16>(0x2000 | (P.v & 0x0F00) | P.octal_latch));
        P.commit |= 1;
    } else {
        switch ((P.dot - 1) & 7) {
        case 0:
            P.vbus = static_cast<u16>(0x2000 | (P.v & 0x0FFF));
            break;
        case 1:
            P.fetch_data = bus_read_at(static_cast<u16>(0x2000 | (P.v & 0x0F00) | P.octal_latch));
            P.commit |= 1;
            break;
        case 2:
            P.vbus = static_cast<u16>(0x23C0 | (P.v & 0x0C00) | ((P.v >> 4) & 0x38) | ((P.v >> 2) & 7));
            break;
        case 3:
            P.fetch_data = bus_read_at(static_cast<u16>(0x2300 | (P.v & 0x0C00) | P.octal_latch));
            P.commit |= 2;
            break;
        case 4:
            bg_pattern_address();
            P.par_chr &= ~8;
            P.vbus = P.par_chr;
            break;
        case 5:
            P.fetch_data = bus_read_at(static_cast<u16>((P.par_chr & 0xFF00) | P.octal_latch));
            P.commit |= 4;
            break;
        case 6:
            bg_pattern_address();
            P.par_chr |= 8;
            P.vbus = P.par_chr;
            break;
        default:
            P.fetch_data = bus_read_at(static_cast<u16>((P.par_chr & 0xFF00) | P.octal_latch));
            P.commit |= 8;
            break;
        }
    }
    if (P.ale && !P.rd) P.octal_latch = static_cast<u8>(P.vbus);
}

// bg_fetch_step in mode 3 before the sprite fetches: the read strobe is up on the
// even dots and the address latch open on the odd ones. kStep: (dot - 1) & 7 when
// the caller knows it, so that the switch folds away.
template <int kStep = -1>
[[gnu::always_inline]] inline void bg_fetch_line(u16 dot = P.dot) {
    switch (kStep >= 0 ? kStep : (dot - 1) & 7) {
    case 0:
        P.vbus = static_cast<u16>(0x2000 | (P.v & 0x0FFF));
        break;
    case 1:
        P.fetch_data = bus_read_at(static_cast<u16>(0x2000 | (P.v & 0x0F00) | P.octal_latch));
        P.commit |= 1;
        break;
    case 2:
        P.vbus = static_cast<u16>(0x23C0 | (P.v & 0x0C00) | ((P.v >> 4) & 0x38) | ((P.v >> 2) & 7));
        break;
    case 3:
        P.fetch_data = bus_read_at(static_cast<u16>(0x2300 | (P.v & 0x0C00) | P.octal_latch));
        P.commit |= 2;
        break;
    case 4:
        bg_pattern_address();
        P.par_chr &= ~8;
        P.vbus = P.par_chr;
        break;
    case 5:
        P.fetch_data = bus_read_at(static_cast<u16>((P.par_chr & 0xFF00) | P.octal_latch));
        P.commit |= 4;
        break;
    case 6:
        bg_pattern_address();
        P.par_chr |= 8;
        P.vbus = P.par_chr;
        break;
    default:
        P.fetch_data = bus_read_at(static_cast<u16>((P.par_chr & 0xFF00) | P.octal_latch));
        P.commit |= 8;
        break;
    }
    if (kStep >= 0 ? !(kStep & 1) : (dot & 1)) P.octal_latch = static_cast<u8>(P.vbus);
}

void idle_fetch() {
    if (P.rd) P.octal_latch = static_cast<u8>(P.vbus);
    switch (P.dot) {
    case 0:
        pattern_address();
        P.par_chr &= 0x1FF7;
        if (P.scanline != pre_line()) P.vbus = P.par_chr;
        break;
    case 337: case 339:
        P.vbus = static_cast<u16>(0x2000 | (P.v & 0x0FFF));
        break;
    case 338:
        P.fetch_data = bus_read_at(static_cast<u16>(0x2000 | (P.v & 0x0FFF)));
        P.commit |= 1;
        break;
    default:  // 340
        P.fetch_data = ppu_bus_read();
        break;
    }
    if (P.ale && !P.rd) P.octal_latch = static_cast<u8>(P.vbus);
}

[[gnu::always_inline]] inline void commit_fetch() {
    u8 c = P.commit;
    if (c & 1) {
        u8 tile = (P.dot >= 256 && P.dot <= 320) ? P.load_tile : static_cast<u8>(P.vbus);
        P.par_chr = static_cast<u16>((P.par_chr & 0x100F) | tile << 4);
    }
    if (c & 2) {
        u32 s = 4 * ((P.v >> 6) & 1) + 2 * ((P.v >> 1) & 1);
        P.attribute = (P.fetch_data >> s) & 3;
    }
    if (c & 4) P.lo_plane = P.fetch_data;
    if (c & 8) {
        P.hi_plane = P.fetch_data;
        P.bg_lo = static_cast<u16>((P.bg_lo & 0xFF00) | P.lo_plane);
        P.bg_hi = static_cast<u16>((P.bg_hi & 0xFF00) | P.hi_plane);
        P.attr_latch = P.attribute;
        if ((P.v & 0x1F) == 31) P.v = static_cast<u16>((P.v & ~0x1F) ^ 0x400);
        else P.v = static_cast<u16>((P.v + 1) & 0x7FFF);
    }
    P.commit = 0;
}

// bg_lo, bg_hi, attr_lo and attr_hi lie side by side: the four shifters move as
// 16-bit lanes of one word.
static_assert(offsetof(PpuState, bg_hi) == offsetof(PpuState, bg_lo) + 2 &&
              offsetof(PpuState, attr_lo) == offsetof(PpuState, bg_lo) + 4 &&
              offsetof(PpuState, attr_hi) == offsetof(PpuState, bg_lo) + 6);
// What each lane takes in at the bottom for an attribute latch (two bits wide).
constexpr u64 SHIFT_FILL[4] = {1ull << 16, 1ull << 16 | 1ull << 32, 1ull << 16 | 1ull << 48,
                               1ull << 16 | 1ull << 32 | 1ull << 48};

inline void shift_background() {
    u8* base = reinterpret_cast<u8*>(&P.bg_lo);
    u64 x = load64(base);
    x = ((x << 1) & 0xFFFEFFFEFFFEFFFEull) | SHIFT_FILL[P.attr_latch & 3];
    store64(base, x);
}

// ---------------------------------------------------------------------------
// Sprites: secondary OAM clear, evaluation, fetches and the tail of the line.

inline void oamc_take(u8 index) {
    P.oamc_disabled = 0;
    P.oamc_disabled_now = 0;
    P.oamc_pending = 1;
    P.oamc_index = index;
}

[[gnu::always_inline]] inline void secondary_clear(bool evaluating, bool pre, u16 dot = P.dot) {
    if (evaluating) {
        if (dot == 0) {
            if (!P.oam2_full) oam2_advance();
            return;
        }
        if (dot & 1) {
            P.oam_buffer_in = pre ? P.oam2[P.oam2_addr] : 0xFF;
            if (dot == 1) {
                P.oam2_addr = 0;
                P.eval_tick = 0;
                P.eval_wrapped = 0;
            }
        } else {
            if (!pre) P.oam2[P.oam2_addr] = P.oam_buffer;
            if (!P.oamc_disabled) {
                if (!P.oam2_full) oam2_advance();
                if (dot == 64 && P.oamc_disabled_now) {
                    P.oamc_disabled = 0;
                    P.oamc_disabled_now = 0;
                    P.oamc_pending = 1;
                }
            } else {
                oamc_take(P.oam2_addr);
                if (!P.oam2_full) oam2_advance();
            }
            return;
        }
    } else if ((dot & 1) || dot == 0) {
        return;
    }
    if (P.oamc_disabled || P.oamc_disabled_now) oamc_take(P.oam2_addr);
}

// Inlined everywhere: mode 3 calls it with constant flags.
[[gnu::always_inline]] inline void evaluate(bool on, bool evaluating, bool pre, bool refresh, u16 dot = P.dot) {
    const bool cut = P.oamc_disabled_now;
    if (dot == 65 && evaluating) {
        P.eval_odd_corrupt = 0;
        P.eval_wrapped = 0;
        P.eval_nine = 0;
    }
    if (dot & 1) {
        if (on || cut || refresh) P.oam_buffer_in = P.oam[P.oam_addr];
        if (cut) {
            P.oamc_disabled = 0;
            if (!pre) ++P.oam_addr;
            P.eval_odd_corrupt = 1;
        }
        return;
    }
    if (!(on || cut || refresh)) return;

    const u16 h = P.sprite16 ? 16 : 8;
    const u8 w = P.oam_addr;
    const bool straight = !P.eval_odd_corrupt && !pre;
    const bool full = P.oam2_full != 0;
    const u16 line = refresh ? P.scanline : (P.scanline & 0xFF);
    u8 value;
    if (P.eval_wrapped) {
        if (straight) P.oam_addr = static_cast<u8>((w + 4) & ~3);
        value = P.oam2[P.oam2_addr];
        goto step6;
    }
    if (pre || full) {
        value = P.oam2[P.oam2_addr];
    } else {
        value = P.oam_buffer;
        P.oam2[P.oam2_addr] = P.oam_buffer;
    }
    if (P.eval_tick == 0) {
        P.sprite_row = static_cast<u16>(line - P.oam_buffer);
        bool in_range = P.sprite_row < h && !P.eval_nine && !pre;
        if (in_range) {
            if (full) {
                P.eval_nine = 1;
                P.overflow = 1;
                P.oam_addr = static_cast<u8>(w + 1);
            } else {
                if (!P.eval_odd_corrupt) {
                    P.oam_addr = static_cast<u8>(w + 1);
                    oam2_advance();
                }
                if (dot == 66) P.next_has_s0 = 1;
            }
            P.eval_tick = 1;
        } else {
            if (dot == 66) P.next_has_s0 = 0;
            if (!straight) {
                P.eval_odd_corrupt = 0;
                goto step6;
            }
            if (P.eval_nine || !full) P.oam_addr = static_cast<u8>((w + 4) & ~3);
            else P.oam_addr = static_cast<u8>(w + 1 + ((w & 3) != 3 ? 4 : 0));
        }
    } else {
        u8 tick = P.eval_tick;
        u8 m = static_cast<u8>(w + 1);
        if (tick == 3) {
            u16 diff = static_cast<u16>(P.scanline - P.oam_buffer);
            if (!(diff < h)) {
                if (full) {
                    P.eval_tick = 0;
                    P.oam_addr = static_cast<u8>((w + 1) & ~3);
                } else {
                    if (straight) P.oam_addr = static_cast<u8>((w + 1) & ~3);
                    P.eval_tick = 0;
                    if (!pre) oam2_advance();
                }
                goto step5;
            }
            m = static_cast<u8>(full ? w + 4 : w + 1);
        }
        if (straight) {
            P.oam_addr = m;
            P.eval_tick = (tick + 1) & 3;
            if (full) goto step5;
        } else {
            P.eval_tick = (tick + 1) & 3;
            if (full) {
                P.eval_odd_corrupt = 0;
                goto step6;
            }
        }
        if (!pre) oam2_advance();
    }
step5:
    P.eval_odd_corrupt = 0;
    if (P.oam_addr < w && P.oam_addr <= 3) P.eval_wrapped = 1;
step6 : {
    bool corrupt_on_entry = P.eval_odd_corrupt != 0;
    P.oam_buffer_in = value;
    if (cut) {
        P.oamc_disabled = 0;
        P.oamc_pending = 1;
        if ((P.oam2_addr & 3) && !P.eval_wrapped && !pre) {
            u8 next = static_cast<u8>((P.oam2_addr + 4) & ~3);
            if (next >= 32) {
                next = 0;
                P.oam2_full = 1;
            }
            P.oam2_addr = next;
        }
        P.oamc_index = dot == 256 ? (corrupt_on_entry ? 0 : 1) : P.oam2_addr;
    }
    P.oamc_disabled_now = 0;
}
}

// secondary_clear and evaluate in mode 3 (quiet: no cut in flight, a visible line,
// evaluation on) over any record with PpuState's field names: the record itself on
// the per-dot path, a run's locals in sprite_side_run.
template <typename S>
[[gnu::always_inline]] inline void oam2_advance_in(S& s) {
    s.oam2_addr = static_cast<u8>((s.oam2_addr + 1) & 31);
    if (s.oam2_addr == 0) s.oam2_full = 1;
}

template <typename S>
[[gnu::always_inline]] inline void secondary_clear_quiet(S& s, u16 dot) {
    if (dot == 0) {
        if (!s.oam2_full) oam2_advance_in(s);
    } else if (dot & 1) {
        s.oam_buffer_in = 0xFF;
        if (dot == 1) {
            s.oam2_addr = 0;
            s.eval_tick = 0;
            s.eval_wrapped = 0;
        }
    } else {
        s.oam2[s.oam2_addr] = s.oam_buffer;
        if (!s.oam2_full) oam2_advance_in(s);
    }
}

static_assert(offsetof(PpuState, eval_wrapped) == offsetof(PpuState, eval_tick) + 1 &&
              offsetof(PpuState, eval_nine) == offsetof(PpuState, eval_tick) + 2 &&
              offsetof(PpuState, eval_odd_corrupt) == offsetof(PpuState, eval_tick) + 3);

// No copy under way, no wrap, no ninth and no corrupt step: the evaluation only
// looks for the next sprite in range.
template <typename S>
[[gnu::always_inline]] inline bool eval_at_rest(const S& s) {
    if constexpr (std::is_same_v<S, PpuState>) {
        u32 flags;
        std::memcpy(&flags, &s.eval_tick, 4);
        return flags == 0;
    } else {
        return !(s.eval_tick | s.eval_wrapped | s.eval_nine | s.eval_odd_corrupt);
    }
}

template <typename S>
[[gnu::always_inline]] inline void evaluate_quiet(S& s, u16 dot) {
    if (dot & 1) {
        if (dot == 65) {
            s.eval_odd_corrupt = 0;
            s.eval_wrapped = 0;
            s.eval_nine = 0;
        }
        s.oam_buffer_in = s.oam[s.oam_addr];
        return;
    }
    const u16 h = s.sprite16 ? 16 : 8;
    // The common step on the per-dot path (a run takes these in pairs): a sprite
    // out of range moves the address to the next.
    if (std::is_same_v<S, PpuState> && eval_at_rest(s) && !s.oam2_full) {
        const u8 y = s.oam_buffer;
        const u16 row = static_cast<u16>((s.scanline & 0xFF) - y);
        if (row >= h) {
            s.oam_buffer_in = y;
            s.oam2[s.oam2_addr] = y;
            s.sprite_row = row;
            if (dot == 66) s.next_has_s0 = 0;
            const u8 w = s.oam_addr;
            const u8 a = static_cast<u8>((w + 4) & ~3);
            s.oam_addr = a;
            if (a == 0) s.eval_wrapped = 1;
            return;
        }
    }
    const u8 w = s.oam_addr;
    const bool straight = !s.eval_odd_corrupt;
    if (s.eval_wrapped) {
        if (straight) s.oam_addr = static_cast<u8>((w + 4) & ~3);
        s.oam_buffer_in = s.oam2[s.oam2_addr];
        return;
    }
    const bool full = s.oam2_full != 0;
    const u8 value = full ? s.oam2[s.oam2_addr] : s.oam_buffer;
    s.oam_buffer_in = value;
    if (!full) s.oam2[s.oam2_addr] = value;
    if (s.eval_tick == 0) {
        s.sprite_row = static_cast<u16>((s.scanline & 0xFF) - s.oam_buffer);
        if (s.sprite_row < h && !s.eval_nine) {
            if (full) {
                s.eval_nine = 1;
                s.overflow = 1;
                s.oam_addr = static_cast<u8>(w + 1);
            } else {
                if (straight) {
                    s.oam_addr = static_cast<u8>(w + 1);
                    oam2_advance_in(s);
                }
                if (dot == 66) s.next_has_s0 = 1;
            }
            s.eval_tick = 1;
        } else {
            if (dot == 66) s.next_has_s0 = 0;
            if (!straight) {
                s.eval_odd_corrupt = 0;
                return;
            }
            if (s.eval_nine || !full) s.oam_addr = static_cast<u8>((w + 4) & ~3);
            else s.oam_addr = static_cast<u8>(w + 1 + ((w & 3) != 3 ? 4 : 0));
        }
    } else {
        const u8 tick = s.eval_tick;
        u8 m = static_cast<u8>(w + 1);
        if (tick == 3) {
            const u16 diff = static_cast<u16>(s.scanline - s.oam_buffer);
            if (!(diff < h)) {
                if (full) {
                    s.oam_addr = static_cast<u8>((w + 1) & ~3);
                } else {
                    if (straight) s.oam_addr = static_cast<u8>((w + 1) & ~3);
                    oam2_advance_in(s);
                }
                s.eval_tick = 0;
                goto wrap;
            }
            m = static_cast<u8>(full ? w + 4 : w + 1);
        }
        s.eval_tick = static_cast<u8>((tick + 1) & 3);
        if (straight) {
            s.oam_addr = m;
            if (full) goto wrap;
        } else if (full) {
            s.eval_odd_corrupt = 0;
            return;
        }
        oam2_advance_in(s);
    }
wrap:
    s.eval_odd_corrupt = 0;
    if (s.oam_addr < w && s.oam_addr <= 3) s.eval_wrapped = 1;
}

void sprite_fetch(bool evaluating) {
    P.cur_has_s0 = P.next_has_s0;
    if (evaluating) P.oam_addr = 0;
    if (P.oamc_disabled) oamc_take(P.oam2_addr);
    if (P.rd) P.octal_latch = static_cast<u8>(P.vbus);
    if (evaluating) {
        P.oam_buffer_in = P.oam2[P.oam2_addr];
        const u32 n = (P.dot - 257) / 8;
        const u16 h = P.sprite16 ? 16 : 8;
        switch ((P.dot - 1) & 7) {
        case 0:
            P.vbus = static_cast<u16>(0x2000 | (P.v & 0x0FFF));
            if (!P.oam2_full) oam2_advance();
            break;
        case 1:
            P.sprite_row = static_cast<u16>((P.scanline & 0xFF) - P.oam_buffer);
            bg_fetch_step();
            if (!P.oam2_full) oam2_advance();
            break;
        case 2:
            P.load_tile = P.oam_buffer;
            P.vbus = static_cast<u16>(0x2000 | (P.v & 0x0FFF));
            if (!P.oam2_full) oam2_advance();
            break;
        case 3:
            P.spr_attr[n] = P.load_attr = P.oam_buffer;
            bg_fetch_step();
            break;
        case 4:
            P.spr_x[n] = P.oam_buffer;
            pattern_address();
            P.par_chr &= ~8;
            P.vbus = P.par_chr;
            break;
        case 5: {
            pattern_address();
            P.par_chr &= ~8;
            u8 b = bus_read_at(static_cast<u16>((P.par_chr & 0x1F00) | P.octal_latch));
            if (P.spr_attr[n] & 0x40) b = reverse_bits(b);
            P.spr_lo[n] = P.sprite_row >= h ? 0 : b;
            break;
        }
        case 6:
            pattern_address();
            P.par_chr |= 8;
            P.vbus = P.par_chr;
            break;
        default: {
            pattern_address();
            P.par_chr |= 8;
            u8 b = bus_read_at(static_cast<u16>((P.par_chr & 0xFF00) | P.octal_latch));
            if (P.spr_attr[n] & 0x40) b = reverse_bits(b);
            P.spr_hi[n] = P.sprite_row >= h ? 0 : b;
            if (!P.oam2_full) oam2_advance();
            break;
        }
        }
    } else {
        P.oam_buffer_in = P.oam[P.oam_addr];
    }
    if (P.ale && !P.rd) P.octal_latch = static_cast<u8>(P.vbus);
}

// sprite_pattern_address: pattern_address on the sprite fetch dots.
[[gnu::always_inline]] inline void sprite_pattern_address() {
    u16 row = P.sprite_row & 7;
    if (P.load_attr & 0x80) row = 7 - row;
    if (P.sprite16) {
        P.par_chr = static_cast<u16>((P.load_tile & 1) << 12 | (P.par_chr & 0x0FE8) |
                                     (((P.sprite_row ^ (P.load_attr >> 4)) & 8) << 1) | row);
    } else {
        P.par_chr = static_cast<u16>(P.sprite_table << 12 | (P.par_chr & 0x0FF8) | row);
    }
}

// bus_read_at with the read strobe known to be up.
[[gnu::always_inline]] inline u8 bus_read_strobed(u16 vbus) {
    u8 data;
    if (!plain_read(vbus, P.octal_latch, true, P.wr != 0, &data)) return bus_read_board(vbus);
    P.vbus = static_cast<u16>((vbus & 0xFF00) | data);
    return data;
}

// sprite_fetch(true) in mode 3, where the strobes follow the dot: the read strobe
// is up on the even dots and the address latch open on the odd ones, so the
// nametable reads are the plain ones and the latch moves once per dot. kStep as
// in bg_fetch_line.
template <int kStep = -1>
[[gnu::always_inline]] inline void sprite_fetch_line(u16 dot) {
    const bool odd = kStep >= 0 ? !(kStep & 1) : (dot & 1) != 0;
    P.cur_has_s0 = P.next_has_s0;
    P.oam_addr = 0;
    if (P.oamc_disabled) oamc_take(P.oam2_addr);
    if (!odd) P.octal_latch = static_cast<u8>(P.vbus);
    P.oam_buffer_in = P.oam2[P.oam2_addr];
    switch (kStep >= 0 ? kStep : (dot - 1) & 7) {
    case 0:
        P.vbus = static_cast<u16>(0x2000 | (P.v & 0x0FFF));
        if (!P.oam2_full) oam2_advance();
        break;
    case 1:
        P.sprite_row = static_cast<u16>((P.scanline & 0xFF) - P.oam_buffer);
        P.fetch_data = bus_read_strobed(static_cast<u16>(0x2000 | (P.v & 0x0F00) | P.octal_latch));
        P.commit |= 1;
        if (!P.oam2_full) oam2_advance();
        break;
    case 2:
        P.load_tile = P.oam_buffer;
        P.vbus = static_cast<u16>(0x2000 | (P.v & 0x0FFF));
        if (!P.oam2_full) oam2_advance();
        break;
    case 3:
        P.spr_attr[(dot - 257) / 8] = P.load_attr = P.oam_buffer;
        P.fetch_data = bus_read_strobed(static_cast<u16>(0x2000 | (P.v & 0x0F00) | P.octal_latch));
        P.commit |= 1;
        break;
    case 4:
        P.spr_x[(dot - 257) / 8] = P.oam_buffer;
        sprite_pattern_address();
        P.par_chr &= ~8;
        P.vbus = P.par_chr;
        break;
    case 5: {
        const u32 n = (dot - 257) / 8;
        sprite_pattern_address();
        P.par_chr &= ~8;
        u8 b = bus_read_strobed(static_cast<u16>((P.par_chr & 0x1F00) | P.octal_latch));
        if (P.spr_attr[n] & 0x40) b = reverse_bits(b);
        P.spr_lo[n] = P.sprite_row >= (P.sprite16 ? 16 : 8) ? 0 : b;
        break;
    }
    case 6:
        sprite_pattern_address();
        P.par_chr |= 8;
        P.vbus = P.par_chr;
        break;
    default: {
        const u32 n = (dot - 257) / 8;
        sprite_pattern_address();
        P.par_chr |= 8;
        u8 b = bus_read_strobed(static_cast<u16>((P.par_chr & 0xFF00) | P.octal_latch));
        if (P.spr_attr[n] & 0x40) b = reverse_bits(b);
        P.spr_hi[n] = P.sprite_row >= (P.sprite16 ? 16 : 8) ? 0 : b;
        if (!P.oam2_full) oam2_advance();
        break;
    }
    }
    if (odd) P.octal_latch = static_cast<u8>(P.vbus);
}

void sprite_tail() {
    if (P.oamc_disabled || P.oamc_disabled_now) oamc_take(P.oam2_addr);
    if (rendering_on()) {
        P.oam_buffer_in = P.oam2[P.oam2_addr];
    } else {
        P.oam_buffer_in = P.oam[P.oam_addr];
        if (P.dot == 339) std::memset(P.spr_x, 0, 8);
    }
}

void sprite_step() {
    const bool on = (P.instant_bg | P.instant_spr) != 0;
    const bool evaluating = evaluating_flags();
    const bool pre = P.scanline == pre_line();
    if (on && P.oamc_pending) {
        P.oamc_pending = 0;
        if (!P.oamc_reenabled) {
            if (P.oamc_index >= 32) P.oamc_index = 0;
            std::memcpy(P.oam + P.oamc_index * 8, P.oam, 8);
            P.oam2[P.oamc_index] = P.oam2[0];
        }
        P.oamc_reenabled = 0;
    }
    u16 dot = P.dot;
    if (dot <= 64) secondary_clear(evaluating, pre);
    else if (dot <= 256) evaluate(on, evaluating, pre, false);
    else if (dot <= 320) sprite_fetch(evaluating);
    else sprite_tail();
}

void refresh_step() {
    u16 dot = P.dot;
    if (dot >= 1 && dot <= 64) secondary_clear(true, false);
    else if (dot >= 65 && dot <= 256) evaluate((P.instant_bg | P.instant_spr) != 0, true, false, true);
    else if (dot >= 257 && dot <= 320) P.oam_addr = 0;
}

// Eight sprites at once as byte lanes: counters count down, patterns of the
// sprites whose counter reached 0 shift left.
void sprite_shift() {
    u64 lo = load64(P.spr_lo), hi = load64(P.spr_hi), x = load64(P.spr_x);
    if ((lo | hi) == 0) {
        // Empty slots (the usual case on lines without sprites) only count down.
        if (x && !P.skipped_dot) store64(P.spr_x, x - (lanes_nonzero(x) >> 7));
        return;
    }
    u64 nz = lanes_nonzero(x);
    if (rendering_on()) {
        if (P.skipped_dot) {
            lo = (lo << 1) & ~LANE_LO;
            hi = (hi << 1) & ~LANE_LO;
        } else {
            u64 keep = (nz >> 7) * 0xFF;
            x -= nz >> 7;
            lo = (lo & keep) | ((lo << 1) & ~LANE_LO & ~keep);
            hi = (hi & keep) | ((hi << 1) & ~LANE_LO & ~keep);
        }
    } else if (!P.skipped_dot) {
        x -= nz >> 7;
    }
    store64(P.spr_lo, lo);
    store64(P.spr_hi, hi);
    store64(P.spr_x, x);
}

// ---------------------------------------------------------------------------
// Palette corruption: the palette write a cut in rendering leaves behind.

void palette_corrupt(u8 g) {
    P.palc_disabled = 0;
    P.palc_v_left = 0;
    if (cyc_hw.align != 2) return;
    u8 p[16];
    std::memcpy(p, P.palette, 16);
    u8* e = P.palette;
    const u32 o = P.v & 0xF;
    if (g == 0) {
        e[o] = static_cast<u8>((p[o & 12] & p[o]) | ((p[o & 12] | p[o]) & p[0]));
    } else if (g == 1) {
        const u8 K = p[13];
        switch (o) {
        case 0: e[0] = (p[1] & K) | p[0]; e[4] = p[5]; e[8] = p[9]; e[12] = K; break;
        case 2: e[2] = (p[2] | K) & p[3]; e[6] = (p[5] | p[6]) & p[7]; e[10] = (p[9] | p[10]) & p[11]; e[14] = K; break;
        case 3: e[3] = p[3] & (p[1] | K); e[15] = K; break;
        case 4: e[0] = p[1]; e[4] = (p[5] & K) | p[4]; e[8] = p[9]; e[12] = K; break;
        case 6: e[2] = (p[1] | p[2]) & p[3]; e[6] = (p[6] | p[7]) & K; e[10] = (p[9] | p[10]) & p[11]; e[14] = K; break;
        case 7: e[7] = p[7] & (p[5] | K); e[15] = K; break;
        case 8: e[0] = p[1]; e[4] = p[5]; e[8] = (p[9] & K) | p[8]; e[12] = K; break;
        case 10: e[2] = (p[1] | p[2]) & p[3]; e[6] = p[7] & (p[6] | K); e[10] = (p[11] | K) & p[10]; e[14] = K; break;
        case 11: e[11] = p[11] & (p[9] | K); e[15] = K; break;
        case 12: e[0] = p[1]; e[4] = p[5]; e[8] = p[9]; e[12] = K; break;
        case 14: e[2] = (p[1] | p[2]) & p[3]; e[6] = (p[6] | K) & p[7]; e[10] = (p[9] | p[10]) & p[11]; e[14] = K; break;
        case 15: e[15] = K; break;
        default: break;
        }
    } else if (g == 2) {
        const u8 K = p[14];
        switch (o) {
        case 0: e[0] = (p[2] & K) | p[0]; e[4] = p[6]; e[8] = p[10]; e[12] = K; break;
        case 1: e[1] = ((p[1] | p[2]) & p[3]) | K; e[3] = (p[2] | K | 0x3C) & p[3]; e[5] = (p[6] | p[7]) & p[5];
                e[9] = (p[10] | p[11]) & p[9]; e[13] = K; e[15] = K; break;
        case 3: e[3] = p[3] & (p[2] | K); e[15] = K; break;
        case 4: e[0] = p[2]; e[4] = (p[6] & K) | p[4]; e[8] = p[10]; e[12] = K; break;
        case 5: e[1] = (p[1] | p[2]) & p[3]; e[5] = p[5] & (p[6] | K); e[7] = (p[6] | K) & p[7]; e[13] = K; e[15] = K; break;
        case 7: e[7] = p[7] & (p[6] | K); break;
        case 8: e[0] = p[2]; e[4] = p[6]; e[8] = (p[10] & K) | p[8]; e[12] = K; break;
        case 9: e[1] = (p[1] | p[2]) & p[3]; e[5] = (p[5] | p[6]) & p[7]; e[9] = (p[10] | K | 1) & p[9];
                e[11] = (p[10] | K | 0x31) & p[11]; e[13] = K; e[15] = K; break;
        case 11: e[11] = p[11] & (p[10] | K); e[15] = K; break;
        case 12: e[0] = p[2]; e[4] = p[6]; e[8] = p[10]; e[12] = K; break;
        case 13: e[1] = (p[1] | p[2]) & p[3]; e[5] = (p[5] | p[6]) & p[7]; e[9] = (p[9] | p[10]) & p[11]; e[13] = K; e[15] = K; break;
        case 15: e[15] = K; break;
        default: break;
        }
    } else {
        const u8 K = p[15];
        const u8 nK = static_cast<u8>(~K);
        switch (o) {
        case 0: e[0] = (p[0] & K) | p[3]; e[4] = p[4] & p[7]; e[8] = p[8] & (p[9] | p[10] | p[11] | K | 0x22); e[12] = K; break;
        case 1: e[1] = (p[1] | K) & p[3]; e[5] = p[7]; e[9] = p[11]; e[13] = K; break;
        case 2: e[2] = p[3]; e[6] = p[7]; e[10] = p[11]; e[14] = K; break;
        case 4: e[0] = p[0] & (p[1] | p[2] | p[3] | nK | 7); e[4] = p[4] & (p[7] | K);
                e[8] = p[8] & (p[11] | K | static_cast<u8>(~p[12])); e[12] = (K & p[7]) | p[12]; break;
        case 5: e[1] = p[3]; e[5] = (p[5] | K) & p[7]; e[9] = p[11]; e[13] = K; break;
        case 6: e[2] = p[3]; e[6] = (p[6] | K) & p[7]; e[10] = p[11]; e[14] = K; break;
        case 8: e[0] = p[0] & (p[1] | p[2] | p[3] | nK | 0x23); e[4] = p[7];
                e[8] = p[8] & (p[11] | K | static_cast<u8>(~p[12])); e[12] = (K & p[11]) | p[12]; break;
        case 9: e[1] = p[3]; e[5] = p[7]; e[9] = (p[9] | K) & p[11]; e[13] = K; break;
        case 10: e[2] = p[3]; e[6] = p[7]; e[10] = (p[10] | K) & p[11]; e[14] = K; break;
        case 12: e[0] = p[0] & (p[1] | p[2] | p[3] | nK | 0x37); e[4] = p[7]; e[8] = p[8] & (p[11] | 0x2F); e[12] = K; break;
        case 13: e[1] = p[3]; e[5] = p[7]; e[9] = p[11]; e[13] = K; break;
        case 14: e[2] = p[3]; e[6] = p[7]; e[10] = p[11]; e[14] = K; break;
        default: break;
        }
    }
    for (u8& b : P.palette) b &= 0x3F;
}

// ---------------------------------------------------------------------------
// Pixel composition and output.

inline u8 palette_index_at_v() {
    if ((P.v & 0x3F00) != 0x3F00) return 0;
    return static_cast<u8>((P.v & 3) ? (P.v & 0x1F) : (P.v & 0x0F));
}

// The background pixel from the four shifters as one word, shifted so that the
// pixel's column lies at bit 0: pattern bits at 0 and 16, attribute bits at 24
// and 40. p: its pattern bits; the result, its palette index (0 where p is).
[[gnu::always_inline]] inline u8 bg_pixel(u8 fine_x, u8& p) {
    const u64 w = load64(reinterpret_cast<const u8*>(&P.bg_lo)) >> (15 - fine_x);
    p = static_cast<u8>((w & 1) | ((w >> 15) & 2));
    return p ? static_cast<u8>(p | ((w >> 22) & 4) | ((w >> 37) & 8)) : 0;
}

// Where a sprite pixel meets the background: sprite 0 hits on an opaque
// background pixel (callers add their own switches and edges), and a unit whose
// attributes put it behind shows only where the background is clear; the palette
// index of the sprite's pixel s (1-3).
[[gnu::always_inline]] inline bool sprite0_hits(u32 slot, bool p) {
    return slot == 0 && P.can_s0hit && P.cur_has_s0 && p;
}
[[gnu::always_inline]] inline bool sprite_in_front(u8 attr, bool p) { return !(p && (attr & 0x20)); }
[[gnu::always_inline]] inline u8 sprite_index(u8 attr, u8 s) { return static_cast<u8>(16 + 4 * (attr & 3) + s); }

// spr_pix: with a batch, the sprite pixel computed in advance (4 x slot + pixel,
// 0 for none); null composes from the shifters. kLine: called in mode 3, whose
// entry conditions keep rendering on and the palette corruption idle.
template <bool kLine = false>
inline void pixel_mux(const u8* spr_pix) {
    const u32 dot = P.dot;
    const u32 x = dot - 1;
    u8 p = 0, index = 0;
    if (P.show_bg && (dot > 8 || P.show_bg8)) {
        index = bg_pixel(P.fine_x, p);
    }
    const u8 bg_index = index;
    cyc_pixel_plane[P.scanline * PPU_WIDTH + x] = p != 0;
    u8 g = p;
    if (spr_pix) {
        u8 sv = *spr_pix;
        if (sv) {
            u32 slot = sv >> 2;
            u8 s = sv & 3;
            if (sprite0_hits(slot, p)) {
                P.s0hit_pending1 = 1;
                P.can_s0hit = 0;
            }
            u8 attr = P.spr_attr[slot];
            if (sprite_in_front(attr, p)) {
                index = sprite_index(attr, s);
                g = s;
            }
        }
    } else if (P.show_spr && (dot > 8 || P.show_spr8)) {
        u64 lo = load64(P.spr_lo), hi = load64(P.spr_hi), xs = load64(P.spr_x);
        if (lo | hi) {
            u64 active = P.skipped_dot ? LANE_HI : (~lanes_nonzero(xs) & LANE_HI);
            u64 cand = active & (lo | hi) & LANE_HI;
            if (cand) {
                u32 slot = static_cast<u32>(__builtin_ctzll(cand)) >> 3;
                u8 s = static_cast<u8>(((P.spr_hi[slot] >> 7) & 1) << 1 | ((P.spr_lo[slot] >> 7) & 1));
                if (sprite0_hits(slot, p) && P.show_bg && (P.show_spr8 || dot > 8) &&
                    dot <= 255) {
                    P.s0hit_pending1 = 1;
                    P.can_s0hit = 0;
                }
                u8 attr = P.spr_attr[slot];
                if (sprite_in_front(attr, p)) {
                    index = sprite_index(attr, s);
                    g = s;
                }
            }
        }
    }
    if (!kLine) {
        if (!rendering_on()) {
            index = palette_index_at_v();
            g = 0;
        }
        if (P.palc_disabled | P.palc_v_left) palette_corrupt(g);
    }
    P.color[0] = P.palette[index] & 0x3F;
    capture_compose(bg_index);
}

// The sprite-0 hit reaches the flag through two delay stages, one per second half.
static_assert(offsetof(PpuState, s0hit_pending2) == offsetof(PpuState, s0hit_pending1) + 1);
inline void sprite0_stages() {
    P.s0hit_late = P.s0hit;
    // Both stages at once: they lie side by side.
    u16 stages;
    std::memcpy(&stages, &P.s0hit_pending1, 2);
    if (!stages) return;
    if (P.s0hit_pending2) {
        P.s0hit_pending2 = 0;
        P.s0hit = 1;
    }
    if (P.s0hit_pending1) {
        P.s0hit_pending1 = 0;
        P.s0hit_pending2 = 1;
    }
}

// A tile's eight pixels of sprites from a batch's pixel buffer over the
// background's opaque lanes: front(k, index) for each pixel a sprite shows in.
// Answers the pixel of a sprite-0 hit, or 8.
template <typename Front>
[[gnu::always_inline]] inline u32 sprites_over_tile(const u8* spr_pix, u64 opaque, Front front) {
    u32 hit = 8;
    for (u32 k = 0; k < 8; ++k) {
        const u8 sv = spr_pix[k];
        if (!sv) continue;
        const u32 slot = sv >> 2;
        const bool p = (opaque >> 8 * k) & 1;
        if (sprite0_hits(slot, p)) {
            hit = k;
            P.can_s0hit = 0;
        }
        const u8 attr = P.spr_attr[slot];
        if (sprite_in_front(attr, p)) front(k, sprite_index(attr, sv & 3));
    }
    return hit;
}

// The sprite-0 delay stages of a tile's eight second halves, a hit at pixel
// `hit` (8: none); with nothing on its way only the late copy moves.
[[gnu::always_inline]] inline void sprite0_stages_tile(u32 hit) {
    if (hit == 8 && !(P.s0hit_pending1 | P.s0hit_pending2)) {
        P.s0hit_late = P.s0hit;
    } else {
        for (u32 k = 0; k < 8; ++k) {
            if (k == hit) P.s0hit_pending1 = 1;
            sprite0_stages();
        }
    }
}

// The vertical-blank latches and the sprite-0 delay stages move on every second half.
inline void second_half_latches() {
    P.vset = P.vblank_pending;
    P.vblank_pending = 0;
    P.vset_latch2 = !P.vset_latch1;
    sprite0_stages();
}

inline void output_pixel() {
    u32 x = P.dot - 4u;
    u32 e = P.emphasis;
    if (cyc_region.pal) e = (e & 4) | ((e & 1) << 1) | ((e >> 1) & 1);
    u8 c = P.greyscale ? (P.color[3] & 0x30) : P.color[3];
    u16 pixel = static_cast<u16>(c | e << 6);
    cyc_frame[P.scanline * PPU_WIDTH + x] = pixel;
    if (ppu_bg_capture.entries) {
        const u32 at = static_cast<u32>(P.scanline) * PPU_WIDTH + x;
        const u8 b = ppu_bg_capture.pipeline[3];
        ppu_bg_capture.entries[at] = static_cast<u16>((P.greyscale ? b & 0x30 : b) | e << 6);
        if (at == PPU_WIDTH * PPU_HEIGHT - 1) *ppu_bg_capture.complete = 1;
    }
    if (cyc_zapper.port) cyc_zapper_sense(static_cast<i32>(x), P.scanline, pixel);
}

inline void watch_notify() {
    if (cyc_cart.watches_ppu_bus) cart_ppu_addr_notify(P.vbus);
}

// ---------------------------------------------------------------------------
// Run-mode decisions at the end of the full half-steps.

// Mode 4 needs lines 240-260 and mode 3 a visible line, so most dots decide
// without looking at the long lists of conditions.
inline bool vblank_idle_possible() { return P.scanline >= 240 && P.scanline <= 260 && ppu_vblank_idle_ok(); }
inline bool batch_possible() { return P.scanline < 240 && ppu_line_mode_ok(); }

inline void decide_after_first() {
    if (vblank_idle_possible()) ppu_run_mode = PPU_MODE_VBLANK;
    else if (rendering_on()) ppu_run_mode = batch_possible() ? PPU_MODE_LINE : PPU_MODE_FULL;
    else ppu_run_mode = PPU_MODE_UNDECIDED;
}

inline void decide_after_second() {
    if (vblank_idle_possible()) ppu_run_mode = PPU_MODE_VBLANK;
    else if (!rendering_on()) ppu_run_mode = PPU_MODE_UNDECIDED;
    else if (batch_possible()) ppu_run_mode = PPU_MODE_LINE;
}

// ---------------------------------------------------------------------------
// The full sequences.

void first_full() {
    const bool was_rendering = rendering_on();
    // 1. $2005 delay.
    if (P.w2005_delay && --P.w2005_delay == 0) {
        u8 value = P.w2005_value;
        if (!P.addr_latch) {
            P.fine_x = value & 7;
            P.t = static_cast<u16>((P.t & 0x7FE0) | value >> 3);
        } else {
            P.t = static_cast<u16>((P.t & 0x0C1F) | (value & 7) << 12 | (value & 0xF8) << 2);
        }
        P.addr_latch ^= 1;
    }
    // 2. Scroll updates by the dot being left.
    if (rendering_line() && was_rendering && P.render_count) {
        if (P.dot == 256) {
            ppu_increment_y();
        } else if (P.dot == 257) {
            P.v = static_cast<u16>((P.v & 0x7BE0) | (P.t & 0x041F));
        } else if (P.dot >= 280 && P.dot <= 304 && P.scanline == pre_line()) {
            P.v = static_cast<u16>((P.v & 0x041F) | (P.t & 0x7BE0));
        }
    }
    // 3-5.
    advance_dot();
    vblank_latches_first();
    // The skip follows rendering as the fetch logic took it in the previous first
    // half, one dot behind the show flags.
    skip_and_record(P.eval_bg | P.eval_spr);

    const bool rline = rendering_line();
    const bool refresh = refresh_line();
    // 6. Strobe levels.
    const bool active = rline && rendering_on();
    if (active) {
        P.blnk_latch = 0;
        P.pal_enable = 0;
        P.rd = (P.dot + 1) & 1;
    } else {
        P.blnk_latch = 1;
        P.pal_enable = (P.vbus & 0x3F00) == 0x3F00;
        P.rd = 0;
    }
    if (cyc_hw.align != 1) {
        P.eval_bg = P.show_bg;
        P.eval_spr = P.show_spr;
    }
    // 7. $2007 pipelines.
    if (!ppu_bus_quiet) ppu_pipeline_first();
    else P.ale = !P.rd && active;
    if (chr_latch_wanted()) cart_chr_latch_update(P.rd);
    // 8. OAM latch and the $2006 copy.
    P.oam_latch = P.oam_buffer;
    P.copy_v = 0;
    if (P.w2006_delay && --P.w2006_delay == 0) {
        u16 old = P.v;
        P.v = P.t;
        P.vbus = P.t & 0x3FFF;
        P.copy_v = 1;
        if ((old & 0x3FFF) >= 0x3F00 && (P.v & 0x3FFF) < 0x3F00 && P.dot <= 256 && P.scanline < 240 && (old & 0xF))
            P.palc_v_left = 1;
    }
    // 9.
    if (P.oam2_reset) --P.oam2_reset;
    // 10. Sprite work.
    if (rline) {
        sprite_step();
        if (evaluating_flags() && (P.dot == 63 || P.dot == 255 || P.dot == 339)) P.oam2_reset = 3;
    } else if (refresh) {
        refresh_step();
    }
    // 11.
    if (cyc_hw.align == 1) {
        P.eval_bg = P.show_bg;
        P.eval_spr = P.show_spr;
    }
    // 12.
    if (!rendering_on()) {
        P.render_count = 0;
        P.vbus = P.v & 0x3FFF;
    } else if (P.render_count < 5) {
        ++P.render_count;
    }
    // 13. $2001 delays.
    if (P.w2001_delay && --P.w2001_delay == 0) {
        u8 value = P.w2001_value;
        P.show_bg8 = (value >> 1) & 1;
        P.show_spr8 = (value >> 2) & 1;
        P.show_bg = P.instant_bg = (value >> 3) & 1;
        P.show_spr = P.instant_spr = (value >> 4) & 1;
    }
    if (P.w2001_oam_delay && --P.w2001_oam_delay == 0) {
        if (P.w2001_was_rendering && !(P.w2001_value & 0x18) && rline && !P.oamc_pending) P.oamc_disabled = 1;
    }
    if (P.w2001_emph_delay && --P.w2001_emph_delay == 0) {
        P.emphasis = P.w2001_value >> 5;
        P.greyscale = P.w2001_value & 1;
    }
    // 14.
    shift_colors();
    // 15. Rendering work.
    const u16 dot = P.dot;
    if (rline) {
        const bool ev = evaluating_flags();
        if (ev && ((dot >= 1 && dot <= 256) || (dot >= 321 && dot <= 336))) bg_fetch_step();
        if (dot >= 1 && dot <= 256) {
            if (P.scanline < 240) pixel_mux(nullptr);
            sprite_shift();
        }
        if (ev && (dot >= 337 || dot == 0)) idle_fetch();
        if (P.scanline < 240 && dot >= 4 && dot <= 259) output_pixel();
    } else if (P.scanline == 240 && dot == 0 && evaluating_flags()) {
        idle_fetch();
    }
    // 16. $2007 data.
    if (P.pd_rb) {
        P.read_buffer = ppu_bus_read();
        if (P.ale) P.octal_latch = static_cast<u8>(P.vbus);
    }
    // 17-18.
    ppu_decay_step();
    if (!ppu_exact_only) decide_after_first();
    watch_notify();
}

void second_full() {
    const bool rline = rendering_line();
    const u16 dot = P.dot;
    if (rline && rendering_on() && ((dot >= 1 && dot <= 257) || (dot >= 321 && dot <= 336))) shift_background();
    if (P.oam2_reset && --P.oam2_reset == 0) {
        P.oam2_addr = 0;
        P.oam2_full = 0;
    }
    if (P.commit) commit_fetch();
    if (P.eval_bg | P.eval_spr | P.show_bg | P.show_spr || refresh_line()) P.oam_buffer = P.oam_buffer_in;
    second_half_latches();
    if (!ppu_bus_quiet) {
        ppu_pipeline_second();
    } else {
        P.ale = 0;
        P.wr = 0;
    }
    if (!ppu_exact_only) decide_after_second();
}

// ---------------------------------------------------------------------------
// Mode 1: nothing but the dot advance and what blanking leaves running.

void first_idle() {
    advance_dot();
    vblank_latches_first();
    P.rd = 0;
    P.blnk_latch = 1;
    P.pal_enable = (P.vbus & 0x3F00) == 0x3F00;
    P.ale = 0;
    if (chr_latch_wanted()) cart_chr_latch_update(0);
    P.oam_latch = P.oam_buffer;
    P.copy_v = 0;
    if (P.oam2_reset) --P.oam2_reset;
    P.render_count = 0;
    P.vbus = P.v & 0x3FFF;
    shift_colors();
    const u16 dot = P.dot;
    if (rendering_line()) {
        if (dot > 256) {
            P.oam_buffer_in = P.oam[P.oam_addr];
            if (dot <= 320) P.cur_has_s0 = P.next_has_s0;
            else if (dot == 339) std::memset(P.spr_x, 0, 8);
        } else if (dot >= 1) {
            u64 x = load64(P.spr_x);
            if (x) store64(P.spr_x, x - (lanes_nonzero(x) >> 7));
        }
        if (P.scanline < 240) {
            if (dot == 1) scanline_record();
            if (dot >= 1 && dot <= 256) {
                cyc_pixel_plane[P.scanline * PPU_WIDTH + dot - 1] = 0;
                P.color[0] = P.palette[palette_index_at_v()] & 0x3F;
                capture_compose(0);
            }
            if (dot >= 4 && dot <= 259) output_pixel();
        }
    }
    ppu_decay_step();
    watch_notify();
}

void second_idle() {
    if (P.oam2_reset && --P.oam2_reset == 0) {
        P.oam2_addr = 0;
        P.oam2_full = 0;
    }
    second_half_latches();
    P.ale = 0;
    P.wr = 0;
}

// Mode 4 between dots 9 and 336 of lines 240-260: its entry conditions leave the
// full sequences nothing to do but move the dot, the blanking strobes and the
// colour pipeline, and nothing they touch can end the mode before dot 337.
inline void first_vblank() {
    if (cyc_zapper.port) ++cyc_zapper.dot_counter;
    ++P.dot;
    P.overflow_late = P.overflow;
    P.blnk_latch = 1;
    P.pal_enable = (P.vbus & 0x3F00) == 0x3F00;
    P.rd = 0;
    P.ale = 0;
    if (cyc_cart.board == 5) cart_chr_latch_update(0);
    P.oam_latch = P.oam_buffer;
    P.copy_v = 0;
    if (!rendering_on()) P.vbus = P.v & 0x3FFF;
    shift_colors();
    ppu_decay_step();
    watch_notify();
}

inline void second_vblank() {
    P.s0hit_late = P.s0hit;
    P.ale = 0;
    P.wr = 0;
}

// Mode 3's sprite step: rendering and evaluation on, a visible line, no OAM
// corruption pending, dots 9-253.
[[gnu::always_inline]] inline void sprite_step_line(u16 dot = P.dot) {
    if (dot <= 64) secondary_clear_quiet(P, dot);
    else evaluate_quiet(P, dot);
}

// What the half-steps of one processor cycle in mode 3 cannot change: only
// register writes move the switches, the fine scroll and the emphasis, the line
// holds, and the sprite shifters take patterns only in the sprite fetches.
struct LineFacts {
    u16* frame;       // the line's row of the picture
    u8* plane;
    u16 emphasis;     // already in the output pixel's bits
    u8 grey_mask;
    u8 fine_x;
    u8 show_bg;
    u8 show_spr;
    u8 zapper;
    u8 watches;
    bool sprites;     // some sprite shifter still holds pattern bits
};

inline u16 output_emphasis();

[[gnu::always_inline]] inline LineFacts line_facts() {
    LineFacts f;
    const u32 row = P.scanline * PPU_WIDTH;
    f.frame = cyc_frame + row;
    f.plane = cyc_pixel_plane + row;
    f.emphasis = output_emphasis();
    f.grey_mask = P.greyscale ? 0x30 : 0xFF;
    f.fine_x = P.fine_x;
    f.show_bg = P.show_bg;
    f.show_spr = P.show_spr;
    f.zapper = cyc_zapper.port;
    f.watches = cyc_cart.watches_ppu_bus;
    f.sprites = (load64(P.spr_lo) | load64(P.spr_hi)) != 0;
    return f;
}

// pixel_mux<true> for mode 3, which runs dots 9 to 253 only: the left-column
// switches and the right-edge test of the sprite-0 hit decide nothing there, and
// its entry conditions rule out the skipped dot.
[[gnu::always_inline]] inline u8 line_pixel(const LineFacts& f, u32 dot, const u8* spr_pix) {
    u8 p = 0, index = 0;
    if (f.show_bg) {
        index = bg_pixel(f.fine_x, p);
    }
    f.plane[dot - 1] = p != 0;
    if (spr_pix) {
        const u8 sv = *spr_pix;
        if (sv) {
            const u32 slot = sv >> 2;
            if (sprite0_hits(slot, p)) {
                P.s0hit_pending1 = 1;
                P.can_s0hit = 0;
            }
            const u8 attr = P.spr_attr[slot];
            if (sprite_in_front(attr, p)) index = sprite_index(attr, sv & 3);
        }
    } else if (f.show_spr && f.sprites) {
        const u64 lo = load64(P.spr_lo), hi = load64(P.spr_hi), xs = load64(P.spr_x);
        const u64 cand = ~lanes_nonzero(xs) & (lo | hi) & LANE_HI;
        if (cand) {
            const u32 slot = static_cast<u32>(__builtin_ctzll(cand)) >> 3;
            const u8 s = static_cast<u8>(((P.spr_hi[slot] >> 7) & 1) << 1 | ((P.spr_lo[slot] >> 7) & 1));
            if (sprite0_hits(slot, p)) {
                P.s0hit_pending1 = 1;
                P.can_s0hit = 0;
            }
            const u8 attr = P.spr_attr[slot];
            if (sprite_in_front(attr, p)) index = sprite_index(attr, s);
        }
    }
    return P.palette[index] & 0x3F;
}

// With no pattern bits left on the line the sprite units only count down (never
// on a skipped dot, which mode 3 does not see); nothing else in mode 3 looks at
// the counters then, so a caller may count several dots down at once.
[[gnu::always_inline]] inline void sprite_count_down(u32 dots) {
    u64 x = load64(P.spr_x);
    if (!x) return;
    // Each lane less min(lane, dots), dots below 128: with bit 7 forced on no
    // lane borrows from the next; a lane that was below 128 keeps the difference
    // only when bit 7 survived, and then without it.
    const u64 r = (x | LANE_HI) - dots * LANE_LO;
    const u64 high = x & LANE_HI, kept = r & LANE_HI;
    x = (r ^ (kept & ~high)) & (((high | kept) >> 7) * 0xFF);
    store64(P.spr_x, x);
}

[[gnu::always_inline]] inline void line_sprite_shift(const LineFacts& f) {
    if (f.sprites) sprite_shift();
    else sprite_count_down(1);
}

// Mode 3: a visible line mid-way, rendering on, no register effect in flight.
// kOdd: the parity of the dot it moves to, when the caller knows it (else -1).
// kCountLater: the caller counts the empty sprite units down after the cycle.
template <int kOdd = -1, bool kCountLater = false>
[[gnu::always_inline]] inline void first_line_with(const LineFacts& f, const u8* spr_pix) {
    // No line or frame event falls between dots 9 and 253.
    if (f.zapper) ++cyc_zapper.dot_counter;
    u16 dot = static_cast<u16>(P.dot + 1);
    if (kOdd == 1) dot |= 1;
    else if (kOdd == 0) dot &= static_cast<u16>(~1u);
    P.dot = dot;
    P.overflow_late = P.overflow;
    P.blnk_latch = 0;
    P.pal_enable = 0;
    const u8 rd = static_cast<u8>((dot + 1) & 1);
    P.rd = rd;
    if (chr_latch_wanted()) cart_chr_latch_update(rd);
    P.copy_v = 0;
    P.ale = !rd;
    P.oam_latch = P.oam_buffer;
    if (P.oam2_reset) --P.oam2_reset;
    sprite_step_line(dot);
    if (dot == 63) P.oam2_reset = 3;
    bg_fetch_line(dot);
    // The colour pipeline's four stages move as one word.
    u32 colors;
    std::memcpy(&colors, P.color, 4);
    colors = colors << 8 | line_pixel(f, dot, spr_pix);
    std::memcpy(P.color, &colors, 4);
    if (!spr_pix && !(kCountLater && !f.sprites)) line_sprite_shift(f);
    const u16 pixel = static_cast<u16>((colors >> 24 & f.grey_mask) | f.emphasis);
    f.frame[dot - 4] = pixel;
    if (f.zapper) cyc_zapper_sense(static_cast<i32>(dot - 4), P.scanline, pixel);
    ppu_decay_step();
    if (f.watches) cart_ppu_addr_notify(P.vbus);
}

// The first half alone, as tick 0 runs it: without a light gun, one copy per
// parity of the dot it moves to, so that the fetch and the evaluation steps of
// the other parity drop out.
inline void first_line_alone() {
    LineFacts f = line_facts();
    if (f.zapper) {
        first_line_with(f, nullptr);
        return;
    }
    f.zapper = 0;
    if (P.dot & 1) first_line_with<0>(f, nullptr);
    else first_line_with<1>(f, nullptr);
}

// Two copies: the one without a light gun need not test for it on every dot.
inline void first_line(const u8* spr_pix) {
    LineFacts f = line_facts();
    if (f.zapper) {
        first_line_with(f, spr_pix);
        return;
    }
    f.zapper = 0;  // known here; stored so that this copy drops the gun's tests
    first_line_with(f, spr_pix);
}

// Mode 3 past dot 252 up to dot 340: the end of the line and the sprite fetches
// under the same entry conditions, so the full sequence reduces to this. The
// mode stays 3; the first half that leaves dot 340 runs the full sequence.
// kOdd: the parity of the dot it moves to, one copy each.
template <int kOdd>
[[gnu::always_inline]] inline void first_line_tail_to() {
    const u16 left = P.dot;
    if (left == 256) ppu_increment_y();
    else if (left == 257) P.v = static_cast<u16>((P.v & 0x7BE0) | (P.t & 0x041F));
    if (cyc_zapper.port) ++cyc_zapper.dot_counter;
    const u16 dot = static_cast<u16>(kOdd ? (left + 1) | 1 : (left + 1) & ~1u);
    P.dot = dot;
    P.overflow_late = P.overflow;
    P.blnk_latch = 0;
    P.pal_enable = 0;
    P.rd = kOdd ? 0 : 1;
    P.ale = kOdd ? 1 : 0;
    if (chr_latch_wanted()) cart_chr_latch_update(P.rd);
    P.oam_latch = P.oam_buffer;
    P.copy_v = 0;
    if (P.oam2_reset) --P.oam2_reset;
    if (dot <= 256) evaluate(true, true, false, false, dot);
    else if (dot <= 320) sprite_fetch_line(dot);
    else sprite_tail();
    if (dot == 255 || dot == 339) P.oam2_reset = 3;
    shift_colors();
    if (dot <= 256) {
        bg_fetch_line(dot);
        pixel_mux<true>(nullptr);
        sprite_shift();
    } else if (dot >= 321 && dot <= 336) {
        bg_fetch_line(dot);
    } else if (dot >= 337) {
        idle_fetch();
    }
    if (dot <= 259) output_pixel();
    ppu_decay_step();
    watch_notify();
}

[[gnu::noinline]] void first_line_tail() {
    if (P.dot & 1) first_line_tail_to<0>();
    else first_line_tail_to<1>();
}

// Mode 3's second half; the background shifters stand still from dot 258 to 320
// and after 336.
[[gnu::always_inline]] inline void second_line(bool shift) {
    if (shift) shift_background();
    if (P.oam2_reset && --P.oam2_reset == 0) {
        P.oam2_addr = 0;
        P.oam2_full = 0;
    }
    if (P.commit) commit_fetch();
    P.vset_latch2 = 0;
    P.oam_buffer = P.oam_buffer_in;
    sprite0_stages();
    P.ale = 0;
    P.wr = 0;
}

// ---------------------------------------------------------------------------
// The turn into a visible line and its first dots (from dot 340 up to dot 8)
// where ppu_line_turn_ok holds: rendering on and evaluated as shown, the $2007
// pipelines at rest, no register effect in flight, no vertical-blank event. Of
// the full sequences that leaves the dot advance and the line's first fetches,
// pixels and secondary-OAM clear; the run-mode decisions stay theirs.

void first_turn() {
    advance_dot();
    vblank_latches_first();
    skip_and_record(P.eval_bg | P.eval_spr);
    P.blnk_latch = 0;
    P.pal_enable = 0;
    P.rd = (P.dot + 1) & 1;
    P.ale = !P.rd;
    if (chr_latch_wanted()) cart_chr_latch_update(P.rd);
    P.oam_latch = P.oam_buffer;
    P.copy_v = 0;
    if (P.oam2_reset) --P.oam2_reset;
    const u16 dot = P.dot;
    secondary_clear_quiet(P, dot);
    shift_colors();
    if (dot == 0) {
        idle_fetch();
    } else {
        bg_fetch_line(dot);
        pixel_mux(nullptr);
        sprite_shift();
        if (dot >= 4) output_pixel();
    }
    if (P.pd_rb) {
        P.read_buffer = ppu_bus_read();
        if (P.ale) P.octal_latch = static_cast<u8>(P.vbus);
    }
    ppu_decay_step();
    decide_after_first();
    watch_notify();
}

void second_turn() {
    second_line(P.dot != 0);
    decide_after_second();
}

// ---------------------------------------------------------------------------
// Mode 3 before the sprite fetches as a run of dots. Across a span, which ends at
// the next event the outside can see (a register access, an interrupt edge, the
// sprite fetches that may raise A12), the background fetch pipeline, its
// shifters, the colour pipeline and the strobes live in locals and are written
// back once. The sprite unit works
// on the record as in first_line: its evaluation reads and writes a good part
// of it, and the run leaves it untouched otherwise.

// Byte k holds bit 7 - k: a byte of pattern bits as eight pixels, leftmost first.
struct SpreadTable {
    u64 v[256];
    constexpr SpreadTable() : v() {
        for (u32 x = 0; x < 256; ++x)
            for (u32 k = 0; k < 8; ++k) v[x] |= static_cast<u64>((x >> (7 - k)) & 1) << 8 * k;
    }
    u64 operator[](u8 x) const { return v[x]; }
};
constexpr SpreadTable kSpread;

// The frame's words for two background pixels at once, by their palette indices
// (the left one in the low nibble), grey and emphasis applied. The palette and the
// mask register change far less often than runs start, so the table is kept for
// as long as what it was made from stays the same.
struct PairColours {
    u64 made_from[2];   // palette entries 0-15
    u32 look;           // emphasis, grey mask; 0 before the first
    u32 v[256];
};
PairColours pair_colours;

const u32* pair_colours_for(u16 emphasis, u8 grey_mask) {
    PairColours& t = pair_colours;
    const u64 a = load64(P.palette), b = load64(P.palette + 8);
    const u32 look = 1u << 24 | static_cast<u32>(emphasis) << 8 | grey_mask;
    if (t.look != look || t.made_from[0] != a || t.made_from[1] != b) {
        u32 one[16];
        for (u32 i = 0; i < 16; ++i) one[i] = (P.palette[i] & 0x3F & grey_mask) | emphasis;
        for (u32 i = 0; i < 256; ++i) t.v[i] = one[i & 15] | one[i >> 4] << 16;
        t.made_from[0] = a;
        t.made_from[1] = b;
        t.look = look;
    }
    return t.v;
}

// An attribute latch's two bits as the bytes its lanes take in: bit 0's in the low
// byte, bit 1's in the third.
constexpr u32 kLatchFill[4] = {0, 0xFF, 0xFF0000, 0xFF00FF};

struct LineRun {
    u32 dot;
    u32 row;            // first pixel of the line in the picture buffers
    u64 shifters;       // bg_lo, bg_hi, attr_lo, attr_hi as 16-bit lanes
    u32 colors;         // color[0] in bits 0-7 up to color[3] in bits 24-31
    u16 v;
    u16 vbus;
    u16 par_chr;
    u8 octal_latch;
    u8 fetch_data;
    u8 commit;
    u8 lo_plane;
    u8 hi_plane;
    u8 attribute;
    u8 attr_latch;
    u8 wr;
    u8 oam2_reset;
    u64 fill;           // what the shifters take in on the right: attr_latch's bits
    // What no dot of a run can change, read once.
    u32 fx_shift;       // 15 - fine_x: the pixel's bit in the low lanes
    u16 bg_table;
    bool show_bg;
    bool show_spr;
    bool show_bg8;
    bool show_spr8;
    bool watches;
    // The latch boards (and the frame-buffer board) follow the read strobe; on any
    // other board the pending fetch can neither start nor end inside a run.
    bool latch;
    // For tiles: the nametable reads plain_read would answer, by their page, when
    // no read of the run goes to the board (nothing can move the mirroring then).
    bool plain_names;
    u16 name_page[4];
    // With plain names, when the background's four pattern slots are plain reads
    // of whole 1 KB pages of pattern memory too: where every read of a tile lies.
    bool plain_tiles;
    const u8* names[4];      // by v's nametable bits
    const u8* patterns[4];   // by the tile number's top two bits

    void prepare_tiles() {
        plain_names = cart_plain_nt_board == cyc_cart.board && cart_plain_chr_board == cyc_cart.board;
        for (u32 q = 0; q < 4; ++q) name_page[q] = mirrored_page(static_cast<u16>(q << 10));
        plain_tiles = plain_names;
        for (u32 q = 0; q < 4; ++q) {
            names[q] = P.ciram + name_page[q];
            const u32 slot = (bg_table >> 10) + q;
            const u32 off = cyc_cart.chr_off[slot];
            if ((cyc_cart.chr_ciram_mask & (1u << slot)) || (off & 0x3FF) || (off | 0x3FF) >= cyc_cart.chr_size)
                plain_tiles = false;
            patterns[q] = cyc_cart.chr + off;
        }
    }

    static u64 fill_for(u8 latch_bits) {
        return 1ull << 16 | static_cast<u64>(latch_bits & 1) << 32 | static_cast<u64>((latch_bits >> 1) & 1) << 48;
    }

    void load() {
        dot = P.dot;
        row = P.scanline * PPU_WIDTH;
        shifters = load64(reinterpret_cast<const u8*>(&P.bg_lo));
        std::memcpy(&colors, P.color, 4);
        v = P.v;
        vbus = P.vbus;
        par_chr = P.par_chr;
        octal_latch = P.octal_latch;
        fetch_data = P.fetch_data;
        commit = P.commit;
        lo_plane = P.lo_plane;
        hi_plane = P.hi_plane;
        attribute = P.attribute;
        attr_latch = P.attr_latch;
        wr = P.wr;
        oam2_reset = P.oam2_reset;
        fill = fill_for(attr_latch);
        fx_shift = 15u - P.fine_x;
        bg_table = static_cast<u16>(P.bg_table << 12);
        show_bg = P.show_bg != 0;
        show_spr = P.show_spr != 0;
        show_bg8 = P.show_bg8 != 0;
        show_spr8 = P.show_spr8 != 0;
        watches = cyc_cart.watches_ppu_bus != 0;
        const u16 b = cyc_cart.board;
        latch = b == 5 || b == 9 || b == 10 || cyc_cart.pattern_pending;
    }

    // Every run has first and second halves; last_first: it ended on a first half.
    void store(u32 dots, bool last_first) const {
        store64(reinterpret_cast<u8*>(&P.bg_lo), shifters);
        std::memcpy(P.color, &colors, 4);
        P.v = v;
        P.vbus = vbus;
        P.par_chr = par_chr;
        P.octal_latch = octal_latch;
        P.fetch_data = fetch_data;
        P.commit = commit;
        P.lo_plane = lo_plane;
        P.hi_plane = hi_plane;
        P.attribute = attribute;
        P.attr_latch = attr_latch;
        P.oam2_reset = oam2_reset;
        P.blnk_latch = 0;
        P.pal_enable = 0;
        P.copy_v = 0;
        P.rd = static_cast<u8>((dot + 1) & 1);
        P.vset_latch2 = 0;
        P.ale = last_first ? static_cast<u8>(!P.rd) : 0;
        P.wr = wr;
        ppu_decay_advance(dots);
        ppu_run_dots += dots;
    }

    // bus_read_at with the record's bus fields in locals; the read dots of mode 3
    // have the read strobe up.
    [[gnu::always_inline]] u8 read(u16 address) {
        u8 plain;
        if (plain_read(address, octal_latch, true, wr != 0, &plain)) {
            vbus = static_cast<u16>((address & 0xFF00) | plain);
            return plain;
        }
        const u16 a = static_cast<u16>((address & 0x3F00) | octal_latch);
        const u8 bus_low = static_cast<u8>(address);
        u8 data;
        if (a & 0x2000) {
            u8 out = bus_low;
            if (cart_nametable_read(a, true, &out)) data = out;
            else data = P.ciram[nametable_page(address) | (address & 0x300) | octal_latch];
        } else {
            const u32 slot = a >> 10;
            if (cyc_cart.chr_ciram_mask & (1u << slot)) {
                u8& b = P.ciram[(cyc_cart.chr_off[slot] | (a & 0x3FFu)) & 0xFFF];
                data = b;
                if (wr) b = bus_low;
            } else {
                data = cart_chr_read(a & 0x1FFF);
                if (wr && cyc_cart.chr_writable[slot]) {
                    if (u8* b = pattern_byte(a)) *b = bus_low;
                }
            }
        }
        vbus = static_cast<u16>((address & 0xFF00) | data);
        return data;
    }

    // On the odd dots the address goes out and the octal latch takes its low byte.
    [[gnu::always_inline]] void put_address(u16 address) {
        vbus = address;
        octal_latch = static_cast<u8>(address);
    }

    [[gnu::always_inline]] void fetch() {
        switch ((dot - 1) & 7) {
        case 0: put_address(static_cast<u16>(0x2000 | (v & 0x0FFF))); break;
        case 1:
            fetch_data = read(static_cast<u16>(0x2000 | (v & 0x0F00) | octal_latch));
            commit |= 1;
            break;
        case 2: put_address(static_cast<u16>(0x23C0 | (v & 0x0C00) | ((v >> 4) & 0x38) | ((v >> 2) & 7))); break;
        case 3:
            fetch_data = read(static_cast<u16>(0x2300 | (v & 0x0C00) | octal_latch));
            commit |= 2;
            break;
        case 4:
            par_chr = static_cast<u16>((bg_table | (par_chr & 0x0FF8) | ((v >> 12) & 7)) & ~8);
            put_address(par_chr);
            break;
        case 5:
            fetch_data = read(static_cast<u16>((par_chr & 0xFF00) | octal_latch));
            commit |= 4;
            break;
        case 6:
            par_chr = static_cast<u16>(bg_table | (par_chr & 0x0FF8) | ((v >> 12) & 7) | 8);
            put_address(par_chr);
            break;
        default:
            fetch_data = read(static_cast<u16>((par_chr & 0xFF00) | octal_latch));
            commit |= 8;
            break;
        }
    }

    // sprite_dots: dots 256-320, where the tile number comes from the sprite unit.
    [[gnu::always_inline]] void commit_fetch(bool sprite_dots = false) {
        const u8 c = commit;
        if (c & 1) {
            const u8 tile = sprite_dots ? P.load_tile : static_cast<u8>(vbus);
            par_chr = static_cast<u16>((par_chr & 0x100F) | tile << 4);
        }
        if (c & 2) attribute = (fetch_data >> (4 * ((v >> 6) & 1) + 2 * ((v >> 1) & 1))) & 3;
        if (c & 4) lo_plane = fetch_data;
        if (c & 8) {
            hi_plane = fetch_data;
            shifters = (shifters & ~0x00FF00FFull) | lo_plane | static_cast<u64>(hi_plane) << 16;
            attr_latch = attribute;
            fill = fill_for(attr_latch);
            if ((v & 0x1F) == 31) v = static_cast<u16>((v & ~0x1F) ^ 0x400);
            else v = static_cast<u16>((v + 1) & 0x7FFF);
        }
        commit = 0;
    }

    // pixel_mux<true> on the locals; past dot 8 (without kLeft) the left-column
    // switches no longer matter.
    template <bool kBatch, bool kLeft = false>
    [[gnu::always_inline]] u8 pixel(const u8* spr_pix) {
        u8 p = 0, index = 0;
        if (show_bg && (!kLeft || dot > 8 || show_bg8)) {
            // The pixel's bit of each lane, lanes 16 bits apart and the attribute
            // lanes 8 bits further in.
            const u64 t = shifters >> fx_shift;
            p = static_cast<u8>((t & 1) | ((t >> 15) & 2));
            if (p) index = static_cast<u8>((((t >> 24) & 1) | ((t >> 39) & 2)) * 4 + p);
        }
        cyc_pixel_plane[row + dot - 1] = p != 0;
        if (kBatch) {
            const u8 sv = *spr_pix;
            if (sv) {
                const u32 slot = sv >> 2;
                if (sprite0_hits(slot, p)) {
                    P.s0hit_pending1 = 1;
                    P.can_s0hit = 0;
                }
                const u8 attr = P.spr_attr[slot];
                if (sprite_in_front(attr, p)) index = sprite_index(attr, sv & 3);
            }
        } else if (show_spr && (!kLeft || dot > 8 || show_spr8)) {
            u64 lo = load64(P.spr_lo), hi = load64(P.spr_hi), xs = load64(P.spr_x);
            if (lo | hi) {
                const u64 cand = ~lanes_nonzero(xs) & (lo | hi) & LANE_HI;
                if (cand) {
                    const u32 slot = static_cast<u32>(__builtin_ctzll(cand)) >> 3;
                    const u8 s = static_cast<u8>(((P.spr_hi[slot] >> 7) & 1) << 1 | ((P.spr_lo[slot] >> 7) & 1));
                    if (sprite0_hits(slot, p) && show_bg && (!kLeft || show_spr8 || dot > 8) &&
                        dot <= 255) {
                        P.s0hit_pending1 = 1;
                        P.can_s0hit = 0;
                    }
                    const u8 attr = P.spr_attr[slot];
                    if (sprite_in_front(attr, p)) index = sprite_index(attr, s);
                }
            }
        }
        return P.palette[index] & 0x3F;
    }

    // first_line with the run's locals, less the sprite side (sprite_side_run).
    template <bool kBatch>
    [[gnu::always_inline]] void first(const u8* spr_pix, u16 emphasis, u8 grey_mask) {
        P.dot = static_cast<u16>(++dot);
        const u8 rd = static_cast<u8>((dot + 1) & 1);
        if (latch && chr_latch_wanted()) cart_chr_latch_update(rd);
        fetch();
        colors = colors << 8 | pixel<kBatch>(spr_pix);
        if (!kBatch) sprite_shift();
        cyc_frame[row + dot - 4] = static_cast<u16>((colors >> 24 & grey_mask) | emphasis);
        if (watches) cart_ppu_addr_notify(vbus);
    }

    // A whole tile of dots, both halves each, from its first dot on: the four
    // fetches' reads in their order, then the eight pixels. Nothing a pixel reads
    // changes before the tile's last second half (the fetches' commits only feed
    // the reload there), so the pixels can follow the reads. Only for a board
    // that follows neither the bus nor the read strobe, with the write strobe
    // down and nothing left to commit, which is so after any second half.
    [[gnu::always_inline]] void tile(const u8* spr_pix, u16 emphasis, u8 grey_mask) {
        const u32 first_dot = dot + 1;
        const u16 name = static_cast<u16>(0x2000 | (v & 0x0FFF));
        octal_latch = static_cast<u8>(name);
        par_chr = static_cast<u16>((par_chr & 0x100F) | name_read(name, first_dot + 1) << 4);
        const u16 at = static_cast<u16>(0x23C0 | (v & 0x0C00) | ((v >> 4) & 0x38) | ((v >> 2) & 7));
        octal_latch = static_cast<u8>(at);
        attribute = (name_read(at, first_dot + 3) >> (4 * ((v >> 6) & 1) + 2 * ((v >> 1) & 1))) & 3;
        par_chr = static_cast<u16>((bg_table | (par_chr & 0x0FF8) | ((v >> 12) & 7)) & ~8);
        octal_latch = static_cast<u8>(par_chr);
        lo_plane = tile_read(par_chr, first_dot + 5);
        par_chr = static_cast<u16>(bg_table | (par_chr & 0x0FF8) | ((v >> 12) & 7) | 8);
        octal_latch = static_cast<u8>(par_chr);
        fetch_data = hi_plane = tile_read(par_chr, first_dot + 7);

        // The tile's eight pixels, pixel k in byte k: pixel k takes the bits
        // fine_x + k in from the left of the shifters as they stood, and past an
        // attribute lane's eight bits the latch's bit that has been shifted in.
        u64 pattern = 0, opaque = 0;
        if (show_bg) {
            const u32 in = 8 - (15 - fx_shift);
            const u64 lo = kSpread[static_cast<u8>(shifters >> in)];
            const u64 hi = kSpread[static_cast<u8>(shifters >> (16 + in))];
            const u32 fill_lo = attr_latch & 1 ? 0xFF : 0, fill_hi = attr_latch & 2 ? 0xFF : 0;
            const u64 a0 = kSpread[static_cast<u8>(((shifters >> 24 & 0xFF00) | fill_lo) >> in)];
            const u64 a1 = kSpread[static_cast<u8>(((shifters >> 40 & 0xFF00) | fill_hi) >> in)];
            opaque = lo | hi;
            pattern = lo | hi << 1 | ((a0 << 2 | a1 << 3) & opaque * 0x0C);
        }
        store64(cyc_pixel_plane + row + first_dot - 1, opaque);
        const u8* pal = P.palette;
        // A tile all of backdrop needs a single entry.
        u64 cs = pal[0] * LANE_LO;
        if (pattern) {
            cs = static_cast<u64>(pal[pattern & 0xFF]) | static_cast<u64>(pal[pattern >> 8 & 0xFF]) << 8 |
                 static_cast<u64>(pal[pattern >> 16 & 0xFF]) << 16 | static_cast<u64>(pal[pattern >> 24 & 0xFF]) << 24 |
                 static_cast<u64>(pal[pattern >> 32 & 0xFF]) << 32 | static_cast<u64>(pal[pattern >> 40 & 0xFF]) << 40 |
                 static_cast<u64>(pal[pattern >> 48 & 0xFF]) << 48 | static_cast<u64>(pal[pattern >> 56]) << 56;
        }
        u8 c[8];
        store64(c, cs & 0x3F3F3F3F3F3F3F3Full);
        u32 hit = 8;
        if (load64(spr_pix))
            hit = sprites_over_tile(spr_pix, opaque, [&](u32 k, u8 ix) { c[k] = P.palette[ix] & 0x3F; });
        sprite0_stages_tile(hit);
        // The colour pipeline: the frame gets each pixel three dots late.
        cs = load64(c);
        const u64 seq = (cs << 24 | (colors >> 16 & 0xFF) | (colors & 0xFF00) | (colors & 0xFF) << 16) &
                        (grey_mask * LANE_LO);
        const u64 em = emphasis * 0x0001000100010001ull;
        u16* out = cyc_frame + row + first_dot - 4;
        const u64 left = widen(seq) | em, right = widen(seq >> 32) | em;
        std::memcpy(out, &left, 8);
        std::memcpy(out + 4, &right, 8);
        colors = static_cast<u32>(__builtin_bswap64(cs));

        dot += 8;
        P.dot = static_cast<u16>(dot);
        // Eight shifts, then the reload.
        shifters = ((shifters << 8) & 0xFF00FF00FF00FF00ull) | (attr_latch & 1 ? 0xFFull << 32 : 0) |
                   (attr_latch & 2 ? 0xFFull << 48 : 0) | 0xFFull << 16;
        shifters = (shifters & ~0x00FF00FFull) | lo_plane | static_cast<u64>(hi_plane) << 16;
        attr_latch = attribute;
        fill = fill_for(attr_latch);
        if ((v & 0x1F) == 31) v = static_cast<u16>((v & ~0x1F) ^ 0x400);
        else v = static_cast<u16>((v + 1) & 0x7FFF);
    }

    // n whole tiles as tile() makes them, with every read a plain one (plain_tiles):
    // straight from the nametable and pattern pages, the pixels' frame words two
    // at a time from pair_colours, the colour delay carried as the three words
    // still owed to the frame. The record's bus and fetch fields only matter after
    // the last tile.
    [[gnu::always_inline]] void plain_tiles_run(u32 n, const u8* spr_pix, u16 emphasis, u8 grey_mask) {
        const u32* pairs = pair_colours_for(emphasis, grey_mask);
        const u32 in = 8 - (15 - fx_shift);
        const u32 fine_y = (v >> 12) & 7;
        const u64 em = emphasis * 0x0001000100010001ull;
        u64 owed = (((colors >> 16 & 0xFF) | (colors & 0xFF00) << 8 | static_cast<u64>(colors & 0xFF) << 32) &
                    (grey_mask * 0x0000000100010001ull)) |
                   (em & 0x0000FFFFFFFFFFFFull);
        u16* out = cyc_frame + row + dot - 3;
        u8* plane = cyc_pixel_plane + row + dot;
        u64 index = 0;   // the last tile's palette indices, sprites included
        u8 name = 0, lo = 0, hi = 0, attr = attr_latch;
        for (u32 t = 0; t < n; ++t, out += 8, plane += 8, spr_pix += 8) {
            const u8* page = names[(v >> 10) & 3];
            name = page[v & 0x3FF];
            const u8 at = page[0x3C0 | ((v >> 4) & 0x38) | ((v >> 2) & 7)];
            const u8* pat = patterns[name >> 6] + ((name << 4 & 0x3F0) | fine_y);
            lo = pat[0];
            hi = pat[8];

            // As in tile(): pixel k takes the bits fine_x + k in from the left.
            u64 opaque = 0;
            index = 0;
            if (show_bg) {
                const u64 plo = kSpread[static_cast<u8>(shifters >> in)];
                const u64 phi = kSpread[static_cast<u8>(shifters >> (16 + in))];
                // Both attribute lanes' bytes with the latch's bits behind them.
                const u32 attrs = ((static_cast<u32>(shifters >> 24) & 0xFF00FF00u) | kLatchFill[attr]) >> in;
                const u64 a0 = kSpread[static_cast<u8>(attrs)];
                const u64 a1 = kSpread[static_cast<u8>(attrs >> 16)];
                opaque = plo | phi;
                index = plo | phi << 1 | ((a0 << 2 | a1 << 3) & opaque * 0x0C);
            }
            store64(plane, opaque);
            const u64 two = index | index >> 4;
            u64 left = pairs[two & 0xFF] | static_cast<u64>(pairs[two >> 16 & 0xFF]) << 32;
            u64 right = pairs[two >> 32 & 0xFF] | static_cast<u64>(pairs[two >> 48 & 0xFF]) << 32;
            u32 hit = 8;
            if (load64(spr_pix)) {
                u16 w[8];
                std::memcpy(w, &left, 8);
                std::memcpy(w + 4, &right, 8);
                u8 ix[8];
                store64(ix, index);
                hit = sprites_over_tile(spr_pix, opaque, [&](u32 k, u8 i) {
                    ix[k] = i;
                    w[k] = static_cast<u16>((P.palette[i] & 0x3F & grey_mask) | emphasis);
                });
                std::memcpy(&left, w, 8);
                std::memcpy(&right, w + 4, 8);
                index = load64(ix);
            }
            sprite0_stages_tile(hit);
            store64(reinterpret_cast<u8*>(out), owed | left << 48);
            store64(reinterpret_cast<u8*>(out + 4), left >> 16 | right << 48);
            owed = right >> 16;

            shifters = ((shifters << 8) & 0xFF00FF00FF00FF00ull) | static_cast<u64>(kLatchFill[attr]) << 32 | lo |
                       static_cast<u64>(hi) << 16;
            attr = (at >> (((v >> 4) & 4) | (v & 2))) & 3;
            if ((v & 0x1F) == 31) v = static_cast<u16>((v & ~0x1F) ^ 0x400);
            else v = static_cast<u16>((v + 1) & 0x7FFF);
        }
        const u8* pal = P.palette;
        colors = static_cast<u32>(pal[index >> 56] & 0x3F) | (pal[index >> 48 & 0xFF] & 0x3F) << 8 |
                 (pal[index >> 40 & 0xFF] & 0x3F) << 16 | static_cast<u32>(pal[index >> 32 & 0xFF] & 0x3F) << 24;
        par_chr = static_cast<u16>(bg_table | name << 4 | 8 | fine_y);
        octal_latch = static_cast<u8>(par_chr);
        vbus = static_cast<u16>((par_chr & 0xFF00) | hi);
        lo_plane = lo;
        fetch_data = hi_plane = hi;
        attribute = attr_latch = attr;
        fill = fill_for(attr_latch);
        dot += 8 * n;
        P.dot = static_cast<u16>(dot);
    }

    // Four bytes to four 16-bit lanes.
    static u64 widen(u64 x) {
        return (x & 0xFF) | (x & 0xFF00) << 8 | (x & 0xFF0000) << 16 | (x & 0xFF000000) << 24;
    }

    [[gnu::always_inline]] u8 name_read(u16 address, u32 at_dot) {
        if (!plain_names) return tile_read(address, at_dot);
        const u8 data = P.ciram[name_page[address >> 10 & 3] | (address & 0x3FF)];
        vbus = static_cast<u16>((address & 0xFF00) | data);
        return data;
    }

    // read at the dot it falls on: a board answering it may look at the dot.
    [[gnu::always_inline]] u8 tile_read(u16 address, u32 at_dot) {
        P.dot = static_cast<u16>(at_dot);
        return read(address);
    }

    // second_line(true) with the run's locals, less the sprite side.
    [[gnu::always_inline]] void second() {
        shifters = ((shifters << 1) & 0xFFFEFFFEFFFEFFFEull) | fill;
        if (commit) commit_fetch();
        sprite0_stages();
        wr = 0;
    }

    // ---- The end of the line: first_line_tail and second_line up to dot 337.

    // The sprite pattern address of pattern_address, on the local par_chr.
    [[gnu::always_inline]] u16 sprite_pattern() const {
        u16 r = P.sprite_row & 7;
        if (P.load_attr & 0x80) r = static_cast<u16>(7 - r);
        if (P.sprite16)
            return static_cast<u16>((P.load_tile & 1) << 12 | (par_chr & 0x0FE8) |
                                    (((P.sprite_row ^ (P.load_attr >> 4)) & 8) << 1) | r);
        return static_cast<u16>(P.sprite_table << 12 | (par_chr & 0x0FF8) | r);
    }

    // sprite_fetch(true) with the bus in locals: the read strobe is up on the even
    // dots, the address latch open on the odd ones.
    [[gnu::always_inline]] void sprite_fetch_run() {
        P.cur_has_s0 = P.next_has_s0;
        P.oam_addr = 0;
        if (P.oamc_disabled) oamc_take(P.oam2_addr);
        if (!(dot & 1)) octal_latch = static_cast<u8>(vbus);
        P.oam_buffer_in = P.oam2[P.oam2_addr];
        const u32 n = (dot - 257) / 8;
        const u16 h = P.sprite16 ? 16 : 8;
        switch ((dot - 1) & 7) {
        case 0:
            put_address(static_cast<u16>(0x2000 | (v & 0x0FFF)));
            if (!P.oam2_full) oam2_advance();
            break;
        case 1:
            P.sprite_row = static_cast<u16>((P.scanline & 0xFF) - P.oam_buffer);
            fetch_data = read(static_cast<u16>(0x2000 | (v & 0x0F00) | octal_latch));
            commit |= 1;
            if (!P.oam2_full) oam2_advance();
            break;
        case 2:
            P.load_tile = P.oam_buffer;
            put_address(static_cast<u16>(0x2000 | (v & 0x0FFF)));
            if (!P.oam2_full) oam2_advance();
            break;
        case 3:
            P.spr_attr[n] = P.load_attr = P.oam_buffer;
            fetch_data = read(static_cast<u16>(0x2000 | (v & 0x0F00) | octal_latch));
            commit |= 1;
            break;
        case 4:
            P.spr_x[n] = P.oam_buffer;
            par_chr = static_cast<u16>(sprite_pattern() & ~8);
            put_address(par_chr);
            break;
        case 5: {
            par_chr = static_cast<u16>(sprite_pattern() & ~8);
            u8 b = read(static_cast<u16>((par_chr & 0x1F00) | octal_latch));
            if (P.spr_attr[n] & 0x40) b = reverse_bits(b);
            P.spr_lo[n] = P.sprite_row >= h ? 0 : b;
            break;
        }
        case 6:
            par_chr = static_cast<u16>(sprite_pattern() | 8);
            put_address(par_chr);
            break;
        default: {
            par_chr = static_cast<u16>(sprite_pattern() | 8);
            u8 b = read(static_cast<u16>((par_chr & 0xFF00) | octal_latch));
            if (P.spr_attr[n] & 0x40) b = reverse_bits(b);
            P.spr_hi[n] = P.sprite_row >= h ? 0 : b;
            if (!P.oam2_full) oam2_advance();
            break;
        }
        }
    }

    // ---- Whole slots and tiles of the line end, for a board that neither watches
    // the bus nor follows the read strobe (nor counts cycles): nothing outside
    // sees these dots one at a time, so each dot's position in its slot is known
    // when the code is built. The reads stay in their order.

    // The sprite-0 stages of several second halves at once (three or more): a hit
    // under way has reached the flag by then.
    static void sprite0_stages_many() {
        u16 stages;
        std::memcpy(&stages, &P.s0hit_pending1, 2);
        if (stages) {
            P.s0hit = 1;
            P.s0hit_pending1 = 0;
            P.s0hit_pending2 = 0;
        }
        P.s0hit_late = P.s0hit;
    }

    // What every first and second half of a whole slot or tile leaves behind once
    // it is over: the colour pipeline holds the last colour four times, the OAM
    // latches hold what secondary OAM shows at its address.
    void whole_dots_done(u8 oam_shown) {
        P.dot = static_cast<u16>(dot += 8);
        P.overflow_late = P.overflow;
        P.oam_latch = P.oam_buffer = P.oam_buffer_in = oam_shown;
        colors = (colors & 0xFF) * 0x01010101u;
        sprite0_stages_many();
        wr = 0;
    }

    // For the whole slots and tiles: the pattern reads plain_read would answer, by
    // their 1 KB page (null where the board answers), with the nametable pages of
    // prepare_tiles. Nothing of a run can change them.
    const u8* chr_page[8];

    void prepare_end() {
        prepare_tiles();
        if (cart_plain_chr_board != cyc_cart.board) {
            for (const u8*& page : chr_page) page = nullptr;
            return;
        }
        const u32 mask = cyc_cart.chr_ciram_mask, size = cyc_cart.chr_size;
        u8* const chr = cyc_cart.chr;
        for (u32 k = 0; k < 8; ++k) {
            const u32 off = cyc_cart.chr_off[k];
            const bool ok = !((mask >> k) & 1) & !(off & 0x3FF) & (off + 0x400 <= size);
            chr_page[k] = ok ? chr + off : nullptr;
        }
    }

    // read for a whole slot or tile, the octal latch holding the address's low
    // byte: a plain read straight from its page.
    [[gnu::always_inline]] u8 end_pattern(u16 address) {
        if (const u8* page = chr_page[address >> 10 & 7]) {
            const u8 data = page[address & 0x3FF];
            vbus = static_cast<u16>((address & 0xFF00) | data);
            return data;
        }
        return read(address);
    }

    [[gnu::always_inline]] u8 end_name(u16 address) {
        if (!plain_names) return read(address);
        const u8 data = P.ciram[name_page[address >> 10 & 3] | (address & 0x3FF)];
        vbus = static_cast<u16>((address & 0xFF00) | data);
        return data;
    }

    // The eight dots of one sprite's fetch (sprite_fetch_run), from dot 256 + 8n with
    // both halves: secondary OAM's four bytes, the nametable read twice, the two
    // pattern reads. kFirst: slot 0, which leaves dots 256 and 257 (the y increment,
    // then the horizontal copy one read later), shows three pixels and shifts the
    // background once more. A plain read leaves nothing but its value on the bus,
    // so where the next read covers it (the first nametable read, the low pattern
    // byte of a slot out of range) it is not made.
    template <bool kFirst>
    [[gnu::always_inline]] void sprite_slot(u16 emphasis, u8 grey_mask, bool copy_v) {
        const u32 n = (dot - 256) / 8;
        wr = 0;   // the first read follows a second half
        P.cur_has_s0 = P.next_has_s0;
        P.oam_addr = 0;
        u16 v_put = v;
        if (kFirst) {
            const u32 c = colors;
            u16* out = cyc_frame + row + 253;
            out[0] = static_cast<u16>((c >> 16 & grey_mask) | emphasis);
            out[1] = static_cast<u16>((c >> 8 & grey_mask) | emphasis);
            out[2] = static_cast<u16>((c & grey_mask) | emphasis);
            shifters = ((shifters << 1) & 0xFFFEFFFEFFFEFFFEull) | fill;
            v = v_put = copy_v ? static_cast<u16>(P.w2006_old_v & P.w2006_value & 0x7FFF) : next_y(v);
            v = static_cast<u16>((v & 0x7BE0) | (P.t & 0x041F));
        }
        // Secondary OAM's four bytes; the address moves after each but the last,
        // and once more at the end of the slot.
        u8 y, tile, attr, x;
        const u32 a = P.oam2_addr;
        if (P.oam2_full) {
            y = tile = attr = x = P.oam2[a];
        } else if (a <= 28) {
            y = P.oam2[a];
            tile = P.oam2[a + 1];
            attr = P.oam2[a + 2];
            x = P.oam2[a + 3];
            P.oam2_addr = static_cast<u8>((a + 4) & 31);
            P.oam2_full = a == 28;
        } else {
            auto take = [] {
                const u8 b = P.oam2[P.oam2_addr];
                if (!P.oam2_full) oam2_advance();
                return b;
            };
            y = take();
            tile = take();
            attr = take();
            x = take();
        }
        const u16 sprite_row = static_cast<u16>((P.scanline & 0xFF) - y);
        P.sprite_row = sprite_row;
        P.load_tile = tile;
        P.spr_attr[n] = P.load_attr = attr;
        P.spr_x[n] = x;
        const u16 name = static_cast<u16>(0x2000 | (v & 0x0FFF));
        if (!plain_names) {
            octal_latch = static_cast<u8>(v_put);
            read(static_cast<u16>(0x2000 | (v & 0x0F00) | octal_latch));
        }
        octal_latch = static_cast<u8>(v);
        fetch_data = end_name(name);
        const bool tall = P.sprite16 != 0;
        const bool blank = sprite_row >= (tall ? 16 : 8);
        u16 r = sprite_row & 7;
        if (attr & 0x80) r = static_cast<u16>(7 - r);
        const u16 lo_at = tall ? static_cast<u16>((tile & 1) << 12 | (tile & 0xFE) << 4 |
                                                   ((sprite_row ^ (attr >> 4)) & 8) << 1 | r)
                               : static_cast<u16>(P.sprite_table << 12 | tile << 4 | r);
        const u16 hi_at = static_cast<u16>(lo_at | 8);
        par_chr = hi_at;
        octal_latch = static_cast<u8>(hi_at);
        u8 lo = 0, hi;
        const u8* lo_page = chr_page[lo_at >> 10 & 7];   // the high byte's page too
        if (blank && lo_page) {
            hi = end_pattern(hi_at);
            P.spr_lo[n] = 0;
            P.spr_hi[n] = 0;
        } else {
            if (lo_page) {
                lo = lo_page[lo_at & 0x3FF];
            } else {
                octal_latch = static_cast<u8>(lo_at);
                lo = read(lo_at);
                octal_latch = static_cast<u8>(hi_at);
            }
            hi = end_pattern(hi_at);
            if (attr & 0x40) {
                lo = reverse_bits(lo);
                hi = reverse_bits(hi);
            }
            P.spr_lo[n] = blank ? 0 : lo;
            P.spr_hi[n] = blank ? 0 : hi;
        }
        whole_dots_done(x);
    }

    // Slots 1-7 from dot 256 + 8n on, as many in a row (up to most) as are out of
    // range with plain pattern reads: their units take no pattern, and of their
    // reads only the last slot's can be seen, in what they leave on the bus and
    // in the latches. Returns the slots taken.
    [[gnu::always_inline]] u32 blank_slots(u32 most) {
        if (!plain_names) return 0;
        const u32 first = (dot - 256) / 8;
        const u16 line = P.scanline & 0xFF;
        const bool tall = P.sprite16 != 0;
        const u16 h = tall ? 16 : 8;
        const u16 table = static_cast<u16>(P.sprite_table << 12);
        u32 a = P.oam2_addr;
        bool full = P.oam2_full != 0;
        u8 y = 0, tile = 0, attr = 0, x = 0;
        u16 hi_at = 0;
        u32 n = first;
        for (const u32 end = first + most; n < end; ++n) {
            u8 sy, st, sa, sx;
            u32 next = a;
            if (full) {
                sy = st = sa = sx = P.oam2[a];
            } else if (a <= 28) {
                sy = P.oam2[a];
                st = P.oam2[a + 1];
                sa = P.oam2[a + 2];
                sx = P.oam2[a + 3];
                next = a + 4;
            } else {
                break;
            }
            const u16 sprite_row = static_cast<u16>(line - sy);
            if (sprite_row < h) break;
            u16 r = sprite_row & 7;
            if (sa & 0x80) r = static_cast<u16>(7 - r);
            const u16 at = tall ? static_cast<u16>((st & 1) << 12 | (st & 0xFE) << 4 |
                                                   ((sprite_row ^ (sa >> 4)) & 8) << 1 | r | 8)
                                : static_cast<u16>(table | st << 4 | r | 8);
            if (!chr_page[at >> 10 & 7]) break;
            if (next == 32) {
                next = 0;
                full = true;
            }
            a = next;
            P.spr_attr[n] = sa;
            P.spr_x[n] = sx;
            P.spr_lo[n] = 0;
            P.spr_hi[n] = 0;
            y = sy;
            tile = st;
            attr = sa;
            x = sx;
            hi_at = at;
        }
        const u32 taken = n - first;
        if (!taken) return 0;
        P.oam2_addr = static_cast<u8>(a);
        P.oam2_full = full;
        P.cur_has_s0 = P.next_has_s0;
        P.oam_addr = 0;
        P.sprite_row = static_cast<u16>(line - y);
        P.load_tile = tile;
        P.load_attr = attr;
        octal_latch = static_cast<u8>(v);
        fetch_data = end_name(static_cast<u16>(0x2000 | (v & 0x0FFF)));
        par_chr = hi_at;
        octal_latch = static_cast<u8>(hi_at);
        end_pattern(hi_at);
        dot += 8 * (taken - 1);
        whole_dots_done(x);
        return taken;
    }

    // The eight dots of one of the next line's first two tiles (sprite_tail and
    // fetch), from dot 320 or 328 with both halves.
    [[gnu::always_inline]] void next_tile() {
        wr = 0;
        tile_fetch();
        whole_dots_done(P.oam2[P.oam2_addr]);
    }

    // A tile's four fetches and what its second halves do with them: the
    // shifters move eight times and take the patterns in, v moves on.
    [[gnu::always_inline]] void tile_fetch() {
        const u16 nt = static_cast<u16>(0x2000 | (v & 0x0FFF));
        octal_latch = static_cast<u8>(nt);
        const u8 name = end_name(nt);
        const u16 at = static_cast<u16>(0x23C0 | (v & 0x0C00) | ((v >> 4) & 0x38) | ((v >> 2) & 7));
        octal_latch = static_cast<u8>(at);
        const u8 attr_byte = end_name(at);
        par_chr = static_cast<u16>((bg_table | (name << 4) | ((v >> 12) & 7)) & ~8);
        octal_latch = static_cast<u8>(par_chr);
        lo_plane = end_pattern(par_chr);
        par_chr |= 8;
        octal_latch = static_cast<u8>(par_chr);
        fetch_data = hi_plane = end_pattern(par_chr);
        attribute = (attr_byte >> (4 * ((v >> 6) & 1) + 2 * ((v >> 1) & 1))) & 3;
        // Eight shifts with the old latch's fill, then the new patterns below.
        shifters = ((shifters << 8) & 0xFF00FF00FF00FF00ull) | fill * 0xFF;
        shifters = (shifters & ~0x00FF00FFull) | lo_plane | static_cast<u64>(hi_plane) << 16;
        attr_latch = attribute;
        fill = fill_for(attr_latch);
        if ((v & 0x1F) == 31) v = static_cast<u16>((v & ~0x1F) ^ 0x400);
        else v = static_cast<u16>((v + 1) & 0x7FFF);
        commit = 0;
    }

    // The next line's first tile (from dot 0 with both halves) where the left
    // column hides the background and no sprite shows: the fetches, and eight
    // pixels of backdrop, of which the pipeline puts out the first five. The
    // sprite side runs on its own.
    [[gnu::always_inline]] void left_backdrop(u16 emphasis, u8 grey_mask) {
        record_line();
        tile_fetch();
        const u8 c = P.palette[0] & 0x3F;
        std::memset(cyc_pixel_plane + row, 0, 8);
        const u16 out = static_cast<u16>((c & grey_mask) | emphasis);
        for (u32 k = 0; k < 5; ++k) cyc_frame[row + k] = out;
        colors = c * 0x01010101u;
        P.dot = static_cast<u16>(dot += 8);
        sprite0_stages_many();
        wr = 0;
    }

    // Dots 337-340 and the next line's dot 0, from dot 336 with both halves: the
    // nametable byte read twice, secondary OAM's address reset (set at 339, landing
    // in 340's second half), the move to the next line, which is a visible one,
    // and the idle fetch of dot 0.
    [[gnu::always_inline]] void line_turn() {
        wr = 0;
        const u8 shown = P.oam2[P.oam2_addr];
        const u16 nt = static_cast<u16>(0x2000 | (v & 0x0FFF));
        octal_latch = static_cast<u8>(nt);
        const u8 name = end_name(nt);
        par_chr = static_cast<u16>((par_chr & 0x100F) | name << 4);
        fetch_data = plain_names ? name : read(nt);
        P.oam2_addr = 0;
        P.oam2_full = 0;
        dot = 0;
        row += PPU_WIDTH;
        ++P.scanline;
        cyc_timing.extra_line = 0;
        cyc_timing.extra_active = 0;
        if (static_cast<i32>(P.scanline) == cyc_frame_event_line) {
            cyc_stop = 1;
            cyc_frame_event = 1;
        }
        P.dot = 0;
        oam2_advance();
        octal_latch = fetch_data;
        par_chr = static_cast<u16>((bg_table | (par_chr & 0x0FF8) | ((v >> 12) & 7)) & 0x1FF7);
        vbus = par_chr;
        P.overflow_late = P.overflow;
        P.oam_latch = P.oam_buffer = P.oam_buffer_in = shown;
        colors = (colors & 0xFF) * 0x01010101u;
        sprite0_stages_many();
    }

    // No sprite shows in the next eight dots: every unit either holds no pattern
    // bits or is still eight or more dots from its first pixel. sprite_shift then
    // only counts the units down.
    static bool sprites_wait8() {
        if (P.skipped_dot) return false;
        const u64 live = lanes_nonzero(load64(P.spr_lo) | load64(P.spr_hi));
        const u64 far = lanes_nonzero(load64(P.spr_x) & 0xF8F8F8F8F8F8F8F8ull);
        return !(live & ~far);
    }

    // Eight of sprite_shift's steps where sprites_wait8 holds.
    static void sprites_pass8() {
        u8* x = P.spr_x;
        for (u32 k = 0; k < 8; ++k) x[k] = static_cast<u8>(x[k] >= 8 ? x[k] - 8 : 0);
    }

    // Whether the line end's slots, tiles and turn may run whole from here.
    bool whole_ok() const { return !watches && !latch && !(P.oamc_disabled | P.oamc_disabled_now); }

    // first_line, first_line_tail and, past dot 340, the full sequence of the next
    // visible line's first dots, with the run's locals. copy_v: the $2006 copy
    // landed in the first half before the run.
    [[gnu::always_inline]] void first_end(u16 emphasis, u8 grey_mask, bool& copy_v) {
        if (dot == 256) {
            if (copy_v) v = static_cast<u16>(P.w2006_old_v & P.w2006_value & 0x7FFF);
            else v = next_y(v);
        } else if (dot == 257) {
            v = static_cast<u16>((v & 0x7BE0) | (P.t & 0x041F));
        }
        copy_v = false;
        if (dot == 340) {
            // The next line is a visible one, so it is the plain move of the dot
            // advance.
            dot = 0;
            row += PPU_WIDTH;
            ++P.scanline;
            cyc_timing.extra_line = 0;
            cyc_timing.extra_active = 0;
            if (static_cast<i32>(P.scanline) == cyc_frame_event_line) {
                cyc_stop = 1;
                cyc_frame_event = 1;
            }
        } else {
            ++dot;
        }
        P.dot = static_cast<u16>(dot);
        P.overflow_late = P.overflow;
        const u8 rd = static_cast<u8>((dot + 1) & 1);
        if (latch && chr_latch_wanted()) cart_chr_latch_update(rd);
        P.oam_latch = P.oam_buffer;
        if (oam2_reset) --oam2_reset;
        if (dot <= 256) {
            sprite_step_line();
            if (dot == 63 || dot == 255) oam2_reset = 3;
            if (dot == 0) {
                // The idle fetch: the read strobe is up, the background's pattern
                // address goes out.
                colors = colors << 8 | (colors & 0xFF);
                octal_latch = static_cast<u8>(vbus);
                par_chr = static_cast<u16>((bg_table | (par_chr & 0x0FF8) | ((v >> 12) & 7)) & 0x1FF7);
                vbus = par_chr;
            } else {
                if (dot == 1) record_line();
                fetch();
                colors = colors << 8 | (dot <= 8 ? pixel<false, true>(nullptr) : pixel<false>(nullptr));
                sprite_shift();
            }
        } else {
            if (dot <= 320) {
                sprite_fetch_run();
            } else {
                if (P.oamc_disabled || P.oamc_disabled_now) oamc_take(P.oam2_addr);
                P.oam_buffer_in = P.oam2[P.oam2_addr];
                if (dot == 339) oam2_reset = 3;
                if (dot <= 338) {
                    fetch();   // dots 337 and 338 fetch the nametable byte as the tiles do
                } else if (dot == 339) {
                    put_address(static_cast<u16>(0x2000 | (v & 0x0FFF)));
                } else {
                    octal_latch = static_cast<u8>(vbus);
                    fetch_data = read(vbus);
                }
            }
            colors = colors << 8 | (colors & 0xFF);
        }
        if (dot >= 4 && dot <= 259) cyc_frame[row + dot - 4] = static_cast<u16>((colors >> 24 & grey_mask) | emphasis);
        if (watches) cart_ppu_addr_notify(vbus);
    }

    // scanline_record with the run's v.
    void record_line() const {
        u8* r = cyc_scanline_regs[P.scanline];
        r[0] = static_cast<u8>(v);
        r[1] = static_cast<u8>(v >> 8);
        r[2] = P.fine_x;
        r[3] = static_cast<u8>(P.sprite16 << 5 | P.bg_table << 4 | P.sprite_table << 3);
        r[4] = static_cast<u8>(P.emphasis << 5 | P.show_spr << 4 | P.show_bg << 3 | P.show_spr8 << 2 |
                               P.show_bg8 << 1 | P.greyscale);
        r[5] = 0;
    }

    // second_line with the run's locals: the shifters stand still from dot 258 to
    // 320 and after 336.
    [[gnu::always_inline]] void second_end() {
        if ((dot >= 1 && dot <= 257) || (dot >= 321 && dot <= 336))
            shifters = ((shifters << 1) & 0xFFFEFFFEFFFEFFFEull) | fill;
        if (oam2_reset && --oam2_reset == 0) {
            P.oam2_addr = 0;
            P.oam2_full = 0;
        }
        if (commit) commit_fetch(dot >= 256 && dot <= 320);
        P.oam_buffer = P.oam_buffer_in;
        sprite0_stages();
        wr = 0;
    }

    // ppu_increment_y on a value.
    static u16 next_y(u16 v) {
        if ((v & 0x7000) != 0x7000) return static_cast<u16>((v + 0x1000) & 0x7FFF);
        v &= 0x0FFF;
        u16 y = (v >> 5) & 31;
        if (y == 29) {
            y = 0;
            v ^= 0x800;
        } else if (y == 31) {
            y = 0;
        } else {
            ++y;
        }
        return static_cast<u16>(((v & ~0x03E0) | y << 5) & 0x7FFF);
    }
};

// The output pixel's emphasis bits, in the order the region wires them.
inline u16 output_emphasis() {
    u32 e = P.emphasis;
    if (cyc_region.pal) e = (e & 4) | ((e & 1) << 1) | ((e >> 1) & 1);
    return static_cast<u16>(e << 6);
}

// The evaluation's part of the record as a run's locals, with PpuState's names so
// that secondary_clear_quiet and evaluate_quiet serve both.
struct SpriteEval {
    const u8* oam;
    u8* oam2;
    u16 scanline;
    u8 sprite16;
    u8 oam_addr;
    u8 oam2_addr;
    u8 oam2_full;
    u8 eval_tick;
    u8 eval_wrapped;
    u8 eval_nine;
    u8 eval_odd_corrupt;
    u8 oam_buffer_in;
    u8 oam_buffer;
    u8 overflow;
    u8 next_has_s0;
    u16 sprite_row;

    void load() {
        oam = P.oam;
        oam2 = P.oam2;
        scanline = P.scanline;
        sprite16 = P.sprite16;
        oam_addr = P.oam_addr;
        oam2_addr = P.oam2_addr;
        oam2_full = P.oam2_full;
        eval_tick = P.eval_tick;
        eval_wrapped = P.eval_wrapped;
        eval_nine = P.eval_nine;
        eval_odd_corrupt = P.eval_odd_corrupt;
        oam_buffer_in = P.oam_buffer_in;
        oam_buffer = P.oam_buffer;
        overflow = P.overflow;
        next_has_s0 = P.next_has_s0;
        sprite_row = P.sprite_row;
    }

    void store() const {
        P.oam_addr = oam_addr;
        P.oam2_addr = oam2_addr;
        P.oam2_full = oam2_full;
        P.eval_tick = eval_tick;
        P.eval_wrapped = eval_wrapped;
        P.eval_nine = eval_nine;
        P.eval_odd_corrupt = eval_odd_corrupt;
        P.oam_buffer_in = oam_buffer_in;
        P.oam_buffer = oam_buffer;
        P.overflow = overflow;
        P.next_has_s0 = next_has_s0;
        P.sprite_row = sprite_row;
    }

    // Whole pairs of dots (odd, even) of the evaluation past dot 66 where no sprite
    // comes into range and no copy is under way: each pair looks at one sprite's Y
    // (or, past the wrap, only moves the address). Runs while pairs <= max and
    // returns the pairs taken; the first pair it cannot take is left to the dots.
    // latch: the OAM latch after the last pair taken.
    u32 skip_pairs(u32 max, u8& latch) {
        if (eval_tick || eval_odd_corrupt || !max) return 0;
        const u8* const table = oam;
        u32 n = 0;
        u8 a = oam_addr;
        if (eval_wrapped) {
            // Only the address moves, a sprite a pair; the latch shows the last
            // byte looked at, the buffer the secondary byte.
            const u8 last = static_cast<u8>((a & ~3) + 4 * (max - 1));
            latch = max > 1 ? table[last] : table[a];
            oam_addr = static_cast<u8>(last + 4);
            oam_buffer = oam_buffer_in = oam2[oam2_addr];
            return max;
        }
        const u16 line = scanline & 0xFF;
        const u16 h = sprite16 ? 16 : 8;
        if (!oam2_full) {
            // In range: Y within [low, line], that is Y - low <= line - low as bytes.
            const u8 low = static_cast<u8>(line + 1 >= h ? line + 1 - h : 0);
            const u8 width = static_cast<u8>(line - low);
            u8 y = 0;
            // One sprite; false where the search stops at it (in range) or after
            // it (the last sprite: the address wraps to 0).
            auto step = [&] {
                const u8 ny = table[a];
                if (static_cast<u16>(line - ny) < h) return false;   // in range: a copy starts
                y = ny;
                ++n;
                if (a >= 252) {
                    a = 0;
                    eval_wrapped = 1;
                    return false;
                }
                a = static_cast<u8>((a + 4) & ~3);
                return true;
            };
            bool on = !(a & 3) || step();
            if (on) {
                // Four sprites' Y at once; the first in range stops the search.
                typedef u8 Bytes16 __attribute__((vector_size(16)));
                constexpr u64 kYs = 0x000000FF000000FFull;
                u32 at = a;
                const u32 fit = (256 - at) / 16;
                for (u32 blocks = (max - n) / 4 < fit ? (max - n) / 4 : fit; blocks; --blocks) {
                    Bytes16 x;
                    std::memcpy(&x, table + at, 16);
                    const Bytes16 in = reinterpret_cast<Bytes16>((x - low) <= width);
                    u64 half[2];
                    std::memcpy(half, &in, 16);
                    const u64 h0 = half[0] & kYs, h1 = half[1] & kYs;
                    if (h0 | h1) {
                        const u32 j = h0 ? static_cast<u32>(__builtin_ctzll(h0)) / 32
                                         : 2 + static_cast<u32>(__builtin_ctzll(h1)) / 32;
                        if (j) y = table[at + 4 * (j - 1)];
                        n += j;
                        at += 4 * j;
                        on = false;
                        break;
                    }
                    n += 4;
                    at += 16;
                }
                if (at != a) {
                    if (on) y = table[at - 4];
                    if (at == 256) {
                        at = 0;
                        eval_wrapped = 1;
                        on = false;
                    }
                    a = static_cast<u8>(at);
                }
                while (on && n < max) on = step();
            }
            if (!n) return 0;
            oam_addr = a;
            latch = oam_buffer = oam_buffer_in = y;
            oam2[oam2_addr] = y;
            sprite_row = static_cast<u16>(line - y);
            return n;
        }
        // Eight found: the search for a ninth steps the address diagonally (by
        // five, by one at the end of a sprite) until the ninth is found.
        u8 y = 0;
        for (; n < max; ++n) {
            const u8 ny = table[a];
            if (static_cast<u16>(line - ny) < h && !eval_nine) break;
            y = ny;
            const u8 na = eval_nine ? static_cast<u8>((a + 4) & ~3) : static_cast<u8>(a + 1 + ((a & 3) != 3 ? 4 : 0));
            if (na < a && na <= 3) {
                a = na;
                eval_wrapped = 1;
                ++n;
                break;
            }
            a = na;
        }
        if (!n) return 0;
        oam_addr = a;
        latch = y;
        oam_buffer = oam_buffer_in = oam2[oam2_addr];
        sprite_row = static_cast<u16>(line - y);
        return n;
    }
};

// The sprite side of a mode-3 run: the evaluation and the OAM latches of dots
// 9-253 touch nothing the background side reads or writes (and it touches none
// of theirs), so a run takes them first, as their own loop. lead: the run opens
// with the second half of the current dot; the run's dots then follow with both
// halves, the last without its second half when lead.
[[gnu::always_inline]] inline void sprite_side_run(bool lead, u32 dots, u8& oam2_reset) {
    SpriteEval s;
    s.load();
    u8 latch = P.oam_latch;
    u8 late = P.overflow_late;
    u32 dot = P.dot;
    const u32 end = dot + dots;
    // The last dot whose second half the run takes, and the last the evaluation
    // may take in pairs.
    const u32 last_whole = lead ? end - 1 : end;
    const u32 pairs_end = last_whole < 254 ? last_whole : 254;
    auto second = [&] {
        if (oam2_reset && --oam2_reset == 0) {
            s.oam2_addr = 0;
            s.oam2_full = 0;
        }
        s.oam_buffer = s.oam_buffer_in;
    };
    if (lead) second();
    while (dot < end) {
        ++dot;
        if ((dot & 1) && dot >= 3 && dot <= 61 && !oam2_reset && dot + 1 <= last_whole) {
            // The clear from an odd dot on: the buffer holds $FF from its first
            // dot, and each even dot writes it into the secondary OAM.
            const u32 last = last_whole < 62 ? last_whole : 62;
            u32 writes = (last - dot + 1) / 2;
            if (!s.oam2_full) {
                const u32 room = 32u - s.oam2_addr;
                const u32 m = writes < room ? writes : room;
                std::memset(s.oam2 + s.oam2_addr, 0xFF, m);
                writes -= m;
                s.oam2_addr = static_cast<u8>((s.oam2_addr + m) & 31);
                if (m == room) s.oam2_full = 1;
            }
            if (writes) s.oam2[s.oam2_addr] = 0xFF;
            late = s.overflow;
            latch = s.oam_buffer = s.oam_buffer_in = 0xFF;
            dot = last;
            continue;
        }
        if ((dot & 1) && dot >= 67 && !oam2_reset && dot + 1 <= pairs_end) {
            const u32 taken = s.skip_pairs((pairs_end - dot + 1) / 2, latch);
            if (taken) {
                late = s.overflow;
                dot += 2 * taken - 1;
                continue;
            }
        }
        late = s.overflow;
        latch = s.oam_buffer;
        if (oam2_reset) --oam2_reset;
        if (dot <= 64) secondary_clear_quiet(s, static_cast<u16>(dot));
        else evaluate_quiet(s, static_cast<u16>(dot));
        if (dot == 63 || dot == 255) oam2_reset = 3;
        if (lead && dot == end) break;
        second();
    }
    s.store();
    P.oam_latch = latch;
    P.overflow_late = late;
}

// Whole cycles in the order of run_cycle_halves (ticks 1-11, then 0), as a
// straight run of dots: alignments 0 and 1 open each cycle with a second half.
// The board's cycle stamp moves where tick 0 falls when it wants one: before the
// cycle's third first half (0), after it (1, 2) or after its third second half (3).
template <bool kBatch>
void line_span(u32 cycles, u8 align, bool stamp, const u8* spr_pix) {
    LineRun r;
    r.load();
    const u16 emphasis = output_emphasis();
    const u8 grey_mask = P.greyscale ? 0x30 : 0xFF;
    const u32 dots = cycles * 3;
    const bool lead = align <= 1;
    sprite_side_run(lead, dots, r.oam2_reset);
    if (lead) r.second();
    if (!stamp) {
        // Without a board that counts cycles the halves simply alternate.
        const u32 pairs = lead && dots ? dots - 1 : dots;
        const bool tiles = kBatch && !r.watches && !r.latch;
        if (tiles) r.prepare_tiles();
        for (u32 k = 0; k < pairs;) {
            if (tiles && (r.dot & 7) == 0 && pairs - k >= 8 && !r.wr && !r.commit) {
                const u32 n = (pairs - k) / 8;
                if (r.plain_tiles) {
                    r.plain_tiles_run(n, spr_pix + k, emphasis, grey_mask);
                    k += 8 * n;
                    continue;
                }
                for (u32 t = 0; t < n; ++t, k += 8) r.tile(spr_pix + k, emphasis, grey_mask);
                continue;
            }
            r.first<kBatch>(kBatch ? spr_pix + k : nullptr, emphasis, grey_mask);
            r.second();
            ++k;
        }
        if (lead && dots) r.first<kBatch>(kBatch ? spr_pix + pairs : nullptr, emphasis, grey_mask);
        r.store(dots, lead);
        return;
    }
    u32 third = 0;
    for (u32 k = 0; k < dots; ++k) {
        const bool tick0 = stamp && ++third == 3;
        if (tick0) {
            third = 0;
            if (align == 0) ++cyc_hw.cycles;
        }
        r.first<kBatch>(kBatch ? spr_pix + k : nullptr, emphasis, grey_mask);
        if (tick0 && (align == 1 || align == 2)) ++cyc_hw.cycles;
        if (lead && k + 1 == dots) break;
        r.second();
        if (tick0 && align == 3) ++cyc_hw.cycles;
    }
    r.store(dots, lead);
}

// line_span through the end of the line: from any dot of mode 3, past the sprite
// fetches, the line's v updates and the next line's first tiles, on into the
// next visible line. Its first eight dots leave mode 3 to the full sequence,
// which decides anew from dot 8.
void line_end_dots(u32 cycles, u8 align, bool stamp);
void line_end_span(u32 cycles, u8 align, bool stamp) {
    const u16 line = P.scanline;
    line_end_dots(cycles, align, stamp);
    if (P.scanline != line) ppu_run_mode = P.dot >= 8 ? PPU_MODE_LINE : PPU_MODE_FULL;
}

void line_end_dots(u32 cycles, u8 align, bool stamp) {
    LineRun r;
    r.load();
    bool copy_v = P.copy_v != 0;
    const u16 emphasis = output_emphasis();
    const u8 grey_mask = P.greyscale ? 0x30 : 0xFF;
    const u32 dots = cycles * 3;
    const bool lead = align <= 1;
    if (lead) r.second_end();
    if (!stamp) {
        const u32 pairs = lead && dots ? dots - 1 : dots;
        const bool whole = r.whole_ok();
        bool prepared = false;
        for (u32 k = 0; k < pairs;) {
            const u32 d = r.dot;
            const u32 room = pairs - k;
            if (whole && !(d & 7) && room >= 8 && !r.commit) {
                // The next line's first tile: all backdrop where the left column
                // hides the background, else as the rest of the line (with a line
                // before it whose end the tile's pipeline must not overwrite).
                const bool hidden = !r.show_bg8 || !r.show_bg;
                if (d <= 248 && (d >= 8 || hidden || r.row != 0) && !r.wr && LineRun::sprites_wait8()) {
                    if (!prepared) {
                        r.prepare_end();
                        prepared = true;
                    }
                    // A tile of the line's last background dots or the next line's
                    // first: the evaluation as its own run, then the tile with no
                    // sprite pixels, then the units' count-down.
                    static constexpr u8 kNoSprites[8] = {};
                    sprite_side_run(false, 8, r.oam2_reset);
                    if (d == 0 && hidden) {
                        r.left_backdrop(emphasis, grey_mask);
                    } else if (d == 0) {
                        // The tile's colour pipeline reaches three dots back, where
                        // the line before ends; its first three dots write nothing.
                        r.record_line();
                        u16 kept[3];
                        std::memcpy(kept, cyc_frame + r.row - 3, sizeof kept);
                        r.tile(kNoSprites, emphasis, grey_mask);
                        std::memcpy(cyc_frame + r.row - 3, kept, sizeof kept);
                    } else {
                        r.tile(kNoSprites, emphasis, grey_mask);
                    }
                    LineRun::sprites_pass8();
                    copy_v = false;
                    k += 8;
                    continue;
                }
                if (d >= 256 && d < 336 && !r.oam2_reset) {
                    if (!prepared) {
                        r.prepare_end();
                        prepared = true;
                    }
                    u32 taken = 1;
                    if (d == 256) {
                        r.sprite_slot<true>(emphasis, grey_mask, copy_v);
                    } else if (d < 320) {
                        const u32 most = (room / 8 < (320 - d) / 8) ? room / 8 : (320 - d) / 8;
                        taken = r.blank_slots(most);
                        if (!taken) {
                            r.sprite_slot<false>(emphasis, grey_mask, copy_v);
                            taken = 1;
                        }
                    } else {
                        r.next_tile();
                    }
                    copy_v = false;
                    k += 8 * taken;
                    continue;
                }
            }
            if (whole && d == 336 && room >= 5 && !r.oam2_reset && !r.commit) {
                if (!prepared) {
                    r.prepare_end();
                    prepared = true;
                }
                r.line_turn();
                k += 5;
                continue;
            }
            r.first_end(emphasis, grey_mask, copy_v);
            r.second_end();
            ++k;
        }
        if (lead && dots) r.first_end(emphasis, grey_mask, copy_v);
        r.store(dots, lead);
        return;
    }
    u32 third = 0;
    for (u32 k = 0; k < dots; ++k) {
        const bool tick0 = stamp && ++third == 3;
        if (tick0) {
            third = 0;
            if (align == 0) ++cyc_hw.cycles;
        }
        r.first_end(emphasis, grey_mask, copy_v);
        if (tick0 && (align == 1 || align == 2)) ++cyc_hw.cycles;
        if (lead && k + 1 == dots) break;
        r.second_end();
        if (tick0 && align == 3) ++cyc_hw.cycles;
    }
    r.store(dots, lead);
}

// The light gun samples every output pixel with its own dot count: it keeps the
// half-steps.
inline bool line_run_ok() { return !cyc_zapper.port; }

}  // namespace

// ---------------------------------------------------------------------------
// The bus towards the cartridge.

u8 ppu_bus_read() { return bus_read_at(P.vbus); }

void ppu_increment_y() {
    if (P.copy_v) {
        P.v = static_cast<u16>(P.w2006_old_v & P.w2006_value & 0x7FFF);
        return;
    }
    u16 v = P.v;
    if ((v & 0x7000) != 0x7000) {
        v = static_cast<u16>(v + 0x1000);
    } else {
        v &= 0x0FFF;
        u16 y = (v >> 5) & 31;
        if (y == 29) {
            y = 0;
            v ^= 0x800;
        } else if (y == 31) {
            y = 0;
        } else {
            ++y;
        }
        v = static_cast<u16>((v & ~0x03E0) | y << 5);
    }
    P.v = v & 0x7FFF;
}

// Writes of the $2007 pipeline land on the bus address, which is not always v.
void ppu_bus_write_data() {
    const u16 a = static_cast<u16>((P.vbus & 0x3F00) | P.octal_latch);
    const u8 data = P.write_data;
    if (a >= 0x3F00) {
        P.palette[(P.vbus & 3) ? (P.vbus & 0x1F) : (P.vbus & 0x0F)] = data & 0x3F;
    } else if (a & 0x2000) {
        if (!cart_nametable_write(a, data))
            P.ciram[nametable_page(P.vbus) | (P.vbus & 0x300) | P.octal_latch] = data;
    } else if (!P.pal_enable) {
        const u32 slot = a >> 10;
        if (cyc_cart.chr_ciram_mask & (1u << slot)) {
            P.ciram[(cyc_cart.chr_off[slot] | (a & 0x3FFu)) & 0xFFF] = data;
        } else if (cyc_cart.chr_writable[slot]) {
            if (u8* b = pattern_byte(a)) *b = data;
        }
    }
}

void ppu_half_step_first_fast() { first_line(nullptr); }

namespace {

[[gnu::always_inline]] inline void interrupt_samples() {
    interrupt_nmi_set(ppu_nmi_level());
    interrupt_irq_update();
}

// Ticks 1-11 of an NTSC cycle in mode 3 up to dot 252: the half-steps and the two
// interrupt samples in tick order, with the cycle's facts taken once and the
// parity of each dot known. kOdd: the parity of the first dot it moves to; -1
// when a light gun is attached, so that the usual cycle need not test for one.
template <u8 kAlign, int kOdd>
void line_cycle() {
    constexpr int A = kOdd, B = kOdd < 0 ? kOdd : 1 - kOdd;
    LineFacts f = line_facts();
    if (kOdd >= 0) f.zapper = 0;
    switch (kAlign) {
    case 0:
        second_line(true); interrupt_samples(); first_line_with<A, true>(f, nullptr);
        second_line(true); first_line_with<B, true>(f, nullptr); second_line(true);
        break;
    case 1:
        second_line(true); first_line_with<A, true>(f, nullptr); interrupt_samples();
        second_line(true); first_line_with<B, true>(f, nullptr);
        second_line(true); first_line_with<A, true>(f, nullptr);
        break;
    case 2:
        first_line_with<A, true>(f, nullptr); interrupt_samples(); second_line(true);
        first_line_with<B, true>(f, nullptr); second_line(true); first_line_with<A, true>(f, nullptr);
        break;
    default:
        first_line_with<A, true>(f, nullptr); second_line(true); interrupt_samples();
        first_line_with<B, true>(f, nullptr); second_line(true);
        first_line_with<A, true>(f, nullptr); second_line(true);
        break;
    }
    // Alignment 0 runs two first halves in ticks 1-11, the others three.
    if (!f.sprites) sprite_count_down(kAlign == 0 ? 2 : 3);
}

// line_cycle<0> without a light gun in one copy: one first half in a loop, the
// code small rather than each dot's parity known.
void line_cycle_align0() {
    LineFacts f = line_facts();
    f.zapper = 0;
    second_line(true);
    interrupt_samples();
    for (int k = 0; k < 2; ++k) {
        first_line_with<-1, true>(f, nullptr);
        second_line(true);
    }
    if (!f.sprites) sprite_count_down(2);
}

template <u8 kAlign>
inline void line_cycle_at() {
    if (cyc_zapper.port) line_cycle<kAlign, -1>();
    else if (kAlign == 0) line_cycle_align0();
    else if ((P.dot + 1) & 1) line_cycle<kAlign, 1>();
    else line_cycle<kAlign, 0>();
}

// line_cycle<0> and then the first half that tick 0 of the next cycle runs, with
// the processor's cycle count as tick 0 sees it. Most processor cycles run here,
// so it is one copy with one first half in a loop: small code beats the tests
// that copies per parity or per fetch step would save.
void line_cycle_ahead() {
    LineFacts f = line_facts();
    f.zapper = 0;
    second_line(true);
    interrupt_samples();
    for (int k = 0;; ++k) {
        if (k == 2) ++cyc_hw.cycles;
        first_line_with<-1, true>(f, nullptr);
        if (k == 2) break;
        second_line(true);
    }
    --cyc_hw.cycles;
    if (!f.sprites) sprite_count_down(3);
}

// first_line_tail for the dots it moves to from 257 to 336, the sprite fetches and
// the next line's first two tiles, with the dot's step in the fetch pattern known.
// kStep: (dot - 1) & 7 of the dot it moves to, which is the dot it leaves & 7.
template <int kStep>
[[gnu::always_inline]] inline void fetch_line_first(bool watches) {
    constexpr bool kOdd = !(kStep & 1);
    const u16 left = P.dot;
    if (kStep == 0 && left == 256) ppu_increment_y();
    else if (kStep == 1 && left == 257) P.v = static_cast<u16>((P.v & 0x7BE0) | (P.t & 0x041F));
    const u16 dot = static_cast<u16>(left + 1);
    P.dot = dot;
    P.overflow_late = P.overflow;
    P.blnk_latch = 0;
    P.pal_enable = 0;
    P.rd = kOdd ? 0 : 1;
    P.ale = kOdd ? 1 : 0;
    if (chr_latch_wanted()) cart_chr_latch_update(P.rd);
    P.oam_latch = P.oam_buffer;
    P.copy_v = 0;
    if (P.oam2_reset) --P.oam2_reset;
    if (dot <= 320) sprite_fetch_line<kStep>(dot);
    else sprite_tail();
    shift_colors();
    if (dot >= 321) bg_fetch_line<kStep>(dot);
    if (kStep <= 2 && dot <= 259) output_pixel();
    ppu_decay_step();
    if (watches) cart_ppu_addr_notify(P.vbus);
}

// A first half past dot 249 in mode 3; kStep < 0 takes every dot through
// ppu_half_step_first_line_end, as a light gun needs.
template <int kStep>
[[gnu::always_inline]] inline void line_end_first(bool watches) {
    if constexpr (kStep >= 0) {
        if (P.dot >= 256 && P.dot <= 335) {
            fetch_line_first<kStep>(watches);
            return;
        }
    }
    ppu_half_step_first_line_end();
}

[[gnu::always_inline]] inline void line_end_second() {
    second_line(P.dot <= 257 || (P.dot >= 321 && P.dot <= 336));
}

// Ticks 1-11 of an NTSC cycle in mode 3 from dot 250 to 337: the half-steps of
// ppu_half_step_first_line_end/second_line_end and the two interrupt samples in
// tick order, the board's watch seeing each address at its half-step. kStep: the
// dot it starts from & 7, -1 with a light gun.
template <u8 kAlign, int kStep>
void line_end_cycle() {
    constexpr int A = kStep, B = kStep < 0 ? kStep : (kStep + 1) & 7, C = kStep < 0 ? kStep : (kStep + 2) & 7;
    const bool w = cyc_cart.watches_ppu_bus != 0;
    switch (kAlign) {
    case 0:
        line_end_second(); interrupt_samples(); line_end_first<A>(w);
        line_end_second(); line_end_first<B>(w); line_end_second();
        break;
    case 1:
        line_end_second(); line_end_first<A>(w); interrupt_samples();
        line_end_second(); line_end_first<B>(w);
        line_end_second(); line_end_first<C>(w);
        break;
    case 2:
        line_end_first<A>(w); interrupt_samples(); line_end_second();
        line_end_first<B>(w); line_end_second(); line_end_first<C>(w);
        break;
    default:
        line_end_first<A>(w); line_end_second(); interrupt_samples();
        line_end_first<B>(w); line_end_second();
        line_end_first<C>(w); line_end_second();
        break;
    }
}

void line_end_cycle_align0();

template <u8 kAlign>
inline void line_end_cycle_at() {
    if (cyc_zapper.port) {
        line_end_cycle<kAlign, -1>();
        return;
    }
    if (kAlign == 0) {
        line_end_cycle_align0();
        return;
    }
    switch (P.dot & 7) {
    case 0: line_end_cycle<kAlign, 0>(); break;
    case 1: line_end_cycle<kAlign, 1>(); break;
    case 2: line_end_cycle<kAlign, 2>(); break;
    case 3: line_end_cycle<kAlign, 3>(); break;
    case 4: line_end_cycle<kAlign, 4>(); break;
    case 5: line_end_cycle<kAlign, 5>(); break;
    case 6: line_end_cycle<kAlign, 6>(); break;
    default: line_end_cycle<kAlign, 7>(); break;
    }
}

// fetch_line_first with the step in the fetch pattern read from the dot.
[[gnu::always_inline]] inline void fetch_line_first_any(bool watches) {
    const u16 left = P.dot;
    if (left == 256) ppu_increment_y();
    else if (left == 257) P.v = static_cast<u16>((P.v & 0x7BE0) | (P.t & 0x041F));
    const u16 dot = static_cast<u16>(left + 1);
    const bool odd = dot & 1;
    P.dot = dot;
    P.overflow_late = P.overflow;
    P.blnk_latch = 0;
    P.pal_enable = 0;
    P.rd = odd ? 0 : 1;
    P.ale = odd ? 1 : 0;
    if (chr_latch_wanted()) cart_chr_latch_update(P.rd);
    P.oam_latch = P.oam_buffer;
    P.copy_v = 0;
    if (P.oam2_reset) --P.oam2_reset;
    if (dot <= 320) sprite_fetch_line(dot);
    else sprite_tail();
    shift_colors();
    if (dot >= 321) bg_fetch_line(dot);
    if (dot <= 259) output_pixel();
    ppu_decay_step();
    if (watches) cart_ppu_addr_notify(P.vbus);
}

// line_end_first for any dot without a light gun.
[[gnu::always_inline]] inline void line_end_first_any(bool watches) {
    if (P.dot >= 256 && P.dot <= 335) fetch_line_first_any(watches);
    else ppu_half_step_first_line_end();
}

// line_end_cycle<0> without a light gun in one copy, as line_cycle_align0.
void line_end_cycle_align0() {
    const bool w = cyc_cart.watches_ppu_bus != 0;
    line_end_second();
    interrupt_samples();
    for (int k = 0; k < 2; ++k) {
        line_end_first_any(w);
        line_end_second();
    }
}

// line_end_cycle<0> and then tick 0's first half of the next cycle, as
// line_cycle_ahead does before the sprite fetches; one copy, as there.
void line_end_cycle_ahead() {
    const bool w = cyc_cart.watches_ppu_bus != 0;
    line_end_second();
    interrupt_samples();
    for (int k = 0;; ++k) {
        if (k == 2) ++cyc_hw.cycles;
        line_end_first_any(w);
        if (k == 2) break;
        line_end_second();
    }
    --cyc_hw.cycles;
}

}  // namespace

void ppu_line_cycle_ahead() {
    if (P.dot > 249) {
        line_end_cycle_ahead();
    } else {
        line_cycle_ahead();
    }
}

void ppu_line_cycle(u8 align) {
    switch (align) {
    case 0: line_cycle_at<0>(); break;
    case 1: line_cycle_at<1>(); break;
    case 2: line_cycle_at<2>(); break;
    default: line_cycle_at<3>(); break;
    }
}

void ppu_line_end_cycle(u8 align) {
    switch (align) {
    case 0: line_end_cycle_at<0>(); break;
    case 1: line_end_cycle_at<1>(); break;
    case 2: line_end_cycle_at<2>(); break;
    default: line_end_cycle_at<3>(); break;
    }
}

void ppu_half_step_second_fast() { second_line(true); }
void ppu_half_step_first_line_end() {
    if (P.dot <= 252) first_line(nullptr);
    else first_line_tail();
}
void ppu_half_step_second_line_end() { second_line(P.dot <= 257 || (P.dot >= 321 && P.dot <= 336)); }
void ppu_half_step_first_idle() { first_idle(); }
void ppu_half_step_second_idle() { second_idle(); }
void ppu_half_step_first_vblank() { first_vblank(); }
void ppu_half_step_second_vblank() { second_vblank(); }

void ppu_half_step_first() {
    if (ppu_exact_only) {
        first_full();
        return;
    }
    switch (ppu_run_mode) {
    case PPU_MODE_IDLE:
        if (cyc_region.pal && P.scanline >= 264) break;
        first_idle();
        return;
    case PPU_MODE_LINE:
        if (P.dot <= 252) first_line_alone();
        else if (P.dot < 340) first_line_tail();
        else if (P.scanline < 239 && ppu_line_turn_ok()) first_turn();
        else first_full();
        return;
    case PPU_MODE_VBLANK:
        if (P.dot < 336 && !cyc_cart.pattern_pending) first_vblank();
        else first_full();
        return;
    case PPU_MODE_FULL:
        if (P.dot < 8 && ppu_line_turn_ok()) first_turn();
        else first_full();
        return;
    default:
        break;
    }
    if (ppu_is_idle()) {
        ppu_run_mode = PPU_MODE_IDLE;
        first_idle();
    } else {
        ppu_run_mode = PPU_MODE_FULL;
        first_full();
    }
}

void ppu_half_step_second() {
    if (ppu_exact_only) {
        second_full();
        return;
    }
    switch (ppu_run_mode) {
    case PPU_MODE_IDLE: second_idle(); return;
    case PPU_MODE_LINE: second_line(P.dot <= 257 || (P.dot >= 321 && P.dot <= 336)); return;
    case PPU_MODE_VBLANK:
        if (P.dot <= 336 && !cyc_cart.pattern_pending) second_vblank();
        else second_full();
        return;
    case PPU_MODE_FULL:
        if (P.dot < 8 && ppu_line_turn_ok()) second_turn();
        else second_full();
        return;
    default: break;
    }
    if (ppu_is_idle()) {
        ppu_run_mode = PPU_MODE_IDLE;
        second_idle();
    } else {
        ppu_run_mode = PPU_MODE_FULL;
        second_full();
    }
}

// ---------------------------------------------------------------------------
// Batches of a mid-line span: sprites for the whole span first, then the dots.

namespace {

// One processor cycle of half-steps in the tick order of the alignment, with
// hw.cycles moved where tick 0 falls so the board sees true cycle stamps.
template <typename First, typename Second>
inline void run_cycle_halves(u8 align, bool stamp, First first, Second second) {
    switch (align) {
    case 0:
        second(); first(); second(); first(); second();
        if (stamp) ++cyc_hw.cycles;
        first();
        break;
    case 1:
        second(); first(); second(); first(); second(); first();
        if (stamp) ++cyc_hw.cycles;
        break;
    case 2:
        first(); second(); first(); second(); first();
        if (stamp) ++cyc_hw.cycles;
        second();
        break;
    default:
        first(); second(); first(); second(); first(); second();
        if (stamp) ++cyc_hw.cycles;
        break;
    }
}

}  // namespace

void ppu_run_batch(u32 cycles, u8 align) {
    const u32 L = cycles * 3;
    static constexpr u8 kNoSprites[256 + 16] = {};
    u8 pix[256 + 16];
    // The sprites that reach the run: their shifters now, their pixels below. Most
    // runs show none and read a buffer of zeros made once.
    u32 drawn = 0;
    u8 at[8], lows[8], highs[8];
    for (int i = 7; i >= 0; --i) {
        u32 x = P.spr_x[i];
        if (x >= L) {
            P.spr_x[i] = static_cast<u8>(x - L);
            continue;
        }
        u8 lo = P.spr_lo[i], hi = P.spr_hi[i];
        if (lo | hi) {
            drawn |= 1u << i;
            at[i] = static_cast<u8>(x);
            lows[i] = lo;
            highs[i] = hi;
        }
        u32 sh = L - x;
        P.spr_x[i] = 0;
        P.spr_lo[i] = sh >= 8 ? 0 : static_cast<u8>(lo << sh);
        P.spr_hi[i] = sh >= 8 ? 0 : static_cast<u8>(hi << sh);
    }
    const bool shown = P.show_spr && drawn;
    if (shown) {
        std::memset(pix, 0, L + 8 <= sizeof pix ? L + 8 : sizeof pix);
        for (int i = 7; i >= 0; --i) {
            if (!(drawn >> i & 1)) continue;
            const u32 x = at[i];
            const u8 lo = lows[i], hi = highs[i];
            for (u32 k = 0; k < 8 && x + k < L; ++k) {
                u8 px = static_cast<u8>(((hi >> (7 - k)) & 1) << 1 | ((lo >> (7 - k)) & 1));
                if (px) pix[x + k] = static_cast<u8>(4 * i + px);
            }
        }
    }
    const bool stamp = cyc_cart.board == 4;
    const u64 saved = cyc_hw.cycles;
    if (line_run_ok()) {
        line_span<true>(cycles, align, stamp, shown ? pix : kNoSprites);
    } else {
        const u8* next = shown ? pix : kNoSprites;
        auto first = [&next] { first_line(next++); };
        auto second = [] { ppu_half_step_second_fast(); };
        for (u32 c = 0; c < cycles; ++c) run_cycle_halves(align, stamp, first, second);
    }
    cyc_hw.cycles = saved;
    ++ppu_batch_calls;
    ppu_batch_dots += L;
}

void ppu_run_cycles_line(u32 cycles, u8 align) {
    const bool stamp = cyc_cart.board == 4;
    const u64 saved = cyc_hw.cycles;
    if (line_run_ok()) {
        line_span<false>(cycles, align, stamp, nullptr);
    } else {
        auto first = [] { first_line(nullptr); };
        auto second = [] { ppu_half_step_second_fast(); };
        for (u32 c = 0; c < cycles; ++c) run_cycle_halves(align, stamp, first, second);
    }
    cyc_hw.cycles = saved;
}

void ppu_run_cycles_line_end(u32 cycles, u8 align) {
    const bool stamp = cyc_cart.board == 4;
    const u64 saved = cyc_hw.cycles;
    if (line_run_ok()) {
        line_end_span(cycles, align, stamp);
        cyc_hw.cycles = saved;
        return;
    }
    if (P.dot + 3 * cycles > 340) {
        // Into the next line: the half-steps decide there as they go.
        ppu_run_cycles_exact(cycles, align);
        return;
    }
    auto first = [] { ppu_half_step_first_line_end(); };
    auto second = [] { ppu_half_step_second_line_end(); };
    for (u32 c = 0; c < cycles; ++c) run_cycle_halves(align, stamp, first, second);
    cyc_hw.cycles = saved;
}

void ppu_run_cycles_idle(u32 cycles, u8 align) {
    auto first = [] { first_idle(); };
    auto second = [] { second_idle(); };
    for (u32 c = 0; c < cycles; ++c) run_cycle_halves(align, false, first, second);
}

void ppu_run_cycles_exact(u32 cycles, u8 align) {
    const bool stamp = cyc_cart.board == 4;
    const u64 saved = cyc_hw.cycles;
    auto first = [] { ppu_half_step_first(); };
    auto second = [] { ppu_half_step_second(); };
    for (u32 c = 0; c < cycles; ++c) run_cycle_halves(align, stamp, first, second);
    cyc_hw.cycles = saved;
}

const u16* cyc_frame_buffer() { return cyc_frame; }
const u8* cyc_get_pixel_plane() { return cyc_pixel_plane; }
const u8* cyc_get_scanline_regs() { return &cyc_scanline_regs[0][0]; }
