// The picture processor: a half-dot model of the video chip stepped by the master
// clock, its registers at $2000-$2007 with their delays and strobe pipelines, the
// run modes and span catch-up that let it skip work, and the picture it draws.
#pragma once
#include <cstddef>
#include <cstdio>

#include "core/hash.h"
#include "core/types.h"

// Saved as it lies in memory (section "PPU "): the offsets are part of the file
// format. Flags are bytes that hold 0 or 1.
struct PpuState {
    u16 scanline;  // 0-239 visible, 240 post-render, then vblank, pre-render last
    u16 dot;       // 0-340
    u8 odd_frame;
    u8 skipped_dot;   // from the odd-frame skip until dot 2 of line 0
    u8 nmi_enable;    // $2000 bit 7
    u8 inc32;         // $2000 bit 2
    u8 sprite16;      // $2000 bit 5
    u8 sprite_table;  // $2000 bit 3
    u8 bg_table;      // $2000 bit 4
    u8 greyscale;     // $2001 bit 0 as it affects output
    u8 emphasis;      // bit 0 red, bit 1 green, bit 2 blue
    u8 show_bg8;
    u8 show_spr8;
    u8 show_bg;
    u8 show_spr;
    u8 eval_bg;  // show flags as the fetch and evaluation logic sees them
    u8 eval_spr;
    u8 instant_bg;  // show flags as they stood at the last $2001 write
    u8 instant_spr;
    u8 render_count;  // first halves since rendering was last off, up to 5
    u8 w2001_value;
    u8 w2001_delay;
    u8 w2001_emph_delay;
    u8 w2001_oam_delay;
    u8 w2001_was_rendering;
    u8 w2005_value;
    u8 w2005_delay;
    u8 w2006_delay;
    u8 copy_v;  // the delayed $2006 copy landed in this first half
    u8 pad31;
    u16 w2006_value;
    u16 w2006_old_v;
    u16 v;  // coarse X 0-4, coarse Y 5-9, nametable 10-11, fine Y 12-14
    u16 t;
    u8 fine_x;
    u8 addr_latch;  // the $2005/$2006 write toggle
    u8 vblank;
    u8 s0hit;
    u8 s0hit_late;  // what $2002 bit 6 reports on PAL; NTSC reads s0hit
    u8 s0hit_pending1;
    u8 s0hit_pending2;
    u8 can_s0hit;
    u8 overflow;
    u8 overflow_late;  // what $2002 bit 5 reports
    u8 vset;
    u8 vset_latch1;
    u8 vset_latch2;
    u8 vblank_pending;
    u8 read2002;
    u8 io_bus;  // register data bus latch (open bus)
    u64 io_decay_clock;
    u64 io_decay_deadline[8];
    u64 io_decay_next;  // all-ones for none
    u8 read_buffer;
    u8 oam_addr;
    u16 vbus;  // external bus: high address in 8-13, address or data in 0-7
    u8 octal_latch;
    u8 ale;
    u8 rd;
    u8 wr;
    u8 rd_sr;
    u8 wr_sr;
    u8 rl[5];
    u8 wl[5];
    u8 pd_rb;
    u8 rd_ale;
    u8 wr_ale;
    u8 db_par;
    u8 tstep_latch;
    u8 blnk_latch;
    u8 pal_enable;
    u8 write_data;
    u16 par_chr;  // row 0-2, plane 3, tile 4-11, table 12
    u8 fetch_data;
    u8 commit;  // bit 0 tile, 1 attribute, 2 low plane, 3 high plane
    u8 lo_plane;
    u8 hi_plane;
    u8 attribute;
    u8 attr_latch;
    u16 bg_lo;
    u16 bg_hi;
    u16 attr_lo;
    u16 attr_hi;
    u8 oam2[32];
    u8 oam2_addr;
    u8 oam2_full;
    u8 oam2_reset;
    u8 eval_tick;
    u8 eval_wrapped;
    u8 eval_nine;
    u8 eval_odd_corrupt;
    u8 pad219;
    u16 sprite_row;
    u8 oam_buffer_in;
    u8 oam_buffer;
    u8 oam_latch;
    u8 spr_lo[8];
    u8 spr_hi[8];
    u8 spr_attr[8];
    u8 spr_x[8];
    u8 load_tile;
    u8 load_attr;
    u8 next_has_s0;
    u8 cur_has_s0;
    u8 oamc_disabled;
    u8 oamc_disabled_now;
    u8 oamc_pending;
    u8 oamc_index;
    u8 oamc_reenabled;
    u8 palc_disabled;
    u8 palc_v_left;
    u8 color[4];  // colour pipeline, stage 3 is output
    u8 oam[256];
    u8 palette[32];
    u8 ciram[4096];
};
static_assert(sizeof(PpuState) == 4656);
static_assert(offsetof(PpuState, odd_frame) == 4);
static_assert(offsetof(PpuState, copy_v) == 30);
static_assert(offsetof(PpuState, w2006_value) == 32);
static_assert(offsetof(PpuState, v) == 36);
static_assert(offsetof(PpuState, fine_x) == 40);
static_assert(offsetof(PpuState, io_bus) == 55);
static_assert(offsetof(PpuState, io_decay_clock) == 56);
static_assert(offsetof(PpuState, io_decay_deadline) == 64);
static_assert(offsetof(PpuState, io_decay_next) == 128);
static_assert(offsetof(PpuState, read_buffer) == 136);
static_assert(offsetof(PpuState, vbus) == 138);
static_assert(offsetof(PpuState, rl) == 146);
static_assert(offsetof(PpuState, wl) == 151);
static_assert(offsetof(PpuState, write_data) == 163);
static_assert(offsetof(PpuState, par_chr) == 164);
static_assert(offsetof(PpuState, bg_lo) == 172);
static_assert(offsetof(PpuState, oam2) == 180);
static_assert(offsetof(PpuState, sprite_row) == 220);
static_assert(offsetof(PpuState, spr_lo) == 225);
static_assert(offsetof(PpuState, spr_x) == 249);
static_assert(offsetof(PpuState, load_tile) == 257);
static_assert(offsetof(PpuState, palc_v_left) == 267);
static_assert(offsetof(PpuState, color) == 268);
static_assert(offsetof(PpuState, oam) == 272);
static_assert(offsetof(PpuState, palette) == 528);
static_assert(offsetof(PpuState, ciram) == 560);

extern PpuState cyc_ppu;

// NMI enable AND vertical blank: the level the processor's NMI input samples.
inline u8 ppu_nmi_level() { return cyc_ppu.nmi_enable & cyc_ppu.vblank; }

// Fields 0-271 of the record, for the "ppu.%s" dump lines and the machine hash.
constexpr int PPU_FIELD_COUNT = 109;
extern const CycField ppu_field_table[PPU_FIELD_COUNT];

// The picture: palette index in bits 0-5 and emphasis in bits 6-8 per pixel.
constexpr int PPU_WIDTH = 256;
constexpr int PPU_HEIGHT = 240;
extern u16 cyc_frame[PPU_WIDTH * PPU_HEIGHT];

// The background plane capture as the picture processor feeds it (the runtime's
// services own the plane and switch it on and off): while entries is set, a
// second colour pipeline moves with the output's, taking each composed pixel's
// background colour, and every output pixel's entry is written in the frame's
// format. Every run mode feeds it, the same bytes as the full sequences.
struct PpuBgCapture {
    u16* entries;  // 256 x 240; null while the capture is off
    u8* pipeline;  // 4 pending background colours, [3] the oldest
    u8* complete;  // set when a frame's last entry was written
};
extern PpuBgCapture ppu_bg_capture;
extern u8 cyc_pixel_plane[PPU_WIDTH * PPU_HEIGHT];  // 1 where the background is opaque
// Per visible line, captured at dot 1: v (LE), fine_x, control bits, mask bits, 0.
extern u8 cyc_scanline_regs[PPU_HEIGHT][6];
extern u32 cyc_palette_argb[512];

enum PpuRunMode : u8 {
    PPU_MODE_UNDECIDED = 0,
    PPU_MODE_IDLE = 1,
    PPU_MODE_FULL = 2,
    PPU_MODE_LINE = 3,    // plain rendering mid-line
    PPU_MODE_VBLANK = 4,  // vertical-blank idle, only for catch-up
};
extern u8 ppu_run_mode;
extern u8 ppu_bus_quiet;  // the $2007 strobe pipelines are at rest
typedef void (*PpuAccessHook)(u8 reg, u16 address, u8 value, u8 increment);
extern PpuAccessHook ppu_access_hook;
extern u64 ppu_batch_dots;
extern u64 ppu_batch_calls;
extern u64 ppu_tail_calls;  // catch-ups that ran past dot 249 in mode 3
extern u64 ppu_raster_tiles;
extern u64 ppu_run_dots;  // mode-3 dots run with the pipelines in locals

// Line at which the dot advance raises cyc_frame_event and cyc_stop; -1 never.
extern i32 cyc_frame_event_line;

// Clock side.
void ppu_power_on();
void ppu_half_step_first();
void ppu_half_step_second();
bool ppu_fast_cycle(u8 align);  // ran ticks 1..11 of an NTSC cycle at once
u8 ppu_nmi_output();            // ppu_nmi_level, out of line for the clock

// Processor side.
u8 ppu_read_register(u16 address);
void ppu_write_register(u16 address, u8 value);

// Spans.
i32 ppu_span_budget();
void ppu_catch_up(u32 cycles, u8 align);
void ppu_run_batch(u32 cycles, u8 align);

// Host side.
void ppu_force_exact();
const char* ppu_mode_name();
void ppu_set_access_hook(PpuAccessHook hook);
const u16* cyc_frame_buffer();
const u8* cyc_get_pixel_plane();
const u8* cyc_get_scanline_regs();
void ppu_build_palette();
void cyc_frame_argb(u32* out);  // 256 x 240 colours, row-major
u64 ppu_state_hash(u64 seed);
void ppu_dump_state(FILE* f);

// Test switch: with it set the half-steps never leave full stepping and spans get
// no budget, so a run can be compared byte for byte with the run modes.
extern u8 ppu_exact_only;

// Shared between the renderer and the register file (not for other modules).
void ppu_decay_expire();
void ppu_decay_advance(u64 dots);  // ppu_decay_step over many dots
// Every first half; the register bus is mostly settled, so the test stays inline.
inline void ppu_decay_step() {
    if (cyc_ppu.io_bus && ++cyc_ppu.io_decay_clock == cyc_ppu.io_decay_next) ppu_decay_expire();
}
void ppu_pipeline_first();
void ppu_pipeline_second();
void ppu_increment_y();
u8 ppu_bus_read();
void ppu_bus_write_data();
void ppu_run_cycles_line(u32 cycles, u8 align);      // mode 3 without the sprite batch
void ppu_run_cycles_line_end(u32 cycles, u8 align);  // mode 3 from any dot into the next line
void ppu_run_cycles_exact(u32 cycles, u8 align);     // whatever the mode, in tick order
void ppu_run_cycles_idle(u32 cycles, u8 align);      // mode 1 on NTSC, which its half-steps keep
bool ppu_is_idle();
bool ppu_can_batch();
bool ppu_line_mode_ok();
bool ppu_line_turn_ok();  // the same on a visible line whatever the dot
bool ppu_vblank_idle_ok();
void ppu_line_cycle(u8 align);  // ticks 1..11 of an NTSC cycle in mode 3, dot at most 249
// The same at alignment 0 with no light gun, up to dot 337, and then the next
// cycle's tick-0 half-step, for a cycle whose access the picture processor
// cannot see.
inline bool ppu_line_cycle_ahead_ok() { return !ppu_exact_only && ppu_run_mode == PPU_MODE_LINE && cyc_ppu.dot <= 337; }
void ppu_line_cycle_ahead();
void ppu_line_end_cycle(u8 align);  // the same as ppu_line_cycle from dot 250 to 337
void ppu_half_step_first_fast();
void ppu_half_step_second_fast();
void ppu_half_step_first_line_end();  // mode 3 up to dot 340
void ppu_half_step_second_line_end();
void ppu_half_step_first_idle();
void ppu_half_step_second_idle();
void ppu_half_step_first_vblank();
void ppu_half_step_second_vblank();
