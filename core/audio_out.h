// The audio output stage: the nonlinear mixer tables, the down-sampler from the
// processor clock to the host's rate, the console-type output filters, the 16-bit
// scaling and the sample ring the host reads from.
#pragma once
#include "core/types.h"

constexpr u32 AUDIO_RING_SIZE = 32768;

struct AudioRing {
    i16 samples[AUDIO_RING_SIZE];
    u32 write;
    u32 read;
};

constexpr int AUDIO_KERNEL_PHASES = 257;
constexpr int AUDIO_KERNEL_TAPS = 65;
constexpr int AUDIO_ACCUMULATOR = 256;

// Process-wide settings and the state of the running output (not saved).
struct AudioOutState {
    i32 chosen_type;  // 0 the board's default, 1 "nes", 2 "famicom"
    i32 chosen_mode;  // 1 band-limited, 0 averaging; takes effect at the next start
    u8 running;
    i32 type;     // console type in effect: 1 or 2
    i32 mode;     // mode in effect
    double step;  // input samples per output sample

    // Averaging down-sampler.
    double avg_phase;
    double avg_sum;
    i32 avg_count;

    // Band-limited down-sampler.
    u64 input_counter;
    u64 next_output;
    double previous;
    double running_sum;
    double accumulator[AUDIO_ACCUMULATOR];

    // Filter stages: previous input and output of each.
    double y_prev;
    double h1_prev;
    double h2_prev;
    double lp_prev;
    double fh_prev;
    double k1, k2, k3, k4;

    float pulse_table[31];
    float tnd_table[203];

    // The sound processor's last mix and the dmc_level it was formed with.
    double last_mix;
    u8 last_mix_level;
    u8 mix_dirty;
};

extern AudioOutState cyc_audio;
extern AudioRing cyc_audio_ring;

bool audio_start(i32 rate);
i32 audio_read(i16* samples, i32 n);
void audio_set_mode(i32 mode);
i32 audio_mode();
void cyc_set_console_type(i32 type);
i32 cyc_console_type();
const char* cyc_console_type_name(i32 type);

// One input sample per processor cycle.
void audio_push(double x);
void audio_push_if_running(double x);
// k equal input samples, with the same result as k calls of audio_push.
void audio_push_repeat(double x, u32 k);
void audio_output_sample(double y);
