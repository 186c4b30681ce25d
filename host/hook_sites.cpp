// Mod hook sites and the plugin registry. Binding checks every registered plugin
// against the sites the generated program declares, because a plugin that lands
// nowhere means a mod written for another build of the game: the start is refused.
// At a site the code bytes are checked before any plugin runs, so a plugin never
// replaces a routine that is not the one it was written for.
#include "host/hook_sites.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cpu.h"
#include "core/crc32.h"
#include "core/event_ring.h"
#include "core/hw.h"
#include "core/native.h"
#include "core/run_loop.h"
#include "host/isolated_call.h"
#include "host/services.h"

namespace {

// The run loop meets the sites, and the isolated calls' per-frame bookkeeping,
// through these from the moment the program starts; the armed byte alone says
// whether a site can be hit.
const bool kOpsInstalled = (cyc_hook_site_ops_install({hook_site_at, hook_site_run, cyc_mod_frame_end}), true);

struct CycPlugin {
    const char* name;
    u32 pc;
    i32 enabled;
    CycPluginFn callback;
};

struct Registry {
    CycPlugin rows[CYC_PLUGIN_MAX];
    int count;
    int enabled_count;
    u64 handled;
    CycPluginChangeFn change;
};

struct HookSiteState {
    i32 plugins[CYC_SITE_PLUGIN_MAX];
    i32 plugin_count;
    i32 calls_frame;
    i32 handled_frame;
    u64 callbacks;
    u64 handled;
    u64 mismatches;
};

struct Sites {
    HookSiteState* states;
    const HookSiteRow* rows;
    u32 count;
    u8 bitmap[65536 / 8];
    CycModHookStats totals;
    bool bound_ok;
    bool suspended;
    bool active;
};

Registry registry;
Sites sites;

int find_plugin(const char* name) {
    for (int i = 0; i < registry.count; ++i)
        if (std::strcmp(registry.rows[i].name, name) == 0) return i;
    return -1;
}

void changed() {
    if (registry.change) registry.change();
}

void update_active() {
    sites.active = sites.bound_ok && !sites.suspended && sites.count > 0 && registry.enabled_count > 0;
    if (!sites.active) cyc_last_hook_pc = -1;
    cyc_hook_sites_armed = sites.active ? 1 : 0;
}

bool site_code_matches(const HookSiteRow& row) {
    if (row.code_length > 16) return false;
    if (row.code_length == 0) return true;
    u8 code[16];
    for (u32 i = 0; i < row.code_length; ++i)
        if (!cyc_peek_ok(static_cast<u16>(row.pc + i), &code[i])) return false;
    return crc32_bytes(code, row.code_length) == row.crc32;
}

// Leaves the routine as its RTS would: pull the return address, step past it.
void return_from_routine() {
    u8 s = cyc_cpu.s;
    u8 lo = cyc_hw.ram[0x100 | static_cast<u8>(s + 1)];
    u8 hi = cyc_hw.ram[0x100 | static_cast<u8>(s + 2)];
    cyc_cpu.s = static_cast<u8>(s + 2);
    cyc_cpu.pc = static_cast<u16>((lo | hi << 8) + 1);
    if (cyc_rts_hook) cyc_rts_hook();
}

bool attach(u32 site, int plugin) {
    HookSiteState& st = sites.states[site];
    if (st.plugin_count >= CYC_SITE_PLUGIN_MAX) {
        const char* name = sites.rows[site].name;
        std::fprintf(stderr, "[cyc hooks] more than %d plugins at site %s $%04X\n", CYC_SITE_PLUGIN_MAX,
                     name ? name : "", sites.rows[site].pc);
        return false;
    }
    st.plugins[st.plugin_count++] = plugin;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Plugin registry.

bool cyc_plugin_register(const char* name, u16 pc, CycPluginFn callback) {
    if (!name || !name[0] || !callback) return false;
    int i = find_plugin(name);
    if (i >= 0) return registry.rows[i].pc == pc && registry.rows[i].callback == callback;
    if (registry.count >= CYC_PLUGIN_MAX) return false;
    registry.rows[registry.count++] = {name, pc, 0, callback};
    return true;
}

bool cyc_plugin_enable(const char* name, bool enabled) {
    if (!name) return false;
    int i = find_plugin(name);
    if (i < 0) return false;
    CycPlugin& p = registry.rows[i];
    if ((p.enabled != 0) == enabled) return true;
    p.enabled = enabled ? 1 : 0;
    registry.enabled_count += enabled ? 1 : -1;
    changed();
    return true;
}

void cyc_plugin_disable_all() {
    for (int i = 0; i < registry.count; ++i) registry.rows[i].enabled = 0;
    registry.enabled_count = 0;
    changed();
}

bool cyc_plugin_enabled(const char* name) {
    if (!name) return false;
    int i = find_plugin(name);
    return i >= 0 && registry.rows[i].enabled;
}

int cyc_plugin_count() { return registry.count; }
int cyc_plugin_enabled_count() { return registry.enabled_count; }
u64 cyc_plugin_handled_count() { return registry.handled; }

bool cyc_plugin_get(int index, const char** name, u16* pc, bool* enabled, CycPluginFn* callback) {
    if (index < 0 || index >= registry.count) return false;
    const CycPlugin& p = registry.rows[index];
    if (name) *name = p.name;
    if (pc) *pc = static_cast<u16>(p.pc);
    if (enabled) *enabled = p.enabled != 0;
    if (callback) *callback = p.callback;
    return true;
}

void cyc_plugin_set_change_callback(CycPluginChangeFn callback) { registry.change = callback; }

bool cyc_plugin_dispatch(u16 pc) {
    if (registry.enabled_count == 0) return false;
    for (int i = 0; i < registry.count; ++i) {
        const CycPlugin& p = registry.rows[i];
        if (!p.enabled || p.pc != pc) continue;
        if (p.callback(pc)) {
            ++registry.handled;
            return true;
        }
    }
    return false;
}

void cyc_plugin_reset() {
    CycPluginChangeFn change = registry.change;
    std::memset(&registry, 0, sizeof registry);
    registry.change = change;
    if (sites.states) {
        for (u32 i = 0; i < sites.count; ++i) sites.states[i].plugin_count = 0;
    }
    update_active();
}

// ---------------------------------------------------------------------------
// Hook sites.

bool hook_sites_bind() {
    std::free(sites.states);
    sites.states = nullptr;
    sites.rows = nullptr;
    sites.count = 0;
    std::memset(sites.bitmap, 0, sizeof sites.bitmap);
    sites.totals = {};
    bool ok = true;

    const HookSiteDecl& decl = cyc_program->info->hook_sites;
    if (decl.count && decl.rows) {
        sites.states = static_cast<HookSiteState*>(std::calloc(decl.count, sizeof(HookSiteState)));
        if (sites.states) {
            sites.rows = decl.rows;
            sites.count = decl.count;
            for (u32 i = 0; i < decl.count; ++i)
                sites.bitmap[decl.rows[i].pc >> 3] |= static_cast<u8>(1u << (decl.rows[i].pc & 7));
        } else {
            std::fputs("[cyc hooks] out of memory for the hook sites\n", stderr);
            ok = false;
        }
    }

    for (int p = 0; p < registry.count; ++p) {
        const CycPlugin& plugin = registry.rows[p];
        bool attached = false;
        for (u32 s = 0; s < sites.count; ++s) {
            const HookSiteRow& row = sites.rows[s];
            if (row.name) {
                if (std::strcmp(row.name, plugin.name) != 0) continue;
                if (row.pc != plugin.pc) {
                    std::fprintf(stderr,
                                 "[cyc hooks] plugin %s registered at $%04X, but game.toml declares that site at "
                                 "$%04X\n",
                                 plugin.name, plugin.pc, row.pc);
                    ok = false;
                    continue;
                }
            } else if (row.pc != plugin.pc) {
                continue;
            }
            if (attach(s, p))
                attached = true;
            else
                ok = false;
        }
        if (!attached) {
            std::fprintf(stderr,
                         "[cyc hooks] plugin %s registered at $%04X: this program declares no such "
                         "[[mod_function_hook]] site (game.toml)\n",
                         plugin.name ? plugin.name : "?", plugin.pc);
            ok = false;
        }
    }

    sites.bound_ok = ok;
    registry.change = update_active;
    update_active();
    return ok;
}

bool hook_site_declared(u16 pc) { return (sites.bitmap[pc >> 3] >> (pc & 7)) & 1; }

bool hook_site_at(u16 pc) {
    if (!hook_site_declared(pc)) return false;
    if (static_cast<i32>(pc) == cyc_last_hook_pc) return false;
    return !cyc_cpu.nmi_pending && !cyc_cpu.irq_pending && !cyc_cpu.reset_pending;
}

void hook_site_run(u16 pc) {
    for (u32 s = 0; s < sites.count; ++s) {
        const HookSiteRow& row = sites.rows[s];
        HookSiteState& st = sites.states[s];
        if (row.pc != pc || st.plugin_count == 0) continue;
        if (!site_code_matches(row)) {
            ++st.mismatches;
            ++sites.totals.mismatches;
            continue;
        }
        for (int k = 0; k < st.plugin_count; ++k) {
            const CycPlugin& plugin = registry.rows[st.plugins[k]];
            if (!plugin.enabled || !plugin.callback) continue;
            ++st.callbacks;
            ++sites.totals.callbacks;
            ++st.calls_frame;
            if (plugin.callback(pc)) {
                ++st.handled;
                ++st.handled_frame;
                ++sites.totals.handled;
                return_from_routine();
                return;
            }
            if (cyc_cpu.pc != pc) return;
        }
    }
}

void hook_sites_frame_end() {
    for (u32 s = 0; s < sites.count; ++s) {
        HookSiteState& st = sites.states[s];
        if (!st.calls_frame) continue;
        u32 handled = st.handled_frame > 65535 ? 65535u : static_cast<u32>(st.handled_frame);
        cyc_event_record_value(CYC_EV_MOD_HOOK, sites.rows[s].pc, handled << 16 | (s & 0xFFFFu),
                               static_cast<u32>(st.calls_frame));
        st.calls_frame = 0;
        st.handled_frame = 0;
    }
}

void hook_sites_suspend(bool suspended) {
    sites.suspended = suspended;
    update_active();
}

bool hook_sites_active() { return sites.active; }

u32 hook_site_count() { return cyc_program->info->hook_sites.count; }

void cyc_mod_hook_stats(int index, CycModHookStats* out) {
    if (!out) return;
    *out = index < 0 ? sites.totals : CycModHookStats{};
}
