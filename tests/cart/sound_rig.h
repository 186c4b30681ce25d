// Expansion sound through the whole machine: a few lines of 6502 of our own in a
// 32 KB image, the machine run for some frames with audio output on, and the
// 44,100 Hz samples compared with a recording reviewed once. A mismatch writes
// the WAV again for a person to check.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/audio_out.h"
#include "core/crc32.h"
#include "core/loader.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "tests/support/testing.h"

namespace sound_rig {

// Just enough of an assembler for straight-line register set-up and a loop.
struct Program {
    std::vector<u8> code;
    u16 origin = 0xE000;

    u16 here() const { return static_cast<u16>(origin + code.size()); }
    void op(std::initializer_list<u8> bytes) { code.insert(code.end(), bytes); }
    void store(u16 address, u8 value) {  // LDA #value / STA address
        op({0xA9, value, 0x8D, static_cast<u8>(address), static_cast<u8>(address >> 8)});
    }
    void jmp(u16 target) { op({0x4C, static_cast<u8>(target), static_cast<u8>(target >> 8)}); }
    void pause() { op({0xA0, 0x00, 0x88, 0xD0, 0xFD}); }  // LDY #0 / DEY / BNE
    // About 327,000 cycles: Y and X counted down from 256 each.
    void wait() {
        op({0xA2, 0x00, 0xA0, 0x00});  // LDX #0 / LDY #0
        op({0x88, 0xD0, 0xFD});        // DEY / BNE to DEY
        op({0xCA, 0xD0, 0xF8});        // DEX / BNE to LDY
    }
};

// A 32 KB program image whose last 8 KB starts with `p`; every vector points at it
// (interrupts stay masked).
inline std::vector<u8> image(int board, const Program& p) {
    kt::InesSpec header;
    header.board = board;
    header.prg_16k = 2;
    header.chr_8k = 1;
    header.nes2 = true;
    std::vector<u8> file = kt::ines_header(header);
    std::vector<u8> prg(32768, 0xEA);
    std::copy(p.code.begin(), p.code.end(), prg.begin() + 0x6000);
    for (int v = 0; v < 3; ++v) {
        prg[0x7FFA + 2 * v] = static_cast<u8>(p.origin);
        prg[0x7FFB + 2 * v] = static_cast<u8>(p.origin >> 8);
    }
    file.insert(file.end(), prg.begin(), prg.end());
    file.insert(file.end(), 8192, 0);
    return file;
}

// The output filters keep their state across starts.
inline void filters_at_rest() {
    cyc_audio.y_prev = cyc_audio.h1_prev = cyc_audio.h2_prev = cyc_audio.lp_prev = cyc_audio.fh_prev = 0;
}

// A failed recording, kept for listening: bare signed 16-bit samples in the
// machine's byte order, 44100 a second, one channel.
inline void write_samples(const std::string& path, const std::vector<i16>& samples) {
    FILE* w = std::fopen(path.c_str(), "wb");
    if (!w) return;
    std::fwrite(samples.data(), sizeof(i16), samples.size(), w);
    std::fclose(w);
}

struct SoundCase {
    const char* name;
    int board;
    Program (*program)();
    int frames;
    u32 crc;  // CRC-32 of the 16-bit samples
};

// Runs the loaded cartridge from power-on on the board's own (famicom) output
// stage, then leaves the filters at rest for whatever runs next.
inline std::vector<i16> record(int frames) {
    cyc_set_region(0);
    cyc_power_on(0);
    cyc_exec_power_on();
    cyc_set_console_type(0);
    audio_set_mode(0);
    filters_at_rest();
    audio_start(44100);
    i16 drain[4096];
    while (audio_read(drain, 4096) > 0) {}
    std::vector<i16> samples;
    for (int f = 0; f < frames; ++f) {
        cyc_run_frame();
        i16 buf[4096];
        i32 n;
        while ((n = audio_read(buf, 4096)) > 0) samples.insert(samples.end(), buf, buf + n);
    }
    audio_start(0);
    filters_at_rest();
    return samples;
}

// The recording must be audible and match the reviewed one to the bit.
inline void check_recordings(const SoundCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const SoundCase& t = cases[i];
        SCOPED_TRACE(t.name);
        const std::vector<u8> file = image(t.board, t.program());
        ASSERT_TRUE(cart_load_image(file.data(), file.size()));
        const std::vector<i16> samples = record(t.frames);
        const u32 crc = crc32_bytes(samples.data(), samples.size() * sizeof(i16));
        bool loud = false;
        for (i16 s : samples) loud |= s > 1000 || s < -1000;
        EXPECT_TRUE(loud);
        if (crc != t.crc) {
            const std::string path = ::testing::TempDir() + "expansion_" + t.name + ".s16";
            write_samples(path, samples);
            ADD_FAILURE() << "samples CRC " << std::hex << crc << ", written to " << path;
        }
    }
}

}  // namespace sound_rig
