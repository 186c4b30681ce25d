// The machine interface: power-on with its region, alignment and RAM pattern,
// clock figures, the light gun, peeks and the program-ROM hash. Nothing here
// allocates or prints; refusals are false results.
#include "core/machine.h"

#include <cstring>

#include "cart/cart.h"
#include "core/apu.h"
#include "core/bus.h"
#include "core/event_ring.h"
#include "core/hw.h"
#include "core/ppu.h"
#include "core/trace.h"
#include "core/zapper.h"

ZapperState cyc_zapper;
u8 cyc_pending_region;
u8 cyc_ram_fill_mode;

void cyc_power_on(u32 alignment) {
    static bool palette_built = false;
    if (!palette_built) {
        ppu_build_palette();
        palette_built = true;
    }
    std::memset(&cyc_hw, 0, sizeof cyc_hw);
    cyc_span_ram = nullptr;
    cyc_span_budget = 0;
    cyc_span_pending = 0;
    cyc_last_access = {};
    cyc_span_count = 0;
    cyc_span_cycles = 0;
    std::memset(&cyc_timing, 0, sizeof cyc_timing);
    std::memset(&cyc_region, 0, sizeof cyc_region);
    cyc_region.pal = cyc_pending_region;
    cyc_region.phase = cyc_region.pal ? static_cast<u8>(alignment % 5) : 0;
    cyc_hw.align = static_cast<u8>(alignment & 3);

    std::memset(&cyc_zapper, 0, sizeof cyc_zapper);
    cyc_zapper.x = -1;
    cyc_zapper.y = -1;

    cyc_trace.cycle_number = 0;
    cyc_trace.digest = 0;
    cyc_event_ring_reset();

    for (u32 j = 0; j < sizeof cyc_hw.ram; ++j) {
        u8 v;
        if (cyc_ram_fill_mode == 1) v = 0x00;
        else if (cyc_ram_fill_mode == 2) v = 0xFF;
        else v = ((j >> 1) & 1) == ((j >> 4) & 1) ? 0xF0 : 0x0F;
        cyc_hw.ram[j] = v;
    }

    cart_reset();
    ppu_power_on();
    apu_power_on();
    cyc_stop = 0;
    cyc_dma_stall = 0;
    u8 two = cyc_region.pal ? cyc_region.phase : cyc_hw.align;
    if (two == 2) ppu_half_step_second();
    apu_step();
    cyc_hw.tick = 1;
}

bool cyc_set_region(u32 region) {
    if (region > 1) return false;
    if (region == 1 && cyc_cart.board == 20) return false;
    cyc_pending_region = static_cast<u8>(region);
    return true;
}

u8 cyc_region_now() { return cyc_region.pal; }

double cyc_cpu_clock() { return cyc_region.pal ? 1662607.03125 : 1789772.6666666667; }

double cyc_frame_period() { return cyc_region.pal ? 0.019997208826311463 : 0.016639267339780495; }

const char* cyc_runtime_name() { return "tarvik"; }

u64 cyc_cpu_cycles() { return cyc_hw.cycles + static_cast<u64>(cyc_span_pending); }

bool cyc_zapper_set_port(u32 port) {
    if (port > 2) return false;
    cyc_zapper.dot_counter = 0;
    cyc_zapper.light_until = 0;
    cyc_zapper.trigger = 0;
    cyc_zapper.x = -1;
    cyc_zapper.y = -1;
    cyc_zapper.port = static_cast<u8>(port);
    return true;
}

void cyc_zapper_aim(i32 x, i32 y, u8 trigger) {
    if (static_cast<u32>(x) > 255 || static_cast<u32>(y) > 239) {
        cyc_zapper.x = -1;
        cyc_zapper.y = -1;
    } else {
        cyc_zapper.x = static_cast<i16>(x);
        cyc_zapper.y = static_cast<i16>(y);
    }
    cyc_zapper.trigger = trigger;
}

void cyc_zapper_state(ZapperInfo* out) {
    out->port = cyc_zapper.port;
    out->x = cyc_zapper.x;
    out->y = cyc_zapper.y;
    out->trigger = cyc_zapper.trigger ? 1 : 0;
    out->light_seen = cyc_zapper.dot_counter < cyc_zapper.light_until ? 1 : 0;
}

void cyc_zapper_sense(i32 x, i32 y, u16 pixel) {
    if (!cyc_zapper.port || cyc_zapper.x < 0) return;
    i32 dx = x - cyc_zapper.x, dy = y - cyc_zapper.y;
    if (dx < -4 || dx > 4 || dy < -4 || dy > 4) return;
    u32 argb = cyc_palette_argb[pixel & 0x1FF];
    u32 luma = 77u * ((argb >> 16) & 0xFF) + 150u * ((argb >> 8) & 0xFF) + 29u * (argb & 0xFF);
    // About 85 of 255: the sensor sees light for twenty scanlines of dots.
    if (luma > 21759) cyc_zapper.light_until = cyc_zapper.dot_counter + 6820;
}

u8* cyc_ram() { return cyc_hw.ram; }

u8* cyc_prg_ram(u32* size) {
    if (!cyc_cart.wram_present || cyc_cart.prg_ram_size == 0) {
        *size = 0;
        return nullptr;
    }
    *size = cyc_cart.header.prg_ram + cyc_cart.header.prg_nvram;
    return cyc_cart.prg_ram;
}

bool bus_peek(u16 address, u8* out) {
    if (address < 0x2000) {
        *out = cyc_hw.ram[address & 0x7FF];
        return true;
    }
    if (address >= 0x8000) {
        i32 slot = cyc_cart.prg_off[(address >> 12) & 7];
        if (slot & CART_SLOT_UNMAPPED) return false;
        u32 off = static_cast<u32>(slot) | (address & 0xFFFu);
        *out = slot < 0 ? cyc_cart.prg_ram[off & 0x1FFFFu] : cyc_cart.prg_rom[off];
        return true;
    }
    if (address < 0x6000) return false;
    if (!cyc_cart.wram_present || cyc_cart.prg_ram_size == 0) return false;
    u32 off = cyc_cart.board == 20
                  ? static_cast<u32>(address - 0x6000)
                  : ((address & 0x1FFFu) + cyc_cart.prg_ram_bank_offset) % cyc_cart.prg_ram_size;
    *out = cyc_cart.prg_ram[off];
    return true;
}

u32 cart_prg_hash() {
    u32 h = 0x811C9DC5u;
    for (u32 i = 0; i < cyc_cart.prg_size; ++i) {
        h ^= cyc_cart.prg_rom[i];
        h *= 16777619u;
    }
    return h;
}

bool cyc_set_extra_scanlines(u32 n) {
    if (n > 262) return false;
    if (n != 0 && cyc_cart.board != 1 && cyc_cart.board != 4) return false;
    cyc_timing.extra_scanlines = static_cast<u16>(n);
    return true;
}

u16 cyc_extra_scanlines() { return cyc_timing.extra_scanlines; }

namespace {

// The parts of one battery image in file order; a part of length 0 is skipped.
// Boards whose battery data lives in serial EEPROMs or chip RAM add their parts
// here as those chips join the cartridge record.
struct BatteryPart {
    u8* data;
    size_t size;
};

int battery_parts(u32 index, BatteryPart parts[3]) {
    if (index != 0) return 0;
    const CartHeaderInfo& h = cyc_cart.header;
    // The serial EEPROMs of boards 16, 157 and 159 and the Namco 163's chip RAM
    // are not in the cartridge record yet: no image at all rather than one in a
    // layout that later saves could not read.
    const u16 b = cyc_cart.board;
    if (b == 16 || b == 157 || b == 159) return 0;
    if (b == 19 && (h.battery || h.submapper == 1)) return 0;
    int n = 0;
    if (h.prg_nvram && static_cast<u64>(h.prg_ram) + h.prg_nvram <= sizeof cyc_cart.prg_ram)
        parts[n++] = {cyc_cart.prg_ram + h.prg_ram, h.prg_nvram};
    if (h.chr_nvram && cyc_cart.chr && cyc_cart.chr_is_ram &&
        static_cast<u64>(h.chr_ram) + h.chr_nvram <= cyc_cart.chr_size)
        parts[n++] = {cyc_cart.chr + cyc_cart.chr_ram_offset + h.chr_ram, h.chr_nvram};
    if (cyc_cart.board == 5 && (h.battery || h.prg_nvram))
        parts[n++] = {cyc_cart.extra_ram, sizeof cyc_cart.extra_ram};
    return n;
}

}  // namespace

size_t cyc_battery_size(u32 index) {
    BatteryPart parts[3];
    int n = battery_parts(index, parts);
    size_t total = 0;
    for (int i = 0; i < n; ++i) total += parts[i].size;
    return total;
}

bool cyc_battery_export(u32 index, u8* buffer, size_t size) {
    if (size != cyc_battery_size(index) || (size && !buffer)) return false;
    BatteryPart parts[3];
    int n = battery_parts(index, parts);
    for (int i = 0; i < n; ++i) {
        std::memcpy(buffer, parts[i].data, parts[i].size);
        buffer += parts[i].size;
    }
    return true;
}

bool cyc_battery_import(u32 index, const u8* data, size_t size) {
    if (size != cyc_battery_size(index) || (size && !data)) return false;
    BatteryPart parts[3];
    int n = battery_parts(index, parts);
    for (int i = 0; i < n; ++i) {
        std::memcpy(parts[i].data, data, parts[i].size);
        data += parts[i].size;
    }
    return true;
}
