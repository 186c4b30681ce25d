// libFuzzer target for the cheat parser: any line is refused with a message or
// gives a command that runs at once, from the schedule and as a hold on a
// powered machine, without writing outside the console's address space.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/loader.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "host/cheats.h"
#include "tests/fuzz/fuzz_rig.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const fuzz_rig::Bytes cart = fuzz_rig::looping_mmc1();
    if (!cart_load_image(cart.data(), cart.size())) std::abort();
    cyc_power_on(0);
    cyc_exec_power_on();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The parser reads one C string, as the script reader and the control port hand it.
    const std::string line(reinterpret_cast<const char*>(data), size);
    CheatCommand command;
    char message[160];
    if (!cheat_parse(line.c_str(), &command, message, sizeof message)) {
        if (!std::memchr(message, '\0', sizeof message) || message[0] == '\0') {
            std::fputs("a refused cheat line gave no message\n", stderr);
            std::abort();
        }
        return 0;
    }
    cheat_execute(&command);
    cheat_schedule(1, &command);
    cheat_frame(0);
    cheat_frame(1);
    char list[1024];
    cheat_list_text(list, sizeof list);
    cheat_reset();
    return 0;
}
