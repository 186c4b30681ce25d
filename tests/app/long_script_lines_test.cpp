// A script line is read whole by every reader of the program's scripts: the
// headless input script, the window's input script, the virtual controller's
// script and the light-gun schedule. A line as long as a line may be plays;
// one longer is refused with its file and line, whatever it holds (a comment,
// a step, a comment whose tail would read as a step), and never plays a piece
// of itself as a step. Each reader answers a bad line as it always has: the
// run ends with exit 2, or, for the virtual controller, goes on without it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/app_rig.h"
#include "tests/host/host_rig.h"

namespace {

struct Reader {
    const char* name;
    std::vector<std::string> args;  // the script at "s.txt"
    std::string step;               // a step at frame 0, as the reader writes one
    std::string later;              // a step at frame 10
    std::string played;             // said on stdout when a script of one step is taken
    int refused;                    // the run's exit code when the script is refused
};

// `head`, then spaces up to `length` characters less `tail`'s, then `tail`.
std::string line_of(const std::string& head, size_t length, const std::string& tail = "") {
    return head + std::string(length - head.size() - tail.size(), ' ') + tail;
}

}  // namespace

TEST(LongScriptLines, EveryReaderTakesALineWholeOrRefusesIt) {
    host_rig::ScratchDir dir;
    host_rig::write_bytes(dir.file("game.nes"), host_rig::looping_image(kt::InesSpec{}));
    const std::vector<std::string> window = {"--no-save", "--config", "config.ini", "--hidden", "--exit-after", "2"};
    auto in_window = [&](std::vector<std::string> args) {
        args.insert(args.end(), window.begin(), window.end());
        return args;
    };
    const Reader readers[] = {
        {"--input",
         {"game.nes", "--frames", "1", "--input", "s.txt"},
         "0 A",
         "10 START",
         "input: 1 steps, 0 disk events, 0 cheat commands from s.txt\n",
         2},
        {"--window-input", in_window({"game.nes", "--window-input", "s.txt"}), "0 A", "10 START",
         "input: 1 steps, 0 disk events, 0 cheat commands from s.txt\n", 2},
        {"--virtual-pad", in_window({"game.nes", "--virtual-pad", "s.txt"}), "0 a", "10 start",
         "[cyc input] virtual controller attached (1 steps)\n", 0},
        {"--zapper-input",
         {"game.nes", "--frames", "1", "--zapper-port", "1", "--zapper-input", "s.txt"},
         "0 128 120 1",
         "10 128 120 1",
         "",
         2},
    };
    const std::string too_long = "s.txt:1: line longer than 255 characters\n";
    for (const Reader& r : readers) {
        const struct {
            const char* name;
            std::string line;
            bool taken;
        } lines[] = {
            {"a step 255 characters long", line_of(r.step, 255), true},
            {"a comment 300 characters long", "#" + std::string(299, 'c'), false},
            {"a step line 300 characters long, a step at its end", line_of(r.step, 300, "99 " + r.step.substr(2)),
             false},
            {"a comment whose tail past 255 characters is a step", "#" + std::string(254, 'c') + r.later, false},
        };
        for (const auto& l : lines) {
            SCOPED_TRACE(std::string(r.name) + ": " + l.name);
            host_rig::write_bytes(dir.file("s.txt"), std::vector<u8>(l.line.begin(), l.line.end()));
            host_rig::write_bytes(dir.file("config.ini"), {});
            const host_rig::RunResult run = host_rig::run_interp_in(dir.path(), r.args);
            EXPECT_EQ(run.code, l.taken ? 0 : r.refused) << run.err;
            if (l.taken) {
                EXPECT_EQ(run.err.find("line longer"), std::string::npos) << run.err;
            } else {
                EXPECT_NE(run.err.find(too_long), std::string::npos) << run.err;
            }
            // One step for the whole line, or none at all: no piece of it is a step of its own.
            if (!r.played.empty()) {
                EXPECT_EQ(run.out.find(r.played) != std::string::npos, l.taken) << run.out;
            }
        }
    }
}
