// The emulation thread "nes-emulation": when in-between pictures of the last
// frame are still due, the next machine frame runs there while the main thread
// shows them from the game layer's copies. Two semaphores hand the machine over
// and back; only one thread touches it at a time and no mutex is used.
#pragma once
#include <SDL.h>

#include "core/types.h"
#include "host/game_module.h"

struct EmuThreadHandoff {
    SDL_Thread* thread;  // null until the first hand-off created it
    SDL_sem* go;         // created on first use, never destroyed
    SDL_sem* done;
    i32 quit;  // written before the last go, read after a wait: the semaphore orders it
    u8 busy;   // main thread only: between go and done
};
extern EmuThreadHandoff emu_handoff;

// What runs one machine frame (cyc_run_frame unless a test stands in its own).
struct EmuFrameRunner {
    void* ctx;
    void (*run_frame)(void* ctx);
};
// Null restores cyc_run_frame.
void emu_thread_set_runner(const EmuFrameRunner* runner);

// How the thread and its semaphores are made (SDL unless a test makes them fail).
struct EmuThreadPlatform {
    SDL_sem* (*create_semaphore)(Uint32 initial);
    SDL_Thread* (*create_thread)(SDL_ThreadFunction body, const char* name, void* data);
};
// Null restores SDL's.
void emu_thread_set_platform(const EmuThreadPlatform* platform);

// The machine frame of a pass. Handed to the emulation thread when the schedule
// is still pending and the game module allows it (the thread is created at the
// first such frame; when that fails the frame runs here and creation is tried
// again next time); otherwise run on this thread. The schedule is no longer
// pending afterwards.
void emu_thread_run_frame(const GameModuleInterface* game);
// True while the emulation thread owns the machine (main thread only).
bool emu_thread_busy();
// The body of "nes-emulation".
int emu_thread_main(void* unused);
// End of the window: quit flag, go, join. Nothing when there is no thread.
void emu_thread_stop();
