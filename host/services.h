// Runtime services for game layers, presentation code, mods and the control
// port: side-effect-free peeks and controlled pokes, program-ROM read patches,
// image and pattern access, register access and hooks, and the captured
// background plane. Every writing service refuses while an isolated scope is open.
#pragma once
#include <cstddef>

#include "core/types.h"

// Set by the isolated-call code while a scope is open (writing services refuse),
// and whether that scope lets the user's hooks run.
extern u8 cyc_isolated_scope;
extern u8 cyc_isolated_scope_hooks;

// Background plane: the picture without sprites, in the frame buffer's format.
constexpr u32 BG_PLANE_ENTRIES = 256 * 240;
constexpr u32 BG_SECTION_SIZE = 4 + 4 + BG_PLANE_ENTRIES * 2;  // "BG01", pipeline, entries
static_assert(BG_SECTION_SIZE == 122888);

struct BackgroundPlane {
    u16 entries[BG_PLANE_ENTRIES];
    u8 pipeline[4];  // pending background colours, [3] the oldest
    u8 capture_on;
    u8 complete;    // the last entry of a frame was written
    u8 registered;  // the "cyc.background" section is registered
};
extern BackgroundPlane cyc_background;

void bg_capture_enable(bool on);
// The renderer shifts a new background colour (0..63) into the pipeline.
void bg_capture_push(u8 colour);
void bg_capture_put(u32 index, u8 emphasis, u8 greyscale);
bool bg_capture_to_argb(u32* out);
// The callbacks of the "cyc.background" section.
i32 bg_section_save(u8* buffer, u32 capacity);
bool bg_section_check(const u8* data, u32 length);
bool bg_section_load(const u8* data, u32 length);

// Memory.
u8 cyc_peek(u16 address);
bool cyc_peek_ok(u16 address, u8* out);
bool cyc_poke(u16 address, u8 value);

// Program-ROM read patches (at most CYC_ROM_PATCH_MAX).
int rom_patch_count();
bool rom_patch_set_addr(u16 address, u8 value);
bool rom_patch_set_offset(u32 offset, u8 expected, u8 value);
bool rom_patch_remove_offset(u32 offset);
void rom_patch_clear();

// The image: program ROM followed by pattern ROM, as in a cartridge file without its header.
u8* cyc_prg_rom_access(u32* size);
bool cyc_image_replace(const u8* bytes, size_t length);
bool cyc_image_patch_data(const u8* bytes, size_t length);
size_t cyc_image_read(u8* buffer, size_t capacity);
bool cyc_chr_write(u16 address, u8 value);
bool cyc_ciram_write(u32 offset, const u8* bytes, size_t length);
void cyc_set_audio_mask(u8 mask);

// Registers. P packs C | Z << 1 | I << 2 | D << 3 | 0x20 | V << 6 | N << 7.
struct IsolatedCallRegs {
    u8 a, x, y, s, p;
    u16 pc;
};
void cyc_cpu_regs_get(IsolatedCallRegs* out);
// A, X, Y, S and the flags; PC is left alone.
void cyc_cpu_regs_set(const IsolatedCallRegs* regs);

using CycUserRtsHook = void (*)();
using CycUserRamReadHook = u8 (*)(u16 pc, u16 address, u8 value);
// Installs the trampoline as the processor's RTS hook (null removes it) and returns it.
void (*cyc_set_rts_hook(CycUserRtsHook hook))();
void cyc_set_ram_read_hook(CycUserRamReadHook hook);
