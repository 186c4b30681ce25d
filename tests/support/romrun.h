// A small driver for running public test ROMs over the machine's own API until
// the headless command line exists: load, power on, run frames, read results.
#pragma once
#include <functional>
#include <string>

#include "core/types.h"

namespace kt {

// Loads a cartridge image (path relative to the test-ROM folder) and powers the
// machine on with the given alignment; false (with a test failure) when the file
// is missing or refused.
bool rom_load(const std::string& relative, u32 alignment = 0, u8 region = 0);

// Runs n frames; before_frame (may be empty) runs before each, with the frame index.
void rom_run_frames(int n, const std::function<void(int)>& before_frame = {});

// Presses the reset button: the next instruction boundary runs the reset sequence.
void rom_soft_reset();

// Status byte at $6000 when the signature DE B0 61 is at $6001-$6003, else -1.
int rom_p6000_status();
std::string rom_p6000_text();

struct P6000Result {
    int status = -1;   // final status (0 = pass), -1 when it never finished
    std::string text;  // NUL-terminated text from $6004
    int frames = 0;
};
// Runs until the status at $6000 is final (below $80), pressing reset when the
// ROM asks for it ($81) after at least 100 ms, up to max_frames.
P6000Result rom_run_p6000(int max_frames);

// Zero-page result protocols: byte at $F8 or $F0 (1 = pass, 2+ = failure number).
u8 rom_zp(u16 address);

}  // namespace kt
