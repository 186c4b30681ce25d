// Stand-in for the picture processor until its renderer and registers land: it
// keeps the clock and bus linkable and answers register reads with open bus.
#include "core/hw.h"
#include "core/ppu.h"

void ppu_power_on() {}
void ppu_half_step_first() {}
void ppu_half_step_second() {}
bool ppu_fast_cycle(u8) { return false; }
u8 ppu_nmi_output() { return 0; }
u8 ppu_read_register(u16) { return cyc_hw.data_bus; }
void ppu_write_register(u16, u8) {}
void ppu_catch_up(u32, u8) {}
i32 ppu_span_budget() { return 0; }
