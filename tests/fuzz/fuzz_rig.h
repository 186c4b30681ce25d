// Shared pieces of the fuzz targets: a scratch folder for the readers that take
// a path, the small machines the inputs are tried against, and the disk images
// built from blocks. Header-only so that each target stays one source file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/crc32.h"
#include "core/loader.h"
#include "core/types.h"
#include "disk/fds.h"
#include "tests/fuzz/run_folder.h"

namespace fuzz_rig {

using Bytes = std::vector<u8>;

inline void write_file(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

// One input as a file "input" in a folder of its own in the process's run
// folder (tests/fuzz/run_folder.h), for the readers that take a path. The folder goes with
// whatever the reader left beside the input (a rewrite's temporary file), so a
// fuzzing run leaves nothing behind even when it stops between inputs.
class ScratchFile {
public:
    ScratchFile(const void* data, size_t size) {
        std::snprintf(dir_, sizeof dir_, "%s/input-XXXXXX", fuzz_run::folder().c_str());
        if (!mkdtemp(dir_)) std::abort();
        path_ = std::string(dir_) + "/input";
        write_file(path_, data, size);
    }
    // By the tests' one removal (tests/support/run_facts.h).
    ~ScratchFile() { kt::remove_folder_tree(dir_); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const char* path() const { return path_.c_str(); }

private:
    char dir_[4096];
    std::string path_;
};

// With KESTROVA_FUZZ_SEED=DIR a target writes the seeds it can build itself
// (binary formats that are not written by hand) into DIR.
inline void write_seed(const char* name, const Bytes& bytes) {
    const char* dir = std::getenv("KESTROVA_FUZZ_SEED");
    if (!dir || !dir[0]) return;
    write_file(std::string(dir) + "/" + name, bytes.data(), bytes.size());
}

// MMC1 with CHR RAM and 8 KB of program RAM whose two banks loop on JMP $C000.
inline Bytes looping_mmc1() {
    Bytes img(16 + 2 * 16384, 0xEA);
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

// Disk sides made of blocks: information, file amount, one file header and its data.
inline Bytes one_file_blocks_stream(bool qd, u8 tag) {
    Bytes info = {0x01};
    const char* sig = "*NINTENDO-HVC*";
    info.insert(info.end(), sig, sig + 14);
    for (int i = 0; i < 41; ++i) info.push_back(static_cast<u8>(i));
    info[20] = tag;
    Bytes amount = {0x02, 0x01};
    Bytes header(16, 0);
    header[0] = 3;
    std::memcpy(&header[3], "FILE0001", 8);
    header[13] = 4;
    Bytes data = {0x04, 'D', 'A', 'T', 'A'};
    Bytes side;
    for (const Bytes* b : {&info, &amount, &header, &data}) {
        side.insert(side.end(), b->begin(), b->end());
        if (qd) {
            u16 crc = disk_crc16(b->data(), b->size());
            side.push_back(static_cast<u8>(crc));
            side.push_back(static_cast<u8>(crc >> 8));
        }
    }
    return side;
}

inline Bytes padded(Bytes side, size_t size) {
    side.resize(size, 0);
    return side;
}

// Two one-file sides in the 16-byte-header layout, told apart by one byte.
inline Bytes two_side_fwnes() {
    Bytes img = {'F', 'D', 'S', 0x1A, 2};
    img.resize(16, 0);
    for (u8 tag : {u8('A'), u8('B')}) {
        Bytes s = padded(one_file_blocks_stream(false, tag), 65500);
        img.insert(img.end(), s.begin(), s.end());
    }
    return img;
}

// Loads a disk image as the disk add-on's program with a blank BIOS.
inline bool load_disk(const Bytes& image, const DiskLoadOptions* options) {
    static const u8 bios[FDS_BIOS_SIZE] = {};
    return cart_load_disk(bios, sizeof bios, image.data(), image.size(), options);
}

inline u32 get32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }
inline void put32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}

}  // namespace fuzz_rig
