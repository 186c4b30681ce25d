// Turns the bytes of a content file into the machine's one cartridge: header
// decode, size repair and database corrections, the acceptance rules, the image
// buffers; plus the two probes that tell a cartridge from a disk image.
#pragma once
#include <cstddef>

#include "core/cart_header.h"
#include "core/types.h"

struct RomDbRow;

// The largest content file read: the header, a trainer and the largest program
// and pattern ROMs a header can describe (64 MiB each); disk images are smaller.
constexpr u64 CYC_CONTENT_FILE_LIMIT = 16 + 512 + 2 * (u64{64} << 20);

// Decodes and completes a cartridge header into `info` (zeroed first). Applies
// no acceptance rule and allocates nothing. False when this is not a usable
// cartridge image.
bool cyc_probe_cart_image(const u8* data, size_t size, CartHeaderInfo* info);

// Loads a cartridge image and resets the board. On any refusal or allocation
// failure returns false and the previous cartridge stays loaded as it was.
bool cart_load_image(const u8* data, size_t size);

struct DiskLoadOptions;
// Loads the disk add-on: the 8 KB BIOS as board 20's program ROM and the disk
// image into the drive (null options: the defaults). On refusal the previous
// cartridge and the drive's sides stay as they were.
bool cart_load_disk(const u8* bios, size_t bios_size, const u8* image, size_t image_size,
                    const DiskLoadOptions* options);

enum : u32 {
    DISK_PROBE_SHORT = 1,     // flags: the data is shorter than the sides it announces
    DISK_PROBE_TRAILING = 2,  // flags: bytes are left over after the last whole side
};

enum : u32 {
    DISK_KIND_HEADERED = 1,  // 16-byte "FDS" header, then sides of 65,500 bytes
    DISK_KIND_RAW = 2,       // bare sides of 65,500 bytes
    DISK_KIND_QD = 3,        // sides of 65,536 bytes with block checksums
};

enum : u32 {
    DISK_PROBE_OK = 0,
    DISK_PROBE_UNKNOWN = 1,  // not recognised as a disk image
    DISK_PROBE_NO_SIDE = 2,  // recognised, but without one whole side
};

struct DiskImageProbe {
    const u8* data;
    u64 size;
    u64 header_size;  // 16 with the "FDS" header, else 0
    u32 side_size;    // 65,500 or 65,536
    u32 side_count;
    u32 flags;   // DISK_PROBE_SHORT | DISK_PROBE_TRAILING
    u32 kind;    // DISK_KIND_*
    u32 status;  // DISK_PROBE_*
};

// Tells what layout of disk image the data is. `kind` 0 detects it, DISK_KIND_QD
// forces QD sides, any other value forbids QD detection. True when the data
// holds at least one whole side.
bool cyc_probe_disk_image(const u8* data, size_t size, u32 kind, DiskImageProbe* probe);

// The probe and the load against a given database table; the two entries above
// use the built-in one.
bool cart_decode_image(const u8* data, size_t size, CartHeaderInfo* info, const RomDbRow* db, size_t db_rows);
bool cart_load_image_with(const u8* data, size_t size, const RomDbRow* db, size_t db_rows);

// The acceptance rules after the board-table check: console type, timing, RAM
// limits, pattern memory and the per-board combinations.
bool cart_header_acceptable(const CartHeaderInfo* info);

// The disk side checksum: reflected polynomial 0x8408, initial value 0x8408,
// no final complement.
u16 disk_crc16(const u8* data, size_t size);
