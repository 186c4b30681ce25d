// Sprite and sample DMA as the clock sees them, and the controller ports.
#pragma once
#include "core/types.h"

bool dma_wants_bus();
void dma_cycle();
void dma_cycle_end();
bool dma_read_pending();   // a sprite DMA is in progress
u8 input_read_port(int port);
