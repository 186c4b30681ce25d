// The run modes, the fast processor cycle and span catch-up must leave exactly
// what full half-dot stepping leaves: the picture processor record, the picture
// buffers and pattern memory are compared byte for byte against forced exact runs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/hw.h"
#include "core/ppu.h"
#include "core/run_loop.h"
#include "tests/core/ppu_snapshot.h"
#include "tests/support/romrun.h"

namespace {

// The picture processor's record, its buffers and pattern memory, taken into
// buffers a run keeps (ppusnap::Snapshot::refill) rather than fresh ones for
// each of the thousands it compares.
using Snapshot = ppusnap::Snapshot;

// Names the first difference, or returns "" when the snapshots are equal.
std::string first_difference(const Snapshot& a, const Snapshot& b) {
    const u8* pa = reinterpret_cast<const u8*>(&a.ppu);
    const u8* pb = reinterpret_cast<const u8*>(&b.ppu);
    for (const CycField& f : ppu_field_table)
        if (std::memcmp(pa + f.offset, pb + f.offset, f.size) != 0) return std::string("ppu.") + f.name;
    if (std::memcmp(pa, pb, sizeof(PpuState)) != 0) {
        for (size_t i = 0; i < sizeof(PpuState); ++i)
            if (pa[i] != pb[i]) return "ppu byte " + std::to_string(i);
    }
    for (size_t i = 0; i < a.frame.size(); ++i)
        if (a.frame[i] != b.frame[i]) return "frame pixel " + std::to_string(i % 256) + "," + std::to_string(i / 256);
    if (a.plane != b.plane) return "pixel plane";
    if (a.regs != b.regs) return "scanline records";
    if (a.chr != b.chr) return "pattern RAM";
    if (a.cycles != b.cycles) return "cycle count";
    return "";
}

struct RomRun {
    const char* name;
    const char* path;
    u32 align;
    u8 pal;
    int frames;
};

void PrintTo(const RomRun& c, std::ostream* os) { *os << c.name; }

// Runs a ROM frame by frame; with the modes on, also notes which modes occurred.
std::vector<Snapshot> run_rom(const RomRun& r, bool exact, u32* modes_seen) {
    std::vector<Snapshot> out;
    ppu_exact_only = exact ? 1 : 0;
    if (!kt::rom_load(r.path, r.align, r.pal)) return out;
    u32 seen = 0;
    for (int f = 0; f < r.frames; ++f) {
        if (f == 0) {
            kt::rom_run_frames(1);
        } else {
            cyc_frame_complete = 0;
            cyc_stop = 0;
            while (!cyc_stop) {
                cyc_step();
                seen |= 1u << ppu_run_mode;
            }
        }
        out.push_back(Snapshot::take());
    }
    ppu_exact_only = 0;
    if (modes_seen) *modes_seen = seen;
    return out;
}

class PpuModesAgainstExact : public ::testing::TestWithParam<RomRun> {};

TEST_P(PpuModesAgainstExact, EveryFrameMatches) {
    const RomRun& r = GetParam();
    std::vector<Snapshot> exact = run_rom(r, true, nullptr);
    u32 seen = 0;
    std::vector<Snapshot> modes = run_rom(r, false, &seen);
    ASSERT_EQ(exact.size(), modes.size());
    for (size_t f = 0; f < exact.size(); ++f) {
        std::string d = first_difference(exact[f], modes[f]);
        ASSERT_EQ(d, "") << "frame " << f;
    }
    EXPECT_TRUE(seen & (1u << PPU_MODE_LINE)) << "plain-rendering mode never used";
    EXPECT_TRUE(seen & (1u << PPU_MODE_IDLE)) << "idle mode never used";
}

INSTANTIATE_TEST_SUITE_P(
    Roms, PpuModesAgainstExact,
    ::testing::Values(
        RomRun{"hit_timing_a0", "blargg_collection/sprite_hit_tests_2005.10.05/09.timing_basics.nes", 0, 0, 40},
        RomRun{"hit_edge_a1", "blargg_collection/sprite_hit_tests_2005.10.05/11.edge_timing.nes", 1, 0, 40},
        RomRun{"hit_tall_a2", "blargg_collection/sprite_hit_tests_2005.10.05/08.double_height.nes", 2, 0, 40},
        RomRun{"overflow_a3", "_nes20_prgram8k/extra_collection/ppu_sprite_overflow/rom_singles/02-details.nes", 3, 0,
               60},
        RomRun{"vram_a2", "blargg_collection/blargg_ppu_tests_2005.09.15b/vram_access.nes", 2, 0, 30},
        RomRun{"even_odd_a1", "_nes20_prgram8k/blargg_collection/ppu_vbl_nmi/rom_singles/09-even_odd_frames.nes", 1, 0,
               40},
        RomRun{"pal_hit", "blargg_collection/sprite_hit_tests_2005.10.05/01.basics.nes", 0, 1, 30}),
    [](const ::testing::TestParamInfo<RomRun>& i) { return std::string(i.param.name); });

// The half-steps of n processor cycles from tick 1, in the clock's tick order.
void exact_cycles(u32 n, u8 align) {
    ppu_exact_only = 1;
    for (u32 c = 0; c < n; ++c) {
        for (u32 k = 1; k <= 12; ++k) {
            u32 t = k % 12;
            u32 phase = (t + align) & 3;
            if (phase == 0)
                ppu_half_step_first();
            else if (phase == 2)
                ppu_half_step_second();
        }
    }
    ppu_exact_only = 0;
}

struct Saved {
    Snapshot s;
    u8 mode, quiet;
    void restore() const {
        cyc_ppu = s.ppu;
        std::memcpy(cyc_frame, s.frame.data(), s.frame.size() * 2);
        std::memcpy(cyc_pixel_plane, s.plane.data(), s.plane.size());
        std::memcpy(const_cast<u8*>(cyc_get_scanline_regs()), s.regs.data(), s.regs.size());
        if (!s.chr.empty()) std::memcpy(cyc_cart.chr, s.chr.data(), s.chr.size());
        cyc_hw.cycles = s.cycles;
        ppu_run_mode = mode;
        ppu_bus_quiet = quiet;
    }
};

struct CatchUpRun {
    const char* name;
    const char* path;
    u32 align;
};

void PrintTo(const CatchUpRun& c, std::ostream* os) { *os << c.name; }

class PpuCatchUpAgainstExact : public ::testing::TestWithParam<CatchUpRun> {};

TEST_P(PpuCatchUpAgainstExact, EverySpanMatches) {
    const CatchUpRun& r = GetParam();
    ASSERT_TRUE(kt::rom_load(r.path, r.align));
    kt::rom_run_frames(3);
    int spans = 0, batches = 0, vblank_spans = 0, vblank_turns = 0, exact_spans = 0;
    u64 batch_calls = ppu_batch_calls;
    Saved before{};
    Snapshot fast, slow;
    for (int step = 0; step < 60000; ++step) {
        i32 budget = cyc_hw.tick == 1 ? ppu_span_budget() : 0;
        // Budgets are offered at nearly every step (status polls keep the mode;
        // where no run mode holds they reach far ahead): every one near its end is
        // checked, a sample of the others, none longer than a few lines.
        const bool moded = ppu_run_mode == PPU_MODE_LINE || ppu_run_mode == PPU_MODE_VBLANK ||
                           (cyc_ppu.dot < 8 && ppu_run_mode != PPU_MODE_IDLE && cyc_ppu.scanline < 240);
        if (budget > 40 && step % (moded ? 4 : 64) != 0) budget = 0;
        if (budget > 400) budget = 300;
        if (budget > 0) {
            // Both the short per-dot path and the long batch, at once or in pieces.
            u32 n = (step & 1) ? static_cast<u32>(budget) : 1 + static_cast<u32>(step / 2) % budget;
            before.s.refill();
            before.mode = ppu_run_mode;
            before.quiet = ppu_bus_quiet;
            if (ppu_run_mode == PPU_MODE_VBLANK) {
                ++vblank_spans;
                if (cyc_ppu.dot + 3 * n > 340) ++vblank_turns;
            }
            if (!moded && cyc_ppu.scanline >= 240) ++exact_spans;
            ppu_catch_up(n, cyc_hw.align);
            fast.refill();
            before.restore();
            // Nothing the processor could see without an access happens inside a
            // span: no frame stop, no rise of the interrupt output.
            const u8 stop = cyc_stop, complete = cyc_frame_complete;
            cyc_stop = cyc_frame_complete = 0;
            u8 nmi_rose = 0;
            for (u32 c = 0; c < n; ++c) {
                const u8 was = ppu_nmi_output();
                exact_cycles(1, cyc_hw.align);
                nmi_rose |= ppu_nmi_output() > was;
            }
            EXPECT_FALSE(cyc_stop | cyc_frame_complete | nmi_rose)
                << "event inside a span at step " << step << " n " << n << " line " << before.s.ppu.scanline << " dot "
                << before.s.ppu.dot;
            cyc_stop = stop;
            cyc_frame_complete = complete;
            slow.refill();
            ASSERT_EQ(first_difference(slow, fast), "")
                << "step " << step << " n " << n << " line " << before.s.ppu.scanline << " dot " << before.s.ppu.dot;
            before.restore();
            ++spans;
        }
        cyc_step();
    }
    batches = static_cast<int>(ppu_batch_calls - batch_calls);
    EXPECT_GT(spans, 100);
    EXPECT_GT(batches, 10);
    EXPECT_GT(vblank_spans, 10);
    EXPECT_GT(vblank_turns, 10) << "no vertical-blank span ran on into the next line";
    EXPECT_GT(exact_spans, 10) << "no span where no run mode holds";
}

INSTANTIATE_TEST_SUITE_P(
    Roms, PpuCatchUpAgainstExact,
    ::testing::Values(
        CatchUpRun{"hit_alignment_a0", "blargg_collection/sprite_hit_tests_2005.10.05/02.alignment.nes", 0},
        CatchUpRun{"hit_flip_a1", "blargg_collection/sprite_hit_tests_2005.10.05/04.flip.nes", 1},
        CatchUpRun{"overflow_a2", "_nes20_prgram8k/extra_collection/ppu_sprite_overflow/rom_singles/01-basics.nes", 2},
        CatchUpRun{"hit_corners_a3", "blargg_collection/sprite_hit_tests_2005.10.05/03.corners.nes", 3}),
    [](const ::testing::TestParamInfo<CatchUpRun>& i) { return std::string(i.param.name); });

}  // namespace
