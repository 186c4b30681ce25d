// libFuzzer target for the light-gun schedule reader: any file is refused with
// its message or read into ordered steps that aim the gun of a powered machine.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/loader.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "host/input_script.h"
#include "tests/fuzz/fuzz_rig.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const fuzz_rig::Bytes cart = fuzz_rig::looping_mmc1();
    if (!cart_load_image(cart.data(), cart.size())) std::abort();
    cyc_power_on(0);
    cyc_exec_power_on();
    cyc_zapper_set_port(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz_rig::ScratchFile file(data, size);
    char message[512] = "";
    // The first bytes of the file pick where the run starts, as a loaded state would.
    const i64 start = size ? data[0] % 8 : 0;
    if (!zapper_script_load(file.path(), start, message, sizeof message)) {
        if (message[0] == '\0') std::abort();
        return 0;
    }
    for (i64 frame = start; frame < start + 3; ++frame) zapper_script_frame(frame);
    zapper_script_frame(INT64_MAX);
    zapper_script_free();
    return 0;
}
