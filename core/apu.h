// The sound processor: frame counter, the five channels, status and interrupt
// logic, and the register file at $4000-$4017 that it shares with the DMA units
// and the controller ports. One record holds all of it and is saved whole.
#pragma once
#include <cstddef>
#include <cstdio>

#include "core/hash.h"
#include "core/types.h"

struct ApuLength {
    u8 counter;
    u8 halt;
    u8 reload_pending;
    u8 reload_value;
    u8 enabled;
};
static_assert(sizeof(ApuLength) == 5);

struct ApuPulse {
    u16 period;
    u16 timer;
    u8 duty_pos;
    u8 env_start;
    u8 env_divider;
    u8 env_decay;
    u8 sweep_divider;
    u8 sweep_reload;
};
static_assert(sizeof(ApuPulse) == 10);

struct ApuTriangle {
    u16 period;
    u16 timer;
    u8 step;  // 0..31
    u8 linear;
    u8 linear_reload;
    u8 output;  // the last level produced
};
static_assert(sizeof(ApuTriangle) == 8);

struct ApuNoise {
    u16 period;  // in processor cycles
    u16 timer;
    u16 lfsr;
    u8 env_start;
    u8 env_divider;
    u8 env_decay;
    u8 reserved;  // byte 131 of the record
};
static_assert(sizeof(ApuNoise) == 10);

// Saved as it lies in memory (section "APU "): the offsets are part of the file format.
struct ApuState {
    u8 put;  // toggles every step; steps that begin with put = 0 are "get" steps
    u8 five_step;
    u8 irq_inhibit;
    i8 reset_delay;  // steps until the frame counter restarts; negative = none pending
    u16 counter;     // processor cycles since the frame sequence started
    u8 quarter;
    u8 half;
    u8 frame_irq;
    u8 frame_irq_clear;
    u8 frame_irq_out;
    ApuLength len[4];  // pulse 1, pulse 2, triangle, noise
    u8 reg[16];        // last value written to each of $4000-$400F
    u8 dmc_irq_enable;
    u8 dmc_loop;
    u8 dmc_irq;
    u16 dmc_rate;
    u16 dmc_timer;
    u8 dmc_level;
    u8 w4017_pending;  // a $4017 write the frame counter has yet to finish (bits in apu.cpp)
    u16 dmc_sample_addr;
    u16 dmc_sample_len;
    u16 dmc_bytes;
    u16 dmc_addr;
    u8 dmc_buffer;
    u8 dmc_bits;
    u8 dmc_silent;
    u8 dmc_have_buffer;
    u8 dmc_shifter;
    u8 dmc_out_silent;
    u8 dmc_playing;
    u8 dmc_enable;
    u8 dmc_enable_delay;
    u8 dmc_start_delay;
    u8 dmc_dma_cooldown;
    u8 implicit_abort;
    u8 implicit_abort_armed;
    u8 dmc_dma;
    u8 dmc_dma_halt;
    u8 oam_dma;
    u8 oam_dma_first;
    u8 oam_dma_halt;
    u8 oam_dma_aligned;
    u8 oam_dma_page;
    u8 oam_dma_index;
    u8 oam_dma_value;
    u8 strobe;
    u8 strobed;
    u8 shift[2];
    u8 shift_delay[2];
    u8 buttons[2];
    ApuPulse pulse[2];
    ApuTriangle triangle;
    ApuNoise noise;
};
static_assert(sizeof(ApuState) == 132);
static_assert(offsetof(ApuState, reset_delay) == 3);
static_assert(offsetof(ApuState, counter) == 4);
static_assert(offsetof(ApuState, frame_irq_out) == 10);
static_assert(offsetof(ApuState, len) == 11);
static_assert(offsetof(ApuState, reg) == 31);
static_assert(offsetof(ApuState, dmc_irq_enable) == 47);
static_assert(offsetof(ApuState, dmc_rate) == 50);
static_assert(offsetof(ApuState, dmc_level) == 54);
static_assert(offsetof(ApuState, dmc_sample_addr) == 56);
static_assert(offsetof(ApuState, dmc_addr) == 62);
static_assert(offsetof(ApuState, dmc_buffer) == 64);
static_assert(offsetof(ApuState, dmc_dma_halt) == 78);
static_assert(offsetof(ApuState, oam_dma) == 79);
static_assert(offsetof(ApuState, oam_dma_value) == 85);
static_assert(offsetof(ApuState, strobe) == 86);
static_assert(offsetof(ApuState, buttons) == 92);
static_assert(offsetof(ApuState, pulse) == 94);
static_assert(offsetof(ApuState, triangle) == 114);
static_assert(offsetof(ApuState, noise) == 122);
static_assert(offsetof(ApuState, noise.reserved) == 131);

extern ApuState cyc_apu;

// Fields of bytes 0..93 for the text dump and the state hash, in dump order.
constexpr int APU_FIELD_COUNT = 49;
extern const CycField apu_field_table[APU_FIELD_COUNT];

// Bulk advances of apu_catch_up (not saved; cleared at power-on).
extern u64 apu_event_spans;
extern u64 apu_event_span_cycles;

// Channel-mask bits of apu_set_channel_mask.
enum : u8 {
    APU_MASK_PULSE1 = 1,
    APU_MASK_PULSE2 = 2,
    APU_MASK_TRIANGLE = 4,
    APU_MASK_NOISE = 8,
    APU_MASK_DMC = 16,
};

struct ApuDmcSnapshot {
    u16 dmc_addr;
    u16 dmc_bytes;
    u16 dmc_timer;
    u8 dmc_buffer;
    u8 dmc_have_buffer;
    u8 dmc_shifter;
    u8 dmc_bits;
    u8 dmc_out_silent;
    u8 dmc_playing;
    u8 dmc_enable;
    u8 dmc_dma;
};

void apu_power_on();
// The reference: one whole step, run where it falls.
void apu_step();

// Lazy stepping on the exact path. Between apu_defer_begin and apu_defer_end a
// processor cycle's step is only counted while apu_defer_budget lasts: the steps
// before anything another part sees without asking the sound processor first.
// apu_sync runs the counted steps; every entry point here that looks at or
// changes the record calls it, and so must any code that touches cyc_apu itself.
extern u32 apu_defer_budget;
extern u32 apu_defer_pending;
// Test switch: every step runs where it falls (the reference for lazy stepping).
extern u8 apu_exact_only;
void apu_defer_begin();
void apu_defer_end();
void apu_sync();
// Runs the counted steps and this cycle's step, then sets a new budget.
void apu_tick_full();
// The step at tick 0 of a processor cycle.
inline void apu_tick() {
    if (apu_defer_budget) {
        --apu_defer_budget;
        ++apu_defer_pending;
        return;
    }
    apu_tick_full();
}
u8 apu_read_status();
void apu_write_register(u16 address, u8 value);
void apu_catch_up(u32 cycles);
// Cycles a span may run before the sound processor needs the exact path: 0 when
// it refuses, the step that raises the sample DMA while sample bytes remain.
constexpr i32 APU_SPAN_UNLIMITED = 0x7FFFFFFF;
i32 apu_span_limit();
// IRQ line = frame IRQ | DMC IRQ | the board's IRQ (read it back with cpu_irq_line).
void cpu_update_irq_line();

void* apu_state(u32* size);
void apu_set_channel_mask(u8 mask);
u64 apu_state_hash(u64 h);
void apu_dump_state(FILE* f);
// Levels of pulse 1, pulse 2, triangle, noise and delta modulation after the mask.
void apu_channel_levels(u8 levels[5]);
// Marks the mix as possibly changed; the next output sample forms it anew.
void apu_mark_mix_dirty();

bool apu_irq_level();
u16 apu_noise_lfsr();
void apu_set_dmc_timer(u16 value);
void apu_set_noise_state(u16 lfsr, u16 timer);
void apu_dmc_snapshot(ApuDmcSnapshot* out);
// The delta-modulation sample fetch, made by a DMA cycle.
void apu_dmc_fetch();
