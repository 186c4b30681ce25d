// The frame loop stand-in of the launcher tests, on the GUI host.
#include "tests/launcher/support/test_backend.h"

#include <imgui.h>

#include "launcher/core/debug_script.h"
#include "launcher/ui/kit/gui_host.h"
#include "launcher/ui/shell/launcher_run.h"

namespace lt {

TestBackend& test_backend() {
    static TestBackend b;
    return b;
}

void test_backend_reset() { test_backend() = TestBackend{}; }

void use_test_backend() { launcher_set_backend(test_backend_run); }

int32_t test_backend_run(LauncherPlatform* p, LauncherModel* m, const LauncherTheme& theme) {
    TestBackend& b = test_backend();
    b.frames = 0;
    dbg_script_init();
    GuiHost host;
    if (!gui_host_init(&host, p)) return LAUNCHER_ACTION_CLOSE;
    if (b.at_start) b.at_start(m);
    while (m->action == LAUNCHER_ACTION_NONE && !p->close_requested) {
        if (b.frames >= b.max_frames) {
            p->close_requested = true;
            break;
        }
        gui_host_frame_begin(&host, nullptr, nullptr);
        if (b.draw) b.draw(m, theme);
        if (b.frames == b.action_frame) m->action = b.action;
        gui_host_frame_end(&host, theme.bg, m);
        ++b.frames;
    }
    gui_host_shutdown(&host);
    if (p->close_requested && m->action == LAUNCHER_ACTION_NONE) m->action = LAUNCHER_ACTION_CLOSE;
    b.platform = *p;
    b.result = m->action;
    return m->action;
}

}  // namespace lt
