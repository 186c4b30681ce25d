// The cartridge database rows, grouped by board, ascending by CRC within a
// group. Lookups scan from the top and stop at the first match.
#include "core/rom_database.h"

// clang-format off
const RomDbRow rom_database[] = {
    // crc32       board alt  sub mir valid rsv prg_ram prg_nvram four       prg_size  chr_size
    {0x077A9F0Eu, 210, 19,  1, ROMDB_MIRROR_VERTICAL,   1, 0,    0,     0, 0, {0, 0, 0}, 131072, 131072},
    {0x043268BBu,  48, 33,  0, ROMDB_MIRROR_KEEP,       0, 0,    0,     0, 0, {0, 0, 0}, 131072, 262144},
    {0x564F7161u,  78, 78,  3, ROMDB_MIRROR_KEEP,       0, 0,    0,     0, 0, {0, 0, 0}, 131072, 131072},
    {0x0CF42E69u, 159, 16,  0, ROMDB_MIRROR_KEEP,       1, 0,    0,   128, 0, {0, 0, 0}, 131072, 131072},
    {0x2B85420Eu,   1,  1,  0, ROMDB_MIRROR_KEEP,       1, 0, 2048,     0, 1, {0, 0, 0},  65536,  32768},
    {0x629ACE81u,   1,  1,  0, ROMDB_MIRROR_HORIZONTAL, 1, 0,    0, 32768, 0, {0, 0, 0}, 524288,      0},
};
// clang-format on

const size_t rom_database_rows = sizeof rom_database / sizeof rom_database[0];

const RomDbRow* rom_db_find(const RomDbRow* rows, size_t count, u32 crc, u16 board) {
    if (!rows) return nullptr;
    for (size_t i = 0; i < count; ++i) {
        const RomDbRow& r = rows[i];
        if (r.crc32 == crc && (r.board == board || r.alt_board == board)) return &r;
    }
    return nullptr;
}
