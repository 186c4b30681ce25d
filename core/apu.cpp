// The sound processor, one step per processor cycle: controller shift timing, the
// delta-modulation timer and reader, the frame counter with its quarter and half
// clocks, the channel timers and the mix handed to the output stage. Bulk
// catch-up after a span gives the same record and samples as single steps.
#include "core/apu.h"

#include <bit>
#include <cstring>

#include "cart/cart.h"
#include "core/audio_out.h"
#include "core/hw.h"
#include "core/interrupt_lines.h"

ApuState cyc_apu;
u64 apu_event_spans;
u64 apu_event_span_cycles;
u32 apu_defer_budget;
u32 apu_defer_pending;
u8 apu_exact_only;

// clang-format off
#define APU_FIELD(name) {#name, offsetof(ApuState, name), sizeof(ApuState::name)}
// clang-format on
const CycField apu_field_table[APU_FIELD_COUNT] = {
    APU_FIELD(put),
    APU_FIELD(five_step),
    APU_FIELD(irq_inhibit),
    APU_FIELD(reset_delay),
    APU_FIELD(counter),
    APU_FIELD(quarter),
    APU_FIELD(half),
    APU_FIELD(frame_irq),
    APU_FIELD(frame_irq_clear),
    APU_FIELD(frame_irq_out),
    APU_FIELD(len),
    APU_FIELD(reg),
    APU_FIELD(dmc_irq_enable),
    APU_FIELD(dmc_loop),
    APU_FIELD(dmc_irq),
    APU_FIELD(dmc_rate),
    APU_FIELD(dmc_timer),
    APU_FIELD(dmc_level),
    APU_FIELD(dmc_sample_addr),
    APU_FIELD(dmc_sample_len),
    APU_FIELD(dmc_bytes),
    APU_FIELD(dmc_addr),
    APU_FIELD(dmc_buffer),
    APU_FIELD(dmc_shifter),
    APU_FIELD(dmc_have_buffer),
    APU_FIELD(dmc_out_silent),
    APU_FIELD(dmc_bits),
    APU_FIELD(dmc_silent),
    APU_FIELD(dmc_playing),
    APU_FIELD(dmc_enable),
    APU_FIELD(dmc_enable_delay),
    APU_FIELD(dmc_start_delay),
    APU_FIELD(dmc_dma_cooldown),
    APU_FIELD(implicit_abort),
    APU_FIELD(implicit_abort_armed),
    APU_FIELD(dmc_dma),
    APU_FIELD(dmc_dma_halt),
    APU_FIELD(oam_dma),
    APU_FIELD(oam_dma_first),
    APU_FIELD(oam_dma_halt),
    APU_FIELD(oam_dma_aligned),
    APU_FIELD(oam_dma_page),
    APU_FIELD(oam_dma_index),
    APU_FIELD(oam_dma_value),
    APU_FIELD(strobe),
    APU_FIELD(strobed),
    APU_FIELD(shift),
    APU_FIELD(shift_delay),
    APU_FIELD(buttons),
};
#undef APU_FIELD

namespace {

u8 channel_mask;

const u8 kLengthTable[32] = {10, 254, 20, 2,  40, 4,  80, 6,  160, 8,  60, 10, 14, 12, 26, 14,
                             12, 16,  24, 18, 48, 20, 96, 22, 192, 24, 72, 26, 16, 28, 32, 30};
const u8 kDuty[4] = {0x40, 0x60, 0x78, 0x9F};
const u16 kNoiseNtsc[16] = {4, 8, 16, 32, 64, 96, 128, 160, 202, 254, 380, 508, 762, 1016, 2034, 4068};
const u16 kNoisePal[16] = {4, 8, 14, 30, 60, 88, 118, 148, 188, 236, 354, 472, 708, 944, 1890, 3778};
const u16 kDmcNtsc[16] = {428, 380, 340, 320, 286, 254, 226, 214, 190, 160, 142, 128, 106, 84, 72, 54};
const u16 kDmcPal[16] = {398, 354, 316, 298, 276, 236, 210, 198, 176, 148, 132, 118, 98, 78, 66, 50};

// Frame-sequencer counter values of one region.
struct Sequence {
    u16 quarter1, quarter_half, quarter3;
    u16 four_flag, four_last, four_wrap;
    u16 five_last, five_wrap;
};
constexpr Sequence kSeqNtsc = {7457, 14913, 22371, 29828, 29829, 29830, 37281, 37282};
constexpr Sequence kSeqPal = {8313, 16627, 24939, 33252, 33253, 33254, 41565, 41566};

inline const Sequence& sequence() { return cyc_region.pal ? kSeqPal : kSeqNtsc; }

// Set by whatever may change the registers behind the length-counter halts (register
// writes, state loads, power-on); a quiet step refreshes them only then.
u8 halts_stale = 1;

// Lazy stepping is allowed only between apu_defer_begin and apu_defer_end, on NTSC
// without extra scanlines, and on the boards whose sound is the sound processor's
// alone (an expansion sound mixes into every sample as it falls).
u8 defer_on;
// The budget was set where a span is allowed: apu_span_limit is then the budget
// plus the step that ends it, without running the counted steps.
u8 defer_span_ok;
u8 defer_span_held;  // granted with the frame flag held on the line

inline void mark_dirty() {
    cyc_audio.mix_dirty = 1;
    halts_stale = 1;
}

inline u8 triangle_level_of(u8 step) { return step < 16 ? static_cast<u8>(15 - step) : static_cast<u8>(step - 16); }

// Sweep target of pulse i, floored at 0; pulse 1 negates in ones' complement.
inline i32 sweep_target(int i) {
    const ApuState& s = cyc_apu;
    i32 p = s.pulse[i].period;
    u8 r = s.reg[4 * i + 1];
    i32 d = p >> (r & 7);
    if (r & 0x08) {
        i32 t = p - d - (i == 0 ? 1 : 0);
        return t < 0 ? 0 : t;
    }
    return p + d;
}

inline bool pulse_audible(int i) {
    const ApuState& s = cyc_apu;
    return s.len[i].counter != 0 && s.pulse[i].period >= 8 && sweep_target(i) <= 2047;
}

void envelope_clock(u8 ctrl, u8& start, u8& divider, u8& decay) {
    if (start) {
        start = 0;
        decay = 15;
        divider = ctrl & 0x0F;
    } else if (divider) {
        --divider;
    } else {
        divider = ctrl & 0x0F;
        if (decay)
            --decay;
        else if (ctrl & 0x20)
            decay = 15;
    }
}

void quarter_clock() {
    ApuState& s = cyc_apu;
    if (!cyc_audio.running) return;
    for (int i = 0; i < 2; ++i)
        envelope_clock(s.reg[4 * i], s.pulse[i].env_start, s.pulse[i].env_divider, s.pulse[i].env_decay);
    envelope_clock(s.reg[0xC], s.noise.env_start, s.noise.env_divider, s.noise.env_decay);
    ApuTriangle& t = s.triangle;
    if (t.linear_reload)
        t.linear = s.reg[8] & 0x7F;
    else if (t.linear)
        --t.linear;
    if (!(s.reg[8] & 0x80)) t.linear_reload = 0;
    mark_dirty();
}

void half_clock() {
    ApuState& s = cyc_apu;
    if (cyc_audio.running) {
        for (int i = 0; i < 2; ++i) {
            ApuPulse& p = s.pulse[i];
            u8 r = s.reg[4 * i + 1];
            i32 target = sweep_target(i);
            if (p.period >= 8 && p.sweep_divider == 0 && (r & 7) != 0 && (r & 0x80) && target < 2048)
                p.period = static_cast<u16>(target);
            if (p.sweep_divider != 0 && !p.sweep_reload)
                --p.sweep_divider;
            else
                p.sweep_divider = (r >> 4) & 7;
            p.sweep_reload = 0;
        }
    }
    for (ApuLength& l : s.len) {
        // A reload written in the step of the clock survives only onto a zero counter.
        if (l.reload_pending && l.counter == 0)
            l.counter = l.reload_value;
        else
            l.reload_pending = 0;
        if (l.enabled) {
            if (l.counter && !l.halt && !l.reload_pending) --l.counter;
        } else {
            l.counter = 0;
        }
    }
    mark_dirty();
}

// What a $4017 write leaves for the frame counter, in w4017_pending:
// the write's own step is still to run, the mode it sets, its clock.
constexpr u8 kWriteStep = 1, kWriteFiveStep = 2, kWriteClock = 4;

void frame_counter() {
    ApuState& s = cyc_apu;
    const Sequence& q = sequence();
    bool event = false;
    bool half_ran = false;
    bool restarted = false;
    // A $4017 write lands at the start of its cycle, but the sequencer step of
    // that cycle still runs in the old mode, and the clock a write with bit 7
    // asks for comes on top of that step's own. Such a write's clock stands in
    // for the sequence until the restart: the steps between have no events.
    const u8 wrote = s.w4017_pending & kWriteStep;
    const bool silent = !wrote && (s.w4017_pending & kWriteClock) != 0 && s.reset_delay >= 0;
    if (s.reset_delay >= 0) {
        s.reset_delay = static_cast<i8>(s.reset_delay - 1);
        if (s.reset_delay < 0) {
            s.counter = 1;
            restarted = true;
        }
    }
    if (restarted) {
        s.w4017_pending = 0;
    } else if (silent) {
        ++s.counter;
        event = true;
    } else {
        u16 n = ++s.counter;
        if (n == q.quarter1 || n == q.quarter3) {
            event = true;
            s.quarter = 0;
            quarter_clock();
            if (s.half) {
                half_clock();
                half_ran = true;
            }
        } else if (n == q.quarter_half || (s.five_step && n == q.five_last)) {
            event = true;
            s.quarter = 0;
            s.half = 1;
            quarter_clock();
            half_clock();
            half_ran = true;
        } else if (!s.five_step) {
            if (n == q.four_flag) {
                event = true;
                s.frame_irq = 1;
            } else if (n == q.four_last) {
                event = true;
                s.half = 1;
                s.frame_irq = 1;
                if (!s.irq_inhibit) s.frame_irq_out = 1;
                quarter_clock();
                half_clock();
                half_ran = true;
            } else if (n == q.four_wrap) {
                event = true;
                s.frame_irq = s.irq_inhibit ? 0 : 1;
                if (!s.irq_inhibit) s.frame_irq_out = 1;
                s.counter = 0;
            }
        } else if (n == q.five_wrap) {
            event = true;
            s.counter = 0;
        }
    }
    if (wrote) {
        s.five_step = (s.w4017_pending & kWriteFiveStep) ? 1 : 0;
        s.w4017_pending = static_cast<u8>(s.w4017_pending & kWriteClock);
        if (s.w4017_pending) {
            quarter_clock();
            half_clock();
            half_ran = true;
        }
    }
    if (!event) {
        if (s.quarter) {
            s.quarter = 0;
            quarter_clock();
            if (s.half) {
                half_clock();
                half_ran = true;
            }
        } else if (s.half) {
            half_clock();
            half_ran = true;
        }
    }
    // Reloads are rare: one test of all four before the loop.
    if (!half_ran &&
        (s.len[0].reload_pending | s.len[1].reload_pending | s.len[2].reload_pending | s.len[3].reload_pending)) {
        for (ApuLength& l : s.len) {
            if (l.reload_pending) {
                l.counter = l.reload_value;
                l.reload_pending = 0;
                mark_dirty();
            }
        }
    }
}

inline void refresh_halts() {
    ApuState& s = cyc_apu;
    halts_stale = 0;
    s.len[0].halt = (s.reg[0x0] >> 5) & 1;
    s.len[1].halt = (s.reg[0x4] >> 5) & 1;
    s.len[2].halt = (s.reg[0x8] >> 7) & 1;
    s.len[3].halt = (s.reg[0xC] >> 5) & 1;
}

inline void noise_shift() {
    ApuNoise& n = cyc_apu.noise;
    int k = (cyc_apu.reg[0xE] & 0x80) ? 6 : 1;
    n.lfsr = static_cast<u16>((n.lfsr >> 1) | (((n.lfsr ^ (n.lfsr >> k)) & 1) << 14));
}

// The reader's decision as a new output cycle begins.
void dmc_reader_decide() {
    ApuState& s = cyc_apu;
    bool may_request = !s.dmc_dma && s.dmc_dma_cooldown != 2;
    if (s.dmc_bytes != 0) {
        if (may_request) s.dmc_dma = s.dmc_dma_halt = 1;
        if (s.implicit_abort_armed) {
            s.implicit_abort = 1;
            s.implicit_abort_armed = 0;
        }
        s.dmc_silent = 0;
    } else if (!s.implicit_abort_armed) {
        s.dmc_silent = 1;
    } else {
        s.implicit_abort = 1;
        s.implicit_abort_armed = 0;
        s.dmc_silent = 0;
        if (may_request) s.dmc_dma = s.dmc_dma_halt = 1;
    }
}

void dmc_timer_get_step() {
    ApuState& s = cyc_apu;
    s.dmc_timer = static_cast<u16>(s.dmc_timer - 2);
    if (s.dmc_timer == 0) {
        s.dmc_timer = s.dmc_rate;
        if (!s.dmc_out_silent) {
            if (s.dmc_shifter & 1) {
                if (s.dmc_level <= 125) s.dmc_level = static_cast<u8>(s.dmc_level + 2);
            } else if (s.dmc_level >= 2) {
                s.dmc_level = static_cast<u8>(s.dmc_level - 2);
            }
        }
        s.dmc_shifter >>= 1;
        if (--s.dmc_bits == 0) {
            s.dmc_bits = 8;
            s.dmc_out_silent = s.dmc_have_buffer ? 0 : 1;
            if (s.dmc_have_buffer) {
                s.dmc_shifter = s.dmc_buffer;
                s.dmc_have_buffer = 0;
            }
            dmc_reader_decide();
        }
    }
    if (s.dmc_dma_cooldown) s.dmc_dma_cooldown = static_cast<u8>(s.dmc_dma_cooldown - 2);
}

void channel_levels(u8 lv[5]) {
    const ApuState& s = cyc_apu;
    for (int i = 0; i < 2; ++i) {
        const ApuPulse& p = s.pulse[i];
        u8 ctrl = s.reg[4 * i];
        bool high = (kDuty[ctrl >> 6] >> (7 - p.duty_pos)) & 1;
        u8 vol = (ctrl & 0x10) ? (ctrl & 0x0F) : p.env_decay;
        lv[i] = (high && pulse_audible(i)) ? vol : 0;
    }
    lv[2] = s.triangle.output;
    u8 nvol = (s.reg[0xC] & 0x10) ? (s.reg[0xC] & 0x0F) : s.noise.env_decay;
    lv[3] = (s.len[3].counter && !(s.noise.lfsr & 1)) ? nvol : 0;
    lv[4] = s.dmc_level;
    for (int i = 0; i < 5; ++i)
        if (channel_mask & (1 << i)) lv[i] = 0;
}

void form_mix() {
    u8 lv[5];
    channel_levels(lv);
    const AudioOutState& a = cyc_audio;
    float mix = a.pulse_table[lv[0] + lv[1]] + a.tnd_table[3 * lv[2] + 2 * lv[3] + lv[4]];
    cyc_audio.last_mix = static_cast<double>(mix);
    cyc_audio.last_mix_level = cyc_apu.dmc_level;
    cyc_audio.mix_dirty = 0;
}

inline double next_input() {
    if (cyc_audio.mix_dirty || cyc_apu.dmc_level != cyc_audio.last_mix_level) form_mix();
    return cart_expansion_sample() + cyc_audio.last_mix;
}

// The channel timers, which only shape the sound.
void channel_timers(bool get) {
    ApuState& s = cyc_apu;
    if (get) {
        for (int i = 0; i < 2; ++i) {
            ApuPulse& p = s.pulse[i];
            if (p.timer) {
                --p.timer;
            } else {
                p.timer = p.period;
                p.duty_pos = (p.duty_pos + 1) & 7;
                if (s.len[i].counter && p.period > 7) mark_dirty();
            }
        }
    }
    ApuNoise& n = s.noise;
    if (n.timer) {
        --n.timer;
    } else {
        n.timer = static_cast<u16>(n.period - 1);
        noise_shift();
        if (s.len[3].counter) mark_dirty();
    }
    ApuTriangle& t = s.triangle;
    if (t.timer) {
        --t.timer;
    } else {
        t.timer = t.period;
        if (s.len[2].counter && t.linear) t.step = (t.step + 1) & 31;
    }
    if (t.period >= 2) {
        u8 out = triangle_level_of(t.step);
        if (out != t.output) {
            t.output = out;
            mark_dirty();
        }
    }
}

// A timer clocked c times (non-zero counts down, zero reloads); returns the reloads.
u64 advance_timer(u16& timer, u32 reload, u64 c) {
    if (c <= timer) {
        timer = static_cast<u16>(timer - c);
        return 0;
    }
    c -= static_cast<u64>(timer) + 1;
    u64 cycle = static_cast<u64>(reload) + 1;
    timer = static_cast<u16>(reload - c % cycle);
    return 1 + c / cycle;
}

inline bool triangle_stepping() { return cyc_apu.len[2].counter && cyc_apu.triangle.linear; }

// How many cycles may pass in one bulk advance without any event; 0 when none may.
u32 bulk_length(u32 remaining) {
    const ApuState& s = cyc_apu;
    const AudioOutState& a = cyc_audio;
    if (a.mix_dirty || s.dmc_level != a.last_mix_level) return 0;
    if (s.reset_delay >= 0 || s.w4017_pending || s.shift_delay[0] || s.shift_delay[1] || s.quarter || s.half ||
        s.strobed || s.frame_irq_clear || s.dmc_dma_cooldown)
        return 0;
    // Span callers guarantee these; the check keeps a direct caller exact as well.
    if (s.strobe || s.dmc_start_delay || s.dmc_enable_delay) return 0;
    for (const ApuLength& l : s.len)
        if (l.reload_pending) return 0;
    const Sequence& q = sequence();
    u16 c = s.counter;
    if (c >= (s.five_step ? q.five_wrap : q.four_wrap)) return 0;
    if (s.triangle.output != triangle_level_of(s.triangle.step)) return 0;

    u64 k = remaining;
    auto limit = [&k](u64 v) {
        if (v < k) k = v;
    };
    const u16 four[6] = {q.quarter1, q.quarter_half, q.quarter3, q.four_flag, q.four_last, q.four_wrap};
    const u16 five[5] = {q.quarter1, q.quarter_half, q.quarter3, q.five_last, q.five_wrap};
    const u16* events = s.five_step ? five : four;
    int count = s.five_step ? 5 : 6;
    for (int i = 0; i < count; ++i) {
        if (events[i] > c) {
            limit(static_cast<u64>(events[i] - 1 - c));
            break;
        }
    }
    if ((s.dmc_timer & 1) == 0) limit((s.dmc_timer == 0 ? 65534u : s.dmc_timer - 2u) + s.put);
    // A channel's timer may reload any number of times as long as its level stays:
    // the mix formed anew after each reload is the one already passed on.
    for (int i = 0; i < 2; ++i) {
        if (!pulse_audible(i)) continue;
        const ApuPulse& p = s.pulse[i];
        const u8 ctrl = s.reg[4 * i];
        if (!((ctrl & 0x10) ? (ctrl & 0x0F) : p.env_decay)) continue;
        const u8 duty = kDuty[ctrl >> 6];
        const u8 high = (duty >> (7 - p.duty_pos)) & 1;
        for (u32 r = 1; r <= 8; ++r) {
            if (((duty >> (7 - ((p.duty_pos + r) & 7))) & 1) != high) {
                limit(s.put + 2u * (p.timer + static_cast<u64>(r - 1) * (p.period + 1u)));
                break;
            }
        }
    }
    if (triangle_stepping()) {
        const ApuTriangle& t = s.triangle;
        if (t.period < 2) {
            limit(t.timer);
        } else {
            u32 r = 1;
            while (triangle_level_of(static_cast<u8>((t.step + r) & 31)) == t.output) ++r;
            limit(t.timer + static_cast<u64>(r - 1) * (t.period + 1u));
        }
    }
    if (s.len[3].counter && ((s.reg[0xC] & 0x10) ? (s.reg[0xC] & 0x0F) : s.noise.env_decay)) {
        // Each reload shifts the register; the level follows its low bit.
        const ApuNoise& n = s.noise;
        const int tap = (s.reg[0xE] & 0x80) ? 6 : 1;
        u16 lfsr = n.lfsr;
        u32 r = 1;
        for (; r <= 16; ++r) {
            const u16 next = static_cast<u16>((lfsr >> 1) | (((lfsr ^ (lfsr >> tap)) & 1) << 14));
            if ((next ^ n.lfsr) & 1) break;
            lfsr = next;
        }
        limit(n.timer + static_cast<u64>(r - 1) * n.period);
    }
    return k < 4 ? 0 : static_cast<u32>(k);
}

void bulk_advance(u32 k) {
    ApuState& s = cyc_apu;
    u32 gets = s.put ? k / 2 : (k + 1) / 2;
    s.dmc_timer = static_cast<u16>(s.dmc_timer - 2u * gets);
    s.counter = static_cast<u16>(s.counter + k);
    refresh_halts();
    for (int i = 0; i < 2; ++i) {
        ApuPulse& p = s.pulse[i];
        u64 r = advance_timer(p.timer, p.period, gets);
        p.duty_pos = static_cast<u8>((p.duty_pos + r) & 7);
    }
    ApuTriangle& t = s.triangle;
    u64 tr = advance_timer(t.timer, t.period, k);
    if (triangle_stepping()) t.step = static_cast<u8>((t.step + tr) & 31);
    ApuNoise& n = s.noise;
    u64 nr = advance_timer(n.timer, static_cast<u16>(n.period - 1), k);
    for (u64 i = 0; i < nr; ++i) noise_shift();
    audio_push_repeat(cart_expansion_sample() + cyc_audio.last_mix, k);
    if (k & 1) s.put ^= 1;
    apu_event_spans += 1;
    apu_event_span_cycles += k;
}

inline void length_reload(int i, u8 value) {
    ApuLength& l = cyc_apu.len[i];
    if (l.enabled) {
        l.reload_pending = 1;
        l.reload_value = kLengthTable[value >> 3];
    }
}

void write_status(u8 value) {
    ApuState& s = cyc_apu;
    s.dmc_enable = (value >> 4) & 1;
    for (int i = 0; i < 4; ++i) {
        s.len[i].enabled = (value >> i) & 1;
        if (!s.len[i].enabled) s.len[i].counter = 0;
    }
    s.dmc_enable_delay = s.put ? 3 : 4;
    s.dmc_irq = 0;
    if (value & 0x10) {
        if (s.dmc_bytes == 0) {
            s.dmc_addr = s.dmc_sample_addr;
            s.dmc_bytes = s.dmc_sample_len;
            if (s.dmc_silent) s.dmc_start_delay = 2;
        }
        if ((s.put == 0 && s.dmc_timer == 10) || (s.put == 1 && s.dmc_timer == 8)) s.implicit_abort_armed = 1;
    } else {
        if (s.dmc_timer == 2 && s.put == 0)
            s.dmc_enable_delay = 6;
        else if (s.dmc_timer == s.dmc_rate && s.put == 1)
            s.dmc_enable_delay = 5;
    }
}

}  // namespace

void apu_mark_mix_dirty() {
    apu_sync();
    mark_dirty();
}

void apu_power_on() {
    ApuState& s = cyc_apu;
    apu_defer_budget = 0;
    apu_defer_pending = 0;
    defer_on = 0;
    std::memset(&s, 0, sizeof s);
    apu_event_spans = 0;
    apu_event_span_cycles = 0;
    mark_dirty();
    s.put = 1;
    s.dmc_rate = cyc_region.pal ? 398 : 428;
    s.reset_delay = -1;
    s.dmc_timer = 1022;
    s.dmc_addr = s.dmc_sample_addr = 0xC000;
    s.dmc_sample_len = 1;
    s.dmc_bits = 8;
    s.dmc_silent = 1;
    s.dmc_out_silent = 1;
    s.noise.lfsr = 1;
    s.noise.period = 4;
    s.triangle.output = 15;
}

namespace {

// Frame-sequencer counter values of both regions and both modes; between two of
// them the sequencer only counts. [quiet_lo, quiet_lo + quiet_span) is the gap
// between events that held the last counter looked at.
constexpr u16 kAllEvents[] = {kSeqNtsc.quarter1,  kSeqNtsc.quarter_half, kSeqNtsc.quarter3,  kSeqNtsc.four_flag,
                              kSeqNtsc.four_last, kSeqNtsc.four_wrap,    kSeqNtsc.five_last, kSeqNtsc.five_wrap,
                              kSeqPal.quarter1,   kSeqPal.quarter_half,  kSeqPal.quarter3,   kSeqPal.four_flag,
                              kSeqPal.four_last,  kSeqPal.four_wrap,     kSeqPal.five_last,  kSeqPal.five_wrap};
u16 quiet_lo = 1;
u16 quiet_span = 0;

void find_quiet_gap(u16 n) {
    u32 lo = 0, hi = 0x10000;
    for (u16 e : kAllEvents) {
        if (e == n) {
            quiet_span = 0;
            return;
        }
        if (e < n && e + 1u > lo) lo = e + 1u;
        if (e > n && e < hi) hi = e;
    }
    quiet_lo = static_cast<u16>(lo);
    quiet_span = static_cast<u16>(hi - lo > 0xFFFF ? 0xFFFF : hi - lo);
}

static_assert(offsetof(ApuState, half) == offsetof(ApuState, quarter) + 1);
static_assert(offsetof(ApuState, strobed) == offsetof(ApuState, strobe) + 1);
static_assert(offsetof(ApuState, dmc_dma_cooldown) == offsetof(ApuState, dmc_enable_delay) + 2);
static_assert(std::endian::native == std::endian::little);

template <typename T>
inline T field_bits(const ApuState& s, size_t offset) {
    T v;
    std::memcpy(&v, reinterpret_cast<const u8*>(&s) + offset, sizeof v);
    return v;
}

// Anything a full step must handle: quarter, half; strobe, strobed; both shift
// delays; the three delta-modulation delays; a frame-flag clear, a length reload,
// a $4017 write still to land or a frame-counter restart.
inline bool work_pending(const ApuState& s) {
    u32 pending = field_bits<u16>(s, offsetof(ApuState, quarter)) | field_bits<u16>(s, offsetof(ApuState, strobe)) |
                  field_bits<u16>(s, offsetof(ApuState, shift_delay)) |
                  (field_bits<u32>(s, offsetof(ApuState, dmc_enable_delay)) & 0xFFFFFFu) | s.frame_irq_clear |
                  s.len[0].reload_pending | s.len[1].reload_pending | s.len[2].reload_pending | s.len[3].reload_pending;
    return pending || s.w4017_pending || s.reset_delay >= 0;
}

// A step in which nothing but the frame counter and the delta-modulation timer
// count: no controller shift, no pending delay, no sequencer event, no channel
// output to form. Gives exactly what the full step gives in that case.
inline bool quiet_step(ApuState& s) {
    if (cyc_audio.running || work_pending(s)) return false;
    u8 put = s.put;
    if (put == 0 && s.dmc_timer == 2) return false;
    u16 n = static_cast<u16>(s.counter + 1);
    if (static_cast<u16>(n - quiet_lo) >= quiet_span) {
        find_quiet_gap(n);
        if (quiet_span == 0) return false;
    }
    s.counter = n;
    if (put == 0) s.dmc_timer = static_cast<u16>(s.dmc_timer - 2);
    if (halts_stale) refresh_halts();
    s.put = put ^ 1;
    return true;
}

// Many quiet steps at once, with audio output stopped: the steps up to the first
// one that quiet_step would refuse (a sequencer event, the sample timer's output
// cycle) or n, whichever comes first; 0 when the next step is not quiet.
u32 quiet_run(u32 n) {
    ApuState& s = cyc_apu;
    if (cyc_audio.running || work_pending(s)) return 0;
    const u8 put = s.put;
    const u16 first = static_cast<u16>(s.counter + 1);
    if (static_cast<u16>(first - quiet_lo) >= quiet_span) {
        find_quiet_gap(first);
        if (quiet_span == 0) return 0;
    }
    // The counter values first .. first + k - 1 must all lie in the gap.
    u32 k = static_cast<u32>(quiet_lo) + quiet_span - first;
    if (n < k) k = n;
    // Get steps the sample timer allows before the one that would find it at 2; an
    // odd timer never gets there.
    const u16 t = s.dmc_timer;
    if ((t & 1) == 0) {
        const u32 gets = t == 0 ? 32767u : (t - 2u) / 2u;
        const u32 steps = 2u * gets + put;
        if (steps < k) k = steps;
    }
    if (k == 0) return 0;
    const u32 gets = put ? k / 2 : (k + 1) / 2;
    s.counter = static_cast<u16>(first + (k - 1));
    s.dmc_timer = static_cast<u16>(t - 2u * gets);
    if (halts_stale) refresh_halts();
    s.put = static_cast<u8>(put ^ (k & 1));
    return k;
}

// Kept out of line so the quiet step pays for no register saves.
[[gnu::noinline]] void full_step() {
    ApuState& s = cyc_apu;
    const bool get = s.put == 0;

    // Controller ports: the strobe latches once per strobe period; a read shifts
    // its register two steps later.
    if (s.strobe) {
        s.shift_delay[0] = s.shift_delay[1] = 0;
        if (get && !s.strobed) {
            s.strobed = 1;
            s.shift[0] = s.buttons[0];
            s.shift[1] = s.buttons[1];
        }
    } else {
        for (int i = 0; i < 2; ++i) {
            if (s.shift_delay[i] && --s.shift_delay[i] == 0) s.shift[i] = static_cast<u8>((s.shift[i] << 1) | 1);
        }
        if (get) s.strobed = 0;
    }

    if (get) {
        dmc_timer_get_step();
    } else {
        if (s.frame_irq_clear) s.frame_irq = s.frame_irq_out = s.frame_irq_clear = 0;
        if (s.dmc_start_delay && --s.dmc_start_delay == 0 && !s.dmc_dma) {
            s.dmc_silent = 0;
            s.dmc_dma = s.dmc_dma_halt = 1;
        }
    }

    if (s.dmc_enable_delay && --s.dmc_enable_delay == 0) {
        s.dmc_playing = s.dmc_enable;
        if (!s.dmc_playing) s.dmc_bytes = 0;
    }

    frame_counter();
    s.half = 0;
    refresh_halts();

    if (cyc_audio.running) {
        channel_timers(get);
        audio_push(next_input());
    }

    s.put ^= 1;
}

}  // namespace

void apu_step() {
    if (!quiet_step(cyc_apu)) full_step();
}

namespace {

void catch_up(u32 n) {
    const ApuState& s = cyc_apu;
    u16 board = cyc_cart.board;
    bool tri_ok = !(triangle_stepping() && s.triangle.period >= 2 && s.triangle.period <= 7);
    bool noise_ok = s.len[3].counter == 0 || s.noise.period > 7;
    if (n >= 8 && cyc_audio.running && !s.strobe &&
        (board == BOARD_NROM || board == BOARD_MMC1 || board == BOARD_MMC3 || board == BOARD_GXROM) && tri_ok &&
        noise_ok) {
        while (n > 3) {
            u32 k = bulk_length(n);
            if (k) {
                bulk_advance(k);
                n -= k;
            } else {
                apu_step();
                --n;
            }
        }
    }
    while (n) {
        u32 k = quiet_run(n);
        if (k) {
            n -= k;
        } else {
            apu_step();
            --n;
        }
    }
}

inline bool limit_refused(const ApuState& s) {
    return s.dmc_enable_delay || s.dmc_start_delay || s.implicit_abort || s.implicit_abort_armed || s.frame_irq_out ||
           s.dmc_irq || s.dmc_dma || s.oam_dma;
}

// Steps up to and including the one in which the sample reader asks for the bus;
// unlimited while no sample bytes remain, 0 when the timer is where no count holds.
i32 dmc_limit(const ApuState& s) {
    if (!s.dmc_bytes) return APU_SPAN_UNLIMITED;
    // While bytes remain, the reader asks for the bus only where an output cycle
    // ends: at the timer's expiry that takes the last bit. Count the steps up to
    // and including that one; the access after it is the one the DMA stalls.
    if ((s.dmc_timer & 1) || s.dmc_timer == 0 || s.dmc_bits == 0) return 0;
    const u32 gets = s.dmc_timer / 2u + (s.dmc_bits - 1u) * (s.dmc_rate / 2u);
    const u32 steps = 2u * gets - (s.put == 0 ? 1u : 0u);
    return steps < static_cast<u32>(APU_SPAN_UNLIMITED) ? static_cast<i32>(steps) : APU_SPAN_UNLIMITED;
}

// Steps that may be counted after the one just run: those before the first that
// another part could see without asking the sound processor first (the sample
// reader's bus request, the frame flag the interrupt line takes, a $4017 write
// still landing). The seen step itself runs where it falls.
u32 defer_limit() {
    const ApuState& s = cyc_apu;
    defer_span_ok = 0;
    defer_span_held = 0;
    if (s.w4017_pending || s.reset_delay >= 0) return 0;
    // The frame flag already on the line, in the four-step sequence with the
    // interrupt on: the steps only raise it again until a $4015 read or a $4017
    // write, which run the counted steps first.
    const bool held = !s.irq_inhibit && !s.five_step && s.frame_irq && s.frame_irq_out && !s.frame_irq_clear;
    if (held) {
        if (s.dmc_enable_delay || s.dmc_start_delay || s.implicit_abort || s.implicit_abort_armed || s.dmc_irq ||
            s.dmc_dma || s.oam_dma)
            return 0;
        // A span may run over them as well once the line has taken the flag: it
        // stays up throughout, and only spans that end where the I flag stops
        // masking it start with the line up.
        defer_span_ok = 1;
        defer_span_held = 1;
        const i32 l = dmc_limit(s);
        return l > 0 ? static_cast<u32>(l - 1) : 0;
    }
    if (limit_refused(s)) return 0;
    i32 l = dmc_limit(s);
    if (s.irq_inhibit || (s.five_step && !s.frame_irq)) {
        defer_span_ok = 1;
    } else {
        // The four-step sequence with the interrupt on: count up to the step that
        // raises the flag, which the line evaluation of the same cycle reads.
        const u16 flag = sequence().four_flag;
        if (s.five_step || s.frame_irq || s.counter >= flag) return 0;
        const i32 f = flag - s.counter;
        if (f < l) l = f;
    }
    return l > 0 ? static_cast<u32>(l - 1) : 0;
}

inline void run_counted() {
    if (apu_defer_pending) {
        const u32 n = apu_defer_pending;
        apu_defer_pending = 0;
        catch_up(n);
    }
}

}  // namespace

void apu_catch_up(u32 n) {
    // A span inside the budget is counted like the cycles around it.
    if (n <= apu_defer_budget) {
        apu_defer_budget -= n;
        apu_defer_pending += n;
        return;
    }
    apu_sync();
    catch_up(n);
    if (defer_on) apu_defer_budget = defer_limit();
}

void apu_defer_begin() {
    const u16 b = cyc_cart.board;
    defer_on =
        !apu_exact_only && !cyc_region.pal && !cyc_timing.extra_scanlines && (b == 0 || b == 1 || b == 4 || b == 66);
}

void apu_defer_end() {
    apu_sync();
    defer_on = 0;
}

void apu_sync() {
    apu_defer_budget = 0;
    run_counted();
}

void apu_tick_full() {
    run_counted();
    apu_step();
    if (defer_on) apu_defer_budget = defer_limit();
}

i32 apu_span_limit() {
    // The counted steps change nothing the answer depends on: the budget ends just
    // before the sample reader's request, and no request comes without sample bytes.
    if (apu_defer_budget) {
        if (!defer_span_ok || (defer_span_held && !cyc_hw.irq_line)) return 0;
        return cyc_apu.dmc_bytes ? static_cast<i32>(apu_defer_budget + 1) : APU_SPAN_UNLIMITED;
    }
    apu_sync();
    const ApuState& s = cyc_apu;
    if (limit_refused(s)) return 0;
    if (!s.irq_inhibit && !(s.five_step && !s.frame_irq)) return 0;
    return dmc_limit(s);
}

void apu_write_register(u16 address, u8 value) {
    apu_sync();
    ApuState& s = cyc_apu;
    mark_dirty();
    u16 r = address & 0x1F;
    if (r < 0x10) s.reg[r] = value;
    switch (r) {
    case 0x01: s.pulse[0].sweep_reload = 1; break;
    case 0x05: s.pulse[1].sweep_reload = 1; break;
    case 0x02:
    case 0x06: {
        ApuPulse& p = s.pulse[r >> 2];
        p.period = static_cast<u16>((p.period & 0x700) | value);
        break;
    }
    case 0x03:
    case 0x07: {
        int i = r >> 2;
        ApuPulse& p = s.pulse[i];
        length_reload(i, value);
        p.period = static_cast<u16>((p.period & 0xFF) | ((value & 7) << 8));
        p.duty_pos = 0;
        p.env_start = 1;
        break;
    }
    case 0x0A: s.triangle.period = static_cast<u16>((s.triangle.period & 0x700) | value); break;
    case 0x0B:
        length_reload(2, value);
        s.triangle.linear_reload = 1;
        s.triangle.period = static_cast<u16>((s.triangle.period & 0xFF) | ((value & 7) << 8));
        break;
    case 0x0E: s.noise.period = (cyc_region.pal ? kNoisePal : kNoiseNtsc)[value & 0xF]; break;
    case 0x0F:
        length_reload(3, value);
        s.noise.env_start = 1;
        break;
    case 0x10:
        s.dmc_irq_enable = (value >> 7) & 1;
        s.dmc_loop = (value >> 6) & 1;
        s.dmc_rate = (cyc_region.pal ? kDmcPal : kDmcNtsc)[value & 0xF];
        if (!(value & 0x80)) s.dmc_irq = 0;
        break;
    case 0x11: s.dmc_level = value & 0x7F; break;
    case 0x12: s.dmc_sample_addr = static_cast<u16>(0xC000 | (value << 6)); break;
    case 0x13: s.dmc_sample_len = static_cast<u16>(value * 16 + 1); break;
    case 0x14:
        s.oam_dma_index = 0;
        s.oam_dma = 1;
        s.oam_dma_first = 1;
        s.oam_dma_page = value;
        break;
    case 0x15: write_status(value); break;
    case 0x16:
        s.strobe = value & 1;
        if (!s.strobe) s.strobed = 0;
        break;
    case 0x17:
        s.w4017_pending = static_cast<u8>(kWriteStep | ((value & 0x80) ? kWriteFiveStep | kWriteClock : 0));
        s.irq_inhibit = (value >> 6) & 1;
        if (value & 0x40) s.frame_irq = s.frame_irq_out = 0;
        s.reset_delay = s.put ? 3 : 4;
        break;
    default: break;
    }
}

u8 apu_read_status() {
    apu_sync();
    ApuState& s = cyc_apu;
    u8 v = static_cast<u8>((s.dmc_irq << 7) | (s.frame_irq << 6) | (cyc_hw.internal_bus & 0x20));
    if (s.dmc_bytes && s.dmc_enable) v |= 0x10;
    for (int i = 0; i < 4; ++i)
        if (s.len[i].counter) v |= static_cast<u8>(1 << i);
    cyc_hw.internal_bus = v;
    s.frame_irq_clear = 1;
    return v;
}

void cpu_update_irq_line() { interrupt_irq_update(); }

void* apu_state(u32* size) {
    apu_sync();
    if (size) *size = sizeof(ApuState);
    mark_dirty();
    return &cyc_apu;
}

void apu_set_channel_mask(u8 mask) {
    apu_sync();
    mask &= 0x1F;
    if (mask != channel_mask) mark_dirty();
    channel_mask = mask;
}

void apu_channel_levels(u8 lv[5]) {
    apu_sync();
    channel_levels(lv);
}

u64 apu_state_hash(u64 h) {
    apu_sync();
    u64 b = 0;
    const u8* base = reinterpret_cast<const u8*>(&cyc_apu);
    for (const CycField& f : apu_field_table) b = cyc_fold_bytes(b, base + f.offset, f.size);
    return cyc_hash_combine(h, b);
}

void apu_dump_state(FILE* f) {
    apu_sync();
    const u8* base = reinterpret_cast<const u8*>(&cyc_apu);
    for (const CycField& fld : apu_field_table) {
        std::fprintf(f, "apu.%s", fld.name);
        for (u64 i = 0; i < fld.size; ++i) std::fprintf(f, "%s%02X", i % 32 == 0 ? " " : "", base[fld.offset + i]);
        std::fputc('\n', f);
    }
}

bool apu_irq_level() {
    apu_sync();
    return cyc_apu.frame_irq_out || cyc_apu.dmc_irq;
}

u16 apu_noise_lfsr() {
    apu_sync();
    return cyc_apu.noise.lfsr;
}

void apu_set_dmc_timer(u16 value) {
    apu_sync();
    cyc_apu.dmc_timer = value;
}

void apu_set_noise_state(u16 lfsr, u16 timer) {
    apu_sync();
    cyc_apu.noise.lfsr = lfsr;
    cyc_apu.noise.timer = timer;
    mark_dirty();
}

void apu_dmc_snapshot(ApuDmcSnapshot* out) {
    apu_sync();
    const ApuState& s = cyc_apu;
    out->dmc_addr = s.dmc_addr;
    out->dmc_bytes = s.dmc_bytes;
    out->dmc_timer = s.dmc_timer;
    out->dmc_buffer = s.dmc_buffer;
    out->dmc_have_buffer = s.dmc_have_buffer;
    out->dmc_shifter = s.dmc_shifter;
    out->dmc_bits = s.dmc_bits;
    out->dmc_out_silent = s.dmc_out_silent;
    out->dmc_playing = s.dmc_playing;
    out->dmc_enable = s.dmc_enable;
    out->dmc_dma = s.dmc_dma;
}
