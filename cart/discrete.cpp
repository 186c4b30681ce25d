// The discrete-logic boards: a latch or two of 74-series parts steering the PRG
// and pattern slots, without counters or interrupts, plus the copy-protection
// board whose pattern ROM stays switched off until the game proves itself.
#include "cart/cart.h"

// The NINA-001 and BNROM boards share a number; the header decides, and before
// any image is loaded only the pattern size is left to go on.
static bool board34_is_nina() {
    const CartHeaderInfo& h = cyc_cart.header;
    if (h.prg_size == 0) return cyc_cart.chr_banks_1k > 8;
    return h.submapper == 1 || (h.submapper == 0 && h.chr_size > 8192);
}

static void caltron_update() {
    cart_set_prg_32k(cyc_cart.prg);
    cart_set_chr_8k(cyc_cart.chr0 * 4u + cyc_cart.latch);
}

// Board 228 keeps the whole address of its last write: low byte in `latch`, high
// byte in `chr1`.
static void active_update() {
    CartState& c = cyc_cart;
    u32 a = (static_cast<u32>(c.chr1) << 8) | c.latch;
    bool three_chips = c.prg_size == 1572864;
    u32 chip = (a >> 11) & 3;
    u32 b = ((a >> 6) & 0x1F) + (chip == 3 && three_chips ? 64 : chip * 32);
    if (a & 0x20) {
        cart_set_prg_16k_low(b);
        cart_set_prg_16k_high(b);
    } else {
        cart_set_prg_16k_low(b & ~1u);
        cart_set_prg_16k_high(b | 1u);
    }
    if (three_chips && chip == 2) {
        // The 1.5 MB cartridge has no third chip: nothing drives the bus there.
        for (i32& slot : c.prg_off) slot |= CART_SLOT_UNMAPPED;
    }
    c.mirroring = (a & 0x2000) ? MIRROR_HORIZONTAL : MIRROR_VERTICAL;
    cart_set_chr_8k(((a & 0xF) << 2) | (c.chr0 & 3u));
}

static void quattro_update() {
    cart_set_prg_16k_low(cyc_cart.ctrl | cyc_cart.prg);
    cart_set_prg_16k_high(cyc_cart.ctrl | 3u);
}

void discrete_reset() {
    CartState& c = cyc_cart;
    switch (c.board) {
    // clang-format off
    case 2: case 71: case 94:
        cart_map_uxrom_default();
        break;
    // clang-format on
    case 7:
        cart_map_identity_default();
        c.mirroring = MIRROR_ONE_LOWER;
        break;
    case 13:
        cart_map_identity_default();
        cart_set_chr_4k_high(0);
        c.mirroring = MIRROR_VERTICAL;
        break;
    case 41:
        cart_map_identity_default();
        c.mirroring = MIRROR_VERTICAL;
        break;
    case 180:
        cart_map_identity_default();
        cart_set_prg_16k_high(0);
        break;
    case 228:
        c.latch = 0;
        c.chr0 = 0;
        c.chr1 = 0x80;
        active_update();
        break;
    case 232:
        cart_map_identity_default();
        quattro_update();
        break;
    default: cart_map_identity_default(); break;
    }
}

// $6000-$7FFF: PRG RAM, except on the boards that decode a register there.
static void discrete_wram_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    switch (c.board) {
    case 34:
        if (board34_is_nina()) {
            if (address == 0x7FFD)
                cart_set_prg_32k(value & 1);
            else if (address == 0x7FFE)
                cart_set_chr_4k_low(value & 0xF);
            else if (address == 0x7FFF)
                cart_set_chr_4k_high(value & 0xF);
        }
        cart_wram_write(address, value);
        break;
    case 41:
        // The outer register takes its data from the address lines.
        if (address <= 0x67FF) {
            c.prg = address & 7;
            c.chr0 = (address >> 3) & 3;
            c.mirroring = (address & 0x20) ? MIRROR_HORIZONTAL : MIRROR_VERTICAL;
            caltron_update();
        }
        break;
    case 87:
        // The two data bits reach the pattern ROM crossed.
        cart_set_chr_8k(((value & 1) << 1) | ((value >> 1) & 1));
        break;
    default: cart_wram_write(address, value); break;
    }
}

// $4020-$5FFF: the boards that decode A8 in the expansion range.
static void discrete_expansion_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    if ((address & 0xE100) != 0x4100) return;
    switch (c.board) {
    // clang-format off
    case 79: case 146:
        // clang-format on
        c.latch = value;
        cart_set_prg_32k((value >> 3) & 1);
        cart_set_chr_8k(value & 7);
        break;
    case 113:
        c.latch = value;
        c.mirroring = (value & 0x80) ? MIRROR_VERTICAL : MIRROR_HORIZONTAL;
        cart_set_prg_32k((value >> 3) & 7);
        cart_set_chr_8k((value & 7) | ((value >> 3) & 8));
        break;
    default: break;
    }
}

// The plain boards fight the ROM on the data bus only on submapper 2.
static u8 conflict_on_submapper_2(u16 address, u8 value) {
    return cyc_cart.header.submapper == 2 ? cart_bus_conflict(address, value) : value;
}

// $8000-$FFFF.
static void discrete_rom_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    switch (c.board) {
    case 2:
        c.latch = value = conflict_on_submapper_2(address, value);
        cart_set_prg_16k_low(value);
        break;
    case 3:
        c.latch = value = conflict_on_submapper_2(address, value);
        cart_set_chr_8k(value);
        break;
    case 7:
        c.latch = value = conflict_on_submapper_2(address, value);
        cart_set_prg_32k(value & 7);
        c.mirroring = (value & 0x10) ? MIRROR_ONE_UPPER : MIRROR_ONE_LOWER;
        break;
    // clang-format off
    case 11: case 144:
        // clang-format on
        // The Death Race board leaves data bit 0 to the ROM alone.
        if (c.board == BOARD_COLOR_DREAMS_DEATH_RACE) value |= 1;
        c.latch = value = cart_bus_conflict(address, value);
        cart_set_prg_32k(value & 3);
        cart_set_chr_8k(value >> 4);
        break;
    case 13:
        c.latch = value = cart_bus_conflict(address, value);
        cart_set_chr_4k_high(value & 3);
        break;
    case 34:
        if (board34_is_nina()) break;
        c.latch = value = cart_bus_conflict(address, value);
        cart_set_prg_32k(value);
        break;
    case 41:
        // The inner CHR latch is only wired while the outer register enables it.
        if (!(c.prg & 4)) break;
        c.latch = cart_bus_conflict(address, value) & 3;
        caltron_update();
        break;
    case 66:
        c.latch = value;
        cart_set_prg_32k((value >> 4) & 3);
        cart_set_chr_8k(value & 3);
        break;
    case 71:
        if (address >= 0xC000) {
            cart_set_prg_16k_low(value & 0xF);
        } else {
            // Only the one-screen boards decode a mirroring register, and where
            // it sits depends on which header told us so.
            bool accepted = c.header.nes2 ? (c.header.submapper == 1 && address <= 0x9FFF)
                                          : (address >= 0x9000 && address <= 0x9FFF);
            if (accepted) c.mirroring = (value & 0x10) ? MIRROR_ONE_UPPER : MIRROR_ONE_LOWER;
        }
        break;
    case 94:
        c.latch = value = cart_bus_conflict(address, value);
        cart_set_prg_16k_low((value >> 2) & 7);
        break;
    case 148:
        c.latch = value = cart_bus_conflict(address, value);
        cart_set_prg_32k((value >> 3) & 1);
        cart_set_chr_8k(value & 7);
        break;
    case 180:
        c.latch = value = cart_bus_conflict(address, value);
        cart_set_prg_16k_high(value & 7);
        break;
    case 185: c.latch = cart_bus_conflict(address, value); break;
    case 228:
        // Most of the data travels on the address lines.
        c.latch = address & 0xFF;
        c.chr1 = static_cast<u8>(address >> 8);
        c.chr0 = value & 3;
        active_update();
        break;
    case 232:
        if (address >= 0xC000) {
            c.prg = value & 3;
        } else {
            // The outer 64 KB block, already counted in 16 KB banks.
            c.ctrl = c.header.submapper == 1 ? (((value >> 2) & 4) | (value & 8)) : ((value >> 1) & 0xC);
        }
        quattro_update();
        break;
    default: break;
    }
}

void discrete_write(u16 address, u8 value) {
    if (address >= 0x8000)
        discrete_rom_write(address, value);
    else if (address >= 0x6000)
        discrete_wram_write(address, value);
    else
        discrete_expansion_write(address, value);
}

// Board 185: the pattern ROM answers only once the game has unlocked it; until
// then the fetch sees the low address byte with bit 0 pulled high.
static bool board185_enabled() {
    u8 sub = cyc_cart.header.submapper;
    if (sub == 0) return cyc_cart.ppudata_count > 2;
    if (sub >= 4 && sub <= 7) return (cyc_cart.latch & 3) == sub - 4;
    return false;
}

u8 discrete_chr_read(u16 address) {
    if (board185_enabled()) return cart_chr_slot_read(address);
    return static_cast<u8>((address & 0xFF) | 1);
}

void discrete_ppudata_notify() {
    if (cyc_cart.ppudata_count < 255) ++cyc_cart.ppudata_count;
}
