// The disc block of disc consoles (the game panel's and the setup wizard's):
// the verdict line with its icon, the disc choice of a multi-disc set and the
// checklist of what was checked; and two plain text tests on console names
// and extensions.
#pragma once
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

void draw_disc_checklist(LauncherModel* model, const LauncherTheme& theme, float width);
// ASCII letters fold; other bytes compare as they are.
bool text_equals_nocase(const char* a, const char* b);
bool text_contains_nocase(const char* text, const char* needle);
