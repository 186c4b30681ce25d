// Four boards with one mechanism each: MMC2 and MMC4 flip their CHR banks when
// the picture processor fetches particular tiles, the NSF cartridge maps eight
// 4 KB windows from a register page at $5000, and NTDEC 2722 shows a fixed ROM
// bank at $6000 and raises an IRQ after 4096 CPU cycles.
#include "cart/cart.h"
#include "core/hw.h"

// ---------------------------------------------------------------------------
// MMC2 (board 9) and MMC4 (board 10).

static void latch_chr_refresh() {
    const CartState& c = cyc_cart;
    cart_set_chr_4k_low(c.reg[c.chr0 & 1]);
    cart_set_chr_4k_high(c.reg[2 + (c.chr1 & 1)]);
}

void latch_reset() {
    CartState& c = cyc_cart;
    if (c.board == BOARD_MMC2) {
        // 8 KB bank 0 at $8000 and the last three 8 KB banks after it.
        const u32 last = c.prg_banks_4k - 1;
        c.prg_off[0] = cart_prg_bank(0);
        c.prg_off[1] = cart_prg_bank(last & 1);
        static const u32 keep[6] = {~5u, ~4u, ~3u, ~2u, ~1u, ~0u};
        for (int i = 0; i < 6; ++i) c.prg_off[2 + i] = cart_prg_bank(last & keep[i]);
    } else {
        cart_map_uxrom_default();
    }
    c.chr0 = 1;
    c.chr1 = 1;
    latch_chr_refresh();
}

void latch_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    if (address < 0x8000) {
        if (address >= 0x6000) cart_wram_write(address, value);
        return;
    }
    switch (address >> 12) {
    case 0xA:
        c.prg = value & 0xF;
        if (c.board == BOARD_MMC2) {
            c.prg_off[0] = cart_prg_bank(c.prg * 2u);
            c.prg_off[1] = cart_prg_bank(c.prg * 2u + 1);
        } else {
            cart_set_prg_16k_low(c.prg);
        }
        break;
    // clang-format off
    case 0xB: case 0xC: case 0xD: case 0xE:
        // clang-format on
        c.reg[(address >> 12) - 0xB] = value & 0x1F;
        latch_chr_refresh();
        break;
    case 0xF: c.mirroring = (value & 1) ? MIRROR_HORIZONTAL : MIRROR_VERTICAL; break;
    default:  // $8000-$9FFF
        break;
    }
}

// The fetch is only noted here; the switch happens once the read strobe falls,
// so the tile that triggers it still comes from the old bank.
u8 latch_chr_read(u16 address) {
    CartState& c = cyc_cart;
    u8 value = cart_chr_slot_read(address);
    if (!c.pattern_pending) {
        c.pattern_addr = address;
        c.pattern_pending = 1;
    }
    return value;
}

void latch_chr_latch_update(u8 rd) {
    CartState& c = cyc_cart;
    if (rd) return;
    c.pattern_pending = 0;
    // MMC2's lower latch decodes the whole address; everything else ignores the
    // fine row.
    const u16 key = (c.board == BOARD_MMC4 || (c.pattern_addr & 0x1000)) ? (c.pattern_addr & 0x1FF8) : c.pattern_addr;
    switch (key) {
    case 0x0FD8: c.chr0 = 0; break;
    case 0x0FE8: c.chr0 = 1; break;
    case 0x1FD8: c.chr1 = 0; break;
    case 0x1FE8: c.chr1 = 1; break;
    default: return;
    }
    latch_chr_refresh();
}

// ---------------------------------------------------------------------------
// NSF cartridge (board 31).

void nsf_reset() {
    CartState& c = cyc_cart;
    for (int i = 0; i < 7; ++i) c.prg_off[i] = cart_prg_bank(0);
    c.prg_off[7] = cart_prg_bank((c.prg_banks_4k - 1) & 0xFF);
    for (int i = 0; i < 8; ++i) c.chr_off[i] = cart_chr_bank(i);
}

void nsf_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    if (address >= 0x5000 && address <= 0x5FFF) {
        c.reg[address & 7] = value;
        c.prg_off[address & 7] = cart_prg_bank(value);
    } else if (address >= 0x6000 && address <= 0x7FFF) {
        cart_wram_write(address, value);
    }
}

// ---------------------------------------------------------------------------
// NTDEC 2722 (board 40).

void ntdec2722_reset() {
    CartState& c = cyc_cart;
    const u32 last = c.prg_banks_4k - 1;
    for (int i = 0; i < 4; ++i) c.prg_off[i] = cart_prg_bank(8 + i);
    c.prg_off[4] = cart_prg_bank(0);
    c.prg_off[5] = cart_prg_bank(last & 1);
    c.prg_off[6] = cart_prg_bank(last & 14);
    c.prg_off[7] = cart_prg_bank(last & 15);
    for (int i = 0; i < 8; ++i) c.chr_off[i] = cart_chr_bank(i);
}

// $6000-$7FFF is 8 KB bank 6 of the 64 KB ROM, whatever the registers say.
bool ntdec2722_read(u16 address, u8* value) {
    const CartState& c = cyc_cart;
    if (address < 0x6000 || address > 0x7FFF) return false;
    const u32 n = c.prg_banks_4k;
    if (n == 0) return false;
    // Each 4 KB half reduced on its own, so that a small image stays inside itself.
    const u32 page = (((n - 1) & 12) + ((address >> 12) & 1)) & (n - 1);
    *value = c.prg_rom[page * 4096 + (address & 0xFFF)];
    return true;
}

void ntdec2722_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    if (address < 0x8000) return;
    switch (address & 0xE000) {
    case 0x8000:
        c.irq_enable = 0;
        c.irq_out = 0;
        c.irq_counter16 = 0;
        break;
    case 0xA000:
        // The count starts on the cycle after the enabling write.
        if (!c.irq_enable) c.cycle_stamp = cyc_hw.cycles + 1;
        c.irq_enable = 1;
        break;
    case 0xC000: break;
    default:  // $E000
        c.prg = value & 7;
        c.prg_off[4] = cart_prg_bank(c.prg * 2u);
        c.prg_off[5] = cart_prg_bank(c.prg * 2u + 1);
        break;
    }
}

void ntdec2722_cycle_tick() {
    CartState& c = cyc_cart;
    if (!c.irq_enable || cyc_hw.cycles == c.cycle_stamp) return;
    if (c.irq_counter16 <= 0xFFF && ++c.irq_counter16 == 0x1000) c.irq_out = 1;
}
