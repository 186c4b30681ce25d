// libFuzzer target for the Controller keybinds reader: any file loads without
// fault, and the file saved from memory loads back to the same players and the
// same set of present sections.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "launcher/input/files/ctrl_keybinds.h"
#include "tests/fuzz/bindfile_fuzz_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string file = bindfile_fuzz::path("keybinds.ini");
    std::string base = bindfile_fuzz::path("base");
    bindfile_fuzz::write_file(file, data, size);
    ctrl_keybinds_reset();
    if (!ctrl_keybinds_load(base.c_str())) std::abort();
    int table[CTRL_KEYBINDS_PLAYERS][CTRL_KEYBINDS_BUTTONS];
    for (int p = 0; p < CTRL_KEYBINDS_PLAYERS; ++p)
        for (int b = 0; b < CTRL_KEYBINDS_BUTTONS; ++b) table[p][b] = ctrl_keybinds_get(p + 1, b);
    unsigned present = ctrl_keybinds_presence();
    if (!ctrl_keybinds_save()) std::abort();
    ctrl_keybinds_reset();
    if (!ctrl_keybinds_load(base.c_str())) std::abort();
    for (int p = 0; p < CTRL_KEYBINDS_PLAYERS; ++p)
        for (int b = 0; b < CTRL_KEYBINDS_BUTTONS; ++b)
            if (ctrl_keybinds_get(p + 1, b) != table[p][b]) std::abort();
    // Players that had keys gain a section; none that had one loses it.
    if ((ctrl_keybinds_presence() & present) != present) std::abort();
    ctrl_keybinds_reset();
    return 0;
}
