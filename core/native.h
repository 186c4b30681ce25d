// Native code dispatch: the tables the ahead-of-time generator emits for the
// game's program, and the runtime side that decides whether translated code may
// run at the current PC and runs its block functions.
#pragma once
#include "core/types.h"

struct HookSiteRow {
    const char* name;  // may be null
    u16 pc;
    u8 code_length;  // 0..16
    u32 crc32;       // CRC-32 of the code bytes at the site
};

struct HookSiteDecl {
    u32 count;
    const HookSiteRow* rows;
};

struct GeneratedProgramInfo {
    HookSiteDecl hook_sites;
    u32 view_count;
    const void* views;        // compiled RAM view table, null when none
    u32 native_prg_hash;      // program-ROM hash of the image the code was made from
    u8 default_console_type;  // 0 the board's default, 1 "nes", 2 "famicom"
    u32 disk_bios_crc;        // 0 for a cartridge program
    u32 cart_constant;        // expected hash of the cartridge metadata
};

using NativeBlock = void (*)();

struct NativeRow {
    const u8* entry_bitmap;     // 512 bytes, one bit per byte of a 4 KB page; null = absent
    const NativeBlock* blocks;  // four block functions, one per 1 KB
};

struct NativePageCross {
    u32 offset_next;  // PRG offset of the following 4 KB page
    u8 valid;         // describes a translated instruction
    u8 crosses;       // its operand bytes lie in the next CPU page
    u8 generator[2];
};

constexpr int NATIVE_TABLE_ROWS = 256;
constexpr int NATIVE_PAGE_CROSS_ROWS = 512;
constexpr u32 NATIVE_CODE_BITMAP_BYTES = 16384;

// One generated program: its constants and tables. A build links at most one and
// installs it before power-on; without one every table is empty, `program_name`
// is null and every instruction runs on the interpreter.
struct GeneratedProgram {
    const GeneratedProgramInfo* info;
    const NativeRow* native_table;             // NATIVE_TABLE_ROWS rows
    const u8* native_code_bitmap;              // NATIVE_CODE_BITMAP_BYTES
    const NativePageCross* native_page_cross;  // NATIVE_PAGE_CROSS_ROWS rows
    const char* program_name;                  // null without a native program
    const char* game_title;
};

extern const GeneratedProgram* cyc_program;  // never null
extern const GeneratedProgram cyc_no_program;

void native_install(const GeneratedProgram* program);

u32 cart_prg_bank_4k(u16 address);
u32 cart_prg_bank_8k(u16 address);
const NativeRow* native_row_for(u16 address, u32* offset);
bool native_available(u16 pc);
void native_run();
bool native_prg_is_code(u32 offset);
