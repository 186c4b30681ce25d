// libFuzzer target for the handheld runtime_prefs.ini bindings: any file loads
// without fault, and the rewrite loads back to the same sixteen key slots.
#include <cstdint>
#include <cstdlib>

#include "launcher/input/files/gb_prefs.h"
#include "tests/fuzz/bindfile_fuzz_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string a = bindfile_fuzz::path("a.ini");
    bindfile_fuzz::write_file(a, data, size);
    gb_prefs_reset_state();
    gb_prefs_load(a.c_str());
    int table[GB_PREFS_BUTTONS][GB_PREFS_SLOTS];
    for (int b = 0; b < GB_PREFS_BUTTONS; ++b)
        for (int s = 0; s < GB_PREFS_SLOTS; ++s) table[b][s] = gb_prefs_get(a.c_str(), b, s);
    if (!gb_prefs_write(a.c_str())) std::abort();
    gb_prefs_reset_state();
    gb_prefs_load(a.c_str());
    for (int b = 0; b < GB_PREFS_BUTTONS; ++b)
        for (int s = 0; s < GB_PREFS_SLOTS; ++s)
            if (gb_prefs_get(a.c_str(), b, s) != table[b][s]) std::abort();
    gb_prefs_reset_state();
    return 0;
}
