// A cartridge set up by hand for the board tests: a self-describing image copied
// into the cartridge record with its header fields, then the board's reset, and
// helpers that read back which page each PRG and pattern slot shows.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "cart/cart.h"
#include "core/hw.h"
#include "tests/support/testing.h"

namespace cart_rig {

struct Image {
    int board = 0;
    int prg_16k = 2;
    int chr_8k = 1;  // 0: pattern RAM of chr_ram_bytes instead
    u32 chr_ram_bytes = 8192;
    u8 submapper = 0;
    bool nes2 = false;
    bool vertical = true;
    u32 prg_ram = 0;    // volatile PRG RAM bytes
    u32 prg_nvram = 0;  // battery-backed PRG RAM bytes
    bool battery = false;
};

// Board images of the usual shapes.
inline Image img(int board, int prg_16k, int chr_8k, u8 submapper = 0) {
    Image im;
    im.board = board;
    im.prg_16k = prg_16k;
    im.chr_8k = chr_8k;
    im.submapper = submapper;
    return im;
}

// NES 2.0 with 256 KB of pattern ROM (1 KB pages 0-255); 16 units of PRG are
// 256 KB (4 KB pages 0-63).
inline Image nes2_image(int board, u8 submapper = 0, u32 prg_ram = 0, int prg_16k = 16) {
    Image im = img(board, prg_16k, 32, submapper);
    im.nes2 = true;
    im.prg_ram = prg_ram;
    return im;
}

inline Image horizontal(Image im) {
    im.vertical = false;
    return im;
}

inline std::vector<u8> prg;
inline std::vector<u8> chr;

// Every 4 KB PRG page and every 1 KB pattern page (RAM included) holds its own index.
inline void load(const Image& im) {
    kt::machine_reset_bare();
    std::memset(&cyc_cart, 0, sizeof cyc_cart);

    kt::InesSpec spec;
    spec.board = im.board;
    spec.prg_16k = im.prg_16k;
    spec.chr_8k = im.chr_8k;
    std::vector<u8> file = kt::self_describing_image(spec);
    size_t prg_bytes = static_cast<size_t>(im.prg_16k) * 16384;
    prg.assign(file.begin() + 16, file.begin() + 16 + static_cast<std::ptrdiff_t>(prg_bytes));
    if (im.chr_8k) {
        chr.assign(file.begin() + 16 + static_cast<std::ptrdiff_t>(prg_bytes), file.end());
    } else {
        chr.resize(im.chr_ram_bytes);
        for (size_t i = 0; i < chr.size(); ++i) chr[i] = static_cast<u8>(i / 1024);
    }

    CartState& c = cyc_cart;
    c.prg_rom = prg.data();
    c.prg_size = static_cast<u32>(prg.size());
    c.prg_banks_4k = c.prg_size / 4096;
    c.chr = chr.data();
    c.chr_size = static_cast<u32>(chr.size());
    c.chr_banks_1k = c.chr_size / 1024;
    c.chr_is_ram = im.chr_8k ? 0 : 1;
    c.chr_ram_size = im.chr_8k ? 0 : c.chr_size;
    c.board = static_cast<u16>(im.board);
    c.prg_ram_size = im.prg_ram + im.prg_nvram;

    CartHeaderInfo& h = c.header;
    h.prg_size = c.prg_size;
    h.chr_size = im.chr_8k ? c.chr_size : 0;
    h.chr_ram = im.chr_8k ? 0 : c.chr_size;
    h.prg_ram = im.prg_ram;
    h.prg_nvram = im.prg_nvram;
    h.board = c.board;
    h.submapper = im.submapper;
    h.nes2 = im.nes2 ? 1 : 0;
    h.vertical = im.vertical ? 1 : 0;
    h.battery = im.battery ? 1 : 0;
    h.data_offset = 16;

    cart_reset();
}

constexpr int UNMAPPED = -1;
constexpr int RAM = -2;

// The byte at the start of each PRG slot: the 4 KB page index (mod 256) it maps.
inline std::array<int, 8> prg_pages() {
    std::array<int, 8> out{};
    for (int i = 0; i < 8; ++i) {
        i32 slot = cyc_cart.prg_off[i];
        if (slot & CART_SLOT_UNMAPPED)
            out[i] = UNMAPPED;
        else if (slot & CART_SLOT_RAM)
            out[i] = RAM;
        else
            out[i] = cart_prg_peek(static_cast<u16>(0x8000 + i * 0x1000));
    }
    return out;
}

// The byte at the start of each pattern slot: the 1 KB page index it maps.
inline std::array<int, 8> chr_pages() {
    std::array<int, 8> out{};
    for (int i = 0; i < 8; ++i) out[i] = cart_chr_slot_read(static_cast<u16>(i * 0x400));
    return out;
}

// Page runs for the tables: pages(a, 4) = {a, a+1, a+2, a+3}.
inline std::array<int, 8> pages(int low, int high) {
    std::array<int, 8> out{};
    for (int i = 0; i < 4; ++i) {
        out[i] = low + i;
        out[i + 4] = high + i;
    }
    return out;
}
inline std::array<int, 8> run8(int first) { return pages(first, first + 4); }

// Puts `rom` under a CPU address in the ROM the slot currently maps, so that a
// bus conflict there has a known partner.
inline void poke_rom(u16 address, u8 rom) {
    i32 slot = cyc_cart.prg_off[(address >> 12) & 7];
    if (address < 0x8000 || (slot & (CART_SLOT_UNMAPPED | CART_SLOT_RAM))) return;
    prg[static_cast<u32>(slot) | (address & 0xFFFu)] = rom;
}

// Writes with $FF under the address for the moment of the write, so that the
// boards with bus conflicts take the value as written.
inline void write_over_ff(u16 address, u8 value) {
    i32 slot = cyc_cart.prg_off[(address >> 12) & 7];
    if (address < 0x8000 || (slot & (CART_SLOT_UNMAPPED | CART_SLOT_RAM))) {
        cart_write(address, value);
        return;
    }
    u8& rom = cyc_cart.prg_rom[static_cast<u32>(slot) | (address & 0xFFFu)];
    const u8 old = rom;
    rom = 0xFF;
    cart_write(address, value);
    rom = old;
}

// One CPU cycle at a time, each with its own cycle count.
inline void run_cycles(int n) {
    for (int i = 0; i < n; ++i) {
        ++cyc_hw.cycles;
        cart_cycle_tick();
    }
}

struct Write {
    u16 address;
    u8 value;
};

// Register writes on a fresh image and the pages and mirroring they leave.
struct BankCase {
    const char* name;
    Image image;
    std::vector<Write> writes;
    std::array<int, 8> prg;
    std::array<int, 8> chr;
    u8 mirroring;
};

inline void PrintTo(const BankCase& c, std::ostream* os) { *os << c.name; }

// Loads `image`, runs `act`, then checks each slot's page and the mirroring.
template <class Act>
void expect_banks(const Image& image, Act act, const std::array<int, 8>& prg_want, const std::array<int, 8>& chr_want,
                  u8 mirroring) {
    load(image);
    act();
    EXPECT_EQ(prg_pages(), prg_want);
    EXPECT_EQ(chr_pages(), chr_want);
    EXPECT_EQ(cyc_cart.mirroring, mirroring);
}

inline void expect_banks(const BankCase& c, void (*write)(u16, u8) = cart_write) {
    expect_banks(
        c.image,
        [&] {
            for (const Write& w : c.writes) write(w.address, w.value);
        },
        c.prg, c.chr, c.mirroring);
}

}  // namespace cart_rig
