// libFuzzer target for the input-script reader: any file is refused with its
// message or read into steps, cheat commands and disk events that play on a
// powered machine for the frames they name.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/loader.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "disk/fds_commands.h"
#include "host/cheats.h"
#include "host/input_script.h"
#include "tests/fuzz/fuzz_rig.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const fuzz_rig::Bytes cart = fuzz_rig::looping_mmc1();
    if (!cart_load_image(cart.data(), cart.size())) std::abort();
    cyc_power_on(0);
    cyc_exec_power_on();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz_rig::ScratchFile file(data, size);
    input_script_reset();
    cheat_reset();
    disk_events_clear();
    if (input_script_load(file.path())) {
        // Play the frames the script names near its start, and one far past it.
        const size_t count = input_script_step_count();
        const InputScriptStep* steps = input_script_steps();
        for (size_t i = 0; i < count && i < 4; ++i) {
            input_script_headless_frame(steps[i].frame);
            cheat_frame(steps[i].frame);
        }
        for (i64 frame = 0; frame < 3; ++frame) {
            u8 pads[4];
            input_script_window_pads(frame, pads, 4);
            cheat_frame(frame);
        }
        input_script_headless_frame(INT64_MAX);
        cheat_frame(INT64_MAX);
        u32 events = 0;
        disk_events(&events);
    }
    input_script_reset();
    cheat_reset();
    disk_events_clear();
    return 0;
}
