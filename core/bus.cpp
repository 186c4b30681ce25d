// Bus decode: turns a processor (or DMA) access into the device that answers it
// and keeps the open-bus latches right; the processor's shared access operations
// with their interrupt poll; and the span path, which only counts cycles of
// internal-RAM accesses and hands them to the devices later in one step.
#include "core/bus.h"

#include "cart/cart.h"
#include "core/apu.h"
#include "core/clock_cycle.h"
#include "core/cpu.h"
#include "core/dma.h"
#include "core/hw.h"
#include "core/ppu.h"
#include "core/trace.h"
#include "core/zapper.h"

u8 cyc_write_watch[CYC_WRITE_WATCH_SIZE];
CycWriteWatchCb cyc_write_watch_cb = cyc_write_watch_default;

u8 cyc_span_allowed;
u8* cyc_span_ram;
i32 cyc_span_budget;
i32 cyc_span_pending;
CycLastAccess cyc_last_access;
u64 cyc_span_count;
u64 cyc_span_cycles;
u64 cyc_span_leads;
u8 cyc_span_irq_masked;

u8 cyc_prg_modified;
u64 cyc_isolated_stores;

CycRomPatch* cyc_rom_patches;
int cyc_rom_patch_count;
void (*cyc_rts_trampoline)();

void cyc_write_watch_default(u32, u8, u8*) {}

namespace {

inline u8 prg_slot_read(u16 address, bool* mapped) {
    i32 slot = cyc_cart.prg_off[(address >> 12) & 7];
    if (slot & CART_SLOT_UNMAPPED) {
        *mapped = false;
        return cyc_hw.data_bus;
    }
    *mapped = true;
    u32 off = static_cast<u32>(slot) | (address & 0xFFFu);
    if (slot & CART_SLOT_RAM) return cyc_cart.prg_ram[off & 0x1FFFFu];
    return cyc_cart.prg_rom[off];
}

// First matching ROM read patch replaces the value.
inline u8 apply_rom_patches(u16 address, u8 value) {
    if (!cyc_rom_patches) return value;
    i32 slot = cyc_cart.prg_off[(address >> 12) & 7];
    for (int k = 0; k < cyc_rom_patch_count; ++k) {
        const CycRomPatch& p = cyc_rom_patches[k];
        if (p.by_offset) {
            if (slot & (CART_SLOT_UNMAPPED | CART_SLOT_RAM)) continue;
            u32 off = static_cast<u32>(slot) + (address & 0xFFFu);
            if (off < cyc_cart.prg_size && off == p.target && value == p.compare) return p.value;
        } else if (p.target == address) {
            return p.value;
        }
    }
    return value;
}

inline void poll(u8 flags) {
    if (cyc_cpu.nmi_edge) cyc_cpu.nmi_pending = 1;
    if (flags & CPU_POLL) {
        cyc_cpu.irq_pending = (cyc_hw.irq_line && !cyc_cpu.i) ? 1 : 0;
    } else if (flags & CPU_POLL_SET) {
        if (!cyc_cpu.irq_pending) cyc_cpu.irq_pending = (cyc_hw.irq_line && !cyc_cpu.i) ? 1 : 0;
    }
}

inline bool is_prg_ram_address(u16 address) {
    if (address < 0x6000) return false;
    return cyc_cart.board == BOARD_FDS ? address <= 0xDFFF : address <= 0x7FFF;
}

inline void apply_pending(i32 n) {
    if (cyc_hw.tick == CYC_TICK_CYCLE_DONE) {
        // A refill ran the rest of a register access's cycle itself, so the span's
        // first cycle still owes its tick 0: as clock_cycle_end runs it, stamped with that
        // cycle's count; the rest as a span from tick 1.
        ++cyc_hw.cycles;
        cyc_hw.tick = 1;
        switch (cyc_hw.align & 3) {
        case 0: ppu_half_step_first(); break;
        case 2: ppu_half_step_second(); break;
        default: break;
        }
        ppu_catch_up(static_cast<u32>(n - 1), cyc_hw.align);
        --cyc_hw.cycles;
    } else {
        ppu_catch_up(static_cast<u32>(n), cyc_hw.align);
    }
    apu_catch_up(static_cast<u32>(n));
    cpu_set_nmi_line(ppu_nmi_output());
    cpu_update_irq_line();
    cyc_hw.cycles += static_cast<u64>(n);
    cyc_dma_stall = 0;
    cyc_hw.cpu_addr = cyc_last_access.address;
    cyc_hw.cpu_reading = cyc_last_access.kind != CYC_BUS_WRITE;
    cyc_opcode_cycle = cyc_last_access.kind == CYC_BUS_OPCODE;
    cyc_hw.data_bus = cyc_hw.internal_bus = cyc_last_access.value;
    cyc_hw.data_driven = cyc_last_access.driven;
    cyc_span_cycles += static_cast<u64>(n);
    cyc_span_count += 1;
}

// A span takes an access only where its poll would change nothing: no IRQ poll,
// or the IRQ line down or masked (no NMI edge can arise inside a span).
[[gnu::always_inline]] inline bool span_poll_quiet(u8 flags) {
    return !(flags & (CPU_POLL | CPU_POLL_SET)) || !cyc_hw.irq_line || cyc_cpu.i;
}

inline bool span_take() {
    if (cyc_span_budget == 0 && !cyc_span_refill()) return false;
    --cyc_span_budget;
    ++cyc_span_pending;
    cyc_dma_stall = 0;
    return true;
}

// The byte a read inside a span answers: internal RAM, or PRG ROM mapped in its
// slot. Spans run only on boards that neither watch reads nor move PRG banks
// other than on processor writes, with no patch or modified PRG, so such a read
// shows nothing to the devices and the slot stays as it is while a refill runs.
[[gnu::always_inline]] inline const u8* span_byte(u16 address) {
    if (address <= 0x1FFF) return &cyc_span_ram[address & 0x7FF];
    if (address < 0x8000) return nullptr;
    const i32 slot = cyc_cart.prg_off[(address >> 12) & 7];
    if (slot & (CART_SLOT_UNMAPPED | CART_SLOT_RAM)) return nullptr;
    return &cyc_cart.prg_rom[static_cast<u32>(slot) | (address & 0xFFFu)];
}

// Every read that the plain RAM and PRG ROM path below does not take.
[[gnu::noinline]] u8 read_decode_full(u16 address) {
    u8 value;
    cyc_hw.data_driven = 0;
    if (address >= 0x8000) {
        bool mapped;
        value = prg_slot_read(address, &mapped);
        cyc_hw.data_bus = value;
        cyc_hw.data_driven = mapped ? 1 : 0;
        cart_read_notify(address, value);
        if (cyc_rom_patches) {
            value = apply_rom_patches(address, value);
            cyc_hw.data_bus = value;
        }
    } else if (address < 0x2000) {
        cyc_hw.data_driven = 1;
        cyc_hw.data_bus = cyc_hw.ram[address & 0x7FF];
    } else if (address < 0x4000) {
        value = ppu_read_register(address);
        cyc_hw.data_driven = 1;
        cyc_hw.data_bus = value;
        cyc_hw.internal_bus = value;
        if (cyc_trace.enabled) trace_access(address, value, 0);
        return value;
    } else if (address >= 0x4020) {
        value = cyc_hw.data_bus;
        if (cart_read(address, &value)) {
            cyc_hw.data_driven = 1;
            cyc_hw.data_bus = value;
        }
    }

    // The readable registers answer only while the processor's own address is in
    // $4000-$401F; a DMA read then reaches the register its low five bits name.
    u16 cpu = cyc_hw.cpu_addr;
    if (cpu >= 0x4000 && cpu <= 0x401F) {
        u8 r = address & 0x1F;
        if (r == 0x15) {
            value = apu_read_status();
            if (cyc_trace.enabled) trace_access(address, value, 0);
            return value;
        }
        if (r == 0x16 || r == 0x17) {
            int p = r - 0x16;
            u8 bits = input_read_port(p) & 1;
            if (cyc_zapper.port == p + 1) {
                u8 dark = cyc_zapper.dot_counter >= cyc_zapper.light_until ? 1 : 0;
                bits = static_cast<u8>((dark << 3) | ((cyc_zapper.trigger ? 1 : 0) << 4));
            }
            value = static_cast<u8>((cyc_hw.data_bus & 0xE0) | bits);
            if (dma_read_pending() && cyc_hw.data_driven) {
                value = cyc_hw.data_bus;
                if (cyc_trace.enabled) trace_access(address, value, 0);
                return value;
            }
            cyc_hw.data_bus = value;
        } else {
            value = cyc_hw.data_bus;
        }
    } else {
        value = cyc_hw.data_bus;
    }
    cyc_hw.internal_bus = value;
    if (cyc_trace.enabled) trace_access(address, value, 0);
    return value;
}

// Internal RAM and mapped PRG ROM, read by the processor itself with no trace,
// patch or board that watches reads: the common case, without the register saves
// of the full decode. Inlined into the processor's own reads as well.
[[gnu::always_inline]] inline u8 read_decode(u16 address) {
    u16 cpu = cyc_hw.cpu_addr;
    if (!cyc_trace.enabled && static_cast<u16>(cpu - 0x4000) > 0x1F) {
        if (address < 0x2000) {
            u8 value = cyc_hw.ram[address & 0x7FF];
            cyc_hw.data_driven = 1;
            cyc_hw.data_bus = cyc_hw.internal_bus = value;
            return value;
        }
        if (address >= 0x8000 && !cyc_rom_patches) {
            i32 slot = cyc_cart.prg_off[(address >> 12) & 7];
            u16 board = cyc_cart.board;
            if (!(slot & (CART_SLOT_UNMAPPED | CART_SLOT_RAM)) && board != BOARD_MMC5 && board != BOARD_FDS) {
                u8 value = cyc_cart.prg_rom[static_cast<u32>(slot) | (address & 0xFFFu)];
                cyc_hw.data_driven = 1;
                cyc_hw.data_bus = cyc_hw.internal_bus = value;
                return value;
            }
        }
    }
    return read_decode_full(address);
}

// The byte read_decode's plain path reads at this address, or null where it
// would take the full decode (trace off is the caller's).
[[gnu::always_inline]] inline const u8* plain_byte(u16 address) {
    if (address < 0x2000) return &cyc_hw.ram[address & 0x7FF];
    if (address < 0x8000 || cyc_rom_patches) return nullptr;
    const i32 slot = cyc_cart.prg_off[(address >> 12) & 7];
    const u16 board = cyc_cart.board;
    if ((slot & (CART_SLOT_UNMAPPED | CART_SLOT_RAM)) || board == BOARD_MMC5 || board == BOARD_FDS) return nullptr;
    return &cyc_cart.prg_rom[static_cast<u32>(slot) | (address & 0xFFFu)];
}

// A read through plain_byte, with the bus latches read_decode leaves.
[[gnu::always_inline]] inline u8 memory_read(const u8* byte) {
    const u8 value = *byte;
    cyc_hw.data_driven = 1;
    cyc_hw.data_bus = cyc_hw.internal_bus = value;
    return value;
}

}  // namespace

u8 bus_read_decode(u16 address) { return read_decode(address); }

u8 bus_read(u16 address) { return read_decode(address); }

void bus_write_decode(u16 address, u8 value) {
    if (cyc_trace.enabled) trace_access(address, value, 1);
    if (address < 0x4020 && cyc_cart.board == BOARD_MMC5) cart_write(address, value);
    if (address < 0x2000) {
        u32 i = address & 0x7FFu;
        if (cyc_write_watch[i] && cyc_hw.ram[i] != value) cyc_write_watch_cb(i, value, cyc_write_watch);
        cyc_hw.ram[i] = value;
    } else if (address < 0x4000) {
        ppu_write_register(address, value);
    } else if (address < 0x4018) {
        apu_write_register(address, value);
    } else if (address >= 0x4020) {
        cart_write(address, value);
    }
    cyc_hw.data_bus = cyc_hw.internal_bus = value;
}

void bus_write(u16 address, u8 value) {
    if (cyc_isolated_mode && address > 0x1FFF && !is_prg_ram_address(address)) ++cyc_isolated_stores;
    bus_write_decode(address, value);
}

u8 bus_prg_fetch(u16 address, u8 known) {
    u8 value = known;
    if (cyc_prg_modified) {
        bool mapped;
        value = prg_slot_read(address, &mapped);
    }
    cart_read_notify(address, value);
    value = apply_rom_patches(address, value);
    cyc_hw.data_driven = 1;
    cyc_hw.internal_bus = cyc_hw.data_bus = value;
    if (cyc_trace.enabled) trace_access(address, value, 0);
    return value;
}

u8 bus_prg_fetch_known(u16 address, u8 value) {
    cyc_hw.data_driven = 1;
    cyc_hw.internal_bus = cyc_hw.data_bus = value;
    if (cyc_trace.enabled) trace_access(address, value, 0);
    return value;
}

u8 cpu_read(u16 address, u8 flags) {
    if (cyc_span_allowed) {
        if (const u8* byte = span_byte(address); byte && span_poll_quiet(flags) && span_take()) {
            const u8 value = *byte;
            cyc_last_access = {address, value, CYC_BUS_READ, 1};
            return value;
        }
    }
    if (clock_cycle_ahead_ok()) {
        if (const u8* byte = plain_byte(address)) {
            clock_cycle_begin_ahead(address, CYC_BUS_READ);
            if (flags & (CPU_POLL | CPU_POLL_SET | CPU_POLL_NMI)) poll(flags);
            const u8 value = memory_read(byte);
            clock_cycle_end_ahead();
            return value;
        }
    }
    clock_cycle_begin(address, CYC_BUS_READ);
    if (flags & (CPU_POLL | CPU_POLL_SET | CPU_POLL_NMI)) poll(flags);
    u8 value = read_decode(address);
    clock_cycle_end(flags & CPU_LAST);
    return value;
}

u8 cpu_fetch_opcode(u16 pc) {
    if (cyc_span_allowed) {
        if (const u8* byte = span_byte(pc); byte && span_take()) {
            const u8 op = *byte;
            cyc_last_access = {pc, op, CYC_BUS_OPCODE, 1};
            return op;
        }
    }
    if (clock_cycle_ahead_ok()) {
        if (const u8* byte = plain_byte(pc)) {
            clock_cycle_begin_ahead(pc, CYC_BUS_OPCODE);
            const u8 op = memory_read(byte);
            clock_cycle_end_ahead();
            return op;
        }
    }
    clock_cycle_begin(pc, CYC_BUS_OPCODE);
    if (cyc_trace.enabled) [[unlikely]] {
        const CpuState& c = cyc_cpu;
        trace_insn(pc, c.a, c.x, c.y, c.s, static_cast<u8>(cpu_pack_p(c) & 0xCF));
    }
    u8 op = read_decode(pc);
    clock_cycle_end(false);
    return op;
}

void cpu_write(u16 address, u8 value, u8 flags) {
    if (address <= 0x1FFF && cyc_span_allowed && !cyc_write_watch[address & 0x7FF] && span_poll_quiet(flags) &&
        span_take()) {
        cyc_span_ram[address & 0x7FF] = value;
        cyc_last_access.address = address;
        cyc_last_access.value = value;
        cyc_last_access.kind = CYC_BUS_WRITE;
        return;
    }
    clock_cycle_begin(address, CYC_BUS_WRITE);
    if (flags & (CPU_POLL | CPU_POLL_NMI)) poll(flags & (CPU_POLL | CPU_POLL_NMI));
    bus_write(address, value);
    clock_cycle_end(flags & CPU_LAST);
}

u8 cpu_apply_ram_hook(u16 pc, u16 address, u8 value) {
    cyc_span_flush();
    return cyc_ram_read_hook(pc, address & 0x7FF, value);
}

void cyc_span_flush() {
    if (cyc_span_pending != 0) apply_pending(cyc_span_pending);
    cyc_span_budget = 0;
    cyc_span_pending = 0;
}

void cyc_span_stop() {
    cyc_span_flush();
    cyc_span_allowed = 0;
}

bool cyc_span_refill() {
    cyc_span_flush();
    if (cyc_cpu.nmi_pending || cyc_cpu.irq_pending || cyc_cpu.reset_pending) return false;
    if (cyc_rts_hook && cyc_rts_hook != cyc_rts_trampoline) return false;
    if (cyc_prg_modified || cyc_rom_patches) return false;
    if (cyc_hw.tick != 1 && cyc_hw.tick <= 11 && !cyc_region.pal && !cyc_isolated_mode && !cyc_trace.enabled &&
        !clock_dma_requested()) {
        // A register access ran part of its cycle ahead. The rest of it is what the
        // next access's cycle start would run first: run it here, so that the span
        // can begin at this access, owing only the access's own tick 0.
        clock_finish_cycle_slow();
        cyc_hw.tick = CYC_TICK_CYCLE_DONE;
        if (cyc_stop) return false;
    }
    cyc_span_budget = cyc_span_next_budget();
    cyc_last_access.driven = cyc_hw.data_driven;
    if (cyc_span_budget != 0 && cyc_hw.tick == CYC_TICK_CYCLE_DONE) ++cyc_span_leads;
    return cyc_span_budget != 0;
}

i32 cyc_span_next_budget() {
    // At tick 1 the access's cycle is at its tick 0's end. Otherwise only right
    // after the rest of an earlier cycle ran, owing the first cycle's tick 0: the
    // picture processor is then at most one half-step short of where the budget
    // counts from, which ends a span no later. The MMC3's budget also looks at
    // its A12 watch, so there it stands only where tick 0 runs no half-step.
    if (cyc_hw.tick == CYC_TICK_CYCLE_DONE) {
        if (cyc_cart.board == BOARD_MMC3 && !(cyc_hw.align & 1)) return 0;
    } else if (cyc_hw.tick != 1) {
        return 0;
    }
    if (cyc_region.pal) return 0;
    if (cyc_isolated_mode) return 0;
    if (cyc_trace.enabled) return 0;
    if (cyc_timing.extra_scanlines || cyc_cart.cycle_tick || cyc_cart.disk_tick) return 0;
    u16 b = cyc_cart.board;
    if (b != 0 && b != 1 && b != 4 && b != 66) return 0;
    if (cyc_hw.irq_line && !(cyc_span_irq_masked && cyc_cpu.i)) return 0;
    if (b == 4 && cyc_cart.irq_out) return 0;
    if (cyc_cpu.nmi_edge) return 0;
    if (cyc_cpu.nmi_line != ppu_nmi_output()) return 0;
    const i32 sound = apu_span_limit();
    if (sound == 0) return 0;
    if (b == 1 && (cyc_cart.ctrl & 0x10) && ((cyc_cart.chr0 ^ cyc_cart.chr1) & 0x1C)) return 0;
    const i32 picture = ppu_span_budget();
    return picture < sound ? picture : sound;
}

void cyc_span_update_allowed() {
    cyc_span_ram = cyc_hw.ram;
    u16 b = cyc_cart.board;
    cyc_span_allowed = !cyc_isolated_mode && !cyc_trace.enabled && !cyc_region.pal && !cyc_timing.extra_scanlines &&
                       (b == 0 || b == 1 || b == 4 || b == 66) && !cyc_prg_modified && !cyc_rom_patches &&
                       (!cyc_rts_hook || cyc_rts_hook == cyc_rts_trampoline);
}
