// libFuzzer target for the save-state loader: any byte string given as a state
// (with this machine's identity written into its header so that it reaches the
// section checks) must be refused cleanly or load into a machine that runs.
// Set KESTROVA_FUZZ_SEED=FILE to write a valid state (whole-state shape) there.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/loader.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "host/state.h"

namespace {

std::vector<u8> cart_image;
std::vector<u8> baseline;

// MMC1 with CHR RAM and 8 KB of program RAM, looping on JMP $C000: every
// optional cartridge section is present.
std::vector<u8> looping_mmc1() {
    std::vector<u8> img(16 + 2 * 16384, 0xEA);
    const u8 header[16] = {'N', 'E', 'S', 0x1A, 2, 0, 0x10, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(img.data(), header, 16);
    for (int bank = 0; bank < 2; ++bank) {
        u8* b = img.data() + 16 + bank * 16384;
        b[0] = 0x4C;
        b[1] = 0x00;
        b[2] = 0xC0;
        for (int v = 0; v < 3; ++v) {
            b[0x3FFA + 2 * v] = 0x00;
            b[0x3FFB + 2 * v] = 0xC0;
        }
    }
    return img;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    cart_image = looping_mmc1();
    if (!cart_load_image(cart_image.data(), cart_image.size())) std::abort();
    cyc_power_on(0);
    cyc_exec_power_on();
    for (int i = 0; i < 2; ++i) cyc_run_frame();
    u8* data = nullptr;
    size_t size = 0;
    if (!cyc_state_save(&data, &size, nullptr, 0)) std::abort();
    baseline.assign(data, data + size);
    std::free(data);
    if (const char* seed = std::getenv("KESTROVA_FUZZ_SEED")) {
        if (FILE* f = std::fopen(seed, "wb")) {
            std::fputc(1, f);
            std::fwrite(baseline.data(), 1, baseline.size(), f);
            std::fclose(f);
        }
    }
    return 0;
}

// Two shapes of input, chosen by the first byte: a whole state (odd), or a list
// of edits to the valid state (even): 3-byte offset, then the byte to store.
// The edits reach the record checks and the running machine far more often.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<u8> state;
    if (data[0] & 1) {
        state.assign(data + 1, data + size);
        if (state.size() >= 32) {
            // Keep the version from the input; the identity is this machine's.
            std::memcpy(state.data(), baseline.data(), 8);
            std::memcpy(state.data() + 12, baseline.data() + 12, 16);
        }
    } else {
        state = baseline;
        for (size_t i = 1; i + 4 <= size; i += 4) {
            size_t at = (static_cast<size_t>(data[i]) | static_cast<size_t>(data[i + 1]) << 8 |
                         static_cast<size_t>(data[i + 2]) << 16) %
                        state.size();
            state[at] = data[i + 3];
        }
    }
    char message[160] = "";
    bool loaded = cyc_state_load(state.data(), state.size(), message, sizeof message);
    if (!loaded && state == baseline) {
        std::fprintf(stderr, "the machine's own state was refused: %s\n", message);
        std::abort();
    }
    if (loaded) {
        cyc_run_frame();
        if (!cyc_state_load(baseline.data(), baseline.size(), nullptr, 0)) std::abort();
    }
    return 0;
}
