// One-shot digests over whole buffers: CRC-32 (the zlib/PNG form), SHA-1 and
// SHA-256. Content checks, patches and the save-slot thumbnails share them.
#pragma once
#include <cstddef>

#include "core/types.h"

constexpr size_t DIGEST_SHA1_SIZE = 20;
constexpr size_t DIGEST_SHA256_SIZE = 32;
constexpr size_t DIGEST_SHA1_HEX_SIZE = 41;  // 40 digits and a NUL

// 0 for an empty buffer.
u32 digest_crc32(const void* data, u64 length);
void digest_sha1(const void* data, u64 length, u8 out[DIGEST_SHA1_SIZE]);
void digest_sha256(const void* data, u64 length, u8 out[DIGEST_SHA256_SIZE]);
// Lower-case, high nibble first, always 40 digits and a terminating NUL.
void digest_sha1_hex(const u8 digest[DIGEST_SHA1_SIZE], char out[DIGEST_SHA1_HEX_SIZE]);
