// The processor chip's two DMA engines (sprite DMA from $4014 and the
// delta-modulation sample fetch) and the two controller ports. Their state lives
// in the sound processor's record and is saved with it.
#pragma once
#include "core/types.h"

bool dma_wants_bus();
void dma_cycle();
void dma_cycle_end();
bool dma_read_pending();  // a sprite DMA is in progress
u8 input_read_port(int port);
void input_set_port(int port, u8 buttons);
