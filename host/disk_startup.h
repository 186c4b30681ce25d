// The disk program's share of the start-up and the end of a run: where its
// saves go, the disk save and IPS save read back, the load-acceleration
// sources resolved, the load event after power-on and the final save.
#pragma once
#include <cstddef>

#include "core/types.h"
#include "disk/fds.h"

struct DiskStartup {
    const char* content_path;
    bool window;
    bool saves_enabled;
    const char* save_file;   // --save-file
    const char* export_ips;  // --fds-export-ips
    const char* import_ips;  // --fds-import-ips
    const u8* image;         // lives for the whole run
    size_t image_size;
    const DiskLoadOptions* options;
    const char* bios_path;
    u32 bios_crc32;
    const char* build_hle;  // the build's HLE words, null none
    const char* cli_hle;    // --fds-hle
    i32 settings_hle[2];    // the settings' pair: -1 unset, 0 off, 1 on
    // Where a disk save that cannot be taken is said too, when given
    // (save_refusal_say).
    char* said;
    size_t said_size;
};

// After the image is loaded: the disk save and IPS steps, then the HLE sources.
// Returns the exit code (0 to go on); every refusal has printed its message.
int disk_startup_saves(const DiskStartup* s);
int disk_startup_hle(const DiskStartup* s);
// After power-on: the pending fds.load event and the "HOST" section provider.
void disk_startup_powered_on();
// The final disk save of a run; true when nothing was left unsaved.
bool disk_final_save();
