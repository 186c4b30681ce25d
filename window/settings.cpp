// The game window's settings record and config.ini: defaults, the reader's
// sections, keys and value syntaxes (clamping what is out of range, keeping the
// field and saying so for what cannot be read), and the writer, which always
// writes the whole file in one order and moves it into place atomically.
#include "window/settings.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/game_module.h"
#include "host/save_files.h"
#include "host/window.h"

RuntimeSettings runtime_settings;

namespace {

// The settings file start-up could not read: no writer replaces it this run.
char g_keep_path[1024];

constexpr size_t kLineMax = 1023;

enum Section {
    SEC_NONE,
    SEC_DISPLAY,
    SEC_AUDIO,
    SEC_INPUT,
    SEC_LAUNCHER,
    SEC_REWIND,
    SEC_NETPLAY,
    SEC_ZAPPER,
    SEC_FDS,
    SEC_GAME,
    SEC_KEYS_P1,
    SEC_KEYS_P2,
    SEC_KEYS_SHORTCUTS,
    SEC_PADS_P1,
    SEC_PADS_P2,
    SEC_PADS_SHORTCUTS,
};

char* trim(char* s) {
    while (*s && std::isspace(static_cast<unsigned char>(*s))) ++s;
    size_t n = std::strlen(s);
    while (n > 0 && std::isspace(static_cast<unsigned char>(s[n - 1]))) s[--n] = '\0';
    return s;
}

bool ieq(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

Section section_of(const char* name) {
    static const struct {
        const char* name;
        Section sec;
    } plain[] = {{"Display", SEC_DISPLAY}, {"Audio", SEC_AUDIO},     {"Input", SEC_INPUT},
                 {"Launcher", SEC_LAUNCHER}, {"Rewind", SEC_REWIND}, {"Netplay", SEC_NETPLAY},
                 {"Zapper", SEC_ZAPPER},   {"FDS", SEC_FDS},         {"Game", SEC_GAME}};
    for (const auto& p : plain) {
        if (ieq(name, p.name)) return p.sec;
    }
    // The binding sections' prefixes and their word Player are case-sensitive.
    const char* rest = nullptr;
    bool keys = false;
    if (std::strncmp(name, "Keyboard.", 9) == 0) {
        rest = name + 9;
        keys = true;
    } else if (std::strncmp(name, "Gamepad.", 8) == 0) {
        rest = name + 8;
    } else {
        return SEC_NONE;
    }
    if (ieq(rest, "Shortcuts")) return keys ? SEC_KEYS_SHORTCUTS : SEC_PADS_SHORTCUTS;
    if (std::strncmp(rest, "Player", 6) == 0 && (rest[6] == '1' || rest[6] == '2') && rest[7] == '\0') {
        bool second = rest[6] == '2';
        if (keys) return second ? SEC_KEYS_P2 : SEC_KEYS_P1;
        return second ? SEC_PADS_P2 : SEC_PADS_P1;
    }
    return SEC_NONE;
}

bool parse_int(const char* v, i32* out) {
    char* end = nullptr;
    errno = 0;
    long long x = std::strtoll(v, &end, 10);
    if (end == v) return false;
    while (*end && std::isspace(static_cast<unsigned char>(*end))) ++end;
    if (*end) return false;
    // Out of range is clamped by every caller, so saturating here is enough.
    if (x > INT_MAX) x = INT_MAX;
    if (x < INT_MIN) x = INT_MIN;
    *out = static_cast<i32>(x);
    return true;
}

i32 clamp(i32 v, i32 lo, i32 hi) { return v < lo ? lo : v > hi ? hi : v; }

bool parse_clamped(const char* v, i32* field, i32 lo, i32 hi) {
    i32 x;
    if (!parse_int(v, &x)) return false;
    *field = clamp(x, lo, hi);
    return true;
}

bool parse_flag(const char* v, i32* field) {
    i32 x;
    if (!parse_int(v, &x)) return false;
    *field = x != 0;
    return true;
}

bool parse_zapper(const char* v, i32* out) {
    if (ieq(v, "true") || ieq(v, "on")) {
        *out = 1;
        return true;
    }
    if (ieq(v, "false") || ieq(v, "off")) {
        *out = 0;
        return true;
    }
    return parse_int(v, out);
}

bool parse_disk_option(const char* v, i8* field) {
    if (ieq(v, "on") || std::strcmp(v, "1") == 0) {
        *field = 1;
    } else if (ieq(v, "off") || std::strcmp(v, "0") == 0) {
        *field = 0;
    } else if (ieq(v, "default") || !*v) {
        *field = -1;
    } else {
        return false;
    }
    return true;
}

// A text value; `whole` refuses one that does not fit (a path cut short names
// another file), otherwise it is cut to the field.
bool parse_text(const char* v, char* field, size_t size, bool whole) {
    if (!settings_text_ok(v)) return false;
    size_t n = std::strlen(v);
    if (n >= size) {
        if (whole) return false;
        n = size - 1;
    }
    std::memcpy(field, v, n);
    field[n] = '\0';
    return true;
}

int find_name(const char* key, const char* (*name)(int), int count) {
    for (int i = 0; i < count; ++i) {
        if (ieq(key, name(i))) return i;
    }
    return -1;
}

// Result of one key: not ours (ignored quietly), read, or refused.
enum KeyResult { KEY_UNKNOWN, KEY_READ, KEY_BAD };

KeyResult ok(bool read) { return read ? KEY_READ : KEY_BAD; }

KeyResult read_binding(KeyPadBinding* slot, bool keys, const char* value) {
    if (keys) return ok(key_parse(value, &slot->key));
    return ok(pad_parse(value, &slot->pad));
}

KeyResult read_key(RuntimeSettings* s, Section sec, const char* key, const char* value,
                   const GameConfigCallbacks* game) {
    InputBindings& b = s->Bindings;
    switch (sec) {
    case SEC_DISPLAY:
        if (ieq(key, "WindowScale")) return ok(parse_clamped(value, &s->WindowScale, 1, 8));
        if (ieq(key, "Fullscreen")) return ok(parse_clamped(value, &s->Fullscreen, 0, 2));
        if (ieq(key, "IntegerScale")) return ok(parse_flag(value, &s->IntegerScale));
        if (ieq(key, "LinearFilter")) return ok(parse_flag(value, &s->LinearFilter));
        if (ieq(key, "VSync")) return ok(parse_flag(value, &s->VSync));
        if (ieq(key, "HdPackEnabled")) return ok(parse_flag(value, &s->HdPackEnabled));
        if (ieq(key, "HdPackDir")) return ok(parse_text(value, s->HdPackDir, sizeof s->HdPackDir, true));
        return KEY_UNKNOWN;
    case SEC_AUDIO:
        if (ieq(key, "Enabled")) return ok(parse_flag(value, &s->AudioEnabled));
        if (ieq(key, "Volume")) return ok(parse_clamped(value, &s->Volume, 0, 100));
        if (ieq(key, "Synthesis")) {
            if (ieq(value, "legacy")) s->Synthesis = 0;
            else if (ieq(value, "band-limited")) s->Synthesis = 1;
            else return KEY_BAD;
            return KEY_READ;
        }
        return KEY_UNKNOWN;
    case SEC_INPUT:
        if (ieq(key, "GameProfile")) return ok(parse_text(value, s->GameProfile, sizeof s->GameProfile, false));
        if (std::strncmp(key, "Player", 6) == 0 && (key[6] == '1' || key[6] == '2')) {
            int p = key[6] - '1';
            const char* what = key + 7;
            if (ieq(what, "Source")) return ok(parse_clamped(value, &b.source[p], 0, 2));
            if (ieq(what, "Device")) return ok(parse_text(value, b.device[p], sizeof b.device[p], false));
            if (ieq(what, "Deadzone")) return ok(parse_clamped(value, &b.deadzone[p], 0, 100));
        }
        return KEY_UNKNOWN;
    case SEC_LAUNCHER:
        if (ieq(key, "SkipLauncher")) return ok(parse_flag(value, &s->SkipLauncher));
        return KEY_UNKNOWN;
    case SEC_REWIND:
        if (ieq(key, "Enabled")) return ok(parse_flag(value, &s->RewindEnabled));
        if (ieq(key, "Depth")) return ok(parse_clamped(value, &s->RewindDepth, 4, 240));
        if (ieq(key, "Interval")) return ok(parse_clamped(value, &s->RewindInterval, 1, 60));
        return KEY_UNKNOWN;
    case SEC_NETPLAY:
        if (ieq(key, "PlayerName")) return ok(parse_text(value, s->PlayerName, sizeof s->PlayerName, false));
        return KEY_UNKNOWN;
    case SEC_ZAPPER: {
        // The value is judged before the key here.
        i32 v;
        if (!parse_zapper(value, &v)) return KEY_BAD;
        if (ieq(key, "Mouse")) {
            s->ZapperMouse = v != 0;
            s->ZapperKeysSet |= ZAPPER_MOUSE_SET;
            return KEY_READ;
        }
        if (ieq(key, "Crosshair")) {
            s->ZapperCrosshair = v != 0;
            s->ZapperKeysSet |= ZAPPER_CROSSHAIR_SET;
            return KEY_READ;
        }
        return KEY_UNKNOWN;
    }
    case SEC_FDS:
        if (ieq(key, "Bios")) {
            // At most 511 characters, as the writer keeps.
            if (std::strlen(value) > SETTINGS_BIOS_SIZE - 3) return KEY_BAD;
            return ok(parse_text(value, s->Bios, sizeof s->Bios, true));
        }
        if (ieq(key, "AutoSwap")) return ok(parse_disk_option(value, &s->AutoSwap));
        if (ieq(key, "FastLoad")) return ok(parse_disk_option(value, &s->FastLoad));
        return KEY_UNKNOWN;
    case SEC_GAME:
        if (ieq(key, "ViewMode")) return ok(parse_clamped(value, &s->ViewMode, 0, 2));
        if (game && game->read_key) return ok(game->read_key(game->ctx, key, value));
        return KEY_UNKNOWN;
    case SEC_KEYS_P1:
    case SEC_KEYS_P2:
    case SEC_PADS_P1:
    case SEC_PADS_P2: {
        bool keys = sec == SEC_KEYS_P1 || sec == SEC_KEYS_P2;
        int p = (sec == SEC_KEYS_P2 || sec == SEC_PADS_P2) ? 1 : 0;
        int i = find_name(key, button_key_name, PLAYER_BUTTON_COUNT);
        if (i >= 0) return read_binding(&b.buttons[p][i], keys, value);
        i = find_name(key, game_button_key_name, GAME_BUTTON_COUNT);
        if (i >= 0) return read_binding(&b.game_buttons[p][i], keys, value);
        return KEY_UNKNOWN;
    }
    case SEC_KEYS_SHORTCUTS:
    case SEC_PADS_SHORTCUTS: {
        int i = find_name(key, shortcut_key_name, SHORTCUT_COUNT);
        if (i >= 0) return read_binding(&b.shortcuts[i], sec == SEC_KEYS_SHORTCUTS, value);
        return KEY_UNKNOWN;
    }
    case SEC_NONE:
        break;
    }
    return KEY_UNKNOWN;
}

// A text as a line value: control bytes never reach the file, since a line
// break there would add keys or sections.
void put_text(FILE* f, const char* text, size_t max_chars) {
    for (size_t i = 0; i < max_chars && text[i]; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != 0x7F) std::fputc(c, f);
    }
}

void put_text_line(FILE* f, const char* key, const char* text, size_t max_chars) {
    std::fprintf(f, "%s = ", key);
    put_text(f, text, max_chars);
    std::fputc('\n', f);
}

const char* disk_option_text(i8 v) { return v == 1 ? "on" : v == 0 ? "off" : "default"; }

}  // namespace

void runtime_settings_reset(RuntimeSettings* s) {
    std::memset(s, 0, sizeof *s);
    s->WindowScale = 3;
    s->Fullscreen = 0;
    s->IntegerScale = 1;
    s->LinearFilter = 0;
    s->VSync = 0;
    s->AudioEnabled = 1;
    s->Volume = 100;
    s->SkipLauncher = 0;
    s->RewindEnabled = 0;
    s->RewindDepth = 100;
    s->RewindInterval = 4;
    s->ViewMode = 0;
    s->ZapperMouse = 1;
    s->ZapperCrosshair = 1;
    s->ZapperKeysSet = 0;
    s->HdPackEnabled = 1;
    s->AutoSwap = -1;
    s->FastLoad = -1;
    bindings_reset(&s->Bindings);
    s->Synthesis = 0;
}

bool game_config_read_forward(void* ctx, const char* key, const char* value) {
    (void)ctx;
    const GameModuleInterface* m = game_module_get();
    if (!m || !m->config_read) return true;
    return m->config_read(m->ctx, key, value);
}

void game_config_write_forward(void* ctx, FILE* out) {
    (void)ctx;
    const GameModuleInterface* m = game_module_get();
    if (m && m->config_write) m->config_write(m->ctx, out);
}

const GameConfigCallbacks* game_config_callbacks() {
    static const GameConfigCallbacks callbacks = {nullptr, game_config_read_forward, game_config_write_forward};
    return &callbacks;
}

bool settings_text_ok(const char* text) {
    if (!text) return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < 0x20 || *p == 0x7F) return false;
    }
    return true;
}

bool config_ini_read(RuntimeSettings* s, const char* path, FILE* messages, const GameConfigCallbacks* game) {
    if (!s || !path || !*path) {
        errno = ENOENT;
        return false;
    }
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char buf[kLineMax + 2];
    Section sec = SEC_NONE;
    int line_no = 0;
    while (std::fgets(buf, sizeof buf, f)) {
        ++line_no;
        size_t n = std::strlen(buf);
        if (n > 0 && buf[n - 1] == '\n') {
            buf[--n] = '\0';
        } else if (n > kLineMax) {
            // The rest of an over-long line is not a line of its own.
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
            if (messages) std::fprintf(messages, "%s:%d: line longer than %zu characters (skipped)\n", path, line_no, kLineMax);
            continue;
        }
        char* line = trim(buf);
        if (line[0] == '[') {
            char* name = line + 1;
            char* close = std::strchr(name, ']');
            if (close) *close = '\0';
            sec = section_of(name);
            continue;
        }
        if (!line[0] || line[0] == '#' || line[0] == ';') continue;
        char* eq = std::strchr(line, '=');
        if (!eq) continue;
        *eq = '\0';
        char* key = trim(line);
        char* value = trim(eq + 1);
        if (sec == SEC_NONE) continue;
        if (read_key(s, sec, key, value, game) == KEY_BAD && messages) {
            std::fprintf(messages, "%s:%d: cannot read %s = %s (kept the default)\n", path, line_no, key, value);
        }
    }
    bool failed = std::ferror(f) != 0;
    int err = errno;
    std::fclose(f);
    if (failed) {
        errno = err ? err : EIO;
        return false;
    }
    return true;
}

bool config_ini_write(const RuntimeSettings* s, const char* path, const GameConfigCallbacks* game) {
    if (!s || !path || !*path) return false;
    if (g_keep_path[0] && std::strcmp(path, g_keep_path) == 0) return false;
    char* data = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&data, &size);
    if (!f) return false;
    const InputBindings& b = s->Bindings;
    std::fputs("# Tarvik cycle-backend settings: the launcher, the in-game menu and the\n", f);
    std::fputs("# window write this file. Keys are SDL key and controller names.\n", f);
    std::fprintf(f, "[Display]\nWindowScale = %d\nFullscreen = %d\nIntegerScale = %d\nLinearFilter = %d\n",
                 s->WindowScale, s->Fullscreen, s->IntegerScale, s->LinearFilter);
    std::fprintf(f, "VSync = %d\nHdPackEnabled = %d\n", s->VSync, s->HdPackEnabled);
    put_text_line(f, "HdPackDir", s->HdPackDir, sizeof s->HdPackDir - 1);
    std::fprintf(f, "[Audio]\nEnabled = %d\nVolume = %d\nSynthesis = %s\n", s->AudioEnabled, s->Volume,
                 s->Synthesis == 1 ? "band-limited" : "legacy");
    std::fputs("[Input]\n", f);
    if (s->GameProfile[0]) put_text_line(f, "GameProfile", s->GameProfile, sizeof s->GameProfile - 1);
    for (int p = 0; p < BINDING_PLAYERS; ++p) {
        char key[32];
        std::fprintf(f, "Player%dSource = %d\n", p + 1, b.source[p]);
        std::snprintf(key, sizeof key, "Player%dDevice", p + 1);
        put_text_line(f, key, b.device[p], sizeof b.device[p] - 1);
        std::fprintf(f, "Player%dDeadzone = %d\n", p + 1, b.deadzone[p]);
    }
    std::fprintf(f, "[Launcher]\nSkipLauncher = %d\n", s->SkipLauncher);
    std::fprintf(f, "[Rewind]\nEnabled = %d\nDepth = %d\nInterval = %d\n", s->RewindEnabled, s->RewindDepth,
                 s->RewindInterval);
    std::fputs("[Netplay]\n", f);
    put_text_line(f, "PlayerName", s->PlayerName, sizeof s->PlayerName - 1);
    std::fprintf(f, "[Zapper]\nMouse = %d\nCrosshair = %d\n", s->ZapperMouse, s->ZapperCrosshair);
    std::fputs("[FDS]\n# on, off, or default (the game's own setting)\n", f);
    std::fprintf(f, "AutoSwap = %s\nFastLoad = %s\n", disk_option_text(s->AutoSwap), disk_option_text(s->FastLoad));
    std::fputs("# the FDS BIOS file, any name (checked by size and CRC); empty: the launcher asks for it\n", f);
    put_text_line(f, "Bios", s->Bios, SETTINGS_BIOS_SIZE - 3);
    char text[160];
    for (int p = 0; p < BINDING_PLAYERS; ++p) {
        std::fprintf(f, "[Keyboard.Player%d]\n", p + 1);
        for (int i = 0; i < PLAYER_BUTTON_COUNT; ++i) {
            key_text(b.buttons[p][i].key, text, sizeof text);
            put_text_line(f, button_key_name(i), text, sizeof text);
        }
        for (int i = 0; i < GAME_BUTTON_COUNT; ++i) {
            key_text(b.game_buttons[p][i].key, text, sizeof text);
            put_text_line(f, game_button_key_name(i), text, sizeof text);
        }
        std::fprintf(f, "[Gamepad.Player%d]\n", p + 1);
        for (int i = 0; i < PLAYER_BUTTON_COUNT; ++i) {
            pad_text(b.buttons[p][i].pad, text, sizeof text);
            put_text_line(f, button_key_name(i), text, sizeof text);
        }
        for (int i = 0; i < GAME_BUTTON_COUNT; ++i) {
            pad_text(b.game_buttons[p][i].pad, text, sizeof text);
            put_text_line(f, game_button_key_name(i), text, sizeof text);
        }
    }
    std::fputs("[Keyboard.Shortcuts]\n", f);
    for (int i = 0; i < SHORTCUT_COUNT; ++i) {
        key_text(b.shortcuts[i].key, text, sizeof text);
        put_text_line(f, shortcut_key_name(i), text, sizeof text);
    }
    std::fputs("[Gamepad.Shortcuts]\n", f);
    for (int i = 0; i < SHORTCUT_COUNT; ++i) {
        pad_text(b.shortcuts[i].pad, text, sizeof text);
        put_text_line(f, shortcut_key_name(i), text, sizeof text);
    }
    std::fprintf(f, "[Game]\nViewMode = %d\n", s->ViewMode);
    if (game && game->write_keys) game->write_keys(game->ctx, f);
    bool built = std::ferror(f) == 0;
    built = std::fclose(f) == 0 && built;
    bool written = built && data && cyc_write_file_atomic(path, data, size);
    std::free(data);
    return written;
}

void runtime_settings_keep_file(bool keep) {
    if (!keep || std::strlen(window_options.config) >= sizeof g_keep_path) {
        g_keep_path[0] = '\0';
        return;
    }
    std::memcpy(g_keep_path, window_options.config, std::strlen(window_options.config) + 1);
}

bool runtime_settings_save() {
    const char* path = window_options.config;
    if (!path[0] || (g_keep_path[0] && std::strcmp(path, g_keep_path) == 0)) return false;
    if (config_ini_write(&runtime_settings, path, game_config_callbacks())) return true;
    std::fprintf(stderr, "cannot write the settings file %s\n", path);
    return false;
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
