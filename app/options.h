// The runtime's command line: every option word with its value form and default,
// the checks of the validated values, which options make the run headless, and
// the usage text.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "core/types.h"
#include "host/game_module.h"

struct ScheduledSaveState {
    i64 frame;
    const char* file;  // points into the argument vector
};

struct RunOptions {
    const char* content_path;
    bool headless;
    bool frames_given;
    bool console_given;
    bool needs_value;

    i64 spam_page;  // -1: the random-input runner is off
    i64 spam_row;
    u64 spam_seed;
    bool spam_no_dpad;
    const char* input_path;  // --input or --window-input
    bool input_from_window;  // the script came from --window-input
    const char* datach_save_path;
    const char* barcode;
    i64 barcode_frame;
    u64 barcode_module_cycles;
    const char* save_path;
    i64 align;
    i64 scale;  // above 0 replaces the window's scale setting; 0 keeps it
    i64 frames;
    i32 zapper_port;  // -1: not set
    const char* zapper_input;
    i32 region;           // -1: not set, 0 NTSC, 1 PAL
    i32 extra_scanlines;  // -1: not set
    bool acccoin;
    const char* hash_out;
    i64 trace_frame;
    const char* trace_out;
    const char* screenshot;
    i64 shot_every;
    i64 state_frame;
    const char* state_out;
    const char* wav_out;
    i32 console_type;  // 0 default, 1 nes, 2 famicom (with console_given)
    i64 mem_frame;
    const char* mem_out;
    const char* ring_out;
    const char* frame_log;
    bool frame_log_compat;
    i64 ring_first, ring_last;
    i64 frame_log_first, frame_log_last;
    const char* fds_bios;
    i32 fds_boot_disk;  // -1: no disk at power-on
    i32 fds_profile;
    i32 fds_crc;
    bool fds_crc_check;
    bool fds_write_protect;
    i32 fds_write_at;
    const char* fds_import_ips;
    const char* fds_export_ips;
    bool no_save;
    const char* fds_hle;
    bool realtime;
    const char* present_out;
    i64 present_every;
    i32 present_width, present_height;  // 0: not set
    i32 replay_video_mode;              // -1: not set
    i32 replay_video_width, replay_video_dw, replay_video_dh;
    i32 replay_view;  // -1: not set
    ScheduledSaveState* save_states;
    size_t save_state_count;
    const char* load_state;
    bool replay_exact;
    const char* mods_root;
    const char* miss_log;
    const char* capture_log;
    const char* ram_view_list;
    // The window's file options, as given (the window keeps its own copy).
    const char* virtual_pad;
    const char* config;
};

// A file the command line or the environment names, and what the run does
// with it.
struct RunFile {
    const char* option;  // "--screenshot", or the variable's name
    std::string path;
    FileRole role;
    std::string said;      // as a refusal names it: "--screenshot shot.png", "TARVIK_CYC_RING_DUMP=d.txt"
    bool at_exit = false;  // written as the run ends, after every line of its own
};

// Every file the command line names, in the order of its tables: the
// runtime's and the window's options (their rows in app/options.cpp), then
// the game's own options as queued, each with the role its row gives it; a
// `--save-state` once for each file. Options not given, and those that name
// no file, are left out.
void run_options_files(const RunOptions& o, std::vector<RunFile>* out);

// An environment variable the program reads that names a file or a folder.
struct RunVariable {
    const char* name;
    FileRole role;
    bool window_only;    // read only by the window (its start-up, its frame loop, the launcher)
    const char* suffix;  // the file is the value with this added ("" the value itself)
    bool at_exit;        // written as the run ends, after every line of its own
};
// Every such variable, one row each.
extern const RunVariable run_variables[];
extern const size_t run_variable_count;
// The files the set variables among them name, for a run in the window or
// not; the one written at exit is `exit_dump`, the event ring's own copy of
// its name (null once given up).
void run_variable_files(bool window, const char* exit_dump, std::vector<RunFile>* out);

// One option word of the runtime's table (the window's options among them).
struct RunOptionInfo {
    const char* name;
    int values;     // words taken after it
    bool headless;  // giving it makes the run headless
    FileRole role;  // what its value names
};
// The i-th row of the runtime's option table; false past the last.
bool run_option_row(size_t i, RunOptionInfo* out);

void run_options_init(RunOptions* options);
void run_options_free(RunOptions* options);

// Reads the words after the program name. False on a usage error, with its one
// line (newline included) in `message`.
bool run_options_parse(int argc, char** argv, RunOptions* options, char* message, size_t message_size);

// The usage text and the game module's options.
void run_options_usage(FILE* out, const char* program);
