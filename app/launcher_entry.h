// The launcher library's entry as the window calls it (window/launcher_bridge.h),
// which the program's entry installs before the run.
#pragma once

struct LauncherEntryOps;

const LauncherEntryOps* app_launcher_entry();
