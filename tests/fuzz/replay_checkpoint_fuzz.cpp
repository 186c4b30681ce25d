// libFuzzer target for replay checkpoints as a headless run reads them back
// (--load-state of a segment's ".state"): a disk program's state with the drive
// and the disk host section, read from its file, refused cleanly or loaded into
// a machine that runs, with the frame it carries handed to the disk events and
// the cheat schedule. Set KESTROVA_FUZZ_SEED=FILE to write a valid checkpoint.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/event_ring.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "disk/fds_commands.h"
#include "disk/fds_save.h"
#include "disk/fds_swap.h"
#include "host/cheats.h"
#include "host/disk_startup.h"
#include "host/state.h"
#include "tests/fuzz/fuzz_rig.h"

namespace {

std::vector<u8> image;
std::vector<u8> baseline;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    image = fuzz_rig::two_side_fwnes();
    DiskLoadOptions options;
    fds_load_options_init(&options);
    if (!fuzz_rig::load_disk(image, &options)) std::abort();
    disk_save_context_reset();
    cyc_power_on(0);
    cyc_exec_power_on();
    disk_startup_powered_on();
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

// Two shapes of input, chosen by the first byte: a whole checkpoint (odd), or
// a list of edits to the valid one (even): 3-byte offset, then the byte to store.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<u8> state;
    if (data[0] & 1) {
        state.assign(data + 1, data + size);
        if (state.size() >= 32) {
            // The identity is this machine's; the version stays the input's.
            std::memcpy(state.data(), baseline.data(), 8);
            std::memcpy(state.data() + 12, baseline.data() + 12, 16);
        }
    } else {
        state = baseline;
        for (size_t i = 1; i + 4 <= size; i += 4) {
            const size_t at = (static_cast<size_t>(data[i]) | static_cast<size_t>(data[i + 1]) << 8 |
                               static_cast<size_t>(data[i + 2]) << 16) %
                              state.size();
            state[at] = data[i + 3];
        }
    }
    const fuzz_rig::ScratchFile file(state.data(), state.size());
    char message[256] = "";
    disk_host_loaded_frame = -1;
    const bool loaded = cyc_state_load_file(file.path(), message, sizeof message);
    if (!loaded && state == baseline) {
        std::fprintf(stderr, "the machine's own checkpoint was refused: %s\n", message);
        std::abort();
    }
    if (!loaded) return 0;
    const i64 frame = disk_host_loaded_frame >= 0 ? disk_host_loaded_frame : static_cast<i64>(cyc_event_ring.frame);
    disk_events_skip_before(frame);
    cheat_schedule_skip_to(frame);
    // A part of a frame: enough for the drive and the loaded records to be used.
    for (int i = 0; i < 3000; ++i) cyc_step();
    if (!cyc_state_load(baseline.data(), baseline.size(), nullptr, 0)) std::abort();
    return 0;
}
