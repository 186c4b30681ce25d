// The SAVES section's pieces other screens draw too: the battery-save row
// (also in the game panel) and one memory-card slot cell.
#pragma once
#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

void draw_save_row(LauncherModel* model, const LauncherTheme& theme);
void draw_memcard_slot(LauncherModel* model, const LauncherTheme& theme, int32_t slot);
