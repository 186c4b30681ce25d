// The game module bridge: the one record by which the game layer plugs into the
// runtime, the window and the in-game menu, and the runtime's calls into it with
// every hook tested for absence. Also the input words the game reads.
#pragma once
#include <cstddef>
#include <cstdio>

#include "core/types.h"
#include "host/runtime_menu_item.h"

struct GameBindingProfile;  // window/input_bindings.h

// What an option's value or an environment variable names, as the run's
// places count it (app/output_places.cpp): every file the run reads or
// writes is one place, and none may be another's.
enum class FileRole : u8 {
    None,     // no file: a number, words, a port, a switch
    Read,     // a file the run reads and never writes
    Written,  // a file the run writes
    Both,     // a file the run reads and writes again (a save, the settings file)
    Folder,   // a folder the run makes files of its own names in (and prunes)
};

struct GameCliOption {
    const char* name;
    i64 takes_value;
    const char* help;
    FileRole role;  // what its value names
};

// The game's answers for its own option rows in the in-game menu.
struct GameOptionOps {
    void* ctx;
    bool (*get)(void* ctx, const RuntimeMenuItem* row, i32* out);
    bool (*set)(void* ctx, const RuntimeMenuItem* row, i32 value);
    bool (*activate)(void* ctx, const RuntimeMenuItem* row);
    bool (*enabled)(void* ctx, const RuntimeMenuItem* row);
};

// What the controller_event hook receives as its data (length = the size of
// this record): the window's SDL event as it arrived, copied whole, so a hook
// that reads the data as an SDL event still sees it, then the player whose
// bound controller sent it (0 player 1, 1 player 2; -1 neither, and every event
// other than a controller's axis motion).
struct GameControllerEvent {
    alignas(8) u8 event[56];
    i32 player;
};

// Every hook receives ctx first; any hook may be null and is tested before each
// call. present_rate and emu_thread_ok are plain values the game layer changes
// while running and the window reads after every frame end.
struct GameModuleInterface {
    void* ctx;
    const u32* (*picture)(void* ctx, i32* width, i32* height);
    i32 view_mode_flags;
    i32 (*get_view_mode)(void* ctx);
    bool (*set_view_mode)(void* ctx, i32 mode);
    const RuntimeMenuItem* menu_options;
    u64 menu_option_count;
    const GameOptionOps* menu_option_ops;
    // False when one of the game's keys held a value it could not read: the
    // config.ini reader then keeps the field and says so.
    bool (*config_read)(void* ctx, const char* key, const char* value);
    void (*config_write)(void* ctx, FILE* out);
    void (*power_on)(void* ctx);
    void (*frame_begin)(void* ctx);
    void (*frame_end)(void* ctx);
    const GameCliOption* cli_options;
    u64 cli_option_count;
    bool (*cli_option)(void* ctx, const char* name, const char* value);
    void (*register_tcp_commands)(void* ctx);
    void (*input)(void* ctx, u8 pads[2]);
    void (*controller_event)(void* ctx, const void* data, u32 length);
    u32 audio_rate;
    void (*audio_filter)(void* ctx, i16* samples, size_t count);
    void (*state_loaded)(void* ctx);
    const GameBindingProfile* default_bindings;
    bool (*ui_wants_input)(void* ctx);
    void (*ui_frame)(void* ctx);
    i32 present_rate;
    void (*set_phase)(void* ctx, double phase);
    u8 emu_thread_ok;
};

// The game module the runtime runs, installed by the program's entry before the
// run (the game layer's record in this program); null: none.
void game_module_install(const GameModuleInterface* module);

const GameModuleInterface* game_module_get();
bool game_option_match(int argc, char** argv, int* index, bool* error);
// The game's own options queued so far, in the order given: the i-th one's
// row and its value (null for a flag); null past the last.
const GameCliOption* game_queued_option(size_t i, const char** value);
size_t game_options_text(char* buffer, size_t size);
void game_options_usage(FILE* out);
bool game_module_start();

void game_pads_set(const u8* bytes, size_t count);
u8 game_pad_get(int port);
void ext_input_set(const u32* words, size_t count);
u32 ext_input_get(int index);

void game_module_input(u8 pads[2]);
// The event's bytes (at most the record's event field) and its player.
void game_module_controller_event(const void* event, size_t length, i32 player);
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
