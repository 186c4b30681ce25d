// A stand-in for the window's timing: a counter that moves by scripted costs
// (and one tick per read, so waits end), recorded sleeps, presents and phases,
// a game module record, a frame runner with a guard against being entered
// twice, and whole passes in the frame loop's order.
#pragma once
#include <SDL.h>

#include <atomic>
#include <vector>

#include "host/game_module.h"
#include "window/emu_thread.h"
#include "window/pacing.h"

namespace pacing_rig {

constexpr u64 kFrequency = 10000000;  // 0.1 us per tick
constexpr double kSixtieth = 1.0 / 60.0;
constexpr u64 kP = 166666;  // the frame period at that frequency

inline u64 ms_ticks(double ms) { return static_cast<u64>(ms * kFrequency / 1000.0); }

struct Present {
    u64 at;           // counter when the present began
    bool inbetween;   // drawn by the in-between schedule
    double phase;     // the game's phase at the time
    bool handed_off;  // while the emulation thread had the machine
};

// One pass of the frame loop as the pacing sees it.
struct PassScript {
    u64 work = ms_ticks(2);  // before the frame-begin hook
    u64 emu = ms_ticks(3);   // the machine frame
    u64 extras = ms_ticks(1);
    u64 draw = ms_ticks(1);  // the main picture's draw
    bool paused = false;
    bool fast = false;
    bool present = true;
    bool vsync = false;
};

struct Fake {
    u64 now = 1000000;
    u64 draw_cost = ms_ticks(0.5);  // each in-between draw
    u64 present_cost = ms_ticks(0.25);
    std::vector<u32> sleeps;
    std::vector<Present> presents;
    double phase = -1.0;
    bool drew = false;
    std::atomic<int> inbetween_presents{0};
    // The frame runner's record: frames run, on which thread, and any frame
    // entered while another was still running.
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    int frames = 0;
    int frames_on_thread = 0;
    SDL_threadID main_thread = 0;
    SDL_threadID last_frame_thread = 0;
    int wait_for_presents = 0;  // a handed-off frame waits until the main thread presented this many
    int saw_presents = 0;       // what the last handed-off frame saw
    u32* machine = nullptr;     // when set, each frame writes its number into these 256 x 240 pixels
    FrameClock clock{};
    PacingHooks hooks{};
    GameModuleInterface game{};
    EmuFrameRunner runner{};

    Fake();
};

// Installs the fake as clock, hooks, game and frame runner, and starts the pacing.
void start(Fake& f, i32 present_rate, bool emu_thread_ok);
// Stops the emulation thread and restores the machine's runner and SDL's platform.
void finish();
// One pass: the work before the frame, the frame (handed off or not), the
// frame end, the main present and the end-of-pass pacing.
void run_pass(Fake& f, i64 frame, const PassScript& p);

// The fake's own hooks, for tests that mix them with the window's.
void record_draw(void* ctx);
void record_present(void* ctx);

// The presents of one kind.
std::vector<Present> inbetweens(const Fake& f);
std::vector<Present> mains(const Fake& f);

}  // namespace pacing_rig
