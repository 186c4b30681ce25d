// Identity of the content against the generated program. The metadata digest
// below is a contract with the native-code generator, which computes the same
// value from the image it translated and stores it as `cart_constant`:
//
//   h = 0x9E3779B9
//   for each byte of prg_size, chr_size, prg_ram, prg_nvram, chr_ram, chr_nvram
//       (u32 little-endian each) and board (u16 little-endian):
//       h = (h ^ byte) * 0x01000193
//   submapper step:  h = (h ^ submapper) * 0x9E3779B1;  h ^= h >> 16
//   for each byte of nes2_variant, four_screen, vertical, battery, trainer:
//       h = (h ^ byte) * 0x85EBCA6B
//   timing step:     h = (h ^ timing_variant) * 0xC2B2AE35
//   console step:    h = (h ^ console_type) * 0x85EBCA6B
//
// All arithmetic is modulo 2^32. Changing any constant here breaks every
// generated program until the generator changes with it.
#include "host/identity.h"

#include "cart/boards.h"

namespace {

constexpr u32 kStart = 0x9E3779B9u;
constexpr u32 kFieldMul = 0x01000193u;
constexpr u32 kSubmapperMul = 0x9E3779B1u;
constexpr u32 kFlagMul = 0x85EBCA6Bu;
constexpr u32 kTimingMul = 0xC2B2AE35u;

u32 mix(u32 h, u32 value, int bytes) {
    for (int i = 0; i < bytes; ++i) h = (h ^ ((value >> (8 * i)) & 0xFFu)) * kFieldMul;
    return h;
}

}  // namespace

u32 cart_metadata_digest(const CartHeaderInfo* header, u8 nes2_variant, u8 timing_variant) {
    const CartHeaderInfo& c = *header;
    u32 h = kStart;
    h = mix(h, c.prg_size, 4);
    h = mix(h, c.chr_size, 4);
    h = mix(h, c.prg_ram, 4);
    h = mix(h, c.prg_nvram, 4);
    h = mix(h, c.chr_ram, 4);
    h = mix(h, c.chr_nvram, 4);
    h = mix(h, c.board, 2);
    h = (h ^ c.submapper) * kSubmapperMul;
    h ^= h >> 16;
    const u8 flags[] = {nes2_variant, c.four_screen, c.vertical, c.battery, c.trainer};
    for (u8 b : flags) h = (h ^ b) * kFlagMul;
    h = (h ^ timing_variant) * kTimingMul;
    h = (h ^ c.console_type) * kFlagMul;
    return h;
}

bool identity_region_gate(const CartHeaderInfo* header, bool pal) {
    u8 timing = header->timing & 3;
    if (pal) return !header->nes2 || timing == 1 || timing == 2;
    return timing == 0 || timing == 2;
}

bool identity_metadata_matches(const CartHeaderInfo* header, bool pal, u32 expected) {
    for (u8 flag = 0; flag < 2; ++flag) {
        // Board 71's NES 2.0 and iNES forms differ in meaning, so only its own
        // form may match.
        if (header->board == BOARD_CAMERICA && flag != (header->nes2 ? 1 : 0)) continue;
        if (flag == 0) {
            if (cart_metadata_digest(header, 0, 0) == expected) return true;
            continue;
        }
        const u8 timings[2] = {static_cast<u8>(pal ? 1 : 0), 2};
        for (u8 t : timings)
            if (cart_metadata_digest(header, 1, t) == expected) return true;
    }
    return false;
}

IdentityVerdict identity_check(const CartHeaderInfo* header, bool pal, u32 prg_hash, const GeneratedProgramInfo* info) {
    if (!identity_region_gate(header, pal)) return IDENTITY_METADATA;
    if (!identity_metadata_matches(header, pal, info->cart_constant)) return IDENTITY_METADATA;
    if (prg_hash != info->native_prg_hash) return IDENTITY_PRG;
    return IDENTITY_OK;
}
