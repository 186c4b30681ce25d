// The VRC7 board (85): three 8 KB PRG banks, eight 1 KB CHR banks, the shared VRC
// IRQ counter, and the FM sound chip. The board keeps the chip's register file in
// the cartridge record and owns the synthesiser that turns it into sound: made at
// reset, clocked once per FM sample, copied by the snapshots, rebuilt after a load.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cart/cart.h"
#include "cart/fm/fm.h"

static FmCore* g_fm = nullptr;

// The chip runs one internal sample per 72 of its 3,579,545 Hz clock cycles; the
// sample clock adds 39,374,995 per CPU cycle against a period of 1,417,500,000.
constexpr u64 kPhaseStep = 39374995;
constexpr u64 kPhasePeriod = 1417500000;

// Registers the chip decodes; a write to any other address is dropped unseen.
constexpr u64 kAcceptedRegisters = 0x3F003F003F80FFull;

static bool accepted(u8 address) { return address < 64 && ((kAcceptedRegisters >> address) & 1); }

static const u8 kVrcMirroring[4] = {MIRROR_VERTICAL, MIRROR_HORIZONTAL, MIRROR_ONE_LOWER, MIRROR_ONE_UPPER};

void vrc7_sound_reset(bool create) {
    u32 pm_phase = 0;
    if (create) {
        fm_destroy(g_fm);
        g_fm = nullptr;
        if (cyc_cart.board != BOARD_VRC7) return;
        g_fm = fm_create(3579545, 49716);
        if (!g_fm) {
            std::fputs("Unable to allocate VRC7 sound core\n", stderr);
            // 1 is the accuracy-test failure code; this is a start-up failure.
            std::exit(2);
        }
    } else {
        if (!g_fm) return;
        pm_phase = g_fm->pm_phase;
    }
    fm_set_chip_type(g_fm, FM_CHIP_VRC7);
    fm_reset(g_fm);
    fm_load_tone_set(g_fm, FM_CHIP_VRC7);
    fm_set_mask(g_fm, 0x3FC0);
    // One internal sample per fm_calc: the board's own clock decides when.
    g_fm->out_step = g_fm->inp_step;
    g_fm->pm_phase = pm_phase;

    Vrc7Sound& s = cyc_cart.vrc7;
    s.address = 0;
    s.output = 0;
    std::memset(s.reg, 0, sizeof s.reg);
}

static void set_prg_8k(int slot, u32 b) {
    cyc_cart.prg_off[slot] = cart_prg_bank(2 * b);
    cyc_cart.prg_off[slot + 1] = cart_prg_bank(2 * b + 1);
}

static void vrc7_update_banks() {
    CartState& c = cyc_cart;
    set_prg_8k(0, c.reg[0]);
    set_prg_8k(2, c.reg[1]);
    set_prg_8k(4, c.reg[2]);
    set_prg_8k(6, c.prg_banks_4k / 2 - 1);
    for (int i = 0; i < 8; ++i) c.chr_off[i] = cart_chr_bank(c.vrc_chr[i]);
    c.mirroring = kVrcMirroring[c.ctrl & 3];
    u8 ram = (c.ctrl >> 7) & 1;
    c.wram_readable = ram;
    c.wram_writable = ram;
}

// The synthesiser itself was made by the reset sequence before this runs.
void vrc7_reset() {
    CartState& c = cyc_cart;
    c.reg[1] = 1;
    c.reg[2] = 2;
    c.irq_prescaler = 341;
    vrc7_update_banks();
}

static void fm_data_write(u8 value) {
    Vrc7Sound& s = cyc_cart.vrc7;
    if (!accepted(s.address)) return;
    s.reg[s.address] = value;
    if (g_fm) fm_write_reg(g_fm, s.address, value);
}

void vrc7_write(u16 address, u8 value) {
    CartState& c = cyc_cart;
    if (address < 0x8000) {
        if (address >= 0x6000) cart_wram_write(address, value);
        return;
    }
    u32 a3 = (address >> 3) & 1, a4 = (address >> 4) & 1;
    u32 low = c.header.submapper == 1 ? a3 : c.header.submapper == 2 ? a4 : (a3 | a4);
    u32 index = (((address >> 5) & 1u) << 1) | low;
    u32 top = address >> 12;
    if (top == 0x9) {
        switch (index) {
        case 0:
            c.reg[2] = value & 0x3F;
            vrc7_update_banks();
            break;
        case 1:
            if (!(c.ctrl & 0x40)) c.vrc7.address = value;
            break;
        case 3:
            if (!(c.ctrl & 0x40)) fm_data_write(value);
            break;
        default: break;
        }
        return;
    }
    if (index > 1) return;
    switch (top) {
    case 0x8:
        c.reg[index] = value & 0x3F;
        vrc7_update_banks();
        break;
    // clang-format off
    case 0xA: case 0xB: case 0xC: case 0xD:
        // clang-format on
        c.vrc_chr[2 * (top - 0xA) + index] = value;
        vrc7_update_banks();
        break;
    case 0xE:
        if (index == 0) {
            // Only the rising edge of the sound-reset bit resets the chip.
            if ((value & 0x40) && !(c.ctrl & 0x40)) vrc7_sound_reset(false);
            c.ctrl = value;
            vrc7_update_banks();
        } else {
            c.irq_latch = value;
        }
        break;
    default:  // $F000
        if (index == 0)
            vrc_irq_control(value);
        else
            vrc_irq_acknowledge();
        break;
    }
}

void vrc7_cycle_tick() {
    CartState& c = cyc_cart;
    // The VRC7b wiring leaves the sound unclocked.
    if (c.header.submapper != 1 && g_fm) {
        Vrc7Sound& s = c.vrc7;
        u64 next = s.phase + kPhaseStep;
        if (next < kPhasePeriod) {
            s.phase = next;
        } else {
            s.phase = next - kPhasePeriod;
            if (c.ctrl & 0x40) {
                g_fm->am_phase = 0;
                g_fm->lfo_am = 0;
            }
            i16 v = fm_calc(g_fm);
            s.output = ((c.ctrl & 0x40) || (s.reg[0x0F] & 4)) ? 0 : v;
        }
    }
    vrc_irq_tick();
}

double vrc7_sample() { return -(cyc_cart.vrc7.output / 32768.0); }

u64 vrc7_hash_fold(u64 h) {
    const Vrc7Sound& s = cyc_cart.vrc7;
    h = h * 131 + s.address;
    h = h * 131 + s.phase;
    h = h * 131 + static_cast<u64>(static_cast<i64>(s.output));
    for (u8 r : s.reg) h = h * 131 + r;
    if (!g_fm) return h;
    h = h * 131 + g_fm->pm_phase;
    h = h * 131 + g_fm->am_phase;
    h = h * 131 + g_fm->eg_counter;
    h = h * 131 + g_fm->noise;
    for (int i = 0; i < 12; ++i) {
        const FmSlot& sl = g_fm->slot[i];
        h = h * 131 + sl.phase;
        h = h * 131 + sl.eg_out;
        h = h * 131 + sl.eg_state;
        h = h * 131 + static_cast<u64>(static_cast<i64>(sl.output[0]));
        h = h * 131 + static_cast<u64>(static_cast<i64>(sl.output[1]));
        h = h * 131 + sl.key_flag;
        h = h * 131 + sl.update_requests;
    }
    return h;
}

void vrc7_dump(FILE* f) {
    const Vrc7Sound& s = cyc_cart.vrc7;
    std::fprintf(f, "cart.vrc7.address %02X\ncart.vrc7.phase %llu\ncart.vrc7.output %d\n", s.address,
                 static_cast<unsigned long long>(s.phase), s.output);
    for (unsigned r = 0; r < 64; ++r) std::fprintf(f, "cart.vrc7.reg%02X %02X\n", r, s.reg[r]);
}

// ---------------------------------------------------------------------------
// Carrying the synthesiser across snapshots and state files.

u32 vrc7_state_size() { return g_fm ? static_cast<u32>(sizeof(FmCore)) : 0; }

void vrc7_state_save(u8* dst) {
    if (g_fm) std::memcpy(dst, g_fm, sizeof(FmCore));
}

void vrc7_state_load(const u8* src) {
    if (!g_fm) return;
    // The converter belongs to the live synthesiser, not to the copy.
    FmResampler* conv = g_fm->conv;
    std::memcpy(g_fm, src, sizeof(FmCore));
    g_fm->conv = conv;
}

void vrc7_state_reapply() {
    if (!g_fm) return;
    Vrc7Sound kept = cyc_cart.vrc7;
    vrc7_sound_reset(false);
    // A state file carries no synthesiser state, so nothing of the live one may
    // survive the load: the same file must always give the same machine.
    g_fm->pm_phase = 0;
    cyc_cart.vrc7 = kept;
    for (u32 r = 0; r < 64; ++r)
        if ((kAcceptedRegisters >> r) & 1) fm_write_reg(g_fm, r, kept.reg[r]);
}

// Tests reach the live synthesiser through this; the board is its only owner.
FmCore* vrc7_core() { return g_fm; }
