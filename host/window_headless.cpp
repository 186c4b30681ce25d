// The window services of a build without a game window: options are kept for
// whoever asks, error boxes are only logged, and the window loop reports that
// no window can be opened, as it does when the display cannot be initialised.
#include "host/window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/diag.h"
#include "host/save_files.h"

WindowOptions window_options;

void window_options_reset() { std::memset(&window_options, 0, sizeof window_options); }

int window_startup(const char** content_path, const char* fds_bios, WindowHleSettings* hle_out,
                   const char** bios_path_out) {
    // No settings file, launcher or mods folder belong to this build: the
    // content path stays as given and the settings sources stay empty.
    (void)content_path;
    (void)fds_bios;
    if (hle_out) *hle_out = {-1, -1};
    if (bios_path_out) *bios_path_out = nullptr;
    return 0;
}

int window_parse_option(const char* option, const char* value) {
    WindowOptions& w = window_options;
    if (std::strcmp(option, "--virtual-pad") == 0) {
        w.virtual_pad = value;
    } else if (std::strcmp(option, "--exit-after") == 0) {
        w.exit_after = std::strtoll(value, nullptr, 10);
    } else if (std::strcmp(option, "--config") == 0) {
        std::snprintf(w.config, sizeof w.config, "%s", value);
    } else if (std::strcmp(option, "--tcp") == 0) {
        w.tcp_port = std::strtoll(value, nullptr, 10);
    } else if (std::strcmp(option, "--hidden") == 0) {
        w.hidden = 1;
    } else if (std::strcmp(option, "--uncapped") == 0) {
        w.uncapped = 1;
    } else if (std::strcmp(option, "--pause-unfocused") == 0) {
        w.pause_unfocused = 1;
    }
    return 0;
}

void window_set_shot_series(const char* path, i64 interval) {
    window_options.shot_path = path;
    window_options.shot_interval = interval;
}

void window_set_rom_path(const char* path) {
    std::snprintf(window_options.rom_path, sizeof window_options.rom_path, "%s", path ? path : "");
}

int window_error_box(const char* title, const char* text) {
    diag_log("error title=%s text=%s", title, text);
    return 0;
}

int window_run(const char* title, int scale) {
    (void)title;
    (void)scale;
    if (window_options.uncapped && window_options.exit_after <= 0) {
        std::fputs("--uncapped requires a positive --exit-after frame limit\n", stderr);
        return 2;
    }
    diag_log("Cannot start game: this build has no game window");
    std::fputs("Cannot start game: this build has no game window\n", stderr);
    return 1;
}

const char* config_ini_path() {
    static char path[1024];
    char folder[EXE_LINK_MAX + 1];
    if (!host_exe_folder(folder, sizeof folder)) {
        path[0] = '\0';
        return path;
    }
    int len = std::snprintf(path, sizeof path, "%s/config.ini", folder);
    if (len < 0 || static_cast<size_t>(len) >= sizeof path) path[0] = '\0';
    return path;
}
