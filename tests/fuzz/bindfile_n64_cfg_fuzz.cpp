// libFuzzer target for the 64-bit console's input.cfg reader: any file loads
// without fault, and the file written from the table loads back to that table.
#include <unistd.h>
#include <cstdint>
#include <cstdlib>

#include "launcher/input/files/n64_cfg.h"
#include "tests/fuzz/bindfile_fuzz_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string a = bindfile_fuzz::path("a.ini"), b = bindfile_fuzz::path("b.ini");
    bindfile_fuzz::write_file(a, data, size);
    unlink(b.c_str());
    n64_cfg_reset();
    n64_cfg_load(a.c_str());
    int table[N64_CFG_DEVICES][N64_CFG_INPUTS][N64_CFG_SLOTS][2];
    for (int d = 0; d < N64_CFG_DEVICES; ++d)
        for (int i = 0; i < N64_CFG_INPUTS; ++i)
            for (int s = 0; s < N64_CFG_SLOTS; ++s)
                n64_cfg_get(a.c_str(), d, i, s, &table[d][i][s][0], &table[d][i][s][1]);
    if (!n64_cfg_write(b.c_str())) std::abort();
    n64_cfg_reset();
    n64_cfg_load(b.c_str());
    for (int d = 0; d < N64_CFG_DEVICES; ++d)
        for (int i = 0; i < N64_CFG_INPUTS; ++i)
            for (int s = 0; s < N64_CFG_SLOTS; ++s) {
                int kind = 0, code = 0;
                n64_cfg_get(b.c_str(), d, i, s, &kind, &code);
                if (kind != table[d][i][s][0] || code != table[d][i][s][1]) std::abort();
            }
    n64_cfg_reset();
    return 0;
}
