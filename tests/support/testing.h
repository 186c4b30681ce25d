// Helpers shared by the tests: the test-ROM folder, synthetic cartridge images
// and a bare machine reset for driving the processor and boards directly.
#pragma once
#include <string>
#include <vector>

#include "core/types.h"

namespace kt {

// Path of a file under the public test-ROM folder; fails the current test with a
// clear message (and returns "") when the folder or file is missing.
std::string testrom_path(const std::string& relative);

// Reads a whole file, or a FIFO to its end; empty when it cannot be opened,
// and what came before an error that ends the read.
std::vector<u8> read_file(const std::string& path);
// The same as text.
std::string read_text(const std::string& path);

struct InesSpec {
    int board = 0;
    int prg_16k = 2;    // header byte 4
    int chr_8k = 1;     // header byte 5
    u8 flags6_low = 0;  // header byte 6 low nibble (mirroring, battery, trainer, four-screen)
    u8 byte8 = 0;       // iNES 1.0 PRG RAM units
    bool nes2 = false;
    int submapper = 0;
    u8 byte10 = 0;  // NES 2.0 PRG RAM shifts
    u8 byte11 = 0;  // NES 2.0 CHR RAM shifts
    u8 byte12 = 0;  // NES 2.0 timing
};

// Header only.
std::vector<u8> ines_header(const InesSpec& spec);

// A whole image whose every 16 KB PRG bank loops at $C000 (JMP $C000, every
// vector pointing there) and whose CHR is zero: a cartridge that runs and
// draws nothing.
std::vector<u8> looping_image(const InesSpec& spec);

// A whole image whose every 4 KB PRG page and 1 KB CHR page is filled with its
// own index (PRG page k holds byte k, CHR page k holds byte k), so that a read
// tells which bank a slot maps.
std::vector<u8> self_describing_image(const InesSpec& spec);

// Clears the machine records and puts the clock at the start of a cycle
// (tick 1, alignment `align`), with the processor powered on.
void machine_reset_bare(u8 align = 0);

}  // namespace kt
