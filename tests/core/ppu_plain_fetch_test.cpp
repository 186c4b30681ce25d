// The picture processor answers plain pattern and nametable reads itself; every
// board must see the same frames as when each read goes the board's own way
// (cart_fetch_full_only): picture, pixel plane, pattern RAM and state hash,
// frame by frame, with the boards' banks and mirroring changing mid-frame.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/hw.h"
#include "core/loader.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/run_loop.h"
#include "tests/core/ppu_snapshot.h"
#include "tests/support/romrun.h"
#include "tests/support/testing.h"

namespace {

// Just enough of an assembler for the test program below.
struct Asm {
    std::vector<u8> code;
    u16 origin;

    u16 here() const { return static_cast<u16>(origin + code.size()); }
    void op(u8 opcode) { code.push_back(opcode); }
    void op(u8 opcode, u8 operand) { code.insert(code.end(), {opcode, operand}); }
    void op16(u8 opcode, u16 address) {
        code.insert(code.end(), {opcode, static_cast<u8>(address), static_cast<u8>(address >> 8)});
    }
    void branch(u8 opcode, u16 target) { op(opcode, static_cast<u8>(target - (here() + 2))); }
    void lda(u8 v) { op(0xA9, v); }
    void sta(u16 address) { op16(0x8D, address); }
    void put(u16 address, u8 v) {
        lda(v);
        sta(address);
    }
    void vram_address(u16 address) {
        put(0x2006, static_cast<u8>(address >> 8));
        put(0x2006, static_cast<u8>(address));
    }
    void wait_vblank() {
        const u16 top = here();
        op16(0x2C, 0x2002);  // BIT $2002
        branch(0x10, top);   // BPL
    }
    // `pages` pages from `address` with X ^ page, so every tile number and
    // attribute value turns up.
    void fill(u16 address, u8 pages) {
        vram_address(address);
        op(0xA0, pages);  // LDY
        const u16 outer = here();
        op(0x84, 0x00);  // STY $00
        op(0xA2, 0x00);  // LDX #0
        const u16 inner = here();
        op(0x8A);        // TXA
        op(0x45, 0x00);  // EOR $00
        sta(0x2007);
        op(0xE8);  // INX
        branch(0xD0, inner);
        op(0x88);  // DEY
        branch(0xD0, outer);
    }
};

using Code = std::function<void(Asm&)>;

// Power-on, pattern RAM (if any), all four nametables, palette and sprites, the
// board's set-up, rendering on; then a loop that counts in $01 and hands the
// count (in A) to the board's own code every turn.
std::vector<u8> program(u16 origin, u8 ppu_ctrl, const Code& setup, const Code& turn) {
    Asm a{{}, origin};
    a.op(0x78);
    a.op(0xD8);
    a.op(0xA2, 0xFF);
    a.op(0x9A);
    a.put(0x2000, 0);
    a.put(0x2001, 0);
    a.wait_vblank();
    a.wait_vblank();
    a.fill(0x0000, 32);
    a.fill(0x2000, 16);
    a.vram_address(0x3F00);
    a.op(0xA2, 0x00);
    const u16 palette = a.here();
    a.op(0x8A);
    a.sta(0x2007);
    a.op(0xE8);
    a.op(0xE0, 0x20);  // CPX #$20
    a.branch(0xD0, palette);
    a.put(0x2003, 0);
    a.op(0xA2, 0x00);
    const u16 oam = a.here();
    a.op(0x8A);
    a.sta(0x2004);
    a.op(0xE8);
    a.branch(0xD0, oam);
    if (setup) setup(a);
    a.put(0x2005, 0);
    a.put(0x2005, 0);
    a.wait_vblank();
    a.put(0x2000, ppu_ctrl);
    a.put(0x2001, 0x1E);
    const u16 loop = a.here();
    a.op(0xE6, 0x01);  // INC $01
    a.op(0xA5, 0x01);  // LDA $01
    if (turn) turn(a);
    a.op16(0x4C, loop);
    return a.code;
}

struct Board {
    const char* name;
    int board;
    int prg_16k;
    int chr_8k;  // 0: 8 KB of pattern RAM
    u8 flags6_low;
    u8 ppu_ctrl;
    Code setup;
    Code turn;
    // Which reads the processor should answer itself on this board.
    bool plain_chr;
    bool plain_nt;
    const char* rom = nullptr;  // a public test ROM instead of the program
    u8 chr_ram_shift = 0;       // NES 2.0 pattern RAM of 64 << shift bytes
};

void PrintTo(const Board& b, std::ostream* os) { *os << b.name; }

// Every 8 KB of PRG holds the program at $F800 of its window and the vectors,
// so whatever a board maps at $E000-$FFFF runs it; pattern ROM is noise.
std::vector<u8> image_for(const Board& b) {
    kt::InesSpec spec;
    spec.board = b.board;
    spec.prg_16k = b.prg_16k;
    spec.chr_8k = b.chr_8k;
    spec.flags6_low = b.flags6_low;
    if (b.chr_ram_shift) {
        spec.nes2 = true;
        spec.byte11 = b.chr_ram_shift;
    }
    std::vector<u8> image = kt::ines_header(spec);
    const std::vector<u8> code = program(0xF800, b.ppu_ctrl, b.setup, b.turn);
    std::vector<u8> bank(8192, 0xEA);
    std::memcpy(&bank[0x1800], code.data(), code.size());
    bank[0x1FF0] = 0x40;  // RTI for NMI and IRQ
    const u16 vectors[3] = {0xFFF0, 0xF800, 0xFFF0};
    for (int i = 0; i < 3; ++i) {
        bank[0x1FFA + 2 * i] = static_cast<u8>(vectors[i]);
        bank[0x1FFB + 2 * i] = static_cast<u8>(vectors[i] >> 8);
    }
    for (int i = 0; i < b.prg_16k * 2; ++i) image.insert(image.end(), bank.begin(), bank.end());
    u32 noise = 0x2545F491u + static_cast<u32>(b.board);
    for (int i = 0; i < b.chr_8k * 8192; ++i) {
        noise = noise * 1664525u + 1013904223u;
        image.push_back(static_cast<u8>(noise >> 24));
    }
    return image;
}

struct Frame {
    std::vector<u8> ppu;
    std::vector<u16> picture;
    std::vector<u8> plane;
    std::vector<u8> chr;
    u64 hash;
};

std::string first_difference(const Frame& a, const Frame& b) {
    for (const CycField& f : ppu_field_table)
        if (std::memcmp(a.ppu.data() + f.offset, b.ppu.data() + f.offset, f.size) != 0)
            return std::string("ppu.") + f.name;
    if (a.ppu != b.ppu) return "ppu record";
    if (a.picture != b.picture) return "picture";
    if (a.plane != b.plane) return "pixel plane";
    if (a.chr != b.chr) return "pattern RAM";
    if (a.hash != b.hash) return "state hash";
    return "";
}

constexpr int FRAMES = 5;

std::vector<Frame> run(const Board& b, bool full_only, bool* plain_chr, bool* plain_nt) {
    std::vector<Frame> out;
    cart_fetch_full_only = full_only ? 1 : 0;
    static std::vector<u8> image;
    bool loaded;
    if (b.rom) {
        loaded = kt::rom_load(b.rom);
    } else {
        image = image_for(b);
        loaded = cart_load_image(image.data(), image.size());
        if (loaded) {
            cyc_set_region(0);
            cyc_power_on(0);
            cyc_exec_power_on();
        }
    }
    EXPECT_TRUE(loaded) << b.name;
    if (!loaded) {
        cart_fetch_full_only = 0;
        return out;
    }
    *plain_chr = cart_plain_chr_board == cyc_cart.board;
    *plain_nt = cart_plain_nt_board == cyc_cart.board;
    kt::rom_run_frames(b.rom ? 20 : 12);  // past the set-up
    for (int f = 0; f < FRAMES; ++f) {
        kt::rom_run_frames(1);
        Frame fr;
        const u8* p = reinterpret_cast<const u8*>(&cyc_ppu);
        fr.ppu.assign(p, p + sizeof(PpuState));
        fr.picture.assign(cyc_frame, cyc_frame + PPU_WIDTH * PPU_HEIGHT);
        fr.plane.assign(cyc_pixel_plane, cyc_pixel_plane + PPU_WIDTH * PPU_HEIGHT);
        if (cyc_cart.chr_is_ram) fr.chr.assign(cyc_cart.chr, cyc_cart.chr + cyc_cart.chr_size);
        fr.hash = cyc_state_hash();
        out.push_back(std::move(fr));
    }
    cart_fetch_full_only = 0;
    return out;
}

// A serial MMC1 register write of A's five low bits.
void mmc1_write(Asm& a, u16 address) {
    for (int i = 0; i < 5; ++i) {
        a.sta(address);
        a.op(0x4A);  // LSR A
    }
}

const Board kBoards[] = {
    // Horizontal mirroring from the header; $2007 writes while rendering put the
    // write strobe on the fetches.
    {"nrom", 0, 2, 1, 0, 0x10, nullptr, [](Asm& a) { a.sta(0x2007); }, true, true},
    // Four nametables from the header.
    {"nrom_four_screen", 0, 2, 1, 0x08, 0x10, nullptr, [](Asm& a) { a.sta(0x2007); }, true, true},
    // Mirroring and 4 KB pattern banks switched on every turn.
    {"mmc1", 1, 8, 8, 0, 0x18, nullptr,
     [](Asm& a) {
         a.op(0x48);        // PHA
         a.op(0x29, 0x13);  // AND #$13
         a.op(0x09, 0x0C);  // ORA #$0C: last PRG bank fixed
         mmc1_write(a, 0x8000);
         a.op(0x68);  // PLA
         a.op(0x48);
         mmc1_write(a, 0xA000);
         a.op(0x68);
         mmc1_write(a, 0xC000);
     },
     true, true},
    // 1 KB pattern banks (inverted in turn) and mirroring on every turn.
    {"mmc3", 4, 8, 8, 0, 0x10, nullptr,
     [](Asm& a) {
         a.op(0x48);
         a.op(0x29, 0x85);  // CHR inversion and registers 0-5
         a.sta(0x8000);
         a.op(0x68);
         a.sta(0x8001);
         a.sta(0xA000);
     },
     true, true},
    // Pattern RAM written by the program and, while rendering, through $2007.
    {"uxrom_chr_ram", 2, 8, 0, 1, 0x10, nullptr, [](Asm& a) { a.sta(0x2007); }, true, true},
    // 2 KB of pattern RAM behind 4 KB of slots: the upper half wraps.
    {"nrom_chr_ram_2k", 0, 2, 0, 1, 0x10, nullptr, [](Asm& a) { a.sta(0x2007); }, true, true, nullptr, 5},
    // TxSROM: the pattern registers pick the nametables.
    {"txsrom", 118, 8, 8, 0, 0x10, nullptr,
     [](Asm& a) {
         a.op(0x48);
         a.op(0x29, 0x85);
         a.sta(0x8000);
         a.op(0x68);
         a.sta(0x8001);
     },
     true, false},
    // Sunsoft-4: nametables from pattern ROM, switched on and off every turn.
    {"sunsoft4_rom_nametables", 68, 8, 8, 0, 0x10,
     [](Asm& a) {
         a.put(0xC000, 0x80);
         a.put(0xD000, 0x85);
     },
     [](Asm& a) {
         a.op(0x29, 0x13);
         a.sta(0xE000);
         a.sta(0x8000);
     },
     true, false},
    // Namco 163: pattern slots mapped to CIRAM and nametable registers.
    {"namco163", 19, 8, 8, 0, 0x10,
     [](Asm& a) {
         a.put(0xC000, 0xE0);
         a.put(0xC800, 0xE1);
         a.put(0xD000, 0x20);
         a.put(0xD800, 0xE1);
     },
     [](Asm& a) {
         a.sta(0x8800);
         a.sta(0x2007);
         a.op(0x09, 0xE0);
         a.sta(0x8000);
         a.sta(0xB800);
         a.op(0x29, 0xE7);
         a.sta(0x8400);
     },
     true, false},
    // MMC2: tiles $FD/$FE in every nametable flip the pattern latches.
    {"mmc2_latches", 9, 8, 8, 0, 0x10, nullptr,
     [](Asm& a) {
         a.sta(0xB000);
         a.op(0x4A);
         a.sta(0xC000);
         a.op(0x4A);
         a.sta(0xD000);
         a.op(0x4A);
         a.sta(0xE000);
         a.sta(0xF000);
     },
     false, true},
    // MMC5 with its own pattern and nametable reads, from a public test ROM.
    {"mmc5", 5, 0, 0, 0, 0, nullptr, nullptr, false, false, "blargg_collection/mmc5test/mmc5test.nes"},
};

class PlainFetchAgainstBoardPath : public ::testing::TestWithParam<Board> {};

TEST_P(PlainFetchAgainstBoardPath, EveryFrameMatches) {
    const Board& b = GetParam();
    bool chr_full = true, nt_full = true, plain_chr = false, plain_nt = false;
    const std::vector<Frame> full = run(b, true, &chr_full, &nt_full);
    const std::vector<Frame> fast = run(b, false, &plain_chr, &plain_nt);
    EXPECT_FALSE(chr_full || nt_full) << "the test switch left a plain read on";
    EXPECT_EQ(plain_chr, b.plain_chr) << "plain pattern reads";
    EXPECT_EQ(plain_nt, b.plain_nt) << "plain nametable reads";
    ASSERT_EQ(full.size(), static_cast<size_t>(FRAMES));
    ASSERT_EQ(fast.size(), full.size());
    for (size_t f = 0; f < full.size(); ++f) ASSERT_EQ(first_difference(full[f], fast[f]), "") << "frame " << f;
    // A program whose picture never changes would prove little.
    if (!b.rom) {
        EXPECT_NE(full.front().picture, full.back().picture);
    }
}

using LineState = ppusnap::Snapshot;
using ppusnap::difference;

// The mode-3 line runs (the spans' picture path) read through the same plain
// reads: each run from a mid-line state, once as loaded and once with every
// read on the board's path.
TEST_P(PlainFetchAgainstBoardPath, LineRunsMatch) {
    const Board& b = GetParam();
    bool plain_chr = false, plain_nt = false;
    ASSERT_EQ(run(b, false, &plain_chr, &plain_nt).size(), static_cast<size_t>(FRAMES));
    int runs = 0, chances = 0;
    for (int step = 0; step < 60000 && runs < 100; ++step) {
        if (cyc_hw.tick == 1 && ppu_run_mode == PPU_MODE_LINE && cyc_ppu.dot <= 249 && ++chances % 5 == 0) {
            const u32 n = (249 - cyc_ppu.dot) / 3;
            if (n > 7) {
                const LineState before = LineState::take();
                ppu_run_batch(n, cyc_hw.align);
                const LineState fast = LineState::take();
                before.restore();
                cart_fetch_full_only = 1;
                cart_fetch_refresh();
                ppu_run_batch(n, cyc_hw.align);
                cart_fetch_full_only = 0;
                cart_fetch_refresh();
                const LineState full = LineState::take();
                before.restore();
                ASSERT_EQ(difference(full, fast), "")
                    << "step " << step << " line " << before.ppu.scanline << " dot " << before.ppu.dot;
                ++runs;
            }
        }
        cyc_step();
    }
    EXPECT_GT(runs, 50);
}

INSTANTIATE_TEST_SUITE_P(Boards, PlainFetchAgainstBoardPath, ::testing::ValuesIn(kBoards),
                         [](const ::testing::TestParamInfo<Board>& i) { return std::string(i.param.name); });

}  // namespace
