// The Namco 163 and Sunsoft 5B sound through the whole machine: a few lines of
// 6502 of our own load a wave or set the squares, the machine runs its frames
// with audio output on, and the 44,100 Hz samples are compared with recordings
// reviewed once (written as WAV and measured: the 163's voice at 660 Hz and a
// second one sweeping from 440 Hz up to about 550 Hz five times a second; the
// 5B's squares at 440 Hz and 554 Hz with their odd harmonics, and the third
// voice's noise under a triangle envelope).
// A mismatch writes the WAV again for a person to check.
#include <gtest/gtest.h>

#include "tests/cart/sound_rig.h"

namespace {

using sound_rig::Program;
using sound_rig::SoundCase;

Program namco163_program() {
    Program p;
    p.op({0x78, 0xD8, 0xA2, 0xFF, 0x9A});  // SEI CLD LDX #$FF TXS
    p.store(0x0000, 0x00);
    // A 32-sample wave (a rounded ramp) at sound RAM 0, auto-incrementing.
    p.store(0xF800, 0x80);
    const u8 wave[16] = {0x98, 0xBA, 0xDC, 0xFE, 0xFF, 0xEF, 0xCD, 0xAB,
                         0x67, 0x45, 0x23, 0x01, 0x00, 0x10, 0x32, 0x54};
    for (u8 b : wave) p.store(0x4800, b);
    // Channel 6 ($70): frequency $5A9F, 32 samples from 0, volume 10.
    p.store(0xF800, 0x80 | 0x70);
    for (u8 b : {0x9F, 0x00, 0x5A, 0x00, 0xE0, 0x00, 0x00, 0x0A}) p.store(0x4800, b);
    // Channel 7 ($78): frequency $3C6A, volume 15, two channels active.
    for (u8 b : {0x6A, 0x00, 0x3C, 0x00, 0xE0, 0x00, 0x00, 0x1F}) p.store(0x4800, b);
    u16 loop = p.here();
    p.pause();
    p.store(0xF800, 0x7A);           // channel 7 frequency middle byte
    p.op({0xE6, 0x00, 0xA5, 0x00});  // INC $00 / LDA $00
    p.op({0x4A, 0x4A, 0x4A, 0x4A});  // LSR x4
    p.op({0x18, 0x69, 0x3C});        // CLC / ADC #$3C
    p.op({0x8D, 0x00, 0x48});        // STA $4800
    p.jmp(loop);
    return p;
}

Program sunsoft5b_program() {
    Program p;
    p.op({0x78, 0xD8, 0xA2, 0xFF, 0x9A});
    auto reg = [&p](u8 r, u8 v) {
        p.store(0xC000, r);
        p.store(0xE000, v);
    };
    reg(0, 127);  // A: about 440 Hz
    reg(1, 0);
    reg(2, 101);  // B: about 554 Hz
    reg(3, 0);
    reg(4, 200);  // C
    reg(5, 0);
    reg(6, 0x1F);  // slowest noise
    reg(7, 0x18);  // all tones; noise only on C
    reg(8, 0x0C);
    reg(9, 0x0A);
    reg(10, 0x10);  // C follows the envelope
    reg(11, 0x00);
    reg(12, 0x04);
    reg(13, 0x0E);  // triangle
    u16 loop = p.here();
    p.jmp(loop);
    return p;
}

const SoundCase kSounds[] = {
    {"n163", 19, namco163_program, 30, 0x2E077A84u},
    {"5b", 69, sunsoft5b_program, 30, 0x12184E71u},
};

TEST(NamcoSunsoftSound, RecordingsMatchTheReviewedOnes) { sound_rig::check_recordings(kSounds, std::size(kSounds)); }

}  // namespace
