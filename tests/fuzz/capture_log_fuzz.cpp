// libFuzzer target for the capture-log reader: any earlier log is merged line
// by line (what cannot be taken is reported and dropped) and the file is
// rewritten; the rewritten log must read back with no line dropped.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/loader.h"
#include "core/machine.h"
#include "core/ram_views.h"
#include "core/run_loop.h"
#include "host/capture_log.h"
#include "tests/fuzz/fuzz_rig.h"

namespace {

void dropped(void*, u32 line, const char* why) {
    std::fprintf(stderr, "the rewritten capture log lost line %u: %s\n", line, why);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Work RAM on, so that records of $6000-$7FFF are viewable too.
    const fuzz_rig::Bytes cart = fuzz_rig::looping_mmc1();
    if (!cart_load_image(cart.data(), cart.size())) std::abort();
    cyc_power_on(0);
    cyc_exec_power_on();
    cyc_capture_enable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz_rig::ScratchFile file(data, size);
    if (cyc_capture_log_write(file.path(), "fuzz") < 0) return 0;
    FILE* f = std::fopen(file.path(), "rb");
    if (!f) std::abort();
    std::vector<char> text;
    char block[4096];
    for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) text.insert(text.end(), block, block + n);
    std::fclose(f);
    cyc_capture_log_merge(text.data(), text.size(), dropped, nullptr);
    return 0;
}
