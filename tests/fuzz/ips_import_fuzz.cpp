// libFuzzer target for the IPS disk-save reader: any bytes given as an IPS
// patch of a two-side image are refused or put the patched sides into the
// drive; the patch applier never writes outside the buffer it is given.
// Set KESTROVA_FUZZ_SEED=DIR to write the seed patches there.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "disk/fds.h"
#include "disk/fds_save.h"
#include "tests/fuzz/fuzz_rig.h"

namespace {

using fuzz_rig::Bytes;

Bytes image;

void reload() {
    DiskSaveContext& c = disk_save_ctx;
    const DiskLoadOptions options = c.options;
    if (!fuzz_rig::load_disk(image, &options)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    image = fuzz_rig::two_side_fwnes();
    disk_save_context_reset();
    DiskSaveContext& c = disk_save_ctx;
    fds_load_options_init(&c.options);
    c.image = image.data();
    c.image_size = image.size();
    if (!fds_image_layout(image.data(), image.size(), &c.options, &c.probe)) std::abort();
    c.identity = fds_image_identity(&c.probe);
    reload();
    // Seeds: patches another program would write for a changed side, for a
    // changed file length, and the empty patch.
    Bytes changed = image;
    changed[16 + 100] ^= 0xFF;
    changed[16 + 65500 + 20] = 'C';
    Bytes patch;
    disk_ips_diff(image.data(), changed.data(), image.size(), &patch);
    fuzz_rig::write_seed("two_sides_changed", patch);
    Bytes bigger = image;
    bigger[16 + 56 + 2 + 16 - 3] = 8;  // the file header's size word: a longer file
    disk_ips_diff(image.data(), bigger.data(), image.size(), &patch);
    fuzz_rig::write_seed("file_size_changed", patch);
    fuzz_rig::write_seed("empty_patch", Bytes{'P', 'A', 'T', 'C', 'H', 'E', 'O', 'F'});
    // Records past the end with a run-length record and a truncation word.
    fuzz_rig::write_seed("rle_and_truncation", Bytes{'P', 'A', 'T', 'C', 'H', 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10,
                                                     0xAB, 'E', 'O', 'F', 0x01, 0xFF, 0xDC});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The applier alone, into a buffer that may be too small, with guard bytes.
    size_t needed = 0;
    if (disk_ips_apply(data, size, image.data(), image.size(), nullptr, 0, &needed)) {
        const size_t capacity = needed > 4096 ? needed - needed / 4096 : needed;
        Bytes out(capacity + 64, 0xC3);
        size_t written = 0;
        disk_ips_apply(data, size, image.data(), image.size(), out.data(), capacity, &written);
        for (size_t i = capacity; i < out.size(); ++i)
            if (out[i] != 0xC3) {
                std::fputs("the IPS applier wrote past its buffer\n", stderr);
                std::abort();
            }
    }
    u32 sides = 0;
    if (disk_ips_import(data, size, &sides) && sides) reload();
    return 0;
}
