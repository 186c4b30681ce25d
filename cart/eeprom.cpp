// The two-wire serial EEPROMs (X24C01, X24C02) of the Bandai boards. The
// board hands every level change of the clock and data lines to one device; a
// page write lands in the array only after the device's write time, during
// which it ignores the bus.
#include "cart/eeprom.h"

#include <cstring>

#include "core/hw.h"

namespace {

enum : u8 {
    EE_IDLE = 0,
    EE_CONTROL = 1,
    EE_WORD_ADDRESS = 2,
    EE_WRITE_DATA = 3,
    EE_ACK = 4,
    EE_READ = 5,
    EE_MASTER_ACK = 6,
};

u8 drive_bit(const SerialEeprom& e, u32 bit) { return ((e.data[e.address] >> bit) & 1) ? 0 : 1; }

void byte_received(SerialEeprom& e) {
    const u8 byte = e.shift;
    switch (e.state) {
    case EE_CONTROL:
        if (e.size == 128) {
            // The X24C01 takes its word address in the control byte.
            e.address = byte >> 1;
            e.next_state = (byte & 1) ? EE_READ : EE_WRITE_DATA;
        } else if (byte == 0xA0) {
            e.next_state = EE_WORD_ADDRESS;
        } else if (byte == 0xA1) {
            e.next_state = EE_READ;
        } else {
            e.next_state = EE_IDLE;
        }
        break;
    case EE_WORD_ADDRESS:
        e.address = byte;
        e.next_state = EE_WRITE_DATA;
        break;
    default: {
        const u32 i = e.address & 3u;
        e.pending[i] = byte;
        e.pending_mask = static_cast<u8>(e.pending_mask | (1u << i));
        e.page_base = e.address & 0xFC;
        e.address = static_cast<u8>(e.page_base | ((e.address + 1) & 3));
        e.next_state = EE_WRITE_DATA;
        break;
    }
    }
    e.state = EE_ACK;
    e.ack_phase = 0;
    e.bit_count = 0;
}

}  // namespace

void eeprom_reset_bus(SerialEeprom& e) {
    e.prev_scl = 1;
    e.prev_sda = 1;
    e.out_low = 0;
    e.state = EE_IDLE;
    e.next_state = EE_IDLE;
    e.bit_count = 0;
    e.shift = 0;
    e.address = 0;
    std::memset(e.pending, 0, sizeof e.pending);
    e.pending_mask = 0;
    e.page_base = 0;
    e.ack_phase = 0;
    e.write_done_cycle = 0;
}

void eeprom_commit_due(SerialEeprom& e, u64 now) {
    if (e.write_done_cycle == 0 || e.write_done_cycle > now) return;
    for (u32 i = 0; i < 4; ++i)
        if (e.pending_mask & (1u << i)) e.data[(e.page_base + i) & 0xFFu] = e.pending[i];
    e.write_done_cycle = 0;
    e.pending_mask = 0;
}

void eeprom_step(SerialEeprom& e, u8 scl, u8 sda) {
    const u64 now = cyc_hw.cycles;
    if (e.write_done_cycle != 0) {
        if (e.write_done_cycle > now) {
            e.prev_scl = scl;
            e.prev_sda = sda;
            return;
        }
        eeprom_commit_due(e, now);
    }

    if (scl && !e.prev_scl) {
        switch (e.state) {
        // clang-format off
        case EE_CONTROL: case EE_WORD_ADDRESS: case EE_WRITE_DATA:
            // clang-format on
            e.shift = static_cast<u8>(e.shift * 2 + sda);
            if (++e.bit_count == 8) byte_received(e);
            break;
        case EE_READ: ++e.bit_count; break;
        case EE_MASTER_ACK:
            e.ack_phase = 1;
            e.next_state = sda ? EE_IDLE : EE_READ;
            break;
        case EE_ACK:
            if (e.ack_phase == 1) e.ack_phase = 2;
            break;
        default: break;
        }
    } else if (scl && e.prev_scl && sda != e.prev_sda && !e.out_low) {
        if (!sda) {
            e.state = EE_CONTROL;
            e.pending_mask = 0;
            e.bit_count = 0;
            e.shift = 0;
        } else {
            e.state = EE_IDLE;
            if (e.pending_mask) e.write_done_cycle = now + EEPROM_WRITE_CYCLES;
        }
    } else if (!scl && e.prev_scl) {
        switch (e.state) {
        case EE_ACK:
            if (e.ack_phase == 0) {
                e.ack_phase = 1;
                e.out_low = e.next_state != EE_IDLE ? 1 : 0;
            } else if (e.ack_phase == 2) {
                e.out_low = 0;
                e.bit_count = 0;
                e.state = e.next_state;
                if (e.state == EE_READ) e.out_low = drive_bit(e, 7);
            }
            break;
        case EE_READ:
            if (e.bit_count >= 8) {
                e.out_low = 0;
                e.state = EE_MASTER_ACK;
                e.ack_phase = 0;
                e.address = static_cast<u8>((e.address + 1) & (e.size - 1));
            } else {
                e.out_low = drive_bit(e, 7u - e.bit_count);
            }
            break;
        case EE_MASTER_ACK:
            if (e.ack_phase == 1) {
                e.bit_count = 0;
                e.state = e.next_state;
                e.out_low = e.state == EE_READ ? drive_bit(e, 7) : 0;
            }
            break;
        default: break;
        }
    }
    e.prev_scl = scl;
    e.prev_sda = sda;
}
