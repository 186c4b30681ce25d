// The disk program's share of the start-up: the disk save is found, checked and
// put back, an IPS save imported, the load-acceleration options resolved from
// their sources; and the final save when the run ends.
#include "host/disk_startup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/event_ring.h"
#include "core/loader.h"
#include "core/text_escape.h"
#include "disk/fds_hle.h"
#include "disk/fds_save.h"
#include "disk/fds_swap.h"
#include "host/save_files.h"
#include "host/state.h"

namespace {

// Prepares a disk program's saves and loading options before the machine is powered on, and writes
// the last save at the end. disk_startup_saves settles the paths, refuses conflicting ones and
// puts the disk save and then an IPS save onto the disk. disk_startup_hle collects the
// load-acceleration choices from four sources. Both return 0 to go on or 2 after a refusal. What
// was loaded waits in disk_save_ctx until disk_startup_powered_on records it as an event.
constexpr u32 kIpsSide = 65500;

// `arg` is a path or a word from outside, said with its control bytes written out.
int refuse(const char* fmt, const char* arg) {
    // The format must be one of the fixed texts in this file with at most one %s; a text without
    // any simply ignores the argument.
    std::fprintf(stderr, fmt, text_escaped(arg).c_str());
    return 2;
}

bool read_words(const char* text, u8 pair[2], const char* fmt) {
    const char* bad = nullptr;
    if (hle_words_parse(text, pair, &bad)) return true;
    std::fprintf(stderr, fmt, text_escaped(bad).c_str());
    return false;
}

// Static, because disk_startup_powered_on hands over its address.
const CycStateHostSection kHostSection = {disk_host_state_save, disk_host_state_load};

}  // namespace

int disk_startup_saves(const DiskStartup* s) {
    DiskSaveContext& c = disk_save_ctx;
    disk_save_context_reset();
    c.enabled = s->saves_enabled ? 1 : 0;

    const char* save_path = s->save_file;
    // A default path is looked for only in a windowed run that names no save file; without a
    // window, saves go to a file only when one is named.
    if (s->window && !save_path && s->saves_enabled &&
        battery_save_default_path(s->content_path, "fdssave", c.default_path))
        save_path = c.default_path;
    // Switching saves off wins over a save file named explicitly, but an IPS import or export
    // still goes ahead.
    if (!s->saves_enabled) save_path = nullptr;
    const char* const named[] = {save_path, s->export_ips, s->import_ips};
    const char* const what[] = {"disk save", "--fds-export-ips", "--fds-import-ips"};
    for (int i = 0; i < 3; ++i)
        if (named[i] && !save_folder_found(what[i], named[i])) return 2;
    // Checked for all three paths before anything is read or written, so that no save can replace
    // the disk image.
    for (const char* p : named)
        if (p && !paths_differ(p, s->content_path))
            return refuse("%s is the disk image; saves never write the image\n", p);
    if (save_path && s->export_ips && !paths_differ(save_path, s->export_ips))
        return refuse("the disk save and --fds-export-ips must be different files\n", "");

    c.save_path = save_path;
    c.export_path = s->export_ips;
    c.image = s->image;
    c.image_size = s->image_size;
    c.options = *s->options;
    // Fills c.probe, from which the identity and the IPS size check below are worked out, so it
    // has to come before both.
    if (!fds_image_layout(s->image, s->image_size, s->options, &c.probe))
        return refuse("cannot load disk image %s\n", s->content_path);
    c.identity = fds_image_identity(&c.probe);

    if (s->export_ips || s->import_ips) {
        if (s->options->qd || c.probe.kind == DISK_KIND_QD)
            return refuse("--fds-export-ips / --fds-import-ips: IPS disk saves have no .qd form\n", "");
        // Every side must be there in full: with a header of 16 bytes and two sides the image has
        // to be 16 + 2 * 65,500 = 131,016 bytes. The cast makes the sum 64 bits wide, so a large
        // side count cannot wrap.
        const u64 whole = c.probe.header_size + static_cast<u64>(c.probe.side_count) * kIpsSide;
        if (s->image_size != whole) {
            std::fprintf(stderr,
                         "--fds-export-ips / --fds-import-ips: the image is not a whole number of sides (%zu bytes)\n",
                         s->image_size);
            return 2;
        }
    }

    if (!save_path) {
        std::snprintf(c.status_text, sizeof c.status_text, "SAVING OFF");
    } else {
        // Stands until a load further down replaces it.
        std::snprintf(c.status_text, sizeof c.status_text, "NO SAVE YET");
        if (save_path_refused("disk save", save_path, s->said, s->said_size)) return 2;
        size_t size = 0;
        bool missing = false;
        u8* file = file_read_whole(save_path, &size, &missing, CYC_CONTENT_FILE_LIMIT);
        // A file that does not exist is the normal first run and goes on. One that exists but
        // cannot be read stops the start, as going on would later write a new save over it.
        if (!file && missing) {
            std::printf("fds: no disk save yet at %s; writes will be saved there\n", text_escaped(save_path).c_str());
        } else if (!file) {
            save_refusal_say("cannot read disk save " + text_escaped(save_path) + ": " + std::strerror(errno), s->said,
                             s->said_size);
            return 2;
        } else {
            u32 sides = 0, bad = 0;
            const i32 verdict = disk_save_load(file, size, &c.identity, true, &sides, &bad);
            std::free(file);
            if (verdict == DISK_SAVE_NOT_PUT_BACK) {
                save_refusal_say(
                    "disk save " + text_escaped(save_path) + ": side " + std::to_string(bad) + " could not be put back",
                    s->said, s->said_size);
                return 2;
            }
            // A save that is not accepted ends the start-up instead of being passed over, so the
            // file is still there unchanged for the user to move.
            if (verdict != DISK_SAVE_ACCEPTED) {
                save_refusal_say("disk save " + text_escaped(save_path) + " is " + disk_save_verdict_text(verdict) +
                                     "; not applied, left as it is (move it away to start from the image)",
                                 s->said, s->said_size);
                return 2;
            }
            std::printf("fds: disk save %s: %u changed side%s put back\n", text_escaped(save_path).c_str(), sides,
                        sides == 1 ? "" : "s");
            std::snprintf(c.status_text, sizeof c.status_text, "SAVE LOADED");
            c.load_kind = 0;
            c.load_sides = static_cast<i32>(sides);
            c.load_bytes = static_cast<i32>(size);
            c.load_pending = 1;
        }
    }
    // Taken after the disk save is put back but before the IPS import. The sides just loaded thus
    // count as saved already, while changes from the import count as new and go into the disk save
    // at the next write.
    c.saved_changes = fds_change_count();

    if (s->import_ips) {
        size_t size = 0;
        bool missing = false;
        u8* patch = file_read_whole(s->import_ips, &size, &missing, CYC_CONTENT_FILE_LIMIT);
        if (!patch) return refuse("cannot read %s\n", s->import_ips);
        u32 sides = 0;
        // Applied on top of the disk save loaded above. With both present, the status text and
        // load numbers set below replace those of the disk save, so one load event is recorded, of
        // kind 1.
        const bool ok = disk_ips_import(patch, size, &sides);
        std::free(patch);
        if (!ok) return refuse("%s is not an IPS disk save for this image\n", s->import_ips);
        std::printf("fds: IPS save %s: %u side%s from it%s\n", text_escaped(s->import_ips).c_str(), sides,
                    sides == 1 ? "" : "s",
                    save_path ? " (written to the disk save at the next save)" : "");
        std::snprintf(c.status_text, sizeof c.status_text, "IPS SAVE LOADED");
        c.load_kind = 1;
        c.load_sides = static_cast<i32>(sides);
        c.load_bytes = static_cast<i32>(size);
        c.load_pending = 1;
    }
    std::fflush(stdout);
    return 0;
}

int disk_startup_hle(const DiskStartup* s) {
    hle_settings_init();
    HleSettings& h = hle_settings;
    // Each source gets a pair of its own and is not merged here; an unknown word in any of the
    // three texts stops the start.
    if (!read_words(s->build_hle, h.src_game, "game.toml [fds] hle: unknown word at '%s'\n")) return 2;
    if (!read_words(std::getenv("TARVIK_FDS_HLE"), h.src_env,
                    "TARVIK_FDS_HLE: unknown word at '%s' (auto-swap, fast-load, all, off)\n"))
        return 2;
    if (!read_words(s->cli_hle, h.src_cli, "--fds-hle: unknown word at '%s' (auto-swap, fast-load, all, off)\n"))
        return 2;
    // A negative setting means no choice was made and is kept apart from 0, which is a deliberate
    // off; any positive value becomes 1.
    for (int i = 0; i < 2; ++i) h.src_settings[i] = s->settings_hle[i] < 0 ? HLE_UNSET : s->settings_hle[i] ? 1 : 0;

    u8 pointer = 0;
    const u16 anchor = fds_hle_find_anchor(s->bios_crc32 == FDS_BIOS_CRC32, s->bios_path, &pointer);
    // An anchor of 0 stands for not found.
    h.anchor_known = anchor != 0;
    // The address is stored low byte first: $E123 gives $23 here and $E1 in the next byte.
    h.config[2] = static_cast<u8>(anchor);
    h.config[3] = static_cast<u8>(anchor >> 8);
    h.config[4] = pointer;
    h.is_disk_program = 1;
    h.side_count = static_cast<i32>(fds_side_count());
    h.readable_headers = fds_hle_readable_headers();
    // Comes last, once the sources, the anchor and the disk's facts are all filled in.
    fds_hle_settings_update();
    std::fflush(stdout);
    return 0;
}

void disk_startup_powered_on() {
    DiskSaveContext& c = disk_save_ctx;
    // The load took place before power-on, so its event is recorded only now. Clearing the flag
    // keeps a second call from recording it again.
    if (c.load_pending) {
        cyc_event_record_value(CYC_EV_FDS_LOAD, static_cast<u16>(c.load_kind), static_cast<u32>(c.load_sides),
                               static_cast<u32>(c.load_bytes));
        c.load_pending = 0;
    }
    cyc_state_set_host_section(&kHostSection);
}

// Without an active disk there is nothing to write, and that counts as success; otherwise the
// result is that of the write.
bool disk_final_save() { return !fds_is_active() || disk_save_write(DISK_SAVE_EXIT); }
