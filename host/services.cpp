// The service layer between the running machine and the code around it: reads
// that disturb nothing, writes that go only where RAM is, program-ROM read
// patches, image and pattern access, register access and hooks, and the
// background plane with its state section. Writers refuse inside an isolated scope.
#include "host/services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cart/cart.h"
#include "core/apu.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/hw.h"
#include "core/machine.h"
#include "core/native.h"
#include "core/ppu.h"
#include "core/run_loop.h"
#include "host/state_sections.h"

u8 cyc_isolated_scope;
u8 cyc_isolated_scope_hooks;
BackgroundPlane cyc_background;

namespace {

CycRomPatch patch_table[CYC_ROM_PATCH_MAX];
CycUserRtsHook user_rts_hook;

void publish_patches() { cyc_rom_patches = cyc_rom_patch_count ? patch_table : nullptr; }

bool is_disk() { return cyc_cart.board == BOARD_FDS; }

u32 pattern_rom_size() { return cyc_cart.chr_is_ram ? 0 : cyc_cart.chr_size; }

}  // namespace

// ---------------------------------------------------------------------------
// Background plane.

void bg_capture_enable(bool on) {
    BackgroundPlane& b = cyc_background;
    if (on && !b.registered) {
        if (!cyc_state_register_section("cyc.background", bg_section_save, bg_section_load) ||
            !cyc_state_section_set_check("cyc.background", bg_section_check)) {
            std::fprintf(stderr, "[cyc presentation] cannot register background state\n");
            std::abort();
        }
        b.registered = 1;
    }
    b.capture_on = on ? 1 : 0;
    b.complete = 0;
    std::memset(b.pipeline, 0, sizeof b.pipeline);
    std::memset(b.entries, 0, sizeof b.entries);
    // The picture processor feeds the plane itself while it is on.
    ppu_bg_capture = on ? PpuBgCapture{b.entries, b.pipeline, &b.complete} : PpuBgCapture{};
}

void bg_capture_push(u8 colour) {
    u8* p = cyc_background.pipeline;
    p[3] = p[2];
    p[2] = p[1];
    p[1] = p[0];
    p[0] = colour & 0x3F;
}

void bg_capture_put(u32 index, u8 emphasis, u8 greyscale) {
    BackgroundPlane& b = cyc_background;
    if (!b.capture_on || index >= BG_PLANE_ENTRIES) return;
    u8 colour = b.pipeline[3];
    b.entries[index] = static_cast<u16>((greyscale ? colour & 0x30 : colour) | (emphasis & 7) << 6);
    if (index == BG_PLANE_ENTRIES - 1) b.complete = 1;
}

bool bg_capture_to_argb(u32* out) {
    const BackgroundPlane& b = cyc_background;
    if (!out || !b.capture_on || !b.complete) return false;
    for (u32 i = 0; i < BG_PLANE_ENTRIES; ++i) out[i] = cyc_palette_argb[b.entries[i] & 0x1FF];
    return true;
}

i32 bg_section_save(u8* buffer, u32 capacity) {
    const BackgroundPlane& b = cyc_background;
    if (!b.capture_on) return 0;
    if (!buffer || capacity < BG_SECTION_SIZE) return -1;
    std::memcpy(buffer, "BG01", 4);
    std::memcpy(buffer + 4, b.pipeline, 4);
    for (u32 i = 0; i < BG_PLANE_ENTRIES; ++i) {
        buffer[8 + 2 * i] = static_cast<u8>(b.entries[i]);
        buffer[9 + 2 * i] = static_cast<u8>(b.entries[i] >> 8);
    }
    return static_cast<i32>(BG_SECTION_SIZE);
}

namespace {

bool bg_section_valid(const u8* data, u32 length) {
    if (!data || length != BG_SECTION_SIZE || std::memcmp(data, "BG01", 4) != 0) return false;
    for (int i = 0; i < 4; ++i)
        if (data[4 + i] > 63) return false;
    for (u32 i = 0; i < BG_PLANE_ENTRIES; ++i)
        if ((data[8 + 2 * i] | data[9 + 2 * i] << 8) > 511) return false;
    return true;
}

}  // namespace

bool bg_section_check(const u8* data, u32 length) {
    if (!cyc_background.capture_on || length == 0) return true;
    return bg_section_valid(data, length);
}

bool bg_section_load(const u8* data, u32 length) {
    BackgroundPlane& b = cyc_background;
    if (!b.capture_on) return true;
    if (!data || length == 0) {
        b.complete = 0;
        return true;
    }
    if (!bg_section_valid(data, length)) return false;
    std::memcpy(b.pipeline, data + 4, 4);
    for (u32 i = 0; i < BG_PLANE_ENTRIES; ++i) b.entries[i] = static_cast<u16>(data[8 + 2 * i] | data[9 + 2 * i] << 8);
    b.complete = 1;
    return true;
}

// ---------------------------------------------------------------------------
// Memory.

bool cyc_peek_ok(u16 address, u8* out) {
    u8 v = 0;
    if (!bus_peek(address, &v)) return false;
    if (out) *out = v;
    return true;
}

u8 cyc_peek(u16 address) {
    u8 v = 0;
    return cyc_peek_ok(address, &v) ? v : 0;
}

bool cyc_poke(u16 address, u8 value) {
    if (cyc_isolated_scope) return false;
    u8* byte = nullptr;
    u32 watch = CYC_WRITE_WATCH_SIZE;  // none
    if (address < 0x2000) {
        watch = address & 0x7FFu;
        byte = &cyc_hw.ram[watch];
    } else if (is_disk()) {
        if (address < 0x6000 || address > 0xDFFF) return false;
        u32 off = address - 0x6000u;
        if (off < 32768 && cyc_write_watch_cb) watch = 2048 + off;
        byte = &cyc_cart.prg_ram[off];
    } else if (address >= 0x6000 && address <= 0x7FFF) {
        if (!cyc_cart.wram_present || cyc_cart.prg_ram_size == 0) return false;
        u32 size = cyc_cart.prg_ram_size < sizeof cyc_cart.prg_ram ? cyc_cart.prg_ram_size
                                                                   : static_cast<u32>(sizeof cyc_cart.prg_ram);
        u32 off = static_cast<u32>((static_cast<u64>(cyc_cart.prg_ram_bank_offset) + (address & 0x1FFFu)) % size);
        if (off < 32768 && cyc_write_watch_cb) watch = 2048 + off;
        byte = &cyc_cart.prg_ram[off];
    } else {
        return false;
    }
    if (watch < CYC_WRITE_WATCH_SIZE && cyc_write_watch[watch] && *byte != value && cyc_write_watch_cb)
        cyc_write_watch_cb(watch, value, cyc_write_watch);
    *byte = value;
    return true;
}

// ---------------------------------------------------------------------------
// Program-ROM read patches.

int rom_patch_count() { return cyc_rom_patch_count; }

bool rom_patch_set_addr(u16 address, u8 value) {
    if (address < 0x8000) return false;
    for (int i = 0; i < cyc_rom_patch_count; ++i) {
        CycRomPatch& p = patch_table[i];
        if (!p.by_offset && p.target == address) {
            p.value = value;
            return true;
        }
    }
    if (cyc_rom_patch_count >= CYC_ROM_PATCH_MAX) return false;
    patch_table[cyc_rom_patch_count++] = {0, 0, value, 0, address};
    publish_patches();
    return true;
}

bool rom_patch_set_offset(u32 offset, u8 expected, u8 value) {
    if (cyc_cart.prg_rom && cyc_cart.prg_size) {
        if (offset >= cyc_cart.prg_size || cyc_cart.prg_rom[offset] != expected) return false;
    }
    for (int i = 0; i < cyc_rom_patch_count; ++i) {
        CycRomPatch& p = patch_table[i];
        if (p.by_offset && p.target == offset) {
            p.compare = expected;
            p.value = value;
            return true;
        }
    }
    if (cyc_rom_patch_count >= CYC_ROM_PATCH_MAX) return false;
    patch_table[cyc_rom_patch_count++] = {1, expected, value, 0, offset};
    publish_patches();
    return true;
}

bool rom_patch_remove_offset(u32 offset) {
    for (int i = 0; i < cyc_rom_patch_count; ++i) {
        if (patch_table[i].by_offset && patch_table[i].target == offset) {
            std::memmove(&patch_table[i], &patch_table[i + 1],
                         sizeof(CycRomPatch) * static_cast<size_t>(cyc_rom_patch_count - i - 1));
            --cyc_rom_patch_count;
            publish_patches();
            return true;
        }
    }
    return false;
}

void rom_patch_clear() {
    cyc_rom_patch_count = 0;
    publish_patches();
}

// ---------------------------------------------------------------------------
// The image.

namespace {

bool image_preconditions(const u8* bytes, size_t length) {
    if (cyc_isolated_scope || is_disk() || !bytes || !cyc_cart.prg_rom || cyc_cart.prg_size == 0) return false;
    return length == static_cast<size_t>(cyc_cart.prg_size) + pattern_rom_size();
}

void copy_pattern_part(const u8* bytes) {
    u32 n = pattern_rom_size();
    if (!n || !cyc_cart.chr) return;
    std::memcpy(cyc_cart.chr, bytes + cyc_cart.prg_size, n);
    ppu_force_exact();
}

}  // namespace

u8* cyc_prg_rom_access(u32* size) {
    if (size) *size = 0;
    if (cyc_isolated_scope || is_disk() || !cyc_cart.prg_rom || cyc_cart.prg_size == 0) return nullptr;
    // The caller may change the bytes, so translated code can no longer be trusted.
    cyc_native_disabled = 1;
    if (size) *size = cyc_cart.prg_size;
    return cyc_cart.prg_rom;
}

bool cyc_image_replace(const u8* bytes, size_t length) {
    if (!image_preconditions(bytes, length)) return false;
    if (std::memcmp(cyc_cart.prg_rom, bytes, cyc_cart.prg_size) != 0) {
        std::memcpy(cyc_cart.prg_rom, bytes, cyc_cart.prg_size);
        cyc_native_disabled = 1;
    }
    copy_pattern_part(bytes);
    return true;
}

bool cyc_image_patch_data(const u8* bytes, size_t length) {
    if (!image_preconditions(bytes, length)) return false;
    bool differs = false;
    for (u32 i = 0; i < cyc_cart.prg_size; ++i) {
        if (cyc_cart.prg_rom[i] == bytes[i]) continue;
        if (native_prg_is_code(i)) return false;  // nothing changed yet
        differs = true;
    }
    if (differs) {
        std::memcpy(cyc_cart.prg_rom, bytes, cyc_cart.prg_size);
        cyc_prg_modified = 1;
    }
    copy_pattern_part(bytes);
    return true;
}

size_t cyc_image_read(u8* buffer, size_t capacity) {
    if (is_disk() || !cyc_cart.prg_rom || cyc_cart.prg_size == 0) return 0;
    size_t total = static_cast<size_t>(cyc_cart.prg_size) + pattern_rom_size();
    if (buffer && capacity >= total) {
        std::memcpy(buffer, cyc_cart.prg_rom, cyc_cart.prg_size);
        if (pattern_rom_size() && cyc_cart.chr)
            std::memcpy(buffer + cyc_cart.prg_size, cyc_cart.chr, pattern_rom_size());
    }
    return total;
}

bool cyc_chr_write(u16 address, u8 value) {
    if (cyc_isolated_scope || address > 0x1FFF || !cyc_cart.chr) return false;
    u32 slot = address >> 10;
    if (!cyc_cart.chr_writable[slot]) return false;
    // The pattern slot offset; the board-5 translation joins when that board is built.
    u64 offset = cyc_cart.chr_off[slot] | (address & 0x3FFu);
    if (cyc_cart.chr_is_ram && cyc_cart.chr_size) offset %= cyc_cart.chr_size;
    u64 buffer = static_cast<u64>(cyc_cart.chr_banks_1k) * 1024;
    if (cyc_cart.chr_ram_offset && static_cast<u64>(cyc_cart.chr_ram_offset) + cyc_cart.chr_ram_size > buffer)
        buffer = static_cast<u64>(cyc_cart.chr_ram_offset) + cyc_cart.chr_ram_size;
    if (offset >= buffer) return false;
    cyc_cart.chr[offset] = value;
    ppu_force_exact();
    return true;
}

bool cyc_ciram_write(u32 offset, const u8* bytes, size_t length) {
    if (cyc_isolated_scope || !bytes) return false;
    u32 size = 0;
    u8* ciram = cyc_ciram(&size);
    if (offset > size || length > size - offset) return false;
    if (length == 0) return true;
    std::memcpy(ciram + offset, bytes, length);
    ppu_force_exact();
    return true;
}

void cyc_set_audio_mask(u8 mask) { apu_set_channel_mask(mask); }

// ---------------------------------------------------------------------------
// Registers and hooks.

void cyc_cpu_regs_get(IsolatedCallRegs* out) {
    if (!out) return;
    out->a = cyc_cpu.a;
    out->x = cyc_cpu.x;
    out->y = cyc_cpu.y;
    out->s = cyc_cpu.s;
    out->p = static_cast<u8>(cyc_cpu.c | cyc_cpu.z << 1 | cyc_cpu.i << 2 | cyc_cpu.d << 3 | 0x20 | cyc_cpu.v << 6 |
                             cyc_cpu.n << 7);
    out->pc = cyc_cpu.pc;
}

void cyc_cpu_regs_set(const IsolatedCallRegs* regs) {
    if (!regs) return;
    cyc_cpu.a = regs->a;
    cyc_cpu.x = regs->x;
    cyc_cpu.y = regs->y;
    cyc_cpu.s = regs->s;
    cyc_cpu.c = regs->p & 1;
    cyc_cpu.z = (regs->p >> 1) & 1;
    cyc_cpu.i = (regs->p >> 2) & 1;
    cyc_cpu.d = (regs->p >> 3) & 1;
    cyc_cpu.v = (regs->p >> 6) & 1;
    cyc_cpu.n = (regs->p >> 7) & 1;
}

namespace {

void rts_hook_trampoline() {
    cyc_span_flush();
    if (cyc_isolated_scope && !cyc_isolated_scope_hooks) return;
    if (user_rts_hook) user_rts_hook();
}

}  // namespace

void (*cyc_set_rts_hook(CycUserRtsHook hook))() {
    user_rts_hook = hook;
    cyc_rts_trampoline = rts_hook_trampoline;
    cyc_rts_hook = hook ? rts_hook_trampoline : nullptr;
    return rts_hook_trampoline;
}

void cyc_set_ram_read_hook(CycUserRamReadHook hook) { cyc_ram_read_hook = hook; }
