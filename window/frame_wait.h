// The frame wait of the game window: a deadline one frame period after the
// last, slept to about a millisecond before it and spun for the rest. The clock
// is a small table so that tests can stand in their own; the window's pacing
// (pacing.h) builds on it.
#pragma once
#include "core/types.h"

struct FrameClock {
    void* ctx;
    u64 (*counter)(void* ctx);
    u64 (*frequency)(void* ctx);
    void (*sleep_ms)(void* ctx, u32 ms);
};

// SDL's high-resolution counter and SDL_Delay.
const FrameClock* frame_clock_sdl();

struct FramePacer {
    const FrameClock* clock;
    u64 frequency;
    u64 period;            // counter ticks per console frame
    u64 deadline;          // when the current pass was due
    u64 last_present_end;  // right after the last main present
};

// Period = seconds x frequency, truncated; the first deadline is now.
void frame_pacer_start(FramePacer* p, const FrameClock* clock, double seconds_per_frame);
// Sleeps (remaining ms - 1 when above 1) and spins until the counter reaches target.
void frame_wait_until(const FrameClock* clock, u64 target);
// End of a pass. Free running (fast forward, uncapped): the next deadline is
// now. Otherwise the deadline moves one period and is waited for; a pass more
// than a quarter second late drops the backlog, a smaller lateness is made up
// by the following passes running without waiting.
void frame_pacer_end_pass(FramePacer* p, bool free_running);
// Under VSync: a pass a whole period late skips its picture, as long as
// something was presented in the last six periods.
bool frame_pacer_catch_up_skip(const FramePacer* p, u64 now);
// Wraps one present: records when it ended.
void frame_pacer_presented(FramePacer* p);

// The largest counter value: a wait limit that is never reached.
constexpr u64 FRAME_COUNTER_NONE = ~0ull;
// A signed difference of counter values in milliseconds.
double frame_ticks_ms(u64 later, u64 earlier, u64 frequency);
