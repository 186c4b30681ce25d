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

// Holds the chosen settings and the host-facing calls over the shared machine globals. Region and
// RAM fill wait in their own variables until cyc_power_on clears the old records and copies them
// in, so neither affects a running machine. That clearing also drops the gun port and the extra
// scanlines, which must therefore be set again after each power-on. Battery calls share one layout
// function so that size, export and import agree, and the barcode call builds a complete strip for
// the reader after checking its digits.
ZapperState cyc_zapper;
u8 cyc_pending_region;
u8 cyc_ram_fill_mode;

void cyc_power_on(u32 alignment) {
    apu_sync();
    static bool palette_built = false;
    if (!palette_built) {
        ppu_build_palette();
        palette_built = true;
    }
    std::memset(&cyc_hw, 0, sizeof cyc_hw);
    // These span counters live outside cyc_hw, so the memset above does not reach them. A leftover
    // cyc_span_pending would make cyc_cpu_cycles start above zero.
    cyc_span_ram = nullptr;
    cyc_span_budget = 0;
    cyc_span_pending = 0;
    cyc_last_access = {};
    cyc_span_count = 0;
    cyc_span_cycles = 0;
    std::memset(&cyc_timing, 0, sizeof cyc_timing);
    std::memset(&cyc_region, 0, sizeof cyc_region);
    cyc_region.pal = cyc_pending_region;
    // PAL has five phases, NTSC four alignments: alignment 7 gives phase 2 on PAL and align 3.
    cyc_region.phase = cyc_region.pal ? static_cast<u8>(alignment % 5) : 0;
    cyc_hw.align = static_cast<u8>(alignment & 3);

    std::memset(&cyc_zapper, 0, sizeof cyc_zapper);
    // The zeros from the memset would mean an aim at the top left pixel; -1 means off the screen.
    cyc_zapper.x = -1;
    cyc_zapper.y = -1;

    cyc_trace.cycle_number = 0;
    cyc_trace.digest = 0;
    cyc_event_ring_reset();

    // The default stripe repeats every 32 bytes: F0 F0 0F 0F four times, then 0F 0F F0 F0 four
    // times. For j = 18 bits 1 and 4 are both 1, which gives F0.
    for (u32 j = 0; j < sizeof cyc_hw.ram; ++j) {
        u8 v;
        if (cyc_ram_fill_mode == 1)
            v = 0x00;
        else if (cyc_ram_fill_mode == 2)
            v = 0xFF;
        else
            v = ((j >> 1) & 1) == ((j >> 4) & 1) ? 0xF0 : 0x0F;
        cyc_hw.ram[j] = v;
    }

    cart_reset();
    ppu_power_on();
    apu_power_on();
    cyc_stop = 0;
    cyc_dma_stall = 0;
    // Value 2 of the active region's phase needs an extra picture half step, taken before the
    // first sound step. Power-on then ends with tick at 1, not 0.
    u8 two = cyc_region.pal ? cyc_region.phase : cyc_hw.align;
    if (two == 2) ppu_half_step_second();
    apu_step();
    cyc_hw.tick = 1;
}

// Only records the choice: cyc_region_now and the clock figures keep the old region until the next
// power-on. PAL is refused while the disk board is loaded.
bool cyc_set_region(u32 region) {
    if (region > 1) return false;
    if (region == 1 && cyc_cart.board == BOARD_FDS) return false;
    cyc_pending_region = static_cast<u8>(region);
    return true;
}

u8 cyc_region_now() { return cyc_region.pal; }

double cyc_cpu_clock() { return cyc_region.pal ? 1662607.03125 : 1789772.6666666667; }

double cyc_frame_period() { return cyc_region.pal ? 0.019997208826311463 : 0.016639267339780495; }

const char* cyc_runtime_name() { return "tarvik"; }

// Adds the cycles of the current span that cyc_hw.cycles does not contain yet.
u64 cyc_cpu_cycles() { return cyc_hw.cycles + static_cast<u64>(cyc_span_pending); }

// A change of port forgets aim, trigger and sensed light; a refused port leaves them all alone.
// Port 0 switches the light sense off.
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
    // The unsigned cast turns negative values into huge ones, so one comparison covers both ends.
    // One bad coordinate puts both off the screen, yet the trigger is still stored, so a shot away
    // from the picture works.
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

// Testing x alone is enough because cyc_zapper_aim sets both coordinates to -1 together. Light
// counts within four pixels of the aim, a 9 by 9 square.
void cyc_zapper_sense(i32 x, i32 y, u16 pixel) {
    if (!cyc_zapper.port || cyc_zapper.x < 0) return;
    i32 dx = x - cyc_zapper.x, dy = y - cyc_zapper.y;
    if (dx < -4 || dx > 4 || dy < -4 || dy > 4) return;
    u32 argb = cyc_palette_argb[pixel & 0x1FF];
    // The weights add up to 256, so the sum is brightness times 256. Grey 85 gives 21760 and
    // passes; grey 84 gives 21504 and does not. Each bright pixel restarts the 20 * 341 = 6820
    // dots.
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

// Reads through the current mapping without touching registers: $2000-$5FFF is refused, and on
// false `out` is not written.
bool bus_peek(u16 address, u8* out) {
    if (address < 0x2000) {
        *out = cyc_hw.ram[address & 0x7FF];
        return true;
    }
    if (address >= 0x8000) {
        // $9ABC uses slot 1 with offset $ABC. The unmapped flag must be tested before the sign,
        // which selects RAM instead of ROM; the OR relies on slot offsets being multiples of 4 KB.
        i32 slot = cyc_cart.prg_off[(address >> 12) & 7];
        if (slot & CART_SLOT_UNMAPPED) return false;
        u32 off = static_cast<u32>(slot) | (address & 0xFFFu);
        *out = slot < 0 ? cyc_cart.prg_ram[off & 0x1FFFFu] : cyc_cart.prg_rom[off];
        return true;
    }
    if (address < 0x6000) return false;
    if (!cyc_cart.wram_present || cyc_cart.prg_ram_size == 0) return false;
    // Small RAM repeats through the window: with 2 KB and bank offset 0, $6900 reads $900 % $800 =
    // $100. The size check above also keeps the modulo from dividing by zero.
    u32 off = cyc_cart.board == BOARD_FDS
                  ? static_cast<u32>(address - 0x6000)
                  : ((address & 0x1FFFu) + cyc_cart.prg_ram_bank_offset) % cyc_cart.prg_ram_size;
    *out = cyc_cart.prg_ram[off];
    return true;
}

u32 cart_prg_hash() {
    // 32-bit FNV-1a: the XOR comes before the multiply, and an empty ROM yields the start value.
    u32 h = 0x811C9DC5u;
    for (u32 i = 0; i < cyc_cart.prg_size; ++i) {
        h ^= cyc_cart.prg_rom[i];
        h *= 16777619u;
    }
    return h;
}

bool cyc_set_extra_scanlines(u32 n) {
    if (n > 262) return false;
    if (n != 0 && cyc_cart.board != BOARD_MMC1 && cyc_cart.board != BOARD_MMC3) return false;
    cyc_timing.extra_scanlines = static_cast<u16>(n);
    return true;
}

u16 cyc_extra_scanlines() { return cyc_timing.extra_scanlines; }

namespace {

// The parts of one battery image in file order; a part of length 0 is skipped.
struct BatteryPart {
    u8* data;
    size_t size;
};

// Returns the number of parts filled in, 0 when the index holds no battery data. Three entries
// suffice because the last two cases belong to different boards.
int battery_parts(u32 index, BatteryPart parts[3]) {
    const CartHeaderInfo& h = cyc_cart.header;
    const u16 b = cyc_cart.board;
    // The serial EEPROMs replace the RAM image; the Datach keeps its two devices
    // apart, the cartridge's own one first.
    if (b == 157) {
        if (index > 1) return 0;
        SerialEeprom& e = cyc_cart.eeprom[index == 0 ? 1 : 0];
        parts[0] = {e.data, e.size};
        return e.size ? 1 : 0;
    }
    if (index != 0) return 0;
    if (b == 16 || b == 159) {
        parts[0] = {cyc_cart.eeprom[0].data, cyc_cart.eeprom[0].size};
        return cyc_cart.eeprom[0].size ? 1 : 0;
    }
    int n = 0;
    // Battery RAM follows the volatile RAM: with 8 KB of each, the image starts at offset 8192.
    // The 64-bit sum cannot wrap past the bound.
    if (h.prg_nvram && static_cast<u64>(h.prg_ram) + h.prg_nvram <= sizeof cyc_cart.prg_ram)
        parts[n++] = {cyc_cart.prg_ram + h.prg_ram, h.prg_nvram};
    if (h.chr_nvram && cyc_cart.chr && cyc_cart.chr_is_ram &&
        static_cast<u64>(h.chr_ram) + h.chr_nvram <= cyc_cart.chr_size)
        parts[n++] = {cyc_cart.chr + cyc_cart.chr_ram_offset + h.chr_ram, h.chr_nvram};
    if (cyc_cart.board == BOARD_MMC5 && (h.battery || h.prg_nvram))
        parts[n++] = {cyc_cart.extra_ram, sizeof cyc_cart.extra_ram};
    if (b == 19 && (h.battery || h.submapper == 1)) parts[n++] = {cyc_cart.extra_ram, 128};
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

// The size must match exactly. With no battery data, size 0 succeeds even with a null buffer.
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
    // Refuses before the first copy, so a wrong size never leaves a half-restored image.
    if (size != cyc_battery_size(index) || (size && !data)) return false;
    BatteryPart parts[3];
    int n = battery_parts(index, parts);
    for (int i = 0; i < n; ++i) {
        std::memcpy(parts[i].data, data, parts[i].size);
        data += parts[i].size;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Datach barcode: the digits become the reader's module strip, 1 for light and
// 0 for a bar, framed by quiet zones and the guard patterns.

namespace {

// The L codes; R is their complement and G the complement read backwards.
const u8 kEanL[10] = {0x0D, 0x19, 0x13, 0x3D, 0x23, 0x31, 0x2F, 0x3B, 0x37, 0x0B};
// Which of digits 2..7 of an EAN-13 use G codes (bit 5 = digit 2), by the first digit.
const u8 kEanParity[10] = {0x00, 0x0B, 0x0D, 0x0E, 0x13, 0x19, 0x1C, 0x15, 0x16, 0x1A};

struct ModuleWriter {
    u8* out;
    u32 n;
    void put(u8 v) { out[n++] = v; }
    // Here '1' is light, the reverse of a digit pattern, where 1 is a bar.
    void guard(const char* bits) {
        for (const char* p = bits; *p; ++p) put(*p == '1' ? 1 : 0);
    }
    // A digit's seven pattern bits, most significant first; a 1 is a bar (stored 0).
    void digit(u8 pattern) {
        for (int b = 6; b >= 0; --b) put(((pattern >> b) & 1) ? 0 : 1);
    }
};

u8 ean_r(u8 d) { return static_cast<u8>(~kEanL[d] & 0x7F); }

// Mirrors the seven bits: for digit 0, R is 0x72 (1110010) and G becomes 0x27 (0100111).
u8 ean_g(u8 d) {
    const u8 r = ean_r(d);
    u8 g = 0;
    for (int b = 0; b < 7; ++b) g = static_cast<u8>(g | (((r >> b) & 1) << (6 - b)));
    return g;
}

}  // namespace

bool cyc_datach_barcode(const char* digits, u32 cycles_per_module) {
    if (cyc_cart.board != BOARD_BANDAI_DATACH || cycles_per_module < 1 || cycles_per_module > 1000000 || !digits)
        return false;
    const size_t len = std::strlen(digits);
    if (len != 8 && len != 12 && len != 13) return false;
    u8 d[13];
    size_t count = 0;
    // Twelve digits are a thirteen-digit code with a leading 0, which leaves the check sum
    // unchanged.
    if (len == 12) d[count++] = 0;
    for (size_t i = 0; i < len; ++i) {
        if (digits[i] < '0' || digits[i] > '9') return false;
        d[count++] = static_cast<u8>(digits[i] - '0');
    }
    u32 sum = 0;
    // Weights run 1, 3, 1, 3 from the check digit leftwards: 96385074 gives 4+21+0+15+8+9+6+27 =
    // 90, which is accepted.
    for (size_t i = 0; i < count; ++i) sum += d[count - 1 - i] * ((i & 1) ? 3u : 1u);
    if (sum % 10 != 0) return false;

    // All refusals lie above, so a rejected code leaves the previous strip in place.
    DatachReader& r = cyc_cart.datach;
    std::memset(r.modules, 0, sizeof r.modules);
    ModuleWriter w{r.modules, 0};
    for (int i = 0; i < 33; ++i) w.put(1);
    w.guard("010");
    if (count == 13) {
        // The first digit is not drawn; it only picks the L and G mix of the next six. A 4 has
        // parity 010011, giving L G L L G G.
        const u8 parity = kEanParity[d[0]];
        for (int i = 1; i <= 6; ++i) w.digit(((parity >> (6 - i)) & 1) ? ean_g(d[i]) : kEanL[d[i]]);
        w.guard("10101");
        for (int i = 7; i <= 12; ++i) w.digit(ean_r(d[i]));
    } else {
        for (int i = 0; i < 4; ++i) w.digit(kEanL[d[i]]);
        w.guard("10101");
        for (int i = 4; i < 8; ++i) w.digit(ean_r(d[i]));
    }
    w.guard("010");
    for (int i = 0; i < 32; ++i) w.put(1);
    // 160 modules for thirteen digits (33+3+42+5+42+3+32), 132 for eight; the array must hold the
    // longer strip.
    r.module_count = w.n;
    r.cycles_per_module = cycles_per_module;
    r.start_cycle = cyc_hw.cycles;
    return true;
}
