// The runtime settings, one row each: those that hold a number (the config.ini
// section and key, the in-game menu's key, the range, the step and the default)
// and, in a table of their own, those written as text (names, paths, a
// controller's id, the disk options' on/off/default). The config reader and
// writer, the menu, the launcher bridge and the launcher take every key and
// limit from here, so each is written once.
#pragma once
#include <strings.h>

#include <cstring>

#include "core/bounded.h"
#include "core/types.h"

enum SettingId : i32 {
    SETTING_WINDOW_SCALE,
    SETTING_FULLSCREEN,
    SETTING_INTEGER_SCALE,
    SETTING_LINEAR_FILTER,
    SETTING_VSYNC,
    SETTING_HD_PACK_ENABLED,
    SETTING_AUDIO_ENABLED,
    SETTING_VOLUME,
    SETTING_SYNTHESIS,
    SETTING_INPUT_SOURCE,
    SETTING_INPUT_DEADZONE,
    SETTING_SKIP_LAUNCHER,
    SETTING_REWIND_ENABLED,
    SETTING_REWIND_DEPTH,
    SETTING_REWIND_INTERVAL,
    SETTING_ZAPPER_MOUSE,
    SETTING_ZAPPER_CROSSHAIR,
    SETTING_VIEW_MODE,
    SETTING_COUNT,
    SETTING_NONE = -1,
};

// How a value is read and taken back.
enum SettingKind : u8 {
    SETTING_RANGE,   // a number, clamped to min..max
    SETTING_FLAG,    // a number, any other than 0 is 1
    SETTING_SWITCH,  // on/off, true/false or a number; any other than 0 is 1
    SETTING_WORDS,   // one of `words` (value min + index); anything else is refused
};

struct SettingRow {
    SettingId id;
    const char* section;   // config.ini section
    const char* key;       // its key; a per-player row's key follows "Player<n>"
    const char* menu_key;  // the in-game menu's row, or null
    SettingKind kind;
    bool per_player;
    i32 min, max, step;
    i32 fallback;  // the default (a per-player row's is player 1's; bindings_reset sets both)
    const char* const* words;
};

inline constexpr const char* SYNTHESIS_WORDS[] = {"legacy", "band-limited"};

// In the writer's order within each section.
inline constexpr SettingRow SETTING_ROWS[SETTING_COUNT] = {
    {SETTING_WINDOW_SCALE, "Display", "WindowScale", "display.window_scale", SETTING_RANGE, false, 1, 8, 1, 3, nullptr},
    {SETTING_FULLSCREEN, "Display", "Fullscreen", "display.fullscreen", SETTING_RANGE, false, 0, 2, 1, 0, nullptr},
    {SETTING_INTEGER_SCALE, "Display", "IntegerScale", "graphics.integer_scale", SETTING_FLAG, false, 0, 1, 1, 1,
     nullptr},
    {SETTING_LINEAR_FILTER, "Display", "LinearFilter", "graphics.linear_filter", SETTING_FLAG, false, 0, 1, 1, 0,
     nullptr},
    {SETTING_VSYNC, "Display", "VSync", "cyc.vsync", SETTING_FLAG, false, 0, 1, 1, 0, nullptr},
    {SETTING_HD_PACK_ENABLED, "Display", "HdPackEnabled", nullptr, SETTING_FLAG, false, 0, 1, 1, 1, nullptr},
    {SETTING_AUDIO_ENABLED, "Audio", "Enabled", "audio.enabled", SETTING_FLAG, false, 0, 1, 1, 1, nullptr},
    {SETTING_VOLUME, "Audio", "Volume", "audio.volume", SETTING_RANGE, false, 0, 100, 5, 100, nullptr},
    {SETTING_SYNTHESIS, "Audio", "Synthesis", "audio.synthesis", SETTING_WORDS, false, 0, 1, 1, 0, SYNTHESIS_WORDS},
    {SETTING_INPUT_SOURCE, "Input", "Source", nullptr, SETTING_RANGE, true, 0, 2, 1, 1, nullptr},
    {SETTING_INPUT_DEADZONE, "Input", "Deadzone", nullptr, SETTING_RANGE, true, 0, 100, 5, 30, nullptr},
    {SETTING_SKIP_LAUNCHER, "Launcher", "SkipLauncher", nullptr, SETTING_FLAG, false, 0, 1, 1, 0, nullptr},
    {SETTING_REWIND_ENABLED, "Rewind", "Enabled", nullptr, SETTING_FLAG, false, 0, 1, 1, 0, nullptr},
    {SETTING_REWIND_DEPTH, "Rewind", "Depth", nullptr, SETTING_RANGE, false, 4, 240, 1, 100, nullptr},
    {SETTING_REWIND_INTERVAL, "Rewind", "Interval", nullptr, SETTING_RANGE, false, 1, 60, 1, 4, nullptr},
    {SETTING_ZAPPER_MOUSE, "Zapper", "Mouse", "cyc.zapper.mouse", SETTING_SWITCH, false, 0, 1, 1, 1, nullptr},
    {SETTING_ZAPPER_CROSSHAIR, "Zapper", "Crosshair", "cyc.zapper.crosshair", SETTING_SWITCH, false, 0, 1, 1, 1,
     nullptr},
    {SETTING_VIEW_MODE, "Game", "ViewMode", "display.view_mode", SETTING_RANGE, false, 0, 2, 1, 0, nullptr},
};

constexpr bool setting_rows_in_order() {
    for (i32 i = 0; i < SETTING_COUNT; ++i)
        if (SETTING_ROWS[i].id != i || SETTING_ROWS[i].min > SETTING_ROWS[i].max) return false;
    return true;
}
static_assert(setting_rows_in_order(), "a settings row sits at its id and has min <= max");

inline const SettingRow& setting_row(SettingId id) { return SETTING_ROWS[id]; }

constexpr i32 setting_clamp(SettingId id, i32 v) {
    return cyc_clamp<i32>(v, SETTING_ROWS[id].min, SETTING_ROWS[id].max);
}

// A value coming back from a wider record (the launcher's, a menu row): a
// range is clamped, a flag or switch becomes 0 or 1. Words take no such value.
constexpr i32 setting_take(SettingId id, i32 v) {
    return SETTING_ROWS[id].kind == SETTING_RANGE ? setting_clamp(id, v) : v != 0 ? 1 : 0;
}

// The row of a section and key (any case), a plain one or a per-player one.
inline const SettingRow* setting_by_key(const char* section, const char* key, bool per_player) {
    for (const SettingRow& r : SETTING_ROWS)
        if (r.per_player == per_player && strcasecmp(r.section, section) == 0 && strcasecmp(r.key, key) == 0) return &r;
    return nullptr;
}

inline const SettingRow* setting_by_menu_key(const char* menu_key) {
    if (!menu_key) return nullptr;
    for (const SettingRow& r : SETTING_ROWS)
        if (r.menu_key && std::strcmp(r.menu_key, menu_key) == 0) return &r;
    return nullptr;
}

// The text a words row writes for a value; the first word for any other value.
inline const char* setting_word(SettingId id, i32 v) {
    const SettingRow& r = SETTING_ROWS[id];
    const i32 n = r.max - r.min + 1;
    return r.words[v - r.min >= 0 && v - r.min < n ? v - r.min : 0];
}

// The settings written as text. Their fields hold no number, so they are rows
// of a table beside SETTING_ROWS; the writer puts each one after the row of
// SETTING_ROWS its `after` names.
enum SettingTextId : i32 {
    SETTING_HD_PACK_DIR,
    SETTING_GAME_PROFILE,
    SETTING_INPUT_DEVICE,
    SETTING_PLAYER_NAME,
    SETTING_DISK_AUTO_SWAP,
    SETTING_DISK_FAST_LOAD,
    SETTING_DISK_BIOS,
    SETTING_TEXT_COUNT,
};

enum SettingTextKind : u8 {
    SETTING_TEXT_CUT,     // any text without control bytes; a longer one is cut to max_chars
    SETTING_TEXT_WHOLE,   // a file's name: a longer one is refused, since cut short it names another file
    SETTING_TEXT_CHOICE,  // on, off or default (also 1, 0 or nothing): 1, 0 or -1, the default
};

struct SettingTextRow {
    SettingTextId id;
    const char* section;  // config.ini section
    const char* key;      // its key; a per-player row's key follows "Player<n>"
    SettingTextKind kind;
    bool per_player;
    bool when_set;        // written only when it holds a text
    u16 max_chars;        // the longest text read, written or taken back (texts)
    SettingId after;      // written after this row (a per-player one: in each player's lines);
                          // SETTING_NONE: first in its section (or in each player's lines)
    const char* comment;  // the comment line the writer puts before the key, or null
};

// In the writer's order among the rows placed alike.
inline constexpr SettingTextRow SETTING_TEXT_ROWS[SETTING_TEXT_COUNT] = {
    {SETTING_HD_PACK_DIR, "Display", "HdPackDir", SETTING_TEXT_WHOLE, false, false, 511, SETTING_HD_PACK_ENABLED,
     nullptr},
    {SETTING_GAME_PROFILE, "Input", "GameProfile", SETTING_TEXT_CUT, false, true, 63, SETTING_NONE, nullptr},
    {SETTING_INPUT_DEVICE, "Input", "Device", SETTING_TEXT_CUT, true, false, 39, SETTING_INPUT_SOURCE, nullptr},
    {SETTING_PLAYER_NAME, "Netplay", "PlayerName", SETTING_TEXT_CUT, false, false, 63, SETTING_NONE, nullptr},
    {SETTING_DISK_AUTO_SWAP, "FDS", "AutoSwap", SETTING_TEXT_CHOICE, false, false, 0, SETTING_NONE,
     "on, off, or default (the game's own setting)"},
    {SETTING_DISK_FAST_LOAD, "FDS", "FastLoad", SETTING_TEXT_CHOICE, false, false, 0, SETTING_NONE, nullptr},
    {SETTING_DISK_BIOS, "FDS", "Bios", SETTING_TEXT_WHOLE, false, false, 511, SETTING_NONE,
     "the FDS BIOS file, any name (checked by size and CRC); empty: the launcher asks for it"},
};

constexpr bool setting_text_rows_in_order() {
    for (i32 i = 0; i < SETTING_TEXT_COUNT; ++i) {
        const SettingTextRow& t = SETTING_TEXT_ROWS[i];
        if (t.id != i) return false;
        if (t.after == SETTING_NONE) continue;
        // A row is placed after a row of its own section, plain or per-player alike.
        const SettingRow& a = SETTING_ROWS[t.after];
        if (a.per_player != t.per_player) return false;
        for (i32 c = 0; t.section[c] || a.section[c]; ++c)
            if (t.section[c] != a.section[c]) return false;
    }
    return true;
}
static_assert(setting_text_rows_in_order(), "a text row sits at its id and follows a row of its own section");

inline const SettingTextRow& setting_text_row(SettingTextId id) { return SETTING_TEXT_ROWS[id]; }

// The text row of a section and key (any case), a plain one or a per-player one.
inline const SettingTextRow* setting_text_by_key(const char* section, const char* key, bool per_player) {
    for (const SettingTextRow& r : SETTING_TEXT_ROWS)
        if (r.per_player == per_player && strcasecmp(r.section, section) == 0 && strcasecmp(r.key, key) == 0) return &r;
    return nullptr;
}

// The word a choice row writes: on, off, or default for anything else.
constexpr const char* setting_choice_word(i32 v) { return v == 1 ? "on" : v == 0 ? "off" : "default"; }
