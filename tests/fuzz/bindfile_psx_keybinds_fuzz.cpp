// libFuzzer target for the disc console's keybinds reader: any file loads
// without fault, and the file written from the table loads back to that table.
#include <unistd.h>
#include <cstdint>
#include <cstdlib>

#include "launcher/input/files/psx_keybinds.h"
#include "tests/fuzz/bindfile_fuzz_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string a = bindfile_fuzz::path("a.ini"), b = bindfile_fuzz::path("b.ini");
    bindfile_fuzz::write_file(a, data, size);
    unlink(b.c_str());
    psx_keybinds_reset();
    psx_keybinds_load(a.c_str());
    int table[PSX_KEYBINDS_PLAYERS][PSX_KEYBINDS_INPUTS][2];
    for (int p = 0; p < PSX_KEYBINDS_PLAYERS; ++p)
        for (int i = 0; i < PSX_KEYBINDS_INPUTS; ++i)
            for (int s = 0; s < 2; ++s) table[p][i][s] = psx_keybinds_get(a.c_str(), p, i, s);
    if (!psx_keybinds_save(b.c_str())) std::abort();
    psx_keybinds_reset();
    psx_keybinds_load(b.c_str());
    for (int p = 0; p < PSX_KEYBINDS_PLAYERS; ++p)
        for (int i = 0; i < PSX_KEYBINDS_INPUTS; ++i)
            for (int s = 0; s < 2; ++s)
                if (psx_keybinds_get(b.c_str(), p, i, s) != table[p][i][s]) std::abort();
    psx_keybinds_reset();
    return 0;
}
