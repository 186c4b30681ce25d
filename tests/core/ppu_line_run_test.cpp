// The mode-3 run keeps the picture processor's pipelines in locals between the
// events the rest of the machine can see; it must leave exactly what the half-steps
// leave. Whole runs on several boards are compared frame by frame with forced exact
// stepping, and single runs (a span's batch, a short span, one processor cycle) are
// compared with the exact half-steps from the same state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/hw.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/run_loop.h"
#include "tests/support/romrun.h"

namespace {

struct Picture {
    PpuState ppu;
    std::vector<u16> frame;
    std::vector<u8> plane;
    std::vector<u8> regs;
    std::vector<u8> chr;
    CartState cart;
    u64 cycles;

    static Picture take() {
        Picture s;
        s.ppu = cyc_ppu;
        s.frame.assign(cyc_frame, cyc_frame + PPU_WIDTH * PPU_HEIGHT);
        s.plane.assign(cyc_pixel_plane, cyc_pixel_plane + PPU_WIDTH * PPU_HEIGHT);
        s.regs.assign(cyc_get_scanline_regs(), cyc_get_scanline_regs() + PPU_HEIGHT * 6);
        if (cyc_cart.chr_is_ram) s.chr.assign(cyc_cart.chr, cyc_cart.chr + cyc_cart.chr_size);
        s.cart = cyc_cart;
        s.cycles = cyc_hw.cycles;
        return s;
    }

    void restore(u8 mode, u8 quiet) const {
        cyc_ppu = ppu;
        std::memcpy(cyc_frame, frame.data(), frame.size() * 2);
        std::memcpy(cyc_pixel_plane, plane.data(), plane.size());
        std::memcpy(const_cast<u8*>(cyc_get_scanline_regs()), regs.data(), regs.size());
        cyc_cart = cart;
        if (!chr.empty()) std::memcpy(cyc_cart.chr, chr.data(), chr.size());
        cyc_hw.cycles = cycles;
        ppu_run_mode = mode;
        ppu_bus_quiet = quiet;
    }
};

// Names the first difference, or "" when equal.
std::string difference(const Picture& a, const Picture& b) {
    const u8* pa = reinterpret_cast<const u8*>(&a.ppu);
    const u8* pb = reinterpret_cast<const u8*>(&b.ppu);
    for (const CycField& f : ppu_field_table)
        if (std::memcmp(pa + f.offset, pb + f.offset, f.size) != 0) return std::string("ppu.") + f.name;
    if (std::memcmp(pa, pb, sizeof(PpuState)) != 0) return "ppu memories";
    for (size_t i = 0; i < a.frame.size(); ++i)
        if (a.frame[i] != b.frame[i]) return "frame pixel " + std::to_string(i % 256) + "," + std::to_string(i / 256);
    if (a.plane != b.plane) return "pixel plane";
    if (a.regs != b.regs) return "scanline records";
    if (a.chr != b.chr) return "pattern RAM";
    // The board record holds the image pointers of its load: only one load compares.
    if (a.cart.chr == b.cart.chr && std::memcmp(&a.cart, &b.cart, sizeof(CartState)) != 0) return "board state";
    if (a.cycles != b.cycles) return "cycle count";
    return "";
}

// ---------------------------------------------------------------------------
// Whole runs: every frame's picture processor and machine hash against exact stepping.

struct FrameRun {
    const char* name;
    const char* path;
    u32 align;
    u8 pal;
    int frames;
    u32 zapper_port;   // a light gun attached: the run must stand aside
    bool run_taken;    // PAL steps every half on its own, so it never takes the run
};

struct FrameResult {
    std::vector<Picture> pictures;
    std::vector<u64> hashes;
    u64 run_dots = 0;
};

FrameResult run_frames(const FrameRun& r, bool exact) {
    FrameResult out;
    ppu_exact_only = exact ? 1 : 0;
    if (!kt::rom_load(r.path, r.align, r.pal)) {
        ppu_exact_only = 0;
        return out;
    }
    if (r.zapper_port) {
        cyc_zapper_set_port(r.zapper_port);
        cyc_zapper_aim(128, 120, 0);
    }
    const u64 before = ppu_run_dots;
    for (int f = 0; f < r.frames; ++f) {
        kt::rom_run_frames(1);
        out.pictures.push_back(Picture::take());
        out.hashes.push_back(cyc_state_hash());
    }
    out.run_dots = ppu_run_dots - before;
    if (r.zapper_port) cyc_zapper_set_port(0);
    ppu_exact_only = 0;
    return out;
}

class LineRunFrames : public ::testing::TestWithParam<FrameRun> {};

TEST_P(LineRunFrames, EveryFrameMatchesExactStepping) {
    const FrameRun& r = GetParam();
    const FrameResult exact = run_frames(r, true);
    const FrameResult fast = run_frames(r, false);
    ASSERT_EQ(exact.pictures.size(), static_cast<size_t>(r.frames));
    ASSERT_EQ(fast.pictures.size(), exact.pictures.size());
    for (size_t f = 0; f < exact.pictures.size(); ++f) {
        ASSERT_EQ(difference(exact.pictures[f], fast.pictures[f]), "") << "frame " << f;
        ASSERT_EQ(exact.hashes[f], fast.hashes[f]) << "machine hash, frame " << f;
    }
    EXPECT_EQ(exact.run_dots, 0u);
    if (r.run_taken) EXPECT_GT(fast.run_dots, 10000u) << "the run was never taken";
    else EXPECT_EQ(fast.run_dots, 0u) << "the run took dots where it must stand aside";
}

INSTANTIATE_TEST_SUITE_P(
    Boards, LineRunFrames,
    ::testing::Values(
        FrameRun{"nrom_scroll_a0", "blargg_collection/scrolltest/scroll.nes", 0, 0, 40, 0, true},
        FrameRun{"nrom_hits_a3", "blargg_collection/sprite_hit_tests_2005.10.05/04.flip.nes", 3, 0, 30, 0, true},
        FrameRun{"mmc1_a12_a1", "blargg_collection/MMC1_A12/mmc1_a12.nes", 1, 0, 40, 0, true},
        FrameRun{"mmc3_scanline_a2", "blargg_collection/mmc3_test_2/rom_singles/4-scanline_timing.nes", 2, 0, 40, 0, true},
        FrameRun{"mmc5_a3", "blargg_collection/mmc5test_v2/mmc5test.nes", 3, 0, 40, 0, true},
        FrameRun{"unrom_chr_ram_a1", "blargg_collection/240pee/240pee.nes", 1, 0, 40, 0, true},
        FrameRun{"pal_scroll_a2", "blargg_collection/scrolltest/scroll.nes", 2, 1, 30, 0, false},
        FrameRun{"zapper_refused_a0", "blargg_collection/scrolltest/scroll.nes", 0, 0, 20, 2, false}),
    [](const ::testing::TestParamInfo<FrameRun>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Single runs from one state, against the exact half-steps from the same state.

// Exact half-steps of ticks 1..last_tick of the current cycle, after n - 1 whole
// cycles (ticks 1-11 and 0), in the clock's tick order. The MMC3 sees the cycle
// count move where tick 0 falls, as a span shows it; the count is put back after.
void exact_halves(u32 n, u8 align, u32 last_tick) {
    ppu_exact_only = 1;
    const u64 saved = cyc_hw.cycles;
    for (u32 c = 0; c < n; ++c) {
        for (u32 k = 1; k <= (c + 1 == n ? last_tick : 12); ++k) {
            if (k == 12 && cyc_cart.board == 4) ++cyc_hw.cycles;
            const u32 phase = ((k % 12) + align) & 3;
            if (phase == 0) ppu_half_step_first();
            else if (phase == 2) ppu_half_step_second();
        }
    }
    cyc_hw.cycles = saved;
    ppu_exact_only = 0;
}

enum class Piece { Batch, Short, Cycle };

struct PieceRun {
    const char* name;
    const char* path;
    u32 align;
    Piece piece;
    bool bg_high;   // background patterns moved to $1000, so A12 rises every tile
};

class LineRunPieces : public ::testing::TestWithParam<PieceRun> {};

TEST_P(LineRunPieces, EachRunMatchesTheHalfSteps) {
    const PieceRun& r = GetParam();
    ASSERT_TRUE(kt::rom_load(r.path, r.align));
    // On to the first frame drawn with the run.
    for (int f = 0; f < 300; ++f) {
        const u64 dots = ppu_run_dots;
        kt::rom_run_frames(1);
        if (ppu_run_dots - dots > 10000) break;
    }
    int runs = 0;
    for (int step = 0; step < 40000; ++step) {
        if (cyc_hw.tick == 1 && ppu_run_mode == PPU_MODE_LINE && cyc_ppu.dot <= 249 && !ppu_exact_only) {
            const u32 room = (249 - cyc_ppu.dot) / 3;
            const u32 n = r.piece == Piece::Cycle ? 1
                          : r.piece == Piece::Short ? (room < 7 ? room : 1 + static_cast<u32>(step) % 7)
                                                    : room;
            const bool fits = r.piece == Piece::Cycle || (n > 0 && (r.piece == Piece::Short || n > 7));
            if (fits) {
                if (r.bg_high) cyc_ppu.bg_table = 1;
                const Picture before = Picture::take();
                const u8 mode = ppu_run_mode, quiet = ppu_bus_quiet;
                const u64 dots = ppu_run_dots;
                bool taken = true;
                if (r.piece == Piece::Batch) ppu_run_batch(n, cyc_hw.align);
                else if (r.piece == Piece::Short) ppu_run_cycles_line(n, cyc_hw.align);
                else taken = ppu_line_cycle(cyc_hw.align);
                ASSERT_TRUE(taken);
                ASSERT_GT(ppu_run_dots, dots);
                const Picture fast = Picture::take();
                before.restore(mode, quiet);
                exact_halves(n, cyc_hw.align, r.piece == Piece::Cycle ? 11 : 12);
                const Picture slow = Picture::take();
                ASSERT_EQ(difference(slow, fast), "")
                    << "step " << step << " cycles " << n << " line " << before.ppu.scanline << " dot "
                    << before.ppu.dot;
                before.restore(mode, quiet);
                ++runs;
            }
        }
        cyc_step();
    }
    EXPECT_GT(runs, 50);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, LineRunPieces,
    ::testing::Values(
        PieceRun{"nrom_batch_a0", "blargg_collection/scrolltest/scroll.nes", 0, Piece::Batch, false},
        PieceRun{"nrom_short_a1", "blargg_collection/sprite_hit_tests_2005.10.05/04.flip.nes", 1, Piece::Short, false},
        PieceRun{"nrom_cycle_a2", "blargg_collection/sprite_hit_tests_2005.10.05/02.alignment.nes", 2, Piece::Cycle, false},
        PieceRun{"mmc3_batch_a3", "blargg_collection/mmc3_test_2/rom_singles/4-scanline_timing.nes", 3, Piece::Batch, false},
        PieceRun{"mmc3_cycle_a1", "blargg_collection/mmc3_test_2/rom_singles/4-scanline_timing.nes", 1, Piece::Cycle, false},
        PieceRun{"mmc1_short_a2", "blargg_collection/MMC1_A12/mmc1_a12.nes", 2, Piece::Short, false},
        PieceRun{"chr_ram_cycle_a3", "blargg_collection/240pee/240pee.nes", 3, Piece::Cycle, false},
        PieceRun{"chr_ram_batch_a1", "blargg_collection/240pee/240pee.nes", 1, Piece::Batch, false},
        PieceRun{"mmc3_a12_batch_a0", "blargg_collection/mmc3_test_2/rom_singles/2-details.nes", 0, Piece::Batch, true},
        PieceRun{"mmc3_a12_short_a1", "blargg_collection/mmc3_test_2/rom_singles/4-scanline_timing.nes", 1, Piece::Short, true},
        PieceRun{"mmc3_a12_batch_a2", "blargg_collection/mmc3_test_2/rom_singles/4-scanline_timing.nes", 2, Piece::Batch, true},
        PieceRun{"mmc3_a12_batch_a3", "blargg_collection/mmc3_test_2/rom_singles/4-scanline_timing.nes", 3, Piece::Batch, true},
        PieceRun{"mmc3_a12_cycle_a3", "blargg_collection/mmc3_test_2/rom_singles/4-scanline_timing.nes", 3, Piece::Cycle, true}),
    [](const ::testing::TestParamInfo<PieceRun>& i) { return std::string(i.param.name); });

TEST(LineRunRefusal, ALightGunKeepsTheHalfSteps) {
    ASSERT_TRUE(kt::rom_load("blargg_collection/scrolltest/scroll.nes", 0));
    kt::rom_run_frames(20);
    ASSERT_TRUE(cyc_zapper_set_port(2));
    const u64 dots = ppu_run_dots;
    EXPECT_FALSE(ppu_line_cycle(cyc_hw.align));
    kt::rom_run_frames(2);
    EXPECT_EQ(ppu_run_dots, dots);
    cyc_zapper_set_port(0);
    kt::rom_run_frames(1);
    EXPECT_GT(ppu_run_dots, dots);
}

}  // namespace
