// The Bandai boards: the FCG / LZ93D50 family (16, 159 with an X24C01, the
// Datach 157 with two EEPROMs and a barcode reader, BA-JUMP2 153 whose outer PRG
// bank follows the picture processor's fetches), the 74161/7432 latches (70, 152)
// and the Oeka Kids board (96), whose CHR bank follows the nametable fetches.
#include <cstring>

#include "cart/cart.h"
#include "cart/eeprom.h"
#include "core/hw.h"

namespace {

// Register writes, picture processor addresses and processor cycles all act on the shared cyc_cart
// state. A write stores the raw register value first, then an update function derives the bank
// offsets and mirroring from everything stored, so the order of register writes does not matter to
// the mapping. The address notification feeds the same update functions, because on some boards
// the last fetch selects which register counts. The cycle tick finishes EEPROM writes and runs the
// interrupt counter, and reads merge device bits into the open bus value.
const u8 kVrcMirroring[4] = {MIRROR_VERTICAL, MIRROR_HORIZONTAL, MIRROR_ONE_LOWER, MIRROR_ONE_UPPER};

// Four 4K banks make one 16K bank, so 64 of them give 64 / 4 - 1 = 15.
u32 last_16k() { return cyc_cart.prg_banks_4k / 4 - 1; }

void bandai_update_banks() {
    CartState& c = cyc_cart;
    if (c.board == BOARD_BANDAI_BA_JUMP2) {
        // Bit 0 of the CHR register for the window last fetched becomes PRG bank bit 4. With that
        // bit set and prg at 3, the low half maps bank 19 and the high half bank 31.
        const u32 o = c.reg[c.bank_select & 3] & 1u;
        cart_set_prg_16k_low((o << 4) | (c.prg & 0xFu));
        cart_set_prg_16k_high((o << 4) | 0xFu);
        const u8 ram = (c.wram_present && (c.ctrl & 0x20)) ? 1 : 0;
        c.wram_readable = ram;
        c.wram_writable = ram;
        for (u32 i = 0; i < 8; ++i) c.chr_off[i] = cart_chr_bank(i);
    } else {
        cart_set_prg_16k_low(c.prg & 0xFu);
        cart_set_prg_16k_high(last_16k());
        // Datach CHR stays in identity order because its CHR registers carry the second EEPROM's
        // clock instead of bank numbers.
        for (u32 i = 0; i < 8; ++i) c.chr_off[i] = cart_chr_bank(c.board == BOARD_BANDAI_DATACH ? i : c.reg[i]);
    }
    c.mirroring = kVrcMirroring[c.mirror_reg & 3];
}

// The two Datach devices share one data line: each sees it high only while the
// master releases it and neither device pulls it low. Three passes let one
// device's new output reach the other.
void datach_eeprom_eval() {
    CartState& c = cyc_cart;
    // The first device is clocked by control bit 5, the second by bit 3 of the selected CHR
    // register, so a change of fetch window alone can clock it.
    const u8 scl[2] = {static_cast<u8>((c.ctrl >> 5) & 1), static_cast<u8>((c.reg[c.bank_select & 3] >> 3) & 1)};
    for (int pass = 0; pass < 3; ++pass) {
        for (int d = 0; d < 2; ++d) {
            if (c.eeprom[d].size == 0) continue;
            // Worked out anew before each step, since the previous step may have changed either
            // output.
            const u8 line = ((c.ctrl & 0xC0) && !c.eeprom[0].out_low && !c.eeprom[1].out_low) ? 1 : 0;
            eeprom_step(c.eeprom[d], scl[d], line);
        }
    }
}

void single_eeprom_step(u8 value) {
    SerialEeprom& e = cyc_cart.eeprom[0];
    if (e.size == 0) return;
    // Setting bit 7 also counts as a high line: it is the read enable in bandai_read, and the
    // device must be free to answer then.
    eeprom_step(e, (value >> 5) & 1, (value & 0xC0) ? 1 : 0);
}

// clang-format off
void fcg_register(u16 address, u8 value) {
    CartState& c = cyc_cart;
    const bool high = address >= 0x8000;
    // Only the low four address bits choose a register, so 0x8008 and 0xFFF8 both reach the PRG
    // register.
    const u32 r = address & 0xF;
    switch (r) {
    case 0x8: c.prg = value; bandai_update_banks(); break;
    case 0x9: c.mirror_reg = value; bandai_update_banks(); break;
    case 0xA:
        c.irq_out = 0;
        c.irq_enable = value & 1;
        // Writes at 0x8000 and up fill a latch that is copied here; lower addresses change the
        // running counter directly and need no copy.
        if (high) c.irq_counter16 = c.irq_latch16;
        // bandai_cycle_tick skips the cycle with this number, which delays the first count after
        // enabling.
        c.cycle_stamp = cyc_hw.cycles + 1;
        break;
    case 0xB: case 0xC: {
        u16& target = high ? c.irq_latch16 : c.irq_counter16;
        if (r == 0xB) target = static_cast<u16>((target & 0xFF00) | value);
        else target = static_cast<u16>((target & 0x00FF) | (value << 8));
        break;
    }
    case 0xD:
        if (!high) break;
        c.ctrl = value;
        if (c.board == BOARD_BANDAI_BA_JUMP2) bandai_update_banks();
        else if (c.board == BOARD_BANDAI_DATACH) datach_eeprom_eval();
        else single_eeprom_step(value);
        break;
    case 0xE: case 0xF:
        break;
    default:
        c.reg[r] = value;
        bandai_update_banks();
        if (c.board == BOARD_BANDAI_DATACH) datach_eeprom_eval();
        break;
    }
}
// clang-format on

bool takes_register_write(u16 address) {
    const CartState& c = cyc_cart;
    const bool high = address >= 0x8000;
    // Submapper 4 listens only below 0x8000, submapper 5 only from there up, and other FCG headers
    // accept both ranges.
    if (c.board != BOARD_BANDAI_FCG) return high;
    switch (c.header.submapper) {
    case 4: return !high;
    case 5: return high;
    default: return true;
    }
}

u8 barcode_bit() {
    const DatachReader& r = cyc_cart.datach;
    const u64 n = cyc_hw.cycles;
    // The zero test also guards the division below. With 1000 cycles per module and a start at
    // 5000, cycle 7500 reads module 2.
    if (r.cycles_per_module == 0 || n < r.start_cycle) return 0;
    const u64 index = (n - r.start_cycle) / r.cycles_per_module;
    if (index >= r.module_count || index >= sizeof r.modules) return 0;
    return r.modules[index] & 1;
}

void oeka_kids_update_chr() {
    CartState& c = cyc_cart;
    // Control bit 2 picks a group of four 4K banks; the upper half stays on the group's last. With
    // ctrl 4 and chr0 2 the halves are banks 6 and 7.
    cart_set_chr_4k_low(c.chr0 | (c.ctrl & 4u));
    cart_set_chr_4k_high((c.ctrl & 4u) | 3u);
}

}  // namespace

void bandai_reset() {
    CartState& c = cyc_cart;
    switch (c.board) {
    // clang-format off
    case 70: case 152:
        // clang-format on
        cart_map_uxrom_default();
        if (c.board == BOARD_BANDAI_74161_ONE_SCREEN) c.mirroring = MIRROR_ONE_LOWER;
        break;
    case 96:
        cart_set_prg_32k(0);
        // An address outside the nametables, so the first nametable fetch counts as an entry.
        c.pattern_addr = 0;
        oeka_kids_update_chr();
        break;
    default: bandai_update_banks(); break;
    }
}

void bandai_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    if (address < 0x6000) return;
    switch (c.board) {
    // clang-format off
    case 70: case 152: {
        // clang-format on
        if (address < 0x8000) return;
        const u8 u = cart_bus_conflict(address, value);
        c.latch = u;
        // The one-screen board has three PRG bits because bit 7 picks its screen: 0xF5 gives PRG
        // bank 7, CHR bank 5 and the upper screen.
        cart_set_prg_16k_low((u >> 4) & (c.board == BOARD_BANDAI_74161 ? 0xFu : 7u));
        cart_set_chr_8k(u & 0xFu);
        if (c.board == BOARD_BANDAI_74161_ONE_SCREEN) c.mirroring = (u & 0x80) ? MIRROR_ONE_UPPER : MIRROR_ONE_LOWER;
        return;
    }
    case 96: {
        if (address < 0x8000) return;
        const u8 u = cart_bus_conflict(address, value);
        c.latch = u;
        cart_set_prg_32k(u & 3u);
        c.ctrl = u & 4;
        oeka_kids_update_chr();
        return;
    }
    default: break;
    }
    if (takes_register_write(address)) {
        fcg_register(address, value);
    } else if (c.board == BOARD_BANDAI_BA_JUMP2 && address < 0x8000) {
        cart_wram_write(address, value);
    }
}

bool bandai_read(u16 address, u8* value) {
    CartState& c = cyc_cart;
    if (address < 0x6000 || address >= 0x8000) return false;
    // Bits that no device drives keep the last value on the data bus.
    const u8 open = cyc_hw.data_bus;
    const bool enabled = (c.ctrl & 0x80) != 0;
    switch (c.board) {
    // clang-format off
    case 16: case 159:
        // clang-format on
        if (!enabled || (c.board == BOARD_BANDAI_FCG && c.header.submapper == 4)) return false;
        *value = static_cast<u8>((open & ~0x10) | (c.eeprom[0].out_low ? 0 : 0x10));
        return true;
    case 157: {
        if (!enabled) return false;
        const bool low = c.eeprom[0].out_low || c.eeprom[1].out_low;
        *value = static_cast<u8>((open & ~0x18) | (low ? 0 : 0x10) | (barcode_bit() << 3));
        return true;
    }
    case 153: {
        u8 v = open;
        // Work RAM answers first when it is readable; with the read enable set, bit 4 is still
        // forced low.
        if (cart_wram_read(address, &v)) {
            *value = enabled ? static_cast<u8>(v & ~0x10) : v;
            return true;
        }
        if (!enabled) return false;
        *value = static_cast<u8>(open & ~0x10);
        return true;
    }
    default: return false;
    }
}

void bandai_cycle_tick() {
    CartState& c = cyc_cart;
    const u64 now = cyc_hw.cycles;
    // Commits come before the interrupt test, so EEPROM writes finish even while the counter is
    // off.
    eeprom_commit_due(c.eeprom[0], now);
    eeprom_commit_due(c.eeprom[1], now);
    if (!c.irq_enable || now == c.cycle_stamp) return;
    // The test sees the value before the decrement: a counter of 2 raises the interrupt on the
    // third counted cycle, then wraps to 0xFFFF. The output stays set until register 0xA is
    // written.
    if (c.irq_counter16-- == 0) c.irq_out = 1;
}

void bandai_ppu_addr_notify(u16 address) {
    CartState& c = cyc_cart;
    if (c.board == BOARD_OEKA_KIDS) {
        const bool was_nt = c.pattern_addr >= 0x2000 && c.pattern_addr < 0x3000;
        const bool is_nt = address >= 0x2000 && address < 0x3000;
        // Only the step from outside into 0x2000-0x2FFF latches address bits 8 and 9, so 0x2300
        // selects bank 3 and further addresses inside the range leave it alone.
        if (!was_nt && is_nt) {
            c.chr0 = (address >> 8) & 3;
            oeka_kids_update_chr();
        }
        c.pattern_addr = address;
        return;
    }
    const u8 window = (address >> 10) & 3;
    // Fetches within the same 1K window change nothing, which spares the update on most repeated
    // addresses.
    if (window == c.bank_select) return;
    c.bank_select = window;
    if (c.board == BOARD_BANDAI_BA_JUMP2)
        bandai_update_banks();
    else
        datach_eeprom_eval();
}

void bandai_chips_reset() {
    CartState& c = cyc_cart;
    eeprom_reset_bus(c.eeprom[0]);
    eeprom_reset_bus(c.eeprom[1]);
    // Zero cycles per module makes barcode_bit return 0 until a code is set up.
    std::memset(&c.datach, 0, sizeof c.datach);
}

u64 bandai_hash_fold(u64 h) {
    const CartState& c = cyc_cart;
    const u8* p = reinterpret_cast<const u8*>(c.eeprom);
    for (size_t i = 0; i < sizeof c.eeprom; ++i) h = h * 131 + p[i];
    if (c.board == BOARD_BANDAI_DATACH) {
        p = reinterpret_cast<const u8*>(&c.datach);
        for (size_t i = 0; i < sizeof c.datach; ++i) h = h * 131 + p[i];
    }
    return h;
}
