// libFuzzer target for ini_set_value: over any file, setting one key keeps every
// other line as it was (one line replaced, or the key line inserted, or the
// section appended) and the result ends with a line feed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/input/binds_io.h"
#include "launcher/input/ini_file.h"
#include "tests/fuzz/bindfile_fuzz_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const sections[] = {"S", "player1", "Zapper", "a b"};
    static const char* const keys[] = {"k", "mouse", "Key Name", "a"};
    static const char* const values[] = {"v", "", "x = y", "#1"};
    if (size == 0) return 0;
    const char* section = sections[data[0] & 3];
    const char* key = keys[(data[0] >> 2) & 3];
    const char* value = values[(data[0] >> 4) & 3];
    std::string file = bindfile_fuzz::path("a.ini");
    bindfile_fuzz::write_file(file, data + 1, size - 1);
    std::string before(reinterpret_cast<const char*>(data + 1), size - 1);
    if (!ini_set_value(file.c_str(), section, key, value)) std::abort();
    std::string after = bindfile_fuzz::read_file(file);
    if (after.empty() || after.back() != '\n') std::abort();
    std::vector<std::string> old_lines = before.empty() ? std::vector<std::string>() : binds_split_lines(before, true);
    // Lines are written back as held, after their one carriage return was dropped.
    std::vector<std::string> new_lines = binds_split_lines(after, false);
    const std::string line = std::string(key) + " = " + value;
    const std::string header = std::string("[") + section + "]";
    bool ok = false;
    if (new_lines.size() == old_lines.size()) {
        size_t differ = 0, at = 0;
        for (size_t i = 0; i < old_lines.size(); ++i)
            if (old_lines[i] != new_lines[i]) ++differ, at = i;
        ok = differ == 1 && new_lines[at] == line;
        if (differ == 0) ok = old_lines.size() > 0;  // the line already read so
    } else if (new_lines.size() == old_lines.size() + 1) {
        for (size_t at = 0; at < new_lines.size() && !ok; ++at) {
            if (new_lines[at] != line) continue;
            std::vector<std::string> without = new_lines;
            without.erase(without.begin() + static_cast<long>(at));
            ok = without == old_lines;
        }
    }
    if (!ok && new_lines.size() >= old_lines.size() + 2) {
        std::vector<std::string> tail(new_lines.begin() + static_cast<long>(old_lines.size()), new_lines.end());
        std::vector<std::string> head(new_lines.begin(), new_lines.begin() + static_cast<long>(old_lines.size()));
        ok = head == old_lines &&
             (tail == std::vector<std::string>{header, line} || tail == std::vector<std::string>{"", header, line});
    }
    if (!ok) {
        std::fprintf(stderr, "ini_set_value changed other lines\n");
        std::abort();
    }
    return 0;
}
