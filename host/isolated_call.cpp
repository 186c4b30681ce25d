// Isolated routine calls. A scope freezes the devices, snapshots the machine and
// restores it at its end, so a routine can be asked for its answer without the
// running game noticing. The routine returns to a sentinel address outside any
// code, which is how the run loop knows it is done; a budget, a stack underflow
// or a jam ends a call that never gets there.
#include "host/isolated_call.h"

#include <cstdio>
#include <cstring>

#include "cart/cart.h"
#include "core/apu.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/event_ring.h"
#include "core/hw.h"
#include "core/run_loop.h"
#include "core/trace.h"
#include "host/hook_sites.h"
#include "host/state.h"

namespace {

constexpr int CALL_TABLE_MAX = 64;
constexpr int REPORTED_MAX = 64;

struct CallEntry {
    u16 address;
    u32 calls;
    u32 cycles;
};

struct Scope {
    u64 budget = CYC_MOD_DEFAULT_BUDGET;
    u8 saved_trace;
    MachineSnapshot* snapshot;
    u32 snapshot_vrc7_size;
    CycModCallStats stats;
    CallEntry table[CALL_TABLE_MAX];
    int table_count;
    u16 reported[REPORTED_MAX];
    int reported_count;
};

Scope scope;

// The RAM a committed call may keep, as the routine left it.
u8 kept_ram[sizeof cyc_hw.ram];
u8 kept_prg_ram[sizeof cyc_cart.prg_ram];

u32 chr_ram_size() { return cyc_cart.chr && cyc_cart.chr_ram_size ? cyc_cart.chr_ram_size : 0; }

bool ensure_snapshot() {
    if (scope.snapshot && machine_snapshot_chr_ram_size(scope.snapshot) == chr_ram_size() &&
        scope.snapshot_vrc7_size == vrc7_state_size())
        return true;
    machine_snapshot_free(scope.snapshot);
    scope.snapshot = machine_snapshot_new();
    scope.snapshot_vrc7_size = vrc7_state_size();
    return scope.snapshot != nullptr;
}

const char* result_name(int result) {
    switch (result) {
    case 1: return "budget";
    case 2: return "stack";
    default: return "jam";
    }
}

// True the first time an address fails while the table has room, and always once it is full.
bool first_report(u16 address) {
    for (int i = 0; i < scope.reported_count; ++i)
        if (scope.reported[i] == address) return false;
    if (scope.reported_count < REPORTED_MAX) scope.reported[scope.reported_count++] = address;
    return true;
}

void table_add(u16 address, u64 cycles) {
    for (int i = 0; i < scope.table_count; ++i) {
        if (scope.table[i].address == address) {
            ++scope.table[i].calls;
            scope.table[i].cycles += static_cast<u32>(cycles);
            return;
        }
    }
    if (scope.table_count < CALL_TABLE_MAX) scope.table[scope.table_count++] = {address, 1, static_cast<u32>(cycles)};
}

void write_back(u8* byte, u32 watch, u8 value) {
    if (watch < CYC_WRITE_WATCH_SIZE && cyc_write_watch[watch] && *byte != value && cyc_write_watch_cb)
        cyc_write_watch_cb(watch, value, cyc_write_watch);
    *byte = value;
}

bool commit(u16 address, IsolatedCallRegs* regs, bool hooks) {
    if (cyc_isolated_scope) {
        std::fprintf(stderr, "[cyc mod] cyc_mod_call_commit($%04X) inside an isolated scope\n", address);
        return false;
    }
    if (!regs || !cyc_mod_isolate_begin()) return false;
    cyc_isolated_scope_hooks = hooks ? 1 : 0;
    hook_sites_suspend(!hooks);
    cyc_isolated_stores = 0;

    IsolatedCallRegs r = *regs;
    if (!cyc_mod_call(address, &r)) {
        cyc_mod_isolate_end();
        return false;
    }
    if (cyc_isolated_stores) {
        std::fprintf(stderr, "[cyc mod] committed call to $%04X stored to %llu device register(s); not committed\n",
                     address, static_cast<unsigned long long>(cyc_isolated_stores));
        cyc_mod_isolate_end();
        return false;
    }

    u32 prg_size = 0;
    machine_snapshot_prg_ram(scope.snapshot, &prg_size);
    std::memcpy(kept_ram, cyc_hw.ram, sizeof kept_ram);
    std::memcpy(kept_prg_ram, cyc_cart.prg_ram, prg_size);
    cyc_mod_isolate_end();

    const u8* before_ram = machine_snapshot_ram(scope.snapshot);
    for (u32 i = 0; i < sizeof kept_ram; ++i)
        if (kept_ram[i] != before_ram[i]) write_back(&cyc_hw.ram[i], i, kept_ram[i]);
    const u8* before_prg = machine_snapshot_prg_ram(scope.snapshot, &prg_size);
    for (u32 i = 0; i < prg_size; ++i) {
        if (kept_prg_ram[i] == before_prg[i]) continue;
        u32 watch = i < 32768 && cyc_write_watch_cb ? 2048 + i : CYC_WRITE_WATCH_SIZE;
        write_back(&cyc_cart.prg_ram[i], watch, kept_prg_ram[i]);
    }

    cyc_cpu.a = r.a;
    cyc_cpu.x = r.x;
    cyc_cpu.y = r.y;
    cpu_unpack_p(cyc_cpu, r.p);
    *regs = r;
    return true;
}

}  // namespace

bool cyc_mod_isolate_begin() {
    if (cyc_isolated_scope) {
        std::fputs("[cyc mod] isolated scopes do not nest\n", stderr);
        return false;
    }
    if (!ensure_snapshot()) {
        std::fputs("[cyc mod] out of memory for the machine snapshot\n", stderr);
        return false;
    }
    machine_snapshot_capture_compact(scope.snapshot);

    ++scope.stats.scopes;
    cyc_isolated_scope = 1;
    cyc_isolated_scope_hooks = 0;
    cyc_isolated_mode = 1;
    cyc_cpu.nmi_edge = 0;
    cyc_cpu.nmi_pending = 0;
    cyc_cpu.irq_pending = 0;
    cyc_cpu.reset_pending = 0;
    cyc_apu.oam_dma = 0;
    cyc_apu.dmc_dma = 0;
    cyc_frame_complete = 0;
    cyc_frame_event = 0;
    cyc_stop = 0;
    hook_sites_suspend(true);
    cyc_event_ring.suspended = 1;
    scope.saved_trace = cyc_trace.enabled;
    cyc_trace.enabled = 0;
    return true;
}

void cyc_mod_isolate_end() {
    if (!cyc_isolated_scope) return;
    cyc_isolated_mode = 0;
    machine_snapshot_restore(scope.snapshot);
    cyc_event_ring.suspended = 0;
    cyc_trace.enabled = scope.saved_trace;
    hook_sites_suspend(false);
    cyc_isolated_scope = 0;
    cyc_isolated_scope_hooks = 0;
}

bool cyc_mod_call(u16 address, IsolatedCallRegs* regs) {
    if (!cyc_isolated_scope) {
        std::fprintf(stderr, "[cyc mod] cyc_mod_call($%04X) outside cyc_mod_isolate_begin/end\n", address);
        return false;
    }
    if (!regs) return false;

    cyc_cpu.pc = address;
    cyc_stop = 0;
    cyc_cpu.jammed = 0;
    cyc_isolated_cycles = 0;
    cyc_hw.ram[0x100 | regs->s] = static_cast<u8>(CYC_MOD_RETURN_PC >> 8);
    cyc_hw.ram[0x100 | static_cast<u8>(regs->s - 1)] = static_cast<u8>((CYC_MOD_RETURN_PC - 1) & 0xFF);
    cyc_cpu.a = regs->a;
    cyc_cpu.x = regs->x;
    cyc_cpu.y = regs->y;
    cpu_unpack_p(cyc_cpu, regs->p);
    cyc_cpu.s = static_cast<u8>(regs->s - 2);
    cyc_isolated_budget = scope.budget;

    int result = cyc_run_until_return(CYC_MOD_RETURN_PC, regs->s);

    cyc_stop = 0;
    cyc_event_ring.suspended = 0;
    u64 cycles = cyc_isolated_cycles;
    cyc_cpu_regs_get(regs);
    regs->pc = cyc_cpu.pc;

    ++scope.stats.calls;
    scope.stats.cycles += cycles;
    table_add(address, cycles);
    if (result != 0) {
        ++scope.stats.failed;
        cyc_event_record_value(CYC_EV_MOD_FAIL, address, static_cast<u32>(result),
                               cycles > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(cycles));
        if (first_report(address))
            std::fprintf(stderr, "[cyc mod] isolated call to $%04X did not return (%s after %llu cycles, pc $%04X)\n",
                         address, result_name(result), static_cast<unsigned long long>(cycles), cyc_cpu.pc);
    }
    cyc_event_ring.suspended = 1;
    return result == 0;
}

bool cyc_mod_call_commit(u16 address, IsolatedCallRegs* regs) { return commit(address, regs, false); }

bool cyc_mod_call_commit_with_hooks(u16 address, IsolatedCallRegs* regs) { return commit(address, regs, true); }

void cyc_mod_allow_hooks(bool allowed) {
    if (!cyc_isolated_scope) return;
    cyc_isolated_scope_hooks = allowed ? 1 : 0;
    hook_sites_suspend(!allowed);
}

bool cyc_mod_in_scope() { return cyc_isolated_scope != 0; }

bool cyc_mod_set_budget(u64 cycles) {
    scope.budget = cycles ? cycles : 1;
    return true;
}

void cyc_mod_call_stats(CycModCallStats* out) {
    if (out) *out = scope.stats;
}

void cyc_mod_flush_call_events() {
    for (int i = 0; i < scope.table_count; ++i) {
        const CallEntry& e = scope.table[i];
        cyc_event_record_value(CYC_EV_MOD_CALL, e.address, e.calls, e.cycles);
    }
    scope.table_count = 0;
}

void cyc_mod_frame_end() {
    hook_sites_frame_end();
    cyc_mod_flush_call_events();
}

// ---------------------------------------------------------------------------
// Skipping a stretch of code whose effect the caller already knows.

namespace {

bool range_ok(const CycModBlockRange& r) {
    if (!r.expected || r.length == 0) return false;
    u64 last = static_cast<u64>(r.address) + r.length - 1;
    if (last > 0xFFFF) return false;
    bool ram = last <= 0x07FF;
    bool prg_ram = r.address >= 0x6000 && last <= 0x7FFF && mmc1_wram_view_ok();
    if (!ram && !prg_ram) return false;
    for (u64 i = 0; i < r.length; ++i) {
        u16 a = static_cast<u16>(r.address + i);
        u8 v;
        if (!cyc_peek_ok(a, &v) || v != r.expected[i]) return false;
        if (a != cyc_cpu.pc && hook_sites_active() && hook_site_declared(a)) return false;
    }
    return true;
}

}  // namespace

bool cyc_mod_block_check(const CycModBlockRange* ranges, u32 count, u64 cycles) {
    if (!cyc_isolated_scope || !cyc_isolated_scope_hooks || !cyc_isolated_mode) return false;
    if (!ranges || !count || !cycles || cyc_trace.enabled) return false;
    if (cyc_ram_read_hook || cyc_rts_hook || cyc_rom_patch_count) return false;
    const CpuState& c = cyc_cpu;
    if (c.nmi_pending || c.irq_pending || c.reset_pending || c.nmi_edge || c.jammed) return false;
    if (cyc_apu.oam_dma || cyc_apu.dmc_dma) return false;
    cyc_span_flush();
    if (cyc_isolated_cycles > cyc_isolated_budget || cyc_isolated_budget - cyc_isolated_cycles < cycles) return false;
    for (u32 i = 0; i < count; ++i)
        if (!range_ok(ranges[i])) return false;
    return true;
}

void cyc_mod_block_skip(u64 cycles, u16 address, u16 new_pc) {
    if (cycles) cyc_isolated_cycles += cycles - 1;
    cpu_read(address, CPU_POLL | CPU_LAST);
    cyc_cpu.pc = new_pc;
}
