// The VRC6 boards (24 and 26, which differ only in the order of the two register
// address lines): PRG and CHR banking with four CHR layouts, nametables that can
// come from pattern memory, the shared VRC IRQ counter, and two pulses and a
// sawtooth clocked every CPU cycle.
#include "cart/cart.h"

// Slots count 4 KB windows and b counts 8 KB banks, so bank 3 at slot 4 puts 4 KB banks 6 and 7
// there.
static void set_prg_8k(int slot, u32 b) {
    cyc_cart.prg_off[slot] = cart_prg_bank(2 * b);
    cyc_cart.prg_off[slot + 1] = cart_prg_bank(2 * b + 1);
}

// Rebuilds the whole mapping from the stored registers, so a register write stores its value first
// and then calls this.
static void vrc6_update_banks() {
    CartState& c = cyc_cart;
    cart_set_prg_16k_low(c.prg);
    set_prg_8k(4, c.chr0);
    set_prg_8k(6, c.prg_banks_4k / 2 - 1);

    // Bit 5 lets the slot supply the low bank bit: register value 5 gives banks 4 and 5 with it
    // set, but 5 and 5 with it clear.
    const bool sub = (c.ctrl & 0x20) != 0;
    auto pair = [&](int k, u16 r) {
        // Without substitution both halves of the pair show the one register's bank.
        c.chr_off[2 * k] = cart_chr_bank(sub ? (r & 0xFEu) : r);
        c.chr_off[2 * k + 1] = cart_chr_bank(sub ? (r | 1u) : r);
    };
    switch (c.ctrl & 3) {
    case 0:
        for (int i = 0; i < 8; ++i) c.chr_off[i] = cart_chr_bank(c.vrc_chr[i] & 0xFFu);
        break;
    case 1:
        for (int k = 0; k < 4; ++k) pair(k, c.vrc_chr[k] & 0xFF);
        break;
    // Layouts 2 and 3 bank alike here; they differ only in how nametable_register picks its
    // register.
    default:
        for (int i = 0; i < 4; ++i) c.chr_off[i] = cart_chr_bank(c.vrc_chr[i] & 0xFFu);
        pair(2, c.vrc_chr[4] & 0xFF);
        pair(3, c.vrc_chr[5] & 0xFF);
        break;
    }
    // One bit gates both reads and writes of the PRG RAM, and reset leaves it clear.
    u8 ram = (c.ctrl >> 7) & 1;
    c.wram_readable = ram;
    c.wram_writable = ram;
}

void vrc6_reset() {
    CartState& c = cyc_cart;
    c.ctrl = 0x20;
    c.irq_prescaler = 341;
    // 15 is the start of a pulse's cycle, the same value that disabling the channel restores.
    c.vrc6.step[0] = 15;
    c.vrc6.step[1] = 15;
    vrc6_update_banks();
}

void vrc6_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    Vrc6Sound& s = c.vrc6;
    if (address < 0x8000) {
        if (address >= 0x6000) cart_wram_write(address, value);
        return;
    }
    // Board 26 swaps the two address lines that select the register.
    u32 index = c.board == BOARD_VRC6B ? (((address >> 1) & 1) | ((address & 1) << 1)) : (address & 3u);
    auto channel_write = [&](int ch) {
        // Only $A003 gets this far with index 3, and it has no register; the callers for $9000 and
        // $B000 take index 3 themselves.
        if (index == 3) return;
        s.channel_regs[3 * ch + index] = value;
        // Clearing the enable bit rewinds the waveform, and the tick leaves it there until the
        // channel is enabled again. The timer is not rewound.
        if (index == 2 && !(value & 0x80)) {
            if (ch < 2) {
                s.step[ch] = 15;
            } else {
                s.step[2] = 0;
                s.accumulator = 0;
            }
        }
    };
    switch (address >> 12) {
    case 0x8:
        c.prg = value & 0xF;
        vrc6_update_banks();
        break;
    case 0x9:
        if (index == 3)
            s.control = value & 7;
        else
            channel_write(0);
        break;
    case 0xA: channel_write(1); break;
    case 0xB:
        if (index == 3) {
            c.ctrl = value;
            vrc6_update_banks();
        } else {
            channel_write(2);
        }
        break;
    case 0xC:
        c.chr0 = value & 0x1F;
        vrc6_update_banks();
        break;
    case 0xD:
        c.vrc_chr[index] = value;
        vrc6_update_banks();
        break;
    case 0xE:
        c.vrc_chr[4 + index] = value;
        vrc6_update_banks();
        break;
    default:
        switch (index) {
        case 0: c.irq_latch = value; break;
        case 1: vrc_irq_control(value); break;
        case 2: vrc_irq_acknowledge(); break;
        default: break;
        }
        break;
    }
}

// ---------------------------------------------------------------------------
// Nametables.

static u16 nametable_register(u32 n) {
    const CartState& c = cyc_cart;
    const u16* r = c.vrc_chr;
    u16 reg;
    // For nametable 2, mode 1 picks register 6, mode 2 picks register 6 and mode 0 picks register
    // 7.
    switch (c.ctrl & 7) {
    // clang-format off
    case 1: case 5: reg = r[4 + n]; break;
    case 2: case 3: case 4: reg = r[6 + (n & 1)]; break;
    // clang-format on
    default: reg = r[6 + (n >> 1)]; break;
    }
    u32 layout = c.ctrl & 3;
    // Here the low bit comes from the nametable number or a constant, not from the register. With
    // ctrl at 0x20, nametables 0 to 3 get low bits 0, 1, 0, 1; at 0x24 they get 0, 0, 1, 1.
    if ((c.ctrl & 0x20) && (layout == 0 || layout == 3)) {
        u32 f = (c.ctrl >> 2) & 3;
        // Layout 3 has the sense of this bit inverted, so ctrl 0x27 arranges the nametables as
        // 0x20 does.
        if (layout == 3) f ^= 1;
        u16 base = (f & 1) ? r[6 + (n & 1)] : r[6 + (n >> 1)];
        u32 low;
        switch (f) {
        case 0: low = n & 1; break;
        case 1: low = n >> 1; break;
        case 2: low = 0; break;
        default: low = 1; break;
        }
        reg = static_cast<u16>((base & 0xFE) | low);
    }
    return reg & 0xFF;
}

static u32 nametable_chr_index(u16 address) {
    const CartState& c = cyc_cart;
    u32 reg = nametable_register((address >> 10) & 3);
    // The modulo needs a non-zero bank count, which nametable_from_chr checks before either caller
    // gets here. With 128 banks, register 0x85 wraps to bank 5, at offset 0x1400.
    u32 index = (reg % c.chr_banks_1k) * 1024 + (address & 0x3FFu);
    if (c.chr_is_ram) index %= c.chr_size;
    return index;
}

static bool nametable_from_chr() { return (cyc_cart.ctrl & 0x10) && cyc_cart.chr_banks_1k != 0; }

// The same register's low bit picks one of two 1 KB pages when the nametables do not come from
// CHR.
u16 vrc6_nametable_map(u16 address) { return (nametable_register((address >> 10) & 3) & 1) ? 0x400 : 0; }

// True means the cartridge answers this address, even when perform is false and value is left
// untouched.
bool vrc6_nametable_read(u16 address, bool perform, u8* value) {
    if (!nametable_from_chr()) return false;
    if (perform) *value = cyc_cart.chr[nametable_chr_index(address)];
    return true;
}

bool vrc6_nametable_write(u16 address, u8 value) {
    if (!nametable_from_chr()) return false;
    // With CHR ROM the write is still claimed but stores nothing.
    if (cyc_cart.chr_is_ram) cyc_cart.chr[nametable_chr_index(address)] = value;
    return true;
}

// ---------------------------------------------------------------------------
// Sound.

void vrc6_cycle_tick() {
    Vrc6Sound& s = cyc_cart.vrc6;
    // Bit 0 halts all three channels where they stand; the IRQ counter below keeps running.
    if (!(s.control & 1)) {
        // Bit 2 wins over bit 1. A period of 0xABC becomes 0x0A with shift 8 and 0xAB with shift
        // 4.
        const int shift = (s.control & 4) ? 8 : (s.control & 2) ? 4 : 0;
        for (int p = 0; p < 3; ++p) {
            const u8* r = &s.channel_regs[3 * p];
            // A step takes period + 1 cycles, because the reload happens on the cycle after the
            // timer reaches zero.
            if (s.timer[p]) {
                --s.timer[p];
                continue;
            }
            s.timer[p] = static_cast<u16>((((r[2] & 0xF) << 8) | r[1]) >> shift);
            // Tested after the reload, so a disabled channel's timer keeps cycling while its step
            // stays put.
            if (!(r[2] & 0x80)) continue;
            if (p < 2) {
                s.step[p] = (s.step[p] - 1) & 15;
            } else if (++s.step[2] == 14) {
                // The rate is added on steps 2, 4 and so on to 12, six times before this clears
                // the sum. A rate of 42 peaks at 252; 43 would reach 258 and wrap to 2.
                s.step[2] = 0;
                s.accumulator = 0;
            } else if (!(s.step[2] & 1)) {
                s.accumulator = static_cast<u8>(s.accumulator + (r[0] & 0x3F));
            }
        }
    }
    vrc_irq_tick();
}

double vrc6_sample() {
    const Vrc6Sound& s = cyc_cart.vrc6;
    // The sawtooth needs no enable test, since disabling it zeroes the accumulator.
    u32 level = s.accumulator >> 3;
    for (int p = 0; p < 2; ++p) {
        const u8* r = &s.channel_regs[3 * p];
        if (!(r[2] & 0x80)) continue;
        // Bit 7 holds the pulse at its volume. Otherwise a duty of 3 is high for steps 3 down to
        // 0, 4 of the 16.
        if ((r[0] & 0x80) || s.step[p] <= ((r[0] >> 4) & 7)) level += r[0] & 0xF;
    }
    // The largest level is 31 + 15 + 15 = 61, so the result runs from 0 down to about -0.605.
    return -(level * 0.00992);
}

// Timers and steps are folded in so that states differing only in waveform position hash
// differently. The result depends on the order, so adding or moving a field changes the hashes.
u64 vrc6_hash_fold(u64 h) {
    const Vrc6Sound& s = cyc_cart.vrc6;
    for (int ch = 0; ch < 3; ++ch) {
        for (int i = 0; i < 3; ++i) h = h * 131 + s.channel_regs[3 * ch + i];
        h = h * 131 + s.timer[ch];
        h = h * 131 + s.step[ch];
    }
    h = h * 131 + s.control;
    h = h * 131 + s.accumulator;
    return h;
}

// Channel registers print in hex, timers and steps in decimal; ch2 is the sawtooth.
void vrc6_dump(FILE* f) {
    const Vrc6Sound& s = cyc_cart.vrc6;
    std::fprintf(f, "cart.vrc6.control %u\ncart.vrc6.accumulator %u\n", s.control, s.accumulator);
    for (unsigned ch = 0; ch < 3; ++ch)
        std::fprintf(f, "cart.vrc6.ch%u %02X %02X %02X timer=%u step=%u\n", ch, s.channel_regs[3 * ch],
                     s.channel_regs[3 * ch + 1], s.channel_regs[3 * ch + 2], s.timer[ch], s.step[ch]);
}
