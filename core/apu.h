// The sound processor as the clock, the bus and the spans see it.
#pragma once
#include "core/types.h"

void apu_power_on();
void apu_step();
u8 apu_read_status();
void apu_write_register(u16 address, u8 value);
void apu_catch_up(u32 cycles);
bool apu_span_ok();
// IRQ line = frame IRQ | DMC IRQ | the board's IRQ.
void cpu_update_irq_line();
