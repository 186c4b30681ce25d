// The checks that refuse any cartridge image other than the one the native
// program was generated from: the region gate, the metadata digest and the
// program-ROM hash.
#pragma once
#include "core/cart_header.h"
#include "core/native.h"
#include "core/types.h"

enum IdentityVerdict {
    IDENTITY_OK = 0,
    IDENTITY_METADATA = 1,  // region gate or metadata digest
    IDENTITY_PRG = 2,       // program-ROM hash
};

// The digest of one variant of the header (NES 2.0 flag 0 or 1, timing variant
// 0 NTSC, 1 PAL, 2 multi-region).
u32 cart_metadata_digest(const CartHeaderInfo* header, u8 nes2_variant, u8 timing_variant);

bool identity_region_gate(const CartHeaderInfo* header, bool pal);
bool identity_metadata_matches(const CartHeaderInfo* header, bool pal, u32 expected);
IdentityVerdict identity_check(const CartHeaderInfo* header, bool pal, u32 prg_hash, const GeneratedProgramInfo* info);
