// A small cartridge for the mod tests and a generated program that declares the
// hook sites a test asks for. The main loop calls the routine at $8200 (INC $10;
// RTS), counts its returns in $11 and waits about 1,300 cycles before the next
// call; $8400 onwards holds routines that end in every way an isolated call can.
#pragma once
#include <cstring>
#include <vector>

#include "core/crc32.h"
#include "core/hw.h"
#include "core/native.h"
#include "tests/host/state_rig.h"
#include "tests/support/testing.h"

namespace mod_rig {

constexpr u16 kCallSite = 0x8003;  // JSR $8200
constexpr u16 kRoutine = 0x8200;   // INC $10; RTS
constexpr u16 kAfterCall = 0x8006;
constexpr u16 kForever = 0x8400;       // JMP $8400
constexpr u16 kPullsOneMore = 0x8410;  // PLA; RTS
constexpr u16 kJams = 0x8420;          // JAM
constexpr u16 kIncrements = 0x8430;    // LDA $10; CLC; ADC #1; STA $10; LDX #$42; RTS
constexpr u16 kStoresToPpu = 0x8440;   // LDA #9; STA $10; LDA #$80; STA $2000; RTS

inline void put(std::vector<u8>& image, u16 address, std::initializer_list<u8> bytes) {
    size_t at = 16 + (address - 0x8000u);
    for (u8 b : bytes) image[at++] = b;
}

inline std::vector<u8> image() {
    kt::InesSpec spec;
    spec.board = 0;
    spec.prg_16k = 2;
    spec.chr_8k = 1;
    std::vector<u8> img = kt::ines_header(spec);
    img.resize(16 + 32768 + 8192, 0xEA);
    put(img, 0x8000, {0xA2, 0xFF, 0x9A, 0x20, 0x00, 0x82, 0xE6, 0x11, 0xA0, 0x00, 0x88, 0xD0, 0xFD, 0x4C, 0x03, 0x80});
    put(img, kRoutine, {0xE6, 0x10, 0x60});
    put(img, 0x8300, {0x40});
    put(img, kForever, {0x4C, 0x00, 0x84});
    put(img, kPullsOneMore, {0x68, 0x60});
    put(img, kJams, {0x02});
    put(img, kIncrements, {0xA5, 0x10, 0x18, 0x69, 0x01, 0x85, 0x10, 0xA2, 0x42, 0x60});
    put(img, kStoresToPpu, {0xA9, 0x09, 0x85, 0x10, 0xA9, 0x80, 0x8D, 0x00, 0x20, 0x60});
    put(img, 0xFFFA, {0x00, 0x83, 0x00, 0x80, 0x00, 0x83});
    return img;
}

// Loads and powers on, with the two counters at zero whatever the RAM's power-on pattern.
inline bool load() {
    if (!state_rig::load_image(image())) return false;
    cyc_hw.ram[0x10] = 0;
    cyc_hw.ram[0x11] = 0;
    return true;
}

// CRC of the routine's bytes as the image holds them.
inline u32 routine_crc(u16 address, u8 length) {
    std::vector<u8> img = image();
    return crc32_bytes(img.data() + 16 + (address - 0x8000u), length);
}

// A generated program with no native code that declares the given sites.
class Program {
public:
    explicit Program(std::vector<HookSiteRow> rows) : rows_(std::move(rows)) {
        info_ = *cyc_no_program.info;
        info_.hook_sites = {static_cast<u32>(rows_.size()), rows_.empty() ? nullptr : rows_.data()};
        program_ = cyc_no_program;
        program_.info = &info_;
        native_install(&program_);
    }
    ~Program() { native_install(nullptr); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

private:
    std::vector<HookSiteRow> rows_;
    GeneratedProgramInfo info_{};
    GeneratedProgram program_{};
};

}  // namespace mod_rig
