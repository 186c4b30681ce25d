// The Irem boards: G-101 and H3001 with their 8 KB PRG windows and 1 KB pattern
// registers (the H3001 adding a 16-bit CPU-cycle IRQ counter), the 74HC161 latch
// it shares with Jaleco, TAM-S1, and LROG017 with its pattern RAM behind the ROM.
#include "cart/cart.h"

static void set_prg_8k(int window, u32 bank) {
    cyc_cart.prg_off[window * 2] = cart_prg_bank(bank * 2);
    cyc_cart.prg_off[window * 2 + 1] = cart_prg_bank(bank * 2 + 1);
}

// back 0: the last 8 KB of the image, back 1: the one before it.
static void set_prg_8k_from_end(int window, u32 back) {
    const u32 last = cyc_cart.prg_banks_4k - 1;
    cyc_cart.prg_off[window * 2] = cart_prg_bank(last & (back ? ~3u : ~1u));
    cyc_cart.prg_off[window * 2 + 1] = cart_prg_bank(last & (back ? ~2u : ~0u));
}

static void set_prg_16k_last_low() {
    const u32 last = cyc_cart.prg_banks_4k - 1;
    for (u32 j = 0; j < 4; ++j) cyc_cart.prg_off[j] = cart_prg_bank(last & ~(3u - j));
}

// ---------------------------------------------------------------------------
// G-101 (32). Submapper 1 is the one-screen wiring without the PRG swap.

static void g101_update_banks() {
    CartState& c = cyc_cart;
    const bool one_screen = c.header.submapper == 1;
    set_prg_8k(1, c.reg[1] & 0x1Fu);
    if ((c.ctrl & 2) && !one_screen) {
        set_prg_8k(2, c.reg[0] & 0x1Fu);
        set_prg_8k_from_end(0, 1);
    } else {
        set_prg_8k(0, c.reg[0] & 0x1Fu);
        set_prg_8k_from_end(2, 1);
    }
    set_prg_8k_from_end(3, 0);
    if (one_screen)
        c.mirroring = MIRROR_ONE_UPPER;
    else
        c.mirroring = (c.ctrl & 1) ? MIRROR_HORIZONTAL : MIRROR_VERTICAL;
}

// clang-format off
static void g101_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    switch (address & 0xF000) {
    case 0x8000: c.reg[0] = value; g101_update_banks(); break;
    case 0x9000: c.ctrl = value; g101_update_banks(); break;
    case 0xA000: c.reg[1] = value; g101_update_banks(); break;
    case 0xB000: c.chr_off[address & 7] = cart_chr_bank(value); break;
    default: break;
    }
}
// clang-format on

// ---------------------------------------------------------------------------
// H3001 (65).

static void h3001_update_banks() {
    CartState& c = cyc_cart;
    set_prg_8k(1, c.reg[1]);
    if (c.ctrl & 0x80) {
        set_prg_8k(2, c.reg[0]);
        set_prg_8k_from_end(0, 1);
    } else {
        set_prg_8k(0, c.reg[0]);
        set_prg_8k_from_end(2, 1);
    }
    set_prg_8k_from_end(3, 0);
    static const u8 kMirroring[4] = {MIRROR_VERTICAL, MIRROR_ONE_LOWER, MIRROR_HORIZONTAL, MIRROR_ONE_LOWER};
    c.mirroring = kMirroring[(c.mirror_reg >> 6) & 3];
}

// clang-format off
static void h3001_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    switch (address & 0xF000) {
    case 0x8000: c.reg[0] = value; h3001_update_banks(); return;
    case 0xA000: c.reg[1] = value; h3001_update_banks(); return;
    case 0xB000: c.chr_off[address & 7] = cart_chr_bank(value); return;
    case 0x9000: break;
    default: return;
    }
    // The chip decodes only A2-A0 inside $9000-$9FFF.
    switch (address & 7) {
    case 0: c.ctrl = value; h3001_update_banks(); break;
    case 1: c.mirror_reg = value; h3001_update_banks(); break;
    case 3:
        c.irq_out = 0;
        c.irq_enable = value >> 7;
        break;
    case 4:
        c.irq_counter16 = c.irq_latch16;
        c.irq_out = 0;
        break;
    case 5: c.irq_latch16 = static_cast<u16>((c.irq_latch16 & 0x00FF) | (value << 8)); break;
    case 6: c.irq_latch16 = static_cast<u16>((c.irq_latch16 & 0xFF00) | value); break;
    default: break;
    }
}
// clang-format on

// The counter runs down once and then rests at zero until it is reloaded.
void irem_h3001_cycle_tick() {
    CartState& c = cyc_cart;
    if (!c.irq_enable || c.irq_counter16 == 0) return;
    if (--c.irq_counter16 == 0) c.irq_out = 1;
}

// ---------------------------------------------------------------------------
// 74HC161 / JF-16 (78), TAM-S1 (97), LROG017 (77).

static void board78_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    const u8 u = cart_bus_conflict(address, value);
    c.latch = u;
    cart_set_prg_16k_low(u & 7u);
    cart_set_chr_8k(u >> 4);
    // Submapper 3 is the wiring with a hard vertical/horizontal switch.
    if (c.header.submapper == 3)
        c.mirroring = (u & 8) ? MIRROR_VERTICAL : MIRROR_HORIZONTAL;
    else
        c.mirroring = (u & 8) ? MIRROR_ONE_UPPER : MIRROR_ONE_LOWER;
}

static void tams1_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    if (address >= 0xC000) return;
    c.latch = value;
    cart_set_prg_16k_high(value & 0x1Fu);
    c.mirroring = (value & 0x80) ? MIRROR_VERTICAL : MIRROR_HORIZONTAL;
}

// Slots 0-1 show a 2 KB ROM bank; slots 2-7 the first 6 KB of the pattern RAM that
// follows the ROM. Without that RAM (an image the loader never saw) the upper
// slots keep read-only ROM rather than pointing past the buffer.
static void lrog017_set_chr(u32 bank_2k) {
    CartState& c = cyc_cart;
    c.chr_off[0] = cart_chr_bank(bank_2k * 2);
    c.chr_off[1] = cart_chr_bank(bank_2k * 2 + 1);
    c.chr_writable[0] = c.chr_writable[1] = 0;
    const u32 ram_pages = c.chr_ram_size / 1024;
    for (u32 j = 0; j < 6; ++j) {
        if (ram_pages != 0) {
            c.chr_off[2 + j] = c.chr_ram_offset + (j % ram_pages) * 1024;
            c.chr_writable[2 + j] = 1;
        } else {
            c.chr_off[2 + j] = cart_chr_bank(2 + j);
            c.chr_writable[2 + j] = c.chr_is_ram;
        }
    }
}

static void lrog017_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    const u8 u = cart_bus_conflict(address, value);
    c.latch = u;
    cart_set_prg_32k(u & 0xFu);
    lrog017_set_chr(u >> 4);
}

// ---------------------------------------------------------------------------
// Dispatch.

void irem_reset() {
    CartState& c = cyc_cart;
    switch (c.board) {
    case 32: g101_update_banks(); break;
    case 65:
        c.reg[1] = 1;
        h3001_update_banks();
        break;
    case 78: cart_map_uxrom_default(); break;
    case 97:
        cart_map_identity_default();
        set_prg_16k_last_low();
        cart_set_prg_16k_high(0);
        break;
    case 77:
        cart_set_prg_32k(0);
        lrog017_set_chr(0);
        break;
    default: break;
    }
}

void irem_write(u16 address, u8 value) {
    if (address < 0x8000) {
        if (address >= 0x6000) cart_wram_write(address, value);
        return;
    }
    switch (cyc_cart.board) {
    case 32: g101_write(address, value); break;
    case 65: h3001_write(address, value); break;
    case 78: board78_write(address, value); break;
    case 97: tams1_write(address, value); break;
    case 77: lrog017_write(address, value); break;
    default: break;
    }
}
