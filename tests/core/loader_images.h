// Synthetic cartridge images for the loader tests: a header from kt::InesSpec
// with chosen bytes overwritten, the trainer when the header asks for one, and
// a body of filler bytes whose content depends on a seed.
#pragma once
#include <initializer_list>
#include <vector>

#include "core/types.h"
#include "tests/support/testing.h"

namespace loader_test {

struct Patch {
    int offset;
    u8 value;
};

// Bytes after the header (and trainer) that the header's bank counts announce.
inline size_t announced_body(const kt::InesSpec& s) {
    return static_cast<size_t>(s.prg_16k) * 16384 + static_cast<size_t>(s.chr_8k) * 8192;
}

// body < 0 means the announced size.
inline std::vector<u8> build_image(const kt::InesSpec& s, const std::vector<Patch>& patches = {}, long long body = -1,
                                   u8 seed = 1) {
    std::vector<u8> img = kt::ines_header(s);
    for (const Patch& p : patches) img[p.offset] = p.value;
    if (img[6] & 4) img.insert(img.end(), 512, 0xEE);
    size_t n = body < 0 ? announced_body(s) : static_cast<size_t>(body);
    img.reserve(img.size() + n);
    for (size_t i = 0; i < n; ++i) img.push_back(static_cast<u8>(i * 131 + (i >> 9) + seed * 17));
    return img;
}

}  // namespace loader_test
