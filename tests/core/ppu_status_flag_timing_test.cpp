// $2002's hit and overflow bits read at every dot around the moment each is set,
// by the assembled programs in tests/fixtures (ppu_hit_timing, ppu_overflow_timing,
// ppu_overflow_cut, ppu_overflow_clear_cut)
// at each clock alignment. The reference run steps every half-dot and traces the
// reads, which gives the dot of each read's first first half (where the two bits
// are latched); the bit each read saw must agree with the dot the flag is
// documented to be set at. The same program on the interpreter with the run modes
// and as translated code with spans must then read the same values frame by
// frame and leave the same machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "core/apu.h"
#include "core/bus.h"
#include "core/hw.h"
#include "core/loader.h"
#include "core/machine.h"
#include "core/native.h"
#include "core/ppu.h"
#include "core/run_loop.h"
#include "core/trace.h"
#include "tests/support/testing.h"

extern const GeneratedProgram ppu_hit_timing_program;
extern const GeneratedProgram ppu_overflow_timing_program;
extern const GeneratedProgram ppu_overflow_cut_program;
extern const GeneratedProgram ppu_overflow_clear_cut_program;

namespace {

constexpr int kFrames = 128;
constexpr i32 kLine = 341;

struct Access {
    i32 at;  // line * 341 + dot of the access's first first half
    u8 value;
    int frame;
};

struct Outcome {
    std::vector<std::array<u8, 12>> results;  // $0300-$030B after each frame
    std::vector<u64> hashes;
    std::vector<Access> reads;   // traced runs only: $2002 reads
    std::vector<Access> writes;  // and $2001 writes
    u64 spans;
};

Outcome* sink;
int read_frame;

// The programs' own reads at $2002 (their waits read the mirror at $200A) and
// their $2001 writes. Called as the access's cycle closes, after its ticks 0-6:
// the picture processor stands at the dot of its first first half, or one past
// it where the alignment puts a second first half among those ticks (all but
// alignment 1).
void note_read(const TraceCycleRecord* r, u8) {
    if (r->dma) return;
    const i32 at = cyc_ppu.scanline * kLine + cyc_ppu.dot - (cyc_hw.align == 1 ? 0 : 1);
    if (r->kind == 'R' && r->address == 0x2002) sink->reads.push_back({at, r->value, read_frame});
    if (r->kind == 'W' && r->address == 0x2001) sink->writes.push_back({at, r->value, read_frame});
}

enum class Stepping { Reference, Modes, Native };

Outcome run(const char* cart, const GeneratedProgram* program, Stepping how, u8 align, int frames = kFrames) {
    std::vector<u8> image = kt::read_file(cart);
    EXPECT_TRUE(cart_load_image(image.data(), image.size()));
    native_install(how == Stepping::Native ? program : nullptr);
    const bool reference = how == Stepping::Reference;
    ppu_exact_only = reference;
    apu_exact_only = reference;
    cyc_power_on(align);
    cyc_exec_power_on();
    Outcome out{};
    sink = &out;
    cyc_trace.enabled = reference;
    cyc_trace.cycle_hook = reference ? note_read : nullptr;
    const u64 spans = cyc_span_count;
    for (int k = 0; k < frames; ++k) {
        read_frame = k;
        cyc_run_frame();
        std::array<u8, 12> r;
        for (int i = 0; i < 12; ++i) r[i] = cyc_ram()[0x300 + i];
        out.results.push_back(r);
        out.hashes.push_back(cyc_state_hash());
    }
    out.spans = cyc_span_count - spans;
    cyc_trace.enabled = 0;
    cyc_trace.cycle_hook = nullptr;
    ppu_exact_only = 0;
    apu_exact_only = 0;
    native_install(nullptr);
    cyc_power_on(0);
    return out;
}

// The same program on the interpreter with the run modes and as translated code
// with spans reads the same values and leaves the same machine, frame by frame.
void expect_every_stepping_as(const Outcome& ref, const char* cart, const GeneratedProgram* program, u8 align) {
    for (Stepping how : {Stepping::Modes, Stepping::Native}) {
        SCOPED_TRACE(how == Stepping::Modes ? "run modes" : "translated, with spans");
        Outcome fast = run(cart, program, how, align, static_cast<int>(ref.results.size()));
        ASSERT_EQ(fast.results.size(), ref.results.size());
        for (size_t k = 0; k < ref.results.size(); ++k) {
            ASSERT_EQ(fast.results[k], ref.results[k]) << "reads of frame " << k;
            ASSERT_EQ(fast.hashes[k], ref.hashes[k]) << "machine after frame " << k;
        }
        if (how == Stepping::Native) {
            EXPECT_GT(fast.spans, 0u);
        }
    }
}

struct FlagCase {
    const char* name;
    const char* cart;
    const GeneratedProgram* program;
    u8 bit;
    // The first read position that sees the flag: the documented dot.
    i32 first_seen;
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }

class PpuStatusAtFlagRise : public ::testing::TestWithParam<std::tuple<FlagCase, u8>> {};

TEST_P(PpuStatusAtFlagRise, SeenFromTheDocumentedDotInEveryStepping) {
    const auto& [c, align] = GetParam();
    Outcome ref = run(c.cart, c.program, Stepping::Reference, align);
    // Against the documented dot: every read near it, and every dot from a few
    // before to a few after met by some read.
    int near = 0;
    std::vector<int> met(9, 0);
    for (const Access& r : ref.reads) {
        const i32 d = r.at - c.first_seen;
        if (d < -60 || d > 60) continue;
        ++near;
        if (d >= -4 && d <= 4) ++met[d + 4];
        EXPECT_EQ((r.value & c.bit) != 0, d >= 0) << "read at line " << r.at / kLine << " dot " << r.at % kLine << " ("
                                                  << d << " from the documented dot) in frame " << r.frame;
    }
    EXPECT_GT(near, kFrames) << "the reads do not reach the flag's rise";
    for (int d = -4; d <= 4; ++d) EXPECT_GT(met[d + 4], 0) << "no read " << d << " dots from the documented dot";

    expect_every_stepping_as(ref, c.cart, c.program, align);
}

// The hit: sprite 0 at X=0, Y=0 draws its first pixel on line 1, and a hit on
// column X acts as if the picture started at dot 2, so the flag goes up at dot
// X + 2; a read latching the bits there sees it, as a read reaching dot 1 of the
// pre-render line sees it lowered.
// The overflow: the ninth sprite in range on line 60 is the ninth whose Y the
// evaluation reads (dot 65 + 8 * 8 = 129) and checks on the next dot; a read sees
// the flag from the dot after that check.
const FlagCase kCases[] = {
    {"hit_upper_left", KESTROVA_PPU_HIT_TIMING_CART, &ppu_hit_timing_program, 0x40, 1 * kLine + 2},
    {"overflow_after_cut", KESTROVA_PPU_OVERFLOW_TIMING_CART, &ppu_overflow_timing_program, 0x20, 60 * kLine + 131},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, PpuStatusAtFlagRise,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(0, 1, 2, 3)),
                         [](const auto& i) {
                             return std::string(std::get<0>(i.param).name) + "_align" +
                                    std::to_string(std::get<1>(i.param));
                         });

// Rendering cut inside the secondary-sprite clear of line 126 and restored inside
// the clear of line 138 (ppu_overflow_clear_cut). One cut copies OAM row 0 over
// one row once rendering is back: the row the secondary-sprite address points at
// as rendering stops, two dots after the off write's cycle begins at alignments
// 0 and 3 (the clear's dots 2k + 1 and 2k + 2 hold address k, and an even dot
// has moved it on to k + 1 by its end), so the row is (x + 2) / 2 for a write at
// dot x. Rendering restored on a visible line at alignments 1 and 2 copies no
// row. Line 230 thus keeps its nine sprites (OAM rows 4-8) and raises the flag,
// except at alignments 0 and 3 where the cut's row is one of 4-8; the Y=127 nine
// fall in the cut and raise nothing before.
class PpuStatusAtClearCut : public ::testing::TestWithParam<u8> {};

TEST_P(PpuStatusAtClearCut, OneRowPerCutCopiedOnceRenderingIsBack) {
    const u8 align = GetParam();
    const char* cart = KESTROVA_PPU_OVERFLOW_CLEAR_CUT_CART;
    constexpr int kCutFrames = 3 * kFrames;
    Outcome ref = run(cart, &ppu_overflow_clear_cut_program, Stepping::Reference, align, kCutFrames);
    std::vector<i32> off(kCutFrames, kLine), on(kCutFrames, kLine);
    for (const Access& w : ref.writes) {
        if (w.value == 0x00 && w.at >= 125 * kLine && w.at < 127 * kLine) off[w.frame] = w.at - 126 * kLine;
        if (w.value == 0x18 && w.at >= 137 * kLine && w.at < 139 * kLine) on[w.frame] = w.at - 138 * kLine;
    }
    std::set<i32> offs, ons;
    int lost = 0, kept = 0;
    for (int k = 0; k < kCutFrames; ++k) {
        if (off[k] == kLine) continue;
        std::vector<Access> reads;
        for (const Access& r : ref.reads)
            if (r.frame == k) reads.push_back(r);
        ASSERT_EQ(reads.size(), 2u) << "frame " << k;
        ASSERT_LT(reads[0].at, 230 * kLine) << "frame " << k;
        ASSERT_GT(reads[1].at, 232 * kLine) << "frame " << k;
        ASSERT_NE(on[k], kLine) << "frame " << k;
        const i32 x = off[k];
        const int row = x >= 1 && x <= 62 ? (x + 2) / 2 : 0;
        const bool loses = (align == 0 || align == 3) && row >= 4 && row <= 8;
        EXPECT_EQ(reads[0].value & 0x20, 0) << "frame " << k << ": off at dot " << x;
        EXPECT_EQ((reads[1].value & 0x20) != 0, !loses)
            << "frame " << k << ": off at dot " << x << " (row " << row << "), on at dot " << on[k];
        (loses ? lost : kept) += 1;
        if (x >= 1 && x <= 64) offs.insert(x);
        if (on[k] >= 1 && on[k] <= 64) ons.insert(on[k]);
    }
    // The cut and the restore meet the clear from its first dots to its last.
    EXPECT_GT(offs.size(), 40u);
    EXPECT_GT(ons.size(), 40u);
    EXPECT_LE(*offs.begin(), 4);
    EXPECT_GE(*offs.rbegin(), 58);
    EXPECT_LE(*ons.begin(), 4);
    EXPECT_GE(*ons.rbegin(), 58);
    EXPECT_GT(kept, kCutFrames / 2);
    if (align == 0 || align == 3) {
        EXPECT_GT(lost, 0);
    }

    expect_every_stepping_as(ref, cart, &ppu_overflow_clear_cut_program, align);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PpuStatusAtClearCut, ::testing::Values(0, 1, 2, 3),
                         [](const auto& i) { return "align" + std::to_string(i.param); });

// Rendering cut during the sprite fetches of line 60 or the dots after them and
// restored up to two lines later (ppu_overflow_cut), with the nine sprites in
// range on line 63 in OAM rows 1, 4, 8, 11, 15, 18, 22, 25 and 26. The cut
// copies OAM row 0 over the row the secondary-sprite address points at as
// rendering stops, once rendering is back. At alignments 0 and 3 an off write
// whose cycle begins at dot x reaches the picture processor before the first
// half of dot x + 2, its disable lands two first halves later, and the fetch of
// dot x + 4 takes the row. Sprite slot n's fetch (dots 257 + 8n to
// 264 + 8n) moves the address on at its first three dots and its last, so at
// the slot's dot p it stands at 4n + min(p, 3); after the last slot it has
// wrapped to 0, and a cut meeting the dots after the fetches copies row 0 over
// itself. Rendering restored on a visible line at alignments 1 and 2 copies no
// row. When the row is one of the nine's, line 63 keeps eight and the flag stays
// down; otherwise the ninth in range on line 63 is sprite 52, whose Y the
// evaluation reads after 44 sprites out of range and eight copied (dot 65 +
// 44 * 2 + 8 * 8 = 217) and checks on the next dot, and a read sees the flag from
// the dot after that check.
int row_of_hblank_cut(i32 x) {
    const i32 d = x + 4;
    if (d > 320) return 0;
    return 4 * ((d - 257) / 8) + std::min((d - 257) & 7, 3);
}

class PpuStatusAtHblankCut : public ::testing::TestWithParam<u8> {};

TEST_P(PpuStatusAtHblankCut, RowAtTheCutCopiedOnceRenderingIsBack) {
    const u8 align = GetParam();
    const char* cart = KESTROVA_PPU_OVERFLOW_CUT_CART;
    constexpr int kCutFrames = 3 * kFrames;
    Outcome ref = run(cart, &ppu_overflow_cut_program, Stepping::Reference, align, kCutFrames);
    constexpr i32 kRise = 63 * kLine + 219;
    const std::set<int> crowd_rows = {1, 4, 8, 11, 15, 18, 22, 25, 26};
    std::vector<i32> off(kCutFrames, kLine);
    for (const Access& w : ref.writes)
        if (w.value == 0x00 && w.at >= 60 * kLine && w.at < 61 * kLine) off[w.frame] = w.at - 60 * kLine;
    const bool copies = align == 0 || align == 3;
    std::set<int> rows_lost, rows_kept;
    int kept = 0;
    std::vector<int> met(9, 0);
    for (int k = 0; k < kCutFrames; ++k) {
        const i32 x = off[k];
        if (x == kLine) continue;
        ASSERT_GE(x + 4, 257) << "frame " << k << ": the cut comes before the sprite fetches";
        const int row = row_of_hblank_cut(x);
        const bool loses = copies && crowd_rows.count(row) != 0;
        int reads = 0;
        for (const Access& r : ref.reads) {
            if (r.frame != k) continue;
            ++reads;
            const i32 d = r.at - kRise;
            EXPECT_EQ((r.value & 0x20) != 0, !loses && d >= 0)
                << "frame " << k << ": off at dot " << x << " (row " << row << "), read at line " << r.at / kLine
                << " dot " << r.at % kLine;
            if (!loses && d >= -4 && d <= 4) ++met[d + 4];
        }
        ASSERT_EQ(reads, 12) << "frame " << k;
        kept += !loses;
        (loses ? rows_lost : rows_kept).insert(row);
    }
    // The reads of the frames that keep the nine meet the rise from a few dots
    // before to a few after; at alignments 0 and 3 the cut meets rows of the nine
    // and rows between them.
    for (int d = -4; d <= 4; ++d) EXPECT_GT(met[d + 4], 0) << "no read " << d << " dots from the documented dot";
    EXPECT_GT(kept, kCutFrames / 4);
    if (copies) {
        EXPECT_GT(rows_lost.size(), 3u);
        EXPECT_GT(rows_kept.size(), 3u);
    }

    expect_every_stepping_as(ref, cart, &ppu_overflow_cut_program, align);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PpuStatusAtHblankCut, ::testing::Values(0, 1, 2, 3),
                         [](const auto& i) { return "align" + std::to_string(i.param); });

}  // namespace
