// The bridge from the game window to the launcher: describes this game to it,
// hands the settings over and back (clamped on the way back), and turns the
// launcher's result into play, quit or failure.
#pragma once
#include "core/types.h"
#include "launcher/core/launcher_records.h"
#include "window/settings.h"

struct FdsBiosSources;
struct GameModuleInterface;

// The launcher's entry as the window calls it, installed by the program's entry
// (the launcher library's in the game executables; tests script their own).
// Without one the game starts at once with the settings and content it has.
struct LauncherEntryOps {
    void* ctx;
    int (*run)(void* ctx, const char* title, LauncherSettings* settings, const ZindelLauncherCGameDesc* desc,
               const char* unused, const char* content_path, char* content_out, int content_out_size);
    void (*set_embedded)(void* ctx, int embedded);
};
// The table must outlive the run; null removes the entry.
void launcher_entry_install(const LauncherEntryOps* ops);

// Runs the launcher once. Returns 0 to play (the content path may now point at
// the launcher's choice), 1 when it was closed, 2 on failure, restart or quit.
// The settings come back from the launcher whatever the result.
int run_launcher_from_game(RuntimeSettings* settings, const char* config_path, const GameModuleInterface* game,
                           const char** content_path, bool is_disk, const FdsBiosSources* bios,
                           const void* mod_provider);

// A start that failed where no message box could open; the launcher's
// description carries no start error, so nothing is kept for its next run.
void launcher_bridge_start_error(const char* title, const char* text);

// The settings as the launcher sees them; `shortcuts` lists the shortcut
// indexes in the launcher's host-shortcut slots, the first game buttons follow.
void launcher_settings_from_runtime(const RuntimeSettings* s, LauncherSettings* out, const int* shortcuts, int count);
// The way back: out-of-range values are clamped, texts holding control bytes
// or not ending inside their field keep the old value.
void runtime_settings_from_launcher(const LauncherSettings* in, RuntimeSettings* s, const int* shortcuts, int count);

// The BIOS check the launcher calls; the cookie is a FdsBiosSources.
int32_t launch_bios_check(void* cookie, const char* bios_path, const char* content_path,
                          ZindelLauncherCBiosStatus* status);
bool console_id_is_nes(const char* text);

// A 64-hex-digit text as 32 bytes; false (out untouched) for anything else.
bool sha256_from_hex(const char* hex, u8 out[32]);
