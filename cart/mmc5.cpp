// The MMC5 board: PRG windows with RAM in most of them, two sets of CHR banks,
// ExRAM as nametable, attribute source or plain RAM, per-quadrant nametable
// sources with a fill mode, the vertical split, the multiplier, the scanline and
// cycle-timer IRQs and the expansion sound. The chip has no view of the picture
// processor's address bus, so it infers scanlines from the fetches that reach it.
#include <cstdio>
#include <cstdlib>

#include "cart/cart.h"
#include "core/hw.h"
#include "core/ppu.h"

namespace {

// Follows CPU writes and picture processor fetches in one shared state block, and from it picks
// the pattern bank, nametable byte, interrupt level and sound sample. The pattern and nametable
// read functions call detect() on the first read after fetch_seen was cleared; it counts scanlines
// and leaves bg_fetch, in_split and the latched ExRAM bytes, which the rest of that fetch relies
// on. mmc5_chr_latch_update clears fetch_seen once the read strobe drops, so it has to run between
// fetches. PRG offsets are rebuilt when a register is written, while pattern banks are worked out
// per fetch.
Mmc5State& M = cyc_cart.mmc5;

// Indexed by the top five bits of a pulse channel's last register: writing 0x08 gives index 1 and
// a length of 254.
const u8 kLengthTable[32] = {10, 254, 20, 2,  40, 4,  80, 6,  160, 8,  60, 10, 14, 12, 26, 14,
                             12, 16,  24, 18, 48, 20, 96, 22, 192, 24, 72, 26, 16, 28, 32, 30};
// One bit per duty step, step 0 in bit 0: 0x02 is high for one step of eight, 0x06 for two, 0x1E
// for four, and 0xF9 is 0x06 inverted.
const u8 kDuty[4] = {0x02, 0x06, 0x1E, 0xF9};

// The environment is looked up once, because detect() asks on each fetch; setting the variable
// later has no effect.
bool trace_wanted() {
    static const bool wanted = std::getenv("CYC_MMC5_TRACE") != nullptr;
    return wanted;
}

// Either the background or the sprite enable bit is enough, taken from the board's own copy of
// $2001.
inline bool rendering() { return (M.ppumask & 0x18) != 0; }

// The frame state as it is when the picture processor is not drawing.
void leave_frame() {
    M.repeats = 0;
    M.irq_pending = 0;
    M.in_frame = 0;
    M.line = 0;
    // No nametable address equals 0xFFFF, so the next nametable fetch always starts a new run.
    M.last_nt_addr = 0xFFFF;
    M.split_y = M.split_scroll;
}

// Fills two 4K entries from one 8K register. Bit 7 selects ROM: 0x83 is 8K bank 3, so 4K banks 6
// and 7. With bit 7 clear the value selects PRG RAM.
void set_window(int slot, u8 value) {
    i32 lo, hi;
    if (value & 0x80) {
        lo = cart_prg_bank(2u * (value & 0x7Fu));
        hi = cart_prg_bank(2u * (value & 0x7Fu) + 1);
    } else {
        lo = mmc5_prg_ram_slot(value);
        hi = lo + 0x1000;
    }
    cyc_cart.prg_off[slot] = lo;
    cyc_cart.prg_off[slot + 1] = hi;
}

void set_rom_8k(int slot, u32 bank) {
    cyc_cart.prg_off[slot] = cart_prg_bank(2 * bank);
    cyc_cart.prg_off[slot + 1] = cart_prg_bank(2 * bank + 1);
}

// Runs once per picture processor fetch; X is the fetched address.
void detect(u16 x) {
    if (trace_wanted())
        std::fprintf(stderr, "M5 %04x fetch=%u line=%u frame=%u repeats=%u split=%u y=%u nt=%u\n", x, M.fetch_count,
                     M.line, M.in_frame, M.repeats, M.in_split, M.split_y, M.split_nt);
    // Keeps a second call within the same read from counting the fetch twice.
    M.fetch_seen = 1;
    u8 r = M.repeats;
    bool third_repeat = false;

    if (r == 3) {
        if (M.in_frame) {
            const u8 old = M.line;
            u8 base;
            M.line = static_cast<u8>(old + 1);
            if (old == 239) {
                M.line = 0;
                M.last_nt_addr = 0xFFFF;
                M.irq_pending = 0;
                M.in_frame = 0;
                base = M.split_scroll;
            } else {
                base = M.split_y;
                // The compare is against the line being entered: a value of 20 fires on the step
                // from 19 to 20. Zero never matches.
                if (M.irq_compare != 0 && M.irq_compare == old + 1) M.irq_pending = 1;
            }
            // The split's row counter wraps after 239, but a scroll set to 240 or more runs on to
            // 255 before it returns to 0.
            M.split_y = base == 239 ? 0 : static_cast<u8>(base + 1);
        } else {
            M.line = 0;
            M.irq_pending = 0;
            M.in_frame = 1;
            M.split_y = M.split_scroll;
        }
        M.fetch_count = 1;
        r = 0;
    } else if (M.in_frame) {
        ++M.fetch_count;
    }

    const bool nametable = (x & 0xF000) == 0x2000;
    u8 f;
    if (nametable && x == M.last_nt_addr) {
        M.repeats = static_cast<u8>(r + 1);
        if (r == 2) {
            M.fetch_count = 0;
            // The counter is already at zero here, so counting stays in step even when nothing is
            // drawn.
            if (!rendering()) {
                M.bg_fetch = 0;
                return;
            }
            // Jumps past the in_frame test below, since the first line of a frame reaches this
            // point before in_frame is set and its first tile still needs the background latches.
            third_repeat = true;
            f = 0;
            goto background;
        }
    } else {
        // Any other fetch breaks a run of equal nametable fetches.
        M.last_nt_addr = x;
        M.repeats = nametable ? 1 : 0;
    }

    if (!rendering() || !M.in_frame) {
        M.bg_fetch = 0;
        return;
    }
    f = M.fetch_count;
    // Fetches 0 to 127 serve 32 background tiles at four each, 128 to 159 serve the eight sprites,
    // and those from 160 prefetch the first tiles of the next line.
    if (f >= 128 && f <= 159) {
        M.bg_fetch = 0;
        return;
    }

background:
    M.bg_fetch = 1;
    // Only a tile fetch refreshes the latches; the attribute and pattern fetches that follow reuse
    // them, so all four fetches of a tile agree.
    if (x < 0x2000 || (x & 0x3FF) > 959) return;
    M.exram_attr = cyc_cart.extra_ram[x & 0x3FF];
    // Two tiles of each line were prefetched, so fetch 0 is column 2 and fetch 116 is column 31.
    // Fetches 160 and 164 are columns 0 and 1 of the next line.
    const u32 t = f >= 128 ? f / 4u - 40u : (f / 4u + 2u) & 31u;

    if (!(M.split_mode & 0x80) || M.exram_mode > 1) {
        M.in_split = 0;
    } else {
        const u8 right = (M.split_mode >> 6) & 1;
        // With a threshold of 8, columns 0 to 7 are in the split, or columns 8 to 31 when bit 6
        // selects the right side.
        M.in_split = right ^ (t < (M.split_mode & 0x1Fu) ? 1 : 0);
    }

    u32 row;
    // These fetches already belong to the next line, but split_y advances only on the fetch after
    // the third repeat. With split_y at 15 the row must come from 16, giving 2 and not 1.
    if (f >= 160 || (third_repeat && M.in_frame))
        row = M.split_y == 239 ? 0 : (M.split_y + 1u) / 8u;
    else
        row = M.split_y / 8u;
    M.split_nt = static_cast<u16>((row * 32 + t) & 0x3FF);
    M.split_tile = cyc_cart.extra_ram[M.split_nt];
}

}  // namespace

// Turns a RAM bank value into flag bits with a byte offset below them. Bit 2 acts as a chip
// select, and its meaning depends on how much RAM the cartridge has; a value that selects an
// absent chip gives an unmapped slot.
i32 mmc5_prg_ram_slot(u8 v) {
    const CartState& c = cyc_cart;
    const u32 r = c.prg_ram_size;
    const u32 q = c.header.prg_ram;
    const u32 n = c.header.prg_nvram;
    const bool b2 = (v & 4) != 0;
    u32 off;
    if (r == 0) return CART_SLOT_UNMAPPED;
    if (q != 0 && n != 0) {
        // The battery-backed chip follows the volatile one in prg_ram.
        const u32 o = (v & 3u) * 0x2000u;
        // With 8K of each kind, value 0 gives offset 0x2000 in the battery-backed part and value 4
        // gives offset 0 in the volatile part.
        off = b2 ? o % q : q + o % n;
    } else if (r == 8192) {
        if (b2) return CART_SLOT_UNMAPPED;
        off = 0;
    } else if (r == 16384) {
        off = b2 ? 0x2000u : 0;
    } else if (r == 32768) {
        if (b2) return CART_SLOT_UNMAPPED;
        off = (v & 3u) * 0x2000u;
    } else {
        // For other sizes four bits count 8K banks and wrap at the size: with 64K, value 9 lands
        // on offset 0x2000.
        off = ((v & 0xFu) * 0x2000u) % r;
    }
    return CART_SLOT_RAM | static_cast<i32>(off & 0x1FFFFu);
}

// Rebuilds all eight 4K entries from the mode and the four registers, so it must follow a change
// to either. The window at $E000 is ROM in each mode, whatever bit 7 of its register says.
void mmc5_update_prg() {
    const u8 p4 = M.prg_regs[0], p5 = M.prg_regs[1], p6 = M.prg_regs[2], p7 = M.prg_regs[3];
    switch (M.prg_mode) {
    case 0:
        for (u32 j = 0; j < 4; ++j) set_rom_8k(static_cast<int>(2 * j), (p7 & 0x7Cu) + j);
        break;
    case 1:
        // A 16K window ignores the register's low bit: 0x85 gives 8K banks 4 and 5.
        set_window(0, p5 & 0xFE);
        set_window(2, p5 | 1);
        set_rom_8k(4, p7 & 0x7Eu);
        set_rom_8k(6, (p7 | 1u) & 0x7Fu);
        break;
    case 2:
        set_window(0, p5 & 0xFE);
        set_window(2, p5 | 1);
        set_window(4, p6);
        set_rom_8k(6, p7 & 0x7Fu);
        break;
    default:
        set_window(0, p4);
        set_window(2, p5);
        set_window(4, p6);
        set_rom_8k(6, p7 & 0x7Fu);
        break;
    }
}

void mmc5_reset() {
    cart_map_identity_default();
    M.prg_mode = 3;
    // Writes need the pair 2 and 1, so PRG RAM starts out protected.
    M.ram_protect[0] = 1;
    M.ram_protect[1] = 2;
    M.last_nt_addr = 0xFFFF;
    M.exram_mode = 3;
    M.prg_regs[0] = 0x80;
    M.prg_regs[1] = 0x81;
    M.prg_regs[2] = 0x82;
    // Puts the highest 8K bank number, 127, at $E000, where the CPU finds its reset vector.
    M.prg_regs[3] = 0xFF;
    M.io_dir = 0xC0;
    M.pcm_level = 0xFF;
    mmc5_update_prg();
}

void mmc5_write(u16 a, u8 v) {
    CartState& c = cyc_cart;
    if (a < 0x4020) {
        if (a == 0x2000) {
            M.ppuctrl = v;
        } else if (a == 0x2001) {
            // rendering() reads the stored mask, so the old state has to be taken before ppumask
            // is overwritten.
            const bool was_on = rendering();
            const bool now_on = (v & 0x18) != 0;
            if (was_on) {
                if (!now_on) M.bg_fetch = M.in_split = 0;
            } else if (now_on) {
                leave_frame();
            } else {
                M.bg_fetch = M.in_split = 0;
            }
            M.ppumask = v;
        }
        return;
    }
    if (a >= 0x6000) {
        i32 slot;
        if (a < 0x8000)
            slot = mmc5_prg_ram_slot(M.prg_ram_reg) | (a & 0x1FFF);
        else
            slot = c.prg_off[(a >> 12) & 7] | (a & 0xFFF);
        // The windows from $8000 up may hold RAM as well, so the slot's flags decide and not the
        // address. Writes to ROM are dropped.
        if ((slot & CART_SLOT_UNMAPPED) || !(slot & CART_SLOT_RAM)) return;
        if (M.ram_protect[0] == 2 && M.ram_protect[1] == 1) c.prg_ram[static_cast<u32>(slot) & 0x1FFFFu] = v;
        return;
    }
    if (a >= 0x5C00) {
        if (M.exram_mode == 3) return;
        if (M.exram_mode == 2)
            c.extra_ram[a & 0x3FF] = v;
        else
            c.extra_ram[a & 0x3FF] = M.in_frame ? v : 0;
        return;
    }
    if (a >= 0x5000 && a <= 0x5007) {
        if ((a & 3) == 1) return;  // no sweep unit behind the sweep register
        const u32 ch = (a >> 2) & 1;
        Mmc5Pulse& p = M.pulse[ch];
        switch (a & 3) {
        case 0: p.reg0 = v; break;
        case 2: p.reg2 = v; break;
        default:
            p.reg3 = v;
            // The length loads only while the channel is enabled; the duty and envelope restart
            // either way.
            if (M.status & (1u << ch)) p.length = kLengthTable[v >> 3];
            p.step = 0;
            p.env_start = 1;
            break;
        }
        return;
    }
    if (a >= 0x5120 && a <= 0x512B) {
        const u32 k = a - 0x5120u;
        const u32 wide = (static_cast<u32>(M.chr_upper) << 8) | v;
        // Banks are stored in 1K units, scaled by the mode in force at the write: in mode 1, value
        // 5 becomes 20 with the low bit added, and mmc5_chr_address masks that bit off again.
        // Changing the mode later doesn't rescale stored values.
        M.chr_regs[k] = static_cast<u16>(((wide << (3 - M.chr_mode)) & 0x3FFu) | (v & 1u));
        M.chr_last_b = k >= 8 ? 1 : 0;
        return;
    }
    switch (a) {
    case 0x5010: M.pcm_ctrl = v; break;
    case 0x5011:
        // In read mode the level comes from CPU reads in mmc5_read_notify, so direct writes are
        // ignored. A zero never becomes the level; it raises the interrupt flag instead.
        if (M.pcm_ctrl & 1) break;
        if (v) M.pcm_level = v;
        M.pcm_irq = v == 0 ? 1 : 0;
        break;
    case 0x5015:
        M.status = v & 3;
        // Disabling a channel empties its length counter, so re-enabling it stays silent until the
        // last register is written again.
        for (u32 ch = 0; ch < 2; ++ch)
            if (!(M.status & (1u << ch))) M.pulse[ch].length = 0;
        break;
    case 0x5100:
        M.prg_mode = v & 3;
        mmc5_update_prg();
        break;
    case 0x5101: M.chr_mode = v & 3; break;
    case 0x5102: M.ram_protect[0] = v & 3; break;
    case 0x5103: M.ram_protect[1] = v & 3; break;
    case 0x5104: M.exram_mode = v & 3; break;
    case 0x5105: M.nt_mapping = v; break;
    case 0x5106: M.fill_tile = v; break;
    case 0x5107: M.fill_colour = v & 3; break;
    // clang-format off
    case 0x5113: M.prg_ram_reg = v; mmc5_update_prg(); break;
    case 0x5114: case 0x5115: case 0x5116: case 0x5117:
        // clang-format on
        M.prg_regs[a - 0x5114] = v;
        mmc5_update_prg();
        break;
    case 0x5130: M.chr_upper = v & 3; break;
    case 0x5200: M.split_mode = v; break;
    case 0x5201:
        M.split_scroll = v;
        // During a frame the new scroll waits for the next reload of split_y.
        if (!M.in_frame) M.split_y = v;
        break;
    case 0x5202: M.split_bank = v; break;
    case 0x5203: M.irq_compare = v; break;
    case 0x5204: M.irq_enable = v >> 7; break;
    case 0x5205: M.mul_a = v; break;
    case 0x5206: M.mul_b = v; break;
    case 0x5207: M.io_dir = v; break;
    case 0x5208: M.io_data = v; break;
    case 0x5209:
        M.timer = static_cast<u16>((M.timer & 0xFF00) | v);
        // Only the low byte starts the countdown, so the high byte is written first. The stamp
        // makes mmc5_cycle_tick skip one cycle before counting.
        M.timer_running = M.timer != 0 ? 1 : 0;
        M.timer_stamp = cyc_hw.cycles + 1;
        break;
    case 0x520A:
        M.timer = static_cast<u16>((M.timer & 0x00FF) | (v << 8));
        M.timer_stamp = cyc_hw.cycles + 1;
        break;
    default: break;
    }
}

// Returns false where the board doesn't drive the bus. The caller must preload value, since $5208
// keeps its low six bits.
bool mmc5_read(u16 a, u8* value) {
    CartState& c = cyc_cart;
    if (a >= 0x6000) {
        const i32 slot = mmc5_prg_ram_slot(M.prg_ram_reg);
        if (slot & CART_SLOT_UNMAPPED) return false;
        const u32 off = static_cast<u32>(slot) | (a & 0x1FFFu);
        *value = (slot & CART_SLOT_RAM) ? c.prg_ram[off & 0x1FFFFu] : c.prg_rom[off];
        return true;
    }
    if (a >= 0x5C00) {
        if (M.exram_mode < 2) return false;
        *value = c.extra_ram[a & 0x3FF];
        return true;
    }
    switch (a) {
    case 0x5010:
        *value = static_cast<u8>(1 | ((M.pcm_irq && (M.pcm_ctrl & 0x80)) ? 0x80 : 0));
        // Reading acknowledges the interrupt, so the flag is cleared after the result is built;
        // $5204 and $5209 follow the same order.
        M.pcm_irq = 0;
        return true;
    case 0x5015: *value = static_cast<u8>((M.pulse[0].length ? 1 : 0) | (M.pulse[1].length ? 2 : 0)); return true;
    case 0x5204:
        *value = static_cast<u8>((M.irq_pending ? 0x80 : 0) | (M.in_frame ? 0x40 : 0));
        M.irq_pending = 0;
        return true;
    // The product is computed in int and doesn't overflow: 200 times 3 is 0x258, so $5205 gives
    // 0x58 and $5206 gives 0x02.
    case 0x5205: *value = static_cast<u8>(M.mul_a * M.mul_b); return true;
    case 0x5206: *value = static_cast<u8>((M.mul_a * M.mul_b) >> 8); return true;
    case 0x5208: *value = static_cast<u8>((~M.io_dir & M.io_data & 0xC0) | (*value & 0x3F)); return true;
    case 0x5209:
        *value = M.timer_irq ? 0x80 : 0;
        M.timer_irq = 0;
        return true;
    default: return false;
    }
}

void mmc5_read_notify(u16 a, u8 d) {
    // A fetch of the NMI vector shows that vertical blank has begun, so the frame ends.
    if (a == 0xFFFA || a == 0xFFFB) {
        leave_frame();
    } else if (a >= 0x8000 && a <= 0xBFFF && (M.pcm_ctrl & 1)) {
        if (d) M.pcm_level = d;
        M.pcm_irq = d == 0 ? 1 : 0;
    }
}

u32 mmc5_chr_address(u16 p) {
    const CartState& c = cyc_cart;
    const u32 d = p >> 10;
    // Bank size in 1K units: 8, 4, 2 and 1 for modes 0 to 3.
    const u32 b = 1u << (3 - M.chr_mode);
    u32 k;
    if (M.bg_fetch && M.in_split) {
        k = M.split_bank * 4u + (d & 3);
    } else if (M.bg_fetch && M.exram_mode == 1) {
        // ExRAM picks a 4K bank for each tile: chr_upper 1 with attribute 5 gives 4K bank 69,
        // which starts at 1K bank 276.
        k = ((static_cast<u32>(M.chr_upper) << 6) | (M.exram_attr & 0x3Fu)) * 4u + (d & 3);
    } else {
        bool set_b = false;
        // The second register set matters only with 8x16 sprites. While drawing, background
        // fetches use it and sprites don't; at other times the set written last applies.
        if (M.ppuctrl & 0x20) set_b = (M.in_frame && rendering()) ? M.bg_fetch != 0 : M.chr_last_b != 0;
        // The last register of a group controls the whole bank: in mode 1, slot 5 reads register 7
        // of the first set or register 11 for the second.
        const u32 reg = set_b ? M.chr_regs[8 + (((b - 1) | d) & 3)] : M.chr_regs[(d & 7) | (b - 1)];
        k = (d & (b - 1)) | (reg & ~(b - 1));
    }
    const u32 m = c.chr_banks_1k;
    // The mask wraps correctly only for a power-of-two bank count.
    u32 off = (m ? (k & (m - 1)) * 1024u : 0) + (p & 0x3FFu);
    if (c.chr_is_ram && c.chr_size) off %= c.chr_size;
    return off;
}

u8 mmc5_chr_read(u16 p) {
    // Detection has to come first, as the address depends on the flags it sets.
    if (!M.fetch_seen) detect(p);
    const CartState& c = cyc_cart;
    const u32 off = mmc5_chr_address(p);
    return off < c.chr_size ? c.chr[off] : 0;
}

void mmc5_chr_latch_update(u8 rd) {
    if (!rd) M.fetch_seen = 0;
}

bool mmc5_nametable_read(u16 a, bool perform, u8* value) {
    // Without perform this only reports that the board supplies nametables, and must leave the
    // fetch state alone.
    if (!perform) return true;
    if (!M.fetch_seen) detect(a);
    const CartState& c = cyc_cart;
    const u32 n = a & 0x3FF;
    if (M.bg_fetch && M.in_split) {
        if (n <= 959) {
            *value = M.split_tile;
        } else {
            const u32 s = M.split_nt;
            // The processor's attribute address belongs to the unsplit picture, so the byte is
            // found from the split tile. Tile 0x46, row 2 column 6, uses byte 0x3C1 and shift 6.
            // Multiplying by 0x55 repeats the palette in all four quadrants, so whichever one the
            // processor picks is right.
            const u8 attr = c.extra_ram[0x3C0 + (s / 128) * 8 + ((s >> 2) & 7)];
            const u32 shift = (s & 2) | (((s >> 5) & 2) << 1);
            *value = static_cast<u8>(((attr >> shift) & 3) * 0x55);
        }
        return true;
    }
    if (M.bg_fetch && M.exram_mode == 1 && n > 959) {
        *value = static_cast<u8>((M.exram_attr >> 6) * 0x55);
        return true;
    }
    const u32 q = (a >> 10) & 3;
    // Two bits per quarter: 0x44 gives sources 0, 1, 0, 1, which is vertical mirroring.
    switch ((M.nt_mapping >> (2 * q)) & 3) {
    case 0: *value = cyc_ppu.ciram[n]; break;
    case 1: *value = cyc_ppu.ciram[0x400 + n]; break;
    case 2: *value = M.exram_mode <= 1 ? c.extra_ram[n] : 0; break;
    default: *value = n <= 959 ? M.fill_tile : static_cast<u8>(M.fill_colour * 0x55); break;
    }
    return true;
}

bool mmc5_nametable_write(u16 a, u8 v) {
    const u32 n = a & 0x3FF;
    const u32 q = (a >> 10) & 3;
    switch ((M.nt_mapping >> (2 * q)) & 3) {
    case 0: cyc_ppu.ciram[n] = v; break;
    case 1: cyc_ppu.ciram[0x400 + n] = v; break;
    case 2:
        if (M.exram_mode <= 1) cyc_cart.extra_ram[n] = v;
        break;
    default: break;
    }
    return true;
}

// The level is derived from the flags each time, so acknowledging a source releases the line
// unless another holds it. The timer has no enable bit.
bool mmc5_irq_line() { return (M.irq_enable && M.irq_pending) || M.timer_irq || (M.pcm_irq && (M.pcm_ctrl & 0x80)); }

void mmc5_cycle_tick() {
    // Three cycles without a picture processor read mean it is not drawing.
    if (cyc_ppu.rd) {
        // The count stops at 3, so the reset below runs once per idle period.
        M.idle_cycles = 0;
    } else if (M.idle_cycles < 3 && ++M.idle_cycles == 3) {
        M.in_split = 0;
        M.bg_fetch = 0;
        M.repeats = 0;
        M.in_frame = 0;
        M.last_nt_addr = 0xFFFF;
        M.split_y = M.split_scroll;
    }

    if (M.timer_running && cyc_hw.cycles != M.timer_stamp) {
        if (--M.timer == 0) {
            M.timer_running = 0;
            M.timer_irq = 1;
        }
    }

    // True once every 7457 cycles, about 240 times a second; it clocks lengths and envelopes
    // alike.
    const bool e = M.frame_divider == 7456;
    M.frame_divider = e ? 0 : static_cast<u16>(M.frame_divider + 1);
    for (Mmc5Pulse& p : M.pulse) {
        if (p.timer == 0) {
            // A step lasts twice the period plus one: period 253 reloads 507, so each step takes
            // 508 cycles and a full wave 4064.
            p.timer = static_cast<u16>(2 * ((((p.reg3 & 7u) << 8) | p.reg2) + 1) - 1);
            p.step = (p.step + 1) & 7;
        } else {
            --p.timer;
        }
        if (!e) continue;
        // Bit 5 both halts the length counter and loops the envelope.
        if (p.length && !(p.reg0 & 0x20)) --p.length;
        if (p.env_start) {
            p.env_start = 0;
            p.env_decay = 15;
            p.env_divider = p.reg0 & 0xF;
        } else if (p.env_divider) {
            --p.env_divider;
        } else {
            p.env_divider = p.reg0 & 0xF;
            if (p.env_decay)
                --p.env_decay;
            else if (p.reg0 & 0x20)
                p.env_decay = 15;
        }
    }
}

double mmc5_expansion_sample() {
    u32 sum = 0;
    for (const Mmc5Pulse& p : M.pulse) {
        if (p.length == 0 || !((kDuty[p.reg0 >> 6] >> p.step) & 1)) continue;
        sum += (p.reg0 & 0x10) ? (p.reg0 & 0xFu) : p.env_decay;
    }
    // Negated, so a louder pulse or a higher PCM level lowers the result.
    return -(0.00992 * sum + 0.004420049150665695 * M.pcm_level);
}

u64 mmc5_hash_fold(u64 h) {
    const u8* bytes = reinterpret_cast<const u8*>(&M);
    // Padding bytes are hashed too, so the result depends on the struct's layout.
    for (size_t i = 0; i < sizeof M; ++i) h = h * 131 + bytes[i];
    return h;
}
