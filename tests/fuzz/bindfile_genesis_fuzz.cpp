// libFuzzer target for the Genesis settings.ini bindings: any file loads without
// fault, and rewriting each player's section in place loads back to the same
// table.
#include <cstdint>
#include <cstdlib>

#include "launcher/input/files/genesis_binds.h"
#include "tests/fuzz/bindfile_fuzz_rig.h"

namespace {

struct Table {
    int v[GENESIS_PLAYERS][GENESIS_BUTTONS][4];
};

Table read_table(const char* path) {
    Table t;
    for (int p = 0; p < GENESIS_PLAYERS; ++p)
        for (int b = 0; b < GENESIS_BUTTONS; ++b) {
            t.v[p][b][0] = genesis_binds_get_key(path, p, b);
            genesis_binds_get_pad(path, p, b, &t.v[p][b][1], &t.v[p][b][2], &t.v[p][b][3]);
        }
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string a = bindfile_fuzz::path("a.ini");
    bindfile_fuzz::write_file(a, data, size);
    genesis_binds_reset();
    genesis_binds_load(a.c_str());
    Table t = read_table(a.c_str());
    for (int p = 0; p < GENESIS_PLAYERS; ++p)
        if (!genesis_binds_write_player(a.c_str(), p)) std::abort();
    genesis_binds_reset();
    genesis_binds_load(a.c_str());
    Table u = read_table(a.c_str());
    for (int p = 0; p < GENESIS_PLAYERS; ++p)
        for (int b = 0; b < GENESIS_BUTTONS; ++b)
            for (int k = 0; k < 4; ++k)
                if (t.v[p][b][k] != u.v[p][b][k]) std::abort();
    genesis_binds_reset();
    return 0;
}
