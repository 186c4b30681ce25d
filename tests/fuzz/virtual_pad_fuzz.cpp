// libFuzzer target for the --virtual-pad script reader: any file is refused
// with its message (and no steps kept) or read into steps whose buttons are
// the controller's 21 and whose axes are at rest or at either end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_rig.h"
#include "window/window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz_rig::ScratchFile file(data, size);
    GameWindow& g = game_window;
    virtual_pad_free();
    g.script_failed = 0;
    const bool loaded = virtual_pad_load(file.path());
    if (!loaded) {
        if (g.step_count != 0 || g.steps != nullptr || !g.script_failed) std::abort();
        return 0;
    }
    if (g.step_count > g.step_capacity || (g.step_count && !g.steps)) std::abort();
    for (size_t i = 0; i < g.step_count; ++i) {
        const VirtualPadStep& s = g.steps[i];
        if (s.frame < 0 || (s.buttons >> INPUT_BUTTON_COUNT) != 0) std::abort();
        for (i16 axis : s.axes)
            if (axis != 0 && axis != 32767 && axis != -32768) std::abort();
    }
    virtual_pad_free();
    return 0;
}
