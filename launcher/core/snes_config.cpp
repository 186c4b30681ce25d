// The 16-bit console's config.ini keys: one schema table drives both the read
// before the launcher opens and the write-back after it closes, so a key the
// host does not offer is neither read nor written. Writes go one key at a time
// through the line-preserving INI setter, so every other line stays as it was.
#include "launcher/core/snes_config.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/file_io.h"
#include "launcher/core/launcher_util.h"
#include "launcher/input/ini_file.h"

// Carries values between an INI file and LauncherSettings by byte offset. Loading splits each line
// into section, key and value, looks for an offered row and stores the converted value; a value
// that is not accepted leaves the field alone, so defaults must be in place before the load.
// Saving compares the live settings with a snapshot and writes the rows that differ, so the
// snapshot has to hold the values from before the edits. Both directions do nothing for a console
// other than the 16-bit one.
#define SETTINGS_FIELD(f) offsetof(LauncherSettings, f), sizeof(((LauncherSettings*)nullptr)->f)
// The size is that of one element, not of the whole array, so a text copied into player 1's GUID
// cannot run into player 2's.
#define SETTINGS_ELEM(f, i)                                                           \
    offsetof(LauncherSettings, f) + (i) * sizeof(((LauncherSettings*)nullptr)->f[0]), \
        sizeof(((LauncherSettings*)nullptr)->f[0])
// Gives the place of an int32_t flag in the host's description; row_offered reads it from there.
#define OPTION(f) int32_t(offsetof(ZindelLauncherCGameDesc, f))

// Columns are section, key, offset, size, option flag, kind, minimum and maximum. A row that is
// not text must point at a four-byte integer, because load and save copy an int32_t there. Text
// rows do not use the range. The array length is fixed: one row too many does not compile, and one
// too few leaves a zeroed row without a key, so the count must change together with the rows.
const SnesConfigField snes_config_fields[SNES_CONFIG_FIELD_COUNT] = {
    {"Graphics", "WindowScale", SETTINGS_FIELD(window_scale), SNES_NO_OPTION, SNES_KIND_INT, 1, 8},
    {"Graphics", "Fullscreen", SETTINGS_FIELD(fullscreen), SNES_NO_OPTION, SNES_KIND_INT, 0, 2},
    {"Graphics", "IgnoreAspectRatio", SETTINGS_FIELD(ignore_aspect), SNES_NO_OPTION, SNES_KIND_BOOL, 0, 1},
    {"Graphics", "LinearFiltering", SETTINGS_FIELD(linear_filtering), SNES_NO_OPTION, SNES_KIND_BOOL, 0, 1},
    {"Graphics", "OutputMethod", SETTINGS_FIELD(output_method), SNES_NO_OPTION, SNES_KIND_OUTPUT_METHOD, 0, 2},
    {"Graphics", "Shader", SETTINGS_FIELD(shader_path), OPTION(custom_shader_option), SNES_KIND_TEXT, 0, 0},
    {"Graphics", "DisplayAspect", SETTINGS_FIELD(aspect), OPTION(aspect_key_option), SNES_KIND_ASPECT, 0, 2},
    {"Graphics", "FrameBlend", SETTINGS_FIELD(frame_blend), OPTION(frame_blend_option), SNES_KIND_BOOL, 0, 1},
    {"Graphics", "VSync", SETTINGS_FIELD(vsync), OPTION(vsync_option), SNES_KIND_VSYNC, 1, 3},
    {"Graphics", "Renderer", SETTINGS_FIELD(renderer_key), OPTION(renderer_option), SNES_KIND_TEXT, 0, 0},
    {"Sound", "EnableAudio", SETTINGS_FIELD(enable_audio), SNES_NO_OPTION, SNES_KIND_BOOL, 0, 1},
    {"Sound", "AudioFreq", SETTINGS_FIELD(audio_freq), SNES_NO_OPTION, SNES_KIND_INT, 8000, 96000},
    {"Sound", "Volume", SETTINGS_FIELD(volume), SNES_NO_OPTION, SNES_KIND_INT, 0, 100},
    {"Sound", "Msu1Enabled", SETTINGS_FIELD(msu1_enabled), OPTION(msu1_option), SNES_KIND_BOOL, 0, 1},
    {"Sound", "Msu1Dir", SETTINGS_FIELD(msu1_dir), OPTION(msu1_option), SNES_KIND_TEXT, 0, 0},
    {"General", "SkipLauncher", SETTINGS_FIELD(skip_launcher), SNES_NO_OPTION, SNES_KIND_BOOL, 0, 1},
    {"General", "RunAhead", SETTINGS_FIELD(run_ahead), OPTION(run_ahead_option), SNES_KIND_INT, 0, 4},
    {"Rewind", "Enabled", SETTINGS_FIELD(rewind_enabled), OPTION(rewind_option), SNES_KIND_BOOL, 0, 1},
    {"Rewind", "Depth", SETTINGS_FIELD(rewind_depth), OPTION(rewind_option), SNES_KIND_INT, 1, 600},
    {"Rewind", "Interval", SETTINGS_FIELD(rewind_interval), OPTION(rewind_option), SNES_KIND_INT, 1, 60},
    {"Controller", "SourceP1", SETTINGS_ELEM(input_source, 0), SNES_NO_OPTION, SNES_KIND_INT, 0, 2},
    {"Controller", "SourceP2", SETTINGS_ELEM(input_source, 1), SNES_NO_OPTION, SNES_KIND_INT, 0, 2},
    {"GamepadMap", "Deadzone", SETTINGS_ELEM(deadzone, 0), SNES_NO_OPTION, SNES_KIND_INT, 0, 100},
    {"GamepadMap", "DeadzoneP2", SETTINGS_ELEM(deadzone, 1), SNES_NO_OPTION, SNES_KIND_INT, 0, 100},
    {"Controller", "GuidP1", SETTINGS_ELEM(pad_guid, 0), SNES_NO_OPTION, SNES_KIND_TEXT, 0, 0},
    {"Controller", "GuidP2", SETTINGS_ELEM(pad_guid, 1), SNES_NO_OPTION, SNES_KIND_TEXT, 0, 0},
};

#undef SETTINGS_FIELD
#undef SETTINGS_ELEM
#undef OPTION

namespace {

constexpr size_t LINE_MAX_CHARS = 2047;

// `desc` must not be null; both callers have passed zui_is_16bit_console first. One flag can
// govern several rows, as rewind_option does for the three Rewind keys.
bool row_offered(const SnesConfigField& f, const ZindelLauncherCGameDesc* desc) {
    if (f.option_offset == SNES_NO_OPTION) return true;
    int32_t flag;
    std::memcpy(&flag, reinterpret_cast<const char*>(desc) + f.option_offset, sizeof flag);
    return flag != 0;
}

// Load and save both take the path from here, so they work on the same file; the fallback name is
// relative to the working folder.
const char* config_path(const ZindelLauncherCGameDesc* desc) {
    return lc_empty(desc->config_path) ? "config.ini" : desc->config_path;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Trims in place; returns the start of the trimmed text.
char* trim(char* s) {
    while (*s && is_blank(*s)) ++s;
    size_t n = std::strlen(s);
    while (n > 0 && is_blank(s[n - 1])) s[--n] = '\0';
    return s;
}

// The whole text must be a number within the range, and `out` is written only then. "48000"
// passes, "48000 Hz" stops at the blank and is refused, and a number too large for long long is
// caught through errno. A value outside the range is refused, not clamped: WindowScale "9" fails
// against 1 to 8.
bool parse_decimal(const char* s, int32_t min, int32_t max, int32_t* out) {
    if (!*s) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s, &end, 10);
    if (errno || *end || end == s) return false;
    if (v < min || v > max) return false;
    *out = int32_t(v);
    return true;
}

// The word-to-number half of a pair with value_word; a new code needs an entry in both. False
// means that the word is unknown and `out` was not touched.
bool convert(const SnesConfigField& f, const char* value, int32_t* out) {
    switch (f.kind) {
    case SNES_KIND_INT: return parse_decimal(value, f.min, f.max, out);
    case SNES_KIND_BOOL:
        // The comma operator stores the number first and then yields true as the result.
        if (lc_iequal(value, "true")) return *out = 1, true;
        if (lc_iequal(value, "false")) return *out = 0, true;
        // Digits work too, and the row's range of 0 to 1 keeps out other numbers.
        return parse_decimal(value, f.min, f.max, out);
    case SNES_KIND_OUTPUT_METHOD:
        if (lc_iequal(value, "SDL")) return *out = 0, true;
        if (lc_iequal(value, "SDL-Software")) return *out = 1, true;
        if (lc_iequal(value, "OpenGL")) return *out = 2, true;
        return false;
    // The stored codes differ from the words in the file: "0" is stored as 2, "1" as 1 and
    // "adaptive" as 3. This keeps the codes within the row's range of 1 to 3, and value_word turns
    // 2 back into "0".
    case SNES_KIND_VSYNC:
        if (lc_iequal(value, "adaptive")) return *out = 3, true;
        if (lc_iequal(value, "0") || lc_iequal(value, "false")) return *out = 2, true;
        if (lc_iequal(value, "1") || lc_iequal(value, "true")) return *out = 1, true;
        return false;
    // Several spellings are read but only the ratio is written back: "CRT" is stored as 0, which
    // value_word turns into "4:3".
    case SNES_KIND_ASPECT:
        if (lc_iequal(value, "4:3") || lc_iequal(value, "CRT") || lc_iequal(value, "0")) return *out = 0, true;
        if (lc_iequal(value, "8:7") || lc_iequal(value, "SquarePixels") || lc_iequal(value, "1")) return *out = 1, true;
        if (lc_iequal(value, "1:1") || lc_iequal(value, "SquareFrame") || lc_iequal(value, "2")) return *out = 2, true;
        return false;
    case SNES_KIND_TEXT: return false;
    }
    return false;
}

void apply_value(LauncherSettings* s, const SnesConfigField& f, char* value) {
    char* field = reinterpret_cast<char*>(s) + f.offset;
    if (f.kind == SNES_KIND_TEXT) {
        size_t n = std::strlen(value);
        // The size includes the terminator, so a 1024-byte field takes at most 1023 characters. A
        // longer text is ignored whole, since a cut path would name another file.
        if (n < f.size) std::memcpy(field, value, n + 1);
        return;
    }
    // Numbers and words may carry a comment on the same line: "2 ; window" becomes "2" after the
    // cut and the trim. Text rows have returned before this, so a '#' or ';' in a path survives.
    value[std::strcspn(value, "#;")] = '\0';
    value = trim(value);
    int32_t v;
    if (convert(f, value, &v)) std::memcpy(field, &v, sizeof v);
}

// The result is either a literal or `buf` itself, so the caller's buffer must last as long as the
// word is used. Switches go through the default case and are written as 0 or 1, even where the
// file said "true".
const char* value_word(const SnesConfigField& f, int32_t v, char* buf, size_t size) {
    switch (f.kind) {
    case SNES_KIND_OUTPUT_METHOD: return v == 0 ? "SDL" : (v == 1 ? "SDL-Software" : "OpenGL");
    case SNES_KIND_VSYNC: return v == 2 ? "0" : (v == 3 ? "adaptive" : "1");
    case SNES_KIND_ASPECT: return v == 0 ? "4:3" : (v == 1 ? "8:7" : "1:1");
    default: std::snprintf(buf, size, "%d", v); return buf;
    }
}

}  // namespace

bool zui_str_iequal(const char* a, const char* b) { return lc_iequal(a, b); }

// False for a null description, which is why load and save can use `desc` freely after this test.
bool zui_is_16bit_console(const ZindelLauncherCGameDesc* desc) {
    return desc && desc->system_name && lc_iequal(desc->system_name, "SUPER NINTENDO");
}

void snes_config_load(LauncherSettings* settings, const ZindelLauncherCGameDesc* desc) {
    if (!settings || !zui_is_16bit_console(desc)) return;
    // As every settings file is read: through the walk, never waiting, a
    // regular file of settings size.
    bool missing = false;
    FILE* f = file_read_stream(config_path(desc), &missing, FILE_SETTINGS_LIMIT);
    if (!f) return;
    char buf[LINE_MAX_CHARS + 2];
    // Stays empty until the first header, and no row has an empty section, so keys above that
    // header are ignored.
    char section[64] = "";
    while (std::fgets(buf, sizeof buf, f)) {
        size_t len = std::strlen(buf);
        // fgets can deliver 2048 characters here. A line of 2047 plus its newline just fits, and
        // so does a last line of 2047 without one; 2048 characters with no newline mean that the
        // line goes on. Without the skip, its tail would be parsed as a line of its own.
        if (len > 0 && buf[len - 1] != '\n' && len > LINE_MAX_CHARS) {
            // Too long to be one of ours: skip the rest of it.
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {}
            continue;
        }
        char* line = trim(buf);
        if (!*line || *line == '#' || *line == ';') continue;
        if (*line == '[') {
            char* close = std::strchr(line + 1, ']');
            if (!close) {
                // After a header without its bracket the section is unknown, so the keys below it
                // are dropped and not credited to the section before.
                section[0] = '\0';
                continue;
            }
            *close = '\0';
            lc_copy(section, trim(line + 1));
            continue;
        }
        // The first '=' splits the line, so a value may itself contain more of them.
        char* eq = std::strchr(line, '=');
        if (!eq) continue;
        *eq = '\0';
        char* key = trim(line);
        char* value = trim(eq + 1);
        for (const SnesConfigField& field : snes_config_fields) {
            if (!row_offered(field, desc)) continue;
            if (lc_iequal(field.section, section) && lc_iequal(field.key, key)) {
                apply_value(settings, field, value);
                // One row per line is enough. The same key on a later line is applied again, so
                // the last accepted value wins.
                break;
            }
        }
    }
    std::fclose(f);
}

// Unchanged rows are not written, so their lines keep the spelling they had in the file. The
// results of the individual writes are not passed on to the caller.
void snes_config_save(const LauncherSettings* live, const LauncherSettings* snapshot,
                      const ZindelLauncherCGameDesc* desc) {
    if (!live || !snapshot || !zui_is_16bit_console(desc)) return;
    const char* path = config_path(desc);
    for (const SnesConfigField& field : snes_config_fields) {
        if (!row_offered(field, desc)) continue;
        const char* now = reinterpret_cast<const char*>(live) + field.offset;
        const char* before = reinterpret_cast<const char*>(snapshot) + field.offset;
        if (field.kind == SNES_KIND_TEXT) {
            // Both texts must end within their fields before strcmp and strpbrk may run over them.
            if (!std::memchr(now, '\0', field.size) || !std::memchr(before, '\0', field.size)) continue;
            // A line break would split the value over two INI lines, so such a text is not written
            // and the file keeps the old one.
            if (!std::strcmp(now, before) || std::strpbrk(now, "\r\n")) continue;
            ini_set_value(path, field.section, field.key, now);
            continue;
        }
        int32_t v, old;
        std::memcpy(&v, now, sizeof v);
        std::memcpy(&old, before, sizeof old);
        // A changed value outside the row's range is left out as well, because the load would not
        // take it back.
        if (v == old || v < field.min || v > field.max) continue;
        // The longest int32_t, with its sign and terminator, takes 12 bytes, so 16 are enough.
        char buf[16];
        ini_set_value(path, field.section, field.key, value_word(field, v, buf, sizeof buf));
    }
    // These two keys follow the input source and are not in the table, so the load does not read
    // them. Only source 2 counts as a gamepad: moving player 2 from 2 to 1 writes SourceP2 as 1 in
    // the loop above and EnableGamepad2 as "false" here.
    for (int p = 0; p < 2; ++p) {
        if (live->input_source[p] == snapshot->input_source[p]) continue;
        ini_set_value(path, "GamepadMap", p == 0 ? "EnableGamepad1" : "EnableGamepad2",
                      live->input_source[p] == 2 ? "true" : "false");
    }
}
