// libFuzzer target for the ROM patch appliers. An input is a source image and a
// patch: two little-endian bytes give the source's length, the source follows,
// and the rest is the patch. Every patch must be refused cleanly or give an
// image within the 16 MiB limit, through the header dispatch and through the
// BPS applier called directly.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "launcher/core/patch.h"

namespace {

constexpr u64 FUZZ_OUTPUT_CAP = u64(16) << 20;

void check(bool ok, u8* out, size_t out_size) {
    if (ok && (!out || out_size > FUZZ_OUTPUT_CAP)) std::abort();
    if (!ok && out) std::abort();
    std::free(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t src_size = size_t(data[0]) | (size_t(data[1]) << 8);
    if (src_size > size - 2) src_size = size - 2;
    const u8* src = data + 2;
    const u8* patch = src + src_size;
    size_t patch_size = size - 2 - src_size;

    u8* out = nullptr;
    size_t out_size = 0;
    bool ok = patch_apply(src, src_size, patch, patch_size, &out, &out_size, FUZZ_OUTPUT_CAP);
    if (ok && patch_kind(patch, patch_size) == PATCH_UNKNOWN) std::abort();
    check(ok, out, out_size);

    out = nullptr;
    ok = bps_apply(src, src_size, patch, patch_size, &out, &out_size, FUZZ_OUTPUT_CAP);
    check(ok, out, out_size);
    return 0;
}
