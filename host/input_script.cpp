// Reading and playing input scripts and light-gun schedules. Steps stay in file
// order: playback stops at the first step not yet due, so a line that goes back
// in time waits for every line before it.
#include "host/input_script.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "core/dma.h"
#include "core/file_io.h"
#include "core/machine.h"
#include "core/text_escape.h"
#include "disk/fds_commands.h"
#include "host/cheats.h"
#include "host/game_module.h"
#include "host/script_lines.h"

namespace {

// A script line as the messages show it: without its line end, its control
// bytes written out.
std::string shown_line(const char* command) {
    size_t n = std::strlen(command);
    while (n > 0 && (command[n - 1] == '\n' || command[n - 1] == '\r')) --n;
    return text_escaped(command, n);
}

struct ButtonName {
    const char* name;
    u8 bit;
};
const ButtonName kButtons[8] = {{"A", 0x80},  {"B", 0x40},    {"SELECT", 0x20}, {"START", 0x10},
                                {"UP", 0x08}, {"DOWN", 0x04}, {"LEFT", 0x02},   {"RIGHT", 0x01}};
const char* const kCheatWords[5] = {"POKE", "HOLD", "HOLD_MAX", "HOLD_MIN", "UNHOLD"};

struct Playback {
    InputScriptStep* steps;
    size_t count, capacity;
    size_t next;
    u8 pad[4];
    u8 latch_on[4];
    u8 latched[4];
    u32 ext[4];
    u8 ext_set[4];
    int cheat_commands;  // cheat lines loaded so far
    bool window_active;
};
Playback play = {};

struct ZapperSchedule {
    ZapperScriptStep* steps;
    size_t count, capacity, next;
};
ZapperSchedule zapper = {};

bool step_append(const InputScriptStep& s) {
    if (play.count == play.capacity) {
        size_t cap = play.capacity ? play.capacity * 2 : 64;
        auto* grown = static_cast<InputScriptStep*>(std::realloc(play.steps, cap * sizeof(InputScriptStep)));
        if (!grown) return false;
        play.steps = grown;
        play.capacity = cap;
    }
    play.steps[play.count++] = s;
    return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_token(char c) { return c == 0 || c == ' ' || c == '\t' || c == '+' || c == '\n' || c == '\r'; }

// `a` (n bytes, any case) against an upper-case word.
bool same_word(const char* a, size_t n, std::string_view word) {
    if (word.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != word[i]) return false;
    return true;
}

// The words of one script that named no button, upper-cased: each is told
// once per load, in whichever case it comes first.
struct UnknownWords {
    std::unordered_set<std::string> told;
};

// Says a word that names no button, once per word and script: it is ignored,
// but a misspelt button should not pass unseen.
void tell_unknown(UnknownWords* seen, const char* path, int line, const char* word, size_t n) {
    std::string key(word, n);
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!seen->told.insert(std::move(key)).second) return;
    std::fprintf(stderr, "%s:%d: unknown button \"%s\" ignored\n", text_escaped(path).c_str(), line,
                 text_escaped(word, n).c_str());
}

// Button tokens of the list: each names a button (any case) or is ignored;
// an extended-word step reads its L and R from the same tokens.
u8 parse_buttons(const char* s, bool extended, u32* ext_out, UnknownWords* seen, const char* path, int line) {
    u8 buttons = 0;
    u32 ext = 0;
    while (*s) {
        while (is_blank(*s) || *s == '+') ++s;
        if (*s == 0 || *s == '\n' || *s == '\r') break;
        const char* start = s;
        while (!ends_token(*s)) ++s;
        size_t n = static_cast<size_t>(s - start);
        bool known = false;
        for (const ButtonName& b : kButtons)
            if (same_word(start, n, b.name)) {
                buttons |= b.bit;
                known = true;
            }
        if (extended && n == 1 && (start[0] == 'L' || start[0] == 'l')) ext |= 1, known = true;
        if (extended && n == 1 && (start[0] == 'R' || start[0] == 'r')) ext |= 2, known = true;
        if (!known) tell_unknown(seen, path, line, start, n);
    }
    *ext_out = ext;
    return buttons;
}

void apply_step(const InputScriptStep& s, bool latches) {
    switch (s.kind) {
    case STEP_PAD: play.pad[s.port] = s.buttons; break;
    case STEP_LATCH_ON:
        if (latches) {
            play.latch_on[s.port] = 1;
            play.latched[s.port] = s.buttons;
        }
        break;
    case STEP_LATCH_OFF:
        if (latches) {
            play.latch_on[s.port] = 0;
            play.latched[s.port] = 0;
        }
        break;
    case STEP_EXT:
        play.ext[s.port] = s.ext;
        play.ext_set[s.port] = 1;
        break;
    default: break;
    }
}

}  // namespace

void input_script_reset() {
    std::free(play.steps);
    play = Playback{};
}

size_t input_script_step_count() { return play.count; }
const InputScriptStep* input_script_steps() { return play.steps; }

bool input_script_load(const char* path) {
    bool missing = false;
    char why[1024] = "";
    FILE* f = file_read_stream(path, &missing, INPUT_SCRIPT_FILE_LIMIT, why, sizeof why);
    if (!f) {
        std::fprintf(stderr, "cannot read %s: %s\n", text_escaped(path).c_str(),
                     text_escaped(why[0] ? why : std::strerror(errno)).c_str());
        return false;
    }
    size_t before = play.count;
    int loaded_cheats = 0;
    int loaded_disk_events = 0;
    bool ok = true;
    UnknownWords unknown = {};
    ScriptLineReader lines = script_lines_begin(f);
    for (ScriptLineRead got; ok && (got = script_lines_next(&lines)) != SCRIPT_LINE_END;) {
        const int number = lines.number;
        if (got == SCRIPT_LINE_TOO_LONG) {
            std::fprintf(stderr, "%s\n", script_line_too_long_said(path, number).c_str());
            ok = false;
            break;
        }
        const char* s = lines.text;
        while (is_blank(*s)) ++s;
        if (*s == 0 || *s == '\n' || *s == '\r' || *s == '#') continue;
        char* end = nullptr;
        long long frame = std::strtoll(s, &end, 10);
        if (end == s) continue;
        s = end;
        while (is_blank(*s)) ++s;
        const char* command = s;
        size_t word = 0;
        while (std::isalpha(static_cast<unsigned char>(command[word])) || command[word] == '_') ++word;
        bool cheat = false;
        for (const char* w : kCheatWords)
            if (same_word(command, word, w)) cheat = true;
        if (cheat) {
            CheatCommand parsed;
            char message[256];
            bool scheduled = cheat_parse(command, &parsed, message, sizeof message);
            if (scheduled && !cheat_schedule(frame, &parsed)) {
                std::snprintf(message, sizeof message, "cannot schedule the command");
                scheduled = false;
            }
            if (!scheduled) {
                std::fprintf(stderr, "%s: %s: %s\n", text_escaped(path).c_str(), message, shown_line(command).c_str());
                ok = false;
                break;
            }
            ++play.cheat_commands;
            ++loaded_cheats;
            continue;
        }
        if (std::strncmp(command, "DISK_", 5) == 0) {
            char word[32] = {}, side[32] = {};
            const int words = std::sscanf(command, "%31s %31s", word, side);
            if (words < 1 || !disk_event_add(frame, word, words >= 2 ? side : nullptr)) {
                std::fprintf(stderr, "%s: bad disk command: %s\n", text_escaped(path).c_str(),
                             shown_line(command).c_str());
                ok = false;
                break;
            }
            ++loaded_disk_events;
            continue;
        }
        InputScriptStep step = {};
        step.frame = frame;
        step.kind = STEP_PAD;
        step.port = 0;
        const char* rest = command;
        char c0 = command[0];
        if (c0 >= '1' && c0 <= '4' && command[1] == ':') {
            step.port = static_cast<u8>(c0 - '1');
            rest = command + 2;
        } else if ((c0 == 'L' || c0 == 'l') && command[1] >= '1' && command[1] <= '4' &&
                   (command[2] == ':' || command[2] == '=')) {
            step.port = static_cast<u8>(command[1] - '1');
            step.kind = command[2] == ':' ? STEP_LATCH_ON : STEP_LATCH_OFF;
            rest = command + 3;
            if (step.kind == STEP_LATCH_ON && *rest == '=') {  // "L1:=" releases the latch
                step.kind = STEP_LATCH_OFF;
                ++rest;
            }
        } else if ((c0 == 'X' || c0 == 'x') && command[1] >= '1' && command[1] <= '4' && command[2] == ':') {
            step.port = static_cast<u8>(command[1] - '1');
            step.kind = STEP_EXT;
            rest = command + 3;
        }
        if (*rest == '-') {
            step.buttons = 0;
        } else {
            u32 ext = 0;
            step.buttons = parse_buttons(rest, step.kind == STEP_EXT, &ext, &unknown, path, number);
            if (step.kind == STEP_EXT) step.ext = ext;
        }
        if (step.kind == STEP_LATCH_OFF) step.buttons = 0;
        if (!step_append(step)) {
            std::fprintf(stderr, "%s: out of memory\n", text_escaped(path).c_str());
            ok = false;
        }
    }
    std::fclose(f);
    if (!ok) return false;
    std::printf("input: %d steps, %d disk events, %d cheat commands from %s\n", static_cast<int>(play.count - before),
                loaded_disk_events, loaded_cheats, text_escaped(path).c_str());
    return true;
}

void input_script_headless_frame(i64 frame) {
    while (play.next < play.count && play.steps[play.next].frame <= frame) apply_step(play.steps[play.next++], true);
    u8 game[4];
    for (int p = 0; p < 4; ++p) game[p] = play.latch_on[p] ? play.latched[p] : play.pad[p];
    game_pads_set(game, 4);
    ext_input_set(play.ext, 4);
    u8 ports[2] = {play.pad[0], play.pad[1]};
    game_module_input(ports);
    input_set_port(0, ports[0]);
    input_set_port(1, ports[1]);
}

u8 input_script_game_byte(int port) {
    if (port < 0 || port > 3) return 0;
    return play.latch_on[port] ? play.latched[port] : play.pad[port];
}
u8 input_script_pad_byte(int port) { return port >= 0 && port < 4 ? play.pad[port] : 0; }
u32 input_script_ext_word(int port) { return port >= 0 && port < 4 ? play.ext[port] : 0; }

void input_script_window_activate() { play.window_active = true; }

bool input_script_window_active() { return play.window_active; }

bool input_script_window_pads(i64 frame, u8* pads, size_t count) {
    if (!play.window_active) return false;
    while (play.next < play.count && play.steps[play.next].frame <= frame) apply_step(play.steps[play.next++], false);
    for (size_t i = 0; i < count && i < 4; ++i) pads[i] = play.pad[i];
    return true;
}

void input_script_window_ext(u32* words, size_t count) {
    for (size_t i = 0; i < count && i < 4; ++i)
        if (play.ext_set[i]) words[i] = play.ext[i];
}

bool zapper_script_load(const char* path, i64 start_frame, char* message, size_t message_size) {
    zapper_script_free();
    bool missing = false;
    char why[1024] = "";
    FILE* f = file_read_stream(path, &missing, INPUT_SCRIPT_FILE_LIMIT, why, sizeof why);
    if (!f) {
        std::snprintf(message, message_size, "cannot read Zapper input %s: %s\n", text_escaped(path).c_str(),
                      text_escaped(why[0] ? why : std::strerror(errno)).c_str());
        return false;
    }
    i64 previous = 0;
    bool ok = true;
    std::string said;  // a line too long, said as every script reader says it
    ScriptLineReader lines = script_lines_begin(f);
    for (ScriptLineRead got; (got = script_lines_next(&lines)) != SCRIPT_LINE_END;) {
        if (got == SCRIPT_LINE_TOO_LONG) {
            said = script_line_too_long_said(path, lines.number);
            ok = false;
            break;
        }
        char* line = lines.text;
        if (char* hash = std::strchr(line, '#')) *hash = 0;
        const char* s = line;
        while (is_blank(*s)) ++s;
        if (*s == 0 || *s == '\n' || *s == '\r') continue;
        long frame = 0;
        int x = 0, y = 0, trigger = 0;
        char extra = 0;
        int n = std::sscanf(s, "%ld %d %d %d %c", &frame, &x, &y, &trigger, &extra);
        if (n != 4 || frame < previous || (trigger != 0 && trigger != 1)) {
            ok = false;
            break;
        }
        previous = frame;
        if (zapper.count == zapper.capacity) {
            size_t cap = zapper.capacity ? zapper.capacity * 2 : 64;
            auto* grown = static_cast<ZapperScriptStep*>(std::realloc(zapper.steps, cap * sizeof(ZapperScriptStep)));
            if (!grown) {
                ok = false;
                break;
            }
            zapper.steps = grown;
            zapper.capacity = cap;
        }
        zapper.steps[zapper.count++] = ZapperScriptStep{frame, x, y, trigger, 0};
    }
    std::fclose(f);
    if (!ok) {
        zapper_script_free();
        if (said.empty())
            std::snprintf(message, message_size, "%s: Zapper input is ordered lines of FRAME X Y TRIGGER(0|1)\n",
                          text_escaped(path).c_str());
        else
            std::snprintf(message, message_size, "%s\n", said.c_str());
        return false;
    }
    while (zapper.next < zapper.count && zapper.steps[zapper.next].frame < start_frame) ++zapper.next;
    return true;
}

void zapper_script_frame(i64 frame) {
    while (zapper.next < zapper.count && zapper.steps[zapper.next].frame <= frame) {
        const ZapperScriptStep& s = zapper.steps[zapper.next++];
        cyc_zapper_aim(s.x, s.y, static_cast<u8>(s.trigger != 0));
    }
}

void zapper_script_free() {
    std::free(zapper.steps);
    zapper = ZapperSchedule{};
}

size_t zapper_script_step_count() { return zapper.count; }
