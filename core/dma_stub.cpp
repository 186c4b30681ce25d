// Stand-in for sprite and sample DMA and the controller ports until they land.
#include "core/dma.h"

bool dma_wants_bus() { return false; }
void dma_cycle() {}
void dma_cycle_end() {}
bool dma_read_pending() { return false; }
u8 input_read_port(int) { return 0; }
