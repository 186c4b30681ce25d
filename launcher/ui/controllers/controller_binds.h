// The controller screen's binding tables, drawn inside its "cfg_binds" region
// for player P (0-based).
#pragma once
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

void draw_general_binds(LauncherModel* model, const LauncherTheme& theme, int P);
void draw_psx_key_binds(LauncherModel* model, const LauncherTheme& theme, int P);
void draw_psx_pad_binds(LauncherModel* model, const LauncherTheme& theme, int P);
