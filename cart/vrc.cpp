// The Konami boards without expansion sound: VRC1, the VRC2/VRC4 family (one
// register map reached through a different pair of address lines per board), and
// VRC3; plus the IRQ counter with its scanline prescaler that VRC4, VRC6 and VRC7 share.
#include "cart/cart.h"
#include "core/hw.h"

// The VRC mirroring code: 0 vertical, 1 horizontal, then the two one-screen pages.
static const u8 kVrcMirroring[4] = {MIRROR_VERTICAL, MIRROR_HORIZONTAL, MIRROR_ONE_LOWER, MIRROR_ONE_UPPER};

// 8 KB PRG bank b into the two slots from `slot`.
static void set_prg_8k(int slot, u32 b) {
    cyc_cart.prg_off[slot] = cart_prg_bank(2 * b);
    cyc_cart.prg_off[slot + 1] = cart_prg_bank(2 * b + 1);
}

static u32 last_8k() { return cyc_cart.prg_banks_4k / 2 - 1; }

// ---------------------------------------------------------------------------
// The shared IRQ counter.

void vrc_irq_control(u8 value) {
    CartState& c = cyc_cart;
    c.irq_out = 0;
    c.irq_prescaler = 341;
    c.irq_mode = value & 7;
    c.irq_enable = (value >> 1) & 1;
    if (c.irq_enable) {
        c.irq_counter = c.irq_latch;
        c.cycle_stamp = cyc_hw.cycles + 1;
    }
}

void vrc_irq_acknowledge() {
    cyc_cart.irq_out = 0;
    cyc_cart.irq_enable = cyc_cart.irq_mode & 1;
}

void vrc_irq_tick() {
    CartState& c = cyc_cart;
    // The cycle right after the enabling write is not counted.
    if (!c.irq_enable || cyc_hw.cycles == c.cycle_stamp) return;
    if (!(c.irq_mode & 4)) {
        // A scanline is 341 thirds of a CPU cycle.
        i32 next = c.irq_prescaler - 3;
        if (next > 0) {
            c.irq_prescaler = static_cast<i16>(next);
            return;
        }
        c.irq_prescaler = static_cast<i16>(c.irq_prescaler + 338);
    }
    if (c.irq_counter == 255) {
        c.irq_counter = c.irq_latch;
        c.irq_out = 1;
    } else {
        ++c.irq_counter;
    }
}

// ---------------------------------------------------------------------------
// VRC1 (board 75).

static void vrc1_chr_refresh() {
    CartState& c = cyc_cart;
    cart_set_chr_4k_low(static_cast<u32>(((c.ctrl >> 1) & 1) << 4) | c.chr0);
    cart_set_chr_4k_high(static_cast<u32>(((c.ctrl >> 2) & 1) << 4) | c.chr1);
}

void vrc1_reset() {
    CartState& c = cyc_cart;
    for (int i = 0; i < 6; ++i) c.prg_off[i] = cart_prg_bank(static_cast<u32>(i));
    set_prg_8k(6, last_8k());
    for (int i = 0; i < 8; ++i) c.chr_off[i] = cart_chr_bank(static_cast<u32>(i));
    c.mirroring = MIRROR_VERTICAL;
}

void vrc1_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    if (address < 0x8000) {
        if (address >= 0x6000) cart_wram_write(address, value);
    } else {
        switch (address >> 12) {
        case 0x8: set_prg_8k(0, value & 0xFu); break;
        case 0x9:
            c.ctrl = value;
            c.mirroring = (value & 1) ? MIRROR_HORIZONTAL : MIRROR_VERTICAL;
            break;
        case 0xA: set_prg_8k(2, value & 0xFu); break;
        case 0xC: set_prg_8k(4, value & 0xFu); break;
        case 0xE: c.chr0 = value & 0xF; break;
        case 0xF: c.chr1 = value & 0xF; break;
        default: break;
        }
    }
    vrc1_chr_refresh();
}

// ---------------------------------------------------------------------------
// VRC2 and VRC4 (boards 21, 22, 23, 25).

static bool is_vrc2() {
    const CartState& c = cyc_cart;
    return c.board == BOARD_VRC2A ||
           ((c.board == BOARD_VRC2B_VRC4EF || c.board == BOARD_VRC2C_VRC4BD) && c.header.submapper == 3);
}

static u32 line(u16 address, int n) { return (address >> n) & 1u; }

// The 2-bit register index from the address lines the board wires to the chip;
// boards that do not say which wiring they use OR both decodings.
static u32 vrc24_index(u16 a) {
    const CartState& c = cyc_cart;
    u8 sub = c.header.submapper;
    switch (c.board) {
    case 21:
        if (sub == 1) return line(a, 1) | line(a, 2) << 1;
        if (sub == 2) return line(a, 6) | line(a, 7) << 1;
        return (line(a, 1) | line(a, 6)) | (line(a, 2) | line(a, 7)) << 1;
    case 22: return line(a, 1) | line(a, 0) << 1;
    case 23:
        if (sub == 1 || sub == 3) return line(a, 0) | line(a, 1) << 1;
        if (sub == 2) return line(a, 2) | line(a, 3) << 1;
        return (line(a, 0) | line(a, 2)) | (line(a, 1) | line(a, 3)) << 1;
    default:  // 25
        if (sub == 1 || sub == 3) return line(a, 1) | line(a, 0) << 1;
        if (sub == 2) return line(a, 3) | line(a, 2) << 1;
        return (line(a, 1) | line(a, 3)) | (line(a, 0) | line(a, 2)) << 1;
    }
}

static void vrc24_update_banks() {
    CartState& c = cyc_cart;
    const bool vrc2 = is_vrc2();
    const u32 second_last = last_8k() - 1;
    set_prg_8k(2, c.reg[1]);
    set_prg_8k(6, last_8k());
    if (vrc2 || !(c.ctrl & 2)) {
        set_prg_8k(0, c.reg[0]);
        set_prg_8k(4, second_last);
    } else {
        set_prg_8k(0, second_last);
        set_prg_8k(4, c.reg[0]);
    }
    // VRC2a leaves the low bit of each CHR register unconnected.
    const int shift = c.board == BOARD_VRC2A ? 1 : 0;
    for (int i = 0; i < 8; ++i) c.chr_off[i] = cart_chr_bank(static_cast<u32>(c.vrc_chr[i] >> shift));
    c.mirroring = kVrcMirroring[c.mirror_reg & (vrc2 ? 1 : 3)];
    u8 ram = vrc2 ? 1 : (c.ctrl & 1);
    c.wram_readable = ram;
    c.wram_writable = ram;
}

void vrc24_reset() {
    cyc_cart.reg[1] = 1;
    cyc_cart.irq_prescaler = 341;
    vrc24_update_banks();
}

// VRC2 boards without PRG RAM have a one-bit latch at $6000-$6FFF instead.
static bool vrc2_latch_board() { return is_vrc2() && !cyc_cart.wram_present; }

// A 2 KB PRG RAM does not answer in the upper half of $6000-$7FFF.
static bool small_ram_gap(u16 address) { return cyc_cart.prg_ram_size == 2048 && address >= 0x7000; }

bool vrc24_read(u16 address, u8* value) {
    if (address < 0x6000 || address > 0x7FFF) return false;
    if (vrc2_latch_board()) {
        if (address >= 0x7000) return false;
        *value = static_cast<u8>((*value & 0xFE) | (cyc_cart.latch & 1));
        return true;
    }
    if (small_ram_gap(address)) return false;
    return cart_wram_read(address, value);
}

void vrc24_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    if (address < 0x8000) {
        if (address < 0x6000) return;
        if (vrc2_latch_board()) {
            if (address < 0x7000) c.latch = value & 1;
            return;
        }
        if (!small_ram_gap(address)) cart_wram_write(address, value);
        return;
    }
    const bool vrc2 = is_vrc2();
    const u32 index = vrc24_index(address);
    const u32 top = address >> 12;
    switch (top) {
    case 0x8: c.reg[0] = value & 0x1F; break;
    case 0xA: c.reg[1] = value & 0x1F; break;
    case 0x9:
        if (vrc2 || index == 0)
            c.mirror_reg = value;
        else if (index == 2)
            c.ctrl = value & 3;
        break;
    // clang-format off
    case 0xB: case 0xC: case 0xD: case 0xE: {
        // clang-format on
        u16& r = c.vrc_chr[2 * (top - 0xB) + index / 2];
        if (index & 1) {
            u16 high = vrc2 ? (value & 0xF) : (value & 0x1F);
            r = static_cast<u16>((r & 0xF) | (high << 4));
        } else {
            r = static_cast<u16>((r & ~0xFu) | (value & 0xF));
        }
        break;
    }
    default:  // $F000
        if (vrc2) break;
        switch (index) {
        case 0: c.irq_latch = static_cast<u8>((c.irq_latch & 0xF0) | (value & 0xF)); break;
        case 1: c.irq_latch = static_cast<u8>((c.irq_latch & 0x0F) | (value << 4)); break;
        case 2: vrc_irq_control(value); break;
        default: vrc_irq_acknowledge(); break;
        }
        break;
    }
    vrc24_update_banks();
}

// ---------------------------------------------------------------------------
// VRC3 (board 73).

void vrc3_reset() { cart_map_uxrom_default(); }

void vrc3_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    if (address < 0x8000) {
        if (address >= 0x6000) cart_wram_write(address, value);
        return;
    }
    const u32 top = address >> 12;
    switch (top) {
    // clang-format off
    case 0x8: case 0x9: case 0xA: case 0xB: {
        // clang-format on
        int shift = 4 * static_cast<int>(top - 8);
        c.irq_latch16 = static_cast<u16>((c.irq_latch16 & ~(0xFu << shift)) | ((value & 0xFu) << shift));
        break;
    }
    case 0xC:
        c.irq_out = 0;
        c.irq_mode = value & 7;
        c.irq_enable = (value >> 1) & 1;
        if (c.irq_enable) {
            c.irq_counter16 = c.irq_latch16;
            c.cycle_stamp = cyc_hw.cycles + 1;
        }
        break;
    case 0xD:
        c.irq_out = 0;
        c.irq_enable = c.irq_mode & 1;
        break;
    case 0xF:
        c.prg = value & 7;
        cart_set_prg_16k_low(c.prg);
        break;
    default: break;
    }
}

void vrc3_cycle_tick() {
    CartState& c = cyc_cart;
    if (!c.irq_enable || cyc_hw.cycles == c.cycle_stamp) return;
    if (c.irq_mode & 4) {
        // 8-bit mode: only the low byte counts and reloads.
        if ((c.irq_counter16 & 0xFF) == 0xFF) {
            c.irq_out = 1;
            c.irq_counter16 = static_cast<u16>((c.irq_counter16 & 0xFF00) | (c.irq_latch16 & 0xFF));
        } else {
            ++c.irq_counter16;
        }
    } else if (c.irq_counter16 == 0xFFFF) {
        c.irq_out = 1;
        c.irq_counter16 = c.irq_latch16;
    } else {
        ++c.irq_counter16;
    }
}
