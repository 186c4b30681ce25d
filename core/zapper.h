// The light gun's saved record (section "ZAPP").
#pragma once
#include <cstddef>

#include "core/types.h"

struct ZapperState {
    u64 dot_counter;  // dots counted since attach or power-on
    u64 light_until;  // dot count up to which the sensor sees light
    i16 x;            // aim column 0..255, -1 off screen
    i16 y;            // aim row 0..239, -1 off screen
    u8 port;          // 0 none, 1 first controller port, 2 second
    u8 trigger;
    u8 reserved[2];
};
static_assert(sizeof(ZapperState) == 24);
static_assert(offsetof(ZapperState, x) == 16);
static_assert(offsetof(ZapperState, port) == 20);

extern ZapperState cyc_zapper;
