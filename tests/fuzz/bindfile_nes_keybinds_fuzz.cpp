// libFuzzer target for this console's keybinds reader: any file loads without
// fault, and writing every value of the table back into the same file (one
// ini_set_value per key, as the launcher does) loads back to that table.
#include <cstdint>
#include <cstdlib>

#include "launcher/input/files/nes_keybinds.h"
#include "tests/fuzz/bindfile_fuzz_rig.h"

namespace {

struct Table {
    int keys[NES_KEYBINDS_PLAYERS][NES_KEYBINDS_BUTTONS];
    int camera[NES_KEYBINDS_CAMERA_KEYS];
    int mouse, crosshair;
};

Table read_table(const char* path) {
    Table t;
    for (int p = 0; p < NES_KEYBINDS_PLAYERS; ++p)
        for (int b = 0; b < NES_KEYBINDS_BUTTONS; ++b) t.keys[p][b] = nes_keybinds_get_key(path, p, b);
    for (int i = 0; i < NES_KEYBINDS_CAMERA_KEYS; ++i) t.camera[i] = nes_keybinds_get_camera_key(path, i);
    nes_keybinds_get_zapper(path, &t.mouse, &t.crosshair);
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string a = bindfile_fuzz::path("a.ini");
    bindfile_fuzz::write_file(a, data, size);
    nes_keybinds_reset();
    nes_keybinds_load(a.c_str());
    Table t = read_table(a.c_str());
    for (int p = 0; p < NES_KEYBINDS_PLAYERS; ++p)
        for (int b = 0; b < NES_KEYBINDS_BUTTONS; ++b) nes_keybinds_set_key(a.c_str(), p, b, t.keys[p][b]);
    for (int i = 0; i < NES_KEYBINDS_CAMERA_KEYS; ++i) nes_keybinds_set_camera_key(a.c_str(), i, t.camera[i]);
    nes_keybinds_set_zapper(a.c_str(), t.mouse, t.crosshair);
    nes_keybinds_reset();
    nes_keybinds_load(a.c_str());
    Table u = read_table(a.c_str());
    for (int p = 0; p < NES_KEYBINDS_PLAYERS; ++p)
        for (int b = 0; b < NES_KEYBINDS_BUTTONS; ++b)
            if (t.keys[p][b] != u.keys[p][b]) std::abort();
    for (int i = 0; i < NES_KEYBINDS_CAMERA_KEYS; ++i)
        if (t.camera[i] != u.camera[i]) std::abort();
    if (t.mouse != u.mouse || t.crosshair != u.crosshair) std::abort();
    nes_keybinds_reset();
    return 0;
}
