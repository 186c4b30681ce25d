// The project's own ahead-of-time translator: walks a cartridge's program from
// its interrupt vectors and a list of known entry points, and writes one
// translation unit of block functions and tables that the runtime dispatches to.
#pragma once
#include <string>
#include <vector>

#include "core/types.h"

struct GenEntry {
    u32 page;     // 4 KB PRG page
    u16 address;  // CPU address $8000-$FFFF
};

struct GenOptions {
    std::string program_name = "game";
    std::string game_title = "Kestrova";
    std::string symbol = "kestrova_game_program";
    std::string source_note;  // one line naming the inputs, written into the header comment
};

// Reads entry lines in the miss-log form ("4k:PAGE:ADDR count", or a bare
// "ADDR" for the page mapped there at power-on); '#' lines are skipped. False
// with a message on a line that is neither.
bool gen_parse_entries(const std::string& text, std::vector<GenEntry>* out, std::string* error);

// Translates the image's program. The image is loaded with the runtime's own
// loader, which leaves it as the current cartridge.
bool gen_program(const std::vector<u8>& image, const std::vector<GenEntry>& entries, const GenOptions& options,
                 std::string* unit, std::string* error);
