// The headless run. Outputs are opened once at set-up and written per frame;
// every file the run will create is checked at set-up, so a run never finishes
// with an output silently missing.
#include "app/headless.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "cart/cart.h"
#include "core/apu.h"
#include "core/audio_out.h"
#include "core/bus.h"
#include "core/dma.h"
#include "core/event_ring.h"
#include "core/file_io.h"
#include "core/machine.h"
#include "core/native.h"
#include "core/ppu.h"
#include "core/ram_views.h"
#include "core/run_loop.h"
#include "core/text_escape.h"
#include "core/trace.h"
#include "disk/fds.h"
#include "disk/fds_commands.h"
#include "disk/fds_hle.h"
#include "disk/fds_save.h"
#include "disk/fds_swap.h"
#include "host/acccoin.h"
#include "host/capture_log.h"
#include "host/cheats.h"
#include "host/end_signal.h"
#include "host/game_module.h"
#include "host/hook_sites.h"
#include "host/input_script.h"
#include "host/isolated_call.h"
#include "host/screenshot.h"
#include "host/state.h"
#include "host/writers.h"
#include "window/window_entry.h"

namespace {

constexpr i32 kDefaultAudioRate = 48000;
constexpr int kAudioBlock = 4096;
// The driver's own bounds: 3,600 boot frames, 72,000 running, 120 settling, plus
// room for its START retries.
constexpr i64 kAcccoinBootFrames = 3601;
constexpr i64 kAcccoinFrameCap = 90000;

struct Headless {
    FILE* hash_out;
    FILE* trace_out;
    FILE* frame_log;
    FILE* wav;
    i32 wav_rate;
    u32 wav_samples;
    bool wav_full;
    bool wav_streamed;  // its one header written first, its sizes unknown
    int wav_error;      // what the first failed write to it met
    bool frame_log_failed;
    int frame_log_error;  // what the first failed record met
    bool output_failed;   // a dump, picture or log could not be written
    AccuracyCoinDriver driver;
    SpamRunner spam;
    i64 frame;
    double start_time;
    double deadline;
    u32 argb[PPU_WIDTH * PPU_HEIGHT];
};
Headless hl;

double now_seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Room for the reason an output could not be written: a path and a few words.
constexpr size_t kWhySize = 1200;

// "cannot write PATH: REASON". The reason is the file layer's, or, where none
// was given (a write cut short mid-run), the system's word for `error`, taken
// as the write failed: a stream's later calls keep only the mark of it.
void say_unwritten(const char* path, const char* why, int error) {
    const char* reason = why && why[0] ? why : error ? std::strerror(error) : "a write to it failed";
    std::fprintf(stderr, "cannot write %s: %s\n", text_escaped(path).c_str(), text_escaped(reason).c_str());
}

bool refuse_unwritable(const char* path) {
    // Asked of the walk, which creates nothing: a probe that made the file
    // and removed it again would take the player's own link with it.
    char why[kWhySize] = "";
    if (!path || file_can_write(path, why, sizeof why)) return false;
    say_unwritten(path, why, errno);
    return true;
}

// A file written as the run goes: found by the walk (the player's own link
// followed, another user's refused) and opened without waiting.
FILE* open_or_refuse(const char* path) {
    char why[kWhySize] = "";
    FILE* f = file_create_out_stream(path, why, sizeof why);
    if (!f) say_unwritten(path, why, errno);
    return f;
}

// Closes a stream output; false, said with its reason, when a write to it
// failed as the run went or at the close. A stream keeps the bytes a failed
// write could not put down, so the close meets the same error again; where
// it does not, `error` is what was seen when the failure was, and the first
// failure's word is the one said.
bool close_output(FILE* f, const char* path, bool failed, int error) {
    failed = failed || std::ferror(f) != 0;
    errno = 0;
    if (!failed && std::fflush(f) != 0) {
        failed = true;
        if (!error) error = errno ? errno : EIO;
    }
    errno = 0;
    if (std::fclose(f) != 0) {
        failed = true;
        if (!error) error = errno;
    }
    if (failed) say_unwritten(path, nullptr, error);
    return !failed;
}

// A file written whole at one moment, made in memory first. It is put in
// place as the player keeps files (the old one whole until the new one is),
// or written into what stands at the name where that is no file to replace
// (a FIFO the player reads, a device, standard output).
struct WholeText {
    char* text = nullptr;
    size_t size = 0;
    FILE* f = nullptr;
};

FILE* whole_begin(WholeText* w) {
    w->f = open_memstream(&w->text, &w->size);
    return w->f;
}

// The mode word of an output the player keeps: the bits a new file of theirs
// would have, and an old file of their own keeps its own.
constexpr unsigned kOutputMode = 0644 | FILE_LESS_UMASK | FILE_KEEP_OWN_MODE;

// Puts the text in place; false with the reason said on stderr.
bool whole_put(WholeText* w, const char* path, unsigned mode = kOutputMode) {
    bool ok = w->f && std::fclose(w->f) == 0 && w->text;
    w->f = nullptr;
    char why[kWhySize] = "";
    // The text is made in memory: only memory can have run out here.
    if (!ok) std::snprintf(why, sizeof why, "%s", std::strerror(ENOMEM));
    if (ok) ok = file_write_output(path, w->text, w->size, mode, why, sizeof why);
    if (!ok) say_unwritten(path, why, errno);
    std::free(w->text);
    w->text = nullptr;
    return ok;
}

double share(u64 part, u64 all) { return all ? static_cast<double>(part) * 100.0 / static_cast<double>(all) : 0.0; }

const char* present_mode_name(int mode) {
    switch (mode) {
    case PRESENT_STOCK: return "stock";
    case PRESENT_16_9: return "16:9";
    case PRESENT_21_9: return "21:9";
    case PRESENT_32_9: return "32:9";
    case PRESENT_FIT: return "fit";
    default: return "?";
    }
}

void drain_audio() {
    if (!hl.wav) return;
    static i16 block[kAudioBlock];
    static u8 bytes[kAudioBlock * 2];
    for (;;) {
        i32 n = audio_read(block, kAudioBlock);
        if (n <= 0) break;
        if (hl.wav_full) continue;  // keep the ring drained; nothing more fits the file
        game_module_audio_filter(block, static_cast<size_t>(n));
        u32 room = wav_room(hl.wav_samples);
        u32 take = static_cast<u32>(n) < room ? static_cast<u32>(n) : room;
        for (u32 i = 0; i < take; ++i) {
            bytes[2 * i] = static_cast<u8>(block[i]);
            bytes[2 * i + 1] = static_cast<u8>(static_cast<u16>(block[i]) >> 8);
        }
        // The first failure's error is kept as it happens: a full disk or a
        // file-size limit is met here, and no later call of the stream's
        // still knows which it was.
        if (std::fwrite(bytes, 2, take, hl.wav) != take && !hl.wav_error) hl.wav_error = errno ? errno : EIO;
        hl.wav_samples += take;
        if (take < static_cast<u32>(n)) {
            hl.wav_full = true;
            std::fprintf(stderr,
                         "audio: the WAV file is full at %u samples (its size fields are 32-bit); "
                         "later samples are not written\n",
                         hl.wav_samples);
        }
    }
}

void write_hash_line(i64 k) {
    CpuSnapshot s;
    cyc_cpu_snapshot(&s);
    std::fprintf(hl.hash_out,
                 "%ld trace=%016llX mem=%016llX PC=%04X A=%02X X=%02X Y=%02X S=%02X P=%02X int=%u%u cycles=%llu "
                 "hw=%016llX\n",
                 static_cast<long>(k), static_cast<unsigned long long>(cyc_trace.digest),
                 static_cast<unsigned long long>(cyc_state_hash()), s.pc, s.a, s.x, s.y, s.s, s.status & 0xFF,
                 (s.status >> 8) & 1u, s.irq_pending ? 1u : 0u, static_cast<unsigned long long>(cyc_cpu_cycles()),
                 static_cast<unsigned long long>(cyc_hw_hash()));
}

void dump_to(const char* path, void (*dump)(FILE*), unsigned mode = kOutputMode) {
    WholeText w;
    if (FILE* f = whole_begin(&w)) dump(f);
    if (!whole_put(&w, path, mode)) hl.output_failed = true;
}

bool write_screenshot(const char* path) {
    cyc_frame_argb(hl.argb);
    char why[kWhySize] = "";
    if (png_write_rgb(path, hl.argb, PPU_WIDTH, PPU_HEIGHT, why, sizeof why)) return true;
    say_unwritten(path, why, errno);
    hl.output_failed = true;
    return false;
}

// The largest miss log this cartridge can have: a line of at most 32 bytes for
// each byte of its program and for each address of the RAM notes, and the
// header. A bigger file is no miss log of this game's.
u64 miss_log_limit() { return (static_cast<u64>(cyc_cart.prg_size) + 65536) * 32 + 4096; }

// Miss log: the ROM counts of earlier runs are merged in before the rewrite,
// from a file of its own only: what is no such file (a pipe, a FIFO, a
// device, standard output by any of its names) takes this run's log alone,
// as it takes every other output, and nothing is read of it.
// False when an earlier log stands there but cannot be read: its counts are
// not to be replaced by this run's alone.
bool miss_log_merge(const char* path, u32* counts, u64 keys) {
    if (!file_output_replaces(path)) return true;
    bool missing = false;
    char why[1024] = "";
    FILE* f = file_read_stream(path, &missing, miss_log_limit(), why, sizeof why);
    if (!f) {
        if (missing) return true;
        std::fprintf(stderr, "miss-log %s: cannot read the earlier log (%s); not rewritten\n", text_escaped(path).c_str(),
                     text_escaped(why).c_str());
        hl.output_failed = true;
        return false;
    }
    const u32 pages = static_cast<u32>(cyc_cart.prg_size / 4096);
    char line[128];
    while (std::fgets(line, sizeof line, f)) {
        if (line[0] == '#') continue;
        unsigned a = 0, b = 0, count = 1;
        u32 page = 0, address = 0;
        int n;
        if ((n = std::sscanf(line, "4k:%x:%x %u", &a, &b, &count)) >= 2) {
            page = a;
            address = b;
        } else if ((n = std::sscanf(line, "%x:%x %u", &a, &b, &count)) >= 2) {
            if (a >= (pages + 1) / 2) continue;
            address = b;
            page = pages ? ((a * 2 + (b >> 12 & 1)) & (pages - 1)) : 0;
        } else if ((n = std::sscanf(line, "%x %u", &a, &count)) >= 1) {
            address = a;
            if (address < 0x8000 || address > 0xFFFF) continue;
            page = cart_prg_bank_4k(static_cast<u16>(address));
        } else {
            continue;
        }
        if (address < 0x8000 || address > 0xFFFF || page >= pages) continue;
        u64 key = static_cast<u64>(page) << 15 | (address & 0x7FFF);
        if (key >= keys) continue;
        u64 sum = static_cast<u64>(counts[key]) + count;
        counts[key] = sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(sum);
    }
    std::fclose(f);
    return true;
}

void miss_log_finish(const char* path) {
    ExecStats& st = cyc_exec_stats;
    const u64 keys = cyc_prg_key_space();
    u32 counted = 0;
    for (u64 k = 0; k < keys; ++k)
        if (st.bank_counts[k]) ++counted;
    if (!miss_log_merge(path, st.bank_counts, keys)) return;
    WholeText w;
    if (FILE* f = whole_begin(&w)) {
        const char* name = cyc_program->program_name ? cyc_program->program_name : "cyc_interp";
        std::fprintf(f,
                     "# ROM instruction starts executed by the interpreter: PRG bank, address, count.\n"
                     "# Written by %s --miss-log (merged across runs).\n",
                     name);
        for (u64 k = 0; k < keys; ++k) {
            if (!st.bank_counts[k]) continue;
            i32 page = 0;
            u16 address = 0;
            cyc_prg_key_split(static_cast<u32>(k), &page, &address);
            std::fprintf(f, "4k:%02X:%04X %u\n", page, static_cast<unsigned>(0x8000u | (k & 0x7FFF)),
                         st.bank_counts[k]);
        }
        u32 ram = 0, one = 0, several = 0;
        for (u32 a = 0; a < 65536; ++a)
            if (st.addr_counts[a]) ++ram;
        if (ram) {
            std::fprintf(f,
                         "#\n# %u RAM addresses also started an instruction this run (not seedable).\n"
                         "# 'opcodes' is how many distinct opcode bytes ever began an instruction\n"
                         "# there; 1 means only operands change at that address.\n# address count opcodes\n",
                         ram);
            for (u32 a = 0; a < 65536; ++a) {
                if (!st.addr_counts[a]) continue;
                u32 ops = 0;
                for (int b = 0; b < 32; ++b) ops += static_cast<u32>(__builtin_popcount(st.opcode_sets[a * 32 + b]));
                if (ops <= 1)
                    ++one;
                else
                    ++several;
                std::fprintf(f, "# %04X %u %u\n", a, st.addr_counts[a], ops);
            }
            std::fprintf(f, "# %u addresses with one opcode, %u with several\n", one, several);
        }
    }
    if (!whole_put(&w, path)) {
        hl.output_failed = true;
        return;
    }
    std::printf("miss-log: %u ROM addresses started an instruction on the interpreter this run -> %s\n", counted,
                text_escaped(path).c_str());
}

void miss_tables_free() {
    ExecStats& st = cyc_exec_stats;
    std::free(st.bank_counts);
    std::free(st.addr_counts);
    std::free(st.opcode_sets);
    st.bank_counts = nullptr;
    st.addr_counts = nullptr;
    st.opcode_sets = nullptr;
}

void print_report(const RunOptions& o, bool timed_out) {
    const ExecStats& st = cyc_exec_stats;
    const bool native = cyc_native_enabled && cyc_program->program_name;
    const u64 all = cyc_cpu_cycles();
    std::printf("mode=%s frames=%ld cycles=%llu native_cycles=%llu (%.1f%%)%s\n", native ? "native" : "interp-only",
                static_cast<long>(hl.frame), static_cast<unsigned long long>(all),
                static_cast<unsigned long long>(st.native_cycles), share(st.native_cycles, all),
                timed_out ? " TIMEOUT" : "");
    std::printf("native_intervals: cycles=%llu spans=%llu\n", static_cast<unsigned long long>(cyc_span_cycles),
                static_cast<unsigned long long>(cyc_span_count));
    std::printf("sprite_output_spans: spans=%llu dots=%llu\n", static_cast<unsigned long long>(ppu_batch_calls),
                static_cast<unsigned long long>(ppu_batch_dots));
    std::printf("raster_output_tiles: tiles=%llu\n", static_cast<unsigned long long>(ppu_raster_tiles));
    std::printf("apu_event_spans: spans=%llu cycles=%llu\n", static_cast<unsigned long long>(apu_event_spans),
                static_cast<unsigned long long>(apu_event_span_cycles));
    if (all) {
        if (cyc_program->info->view_count || st.view_cycles)
            std::printf("  native: ROM %llu (%.1f%%)  RAM views %llu (%.1f%%)\n",
                        static_cast<unsigned long long>(st.native_cycles - st.view_cycles),
                        share(st.native_cycles - st.view_cycles, all), static_cast<unsigned long long>(st.view_cycles),
                        share(st.view_cycles, all));
        if (native && st.native_cycles != all) {
            std::printf(
                "  interpreted: ROM %llu (%.1f%%, add to cycle_seed_file)  RAM %llu (%.1f%%, CPU RAM code no "
                "view covers: --capture-log)",
                static_cast<unsigned long long>(st.interp_rom_cycles), share(st.interp_rom_cycles, all),
                static_cast<unsigned long long>(st.interp_ram_cycles), share(st.interp_ram_cycles, all));
            if (st.interp_wram_cycles)
                std::printf("  $6000+ %llu (%.1f%%, cartridge RAM, or ROM below $8000)",
                            static_cast<unsigned long long>(st.interp_wram_cycles), share(st.interp_wram_cycles, all));
            if (st.interp_io_cycles)
                std::printf("  $2000-$5FFF %llu (%.1f%%)", static_cast<unsigned long long>(st.interp_io_cycles),
                            share(st.interp_io_cycles, all));
            std::printf("\n");
        }
    }
    if (cyc_program->info->view_count) {
        const RamViewStats& v = cyc_view_stats;
        std::printf(
            "  ram views: %u compiled (%u usable here), %llu entries, %llu validated, %llu rejected, %llu "
            "invalidated by stores, %llu block exits after code stores, %llu RAM instructions interpreted\n",
            cyc_program->info->view_count, cyc_view_count(), static_cast<unsigned long long>(v.entries),
            static_cast<unsigned long long>(v.validated), static_cast<unsigned long long>(v.rejected),
            static_cast<unsigned long long>(v.invalidated), static_cast<unsigned long long>(v.block_exits),
            static_cast<unsigned long long>(v.ram_interpreted));
    }
    if (hook_site_count()) {
        CycModHookStats h;
        cyc_mod_hook_stats(-1, &h);
        CycModCallStats c;
        cyc_mod_call_stats(&c);
        std::printf(
            "mod hooks: %u sites, %llu callbacks run, %llu handled, %llu content mismatches; isolated calls: "
            "%llu in %llu scopes, %llu cycles, %llu failed\n",
            hook_site_count(), static_cast<unsigned long long>(h.callbacks), static_cast<unsigned long long>(h.handled),
            static_cast<unsigned long long>(h.mismatches), static_cast<unsigned long long>(c.calls),
            static_cast<unsigned long long>(c.scopes), static_cast<unsigned long long>(c.cycles),
            static_cast<unsigned long long>(c.failed));
    }
    if (o.present_out) {
        PresentStats ps;
        present_stats(&ps);
        std::printf("present: width %d (%s), %llu composed, %llu pillarboxed, %llu native\n", present_width(),
                    present_mode_name(present_mode()), static_cast<unsigned long long>(ps.frames_composed),
                    static_cast<unsigned long long>(ps.frames_pillarboxed),
                    static_cast<unsigned long long>(ps.frames_native));
    }
}

void close_file(FILE** f) {
    if (*f) std::fclose(*f);
    *f = nullptr;
}

}  // namespace

void headless_teardown() {
    cyc_frame_event_hook_uninstall(frame_log_vblank_hook);
    frame_log_hook_setup(nullptr, 0, -1);
    cyc_trace.file = nullptr;
    close_file(&hl.hash_out);
    close_file(&hl.trace_out);
    close_file(&hl.frame_log);
    close_file(&hl.wav);
    miss_tables_free();
    zapper_script_free();
    input_script_reset();
}

bool headless_setup(const RunOptions& o) {
    std::memset(&hl, 0, sizeof hl);
    if (o.spam_page >= 0 && o.acccoin) {
        // The random-input runner owns port 0, so the AccuracyCoin driver would never
        // step and its end would never come.
        std::fputs("--spam and --acccoin cannot be combined\n", stderr);
        return false;
    }
    // Files written later in the run (or at its end) are checked now, so a bad
    // path ends the run before any frame rather than losing the output quietly.
    if (refuse_unwritable(o.state_out) || refuse_unwritable(o.mem_out) || refuse_unwritable(o.screenshot) ||
        refuse_unwritable(o.ring_out) || refuse_unwritable(o.miss_log) || refuse_unwritable(o.present_out) ||
        refuse_unwritable(o.capture_log) || refuse_unwritable(o.ram_view_list))
        return false;
    // The series' numbered names were found to fit, for every frame they
    // number, with the places of the outputs.

    if (o.hash_out) {
        if (!(hl.hash_out = open_or_refuse(o.hash_out))) return false;
        cyc_trace.enabled = 1;
    }
    if (o.trace_out && o.trace_frame >= 0) {
        if (!(hl.trace_out = open_or_refuse(o.trace_out))) return false;
        cyc_trace.enabled = 1;
    }
    if (o.capture_log) cyc_capture_enable();
    if (o.miss_log) {
        ExecStats& st = cyc_exec_stats;
        const u64 keys = cyc_prg_key_space();
        st.bank_counts = static_cast<u32*>(std::calloc(keys ? keys : 1, sizeof(u32)));
        st.addr_counts = static_cast<u32*>(std::calloc(65536, sizeof(u32)));
        st.opcode_sets = static_cast<u8*>(std::calloc(65536, 32));
        if (!st.bank_counts || !st.addr_counts || !st.opcode_sets) {
            miss_tables_free();
            std::fprintf(stderr, "--miss-log: cannot allocate the miss tables (%llu PRG keys)\n",
                         static_cast<unsigned long long>(keys));
            return false;
        }
    }
    if (o.frame_log) {
        if (!(hl.frame_log = open_or_refuse(o.frame_log))) return false;
        if (!frame_log_write_header(hl.frame_log)) {
            say_unwritten(o.frame_log, nullptr, errno);
            return false;
        }
        if (o.frame_log_compat) {
            frame_log_hook_setup(hl.frame_log, o.frame_log_first, o.frame_log_last);
            cyc_frame_event_hook_install(frame_log_vblank_hook, 240);
        }
    }
    const i32 rate = static_cast<i32>(game_module_audio_rate(kDefaultAudioRate));
    if (o.wav_out) {
        if (!audio_start(rate)) {
            std::fprintf(stderr, "%s has no audio output\n", cyc_runtime_name());
        } else {
            if (!(hl.wav = open_or_refuse(o.wav_out))) return false;
            hl.wav_rate = rate;
            // What cannot be rewound (a pipe, a FIFO, a terminal, a file
            // opened for appending) takes the one header a streamed WAV
            // carries; a file takes its sizes at the end.
            hl.wav_streamed = !wav_can_rewind(hl.wav);
            const bool begun =
                hl.wav_streamed ? wav_write_stream_header(hl.wav, rate) : wav_write_header(hl.wav, rate, 0);
            if (!begun) hl.wav_error = errno ? errno : EIO;
            std::printf("audio: %d Hz, %s output stage%s\n", rate, cyc_console_type_name(cyc_console_type()),
                        cyc_audio.chosen_type == 0 ? " (the board's default)" : "");
        }
    }
    acccoin_driver_init(&hl.driver);
    if (o.spam_page >= 0)
        spam_runner_init(&hl.spam, cyc_cart.prg_rom, cyc_cart.prg_size, static_cast<int>(o.spam_page),
                         static_cast<int>(o.spam_row), static_cast<u32>(o.spam_seed), !o.spam_no_dpad);
    if (o.input_path && !input_script_load(o.input_path)) return false;
    if (o.zapper_input) {
        if (o.zapper_port < 0) {
            std::fputs("--zapper-input needs a Zapper port\n", stderr);
            return false;
        }
        char message[512];
        if (!zapper_script_load(o.zapper_input, hl.frame, message, sizeof message)) {
            std::fputs(message, stderr);
            return false;
        }
    }
    if (o.load_state) {
        char message[256];
        if (!cyc_state_load_file(o.load_state, message, sizeof message)) {
            std::fprintf(stderr, "--load-state %s: %s\n", text_escaped(o.load_state).c_str(),
                         text_escaped(message).c_str());
            return false;
        }
        game_module_state_loaded();
        // The frame count the state carries: the disk host section's when it had
        // one, else the one in the file's header.
        hl.frame = disk_host_loaded_frame >= 0 ? disk_host_loaded_frame : cyc_event_ring.frame;
        disk_events_skip_before(hl.frame);
        cheat_schedule_skip_to(hl.frame);
    }
    hl.start_time = now_seconds();
    hl.deadline = hl.start_time;
    return true;
}

bool headless_run(const RunOptions& o, HeadlessEnd* end) {
    std::memset(end, 0, sizeof *end);
    end->outputs_ok = true;
    end->acccoin = o.acccoin;
    const i64 limit = o.frames;
    const bool frame_limited = !o.acccoin || o.frames_given;
    // A cartridge without the test table (or whose RAM looks like a ready menu
    // that never starts a run) would keep the driver pressing START for ever:
    // such a run ends as a timeout.
    const bool has_table = acccoin_row_result_address(cyc_cart.prg_rom, cyc_cart.prg_size, 0, 0) != 0;
    const i64 acccoin_cap = has_table ? kAcccoinFrameCap : kAcccoinBootFrames;
    for (;;) {
        // Asked to end by a signal: the run ends here as at its last frame.
        if (end_signal_received) break;
        if (o.acccoin && hl.driver.done) break;
        if (o.acccoin && hl.frame >= acccoin_cap) {
            hl.driver.timed_out = 1;
            break;
        }
        if (frame_limited && hl.frame >= limit) break;
        const i64 k = hl.frame;
        u8* ram = cyc_ram();
        if (o.barcode && k == o.barcode_frame)
            cyc_datach_barcode(o.barcode, static_cast<u32>(std::min<u64>(o.barcode_module_cycles, 0xFFFFFFFFu)));
        if (o.spam_page >= 0) {
            input_set_port(0, spam_runner_step(&hl.spam, ram, stdout));
        } else if (o.acccoin) {
            input_set_port(0, acccoin_driver_step(&hl.driver, ram));
        } else {
            input_script_headless_frame(k);
        }
        cyc_trace.file = (hl.trace_out && k == o.trace_frame) ? hl.trace_out : nullptr;
        zapper_script_frame(k);
        const bool disk = fds_is_active();
        if (disk) {
            disk_events_run(k);
            if (!o.replay_exact) disk_assistant_frame(static_cast<u64>(static_cast<double>(k) * 1000.0 / 60.0988), k);
        }
        frame_log_hook_frame(k);
        const double frame_start = now_seconds();
        cheat_frame(k);
        game_module_frame_begin();
        cyc_run_frame();
        game_module_frame_end();
        bool loading = false;
        if (disk) {
            disk_save_policy(k + 1);
            loading = fds_hle_fast_load_active();
            if (loading) {
                ++end->load_frames;
                if (!o.realtime || fds_hle_fast_load_on()) end->load_seconds += now_seconds() - frame_start;
            }
        }
        if (o.realtime && loading && fds_hle_fast_load_on()) {
            hl.deadline = now_seconds();
        } else if (o.realtime) {
            hl.deadline += cyc_frame_period();
            for (;;) {
                double remaining = hl.deadline - now_seconds();
                if (remaining <= 0) break;
                if (remaining > 0.002) {
                    double sleep = remaining - 0.001;
                    timespec ts{static_cast<time_t>(sleep),
                                static_cast<long>((sleep - static_cast<time_t>(sleep)) * 1e9)};
                    nanosleep(&ts, nullptr);
                }
            }
            if (loading) end->load_seconds += now_seconds() - frame_start;
        }
        if (hl.frame_log && !o.frame_log_compat && k >= o.frame_log_first &&
            (o.frame_log_last < 0 || k <= o.frame_log_last)) {
            if (!frame_log_write_record(hl.frame_log, k) && !hl.frame_log_failed) {
                hl.frame_log_failed = true;
                hl.frame_log_error = errno;
            }
        }
        if (hl.hash_out) write_hash_line(k);
        drain_audio();
        // The machine's state is a save state's kin, private as every one of
        // them is: 0600, also over an old file of the player's that was not.
        if (o.state_out && k == o.state_frame) dump_to(o.state_out, cyc_dump_state, 0600);
        if (o.present_out && o.present_every > 0 && k % o.present_every == 0 &&
            !presentation_screenshot_write(o.present_out, k, static_cast<u32>((k + 1) * 1000 / 60.0988), true))
            hl.output_failed = true;
        if (o.screenshot && o.shot_every > 0 && k % o.shot_every == 0) {
            char name[SCREENSHOT_NAME_CAP];
            if (screenshot_numbered_name(o.screenshot, k, name, sizeof name))
                write_screenshot(name);
            else
                std::fprintf(stderr, "cannot write %s (numbered name too long)\n", text_escaped(o.screenshot).c_str());
        }
        if (o.mem_out && k == o.mem_frame) dump_to(o.mem_out, cyc_dump_memories);
        hl.frame = k + 1;
        bool state_failed = false;
        for (size_t i = 0; i < o.save_state_count && !state_failed; ++i) {
            const ScheduledSaveState& ss = o.save_states[i];
            if (ss.frame != k) continue;
            char message[256];
            if (cyc_state_save_output(ss.file, message, sizeof message)) {
                std::printf("state: saved %s after frame %ld\n", text_escaped(ss.file).c_str(), static_cast<long>(k));
            } else {
                std::fprintf(stderr, "--save-state %s: %s\n", text_escaped(ss.file).c_str(),
                             text_escaped(message).c_str());
                state_failed = true;
            }
        }
        if (state_failed) {
            end->outputs_ok = false;
            break;
        }
    }
    cyc_trace.file = nullptr;
    end->run_seconds = now_seconds() - hl.start_time;
    end->acccoin_timed_out = o.acccoin && hl.driver.timed_out;

    if (o.spam_page >= 0)
        std::printf("spam: %d results, %d passed, %d failed\n", hl.spam.results, hl.spam.passed,
                    hl.spam.results - hl.spam.passed);
    print_report(o, end->acccoin_timed_out);
    std::fflush(stdout);

    if (o.ring_out) {
        WholeText w;
        if (FILE* f = whole_begin(&w))
            cyc_event_ring_dump(f, static_cast<u32>(o.ring_first),
                                o.ring_last < 0 ? 0xFFFFFFFFu : static_cast<u32>(o.ring_last));
        if (!whole_put(&w, o.ring_out)) end->outputs_ok = false;
    }
    if (cyc_frame_event_hook_uninstall(frame_log_vblank_hook) && !frame_log_hook_ok() && !hl.frame_log_failed) {
        hl.frame_log_failed = true;
        hl.frame_log_error = frame_log_hook_error();
    }
    if (hl.frame_log) {
        if (!close_output(hl.frame_log, o.frame_log, hl.frame_log_failed, hl.frame_log_error)) end->outputs_ok = false;
        hl.frame_log = nullptr;
    }
    if (o.miss_log && cyc_exec_stats.bank_counts) miss_log_finish(o.miss_log);
    miss_tables_free();
    if (o.capture_log) {
        char why[kWhySize] = "";
        const long variants = cyc_capture_log_write(o.capture_log, cyc_program->program_name, why, sizeof why);
        if (variants < 0) {
            say_unwritten(o.capture_log, why, errno);
            end->outputs_ok = false;
        } else {
            std::printf(
                "capture-log: %llu RAM instructions ran with no view this run; %ld instruction variants -> %s\n",
                static_cast<unsigned long long>(cyc_view_stats.ram_interpreted), variants,
                text_escaped(o.capture_log).c_str());
        }
    }
    if (o.ram_view_list) {
        WholeText w;
        if (FILE* f = whole_begin(&w)) cyc_view_list_write(f);
        if (!whole_put(&w, o.ram_view_list)) end->outputs_ok = false;
    }
    if (hl.wav) {
        // The header's seek puts down what the stream held, and a write it
        // fails is not met again at the close: its error is taken here. A
        // streamed WAV ends with its last sample.
        if (!hl.wav_streamed && !wav_write_header(hl.wav, hl.wav_rate, hl.wav_samples) && !hl.wav_error)
            hl.wav_error = errno ? errno : EIO;
        if (!close_output(hl.wav, o.wav_out, hl.wav_error != 0, hl.wav_error)) end->outputs_ok = false;
        hl.wav = nullptr;
    }
    // A line that did not reach the disk (a full one) is said, as for the
    // other outputs: no run ends with a cut file unreported.
    const struct {
        FILE** file;
        const char* path;
    } logs[] = {{&hl.hash_out, o.hash_out}, {&hl.trace_out, o.trace_out}};
    for (const auto& log : logs) {
        if (!*log.file) continue;
        if (!close_output(*log.file, log.path, false, 0)) end->outputs_ok = false;
        *log.file = nullptr;
    }
    if (o.screenshot) write_screenshot(o.screenshot);
    if (o.present_out &&
        !presentation_screenshot_write(o.present_out, hl.frame - 1, static_cast<u32>(hl.frame * 1000 / 60.0988), false))
        hl.output_failed = true;
    if (hl.output_failed) end->outputs_ok = false;
    zapper_script_free();
    input_script_reset();
    return true;
}

void headless_disk_report(const RunOptions& o, const HeadlessEnd& end) {
    if (!fds_is_active()) return;
    const char* path = disk_save_ctx.save_path;
    const i32 saves = disk_save_ctx.saves_written;
    std::printf(
        "fds: side %d in the drive at exit, %u disk bytes written, %u disk save%s written%s%s, %llu FDS events "
        "recorded\n",
        fds_current_side(), fds_write_count(), static_cast<unsigned>(saves), saves == 1 ? "" : "s",
        path ? " to " : " (no --save-file: in memory only)", text_escaped(path).c_str(),
        static_cast<unsigned long long>(cyc_event_count()));
    HleStatus h;
    fds_hle_status(&h);
    auto plural = [](u32 n) { return n == 1 ? "" : "s"; };
    std::printf(
        "fds hle: %s; %u disk-ID request%s seen, %u auto swap%s, %u disk bump%s, %u load span%s, %ld load frames "
        "(%.2f s at 60 fps) took %.2f s%s; run %.2f s\n",
        fds_hle_status_text(), h.id_requests, plural(h.id_requests), h.swaps, plural(h.swaps), h.reinserts,
        plural(h.reinserts), h.spans, plural(h.spans), static_cast<long>(end.load_frames),
        static_cast<double>(end.load_frames) * cyc_frame_period(), end.load_seconds,
        o.realtime ? " (paced)" : " (unpaced)", end.run_seconds);
    std::fflush(stdout);
}

int headless_acccoin_verdict(const HeadlessEnd& end) {
    AccuracyCoinResult r;
    acccoin_report(&r, cyc_cart.prg_rom, cyc_cart.prg_size, cyc_ram(), stdout, false);
    std::fflush(stdout);
    if (end.acccoin_timed_out || r.total == 0 || r.failed > 0 || r.not_run > 0) return 1;
    return 0;
}
