// The launcher's one entry for a host game: the netplay hand-off without a
// window, or the launcher window with its model, and the hand-back of the
// settings and of the content to start. The window itself is reached through
// a table of operations so that this stays free of SDL and GL.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_records.h"
#include "launcher/core/launcher_theme.h"

enum LauncherResult : int32_t {
    LAUNCHER_RESULT_PLAY = 0,
    LAUNCHER_RESULT_CLOSED = 1,
    LAUNCHER_RESULT_UNAVAILABLE = 2,
    LAUNCHER_RESULT_RESTART = 3,
    LAUNCHER_RESULT_QUIT = 4,
};

// What a netplay service fills for a settled match. Only the first three
// fields are the launcher's business; the rest belongs to the game and the
// service and travels whole in the settings record.
struct NetplaySession {
    int32_t valid;
    int32_t slot;
    uint32_t session_id;
    uint8_t game_data[236];
};
static_assert(sizeof(NetplaySession) == 248, "the settings record carries the session whole");
static_assert(sizeof(NetplaySession) == sizeof(LauncherSettings::netplay_session), "session field width");

constexpr int32_t LAUNCHER_RECORD_MAX = 4194304;
constexpr size_t LAUNCHER_RECORD_PATH_MAX = 1023;

// The window side of a run. Every slot may be null except open and run.
struct LauncherWindowOps {
    void* ctx;
    // Nonzero when the picker self test ran (the run then ends with 2).
    int32_t (*picker_selftest)(void* ctx);
    bool (*open)(void* ctx, const char* title, int32_t width, int32_t height);
    void (*set_icon)(void* ctx, const char* path);
    void (*bind_inputs)(void* ctx, LauncherModel* m, const char* config_path, const char* keybinds_path);
    // The frame loop; returns the LauncherAction it ended with.
    int32_t (*run)(void* ctx, LauncherModel* m, const LauncherTheme* theme);
    // The window's size in logical units as it is now.
    void (*logical_size)(void* ctx, int32_t* width, int32_t* height);
    void (*close)(void* ctx);
};

int32_t launcher_run_with(const LauncherWindowOps* ops, const char* title, LauncherSettings* settings,
                          const ZindelLauncherCGameDesc* desc, const char* unused, const char* content_path,
                          char* content_out, int32_t content_out_size);

// 1 with the rebuilt executable's path of the last run that ended in a
// restart; 0 without one, and 0 with a message when it does not fit.
int launcher_restart_target(char* buffer, size_t size);
void zui_finish_session(LauncherModel* m, LauncherSettings* dest);

// launcher-window.ini beside the description's config file, or beside the
// program where that names a device or a descriptor (player_files_folder).
struct LauncherWindowIni {
    char path[1024];  // empty: the size is neither read nor written
    int32_t width;
    int32_t height;
};
constexpr int32_t LAUNCHER_WINDOW_DEFAULT_W = 1100;
constexpr int32_t LAUNCHER_WINDOW_DEFAULT_H = 880;
void launcher_window_ini_read(const ZindelLauncherCGameDesc* desc, LauncherWindowIni* out);
// Writes only a known path and a size within 200..16,384 in both directions.
void launcher_window_ini_write(const LauncherWindowIni* ini, int32_t width, int32_t height);

// Serves the launch record at the path; answers it in "<path>.status".
int32_t launcher_netplay_handoff(const char* record_path, LauncherSettings* settings,
                                 const ZindelLauncherCGameDesc* desc, const char* content_path, char* content_out,
                                 int32_t content_out_size);
// The answer line, line feed included.
std::string launcher_status_line(bool ok, const char* reason);
