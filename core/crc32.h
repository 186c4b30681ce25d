// CRC-32 as the cartridge database keys it (reflected polynomial 0xEDB88320,
// initial value 0xFFFFFFFF, final complement), whole or in pieces.
#pragma once
#include <cstddef>

#include "core/types.h"

// Continues a finished CRC over more bytes: crc32_update(crc32_update(0, a), b)
// equals the CRC of a followed by b. Start from 0.
u32 crc32_update(u32 crc, const void* data, size_t size);

inline u32 crc32_bytes(const void* data, size_t size) { return crc32_update(0, data, size); }
