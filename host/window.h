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
int window_error_box(const char* title, const char* text);
int window_run(const char* title, int scale);

// What --hidden, --uncapped, --exit-after and friends left for the window.
struct WindowOptions {
    const char* virtual_pad;
    i64 exit_after;
    char config[1024];
    i64 tcp_port;
    u8 hidden;
    u8 uncapped;
    u8 pause_unfocused;
    const char* shot_path;
    i64 shot_interval;
    char rom_path[1024];
};
extern WindowOptions window_options;
void window_options_reset();

// "%s/config.ini" beside the executable; "" when that path would not fit.
const char* config_ini_path();

// Presenter.
enum PresentMode : int {
    PRESENT_STOCK = 0,
    PRESENT_16_9 = 1,
    PRESENT_21_9 = 2,
    PRESENT_32_9 = 3,
    PRESENT_FIT = 4,
};

struct PresentStats {
    u64 frames_composed;
    u64 frames_pillarboxed;
    u64 frames_native;
};

int present_mode();
int present_width();
void present_set_window_size(int width, int height);
void present_window_size(int* width, int* height);
bool present_set_replay_video(int mode, int width, int drawable_width, int drawable_height);
void present_mark_changed();
u64 present_change_count();
void present_stats(PresentStats* out);
const u32* present_compose(int* width, int* height);
void present_reset();
