// The game window's settings record and config.ini: defaults, the reader's
// sections, keys and value syntaxes (clamping what is out of range, keeping the
// field and saying so for what cannot be read), and the writer, which puts the
// record's values into the file the user has (comments, other keys and
// sections and values it could not read stay as written) and moves it into
// place atomically, through the user's own links (never another user's link
// in a shared folder) and with the file's own permission bits, owner and group.
#include "window/settings.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/bounded.h"
#include "core/file_io.h"
#include "core/text_escape.h"
#include "host/game_module.h"
#include "host/player_files.h"
#include "host/save_files.h"
#include "window/window_entry.h"

RuntimeSettings runtime_settings;

namespace {

// The settings file start-up could not read: no writer replaces it this run.
char g_keep_path[1024];

constexpr size_t kLineMax = 1023;
// Some editors start a UTF-8 file with this mark: no part of the first line.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr size_t kByteOrderMarkSize = sizeof kByteOrderMark - 1;
// A bigger file is no settings file: it is set aside rather than read whole.
constexpr size_t kFileMax = FILE_SETTINGS_LIMIT;
// config.ini is the player's: an old file of theirs keeps its bits, a new one is 0600.
constexpr unsigned kFileMode = 0600 | FILE_KEEP_OWN_MODE;

// What this run read from each path: the record in the writer's own form, and
// the lines whose values it could not read. Such a line stays as the user
// wrote it while its key still has the value the reader kept.
struct ReadFile {
    std::string path;
    std::string as_read;
    std::set<std::string> bad;  // bad_line_id of each
};
std::vector<ReadFile> g_read_files;

// Where each plain row of the settings table lives in the record, and the bit
// of ZapperKeysSet a row sets when config.ini holds its key.
const struct {
    SettingId id;
    i32 RuntimeSettings::*field;
    u32 read_bit;
} kFields[] = {
    {SETTING_WINDOW_SCALE, &RuntimeSettings::WindowScale, 0},
    {SETTING_FULLSCREEN, &RuntimeSettings::Fullscreen, 0},
    {SETTING_INTEGER_SCALE, &RuntimeSettings::IntegerScale, 0},
    {SETTING_LINEAR_FILTER, &RuntimeSettings::LinearFilter, 0},
    {SETTING_VSYNC, &RuntimeSettings::VSync, 0},
    {SETTING_HD_PACK_ENABLED, &RuntimeSettings::HdPackEnabled, 0},
    {SETTING_AUDIO_ENABLED, &RuntimeSettings::AudioEnabled, 0},
    {SETTING_VOLUME, &RuntimeSettings::Volume, 0},
    {SETTING_SYNTHESIS, &RuntimeSettings::Synthesis, 0},
    {SETTING_SKIP_LAUNCHER, &RuntimeSettings::SkipLauncher, 0},
    {SETTING_REWIND_ENABLED, &RuntimeSettings::RewindEnabled, 0},
    {SETTING_REWIND_DEPTH, &RuntimeSettings::RewindDepth, 0},
    {SETTING_REWIND_INTERVAL, &RuntimeSettings::RewindInterval, 0},
    {SETTING_ZAPPER_MOUSE, &RuntimeSettings::ZapperMouse, ZAPPER_MOUSE_SET},
    {SETTING_ZAPPER_CROSSHAIR, &RuntimeSettings::ZapperCrosshair, ZAPPER_CROSSHAIR_SET},
    {SETTING_VIEW_MODE, &RuntimeSettings::ViewMode, 0},
};

u32 read_bit(SettingId id) {
    for (const auto& f : kFields)
        if (f.id == id) return f.read_bit;
    return 0;
}

// Each text row's field holds its longest text and the end.
static_assert(sizeof RuntimeSettings::HdPackDir > SETTING_TEXT_ROWS[SETTING_HD_PACK_DIR].max_chars);
static_assert(sizeof RuntimeSettings::GameProfile > SETTING_TEXT_ROWS[SETTING_GAME_PROFILE].max_chars);
static_assert(sizeof InputBindings::device[0] > SETTING_TEXT_ROWS[SETTING_INPUT_DEVICE].max_chars);
static_assert(sizeof RuntimeSettings::PlayerName > SETTING_TEXT_ROWS[SETTING_PLAYER_NAME].max_chars);
static_assert(sizeof RuntimeSettings::Bios > SETTING_TEXT_ROWS[SETTING_DISK_BIOS].max_chars);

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

// In the writer's order; the binding sections go before [Game].
const struct {
    const char* name;
    Section sec;
} kPlainSections[] = {{"Display", SEC_DISPLAY},   {"Audio", SEC_AUDIO},   {"Input", SEC_INPUT},
                      {"Launcher", SEC_LAUNCHER}, {"Rewind", SEC_REWIND}, {"Netplay", SEC_NETPLAY},
                      {"Zapper", SEC_ZAPPER},     {"FDS", SEC_FDS},       {"Game", SEC_GAME}};

// The settings table's name of a plain section; empty for the others.
const char* section_name(Section sec) {
    for (const auto& p : kPlainSections)
        if (p.sec == sec) return p.name;
    return "";
}

Section section_of(const char* name) {
    for (const auto& p : kPlainSections) {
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

bool parse_clamped(const char* v, i32* field, i32 lo, i32 hi) {
    i32 x;
    if (!parse_int(v, &x)) return false;
    *field = cyc_clamp<i32>(x, lo, hi);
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

bool parse_choice(const char* v, i8* field) {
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

// A text row, read into its field. A text that does not fit is refused or cut
// as the row says.
bool read_text_row(RuntimeSettings* s, const SettingTextRow& row, int player, const char* value) {
    if (row.kind == SETTING_TEXT_CHOICE) return parse_choice(value, runtime_setting_choice(s, row.id));
    if (!settings_text_ok(value)) return false;
    size_t n = std::strlen(value);
    if (n > row.max_chars) {
        if (row.kind == SETTING_TEXT_WHOLE) return false;
        n = row.max_chars;
        // A text cut before a blank would read back without it.
        while (n > 0 && std::isspace(static_cast<unsigned char>(value[n - 1]))) --n;
    }
    char* field = runtime_setting_text(s, row.id, player);
    std::memcpy(field, value, n);
    field[n] = '\0';
    return true;
}

// A row of the settings table, read into its field.
bool read_row(RuntimeSettings* s, const SettingRow& row, int player, const char* value) {
    i32* field = runtime_setting_field(s, row.id, player);
    switch (row.kind) {
    case SETTING_RANGE: return parse_clamped(value, field, row.min, row.max);
    case SETTING_FLAG: return parse_flag(value, field);
    case SETTING_SWITCH: {
        i32 v;
        if (!parse_zapper(value, &v)) return false;
        *field = v != 0;
        return true;
    }
    case SETTING_WORDS:
        for (i32 i = 0; i <= row.max - row.min; ++i) {
            if (ieq(value, row.words[i])) {
                *field = row.min + i;
                return true;
            }
        }
        return false;
    }
    return false;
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
    // Every key of the light gun's section is a switch: its value is judged
    // before its key.
    i32 switched;
    if (sec == SEC_ZAPPER && !parse_zapper(value, &switched)) return KEY_BAD;
    // The settings table's rows, plain and then per player ("Player<n>" before
    // the row's key, case-sensitive).
    const char* section = section_name(sec);
    if (const SettingRow* row = setting_by_key(section, key, false)) {
        if (!read_row(s, *row, 0, value)) return KEY_BAD;
        s->ZapperKeysSet |= read_bit(row->id);
        return KEY_READ;
    }
    if (const SettingTextRow* row = setting_text_by_key(section, key, false))
        return ok(read_text_row(s, *row, 0, value));
    if (std::strncmp(key, "Player", 6) == 0 && (key[6] == '1' || key[6] == '2')) {
        const int p = key[6] - '1';
        if (const SettingRow* row = setting_by_key(section, key + 7, true)) return ok(read_row(s, *row, p, value));
        if (const SettingTextRow* row = setting_text_by_key(section, key + 7, true))
            return ok(read_text_row(s, *row, p, value));
    }
    switch (sec) {
    case SEC_GAME:
        if (game && game->read_key) return ok(game->read_key(game->ctx, key, value));
        return KEY_UNKNOWN;
    case SEC_DISPLAY:
    case SEC_AUDIO:
    case SEC_INPUT:
    case SEC_LAUNCHER:
    case SEC_REWIND:
    case SEC_NETPLAY:
    case SEC_ZAPPER:
    case SEC_FDS: return KEY_UNKNOWN;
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
    case SEC_NONE: break;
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

void put_row(FILE* f, const RuntimeSettings* s, const SettingRow& row, int player) {
    const i32 v = runtime_setting_value(s, row.id, player);
    if (row.per_player) std::fprintf(f, "Player%d", player + 1);
    if (row.kind == SETTING_WORDS)
        std::fprintf(f, "%s = %s\n", row.key, setting_word(row.id, v));
    else
        std::fprintf(f, "%s = %d\n", row.key, v);
}

void put_text_row(FILE* f, const RuntimeSettings* s, const SettingTextRow& row, int player) {
    const char* text = runtime_setting_text(s, row.id, player);
    if (row.when_set && text && !text[0]) return;
    if (row.comment) std::fprintf(f, "# %s\n", row.comment);
    char key[64];
    if (row.per_player)
        std::snprintf(key, sizeof key, "Player%d%s", player + 1, row.key);
    else
        std::snprintf(key, sizeof key, "%s", row.key);
    if (row.kind == SETTING_TEXT_CHOICE)
        std::fprintf(f, "%s = %s\n", key, setting_choice_word(*runtime_setting_choice(s, row.id)));
    else
        put_text_line(f, key, text, row.max_chars);
}

// The text rows of a section placed after `after` (SETTING_NONE: first), in
// the table's order.
void put_texts_after(FILE* f, const RuntimeSettings* s, const char* section, SettingId after, bool per_player,
                     int player) {
    for (const SettingTextRow& row : SETTING_TEXT_ROWS)
        if (row.after == after && row.per_player == per_player && std::strcmp(row.section, section) == 0)
            put_text_row(f, s, row, player);
}

// A section's header and its rows in the tables' order: its plain rows, then
// each player's lines of its per-player rows.
void put_section(FILE* f, const RuntimeSettings* s, const char* section) {
    std::fprintf(f, "[%s]\n", section);
    put_texts_after(f, s, section, SETTING_NONE, false, 0);
    for (const SettingRow& row : SETTING_ROWS) {
        if (row.per_player || std::strcmp(row.section, section) != 0) continue;
        put_row(f, s, row, 0);
        put_texts_after(f, s, section, row.id, false, 0);
    }
    for (int p = 0; p < BINDING_PLAYERS; ++p) {
        put_texts_after(f, s, section, SETTING_NONE, true, p);
        for (const SettingRow& row : SETTING_ROWS) {
            if (!row.per_player || std::strcmp(row.section, section) != 0) continue;
            put_row(f, s, row, p);
            put_texts_after(f, s, section, row.id, true, p);
        }
    }
}

}  // namespace

void runtime_settings_reset(RuntimeSettings* s) {
    std::memset(s, 0, sizeof *s);
    for (const SettingRow& row : SETTING_ROWS)
        if (!row.per_player) *runtime_setting_field(s, row.id) = row.fallback;
    s->ZapperKeysSet = 0;
    // A choice left out of the file is the game's own setting.
    for (const SettingTextRow& row : SETTING_TEXT_ROWS)
        if (row.kind == SETTING_TEXT_CHOICE) *runtime_setting_choice(s, row.id) = -1;
    bindings_reset(&s->Bindings);
}

i32* runtime_setting_field(RuntimeSettings* s, SettingId id, int player) {
    // The per-player rows live in the bindings, a slot per player.
    const int p = player == 1 ? 1 : 0;
    if (id == SETTING_INPUT_SOURCE) return &s->Bindings.source[p];
    if (id == SETTING_INPUT_DEADZONE) return &s->Bindings.deadzone[p];
    for (const auto& f : kFields)
        if (f.id == id) return &(s->*f.field);
    return nullptr;
}

char* runtime_setting_text(RuntimeSettings* s, SettingTextId id, int player) {
    switch (id) {
    case SETTING_HD_PACK_DIR: return s->HdPackDir;
    case SETTING_GAME_PROFILE: return s->GameProfile;
    case SETTING_INPUT_DEVICE: return s->Bindings.device[player == 1 ? 1 : 0];
    case SETTING_PLAYER_NAME: return s->PlayerName;
    case SETTING_DISK_BIOS: return s->Bios;
    case SETTING_DISK_AUTO_SWAP:
    case SETTING_DISK_FAST_LOAD:
    case SETTING_TEXT_COUNT: break;
    }
    return nullptr;
}

i8* runtime_setting_choice(RuntimeSettings* s, SettingTextId id) {
    if (id == SETTING_DISK_AUTO_SWAP) return &s->AutoSwap;
    if (id == SETTING_DISK_FAST_LOAD) return &s->FastLoad;
    return nullptr;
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

namespace {

// The whole file for a record, in the writer's one order.
bool build_file(const RuntimeSettings* s, const GameConfigCallbacks* game, std::string* out) {
    char* data = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&data, &size);
    if (!f) return false;
    const InputBindings& b = s->Bindings;
    std::fputs("# Tarvik cycle-backend settings: the launcher, the in-game menu and the\n", f);
    std::fputs("# window write this file. Keys are SDL key and controller names.\n", f);
    for (const auto& section : kPlainSections)
        if (section.sec != SEC_GAME) put_section(f, s, section.name);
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
    put_section(f, s, "Game");
    if (game && game->write_keys) game->write_keys(game->ctx, f);
    bool built = std::ferror(f) == 0;
    built = std::fclose(f) == 0 && built;
    if (built && data) out->assign(data, size);
    std::free(data);
    return built && data;
}

// One section of the writer's file: its lines for a file that lacks it, and
// each key's line.
struct OwnedSection {
    Section sec;
    std::string block;
    std::vector<std::pair<std::string, std::string>> keys;  // key, whole line
    std::vector<bool> seen;
    bool present = false;
    size_t insert_at = 0;  // after the last line of its last occurrence in the old file
};

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The key of a "key = value" line and its value, trimmed as the reader trims
// them; false for any other line.
bool split_key_line(const std::string& raw, std::string* key, std::string* value) {
    std::string copy = raw;
    char* line = trim(copy.data());
    if (!line[0] || line[0] == '#' || line[0] == ';' || line[0] == '[') return false;
    char* eq = std::strchr(line, '=');
    if (!eq) return false;
    *eq = '\0';
    *key = trim(line);
    *value = trim(eq + 1);
    return true;
}

// The section a "[name]" line opens, or false when the line is none.
bool header_line(const std::string& raw, Section* sec) {
    std::string copy = raw;
    char* line = trim(copy.data());
    if (line[0] != '[') return false;
    char* name = line + 1;
    char* close = std::strchr(name, ']');
    if (close) *close = '\0';
    *sec = section_of(name);
    return true;
}

std::vector<OwnedSection> owned_sections(const std::string& file, std::string* preamble) {
    std::vector<OwnedSection> sections;
    for (const std::string& line : split_lines(file)) {
        Section sec;
        std::string key, value;
        if (header_line(line, &sec)) {
            sections.emplace_back();
            sections.back().sec = sec;
        } else if (sections.empty()) {
            *preamble += line + "\n";
            continue;
        } else if (split_key_line(line, &key, &value)) {
            sections.back().keys.emplace_back(key, line);
            sections.back().seen.push_back(false);
        }
        sections.back().block += line + "\n";
    }
    return sections;
}

// A line's section, key (in any case) and value as one text.
std::string bad_line_id(int sec, const char* key, const char* value) {
    std::string id = std::to_string(sec) + '\n';
    for (const char* p = key; *p; ++p) id += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return id + '\n' + value;
}

const std::string* owned_line(const std::vector<OwnedSection>& sections, Section sec, const std::string& key) {
    for (const OwnedSection& o : sections) {
        if (o.sec != sec) continue;
        for (const auto& k : o.keys)
            if (ieq(k.first.c_str(), key.c_str())) return &k.second;
    }
    return nullptr;
}

// A file no settings writer produced: control bytes other than tab and line
// ends, or more than any settings file holds.
bool settings_text(const std::string& text) {
    if (text.size() > kFileMax) return false;
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) return false;
    return true;
}

// The old file with the record's values put in: each line of a key the writer
// owns takes the record's value, except a line whose value the reader could not
// read while the key still has the value the reader kept (for a file this run
// never read: any value the reader cannot read). Those lines stay as written,
// as does everything the writer does not own; keys and sections the file lacks
// are added.
std::string merge_file(const std::string& file, const std::string& fresh, const ReadFile* as_read) {
    // The player's byte-order mark stays where it was, before the lines.
    const bool marked = file.compare(0, kByteOrderMarkSize, kByteOrderMark) == 0;
    const std::string old = marked ? file.substr(kByteOrderMarkSize) : file;
    std::string preamble;
    std::vector<OwnedSection> sections = owned_sections(fresh, &preamble);
    std::string unused;
    const std::vector<OwnedSection> read_sections =
        as_read ? owned_sections(as_read->as_read, &unused) : std::vector<OwnedSection>();
    std::vector<std::string> out;
    int current = -1;
    Section sec = SEC_NONE;
    for (const std::string& raw : split_lines(old)) {
        std::string key, value;
        Section opened;
        if (raw.size() > kLineMax) {
            // The reader skips such a line: it is the user's.
        } else if (header_line(raw, &opened)) {
            sec = opened;
            current = -1;
            for (size_t i = 0; i < sections.size(); ++i)
                if (sec != SEC_NONE && sections[i].sec == sec) current = static_cast<int>(i);
            if (current >= 0) sections[current].present = true;
            out.push_back(raw);
            if (current >= 0) sections[current].insert_at = out.size();
            continue;
        } else if (current >= 0 && split_key_line(raw, &key, &value)) {
            OwnedSection& o = sections[current];
            int index = -1;
            for (size_t i = 0; i < o.keys.size(); ++i)
                if (ieq(o.keys[i].first.c_str(), key.c_str())) index = static_cast<int>(i);
            // Keys of the game's section other than ViewMode belong to the game
            // module, which is not asked again here; any other key is the
            // writer's only when the reader takes it.
            RuntimeSettings scratch;
            runtime_settings_reset(&scratch);
            KeyResult result = KEY_READ;
            if (index >= 0 && (sec != SEC_GAME || setting_by_key("Game", key.c_str(), false)))
                result = read_key(&scratch, sec, key.c_str(), value.c_str(), nullptr);
            if (index >= 0 && result != KEY_UNKNOWN) {
                o.seen[index] = true;
                const std::string& line = o.keys[index].second;
                bool keep;
                if (as_read) {
                    const std::string* before = owned_line(read_sections, sec, key);
                    keep = as_read->bad.count(bad_line_id(sec, key.c_str(), value.c_str())) != 0 && before &&
                           *before == line;
                } else {
                    keep = result == KEY_BAD;
                }
                const bool crlf = !raw.empty() && raw.back() == '\r';
                out.push_back(keep ? raw : crlf ? line + "\r" : line);
                o.insert_at = out.size();
                continue;
            }
        }
        out.push_back(raw);
        if (current >= 0 && split_key_line(raw, &key, &value)) sections[current].insert_at = out.size();
    }
    // Keys the file lacks, at the end of their section's last occurrence (from
    // the last place backwards, so the earlier places stay where they are).
    std::vector<std::pair<size_t, std::vector<std::string>>> inserts;
    for (const OwnedSection& o : sections) {
        if (!o.present) continue;
        std::vector<std::string> lines;
        for (size_t i = 0; i < o.keys.size(); ++i)
            if (!o.seen[i]) lines.push_back(o.keys[i].second);
        if (!lines.empty()) inserts.emplace_back(o.insert_at, lines);
    }
    for (size_t i = 0; i < inserts.size(); ++i)
        for (size_t j = i + 1; j < inserts.size(); ++j)
            if (inserts[j].first > inserts[i].first) std::swap(inserts[i], inserts[j]);
    for (const auto& insert : inserts)
        out.insert(out.begin() + static_cast<long>(insert.first), insert.second.begin(), insert.second.end());
    std::string text = marked ? kByteOrderMark : "";
    for (const std::string& line : out) text += line + "\n";
    for (const OwnedSection& o : sections)
        if (!o.present) text += o.block;
    return text;
}

const ReadFile* read_file_of(const char* path) {
    for (const ReadFile& entry : g_read_files)
        if (entry.path == path) return &entry;
    return nullptr;
}

void remember_read(ReadFile file) {
    for (ReadFile& entry : g_read_files) {
        if (entry.path == file.path) {
            entry = std::move(file);
            return;
        }
    }
    g_read_files.push_back(std::move(file));
}

// Sets the file found at `t` aside in its own folder under the first name of
// "<name>.bad", "<name>.bad.1", ... that is free: one kept before is never
// replaced, and no name there is followed.
bool keep_aside(const FileTarget& t, std::string* kept) {
    for (int n = 0; n < 1000; ++n) {
        const std::string name = set_aside_name(t.name, static_cast<unsigned>(n));
        // A second name first, so the file stays where it was until the new one
        // replaces it; a rename that replaces nothing where links cannot be made.
        if (linkat(t.folder_fd, t.name.c_str(), t.folder_fd, name.c_str(), 0) == 0 ||
            (errno != EEXIST &&
             renameat2(t.folder_fd, t.name.c_str(), t.folder_fd, name.c_str(), RENAME_NOREPLACE) == 0)) {
            FileTarget shown = t;
            shown.name = name;
            *kept = file_target_path(shown);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// Where this run's settings begin in a file it was given as one of its
// descriptors (`--config /dev/stdout` with `1<> file`): the start reads them
// from there, and every save of the run writes them there again, over the
// one before, not after it.
struct DescriptorStart {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t at = -1;
};
DescriptorStart g_descriptor_start;

// 1 where `path` leads to a regular file the run was given as one of its
// descriptors: `t` as the walk found it (its folder closed), `*at` where this
// run's settings begin there, which is where the descriptor stood when the
// run first read or wrote them; 0 where it leads to no such file; -1 where
// the place cannot be told, with the reason in `why`.
int held_file(const char* path, FileTarget* t, off_t* at, char* why, size_t why_size) {
    if (!file_target_find(path, t, nullptr, 0)) return 0;
    close(t->folder_fd);
    t->folder_fd = -1;
    if (t->own_descriptor < 0 || !S_ISREG(t->st.st_mode)) return 0;
    DescriptorStart& d = g_descriptor_start;
    if (d.at < 0 || d.dev != t->st.st_dev || d.ino != t->st.st_ino) {
        const off_t place = lseek(t->own_descriptor, 0, SEEK_CUR);
        if (place < 0) {
            if (why && why_size) std::snprintf(why, why_size, "%s", std::strerror(errno));
            return -1;
        }
        d = {t->st.st_dev, t->st.st_ino, place};
    }
    *at = d.at;
    return 1;
}

// A merged text that grew past what any start reads back is not written: the
// file stays as it is, said on stderr.
bool fits_file(const char* path, const std::string& text, char* why, size_t why_size) {
    if (text.size() <= kFileMax) return true;
    std::fprintf(stderr,
                 "the settings file %s would grow to %zu bytes, past the %zu a settings file may hold; left as it is "
                 "(not saved this run)\n",
                 text_escaped(path).c_str(), text.size(), kFileMax);
    if (why && why_size) std::snprintf(why, why_size, "it would grow past %zu bytes", kFileMax);
    return false;
}

// The settings into a regular file the run holds as one of its descriptors,
// kept as a file named by its path is kept: what stands there from this run's
// place on (`at`, held_file's) is the earlier settings file, read and written
// again whole with the record's values put in (the player's lines kept), the
// file ending where the settings end, or left as it was. Where the descriptor
// cannot give that, nothing is written through it: one that appends (its
// bytes cannot be put in place), one held for reading only, one whose file
// standard error writes to as well (the run's own lines would land among the
// settings), and one whose file from that place on is no settings file (it
// cannot be kept beside it, as a file named by its path is).
bool write_settings_descriptor(const char* path, const FileTarget& t, off_t at, const std::string& fresh, char* why,
                               size_t why_size) {
    if (!file_descriptor_writes_in_place(t, why, why_size)) return false;
    struct stat err;
    if (fstat(STDERR_FILENO, &err) == 0 && err.st_dev == t.st.st_dev && err.st_ino == t.st.st_ino) {
        if (why && why_size && t.own_descriptor == STDERR_FILENO)
            std::snprintf(why, why_size, "descriptor 2 is standard error, where the run's own lines go; not written");
        else if (why && why_size)
            std::snprintf(why, why_size,
                          "descriptor %d leads to the file standard error goes to, where the run's own lines go; not "
                          "written",
                          t.own_descriptor);
        errno = EBUSY;
        return false;
    }
    std::string old;
    const bool whole = file_descriptor_read_from(path, t, at, kFileMax, &old, why, why_size);
    if (!whole && errno != EFBIG) return false;
    if (!whole || !settings_text(old)) {
        if (why && why_size)
            std::snprintf(why, why_size,
                          "what descriptor %d holds from where the settings begin is no settings file, and cannot be "
                          "kept beside it; not written over",
                          t.own_descriptor);
        errno = EEXIST;
        return false;
    }
    // Nothing there yet: the settings as a new file holds them.
    const std::string text = old.empty() ? fresh : merge_file(old, fresh, read_file_of(path));
    if (!fits_file(path, text, why, why_size)) return false;
    return file_descriptor_write_over(t, at, old, text.data(), text.size(), why, why_size);
}

// The file work of a write: the user's file found through the links the link
// rule lets us follow, read, and written again with the record's values put
// in, or set aside when it is no settings file.
bool write_settings_file(const char* path, const std::string& fresh, char* why, size_t why_size) {
    {
        FileTarget t;
        off_t at = 0;
        const int held = held_file(path, &t, &at, why, why_size);
        if (held != 0) return held > 0 && write_settings_descriptor(path, t, at, fresh, why, why_size);
    }
    // A file that cannot be read (a link not followed, a FIFO, a folder, one
    // without read permission) may hold the user's settings: never replaced.
    size_t size = 0;
    bool missing = false;
    u8* bytes = file_read_whole(path, &size, &missing, kFileMax, why, why_size);
    if (!bytes && missing) {
        // The read's reason (the file is missing) is no reason for the write.
        if (why && why_size) why[0] = '\0';
        return cyc_write_file_atomic(path, fresh.data(), fresh.size(), kFileMode, why, why_size);
    }
    if (!bytes && errno != EFBIG) return false;
    const bool whole = bytes != nullptr;  // else larger than any settings file
    std::string old;
    if (whole) old.assign(reinterpret_cast<const char*>(bytes), size);
    std::free(bytes);
    if (whole && settings_text(old)) {
        const std::string text = merge_file(old, fresh, read_file_of(path));
        // The user's own lines are kept: with ours added, a file near the
        // limit could grow past what any start reads back. It stays as it is.
        if (!fits_file(path, text, why, why_size)) return false;
        return cyc_write_file_atomic(path, text.data(), text.size(), kFileMode, why, why_size);
    }
    // Something else took the settings file's place: it is kept beside it,
    // and a settings file written in its place.
    FileTarget t;
    if (!file_target_find(path, &t, why, why_size)) return false;
    std::string kept;
    const bool file = t.exists && S_ISREG(t.st.st_mode);
    const bool aside = file && keep_aside(t, &kept);
    if (!aside && why && why_size)
        std::snprintf(why, why_size, "%s is no settings file, and %s%s", file_target_path(t).c_str(),
                      file ? "cannot be kept beside it: " : "not a regular file", file ? std::strerror(errno) : "");
    const std::string target = file_target_path(t);
    close(t.folder_fd);
    if (!aside) return false;
    std::fprintf(stderr, "%s is not a settings file; kept it as %s and wrote new settings in its place\n",
                 text_escaped(target.c_str()).c_str(), text_escaped(kept.c_str()).c_str());
    return cyc_write_file_atomic(path, fresh.data(), fresh.size(), kFileMode, why, why_size);
}

}  // namespace

bool config_ini_read(RuntimeSettings* s, const char* path, FILE* messages, const GameConfigCallbacks* game, char* why,
                     size_t why_size) {
    if (!s || !path || !*path) {
        errno = ENOENT;
        return false;
    }
    // Opened without waiting (a FIFO would hold the start for ever), a regular
    // file of at most 1 MiB (a device would never end), through no link another
    // user placed, read whole first; in a file given as one of the run's
    // descriptors, from where the run's settings begin there, as they are
    // written.
    bool missing = false;
    FileTarget t;
    off_t at = 0;
    const int held = held_file(path, &t, &at, why, why_size);
    if (held < 0) return false;
    FILE* f = held ? file_descriptor_stream_from(path, t, at, kFileMax, why, why_size)
                   : file_read_stream(path, &missing, kFileMax, why, why_size);
    if (!f) return false;
    char buf[kLineMax + 2];
    Section sec = SEC_NONE;
    int line_no = 0;
    std::set<std::string> bad;
    while (std::fgets(buf, sizeof buf, f)) {
        ++line_no;
        size_t n = std::strlen(buf);
        // The first line without the mark, and with the room the mark took.
        if (line_no == 1 && std::strncmp(buf, kByteOrderMark, kByteOrderMarkSize) == 0) {
            n -= kByteOrderMarkSize;
            std::memmove(buf, buf + kByteOrderMarkSize, n + 1);
            if ((n == 0 || buf[n - 1] != '\n') && std::fgets(buf + n, static_cast<int>(sizeof buf - n), f))
                n = std::strlen(buf);
        }
        if (n > 0 && buf[n - 1] == '\n') {
            buf[--n] = '\0';
            // clang-format off
        } else if (n > kLineMax) {
            // The rest of an over-long line is not a line of its own.
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
            if (messages) std::fprintf(messages, "%s:%d: line longer than %zu characters (skipped)\n", text_escaped(path).c_str(), line_no, kLineMax);
            // clang-format on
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
        if (read_key(s, sec, key, value, game) == KEY_BAD) {
            bad.insert(bad_line_id(sec, key, value));
            if (messages)
                std::fprintf(messages, "%s:%d: cannot read %s = %s (kept the default)\n", text_escaped(path).c_str(),
                             line_no, text_escaped(key).c_str(), text_escaped(value).c_str());
        }
    }
    bool failed = std::ferror(f) != 0;
    int err = errno;
    std::fclose(f);
    if (failed) {
        errno = err ? err : EIO;
        return false;
    }
    ReadFile file{path, std::string(), std::move(bad)};
    if (build_file(s, game, &file.as_read)) remember_read(std::move(file));
    return true;
}

bool config_ini_write(const RuntimeSettings* s, const char* path, const GameConfigCallbacks* game, char* why,
                      size_t why_size) {
    auto refuse = [&](const char* text) {
        if (why && why_size) std::snprintf(why, why_size, "%s", text);
        return false;
    };
    if (!s || !path || !*path) return refuse("no settings file named");
    if (g_keep_path[0] && std::strcmp(path, g_keep_path) == 0)
        return refuse("start-up could not read it; left as it is this run");
    std::string fresh;
    if (!build_file(s, game, &fresh)) return refuse(std::strerror(ENOMEM));
    return write_settings_file(path, fresh, why, why_size);
}

// The last failed write's line, said once: the start's first write and the
// one at the window's end meet the same cause (a missing folder) and say it
// once between them. A new start forgets it.
namespace {
std::string g_failure_said;
}  // namespace

void runtime_settings_keep_file(bool keep) {
    g_failure_said.clear();
    if (!keep || std::strlen(window_options.config) >= sizeof g_keep_path) {
        g_keep_path[0] = '\0';
        return;
    }
    std::memcpy(g_keep_path, window_options.config, std::strlen(window_options.config) + 1);
}

bool runtime_settings_saved_this_run() {
    const char* path = window_options.config;
    return path[0] && !(g_keep_path[0] && std::strcmp(path, g_keep_path) == 0);
}

bool runtime_settings_save() {
    const char* path = window_options.config;
    if (!runtime_settings_saved_this_run()) return false;
    char why[1024] = "";
    if (config_ini_write(&runtime_settings, path, game_config_callbacks(), why, sizeof why)) {
        g_failure_said.clear();
        return true;
    }
    const std::string line = "cannot write the settings file " + text_escaped(path) + ": " +
                             text_escaped(why[0] ? why : std::strerror(EIO)) + "\n";
    if (line != g_failure_said) std::fputs(line.c_str(), stderr);
    g_failure_said = line;
    return false;
}
