// Start-up, hand-over and end of a run. Every refusal ends the run before
// anything is written; saves are written only at the end, and a failed final
// output never keeps them from being written.
#include "app/runtime.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/headless.h"
#include "app/options.h"
#include "app/output_places.h"
#include "app/report_lines.h"
#include "cart/cart.h"
#include "core/audio_out.h"
#include "core/event_ring.h"
#include "core/file_io.h"
#include "core/loader.h"
#include "core/machine.h"
#include "core/native.h"
#include "core/ppu.h"
#include "core/run_loop.h"
#include "core/text_escape.h"
#include "disk/fds.h"
#include "disk/fds_commands.h"
#include "game/game_module.h"
#include "host/diag.h"
#include "host/disk_startup.h"
#include "host/end_signal.h"
#include "host/game_module.h"
#include "host/identity.h"
#include "host/input_script.h"
#include "host/mods.h"
#include "host/save_files.h"
#include "window/window_entry.h"

namespace {

const char kCannotStart[] = "Cannot start game";

struct Run {
    RunOptions options;
    bool window;
    u8* image;
    size_t image_size;
    char default_save[BATTERY_PATH_CAP];
    const char* save_path;
    const char* datach_path;
    i32 settings_hle[2];  // the window settings' load-acceleration pair, -1 unset
    bool lines_to_stderr;
    bool handed_over;   // the window's start-up gave the game to play (the launcher's PLAY, or none)
    bool playing;       // the window's frame loop was entered
    mutable bool told;  // a refusal of the start was shown where the player looks (the box)
    char said[1600];    // what a save that could not be taken said
};

bool has_qd_extension(const char* path) {
    const char* dot = std::strrchr(path, '.');
    return dot && (std::strcmp(dot, ".qd") == 0 || std::strcmp(dot, ".QD") == 0);
}

// A content that cannot start: in the window the player is told in a box too.
int content_error(const Run& run, const char* text, const char* title = kCannotStart) {
    if (run.window) {
        window_error_box(title, text);
        run.told = true;
    }
    return RUNTIME_EXIT_ERROR;
}

// A save the game cannot start with (one the player cannot read, one of the
// wrong size): said on stderr, and in the window in the box too.
int save_refusal(const Run& run) {
    const std::string text = std::string(run.said) + "\nThe game is not started without its save.";
    return content_error(run, text.c_str());
}

// Why a BIOS file the check could not read is unread, asked again of the
// walk, since the check keeps only its verdict: a missing file, a FIFO, a
// link not followed, or a path longer than the check keeps.
void bios_unread_reason(const char* path, char* why, size_t why_size) {
    if (std::strlen(path) >= FDS_BIOS_PATH_CAP) {
        std::snprintf(why, why_size, "the path is longer than the %zu bytes kept of one", FDS_BIOS_PATH_CAP - 1);
        return;
    }
    struct stat st;
    why[0] = '\0';
    const int fd = file_open_kept(path, ~u64{0}, &st, why, why_size);
    if (fd >= 0) {
        // It opens now: what failed was the reading.
        close(fd);
        std::snprintf(why, why_size, "it could not be read whole");
    } else if (!why[0]) {
        std::snprintf(why, why_size, "%s", std::strerror(errno));
    }
}

// Whether the run's outputs have places of their own (with `window`, also
// apart from the window's own files); an exit dump that shares one is given
// up, so that no end of the run writes it there.
bool places_apart(const Run& run, const WindowPlaces* window) {
    const PlacesVerdict verdict =
        output_places_check(run.options, cyc_event_ring.dump_path, run.lines_to_stderr, window);
    if (verdict.exit_dump_clashes) cyc_event_ring_drop_exit_dump();
    return verdict.apart;
}

// The window's saves and quick state for the content in force, found as the
// window will find them, and its settings file (whatever the content),
// checked against the outputs before any is read or written: once for the
// content the command line names, before the launcher (whose end, or failure,
// ends the run with the exit dump written), and again for the content the
// launcher leaves in force, a disk program's or a cartridge's as start-up
// found it.
bool window_places_apart(const Run& run, const char* settings_bios, bool before_launcher) {
    const RunOptions& o = run.options;
    const char* content = o.content_path;
    WindowPlaces places{};
    places.settings = window_options.config[0] ? window_options.config : config_ini_path();
    if (!content) return places_apart(run, &places);
    const bool disk = before_launcher ? (cyc_program && cyc_program->info && cyc_program->info->disk_bios_crc != 0) ||
                                            fds_image_needs_bios(content)
                                      : window_options.is_disk != 0;
    char battery[BATTERY_PATH_CAP] = "", disk_save[BATTERY_PATH_CAP] = "", quick[2 * BATTERY_PATH_CAP] = "";
    if (!o.no_save && !o.save_path) {
        // A folder that cannot be made is refused in its own words later.
        if (!disk && battery_save_default_path(content, "sav", battery)) places.battery_save = battery;
        if (disk && battery_save_default_path(content, "fdssave", disk_save)) places.disk_save = disk_save;
    }
    if (window_quick_state_file(content, disk, quick, sizeof quick)) places.quick_state = quick;
    places.settings_bios = settings_bios;
    return places_apart(run, &places);
}

int load_failure(const Run& run) {
    diag_warn("cannot load selected ROM (invalid or unsupported cartridge)\n");
    return content_error(run,
                         "Cannot read the selected ROM, or its cartridge format is unsupported. Select the "
                         "original ROM again in the launcher.");
}

int identity_refusal(const Run& run, IdentityVerdict verdict, u32 actual, u32 expected) {
    if (verdict == IDENTITY_METADATA) {
        diag_warn("Cartridge metadata differs from the compiled program; regenerate native code\n");
        return content_error(run,
                             "The ROM cartridge metadata differs from this build. Select the matching original "
                             "ROM in the launcher.");
    }
    diag_warn(
        "PRG ROM does not match the ROM '%s': this is not the ROM the program was generated from "
        "(hash %08X, expected %08X)\n",
        cyc_program->program_name, actual, expected);
    return content_error(run,
                         "The selected ROM's program data differs from this build. Select the matching "
                         "original ROM in the launcher.");
}

// The disk program's part of the start-up: the BIOS check, the load, the disk
// save and IPS save, the load-acceleration options and the summary line.
int load_disk_program(Run& run, bool qd, const char* settings_bios, CartHeaderInfo* header) {
    const RunOptions& o = run.options;
    if (o.acccoin || o.spam_page >= 0) {
        std::fputs("--acccoin/--spam need a cartridge\n", stderr);
        return RUNTIME_EXIT_ERROR;
    }
    DiskLoadOptions load;
    fds_load_options_init(&load);
    load.profile = o.fds_profile;
    load.crc_mode = o.fds_crc;
    load.write_at = o.fds_write_at;
    load.crc_check = o.fds_crc_check ? 1 : 0;
    load.write_protect = o.fds_write_protect ? 1 : 0;
    load.qd = qd ? 1 : 0;
    load.boot_side = o.fds_boot_disk;

    FdsBiosSources sources{};
    sources.cli_path = o.fds_bios;
    sources.config_path = run.window ? settings_bios : nullptr;
    sources.build_path = nullptr;  // no game.toml in this build
    sources.expected_crc_override = cyc_program->info ? cyc_program->info->disk_bios_crc : 0;
    FdsBiosCheck check;
    if (fds_bios_select(&sources, true, &check) != FDS_BIOS_OK) {
        const bool given = o.fds_bios && o.fds_bios[0];
        const char* hint = given ? "give --fds-bios the RAM Adapter BIOS"
                           : run.window
                               ? "choose it with Select BIOS... in the launcher, or set [FDS] Bios = <file> in "
                                 "config.ini beside the program"
                               : "give --fds-bios FILE, or build with game.toml [fds] bios (the window reads [FDS] "
                                 "Bios in its config.ini; headless runs do not)";
        // The text goes to the terminal and into the box: its names with their control bytes written out.
        const std::string shown_path = text_escaped(check.path);
        char text[1600];
        if (check.verdict == FDS_BIOS_WRONG && check.size > FDS_BIOS_READ_LIMIT) {
            // Judged by its size alone: it was never read, so it has no CRC to name.
            std::snprintf(text, sizeof text,
                          "%s (%s) is not the FDS BIOS: %llu bytes; expected %u bytes, CRC32 %08X.\n"
                          "To use the right file, %s.",
                          shown_path.c_str(), check.source ? check.source : "",
                          static_cast<unsigned long long>(check.size),
                          check.expected_size, check.expected_crc32, hint);
        } else if (check.verdict == FDS_BIOS_WRONG) {
            std::snprintf(text, sizeof text,
                          "%s (%s) is not the FDS BIOS: %zu bytes, CRC32 %08X; expected %u bytes, CRC32 %08X.\n"
                          "To use the right file, %s.",
                          shown_path.c_str(), check.source ? check.source : "", static_cast<size_t>(check.size),
                          check.crc32,
                          check.expected_size, check.expected_crc32, hint);
        } else if (check.path[0]) {
            char why[1024];
            bios_unread_reason(given ? o.fds_bios : check.path, why, sizeof why);
            std::snprintf(text, sizeof text, "Cannot read the FDS BIOS %s (--fds-bios): %s.", shown_path.c_str(),
                          text_escaped(why).c_str());
        } else {
            std::snprintf(text, sizeof text,
                          "%s needs the Famicom Disk System BIOS, and none is selected.\nTo provide it, %s.",
                          text_escaped(o.content_path).c_str(), hint);
        }
        std::fprintf(stderr, "%s\n", text);
        return content_error(run, text, "FDS BIOS required");
    }
    const bool loaded = cart_load_disk(check.data, FDS_BIOS_SIZE, run.image, run.image_size, &load);
    std::free(check.data);
    if (!loaded) {
        std::fprintf(stderr, "cannot load disk image %s\n", text_escaped(o.content_path).c_str());
        return RUNTIME_EXIT_ERROR;
    }
    DiskStartup startup{};
    startup.content_path = o.content_path;
    startup.window = run.window;
    startup.saves_enabled = !o.no_save;
    startup.save_file = o.save_path;
    startup.export_ips = o.fds_export_ips;
    startup.import_ips = o.fds_import_ips;
    startup.image = run.image;
    startup.image_size = run.image_size;
    startup.options = &load;
    startup.bios_path = check.path;
    startup.bios_crc32 = check.crc32;
    startup.cli_hle = o.fds_hle;
    startup.settings_hle[0] = run.settings_hle[0];
    startup.settings_hle[1] = run.settings_hle[1];
    startup.said = run.said;
    startup.said_size = sizeof run.said;
    run.said[0] = '\0';
    if (disk_startup_saves(&startup) != 0) return run.said[0] ? save_refusal(run) : RUNTIME_EXIT_ERROR;
    if (disk_startup_hle(&startup) != 0) return RUNTIME_EXIT_ERROR;
    const u32 sides = fds_side_count();
    std::printf("fds: %s, %u side%s, BIOS %s (CRC32 %08X), drive %s\n", text_escaped(o.content_path).c_str(), sides,
                sides == 1 ? "" : "s", text_escaped(check.path).c_str(), check.crc32,
                fds_current_side() >= 0 ? "loaded" : "empty");
    std::fflush(stdout);
    // The identity checks see the disk add-on's fixed header.
    std::memset(header, 0, sizeof *header);
    header->prg_size = 8192;
    header->prg_ram = 32768;
    header->chr_ram = 8192;
    header->board = 20;
    header->vertical = 1;
    return RUNTIME_EXIT_OK;
}

// Battery saves of both regions for the paths that are set; false when any failed.
bool write_final_saves(const Run& run) {
    bool ok = true;
    if (run.save_path && !battery_save_write(run.save_path, 0)) ok = false;
    if (run.datach_path && !battery_save_write(run.datach_path, 1)) ok = false;
    return ok;
}

// The final disk save, then the battery saves; false when any failed.
bool write_run_saves(void* run) {
    const bool disk_saved = disk_final_save();
    return write_final_saves(*static_cast<const Run*>(run)) && disk_saved;
}

// The window's start-up (with the launcher), then the content read, loaded
// and checked against the program.
int start_content(Run& run, int argc, char** argv, const char** settings_bios_out, CartHeaderInfo* header_out,
                  bool* cartridge_out, bool* launcher_closed) {
    RunOptions& o = run.options;
    const char*& settings_bios = *settings_bios_out;
    CartHeaderInfo& header = *header_out;
    bool& cartridge = *cartridge_out;
    cartridge = false;
    const bool pal = o.region == 1;
    if (!run.window) {
        char message[512] = "";
        if (o.mods_root && !mods_root_unsupported(o.mods_root, message, sizeof message)) {
            diag_warn("%s\n", message);
            return RUNTIME_EXIT_ERROR;
        }
    } else {
        WindowHleSettings hle;
        int rc = window_startup(&o.content_path, o.fds_bios, &hle, &settings_bios);
        if (rc == 1) {
            *launcher_closed = true;
            return RUNTIME_EXIT_OK;
        }
        if (rc != 0) return RUNTIME_EXIT_ERROR;
        run.handed_over = true;
        run.settings_hle[0] = hle.auto_swap;
        run.settings_hle[1] = hle.fast_load;
        if (!window_places_apart(run, settings_bios, false)) return RUNTIME_EXIT_ERROR;
    }

    if (!o.content_path) {
        run_options_usage(stderr, argc > 0 && argv[0] ? argv[0] : "kestrova");
        return RUNTIME_EXIT_ERROR;
    }

    diag_log("reading selected ROM");
    bool missing = false;
    // Opened without waiting (a FIFO would hold the start for ever), a regular
    // file no larger than the largest image the loader takes.
    char why[1024] = "";
    run.image = file_read_whole(o.content_path, &run.image_size, &missing, CYC_CONTENT_FILE_LIMIT, why, sizeof why);
    if (!run.image) {
        // The reason first: "cannot load selected ROM" alone does not tell a
        // mistyped path from a file that is no cartridge.
        diag_warn("cannot open %s: %s\n", text_escaped(o.content_path).c_str(),
                  text_escaped(why[0] ? why : std::strerror(EIO)).c_str());
        return load_failure(run);
    }

    if (cyc_probe_cart_image(run.image, run.image_size, &header)) {
        if (!cart_load_image(run.image, run.image_size)) return load_failure(run);
        cartridge = true;
    } else {
        DiskImageProbe probe;
        u32 kind = has_qd_extension(o.content_path) ? static_cast<u32>(DISK_KIND_QD) : 0u;
        if (!cyc_probe_disk_image(run.image, run.image_size, kind, &probe)) return load_failure(run);
        int rc = load_disk_program(run, kind == DISK_KIND_QD, settings_bios, &header);
        if (rc != RUNTIME_EXIT_OK) return rc;
    }

    if (cyc_program->program_name) {
        const GeneratedProgramInfo* info = cyc_program->info;
        u32 actual = cart_prg_hash();
        // A disk program is checked against the disk add-on's fixed header.
        IdentityVerdict verdict = identity_check(cartridge ? &cyc_cart.header : &header, pal, actual, info);
        if (verdict != IDENTITY_OK) return identity_refusal(run, verdict, actual, info->native_prg_hash);
    }

    return RUNTIME_EXIT_OK;
}

int start_and_run(Run& run, int argc, char** argv) {
    RunOptions& o = run.options;
    cyc_event_ring_env();

    char message[512];
    if (!run_options_parse(argc, argv, &o, message, sizeof message)) {
        std::fputs(message, stderr);
        return RUNTIME_EXIT_ERROR;
    }
    if (!o.content_path) o.content_path = runtime_default_content;
    // Decided before the first line is printed: an output sent to standard
    // output holds its own bytes alone, and the report goes to standard error.
    const bool lines_to_stderr = report_outputs_reach_stdout(o, cyc_event_ring.dump_path);
    run.lines_to_stderr = lines_to_stderr;
    // Each output has a place of its own, refused before anything is written.
    if (!places_apart(run, nullptr)) return RUNTIME_EXIT_ERROR;
    if (lines_to_stderr) report_lines_to_stderr();
    if (o.spam_page >= 0 && o.acccoin) {
        // The random-input runner owns port 0, so the AccuracyCoin driver would never
        // step and its end would never come.
        std::fputs("--spam and --acccoin cannot be combined\n", stderr);
        return RUNTIME_EXIT_ERROR;
    }
    // The window writes its pictures only as a series, never one at its end.
    if (!o.headless && o.present_out && o.present_every <= 0) {
        std::fputs("--present-out: the window writes its pictures every --present-every N frames; give N above 0\n",
                   stderr);
        return RUNTIME_EXIT_ERROR;
    }
    const bool saves_enabled = !o.no_save;

    run.window = !o.headless;
    if (run.window && !window_places_apart(run, nullptr, true)) return RUNTIME_EXIT_ERROR;
    const char* settings_bios = nullptr;
    CartHeaderInfo header;
    bool cartridge = false;
    bool launcher_closed = false;
    const int rc = start_content(run, argc, argv, &settings_bios, &header, &cartridge, &launcher_closed);
    if (launcher_closed || rc != RUNTIME_EXIT_OK) return rc;
    const bool pal = o.region == 1;

    // Battery saves.
    // A disk program's --save-file names its disk save, never a battery save.
    run.save_path = cartridge ? o.save_path : nullptr;
    run.datach_path = o.datach_save_path;
    if (run.window && cartridge && !run.save_path && saves_enabled && cyc_battery_size(0) != 0) {
        char why[1200] = "";
        if (!battery_save_default_path(o.content_path, "sav", run.default_save, why, sizeof why)) {
            std::fprintf(stderr, "cannot create cartridge save path: %s\n", text_escaped(why).c_str());
            return RUNTIME_EXIT_ERROR;
        }
        run.save_path = run.default_save;
    }
    if (!saves_enabled) {
        run.save_path = nullptr;
        run.datach_path = nullptr;
    } else {
        if ((run.save_path && !save_folder_found("save file", run.save_path)) ||
            (run.datach_path && !save_folder_found("Datach save file", run.datach_path)))
            return RUNTIME_EXIT_ERROR;
        if ((run.save_path && !paths_differ(run.save_path, o.content_path)) ||
            (run.datach_path && !paths_differ(run.datach_path, o.content_path))) {
            std::fputs("save files must be different from the ROM image\n", stderr);
            return RUNTIME_EXIT_ERROR;
        }
        if (run.save_path && run.datach_path && !paths_differ(run.save_path, run.datach_path)) {
            std::fputs("cartridge and Datach saves must use different files\n", stderr);
            return RUNTIME_EXIT_ERROR;
        }
        if (run.save_path && !battery_save_load(run.save_path, 0, run.said, sizeof run.said)) return save_refusal(run);
        if (run.datach_path && !battery_save_load(run.datach_path, 1, run.said, sizeof run.said))
            return save_refusal(run);
    }
    if (o.barcode) {
        const u32 cycles = static_cast<u32>(std::min<u64>(o.barcode_module_cycles, 0xFFFFFFFFu));
        if (o.barcode_frame < 0 || !cyc_datach_barcode(o.barcode, cycles)) {
            std::fputs("barcode requires Datach, 8/12/13 digits with valid checksum, and a positive module duration\n",
                       stderr);
            return RUNTIME_EXIT_ERROR;
        }
    }

    if (!run.window) {
        char message[512] = "";
        if (!mods_start_selected(o.content_path, message, sizeof message)) {
            diag_warn("%s\n", message);
            return RUNTIME_EXIT_ERROR;
        }
    }
    cyc_set_console_type(o.console_given ? o.console_type : cyc_program->info->default_console_type);
    if (!cyc_set_region(pal ? 1 : 0)) {
        std::fputs("PAL timing is not supported for FDS\n", stderr);
        return RUNTIME_EXIT_ERROR;
    }
    const int max_align = pal ? 4 : 3;
    if (o.align < 0 || o.align > max_align) {
        std::fprintf(stderr, "--align: 0..%d for this region\n", max_align);
        return RUNTIME_EXIT_ERROR;
    }
    std::printf("ppu: implementation=%s (build-fixed)\n", ppu_mode_name());
    std::fflush(stdout);

    cyc_power_on(static_cast<u32>(o.align));
    if (o.zapper_port >= 0) cyc_zapper_set_port(static_cast<u32>(o.zapper_port));
    diag_log("machine powered on mapper=%u native_prg_hash=%08X actual_prg_hash=%08X", cyc_cart.header.board,
             cyc_program->info->native_prg_hash, cart_prg_hash());
    cyc_exec_power_on();
    if (!cartridge) disk_startup_powered_on();

    if (o.present_width > 0) present_set_window_size(o.present_width, o.present_height);
    if (!game_module_start()) return RUNTIME_EXIT_ERROR;
    if (o.extra_scanlines >= 0 && !cyc_set_extra_scanlines(static_cast<u32>(o.extra_scanlines))) {
        std::fputs("--extra-scanlines requires an MMC1 or MMC3 cartridge\n", stderr);
        return RUNTIME_EXIT_ERROR;
    }

    diag_log("initializing game presentation");
    if (o.replay_view >= 0) {
        const GameModuleInterface* m = game_module_get();
        if (!o.replay_exact || !m || !m->set_view_mode || !m->set_view_mode(m->ctx, o.replay_view)) {
            std::fputs("--replay-view: unavailable view mode\n", stderr);
            return RUNTIME_EXIT_ERROR;
        }
    }
    if (o.replay_video_mode >= 0 &&
        (!o.replay_exact ||
         !present_set_replay_video(o.replay_video_mode, o.replay_video_width, o.replay_video_dw, o.replay_video_dh))) {
        std::fputs("--replay-video: invalid geometry\n", stderr);
        return RUNTIME_EXIT_ERROR;
    }
    diag_log("game presentation ready");

    if (run.window) {
        // A --window-input script feeds the window's frames in place of the bindings.
        if (o.input_path && o.input_from_window) {
            if (!input_script_load(o.input_path)) return RUNTIME_EXIT_ERROR;
            input_script_window_activate();
        }
        window_set_shot_series(o.present_out, o.present_every);
        window_set_rom_path(o.content_path);
        const char* title = cyc_program->game_title     ? cyc_program->game_title
                            : cyc_program->program_name ? cyc_program->program_name
                                                        : o.content_path;
        // The window clamps the scale to the setting's range; a number past an
        // int's is past that range too.
        const int scale = o.scale > INT32_MAX ? INT32_MAX : o.scale < 0 ? 0 : static_cast<int>(o.scale);
        // A window that loses its X server writes them itself: its end does
        // not come back here.
        window_set_final_saves(write_run_saves, &run);
        run.playing = true;
        int result = window_run(title, scale);
        window_set_final_saves(nullptr, nullptr);
        return write_run_saves(&run) ? result : RUNTIME_EXIT_ERROR;
    }

    if (!headless_setup(o)) {
        headless_teardown();
        return RUNTIME_EXIT_ERROR;
    }
    HeadlessEnd end;
    headless_run(o, &end);
    headless_teardown();
    // Whatever the end-of-run outputs reported, the saves are still written so a
    // failed output never loses the game's save.
    const bool disk_saved = disk_final_save();
    headless_disk_report(o, end);
    bool saves_ok = write_final_saves(run) && disk_saved;
    // Ended by a signal: everything is written as at any end, and the exit
    // code says how it ended, as a shell's would.
    if (end_signal_received) return 128 + end_signal_received;
    if (!end.outputs_ok || !saves_ok) return RUNTIME_EXIT_ERROR;
    if (end.acccoin) return headless_acccoin_verdict(end);
    return RUNTIME_EXIT_OK;
}

}  // namespace

int (*runtime_launcher_arg_filter)(int* argc, char** argv) = nullptr;

int runtime_main(int argc, char** argv) {
    // A fresh run each call: the tests run the whole start-up more than once.
    game_module_reset();
    game_module_install(game_module_interface());
    window_options_reset();
    present_reset();
    cyc_native_enabled = 1;
    cyc_ram_fill_mode = 0;

    Run run;
    std::memset(&run, 0, sizeof run);
    run_options_init(&run.options);
    run.settings_hle[0] = run.settings_hle[1] = -1;
    disk_events_clear();
    // The filter compacts the vector in place: it works on a copy, so the
    // caller's vector stays as it was.
    char** args = static_cast<char**>(std::calloc(static_cast<size_t>(argc > 0 ? argc : 0) + 1, sizeof(char*)));
    if (!args) return RUNTIME_EXIT_ERROR;
    for (int i = 0; i < argc; ++i) args[i] = argv[i];
    if (runtime_launcher_arg_filter) window_options.launcher_switch = runtime_launcher_arg_filter(&argc, args);
    int code = start_and_run(run, argc, args);
    // A start refused once the window's start-up gave the game to play (the
    // launcher, which PLAY closed, is gone) is never left to standard error
    // alone, which the player may not see.
    if (code == RUNTIME_EXIT_ERROR && run.window && run.handed_over && !run.playing && !run.told)
        content_error(run, "The game could not start; why is said on standard error.");
    report_lines_restore();
    std::free(args);
    // The machine keeps its own copies of the image's banks.
    std::free(run.image);
    run_options_free(&run.options);
    return code;
}
