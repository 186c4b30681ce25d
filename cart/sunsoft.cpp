// The Sunsoft boards: Sunsoft-1 (184), Sunsoft-2 on its two layouts (89, 93),
// Sunsoft-3 (67) with its 16-bit cycle counter, Sunsoft-4 (68) with nametables
// from pattern ROM, and the FME-7 (69) with its command port, cycle IRQ, ROM or
// RAM at $6000 and the 5B sound chip (three squares, noise and an envelope).
#include <cmath>

#include "cart/cart.h"
#include "core/hw.h"

namespace {

// Serves several boards over one shared cart state, with the reset, write, read and tick functions
// choosing the path by board number. Sunsoft-4 and FME-7 writes store registers and then rebuild
// the mappings from them, while the older boards map straight from the written value.
// sunsoft_cycle_tick runs the interrupt counters and the sound chip, whose state s5b_sample turns
// into a level. expansion_volume_table_build has to run before any sampling, since the table holds
// zeros until then.
const u8 kVrcMirroring[4] = {MIRROR_VERTICAL, MIRROR_HORIZONTAL, MIRROR_ONE_LOWER, MIRROR_ONE_UPPER};

// An 8K bank covers two 4K entries, so slot must be even.
void set_prg_8k(int slot, u32 b) {
    cyc_cart.prg_off[slot] = cart_prg_bank(2 * b);
    cyc_cart.prg_off[slot + 1] = cart_prg_bank(2 * b + 1);
}

// Pattern offsets are kept per 1K, so 2K bank 5 becomes 1K banks 10 and 11.
void set_chr_2k(int pair, u32 b) {
    cyc_cart.chr_off[2 * pair] = cart_chr_bank(2 * b);
    cyc_cart.chr_off[2 * pair + 1] = cart_chr_bank(2 * b + 1);
}

u32 last_16k() { return cyc_cart.prg_banks_4k / 4 - 1; }

// ---------------------------------------------------------------------------
// Sunsoft-2 (89, 93).

void sunsoft2_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    // The written value goes through the bus conflict first, and only the result is decoded and
    // latched.
    const u8 u = cart_bus_conflict(address, value);
    c.latch = u;
    cart_set_prg_16k_low((u >> 4) & 7u);
    if (c.board == BOARD_SUNSOFT2_S3) {
        // Bit 7 becomes the fourth bank bit: 0x85 selects 8K bank 13.
        cart_set_chr_8k((u & 7u) | ((u >> 4) & 8u));
        c.mirroring = (u & 8) ? MIRROR_ONE_UPPER : MIRROR_ONE_LOWER;
    } else {
        // sunsoft_chr_read checks this bit before it lets pattern memory answer. Writes also need
        // the memory to be RAM.
        c.ctrl = u & 1;
        const u8 writable = (c.ctrl && c.chr_is_ram) ? 1 : 0;
        for (u8& w : c.chr_writable) w = writable;
    }
}

// ---------------------------------------------------------------------------
// Sunsoft-3 (67).

void sunsoft3_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    // Bits 11 to 15 choose the register, so each one repeats through a 2K block.
    switch (address & 0xF800) {
    // clang-format off
    case 0x8000:
        c.irq_out = 0;
        break;
    case 0x8800: case 0x9800: case 0xA800: case 0xB800:
        // Bits 12 and 13 give the pair: $8800 is pair 0 and $B800 is pair 3.
        set_chr_2k((address >> 12) & 3, value);
        break;
    // clang-format on
    case 0xC800:
        // The counter is loaded through one address in two writes, high byte first, and irq_mode
        // remembers which comes next.
        if (c.irq_mode == 0)
            c.irq_counter16 = static_cast<u16>((c.irq_counter16 & 0x00FF) | (value << 8));
        else
            c.irq_counter16 = static_cast<u16>((c.irq_counter16 & 0xFF00) | value);
        c.irq_mode ^= 1;
        break;
    case 0xD800:
        // Forces the next counter write to be the high byte, whatever was written before. A raised
        // interrupt stays up until $8000 is written.
        c.irq_mode = 0;
        c.irq_enable = (value >> 4) & 1;
        break;
    case 0xE800: c.mirroring = kVrcMirroring[value & 3]; break;
    case 0xF800: cart_set_prg_16k_low(value); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Sunsoft-4 (68).

void sunsoft4_update_banks() {
    CartState& c = cyc_cart;
    cart_set_prg_16k_low(c.prg & 0xFu);
    cart_set_prg_16k_high(last_16k());
    for (int k = 0; k < 4; ++k) set_chr_2k(k, c.reg[k]);
    c.mirroring = kVrcMirroring[c.ctrl & 3];
    const u8 ram = (c.wram_present && (c.prg & 0x10)) ? 1 : 0;
    c.wram_readable = ram;
    c.wram_writable = ram;
}

void sunsoft4_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    switch ((address >> 12) & 7) {
    // clang-format off
    case 0: case 1: case 2: case 3: c.reg[(address >> 12) & 3] = value; break;
    // clang-format on
    case 4: c.reg[4] = value | 0x80; break;
    case 5: c.reg[5] = value | 0x80; break;
    case 6: c.ctrl = value; break;
    default: c.prg = value; break;
    }
    sunsoft4_update_banks();
}

// The nametable register a quarter uses while nametables come from pattern ROM.
u8 sunsoft4_nametable_register(u16 address) {
    const CartState& c = cyc_cart;
    const u32 quarter = (address >> 10) & 3;
    bool upper;
    if (c.header.four_screen) {
        upper = quarter != 0;
    } else {
        switch (c.mirroring) {
        // Vertical mirroring tells left from right by address bit 10; horizontal tells top from
        // bottom by bit 11.
        case MIRROR_VERTICAL: upper = (address & 0x400) != 0; break;
        case MIRROR_HORIZONTAL: upper = (address & 0x800) != 0; break;
        case MIRROR_ONE_LOWER: upper = false; break;
        default: upper = true; break;
        }
    }
    return upper ? c.reg[5] : c.reg[4];
}

// ---------------------------------------------------------------------------
// FME-7 (69).

void fme7_update_banks() {
    CartState& c = cyc_cart;
    const Fme7Regs& f = c.fme7;
    for (int i = 0; i < 8; ++i) c.chr_off[i] = cart_chr_bank(f.chr[i]);
    set_prg_8k(0, f.prg[0] & 0x3Fu);
    set_prg_8k(2, f.prg[1] & 0x3Fu);
    set_prg_8k(4, f.prg[2] & 0x3Fu);
    // The last 8K is not switchable.
    set_prg_8k(6, c.prg_banks_4k / 2 - 1);
    c.mirroring = kVrcMirroring[f.mirror & 3];
    // From 0xC0 up, bits 6 and 7 are both set, meaning RAM is selected and enabled. With either
    // clear, RAM can't be reached.
    const u8 ram = (c.wram_present && f.ram_bank >= 0xC0) ? 1 : 0;
    c.wram_readable = ram;
    c.wram_writable = ram;
    // The check avoids a division by zero on cartridges without RAM.
    if (c.prg_ram_size) c.prg_ram_bank_offset = ((f.ram_bank & 0x3Fu) * 8192u) % c.prg_ram_size;
}

// Banking takes two writes: $8000 names a register and $A000 supplies its value. The sound chip
// uses the same scheme at $C000 and $E000.
void fme7_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    Fme7Regs& f = c.fme7;
    Sunsoft5bSound& s = c.s5b;
    if (address < 0x8000) {
        cart_wram_write(address, value);
        return;
    }
    switch (address & 0xE000) {
    case 0x8000: f.command = value & 0xF; break;
    case 0xA000:
        switch (f.command) {
        case 8: f.ram_bank = value; break;
        // clang-format off
        case 9: case 10: case 11: f.prg[f.command - 9] = value; break;
        // clang-format on
        case 12: f.mirror = value & 3; break;
        case 13:
            f.irq_ctrl = value;
            // Any write to the control register acknowledges the interrupt, even one that leaves
            // it enabled. The interrupt registers return early because no mapping depends on them.
            c.irq_out = 0;
            return;
        case 14: f.counter = static_cast<u16>((f.counter & 0xFF00) | value); return;
        case 15: f.counter = static_cast<u16>((f.counter & 0x00FF) | (value << 8)); return;
        default: f.chr[f.command] = value; break;
        }
        fme7_update_banks();
        break;
    case 0xC000: s.address = value; break;
    default:
        // The full byte is kept as the address, so values above 15 make data writes do nothing.
        if (s.address > 15) break;
        s.reg[s.address] = value;
        // Writing the shape restarts the envelope even if the value is unchanged. With 0x0D bit 2
        // is set, so the level climbs from 0; with it clear the level falls from 31.
        if (s.address == 13) {
            s.env_hold = 0;
            s.env_count = 0;
            s.env_up = (value >> 2) & 1;
            s.env_level = s.env_up ? 0 : 31;
        }
        break;
    }
}

bool fme7_read(u16 address, u8* value) {
    const CartState& c = cyc_cart;
    if (address < 0x6000 || address >= 0x8000) return false;
    const u8 rb = c.fme7.ram_bank;
    // Bit 6 chooses RAM over ROM for $6000.
    if (rb & 0x40) return cart_wram_read(address, value);
    const u32 banks_8k = c.prg_banks_4k / 2;
    if (banks_8k == 0) return false;
    *value = c.prg_rom[(rb & 0x3Fu & (banks_8k - 1)) * 8192u + (address & 0x1FFFu)];
    return true;
}

// Advances the sound chip once every 16 CPU cycles.
void s5b_tick() {
    Sunsoft5bSound& s = cyc_cart.s5b;
    if (s.divider < 15) {
        ++s.divider;
        return;
    }
    s.divider = 0;

    for (int n = 0; n < 3; ++n) {
        const u32 p = ((s.reg[2 * n + 1] & 0xFu) << 8) | s.reg[2 * n];
        const u32 next = s.tone_count[n] + 1u;
        // A period of 0 acts as 1. The output flips after each full period, so period 127 flips
        // every 2032 cycles and repeats every 4064.
        if (next < (p ? p : 1)) {
            s.tone_count[n] = static_cast<u16>(next);
        } else {
            s.tone_count[n] = 0;
            s.tone_out ^= static_cast<u8>(1u << n);
        }
    }

    const u32 env_period = s.reg[11] | (s.reg[12] << 8);
    const u32 env_next = s.env_count + 1u;
    if (env_next < (env_period ? env_period : 1)) {
        s.env_count = static_cast<u16>(env_next);
    } else {
        s.env_count = 0;
        // A held envelope keeps its level until the shape is written again.
        if (!s.env_hold) {
            const u8 shape = s.reg[13];
            if (s.env_up && s.env_level < 31) {
                ++s.env_level;
            } else if (!s.env_up && s.env_level > 0) {
                --s.env_level;
            } else if (!(shape & 8)) {
                s.env_level = 0;
                s.env_hold = 1;
            } else if (shape & 1) {
                s.env_hold = 1;
                // Bits 0 and 1 together hold the opposite of the final level: shape 0x0D climbs
                // and stays at 31, while 0x0F climbs and then stays at 0.
                s.env_level = (s.env_up == ((shape >> 1) & 1)) ? 0 : 31;
            } else if (shape & 2) {
                // Only the direction changes here, so the end level lasts for two steps.
                s.env_up ^= 1;
            } else {
                s.env_level = s.env_up ? 0 : 31;
            }
        }
    }

    const u8 was = s.noise_phase;
    s.noise_phase ^= 1;
    // Noise moves on every second pass, so its period counts in units of 32 CPU cycles.
    if (was) {
        const u32 period = s.reg[6] & 0x1Fu;
        if (++s.noise_count >= (period ? period : 1)) {
            s.noise_count = 0;
            // A 17-bit shift register fed by bits 0 and 3. It must start nonzero, because zero
            // would only ever shift to zero.
            s.lfsr = (((s.lfsr ^ (s.lfsr >> 3)) & 1u) << 16) | (s.lfsr >> 1);
        }
    }
}

}  // namespace

void sunsoft_reset() {
    CartState& c = cyc_cart;
    switch (c.board) {
    case 184:
        cart_set_prg_32k(0);
        cart_set_chr_4k_low(0);
        // The upper window can reach only banks 4 to 7, and the write path forces the same bit.
        cart_set_chr_4k_high(4);
        break;
    // clang-format off
    case 89: case 67:
        cart_map_uxrom_default();
        break;
    // clang-format on
    case 93:
        cart_map_uxrom_default();
        // Pattern memory starts switched on; otherwise sunsoft_chr_read would return address bytes
        // until the first write.
        c.ctrl = 1;
        break;
    case 68: sunsoft4_update_banks(); break;
    default: fme7_update_banks(); break;
    }
}

void sunsoft_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    if (c.board == BOARD_FME7) {
        fme7_write(address, value);
        return;
    }
    if (address < 0x8000) {
        if (address < 0x6000) return;
        if (c.board == BOARD_SUNSOFT1) {
            cart_set_chr_4k_low(value & 7u);
            // Both 4K windows share one byte: 0x21 selects bank 1 below and bank 6 above.
            cart_set_chr_4k_high(((value >> 4) & 3u) | 4u);
        } else {
            cart_wram_write(address, value);
        }
        return;
    }
    switch (c.board) {
    // clang-format off
    case 89: case 93: sunsoft2_write(address, value); break;
    // clang-format on
    case 67: sunsoft3_write(address, value); break;
    case 68: sunsoft4_write(address, value); break;
    default: break;
    }
}

bool sunsoft_read(u16 address, u8* value) {
    if (cyc_cart.board == BOARD_FME7) return fme7_read(address, value);
    // Sunsoft-1 has its bank register at $6000, so nothing answers a read there.
    if (address >= 0x6000 && address < 0x8000 && cyc_cart.board != BOARD_SUNSOFT1)
        return cart_wram_read(address, value);
    return false;
}

u8 sunsoft_chr_read(u16 address) {
    // With its pattern memory switched off, board 93 leaves the low address byte on the bus.
    if (cyc_cart.board == BOARD_SUNSOFT2_S3R && !cyc_cart.ctrl) return static_cast<u8>(address);
    return cart_chr_slot_read(address);
}

bool sunsoft4_nametable_read(u16 address, bool perform, u8* value) {
    const CartState& c = cyc_cart;
    // False leaves the fetch to the ordinary nametable memory. When perform is false the caller
    // only asks who answers, and value stays untouched.
    if (!(c.ctrl & 0x10)) return false;
    if (perform) {
        if (c.chr_banks_1k == 0 || c.chr_size == 0) {
            *value = 0;
        } else {
            u32 index = (sunsoft4_nametable_register(address) & (c.chr_banks_1k - 1)) * 1024u + (address & 0x3FFu);
            if (c.chr_is_ram) index %= c.chr_size;
            *value = c.chr[index];
        }
    }
    return true;
}

// True claims the write, so it is discarded while nametables come from pattern memory.
bool sunsoft4_nametable_write(u16, u8) { return (cyc_cart.ctrl & 0x10) != 0; }

void sunsoft_cycle_tick() {
    CartState& c = cyc_cart;
    if (c.board == BOARD_SUNSOFT3) {
        if (!c.irq_enable) return;
        // Tested before the decrement, so the interrupt comes on the wrap to 0xFFFF: a count of 3
        // fires on the fourth cycle. The counter then disables itself.
        if (c.irq_counter16-- == 0) {
            c.irq_enable = 0;
            c.irq_out = 1;
        }
        return;
    }
    Fme7Regs& f = c.fme7;
    if (f.irq_ctrl & 0x80) {
        // Bit 7 runs the counter and bit 0 lets it interrupt. Unlike Sunsoft-3 it keeps running
        // after the wrap, so the next interrupt comes 65536 cycles later.
        if (f.counter-- == 0 && (f.irq_ctrl & 1)) c.irq_out = 1;
    }
    s5b_tick();
}

double s5b_sample() {
    const Sunsoft5bSound& s = cyc_cart.s5b;
    const u8 mixer = s.reg[7];
    double sum = 0.0;
    for (int n = 0; n < 3; ++n) {
        // A set mixer bit disables its source by holding that input high. With both disabled the
        // channel puts out its volume steadily, so volume writes alone can form a waveform.
        const bool tone = ((s.tone_out >> n) & 1) || ((mixer >> n) & 1);
        const bool noise = (s.lfsr & 1) || ((mixer >> (n + 3)) & 1);
        if (!(tone && noise)) continue;
        const u8 vol = s.reg[8 + n];
        u32 index;
        if (vol & 0x10) {
            index = s.env_level;
        } else {
            const u32 v = vol & 0xFu;
            // Fixed volumes use the odd steps of the 32-step table: 1 becomes 3 and 15 becomes 31,
            // with 0 silent.
            index = v ? 2 * v + 1 : 0;
        }
        sum += expansion_volume_table[index & 31];
    }
    return 0.1488 * sum;
}

void fme7_dump(FILE* f) {
    const Fme7Regs& r = cyc_cart.fme7;
    const Sunsoft5bSound& s = cyc_cart.s5b;
    std::fprintf(f,
                 "cart.fme7.command %X\ncart.fme7.prg %02X %02X %02X %02X\ncart.fme7.mirror %u\n"
                 "cart.fme7.irq_ctrl %02X\ncart.fme7.counter %04X\n",
                 r.command, r.ram_bank, r.prg[0], r.prg[1], r.prg[2], r.mirror, r.irq_ctrl, r.counter);
    for (unsigned i = 0; i < 8; ++i) std::fprintf(f, "cart.fme7.chr[%u] %02X\n", i, r.chr[i]);
    std::fprintf(f, "cart.5b.address %02X\ncart.5b.env %u up=%u hold=%u count=%u\ncart.5b.lfsr %05X\n", s.address,
                 s.env_level, s.env_up, s.env_hold, s.env_count, s.lfsr);
    for (unsigned i = 0; i < 16; ++i) std::fprintf(f, "cart.5b.reg%X %02X\n", i, s.reg[i]);
}

double expansion_volume_table[32];

// 1.5 dB per step below full scale; the two lowest steps are silence.
void expansion_volume_table_build() {
    // The top entry becomes 1.0 when the table is built, so it doubles as the mark that the work
    // is done.
    if (expansion_volume_table[31] != 0.0) return;
    // Entry 27 is four steps down, 6 dB, or about 0.5.
    for (int i = 2; i < 32; ++i) expansion_volume_table[i] = std::pow(10.0, (i - 31) * 1.5 / 20.0);
}
