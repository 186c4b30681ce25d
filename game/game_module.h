// The game layer's record for the runtime and the window: the hooks run at
// power-on, after a state load and before each in-between picture, the state they
// share with the frame end and the picture, and the three game logs.
#pragma once
#include <cstdio>

#include "core/types.h"
#include "host/game_module.h"

// Each field with its start value beside it.
struct GameLayer {
    i64 frame = 0;        // analysis frame counter: power-on restarts it, state loads do not
    double phase = 0.0;   // 0..1, of the next in-between picture
    i64 copy_frame = -1;  // frame number of the frame copy, -1 = invalid
    FILE* scroll_log = nullptr;
    FILE* oam_log = nullptr;
    FILE* ppu_log = nullptr;
};

extern GameLayer game_layer;

void game_power_on(void* ctx);
void game_state_loaded(void* ctx);
void game_set_phase(void* ctx, double phase);

// The next picture is built again from the current frame.
void game_frame_copy_invalidate();
// Clears the per-frame analysis (its phase too).
void game_analysis_reset();

// The game layer's record, which the program's entry installs in the runtime
// (game_module_install). Not const: the game layer changes present_rate and
// emu_thread_ok in it while running.
GameModuleInterface* game_module_interface();

// The live PresentRate as the window reads it from the record.
void game_module_set_present_rate(i32 rate);

// Replaces an open log only once the new file is open; false (after printing why
// for the path) leaves the old one as it was. Scroll and PPU logs get their header.
bool game_log_open(FILE** log, const char* path, const char* header);
void game_logs_close();
