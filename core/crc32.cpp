// CRC-32 over byte runs, one table lookup per byte; the table is built at
// compile time so nothing has to be initialised before the first image loads.
#include "core/crc32.h"

#include <array>

namespace {

constexpr std::array<u32, 256> crc32_make_table() {
    std::array<u32, 256> table{};
    for (u32 i = 0; i < 256; ++i) {
        u32 c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<u32, 256> crc32_table = crc32_make_table();

}  // namespace

u32 crc32_update(u32 crc, const void* data, size_t size) {
    const u8* p = static_cast<const u8*>(data);
    // The finished value is complemented, so undo that before going on.
    u32 c = ~crc;
    for (size_t i = 0; i < size; ++i) c = crc32_table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}
