// The MMC1 boards: a five-bit serial port into four registers, whose CHR
// registers also carry the outer PRG bank and the PRG RAM bank and enable lines
// of the larger SxROM boards. In 4 KB CHR mode those lines follow PPU A12.
#include "cart/cart.h"
#include "core/hw.h"

static bool mmc1a_style() { return cyc_cart.board == BOARD_MMC1A || cyc_cart.header.submapper == 3; }

// The CHR register driving the upper lines right now.
static u8 active_chr() {
    const CartState& c = cyc_cart;
    return ((c.ctrl & 0x10) && c.a12) ? c.chr1 : c.chr0;
}

static void mmc1_update() {
    CartState& c = cyc_cart;
    const u32 n = c.prg_banks_4k;
    const u32 m = c.chr_banks_1k;
    const u32 r = c.prg_ram_size;

    if (c.header.submapper == 7) {
        c.mirroring = c.header.vertical ? MIRROR_VERTICAL : MIRROR_HORIZONTAL;
    } else {
        static const u8 from_ctrl[4] = {MIRROR_ONE_LOWER, MIRROR_ONE_UPPER, MIRROR_VERTICAL, MIRROR_HORIZONTAL};
        c.mirroring = from_ctrl[c.ctrl & 3];
    }

    const u8 o = active_chr();
    const u32 outer = n > 64 ? (o & 0x10u) : 0;  // the 256 KB half of a 512 KB board
    const u32 p = (c.prg & 0xFu) | outer;

    u32 low = 0, high = 15;
    if (mmc1a_style() && (c.prg & 0x10)) {
        low = c.prg & 8u;
        high = (c.prg & 8u) | 7;
    }

    switch ((c.ctrl >> 2) & 3) {
    // clang-format off
    case 0: case 1:
        cart_set_prg_32k(p >> 1);
        break;
    // clang-format on
    case 2:
        cart_set_prg_16k_low(low | outer);
        cart_set_prg_16k_high(p);
        break;
    default:
        cart_set_prg_16k_low(p);
        cart_set_prg_16k_high(high | outer);
        break;
    }
    if (c.header.submapper == 5) {
        // The board ties the PRG bank lines low: always the first 32 KB.
        for (u32 i = 0; i < 8; ++i) c.prg_off[i] = cart_prg_bank(i);
    }

    if (c.ctrl & 0x10) {
        cart_set_chr_4k_low(c.chr0);
        cart_set_chr_4k_high(c.chr1);
    } else {
        cart_set_chr_8k(c.chr0 >> 1);
    }

    if (m > 8) {
        c.prg_ram_bank_offset = r >= 16384 ? 0x2000u * ((o >> 4) & 1) : 0;
    } else if (r == 32768) {
        c.prg_ram_bank_offset = 0x2000u * ((o >> 2) & 3);
    } else if (r == 16384) {
        c.prg_ram_bank_offset = 0x2000u * ((o >> 3) & 1);
    } else {
        c.prg_ram_bank_offset = 0;
    }

    // On the small CHR-RAM boards with 8 KB of RAM, CHR bit 4 is the RAM's chip enable.
    const bool chr_bit_enables = m <= 8 && n <= 64 && r == 8192;
    const bool chr_off = chr_bit_enables && (o & 0x10);
    u8 enable;
    if (mmc1a_style())
        enable = !chr_off;
    else
        enable = !(chr_off || (c.prg & 0x10));
    c.wram_readable = enable;
    c.wram_writable = enable;
}

void mmc1_reset() {
    cyc_cart.ctrl = 0x0C;
    mmc1_update();
}

void mmc1_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    if (address < 0x8000) {
        if (address >= 0x6000) cart_wram_write(address, value);
        return;
    }
    // A read-modify-write instruction writes twice on adjacent cycles; the chip
    // only latches the first.
    if (cyc_hw.cycles == c.cycle_stamp + 1) return;
    c.cycle_stamp = cyc_hw.cycles;

    if (value & 0x80) {
        c.ctrl |= 0x0C;
        c.shift = 0;
        c.shift_count = 0;
        mmc1_update();
        return;
    }
    c.shift = static_cast<u8>((c.shift >> 1) | ((value & 1) << 4));
    if (++c.shift_count <= 4) return;

    u8 data = c.shift;
    c.shift = 0;
    c.shift_count = 0;
    switch ((address >> 13) & 3) {
    case 0: c.ctrl = data; break;
    case 1: c.chr0 = data; break;
    case 2: c.chr1 = data; break;
    default: c.prg = data; break;
    }
    mmc1_update();
}

void mmc1_ppu_addr_notify(u16 address) {
    CartState& c = cyc_cart;
    u8 level = (address >> 12) & 1;
    if (level == c.a12) return;
    c.a12 = level;
    // Only a change of the lines the two CHR registers disagree on moves anything
    // besides pattern slots, which are already set for both halves.
    if ((c.ctrl & 0x10) && ((c.chr0 ^ c.chr1) & 0x1C)) mmc1_update();
}
