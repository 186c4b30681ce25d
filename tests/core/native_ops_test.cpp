// The translator's output for the fixtures, compiled into this test and run
// against the interpreter on the same cartridge: the instruction fixture (every
// official instruction and addressing mode, interrupts, page crossings, an
// untranslated opcode) and the bank fixture (code that switches the bank it runs
// from). Per frame the machine hashes, and with tracing the digest of every bus
// cycle, must agree; with spans, with tracing, and with the RAM read and RTS
// hooks installed.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/bus.h"
#include "core/cpu.h"
#include "core/loader.h"
#include "core/machine.h"
#include "core/native.h"
#include "core/run_loop.h"
#include "core/trace.h"
#include "tests/support/testing.h"

extern const GeneratedProgram native_ops_program;
extern const GeneratedProgram native_banks_program;

namespace {

constexpr int kFrames = 120;

u64 ram_hook_calls;
u64 rts_hook_calls;

// Changes what the program loads from a few addresses, so a hook call skipped,
// doubled or made with the wrong pc shows in the machine state.
u8 ram_hook(u16 pc, u16 address, u8 value) {
    ++ram_hook_calls;
    return (address & 0x0F) == 3 ? static_cast<u8>(value ^ (pc & 0xFF)) : value;
}

void rts_hook() { ++rts_hook_calls; }

struct Outcome {
    std::vector<std::tuple<u64, u64, u64>> frames;  // state hash, hw hash, trace digest
    u64 native_cycles;
    u64 spans;
    u64 ram_hooks;
    u64 rts_hooks;
};

Outcome run(const char* cart, const GeneratedProgram* program, bool native, bool traced, bool hooks) {
    std::vector<u8> image = kt::read_file(cart);
    EXPECT_TRUE(cart_load_image(image.data(), image.size()));
    native_install(native ? program : nullptr);
    cyc_interp_spans = native ? 1 : 0;  // the interpreter as the reference: no spans
    cyc_power_on(0);
    cyc_exec_power_on();
    cyc_trace.enabled = traced;
    cyc_ram_read_hook = hooks ? ram_hook : nullptr;
    cyc_rts_hook = hooks ? rts_hook : nullptr;
    ram_hook_calls = rts_hook_calls = 0;
    const u64 native_before = cyc_exec_stats.native_cycles;
    const u64 spans_before = cyc_span_count;

    Outcome r{};
    for (int k = 0; k < kFrames; ++k) {
        cyc_run_frame();
        r.frames.emplace_back(cyc_state_hash(), cyc_hw_hash(), cyc_trace.digest);
    }
    r.native_cycles = cyc_exec_stats.native_cycles - native_before;
    r.spans = cyc_span_count - spans_before;
    r.ram_hooks = ram_hook_calls;
    r.rts_hooks = rts_hook_calls;

    cyc_trace.enabled = 0;
    cyc_ram_read_hook = nullptr;
    cyc_rts_hook = nullptr;
    cyc_interp_spans = 1;
    native_install(nullptr);
    // Later tests on a bare machine must not inherit the fixture's NMI.
    cyc_power_on(0);
    return r;
}

TEST(NativeOps, TranslatedProgramsMatchTheInterpreter) {
    struct Fixture {
        const char* cart;
        const GeneratedProgram* program;
    };
    struct Case {
        const char* name;
        bool traced;
        bool hooks;
    };
    const Fixture fixtures[] = {
        {KESTROVA_NATIVE_OPS_CART, &native_ops_program},
        {KESTROVA_NATIVE_BANKS_CART, &native_banks_program},
    };
    const Case cases[] = {
        {"spans", false, false},
        {"traced bus cycles", true, false},
        {"RAM read and RTS hooks", false, true},
    };
    for (const Fixture& fx : fixtures) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(fx.program->program_name) + ": " + c.name);
            Outcome interp = run(fx.cart, fx.program, false, c.traced, c.hooks);
            Outcome native = run(fx.cart, fx.program, true, c.traced, c.hooks);
            EXPECT_EQ(interp.native_cycles, 0u);
            EXPECT_GT(native.native_cycles, 0u);
            ASSERT_EQ(interp.frames.size(), native.frames.size());
            for (size_t k = 0; k < interp.frames.size(); ++k)
                ASSERT_EQ(interp.frames[k], native.frames[k]) << "first difference at frame " << k;
            EXPECT_EQ(interp.ram_hooks, native.ram_hooks);
            EXPECT_EQ(interp.rts_hooks, native.rts_hooks);
            if (c.hooks) {
                EXPECT_GT(native.ram_hooks, 0u);
            }
            // Spans exist only without tracing and without a foreign RTS hook.
            if (!c.traced && !c.hooks) {
                EXPECT_GT(native.spans, 0u);
            }
        }
    }
}

}  // namespace
