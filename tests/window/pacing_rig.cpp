// The pacing stand-ins: the clock moves only when asked (scripted costs, sleeps)
// and by one tick per read; the frame runner never touches the clock, so a
// frame on the emulation thread shares nothing with the main thread but the
// atomics that show the two ran side by side.
#include "tests/window/pacing_rig.h"

#include "tests/support/control_client.h"
#include "window/thread_pin.h"

namespace pacing_rig {

namespace {

u64 counter(void* ctx) { return static_cast<Fake*>(ctx)->now++; }
u64 frequency(void*) { return kFrequency; }
void sleep_ms(void* ctx, u32 ms) {
    Fake* f = static_cast<Fake*>(ctx);
    f->sleeps.push_back(ms);
    f->now += static_cast<u64>(ms) * kFrequency / 1000;
}

}  // namespace

void record_draw(void* ctx) {
    Fake* f = static_cast<Fake*>(ctx);
    f->now += f->draw_cost;
    f->drew = true;
}

void record_present(void* ctx) {
    Fake* f = static_cast<Fake*>(ctx);
    f->presents.push_back({f->now, f->drew, f->phase, emu_thread_busy()});
    if (f->drew) f->inbetween_presents.fetch_add(1);
    f->drew = false;
    f->now += f->present_cost;
}

namespace {

void set_phase(void* ctx, double phase) { static_cast<Fake*>(ctx)->phase = phase; }

// Runs on whichever thread has the machine.
void run_frame(void* ctx) {
    Fake* f = static_cast<Fake*>(ctx);
    if (f->inside.fetch_add(1) != 0) f->overlaps.fetch_add(1);
    const SDL_threadID self = SDL_ThreadID();
    // The machine changes before the main thread has shown anything: a read of
    // it from there would race this write.
    const int number = f->frames + 1;
    if (f->machine)
        for (int i = 0; i < 256 * 240; ++i) f->machine[i] = 0xFF000000u | static_cast<u32>(number);
    if (self != f->main_thread && f->wait_for_presents > 0) {
        // The main thread must show pictures while this frame runs; give up
        // (1 ms naps, for at least kt::kWaitMs) rather than hang the suite.
        for (int i = 0; i < kt::kWaitMs && f->inbetween_presents.load() < f->wait_for_presents; ++i) SDL_Delay(1);
        f->saw_presents = f->inbetween_presents.load();
    }
    f->frames = number;
    if (self != f->main_thread) ++f->frames_on_thread;
    f->last_frame_thread = self;
    f->inside.fetch_sub(1);
}

bool no_affinity(void*, CpuMask*) { return false; }
bool no_set(void*, const CpuMask*) { return false; }
const ThreadPinOps kNoPinning = {nullptr, "", no_affinity, no_set, nullptr};

}  // namespace

Fake::Fake() {
    clock = {this, counter, frequency, sleep_ms};
    hooks = {this, record_draw, record_present};
    game.ctx = this;
    game.set_phase = set_phase;
    runner = {this, run_frame};
    main_thread = SDL_ThreadID();
}

void start(Fake& f, i32 present_rate, bool emu_thread_ok) {
    thread_pin_set_ops(&kNoPinning);
    f.game.present_rate = present_rate;
    f.game.emu_thread_ok = emu_thread_ok ? 1 : 0;
    emu_thread_set_runner(&f.runner);
    pacing_start(&f.clock, &f.hooks, &f.game, kSixtieth);
}

void finish() {
    emu_thread_stop();
    pacing_finish();
    emu_thread_set_runner(nullptr);
    emu_thread_set_platform(nullptr);
    thread_pin_set_ops(nullptr);
}

void run_pass(Fake& f, i64 frame, const PassScript& p) {
    f.now += p.work;
    if (!p.paused) {
        pacing_stamp_late();
        const u64 before = f.now;
        const int on_thread = f.frames_on_thread;
        emu_thread_run_frame(&f.game);
        if (f.frames_on_thread != on_thread) {
            // The frame ran beside the pictures: the pass goes on when both are done.
            if (f.now < before + p.emu) f.now = before + p.emu;
        } else {
            f.now += p.emu;
        }
        pacing_stamp_emu();
        f.now += p.extras;
        pacing_stamp_extras();
    }
    const PacingPass pass = {frame, p.vsync, p.paused, p.fast, false, false};
    if (p.present) {
        f.now += p.draw;
        pacing_present_main(pass);
    }
    pacing_end_pass(pass);
}

std::vector<Present> inbetweens(const Fake& f) {
    std::vector<Present> out;
    for (const Present& p : f.presents)
        if (p.inbetween) out.push_back(p);
    return out;
}

std::vector<Present> mains(const Fake& f) {
    std::vector<Present> out;
    for (const Present& p : f.presents)
        if (!p.inbetween) out.push_back(p);
    return out;
}

}  // namespace pacing_rig
