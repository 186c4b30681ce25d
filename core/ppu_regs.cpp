// The picture processor as the processor sees it: $2000-$2007 with their write
// delays, the $2007 strobe pipelines and the decaying register bus; the vertical
// blank race; the run modes, span budget and catch-up; power-on and accessors.
#include <cstring>

#include "cart/cart.h"
#include "core/apu.h"
#include "core/cpu.h"
#include "core/hw.h"
#include "core/ppu.h"
#include "core/zapper.h"

u8 ppu_run_mode;
u8 ppu_bus_quiet;
PpuAccessHook ppu_access_hook;
u64 ppu_batch_dots;
u64 ppu_batch_calls;
u64 ppu_tail_calls;
u64 ppu_raster_tiles;
i32 cyc_frame_event_line = -1;
u8 ppu_exact_only;

namespace {

PpuState& P = cyc_ppu;

constexpr u64 DECAY_DOTS = 1786830;
constexpr u64 NO_DEADLINE = ~0ull;

inline u16 pre_line() { return cyc_region.pal ? 311 : 261; }
inline bool rendering_on() { return (P.show_bg | P.show_spr) != 0; }
inline bool refresh_line() { return cyc_region.pal && P.scanline >= 265 && P.scanline <= 310; }

void decay_recompute_next() {
    u64 next = NO_DEADLINE;
    for (u64 d : P.io_decay_deadline)
        if (d > P.io_decay_clock && d < next) next = d;
    P.io_decay_next = next;
}

void decay_renew(u8 mask) {
    u64 deadline = P.io_decay_clock > NO_DEADLINE - DECAY_DOTS ? NO_DEADLINE : P.io_decay_clock + DECAY_DOTS;
    if (mask == 0xFF) {
        // Every bit renewed: the new deadline is the only one left, and it lies
        // above the clock.
        for (u64& d : P.io_decay_deadline) d = deadline;
        P.io_decay_next = deadline;
        return;
    }
    // The renewal and decay_recompute_next's search in one pass.
    u64 next = NO_DEADLINE;
    for (int i = 0; i < 8; ++i) {
        if (mask & (1u << i)) P.io_decay_deadline[i] = deadline;
        const u64 d = P.io_decay_deadline[i];
        if (d > P.io_decay_clock && d < next) next = d;
    }
    P.io_decay_next = next;
}

void decay_expire() {
    for (int i = 0; i < 8; ++i)
        if (P.io_decay_deadline[i] == P.io_decay_clock) P.io_bus &= static_cast<u8>(~(1u << i));
    decay_recompute_next();
}

// The decay clock over many dots at once, stopping once the bus has decayed.
void decay_advance(u64 dots) {
    while (dots && P.io_bus) {
        u64 to_next = P.io_decay_next - P.io_decay_clock;
        if (dots < to_next) {
            P.io_decay_clock += dots;
            return;
        }
        P.io_decay_clock += to_next;
        dots -= to_next;
        decay_expire();
    }
}

inline bool chains_at_rest() {
    return !(P.rl[0] | P.rl[2] | P.rl[4] | P.wl[0] | P.wl[2] | P.wl[4]) && P.rl[1] && P.rl[3] && P.wl[1] && P.wl[3];
}

inline bool no_register_effect_pending() {
    return !(P.skipped_dot | P.w2001_delay | P.w2001_emph_delay | P.w2001_oam_delay | P.w2005_delay | P.w2006_delay |
             P.oamc_disabled | P.oamc_disabled_now | P.palc_disabled | P.palc_v_left);
}

// A $2004 write now bumps the address instead of writing.
inline bool oam_port_busy() {
    return (rendering_on() && (P.scanline < 240 || P.scanline == pre_line())) || refresh_line();
}

inline bool eval_matches_show() {
    return P.eval_bg == P.show_bg && P.instant_bg == P.show_bg && P.eval_spr == P.show_spr &&
           P.instant_spr == P.show_spr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Register bus decay and the $2007 pipelines (called from the half-steps).

void ppu_decay_advance(u64 dots) { decay_advance(dots); }

void ppu_decay_expire() { decay_expire(); }

void ppu_pipeline_first() {
    P.rl[0] = P.rd_sr;
    P.rl[2] = !P.rl[1];
    P.rl[4] = !P.rl[3];
    if (P.rl[1] && P.rl[4]) {
        P.rd = 1;
        P.pd_rb = 1;
        P.rd_ale = 0;
    } else {
        P.pd_rb = 0;
        P.rd_ale = P.rl[3] && P.rl[2];
    }
    P.wl[0] = P.wr_sr;
    P.wl[2] = !P.wl[1];
    P.wl[4] = !P.wl[3];
    P.wr_ale = P.wl[2] && !P.wl[4];
    P.tstep_latch = P.db_par;
    if (P.rd_ale || P.wr_ale) {
        P.ale = 1;
        if (!P.rd) {
            P.vbus = P.v & 0x3FFF;
            P.octal_latch = static_cast<u8>(P.v);
        }
    } else {
        bool rline = P.scanline < 240 || P.scanline == pre_line();
        P.ale = !P.rd && rline && rendering_on();
    }
}

void ppu_pipeline_second() {
    if (P.pd_rb || P.tstep_latch) {
        if (!P.blnk_latch)
            ppu_increment_y();
        else
            P.v = static_cast<u16>((P.v + (P.inc32 ? 32 : 1)) & 0x7FFF);
    }
    P.ale = P.rd_ale || P.wr_ale;
    if (P.pd_rb) {
        P.read_buffer = ppu_bus_read();
        if (P.ale) P.octal_latch = static_cast<u8>(P.vbus);
    }
    P.rl[1] = !P.rl[0];
    P.rl[3] = !P.rl[2];
    if (!P.rl[3]) P.rd_sr = 0;
    P.wl[1] = !P.wl[0];
    P.wl[3] = !P.wl[2];
    bool wrote = false;
    if (!P.wl[3]) {
        P.wr_sr = 0;
        if (!P.wl[0]) {
            P.db_par = 1;
            P.wr = !P.pal_enable;
            ppu_bus_write_data();
            wrote = true;
        }
    }
    if (!wrote) {
        P.db_par = 0;
        P.wr = 0;
    }
    if (!(P.rd_sr | P.wr_sr | P.pd_rb | P.rd_ale | P.wr_ale | P.tstep_latch | P.db_par) && chains_at_rest())
        ppu_bus_quiet = 1;
}

// ---------------------------------------------------------------------------
// Run-mode entry conditions.

bool ppu_is_idle() {
    // From line 264 on PAL the refresh lines are close: stay exact through them.
    if (cyc_region.pal && P.scanline >= 264 && P.scanline <= 310) return false;
    if (P.show_bg | P.show_spr | P.eval_bg | P.eval_spr | P.instant_bg | P.instant_spr) return false;
    if (!no_register_effect_pending()) return false;
    if (P.commit | P.rd_sr | P.wr_sr | P.pd_rb | P.rd_ale | P.wr_ale | P.db_par | P.tstep_latch) return false;
    return chains_at_rest();
}

bool ppu_can_batch() { return P.dot <= 252 && ppu_line_mode_ok(); }

// The conditions of ppu_can_batch from dot 8 to the end of the line: the half-steps
// keep mode 3 through the sprite fetches, where spans get no budget.
bool ppu_line_mode_ok() { return P.dot >= 8 && P.dot <= 339 && ppu_line_turn_ok(); }

bool ppu_line_turn_ok() {
    if (ppu_exact_only || P.scanline >= 240) return false;
    if (!rendering_on() || !ppu_bus_quiet || P.render_count != 5) return false;
    if (!eval_matches_show() || !P.vset_latch1) return false;
    if (!no_register_effect_pending()) return false;
    return !(P.oamc_pending | P.read2002 | P.vset | P.vblank_pending);
}

bool ppu_vblank_idle_ok() {
    if (ppu_exact_only || cyc_region.pal) return false;
    if (P.scanline < 240 || P.scanline > 260 || P.dot < 8 || P.dot > 336) return false;
    if (!ppu_bus_quiet || !eval_matches_show()) return false;
    if (rendering_on() && P.render_count != 5) return false;
    if (P.oam_buffer != P.oam_buffer_in || !P.vset_latch1) return false;
    if (!no_register_effect_pending()) return false;
    if (P.oamc_pending | P.oamc_reenabled | P.read2002 | P.vset | P.vblank_pending | P.oam2_reset | P.commit |
        P.s0hit_pending1 | P.s0hit_pending2 | P.vset_latch2)
        return false;
    return !cyc_cart.pattern_pending;
}

// ---------------------------------------------------------------------------
// Registers.

u8 ppu_nmi_output() { return ppu_nmi_level(); }

namespace {

// The hit and overflow bits as the read latched them.
u8 status_hit, status_over;

// $2002, with `clears` set where the read must lower the vertical-blank flag at
// the next first half.
u8 read_status(bool clears) {
    u8 sampled = P.vblank;
    if (clears) P.read2002 = 1;
    u8 hit, over;
    if (cyc_region.pal) {
        hw_run_ticks(7);
        hit = P.s0hit_late;
        over = P.overflow_late;
    } else if (cyc_hw.tick == 0) {
        // The hit and overflow bits are latched by the first first half of
        // the read, wherever the alignment puts it among the read's ticks, so
        // their timing against vertical blank is the same at every alignment.
        // A hit on column X shows from dot X + 2 (as if the picture started at
        // dot 2): one delay stage past the pixel, a second half before the
        // flag itself goes up.
        hw_run_ticks_0_to_6_ntsc([] {
            status_hit = P.s0hit | P.s0hit_pending2;
            status_over = P.overflow_late;
        });
        hit = status_hit;
        over = status_over;
    } else {
        // As above from a later tick (a DMA's read).
        const int to_first = ((4 - ((cyc_hw.tick + cyc_hw.align) & 3)) & 3) + 1;
        hw_run_ticks(to_first);
        hit = P.s0hit | P.s0hit_pending2;
        over = P.overflow_late;
        hw_run_ticks(7 - to_first);
    }
    const u8 value = static_cast<u8>(sampled << 7 | hit << 6 | over << 5 | (P.io_bus & 0x1F));
    P.addr_latch = 0;
    P.io_bus = value;
    decay_renew(0xE0);
    return value;
}

}  // namespace

u8 ppu_read_register(u16 address) {
    if ((address & 7) == 2 && !(P.vblank | P.vset | P.vblank_pending | cyc_isolated_mode | ppu_exact_only)) {
        // With the flag down and no rise on its way, lowering it at the next first
        // half (always among the read's own ticks) would change nothing; what the
        // read does change (the register bus, its decay, the write toggle) no run
        // mode looks at, so the mode holds through the read and after it. The exact
        // reference keeps to the clearing read.
        return read_status(false);
    }
    ppu_run_mode = PPU_MODE_UNDECIDED;
    u8 value;
    switch (address & 7) {
    case 2: value = read_status(true); break;
    case 4: {
        hw_run_ticks(7);
        bool rendering_now = (rendering_on() && P.scanline < 240) || refresh_line();
        value = rendering_now ? P.oam_latch : P.oam[P.oam_addr];
        P.io_bus = value;
        decay_renew(0xFF);
        break;
    }
    case 7: {
        cart_ppudata_notify();
        value = P.read_buffer;
        if ((P.vbus & 0x3FFF) >= 0x3F00) {
            u32 i = (P.v & 3) ? (P.v & 0x1F) : (P.v & 0x0F);
            value = static_cast<u8>((P.io_bus & 0xC0) | (P.palette[i] & (P.greyscale ? 0x30 : 0x3F)));
        }
        P.io_bus = value;
        decay_renew(0xFF);
        hw_run_ticks(7);
        P.rd_sr = 1;
        ppu_bus_quiet = 0;
        break;
    }
    default: value = P.io_bus; break;
    }
    ppu_run_mode = PPU_MODE_UNDECIDED;
    return value;
}

void ppu_write_register(u16 address, u8 value) {
    P.io_bus = value;
    decay_renew(0xFF);
    if ((address & 7) == 4 && !oam_port_busy() && !ppu_exact_only) {
        // Outside rendering the byte goes straight into sprite memory, which
        // nothing reads between here and the next rendering line but the half-steps
        // of whatever mode holds, as the full sequence would: the mode holds (the
        // sprite DMA's writes in vertical blank keep it). Not for the exact reference.
        P.oam[P.oam_addr] = (P.oam_addr & 3) == 2 ? (value & 0xE3) : value;
        ++P.oam_addr;
        return;
    }
    ppu_run_mode = PPU_MODE_UNDECIDED;
    const bool pal = cyc_region.pal != 0;
    const u8 align = cyc_hw.align;
    switch (address & 7) {
    case 0:
        P.t = static_cast<u16>((P.t & 0x73FF) | (cyc_hw.data_bus & 3) << 10);
        hw_run_ticks(2);
        P.nmi_enable = (value >> 7) & 1;
        P.inc32 = (value >> 2) & 1;
        P.sprite16 = (value >> 5) & 1;
        P.bg_table = (value >> 4) & 1;
        P.sprite_table = (value >> 3) & 1;
        P.t = static_cast<u16>((P.t & 0x73FF) | (value & 3) << 10);
        break;
    case 1: {
        static const u8 oam_delay[4] = {2, 3, 3, 2};
        const bool on = rendering_on();
        P.w2001_was_rendering = on;
        P.w2001_delay = 2;
        P.w2001_oam_delay = pal ? 2 : oam_delay[align & 3];
        P.instant_bg = P.show_bg;
        P.instant_spr = P.show_spr;
        const bool line_ok = P.scanline <= 240 || P.scanline == pre_line();
        const bool wants = (value & 0x18) != 0;
        bool skip_early = false;
        if (!wants && on && line_ok) {
            P.oamc_disabled_now = 1;
            if ((P.dot & 6) == 0 && P.dot < 251 && (P.v & 0x3FFF) >= 0x3C00) P.palc_disabled = 1;
        } else if (wants && !on && line_ok && P.oamc_pending && (align == 1 || align == 2)) {
            P.oamc_reenabled = 1;
            skip_early = true;
        }
        if (!skip_early && (align == 0 || align == 3)) {
            // For two dots greyscale and blue follow the bus value of the cycle before.
            P.greyscale = cyc_hw.data_bus & 1;
            P.emphasis = static_cast<u8>((P.emphasis & 3) | ((cyc_hw.data_bus >> 5) & 4));
        }
        P.w2001_emph_delay = 2;
        P.emphasis = static_cast<u8>((P.emphasis & 4) | ((value >> 5) & 3));
        P.w2001_value = value;
        break;
    }
    case 2: break;
    case 3: P.oam_addr = value; break;
    case 4:
        if (oam_port_busy()) {
            P.oam_addr = static_cast<u8>((P.oam_addr + 4) & 0xFC);
        } else {
            P.oam[P.oam_addr] = (P.oam_addr & 3) == 2 ? (value & 0xE3) : value;
            ++P.oam_addr;
        }
        break;
    case 5: {
        P.w2005_delay = pal ? 1 : (align == 2 ? 2 : 1);
        P.w2005_value = value;
        u8 b = cyc_hw.data_bus;
        if (!P.addr_latch) {
            P.fine_x = b & 7;
            P.t = static_cast<u16>((P.t & 0x7FE0) | b >> 3);
        } else {
            P.t = static_cast<u16>((P.t & 0x0C1F) | (b & 7) << 12 | (b & 0xF8) << 2);
        }
        break;
    }
    case 6:
        if (!P.addr_latch) {
            P.t = static_cast<u16>((P.t & 0x00FF) | (value & 0x3F) << 8);
        } else {
            P.t = static_cast<u16>((P.t & 0x7F00) | value);
            if (ppu_access_hook && !cyc_isolated_mode) ppu_access_hook(6, P.t & 0x3FFF, value, P.inc32 ? 32 : 1);
            P.w2006_value = P.t;
            P.w2006_old_v = P.v;
            P.w2006_delay = pal ? 4 : (align == 2 ? 5 : 4);
        }
        P.addr_latch ^= 1;
        break;
    default:
        if (ppu_access_hook && !cyc_isolated_mode) ppu_access_hook(7, P.v & 0x3FFF, value, P.inc32 ? 32 : 1);
        P.write_data = value;
        hw_run_ticks(7);
        P.wr_sr = 1;
        ppu_bus_quiet = 0;
        break;
    }
    // The ticks run above may have settled on a mode that no longer holds.
    ppu_run_mode = PPU_MODE_UNDECIDED;
}

// ---------------------------------------------------------------------------
// Spans.

namespace {

// Dot 249 of the next line, counted from dot 0 of this one.
constexpr u32 NEXT_LINE_BATCH_END = 341 + 249;

// Mode 3 may run on into the next line when that is a visible one and no frame
// event waits at its start: the dots in between hold no event the outside sees.
inline bool line_crossing_ok() { return P.scanline < 239 && cyc_frame_event_line != static_cast<i32>(P.scanline) + 1; }

// A span that ended in the first eight dots of a visible line leaves the full
// sequence there (mode 3 starts at dot 8), and the full sequence then did every
// one of those dots a cycle at a time. With mode 3's conditions holding, those
// dots are the line-end run's, so a span may start there. The MMC3 keeps to its
// own spans, which never meet these dots; the light gun keeps the half-steps.
inline bool line_start_ok() {
    if (P.dot >= 8 || P.scanline >= 240 || ppu_exact_only) return false;
    if (ppu_run_mode != PPU_MODE_FULL && ppu_run_mode != PPU_MODE_UNDECIDED) return false;
    if (cyc_cart.board == BOARD_MMC3 || cyc_zapper.port) return false;
    if (!rendering_on() || !ppu_bus_quiet || P.render_count != 5) return false;
    if (!eval_matches_show() || !P.vset_latch1) return false;
    if (!no_register_effect_pending()) return false;
    return !(P.oamc_pending | P.read2002 | P.vset | P.vblank_pending);
}

// Dot 337 of the next line, counted from dot 0 of this one.
constexpr u32 NEXT_LINE_VBLANK_END = 341 + 337;

// Mode 4 may run on over the turn into the next line of vertical blank: past the
// flag's rise at line 241 nothing happens at a line's start before the pre-render
// line, unless a frame event waits there. Mode 4's conditions hold on in that
// line's first dots, where the full sequence would do no more than mode 4 does.
inline bool vblank_crossing_ok() {
    return P.scanline >= 241 && P.scanline <= 259 && cyc_frame_event_line != static_cast<i32>(P.scanline) + 1;
}

}  // namespace

namespace {

constexpr u32 LINE_DOTS = 341;

// Where no run mode holds, catch-up runs the half-steps one by one as the cycles
// would, so a span need only stop short of what the processor could notice
// without an access: the rise of vertical blank with the frame's stop at line
// 241, a frame event at a line's start, and (ending the pre-render line) the
// odd-frame skip, past which dots no longer count evenly. Visible lines with
// rendering on keep to the modes above; the MMC3 takes this only when idle,
// where the picture bus holds still and its counter cannot clock.
i32 exact_budget() {
    if (P.scanline < 240 && rendering_on()) return 0;
    if (cyc_cart.board == BOARD_MMC3 && ppu_run_mode != PPU_MODE_IDLE) return 0;
    u32 end;
    if (P.scanline <= 240) {
        end = 241 * LINE_DOTS;
    } else {
        if (P.vblank_pending | P.vset) return 0;  // the flag's rise is on its way
        end = (pre_line() + 1u) * LINE_DOTS;
    }
    const i32 event = cyc_frame_event_line;
    if (event > static_cast<i32>(P.scanline) && static_cast<u32>(event) * LINE_DOTS < end)
        end = static_cast<u32>(event) * LINE_DOTS;
    const u32 pos = P.scanline * LINE_DOTS + P.dot;
    // The last dot a span reaches stays two short of the event's.
    return pos + 2 < end ? static_cast<i32>((end - pos - 2) / 3) : 0;
}

i32 mode_budget() {
    if (ppu_run_mode == PPU_MODE_VBLANK) {
        if (vblank_crossing_ok()) return static_cast<i32>((NEXT_LINE_VBLANK_END - P.dot) / 3);
        return P.dot < 334 ? (337 - P.dot) / 3 : 0;
    }
    if (ppu_run_mode == PPU_MODE_LINE) {
        // The sprite fetches past dot 256 can raise A12 for the MMC3's counter, so its
        // spans stop before them; the other boards watch nothing there, and the span
        // runs on through the fetches and the line's end into the next line.
        if (cyc_cart.board == BOARD_MMC3) {
            if (P.bg_table && !cyc_cart.a12) return 0;
            return P.dot <= 248 ? (249 - P.dot) / 3 : 0;
        }
        if (line_crossing_ok()) return static_cast<i32>((NEXT_LINE_BATCH_END - P.dot) / 3);
        return P.dot <= 337 ? (340 - P.dot) / 3 : 0;
    }
    if (line_start_ok()) return static_cast<i32>(((line_crossing_ok() ? NEXT_LINE_BATCH_END : 340) - P.dot) / 3);
    return 0;
}

}  // namespace

i32 ppu_span_budget() {
    if (ppu_exact_only) return 0;
    const i32 b = mode_budget();
    return b ? b : exact_budget();
}

void ppu_catch_up(u32 cycles, u8 align) {
    if (cycles == 0) return;
    if (P.dot < 8 && line_start_ok()) {
        // Up to the first cycle that reaches dot 8, where mode 3 holds again; the
        // rest of the span as mode 3's.
        const u32 to_line = (8 - P.dot + 2) / 3;
        const u32 head = cycles < to_line ? cycles : to_line;
        ppu_run_cycles_line_end(head, align);
        ppu_run_mode = P.dot >= 8 ? PPU_MODE_LINE : PPU_MODE_FULL;
        cycles -= head;
        if (cycles == 0) return;
    }
    const u32 dots = cycles * 3;
    if (ppu_run_mode == PPU_MODE_VBLANK &&
        (P.dot + dots <= 337 || (P.dot + dots <= NEXT_LINE_VBLANK_END && vblank_crossing_ok()))) {
        u32 dot = P.dot + dots;
        if (dot > 340) {
            dot -= 341;
            ++P.scanline;
        }
        P.dot = static_cast<u16>(dot);
        if (cyc_zapper.port) cyc_zapper.dot_counter += dots;
        P.blnk_latch = 1;
        P.copy_v = 0;
        P.overflow_late = P.overflow;
        P.ale = P.rd = P.wr = 0;
        P.s0hit_late = P.s0hit;
        P.oam_latch = P.oam_buffer;
        if (rendering_on()) {
            P.render_count = 5;
        } else {
            P.render_count = 0;
            P.vbus = P.v & 0x3FFF;
        }
        P.pal_enable = (P.vbus & 0x3F00) == 0x3F00;
        P.color[1] = P.color[2] = P.color[3] = P.color[0];
        if (u8* c = ppu_bg_capture.pipeline; ppu_bg_capture.entries) c[1] = c[2] = c[3] = c[0];
        decay_advance(dots);
        return;
    }
    if (ppu_run_mode == PPU_MODE_LINE && P.dot + dots <= 249) {
        if (cycles > 7)
            ppu_run_batch(cycles, align);
        else
            ppu_run_cycles_line(cycles, align);
        return;
    }
    if (ppu_run_mode == PPU_MODE_LINE &&
        (P.dot + dots <= 340 || (P.dot + dots <= NEXT_LINE_BATCH_END && line_crossing_ok()))) {
        // The part before dot 249 batched as above, the rest through the sprite
        // fetches and the line's end; past dot 340 up to the first cycle that
        // reaches dot 8 of the next line, where mode 3 holds again, and the rest of
        // the span batched there.
        const u32 head = P.dot <= 249 ? (249 - P.dot) / 3 : 0;
        if (head > 7)
            ppu_run_batch(head, align);
        else if (head)
            ppu_run_cycles_line(head, align);
        u32 rest = cycles - head;
        const u32 to_next = (341 + 8 - P.dot + 2) / 3;
        const u32 end = rest < to_next ? rest : to_next;
        ppu_run_cycles_line_end(end, align);
        rest -= end;
        ++ppu_tail_calls;
        if (rest == 0) return;
        if (ppu_run_mode != PPU_MODE_LINE)
            ppu_run_cycles_exact(rest, align);
        else if (rest > 7)
            ppu_run_batch(rest, align);
        else
            ppu_run_cycles_line(rest, align);
        return;
    }
    // Whatever else asks for cycles gets them exactly. With rendering off on NTSC
    // the first cycle settles on the idle mode, which its half-steps never leave:
    // the rest as idle half-steps without asking for the mode at each (not on the
    // MMC3, whose exact runs stamp the cycles).
    if (!cyc_region.pal && !ppu_exact_only && cyc_cart.board != BOARD_MMC3 && !rendering_on()) {
        if (ppu_run_mode != PPU_MODE_IDLE) {
            ppu_run_cycles_exact(1, align);
            if (--cycles == 0) return;
        }
        if (ppu_run_mode == PPU_MODE_IDLE)
            ppu_run_cycles_idle(cycles, align);
        else
            ppu_run_cycles_exact(cycles, align);
        return;
    }
    ppu_run_cycles_exact(cycles, align);
}

namespace {

// Six half-steps and the two interrupt samples in the order ticks 1-11 run them.
template <typename First, typename Second>
// clang-format off
inline void cycle_in_tick_order(u8 align, First first, Second second) {
    auto nmi = [] { cpu_set_nmi_line(ppu_nmi_output()); };
    auto irq = [] { cpu_update_irq_line(); };
    switch (align) {
    case 0: second(); nmi(); irq(); first(); second(); first(); second(); break;
    case 1: second(); first(); nmi(); irq(); second(); first(); second(); first(); break;
    case 2: first(); nmi(); irq(); second(); first(); second(); first(); break;
    default: first(); second(); nmi(); irq(); first(); second(); first(); second(); break;
    }
}
// clang-format on

}  // namespace

// Besides mode 3 (to the end of the line, where the mode keeps it), the idle mode
// and the vertical-blank mode take whole cycles too, the latter while its three
// dots stay below 337.
bool ppu_fast_cycle(u8 align) {
    if (ppu_exact_only) return false;
    switch (ppu_run_mode) {
    case PPU_MODE_LINE:
        if (P.dot <= 249)
            ppu_line_cycle(align);
        else if (P.dot <= 337)
            ppu_line_end_cycle(align);
        else
            return false;
        return true;
    case PPU_MODE_IDLE: cycle_in_tick_order(align, ppu_half_step_first_idle, ppu_half_step_second_idle); return true;
    case PPU_MODE_VBLANK:
        if (P.dot > 333 || cyc_cart.pattern_pending || cyc_cart.board == BOARD_MMC5) return false;
        cycle_in_tick_order(align, ppu_half_step_first_vblank, ppu_half_step_second_vblank);
        return true;
    default: return false;
    }
}

// ---------------------------------------------------------------------------
// Power-on and accessors.

void ppu_power_on() {
    ppu_run_mode = PPU_MODE_UNDECIDED;
    ppu_bus_quiet = 0;
    std::memset(&P, 0, sizeof P);
    P.odd_frame = 1;
    std::memset(P.oam2, 0xFF, sizeof P.oam2);
    P.io_decay_next = NO_DEADLINE;
    for (u32 a = 0; a < 2048; ++a) P.ciram[a] = (((a & 2) == 0) != ((a & 0x10) != 0)) ? 0xF0 : 0x0F;
    static const u8 boot_palette[32] = {0x00, 0x00, 0x28, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x01,
                                        0x20, 0x00, 0x08, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02,
                                        0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00};
    std::memcpy(P.palette, boot_palette, sizeof boot_palette);
    ppu_batch_dots = 0;
    ppu_batch_calls = 0;
    ppu_tail_calls = 0;
    std::memset(cyc_frame, 0, sizeof cyc_frame);
    std::memset(cyc_scanline_regs, 0, sizeof cyc_scanline_regs);
    std::memset(cyc_pixel_plane, 0, sizeof cyc_pixel_plane);
}

void ppu_force_exact() {
    ppu_bus_quiet = 0;
    ppu_run_mode = PPU_MODE_UNDECIDED;
}

const char* ppu_mode_name() { return "LLE"; }

void ppu_set_access_hook(PpuAccessHook hook) { ppu_access_hook = hook; }

// ---------------------------------------------------------------------------
// Field table, hash and text dump.

// clang-format off
#define PPU_FIELD(name) {#name, offsetof(PpuState, name), sizeof(PpuState::name)}
const CycField ppu_field_table[PPU_FIELD_COUNT] = {
    PPU_FIELD(scanline), PPU_FIELD(dot), PPU_FIELD(odd_frame), PPU_FIELD(skipped_dot),
    PPU_FIELD(nmi_enable), PPU_FIELD(inc32), PPU_FIELD(sprite16), PPU_FIELD(sprite_table),
    PPU_FIELD(bg_table), PPU_FIELD(greyscale), PPU_FIELD(emphasis), PPU_FIELD(show_bg8),
    PPU_FIELD(show_spr8), PPU_FIELD(show_bg), PPU_FIELD(show_spr), PPU_FIELD(eval_bg),
    PPU_FIELD(eval_spr), PPU_FIELD(instant_bg), PPU_FIELD(instant_spr), PPU_FIELD(render_count),
    PPU_FIELD(w2001_value), PPU_FIELD(w2001_delay), PPU_FIELD(w2001_emph_delay), PPU_FIELD(w2001_oam_delay),
    PPU_FIELD(w2001_was_rendering), PPU_FIELD(w2005_value), PPU_FIELD(w2005_delay), PPU_FIELD(w2006_delay),
    PPU_FIELD(copy_v), PPU_FIELD(w2006_value), PPU_FIELD(w2006_old_v), PPU_FIELD(v),
    PPU_FIELD(t), PPU_FIELD(fine_x), PPU_FIELD(addr_latch), PPU_FIELD(vblank),
    PPU_FIELD(s0hit), PPU_FIELD(s0hit_late), PPU_FIELD(s0hit_pending1), PPU_FIELD(s0hit_pending2),
    PPU_FIELD(can_s0hit), PPU_FIELD(overflow), PPU_FIELD(overflow_late), PPU_FIELD(vset),
    PPU_FIELD(vset_latch1), PPU_FIELD(vset_latch2), PPU_FIELD(vblank_pending), PPU_FIELD(read2002),
    PPU_FIELD(io_bus), PPU_FIELD(io_decay_clock), PPU_FIELD(io_decay_deadline), PPU_FIELD(read_buffer),
    PPU_FIELD(oam_addr), PPU_FIELD(vbus), PPU_FIELD(octal_latch), PPU_FIELD(ale),
    PPU_FIELD(rd), PPU_FIELD(wr), PPU_FIELD(rd_sr), PPU_FIELD(wr_sr),
    PPU_FIELD(rl), PPU_FIELD(wl), PPU_FIELD(pd_rb), PPU_FIELD(rd_ale),
    PPU_FIELD(wr_ale), PPU_FIELD(db_par), PPU_FIELD(tstep_latch), PPU_FIELD(blnk_latch),
    PPU_FIELD(pal_enable), PPU_FIELD(write_data), PPU_FIELD(par_chr), PPU_FIELD(fetch_data),
    PPU_FIELD(commit), PPU_FIELD(lo_plane), PPU_FIELD(hi_plane), PPU_FIELD(attribute),
    PPU_FIELD(attr_latch), PPU_FIELD(bg_lo), PPU_FIELD(bg_hi), PPU_FIELD(attr_lo),
    PPU_FIELD(attr_hi), PPU_FIELD(oam2), PPU_FIELD(oam2_addr), PPU_FIELD(oam2_full),
    PPU_FIELD(oam2_reset), PPU_FIELD(eval_tick), PPU_FIELD(eval_wrapped), PPU_FIELD(eval_nine),
    PPU_FIELD(eval_odd_corrupt), PPU_FIELD(sprite_row), PPU_FIELD(oam_buffer_in), PPU_FIELD(oam_buffer),
    PPU_FIELD(oam_latch), PPU_FIELD(spr_lo), PPU_FIELD(spr_hi), PPU_FIELD(spr_attr),
    PPU_FIELD(spr_x), PPU_FIELD(load_tile), PPU_FIELD(load_attr), PPU_FIELD(next_has_s0),
    PPU_FIELD(cur_has_s0), PPU_FIELD(oamc_disabled), PPU_FIELD(oamc_disabled_now), PPU_FIELD(oamc_pending),
    PPU_FIELD(oamc_index), PPU_FIELD(oamc_reenabled), PPU_FIELD(palc_disabled), PPU_FIELD(palc_v_left),
    PPU_FIELD(color),
};
// clang-format on
#undef PPU_FIELD

u64 ppu_state_hash(u64 seed) {
    u64 b = 0;
    const u8* base = reinterpret_cast<const u8*>(&P);
    for (const CycField& f : ppu_field_table) b = cyc_fold_bytes(b, base + f.offset, f.size);
    return cyc_hash_combine(seed, b);
}

void ppu_dump_state(FILE* f) {
    const u8* base = reinterpret_cast<const u8*>(&P);
    for (const CycField& fld : ppu_field_table) {
        std::fprintf(f, "ppu.%s", fld.name);
        for (u64 i = 0; i < fld.size; ++i) std::fprintf(f, "%s%02X", i % 32 == 0 ? " " : "", base[fld.offset + i]);
        std::fputc('\n', f);
    }
}
