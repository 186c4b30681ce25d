// The decoded cartridge image header, kept whole inside the cartridge record
// (and so inside the "CART" save-state section).
#pragma once
#include <cstddef>

#include "core/types.h"

struct CartHeaderInfo {
    u32 prg_size;   // program ROM bytes
    u32 chr_size;   // pattern ROM bytes (0 = pattern RAM)
    u32 prg_ram;    // volatile program RAM bytes
    u32 prg_nvram;  // battery-backed program RAM bytes
    u32 chr_ram;    // volatile pattern RAM bytes
    u32 chr_nvram;  // battery-backed pattern RAM bytes
    u16 board;      // mapper number 0..4095
    u8 submapper;
    u8 nes2;
    u8 four_screen;
    u8 vertical;  // 1 = vertical mirroring
    u8 battery;
    u8 trainer;
    u8 timing;  // 0 NTSC, 1 PAL, 2 multi-region, 3 Dendy
    u8 console_type;
    u8 padding[6];
    u64 data_offset;  // 16, or 528 with a trainer
};
static_assert(sizeof(CartHeaderInfo) == 48);
static_assert(offsetof(CartHeaderInfo, board) == 24);
static_assert(offsetof(CartHeaderInfo, console_type) == 33);
static_assert(offsetof(CartHeaderInfo, data_offset) == 40);
