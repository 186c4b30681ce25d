// libFuzzer target for the cartridge loader: any bytes given as a content file
// are refused cleanly or load as a cartridge whose board powers on and runs.
// iNES and NES 2.0 headers, trainers and the size repair are all reached.
// Set KESTROVA_FUZZ_SEED=DIR to write the seed images there.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/loader.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "tests/fuzz/fuzz_rig.h"

namespace {

using fuzz_rig::Bytes;

// The bytes the header announces for program and pattern data (trainer
// excluded), capped at 1 MB so a huge announcement stays cheap to build and
// check (the loader's own limits are met by the images given as they are).
size_t announced_size(const u8* h) {
    const bool nes2 = (h[7] & 0x0C) == 0x08;
    auto units = [&](u8 low, u8 high_nibble, size_t unit) -> size_t {
        if (!nes2) return low * unit;
        if (high_nibble == 0x0F) {
            const unsigned exponent = low >> 2;
            if (exponent > 20) return size_t(1) << 21;
            return (size_t(1) << exponent) * ((low & 3) * 2 + 1);
        }
        return ((size_t(high_nibble) << 8) | low) * unit;
    };
    size_t n = units(h[4], h[9] & 0x0F, 16384) + units(h[5], h[9] >> 4, 8192);
    return n > (size_t(1) << 20) ? size_t(1) << 20 : n;
}

// Two shapes of input, chosen by the first byte: the image as it is (even), or
// a header whose data is built to the announced size (odd): byte 17 moves the
// length by that many KB either way (the loader's size repair), and the rest
// fills the banks. Small inputs then reach every board and size rule.
Bytes image_of(const u8* data, size_t size) {
    if (size == 0) return {};
    if (!(data[0] & 1) || size < 18) return Bytes(data + 1, data + size);
    const u8* header = data + 1;
    const int delta_kb = static_cast<int8_t>(data[17]);
    const u8* fill = data + 18;
    const size_t fill_size = size - 18;
    Bytes img(header, header + 16);
    size_t body = announced_size(header) + ((header[6] & 0x04) ? 512 : 0);
    const long long length = static_cast<long long>(body) + delta_kb * 1024LL;
    body = length < 0 ? 0 : static_cast<size_t>(length);
    img.resize(16 + body, 0xEA);
    for (size_t at = 0; fill_size && at < body; at += fill_size)
        std::memcpy(&img[16 + at], fill, body - at < fill_size ? body - at : fill_size);
    return img;
}

Bytes built_seed(const u8 header[16], int delta_kb, const Bytes& fill) {
    Bytes s(18 + fill.size());
    s[0] = 1;
    std::memcpy(&s[1], header, 16);
    s[17] = static_cast<u8>(static_cast<int8_t>(delta_kb));
    std::copy(fill.begin(), fill.end(), s.begin() + 18);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A loop at $C000 with its vectors, repeated over every bank.
    Bytes loop = {0x4C, 0x00, 0xC0};
    Bytes whole = {0};
    Bytes mmc1 = fuzz_rig::looping_mmc1();
    whole.insert(whole.end(), mmc1.begin(), mmc1.end());
    fuzz_rig::write_seed("mmc1_whole", whole);
    const u8 nrom[16] = {'N', 'E', 'S', 0x1A, 1, 1, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    fuzz_rig::write_seed("nrom_built", built_seed(nrom, 0, loop));
    const u8 trainer[16] = {'N', 'E', 'S', 0x1A, 2, 1, 0x46, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    fuzz_rig::write_seed("mmc3_trainer_built", built_seed(trainer, 0, loop));
    const u8 nes2[16] = {'N', 'E', 'S', 0x1A, 2, 0, 0x12, 0x08, 0x10, 0, 0x70, 0x07, 0, 0, 0, 0};
    fuzz_rig::write_seed("nes2_mmc1_ram_built", built_seed(nes2, 0, loop));
    const u8 nes2_exp[16] = {'N', 'E', 'S', 0x1A, 0x39, 0, 0x40, 0x08, 0, 0x0F, 0, 0x07, 0x01, 0, 0, 0};
    fuzz_rig::write_seed("nes2_exponent_pal_built", built_seed(nes2_exp, 0, loop));
    const u8 vrc[16] = {'N', 'E', 'S', 0x1A, 8, 16, 0x50, 0x10, 0, 0, 0, 0, 0, 0, 0, 0};
    fuzz_rig::write_seed("vrc4_short_built", built_seed(vrc, -24, loop));
    const u8 fme7[16] = {'N', 'E', 'S', 0x1A, 16, 32, 0x52, 0x40, 0, 0, 0, 0, 0, 0, 0, 0};
    fuzz_rig::write_seed("fme7_long_built", built_seed(fme7, 3, loop));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Bytes img = image_of(data, size);
    CartHeaderInfo info;
    const bool probed = cyc_probe_cart_image(img.data(), img.size(), &info);
    if (!cart_load_image(img.data(), img.size())) return 0;
    if (!probed) {
        std::fputs("the loader took an image its probe refused\n", stderr);
        std::abort();
    }
    cyc_power_on(0);
    cyc_exec_power_on();
    // A tenth of a frame: enough for the board's registers, IRQ counters and
    // pattern fetches to see the loaded sizes.
    for (int i = 0; i < 3000; ++i) cyc_step();
    return 0;
}
