// The Namco 163 (board 19) and the Namco 175/340 (board 210). The 163 adds a
// CPU-cycle IRQ counter, pattern slots and nametable quarters that can show the
// console's nametable RAM, write-protected PRG RAM, and a wavetable sound unit
// that serves one channel every 15 CPU cycles from its 128-byte chip RAM.
#include <cmath>

#include "cart/cart.h"
#include "core/hw.h"

namespace {

// The chip RAM lives in the board-extras area so that battery saves and the
// memory hash reach it without a block of its own.
u8* sound_ram() { return cyc_cart.extra_ram; }

// The offset table has 4K entries, so an 8K bank fills two of them and slot must be even.
void set_prg_8k(int slot, u32 b) {
    cyc_cart.prg_off[slot] = cart_prg_bank(2 * b);
    cyc_cart.prg_off[slot + 1] = cart_prg_bank(2 * b + 1);
}

// Derives all mappings from the stored registers. It must run after a register changes, because
// reads go through the offsets and not the registers.
void namco_update_banks() {
    CartState& c = cyc_cart;
    Namco163Sound& n = c.namco;
    set_prg_8k(0, n.prg_e000 & 0x3Fu);
    set_prg_8k(2, n.prg_e800 & 0x3Fu);
    set_prg_8k(4, n.prg_f000 & 0x3Fu);
    // The last 8K is fixed at $E000.
    set_prg_8k(6, c.prg_banks_4k / 2 - 1);

    c.chr_ciram_mask = 0;
    for (int i = 0; i < 8; ++i) {
        const u8 r = n.regs[i];
        const u8 ciram_off = i < 4 ? (n.prg_e800 & 0x40) : (n.prg_e800 & 0x80);
        // Values from 0xE0 up select nametable RAM, with the low bit choosing the 1K half, unless
        // bit 6 (slots 0 to 3) or bit 7 (slots 4 to 7) of prg_e800 turns this off. The mask bit
        // marks that the slot's offset counts in nametable RAM and not in pattern memory.
        if (c.board == BOARD_NAMCO_163 && r >= 0xE0 && !ciram_off) {
            c.chr_off[i] = (r & 1u) * 0x400u;
            c.chr_writable[i] = 1;
            c.chr_ciram_mask = static_cast<u8>(c.chr_ciram_mask | (1u << i));
        } else {
            c.chr_off[i] = cart_chr_bank(r);
            c.chr_writable[i] = 0;
        }
    }

    if (c.board == BOARD_NAMCO_163) {
        c.wram_readable = c.wram_present;
        c.wram_writable = c.wram_present;  // the protect value is checked per write
    } else {
        const u8 on = (c.wram_present && (n.ram_enable & 1)) ? 1 : 0;
        c.wram_readable = on;
        c.wram_writable = on;
        if (c.header.submapper == 2) {
            static const u8 kMirror[4] = {MIRROR_ONE_LOWER, MIRROR_VERTICAL, MIRROR_ONE_UPPER, MIRROR_HORIZONTAL};
            // Here the top two bits of prg_e000 set the mirroring: 0x40 gives vertical.
            c.mirroring = kMirror[(n.prg_e000 >> 6) & 3];
        }
    }
}

// The high nibble must be 4 before any write passes; each low bit then protects one 2K block. With
// 0x42, a write to $6800 falls in block 1 and is refused.
bool write_protected(u16 address) {
    const u8 wp = cyc_cart.namco.write_protect;
    if ((wp & 0xF0) != 0x40) return true;
    return (wp >> ((address >> 11) & 3)) & 1;
}

void sound_address_step() {
    Namco163Sound& n = cyc_cart.namco;
    // The address stops at 127 and doesn't wrap to 0.
    if (n.sound_increment && n.sound_address < 127) ++n.sound_address;
}

// Advances one channel and leaves its sample in output. Each channel has eight bytes from 0x40 up,
// holding an 18-bit frequency and a 24-bit phase with volume and wave settings between them. The
// phase lives in chip RAM itself, so the CPU can read or replace it through the data port.
void sound_update_channel() {
    Namco163Sound& n = cyc_cart.namco;
    u8* ram = sound_ram();
    const u32 ch = n.sound_channel;
    u8* b = ram + 0x40 + 8 * ch;
    const u32 freq = b[0] | (b[2] << 8) | ((b[4] & 3u) << 16);
    u32 phase = b[1] | (b[3] << 8) | (static_cast<u32>(b[5]) << 16);
    // Between 4 and 256 samples, so the modulo below never divides by zero and the phase still
    // fits in 24 bits.
    const u32 length = 256u - (b[4] & 0xFCu);
    phase = (phase + freq) % (length << 16);
    b[1] = static_cast<u8>(phase);
    b[3] = static_cast<u8>(phase >> 8);
    b[5] = static_cast<u8>(phase >> 16);

    // Counts in 4-bit samples, two to a byte with the even one in the low nibble, and wraps within
    // the 128 bytes.
    const u32 s = ((phase >> 16) + b[6]) & 0xFF;
    const u8 packed = ram[s >> 1];
    const int sample = (s & 1) ? (packed >> 4) : (packed & 0xF);
    // Samples are centred on 8, so the result runs from -120 to 105.
    n.output = static_cast<i16>((sample - 8) * (b[7] & 0xF));

    // Channels are served downwards from 7, and bits 4 to 6 of the last byte hold how many more
    // than one are active. With 0x30 the order is 7, 6, 5, 4 and back to 7. The low nibble of the
    // same byte is channel 7's volume.
    const u32 k = (ram[0x7F] >> 4) & 7;
    n.sound_channel = static_cast<u8>((7 - k < ch) ? ch - 1 : 7);
}

}  // namespace

void namco_reset() {
    // Channel 7 is active at each channel count, so the rotation begins there.
    cyc_cart.namco.sound_channel = 7;
    namco_update_banks();
}

void namco_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    Namco163Sound& n = c.namco;
    const bool n163 = c.board == BOARD_NAMCO_163;
    if (address < 0x6000) {
        if (!n163 || address < 0x4800) return;
        if (address < 0x5000) {
            sound_ram()[n.sound_address & 0x7F] = value;
            // Reads and writes of the data port both step the address, so a block can be moved
            // without setting it again.
            sound_address_step();
        } else if (address < 0x5800) {
            n.irq_count = static_cast<u16>((n.irq_count & 0xFF00) | value);
            // Writing either half of the counter acknowledges the interrupt; reading doesn't.
            c.irq_out = 0;
        } else {
            n.irq_count = static_cast<u16>((n.irq_count & 0x00FF) | (value << 8));
            c.irq_out = 0;
        }
        return;
    }
    if (address < 0x8000) {
        if (n163 && write_protected(address)) return;
        cart_wram_write(address, value);
        return;
    }
    // Registers sit 2K apart from $8000: $C800 gives 9, the second nametable register.
    const u32 r = (address >> 11) & 0xF;
    if (r < 8) {
        n.regs[r] = value;
    } else if (r < 12) {
        if (n163)
            n.nt[r - 8] = value;
        else if (c.header.submapper == 1 && r == 8)
            n.ram_enable = value;
    } else if (r == 12) {
        n.prg_e000 = value;
    } else if (r == 13) {
        n.prg_e800 = value;
    } else if (r == 14) {
        n.prg_f000 = value;
    } else if (n163) {
        // One write sets both the RAM protection and the sound address, so changing either
        // disturbs the other.
        n.write_protect = value;
        n.sound_address = value & 0x7F;
        n.sound_increment = (value >> 7) & 1;
    }
    namco_update_banks();
}

bool namco_read(u16 address, u8* value) {
    CartState& c = cyc_cart;
    Namco163Sound& n = c.namco;
    if (address >= 0x6000) return address < 0x8000 && cart_wram_read(address, value);
    if (c.board != BOARD_NAMCO_163 || address < 0x4800) return false;
    if (address < 0x5000) {
        *value = sound_ram()[n.sound_address & 0x7F];
        sound_address_step();
    } else if (address < 0x5800) {
        *value = static_cast<u8>(n.irq_count);
    } else {
        *value = static_cast<u8>(n.irq_count >> 8);
    }
    return true;
}

void namco_cycle_tick() {
    CartState& c = cyc_cart;
    Namco163Sound& n = c.namco;
    // Bit 15 enables counting and the low 15 bits count up, stopping at 0x7FFF. Loading 0xFFF0
    // raises the interrupt after 15 cycles, and the counter then stays there until it is written
    // again.
    if ((n.irq_count & 0x8000) && (n.irq_count & 0x7FFF) != 0x7FFF) {
        ++n.irq_count;
        if ((n.irq_count & 0x7FFF) == 0x7FFF) c.irq_out = 1;
    }
    // With sound off the divider and phases freeze, and resume where they stopped.
    if (n.prg_e000 & 0x40) return;
    if (n.sound_divider < 14) {
        ++n.sound_divider;
        return;
    }
    n.sound_divider = 0;
    sound_update_channel();
}

u16 namco_nametable_map(u16 address) { return (cyc_cart.namco.nt[(address >> 10) & 3] & 1) ? 0x400 : 0; }

// A quarter whose register is below $E0 shows pattern memory and ignores writes.
bool namco_nametable_read(u16 address, bool perform, u8* value) {
    const CartState& c = cyc_cart;
    const u8 r = c.namco.nt[(address >> 10) & 3];
    // False hands the access back for nametable RAM, whose half namco_nametable_map picks from the
    // register's low bit.
    if (r >= 0xE0) return false;
    if (perform) {
        if (c.chr_banks_1k == 0 || c.chr_size == 0) {
            *value = 0;
        } else {
            // The mask needs a power-of-two bank count; RAM is also wrapped to its real size.
            u32 index = (r & (c.chr_banks_1k - 1)) * 1024u + (address & 0x3FFu);
            if (c.chr_is_ram) index %= c.chr_size;
            *value = c.chr[index];
        }
    }
    return true;
}

// True claims the write and so drops it, as the quarter shows pattern memory.
bool namco_nametable_write(u16 address, u8) { return cyc_cart.namco.nt[(address >> 10) & 3] < 0xE0; }

// Returns only the channel served last, so channels are mixed by taking turns over time and not by
// a sum.
double namco_sample() {
    const Namco163Sound& n = cyc_cart.namco;
    if (n.prg_e000 & 0x40) return 0.0;
    // The gain of the board's resistor network, by submapper.
    static const double kGain12 = std::pow(10.0, 12.0 / 20.0) * 0.1488 / 225.0;
    static const double kGain165 = std::pow(10.0, 16.5 / 20.0) * 0.1488 / 225.0;
    static const double kGain1875 = std::pow(10.0, 18.75 / 20.0) * 0.1488 / 225.0;
    switch (cyc_cart.header.submapper) {
    // clang-format off
    case 0: case 1: case 3: return n.output * kGain12;
    // clang-format on
    case 4: return n.output * kGain165;
    case 5: return n.output * kGain1875;
    default: return 0.0;
    }
}
