// Text from outside on the terminal: a file's name, a word of the command
// line, a path in a refusal or in a report line reaches the player's terminal
// with its control bytes written out (\x1b, \x0a), so that a downloaded file's
// name can neither rewrite the terminal nor start a line of its own. The
// built program runs each command line in a folder of the test's own, its two
// outputs read as the bytes it wrote: to files, and to a terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/disk/disk_rig.h"
#include "tests/disk/run_rig.h"
#include "tests/host/host_rig.h"
#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/support/terminal.h"

namespace {

// The control bytes every name below carries (ESC, a screen clear, a line
// feed), and how a message writes them.
const std::string kRaw = "\x1b[2J\n";
const std::string kShown = "\\x1b[2J\\x0a";

struct Said {
    int code = -1;
    std::string out, err;  // on a terminal both are in `out`
};

// The built interpreter run in `folder` with `args`, in the environment of a
// headless run with `env` added; its outputs to files there, or both to
// `terminal`.
Said run_interp(const std::string& folder, const std::vector<std::string>& args,
                const std::vector<std::string>& env = {}, kt::Terminal* terminal = nullptr) {
    std::vector<std::string> words = {KESTROVA_INTERP_EXE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<std::string> environment = kt::headless_environment();
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string out = folder + "/stdout.bytes", err = folder + "/stderr.bytes";
    std::fflush(nullptr);
    const pid_t pid = kt::start_child();
    if (pid == 0) {
        const int o = open(terminal ? terminal->path().c_str() : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = terminal ? dup(o) : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(folder.c_str()) != 0) _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    Said said;
    if (terminal) {
        // Read every 2 ms: often enough that a full terminal holds the run up
        // no more than that, without spinning beside it.
        said.code = kt::wait_while_working(pid, {}, [&] {
                        terminal->read_into(&said.out);
                        usleep(2000);
                    }).code();
        terminal->read_into(&said.out);
        return said;
    }
    said.code = kt::wait_exit_code(pid);
    said.out = kt::read_text(out);
    said.err = kt::read_text(err);
    return said;
}

// What a row finds wrong in the bytes said: a control byte of the name that
// came out as it is, or the text naming it not there as it should be.
std::string fault(const std::string& bytes, const std::string& text) {
    if (bytes.find('\x1b') != std::string::npos) return "an ESC reached it";
    if (bytes.find(kRaw) != std::string::npos) return "the name's line feed reached it";
    if (bytes.find(text) == std::string::npos) return "not said: \"" + text + "\"";
    return "";
}

class OutsideText : public testing::Test {
protected:
    void SetUp() override {
        host_rig::write_bytes(dir_.file("game.nes"), kt::looping_image(kt::InesSpec{}));
        host_rig::write_bytes(dir_.file("battery.nes"), kt::looping_image(host_rig::battery_spec()));
        // A disk image that asks for the BIOS: the fwNES header of one side.
        std::vector<u8> disk = {'F', 'D', 'S', 0x1A, 1};
        disk.resize(16 + 65500);
        host_rig::write_bytes(dir_.file("a" + kRaw + "b.fds"), disk);
        host_rig::write_bytes(dir_.file("a" + kRaw + "b.rom"), {'x'});
        host_rig::write_bytes(dir_.file("a" + kRaw + "b.sav"), {'x'});
        const std::string script = "0 DISK_BOGUS\n";
        host_rig::write_bytes(dir_.file("a" + kRaw + "b.txt"), std::vector<u8>(script.begin(), script.end()));
        ASSERT_EQ(mkdir(dir_.file("a" + kRaw + "b").c_str(), 0700), 0);
        // A disk game that starts: a side of one file, on the synthetic BIOS.
        host_rig::write_bytes(dir_.file("disk.fds"),
                              disk_rig::fwnes_image({disk_rig::side_of(disk_rig::one_file_blocks(), 65500, false)}, 1));
        disk_rig::write_bios(dir_);
    }
    host_rig::ScratchDir dir_;
};

// The three forms a player meets first: a content file's name, an unknown
// word, an output's path; on files and on a terminal.
TEST_F(OutsideText, TheNamesOfTheCommandLineReachTheTerminalWrittenOut) {
    const struct {
        std::vector<std::string> args;
        std::string line;
    } rows[] = {
        {{"ev\x1b[31mil\nname.nes", "--frames", "1"},
         "cannot open ev\\x1b[31mil\\x0aname.nes: No such file or directory\n"},
        {{"game.nes", "--bogus\x1b[2J"}, "unknown argument: --bogus\\x1b[2J\n"},
        {{"game.nes", "--frames", "1", "--screenshot", "nodir/\x1b[2Jz.png"},
         "cannot write nodir/\\x1b[2Jz.png: No such file or directory\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        const Said files = run_interp(dir_.path(), row.args);
        EXPECT_EQ(files.code, 2) << files.err;
        EXPECT_EQ(fault(files.err, row.line), "") << files.err;
        EXPECT_EQ(files.err.find("ev\x1b"), std::string::npos);
        kt::Terminal terminal;
        ASSERT_TRUE(terminal.ready());
        const Said shown = run_interp(dir_.path(), row.args, {}, &terminal);
        EXPECT_EQ(shown.code, 2) << shown.out;
        EXPECT_EQ(fault(shown.out, row.line), "") << shown.out;
        EXPECT_EQ(shown.out.find("ev\x1b[31mil\n"), std::string::npos) << shown.out;
    }
}

// Every other kind of refusal and report line that names something from
// outside: the name whole, its control bytes written out, its line whole.
TEST_F(OutsideText, EveryRefusalAndReportLineWritesTheNamesControlBytesOut) {
    const std::string n = "a" + kRaw + "b", shown = "a" + kShown + "b";
    const std::string long_config = n + std::string(1100, 'x');
    // A name that fits, in a folder named from outside, whose numbered names do not.
    std::string deep = n + "/";
    while (deep.size() < 1016) deep += "./";
    deep += "p.png";
    const std::vector<std::string> window = {"--config", "config.ini", "--hidden", "--exit-after", "2"};
    struct Row {
        const char* kind;
        std::vector<std::string> args;
        int code;
        std::string line;  // on standard error, or with `out` on standard output
        bool out = false;
        std::vector<std::string> env = {};
    };
    const std::vector<Row> rows = {
        {"a second bare word", {"game.nes", n}, 2, "unknown argument: " + shown + "\n"},
        {"a game option's word", {"game.nes", "--frames", "1", "--overscan", n}, 2,
         "--overscan: invalid value " + shown + "\n"},
        // Longer than the message holds: cut, and still one line.
        {"a window option's value", {"game.nes", "--config", long_config}, 2, "--config: invalid value " + shown},
        {"content that is a folder", {n, "--frames", "1"}, 2, "cannot open " + shown + ": Is a directory\n"},
        {"a save in a missing folder", {"game.nes", "--frames", "1", "--save-file", "no" + n + "/g.sav"}, 2,
         "save file no" + shown + "/g.sav: its folder no" + shown + " is missing: No such file or directory\n"},
        {"a save of the wrong size", {"battery.nes", "--frames", "1", "--save-file", n + ".sav"}, 2,
         "invalid save " + shown + ".sav: expected exactly 8192 bytes\n"},
        {"an input script missing", {"game.nes", "--frames", "1", "--input", "no" + n + ".txt"}, 2,
         "cannot read no" + shown + ".txt: No such file or directory\n"},
        {"an input script's bad line", {"game.nes", "--frames", "1", "--input", n + ".txt"}, 2,
         shown + ".txt: bad disk command: DISK_BOGUS\n"},
        {"a light-gun schedule missing",
         {"game.nes", "--frames", "1", "--zapper-port", "1", "--zapper-input", "no" + n}, 2,
         "cannot read Zapper input no" + shown + ": No such file or directory\n"},
        {"a state to load that is a folder", {"game.nes", "--frames", "1", "--load-state", n}, 2,
         "--load-state " + shown + ": cannot read the save state file: Is a directory\n"},
        {"a state to save in a missing folder", {"game.nes", "--frames", "1", "--save-state", "0:no" + n + "/x.state"},
         2, "--save-state no" + shown + "/x.state: cannot write the save state file: No such file or directory\n"},
        {"an output in a missing folder", {"game.nes", "--frames", "1", "--hash-out", "no" + n + "/h.txt"}, 2,
         "cannot write no" + shown + "/h.txt: No such file or directory\n"},
        {"two outputs in one place", {"game.nes", "--frames", "1", "--hash-out", "h" + n, "--wav-out", "h" + n}, 2,
         "--hash-out h" + shown + " and --wav-out h" + shown +
             " lead to one place (a new file): each needs a place of its own\n"},
        {"a series whose numbered names do not fit",
         {"game.nes", "--frames", "1", "--present-out", deep, "--present-every", "1"}, 2,
         "--present-out " + shown + "/././"},
        {"the exit dump at a folder", {"game.nes", "--frames", "1"}, 0,
         "[cyc ring] exit dump not written to " + shown + ": Is a directory\n", false,
         {"TARVIK_CYC_RING_DUMP=" + n}},
        {"the mods folder given", {"game.nes", "--frames", "1", "--mods-root", n}, 0,
         "[mods] this program is built without mod support; " + shown + " is not read\n"},
        {"the miss log's report line", {"game.nes", "--frames", "1", "--miss-log", n + ".log"}, 0,
         " ROM addresses started an instruction on the interpreter this run -> " + shown + ".log\n", true},
        {"a disk image without a BIOS", {n + ".fds", "--frames", "1"}, 2,
         shown + ".fds needs the Famicom Disk System BIOS, and none is selected.\n"},
        {"a BIOS missing", {n + ".fds", "--frames", "1", "--fds-bios", "no" + n}, 2,
         "Cannot read the FDS BIOS no" + shown + " (--fds-bios): No such file or directory.\n"},
        {"a disk save not made yet",
         {"disk.fds", "--frames", "1", "--fds-bios", "bios.bin", "--save-file", n + ".fdssave"}, 0,
         "fds: no disk save yet at " + shown + ".fdssave; writes will be saved there\n", true},
        {"a file that is no BIOS", {n + ".fds", "--frames", "1", "--fds-bios", n + ".rom"}, 2,
         shown + ".rom (--fds-bios) is not the FDS BIOS: 1 bytes, CRC32 8CDC1683; expected 8192 bytes, CRC32 "
                 "5E607DCF.\n"},
        // The window's start-up and its outputs.
        {"the window's content", [&] {
             std::vector<std::string> a = {"no" + n + ".nes"};
             a.insert(a.end(), window.begin(), window.end());
             return a;
         }(),
         2, "cannot open no" + shown + ".nes: No such file or directory\n"},
        {"the window's settings file", {"game.nes", "--no-save", "--config", n, "--hidden", "--exit-after", "2"}, 0,
         "cannot read the settings file " + shown + ": Is a directory (left as it is; not saved this run)\n"},
        {"the window's save in a missing folder", [&] {
             std::vector<std::string> a = {"game.nes", "--save-file", "no" + n + "/g.sav"};
             a.insert(a.end(), window.begin(), window.end());
             return a;
         }(),
         2, "save file no" + shown + "/g.sav: its folder no" + shown + " is missing: No such file or directory\n"},
        {"the window's controller script", [&] {
             std::vector<std::string> a = {"game.nes", "--no-save", "--virtual-pad", "no" + n};
             a.insert(a.end(), window.begin(), window.end());
             return a;
         }(),
         0, "cannot read no" + shown + ": No such file or directory\n"},
        {"the window's series of pictures", [&] {
             std::vector<std::string> a = {"game.nes", "--no-save", "--present-out", "no" + n + "/p.png",
                                           "--present-every", "1"};
             a.insert(a.end(), window.begin(), window.end());
             return a;
         }(),
         2, "cannot write no" + shown + "/p_0000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        const Said said = run_interp(dir_.path(), row.args, row.env);
        EXPECT_EQ(said.code, row.code) << said.err;
        EXPECT_EQ(fault(row.out ? said.out : said.err, row.line), "") << said.out << said.err;
        EXPECT_EQ(fault(said.out + said.err, ""), "") << said.out << said.err;
    }
    // The refusal cut short keeps its line's end: the next line on the
    // terminal starts a line of its own.
    const Said cut = run_interp(dir_.path(), {"game.nes", "--config", long_config});
    EXPECT_EQ(cut.err.find('\n'), cut.err.size() - 1) << cut.err;
}

}  // namespace
