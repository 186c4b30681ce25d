// Stand-in for the sound processor until it lands: no channels and no frame IRQ,
// so the IRQ line follows the board alone.
#include "cart/cart.h"
#include "core/apu.h"
#include "core/hw.h"

void apu_power_on() {}
void apu_step() {}
u8 apu_read_status() {
    u8 value = cyc_hw.data_bus & 0x20;
    cyc_hw.internal_bus = value;
    return value;
}
void apu_write_register(u16, u8) {}
void apu_catch_up(u32) {}
bool apu_span_ok() { return true; }
void cpu_update_irq_line() { cyc_hw.irq_line = cart_irq_line() ? 1 : 0; }
