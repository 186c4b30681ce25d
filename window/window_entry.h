// The game window's services as the runtime host calls them: start-up, option
// hand-over, error boxes, the window loop, the presenter's width and frames,
// and the settings file's location.
#pragma once
#include <cstddef>

#include "core/types.h"

// The [FDS] AutoSwap/FastLoad pair of the settings (-1 = not set).
struct WindowHleSettings {
    i32 auto_swap;
    i32 fast_load;
};

int window_startup(const char** content_path, const char* fds_bios, WindowHleSettings* hle_out,
                   const char** bios_path_out);
int window_parse_option(const char* option, const char* value);
void window_set_shot_series(const char* path, i64 interval);
void window_set_rom_path(const char* path);
// The quick state's file for the content at `rom`, a disk program's or a
// cartridge's, as the window will name it (its folder made); false, `out`
// empty, where it has none.
bool window_quick_state_file(const char* rom, bool disk, char* out, size_t size);
// Logs the error and shows it in a modal box, unless --hidden was given, the
// video driver named is one that shows nothing, or no display answers at DISPLAY or
// WAYLAND_DISPLAY (one named that does not is said); 1 when a box was shown.
int window_error_box(const char* title, const char* text);
// How the error boxes reach the screen: SDL's message box, unless another
// table is installed (a test's, which counts them); null restores SDL's.
struct WindowBoxOps {
    void* ctx;
    int (*show)(void* ctx, const char* title, const char* text);  // 0 when shown
};
void window_box_install(const WindowBoxOps* ops);
// A scale above 0 replaces the WindowScale setting (clamped to its range),
// which the end of the window writes to config.ini; 0 keeps the setting.
int window_run(const char* title, int scale);
// What the run writes once the window has ended (the disk save, the battery
// saves; true when all were written). The window writes it itself where its
// end cannot return to the run: its X server gone. Null: nothing.
void window_set_final_saves(bool (*write)(void* ctx), void* ctx);

struct GameModuleInterface;

// What --hidden, --uncapped, --exit-after and friends left for the window, and
// what start-up learnt about the content.
struct WindowOptions {
    const char* virtual_pad;  // the argument itself, not a copy
    i64 exit_after;           // -1: none
    char config[1024];        // "" until start-up: config.ini beside the executable
    i64 tcp_port;             // --tcp; 0: not given (the port comes from elsewhere)
    u8 hidden;
    u8 uncapped;
    u8 pause_unfocused;
    u8 alt_enter_latch;
    u8 is_disk;
    i32 launcher_switch;  // from the command line: 0 none, 1 --launcher, 2 --skip-launcher
    const char* shot_path;
    i64 shot_interval;
    char rom_path[1024];
    const GameModuleInterface* game;  // null without a game module
};
extern WindowOptions window_options;
void window_options_reset();

// "<executable's folder>/<name>" into out; false (out empty) when the folder
// cannot be found or the path would not fit, so no shortened path is used.
bool exe_dir_file(const char* name, char* out, size_t size);

// The presenter: present width, presented picture, composer and views.
#include "host/present/present.h"
#include "host/save_files.h"
