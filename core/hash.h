// The one hash step every machine hash folds with, and the byte fold.
#pragma once
#include "core/types.h"

inline u64 cyc_hash_combine(u64 h, u64 x) {
    return h ^ (x + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
}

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
