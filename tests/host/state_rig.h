// Helpers for the save-state tests: loading a cartridge from bytes, taking a
// state as a byte vector, and taking a state apart into its sections and
// putting it back together so that a test can change one thing at a time.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "core/types.h"

namespace state_rig {

struct Section {
    u32 tag;
    std::vector<u8> data;
};

struct Parsed {
    std::vector<u8> header;         // 32 bytes
    std::vector<Section> sections;  // without "END "
};

u32 tag(const char (&s)[5]);
// Loads an image from bytes and powers on (NTSC unless `pal`).
bool load_image(const std::vector<u8>& image, bool pal = false);
// The demo cartridge; false (with a skipped-looking failure) when it was not built.
bool load_demo();
std::vector<u8> save();
Parsed parse(const std::vector<u8>& state);
std::vector<u8> build(const Parsed& p);
Section* find(Parsed& p, u32 tag);
void remove(Parsed& p, u32 tag);
void set_u32(std::vector<u8>& bytes, size_t offset, u32 value);
// One line per frame: the machine hash and the clock hash.
std::pair<u64, u64> hash_line();

}  // namespace state_rig
