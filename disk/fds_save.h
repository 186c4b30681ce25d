// The disk save: the sides a disk program changed, kept beside the executable
// and tied to the exact image by its fingerprint, written atomically when the
// drive goes quiet, at an eject and at exit; with the IPS disk saves other
// programs exchange (an IPS patch of the image file), written and read.
#pragma once
#include <cstddef>
#include <vector>

#include "core/loader.h"
#include "core/types.h"
#include "disk/fds.h"

struct DiskSaveContext {
    u8 enabled;
    const char* save_path;  // null: saving is off
    char default_path[1024];
    const char* export_path;  // --fds-export-ips, null none
    const u8* image;          // the image file's bytes as read at start-up
    u64 image_size;
    DiskImageProbe probe;
    DiskImageIdentity identity;
    DiskLoadOptions options;
    u64 saved_changes;
    i64 frame;
    i64 first_unsaved_frame;
    i64 idle_frames;
    i32 load_kind, load_sides, load_bytes;
    u8 load_pending;
    i32 saves_written;
    i32 save_failures;
    char status_text[96];
};
extern DiskSaveContext disk_save_ctx;

enum : i32 { DISK_SAVE_IDLE = 1, DISK_SAVE_EJECT = 2, DISK_SAVE_EXIT = 3, DISK_SAVE_TIMEOUT = 4 };

// The context for a freshly loaded disk program: everything zero, no unsaved change.
void disk_save_context_reset();

bool disk_save_write(i32 reason);
bool disk_save_policy(i64 frame);
bool disk_save_now();
const char* disk_save_status_text();
bool disk_save_enabled();

// The file's bytes for the drive's current sides. False when the changes do not
// fit the format: more than 255 changed sides, a changed side numbered above 255
// or a stream longer than a side may be.
bool disk_save_build(std::vector<u8>* out, u32* changed_sides);

enum : i32 {
    DISK_SAVE_ACCEPTED = 0,
    DISK_SAVE_NEWER = 1,         // "written by a newer version"
    DISK_SAVE_OTHER_IMAGE = 2,   // "made for a different disk image"
    DISK_SAVE_CORRUPT = 3,       // "corrupt or truncated"
    DISK_SAVE_NOT_PUT_BACK = 4,  // a side could not be put back (bad_side names it)
};
const char* disk_save_verdict_text(i32 verdict);
// Checks a disk save against the image; with apply, puts its sides back and
// counts the loaded data as saved. Nothing is applied unless the whole file passes.
i32 disk_save_load(const u8* bytes, size_t length, const DiskImageIdentity* identity, bool apply, u32* sides,
                   u32* bad_side);

// The IPS patch that turns `original` into the image rebuilt from the drive's
// current sides; *cut is set when a side's blocks did not fit 65,500 bytes.
bool disk_ips_export_build(const u8* original, size_t original_size, bool fwnes, std::vector<u8>* patch, bool* cut);
// The records of an IPS patch turning `from` into `to` (both the same length).
void disk_ips_diff(const u8* from, const u8* to, size_t size, std::vector<u8>* patch);

bool disk_ips_apply(const u8* patch, size_t patch_length, const u8* source, size_t source_length, u8* destination,
                    size_t capacity, size_t* out_size);

// Applies the patch to the image file's bytes and puts in every side whose
// stream then differs from the drive's; false when the patch does not fit the image.
bool disk_ips_import(const u8* patch, size_t patch_length, u32* sides_put_in);
