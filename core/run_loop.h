// The run loop: at every instruction boundary it picks where the next
// instruction runs and accounts the cycles; it runs the machine frame by frame
// and, for isolated calls, until a routine returns.
#pragma once
#include "core/types.h"

extern u8 cyc_native_enabled;   // 0: everything on the interpreter
extern u8 cyc_native_disabled;  // generated code must not run for this cartridge state
extern u8 cyc_native_break;
// 1 (the default): the interpreter opens spans over program ROM as generated code
// does. Tests that take the interpreter as the cycle-by-cycle reference clear it.
extern u8 cyc_interp_spans;
extern u8 cyc_frame_complete;  // set with cyc_stop when the picture processor ends a frame
extern u8 cyc_frame_event;     // set with cyc_stop at the frame-event line
// A host's call at the frame-event line `line` of every frame; one at a time.
// Uninstalling returns whether `hook` was the installed one, and only then
// takes it and its line (back to -1) away.
void cyc_frame_event_hook_install(void (*hook)(), i32 line);
bool cyc_frame_event_hook_uninstall(void (*hook)());
extern i32 cyc_last_hook_pc;

// Mod hook sites as the host binds them. The loops test the armed byte before
// every instruction and ask the host about the PC only while it is set;
// frame_end runs the host's per-frame mod bookkeeping. Null entries are absent.
// The host installs its operations once, when the program starts.
struct CycHookSiteOps {
    bool (*site_at)(u16 pc);
    void (*site_run)(u16 pc);
    void (*frame_end)();
};
extern u8 cyc_hook_sites_armed;
void cyc_hook_site_ops_install(const CycHookSiteOps& ops);

struct ExecStats {
    u64 native_cycles;
    u64 view_cycles;
    u64 interp_ram_cycles;
    u64 interp_io_cycles;
    u64 interp_wram_cycles;
    u64 interp_rom_cycles;
    u32* bank_counts;  // miss log per PRG bank key, null when not kept
    u32* addr_counts;  // 65,536 entries, null when not kept
    u8* opcode_sets;   // 32 bytes per CPU address, null when not kept
};
extern ExecStats cyc_exec_stats;

struct CpuSnapshot {
    u16 pc;
    u8 a, x, y, s;
    u16 status;  // (P & $CF) | nmi_pending << 8
    u8 irq_pending;
};

void cyc_step();
void cyc_run_frame();
int cyc_run_until_return(u16 pc, u8 s);
void cyc_cpu_snapshot(CpuSnapshot* out);
void cyc_exec_power_on();
u64 cyc_prg_key_space();
u32 cyc_prg_key(u16 address);
void cyc_prg_key_split(u32 key, i32* page, u16* address);
