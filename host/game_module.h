// The game module bridge: the one record by which the game layer plugs into the
// runtime, and the runtime's calls into it with every hook tested for absence.
// Also the per-game command-line options and the input words the game reads.
#pragma once
#include <cstdio>

#include "core/types.h"

struct GameCliOption {
    const char* name;
    i64 takes_value;
    const char* help;
};

struct GameModuleInterface {
    void* ctx;
    const u32* (*picture)(void* ctx, int* width, int* height);
    int (*get_view_mode)(void* ctx);
    bool (*set_view_mode)(void* ctx, int mode);
    void (*power_on)(void* ctx);
    void (*frame_begin)(void* ctx);
    void (*frame_end)(void* ctx);
    const GameCliOption* cli_options;
    u32 cli_option_count;
    bool (*cli_option)(void* ctx, const char* name, const char* value);
    void (*input)(void* ctx, u8 pads[2]);
    void (*controller_event)(void* ctx, const void* data, size_t length);
    u32 audio_rate;
    void (*audio_filter)(void* ctx, i16* samples, size_t count);
    void (*state_loaded)(void* ctx);
};

// Supplied by the game layer; never null in this program.
const GameModuleInterface* game_module_interface();

const GameModuleInterface* game_module_get();
bool game_option_match(int argc, char** argv, int* index, bool* error);
size_t game_options_text(char* buffer, size_t size);
void game_options_usage(FILE* out);
bool game_module_start();

void game_pads_set(const u8* bytes, size_t count);
u8 game_pad_get(int port);
void ext_input_set(const u32* words, size_t count);
u32 ext_input_get(int index);

void game_module_input(u8 pads[2]);
void game_module_controller_event(const void* data, size_t length);
void game_module_frame_begin();
void game_module_frame_end();
void game_module_state_loaded();
u32 game_module_audio_rate(u32 default_rate);
void game_module_audio_filter(i16* samples, size_t count);

// Forgets the fetched record, the queued options and the input words (a fresh
// run in the same process, as the tests make).
void game_module_reset();
// Lets a test stand in its own record (null restores the game's).
void game_module_override(const GameModuleInterface* module);
