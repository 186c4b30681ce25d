// Hashes and text dumps of the machine's memories and of records described by
// field tables. Headless runs compare machines by these instead of by pictures,
// so the byte order and text layout are fixed.
#include "core/hash.h"

namespace {

constexpr int kFrameWidth = 256;
constexpr int kFrameHeight = 240;

bool present(const u8* p, u32 len) { return p && len; }

// Rows of 32 bytes, "label offset:" then the bytes; the last row may be short.
void dump_rows(FILE* f, const char* label, const u8* data, u32 len, u8 mask = 0xFF) {
    for (u32 row = 0; row < len; row += 32) {
        std::fprintf(f, "%s %04X:", label, row);
        const u32 end = len - row < 32 ? len : row + 32;
        for (u32 i = row; i < end; ++i) std::fprintf(f, " %02X", data[i] & mask);
        std::fputc('\n', f);
    }
}

}  // namespace

u64 cyc_fields_fold(const CycField* table, size_t rows, const void* record) {
    const u8* base = static_cast<const u8*>(record);
    u64 f = 0;
    for (size_t r = 0; r < rows; ++r) f = cyc_fold_bytes(f, base + table[r].offset, table[r].size);
    return f;
}

u64 cyc_fields_hash(u64 seed, const CycField* table, size_t rows, const void* record) {
    return cyc_hash_combine(seed, cyc_fields_fold(table, rows, record));
}

void cyc_fields_dump(FILE* f, const char* prefix, const CycField* table, size_t rows, const void* record) {
    const u8* base = static_cast<const u8*>(record);
    for (size_t r = 0; r < rows; ++r) {
        std::fprintf(f, "%s%s", prefix, table[r].name);
        const u8* p = base + table[r].offset;
        for (u64 i = 0; i < table[r].size; ++i) std::fprintf(f, "%s%02X", i % 32 == 0 ? " " : "", p[i]);
        std::fputc('\n', f);
    }
}

u64 cyc_hash_memories(u64 seed, const u8* ram, const u8* ciram, u32 ciram_len, const u8* oam, const u8* palette,
                      const u8* chr_ram, u32 chr_len, const u8* prg_ram, u32 prg_len, const u16* frame) {
    u64 h = seed;
    h = cyc_hash_combine(h, cyc_fold_bytes(0, ram, 2048));
    h = cyc_hash_combine(h, cyc_fold_bytes(0, ciram, ciram_len));
    // Palette entries hold six bits; the unused two must not split equal machines.
    u64 f = cyc_fold_bytes(0, oam, 256);
    for (int i = 0; i < 32; ++i) f = f * 131 + (palette[i] & 0x3F);
    h = cyc_hash_combine(h, f);
    if (present(chr_ram, chr_len)) h = cyc_hash_combine(h, cyc_fold_bytes(0, chr_ram, chr_len));
    if (present(prg_ram, prg_len)) h = cyc_hash_combine(h, cyc_fold_bytes(0, prg_ram, prg_len));
    f = 0;
    for (int i = 0; i < kFrameWidth * kFrameHeight; ++i) f = f * 131 + frame[i];
    return cyc_hash_combine(h, f);
}

// clang-format off
void cyc_dump_memory_text(FILE* f, u64 cycles, const u8* ram, const u8* ciram, u32 ciram_len,
                          const u8* oam, const u8* palette, const u8* chr_ram, u32 chr_len,
                          const u8* prg_ram, u32 prg_len, const u16* frame) {
    std::fprintf(f, "cycles %llu\n", static_cast<unsigned long long>(cycles));
    dump_rows(f, "ram", ram, 2048);
    dump_rows(f, "ciram", ciram, ciram_len);
    dump_rows(f, "oam", oam, 256);
    dump_rows(f, "palette", palette, 32, 0x3F);
    if (present(chr_ram, chr_len)) dump_rows(f, "chr_ram", chr_ram, chr_len);
    if (present(prg_ram, prg_len)) dump_rows(f, "wram", prg_ram, prg_len);
    for (int y = 0; y < kFrameHeight; ++y) {
        std::fprintf(f, "frame %3d:", y);
        const u16* row = frame + y * kFrameWidth;
        for (int x = 0; x < kFrameWidth; ++x) std::fprintf(f, " %03X", row[x]);
        std::fputc('\n', f);
    }
}
// clang-format on
