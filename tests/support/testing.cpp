// Shared test helpers: test-ROM lookup, synthetic images, bare machine reset.
#include "tests/support/testing.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "cart/cart.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/hw.h"

namespace kt {

std::string testrom_path(const std::string& relative) {
    std::string root = KESTROVA_TESTROMS_DIR;
    std::ifstream manifest(root + "/MANIFEST.tsv");
    if (!manifest) {
        ADD_FAILURE() << "test ROM folder missing: " << root << " (configure with -DKESTROVA_TESTROMS_DIR=<folder>)";
        return "";
    }
    std::string path = root + "/" + relative;
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        ADD_FAILURE() << "test ROM missing: " << path;
        return "";
    }
    return path;
}

namespace {

// The whole of a file, or of a FIFO to its end: a block at a time, the first
// as large as the file says it is (and a byte more, to see its end without a
// second block), since the tests' own code is built unoptimised and a byte
// at a time through a stream costs seconds for a file of megabytes.
template <class Bytes>
Bytes read_whole(const std::string& path) {
    Bytes bytes;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    size_t block = size_t{1} << 16;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) block = static_cast<size_t>(st.st_size) + 1;
    size_t used = 0;
    for (;;) {
        if (used == bytes.size()) bytes.resize(used + std::max(block, used));
        const ssize_t n = read(fd, &bytes[used], bytes.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        used += static_cast<size_t>(n);
    }
    close(fd);
    bytes.resize(used);
    return bytes;
}

}  // namespace

std::vector<u8> read_file(const std::string& path) { return read_whole<std::vector<u8>>(path); }

std::string read_text(const std::string& path) { return read_whole<std::string>(path); }

std::vector<u8> ines_header(const InesSpec& s) {
    std::vector<u8> h(16, 0);
    h[0] = 'N';
    h[1] = 'E';
    h[2] = 'S';
    h[3] = 0x1A;
    h[4] = static_cast<u8>(s.prg_16k & 0xFF);
    h[5] = static_cast<u8>(s.chr_8k & 0xFF);
    h[6] = static_cast<u8>(((s.board & 0x0F) << 4) | (s.flags6_low & 0x0F));
    h[7] = static_cast<u8>(s.board & 0xF0);
    if (s.nes2) {
        h[7] |= 0x08;
        h[8] = static_cast<u8>(((s.board >> 8) & 0x0F) | (s.submapper << 4));
        h[9] = static_cast<u8>(((s.prg_16k >> 8) & 0x0F) | (((s.chr_8k >> 8) & 0x0F) << 4));
        h[10] = s.byte10;
        h[11] = s.byte11;
        h[12] = s.byte12;
    } else {
        h[8] = s.byte8;
    }
    return h;
}

std::vector<u8> looping_image(const InesSpec& spec) {
    std::vector<u8> img = ines_header(spec);
    size_t prg = static_cast<size_t>(spec.prg_16k) * 16384;
    size_t start = img.size();
    img.resize(start + prg, 0xEA);
    for (size_t bank = 0; bank < prg; bank += 16384) {
        u8* b = img.data() + start + bank;
        b[0] = 0x4C;  // JMP $C000
        b[1] = 0x00;
        b[2] = 0xC0;
        for (int v = 0; v < 3; ++v) {
            b[0x3FFA + 2 * v] = 0x00;
            b[0x3FFB + 2 * v] = 0xC0;
        }
    }
    img.resize(img.size() + static_cast<size_t>(spec.chr_8k) * 8192, 0);
    return img;
}

std::vector<u8> self_describing_image(const InesSpec& s) {
    std::vector<u8> img = ines_header(s);
    if (s.flags6_low & 4) img.insert(img.end(), 512, 0xEE);
    size_t prg = static_cast<size_t>(s.prg_16k) * 16384;
    size_t chr = static_cast<size_t>(s.chr_8k) * 8192;
    for (size_t i = 0; i < prg; ++i) img.push_back(static_cast<u8>(i / 4096));
    for (size_t i = 0; i < chr; ++i) img.push_back(static_cast<u8>(i / 1024));
    return img;
}

void machine_reset_bare(u8 align) {
    std::memset(&cyc_hw, 0, sizeof cyc_hw);
    std::memset(&cyc_region, 0, sizeof cyc_region);
    std::memset(&cyc_timing, 0, sizeof cyc_timing);
    cyc_hw.align = align;
    cyc_hw.tick = 1;
    cyc_dma_stall = 0;
    cyc_opcode_cycle = 0;
    cyc_isolated_mode = 0;
    cyc_isolated_cycles = 0;
    cyc_isolated_budget = 0;
    cyc_stop = 0;
    cyc_span_allowed = 0;
    cyc_span_budget = 0;
    cyc_span_pending = 0;
    std::memset(cyc_write_watch, 0, sizeof cyc_write_watch);
    cyc_write_watch_cb = cyc_write_watch_default;
    cyc_ram_read_hook = nullptr;
    cyc_rts_hook = nullptr;
    cpu_power_on();
}

}  // namespace kt
