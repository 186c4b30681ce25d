// The built-in cartridge database: what old iNES headers get wrong about a
// cartridge (board, submapper, mirroring, RAM sizes, pattern size), keyed by
// the CRC-32 of its program data followed by its pattern data.
#pragma once
#include <cstddef>

#include "core/types.h"

enum RomDbMirroring : u8 {
    ROMDB_MIRROR_KEEP = 0,  // the header's mirroring stands
    ROMDB_MIRROR_HORIZONTAL = 1,
    ROMDB_MIRROR_VERTICAL = 2,
};

struct RomDbRow {
    u32 crc32;      // CRC-32 of exactly prg_size + chr_size bytes
    u16 board;      // board the cartridge really uses
    u16 alt_board;  // board headers commonly carry for it
    u8 submapper;
    u8 mirroring;        // RomDbMirroring
    u8 ram_sizes_valid;  // 1: the two RAM sizes below are authoritative
    u8 reserved0;
    u16 prg_ram_size;    // volatile program RAM bytes
    u16 prg_nvram_size;  // battery-backed program RAM bytes (0 = no battery)
    u8 four_screen;
    u8 reserved1[3];
    u32 prg_size;
    u32 chr_size;  // 0 = pattern RAM
};
static_assert(sizeof(RomDbRow) == 28);
static_assert(offsetof(RomDbRow, board) == 4);
static_assert(offsetof(RomDbRow, alt_board) == 6);
static_assert(offsetof(RomDbRow, submapper) == 8);
static_assert(offsetof(RomDbRow, prg_ram_size) == 12);
static_assert(offsetof(RomDbRow, prg_nvram_size) == 14);
static_assert(offsetof(RomDbRow, four_screen) == 16);
static_assert(offsetof(RomDbRow, prg_size) == 20);
static_assert(offsetof(RomDbRow, chr_size) == 24);

extern const RomDbRow rom_database[];
extern const size_t rom_database_rows;

// First row (in table order) with this CRC whose board or alt_board is `board`;
// null when none. The table is a parameter so any table can be searched the same way.
const RomDbRow* rom_db_find(const RomDbRow* rows, size_t count, u32 crc, u16 board);
