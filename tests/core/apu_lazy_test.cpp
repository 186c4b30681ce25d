// Lazy stepping of the sound processor against every step run where it falls
// (apu_exact_only): small programs drive the frame counter in both modes, the
// frame and sample interrupts, $4015 reads, $4017 writes, a playing sample, the
// controller ports and a board with its own sound; the two runs must agree on the
// sound record, the interrupt line in every cycle, the machine and the samples.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/apu.h"
#include "core/audio_out.h"
#include "core/cpu.h"
#include "core/dma.h"
#include "core/hw.h"
#include "core/loader.h"
#include "core/machine.h"
#include "core/native.h"
#include "core/run_loop.h"
#include "core/trace.h"
#include "tests/support/testing.h"

namespace {

struct Write {
    u16 address;
    u8 value;
};

struct Case {
    const char* name;
    u16 board;
    std::vector<Write> setup;
    std::vector<u8> body;  // runs once every pass of the main loop
    bool cli;
    bool sound_out;
    bool lazy;  // lazy stepping takes part
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Every 64th pass: LDA $4015 / LDY $12 / STA $0300,Y / INC $12.
const std::vector<u8> kReadStatus = {0xA5, 0x10, 0x29, 0x3F, 0xD0, 0x0A, 0xAD, 0x15,
                                     0x40, 0xA4, 0x12, 0x99, 0x00, 0x03, 0xE6, 0x12};
// Every 256th pass: $4017 = the next of $00, $80, $40, $C0 (table at $E400).
const std::vector<u8> kModeWrites = {0xA5, 0x10, 0xC9, 0x80, 0xD0, 0x0B, 0xA5, 0x11, 0x29,
                                     0x03, 0xAA, 0xBD, 0x00, 0xE4, 0x8D, 0x17, 0x40};
// Every 256th pass: pulse 1's length reloaded.
const std::vector<u8> kReload = {0xA5, 0x10, 0xC9, 0x40, 0xD0, 0x05, 0xA9, 0x18, 0x8D, 0x03, 0x40};
// Strobe, then three reads of the ports into $20-$22.
const std::vector<u8> kPads = {0xA9, 0x01, 0x8D, 0x16, 0x40, 0xA9, 0x00, 0x8D, 0x16, 0x40, 0xAD, 0x16, 0x40,
                               0x85, 0x20, 0xAD, 0x16, 0x40, 0x85, 0x21, 0xAD, 0x17, 0x40, 0x85, 0x22};

std::vector<u8> join(std::initializer_list<std::vector<u8>> parts) {
    std::vector<u8> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Pulse 1 and noise counting their lengths, the triangle held.
const std::vector<Write> kChannels = {{0x4015, 0x0F}, {0x0014, 0x0F}, {0x4000, 0x1F}, {0x4002, 0x40},
                                      {0x4003, 0x18}, {0x4008, 0x84}, {0x400A, 0x30}, {0x400B, 0x40},
                                      {0x400C, 0x1A}, {0x400E, 0x05}, {0x400F, 0x08}};

std::vector<Write> with(std::vector<Write> a, std::initializer_list<Write> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// All code in the last 8 KB, which every board here keeps fixed: reset at $E000,
// the main loop at $E100 (a pass counter in $10/$11, then the body), the interrupt
// handler at $E200 (logs $4015, writes $4015 from $14), a 17-byte sample at $C000.
std::vector<u8> image(const Case& c) {
    kt::InesSpec s;
    s.board = c.board;
    std::vector<u8> img = kt::ines_header(s);
    std::vector<u8> prg(32768, 0xEA);
    std::vector<u8> reset = {0x78, 0xD8, 0xA2, 0xFF, 0x9A};
    for (const Write& w : c.setup) {
        const u8 op[] = {0xA9, w.value, 0x8D, static_cast<u8>(w.address), static_cast<u8>(w.address >> 8)};
        reset.insert(reset.end(), op, op + 5);
    }
    if (c.cli) reset.push_back(0x58);
    reset.insert(reset.end(), {0x4C, 0x00, 0xE1});
    std::vector<u8> loop = join({{0xE6, 0x10, 0xD0, 0x02, 0xE6, 0x11}, c.body, {0x4C, 0x00, 0xE1}});
    const std::vector<u8> irq = {0x48, 0x98, 0x48, 0xAD, 0x15, 0x40, 0xA4, 0x13, 0x99, 0x00, 0x04,
                                 0xE6, 0x13, 0xA5, 0x14, 0x8D, 0x15, 0x40, 0x68, 0xA8, 0x68, 0x40};
    std::memcpy(prg.data() + 0x6000, reset.data(), reset.size());
    std::memcpy(prg.data() + 0x6100, loop.data(), loop.size());
    std::memcpy(prg.data() + 0x6200, irq.data(), irq.size());
    prg[0x6300] = 0x40;
    const u8 modes[] = {0x00, 0x80, 0x40, 0xC0};
    std::memcpy(prg.data() + 0x6400, modes, sizeof modes);
    for (int i = 0; i < 64; ++i) prg[0x4000 + i] = static_cast<u8>(i * 0x5B + 0x1D);
    const u8 vectors[] = {0x00, 0xE3, 0x00, 0xE0, 0x00, 0xE2};
    std::memcpy(prg.data() + 0x7FFA, vectors, sizeof vectors);
    img.insert(img.end(), prg.begin(), prg.end());
    img.resize(img.size() + 8192, 0);
    return img;
}

struct Frame {
    std::vector<u8> apu;
    std::vector<u8> irq_line;  // in every cycle
    u64 state;
    std::vector<i16> sound;
};

std::vector<u8>* irq_log;
u64 lazy_cycles;

AudioOutState audio_at_start;
AudioRing ring_at_start;

std::vector<Frame> run(const Case& c, bool exact, int frames) {
    const std::vector<u8> img = image(c);
    EXPECT_TRUE(cart_load_image(img.data(), img.size()));
    native_install(nullptr);
    apu_exact_only = exact ? 1 : 0;
    // The output stage keeps its filters and ring across starts (and the step at
    // power-on sees whether it runs), so both runs begin from one copy.
    cyc_audio = audio_at_start;
    cyc_audio_ring = ring_at_start;
    cyc_power_on(0);
    cyc_exec_power_on();
    audio_start(c.sound_out ? 48000 : 0);
    cyc_trace.enabled = 1;
    cyc_trace.cycle_hook = [](const TraceCycleRecord*, u8) {
        irq_log->push_back(cyc_hw.irq_line);
        if (apu_defer_pending) ++lazy_cycles;
    };
    std::vector<Frame> out;
    for (int f = 0; f < frames; ++f) {
        Frame fr;
        irq_log = &fr.irq_line;
        input_set_port(0, static_cast<u8>(0x5A ^ (f * 0x31)));
        cyc_run_frame();
        // The record exactly as the machine holds it: nothing here runs counted steps.
        fr.apu.assign(reinterpret_cast<const u8*>(&cyc_apu), reinterpret_cast<const u8*>(&cyc_apu) + sizeof cyc_apu);
        fr.state = cyc_state_hash();
        i16 buf[4096];
        for (i32 n; (n = audio_read(buf, 4096)) > 0;) fr.sound.insert(fr.sound.end(), buf, buf + n);
        out.push_back(std::move(fr));
    }
    cyc_trace.enabled = 0;
    cyc_trace.cycle_hook = nullptr;
    apu_exact_only = 0;
    audio_start(0);
    // Leave no interrupt flag or sample fetch for the bare-machine tests that follow.
    apu_power_on();
    return out;
}

class ApuLazyAgainstExact : public ::testing::TestWithParam<Case> {};

TEST_P(ApuLazyAgainstExact, SameEveryCycleAndFrame) {
    const Case& c = GetParam();
    audio_start(48000);
    audio_at_start = cyc_audio;
    ring_at_start = cyc_audio_ring;
    lazy_cycles = 0;
    const std::vector<Frame> exact = run(c, true, 8);
    EXPECT_EQ(lazy_cycles, 0u);
    const std::vector<Frame> lazy = run(c, false, 8);
    EXPECT_EQ(lazy_cycles > 0, c.lazy) << lazy_cycles;
    ASSERT_EQ(exact.size(), lazy.size());
    for (size_t f = 0; f < exact.size(); ++f) {
        ASSERT_EQ(exact[f].irq_line.size(), lazy[f].irq_line.size()) << "frame " << f;
        size_t first = 0;
        while (first < exact[f].irq_line.size() && exact[f].irq_line[first] == lazy[f].irq_line[first]) ++first;
        EXPECT_EQ(first, exact[f].irq_line.size()) << "interrupt line differs at cycle " << first << " of frame " << f;
        EXPECT_TRUE(exact[f].apu == lazy[f].apu) << "sound record of frame " << f;
        EXPECT_EQ(exact[f].state, lazy[f].state) << "frame " << f;
        EXPECT_TRUE(exact[f].sound == lazy[f].sound) << "samples of frame " << f;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(exact.back().sound.empty(), !c.sound_out);
    // The programs did what they are for: interrupts taken, status read.
    u8 ram[2048];
    std::memcpy(ram, cyc_ram(), sizeof ram);
    if (c.cli) {
        EXPECT_GT(ram[0x13], 0) << "no interrupt was taken";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ApuLazyAgainstExact,
    // clang-format off
    ::testing::Values(
        // Four-step sequence with the frame interrupt on, acknowledged by the handler's read.
        Case{"four_step_irq", 0, with(kChannels, {{0x4017, 0x00}}), kReadStatus, true, true, true},
        Case{"four_step_irq_quiet_out", 1, with(kChannels, {{0x4017, 0x00}}), kReadStatus, true, false, true},
        // Five-step sequence; lengths run out and are reloaded.
        Case{"five_step_lengths", 0, with(kChannels, {{0x4017, 0x80}}), join({kReadStatus, kReload}), true, true,
             true},
        // Interrupt disabled in the processor: the frame flag holds the line, read now and then.
        Case{"four_step_flag_held", 0, with(kChannels, {{0x4017, 0x00}}), {}, false, true, true},
        Case{"four_step_flag_held_read", 0, with(kChannels, {{0x4017, 0x00}}), kReadStatus, false, false, true},
        // Frame interrupt inhibited: the flag rises and is read without the line.
        Case{"four_step_inhibited", 66, with(kChannels, {{0x4017, 0x40}}), kReadStatus, false, false, true},
        // $4017 written in every mode while the sequence runs.
        Case{"mode_writes", 4, kChannels, join({kModeWrites, kReadStatus}), true, true, true},
        // A sample that ends with its interrupt, restarted by the handler.
        Case{"sample_irq", 0,
             with(kChannels, {{0x4017, 0x40}, {0x4010, 0x8E}, {0x4012, 0x00}, {0x4013, 0x01}, {0x0014, 0x1F},
                              {0x4015, 0x1F}}),
             kReadStatus, true, false, true},
        Case{"sample_loop_sound_out", 0,
             with(kChannels, {{0x4017, 0x40}, {0x4010, 0x4F}, {0x4012, 0x00}, {0x4013, 0x01}, {0x4015, 0x1F},
                              {0x4000, 0xBF}, {0x4008, 0xFF}, {0x400C, 0x3F}}),
             {}, false, true, true},
        // The controller ports, strobed and read every pass.
        Case{"controller_ports", 0, with(kChannels, {{0x4017, 0x40}}), kPads, false, true, true},
        // A board with its own sound mixes into every sample as it falls: no lazy stepping.
        Case{"board_sound", 24,
             with(kChannels, {{0x4017, 0x40}, {0x9000, 0x3F}, {0x9001, 0x40}, {0x9002, 0x80}}), {}, false, true,
             false}),
    // clang-format on
    [](const auto& i) { return std::string(i.param.name); });

// A span asks how far it may run and hands its cycles back as one catch-up. With
// steps counted, the answer must still be the step that asks for the sample's
// bus cycle, and catching up that many must leave the request where the next
// access looks for it (one fewer must not).
TEST(ApuLazySpans, LimitAndCatchUpEndAtTheBusRequest) {
    for (u8 rate : {0x4F, 0x49, 0x40}) {
        const Case c{"sample",
                     0,
                     with(kChannels, {{0x4017, 0x40}, {0x4010, rate}, {0x4012, 0x00}, {0x4013, 0x01}, {0x4015, 0x1F}}),
                     {},
                     false,
                     false,
                     true};
        const std::vector<u8> img = image(c);
        ASSERT_TRUE(cart_load_image(img.data(), img.size()));
        native_install(nullptr);
        cyc_power_on(0);
        cyc_exec_power_on();
        audio_start(0);
        cyc_run_frame();  // past the set-up
        apu_defer_begin();
        static ApuState apu;
        static HwState hw;
        int checked = 0;
        for (int i = 0; i < 30000; ++i) {
            cpu_step();
            if (apu_defer_budget == 0) continue;
            const i32 limit = apu_span_limit();
            if (limit == 0 || limit == APU_SPAN_UNLIMITED) continue;
            ASSERT_NE(cyc_apu.dmc_bytes, 0) << "rate " << int(rate);
            apu = cyc_apu;
            hw = cyc_hw;
            const u32 pending = apu_defer_pending, budget = apu_defer_budget;
            for (i32 n : {limit, limit - 1}) {
                apu_catch_up(static_cast<u32>(n));
                // The next access reads the request straight from the record.
                if (n < limit) apu_sync();
                ASSERT_EQ(cyc_apu.dmc_dma, n == limit ? 1 : 0)
                    << "rate " << int(rate) << ", " << n << " of " << limit << " at cycle " << cyc_hw.cycles;
                cyc_apu = apu;
                cyc_hw = hw;
                apu_defer_pending = pending;
                apu_defer_budget = budget;
            }
            // The counted steps are still to run; the next cycle sets a new budget.
            apu_defer_budget = 0;
            ++checked;
        }
        apu_defer_end();
        EXPECT_GT(checked, 1000) << "rate " << int(rate);
    }
    apu_power_on();
}

}  // namespace
