// The fast paths against exact stepping on the whole machine: a block translated by
// hand to the generated-code contract runs with spans (mid-line batches, the
// vertical-blank catch-up and the sound processor's bulk advance all take part),
// and the same program runs on the interpreter with the picture processor forced
// to full half-dot stepping and every sound step run where it falls. Hashes, text
// dumps, pictures and sound samples must agree frame by frame. Then each condition
// that must refuse a span is shown to.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/apu.h"
#include "core/audio_out.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/hw.h"
#include "core/loader.h"
#include "core/machine.h"
#include "core/native.h"
#include "core/native_gen.h"
#include "core/ppu.h"
#include "core/run_loop.h"
#include "core/trace.h"
#include "tests/support/testing.h"

namespace {

// 8000: LDX #$00 / 8002: INC $10 / 8004: LDA $10 / 8006: STA $0200,X / 8009: INX /
// 800A: JMP $8002
const u8 kProgram[] = {0xA2, 0x00, 0xE6, 0x10, 0xA5, 0x10, 0x9D, 0x00, 0x02, 0xE8, 0x4C, 0x02, 0x80};

void block_8000() {
    CpuState& c = cyc_cpu;
    switch (c.pc) {
    case 0x8000:
        if (gen_begin(0x8000, 0xA2)) return;
        c.x = gen_operand_fetch(0x8001, 0x00, CPU_POLL | CPU_LAST);
        gen_nz(c.x);
        [[fallthrough]];
    case 0x8002:
    l8002 : {
        if (gen_begin(0x8002, 0xE6)) return;
        gen_operand_fetch(0x8003, 0x10, 0);
        u8 m = gen_ram_read(0x0010, 0);
        gen_ram_write(0x0010, m, 0);
        gen_ram_write(0x0010, gen_inc(m), CPU_POLL | CPU_LAST);
    }
        [[fallthrough]];
    case 0x8004:
        if (gen_begin(0x8004, 0xA5)) return;
        gen_operand_fetch(0x8005, 0x10, 0);
        c.a = gen_ram_read(0x0010, CPU_POLL | CPU_LAST);
        gen_nz(c.a);
        [[fallthrough]];
    case 0x8006: {
        if (gen_begin(0x8006, 0x9D)) return;
        gen_operand_fetch(0x8007, 0x00, 0);
        gen_operand_fetch(0x8008, 0x02, 0);
        u16 ea = static_cast<u16>(0x0200 + c.x);
        gen_ram_read(ea, 0);  // the dummy read of the indexed store, same page
        gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
    }
        [[fallthrough]];
    case 0x8009:
        if (gen_begin(0x8009, 0xE8)) return;
        gen_operand_fetch(0x800A, 0x4C, CPU_POLL | CPU_LAST);
        ++c.x;
        gen_nz(c.x);
        [[fallthrough]];
    case 0x800A:
        if (gen_begin(0x800A, 0x4C)) return;
        gen_operand_fetch(0x800B, 0x02, 0);
        gen_operand_fetch(0x800C, 0x80, CPU_POLL | CPU_LAST);
        goto l8002;
    default: return;
    }
}

// The same loop with the picture processor's registers in it, so that spans begin
// right after accesses that run part of their cycle ahead, and rendering goes off
// and on for a few lines at a time (patterns, sprites and both in turn):
// 8000: LDX #$00 / 8002: INC $10 / 8004: LDA $10 / 8006: STA $0200,X / 8009: INX /
// 800A: LDA $2002 / 800D: STA $11 / 800F: LDA $10 / 8011: AND #$18 / 8013: STA $2000 /
// 8016: LDA $10 / 8018: LSR A / 8019: LSR A / 801A: LSR A / 801B: AND #$18 /
// 801D: STA $2001 / 8020: TXA / 8021: STA $2004 / 8024: STA $2007 / 8027: LDA $11 /
// 8029: JMP $8002
const u8 kRegsProgram[] = {0xA2, 0x00, 0xE6, 0x10, 0xA5, 0x10, 0x9D, 0x00, 0x02, 0xE8, 0xAD, 0x02, 0x20, 0x85, 0x11,
                           0xA5, 0x10, 0x29, 0x18, 0x8D, 0x00, 0x20, 0xA5, 0x10, 0x4A, 0x4A, 0x4A, 0x29, 0x18, 0x8D,
                           0x01, 0x20, 0x8A, 0x8D, 0x04, 0x20, 0x8D, 0x07, 0x20, 0xA5, 0x11, 0x4C, 0x02, 0x80};
const u16 kRegsEntries[] = {0x8000, 0x8002, 0x8004, 0x8006, 0x8009, 0x800A, 0x800D, 0x800F, 0x8011, 0x8013, 0x8016,
                            0x8018, 0x8019, 0x801A, 0x801B, 0x801D, 0x8020, 0x8021, 0x8024, 0x8027, 0x8029};

void block_regs() {
    CpuState& c = cyc_cpu;
    switch (c.pc) {
    case 0x8000:
        if (gen_begin(0x8000, 0xA2)) return;
        c.x = gen_operand_fetch(0x8001, 0x00, CPU_POLL | CPU_LAST);
        gen_nz(c.x);
        [[fallthrough]];
    case 0x8002:
    l8002 : {
        if (gen_begin(0x8002, 0xE6)) return;
        gen_operand_fetch(0x8003, 0x10, 0);
        u8 m = gen_ram_read(0x0010, 0);
        gen_ram_write(0x0010, m, 0);
        gen_ram_write(0x0010, gen_inc(m), CPU_POLL | CPU_LAST);
    }
        [[fallthrough]];
    case 0x8004:
        if (gen_begin(0x8004, 0xA5)) return;
        gen_operand_fetch(0x8005, 0x10, 0);
        c.a = gen_ram_read(0x0010, CPU_POLL | CPU_LAST);
        gen_nz(c.a);
        [[fallthrough]];
    case 0x8006: {
        if (gen_begin(0x8006, 0x9D)) return;
        gen_operand_fetch(0x8007, 0x00, 0);
        gen_operand_fetch(0x8008, 0x02, 0);
        u16 ea = static_cast<u16>(0x0200 + c.x);
        gen_ram_read(ea, 0);
        gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
    }
        [[fallthrough]];
    case 0x8009:
        if (gen_begin(0x8009, 0xE8)) return;
        gen_operand_fetch(0x800A, 0xAD, CPU_POLL | CPU_LAST);
        ++c.x;
        gen_nz(c.x);
        [[fallthrough]];
    case 0x800A:
        if (gen_begin(0x800A, 0xAD)) return;
        gen_operand_fetch(0x800B, 0x02, 0);
        gen_operand_fetch(0x800C, 0x20, 0);
        c.a = gen_read_cycle(0x2002, CPU_POLL | CPU_LAST);
        gen_nz(c.a);
        [[fallthrough]];
    case 0x800D:
        if (gen_begin(0x800D, 0x85)) return;
        gen_operand_fetch(0x800E, 0x11, 0);
        gen_ram_write(0x0011, c.a, CPU_POLL | CPU_LAST);
        [[fallthrough]];
    case 0x800F:
        if (gen_begin(0x800F, 0xA5)) return;
        gen_operand_fetch(0x8010, 0x10, 0);
        c.a = gen_ram_read(0x0010, CPU_POLL | CPU_LAST);
        gen_nz(c.a);
        [[fallthrough]];
    case 0x8011:
        if (gen_begin(0x8011, 0x29)) return;
        c.a &= gen_operand_fetch(0x8012, 0x18, CPU_POLL | CPU_LAST);
        gen_nz(c.a);
        [[fallthrough]];
    case 0x8013:
        if (gen_begin(0x8013, 0x8D)) return;
        gen_operand_fetch(0x8014, 0x00, 0);
        gen_operand_fetch(0x8015, 0x20, 0);
        gen_write_cycle(0x2000, c.a, CPU_POLL | CPU_LAST);
        [[fallthrough]];
    case 0x8016:
        if (gen_begin(0x8016, 0xA5)) return;
        gen_operand_fetch(0x8017, 0x10, 0);
        c.a = gen_ram_read(0x0010, CPU_POLL | CPU_LAST);
        gen_nz(c.a);
        [[fallthrough]];
    case 0x8018:
        if (gen_begin(0x8018, 0x4A)) return;
        gen_operand_fetch(0x8019, 0x4A, CPU_POLL | CPU_LAST);
        c.a = gen_lsr(c.a);
        [[fallthrough]];
    case 0x8019:
        if (gen_begin(0x8019, 0x4A)) return;
        gen_operand_fetch(0x801A, 0x4A, CPU_POLL | CPU_LAST);
        c.a = gen_lsr(c.a);
        [[fallthrough]];
    case 0x801A:
        if (gen_begin(0x801A, 0x4A)) return;
        gen_operand_fetch(0x801B, 0x29, CPU_POLL | CPU_LAST);
        c.a = gen_lsr(c.a);
        [[fallthrough]];
    case 0x801B:
        if (gen_begin(0x801B, 0x29)) return;
        c.a &= gen_operand_fetch(0x801C, 0x18, CPU_POLL | CPU_LAST);
        gen_nz(c.a);
        [[fallthrough]];
    case 0x801D:
        if (gen_begin(0x801D, 0x8D)) return;
        gen_operand_fetch(0x801E, 0x01, 0);
        gen_operand_fetch(0x801F, 0x20, 0);
        gen_write_cycle(0x2001, c.a, CPU_POLL | CPU_LAST);
        [[fallthrough]];
    case 0x8020:
        if (gen_begin(0x8020, 0x8A)) return;
        gen_operand_fetch(0x8021, 0x8D, CPU_POLL | CPU_LAST);
        c.a = c.x;
        gen_nz(c.a);
        [[fallthrough]];
    case 0x8021:
        if (gen_begin(0x8021, 0x8D)) return;
        gen_operand_fetch(0x8022, 0x04, 0);
        gen_operand_fetch(0x8023, 0x20, 0);
        gen_write_cycle(0x2004, c.a, CPU_POLL | CPU_LAST);
        [[fallthrough]];
    case 0x8024:
        if (gen_begin(0x8024, 0x8D)) return;
        gen_operand_fetch(0x8025, 0x07, 0);
        gen_operand_fetch(0x8026, 0x20, 0);
        gen_write_cycle(0x2007, c.a, CPU_POLL | CPU_LAST);
        [[fallthrough]];
    case 0x8027:
        if (gen_begin(0x8027, 0xA5)) return;
        gen_operand_fetch(0x8028, 0x11, 0);
        c.a = gen_ram_read(0x0011, CPU_POLL | CPU_LAST);
        gen_nz(c.a);
        [[fallthrough]];
    case 0x8029:
        if (gen_begin(0x8029, 0x4C)) return;
        gen_operand_fetch(0x802A, 0x02, 0);
        gen_operand_fetch(0x802B, 0x80, CPU_POLL | CPU_LAST);
        goto l8002;
    default: return;
    }
}

u8 bitmap[512];
NativeBlock blocks[4] = {block_8000, nullptr, nullptr, nullptr};
NativeRow rows[NATIVE_TABLE_ROWS];
u8 code_bitmap[NATIVE_CODE_BITMAP_BYTES];
NativePageCross cross[NATIVE_PAGE_CROSS_ROWS];
GeneratedProgramInfo info;
GeneratedProgram program = {&info, rows, code_bitmap, cross, "span-exact-test", "Span exact test"};

// Set-up on the interpreter: eight sprites in the middle of the screen (sprite 0
// over opaque background, so the hit falls inside batches), a pulse tone and a
// triangle, the frame IRQ inhibited, rendering on; then into the block. With
// `dmc_rate` set, a looping sample plays at that rate index as well.
// clang-format off
std::vector<u8> image(u16 board, u8 mmc3_bg_high, u8 dmc_rate = 0, bool regs = false, bool crowded = false) {
    kt::InesSpec s;
    s.board = board;
    s.prg_16k = 2;
    s.chr_8k = 1;
    std::vector<u8> img = kt::ines_header(s);
    std::vector<u8> prg(32768, 0xEA);
    if (regs) std::memcpy(prg.data(), kRegsProgram, sizeof kRegsProgram);
    else std::memcpy(prg.data(), kProgram, sizeof kProgram);
    std::vector<u8> setup = {
        0xA9, 0x00, 0x8D, 0x03, 0x20,        // LDA #0 / STA $2003
        0xA2, 0x00,                          // LDX #0
        0xBD, 0x00, 0x90, 0x8D, 0x04, 0x20,  // loop: LDA $9000,X / STA $2004
        0xE8, 0xE0, 0x20, 0xD0, 0xF5,        // INX / CPX #32 / BNE loop
        0xA9, 0x40, 0x8D, 0x17, 0x40,        // frame IRQ inhibited
        0xA9, static_cast<u8>(0x40 | (dmc_rate & 0x0F)), 0x8D, 0x10, 0x40,  // sample: loop, rate
        0xA9, 0x00, 0x8D, 0x12, 0x40,        // sample at $C000
        0xA9, 0x03, 0x8D, 0x13, 0x40,        // 49 bytes
        0xA9, static_cast<u8>(dmc_rate ? 0x15 : 0x05), 0x8D, 0x15, 0x40,  // pulse 1, triangle, sample
        0xA9, 0xBF, 0x8D, 0x00, 0x40,        // pulse 1: duty 2, constant volume 15
        0xA9, 0xAB, 0x8D, 0x02, 0x40,
        0xA9, 0x09, 0x8D, 0x03, 0x40,
        0xA9, 0xFF, 0x8D, 0x08, 0x40,        // triangle: linear counter held
        0xA9, 0x40, 0x8D, 0x0A, 0x40,
        0xA9, 0x0A, 0x8D, 0x0B, 0x40,
        0xA9, static_cast<u8>(mmc3_bg_high ? 0x10 : 0x00), 0x8D, 0x00, 0x20,  // background patterns
        0xA9, 0x1E, 0x8D, 0x01, 0x20,        // background and sprites on
        0x4C, 0x00, 0x80};
    std::memcpy(prg.data() + 0x100, setup.data(), setup.size());
    for (int i = 0; i < 8; ++i) {   // y, tile, attributes, x
        prg[0x1000 + 4 * i + 0] = static_cast<u8>(60 + 9 * i);
        prg[0x1000 + 4 * i + 1] = static_cast<u8>(0xF0 + i);
        prg[0x1000 + 4 * i + 2] = static_cast<u8>((i & 3) | (i == 5 ? 0x20 : 0) | (i == 6 ? 0x40 : 0));
        prg[0x1000 + 4 * i + 3] = static_cast<u8>(24 + 25 * i);
    }
    if (crowded) {
        // Sprites 0-9 on the same lines: the evaluation finds a ninth and a tenth,
        // so the overflow flag rises mid-line, below the lines where the loop cuts
        // rendering.
        prg[0x0100 + 15] = 40;  // CPX #40: ten sprites copied
        for (int i = 0; i < 10; ++i) {
            prg[0x1000 + 4 * i + 0] = 100;
            prg[0x1000 + 4 * i + 3] = static_cast<u8>(20 * i);
        }
    }
    for (int i = 0; i < 64; ++i) prg[0x4000 + i] = static_cast<u8>(i * 0x5B + 0x1D);  // the sample
    prg[0x7FFC] = 0x00;  // reset vector $8100
    prg[0x7FFD] = 0x81;
    img.insert(img.end(), prg.begin(), prg.end());
    for (u32 i = 0; i < 8192; ++i) img.push_back(static_cast<u8>((i * 37u) ^ (i >> 4)));
    return img;
}
// clang-format on

struct Frame {
    u64 state, hw;
    std::string dump;
    std::vector<u16> picture;
    std::vector<i16> sound;
    bool operator==(const Frame&) const = default;
};

std::string text_dump() {
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    cyc_dump_state(f);
    std::fclose(f);
    std::string s(buf, len);
    std::free(buf);
    return s;
}

// The output stage keeps its filters and ring across starts, so both runs begin
// from this copy.
AudioOutState audio_at_start;
AudioRing ring_at_start;

struct FastPathUse {
    u64 spans = 0, batches = 0, sound_bulk = 0, line_tails = 0, leads = 0;
};

std::vector<Frame> run(const std::vector<u8>& img, bool native, int frames, FastPathUse* use, bool sound_out,
                       u8 align = 2) {
    EXPECT_TRUE(cart_load_image(img.data(), img.size()));
    native_install(native ? &program : nullptr);
    ppu_exact_only = native ? 0 : 1;
    apu_exact_only = native ? 0 : 1;
    const u64 leads = cyc_span_leads;
    cyc_power_on(align);
    cyc_exec_power_on();
    cyc_audio = audio_at_start;
    cyc_audio_ring = ring_at_start;
    audio_start(sound_out ? 48000 : 0);
    std::vector<Frame> out;
    for (int f = 0; f < frames; ++f) {
        cyc_run_frame();
        Frame fr{cyc_state_hash(), cyc_hw_hash(), text_dump(), {cyc_frame, cyc_frame + PPU_WIDTH * PPU_HEIGHT}, {}};
        i16 buf[4096];
        for (i32 n; (n = audio_read(buf, 4096)) > 0;) fr.sound.insert(fr.sound.end(), buf, buf + n);
        out.push_back(std::move(fr));
    }
    if (use) *use = {cyc_span_count, ppu_batch_calls, apu_event_spans, ppu_tail_calls, cyc_span_leads - leads};
    native_install(nullptr);
    ppu_exact_only = 0;
    apu_exact_only = 0;
    return out;
}

// Frame by frame, naming the first part that differs; stops at the first frame
// that does.
void expect_same_frames(const std::vector<Frame>& exact, const std::vector<Frame>& fast) {
    ASSERT_EQ(exact.size(), fast.size());
    for (size_t f = 0; f < exact.size(); ++f) {
        EXPECT_EQ(exact[f].state, fast[f].state) << "frame " << f;
        EXPECT_EQ(exact[f].hw, fast[f].hw) << "frame " << f;
        EXPECT_EQ(exact[f].dump, fast[f].dump) << "frame " << f;
        EXPECT_TRUE(exact[f].picture == fast[f].picture) << "picture of frame " << f;
        EXPECT_TRUE(exact[f].sound == fast[f].sound) << "sound of frame " << f;
        if (!(exact[f] == fast[f])) break;
    }
}

void install_rows(bool regs = false) {
    std::memset(rows, 0, sizeof rows);
    std::memset(bitmap, 0, sizeof bitmap);
    if (regs) {
        for (u16 a : kRegsEntries) bitmap[(a & 0xFFF) >> 3] |= 1 << (a & 7);
    } else {
        for (u16 a : {0x8000, 0x8002, 0x8004, 0x8006, 0x8009, 0x800A}) bitmap[(a & 0xFFF) >> 3] |= 1 << (a & 7);
    }
    blocks[0] = regs ? block_regs : block_8000;
    rows[0].entry_bitmap = bitmap;
    rows[0].blocks = blocks;
}

struct Board {
    const char* name;
    u16 board;
    u8 bg_high;
    bool line_tails;        // spans run on through the sprite fetches
    u8 dmc_rate;            // a looping sample plays (0: none)
    bool sound_out = true;  // off: catch-up runs the quiet steps many at a time
};

void PrintTo(const Board& c, std::ostream* os) { *os << c.name; }

class SpansAgainstExact : public ::testing::TestWithParam<Board> {};

TEST_P(SpansAgainstExact, SameMachineEveryFrame) {
    install_rows();
    const Board& b = GetParam();
    std::vector<u8> img = image(b.board, b.bg_high, b.dmc_rate);
    audio_start(48000);
    audio_at_start = cyc_audio;
    ring_at_start = cyc_audio_ring;
    std::vector<Frame> exact = run(img, false, 12, nullptr, b.sound_out);
    FastPathUse use;
    std::vector<Frame> fast = run(img, true, 12, &use, b.sound_out);
    ASSERT_NO_FATAL_FAILURE(expect_same_frames(exact, fast));
    EXPECT_EQ(exact.back().sound.empty(), !b.sound_out);
    // Every fast path took part.
    EXPECT_GT(use.spans, 0u);
    EXPECT_GT(use.batches, 0u);
    EXPECT_EQ(use.sound_bulk > 0, b.sound_out);
    // Past dot 249 only where no board watches the sprite fetches.
    EXPECT_EQ(use.line_tails > 0, b.line_tails) << use.line_tails;
}

INSTANTIATE_TEST_SUITE_P(
    Boards, SpansAgainstExact,
    ::testing::Values(Board{"nrom", 0, 0, true, 0}, Board{"mmc1", 1, 0, true, 0}, Board{"mmc3_bg_low", 4, 0, false, 0},
                      Board{"mmc3_bg_high", 4, 1, false, 0}, Board{"gxrom", 66, 0, true, 0},
                      Board{"nrom_sample_fast", 0, 0, true, 15, true}, Board{"nrom_sample_slow", 0, 0, true, 4, true},
                      Board{"mmc3_sample", 4, 0, false, 12, true}, Board{"nrom_no_sound_out", 0, 0, true, 0, false},
                      Board{"mmc3_sample_no_sound_out", 4, 0, false, 12, false}),
    [](const auto& i) { return std::string(i.param.name); });

// The register loop on each board at each alignment: spans that begin right after
// a register access (owing the access's tick 0), spans through lines where no run
// mode holds (rendering off, the pre-render line, vertical blank after writes), and
// the status reads and sprite-memory writes that keep the run mode, all against
// exact stepping on the interpreter; with more than eight sprites on a line as
// well, so that the overflow flag rises after the cuts.
struct RegsBoard {
    const char* name;
    u16 board;
    u8 bg_high;
    u8 align;
    bool leads;            // spans begin right after register accesses
    bool crowded = false;  // more than eight sprites on a line
};

void PrintTo(const RegsBoard& c, std::ostream* os) { *os << c.name; }

class SpansAfterRegisters : public ::testing::TestWithParam<RegsBoard> {};

TEST_P(SpansAfterRegisters, SameMachineEveryFrame) {
    install_rows(true);
    const RegsBoard& b = GetParam();
    std::vector<u8> img = image(b.board, b.bg_high, 0, true, b.crowded);
    audio_start(48000);
    audio_at_start = cyc_audio;
    ring_at_start = cyc_audio_ring;
    std::vector<Frame> exact = run(img, false, 10, nullptr, true, b.align);
    FastPathUse use;
    std::vector<Frame> fast = run(img, true, 10, &use, true, b.align);
    ASSERT_NO_FATAL_FAILURE(expect_same_frames(exact, fast));
    EXPECT_GT(use.spans, 0u);
    EXPECT_EQ(use.leads > 0, b.leads) << use.leads;
    if (b.crowded) {
        // The flag rose in some frame (it holds until the pre-render line, so the
        // dump at the frame's end shows it).
        int raised = 0;
        for (const Frame& f : exact) raised += f.dump.find("\nppu.overflow 01\n") != std::string::npos;
        EXPECT_GT(raised, 0);
        EXPECT_GT(use.batches, 0u);
    }
    install_rows();
}

INSTANTIATE_TEST_SUITE_P(Boards, SpansAfterRegisters,
                         ::testing::Values(RegsBoard{"nrom_a0", 0, 0, 0, true}, RegsBoard{"nrom_a1", 0, 0, 1, true},
                                           RegsBoard{"nrom_a2", 0, 0, 2, true}, RegsBoard{"nrom_a3", 0, 0, 3, true},
                                           RegsBoard{"mmc1_a1", 1, 0, 1, true}, RegsBoard{"gxrom_a2", 66, 0, 2, true},
                                           // The MMC3 takes them only where tick 0 runs no half-step.
                                           RegsBoard{"mmc3_a0", 4, 1, 0, false}, RegsBoard{"mmc3_a1", 4, 1, 1, true},
                                           RegsBoard{"mmc3_bg_low_a3", 4, 0, 3, true},
                                           // Ten sprites on a line below the cuts: the overflow flag's
                                           // rise after rendering comes back, at every alignment.
                                           RegsBoard{"nrom_crowded_a0", 0, 0, 0, true, true},
                                           RegsBoard{"nrom_crowded_a1", 0, 0, 1, true, true},
                                           RegsBoard{"nrom_crowded_a2", 0, 0, 2, true, true},
                                           RegsBoard{"nrom_crowded_a3", 0, 0, 3, true, true}),
                         [](const auto& i) { return std::string(i.param.name); });

// A machine where a span is granted, so that each case below changes one thing.
class SpanRefusal : public ::testing::Test {
protected:
    void SetUp() override {
        install_rows();
        img = image(0, 0);
        ASSERT_TRUE(cart_load_image(img.data(), img.size()));
        cyc_power_on(0);
        cyc_exec_power_on();
        for (int f = 0; f < 3; ++f) cyc_run_frame();
        // Step to a point mid-line where the picture processor offers a budget.
        for (int i = 0; i < 200000 && !(cyc_hw.tick == 1 && ppu_span_budget() > 0 && ppu_run_mode == PPU_MODE_LINE &&
                                        cyc_span_next_budget() > 0);
             ++i)
            cpu_step();
        ASSERT_GT(cyc_span_next_budget(), 0);
    }
    void TearDown() override {
        cyc_trace.enabled = 0;
        cyc_isolated_mode = 0;
        cyc_timing.extra_scanlines = 0;
        cyc_region.pal = 0;
        cyc_prg_modified = 0;
        cyc_rom_patches = nullptr;
        cyc_rts_hook = nullptr;
        cyc_span_allowed = 0;
        cyc_frame_event_line = -1;
    }
    std::vector<u8> img;
};

TEST_F(SpanRefusal, EachConditionDeniesTheBudget) {
    struct Case {
        const char* what;
        void (*change)();
    };
    static CartState cart;
    static HwState hw;
    static CpuState cpu;
    static ApuState apu;
    cart = cyc_cart;
    hw = cyc_hw;
    cpu = cyc_cpu;
    apu = cyc_apu;
    // clang-format off
    const Case cases[] = {
        {"mid-cycle", [] { cyc_hw.tick = 5; }},
        {"PAL", [] { cyc_region.pal = 1; }},
        {"isolated call", [] { cyc_isolated_mode = 1; }},
        {"tracing", [] { cyc_trace.enabled = 1; }},
        {"extra scanlines", [] { cyc_timing.extra_scanlines = 20; }},
        {"per-cycle board tick", [] { cyc_cart.cycle_tick = 1; }},
        {"disk tick", [] { cyc_cart.disk_tick = 1; }},
        {"other board", [] { cyc_cart.board = 2; }},
        {"IRQ line", [] { cyc_hw.irq_line = 1; }},
        {"MMC3 IRQ output", [] { cyc_cart.board = 4; cyc_cart.irq_out = 1; }},
        {"NMI edge", [] { cyc_cpu.nmi_edge = 1; }},
        {"NMI line about to change", [] { cyc_cpu.nmi_line = static_cast<u8>(!ppu_nmi_output()); }},
        {"frame IRQ not inhibited", [] { cyc_apu.irq_inhibit = 0; cyc_apu.five_step = 0; }},
        {"sample DMA", [] { cyc_apu.dmc_dma = 1; }},
        {"sprite DMA", [] { cyc_apu.oam_dma = 1; }},
        {"MMC1 4 KB banks apart", [] { cyc_cart.board = 1; cyc_cart.ctrl = 0x10; cyc_cart.chr0 = 0; cyc_cart.chr1 = 4; }},
        {"picture processor exact", [] { ppu_run_mode = PPU_MODE_FULL; }},
        {"MMC3 counter about to clock", [] { cyc_cart.board = 4; cyc_ppu.bg_table = 1; cyc_cart.a12 = 0; }},
        {"MMC3 at the sprite fetches", [] { cyc_cart.board = 4; cyc_cart.a12 = 1; cyc_ppu.dot = 250; }},
        {"line mode ending the last visible line", [] { cyc_ppu.scanline = 239; cyc_ppu.dot = 338; }},
        {"frame event at the next line", [] {
             cyc_ppu.dot = 338;
             cyc_frame_event_line = cyc_ppu.scanline + 1;
         }},
        // These two on the MMC3, which spans no further where no mode holds, so
        // that mode 4's own end shows.
        {"vertical blank ending the last blank line", [] {
             cyc_cart.board = 4;
             ppu_run_mode = PPU_MODE_VBLANK;
             cyc_ppu.scanline = 260;
             cyc_ppu.dot = 335;
         }},
        {"frame event at the next blank line", [] {
             cyc_cart.board = 4;
             ppu_run_mode = PPU_MODE_VBLANK;
             cyc_ppu.scanline = 250;
             cyc_ppu.dot = 335;
             cyc_frame_event_line = 251;
         }},
        {"MMC3 owing tick 0 where it runs a half-step", [] {
             cyc_cart.board = 4;
             cyc_hw.tick = CYC_TICK_CYCLE_DONE;
             cyc_hw.align = 2;
         }},
        // Where no run mode holds.
        {"no mode, vertical blank two dots away", [] {
             ppu_run_mode = PPU_MODE_FULL;
             cyc_ppu.scanline = 240;
             cyc_ppu.dot = 339;
         }},
        {"no mode, vertical blank on its way", [] {
             ppu_run_mode = PPU_MODE_FULL;
             cyc_ppu.scanline = 241;
             cyc_ppu.dot = 0;
             cyc_ppu.vblank_pending = 1;
         }},
        {"no mode, the odd-frame skip two dots away", [] {
             ppu_run_mode = PPU_MODE_FULL;
             cyc_ppu.scanline = 261;
             cyc_ppu.dot = 339;
         }},
        {"no mode, frame event at the next line", [] {
             ppu_run_mode = PPU_MODE_FULL;
             cyc_ppu.scanline = 250;
             cyc_ppu.dot = 339;
             cyc_frame_event_line = 251;
         }},
        {"MMC3 with the picture off but not idle", [] {
             cyc_cart.board = 4;
             ppu_run_mode = PPU_MODE_FULL;
             cyc_ppu.show_bg = cyc_ppu.show_spr = 0;
             cyc_ppu.scanline = 100;
         }},
    };
    // clang-format on
    const u8 mode = ppu_run_mode;
    const PpuState ppu = cyc_ppu;
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(cyc_span_next_budget(), 0) << c.what;
        cyc_cart = cart;
        cyc_hw = hw;
        cyc_cpu = cpu;
        cyc_apu = apu;
        cyc_ppu = ppu;
        ppu_run_mode = mode;
        TearDown();
        ASSERT_GT(cyc_span_next_budget(), 0) << "not restored after " << c.what;
    }
}

TEST_F(SpanRefusal, SpansAreNotAllowedOutsideTheirSetting) {
    static CycRomPatch patch{};
    static void (*foreign)() = [] {};
    struct Case {
        const char* what;
        void (*change)();
    };
    const Case cases[] = {
        {"PAL", [] { cyc_region.pal = 1; }},
        {"isolated call", [] { cyc_isolated_mode = 1; }},
        {"tracing", [] { cyc_trace.enabled = 1; }},
        {"extra scanlines", [] { cyc_timing.extra_scanlines = 1; }},
        {"other board", [] { cyc_cart.board = 5; }},
        {"patched program", [] { cyc_prg_modified = 1; }},
        {"read patches", [] { cyc_rom_patches = &patch; }},
        {"foreign RTS hook", [] { cyc_rts_hook = foreign; }},
    };
    const u16 board = cyc_cart.board;
    for (const Case& c : cases) {
        c.change();
        cyc_span_update_allowed();
        EXPECT_EQ(cyc_span_allowed, 0) << c.what;
        cyc_cart.board = board;
        TearDown();
        cyc_span_update_allowed();
        EXPECT_EQ(cyc_span_allowed, 1) << "not restored after " << c.what;
    }
}

// While sample bytes remain a span may run up to the step that asks for the bus
// and no further: the limit the sound processor gives is checked against stepping
// it alone until the request, at every cycle of a few frames of playback.
TEST(SampleFetchLimit, EndsAtTheStepThatAsksForTheBus) {
    install_rows();
    for (u8 rate : {15, 9, 0}) {
        std::vector<u8> img = image(0, 0, static_cast<u8>(0x40 | rate));
        ASSERT_TRUE(cart_load_image(img.data(), img.size()));
        cyc_power_on(0);
        cyc_exec_power_on();
        for (int f = 0; f < 2; ++f) cyc_run_frame();
        int checked = 0;
        for (int i = 0; i < 30000; ++i) {
            cpu_step();
            const i32 limit = apu_span_limit();
            if (limit == 0 || limit == APU_SPAN_UNLIMITED) continue;
            ASSERT_NE(cyc_apu.dmc_bytes, 0) << "rate " << int(rate);
            static ApuState apu;
            static HwState hw;
            static AudioOutState audio;
            static AudioRing ring;
            apu = cyc_apu;
            hw = cyc_hw;
            audio = cyc_audio;
            ring = cyc_audio_ring;
            i32 steps = 0;
            while (!cyc_apu.dmc_dma && steps <= limit) {
                apu_step();
                ++steps;
            }
            cyc_apu = apu;
            cyc_hw = hw;
            cyc_audio = audio;
            cyc_audio_ring = ring;
            ASSERT_EQ(steps, limit) << "rate " << int(rate) << " at cycle " << cyc_hw.cycles;
            ++checked;
        }
        EXPECT_GT(checked, 1000) << "rate " << int(rate);
    }
}

// The sound processor's bulk advance is refused by its own conditions; the result
// is the same either way, but the statistics show whether it ran.
TEST(SoundBulkRefusal, EachConditionStepsOneByOne) {
    struct Case {
        const char* what;
        u16 board;
        std::vector<std::pair<u16, u8>> writes;
        bool bulk;
    };
    const Case cases[] = {
        {"plain", 0, {}, true},
        {"controller strobe held", 0, {{0x4016, 1}}, false},
        {"other board", 2, {}, false},
        {"fast triangle", 0, {{0x4015, 4}, {0x4008, 0xFF}, {0x400A, 0x04}, {0x400B, 0x08}}, false},
        {"fast noise", 0, {{0x4015, 8}, {0x400C, 0x30}, {0x400E, 0x00}, {0x400F, 0x08}}, false},
        {"slow noise", 0, {{0x4015, 8}, {0x400C, 0x30}, {0x400E, 0x08}, {0x400F, 0x08}}, true},
    };
    std::vector<u8> img = image(0, 0);
    for (const Case& c : cases) {
        ASSERT_TRUE(cart_load_image(img.data(), img.size()));
        cyc_power_on(0);
        audio_start(48000);
        cyc_cart.board = c.board;
        for (auto [a, v] : c.writes) apu_write_register(a, v);
        for (int i = 0; i < 8000; ++i) apu_step();  // past a quarter frame: the linear counter loads
        u64 before = apu_event_spans;
        apu_catch_up(400);
        EXPECT_EQ(apu_event_spans > before, c.bulk) << c.what;
        cyc_cart.board = 0;
    }
}

}  // namespace
