// The hand-off of one machine frame to "nes-emulation" and back. Between go and
// done the main thread touches only the renderer, the game layer's frame copies,
// the in-between schedule and its own counters; the emulation thread touches
// only the machine. The semaphores are the only synchronisation.
#include "window/emu_thread.h"

#include "core/run_loop.h"
#include "window/pacing.h"
#include "window/thread_pin.h"

EmuThreadHandoff emu_handoff;

namespace {

void run_machine_frame(void*) { cyc_run_frame(); }
const EmuFrameRunner kMachineRunner = {nullptr, run_machine_frame};
EmuFrameRunner runner = kMachineRunner;

SDL_sem* sdl_create_semaphore(Uint32 initial) { return SDL_CreateSemaphore(initial); }
SDL_Thread* sdl_create_thread(SDL_ThreadFunction body, const char* name, void* data) {
    return SDL_CreateThread(body, name, data);
}
const EmuThreadPlatform kSdlPlatform = {sdl_create_semaphore, sdl_create_thread};
EmuThreadPlatform platform = kSdlPlatform;

void run_here() {
    if (runner.run_frame) runner.run_frame(runner.ctx);
}

// Creates what is missing; true when the thread exists.
bool ensure_thread() {
    EmuThreadHandoff& h = emu_handoff;
    if (h.thread) return true;
    if (!h.go) h.go = platform.create_semaphore(0);
    if (!h.done) h.done = platform.create_semaphore(0);
    if (!h.go || !h.done) return false;
    thread_pin(0);
    h.quit = 0;
    h.thread = platform.create_thread(emu_thread_main, "nes-emulation", nullptr);
    return h.thread != nullptr;
}

}  // namespace

void emu_thread_set_runner(const EmuFrameRunner* r) { runner = r ? *r : kMachineRunner; }

void emu_thread_set_platform(const EmuThreadPlatform* p) { platform = p ? *p : kSdlPlatform; }

bool emu_thread_busy() { return emu_handoff.busy != 0; }

int emu_thread_main(void*) {
    EmuThreadHandoff& h = emu_handoff;
    thread_pin(1);
    for (;;) {
        SDL_SemWait(h.go);
        if (h.quit) return 0;
        run_here();
        SDL_SemPost(h.done);
    }
}

void emu_thread_run_frame(const GameModuleInterface* game) {
    EmuThreadHandoff& h = emu_handoff;
    if (inbetween_schedule.pending && game && game->emu_thread_ok && ensure_thread()) {
        pacing_handoff_snapshot();
        h.busy = 1;
        SDL_SemPost(h.go);
        inbetween_present(FRAME_COUNTER_NONE);
        SDL_SemWait(h.done);
        h.busy = 0;
    } else {
        run_here();
    }
    inbetween_schedule.pending = 0;
}

void emu_thread_stop() {
    EmuThreadHandoff& h = emu_handoff;
    if (!h.thread) return;
    h.quit = 1;
    SDL_SemPost(h.go);
    SDL_WaitThread(h.thread, nullptr);
    h.thread = nullptr;
    h.quit = 0;
}
