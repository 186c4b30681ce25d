// The save-state slots through the table of cases, read and written by the
// slots' own code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/state_slots.h"
#include "tests/support/file_cases.h"

namespace {

// Describes the state slot to the shared table of file cases: what its reader and writer are,
// which texts they should give and which bytes a complete file holds; the list is built on first
// use and kept.
const std::vector<kt::FileKind>& kinds() {
    static const std::vector<kt::FileKind> list = [] {
        kt::FileKind slot;
        slot.name = "state_slot";
        slot.file_name = "game.slot01.state";
        slot.read = [](const std::string& path) {
            std::vector<u8> bytes;
            if (!state_read_file(path.c_str(), bytes, STATE_FILE_LIMIT)) return std::string(kt::FILE_REFUSED);
            // Size and last byte together show a lost ending: fourteen bytes closing in "!" give
            // "14 !"; back() needs at least one byte.
            return std::to_string(bytes.size()) + " " + std::string(1, static_cast<char>(bytes.back()));
        };
        slot.unterminated = "CYCSTATE slot!";
        slot.unterminated_read = "14 !";
        slot.one_byte_read = "1 1";
        slot.write = [](const std::string& path) {
            const std::string bytes = "CYCSTATE slot\n";
            return state_write_file_atomic(path.c_str(), reinterpret_cast<const u8*>(bytes.data()), bytes.size());
        };
        slot.whole = [](const std::string& bytes) { return bytes == "CYCSTATE slot\n"; };
        return std::vector<kt::FileKind>{slot};
    }();
    return list;
}

KT_FILE_CASES(Menu, kinds());

}  // namespace
