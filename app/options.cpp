// Command-line reading. Words are compared, in table order, with the runtime's
// own options; what none of them knows becomes the content path or goes to the
// game module's matcher. Validated values are checked whole here, so a bad
// value ends the run before anything is loaded.
#include "app/options.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "core/bounded.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "core/text_escape.h"
#include "disk/fds_commands.h"
#include "host/game_module.h"
#include "window/window_entry.h"

namespace {

// clang-format off
enum OptionId {
    OPT_SPAM, OPT_SPAM_SEED, OPT_SPAM_NO_DPAD, OPT_INPUT, OPT_WINDOW_INPUT, OPT_DATACH_SAVE,
    OPT_BARCODE, OPT_BARCODE_FRAME, OPT_BARCODE_CYCLES, OPT_SAVE_FILE, OPT_ALIGN, OPT_RAM_INIT,
    OPT_SCALE, OPT_HEADLESS, OPT_FRAMES, OPT_ZAPPER_PORT, OPT_ZAPPER_INPUT, OPT_REGION,
    OPT_EXTRA_SCANLINES, OPT_ACCCOIN, OPT_HASH_OUT, OPT_TRACE_FRAME, OPT_TRACE_OUT, OPT_SCREENSHOT,
    OPT_SHOT_EVERY, OPT_STATE_FRAME, OPT_STATE_OUT, OPT_WAV_OUT, OPT_CONSOLE, OPT_MEM_FRAME,
    OPT_MEM_OUT, OPT_INTERP_ONLY, OPT_RING_OUT, OPT_FRAME_LOG, OPT_FRAME_LOG_AT, OPT_RANGE,
    OPT_FDS_BIOS, OPT_FDS_BOOT_DISK, OPT_FDS_EVENT, OPT_FDS_PROFILE, OPT_FDS_CRC, OPT_FDS_CRC_CHECK,
    OPT_FDS_WRITE_PROTECT, OPT_FDS_WRITE_AT, OPT_FDS_IMPORT_IPS, OPT_FDS_EXPORT_IPS, OPT_NO_SAVE,
    OPT_FDS_HLE, OPT_REALTIME, OPT_PRESENT_OUT, OPT_PRESENT_EVERY, OPT_PRESENT_SIZE,
    OPT_REPLAY_VIDEO, OPT_REPLAY_VIEW, OPT_SAVE_STATE, OPT_LOAD_STATE, OPT_REPLAY_EXACT,
    OPT_MODS_ROOT, OPT_VIRTUAL_PAD, OPT_CONFIG, OPT_WINDOW_VALUE, OPT_WINDOW_FLAG, OPT_MISS_LOG,
    OPT_CAPTURE_LOG, OPT_RAM_VIEW_LIST,
};
// clang-format on

// What a row's value names is found, once the words are read, through its
// `file`: the field the option sets.
using FileOf = const char* (*)(const RunOptions&);

template <const char* RunOptions::*Field>
const char* field(const RunOptions& o) {
    return o.*Field;
}

// --input and --window-input set one script; the one given last names it.
const char* script_given(const RunOptions& o) { return o.input_from_window ? nullptr : o.input_path; }
const char* window_script_given(const RunOptions& o) { return o.input_from_window ? o.input_path : nullptr; }

struct OptionRow {
    const char* name;
    u8 values;    // words taken after the option
    u8 headless;  // giving the option makes the run headless
    OptionId id;
    // What its value names (read, written, or both), for the run's places
    // (app/output_places.cpp), and the field that holds it; FileRole::None
    // for a value that names no file. --save-state's files are its list.
    FileRole role = FileRole::None;
    FileOf file = nullptr;
};

// In the order in which words are compared.
// clang-format off
constexpr OptionRow option_table[] = {
    {"--spam", 2, 1, OPT_SPAM},
    {"--spam-seed", 1, 0, OPT_SPAM_SEED},
    {"--spam-no-dpad", 0, 0, OPT_SPAM_NO_DPAD},
    {"--input", 1, 1, OPT_INPUT, FileRole::Read, script_given},
    {"--window-input", 1, 0, OPT_WINDOW_INPUT, FileRole::Read, window_script_given},
    {"--datach-save-file", 1, 0, OPT_DATACH_SAVE, FileRole::Both, field<&RunOptions::datach_save_path>},
    {"--barcode", 1, 1, OPT_BARCODE},
    {"--barcode-frame", 1, 0, OPT_BARCODE_FRAME},
    {"--barcode-module-cycles", 1, 0, OPT_BARCODE_CYCLES},
    {"--save-file", 1, 0, OPT_SAVE_FILE, FileRole::Both, field<&RunOptions::save_path>},
    {"--align", 1, 0, OPT_ALIGN},
    {"--ram-init", 1, 0, OPT_RAM_INIT},
    {"--scale", 1, 0, OPT_SCALE},
    {"--headless", 0, 1, OPT_HEADLESS},
    {"--frames", 1, 1, OPT_FRAMES},
    {"--zapper-port", 1, 0, OPT_ZAPPER_PORT},
    {"--zapper-input", 1, 1, OPT_ZAPPER_INPUT, FileRole::Read, field<&RunOptions::zapper_input>},
    {"--region", 1, 0, OPT_REGION},
    {"--extra-scanlines", 1, 0, OPT_EXTRA_SCANLINES},
    {"--acccoin", 0, 1, OPT_ACCCOIN},
    {"--hash-out", 1, 1, OPT_HASH_OUT, FileRole::Written, field<&RunOptions::hash_out>},
    {"--trace-frame", 1, 1, OPT_TRACE_FRAME},
    {"--trace-out", 1, 1, OPT_TRACE_OUT, FileRole::Written, field<&RunOptions::trace_out>},
    {"--screenshot", 1, 1, OPT_SCREENSHOT, FileRole::Written, field<&RunOptions::screenshot>},
    {"--shot-every", 1, 1, OPT_SHOT_EVERY},
    {"--state-frame", 1, 1, OPT_STATE_FRAME},
    {"--state-out", 1, 1, OPT_STATE_OUT, FileRole::Written, field<&RunOptions::state_out>},
    {"--wav-out", 1, 1, OPT_WAV_OUT, FileRole::Written, field<&RunOptions::wav_out>},
    {"--console", 1, 0, OPT_CONSOLE},
    {"--mem-frame", 1, 1, OPT_MEM_FRAME},
    {"--mem-out", 1, 1, OPT_MEM_OUT, FileRole::Written, field<&RunOptions::mem_out>},
    {"--interp-only", 0, 0, OPT_INTERP_ONLY},
    {"--ring-out", 1, 1, OPT_RING_OUT, FileRole::Written, field<&RunOptions::ring_out>},
    {"--frame-log", 1, 1, OPT_FRAME_LOG, FileRole::Written, field<&RunOptions::frame_log>},
    {"--frame-log-at", 1, 0, OPT_FRAME_LOG_AT},
    {"--ring-frames", 1, 0, OPT_RANGE},
    {"--frame-log-frames", 1, 0, OPT_RANGE},
    {"--fds-bios", 1, 0, OPT_FDS_BIOS, FileRole::Read, field<&RunOptions::fds_bios>},
    {"--fds-boot-disk", 1, 0, OPT_FDS_BOOT_DISK},
    {"--fds-event", 1, 0, OPT_FDS_EVENT},
    {"--fds-profile", 1, 0, OPT_FDS_PROFILE},
    {"--fds-crc", 1, 0, OPT_FDS_CRC},
    {"--fds-crc-check", 0, 0, OPT_FDS_CRC_CHECK},
    {"--fds-write-protect", 0, 0, OPT_FDS_WRITE_PROTECT},
    {"--fds-write-at", 1, 0, OPT_FDS_WRITE_AT},
    {"--fds-import-ips", 1, 0, OPT_FDS_IMPORT_IPS, FileRole::Read, field<&RunOptions::fds_import_ips>},
    {"--fds-export-ips", 1, 0, OPT_FDS_EXPORT_IPS, FileRole::Written, field<&RunOptions::fds_export_ips>},
    {"--no-save", 0, 0, OPT_NO_SAVE},
    {"--fds-hle", 1, 0, OPT_FDS_HLE},
    {"--realtime", 0, 1, OPT_REALTIME},
    {"--present-out", 1, 0, OPT_PRESENT_OUT, FileRole::Written, field<&RunOptions::present_out>},
    {"--present-every", 1, 0, OPT_PRESENT_EVERY},
    {"--present-size", 1, 0, OPT_PRESENT_SIZE},
    {"--replay-video", 1, 0, OPT_REPLAY_VIDEO},
    {"--replay-view", 1, 0, OPT_REPLAY_VIEW},
    {"--save-state", 1, 1, OPT_SAVE_STATE, FileRole::Written, nullptr},
    {"--load-state", 1, 1, OPT_LOAD_STATE, FileRole::Read, field<&RunOptions::load_state>},
    {"--replay-exact", 0, 1, OPT_REPLAY_EXACT},
    {"--mods-root", 1, 0, OPT_MODS_ROOT},
    {"--virtual-pad", 1, 0, OPT_VIRTUAL_PAD, FileRole::Read, field<&RunOptions::virtual_pad>},
    {"--exit-after", 1, 0, OPT_WINDOW_VALUE},
    {"--config", 1, 0, OPT_CONFIG, FileRole::Both, field<&RunOptions::config>},
    {"--tcp", 1, 0, OPT_WINDOW_VALUE},
    {"--hidden", 0, 0, OPT_WINDOW_FLAG},
    {"--uncapped", 0, 0, OPT_WINDOW_FLAG},
    {"--pause-unfocused", 0, 0, OPT_WINDOW_FLAG},
    {"--miss-log", 1, 1, OPT_MISS_LOG, FileRole::Written, field<&RunOptions::miss_log>},
    {"--capture-log", 1, 1, OPT_CAPTURE_LOG, FileRole::Written, field<&RunOptions::capture_log>},
    {"--ram-view-list", 1, 1, OPT_RAM_VIEW_LIST, FileRole::Written, field<&RunOptions::ram_view_list>},
};
// clang-format on

// Every row that names a file says where its value is kept (--save-state's
// list aside), and no other row does.
constexpr bool file_rows_found() {
    for (const OptionRow& row : option_table)
        if ((row.role == FileRole::None) != (row.file == nullptr) && row.id != OPT_SAVE_STATE) return false;
    return true;
}
static_assert(file_rows_found(), "a row that names a file says where its value is kept");

// A signed base-10 number from the start of the word, trailing characters
// ignored; no digits read as 0.
i64 leading_number(const char* word) { return static_cast<i64>(std::strtoll(word, nullptr, 10)); }

// The same for the unsigned options.
u64 leading_unsigned(const char* word) { return static_cast<u64>(std::strtoull(word, nullptr, 10)); }

// One or more decimal digits and nothing else, as a value that fits in i64.
bool all_digits(const char* begin, const char* end, i64* out) {
    if (begin == end) return false;
    i64 v = 0;
    for (const char* p = begin; p < end; ++p) {
        if (*p < '0' || *p > '9') return false;
        if (v > (INT64_MAX - (*p - '0')) / 10) return false;
        v = v * 10 + (*p - '0');
    }
    *out = v;
    return true;
}

bool pick_word(const char* word, const char* const* words, int count, int* index) {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(word, words[i]) == 0) {
            *index = i;
            return true;
        }
    return false;
}

bool fail(char* message, size_t size, const char* text) {
    cyc_copy_text(message, size, text);
    return false;
}

// A refusal that names a word of the command line, the word's control bytes
// written out: cut where the message has no more room, it still ends its line.
bool fail_naming(char* message, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool fail_naming(char* message, size_t size, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(message, size, format, ap);
    va_end(ap);
    if (n > 0 && static_cast<size_t>(n) >= size && size >= 2) message[size - 2] = '\n';
    return false;
}

bool add_save_state(RunOptions* o, i64 frame, const char* file) {
    void* grown = std::realloc(o->save_states, (o->save_state_count + 1) * sizeof(ScheduledSaveState));
    if (!grown) return false;
    o->save_states = static_cast<ScheduledSaveState*>(grown);
    o->save_states[o->save_state_count++] = {frame, file};
    return true;
}

// The window refuses what it cannot keep whole (a --config path too long for
// its buffer).
bool hand_to_window(const OptionRow& row, const char* v, char* message, size_t size) {
    if (window_parse_option(row.name, v) == 0) return true;
    return fail_naming(message, size, "%s: invalid value %s\n", row.name, text_escaped(v).c_str());
}

// Applies one matched option; false with the message on a refused value.
bool apply_option(const OptionRow& row, const char* v, const char* v2, RunOptions* o, char* message, size_t size) {
    switch (row.id) {
    case OPT_SPAM:
        o->spam_page = leading_number(v);
        o->spam_row = leading_number(v2);
        break;
    case OPT_SPAM_SEED:
        o->spam_seed = leading_unsigned(v);
        if (o->spam_seed == 0) o->spam_seed = 1;
        break;
    case OPT_SPAM_NO_DPAD: o->spam_no_dpad = true; break;
    case OPT_INPUT:
        o->input_path = v;
        o->input_from_window = false;
        break;
    case OPT_WINDOW_INPUT:
        o->input_path = v;
        o->input_from_window = true;
        break;
    case OPT_DATACH_SAVE: o->datach_save_path = v; break;
    case OPT_BARCODE: o->barcode = v; break;
    case OPT_BARCODE_FRAME: o->barcode_frame = leading_number(v); break;
    case OPT_BARCODE_CYCLES: o->barcode_module_cycles = leading_unsigned(v); break;
    case OPT_SAVE_FILE: o->save_path = v; break;
    case OPT_ALIGN: o->align = leading_number(v); break;
    case OPT_RAM_INIT: {
        static const char* const words[] = {"zeros", "ones", "pattern"};
        static const u8 modes[] = {1, 2, 0};
        int i;
        if (!pick_word(v, words, 3, &i)) return fail(message, size, "--ram-init: zeros, ones or pattern\n");
        cyc_ram_fill_mode = modes[i];
        break;
    }
    case OPT_SCALE:
        // Never refused: the window takes a scale above 0, clamped to the
        // setting's range, and keeps the setting for anything else.
        o->scale = leading_number(v);
        break;
    case OPT_HEADLESS: break;
    case OPT_FRAMES:
        o->frames = leading_number(v);
        o->frames_given = true;
        break;
    case OPT_ZAPPER_PORT:
        if (!(v[0] >= '0' && v[0] <= '2' && v[1] == '\0')) return fail(message, size, "--zapper-port: 0, 1 or 2\n");
        o->zapper_port = v[0] - '0';
        break;
    case OPT_ZAPPER_INPUT: o->zapper_input = v; break;
    case OPT_REGION: {
        static const char* const words[] = {"ntsc", "pal"};
        int i;
        if (!pick_word(v, words, 2, &i)) return fail(message, size, "--region: ntsc or pal\n");
        o->region = i;
        break;
    }
    case OPT_EXTRA_SCANLINES: {
        i64 n;
        if (!all_digits(v, v + std::strlen(v), &n) || n > 262)
            return fail(message, size, "--extra-scanlines: 0..262\n");
        o->extra_scanlines = static_cast<i32>(n);
        break;
    }
    case OPT_ACCCOIN: o->acccoin = true; break;
    case OPT_HASH_OUT: o->hash_out = v; break;
    case OPT_TRACE_FRAME: o->trace_frame = leading_number(v); break;
    case OPT_TRACE_OUT: o->trace_out = v; break;
    case OPT_SCREENSHOT: o->screenshot = v; break;
    case OPT_SHOT_EVERY: o->shot_every = leading_number(v); break;
    case OPT_STATE_FRAME: o->state_frame = leading_number(v); break;
    case OPT_STATE_OUT: o->state_out = v; break;
    case OPT_WAV_OUT: o->wav_out = v; break;
    case OPT_CONSOLE: {
        static const char* const words[] = {"default", "nes", "famicom"};
        int i;
        if (!pick_word(v, words, 3, &i)) return fail(message, size, "--console: nes, famicom or default\n");
        o->console_type = i;
        o->console_given = true;
        break;
    }
    case OPT_MEM_FRAME: o->mem_frame = leading_number(v); break;
    case OPT_MEM_OUT: o->mem_out = v; break;
    case OPT_INTERP_ONLY: cyc_native_enabled = 0; break;
    case OPT_RING_OUT: o->ring_out = v; break;
    case OPT_FRAME_LOG: o->frame_log = v; break;
    case OPT_FRAME_LOG_AT: {
        static const char* const words[] = {"vblank", "compat"};
        int i;
        if (!pick_word(v, words, 2, &i)) return fail(message, size, "--frame-log-at: vblank or compat\n");
        if (i == 1) o->frame_log_compat = true;
        break;
    }
    case OPT_RANGE: {
        const char* colon = std::strchr(v, ':');
        i64 first, last;
        if (!colon || !all_digits(v, colon, &first) ||
            !all_digits(colon + 1, colon + 1 + std::strlen(colon + 1), &last) || last < first) {
            std::snprintf(message, size, "%s: expected FIRST:LAST\n", row.name);
            return false;
        }
        // The option whose third character is 'r' is the ring's.
        if (row.name[2] == 'r') {
            o->ring_first = first;
            o->ring_last = last;
        } else {
            o->frame_log_first = first;
            o->frame_log_last = last;
        }
        break;
    }
    case OPT_FDS_BIOS: o->fds_bios = v; break;
    case OPT_FDS_BOOT_DISK:
        if (std::strcmp(v, "none") == 0) {
            o->fds_boot_disk = -1;
            break;
        }
        o->fds_boot_disk = disk_side_parse(v);
        if (o->fds_boot_disk < 0) return fail(message, size, "--fds-boot-disk: none or a side\n");
        break;
    case OPT_FDS_EVENT:
        if (!disk_event_parse_option(v))
            return fail(message, size, "--fds-event: FRAME:eject, FRAME:insert[=SIDE] or FRAME:select=SIDE\n");
        break;
    case OPT_FDS_PROFILE: {
        static const char* const words[] = {"compat", "compat2", "hardware"};
        int i;
        if (!pick_word(v, words, 3, &i)) return fail(message, size, "--fds-profile: compat, compat2 or hardware\n");
        o->fds_profile = i;
        break;
    }
    case OPT_FDS_CRC: {
        static const char* const words[] = {"computed", "compat"};
        int i;
        if (!pick_word(v, words, 2, &i)) return fail(message, size, "--fds-crc: computed or compat\n");
        o->fds_crc = i;
        break;
    }
    case OPT_FDS_CRC_CHECK: o->fds_crc_check = true; break;
    case OPT_FDS_WRITE_PROTECT: o->fds_write_protect = true; break;
    case OPT_FDS_WRITE_AT: {
        static const char* const words[] = {"head", "compat"};
        int i;
        if (!pick_word(v, words, 2, &i)) return fail(message, size, "--fds-write-at: head or compat\n");
        o->fds_write_at = i;
        break;
    }
    case OPT_FDS_IMPORT_IPS: o->fds_import_ips = v; break;
    case OPT_FDS_EXPORT_IPS: o->fds_export_ips = v; break;
    case OPT_NO_SAVE: o->no_save = true; break;
    case OPT_FDS_HLE: o->fds_hle = v; break;
    case OPT_REALTIME: o->realtime = true; break;
    case OPT_PRESENT_OUT: o->present_out = v; break;
    case OPT_PRESENT_EVERY: o->present_every = leading_number(v); break;
    case OPT_PRESENT_SIZE: {
        int w, h;
        if (std::sscanf(v, "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0)
            return fail(message, size, "--present-size: WxH\n");
        o->present_width = w;
        o->present_height = h;
        break;
    }
    case OPT_REPLAY_VIDEO: {
        int m, w, dw, dh;
        char tail;
        if (std::sscanf(v, "%d,%d,%d,%d%c", &m, &w, &dw, &dh, &tail) != 4 || m < 0)
            return fail(message, size, "--replay-video: MODE,WIDTH,DRAWABLE_W,DRAWABLE_H\n");
        o->replay_video_mode = m;
        o->replay_video_width = w;
        o->replay_video_dw = dw;
        o->replay_video_dh = dh;
        break;
    }
    case OPT_REPLAY_VIEW: {
        int n;
        char tail;
        if (std::sscanf(v, "%d%c", &n, &tail) != 1 || n < 0)
            return fail(message, size, "--replay-view: nonnegative view mode\n");
        o->replay_view = n;
        break;
    }
    case OPT_SAVE_STATE: {
        const char* colon = std::strchr(v, ':');
        i64 frame;
        if (!colon || !all_digits(v, colon, &frame) || colon[1] == '\0' || !add_save_state(o, frame, colon + 1))
            return fail(message, size, "--save-state: FRAME:FILE\n");
        break;
    }
    case OPT_LOAD_STATE: o->load_state = v; break;
    case OPT_REPLAY_EXACT: o->replay_exact = true; break;
    case OPT_MODS_ROOT: o->mods_root = v; break;
    case OPT_VIRTUAL_PAD: o->virtual_pad = v; return hand_to_window(row, v, message, size);
    case OPT_CONFIG: o->config = v; return hand_to_window(row, v, message, size);
    case OPT_WINDOW_VALUE: return hand_to_window(row, v, message, size);
    case OPT_WINDOW_FLAG: window_parse_option(row.name, ""); break;
    case OPT_MISS_LOG: o->miss_log = v; break;
    case OPT_CAPTURE_LOG: o->capture_log = v; break;
    case OPT_RAM_VIEW_LIST: o->ram_view_list = v; break;
    }
    return true;
}

}  // namespace

void run_options_init(RunOptions* o) {
    std::memset(o, 0, sizeof *o);
    o->spam_page = -1;
    o->spam_seed = 1;
    o->barcode_module_cycles = 1000;
    o->frames = 600;
    o->zapper_port = -1;
    o->region = -1;
    o->extra_scanlines = -1;
    o->trace_frame = -1;
    o->state_frame = -1;
    o->mem_frame = -1;
    o->ring_last = -1;
    o->frame_log_last = -1;
    o->replay_video_mode = -1;
    o->replay_view = -1;
}

void run_options_free(RunOptions* o) {
    std::free(o->save_states);
    o->save_states = nullptr;
    o->save_state_count = 0;
}

bool run_options_parse(int argc, char** argv, RunOptions* o, char* message, size_t size) {
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        // An option short of its value matches nothing: it is refused as an
        // unknown word below.
        const OptionRow* matched = nullptr;
        for (const OptionRow& row : option_table) {
            if (std::strcmp(word, row.name) == 0 && i + row.values < argc) {
                matched = &row;
                break;
            }
        }
        if (matched) {
            const char* v = matched->values >= 1 ? argv[i + 1] : nullptr;
            const char* v2 = matched->values >= 2 ? argv[i + 2] : nullptr;
            i += matched->values;
            if (matched->headless) o->headless = true;
            if (!apply_option(*matched, v, v2, o, message, size)) return false;
            continue;
        }
        if (word[0] != '-' && !o->content_path) {
            o->content_path = word;
            continue;
        }
        bool error = false;
        int index = i;
        if (!game_option_match(argc, argv, &index, &error))
            return fail_naming(message, size, "unknown argument: %s\n", text_escaped(word).c_str());
        if (error) {
            o->needs_value = true;
            return fail_naming(message, size, "%s needs a value\n", text_escaped(word).c_str());
        }
        i = index;
    }
    return true;
}

void run_options_usage(FILE* out, const char* program) {
    static const char* const lines[] = {
        "       [--save-file FILE] (raw battery RAM/EEPROM, loaded and atomically saved)",
        "       [--datach-save-file FILE] (shared internal EEPROM)",
        "       [--barcode DIGITS --barcode-frame N --barcode-module-cycles N]",
        "       headless: [--frames N] [--acccoin] [--hash-out FILE]",
        "       [--spam PAGE ROW] [--spam-seed N] [--spam-no-dpad] [--input FILE]",
        "       [--trace-frame N --trace-out FILE] [--state-frame N --state-out FILE]",
        "       [--miss-log FILE] [--capture-log FILE] [--ram-view-list FILE]",
        "       [--screenshot FILE [--shot-every N]] [--wav-out FILE]",
        "       [--console nes|famicom|default]",
        "       [--frame-log FILE [--frame-log-frames A:B]] [--ring-out FILE [--ring-frames A:B]]",
        "       FDS: [--fds-bios FILE] [--fds-boot-disk none|SIDE] [--fds-event F:ACTION]",
        "            [--fds-profile compat|compat2|hardware] [--fds-crc computed|compat]",
        "            [--fds-crc-check] [--fds-write-protect] [--fds-write-at head|compat]",
        "            [--save-file FILE | --no-save] [--fds-import-ips FILE] [--fds-export-ips FILE]",
        "            [--fds-hle auto-swap,fast-load|all|off] [--realtime]",
        "       [--save-state F:FILE] [--load-state FILE] [--mods-root DIR]",
        "       [--region ntsc|pal] (game default, or NES 2.0 header)",
        "       [--extra-scanlines N] MMC1/MMC3 CPU budget enhancement, 0..262 (0: stock)",
        "       [--zapper-port N] [--zapper-input FILE] FRAME X Y TRIGGER schedule",
        "       window: [--pause-unfocused] [--tcp PORT] [--config FILE]",
        "       [--present-out FILE [--present-every N] [--present-size WxH]]",
    };
    std::fprintf(out, "usage: %s <rom.nes | disk.fds> [--interp-only] [--align N] [--scale N]\n",
                 text_escaped(program).c_str());
    for (const char* line : lines) {
        std::fputs(line, out);
        std::fputc('\n', out);
    }
    game_options_usage(out);
}

void run_options_files(const RunOptions& o, std::vector<RunFile>* out) {
    for (const OptionRow& row : option_table) {
        if (row.id == OPT_SAVE_STATE) {
            for (size_t i = 0; i < o.save_state_count; ++i) {
                const ScheduledSaveState& s = o.save_states[i];
                if (s.file && *s.file)
                    out->push_back({row.name, s.file, row.role,
                                    std::string(row.name) + " " + std::to_string(s.frame) + ":" + s.file});
            }
            continue;
        }
        const char* path = row.file ? row.file(o) : nullptr;
        if (path && *path) out->push_back({row.name, path, row.role, std::string(row.name) + " " + path});
    }
    // The game's own options, each as often as it was given with another
    // file: each opens its file.
    const char* value = nullptr;
    const size_t first = out->size();
    for (size_t i = 0; const GameCliOption* row = game_queued_option(i, &value); ++i) {
        if (row->role == FileRole::None || !value || !*value) continue;
        const std::string said = std::string(row->name) + " " + value;
        if (std::none_of(out->begin() + first, out->end(), [&](const RunFile& f) { return f.said == said; }))
            out->push_back({row->name, value, row->role, said});
    }
}

// The environment variables this program reads that name a file or a folder:
// the run's places take the files from here (app/output_places.cpp).
const RunVariable run_variables[] = {
    // The event ring's dump, written as the run ends.
    {"TARVIK_CYC_RING_DUMP", FileRole::Written, false, "", true},
    // The window's pacing log.
    {"CYC_PACING_LOG", FileRole::Written, true, "", false},
    // A netplay launch record: this game has no netplay, and answers it in
    // "<record>.status" without reading it.
    {"ZINDEL_NETPLAY_LAUNCH", FileRole::Written, true, ".status", false},
    // Where the window's replay recording goes and prunes its own earlier
    // recordings (host/replay.cpp chooses among them).
    {"TARVIK_REPLAY_DIR", FileRole::Folder, true, "", false},
    {"TARVIK_DIAGNOSTICS_DIR", FileRole::Folder, true, "", false},
    {"XDG_DATA_HOME", FileRole::Folder, true, "", false},
    {"HOME", FileRole::Folder, true, "", false},
};
const size_t run_variable_count = std::size(run_variables);

void run_variable_files(bool window, const char* exit_dump, std::vector<RunFile>* out) {
    for (const RunVariable& v : run_variables) {
        if (v.role == FileRole::Folder || (v.window_only && !window)) continue;
        const char* value = v.at_exit ? exit_dump : std::getenv(v.name);
        if (!value || !*value) continue;
        RunFile f{v.name, std::string(value) + v.suffix, v.role, std::string(v.name) + "=" + value, v.at_exit};
        if (*v.suffix) f.said += " (its " + std::string(v.suffix) + ", " + f.path + ")";
        out->push_back(std::move(f));
    }
}

bool run_option_row(size_t i, RunOptionInfo* out) {
    if (i >= std::size(option_table)) return false;
    const OptionRow& row = option_table[i];
    *out = {row.name, row.values, row.headless != 0, row.role};
    return true;
}
