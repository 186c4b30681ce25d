// The console's disk add-on behind board 20: the drive with its register page,
// the disk images turned into drive streams, the disk sound channel and the
// choice and check of the add-on's BIOS. The drive and the sound run on the
// machine's thread; everything that touches files runs before the machine does.
#pragma once
#include <cstddef>
#include <cstdio>

#include "core/loader.h"
#include "core/types.h"

// ---------------------------------------------------------------------------
// Images and media.

struct DiskLoadOptions {
    i32 profile;   // 0 compat, 1 compat2, 2 hardware
    i32 crc_mode;  // 0 computed, 1 compat ("Mb" in place of each block CRC)
    i32 write_at;  // 0 head, 1 compat (two bytes behind the head)
    u8 crc_check;
    u8 write_protect;
    u8 qd;
    u8 zero15;
    i32 boot_side;  // -1: no disk at power-on
};
static_assert(sizeof(DiskLoadOptions) == 20);

struct DiskSide {
    u8* data;  // the current drive stream; the drive writes into it
    u32 size;
    u8* loaded;  // the stream as built at load time, never changed
    u32 loaded_size;
};

struct DiskImageIdentity {
    u32 crc32;
    u32 total;
    u64 fnv;
    u32 geometry;
    u32 reserved;
};
static_assert(sizeof(DiskImageIdentity) == 24);

// A crafted image can chain two-byte blocks, each of which grows by 125 bytes of
// marks, CRCs and gaps in the stream; a side whose stream would exceed this is
// refused rather than allocated.
constexpr u32 FDS_STREAM_CAP = 1u << 20;
constexpr u32 FDS_LEADING_GAP = 3537;
constexpr u32 FDS_BLOCK_GAP = 122;

void fds_load_options_init(DiskLoadOptions* options);
bool fds_load_image(const u8* image, size_t length, const DiskLoadOptions* options);
// The layout fds_load_image would read (kind, header and side sizes, side count);
// false when it would refuse the image.
bool fds_image_layout(const u8* image, size_t length, const DiskLoadOptions* options, DiskImageProbe* probe);
u32 fds_side_build(const DiskImageProbe* probe, u32 side, int not_compat, int compat_crc, u8* buffer, u32 capacity);
u32 fds_side_build_ips(const DiskImageProbe* probe, u32 side, int not_compat, int compat_crc, u8* buffer, u32 capacity);
bool fds_side_replace(u32 side, const u8* bytes, u32 length);
size_t fds_media_save(u8* buffer, size_t capacity);
bool fds_media_load(const u8* bytes, size_t length, bool apply);
DiskImageIdentity fds_image_identity(const DiskImageProbe* probe);

// ---------------------------------------------------------------------------
// Drive and registers.

struct DiskDrive {
    DiskLoadOptions options;
    DiskSide* sides;
    u32 side_count;
    i32 current_side;
    u8 is_qd;
    u64 write_digest;
    u32 write_count;
    u64 change_count;
    u8 wrun_open;
    i32 wrun_side;
    u32 wrun_start;
    u32 wrun_count;
    u32 wrun_changed;
    u32 wblock_state;
    u32 wblock_start;
    u32 wblock_crc_bytes;
    u8 wblock_code;
};
static_assert(sizeof(DiskDrive) == 112, "isolated calls snapshot the drive record whole");

extern DiskDrive fds_drive;

struct FdsProfile {
    i32 byte_period;
    i32 spin_up;
    u8 irq_at_end;
    u8 status_mask;
    u8 status_mirror_bit;
    u8 status_end_bit;
    u8 standard_crc;
    u8 ext_bit7;
};
const FdsProfile& fds_profile();

bool fds_is_active();
u32 fds_side_count();
i32 fds_current_side();
const u8* fds_side_data(u32 side, u32* length);
const u8* fds_side_loaded(u32 side, u32* length);
u32 fds_write_count();
u64 fds_change_count();
bool fds_motor_on();
bool fds_transfer_active();
bool fds_drive_eject(i32 reason);
bool fds_drive_insert(u32 side, i32 reason);
bool fds_eject();
bool fds_insert(u32 side);
u32 fds_state_size();
void fds_state_save(u8* dst);
void fds_state_load(const u8* src);
u64 fds_drive_hash(u64 seed);

// The host's notify hook for eject and insert ('E', 0) / ('I', side); null when none.
using FdsHostNotify = void (*)(char action, u32 side);
extern FdsHostNotify fds_host_notify;

// Board entry points, reached through the board dispatch only.
void fds_write(u16 address, u8 value);
bool fds_read(u16 address, u8* value);
bool fds_irq_line();
void fds_tick();
void fds_reset();
u64 fds_state_hash(u64 h);
void fds_dump_state(FILE* f);

// Frees every side; the drive is empty and holds no image afterwards.
void fds_media_release();

// ---------------------------------------------------------------------------
// Sound.

void fds_audio_set_profile(i32 profile);
void fds_audio_reset();
void fds_audio_tick();
void fds_audio_write(u16 address, u8 value);
bool fds_audio_read(u16 address, u8* value);
double fds_audio_sample();
void fds_audio_flush_events();
constexpr size_t FDS_AUDIO_EXPORT_SIZE = 171;
size_t fds_audio_export(u8* buffer);
void fds_audio_dump(FILE* f);

// ---------------------------------------------------------------------------
// BIOS selection and check.

constexpr u32 FDS_BIOS_SIZE = 8192;
// The CRC-32 of the one 8 KB BIOS the program knows.
constexpr u32 FDS_BIOS_CRC32 = 0x5E607DCFu;
// The most of a candidate read for its CRC. The BIOS is 8 KB; a file up to
// this size (a disk image or a cartridge chosen by mistake) is named by its
// size and CRC, a larger one by its size alone, never read.
constexpr u64 FDS_BIOS_READ_LIMIT = u64{1} << 20;
constexpr size_t FDS_BIOS_PATH_CAP = 1024;

enum : i32 {
    FDS_BIOS_OK = 0,
    FDS_BIOS_UNREADABLE = 1,
    FDS_BIOS_WRONG = 2,
};

struct FdsBiosCheck {
    i32 verdict;
    char path[FDS_BIOS_PATH_CAP];
    const char* source;
    u64 size;
    u32 crc32;
    u32 expected_crc32;
    u32 expected_size;
    u8* data;
    char message[160];
};

struct FdsBiosSources {
    const char* cli_path;       // --fds-bios
    const char* config_path;    // config.ini [FDS] Bios (window only)
    const char* build_path;     // game.toml [fds] bios (none in this build)
    u32 expected_crc_override;  // 0: sidecar or built-in
};

u32 fds_bios_sidecar_read(const char* bios_path, u32* expected_size);
u32 fds_bios_expectation(const char* path, u32 override_crc, u32* expected_size);
i32 fds_bios_check_file(const char* path, u32 override_crc, bool keep_data, FdsBiosCheck* result);
i32 fds_bios_select(const FdsBiosSources* sources, bool keep_data, FdsBiosCheck* result);
bool fds_image_needs_bios(const char* path);
// The sidecar's path for a BIOS path: false when it would not fit the buffer.
bool fds_bios_sidecar_path(const char* bios_path, char* out, size_t capacity);
// The next whole line of a sidecar into line[capacity]; a line that does not fit
// is passed over whole rather than read in pieces. False at the end of the file.
bool fds_sidecar_next_line(FILE* f, char* line, size_t capacity);
