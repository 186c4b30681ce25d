// Automatic players for the accuracy-test cartridge: one presses START and waits
// for the whole suite, then reports every row's result from RAM; the other walks
// the menu to one row and presses random buttons to shake out timing failures.
#pragma once
#include <cstdio>

#include "core/types.h"

struct AccuracyCoinDriver {
    i32 state;  // 0 boot, 1 start, 2 wait for the run, 3 running, 4 settle, 5 finished
    i32 frames_in_state;
    i32 quiet_frames;
    u8 done;
    u8 timed_out;
    u8 reserved[2];
};
static_assert(sizeof(AccuracyCoinDriver) == 16);

struct AccuracyCoinResult {
    i32 passed;
    i32 failed;
    i32 skipped;
    i32 not_run;
    i32 total;
};

struct SpamRunner {
    i32 state;
    i32 frames_in_state;
    i32 page;
    i32 row;
    u32 rng;
    u16 address_a;
    u16 address_b;
    u8 last_a;
    u8 last_b;
    u8 dpad;
    u8 reserved;
    i32 results;
    i32 passed;
    i64 frame;
    u8 padding[8];
};
static_assert(sizeof(SpamRunner) == 56);

void acccoin_driver_init(AccuracyCoinDriver* d);
u8 acccoin_driver_step(AccuracyCoinDriver* d, const u8* ram);
void acccoin_report(AccuracyCoinResult* out, const u8* prg, u32 prg_size, const u8* ram, FILE* stream, bool verbose);
u16 acccoin_row_result_address(const u8* prg, u32 prg_size, int page, int row);

void spam_runner_init(SpamRunner* r, const u8* prg, u32 prg_size, int page, int row, u32 seed, bool dpad);
u8 spam_runner_step(SpamRunner* r, const u8* ram, FILE* stream);
