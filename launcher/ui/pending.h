// Entry points other parts of the launcher provide. Until they exist the
// definitions in pending.cpp stand in, each doing nothing harmful; the part
// that brings one deletes its stand-in.
#pragma once
#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/ui/platform.h"

// The launcher's frame loop: runs until an action is set or the window closes.
int32_t backend_run(LauncherPlatform* platform, LauncherModel* model, const LauncherTheme& theme);
// Binds the console's binding files and builds the players' binding labels.
void binds_init(LauncherModel* model, const char* config_path, const char* keybinds_path);
