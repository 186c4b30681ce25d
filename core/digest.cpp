// CRC-32, SHA-1 and SHA-256 over a buffer in memory. The CRC reuses the
// runtime's compile-time table, so no thread ever builds one; the SHA functions
// keep all their state on the stack.
#include "core/digest.h"

#include <cstring>

#include "core/crc32.h"

// Three digests share two paths here. The CRC goes straight to the table-driven routine in
// core/crc32.h, while both SHA functions hand md_blocks a lambda that folds one 64-byte block into
// the chaining words h captured by reference. md_blocks owns splitting and padding, so the lambdas
// see only full blocks, in message order. Once it returns, h is written out big-endian as the
// digest. A null buffer counts as an empty message throughout.
u32 digest_crc32(const void* data, u64 length) {
    if (!data || length == 0) return 0;
    return crc32_bytes(data, static_cast<size_t>(length));
}

namespace {

// n must stay within 1 to 31, because a count of 0 would shift the other half by 32, which is
// undefined for a 32-bit value.
inline u32 rotl(u32 x, int n) { return (x << n) | (x >> (32 - n)); }
inline u32 rotr(u32 x, int n) { return (x >> n) | (x << (32 - n)); }

// Assembling from single bytes gives the same word on any host byte order and needs no alignment
// of p.
inline u32 load_be32(const u8* p) { return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]); }

inline void store_be32(u8* p, u32 v) {
    p[0] = u8(v >> 24);
    p[1] = u8(v >> 16);
    p[2] = u8(v >> 8);
    p[3] = u8(v);
}

// Feeds every whole block of the message, then the one or two padded final
// blocks (0x80, zeros, bit length big-endian), to the compression function.
template <typename Compress>
void md_blocks(const u8* p, u64 length, Compress compress) {
    u64 whole = length / 64;
    for (u64 i = 0; i < whole; ++i) compress(p + i * 64);
    u8 tail[128] = {};
    size_t rest = static_cast<size_t>(length % 64);
    // The guard also keeps memcpy from being handed the null pointer of an empty message.
    if (rest) std::memcpy(tail, p + whole * 64, rest);
    tail[rest] = 0x80;
    // The 0x80 marker and the 8 length bytes need 9 free bytes. With rest 55 the marker sits at 55
    // and the length fills 56 to 63, so one block is enough; with rest 56 the marker would land on
    // the length, so a second block is added.
    size_t tail_size = rest < 56 ? 64 : 128;
    u64 bits = length * 8;
    // Writes backwards from the last byte. A 56-byte message has 448 bits, 0x1C0, so tail[127]
    // becomes 0xC0 and tail[126] 0x01.
    for (int i = 0; i < 8; ++i) tail[tail_size - 1 - i] = u8(bits >> (8 * i));
    compress(tail);
    if (tail_size == 128) compress(tail + 64);
}

constexpr u32 sha256_k[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

}  // namespace

void digest_sha1(const void* data, u64 length, u8 out[DIGEST_SHA1_SIZE]) {
    u32 h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    const u8* p = static_cast<const u8*>(data);
    // A null pointer still fills out, with the digest of the empty message.
    if (!p) length = 0;
    md_blocks(p, length, [&h](const u8* block) {
        u32 w[80];
        for (int i = 0; i < 16; ++i) w[i] = load_be32(block + 4 * i);
        for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        u32 a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            u32 f, k;
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            // The sums rely on unsigned arithmetic wrapping modulo 2^32.
            u32 t = rotl(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = rotl(b, 30);
            b = a;
            a = t;
        }
        // The block's result is added to the state it started from, which makes each block depend
        // on all earlier ones.
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    });
    for (int i = 0; i < 5; ++i) store_be32(out + 4 * i, h[i]);
}

void digest_sha256(const void* data, u64 length, u8 out[DIGEST_SHA256_SIZE]) {
    u32 h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const u8* p = static_cast<const u8*>(data);
    if (!p) length = 0;
    md_blocks(p, length, [&h](const u8* block) {
        u32 w[64];
        for (int i = 0; i < 16; ++i) w[i] = load_be32(block + 4 * i);
        for (int i = 16; i < 64; ++i) {
            u32 s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            u32 s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        u32 a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int i = 0; i < 64; ++i) {
            u32 S1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
            u32 ch = (e & f) ^ (~e & g);
            u32 t1 = hh + S1 + ch + sha256_k[i] + w[i];
            u32 S0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
            u32 maj = (a & b) ^ (a & c) ^ (b & c);
            u32 t2 = S0 + maj;
            hh = g;
            g = f;
            f = e;
            // Must run before d is overwritten by c on the next line; likewise a is replaced last,
            // after b has taken its old value.
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
        h[5] += f;
        h[6] += g;
        h[7] += hh;
    });
    for (int i = 0; i < 8; ++i) store_be32(out + 4 * i, h[i]);
}

void digest_sha1_hex(const u8 digest[DIGEST_SHA1_SIZE], char out[DIGEST_SHA1_HEX_SIZE]) {
    static const char hex[] = "0123456789abcdef";
    for (size_t i = 0; i < DIGEST_SHA1_SIZE; ++i) {
        // Byte 0x3F gives '3' and then 'f'.
        out[2 * i] = hex[digest[i] >> 4];
        out[2 * i + 1] = hex[digest[i] & 0x0F];
    }
    out[2 * DIGEST_SHA1_SIZE] = '\0';
}
