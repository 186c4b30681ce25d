// The Taito boards: TC0190 and TC0690 (the latter with a scanline counter on
// PPU A12 whose IRQ comes a fixed 22 CPU cycles late), and the X1-005 and X1-017
// with their registers at $7EF0 and on-chip RAM that answers only while its
// enable register holds the right key.
#include "cart/cart.h"

static void set_prg_8k(int window, u32 bank) {
    cyc_cart.prg_off[window * 2] = cart_prg_bank(bank * 2);
    cyc_cart.prg_off[window * 2 + 1] = cart_prg_bank(bank * 2 + 1);
}

static void set_prg_8k_last(int window, bool second_last) {
    const u32 last = cyc_cart.prg_banks_4k - 1;
    cyc_cart.prg_off[window * 2] = cart_prg_bank(last & (second_last ? ~3u : ~1u));
    cyc_cart.prg_off[window * 2 + 1] = cart_prg_bank(last & (second_last ? ~2u : ~0u));
}

static void set_chr_2k(int first_slot, u32 value) {
    cyc_cart.chr_off[first_slot] = cart_chr_bank(value & ~1u);
    cyc_cart.chr_off[first_slot + 1] = cart_chr_bank(value | 1u);
}

// ---------------------------------------------------------------------------
// TC0190 (33) and TC0690 (48).

static void tc0190_update_banks() {
    CartState& c = cyc_cart;
    set_prg_8k(0, c.reg[0] & 0x3Fu);
    set_prg_8k(1, c.reg[1] & 0x3Fu);
    set_prg_8k_last(2, true);
    set_prg_8k_last(3, false);
    // reg[2] and reg[3] count in 2 KB units.
    for (int j = 0; j < 2; ++j) {
        c.chr_off[j * 2] = cart_chr_bank(c.reg[2 + j] * 2u);
        c.chr_off[j * 2 + 1] = cart_chr_bank(c.reg[2 + j] * 2u + 1);
    }
    for (int j = 0; j < 4; ++j) c.chr_off[4 + j] = cart_chr_bank(c.reg[4 + j]);
    c.mirroring = (c.mirror_reg & 0x40) ? MIRROR_HORIZONTAL : MIRROR_VERTICAL;
}

static void tc0190_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    // The TC0190 ignores A14, so its two register pages repeat at $C000.
    const u16 reg = c.board == BOARD_TAITO_TC0190 ? (address & 0xA003) : (address & 0xE003);
    switch (reg) {
    case 0x8000:
        c.reg[0] = value;
        if (c.board == BOARD_TAITO_TC0190) c.mirror_reg = value;
        break;
    case 0x8001: c.reg[1] = value; break;
    case 0x8002: c.reg[2] = value; break;
    case 0x8003: c.reg[3] = value; break;
    // clang-format off
    case 0xA000: case 0xA001: case 0xA002: case 0xA003: c.reg[4 + (reg & 3)] = value; break;
    // clang-format on
    case 0xC000: c.irq_latch = static_cast<u8>(~value); return;
    case 0xC001:
        c.irq_counter = 0;
        c.irq_reload = 1;
        return;
    case 0xC002: c.irq_enable = 1; return;
    case 0xC003:
        c.irq_enable = 0;
        c.irq_out = 0;
        c.latch = 0;
        return;
    case 0xE000: c.mirror_reg = value; break;
    default: return;
    }
    tc0190_update_banks();
}

// The counter itself is the MMC3 one on PPU A12, which arms `latch` as the delay.
void taito_tc0690_cycle_tick() {
    CartState& c = cyc_cart;
    if (c.latch != 0 && --c.latch == 0) c.irq_out = 1;
}

// ---------------------------------------------------------------------------
// X1-005 (80, 207) and X1-017 (82, 552).

static bool is_x1017() { return cyc_cart.board == BOARD_TAITO_X1017 || cyc_cart.board == BOARD_TAITO_X1017_NES2; }

static u32 reverse6(u32 v) {
    u32 r = 0;
    for (int i = 0; i < 6; ++i)
        if (v & (1u << i)) r |= 1u << (5 - i);
    return r;
}

static u32 x1_prg_bank(u8 value) {
    switch (cyc_cart.board) {
    case 82: return (value >> 2) & 0xFu;
    case 552: return reverse6(value);
    default: return value & 0x3Fu;
    }
}

static void x1_update_banks() {
    CartState& c = cyc_cart;
    set_prg_8k(0, x1_prg_bank(c.reg[6]));
    set_prg_8k(1, x1_prg_bank(c.reg[7]));
    set_prg_8k(2, x1_prg_bank(c.chr0));
    set_prg_8k_last(3, false);
    const int two_k = is_x1017() && (c.ctrl & 2) ? 4 : 0;
    set_chr_2k(two_k, c.reg[0]);
    set_chr_2k(two_k + 2, c.reg[1]);
    for (int j = 0; j < 4; ++j) c.chr_off[(two_k ^ 4) + j] = cart_chr_bank(c.reg[2 + j]);
    // Board 207 routes its nametables through the CHR registers instead.
    if (c.board != BOARD_TAITO_X1005_CHR_MIRRORING) c.mirroring = (c.ctrl & 1) ? MIRROR_VERTICAL : MIRROR_HORIZONTAL;
}

static void x1_register_write(u32 r, u8 value) {
    CartState& c = cyc_cart;
    if (r <= 5) {
        c.reg[r] = value;
    } else if (r == 6) {
        c.ctrl = value;
    } else if (is_x1017()) {
        switch (r) {
        case 7: c.vrc_chr[0] = value; break;
        case 8: c.vrc_chr[1] = value; break;
        case 9: c.vrc_chr[2] = value; break;
        case 0xA: c.reg[6] = value; break;
        case 0xB: c.reg[7] = value; break;
        case 0xC: c.chr0 = value; break;
        default: break;
        }
    } else {
        switch (r) {
        // clang-format off
        case 8: case 9: c.vrc_chr[0] = value; break;
        case 0xA: case 0xB: c.reg[6] = value; break;
        case 0xC: case 0xD: c.reg[7] = value; break;
        case 0xE: case 0xF: c.chr0 = value; break;
        // clang-format on
        default: break;
        }
    }
    x1_update_banks();
}

// The offset into PRG RAM an access reaches, or false when the chip keeps the
// RAM off the bus there.
static bool x1_ram_offset(u16 address, u32* offset) {
    const CartState& c = cyc_cart;
    if (!c.wram_present || c.prg_ram_size == 0) return false;
    u32 off;
    if (is_x1017()) {
        if (address >= 0x6000 && address <= 0x67FF && c.vrc_chr[0] == 0xCA)
            off = address - 0x6000u;
        else if (address >= 0x6800 && address <= 0x6FFF && c.vrc_chr[1] == 0x69)
            off = address - 0x6000u;
        else if (address >= 0x7000 && address <= 0x73FF && c.vrc_chr[2] == 0x84)
            off = address - 0x6000u;
        else
            return false;
    } else {
        if (address < 0x7F00 || c.vrc_chr[0] != 0xA3) return false;
        off = address & 0x7Fu;
    }
    *offset = (off % c.prg_ram_size) & 0x1FFFFu;
    return true;
}

bool taito_x1_read(u16 address, u8* value) {
    u32 off;
    if (!x1_ram_offset(address, &off)) return false;
    *value = cyc_cart.prg_ram[off];
    return true;
}

u16 taito_x1005_nametable_map(u16 address) {
    const u8 r = (address & 0x800) ? cyc_cart.reg[1] : cyc_cart.reg[0];
    return (r & 0x80) ? 0x400 : 0;
}

// ---------------------------------------------------------------------------
// Dispatch.

void taito_reset() {
    switch (cyc_cart.board) {
    // clang-format off
    case 33: case 48:
        tc0190_update_banks();
        break;
    default:
        x1_update_banks();
        break;
        // clang-format on
    }
}

void taito_write(u16 address, u8 value) {
    switch (cyc_cart.board) {
    // clang-format off
    case 33: case 48:
        if (address >= 0x8000) tc0190_write(address, value);
        else if (address >= 0x6000) cart_wram_write(address, value);
        // clang-format on
        break;
    default: {
        if (address >= 0x7EF0 && address <= 0x7EFF) {
            x1_register_write(address & 0xFu, value);
            break;
        }
        u32 off;
        if (address < 0x8000 && x1_ram_offset(address, &off)) cyc_cart.prg_ram[off] = value;
        break;
    }
    }
}
