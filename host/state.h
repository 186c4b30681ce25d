// Save states: the whole machine as one "CYCSTATE" byte string (a 32-byte
// header tying it to this program, cartridge and build, then tagged sections),
// checked completely before anything is changed; plus the in-memory machine
// snapshot that isolated routine calls take and restore.
#pragma once
#include <cstddef>

#include "core/types.h"

struct CycStateHeader {
    char magic[8];  // "CYCSTATE"
    u32 version;    // 2 NTSC, 3 NTSC with a light gun, 4 PAL; 1 an older layout without TIME
    u32 prg_hash;
    u32 build_constant;
    u32 layout_check;
    u32 name_crc;
    u32 frame;
};
static_assert(sizeof(CycStateHeader) == 32);
static_assert(offsetof(CycStateHeader, version) == 8);
static_assert(offsetof(CycStateHeader, frame) == 28);

struct CycStateSection {
    u32 tag;     // four characters, the first in the lowest byte
    u32 length;  // bytes that follow
};
static_assert(sizeof(CycStateSection) == 8);

constexpr u32 cyc_state_tag(const char (&s)[5]) {
    return static_cast<u32>(static_cast<u8>(s[0])) | static_cast<u32>(static_cast<u8>(s[1])) << 8 |
           static_cast<u32>(static_cast<u8>(s[2])) << 16 | static_cast<u32>(static_cast<u8>(s[3])) << 24;
}
static_assert(cyc_state_tag("CPU ") == 0x20555043u);
static_assert(cyc_state_tag("END ") == 0x20444E45u);

// The one host section ("HOST"). save returns the size it needs when the buffer
// is null or too small; load is called with apply 0 to check and 1 to take.
struct CycStateHostSection {
    size_t (*save)(u8* buffer, size_t capacity);
    bool (*load)(const u8* data, size_t length, int apply);
};

// Serialises the machine into a new buffer (the caller frees it with std::free).
bool cyc_state_save(u8** out, size_t* out_size, char* message, size_t message_size);
// Null when the first bytes can begin a save state of a known version, else
// why not: a reader takes HEADER bytes and asks before reading on.
constexpr size_t CYC_STATE_HEADER_SIZE = sizeof(CycStateHeader);
const char* cyc_state_header_refusal(const u8* data, size_t length);
// Checks everything, then loads; on any refusal the machine is left as it was.
bool cyc_state_load(const u8* data, size_t length, char* message, size_t message_size);
bool cyc_state_save_file(const char* path, char* message, size_t message_size);
// The same as a one-shot output of a run (`--save-state N:FILE`): a file put
// in place as above, or written into what stands at the name where that is no
// file to replace (standard output, a FIFO the player reads).
bool cyc_state_save_output(const char* path, char* message, size_t message_size);
bool cyc_state_load_file(const char* path, char* message, size_t message_size);
// Null clears the provider.
void cyc_state_set_host_section(const CycStateHostSection* provider);

// Loads that went through since start-up (the replay recorder watches it).
extern u64 cyc_state_load_count;

// In-memory copy of every machine record an isolated call can change.
struct MachineSnapshot;
MachineSnapshot* machine_snapshot_new();
void machine_snapshot_free(MachineSnapshot* snapshot);
void machine_snapshot_capture_full(MachineSnapshot* snapshot);
void machine_snapshot_capture_compact(MachineSnapshot* snapshot);
void machine_snapshot_restore(MachineSnapshot* snapshot);
const u8* machine_snapshot_ram(const MachineSnapshot* snapshot);
const u8* machine_snapshot_prg_ram(const MachineSnapshot* snapshot, u32* size);
// The CHR RAM size the snapshot was made for; a different cartridge needs a new one.
u32 machine_snapshot_chr_ram_size(const MachineSnapshot* snapshot);
