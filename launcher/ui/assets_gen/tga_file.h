// The build-time picture tools' one TGA writer: uncompressed true colour with
// a top-left origin, from rows of RGBA; 24 bits drop the alpha.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

inline bool tga_write(const std::string& path, int w, int h, const unsigned char* rgba, int bits) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    unsigned char hdr[18] = {};
    hdr[2] = 2;
    hdr[12] = (unsigned char)(w & 0xFF), hdr[13] = (unsigned char)(w >> 8);
    hdr[14] = (unsigned char)(h & 0xFF), hdr[15] = (unsigned char)(h >> 8);
    hdr[16] = (unsigned char)bits;
    hdr[17] = (unsigned char)(0x20 | (bits == 32 ? 8 : 0));  // top-left origin
    bool ok = std::fwrite(hdr, 1, sizeof hdr, f) == sizeof hdr;
    const size_t count = size_t(w) * size_t(h) * 4;
    for (size_t i = 0; ok && i < count; i += 4) {
        unsigned char bgra[4] = {rgba[i + 2], rgba[i + 1], rgba[i], rgba[i + 3]};
        ok = std::fwrite(bgra, 1, size_t(bits / 8), f) == size_t(bits / 8);
    }
    return std::fclose(f) == 0 && ok;
}
