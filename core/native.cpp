// Runtime side of native code: finds the generated block for the current PC
// through the (PRG page, CPU page) table and runs blocks until control must go
// back to the run loop. Anything not accepted here runs on the interpreter.
#include "core/native.h"

#include "cart/cart.h"
#include "core/cpu.h"
#include "core/hw.h"
#include "core/run_loop.h"

namespace {

// Chooses between generated blocks and the interpreter. native_install selects the tables,
// runnable_row checks mapping and entry point, and native_run repeats that check before each
// block. The empty tables here make every lookup fail, so no caller needs a null test for the
// program.
const GeneratedProgramInfo no_info = {};
const NativeRow no_rows[NATIVE_TABLE_ROWS] = {};
const u8 no_bitmap[NATIVE_CODE_BITMAP_BYTES] = {};
const NativePageCross no_cross[NATIVE_PAGE_CROSS_ROWS] = {};

}  // namespace

const GeneratedProgram cyc_no_program = {&no_info, no_rows, no_bitmap, no_cross, nullptr, nullptr};
const GeneratedProgram* cyc_program = &cyc_no_program;

void native_install(const GeneratedProgram* program) { cyc_program = program ? program : &cyc_no_program; }

// A RAM slot is negative, so its page becomes at least 0x80000 and fails the range test in
// native_row_for.
u32 cart_prg_bank_4k(u16 address) { return static_cast<u32>(cyc_cart.prg_off[(address >> 12) & 7]) >> 12; }

u32 cart_prg_bank_8k(u16 address) { return static_cast<u32>(cyc_cart.prg_off[(address >> 12) & 7]) >> 13; }

const NativeRow* native_row_for(u16 address, u32* offset) {
    u32 page = cart_prg_bank_4k(address);
    // 32 program pages times 8 CPU pages fill the 256 rows.
    if (page > 31) return nullptr;
    u32 off = address & 0xFFFu;
    u32 cpu_page = (address >> 12) & 7;
    *offset = off;
    // An instruction in the last two bytes may take operands from the next page, so that page must
    // be the following one in ROM. Page 3 at $9FFF uses entry 48 + 2 + 1 = 51.
    if (off >= 0xFFE) {
        const NativePageCross& pc = cyc_program->native_page_cross[page * 16 + cpu_page * 2 + (off - 0xFFE)];
        if (pc.valid && pc.crosses && cart_prg_bank_4k(static_cast<u16>(address + 0x1000)) != page + 1) return nullptr;
    }
    const NativeRow* row = &cyc_program->native_table[page * 8 + cpu_page];
    return row->entry_bitmap ? row : nullptr;
}

namespace {

inline const NativeRow* runnable_row(u16 pc, u32* offset) {
    if (pc < 0x8000 || !cart_addr_is_rom(pc) || !cart_prg_outer_bank_stable()) return nullptr;
    const NativeRow* row = native_row_for(pc, offset);
    // One bit per possible entry: offset $00A is bit 2 of byte 1.
    if (!row || !(row->entry_bitmap[*offset >> 3] & (1u << (*offset & 7)))) return nullptr;
    return row;
}

}  // namespace

bool native_available(u16 pc) {
    u32 offset;
    return runnable_row(pc, &offset) != nullptr;
}

void native_run() {
    if (cyc_stop) return;
    while (!cyc_native_break && !cyc_cpu.jammed) {
        u32 offset;
        // Looked up again each time, since a block can change both the PC and the banks.
        const NativeRow* row = runnable_row(cyc_cpu.pc, &offset);
        if (!row) return;
        // One block function covers 1 KB: offset $7FF selects block 1.
        NativeBlock block = row->blocks[offset >> 10];
        if (!block) return;
        block();
        if (cyc_stop) return;
    }
}

bool native_prg_is_code(u32 offset) {
    // The bitmap covers 128 KB, 16384 * 8 bits; later offsets count as not code.
    if (offset > 0x1FFFF) return false;
    return (cyc_program->native_code_bitmap[offset >> 3] >> (offset & 7)) & 1;
}
