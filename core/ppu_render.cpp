// The picture processor: its state, the entry points the clock and the run
// modes call (a dot as two half-steps, line cycles ahead, spans, batches and
// exact runs) and the bus towards the cartridge. The half-steps themselves are
// in the parts included below, one per run mode, compiled as this one unit so
// that the shared per-dot helpers inline into every mode.
#include <cassert>
#include <cstring>
#include <type_traits>
#include <utility>

#include "cart/boards.h"
#include "cart/cart.h"
#include "core/apu.h"
#include "core/cpu.h"
#include "core/hw.h"
#include "core/interrupt_lines.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/run_loop.h"
#include "core/zapper.h"

PpuState cyc_ppu;
u16 cyc_frame[PPU_WIDTH * PPU_HEIGHT];
PpuBgCapture ppu_bg_capture;
u8 cyc_pixel_plane[PPU_WIDTH * PPU_HEIGHT];
u8 cyc_scanline_regs[PPU_HEIGHT][6];
u64 ppu_run_dots;

namespace {

// The parts build on one another: kept in this order.
// clang-format off
#include "core/ppu_render_shared.inc"
#include "core/ppu_render_reference.inc"
#include "core/ppu_render_modes.inc"
#include "core/ppu_render_line_run.inc"
#include "core/ppu_render_spans.inc"
// clang-format on

}  // namespace

// ---------------------------------------------------------------------------
// The bus towards the cartridge.

u8 ppu_bus_read() { return bus_read_at(P.vbus); }

void ppu_increment_y() {
    if (P.copy_v) {
        P.v = static_cast<u16>(P.w2006_old_v & P.w2006_value & 0x7FFF);
        return;
    }
    P.v = next_row(P.v);
}

// Writes of the $2007 pipeline land on the bus address, which is not always v.
void ppu_bus_write_data() {
    const u16 a = static_cast<u16>((P.vbus & 0x3F00) | P.octal_latch);
    const u8 data = P.write_data;
    if (a >= 0x3F00) {
        P.palette[(P.vbus & 3) ? (P.vbus & 0x1F) : (P.vbus & 0x0F)] = data & 0x3F;
    } else if (a & 0x2000) {
        if (!cart_nametable_write(a, data)) P.ciram[nametable_page(P.vbus) | (P.vbus & 0x300) | P.octal_latch] = data;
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
    // clang-format off
    case 0:
        second_line(true); interrupt_samples(); first_line_with<A, true>(f, nullptr);
        second_line(true); first_line_with<B, true>(f, nullptr); second_line(true);
        // clang-format on
        break;
    case 1:
        second_line(true);
        first_line_with<A, true>(f, nullptr);
        interrupt_samples();
        second_line(true);
        first_line_with<B, true>(f, nullptr);
        second_line(true);
        first_line_with<A, true>(f, nullptr);
        break;
    // clang-format off
    case 2:
        first_line_with<A, true>(f, nullptr); interrupt_samples(); second_line(true);
        first_line_with<B, true>(f, nullptr); second_line(true); first_line_with<A, true>(f, nullptr);
        // clang-format on
        break;
    default:
        first_line_with<A, true>(f, nullptr);
        second_line(true);
        interrupt_samples();
        first_line_with<B, true>(f, nullptr);
        second_line(true);
        first_line_with<A, true>(f, nullptr);
        second_line(true);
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
    if (cyc_zapper.port)
        line_cycle<kAlign, -1>();
    else if (kAlign == 0)
        line_cycle_align0();
    else if ((P.dot + 1) & 1)
        line_cycle<kAlign, 1>();
    else
        line_cycle<kAlign, 0>();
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
    if (kStep == 0 && left == 256)
        ppu_increment_y();
    else if (kStep == 1 && left == 257)
        P.v = static_cast<u16>((P.v & 0x7BE0) | (P.t & 0x041F));
    const u16 dot = static_cast<u16>(left + 1);
    P.dot = dot;
    P.overflow_late = P.overflow;
    first_half_latches(false, kOdd ? 0 : 1);
    if (dot <= 320)
        sprite_fetch_line<kStep>(dot);
    else
        sprite_tail();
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

[[gnu::always_inline]] inline void line_end_second() { second_line(P.dot <= 257 || (P.dot >= 321 && P.dot <= 336)); }

// Ticks 1-11 of an NTSC cycle in mode 3 from dot 250 to 337: the half-steps of
// ppu_half_step_first_line_end/second_line_end and the two interrupt samples in
// tick order, the board's watch seeing each address at its half-step. kStep: the
// dot it starts from & 7, -1 with a light gun.
template <u8 kAlign, int kStep>
void line_end_cycle() {
    constexpr int A = kStep, B = kStep < 0 ? kStep : (kStep + 1) & 7, C = kStep < 0 ? kStep : (kStep + 2) & 7;
    const bool w = cyc_cart.watches_ppu_bus != 0;
    switch (kAlign) {
    // clang-format off
    case 0:
        line_end_second(); interrupt_samples(); line_end_first<A>(w);
        line_end_second(); line_end_first<B>(w); line_end_second();
        // clang-format on
        break;
    case 1:
        line_end_second();
        line_end_first<A>(w);
        interrupt_samples();
        line_end_second();
        line_end_first<B>(w);
        line_end_second();
        line_end_first<C>(w);
        break;
    // clang-format off
    case 2:
        line_end_first<A>(w); interrupt_samples(); line_end_second();
        line_end_first<B>(w); line_end_second(); line_end_first<C>(w);
        // clang-format on
        break;
    default:
        line_end_first<A>(w);
        line_end_second();
        interrupt_samples();
        line_end_first<B>(w);
        line_end_second();
        line_end_first<C>(w);
        line_end_second();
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
    if (left == 256)
        ppu_increment_y();
    else if (left == 257)
        P.v = static_cast<u16>((P.v & 0x7BE0) | (P.t & 0x041F));
    const u16 dot = static_cast<u16>(left + 1);
    const bool odd = dot & 1;
    P.dot = dot;
    P.overflow_late = P.overflow;
    first_half_latches(false, odd ? 0 : 1);
    if (dot <= 320)
        sprite_fetch_line(dot);
    else
        sprite_tail();
    shift_colors();
    if (dot >= 321) bg_fetch_line(dot);
    if (dot <= 259) output_pixel();
    ppu_decay_step();
    if (watches) cart_ppu_addr_notify(P.vbus);
}

// line_end_first for any dot without a light gun.
[[gnu::always_inline]] inline void line_end_first_any(bool watches) {
    if (P.dot >= 256 && P.dot <= 335)
        fetch_line_first_any(watches);
    else
        ppu_half_step_first_line_end();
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
    if (P.dot <= 252)
        first_line(nullptr);
    else
        first_line_tail();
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
        if (P.dot <= 252)
            first_line_alone();
        else if (P.dot < 340)
            first_line_tail();
        else if (P.scanline < 239 && ppu_line_turn_ok())
            first_turn();
        else
            first_full();
        return;
    case PPU_MODE_VBLANK:
        if (P.dot < 336 && !cyc_cart.pattern_pending)
            first_vblank();
        else
            first_full();
        return;
    case PPU_MODE_FULL:
        if (P.dot < 8 && ppu_line_turn_ok())
            first_turn();
        else
            first_full();
        return;
    default: break;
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
        if (P.dot <= 336 && !cyc_cart.pattern_pending)
            second_vblank();
        else
            second_full();
        return;
    case PPU_MODE_FULL:
        if (P.dot < 8 && ppu_line_turn_ok())
            second_turn();
        else
            second_full();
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
        second();
        first();
        second();
        first();
        second();
        if (stamp) ++cyc_hw.cycles;
        first();
        break;
    case 1:
        second();
        first();
        second();
        first();
        second();
        first();
        if (stamp) ++cyc_hw.cycles;
        break;
    case 2:
        first();
        second();
        first();
        second();
        first();
        if (stamp) ++cyc_hw.cycles;
        second();
        break;
    default:
        first();
        second();
        first();
        second();
        first();
        second();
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
    const bool stamp = cyc_cart.board == BOARD_MMC3;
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
    const bool stamp = cyc_cart.board == BOARD_MMC3;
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
    const bool stamp = cyc_cart.board == BOARD_MMC3;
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
    const bool stamp = cyc_cart.board == BOARD_MMC3;
    const u64 saved = cyc_hw.cycles;
    auto first = [] { ppu_half_step_first(); };
    auto second = [] { ppu_half_step_second(); };
    for (u32 c = 0; c < cycles; ++c) run_cycle_halves(align, stamp, first, second);
    cyc_hw.cycles = saved;
}

const u16* cyc_frame_buffer() { return cyc_frame; }
const u8* cyc_get_pixel_plane() { return cyc_pixel_plane; }
const u8* cyc_get_scanline_regs() { return &cyc_scanline_regs[0][0]; }
