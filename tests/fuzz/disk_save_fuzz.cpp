// libFuzzer target for the disk-save reader: any bytes given as the disk save
// of a two-side image are refused with a verdict or put back whole; a save that
// was put back is written again and read back as the same save.
// Set KESTROVA_FUZZ_SEED=DIR to write the seed saves there.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/crc32.h"
#include "disk/fds.h"
#include "disk/fds_save.h"
#include "tests/fuzz/fuzz_rig.h"

namespace {

using fuzz_rig::Bytes;

Bytes image;
DiskLoadOptions options;
DiskImageIdentity identity;

void reload() {
    if (!fuzz_rig::load_disk(image, &options)) std::abort();
}

// The header's identity words are this image's and every checksum is made
// right, so that the input reaches the entry checks and the put-back.
void make_consistent(Bytes& save) {
    if (save.size() < 44) return;
    fuzz_rig::put32(&save[12], identity.crc32);
    for (int i = 0; i < 8; ++i) save[16 + i] = static_cast<u8>(identity.fnv >> (8 * i));
    fuzz_rig::put32(&save[24], identity.total);
    fuzz_rig::put32(&save[28], identity.geometry);
    const size_t end = save.size() - 4;
    size_t at = 40;
    for (u32 i = 0; i < save[35] && end - at >= 12; ++i) {
        const u32 len = fuzz_rig::get32(&save[at + 4]);
        if (len > end - at - 12) break;
        fuzz_rig::put32(&save[at + 8], crc32_bytes(&save[at + 12], len));
        at += 12 + len;
    }
    fuzz_rig::put32(&save[end], crc32_bytes(save.data(), end));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    image = fuzz_rig::two_side_fwnes();
    fds_load_options_init(&options);
    reload();
    DiskImageProbe probe;
    if (!fds_image_layout(image.data(), image.size(), &options, &probe)) std::abort();
    identity = fds_image_identity(&probe);
    // The start-up's part: the save is written for this image.
    disk_save_context_reset();
    disk_save_ctx.identity = identity;
    // Seeds: a save of one changed side as the drive writes it, and the same
    // save with its side cut short (both made consistent by the target).
    u32 n = 0;
    const u8* stream = fds_side_data(0, &n);
    Bytes changed(stream, stream + n);
    changed[n / 2] ^= 0x5A;
    if (!fds_side_replace(0, changed.data(), n)) std::abort();
    Bytes save;
    u32 count = 0;
    if (!disk_save_build(&save, &count)) std::abort();
    Bytes seed = {1};
    seed.insert(seed.end(), save.begin(), save.end());
    fuzz_rig::write_seed("one_side", seed);
    Bytes cut(seed.begin(), seed.begin() + 1 + 40 + 12 + 64);
    fuzz_rig::put32(&cut[1 + 40 + 4], 64);
    cut.resize(cut.size() + 4, 0);
    fuzz_rig::write_seed("short_side", cut);
    reload();
    return 0;
}

// The first byte: odd makes the rest consistent (identity and checksums) first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Bytes save(data + 1, data + size);
    if (data[0] & 1) make_consistent(save);
    u32 sides = 0, bad = 0;
    const i32 checked = disk_save_load(save.data(), save.size(), &identity, false, &sides, &bad);
    const i32 verdict = disk_save_load(save.data(), save.size(), &identity, true, &sides, &bad);
    if (checked != verdict && !(checked == DISK_SAVE_ACCEPTED && verdict == DISK_SAVE_NOT_PUT_BACK)) {
        std::fprintf(stderr, "checking gave %d, applying %d\n", checked, verdict);
        std::abort();
    }
    if (verdict == DISK_SAVE_ACCEPTED) {
        Bytes again;
        u32 count = 0;
        if (disk_save_build(&again, &count) &&
            disk_save_load(again.data(), again.size(), &identity, false, &sides, &bad) != DISK_SAVE_ACCEPTED) {
            std::fputs("a disk save written after the put-back is refused\n", stderr);
            std::abort();
        }
    }
    reload();
    return 0;
}
