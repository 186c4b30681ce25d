// Hook sites on a running machine: binding with its refusals and their lines,
// a plugin that handles the routine (the caller resumes after its JSR), one that
// passes (the routine runs once), the code check before any plugin runs, the
// armed flag, the per-frame event, and a start refused for a stray plugin.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "core/event_ring.h"
#include "core/hw.h"
#include "core/run_loop.h"
#include "host/hook_sites.h"
#include "host/isolated_call.h"
#include "host/services.h"
#include "tests/app/app_rig.h"
#include "tests/host/host_rig.h"
#include "tests/host/mod_rig.h"

namespace {

using mod_rig::kRoutine;

// What the plugin callbacks below leave for the test to read. The callbacks are plain functions
// that receive only a pc, so their results have to go through this global, which SetUp clears
// before each test.
struct Seen {
    int calls = 0;
    u16 pc = 0;
    u8 s = 0;
};
Seen seen;
int rts_hooks;

// Returning 1 claims the call: the routine is then skipped and the caller goes on. The stack
// pointer is copied here because it can only be seen at hook time while the callback runs.
int handle(u16 pc) {
    ++seen.calls;
    seen.pc = pc;
    seen.s = cyc_cpu.s;
    return 1;
}
// Returning 0 declines the call, so the routine still runs after the callback has counted it.
int pass(u16 pc) {
    ++seen.calls;
    seen.pc = pc;
    return 0;
}
void count_rts() { ++rts_hooks; }

class HookSites : public testing::Test {
protected:
    void SetUp() override {
        cyc_plugin_reset();
        seen = {};
        rts_hooks = 0;
        ASSERT_TRUE(mod_rig::load());
    }
    // Undoes the global state in order. Binding comes last because it works from the registered
    // plugins and the installed program; with both cleared first, no site or plugin of this test
    // stays bound for the next one.
    void TearDown() override {
        cyc_set_rts_hook(nullptr);
        cyc_plugin_reset();
        native_install(nullptr);
        hook_sites_bind();
    }
    // Builds a row whose checksum is taken from the three bytes now at `pc`, so the code check
    // passes. It needs the machine loaded first, which SetUp does. A null name makes a site that
    // accepts a plugin of any name.
    static HookSiteRow site(const char* name, u16 pc = kRoutine) { return {name, pc, 3, mod_rig::routine_crc(pc, 3)}; }
};

struct BindCase {
    const char* what;
    std::vector<HookSiteRow> sites;
    std::vector<std::pair<const char*, u16>> plugins;
    bool ok;
    std::string err;
};

// Binding must place each registered plugin at a declared site. One that finds no place makes the
// bind return false, with the reason on stderr.
TEST_F(HookSites, BindingRefusesPluginsThatLandNowhere) {
    static const char* nine[] = {"n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9"};
    std::vector<std::pair<const char*, u16>> nine_at_routine;
    // The ninth name exceeds the limit of eight plugins for one site, so n1 to n8 are placed and
    // n9 is the one reported.
    for (const char* n : nine) nine_at_routine.push_back({n, kRoutine});
    const std::string nowhere =
        "[cyc hooks] plugin stray registered at $8200: this program declares no such "
        "[[mod_function_hook]] site (game.toml)\n";
    // A refusal can take two lines: first the particular reason (wrong pc, or site full), then the
    // general line for the plugin left without a site. For `inc` at $8201 the name matches the
    // site but the pc does not, so both lines appear. An accepted set must print nothing.
    const BindCase cases[] = {
        {"unnamed site takes any plugin at its pc", {site(nullptr)}, {{"a", kRoutine}, {"b", kRoutine}}, true, ""},
        {"named site takes its namesake", {site("inc")}, {{"inc", kRoutine}}, true, ""},
        {"no sites declared", {}, {{"stray", kRoutine}}, false, nowhere},
        {"named site takes no other name", {site("inc")}, {{"stray", kRoutine}}, false, nowhere},
        {"namesake at another pc",
         {site("inc")},
         {{"inc", 0x8201}},
         false,
         "[cyc hooks] plugin inc registered at $8201, but game.toml declares that site at $8200\n"
         "[cyc hooks] plugin inc registered at $8201: this program declares no such [[mod_function_hook]] site "
         "(game.toml)\n"},
        {"nine plugins at one site",
         {site(nullptr)},
         nine_at_routine,
         false,
         "[cyc hooks] more than 8 plugins at site  $8200\n"
         "[cyc hooks] plugin n9 registered at $8200: this program declares no such [[mod_function_hook]] site "
         "(game.toml)\n"},
    };
    for (const BindCase& c : cases) {
        // Without this reset the plugins of the previous case would still be registered and would
        // change this one's result.
        cyc_plugin_reset();
        mod_rig::Program program(c.sites);
        for (auto& [name, pc] : c.plugins) ASSERT_TRUE(cyc_plugin_register(name, pc, pass)) << c.what;
        // Capture starts only after registration, so the compared text is what binding alone
        // prints.
        testing::internal::CaptureStderr();
        EXPECT_EQ(hook_sites_bind(), c.ok) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.what;
    }
}

TEST_F(HookSites, AHandledRoutineReturnsToTheInstructionAfterItsCall) {
    mod_rig::Program program({site("inc")});
    ASSERT_TRUE(cyc_plugin_register("inc", kRoutine, handle));
    ASSERT_TRUE(hook_sites_bind());
    // Registering and binding do not arm a plugin; it has to be enabled as well before its
    // callback runs.
    ASSERT_TRUE(cyc_plugin_enable("inc", true));
    cyc_set_rts_hook(count_rts);
    cyc_run_frame();
    cyc_run_frame();

    // Zero calls would satisfy the equalities below without proving anything, so the test stops
    // here unless the site was reached at least twice.
    ASSERT_GT(seen.calls, 1);
    EXPECT_EQ(seen.pc, kRoutine);
    // JSR pushes two bytes, so a stack pointer of $FF before the call reads $FD here.
    EXPECT_EQ(seen.s, 0xFD);                  // inside the routine, below the return address
    EXPECT_EQ(cyc_hw.ram[0x10], 0);           // the routine itself never ran
    EXPECT_EQ(cyc_hw.ram[0x11], seen.calls);  // every call came back to $8006
    // A handled call must still count as a return: the RTS hook fires once for each callback
    // although the routine's own RTS was never executed.
    EXPECT_EQ(rts_hooks, seen.calls);
    CycModHookStats st;
    cyc_mod_hook_stats(-1, &st);
    EXPECT_EQ(st.callbacks, static_cast<u64>(seen.calls));
    EXPECT_EQ(st.handled, static_cast<u64>(seen.calls));
    EXPECT_EQ(st.mismatches, 0u);
    // The counts read above belong to index -1 and must not show up under index 0. The counters
    // are unsigned, so one sum of zero covers the three.
    cyc_mod_hook_stats(0, &st);
    EXPECT_EQ(st.callbacks + st.handled + st.mismatches, 0u);
}

TEST_F(HookSites, APassingPluginLetsTheRoutineRunOncePerCall) {
    mod_rig::Program program({site(nullptr)});
    ASSERT_TRUE(cyc_plugin_register("watch", kRoutine, pass));
    ASSERT_TRUE(hook_sites_bind());
    ASSERT_TRUE(cyc_plugin_enable("watch", true));
    cyc_run_frame();
    cyc_run_frame();
    ASSERT_GT(seen.calls, 1);
    // $10 is the routine's own counter. Equality shows that a declined call neither skips the
    // routine nor runs it twice.
    EXPECT_EQ(cyc_hw.ram[0x10], seen.calls);
    CycModHookStats st;
    cyc_mod_hook_stats(-1, &st);
    EXPECT_EQ(st.handled, 0u);
}

TEST_F(HookSites, SitesWhoseCodeDiffersAreSkippedAndCounted) {
    // The first row has the right length but one flipped checksum bit. The second pairs the
    // checksum of 3 bytes with a length of 17, so the check covers more code than the checksum was
    // made from.
    const HookSiteRow rows[] = {
        {nullptr, kRoutine, 3, mod_rig::routine_crc(kRoutine, 3) ^ 1},
        {nullptr, kRoutine, 17, mod_rig::routine_crc(kRoutine, 3)},
    };
    for (const HookSiteRow& row : rows) {
        cyc_plugin_reset();
        // The last check compares this row's mismatches with the routine's counter in RAM, so the
        // second row needs a fresh load rather than the counter left by the first.
        ASSERT_TRUE(mod_rig::load());
        seen = {};
        mod_rig::Program program({row});
        ASSERT_TRUE(cyc_plugin_register("inc", kRoutine, handle));
        // Binding succeeds even though the code differs. The difference is found when the site is
        // reached, not here.
        ASSERT_TRUE(hook_sites_bind());
        ASSERT_TRUE(cyc_plugin_enable("inc", true));
        cyc_run_frame();
        EXPECT_EQ(seen.calls, 0) << int(row.code_length);
        CycModHookStats st;
        cyc_mod_hook_stats(-1, &st);
        EXPECT_GT(st.mismatches, 0u);
        // One mismatch for each run of the routine: a skipped site leaves the call to the game's
        // own code.
        EXPECT_EQ(st.mismatches, cyc_hw.ram[0x10]);
    }
}

TEST_F(HookSites, WithEveryPluginDisabledNothingIsArmed) {
    mod_rig::Program program({site(nullptr)});
    ASSERT_TRUE(cyc_plugin_register("inc", kRoutine, handle));
    ASSERT_TRUE(hook_sites_bind());
    // The plugin is bound but was never enabled, and that alone must keep the armed flag at 0.
    EXPECT_FALSE(hook_sites_active());
    EXPECT_EQ(cyc_hook_sites_armed, 0);
    cyc_run_frame();
    EXPECT_EQ(seen.calls, 0);
    EXPECT_GT(cyc_hw.ram[0x10], 0);

    cyc_plugin_enable("inc", true);
    EXPECT_TRUE(hook_sites_active());
    // Suspension wins over an enabled plugin. It is lifted again before the disable call so that
    // the final check can only be explained by the disabling.
    hook_sites_suspend(true);
    EXPECT_FALSE(hook_sites_active());
    hook_sites_suspend(false);
    cyc_plugin_disable_all();
    EXPECT_FALSE(hook_sites_active());
}

TEST_F(HookSites, EachFrameRecordsItsCallsOfASite) {
    mod_rig::Program program({site(nullptr)});
    ASSERT_TRUE(cyc_plugin_register("inc", kRoutine, handle));
    ASSERT_TRUE(hook_sites_bind());
    ASSERT_TRUE(cyc_plugin_enable("inc", true));
    cyc_run_frame();
    // `seen.calls` runs on over both frames, so the second frame's share is the difference.
    int first = seen.calls;
    cyc_run_frame();
    CycEvent ev{};
    // The newest event must be the one for the second frame.
    ASSERT_TRUE(cyc_event_get(cyc_event_count() - 1, &ev));
    EXPECT_EQ(ev.kind, CYC_EV_MOD_HOOK);
    EXPECT_EQ(ev.a, kRoutine);
    u32 second = static_cast<u32>(seen.calls - first);
    // The call count sits in the upper 16 bits: 5 calls would give 0x00050000, with 5 again in
    // `extra`.
    EXPECT_EQ(ev.b, second << 16 | 0);
    EXPECT_EQ(ev.extra, second);
}

// No program with sites is installed here, so the plugin has nowhere to land. The run happens in
// this process and therefore sees the plugin registered by the test. Stderr holds the line from
// binding, then the host's own line that ends the start.
TEST_F(HookSites, AStrayPluginStopsTheStart) {
    host_rig::ScratchDir dir;
    std::string rom = dir.file("game.nes");
    host_rig::write_bytes(rom, mod_rig::image());
    ASSERT_TRUE(cyc_plugin_register("stray", kRoutine, pass));
    host_rig::RunResult r = host_rig::run_main({rom, "--frames", "1", "--no-save"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err,
              "[cyc hooks] plugin stray registered at $8200: this program declares no such [[mod_function_hook]] "
              "site (game.toml)\n"
              "[cyc hooks] a mod plugin is registered for a hook site this program does not declare; fix "
              "game.toml [[mod_function_hook]] or the plugin\n");
}

TEST_F(HookSites, AHeadlessRunReportsItsSitesAndCalls) {
    host_rig::ScratchDir dir;
    std::string rom = dir.file("game.nes");
    host_rig::write_bytes(rom, mod_rig::image());
    mod_rig::Program program({site("inc")});
    ASSERT_TRUE(cyc_plugin_register("inc", kRoutine, handle));
    // The test never binds: the run has to do that itself from the installed program and the
    // registered plugin.
    ASSERT_TRUE(cyc_plugin_enable("inc", true));
    host_rig::RunResult r = host_rig::run_main({rom, "--frames", "3", "--no-save"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_GT(seen.calls, 0);
    CycModHookStats h;
    cyc_mod_hook_stats(-1, &h);
    EXPECT_EQ(h.handled, static_cast<u64>(seen.calls));
    // The isolated call figures are not known in advance, so they are read back after the run and
    // put into the expected line. The hook figures are checked against the test's own count.
    CycModCallStats c;
    cyc_mod_call_stats(&c);
    char line[256];
    std::snprintf(line, sizeof line,
                  "mod hooks: 1 sites, %d callbacks run, %d handled, 0 content mismatches; isolated calls: %llu in "
                  "%llu scopes, %llu cycles, %llu failed\n",
                  seen.calls, seen.calls, static_cast<unsigned long long>(c.calls),
                  static_cast<unsigned long long>(c.scopes), static_cast<unsigned long long>(c.cycles),
                  static_cast<unsigned long long>(c.failed));
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
}

}  // namespace
