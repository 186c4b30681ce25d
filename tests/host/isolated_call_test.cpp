// Isolated routine calls on a loaded cartridge: every way a call ends (return,
// budget, stack, jam) with its event and its one-time report, a scope that
// leaves the machine exactly as it was, nesting and misuse, committed calls that
// keep RAM and registers, and the commit refused after a device-register store.
#include <gtest/gtest.h>

#include <string>

#include "core/cpu.h"
#include "core/event_ring.h"
#include "core/hw.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/run_loop.h"
#include "host/hook_sites.h"
#include "host/isolated_call.h"
#include "host/services.h"
#include "tests/host/mod_rig.h"

namespace {

// Calls routines of a small test cartridge from outside its normal flow and checks what is left
// behind. Calls between cyc_mod_isolate_begin and cyc_mod_isolate_end are undone when the scope
// ends; committed calls are made outside a scope and keep their RAM and registers. The fixture
// loads the cartridge and runs one frame before each test, then puts back the budget, hooks and
// plug-ins, which outlive a single test. The two counters show whether the hook callbacks ran.
int handled_calls;
int rts_hooks;
// Counts before returning, so the result is non-zero from the first call on; the hook test relies
// on that to see the routine's own code passed over.
int handle(u16) { return ++handled_calls; }
void count_rts() { ++rts_hooks; }

// The 0x24 goes to P: interrupt-disable and bit 5 set, carry and decimal clear. The default S of
// 0xF0 fixes which stack bytes a call uses, which the $01F1 poke below counts on.
IsolatedCallRegs regs(u8 a = 0, u8 s = 0xF0) { return {a, 0, 0, s, 0x24, 0}; }

CycEvent newest_event() {
    CycEvent ev{};
    if (cyc_event_count()) cyc_event_get(cyc_event_count() - 1, &ev);
    return ev;
}

class IsolatedCalls : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mod_rig::load());
        cyc_run_frame();
        cyc_mod_set_budget(CYC_MOD_DEFAULT_BUDGET);
    }
    void TearDown() override {
        // Some tests leave their scope open on purpose or stop early at a failed ASSERT, so it is
        // closed here for them.
        cyc_mod_isolate_end();
        cyc_mod_set_budget(CYC_MOD_DEFAULT_BUDGET);
        cyc_set_rts_hook(nullptr);
        cyc_plugin_reset();
        native_install(nullptr);
        hook_sites_bind();
    }
};

TEST_F(IsolatedCalls, EachEndOfACallIsReportedOnceByAddress) {
    struct Case {
        u16 address;
        bool returned;
        u32 result;
        std::string first_report;
    };
    const Case cases[] = {
        {mod_rig::kIncrements, true, 0, ""},
        {mod_rig::kForever, false, 1,
         "[cyc mod] isolated call to $8400 did not return (budget after 2000001 cycles, pc $8400)\n"},
        {mod_rig::kPullsOneMore, false, 2,
         "[cyc mod] isolated call to $8410 did not return (stack after 10 cycles, pc $1260)\n"},
        // How many cycles a jam takes is the processor's business.
        {mod_rig::kJams, false, 3, "[cyc mod] isolated call to $8420 did not return (jam after "},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(cyc_mod_isolate_begin());
        CycModCallStats before;
        cyc_mod_call_stats(&before);
        // The second attempt must fail just as the first did, with its event and its count, but
        // print nothing.
        for (int attempt = 0; attempt < 2; ++attempt) {
            IsolatedCallRegs r = regs();
            // With S at $F0 the return address is pushed to $01F0 and $01EF. After one extra pull,
            // RTS takes its low byte from $01F0 and its high byte from $01F1, giving $125F, and
            // adds 1: the $1260 of the report.
            cyc_hw.ram[0x1F1] = 0x12;  // the high byte the extra pull takes for a return address
            testing::internal::CaptureStderr();
            EXPECT_EQ(cyc_mod_call(c.address, &r), c.returned) << std::hex << c.address;
            std::string err = testing::internal::GetCapturedStderr();
            if (attempt == 0) {
                EXPECT_EQ(err.substr(0, c.first_report.size()), c.first_report);
                // The first newline is also the last character, so the report is one line,
                // whatever follows the prefix compared above.
                EXPECT_EQ(err.find('\n'), err.empty() ? std::string::npos : err.size() - 1);
            } else {
                EXPECT_EQ(err, "") << std::hex << c.address;
            }
            if (c.returned) {
                EXPECT_EQ(r.pc, CYC_MOD_RETURN_PC);
                EXPECT_EQ(r.s, 0xF0);
            } else {
                // Read while the scope is open, since ending it takes the event count back too.
                CycEvent ev = newest_event();
                EXPECT_EQ(ev.kind, CYC_EV_MOD_FAIL);
                EXPECT_EQ(ev.a, c.address);
                EXPECT_EQ(ev.b, c.result);
            }
        }
        CycModCallStats after;
        cyc_mod_call_stats(&after);
        EXPECT_EQ(after.calls - before.calls, 2u);
        EXPECT_EQ(after.failed - before.failed, c.returned ? 0u : 2u);
        cyc_mod_isolate_end();
    }
}

TEST_F(IsolatedCalls, AScopeLeavesTheMachineAsItFoundIt) {
    cyc_hw.ram[0x10] = 3;
    u64 state = cyc_state_hash();
    u64 hw = cyc_hw_hash();
    u64 events = cyc_event_count();
    ASSERT_TRUE(cyc_mod_isolate_begin());
    EXPECT_TRUE(cyc_mod_in_scope());
    // A goes in as 0x55, so the 4 that comes back can only have come from the 3 in RAM.
    IsolatedCallRegs r = regs(0x55);
    ASSERT_TRUE(cyc_mod_call(mod_rig::kIncrements, &r));
    EXPECT_EQ(r.a, 4);
    EXPECT_EQ(r.x, 0x42);
    EXPECT_EQ(cyc_hw.ram[0x10], 4);
    r = regs();
    EXPECT_TRUE(cyc_mod_call(mod_rig::kStoresToPpu, &r));  // a PPU register and RAM change
    cyc_mod_isolate_end();
    EXPECT_FALSE(cyc_mod_in_scope());
    EXPECT_EQ(cyc_state_hash(), state);
    EXPECT_EQ(cyc_hw_hash(), hw);
    EXPECT_EQ(cyc_event_count(), events);
    EXPECT_EQ(cyc_hw.ram[0x10], 3);
}

TEST_F(IsolatedCalls, MisuseIsRefusedWithItsMessage) {
    IsolatedCallRegs r = regs();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(cyc_mod_call(0x8430, &r));
    ASSERT_TRUE(cyc_mod_isolate_begin());
    // The refused begin must leave the outer scope open, which the commit below then runs into.
    EXPECT_FALSE(cyc_mod_isolate_begin());
    EXPECT_TRUE(cyc_mod_in_scope());
    EXPECT_FALSE(cyc_mod_call_commit(0x8430, &r));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[cyc mod] cyc_mod_call($8430) outside cyc_mod_isolate_begin/end\n"
              "[cyc mod] isolated scopes do not nest\n"
              "[cyc mod] cyc_mod_call_commit($8430) inside an isolated scope\n");
}

TEST_F(IsolatedCalls, ABudgetOfZeroAllowsOneCycle) {
    ASSERT_TRUE(cyc_mod_set_budget(0));
    ASSERT_TRUE(cyc_mod_isolate_begin());
    IsolatedCallRegs r = regs();
    testing::internal::CaptureStderr();
    // The budget is tested between instructions: LDA zp runs whole, taking 3 cycles and 2 bytes,
    // so the call stops at $8432 and not at $8430.
    EXPECT_FALSE(cyc_mod_call(mod_rig::kIncrements, &r));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[cyc mod] isolated call to $8430 did not return (budget after 3 cycles, pc $8432)\n");
}

TEST_F(IsolatedCalls, ACommittedCallKeepsRamAndRegistersButNotPcOrStack) {
    cyc_hw.ram[0x10] = 3;
    const u16 pc = cyc_cpu.pc;
    const u8 s = cyc_cpu.s;
    IsolatedCallRegs r = regs(0, 0xE0);
    r.p = 0x24 | 0x01;  // carry set going in; the routine clears it
    ASSERT_TRUE(cyc_mod_call_commit(mod_rig::kIncrements, &r));
    EXPECT_FALSE(cyc_mod_in_scope());
    EXPECT_EQ(cyc_hw.ram[0x10], 4);
    EXPECT_EQ(cyc_cpu.a, 4);
    EXPECT_EQ(cyc_cpu.x, 0x42);
    // CLC drops the carry passed in, which is why the sum is 3 + 1 = 4 and not 5, and the addition
    // sets no new one.
    EXPECT_EQ(cyc_cpu.c, 0);
    EXPECT_EQ(cyc_cpu.pc, pc);
    EXPECT_EQ(cyc_cpu.s, s);
    EXPECT_EQ(r.a, 4);
    EXPECT_EQ(r.pc, CYC_MOD_RETURN_PC);
}

TEST_F(IsolatedCalls, ACommittedCallThatStoresToADeviceKeepsNothing) {
    cyc_hw.ram[0x10] = 3;
    const u64 state = cyc_state_hash();
    IsolatedCallRegs r = regs(0x11);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(cyc_mod_call_commit(mod_rig::kStoresToPpu, &r));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[cyc mod] committed call to $8440 stored to 1 device register(s); not committed\n");
    EXPECT_FALSE(cyc_mod_in_scope());
    EXPECT_EQ(cyc_hw.ram[0x10], 3);
    // A refused commit leaves the caller's A alone as well as the machine.
    EXPECT_EQ(r.a, 0x11);
    EXPECT_EQ(cyc_state_hash(), state);
}

TEST_F(IsolatedCalls, CallsAreTabledPerAddressUntilTheFrameEnds) {
    ASSERT_TRUE(cyc_mod_isolate_begin());
    for (int i = 0; i < 3; ++i) {
        IsolatedCallRegs r = regs();
        ASSERT_TRUE(cyc_mod_call(mod_rig::kIncrements, &r));
    }
    cyc_mod_isolate_end();
    // The calls are tabled outside what the scope undoes, so they survive its end and become one
    // event when the frame ends. The flush further down then finds nothing left to add.
    cyc_run_frame();
    CycEvent ev = newest_event();
    EXPECT_EQ(ev.kind, CYC_EV_MOD_CALL);
    EXPECT_EQ(ev.a, mod_rig::kIncrements);
    EXPECT_EQ(ev.b, 3u);
    // 3 + 2 + 2 + 3 + 2 + 6 = 18 cycles a call, 54 for the three.
    EXPECT_EQ(ev.extra, 3u * 18u);  // LDA zp, CLC, ADC #, STA zp, LDX #, RTS
    u64 events = cyc_event_count();
    cyc_mod_flush_call_events();
    EXPECT_EQ(cyc_event_count(), events);
}

TEST_F(IsolatedCalls, OnlyTheHookedCommitRunsHookSitesAndTheRtsCallback) {
    mod_rig::Program program({{nullptr, mod_rig::kRoutine, 3, mod_rig::routine_crc(mod_rig::kRoutine, 3)}});
    cyc_plugin_reset();
    ASSERT_TRUE(cyc_plugin_register("inc", mod_rig::kRoutine, handle));
    ASSERT_TRUE(hook_sites_bind());
    ASSERT_TRUE(cyc_plugin_enable("inc", true));
    cyc_set_rts_hook(count_rts);
    handled_calls = rts_hooks = 0;
    cyc_hw.ram[0x10] = 0;

    IsolatedCallRegs r = regs();
    ASSERT_TRUE(cyc_mod_call_commit(mod_rig::kRoutine, &r));
    EXPECT_EQ(cyc_hw.ram[0x10], 1);
    EXPECT_EQ(handled_calls + rts_hooks, 0);

    r = regs();
    ASSERT_TRUE(cyc_mod_call_commit_with_hooks(mod_rig::kRoutine, &r));
    // Still 1: the handler's non-zero result stands in for the routine, so its increment does not
    // run a second time, yet the RTS callback does.
    EXPECT_EQ(cyc_hw.ram[0x10], 1);
    EXPECT_EQ(handled_calls, 1);
    EXPECT_EQ(rts_hooks, 1);
    EXPECT_TRUE(hook_sites_active());
}

TEST_F(IsolatedCalls, AKnownStretchIsSkippedOnlyWhenEveryConditionHolds) {
    ASSERT_TRUE(cyc_mod_isolate_begin());
    IsolatedCallRegs r = regs();
    ASSERT_TRUE(cyc_mod_call(mod_rig::kIncrements, &r));  // sets the call's budget
    const u8 code[] = {0xE6, 0x10, 0x60};
    const u8 other[] = {0xE6, 0x11, 0x60};
    for (int i = 0; i < 3; ++i) cyc_hw.ram[0x300 + i] = code[i];
    // The two bytes match the block if $0800 is taken as a mirror of $0000, so the row that runs
    // past the internal RAM can be refused only for its range, not for differing bytes.
    cyc_hw.ram[0x7FF] = code[0];
    cyc_hw.ram[0x000] = code[1];

    struct Case {
        const char* what;
        CycModBlockRange range;
        u64 cycles;
        bool hooks;
        bool ok;
    };
    // The first row meets every condition, and each later one breaks a single condition. The last
    // asks for the whole default budget, part of which the call above has already used.
    const Case cases[] = {
        {"internal RAM holding the bytes", {0x0300, code, 3}, 100, true, true},
        {"hooks not allowed", {0x0300, code, 3}, 100, false, false},
        {"a byte differs", {0x0300, other, 3}, 100, true, false},
        {"empty", {0x0300, code, 0}, 100, true, false},
        {"runs past the internal RAM", {0x07FF, code, 2}, 100, true, false},
        {"no program RAM on this board", {0x6000, code, 1}, 100, true, false},
        {"no cycles", {0x0300, code, 3}, 0, true, false},
        {"more cycles than the budget has left", {0x0300, code, 3}, CYC_MOD_DEFAULT_BUDGET, true, false},
    };
    for (const Case& c : cases) {
        cyc_mod_allow_hooks(c.hooks);
        EXPECT_EQ(cyc_mod_block_check(&c.range, 1, c.cycles), c.ok) << c.what;
    }
    cyc_mod_allow_hooks(true);
    u64 before = cyc_isolated_cycles;
    // Skipping runs no code: it charges the 40 cycles and moves PC to $0303, just past the
    // three-byte block.
    cyc_mod_block_skip(40, 0x0300, 0x0303);
    EXPECT_EQ(cyc_isolated_cycles, before + 40);
    EXPECT_EQ(cyc_cpu.pc, 0x0303);
}

}  // namespace
