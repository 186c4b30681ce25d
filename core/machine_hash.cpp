// The two machine hashes and the two text dumps that headless runs compare:
// one over the memories, one over the clock, bus, board, picture and sound
// processor records.
#include <cinttypes>

#include "cart/cart.h"
#include "core/apu.h"
#include "core/hash.h"
#include "core/hw.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/zapper.h"
#include "disk/fds.h"

// Gives hosts pointers into the live video memories and reduces the machine to hashes or text for
// comparison. The memory hash and the memory dump both start from memories(), so they cover the
// same pointers and lengths, but serial EEPROM and disk state enter only the hash. The hardware
// hash passes one running value through the board, picture and sound parts, so their order is part
// of the result. Four-screen cartridges expose 4096 bytes of nametable memory, others 2048.
u8* cyc_ciram(u32* size) {
    *size = cyc_cart.header.four_screen ? 4096u : 2048u;
    return cyc_ppu.ciram;
}

u8* cyc_palette_ram() { return cyc_ppu.palette; }

u8* cyc_oam() { return cyc_ppu.oam; }

// The RAM may start inside the pattern buffer, hence the added offset. Without pattern RAM the
// result is null with size 0.
u8* cyc_chr_ram(u32* size) {
    if (!cyc_cart.chr || cyc_cart.chr_ram_size == 0) {
        *size = 0;
        return nullptr;
    }
    *size = cyc_cart.chr_ram_size;
    return cyc_cart.chr + cyc_cart.chr_ram_offset;
}

namespace {

struct Memories {
    const u8* ciram;
    u32 ciram_len;
    const u8* chr;
    u32 chr_len;
    const u8* prg;
    u32 prg_len;
};

// Missing memories come out as null with length 0. The length for program RAM is prg_ram_size, not
// the header sum that cyc_prg_ram reports.
Memories memories() {
    Memories m;
    m.ciram = cyc_ciram(&m.ciram_len);
    m.chr = cyc_chr_ram(&m.chr_len);
    u32 unused;
    m.prg = cyc_prg_ram(&unused);
    m.prg_len = m.prg ? cyc_cart.prg_ram_size : 0;
    return m;
}

// The board's extra RAM that the memories include: MMC5 ExRAM or the Namco 163 chip RAM.
u32 extra_ram_len() {
    if (cyc_cart.board == BOARD_MMC5) return 1024;
    if (cyc_cart.board == BOARD_NAMCO_163) return 128;
    return 0;
}

}  // namespace

u64 cyc_state_hash() {
    Memories m = memories();
    u64 h = cyc_hash_memories(cyc_hw.cycles, cyc_hw.ram, m.ciram, m.ciram_len, cyc_ppu.oam, cyc_ppu.palette, m.chr,
                              m.chr_len, m.prg, m.prg_len, cyc_frame);
    // An EEPROM of size 0 adds nothing, so cartridges without one keep the plain memory hash. The
    // second bound stops at the end of the data array.
    for (const SerialEeprom& e : cyc_cart.eeprom)
        for (u32 i = 0; i < e.size && i < sizeof e.data; ++i) h = cyc_hash_combine(h, e.data[i]);
    for (u32 i = 0, n = extra_ram_len(); i < n; ++i) h = cyc_hash_combine(h, cyc_cart.extra_ram[i]);
    // The disk's side data is too large to fold each frame; its running write digest stands for it.
    if (cyc_cart.board == BOARD_FDS) h = fds_drive_hash(h);
    return h;
}

u64 cyc_hw_hash() {
    // Fields start at bits 0, 16, 32 and 40: scanline 1, dot 2, tick 1, align 3 give
    // 0x030100020001.
    u64 x = static_cast<u64>(cyc_ppu.scanline) | static_cast<u64>(cyc_ppu.dot) << 16 |
            static_cast<u64>(cyc_hw.tick) << 32 | static_cast<u64>(cyc_hw.align) << 40;
    u64 y = cyc_hw.cpu_addr;
    // Multiplying before each addition makes position count: the pair 1, 0 gives 131, while 0, 1
    // gives 1.
    y = y * 131 + cyc_hw.cpu_reading;
    y = y * 131 + cyc_hw.data_bus;
    y = y * 131 + cyc_hw.internal_bus;
    y = y * 131 + cyc_hw.data_driven;
    y = y * 131 + cyc_hw.irq_line;
    u64 h = cyc_hash_combine(x, y);
    // Extra scanlines, gun and PAL are folded in only while in use, so a plain NTSC machine's hash
    // does not depend on their fields.
    if (cyc_timing.extra_scanlines || cyc_timing.extra_active) {
        h = cyc_hash_combine(h, static_cast<u64>(cyc_timing.extra_scanlines) |
                                    static_cast<u64>(cyc_timing.extra_line) << 16 |
                                    static_cast<u64>(cyc_timing.extra_active) << 32);
    }
    if (cyc_zapper.port) {
        h = cyc_hash_combine(h, cyc_zapper.dot_counter);
        h = cyc_hash_combine(h, cyc_zapper.light_until);
        // The cast to u16 turns an off-screen -1 into 0xFFFF. Widened directly, its sign bits
        // would cover y, port and trigger.
        h = cyc_hash_combine(h, static_cast<u64>(static_cast<u16>(cyc_zapper.x)) |
                                    static_cast<u64>(static_cast<u16>(cyc_zapper.y)) << 16 |
                                    static_cast<u64>(cyc_zapper.port) << 32 |
                                    static_cast<u64>(cyc_zapper.trigger) << 40);
    }
    // Phase 0 still folds in the value 1, and phase 3 folds in 0x301.
    if (cyc_region.pal) h = cyc_hash_combine(h, static_cast<u64>(cyc_region.phase) << 8 | 1);
    h = cart_state_hash(h);
    h = ppu_state_hash(h);
    return apu_state_hash(h);
}

void cyc_dump_memories(FILE* file) {
    Memories m = memories();
    cyc_dump_memory_text(file, cyc_hw.cycles, cyc_hw.ram, m.ciram, m.ciram_len, cyc_ppu.oam, cyc_ppu.palette, m.chr,
                         m.chr_len, m.prg, m.prg_len, cyc_frame);
    u32 n = extra_ram_len();
    for (u32 i = 0; i < n; ++i) {
        // Starts a labelled row every 32 bytes, so 1024 bytes make 32 rows and 128 make 4. The
        // newline goes before each later row, which is why the last one is closed after the loop.
        if (i % 32 == 0)
            std::fputs(i ? "\nexram " : "exram ", file);
        else
            std::fputc(' ', file);
        std::fprintf(file, "%02X", cyc_cart.extra_ram[i]);
    }
    if (n) std::fputc('\n', file);
}

void cyc_dump_state(FILE* file) {
    std::fprintf(file,
                 "hw.tick %02X\nhw.align %02X\nhw.cycles %" PRIu64
                 "\nhw.cpu_addr %04X\nhw.cpu_reading %02X\n"
                 "hw.data_bus %02X\nhw.internal_bus %02X\nhw.data_driven %02X\nhw.irq_line %02X\n",
                 cyc_hw.tick, cyc_hw.align, cyc_hw.cycles, cyc_hw.cpu_addr, cyc_hw.cpu_reading, cyc_hw.data_bus,
                 cyc_hw.internal_bus, cyc_hw.data_driven, cyc_hw.irq_line);
    // These lines appear for PAL only, while the extra scanline lines below are printed even when
    // zero.
    if (cyc_region.pal) std::fprintf(file, "region.pal 1\nregion.phase %u\n", cyc_region.phase);
    cart_dump_state(file);
    std::fprintf(file, "extra.scanlines %u\nextra.line %u\nextra.active %u\n", cyc_timing.extra_scanlines,
                 cyc_timing.extra_line, cyc_timing.extra_active);
    ppu_dump_state(file);
    apu_dump_state(file);
}
