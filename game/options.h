// This game's options: every value held twice (configured: config.ini and the
// menu; live: this run, which the command line also changes), the menu rows and
// their answers, the [Game] keys of config.ini and the game's command-line options.
#pragma once
#include <cstdio>

#include "core/types.h"
#include "host/game_module.h"

// Each value with its default beside it: a field added anywhere takes its own
// default, and none of the others moves.
struct GameOptionValues {
    i32 OverscanTop = 8, OverscanBottom = 8, OverscanLeft = 8, OverscanRight = 8;  // 0..64 each
    i32 NoSpriteLimit = 1;                                                         // 0..1
    i32 SpriteOrder = 1;   // 0 game's order, 1 lower on screen in front
    i32 PresentScale = 4;  // 1..6
    i32 PresentRate = 0;   // 0..1000, 0 = one picture per machine frame
    i32 CharGlide = 1;     // 0..1
    i32 SteadyShots = 0;   // 0..1
    i32 EmuThread = 1;     // 0..1
    i32 ScreenShake = 0;   // 0..1
    i32 CameraEasing = 1;  // 0 quick, 1 gentle, 2 softest
    i32 Plain = 0;         // 0..1, command line only
};

struct GameOptions {
    GameOptionValues configured;
    GameOptionValues live;
};

extern GameOptions game_options;

// The menu rows and the command-line options, each table counting its own rows.
extern const RuntimeMenuItem GameOptionTable[];
extern const u64 game_option_row_count;
extern const GameOptionOps game_option_ops;
extern const GameCliOption game_cli_options[];
extern const u64 game_cli_option_count;

bool game_option_get(void* ctx, const RuntimeMenuItem* row, i32* out);
bool game_option_set(void* ctx, const RuntimeMenuItem* row, i32 value);
bool game_option_enabled(void* ctx, const RuntimeMenuItem* row);

// False only for one of the game's keys whose value is no whole number: the
// field keeps its value and the reader says it could not read it.
bool game_config_read(void* ctx, const char* key, const char* value);
void game_config_write(void* ctx, FILE* out);
bool game_cli_option(void* ctx, const char* name, const char* value);

// Defaults in both copies, the logs closed, the analysis and the frame copy
// forgotten (a fresh run in the same process).
void game_options_reset();
