// The flat machine interface hosts use: power-on, region and clock figures, the
// light gun, side-effect-free peeks, memory pointers and the program-ROM hash.
#pragma once
#include <cstdio>

#include "core/types.h"

extern u8 cyc_pending_region;  // region the next power-on takes (0 NTSC, 1 PAL)
extern u8 cyc_ram_fill_mode;   // 1 zeros, 2 all $FF, else the stripe pattern

struct ZapperInfo {
    u32 port;
    i32 x;
    i32 y;
    u8 trigger;
    u8 light_seen;
};

void cyc_power_on(u32 alignment);
bool cyc_set_region(u32 region);
u8 cyc_region_now();
double cyc_cpu_clock();
double cyc_frame_period();
u64 cyc_cpu_cycles();
// The runtime's identifier in host messages.
const char* cyc_runtime_name();

bool cyc_zapper_set_port(u32 port);
void cyc_zapper_aim(i32 x, i32 y, u8 trigger);
void cyc_zapper_state(ZapperInfo* out);
// Light sense for one output pixel (called by the picture processor while a gun is attached).
void cyc_zapper_sense(i32 x, i32 y, u16 pixel);

u8* cyc_ram();
u8* cyc_ciram(u32* size);
u8* cyc_palette_ram();
u8* cyc_oam();
u8* cyc_chr_ram(u32* size);
u8* cyc_prg_ram(u32* size);
bool bus_peek(u16 address, u8* out);
u32 cart_prg_hash();

// Extra scanlines: n <= 262, non-zero only on boards 1 and 4.
bool cyc_set_extra_scanlines(u32 n);
u16 cyc_extra_scanlines();

// Battery-backed data as one image per index (what a battery save file holds).
size_t cyc_battery_size(u32 index);
bool cyc_battery_export(u32 index, u8* buffer, size_t size);
bool cyc_battery_import(u32 index, const u8* data, size_t size);

// Loads a barcode (8, 12 or 13 digits with a valid check digit) into the Datach
// reader, one module every cycles_per_module CPU cycles from now; board 157 only.
bool cyc_datach_barcode(const char* digits, u32 cycles_per_module);

// Machine hashes and text dumps.
u64 cyc_state_hash();
u64 cyc_hw_hash();
void cyc_dump_memories(FILE* file);
void cyc_dump_state(FILE* file);
