// The expansion sound of the VRC6 and VRC7 boards through the whole machine: a few
// lines of 6502 of our own start the chip's voices, the machine runs its frames
// with audio output on, and the 44,100 Hz samples it leaves are compared with
// recordings reviewed once (written as WAV and measured for pitch and level: the
// VRC6 pulse at 244 Hz with its harmonics, the sawtooth near 500 Hz and the
// sweeping second pulse; the VRC7 voices at 1,043 Hz and 728 Hz with the first
// stepping 218, 242, 267 Hz as its note changes every eleven frames). A mismatch
// writes the WAV again for a person to check.
#include <gtest/gtest.h>

#include "tests/cart/sound_rig.h"

namespace {

using sound_rig::Program;
using sound_rig::SoundCase;

Program vrc6_program() {
    Program p;
    p.op({0x78, 0xD8, 0xA2, 0xFF, 0x9A});  // SEI CLD LDX #$FF TXS
    p.store(0x0000, 0x00);                 // the counter, whatever RAM held
    p.store(0x9003, 0x00);
    p.store(0x9000, 0x3F);  // pulse 1: duty 3, volume 15, period $1C8
    p.store(0x9001, 0xC8);
    p.store(0x9002, 0x81);
    p.store(0xA000, 0x18);  // pulse 2: duty 1, volume 8, period swept below
    p.store(0xA001, 0x7F);
    p.store(0xA002, 0x80);
    p.store(0xB000, 0x0C);  // sawtooth: rate 12, period $0FF
    p.store(0xB001, 0xFF);
    p.store(0xB002, 0x80);
    u16 loop = p.here();
    p.op({0xE6, 0x00, 0xA5, 0x00});        // INC $00 / LDA $00
    p.op({0x8D, 0x01, 0xA0});              // STA $A001
    p.op({0xA0, 0x00, 0x88, 0xD0, 0xFD});  // a short pause
    p.jmp(loop);
    return p;
}

Program vrc7_program() {
    Program p;
    p.op({0x78, 0xD8, 0xA2, 0xFF, 0x9A});
    p.store(0x0000, 0x00);
    p.store(0xE000, 0x00);
    auto fm = [&p](u8 reg, u8 value) {
        p.store(0x9010, reg);
        p.store(0x9030, value);
    };
    // Channel 0: instrument 3; channel 1: the user instrument; channel 2: instrument 12.
    fm(0x30, 0x30);
    fm(0x10, 0xAC);
    fm(0x20, 0x18);
    const u8 user[8] = {0x21, 0x21, 0x16, 0x05, 0xF0, 0xD3, 0x24, 0x25};
    for (u8 r = 0; r < 8; ++r) fm(r, user[r]);
    fm(0x31, 0x02);
    fm(0x11, 0x58);
    fm(0x21, 0x1B);
    fm(0x32, 0xC4);
    fm(0x12, 0x40);
    fm(0x22, 0x17);
    u16 loop = p.here();
    p.wait();
    p.op({0xE6, 0x00, 0xA5, 0x00});  // INC $00 / LDA $00
    p.op({0x0A, 0x0A, 0x0A, 0x0A});  // ASL x4
    p.op({0x09, 0x80});              // ORA #$80
    p.op({0x48});                    // PHA
    p.store(0x9010, 0x10);
    p.op({0x68, 0x8D, 0x30, 0x90});  // PLA / STA $9030: new F-number
    p.store(0x9010, 0x20);
    p.store(0x9030, 0x08);  // key off
    p.store(0x9030, 0x18);  // key on again
    p.jmp(loop);
    return p;
}

const SoundCase kSounds[] = {
    {"vrc6", 24, vrc6_program, 30, 0xD6F595CBu},
    {"vrc7", 85, vrc7_program, 40, 0x8F1E9B87u},
};

TEST(ExpansionSound, RecordingsMatchTheReviewedOnes) { sound_rig::check_recordings(kSounds, std::size(kSounds)); }

}  // namespace
