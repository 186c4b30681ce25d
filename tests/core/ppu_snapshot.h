// Everything a run of the picture processor may touch, taken and put back, so that
// one state can be run twice (a fast path and the exact half-steps) and the two
// results compared, with the first difference named for the failure message.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/apu.h"
#include "core/cpu.h"
#include "core/hw.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/run_loop.h"
#include "core/zapper.h"

namespace ppusnap {

struct Snapshot {
    PpuState ppu;
    std::vector<u16> frame;
    std::vector<u8> plane;
    std::vector<u8> regs;
    std::vector<u8> chr;  // pattern RAM only: ROM cannot change
    CartState cart;
    ApuState apu;
    ZapperState zapper;
    u8 nmi_line, nmi_edge, irq_line;
    u64 cycles;
    u8 mode, quiet;

    static Snapshot take() {
        Snapshot s;
        s.refill();
        return s;
    }

    // take() into buffers already there, for checks made many times over.
    void refill() {
        ppu = cyc_ppu;
        frame.assign(cyc_frame, cyc_frame + PPU_WIDTH * PPU_HEIGHT);
        plane.assign(cyc_pixel_plane, cyc_pixel_plane + PPU_WIDTH * PPU_HEIGHT);
        regs.assign(cyc_get_scanline_regs(), cyc_get_scanline_regs() + PPU_HEIGHT * 6);
        if (cyc_cart.chr_is_ram)
            chr.assign(cyc_cart.chr, cyc_cart.chr + cyc_cart.chr_size);
        else
            chr.clear();
        cart = cyc_cart;
        apu = cyc_apu;
        zapper = cyc_zapper;
        nmi_line = cyc_cpu.nmi_line;
        nmi_edge = cyc_cpu.nmi_edge;
        irq_line = cyc_hw.irq_line;
        cycles = cyc_hw.cycles;
        mode = ppu_run_mode;
        quiet = ppu_bus_quiet;
    }

    void restore() const {
        cyc_ppu = ppu;
        std::memcpy(cyc_frame, frame.data(), frame.size() * 2);
        std::memcpy(cyc_pixel_plane, plane.data(), plane.size());
        std::memcpy(const_cast<u8*>(cyc_get_scanline_regs()), regs.data(), regs.size());
        cyc_cart = cart;
        if (!chr.empty()) std::memcpy(cyc_cart.chr, chr.data(), chr.size());
        cyc_apu = apu;
        cyc_zapper = zapper;
        cyc_cpu.nmi_line = nmi_line;
        cyc_cpu.nmi_edge = nmi_edge;
        cyc_hw.irq_line = irq_line;
        cyc_hw.cycles = cycles;
        ppu_run_mode = mode;
        ppu_bus_quiet = quiet;
    }
};

// Names the first difference, or "" when equal.
inline std::string difference(const Snapshot& a, const Snapshot& b) {
    const u8* pa = reinterpret_cast<const u8*>(&a.ppu);
    const u8* pb = reinterpret_cast<const u8*>(&b.ppu);
    for (const CycField& f : ppu_field_table)
        if (std::memcmp(pa + f.offset, pb + f.offset, f.size) != 0) return std::string("ppu.") + f.name;
    if (std::memcmp(pa, pb, sizeof(PpuState)) != 0) return "ppu memories";
    if (a.frame != b.frame) {
        for (size_t i = 0; i < a.frame.size(); ++i)
            if (a.frame[i] != b.frame[i])
                return "frame pixel " + std::to_string(i % 256) + "," + std::to_string(i / 256);
    }
    if (a.plane != b.plane) return "pixel plane";
    if (a.regs != b.regs) return "scanline records";
    if (a.chr != b.chr) return "pattern RAM";
    if (std::memcmp(&a.cart, &b.cart, sizeof(CartState)) != 0) return "board state";
    if (std::memcmp(&a.apu, &b.apu, sizeof(ApuState)) != 0) return "sound record";
    if (std::memcmp(&a.zapper, &b.zapper, sizeof(ZapperState)) != 0) return "light gun";
    if (a.nmi_line != b.nmi_line || a.nmi_edge != b.nmi_edge) return "NMI line";
    if (a.irq_line != b.irq_line) return "IRQ line";
    if (a.cycles != b.cycles) return "cycle count";
    return "";
}

}  // namespace ppusnap
