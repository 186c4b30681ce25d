// The disk add-on's sound channel: a 64-step wavetable bent by a modulation
// unit, two envelopes and a master volume, stepped once per CPU cycle. The
// "compat" drive profile plays it the plain way, the other two the alternate
// way; "hardware" also runs the output through a 2 kHz low-pass.
#include <cstring>

#include "cart/cart.h"
#include "core/event_ring.h"
#include "disk/fds.h"

namespace {

// Steps the channel one cycle at a time and turns its state into a level, then into an output
// sample. The registers and counters live in cyc_cart.fds_sound, while this struct holds what
// surrounds them: the profile switches, the filter's memory and the step counts gathered for the
// event log. Register writes set speeds, gains and frequencies; each tick then runs the envelopes,
// the modulation unit and the wave position in that order, so a gain change reaches the pitch in
// the same cycle. mod_out carries the modulation result to the wave stage between recalculations.
struct Output {
    u32 wave_steps;
    u32 mod_steps;
    double filter_y;
    double filter_k;
    u8 filter_k_set;
    u8 filter_on;
    u8 alt;
};
Output out;

// Scaled against 1152, which is 32 times 36: at full gain the first setting passes a wave value of
// 63 unchanged, and the last gives 24.
const u32 kMasterVolume[4] = {36, 24, 17, 14};
// Entry 4 is not used as a step; the tick treats that code as a reset of the counter.
const i32 kModAdjust[8] = {0, 1, 2, 4, 0, -4, -2, -1};

inline FdsSound& snd() { return cyc_cart.fds_sound; }

// Scales the frequency by counter times gain. Counter 10 and gain 5 give 50, then 3 with a
// remainder, raised to 5; at frequency 400 that is 2000, and 2000 / 64 rounds to 31.
i32 pitch_offset() {
    const FdsSound& s = snd();
    const i32 n = s.mod_counter;
    const i32 temp = n * static_cast<i32>(s.mod_gain);
    i32 t = temp >> 4;
    if ((temp & 15) != 0 && (t & 0x80) == 0) t += n < 0 ? -1 : 2;
    // Folds the factor into -64 to 191. Counter 63 with gain 63 gives 248, which becomes -8 and
    // lowers the pitch.
    if (t > 191)
        t -= 256;
    else if (t < -64)
        t += 256;
    const i32 p = t * static_cast<i32>(s.wave_freq);
    return (p >> 6) + ((p >> 5) & 1);
}

u8 level_at(u32 i) {
    const FdsSound& s = snd();
    // A register write can set a gain of up to 63, but anything above 32 sounds like 32.
    const u32 gain = s.vol_gain < 32 ? s.vol_gain : 32;
    return static_cast<u8>(gain * kMasterVolume[s.master_vol & 3] * s.wave[i & 63] / 1152);
}

// In CPU cycles: speed 0 with the reset master speed of 232 gives 1856.
u32 envelope_period(u8 speed) { return (static_cast<u32>(speed) + 1) * snd().master_speed * 8; }

// The position moves when the 16-bit accumulator overflows, so a pitch of 1024 steps every 64
// cycles and plays the 64-step wave in 4096. Callers pass positive pitches only.
void advance_wave(i32 pitch) {
    FdsSound& s = snd();
    const u32 sum = static_cast<u32>(s.wave_acc) + static_cast<u32>(pitch);
    s.wave_acc = static_cast<u16>(sum);
    if (sum > 0xFFFF) {
        s.wave_pos = (s.wave_pos + 1) & 63;
        out.wave_steps++;
    }
}

}  // namespace

void fds_audio_set_profile(i32 profile) {
    // Profiles 1 and 2 share the alternate behaviour and only 2 filters; any other value selects
    // the plain way, unfiltered.
    out.alt = (profile == 1 || profile == 2) ? 1 : 0;
    out.filter_on = profile == 2 ? 1 : 0;
}

void fds_audio_reset() {
    snd().master_speed = 232;
    out.wave_steps = 0;
    out.mod_steps = 0;
    out.filter_y = 0;
}

void fds_audio_tick() {
    FdsSound& s = snd();
    if (!s.env_disabled && !s.halt && s.master_speed != 0) {
        if (!s.vol_off && --s.vol_timer == 0) {
            s.vol_timer = envelope_period(s.vol_speed);
            // Rising stops at 32 and falling at 0. The timer is reloaded either way, so the
            // envelope keeps its rhythm at a limit.
            if (s.vol_inc ? s.vol_gain <= 31 : s.vol_gain > 0) {
                s.vol_gain = s.vol_inc ? s.vol_gain + 1 : s.vol_gain - 1;
                cyc_event_record(CYC_EV_FDS_ENV, 0, s.vol_gain);
            }
        }
        if (!s.mod_off && --s.mod_timer == 0) {
            s.mod_timer = envelope_period(s.mod_speed);
            if (s.mod_inc ? s.mod_gain <= 31 : s.mod_gain > 0) {
                s.mod_gain = s.mod_inc ? s.mod_gain + 1 : s.mod_gain - 1;
                cyc_event_record(CYC_EV_FDS_ENV, 1, s.mod_gain);
            }
            s.mod_out = pitch_offset();
        }
    }
    if (!s.mod_disabled && s.mod_freq != 0) {
        const u32 sum = static_cast<u32>(s.mod_acc) + s.mod_freq;
        s.mod_acc = static_cast<u16>(sum);
        if (sum > 0xFFFF) {
            const u8 step = s.mod_table[s.mod_pos] & 7;
            if (step == 4) {
                s.mod_counter = 0;
                s.mod_out = 0;
            } else {
                i32 c = s.mod_counter + kModAdjust[step];
                // Wraps the counter as a signed 7-bit number: 63 + 2 = 65 becomes -63, and -64 - 2
                // = -66 becomes 62.
                if (c > 63 || c < -64) c = static_cast<i8>(static_cast<u8>(c - 128));
                s.mod_counter = static_cast<i8>(c);
                s.mod_out = pitch_offset();
            }
            s.mod_pos = (s.mod_pos + 1) & 63;
            out.mod_steps++;
        }
    }
    const i32 pitch = static_cast<i32>(s.wave_freq) + s.mod_out;
    if (!out.alt) {
        // Here a halt pins the wave to its first step on every tick. The alternate way resets the
        // position once, when 0x4083 is written.
        if (s.halt) {
            s.wave_pos = 0;
            s.level = level_at(0);
            return;
        }
        s.level = level_at(s.wave_pos);
        if (pitch > 0 && !s.wave_write) advance_wave(pitch);
    } else {
        // The alternate way holds the last level while wave memory is open for writing; the plain
        // way keeps updating it and only stops the position.
        if (!s.wave_write) s.level = level_at(s.wave_pos);
        if (s.halt || pitch <= 0) return;
        advance_wave(pitch);
    }
}

void fds_audio_write(u16 a, u8 v) {
    FdsSound& s = snd();
    if (a >= 0x4040 && a <= 0x407F) {
        if (s.wave_write) s.wave[a & 63] = v & 63;
        return;
    }
    if (a < 0x4080 || a > 0x408A) return;
    s.regs[a - 0x4080] = v;
    switch (a) {
    case 0x4080:
        s.vol_speed = v & 63;
        s.vol_off = v >> 7;
        s.vol_inc = (v >> 6) & 1;
        s.vol_timer = envelope_period(s.vol_speed);
        if (v & 0x80) s.vol_gain = v & 63;
        // Only the alternate way recalculates at once here; otherwise the old offset stays until
        // the modulation unit, its envelope or one of its registers next updates it.
        if (out.alt) s.mod_out = pitch_offset();
        break;
    case 0x4082:
        s.wave_freq = static_cast<u16>((s.wave_freq & 0xF00) | v);
        if (out.alt) s.mod_out = pitch_offset();
        break;
    case 0x4083:
        s.env_disabled = (v >> 6) & 1;
        s.halt = v >> 7;
        if (out.alt && (v & 0x80)) s.wave_pos = 0;
        if (v & 0x40) {
            s.vol_timer = envelope_period(s.vol_speed);
            s.mod_timer = envelope_period(s.mod_speed);
        }
        s.wave_freq = static_cast<u16>((s.wave_freq & 0xFF) | (v & 15) << 8);
        if (out.alt) s.mod_out = pitch_offset();
        break;
    case 0x4084:
        s.mod_speed = v & 63;
        s.mod_off = v >> 7;
        s.mod_inc = (v >> 6) & 1;
        s.mod_timer = envelope_period(s.mod_speed);
        if (v & 0x80) s.mod_gain = v & 63;
        s.mod_out = pitch_offset();
        break;
    case 0x4085:
        // Extends bit 6 as the sign: 0x3F gives 63, 0x40 gives -64 and 0x7F gives -1.
        s.mod_counter = static_cast<i8>(static_cast<u8>((v & 0x7F) | ((v & 0x40) ? 0x80 : 0)));
        s.mod_out = pitch_offset();
        break;
    case 0x4086: s.mod_freq = static_cast<u16>((s.mod_freq & 0xF00) | v); break;
    case 0x4087:
        s.mod_freq = static_cast<u16>((s.mod_freq & 0xFF) | (v & 15) << 8);
        s.mod_disabled = v >> 7;
        if (v & 0x80) s.mod_acc = 0;
        break;
    case 0x4088:
        if (s.mod_disabled) {
            // Each write fills two entries and moves on by two, so 32 writes fill the table and
            // return to the starting position. The position is shared with playback, so writes
            // count only while modulation is disabled.
            s.mod_table[s.mod_pos] = v & 7;
            s.mod_table[(s.mod_pos + 1) & 63] = v & 7;
            s.mod_pos = (s.mod_pos + 2) & 63;
        }
        break;
    case 0x4089:
        s.wave_write = v >> 7;
        s.master_vol = v & 3;
        break;
    // Running envelope timers keep their old period; the new speed counts from their next reload.
    case 0x408A: s.master_speed = v; break;
    default: break;
    }
}

bool fds_audio_read(u16 a, u8* value) {
    const FdsSound& s = snd();
    // Outside write mode the address does not matter: the read returns the sample at the playback
    // position. The caller's top two bits in *value are kept, and an address not handled here
    // leaves *value untouched.
    if (a >= 0x4040 && a <= 0x407F) {
        *value = static_cast<u8>((*value & 0xC0) | s.wave[s.wave_write ? (a & 63) : s.wave_pos]);
        return true;
    }
    if (a == 0x4090) {
        *value = static_cast<u8>((*value & 0xC0) | s.vol_gain);
        return true;
    }
    if (a == 0x4092) {
        *value = static_cast<u8>((*value & 0xC0) | s.mod_gain);
        return true;
    }
    return false;
}

double fds_audio_sample() {
    const FdsSound& s = snd();
    if (!out.filter_on) return s.level * 0.004;
    if (!out.filter_k_set) {
        out.filter_k = 0.006996619374217472;
        out.filter_k_set = 1;
    }
    // Moves about 0.7 percent of the way to the target on each call, so the output depends on how
    // often this is called, and an extra call changes what follows.
    out.filter_y += (s.level * 0.00566917917977328 - out.filter_y) * out.filter_k;
    return out.filter_y;
}

void fds_audio_flush_events() {
    if (out.wave_steps == 0 && out.mod_steps == 0) return;
    // The modulation count is capped because the event field has 16 bits; the wave count is passed
    // whole.
    cyc_event_record(CYC_EV_FDS_AUDIO, static_cast<u16>(out.mod_steps > 65535 ? 65535 : out.mod_steps), out.wave_steps);
    out.wave_steps = 0;
    out.mod_steps = 0;
}

size_t fds_audio_export(u8* b) {
    const FdsSound& s = snd();
    // Clears the buffer first, so offsets nothing is stored at, such as 101 to 104, are zero. The
    // buffer must hold FDS_AUDIO_EXPORT_SIZE bytes.
    std::memset(b, 0, FDS_AUDIO_EXPORT_SIZE);
    auto put16 = [b](size_t at, u32 v) {
        b[at] = static_cast<u8>(v);
        b[at + 1] = static_cast<u8>(v >> 8);
    };
    auto put32 = [b](size_t at, u32 v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
    };
    b[0] = s.vol_speed;
    b[1] = s.vol_gain;
    b[2] = s.vol_off;
    b[3] = s.vol_inc;
    put16(4, s.wave_freq);
    put32(6, s.vol_timer);
    b[10] = s.master_speed;
    b[11] = s.mod_speed;
    b[12] = s.mod_gain;
    b[13] = s.mod_off;
    b[14] = s.mod_inc;
    put16(15, s.mod_freq);
    put32(17, s.mod_timer);
    b[21] = s.master_speed;
    b[22] = static_cast<u8>(s.mod_counter);
    b[23] = s.mod_disabled;
    b[24] = s.mod_pos;
    put16(25, s.mod_acc);
    std::memcpy(b + 27, s.mod_table, 64);
    put32(91, static_cast<u32>(s.mod_out));
    b[95] = s.wave_write;
    b[96] = s.env_disabled;
    b[97] = s.halt;
    b[98] = s.master_vol;
    put16(99, s.wave_acc);
    b[105] = s.wave_pos;
    b[106] = s.level;
    std::memcpy(b + 107, s.wave, 64);
    return FDS_AUDIO_EXPORT_SIZE;
}

void fds_audio_dump(FILE* f) {
    const FdsSound& s = snd();
    std::fprintf(f,
                 "fds.vol speed=%u gain=%u off=%u inc=%u freq=%03X timer=%u\n"
                 "fds.mod speed=%u gain=%u off=%u inc=%u freq=%03X timer=%u counter=%d disabled=%u pos=%u acc=%04X "
                 "out=%d\n"
                 "fds.sound master_speed=%02X env_disabled=%u halt=%u master_vol=%u wave_write=%u pos=%u acc=%04X "
                 "out=%u\n",
                 s.vol_speed, s.vol_gain, s.vol_off, s.vol_inc, s.wave_freq, s.vol_timer, s.mod_speed, s.mod_gain,
                 s.mod_off, s.mod_inc, s.mod_freq, s.mod_timer, s.mod_counter, s.mod_disabled, s.mod_pos, s.mod_acc,
                 s.mod_out, s.master_speed, s.env_disabled, s.halt, s.master_vol, s.wave_write, s.wave_pos, s.wave_acc,
                 s.level);
    std::fputs("fds.wave", f);
    for (u8 w : s.wave) std::fprintf(f, " %02X", w);
    std::fputs("\nfds.mod_table ", f);
    for (u8 m : s.mod_table) std::fprintf(f, "%u", m);
    std::fputc('\n', f);
}
