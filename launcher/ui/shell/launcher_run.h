// The launcher's entry as a host game calls it: the launcher window on this
// platform layer around the launcher core's run.
#pragma once
#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_records.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/ui/kit/platform.h"

int launcher_run(const char* title, LauncherSettings* settings, const ZindelLauncherCGameDesc* desc, const char* unused,
                 const char* content_path, char* content_out, int content_out_size);
// Nonzero: the host keeps using SDL after the launcher, which must not quit it.
void launcher_set_embedded(int embedded);

// The frame loop a run uses: null means backend_run. Test rigs put their own here.
using LauncherBackendFn = int32_t (*)(LauncherPlatform* platform, LauncherModel* model, const LauncherTheme& theme);
void launcher_set_backend(LauncherBackendFn fn);
