// The boards built around an eight-register bank-select port: MMC3 with its
// TxSROM and TQROM wirings, the Namco 108-type boards without a counter, and
// RAMBO-1 with its extra registers, CPU-cycle counting mode and IRQ delay.
// The scanline counters clock on filtered rises of PPU A12.
#include <cstdio>
#include <cstdlib>

#include "cart/cart.h"
#include "core/hw.h"
#include "core/ppu.h"
#include "core/trace.h"

static void set_prg_8k(int window, u32 bank) {
    cyc_cart.prg_off[window * 2] = cart_prg_bank(bank * 2);
    cyc_cart.prg_off[window * 2 + 1] = cart_prg_bank(bank * 2 + 1);
}

// The second-last and last 8 KB, counted from the end of the image even when its
// size is not a power of two.
static void set_prg_8k_from_end(int window, u32 back) {
    const u32 last = cyc_cart.prg_banks_4k - 1;
    const u32 low = back == 1 ? ~3u : ~1u;
    const u32 high = back == 1 ? ~2u : ~0u;
    cyc_cart.prg_off[window * 2] = cart_prg_bank(last & low);
    cyc_cart.prg_off[window * 2 + 1] = cart_prg_bank(last & high);
}

static void set_chr_1k(int slot, u32 v) {
    CartState& c = cyc_cart;
    if (c.board == BOARD_TQROM && (v & 0x40)) {
        // TQROM's RAM pages sit behind the ROM; a cartridge with less RAM than
        // the eight pages the register can name wraps, and one without any
        // keeps showing ROM.
        const u32 pages = c.chr_ram_size / 1024;
        if (pages != 0) {
            c.chr_off[slot] = c.chr_ram_offset + ((v & 7) % pages) * 1024;
            c.chr_writable[slot] = 1;
            return;
        }
    }
    if (c.board == BOARD_TQROM) v &= 0x3F;
    c.chr_off[slot] = cart_chr_bank(v);
    c.chr_writable[slot] = c.board == BOARD_TQROM ? 0 : c.chr_is_ram;
}

void mmc3_update_banks() {
    CartState& c = cyc_cart;
    const u8 b = c.bank_select;
    const u8* r = c.reg;

    set_prg_8k((b & 0x40) ? 2 : 0, r[6]);
    set_prg_8k_from_end((b & 0x40) ? 0 : 2, 1);
    set_prg_8k(1, r[7]);
    set_prg_8k_from_end(3, 0);
    if (c.board == BOARD_DXROM && c.header.submapper == 1) {
        for (u32 i = 0; i < 8; ++i) c.prg_off[i] = cart_prg_bank(i);
    }

    const int h = (b & 0x80) ? 4 : 0;
    u32 v[8];
    // Boards 88 and 154 tie CHR A16 to PPU A12: the 2 KB side always lands in
    // the lower 64 KB and the 1 KB side in the upper.
    const bool a16_follows_a12 = c.board == BOARD_NAMCO_118_A12 || c.board == BOARD_NAMCO_118_ONE_SCREEN;
    const u32 two_k_mask = a16_follows_a12 ? 0x3Eu : 0xFEu;
    v[h + 0] = r[0] & two_k_mask;
    v[h + 1] = (r[0] & two_k_mask) | 1;
    v[h + 2] = r[1] & two_k_mask;
    v[h + 3] = (r[1] & two_k_mask) | 1;
    for (int j = 0; j < 4; ++j) v[(h ^ 4) + j] = a16_follows_a12 ? (r[2 + j] & 0x3Fu) : r[2 + j];
    for (int slot = 0; slot < 8; ++slot) {
        u32 x = v[slot];
        if (a16_follows_a12) x = slot >= 4 ? (x | 0x40) : (x & ~0x40u);
        set_chr_1k(slot, x);
    }
}

// ---------------------------------------------------------------------------
// MMC3 (boards 4, 118, 119).

void mmc3_reset() {
    CartState& c = cyc_cart;
    c.bank_select = 0;
    for (int i = 0; i < 7; ++i) c.reg[i] = 0;
    c.reg[7] = 1;
    c.a12 = 0;
    c.a12_low_cycle = 0;
    c.wram_readable = 1;
    c.wram_writable = 1;
    mmc3_update_banks();
    c.mirroring = MIRROR_VERTICAL;
}

void mmc3_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    if (address < 0x8000) {
        if (address >= 0x6000) cart_wram_write(address, value);
        return;
    }
    switch (address & 0xE001) {
    case 0x8000:
        c.bank_select = value;
        mmc3_update_banks();
        break;
    case 0x8001:
        c.reg[c.bank_select & 7] = value;
        mmc3_update_banks();
        break;
    case 0xA000:
        c.mirror_reg = value;
        // TxSROM wires its nametables to the CHR registers instead.
        if (c.board != BOARD_TXSROM) c.mirroring = (value & 1) ? MIRROR_HORIZONTAL : MIRROR_VERTICAL;
        break;
    case 0xA001:
        c.ram_protect = value;
        c.wram_readable = (value >> 7) & 1;
        c.wram_writable = ((value >> 7) & 1) && !(value & 0x40);
        break;
    case 0xC000: c.irq_latch = value; break;
    case 0xC001:
        c.irq_counter = 0;
        c.irq_reload = 1;
        break;
    case 0xE000:
        c.irq_enable = 0;
        c.irq_out = 0;
        break;
    default:  // $E001
        c.irq_enable = 1;
        break;
    }
}

static bool mmc3_trace_on() {
    static int on = -1;
    if (on < 0) on = std::getenv("CYC_MMC3_TRACE") != nullptr ? 1 : 0;
    return on != 0;
}

// The A12 filter shared by the scanline counters: true on a rise that follows at
// least three CPU cycles of A12 low. Short lows (the sprite fetches' pattern
// table swaps within a few dots, or $2006 pokes) never clock.
static bool a12_filtered_rise(u16 address) {
    CartState& c = cyc_cart;
    if (!(address & 0x1000)) {
        if (c.a12) {
            c.a12 = 0;
            c.a12_low_cycle = cyc_hw.cycles;
        }
        return false;
    }
    if (c.a12) return false;
    c.a12 = 1;
    return cyc_hw.cycles - c.a12_low_cycle > 2;
}

void mmc3_ppu_addr_notify(u16 address) {
    CartState& c = cyc_cart;
    if (!a12_filtered_rise(address)) return;

    if (c.irq_counter == 0 || c.irq_reload)
        c.irq_counter = c.irq_latch;
    else
        --c.irq_counter;
    if (c.irq_counter == 0 && c.irq_enable) {
        if (c.board == BOARD_TAITO_TC0690) {
            // The TC0690 raises its line a fixed delay after the count runs out.
            if (c.latch == 0 && c.irq_out == 0) c.latch = 22;
        } else {
            c.irq_out = 1;
        }
    }
    c.irq_reload = 0;

    if (mmc3_trace_on()) {
        std::fprintf(stderr, "MMC3 clk tc=%u sl=%u dot=%u ctr=%02X out=%u vbus=%04X\n", cyc_trace.cycle_number,
                     cyc_ppu.scanline, cyc_ppu.dot, c.irq_counter, c.irq_out, address);
    }
}

// TxSROM: each nametable quadrant follows bit 7 of the CHR register of the
// pattern slot it corresponds to.
static u16 txsrom_nametable_map(u16 address) {
    const CartState& c = cyc_cart;
    const u32 q = ((address >> 10) & 7) ^ ((c.bank_select & 0x80) ? 4u : 0u);
    const u8 r = q <= 3 ? c.reg[q >> 1] : c.reg[2 + (q & 3)];
    return (r & 0x80) ? 0x400 : 0;
}

// ---------------------------------------------------------------------------
// Namco 108-type boards (76, 88, 95, 154, 206).

static void namco109_update() {
    CartState& c = cyc_cart;
    set_prg_8k(0, c.reg[6] & 0xF);
    set_prg_8k(1, c.reg[7] & 0xF);
    for (int j = 0; j < 4; ++j) {
        c.chr_off[j * 2] = cart_chr_bank(c.reg[2 + j] * 2u);
        c.chr_off[j * 2 + 1] = cart_chr_bank(c.reg[2 + j] * 2u + 1);
    }
}

void namco108_reset() {
    CartState& c = cyc_cart;
    c.reg[7] = 1;
    if (c.board == BOARD_NAMCO_109) {
        cart_map_uxrom_default();
        for (int i = 0; i < 8; ++i) c.chr_off[i] = cart_chr_bank((i & 1) ? (c.chr_banks_1k - 1) & 1 : 0);
        return;
    }
    mmc3_update_banks();
    if (c.board == BOARD_NAMCO_118_ONE_SCREEN) c.mirroring = MIRROR_ONE_LOWER;
}

void namco108_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    if (address < 0x8000) {
        if (address >= 0x6000) cart_wram_write(address, value);
        return;
    }
    if (c.board == BOARD_NAMCO_118_ONE_SCREEN) c.mirroring = (value & 0x40) ? MIRROR_ONE_UPPER : MIRROR_ONE_LOWER;
    if (address >= 0xA000) return;
    if (!(address & 1)) {
        // Only three bits: the 108 has no PRG or CHR inversion.
        c.bank_select = value & 7;
    } else if (c.board == BOARD_NAMCO_109) {
        c.reg[c.bank_select] = value & 0x3F;
    } else {
        c.reg[c.bank_select] = value & (c.bank_select >= 6 ? 0x0F : 0x3F);
    }
    if (c.board == BOARD_NAMCO_109)
        namco109_update();
    else
        mmc3_update_banks();
}

// Board 95 routes CHR A15 of the 2 KB registers to the nametable page.
static u16 namco95_nametable_map(u16 address) {
    const u8 r = (address & 0x800) ? cyc_cart.reg[1] : cyc_cart.reg[0];
    return (r & 0x20) ? 0x400 : 0;
}

// ---------------------------------------------------------------------------
// RAMBO-1 (boards 64, 158).

void rambo1_update_banks() {
    CartState& c = cyc_cart;
    const u8 b = c.bank_select;
    const u8* r = c.rambo1.regs;

    set_prg_8k((b & 0x40) ? 2 : 0, r[6]);
    set_prg_8k((b & 0x40) ? 0 : 2, r[15]);
    set_prg_8k(1, r[7]);
    set_prg_8k_from_end(3, 0);

    const int h = (b & 0x80) ? 4 : 0;
    u32 v[8];
    if (b & 0x20) {
        v[h + 0] = r[0];
        v[h + 1] = r[8];
        v[h + 2] = r[1];
        v[h + 3] = r[9];
    } else {
        v[h + 0] = r[0] & 0xFEu;
        v[h + 1] = r[0] | 1u;
        v[h + 2] = r[1] & 0xFEu;
        v[h + 3] = r[1] | 1u;
    }
    for (int j = 0; j < 4; ++j) v[(h ^ 4) + j] = r[2 + j];
    for (int slot = 0; slot < 8; ++slot) {
        c.chr_off[slot] = cart_chr_bank(v[slot]);
        c.rambo1.chr_a17[slot] = (v[slot] >> 7) & 1;
    }

    if (c.board == BOARD_RAMBO1) c.mirroring = (c.mirror_reg & 1) ? MIRROR_HORIZONTAL : MIRROR_VERTICAL;
}

void rambo1_reset() { rambo1_update_banks(); }

void rambo1_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    Rambo1State& r = c.rambo1;
    if (address < 0x8000) {
        if (address >= 0x6000) cart_wram_write(address, value);
        return;
    }
    switch (address & 0xE001) {
    case 0x8000:
        c.bank_select = value;
        rambo1_update_banks();
        break;
    case 0x8001:
        r.regs[c.bank_select & 0xF] = value;
        rambo1_update_banks();
        break;
    case 0xA000:
        c.mirror_reg = value;
        rambo1_update_banks();
        break;
    case 0xA001: break;
    case 0xC000: c.irq_latch = value; break;
    case 0xC001:
        c.irq_reload = 1;
        r.cycle_mode = value & 1;
        r.prescaler = 0;
        break;
    case 0xE000:
        c.irq_enable = 0;
        c.irq_out = 0;
        r.irq_delay = 0;
        break;
    default:  // $E001
        c.irq_enable = 1;
        break;
    }
}

static void rambo1_clock(u8 delay) {
    CartState& c = cyc_cart;
    if (c.irq_reload) {
        c.irq_counter = c.irq_latch ? (c.irq_latch | 1) : 0;
    } else if (c.irq_counter != 0) {
        --c.irq_counter;
    } else {
        c.irq_counter = c.irq_latch;
    }
    c.irq_reload = 0;
    if (c.irq_enable && c.rambo1.irq_delay == 0 && c.irq_out == 0 && c.irq_counter == 0) c.rambo1.irq_delay = delay;
}

void rambo1_ppu_addr_notify(u16 address) {
    if (!a12_filtered_rise(address)) return;
    if (cyc_cart.rambo1.cycle_mode) return;
    rambo1_clock(2);
}

void rambo1_cycle_tick() {
    CartState& c = cyc_cart;
    Rambo1State& r = c.rambo1;
    if (r.irq_delay != 0 && --r.irq_delay == 0) c.irq_out = 1;
    if (r.cycle_mode) {
        r.prescaler = (r.prescaler + 1) & 3;
        if (r.prescaler == 0) rambo1_clock(1);
    }
}

// Board 158 takes each nametable quadrant's page from CHR A17 of the matching slot.
static u16 rambo1_nametable_map(u16 address) { return cyc_cart.rambo1.chr_a17[(address >> 10) & 3] ? 0x400 : 0; }

// ---------------------------------------------------------------------------

u16 mmc3_family_nametable_map(u16 address) {
    switch (cyc_cart.board) {
    case 95: return namco95_nametable_map(address);
    case 118: return txsrom_nametable_map(address);
    default: return rambo1_nametable_map(address);
    }
}
