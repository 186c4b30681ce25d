// The binding files through the table of cases, read and written by the
// binding stores' own file code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/input/binds_io.h"
#include "tests/support/file_cases.h"

namespace {

const std::vector<kt::FileKind>& kinds() {
    static const std::vector<kt::FileKind> list = [] {
        kt::FileKind binds;
        binds.name = "binding_file";
        binds.file_name = "keybinds.ini";
        binds.read = [](const std::string& path) {
            std::string text;
            if (binds_read_text(path.c_str(), &text) != BINDS_READ_OK) return std::string(kt::FILE_REFUSED);
            return text.substr(text.rfind('=') == std::string::npos ? 0 : text.rfind('=') + 1);
        };
        binds.unterminated = "[Keyboard.Player1]\na = Z";
        binds.unterminated_read = " Z";
        binds.empty_read = "";
        binds.one_byte_read = "1";
        binds.write = [](const std::string& path) {
            const std::string text = "[Keyboard.Player1]\na = Z\n";
            return binds_write_text(path.c_str(), text.data(), text.size());
        };
        binds.whole = [](const std::string& bytes) { return bytes == "[Keyboard.Player1]\na = Z\n"; };
        return std::vector<kt::FileKind>{binds};
    }();
    return list;
}

KT_FILE_CASES(Binds, kinds());

}  // namespace
