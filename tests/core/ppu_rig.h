// A small bench for the picture processor: a cartridge with pattern RAM, the
// machine powered on, and register accesses made as whole processor cycles so
// that the delays and strobe pipelines run as they do under a program.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "cart/cart.h"
#include "core/bus.h"
#include "core/hw.h"
#include "core/loader.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/run_loop.h"
#include "tests/support/testing.h"

namespace ppurig {

// Powers on with an NROM board, 8 KB of pattern RAM and vertical mirroring.
inline void power(u8 align = 0, u8 pal = 0) {
    static std::vector<u8> image;
    image = kt::self_describing_image({.board = 0, .prg_16k = 2, .chr_8k = 0, .flags6_low = 1});
    ASSERT_TRUE(cart_load_image(image.data(), image.size()));
    cyc_set_region(pal);
    cyc_power_on(align);
    ppu_exact_only = 0;
}

inline void idle_cycles(int n) {
    for (int i = 0; i < n; ++i) {
        bus_cycle_begin(0x0000, CYC_BUS_READ);
        bus_read(0x0000);
        bus_cycle_end(false);
    }
}

inline void wr(u16 address, u8 value) {
    bus_cycle_begin(address, CYC_BUS_WRITE);
    bus_write(address, value);
    bus_cycle_end(false);
}

inline u8 rd(u16 address) {
    bus_cycle_begin(address, CYC_BUS_READ);
    u8 v = bus_read(address);
    bus_cycle_end(false);
    return v;
}

// Runs whole processor cycles until the picture processor stands at or just past
// (line, dot); at most three dots past it.
inline void seek(u16 line, u16 dot) {
    for (int guard = 0; guard < 200000; ++guard) {
        if (cyc_ppu.scanline == line && cyc_ppu.dot >= dot && cyc_ppu.dot < dot + 3) return;
        idle_cycles(1);
    }
    ADD_FAILURE() << "never reached line " << line << " dot " << dot;
}

inline void set_addr(u16 a) {
    wr(0x2006, static_cast<u8>(a >> 8));
    wr(0x2006, static_cast<u8>(a));
    idle_cycles(3);
}

inline void write_vram(u16 a, const std::vector<u8>& bytes) {
    set_addr(a);
    for (u8 b : bytes) {
        wr(0x2007, b);
        idle_cycles(2);
    }
}

inline void fill_vram(u16 a, u8 value, int count) {
    set_addr(a);
    for (int i = 0; i < count; ++i) {
        wr(0x2007, value);
        idle_cycles(2);
    }
}

// Runs to the end of the current frame (scanline 241, dot 1).
inline void finish_frame() {
    cyc_frame_complete = 0;
    for (int guard = 0; guard < 40000; ++guard) {
        idle_cycles(1);
        if (cyc_frame_complete) return;
    }
    ADD_FAILURE() << "frame did not end";
}

}  // namespace ppurig
