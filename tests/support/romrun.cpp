// Test-ROM driver over the machine API.
#include "tests/support/romrun.h"

#include <gtest/gtest.h>

#include "cart/cart.h"
#include "core/cpu.h"
#include "core/hw.h"
#include "core/loader.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "tests/support/testing.h"

namespace kt {

bool rom_load(const std::string& relative, u32 alignment, u8 region) {
    std::string path = testrom_path(relative);
    if (path.empty()) return false;
    // Being static, the buffer outlasts this call, and the next load overwrites it.
    static std::vector<u8> image;  // the loader copies what it keeps; keep ours alive anyway
    image = read_file(path);
    if (!cart_load_image(image.data(), image.size())) {
        ADD_FAILURE() << "cartridge refused: " << path;
        return false;
    }
    cyc_set_region(region);
    cyc_power_on(alignment);
    cyc_exec_power_on();
    return true;
}

void rom_run_frames(int n, const std::function<void(int)>& before_frame) {
    for (int f = 0; f < n; ++f) {
        if (before_frame) before_frame(f);
        cyc_run_frame();
    }
}

// Only sets a flag: the reset happens once the caller runs more frames.
void rom_soft_reset() { cyc_cpu.reset_pending = 1; }

int rom_p6000_status() {
    u8 b[4];
    for (int i = 0; i < 4; ++i) {
        if (!bus_peek(static_cast<u16>(0x6000 + i), &b[i])) return -1;
    }
    // Until the signature is there the status byte means nothing; a 0 in it would otherwise read
    // as a pass.
    if (b[1] != 0xDE || b[2] != 0xB0 || b[3] != 0x61) return -1;
    return b[0];
}

std::string rom_p6000_text() {
    std::string s;
    // Text with no NUL ends at $7FFF or at the first address that cannot be peeked.
    for (u16 a = 0x6004; a < 0x8000; ++a) {
        u8 c;
        if (!bus_peek(a, &c) || c == 0) break;
        s.push_back(static_cast<char>(c));
    }
    return s;
}

P6000Result rom_run_p6000(int max_frames) {
    P6000Result r;
    int reset_wait = -1;
    for (int f = 0; f < max_frames; ++f) {
        cyc_run_frame();
        r.frames = f + 1;
        int st = rom_p6000_status();
        if (st < 0) continue;
        if (st == 0x81) {
            // The frame that first shows $81 counts too: seen at f = 10, the reset is pressed
            // after f = 16.
            if (reset_wait < 0) reset_wait = 7;  // at least 100 ms of frames
            if (--reset_wait == 0) {
                rom_soft_reset();
                // Back to no count running, so a later $81 starts a full wait again.
                reset_wait = -1;
            }
            continue;
        }
        // $80 and anything above $81 keep the loop going; at max_frames the status stays -1.
        if (st < 0x80) {
            r.status = st;
            break;
        }
    }
    // Read after a timeout as well, so the caller gets whatever text was written.
    r.text = rom_p6000_text();
    return r;
}

// The address wraps within the first 256 bytes: 0x1F8 reads 0xF8.
u8 rom_zp(u16 address) { return cyc_hw.ram[address & 0xFF]; }

}  // namespace kt
