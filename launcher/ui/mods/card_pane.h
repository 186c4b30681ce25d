// One half of the Memory Card Manager: a card draft with its file, state,
// block map and saves, the actions on it, and saves dragged between the two.
#pragma once
#include <cstdint>

// Draws pane `slot` (0 or 1) of the manager at the current position.
void draw_card_pane(int32_t slot, float width, float height);
