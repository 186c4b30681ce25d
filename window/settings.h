// The game window's one settings record: its defaults, where config.ini lives,
// what the reader accepts and what the writer produces. The [Game] section is
// the game module's and reaches it through GameConfigCallbacks.
#pragma once
#include <cstddef>
#include <cstdio>

#include "core/types.h"
#include "host/settings_table.h"
#include "window/input_bindings.h"

constexpr int SETTINGS_TEXT_NAME = 64;
constexpr int SETTINGS_TEXT_PATH = 512;
constexpr int SETTINGS_BIOS_SIZE = 514;  // more than its settings row reads or writes

// Bits of RuntimeSettings::ZapperKeysSet: which Zapper keys config.ini held.
constexpr u32 ZAPPER_MOUSE_SET = 1u << 0;
constexpr u32 ZAPPER_CROSSHAIR_SET = 1u << 1;

struct RuntimeSettings {
    i32 WindowScale;     // 1..8
    i32 Fullscreen;      // 0 windowed, 1 desktop, 2 exclusive
    i32 IntegerScale;    // 0/1
    i32 LinearFilter;    // 0/1
    i32 VSync;           // 0/1
    i32 AudioEnabled;    // 0/1
    i32 Volume;          // 0..100
    i32 SkipLauncher;    // 0/1
    i32 RewindEnabled;   // 0/1
    i32 RewindDepth;     // 4..240
    i32 RewindInterval;  // 1..60
    char PlayerName[SETTINGS_TEXT_NAME];
    i32 ViewMode;  // 0..2
    i32 ZapperMouse;
    i32 ZapperCrosshair;
    u32 ZapperKeysSet;
    i32 HdPackEnabled;
    char HdPackDir[SETTINGS_TEXT_PATH];
    i8 AutoSwap;  // -1 the game's own setting, 0 off, 1 on
    i8 FastLoad;  // -1, 0, 1 as above
    char Bios[SETTINGS_BIOS_SIZE];
    InputBindings Bindings;
    char GameProfile[SETTINGS_TEXT_NAME];
    i32 Synthesis;  // 1 band-limited, 0 legacy
};

// The live settings of this run.
extern RuntimeSettings runtime_settings;

// How config.ini's [Game] keys reach the game module.
struct GameConfigCallbacks {
    void* ctx;
    // False when the key is the game's but its value was refused: the reader
    // then keeps the field and says so like for its own keys.
    bool (*read_key)(void* ctx, const char* key, const char* value);
    void (*write_keys)(void* ctx, FILE* out);
};

void runtime_settings_reset(RuntimeSettings* s);

// The field a row of SETTING_ROWS reads and writes; `player` picks a
// per-player row's slot (0 or 1) and is ignored by the others.
i32* runtime_setting_field(RuntimeSettings* s, SettingId id, int player = 0);
inline i32 runtime_setting_value(const RuntimeSettings* s, SettingId id, int player = 0) {
    return *runtime_setting_field(const_cast<RuntimeSettings*>(s), id, player);
}

// The field a row of SETTING_TEXT_ROWS reads and writes: a text row's text
// (it holds the row's max_chars and its end), or a choice row's byte; null for
// a row of the other form. `player` as above.
char* runtime_setting_text(RuntimeSettings* s, SettingTextId id, int player = 0);
i8* runtime_setting_choice(RuntimeSettings* s, SettingTextId id);
inline const char* runtime_setting_text(const RuntimeSettings* s, SettingTextId id, int player = 0) {
    return runtime_setting_text(const_cast<RuntimeSettings*>(s), id, player);
}
inline const i8* runtime_setting_choice(const RuntimeSettings* s, SettingTextId id) {
    return runtime_setting_choice(const_cast<RuntimeSettings*>(s), id);
}

// Forward to the game module's config_read / config_write hooks (nothing
// without a module or hook).
bool game_config_read_forward(void* ctx, const char* key, const char* value);
void game_config_write_forward(void* ctx, FILE* out);
// Both forwarders with a null context.
const GameConfigCallbacks* game_config_callbacks();

// True when a text holds no control byte (below 0x20, or 0x7F): only such
// texts may enter the settings, since config.ini is a line format.
bool settings_text_ok(const char* text);

// True when the file was opened and read to its end. On false errno tells
// why (ENOENT: there is no file; EACCES also for a link another user placed in
// a folder others may write to, which is never followed) and `why` holds the
// reason; the record is unchanged when it did not open. The messages echo the
// file's text with its control bytes written out.
bool config_ini_read(RuntimeSettings* s, const char* path, FILE* messages, const GameConfigCallbacks* game,
                     char* why = nullptr, size_t why_size = 0);
// True when the file was written whole and moved into place; on false the old
// file is untouched. The old file is found, read and set aside by the same link
// rule as every kept file (file_target_find). Refuses the file start-up could
// not read (see below). The reason for a false is written to `why`.
bool config_ini_write(const RuntimeSettings* s, const char* path, const GameConfigCallbacks* game, char* why = nullptr,
                      size_t why_size = 0);

// Writes runtime_settings to the window's config path with the game's keys,
// printing "cannot write the settings file %s: %s\n" with the reason when that
// fails. Does nothing
// and returns false when start-up found a config.ini it could not read: that
// file is left as it is for the whole run.
bool runtime_settings_save();
// False when this run writes no settings file: none is named, or start-up
// could not read it.
bool runtime_settings_saved_this_run();
// Set by start-up after such a failed read: the window's config path is then
// left alone by every writer for the rest of the run.
void runtime_settings_keep_file(bool keep);
