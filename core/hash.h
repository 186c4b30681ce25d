// The one hash step every machine hash folds with, the byte fold, and the hashes
// and text dumps of field tables and of the machine's memories built on them.
#pragma once
#include <cstdio>

#include "core/types.h"

inline u64 cyc_hash_combine(u64 h, u64 x) { return h ^ (x + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2)); }

// f = f * 131 + b for each byte, wrapping.
inline u64 cyc_fold_bytes(u64 f, const void* data, size_t n) {
    const u8* p = static_cast<const u8*>(data);
    for (size_t i = 0; i < n; ++i) f = f * 131 + p[i];
    return f;
}

// One row of a field table: the bytes of a record that belong to the machine's
// observable state, for the text dump and the state hashes.
struct CycField {
    const char* name;
    u64 offset;
    u64 size;
};
static_assert(sizeof(CycField) == 24);

// Field tables: one fold over every row's bytes in table order, each field low
// byte first as it lies in memory. The picture and sound processors hash and dump
// their records through these.
u64 cyc_fields_fold(const CycField* table, size_t rows, const void* record);
u64 cyc_fields_hash(u64 seed, const CycField* table, size_t rows, const void* record);
// One line per row: prefix and name (say "ppu." and "scanline"), then the field's
// bytes in hex, a space before byte 0 and before every 32nd byte.
void cyc_fields_dump(FILE* file, const char* prefix, const CycField* table, size_t rows, const void* record);

// The machine's memories: 2 KB RAM, nametable RAM, 256 bytes of OAM, 32 palette
// entries, pattern and program RAM when present (null or empty when not), and the
// 256x240 frame buffer.
u64 cyc_hash_memories(u64 seed, const u8* ram, const u8* ciram, u32 ciram_len, const u8* oam, const u8* palette,
                      const u8* chr_ram, u32 chr_len, const u8* prg_ram, u32 prg_len, const u16* frame);
void cyc_dump_memory_text(FILE* file, u64 cycles, const u8* ram, const u8* ciram, u32 ciram_len, const u8* oam,
                          const u8* palette, const u8* chr_ram, u32 chr_len, const u8* prg_ram, u32 prg_len,
                          const u16* frame);
