// The runtime's side of the game module: it fetches the record once, queues the
// game's own command-line options until the module starts, and wraps every hook
// with the bookkeeping the host needs around it (heartbeat, redraw counter).
#include "host/game_module.h"

#include <cstdlib>
#include <cstring>

#include "core/cpu.h"
#include "core/event_ring.h"
#include "core/machine.h"
#include "core/text_escape.h"
#include "host/diag.h"
#include "host/hook_sites.h"
#include "host/isolated_call.h"
#include "host/present/present.h"

namespace {

// Both pointers are borrowed, not copied: the module's option table and the argument strings have
// to outlive the queue.
struct QueuedOption {
    const GameCliOption* row;  // in the module's table
    const char* value;
};

// Static, so it starts zeroed: nothing fetched, no override, an empty queue. `fetched` is kept
// apart from `module` because null is a valid result and is cached like any other.
struct Bridge {
    bool fetched;
    const GameModuleInterface* module;
    const GameModuleInterface* installed;
    const GameModuleInterface* override_module;
    bool overridden;
    QueuedOption* queue;
    size_t queue_count;
    size_t queue_cap;
    u8 pads[4];
    u32 ext[4];
};

Bridge bridge;

// Capacity doubles from 8 (8, 16, 32). The grown block is checked before it replaces the old one,
// so when memory runs out the options already queued stay intact and false is returned.
bool queue_option(const GameCliOption* row, const char* value) {
    if (bridge.queue_count == bridge.queue_cap) {
        size_t cap = bridge.queue_cap ? bridge.queue_cap * 2 : 8;
        void* grown = std::realloc(bridge.queue, cap * sizeof(QueuedOption));
        if (!grown) return false;
        bridge.queue = static_cast<QueuedOption*>(grown);
        bridge.queue_cap = cap;
    }
    bridge.queue[bridge.queue_count++] = {row, value};
    return true;
}

}  // namespace

// The installed and override records survive this; only the cached choice is dropped, and the next
// game_module_get picks again. Pointer, count and capacity are cleared together, so the next
// queue_option allocates afresh.
void game_module_reset() {
    std::free(bridge.queue);
    bridge.queue = nullptr;
    bridge.queue_count = bridge.queue_cap = 0;
    bridge.fetched = false;
    bridge.module = nullptr;
    std::memset(bridge.pads, 0, sizeof bridge.pads);
    std::memset(bridge.ext, 0, sizeof bridge.ext);
}

void game_module_install(const GameModuleInterface* module) {
    bridge.installed = module;
    bridge.fetched = false;
}

// A null module lifts the override and brings the installed one back. Options already queued keep
// pointing into the table they were matched in, so the module is best settled before the command
// line is read.
void game_module_override(const GameModuleInterface* module) {
    bridge.override_module = module;
    bridge.overridden = module != nullptr;
    bridge.fetched = false;
}

const GameModuleInterface* game_module_get() {
    if (!bridge.fetched) {
        bridge.module = bridge.overridden ? bridge.override_module : bridge.installed;
        bridge.fetched = true;
    }
    return bridge.module;
}

// True means the word was the game's, even when `*error` is set, so both have to be looked at;
// `*error` is never cleared here. `*index` is left on the last word taken: with "--overscan" at 1
// and "8,8,0,0" at 2, it ends as 2. The value itself is not checked until game_module_start.
bool game_option_match(int argc, char** argv, int* index, bool* error) {
    const GameModuleInterface* m = game_module_get();
    if (!m || !m->cli_options || m->cli_option_count == 0) return false;
    const char* word = argv[*index];
    for (u64 i = 0; i < m->cli_option_count; ++i) {
        const GameCliOption& o = m->cli_options[i];
        if (!o.name || std::strcmp(o.name, word) != 0) continue;
        const char* value = nullptr;
        if (o.takes_value) {
            if (*index + 1 >= argc) {
                *error = true;
                return true;
            }
            *index += 1;
            value = argv[*index];
        }
        if (!queue_option(&o, value)) *error = true;
        return true;
    }
    return false;
}

const GameCliOption* game_queued_option(size_t i, const char** value) {
    if (i >= bridge.queue_count) return nullptr;
    if (value) *value = bridge.queue[i].value;
    return bridge.queue[i].row;
}

size_t game_options_text(char* buffer, size_t size) {
    if (size == 0) return 0;
    buffer[0] = '\0';
    size_t len = 0;
    for (size_t i = 0; i < bridge.queue_count; ++i) {
        const QueuedOption& q = bridge.queue[i];
        int n = std::snprintf(buffer + len, size - len, "OPTION %s%s%s\n", q.row->name, q.value ? " " : "",
                              q.value ? q.value : "");
        // snprintf returns the length the whole line needs, so a line that does not fit is cut off
        // entirely. With size 32, "OPTION --overscan 8,8,0,0" and its newline take 26; a second
        // such line finds 6 left, and the text ends at 26.
        if (n < 0 || static_cast<size_t>(n) >= size - len) {
            buffer[len] = '\0';
            break;
        }
        len += static_cast<size_t>(n);
    }
    return len;
}

void game_options_usage(FILE* out) {
    const GameModuleInterface* m = game_module_get();
    if (!m || !m->cli_options || m->cli_option_count == 0) return;
    std::fputs("       game options:\n", out);
    for (u64 i = 0; i < m->cli_option_count; ++i) {
        const GameCliOption& o = m->cli_options[i];
        std::fprintf(out, "         %s%s  %s\n", o.name, o.takes_value ? " VALUE" : "", o.help ? o.help : "");
    }
}

// Options reach the module in command-line order and before power_on, which can therefore rely on
// them. The first one refused stops the start, as does any queued option when the module has no
// cli_option handler.
bool game_module_start() {
    if (!hook_sites_bind()) {
        std::fputs(
            "[cyc hooks] a mod plugin is registered for a hook site this program does not declare; fix "
            "game.toml [[mod_function_hook]] or the plugin\n",
            stderr);
        return false;
    }
    const GameModuleInterface* m = game_module_get();
    for (size_t i = 0; i < bridge.queue_count; ++i) {
        const QueuedOption& q = bridge.queue[i];
        if (!m || !m->cli_option || !m->cli_option(m->ctx, q.row->name, q.value)) {
            std::fprintf(stderr, "%s: invalid value%s%s\n", q.row->name, q.value ? " " : "",
                         text_escaped(q.value).c_str());
            return false;
        }
    }
    if (m && m->power_on) m->power_on(m->ctx);
    present_mark_changed();
    return true;
}

// Cleared first, so ports beyond `count` read 0 instead of an old value; bytes past the fourth are
// dropped.
void game_pads_set(const u8* bytes, size_t count) {
    std::memset(bridge.pads, 0, sizeof bridge.pads);
    for (size_t i = 0; i < count && i < 4; ++i) bridge.pads[i] = bytes[i];
}

u8 game_pad_get(int port) { return port >= 1 && port <= 4 ? bridge.pads[port - 1] : 0; }

void ext_input_set(const u32* words, size_t count) {
    std::memset(bridge.ext, 0, sizeof bridge.ext);
    for (size_t i = 0; i < count && i < 4; ++i) bridge.ext[i] = words[i];
}

u32 ext_input_get(int index) { return index >= 1 && index <= 4 ? bridge.ext[index - 1] : 0; }

void game_module_input(u8 pads[2]) {
    // Stored before the hook runs, so game_pad_get gives the bytes as they came in whatever the
    // hook does to `pads`. Ports 3 and 4 keep their last values.
    bridge.pads[0] = pads[0];
    bridge.pads[1] = pads[1];
    const GameModuleInterface* m = game_module_get();
    if (m && m->input) m->input(m->ctx, pads);
}

void game_module_controller_event(const void* event, size_t length, i32 player) {
    const GameModuleInterface* m = game_module_get();
    // The length check bounds the copy below; a shorter event is padded with zeros. The record
    // lives on this stack, so the module has to copy what it wants to keep.
    if (!m || !m->controller_event || !event || length > sizeof(GameControllerEvent::event)) return;
    GameControllerEvent record = {};
    std::memcpy(record.event, event, length);
    record.player = player;
    m->controller_event(m->ctx, &record, static_cast<u32>(sizeof record));
}

void game_module_frame_begin() {
    const GameModuleInterface* m = game_module_get();
    if (m && m->frame_begin) m->frame_begin(m->ctx);
}

void game_module_frame_end() {
    if (diag_is_open()) diag_heartbeat(cyc_event_ring.frame, cyc_cpu_cycles(), cyc_cpu.pc);
    present_mark_changed();
    const GameModuleInterface* m = game_module_get();
    if (m && m->frame_end) m->frame_end(m->ctx);
    cyc_mod_flush_call_events();
}

void game_module_state_loaded() {
    const GameModuleInterface* m = game_module_get();
    if (m && m->state_loaded) m->state_loaded(m->ctx);
    present_mark_changed();
}

u32 game_module_audio_rate(u32 default_rate) {
    const GameModuleInterface* m = game_module_get();
    // A rate of 0 in the record means no preference and gives the caller's default.
    return m && m->audio_rate ? m->audio_rate : default_rate;
}

void game_module_audio_filter(i16* samples, size_t count) {
    const GameModuleInterface* m = game_module_get();
    if (m && m->audio_filter) m->audio_filter(m->ctx, samples, count);
}
