// The window the launcher shows instead of its screens while a mod commit
// job prepares the game.
#pragma once
#include "launcher/core/launcher_theme.h"
#include "launcher/mods/commit_job.h"

void draw_commit_progress_window(LauncherModCommitJob* job, const LauncherTheme& theme);
