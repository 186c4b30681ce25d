// The three patch appliers. Every length and offset read from a patch is
// checked against what remains of the patch, the source and the target before
// it is used, and the target's size against the caller's limit before any
// allocation, so a hostile patch can only be refused.
#include "launcher/core/patch.h"

#include <cstdlib>
#include <cstring>

#include "core/digest.h"

// Turns a source image and a patch into a new image, choosing the applier by the patch's leading
// bytes. The IPS path copies the source and lays records over it in a buffer that grows on demand;
// the BPS path allocates the target once and fills it from start to end by running commands that
// copy from the source, the patch or the target itself. Only BPS carries checksums: patch and
// source are checked before any work, the target after it. The output pointers are written only on
// success, and a failure after allocation frees the buffer.
int patch_kind(const u8* data, size_t size) {
    if (!data || size < 4) return PATCH_UNKNOWN;
    if (size >= 5 && std::memcmp(data, "PATCH", 5) == 0) return PATCH_IPS;
    if (size >= 5 && std::memcmp(data, "IPS32", 5) == 0) return PATCH_IPS32;
    if (std::memcmp(data, "BPS1", 4) == 0) return PATCH_BPS;
    return PATCH_UNKNOWN;
}

namespace {

// Callers have already checked end against cap. Capacity doubles to keep reallocations few: from
// 4096, an end of 10000 gives 16384, or 12000 if that is the cap. On failure *buf is still valid
// and the caller's to free. Added bytes are uninitialised.
bool grow(u8** buf, size_t* capacity, u64 end, u64 cap) {
    if (end <= *capacity) return true;
    u64 want = *capacity ? *capacity : 1;
    while (want < end) want *= 2;
    if (want > cap) want = cap > end ? cap : end;
    u8* bigger = static_cast<u8*>(std::realloc(*buf, static_cast<size_t>(want)));
    if (!bigger) return false;
    *buf = bigger;
    *capacity = static_cast<size_t>(want);
    return true;
}

}  // namespace

// Records apply in file order, so a later one wins where two overlap. The image can grow but never
// shrinks: reading stops at the terminator, and a truncation length that some IPS files put after
// it is ignored.
bool ips_apply(const u8* src, size_t src_size, const u8* patch, size_t patch_size, u8** out, size_t* out_size,
               u64 cap) {
    if (!out || !out_size) return false;
    if (!src && src_size > 0) return false;
    if (!patch || patch_size <= 4) return false;
    size_t width;
    const char* terminator;
    if (patch_size >= 5 && std::memcmp(patch, "PATCH", 5) == 0) {
        width = 3;
        terminator = "EOF";
        // Five bytes of magic plus the three of the terminator; IPS32 needs one more.
        if (patch_size < 8) return false;
    } else if (patch_size >= 5 && std::memcmp(patch, "IPS32", 5) == 0) {
        width = 4;
        terminator = "EEOF";
        if (patch_size < 9) return false;
    } else {
        return false;
    }
    if (src_size > cap) return false;

    size_t capacity = src_size ? src_size : 4096;
    // With a cap of 0 one byte is still requested, because malloc(0) may return null and would
    // look like a failure.
    if (capacity > cap) capacity = cap ? static_cast<size_t>(cap) : 1;
    u8* buf = static_cast<u8*>(std::malloc(capacity));
    if (!buf) return false;
    if (src_size) std::memcpy(buf, src, src_size);
    u64 size = src_size;

    size_t pos = 5;
    for (;;) {
        // pos never passes patch_size, so this subtraction and those below cannot wrap. A tail
        // shorter than an offset ends the patch too.
        if (patch_size - pos < width) break;  // a missing terminator is accepted
        // Tested before the bytes are read as an offset, so a record at 0x454F46, which spells
        // "EOF", ends an IPS patch.
        if (std::memcmp(patch + pos, terminator, width) == 0) break;
        u64 offset = 0;
        // Big-endian: bytes 01 02 03 give 0x010203, or 66051.
        for (size_t i = 0; i < width; ++i) offset = (offset << 8) | patch[pos + i];
        pos += width;
        if (patch_size - pos < 2) goto fail;
        u64 count = (u64(patch[pos]) << 8) | patch[pos + 1];
        pos += 2;
        const u8* data = nullptr;
        u64 run = 0;
        u8 fill = 0;
        u64 end;
        if (count > 0) {
            if (patch_size - pos < count) goto fail;
            data = patch + pos;
            pos += static_cast<size_t>(count);
            end = offset + count;
        } else {
            // A zero count marks a run: two bytes of length, then the fill byte. 01 00 FF writes
            // 256 bytes of FF.
            if (patch_size - pos < 3) goto fail;
            run = (u64(patch[pos]) << 8) | patch[pos + 1];
            fill = patch[pos + 2];
            pos += 3;
            end = offset + run;
        }
        if (end > cap) goto fail;
        if (!grow(&buf, &capacity, end, cap)) goto fail;
        // Clears any gap between the old end and the record. With size 100 and ten bytes at offset
        // 150, bytes 100 to 159 are zeroed, then 150 to 159 written. A run of length 0 past the
        // end still extends the image to its offset.
        if (end > size) {
            std::memset(buf + size, 0, static_cast<size_t>(end - size));
            size = end;
        }
        if (data)
            std::memcpy(buf + offset, data, static_cast<size_t>(count));
        else
            std::memset(buf + offset, fill, static_cast<size_t>(run));
    }
    *out = buf;
    *out_size = static_cast<size_t>(size);
    return true;
fail:
    std::free(buf);
    return false;
}

namespace {

// Three little-endian CRC-32 values: source, target, then the patch itself.
constexpr size_t BPS_FOOTER = 12;

inline u32 load_le32(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }

// One variable-length number from at most 10 bytes before `end`; false when it
// runs into `end`, is longer, or does not fit in 64 bits.
bool bps_number(const u8* patch, size_t* pos, size_t end, u64* value) {
    // 128 bits wide so that a sum past 64 bits is seen and refused instead of wrapping.
    unsigned __int128 v = 0, shift = 1;
    for (int n = 0; n < 10; ++n) {
        if (*pos >= end) return false;
        u8 b = patch[(*pos)++];
        v += (unsigned __int128)(b & 0x7F) * shift;
        if (v > ~u64(0)) return false;
        // The high bit marks the last byte, the reverse of LEB128.
        if (b & 0x80) {
            *value = static_cast<u64>(v);
            return true;
        }
        shift <<= 7;
        // Adding the new weight after each continued byte keeps longer forms from repeating
        // shorter ones: 80 is 0, 00 80 is 128 and 00 81 is 256.
        v += shift;
        if (v > ~u64(0)) return false;
    }
    return false;
}

// The lowest bit of d is the sign and the rest the distance: 6 moves forward 3, 7 moves back 3.
// The result may be negative, so callers check the range before using it.
bool move_relative(i64* offset, u64 d) {
    u64 magnitude = d >> 1;
    i64 result;
    if (magnitude > u64(INT64_MAX)) return false;
    if (d & 1) {
        if (__builtin_sub_overflow(*offset, static_cast<i64>(magnitude), &result)) return false;
    } else {
        if (__builtin_add_overflow(*offset, static_cast<i64>(magnitude), &result)) return false;
    }
    *offset = result;
    return true;
}

}  // namespace

bool bps_apply(const u8* src, size_t src_size, const u8* patch, size_t patch_size, u8** out, size_t* out_size,
               u64 cap) {
    if (!out || !out_size) return false;
    if (!src && src_size > 0) return false;
    // The magic and the footer at the least; the three numbers follow the magic.
    if (!patch || patch_size < 4 + BPS_FOOTER) return false;
    const size_t footer = patch_size - BPS_FOOTER;
    const u8* f = patch + footer;
    // The patch's own checksum covers everything before it, including the two other checksums.
    if (digest_crc32(patch, patch_size - 4) != load_le32(f + 8)) return false;
    if (digest_crc32(src, src_size) != load_le32(f)) return false;

    size_t pos = 4;
    u64 source_size, target_size, metadata_size;
    if (!bps_number(patch, &pos, footer, &source_size)) return false;
    if (!bps_number(patch, &pos, footer, &target_size)) return false;
    if (!bps_number(patch, &pos, footer, &metadata_size)) return false;
    if (source_size != src_size) return false;
    // pos is at most footer here, so the subtraction cannot wrap. The metadata is skipped unread.
    if (metadata_size > footer - pos) return false;
    pos += static_cast<size_t>(metadata_size);
    if (target_size > cap) return false;

    u8* target = static_cast<u8*>(std::malloc(target_size ? static_cast<size_t>(target_size) : 1));
    if (!target) return false;
    u64 output = 0;
    // Both cursors persist from one command to the next; each copy moves its cursor by a signed
    // distance, then past the bytes it copied.
    i64 source_rel = 0, target_rel = 0;
    while (output < target_size) {
        if (pos >= footer) goto fail;
        u64 command;
        if (!bps_number(patch, &pos, footer, &command)) goto fail;
        // The low two bits select the action and the rest hold the length less one: 13 is action 1
        // with length 4.
        u64 length = (command >> 2) + 1;
        // Keeps every write below inside the target, whichever action follows.
        if (length > target_size - output) goto fail;
        switch (command & 3) {
        case 0:  // source read
            // This action reads the source at the same offset the target has reached, so it does
            // not touch source_rel.
            if (output + length > src_size) goto fail;
            std::memcpy(target + output, src + output, static_cast<size_t>(length));
            break;
        case 1:  // target read
            if (length > footer - pos) goto fail;
            std::memcpy(target + output, patch + pos, static_cast<size_t>(length));
            pos += static_cast<size_t>(length);
            break;
        case 2: {  // source copy
            u64 d;
            if (!bps_number(patch, &pos, footer, &d) || !move_relative(&source_rel, d)) goto fail;
            // The sign is tested before the cast, and the start before the subtraction, so neither
            // can turn into a huge unsigned value.
            if (source_rel < 0 || u64(source_rel) > src_size || length > src_size - u64(source_rel)) goto fail;
            std::memcpy(target + output, src + source_rel, static_cast<size_t>(length));
            source_rel += static_cast<i64>(length);
            break;
        }
        default: {  // target copy: may overlap what it writes, so byte by byte
            u64 d;
            if (!bps_number(patch, &pos, footer, &d) || !move_relative(&target_rel, d)) goto fail;
            // Checking the start is enough: reads stay behind writes. With one byte written,
            // target_rel 0 and length 4, that byte is repeated four times, which memcpy or memmove
            // would not do.
            if (target_rel < 0 || u64(target_rel) >= output) goto fail;
            for (u64 i = 0; i < length; ++i) target[output + i] = target[target_rel + i];
            target_rel += static_cast<i64>(length);
            break;
        }
        }
        output += length;
    }
    // Command bytes left over once the target is full mean a malformed patch.
    if (pos != footer) goto fail;
    if (digest_crc32(target, target_size) != load_le32(f + 4)) goto fail;
    *out = target;
    *out_size = static_cast<size_t>(target_size);
    return true;
fail:
    std::free(target);
    return false;
}

bool bps_apply_checked(const u8* src, size_t src_size, const u8* patch, size_t patch_size, u8** out, size_t* out_size,
                       u64 cap) {
    if (!out || !out_size) return false;
    if (!src && src_size > 0) return false;
    // The smallest complete patch is 19 bytes: 4 of magic, at least one for each of three numbers,
    // and 12 of footer. bps_apply does not look at the magic itself, so it is tested here.
    if (!patch || patch_size <= 18 || std::memcmp(patch, "BPS1", 4) != 0) return false;
    return bps_apply(src, src_size, patch, patch_size, out, out_size, cap);
}

bool patch_apply(const u8* src, size_t src_size, const u8* patch, size_t patch_size, u8** out, size_t* out_size,
                 u64 cap) {
    if (!patch) return false;
    // The size test comes first so that the five-byte comparisons stay inside the patch. The
    // output pointers and the source are left for the chosen applier to check.
    if (patch_size > 4 && (std::memcmp(patch, "PATCH", 5) == 0 || std::memcmp(patch, "IPS32", 5) == 0))
        return ips_apply(src, src_size, patch, patch_size, out, out_size, cap);
    if (patch_size >= 4 && std::memcmp(patch, "BPS1", 4) == 0)
        return bps_apply_checked(src, src_size, patch, patch_size, out, out_size, cap);
    return false;
}
