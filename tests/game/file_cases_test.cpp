// The game's logs through the table of cases, each opened by its own
// command-line option as a run opens it; what a log holds once open is its
// header (the scroll log's power-on line after it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_module.h"
#include "game/options.h"
#include "tests/support/file_cases.h"

namespace {

bool begins(const std::string& bytes, const std::string& head) { return bytes.rfind(head, 0) == 0; }

kt::FileKind game_log(const std::string& name, const char* option) {
    kt::FileKind k;
    k.name = name;
    k.as_it_goes = true;
    k.write = [option](const std::string& path) {
        const bool opened = game_cli_option(nullptr, option, path.c_str());
        if (opened) game_power_on(nullptr);
        game_logs_close();
        return opened;
    };
    return k;
}

const std::vector<kt::FileKind>& kinds() {
    static const std::vector<kt::FileKind> list = [] {
        kt::FileKind scroll = game_log("scroll_log", "--scroll-log");
        scroll.whole = [](const std::string& b) {
            return begins(b, "# frame  sprites  busiestLine") && b.size() > 12 &&
                   b.compare(b.size() - 12, 12, "\n# power on\n") == 0;
        };
        kt::FileKind oam = game_log("oam_log", "--oam-log");
        oam.whole = [](const std::string& b) { return b.empty(); };
        kt::FileKind ppu = game_log("ppu_log", "--ppu-log");
        ppu.whole = [](const std::string& b) { return begins(b, "# frame pal <32 bytes>") && b.back() == '\n'; };
        return std::vector<kt::FileKind>{scroll, oam, ppu};
    }();
    return list;
}

KT_FILE_CASES(Game, kinds());

}  // namespace
