// Pacing the window's passes to the console's frame period on a replaceable
// clock. Sleeping stops about a millisecond early because the system's sleep
// overshoots; the rest is spun on the counter.
#include "window/frame_wait.h"

#include <SDL.h>

namespace {

u64 sdl_counter(void*) { return SDL_GetPerformanceCounter(); }
u64 sdl_frequency(void*) { return SDL_GetPerformanceFrequency(); }
void sdl_sleep(void*, u32 ms) { SDL_Delay(ms); }

const FrameClock sdl_clock = {nullptr, sdl_counter, sdl_frequency, sdl_sleep};

}  // namespace

const FrameClock* frame_clock_sdl() { return &sdl_clock; }

void frame_pacer_start(FramePacer* p, const FrameClock* clock, double seconds_per_frame) {
    p->clock = clock;
    p->frequency = clock->frequency(clock->ctx);
    if (p->frequency == 0) p->frequency = 1;
    p->period = static_cast<u64>(seconds_per_frame * static_cast<double>(p->frequency));
    p->deadline = clock->counter(clock->ctx);
    p->last_present_end = 0;
}

void frame_wait_until(const FrameClock* clock, u64 target) {
    u64 now = clock->counter(clock->ctx);
    if (now >= target) return;
    const u64 frequency = clock->frequency(clock->ctx);
    if (frequency) {
        // At 10,000,000 ticks a second, 150,000 remaining ticks are 15 ms, so it sleeps 14. With
        // under 2 ms left there is no sleep, only the spin.
        const u64 ms = (target - now) * 1000 / frequency;
        if (ms > 1) clock->sleep_ms(clock->ctx, static_cast<u32>(ms - 1));
    }
    while (clock->counter(clock->ctx) < target) {}
}

void frame_pacer_end_pass(FramePacer* p, bool free_running) {
    const FrameClock* c = p->clock;
    if (free_running) {
        p->deadline = c->counter(c->ctx);
        return;
    }
    // Counted from the old deadline, not from now, so small overshoots do not add up to a slower
    // rate.
    const u64 next = p->deadline + p->period;
    u64 now = c->counter(c->ctx);
    if (now < next) {
        frame_wait_until(c, next);
        p->deadline = next;
    } else if (now - next > p->frequency / 4) {
        p->deadline = now;
    } else {
        p->deadline = next;
    }
}

bool frame_pacer_catch_up_skip(const FramePacer* p, u64 now) {
    // With a period of 100 and a deadline of 1000, a pass at 1100 is late enough to skip, but only
    // if the last present ended after 500. That bound keeps pictures coming on a machine that is
    // late all the time.
    return now >= p->deadline + p->period && now - p->last_present_end < 6 * p->period;
}

void frame_pacer_presented(FramePacer* p) { p->last_present_end = p->clock->counter(p->clock->ctx); }

double frame_ticks_ms(u64 later, u64 earlier, u64 frequency) {
    if (!frequency) return 0.0;
    // The unsigned difference wraps when later is below earlier, and the cast turns it back into a
    // negative number: 200 minus 500 gives -300 ticks.
    const i64 ticks = static_cast<i64>(later - earlier);
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(frequency);
}
