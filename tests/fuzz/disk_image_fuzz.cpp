// libFuzzer target for the disk-image reader: any bytes given as a disk image
// (16-byte header, bare sides or QD sides) are refused cleanly or load into a
// drive whose sides, identity and rebuilt image stay within their buffers.
// Set KESTROVA_FUZZ_SEED=DIR to write the seed inputs there.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/loader.h"
#include "disk/fds.h"
#include "disk/fds_save.h"
#include "tests/fuzz/fuzz_rig.h"

namespace {

using fuzz_rig::Bytes;

// The first byte chooses the probe's kind (bits 0-1), the drive profile and
// CRC mode (bits 2-4) and the shape (bits 5-7): 0 the rest is the image as it
// is; otherwise the rest is the start of a side, padded to whole sides of the
// layout the shape names (1-2 headered with one or two sides, 3 raw, 4 QD, 5 QD
// with two sides, 6 headered announcing three sides but holding two, 7 raw
// with 100 trailing bytes). Small inputs then reach the block parser.
Bytes image_of(u8 mode, const u8* rest, size_t size) {
    const u32 shape = mode >> 5;
    if (shape == 0) return Bytes(rest, rest + size);
    Bytes start(rest, rest + size);
    const bool qd = shape == 4 || shape == 5;
    const u32 side_size = qd ? 65536 : 65500;
    if (start.size() > side_size) start.resize(side_size);
    Bytes side = fuzz_rig::padded(start, side_size);
    const u32 sides = shape == 2 || shape == 5 || shape == 6 ? 2 : 1;
    Bytes img;
    if (shape == 1 || shape == 2 || shape == 6) {
        img = {'F', 'D', 'S', 0x1A, static_cast<u8>(shape == 6 ? 3 : sides)};
        img.resize(16, 0);
    }
    for (u32 s = 0; s < sides; ++s) img.insert(img.end(), side.begin(), side.end());
    if (shape == 7) img.resize(img.size() + 100, 0);
    return img;
}

Bytes seed(u8 mode, const Bytes& rest) {
    Bytes s = {mode};
    s.insert(s.end(), rest.begin(), rest.end());
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const Bytes plain = fuzz_rig::one_file_blocks_stream(false, 'A');
    const Bytes qd = fuzz_rig::one_file_blocks_stream(true, 'A');
    fuzz_rig::write_seed("headered_one_side", seed(1 << 5, plain));
    fuzz_rig::write_seed("headered_two_sides_hardware", seed(2 << 5 | 2 << 2, plain));
    fuzz_rig::write_seed("raw_compat_crc", seed(3 << 5 | 1 << 4, plain));
    fuzz_rig::write_seed("qd_forced", seed(4 << 5 | 1, qd));
    fuzz_rig::write_seed("qd_two_sides", seed(5 << 5, qd));
    fuzz_rig::write_seed("headered_short", seed(6 << 5, plain));
    fuzz_rig::write_seed("raw_trailing", seed(7 << 5 | 2, plain));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const u8 mode = data[0];
    const Bytes img = image_of(mode, data + 1, size - 1);
    static const u32 kinds[4] = {0, DISK_KIND_QD, DISK_KIND_HEADERED, DISK_KIND_RAW};
    DiskImageProbe probe;
    cyc_probe_disk_image(img.data(), img.size(), kinds[mode & 3], &probe);

    DiskLoadOptions options;
    fds_load_options_init(&options);
    options.profile = (mode >> 2) & 1 ? 2 : 0;
    options.crc_mode = (mode >> 4) & 1;
    options.qd = (mode & 3) == 1 ? 1 : 0;
    if (!fuzz_rig::load_disk(img, &options)) return 0;

    // What the disk save and the IPS export read back from a loaded image.
    DiskImageProbe layout;
    if (fds_image_layout(img.data(), img.size(), &options, &layout)) {
        fds_image_identity(&layout);
        if (layout.kind != DISK_KIND_QD) {
            std::vector<u8> patch;
            bool cut = false;
            disk_ips_export_build(img.data(), img.size(), layout.header_size == 16, &patch, &cut);
        }
    }
    const u32 sides = fds_side_count();
    for (u32 s = 0; s < sides; ++s) {
        u32 n = 0;
        const u8* stream = fds_side_data(s, &n);
        if (n && !stream) std::abort();
    }
    if (sides > 1) {
        fds_eject();
        fds_insert(sides - 1);
    }
    std::vector<u8> save;
    u32 changed = 0;
    disk_save_build(&save, &changed);
    return 0;
}
