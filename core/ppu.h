// The picture processor as the clock, the bus and the spans see it.
#pragma once
#include "core/types.h"

void ppu_power_on();
void ppu_half_step_first();
void ppu_half_step_second();
bool ppu_fast_cycle(u8 align);     // ran ticks 1..11 of an NTSC cycle at once
u8 ppu_nmi_output();               // NMI enable AND vertical blank
u8 ppu_read_register(u16 address);
void ppu_write_register(u16 address, u8 value);
void ppu_catch_up(u32 cycles, u8 align);
i32 ppu_span_budget();
