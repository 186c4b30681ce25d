// The Jaleco boards: the SS88006 with its nibble-wide bank registers, RAM
// enables and CPU-cycle IRQ counter of selectable width, the JF-17/JF-19 latches
// that act only on a rising bit, and the JF-10/11/13/14 registers at $6000.
#include "cart/cart.h"

static void set_prg_8k(int window, u32 bank) {
    cyc_cart.prg_off[window * 2] = cart_prg_bank(bank * 2);
    cyc_cart.prg_off[window * 2 + 1] = cart_prg_bank(bank * 2 + 1);
}

// ---------------------------------------------------------------------------
// SS88006 (18).

static void ss88006_update_banks() {
    CartState& c = cyc_cart;
    const Ss88006Regs& s = c.ss88006;
    set_prg_8k(0, s.bank[0] & 0x3Fu);
    set_prg_8k(1, s.bank[1] & 0x3Fu);
    set_prg_8k(2, s.bank[2] & 0x3Fu);
    const u32 last = c.prg_banks_4k - 1;
    c.prg_off[6] = cart_prg_bank(last & ~1u);
    c.prg_off[7] = cart_prg_bank(last);
    for (int i = 0; i < 8; ++i) c.chr_off[i] = cart_chr_bank(s.bank[3 + i]);
    // The chip's mirroring code is the cartridge record's own.
    c.mirroring = s.mirror & 3;
    c.wram_readable = c.wram_present && (s.ram_ctrl & 1);
    c.wram_writable = c.wram_present && (s.ram_ctrl & 3) == 3;
}

static void ss88006_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    Ss88006Regs& s = c.ss88006;
    const u32 index = ((address >> 12) & 7) * 2 + ((address >> 1) & 1);
    const bool high = address & 1;
    const u8 nibble = value & 0xF;
    if (index < 12) {
        if (index == 3) {
            if (!high) s.ram_ctrl = nibble;
        } else {
            u8& bank = s.bank[index < 3 ? index : index - 1];
            bank = high ? static_cast<u8>((bank & 0x0F) | (nibble << 4)) : static_cast<u8>((bank & 0xF0) | nibble);
        }
    } else {
        switch (index * 2 + (high ? 1 : 0)) {
        case 24: s.latch[0] = nibble; break;  // $E000
        case 25: s.latch[1] = nibble; break;  // $E001
        case 26: s.latch[2] = nibble; break;  // $E002
        case 27: s.latch[3] = nibble; break;  // $E003
        case 28:                              // $F000
            s.counter = static_cast<u16>(s.latch[0] | (s.latch[1] << 4) | (s.latch[2] << 8) | (s.latch[3] << 12));
            c.irq_out = 0;
            break;
        case 29:  // $F001
            s.irq_ctrl = nibble;
            c.irq_out = 0;
            break;
        case 30: s.mirror = value & 3; break;  // $F002
        default: break;
        }
    }
    ss88006_update_banks();
}

// Only the low `width` bits count down; the bits above them hold still.
void jaleco_ss88006_cycle_tick() {
    CartState& c = cyc_cart;
    Ss88006Regs& s = c.ss88006;
    if (!(s.irq_ctrl & 1)) return;
    const u32 mask = (s.irq_ctrl & 8) ? 0x000F : (s.irq_ctrl & 4) ? 0x00FF : (s.irq_ctrl & 2) ? 0x0FFF : 0xFFFF;
    const u32 low = s.counter & mask;
    if (low == 0) c.irq_out = 1;
    s.counter = static_cast<u16>((s.counter & ~mask) | ((low - 1) & mask));
}

u64 jaleco_ss88006_hash_fold(u64 h) {
    const Ss88006Regs& s = cyc_cart.ss88006;
    auto fold = [&h](u64 v) { h = h * 131 + v; };
    for (u8 v : s.bank) fold(v);
    fold(s.ram_ctrl);
    for (u8 v : s.latch) fold(v);
    fold(s.irq_ctrl);
    fold(s.mirror);
    fold(s.spare);
    fold(s.counter & 0xFF);
    fold(s.counter >> 8);
    return h;
}

// ---------------------------------------------------------------------------
// JF-17 (72) and JF-19 (92): a bank is taken only on the write that raises its
// enable bit, so a game holding the bit high cannot switch banks by accident.

static void jf17_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    const u8 u = cart_bus_conflict(address, value);
    if ((u & 0x80) && !(c.latch & 0x80)) {
        if (c.board == BOARD_JALECO_JF17)
            cart_set_prg_16k_low(u & 0xFu);
        else
            cart_set_prg_16k_high(u & 0xFu);
    }
    if ((u & 0x40) && !(c.latch & 0x40)) cart_set_chr_8k(u & 0xFu);
    c.latch = u;
}

// ---------------------------------------------------------------------------
// Dispatch.

void jaleco_reset() {
    switch (cyc_cart.board) {
    // clang-format off
    case 18:
        ss88006_update_banks();
        break;
    case 72: case 92:
        cart_map_uxrom_default();
        break;
    // clang-format on
    default:  // 86, 101, 140: the first 32 KB and pattern banks 0-7
        cart_map_identity_default();
        break;
    }
}

void jaleco_write(u16 address, u8 value) {
    const u16 board = cyc_cart.board;
    if (address >= 0x8000) {
        if (board == BOARD_JALECO_SS88006)
            ss88006_write(address, value);
        else if (board == BOARD_JALECO_JF17 || board == BOARD_JALECO_JF19)
            jf17_write(address, value);
        return;
    }
    if (address < 0x6000) return;
    switch (board) {
    case 86:
        if (address < 0x7000) {
            cart_set_prg_32k((value >> 4) & 3u);
            cart_set_chr_8k((value & 3u) | ((value >> 4) & 4u));
        }
        break;
    case 101: cart_set_chr_8k(value); break;
    case 140:
        cart_set_prg_32k((value >> 4) & 3u);
        cart_set_chr_8k(value & 0xFu);
        break;
    default: cart_wram_write(address, value); break;
    }
}
