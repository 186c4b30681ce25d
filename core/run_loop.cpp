// The run loop. Each instruction boundary decides whether the next instruction
// runs as generated native code or on the interpreter and charges its cycles to
// where it ran; cyc_run_frame runs until the picture processor stops the machine.
#include "core/run_loop.h"

#include "cart/cart.h"
#include "core/apu.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/event_ring.h"
#include "core/hw.h"
#include "core/machine.h"
#include "core/native.h"
#include "core/ppu.h"
#include "core/ram_views.h"

u8 cyc_native_enabled = 1;
u8 cyc_native_disabled;
u8 cyc_native_break;
u8 cyc_interp_spans = 1;
u8 cyc_frame_complete;
u8 cyc_frame_event;
i32 cyc_last_hook_pc = -1;
u8 cyc_hook_sites_armed;
ExecStats cyc_exec_stats;

namespace {

void (*cyc_frame_event_hook)();
CycHookSiteOps cyc_hook_site_ops;

}  // namespace

void cyc_frame_event_hook_install(void (*hook)(), i32 line) {
    cyc_frame_event_hook = hook;
    cyc_frame_event_line = line;
}

bool cyc_frame_event_hook_uninstall(void (*hook)()) {
    if (cyc_frame_event_hook != hook) return false;
    cyc_frame_event_hook = nullptr;
    cyc_frame_event_line = -1;
    return true;
}

void cyc_hook_site_ops_install(const CycHookSiteOps& ops) { cyc_hook_site_ops = ops; }

namespace {

inline bool prg_rom_at(u16 pc) { return cart_addr_is_rom(pc); }

// The count cyc_cpu_cycles gives, without the call: the interpreter reads it
// before and after every instruction.
inline u64 cycles_now() { return cyc_hw.cycles + static_cast<u64>(cyc_span_pending); }

// Generated code can only start at a PC in program ROM of an installed program;
// everywhere else native_available would answer no.
inline bool native_may_run(u16 pc) { return pc >= 0x8000 && cyc_program != &cyc_no_program; }

[[gnu::always_inline]] inline void interpret() {
    u16 pc = cyc_cpu.pc;
    bool rom = prg_rom_at(pc);
    bool ram_code = pc <= 0x1FFF || (pc >= 0x6000 && !rom);
    ExecStats& st = cyc_exec_stats;
    if (st.bank_counts && rom) {
        ++st.bank_counts[cyc_prg_key(pc)];
    } else if (st.addr_counts && ram_code) {
        ++st.addr_counts[pc];
        u8 op;
        if (st.opcode_sets && bus_peek(pc, &op)) st.opcode_sets[pc * 32u + op / 8] |= static_cast<u8>(1u << (op & 7));
    }
    if (ram_code) cyc_capture_interp(pc);
    u64 start = cycles_now();
    cpu_step();
    u64 spent = cycles_now() - start;
    if (pc <= 0x1FFF)
        st.interp_ram_cycles += spent;
    else if (rom)
        st.interp_rom_cycles += spent;
    else if (pc <= 0x5FFF)
        st.interp_io_cycles += spent;
    else
        st.interp_wram_cycles += spent;
}

// Generated code from the PC, when there is a block for it; false otherwise.
[[gnu::noinline]] bool run_native_here() {
    if (!native_available(cyc_cpu.pc)) return false;
    u64 start = cyc_cpu_cycles();
    cyc_span_update_allowed();
    native_run();
    cyc_span_stop();
    cyc_exec_stats.native_cycles += cyc_cpu_cycles() - start;
    return true;
}

// A valid RAM view entered at the PC, if one is found; false otherwise.
[[gnu::noinline]] bool run_view_here() {
    // A patched program keeps only the views of plain work RAM.
    const u16 pc = cyc_cpu.pc;
    const bool look = !cyc_native_disabled || (pc >= 0x6000 && pc <= 0x7FFF && mmc1_wram_plain());
    const i32 view = look ? cyc_view_lookup(pc) : -1;
    if (view < 0) return false;
    const u64 start = cyc_cpu_cycles();
    cyc_view_run(view);
    const u64 spent = cyc_cpu_cycles() - start;
    cyc_exec_stats.native_cycles += spent;
    cyc_exec_stats.view_cycles += spent;
    return true;
}

// The next step is an instruction in program ROM for the interpreter: no hook
// site, no generated code or RAM view that could take it, not jammed.
[[gnu::always_inline]] inline bool interpret_run_ok() {
    if (!cyc_interp_spans) return false;
    if (cyc_hook_sites_armed && cyc_hook_site_ops.site_at && cyc_hook_site_ops.site_run) return false;
    if (cyc_cpu.jammed) return false;
    const u16 pc = cyc_cpu.pc;
    if (cyc_native_enabled && ((!cyc_native_disabled && native_may_run(pc)) || cyc_views_live)) return false;
    return prg_rom_at(pc);
}

// Interpreted instructions in program ROM one after another with spans open, as
// generated code runs them: an access that only internal RAM or plain PRG ROM
// answers counts its cycle, and the devices catch up in one step when a span
// ends. Ends at a stop or where the next step is not such an instruction.
[[gnu::noinline]] void interpret_run() {
    cyc_span_update_allowed();
    cyc_span_irq_masked = 1;
    do {
        interpret();
        cyc_last_hook_pc = -1;
    } while (!cyc_stop && interpret_run_ok());
    cyc_span_stop();
    cyc_span_irq_masked = 0;
}

// The body of cyc_step, inlined into the loops below.
[[gnu::always_inline]] inline void step_here() {
    if (cyc_cpu.jammed) {
        cpu_idle_cycle();
        return;
    }
    if (cyc_native_enabled && !cyc_native_disabled && native_may_run(cyc_cpu.pc) && run_native_here()) return;
    if (cyc_native_enabled && cyc_views_live && run_view_here()) return;
    interpret();
}

// One instruction, or in its place the plugins of a hook site at the PC. A site
// that leaves the PC where it was lets the instruction there run next.
[[gnu::always_inline]] inline void step_or_hook() {
    if (cyc_hook_sites_armed && cyc_hook_site_ops.site_at && cyc_hook_site_ops.site_run) {
        cyc_native_break = 0;
        u16 pc = cyc_cpu.pc;
        if (cyc_hook_site_ops.site_at(pc)) {
            cyc_hook_site_ops.site_run(pc);
            if (cyc_cpu.pc == pc) cyc_last_hook_pc = pc;
            return;
        }
    }
    step_here();
    cyc_last_hook_pc = -1;
}

}  // namespace

void cyc_step() { step_here(); }

void cyc_run_frame() {
    cyc_frame_complete = 0;
    cyc_stop = 0;
    if (cyc_cpu.power_flag) cpu_reset();
    apu_defer_begin();
    for (;;) {
        while (!cyc_stop) {
            if (interpret_run_ok())
                interpret_run();
            else
                step_or_hook();
        }
        if (!cyc_frame_event) break;
        cyc_frame_event = 0;
        apu_sync();
        if (cyc_frame_event_hook) cyc_frame_event_hook();
        if (cyc_frame_complete) break;
        cyc_stop = 0;
    }
    apu_defer_end();
    cyc_views_frame_end();
    if (cyc_hook_site_ops.frame_end) cyc_hook_site_ops.frame_end();
    cart_frame_end();
    ++cyc_event_ring.frame;
}

int cyc_run_until_return(u16 pc, u8 s) {
    for (;;) {
        if (cyc_cpu.pc == pc && cyc_cpu.s == s) return 0;
        if (cyc_stop) return 1;
        if (cyc_cpu.jammed) return 3;
        if (static_cast<i8>(static_cast<u8>(cyc_cpu.s - s)) > 0) return 2;
        step_or_hook();
    }
}

void cyc_cpu_snapshot(CpuSnapshot* out) {
    out->pc = cyc_cpu.pc;
    out->a = cyc_cpu.a;
    out->x = cyc_cpu.x;
    out->y = cyc_cpu.y;
    out->s = cyc_cpu.s;
    out->status = static_cast<u16>((cpu_pack_p(cyc_cpu) & 0xCF) | (cyc_cpu.nmi_pending << 8));
    out->irq_pending = cyc_cpu.irq_pending;
}

void cyc_exec_power_on() {
    cpu_power_on();
    cyc_views_reset();
}

u64 cyc_prg_key_space() { return static_cast<u64>(cyc_cart.prg_banks_4k) * 0x8000u; }

u32 cyc_prg_key(u16 address) {
    u32 page = static_cast<u32>(cyc_cart.prg_off[(address >> 12) & 7]) >> 12;
    return page << 15 | (address & 0x7FFFu);
}

void cyc_prg_key_split(u32 key, i32* page, u16* address) {
    *page = static_cast<i32>(key >> 15);
    *address = static_cast<u16>(0x8000 | (key & 0x7FFF));
}
