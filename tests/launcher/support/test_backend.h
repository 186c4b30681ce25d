// A stand-in for the launcher's frame loop, so that launcher_run runs end to
// end on the real window: it draws what the test asks (a plain backdrop in the
// theme's background by default), ticks the debug script and ends like the
// frame loop does.
#pragma once
#include <functional>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/ui/kit/platform.h"

namespace lt {

struct TestBackend {
    // Runs once before the first frame (a test sets up the model there).
    std::function<void(LauncherModel*)> at_start;
    // Draws each frame inside ImGui's frame.
    std::function<void(LauncherModel*, const LauncherTheme&)> draw;
    int action_frame = -1;  // after this many frames the model's action becomes `action`
    int action = 0;
    int max_frames = 600;  // a close is requested when they run out
    // What the run saw.
    int frames = 0;
    LauncherPlatform platform{};
    int32_t result = -1;
};

TestBackend& test_backend();
void test_backend_reset();
int32_t test_backend_run(LauncherPlatform* platform, LauncherModel* model, const LauncherTheme& theme);
// launcher_run uses the test backend from now on.
void use_test_backend();

}  // namespace lt
