// The disk drive and the register page of board 20: the timer IRQ, the head
// that passes over a side's drive stream one byte every 150 cycles, reads and
// writes with their CRCs, and the bookkeeping of what disk writes changed.
#include <cstddef>
#include <cstring>

#include "cart/cart.h"
#include "core/bus.h"
#include "core/event_ring.h"
#include "core/hash.h"
#include "disk/fds.h"
#include "disk/fds_hle.h"

DiskDrive fds_drive = {{}, nullptr, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
FdsHostNotify fds_host_notify;

// The state hash folds the register and sound blocks as one 220-byte run.
static_assert(offsetof(CartState, fds_sound) == offsetof(CartState, fds_regs) + sizeof(FdsRegs));
static_assert(offsetof(FdsRegs, crc) == 28 && offsetof(FdsRegs, delay) == 32 && offsetof(FdsRegs, position) == 36);
static_assert(offsetof(FdsSound, mod_acc) == 168 && offsetof(FdsSound, mod_out) == 172 &&
              offsetof(FdsSound, level) == 177);

namespace {

const FdsProfile kProfiles[3] = {
    {149, 50000, 0, 0x2C, 0, 0, 0, 0},
    {149, 50000, 1, 0x24, 1, 0, 1, 0},
    {149, 50000, 1, 0x24, 1, 1, 1, 1},
};

inline FdsRegs& regs() { return cyc_cart.fds_regs; }

inline void ev(u16 kind, u16 a, u32 b) { cyc_event_record(kind, a, b); }

void clear_run() {
    DiskDrive& d = fds_drive;
    d.wrun_open = 0;
    d.wrun_side = 0;
    d.wrun_start = 0;
    d.wrun_count = 0;
    d.wrun_changed = 0;
    d.wblock_state = 0;
    d.wblock_start = 0;
    d.wblock_crc_bytes = 0;
    d.wblock_code = 0;
}

void close_run() {
    DiskDrive& d = fds_drive;
    if (d.wrun_open) {
        u32 changed = d.wrun_changed > 65535 ? 65535 : d.wrun_changed;
        cyc_event_record_value(CYC_EV_FDS_WRUN, static_cast<u16>(changed),
                               static_cast<u32>(d.wrun_side) << 24 | (d.wrun_start & 0xFFFFFF), d.wrun_count);
    }
    clear_run();
}

void raise_disk_irq() {
    FdsRegs& r = regs();
    if (!r.disk_irq) ev(CYC_EV_FDS_IRQ, 0, 2);
    r.disk_irq = 1;
}

void ack_disk_irq(u16 address) {
    FdsRegs& r = regs();
    if (r.disk_irq) {
        r.disk_irq = 0;
        ev(CYC_EV_FDS_ACK, address, 2);
    }
}

// Both interrupt sources cleared at once, reported with which of them were set.
void ack_all_irqs(u16 address) {
    FdsRegs& r = regs();
    u32 cleared = (r.timer_irq ? 1u : 0u) | (r.disk_irq ? 2u : 0u);
    r.timer_irq = 0;
    r.disk_irq = 0;
    if (cleared) ev(CYC_EV_FDS_ACK, address, cleared);
}

void crc_update(u8 byte) {
    FdsRegs& r = regs();
    u16 crc = r.crc;
    if (fds_profile().standard_crc) {
        crc ^= byte;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
    } else {
        for (int i = 0; i < 8; ++i) {
            crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
            if ((byte >> i) & 1) crc ^= 0x8000;
        }
    }
    r.crc = crc;
}

void crc_finish_serial() {
    u16 crc = regs().crc;
    for (int i = 0; i < 16; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
    regs().crc = crc;
}

// Stores a byte the head writes at stream position p of the inserted side.
void store_byte(u32 p, u8 v, u32* status) {
    DiskDrive& d = fds_drive;
    FdsRegs& r = regs();
    DiskSide& side = d.sides[d.current_side];
    if (d.options.write_protect || p >= side.size) return;
    const u32 s = static_cast<u32>(d.current_side);
    const bool differs = side.data[p] != v;
    if (differs) {
        side.data[p] = v;
        d.write_count++;
        d.change_count++;
        d.write_digest =
            (d.write_digest ^ (static_cast<u64>(s) << 32 | static_cast<u64>(p) << 8 | v)) * 0x100000001B3ull;
    }
    *status |= 0x20;
    if (!d.wrun_open) {
        clear_run();
        d.wrun_open = 1;
        d.wrun_side = static_cast<i32>(s);
        d.wrun_start = p;
        d.wrun_count = 1;
        d.wrun_changed = differs ? 1 : 0;
    } else {
        d.wrun_count++;
        d.wrun_changed += differs ? 1 : 0;
    }
    if (!r.rw_start) {
        d.wblock_state = 0;
        return;
    }
    switch (d.wblock_state) {
    case 0:
        if (v != 0 && !r.crc_control) {
            d.wblock_start = p;
            d.wblock_crc_bytes = 0;
            d.wblock_state = 1;
        }
        break;
    case 1:
        d.wblock_code = v;
        d.wblock_state = 2;
        break;
    default:
        if (r.crc_control && ++d.wblock_crc_bytes == 2) {
            cyc_event_record_value(CYC_EV_FDS_WBLOCK, static_cast<u16>(s << 8 | d.wblock_code), d.wblock_start,
                                   p - d.wblock_start + 1);
            d.wblock_state = 0;
        }
        break;
    }
}

void read_step(const DiskSide& side, u8* byte, u32* status) {
    FdsRegs& r = regs();
    const FdsProfile& prof = fds_profile();
    close_run();
    const u8 b = r.position < side.size ? side.data[r.position] : 0;
    if (!r.prev_crc_control) crc_update(b);
    u32 s = 0;
    if (!r.rw_start) {
        r.gap_ended = 0;
        r.crc = 0;
        if (prof.standard_crc) r.bad_crc = 0;
    } else if (!r.gap_ended) {
        if (b != 0) {
            r.gap_ended = 1;
            r.transfer = 1;
            r.read_data = b;
            s = 6;
        }
    } else {
        r.transfer = 1;
        r.read_data = b;
        s = 4;
        if (r.disk_irq_enable) {
            raise_disk_irq();
            s = 0x0C;
        }
    }
    if (!r.prev_crc_control && r.crc_control) {
        r.bad_crc = r.crc != 0;
        ev(CYC_EV_FDS_CRC, r.bad_crc, r.crc);
    }
    *byte = b;
    *status = s;
}

void write_step(u8* byte, u32* status) {
    FdsRegs& r = regs();
    const FdsProfile& prof = fds_profile();
    u32 s = 1;
    u8 b = 0;
    if (!r.crc_control) {
        r.transfer = 1;
        s = 5;
        if (r.disk_irq_enable) {
            raise_disk_irq();
            s = 0x0D;
        }
        if (r.rw_start) {
            b = r.write_data;
            crc_update(b);
        } else {
            if (prof.standard_crc) r.crc = 0;
            crc_update(0);
        }
    } else if (prof.standard_crc && !r.rw_start) {
        b = 0;
        r.crc = 0;
    } else {
        if (!prof.standard_crc && !r.prev_crc_control) crc_finish_serial();
        b = static_cast<u8>(r.crc);
        r.crc = r.crc >> 8;
    }
    if (fds_drive.options.write_at == 1) {
        if (r.position >= 2) store_byte(r.position - 2, b, &s);
    } else {
        store_byte(r.position, b, &s);
    }
    r.gap_ended = 0;
    if (prof.standard_crc) r.bad_crc = 0;
    *byte = b;
    *status = s;
}

bool crc_errors_reported() {
    const DiskDrive& d = fds_drive;
    return d.options.crc_check || d.options.profile == 2 || (d.options.profile == 1 && d.is_qd);
}

}  // namespace

const FdsProfile& fds_profile() {
    i32 p = fds_drive.options.profile;
    return kProfiles[p >= 0 && p <= 2 ? p : 0];
}

bool fds_is_active() { return cyc_cart.board == BOARD_FDS; }
u32 fds_side_count() { return fds_drive.side_count; }
i32 fds_current_side() { return fds_drive.current_side; }

const u8* fds_side_data(u32 side, u32* length) {
    if (side >= fds_drive.side_count) return nullptr;
    if (length) *length = fds_drive.sides[side].size;
    return fds_drive.sides[side].data;
}

const u8* fds_side_loaded(u32 side, u32* length) {
    if (side >= fds_drive.side_count) return nullptr;
    if (length) *length = fds_drive.sides[side].loaded_size;
    return fds_drive.sides[side].loaded;
}

u32 fds_write_count() { return fds_drive.write_count; }
u64 fds_change_count() { return fds_drive.change_count; }

bool fds_motor_on() { return fds_is_active() && fds_drive.current_side >= 0 && regs().motor_on; }

bool fds_transfer_active() { return fds_motor_on() && fds_drive.wrun_open; }

bool fds_drive_eject(i32 reason) {
    if (fds_drive.current_side < 0) return false;
    close_run();
    fds_drive.current_side = -1;
    ev(CYC_EV_FDS_SIDE, static_cast<u16>(reason), 255);
    return true;
}

bool fds_drive_insert(u32 side, i32 reason) {
    if (fds_drive.current_side >= 0 || side >= fds_drive.side_count) return false;
    fds_drive.current_side = static_cast<i32>(side);
    ev(CYC_EV_FDS_SIDE, static_cast<u16>(reason), side);
    return true;
}

bool fds_eject() {
    if (fds_drive.current_side < 0) return false;
    fds_hle_swap_cancel();
    close_run();
    fds_drive.current_side = -1;
    ev(CYC_EV_FDS_SIDE, 0, 255);
    if (fds_host_notify) fds_host_notify('E', 0);
    return true;
}

bool fds_insert(u32 side) {
    if (fds_drive.current_side >= 0 || side >= fds_drive.side_count) return false;
    fds_hle_swap_cancel();
    fds_drive.current_side = static_cast<i32>(side);
    ev(CYC_EV_FDS_SIDE, 0, side);
    if (fds_host_notify) fds_host_notify('I', side);
    return true;
}

u32 fds_state_size() { return sizeof(DiskDrive); }

void fds_state_save(u8* dst) { std::memcpy(dst, &fds_drive, sizeof fds_drive); }

void fds_state_load(const u8* src) {
    DiskSide* sides = fds_drive.sides;
    u32 count = fds_drive.side_count;
    std::memcpy(&fds_drive, src, sizeof fds_drive);
    fds_drive.sides = sides;
    fds_drive.side_count = count;
}

u64 fds_drive_hash(u64 seed) {
    u64 side = static_cast<u64>(static_cast<i64>(fds_drive.current_side) + 1);
    return cyc_hash_combine(seed, (side << 56) ^ fds_drive.write_digest);
}

// ---------------------------------------------------------------------------
// Board entry points.

void fds_reset() {
    CartState& c = cyc_cart;
    for (int i = 0; i < 6; ++i) c.prg_off[i] = CART_SLOT_RAM | static_cast<i32>(0x2000 + i * 0x1000);
    c.prg_off[6] = 0;
    c.prg_off[7] = (c.prg_banks_4k % 2 == 0) ? 4096 : 0;
    const u32 chr_mask = c.chr_banks_1k ? c.chr_banks_1k - 1 : 0;
    for (u32 i = 0; i < 8; ++i) c.chr_off[i] = (i & chr_mask) * 1024;

    clear_run();
    std::memset(&c.fds_regs, 0, sizeof c.fds_regs);
    std::memset(&c.fds_sound, 0, sizeof c.fds_sound);
    c.fds_regs.disk_regs = 1;
    c.fds_regs.sound_regs = 1;
    fds_audio_set_profile(fds_drive.options.profile);
    fds_audio_reset();
    c.mirroring = MIRROR_VERTICAL;
    i32 side = fds_drive.current_side;
    ev(CYC_EV_FDS_SIDE, 1, side < 0 ? 255u : static_cast<u32>(side));
    fds_hle_reset();
}

void fds_write(u16 a, u8 v) {
    FdsRegs& r = regs();
    if (a >= 0x6000 && a <= 0xDFFF) {
        const u32 off = a - 0x6000u;
        const u32 index = a - 0x5800u;
        if (cyc_write_watch[index] && cyc_cart.prg_ram[off] != v) cyc_write_watch_cb(index, v, cyc_write_watch);
        cyc_cart.prg_ram[off] = v;
        return;
    }
    if (a < 0x4020 || a > 0x4092) return;
    ev(CYC_EV_FDS_WRITE, a, v);
    if (!r.disk_regs && a >= 0x4024 && a <= 0x4026) return;
    if (!r.sound_regs && a > 0x403F) return;
    switch (a) {
    case 0x4020: r.irq_reload = static_cast<u16>((r.irq_reload & 0xFF00) | v); break;
    case 0x4021: r.irq_reload = static_cast<u16>((r.irq_reload & 0x00FF) | v << 8); break;
    case 0x4022:
        r.irq_repeat = v & 1;
        if ((v & 2) && r.disk_regs) {
            r.irq_counter = r.irq_reload;
            r.irq_enabled = 1;
        } else {
            r.irq_enabled = 0;
            if (r.timer_irq) {
                r.timer_irq = 0;
                ev(CYC_EV_FDS_ACK, 0x4022, 1);
            }
        }
        break;
    case 0x4023:
        r.disk_regs = v & 1;
        r.sound_regs = (v >> 1) & 1;
        if (!(v & 1)) {
            r.irq_enabled = 0;
            ack_all_irqs(0x4023);
        }
        break;
    case 0x4024:
        fds_hle_note_data_port();
        r.write_data = v;
        r.transfer = 0;
        ack_disk_irq(0x4024);
        break;
    case 0x4025: {
        const u8 old_motor = r.motor_on;
        r.ctrl = v;
        r.motor_on = v & 1;
        r.transfer_reset = (v >> 1) & 1;
        r.read_mode = (v >> 2) & 1;
        cyc_cart.mirroring = (v & 8) ? MIRROR_HORIZONTAL : MIRROR_VERTICAL;
        r.crc_control = (v >> 4) & 1;
        r.rw_start = (v >> 6) & 1;
        r.disk_irq_enable = (v >> 7) & 1;
        ack_disk_irq(0x4025);
        if (r.motor_on != old_motor) ev(CYC_EV_FDS_MOTOR, 0, r.motor_on);
        break;
    }
    case 0x4026: r.ext_out = v; break;
    default:
        if (a >= 0x4040) fds_audio_write(a, v);
        break;
    }
}

bool fds_read(u16 a, u8* value) {
    FdsRegs& r = regs();
    if (a >= 0x6000 && a <= 0x7FFF) {
        *value = cyc_cart.prg_ram[a - 0x6000];
        return true;
    }
    if (r.sound_regs && a > 0x403F) {
        if (!fds_audio_read(a, value)) return false;
        ev(CYC_EV_FDS_READ, a, *value);
        return true;
    }
    if (!r.disk_regs || a < 0x4030 || a > 0x4033) return false;
    const FdsProfile& prof = fds_profile();
    const DiskDrive& d = fds_drive;
    u8 v = 0;
    switch (a) {
    case 0x4030: {
        v = static_cast<u8>((r.transfer ? 2 : 0) | (r.timer_irq ? 1 : 0) | (*value & prof.status_mask));
        if (prof.status_mirror_bit && cyc_cart.mirroring == MIRROR_HORIZONTAL) v |= 8;
        if (r.bad_crc && crc_errors_reported()) v |= 0x10;
        if (prof.status_end_bit && r.at_end) v |= 0x40;
        r.transfer = 0;
        ack_all_irqs(0x4030);
        break;
    }
    case 0x4031:
        fds_hle_note_data_port();
        r.transfer = 0;
        ack_disk_irq(0x4031);
        v = r.read_data;
        break;
    case 0x4032:
        fds_hle_note_status_read();
        v = *value & 0xF8;
        if (d.current_side < 0) {
            v |= 7;
        } else {
            if (!r.scanning) v |= 2;
            if (d.options.write_protect) v |= 4;
        }
        break;
    default:
        v = r.ext_out;
        if (prof.ext_bit7) v = static_cast<u8>((v & 0x7F) | (r.transfer_reset ? 0 : 0x80));
        break;
    }
    *value = v;
    ev(CYC_EV_FDS_READ, a, v);
    return true;
}

bool fds_irq_line() { return regs().timer_irq || regs().disk_irq; }

void fds_tick() {
    FdsRegs& r = regs();
    if (r.irq_enabled) {
        if (r.irq_counter != 0) {
            r.irq_counter--;
        } else {
            if (!r.timer_irq) ev(CYC_EV_FDS_IRQ, 0, 1);
            r.timer_irq = 1;
            r.irq_counter = r.irq_reload;
            if (!r.irq_repeat) r.irq_enabled = 0;
        }
    }
    fds_audio_tick();

    DiskDrive& d = fds_drive;
    if (d.current_side < 0 || !r.motor_on) {
        close_run();
        r.end_of_head = 1;
        r.scanning = 0;
        return;
    }
    if (r.transfer_reset && !r.scanning) return;
    const FdsProfile& prof = fds_profile();
    if (r.end_of_head) {
        close_run();
        r.delay = static_cast<u32>(prof.spin_up);
        r.at_end = 0;
        r.position = 0;
        r.end_of_head = 0;
        r.gap_ended = 0;
        ev(CYC_EV_FDS_REWIND, 0, r.delay);
        fds_hle_note_motor_start();
        return;
    }
    if (r.delay != 0) {
        r.delay--;
        return;
    }
    if (!r.scanning) {
        ev(CYC_EV_FDS_READY, 0, r.position);
        fds_hle_note_ready();
    }
    r.scanning = 1;
    if (!r.transfer_reset) fds_hle_note_transfer();

    const DiskSide& side = d.sides[d.current_side];
    u8 b;
    u32 s;
    if (r.read_mode)
        read_step(side, &b, &s);
    else
        write_step(&b, &s);
    if (r.crc_control) s |= 0x10;
    ev(CYC_EV_FDS_BYTE, static_cast<u16>(s), static_cast<u32>(b) << 24 | (r.position & 0xFFFFFF));
    r.prev_crc_control = r.crc_control;
    r.position++;
    if (r.position < side.size) {
        r.delay = static_cast<u32>(prof.byte_period);
        return;
    }
    close_run();
    r.motor_on = 0;
    r.at_end = 1;
    ev(CYC_EV_FDS_END, 0, side.size);
    ev(CYC_EV_FDS_MOTOR, 1, 0);
    if (prof.irq_at_end && r.disk_irq_enable) raise_disk_irq();
}

u64 fds_state_hash(u64 h) {
    const u8* p = reinterpret_cast<const u8*>(&cyc_cart.fds_regs);
    for (size_t i = 0; i < sizeof(FdsRegs) + sizeof(FdsSound); ++i) h = h * 131 + p[i];
    h = h * 131 + static_cast<u64>(static_cast<i64>(fds_drive.current_side) + 1);
    h = h * 131 + static_cast<u64>(static_cast<i64>(fds_drive.options.profile));
    h = h * 131 + static_cast<u64>(static_cast<i64>(fds_drive.options.write_at));
    return fds_hle_hash(h);
}

void fds_dump_state(FILE* f) {
    const FdsRegs& r = regs();
    std::fprintf(f,
                 "fds.side %d\nfds.profile %d\nfds.irq_reload %04X\nfds.irq_counter %04X\nfds.irq_enabled %u\n"
                 "fds.irq_repeat %u\nfds.disk_regs %u\nfds.sound_regs %u\nfds.write_data %02X\nfds.ctrl %02X\n"
                 "fds.ext_out %02X\nfds.timer_irq %u\nfds.disk_irq %u\nfds.transfer %u\nfds.read_data %02X\n"
                 "fds.bad_crc %u\nfds.end_of_head %u\nfds.gap_ended %u\nfds.scanning %u\nfds.prev_crc_control %u\n"
                 "fds.at_end %u\nfds.crc %04X\nfds.delay %u\nfds.position %u\nfds.disk_writes %u\n",
                 fds_drive.current_side, fds_drive.options.profile, r.irq_reload, r.irq_counter, r.irq_enabled,
                 r.irq_repeat, r.disk_regs, r.sound_regs, r.write_data, r.ctrl, r.ext_out, r.timer_irq, r.disk_irq,
                 r.transfer, r.read_data, r.bad_crc, r.end_of_head, r.gap_ended, r.scanning, r.prev_crc_control,
                 r.at_end, r.crc, r.delay, r.position, fds_drive.write_count);
}
