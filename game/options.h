// This game's options: every value held twice (configured: config.ini and the
// menu; live: this run, which the command line also changes), the menu rows and
// their answers, the [Game] keys of config.ini and the game's command-line options.
#pragma once
#include <cstdio>

#include "core/types.h"
#include "host/game_module.h"

struct GameOptionValues {
    i32 OverscanTop, OverscanBottom, OverscanLeft, OverscanRight;  // 0..64 each
    i32 NoSpriteLimit;                                             // 0..1
    i32 SpriteOrder;                                               // 0 game's order, 1 lower on screen in front
    i32 PresentScale;                                              // 1..6
    i32 PresentRate;                                               // 0..1000, 0 = one picture per machine frame
    i32 CharGlide;                                                 // 0..1
    i32 SteadyShots;                                               // 0..1
    i32 EmuThread;                                                 // 0..1
    i32 ScreenShake;                                               // 0..1
    i32 CameraEasing;                                              // 0 quick, 1 gentle, 2 softest
    i32 Plain;                                                     // 0..1, command line only
};

struct GameOptions {
    GameOptionValues configured;
    GameOptionValues live;
};

extern GameOptions game_options;

constexpr int GAME_OPTION_ROWS = 9;
constexpr int GAME_CLI_OPTION_ROWS = 14;
extern const RuntimeMenuItem GameOptionTable[GAME_OPTION_ROWS];
extern const GameOptionOps game_option_ops;
extern const GameCliOption game_cli_options[GAME_CLI_OPTION_ROWS];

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
