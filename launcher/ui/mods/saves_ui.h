// The SAVES section as a page places it, and one memory-card slot cell (fill:
// the section fills what is left of its column).
#pragma once
#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/ui/kit/launcher_kit.h"

void section_draw_save_placed(LauncherModel* model, const LauncherTheme& theme, const LauncherSectionLayout& layout);
void draw_memcard_slot(LauncherModel* model, const LauncherTheme& theme, int32_t slot, bool fill);
