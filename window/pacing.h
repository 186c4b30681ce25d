// The game window's timing: when the main picture is presented, the in-between
// pictures spread over the frame period for displays faster than the console,
// the wait for the next frame with its catch-up, and the optional pacing log.
// Everything here runs on the main thread.
#pragma once
#include <cstdio>

#include "core/types.h"
#include "host/game_module.h"
#include "window/frame_wait.h"

// How a picture reaches the screen. draw makes the current picture (for an
// in-between picture after the game module's phase was set); present shows it.
// The window's own pair draws with the renderer; tests stand in recorders.
struct PacingHooks {
    void* ctx;
    void (*draw)(void* ctx);
    void (*present)(void* ctx);
};

// The in-between pictures of the last finished frame.
struct InbetweenSchedule {
    u8 pending;        // pictures of the last finished frame remain to be shown
    u64 start;         // counter value the phases are measured from
    u64 period;        // frequency / present_rate
    u64 frame_period;  // P
    u64 k;             // index of the next picture, from 1
    u64 cost;          // smoothed cost of one in-between draw and present; kept across frames
};
extern InbetweenSchedule inbetween_schedule;

// The pacing values of the frame loop.
struct PacingState {
    FramePacer pacer;  // frame period P, frame deadline, last present end
    u64 next_present;  // planned time of the next aligned present, 0 = none
    u64 stamp_late, stamp_emu, stamp_extras;
    const PacingHooks* hooks;
    const GameModuleInterface* game;
    FILE* log;
    u8 log_checked;  // CYC_PACING_LOG was looked at
    u64 start;       // counter value when the frame loop began
};
extern PacingState window_pacing;

// What the pass tells the pacing about itself.
struct PacingPass {
    i64 frame;  // window frame counter (the log's)
    u8 vsync_active;
    u8 paused;
    u8 fast_forward;
    u8 uncapped;
    u8 fast_load;  // limited by the disk's fast load
};

// Start of the frame loop: P from the seconds per frame, the first deadline now,
// no schedule, no planned present. The hooks and game module (either may be
// null) stay in use until the next start.
void pacing_start(const FrameClock* clock, const PacingHooks* hooks, const GameModuleInterface* game,
                  double seconds_per_frame);
// Closes the pacing log (end of the window).
void pacing_finish();
// Whole frame periods since pacing_start: the frames a loop that never fell
// behind would have run by now (0 before a start).
i64 pacing_periods();

// Time stamps of the pass: before the frame-begin hook, after the machine frame,
// after the frame-end hook.
void pacing_stamp_late();
void pacing_stamp_emu();
void pacing_stamp_extras();

// The main picture's present, after it was drawn: aligned to the last aligned
// present when the game runs its frames beside its in-between pictures, then
// the pacing log's line.
void pacing_present_main(const PacingPass& pass);
// End of the pass: the in-between pictures of this frame up to the next
// deadline, then the wait for it.
void pacing_end_pass(const PacingPass& pass);
// Presents the due in-between pictures of the schedule until the counter
// reaches limit (FRAME_COUNTER_NONE: all that remain); a picture that would
// not be due before the limit stays pending.
void inbetween_present(u64 limit);

// The window's own hooks: the renderer's present, and a draw that, while the
// emulation thread runs the next frame, reads only the game layer's picture.
const PacingHooks* pacing_window_hooks();
// Keeps what those pictures need of the machine (the light gun) before the
// machine is handed over.
void pacing_handoff_snapshot();
