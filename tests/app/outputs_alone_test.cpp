// Each output in a place of its own, and the logs merged across runs only
// from a file of theirs: the miss log and the capture log sent to a pipe, a
// FIFO, /dev/null or standard output opened for appending are this run's
// log alone, as every other output there is; two outputs that reach one
// file, pipe or FIFO, or an output that reaches standard error, are refused
// before the run, while /dev/null and a terminal take any number of them.
// Each run is a command line as a player types it, run by bash in the row's
// own folder.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <cerrno>
#include <string>
#include <vector>

#include "app/options.h"
#include "game/options.h"
#include "tests/host/host_rig.h"
#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/support/terminal.h"
#include "tests/support/each_player.h"
#include "tests/support/unix_socket.h"

namespace {

// A FIFO the test holds open for reading before the run starts, and reads
// as the run goes.
class FifoReader {
public:
    explicit FifoReader(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~FifoReader() {
        if (fd_ >= 0) close(fd_);
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;
    bool ready() const { return fd_ >= 0; }
    void drain() {
        char chunk[65536];
        ssize_t n;
        while (fd_ >= 0 && (n = read(fd_, chunk, sizeof chunk)) > 0) got_.append(chunk, static_cast<size_t>(n));
    }
    const std::string& got() const { return got_; }

private:
    int fd_;
    std::string got_;
};

struct Shell {
    int code = -1;
    std::string out, err;  // bash's own standard output and error
    std::string why;       // why the wait gave the run up
};

// Runs `line` by bash (pipefail set) in `dir`, with $K the program (the
// built one unless given), $ROM the cartridge and $TTY the terminal's path;
// its standard input /dev/null, its own output and error into files of the
// folder. The FIFO, where there is one, is read as the run goes.
Shell shell(const std::string& dir, const std::string& rom, const std::string& line, kt::Terminal* tty, FifoReader* fifo,
            const std::string& program = KESTROVA_INTERP_EXE) {
    Shell r;
    const std::string script = "set -o pipefail; " + line;
    std::vector<std::string> words = {"/bin/bash", "-c", script};
    std::vector<std::string> env = kt::headless_environment();
    env.push_back("K=" + program);
    env.push_back("ROM=" + rom);
    if (tty) env.push_back("TTY=" + tty->path());
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string out_path = dir + "/.sh-out", err_path = dir + "/.sh-err";
    std::fflush(nullptr);
    const pid_t pid = kt::start_child();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(dir.c_str()) != 0)
            _exit(127);
        if (close_range(3, ~0u, 0) != 0)
            for (int fd = 3; fd < 1024; ++fd) close(fd);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (pid < 0) {
        r.why = "no child";
        return r;
    }
    // The terminal and the FIFO are drained every 2 ms: often enough that a
    // full one holds the run up no more than that, without spinning beside it.
    const kt::ChildEnd end = kt::wait_while_working(pid, {}, [&] {
        if (tty) tty->drain();
        if (fifo) fifo->drain();
        usleep(2000);
    });
    if (fifo) fifo->drain();
    r.code = end.code();
    r.why = end.why;
    r.out = kt::read_text(out_path);
    r.err = kt::read_text(err_path);
    unlink(out_path.c_str());
    unlink(err_path.c_str());
    return r;
}

// Copies JMP $0300 to $0300 and runs it there for ever: ROM code the miss log
// counts, and RAM code the capture log counts. It keeps a battery save.
std::vector<u8> ram_loop_image() {
    kt::InesSpec s;
    s.prg_16k = 1;
    s.flags6_low = 0x02;
    std::vector<u8> img = host_rig::looping_image(s);
    const u8 code[] = {0xA9, 0x4C, 0x8D, 0x00, 0x03, 0xA9, 0x00, 0x8D, 0x01,
                       0x03, 0xA9, 0x03, 0x8D, 0x02, 0x03, 0x4C, 0x00, 0x03};
    std::copy(std::begin(code), std::end(code), img.begin() + 16);
    return img;
}

// The line of `text` that holds every one of `words`; "" when none does.
std::string line_with(const std::string& text, const std::vector<std::string>& words) {
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(from, end - from);
        bool all = true;
        for (const std::string& w : words) all = all && line.find(w) != std::string::npos;
        if (all) return line;
        from = end + 1;
    }
    return "";
}

// An option of the program's tables: the runtime's and the window's, then
// the game's own.
struct TableOption {
    const char* name;
    int values;
    FileRole role;
};
std::vector<TableOption> table_options() {
    std::vector<TableOption> all;
    RunOptionInfo row;
    for (size_t i = 0; run_option_row(i, &row); ++i) all.push_back({row.name, row.values, row.role});
    for (u64 i = 0; i < game_cli_option_count; ++i) {
        const GameCliOption& o = game_cli_options[i];
        all.push_back({o.name, static_cast<int>(o.takes_value), o.role});
    }
    return all;
}

// The value that makes `option` name `file`: --save-state names it after
// the frame it saves at.
std::string value_naming(const std::string& option, const std::string& file) {
    return option == "--save-state" ? "1:" + file : file;
}

class Outputs : public testing::Test {
protected:
    void SetUp() override { host_rig::write_bytes(rom_, ram_loop_image()); }
    Shell sh(const std::string& line, kt::Terminal* tty = nullptr, FifoReader* fifo = nullptr) {
        return shell(dir_.path(), rom_, line, tty, fifo);
    }
    std::string text(const std::string& name) const { return kt::read_text(dir_.file(name)); }
    host_rig::ScratchDir dir_;
    std::string rom_ = dir_.file("game.nes");
};

// "$K" "$ROM" --headless --frames 3, then the row's words.
const std::string kRun = "\"$K\" \"$ROM\" --headless --frames 3 ";

// The miss log and the capture log into what is no file of theirs: a pipe, a
// FIFO with a reader, a terminal, /dev/null, standard output opened for
// appending to an earlier log. Each takes this run's log, as a new file of
// it holds it, with nothing read from what was there before: the run ends
// 0 and nothing is warned; after `>>` the earlier bytes are followed by this
// run's log alone, not by one merged with them.
TEST_F(Outputs, TheLogsGoWhereverTheOtherOutputsGo) {
    ASSERT_EQ(mkfifo(dir_.file("fifo").c_str(), 0600), 0);
    kt::Terminal tty;
    for (const char* option : {"--miss-log", "--capture-log"}) {
        SCOPED_TRACE(option);
        const std::string log = kRun + option + " ";
        const Shell made = sh("rm -f ref.log && " + log + "ref.log");
        ASSERT_EQ(made.code, 0) << made.why << made.err;
        const std::string ref = text("ref.log");
        ASSERT_TRUE(ref.find("\n4k:") != std::string::npos || ref.find("\ninsn 0300 4C0003 ") != std::string::npos)
            << "the log counts nothing: " << ref;
        struct Row {
            const char* what;
            std::string line;
            std::string got;  // the file that holds what the log's place took ("fifo": what the
                              // test read of it); "" none kept
            std::string want;
        };
        const std::vector<Row> rows = {
            {"a pipe", "rm -f got && " + log + "/dev/stdout | cat > got", "got", ref},
            {"a FIFO with a reader", log + "fifo", "fifo", ref},
            {"/dev/null", log + "/dev/null", "", ""},
            {"standard output into /dev/null", log + "/dev/stdout > /dev/null", "", ""},
            {"standard output appended to an earlier log", "cp ref.log got && " + log + "/dev/stdout >> got", "got",
             ref + ref},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            FifoReader fifo(dir_.file("fifo"));
            ASSERT_TRUE(fifo.ready());
            const Shell r = sh(row.line, nullptr, &fifo);
            EXPECT_EQ(r.code, 0) << r.why << r.err;
            EXPECT_EQ(r.err.find("cannot"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("dropped"), std::string::npos) << r.err;
            if (row.got == "fifo") {
                EXPECT_EQ(fifo.got(), row.want);
            } else if (!row.got.empty()) {
                EXPECT_EQ(text(row.got), row.want);
            }
        }
        if (tty.ready()) {
            SCOPED_TRACE("a terminal");
            const Shell r = sh(log + "/dev/stdout > \"$TTY\"", &tty);
            EXPECT_EQ(r.code, 0) << r.why << r.err;
            EXPECT_EQ(r.err.find("cannot"), std::string::npos) << r.err;
        }
    }
}

// Two outputs that reach one place, by their names or as the same open file,
// and an output that reaches standard error: refused before the run, with a
// line that names both, exit code 2, and nothing written.
TEST_F(Outputs, TwoOutputsInOnePlaceAreRefused) {
    struct Row {
        const char* what;
        std::string line;
        std::vector<std::string> named;  // on the refusal's line
        std::string said_in;             // the file standard error went to; "" bash's own
        std::string unmade;              // a file the refused run must not have made; "" none
    };
    const std::vector<Row> rows = {
        {"a frame log and a WAV both by /dev/stdout",
         kRun + "--frame-log /dev/stdout --wav-out /dev/stdout > x",
         {"--frame-log /dev/stdout", "--wav-out /dev/stdout"},
         "",
         ""},
        {"a file by its name and standard output that is that file",
         kRun + "--hash-out f --screenshot /dev/stdout > f",
         {"--hash-out f", "--screenshot /dev/stdout"},
         "",
         ""},
        {"/dev/stdout and /dev/fd/1 into a pipe",
         kRun + "--ring-out /dev/stdout --mem-frame 0 --mem-out /dev/fd/1 | cat > x",
         {"--ring-out /dev/stdout", "--mem-out /dev/fd/1", "(a pipe or FIFO)"},
         "",
         ""},
        {"/dev/stdout and /proc/self/fd/1 into /dev/null",
         kRun + "--ring-out /dev/stdout --screenshot /proc/self/fd/1 > /dev/null",
         {"--ring-out /dev/stdout", "--screenshot /proc/self/fd/1"},
         "",
         ""},
        {"two names for one new file",
         kRun + "--screenshot a.png --ring-out ./a.png",
         {"--screenshot a.png", "--ring-out ./a.png", "(a new file)"},
         "",
         "a.png"},
        {"two names of one file",
         "touch a && ln a b && " + kRun + "--ring-out a --state-frame 1 --state-out b",
         {"--ring-out a", "--state-out b", "(a file)"},
         "",
         ""},
        {"a save state and a dump",
         kRun + "--save-state 1:s.state --state-frame 1 --state-out s.state",
         {"--save-state 1:s.state", "--state-out s.state"},
         "",
         "s.state"},
        {"the exit dump and a dump",
         "TARVIK_CYC_RING_DUMP=d.txt " + kRun + "--ring-out d.txt",
         {"TARVIK_CYC_RING_DUMP=d.txt", "--ring-out d.txt"},
         "",
         ""},
        {"a save and an output",
         kRun + "--save-file s.sav --screenshot s.sav",
         {"--save-file s.sav", "--screenshot s.sav"},
         "",
         "s.sav"},
        {"an output into standard error sent to its file",
         kRun + "--screenshot /dev/stdout > shot.png 2>&1",
         {"--screenshot /dev/stdout", "standard error"},
         "shot.png",
         ""},
        {"an output into standard error sent to a pipe",
         kRun + "--screenshot /dev/stdout 2>&1 | cat > x",
         {"--screenshot /dev/stdout", "standard error"},
         "x",
         ""},
        {"an output named /dev/stderr, which is standard output",
         kRun + "--screenshot /dev/stderr > x 2>&1",
         {"--screenshot /dev/stderr", "standard error"},
         "x",
         ""},
        {"two outputs into one FIFO by its name",
         "mkfifo ff && " + kRun + "--ring-out ff --hash-out ./ff",
         {"--ring-out ff", "--hash-out ./ff", "(a pipe or FIFO)"},
         "",
         ""},
    };
    // Each output the run writes, as the option tables say (the game's own
    // among them), beside another at one new file: none is left out of the
    // comparison.
    std::vector<Row> each = rows;
    for (const TableOption& t : table_options()) {
        if (t.role != FileRole::Written) continue;
        const std::string option = t.name;
        const std::string other = option == "--ring-out" ? "--hash-out" : "--ring-out";
        each.push_back({t.name,
                        kRun + option + " " + value_naming(option, "o.out") + " " + other + " ./o.out",
                        {option + " " + value_naming(option, "o.out"), other + " ./o.out", "(a new file)"},
                        "",
                        "o.out"});
    }
    for (const Row& row : each) {
        SCOPED_TRACE(row.what);
        for (const char* name : {"x", "f", "a", "b", "a.png", "shot.png", "s.state", "s.sav", "d.txt", "ff", "o.out"})
            unlink(dir_.file(name).c_str());
        const Shell r = sh(row.line);
        EXPECT_EQ(r.code, 2) << r.why << r.err;
        const std::string said = row.said_in.empty() ? r.err : text(row.said_in);
        EXPECT_NE(line_with(said, row.named), "") << said;
        EXPECT_EQ((r.out + said).find("mode=interp-only"), std::string::npos) << "the run was played: " << said;
        if (!row.unmade.empty()) {
            EXPECT_NE(access(dir_.file(row.unmade).c_str(), F_OK), 0) << row.unmade << " was made";
        }
    }
}

// What many writers share is no place of one output's: /dev/null and a
// terminal take any number of outputs, also with standard error there; and
// the exit dump goes to standard error by design, after every line of the
// run.
TEST_F(Outputs, DevNullAndATerminalTakeAnyNumberOfOutputs) {
    kt::Terminal tty;
    struct Row {
        const char* what;
        std::string line;
        bool terminal;
        std::string x_holds;  // what the file x must hold; "" no x
    };
    const std::vector<Row> rows = {
        {"/dev/null twice", kRun + "--ring-out /dev/null --screenshot /dev/null", false, ""},
        {"standard output and standard error into /dev/null",
         kRun + "--ring-out /dev/stdout --screenshot /dev/null > /dev/null 2>&1", false, ""},
        {"a terminal twice by its name", kRun + "--hash-out \"$TTY\" --screenshot \"$TTY\" > \"$TTY\" 2>&1", true, ""},
        {"a terminal by /dev/stdout with standard error there", kRun + "--hash-out /dev/stdout > \"$TTY\" 2>&1", true,
         ""},
        {"the exit dump into standard error, a pipe", "TARVIK_CYC_RING_DUMP=/dev/stderr " + kRun + "2>&1 | cat > x",
         false, "# cyc event ring:"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.terminal && !tty.ready()) {
            ADD_FAILURE() << "no terminal to be had";
            continue;
        }
        unlink(dir_.file("x").c_str());
        const Shell r = sh(row.line, row.terminal ? &tty : nullptr);
        EXPECT_EQ(r.code, 0) << r.why << r.err;
        EXPECT_EQ(r.err.find("one place"), std::string::npos) << r.err;
        if (!row.x_holds.empty()) {
            EXPECT_NE(text("x").find(row.x_holds), std::string::npos) << text("x");
        }
    }
}

// The window on the row's content: no display, no launcher, two frames.
const std::string kWindowEnv = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy TARVIK_NO_LAUNCHER=1 ";
const std::string kWindowArgs = " --config c.ini --hidden --exit-after 2";

// A disk image that asks for the BIOS: the fwNES header of one side.
std::vector<u8> disk_image() {
    std::vector<u8> disk = {'F', 'D', 'S', 0x1A, 1};
    disk.resize(16 + 65500);
    return disk;
}

// The exit dump named where one of the run's saves lies: the start is
// refused, naming both, and nothing is written at exit, so the save keeps
// its bytes. A battery save and a disk save named on the command line, and
// the window's own beside the program, found for the content in force: its
// battery save, its disk save (the run would stop at the BIOS anyway) and its
// quick state.
TEST_F(Outputs, TheExitDumpNeverTakesASavesPlace) {
    struct Row {
        const char* what;
        std::string content;  // in the player's folder
        std::string save;     // the save there, which the dump names too
        std::string args;     // after the content
        std::string said;     // how the refusal names the save
        std::string env = "";  // after the window's
    };
    const std::vector<Row> rows = {
        {"a battery save", "game.nes", "s.sav", " --frames 3 --save-file s.sav", "--save-file s.sav"},
        {"a battery save, the run refused for a series too", "game.nes", "s.sav",
         " --frames 3 --save-file s.sav --screenshot /dev/null --shot-every 30", "--save-file s.sav"},
        {"the window's battery save, the launcher not skipped (and no display for it)", "game.nes",
         "bin/saves/game.sav", kWindowArgs, "the battery save /", "TARVIK_NO_LAUNCHER=0 DISPLAY= WAYLAND_DISPLAY= "},
        {"a disk save", "disk.fds", "d.fdssave", " --frames 3 --save-file d.fdssave", "--save-file d.fdssave"},
        {"the window's battery save", "game.nes", "bin/saves/game.sav", kWindowArgs, "the battery save /"},
        {"the window's quick state", "game.nes", "bin/saves/game.cycstate", kWindowArgs, "the quick state /"},
        {"the window's disk save", "disk.fds", "bin/saves/disk.fdssave", kWindowArgs, "the disk save /"},
    };
    const std::vector<u8> saved(8192, 0x5A);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        kt::as_each_player(
            [&](const kt::Player& player, const std::string& dir) {
                host_rig::write_bytes(dir + "/game.nes", ram_loop_image());
                host_rig::write_bytes(dir + "/disk.fds", disk_image());
                const std::string bin = dir + "/bin";
                if (!kt::players_folder(player, bin, 0755) || kt::players_copy_of(KESTROVA_INTERP_EXE, bin).empty() ||
                    !kt::players_folder(player, bin + "/saves", 0755))
                    return std::string("no program of the player's");
                const std::string save = dir + "/" + row.save;
                host_rig::write_bytes(save, saved);
                if (chown(save.c_str(), player.uid, player.gid) != 0) return std::string("no save of the player's");
                return std::string();
            },
            [&](const kt::Player&, const std::string& dir) {
                const Shell r = shell(dir, dir + "/" + row.content,
                                      "TARVIK_CYC_RING_DUMP=" + row.save + " " + kWindowEnv + row.env + "\"$K\" \"$ROM\"" +
                                          row.args,
                                      nullptr, nullptr, dir + "/bin/kestrova-interp");
                std::string failed;
                if (r.code != 2) failed += "exit " + std::to_string(r.code) + " " + r.why + "\n";
                if (line_with(r.err, {"TARVIK_CYC_RING_DUMP=" + row.save + " and ", row.said, "one place"}).empty())
                    failed += "not refused naming both\n";
                if (host_rig::read_bytes(dir + "/" + row.save) != saved) failed += "the save's bytes changed\n";
                return failed.empty() ? failed : failed + r.err;
            });
    }
}

// The exit dump destroys no file, whatever ended or refused the run: a run
// refused before the window's places are looked at (a word it does not know,
// an option short of its value, a bad value, the window's refusal of a
// picture with no series, the game build's unknown word) and a run that ends
// well each leave the file at the dump's name byte for byte where it is one
// the player keeps (a battery save, the cartridge, an input script, a state
// browser's slot, a settings file, an F12 picture), keep their exit code, and
// say so in a line naming the file. The window's refusal and the run that
// ends well play another cartridge: they look at the run's places first,
// which refuse a dump at the cartridge played by name. The dump still goes to
// a new name, over an earlier dump (nothing of its longer tail left), into
// standard error sent to a file, and into a FIFO that is read. Played by root
// and by the player, in the player's folder with the player's copies of both
// programs.
TEST_F(Outputs, TheExitDumpDestroysNoFileWhateverEndedTheRun) {
    struct End {
        const char* what;
        std::string line;  // the run, in the player's folder; the dump's name comes before it
        int code;
        std::string said;  // the run's own line
    };
    const std::string interp = "\"$K\" ", window = kWindowEnv + "\"$K\" ";
    const std::vector<End> ends = {
        {"an unknown argument", interp + "game.nes --frames 600 --save-file s.sav --input in.txt --bogus", 2,
         "unknown argument: --bogus"},
        {"an option without its value", interp + "game.nes --frames 30 --shot-every", 2, "--shot-every"},
        {"a bad value", interp + "game.nes --frames 30 --region mars", 2, "--region: ntsc or pal"},
        {"the window's picture with no series", window + "other.nes --hidden --exit-after 2 --present-out p.png", 2,
         "--present-out: the window writes its pictures every --present-every N frames"},
        {"the game build's unknown argument", kWindowEnv + "bin/kestrova --skip-launcher --bogus", 2,
         "unknown argument: --bogus"},
        {"a run that ends well", interp + "other.nes --headless --frames 3", 0, ""},
    };
    const std::string earlier = "# cyc event ring: 9 events recorded (an earlier run)\n" + std::string(70000, 'T');
    const std::vector<std::pair<std::string, std::string>> kept = {
        {"s.sav", std::string(8192, '\x5A')},
        {"game.nes", ""},  // the demo cartridge's bytes
        {"in.txt", "0 A\n30 -\n"},
        {"bin/saves/game.slot01.cycstate", "CYCSTATE" + std::string(4000, '\x01')},
        {"bin/config.ini", "[Game]\nWindowScale = 3\n"},
        {"cyc_shot_0000.png", "\x89PNG\r\n\x1A\n" + std::string(500, '\x02')},
    };
    // The demo cartridge's bytes, read by the test's own process: the build
    // tree may lie in a folder the player cannot pass.
    const std::vector<u8> demo = host_rig::read_bytes(KESTROVA_DEMO_CART);
    ASSERT_FALSE(demo.empty()) << "no demo cartridge at " << KESTROVA_DEMO_CART;
    kt::as_each_player(
        [&](const kt::Player& player, const std::string& dir) {
            const std::string bin = dir + "/bin";
            if (!kt::players_folder(player, bin, 0755) || kt::players_copy_of(KESTROVA_INTERP_EXE, bin).empty() ||
                kt::players_copy_of(KESTROVA_GAME_EXE, bin).empty() || !kt::players_folder(player, bin + "/saves", 0755))
                return std::string("no programs of the player's");
            return std::string();
        },
        [&](const kt::Player&, const std::string& dir) {
            std::string failed;
            host_rig::write_bytes(dir + "/other.nes", ram_loop_image());
            for (const End& end : ends) {
                // Each file the player keeps, at the dump's name.
                for (const auto& [name, bytes] : kept) {
                    const std::string row = std::string(end.what) + ", the dump at " + name + ": ";
                    const std::vector<u8> old =
                        bytes.empty() ? demo : std::vector<u8>(bytes.begin(), bytes.end());
                    host_rig::write_bytes(dir + "/" + name, old);
                    const Shell r = shell(dir, dir + "/game.nes", "TARVIK_CYC_RING_DUMP=" + name + " " + end.line,
                                          nullptr, nullptr, dir + "/bin/kestrova-interp");
                    if (r.code != end.code) failed += row + "exit " + std::to_string(r.code) + " " + r.why + "\n";
                    if (!end.said.empty() && line_with(r.err, {end.said}).empty())
                        failed += row + "not the row's refusal\n";
                    if (host_rig::read_bytes(dir + "/" + name) != old) failed += row + "the file's bytes changed\n";
                    if (line_with(r.err, {"[cyc ring] exit dump not written to " + name + ": " + name,
                                          "is a file that is neither empty nor an earlier exit dump; left as it is"})
                            .empty())
                        failed += row + "not said: " + r.err + "\n";
                }
                // Where the dump may go, it goes.
                const std::string row = std::string(end.what) + ", the dump ";
                unlink((dir + "/new.txt").c_str());
                host_rig::write_bytes(dir + "/old.txt", std::vector<u8>(earlier.begin(), earlier.end()));
                unlink((dir + "/fifo").c_str());
                if (mkfifo((dir + "/fifo").c_str(), 0600) != 0) return failed + "no FIFO\n";
                FifoReader fifo(dir + "/fifo");
                struct Taken {
                    const char* what;
                    std::string name, redirect, file;  // `file`: where the dump is looked for ("" the FIFO)
                };
                for (const Taken& taken : {Taken{"at a new name", "new.txt", "", "new.txt"},
                                           Taken{"over an earlier dump", "old.txt", "", "old.txt"},
                                           Taken{"into standard error sent to a file", "/dev/stderr", " 2> err.txt", "err.txt"},
                                           Taken{"into a FIFO", "fifo", "", ""}}) {
                    const Shell r = shell(dir, dir + "/game.nes",
                                          "TARVIK_CYC_RING_DUMP=" + taken.name + " " + end.line + taken.redirect,
                                          nullptr, taken.file.empty() ? &fifo : nullptr, dir + "/bin/kestrova-interp");
                    const std::string got = taken.file.empty() ? fifo.got() : kt::read_text(dir + "/" + taken.file);
                    const size_t at = got.find("# cyc event ring: ");
                    if (r.code != end.code) failed += row + taken.what + ": exit " + std::to_string(r.code) + "\n";
                    if (at == std::string::npos || (taken.file != "err.txt" && at != 0))
                        failed += row + taken.what + ": not written: " + got.substr(0, 80) + "\n";
                    if (got.find("TTTT") != std::string::npos) failed += row + taken.what + ": the earlier tail is left\n";
                    if (taken.file == "err.txt" && !end.said.empty() && line_with(got, {end.said}).empty())
                        failed += row + taken.what + ": the run's line is not before the dump\n";
                    if (r.err.find("exit dump not written") != std::string::npos)
                        failed += row + taken.what + ": " + r.err + "\n";
                }
            }
            return failed;
        });
}

// An output or the exit dump at a file the run only reads (the content, the
// scripts of --input, --window-input and --virtual-pad, the light gun's
// schedule, the disk BIOS given or named in the window's config.ini) is
// refused before the run, naming both, and the file keeps its bytes; so is
// the exit dump at the battery save of the cartridge the launcher leaves in
// force, which the command line never named. A state loaded and saved again
// at one file, and an IPS patch imported and exported at one file, are no
// such thing: the later write is the point.
TEST_F(Outputs, NoOutputGoesOverWhatTheRunReads) {
    const std::string bin = dir_.file("bin"), program = bin + "/kestrova-interp";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    ASSERT_NE(kt::players_copy_of(KESTROVA_INTERP_EXE, bin), "");
    host_rig::write_bytes(dir_.file("disk.fds"), disk_image());
    // The cartridge the launcher remembers (beside the settings file), and its
    // battery save beside the program.
    host_rig::write_bytes(dir_.file("rom.cfg"), std::vector<u8>(rom_.begin(), rom_.end()));
    ASSERT_EQ(mkdir(dir_.file("bin/saves").c_str(), 0755), 0);
    host_rig::write_bytes(dir_.file("bin/saves/game.sav"), std::vector<u8>(8192, 0x5A));
    const std::string window = kWindowEnv + "\"$K\" \"$ROM\"" + kWindowArgs;
    // The launcher shown hidden, on a driver that needs no display, pressing
    // PLAY once its checks are done; a run that never starts ends with it,
    // one that starts after two frames.
    const std::string launcher =
        "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 TVQ_TEST_HIDDEN=1 "
        "TVQ_SCRIPT='wait-ready;wait:30;key:Return;wait:600' ASAN_OPTIONS=detect_leaks=0 HOME=\"$PWD\" ";
    struct Row {
        const char* what;
        std::string line;
        std::vector<std::string> named;
        std::string kept;  // the file read, which must keep its bytes
    };
    const std::vector<Row> rows = {
        {"the content by a picture",
         kRun + "--screenshot game.nes",
         {"--screenshot game.nes and the content " + rom_, "(a file), which the run reads"},
         "game.nes"},
        {"the content by the miss log",
         kRun + "--miss-log ./game.nes",
         {"--miss-log ./game.nes and the content " + rom_, "which the run reads"},
         "game.nes"},
        {"the content by the exit dump",
         "TARVIK_CYC_RING_DUMP=game.nes " + kRun,
         {"TARVIK_CYC_RING_DUMP=game.nes and the content " + rom_, "which the run reads"},
         "game.nes"},
        {"the input script by a hash",
         kRun + "--input in.txt --hash-out in.txt",
         {"--hash-out in.txt and --input in.txt", "which the run reads"},
         "in.txt"},
        {"the input script by the exit dump",
         "TARVIK_CYC_RING_DUMP=in.txt " + kRun + "--input in.txt",
         {"TARVIK_CYC_RING_DUMP=in.txt and --input in.txt", "which the run reads"},
         "in.txt"},
        {"the window's script by the exit dump",
         "TARVIK_CYC_RING_DUMP=in.txt " + window + " --window-input in.txt",
         {"TARVIK_CYC_RING_DUMP=in.txt and --window-input in.txt", "which the run reads"},
         "in.txt"},
        {"the virtual pad's script by the exit dump",
         "TARVIK_CYC_RING_DUMP=pad.txt " + window + " --virtual-pad pad.txt",
         {"TARVIK_CYC_RING_DUMP=pad.txt and --virtual-pad pad.txt", "which the run reads"},
         "pad.txt"},
        {"the disk BIOS by a dump",
         "\"$K\" disk.fds --headless --frames 3 --fds-bios bios.bin --ring-out bios.bin",
         {"--ring-out bios.bin and --fds-bios bios.bin", "which the run reads"},
         "bios.bin"},
        {"the light gun's schedule by a hash",
         kRun + "--zapper-port 1 --zapper-input z.txt --hash-out z.txt",
         {"--hash-out z.txt and --zapper-input z.txt", "which the run reads"},
         "z.txt"},
        // Known only once the window has read its settings: the window's
        // second look, after its settings and the launcher.
        {"the disk BIOS config.ini names by the exit dump",
         "printf '[FDS]\\nBios = bios.bin\\n' > bios.ini && TARVIK_CYC_RING_DUMP=bios.bin " + kWindowEnv +
             "\"$K\" disk.fds --config bios.ini --hidden --exit-after 2",
         {"TARVIK_CYC_RING_DUMP=bios.bin and the disk BIOS of config.ini bios.bin", "which the run reads"},
         "bios.bin"},
        {"the battery save of the cartridge the launcher leaves in force, by the exit dump",
         "TARVIK_CYC_RING_DUMP=bin/saves/game.sav " + launcher + "\"$K\" --config c.ini --launcher --exit-after 2",
         {"TARVIK_CYC_RING_DUMP=bin/saves/game.sav and the battery save ", "/bin/saves/game.sav lead to one place"},
         "bin/saves/game.sav"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const char* name : {"in.txt", "pad.txt", "bios.bin", "z.txt"})
            host_rig::write_bytes(dir_.file(name), {'k', 'e', 'p', 't'});
        const std::vector<u8> before = host_rig::read_bytes(dir_.file(row.kept));
        const Shell r = shell(dir_.path(), rom_, row.line, nullptr, nullptr, program);
        EXPECT_EQ(r.code, 2) << r.why << r.err;
        EXPECT_NE(line_with(r.err, row.named), "") << r.err;
        EXPECT_EQ(r.err.find("mode=interp-only"), std::string::npos) << "the run was played: " << r.err;
        EXPECT_EQ(host_rig::read_bytes(dir_.file(row.kept)), before);
    }

    SCOPED_TRACE("a state loaded and saved again at one file");
    const Shell made = sh(kRun + "--save-state 1:st.state");
    ASSERT_EQ(made.code, 0) << made.why << made.err;
    const std::vector<u8> first = host_rig::read_bytes(dir_.file("st.state"));
    const Shell again = sh(kRun + "--load-state st.state --save-state 2:st.state");
    EXPECT_EQ(again.code, 0) << again.why << again.err;
    EXPECT_NE(host_rig::read_bytes(dir_.file("st.state")), first) << "the state was not saved again";

    SCOPED_TRACE("an IPS patch imported and exported at one file");
    host_rig::write_bytes(dir_.file("p.ips"), {'P', 'A', 'T', 'C', 'H', 'E', 'O', 'F'});
    const Shell ips = sh("\"$K\" disk.fds --headless --frames 3 --fds-import-ips p.ips --fds-export-ips p.ips");
    EXPECT_EQ(ips.err.find("one place"), std::string::npos) << ips.err;
}

// A block device of this machine that holds nothing (a loop device with no
// file behind it, of size 0), as /dev has it, so that even a run that wrongly
// wrote into it could destroy nothing; "" when there is none.
std::string a_block_device() {
    std::vector<std::string> names;
    if (DIR* d = opendir("/sys/block")) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        struct stat st;
        const std::string dev = "/dev/" + name;
        if (kt::read_text("/sys/block/" + name + "/size") == "0\n" && stat(dev.c_str(), &st) == 0 &&
            S_ISBLK(st.st_mode))
            return dev;
    }
    return "";
}

// A numbered series is made as files beside the name it is given: a name
// that is a descriptor of the run's, a device (a character or a block
// device), a name for what another process holds open (/proc/N/fd/M), a FIFO
// or a socket has no such place (the names would be new files in /dev or
// /proc, or beside a FIFO), and is refused before the run with its reason,
// for root and for the ordinary player; no file is made in /dev. Where the
// machine has no empty block device its row is skipped, the others run.
TEST_F(Outputs, ASeriesAtWhatIsNoFileIsRefused) {
    struct Row {
        const char* what;
        std::string line;
        std::vector<std::string> named;
        std::string unmade;  // a numbered picture that must not be made; "" none to name
    };
    std::vector<Row> rows = {
        {"pictures by standard output",
         kRun + "--screenshot /dev/stdout --shot-every 30 > x",
         {"--screenshot /dev/stdout --shot-every 30: ", "this run's descriptor 1"},
         "/dev/stdout_00000.png"},
        {"presented pictures by standard output",
         kRun + "--present-out /dev/stdout --present-every 30 > x",
         {"--present-out /dev/stdout --present-every 30: ", "this run's descriptor 1"},
         "/dev/stdout_00000.png"},
        {"presented pictures by /dev/fd/1 into a pipe",
         kRun + "--present-out /dev/fd/1 --present-every 30 | cat > x",
         {"--present-out /dev/fd/1 --present-every 30: ", "this run's descriptor 1"},
         "/dev/fd/1_00000.png"},
        {"pictures by /dev/null", kRun + "--screenshot /dev/null --shot-every 30", {"/dev/null is a device"},
         "/dev/null_00000.png"},
        {"the window's pictures by standard output",
         kWindowEnv + "\"$K\" \"$ROM\"" + kWindowArgs + " --present-out /dev/stdout --present-every 30 > x",
         {"--present-out /dev/stdout --present-every 30: ", "this run's descriptor 1"},
         "/dev/stdout_00000.png"},
        {"pictures by a FIFO",
         "mkfifo ff && " + kRun + "--screenshot ff --shot-every 30",
         {"--screenshot ff --shot-every 30: ", "ff is a pipe or FIFO"},
         "ff_00000.png"},
        {"pictures by a socket",
         kRun + "--screenshot sock --shot-every 30",
         {"--screenshot sock --shot-every 30: ", "sock is a socket"},
         "sock_00000.png"},
        // The shell's descriptor by the shell's /proc/N/fd/M: the shell
        // starts the run as a child of its own and hands its exit code on.
        {"pictures by what the shell holds open, by /proc/N/fd/M",
         "exec 3>held.txt; " + kRun + "--screenshot /proc/$$/fd/3 --shot-every 30; exit $?",
         {"--shot-every 30: ", "/fd/3 is a name for what a process holds open"},
         ""},
    };
    const std::string block = a_block_device();
    if (!block.empty())
        rows.push_back({"pictures by a block device",
                        kRun + "--screenshot " + block + " --shot-every 30",
                        {"--screenshot " + block + " --shot-every 30: ", block + " is a device"},
                        block + "_00000.png"});
    // The program is copied where the player may run it before the turn (the
    // clone may lie under a folder closed to them).
    const auto copy = [](const kt::Player&, const std::string& dir) {
        return kt::players_copy_of(KESTROVA_INTERP_EXE, dir).empty() ? std::string("no copy of the program")
                                                                      : std::string();
    };
    kt::as_each_player(copy, [&](const kt::Player&, const std::string& dir) {
        host_rig::write_bytes(dir + "/game.nes", ram_loop_image());
        const std::string sock = dir + "/sock";
        const int fd = kt::bind_unix_socket(sock, false);
        if (fd < 0) return std::string("no socket");
        std::string failed;
        for (const Row& row : rows) {
            unlink((dir + "/ff").c_str());
            unlink((dir + "/x").c_str());
            const Shell r = shell(dir, dir + "/game.nes", row.line, nullptr, nullptr, dir + "/kestrova-interp");
            const std::string said = r.err + kt::read_text(dir + "/x");
            if (r.code != 2) failed += std::string(row.what) + ": exit " + std::to_string(r.code) + r.why + "\n";
            if (line_with(said, row.named).empty()) failed += std::string(row.what) + ": said " + said + "\n";
            if (said.find("mode=interp-only") != std::string::npos || said.find("cannot write") != std::string::npos)
                failed += std::string(row.what) + ": the run was played\n";
            const std::string unmade = row.unmade[0] == '/' ? row.unmade : dir + "/" + row.unmade;
            if (!row.unmade.empty() && access(unmade.c_str(), F_OK) == 0) {
                failed += std::string(row.what) + ": " + unmade + " was made\n";
                unlink(unmade.c_str());
            }
        }
        close(fd);
        return failed;
    });
    if (block.empty()) GTEST_SKIP() << "no empty block device here (/sys/block): its row was not run, the others were";
}

// The pictures a series will make are places like the others: another
// output, or the exit dump, at the name of one of them is refused before
// the run (the window's series numbers whatever frame it reaches), and so is
// a second series of the same names, or an output the player's link at a
// picture's name leads to. A name the series never makes (a frame past the
// run, one between its pictures, four digits) is free. The window's series
// whose names do not fit is refused before the window runs, as the headless
// run's is.
TEST_F(Outputs, ANumberedPictureIsAPlaceOfItsOwn) {
    const std::string bin = dir_.file("bin"), program = bin + "/kestrova-interp";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    ASSERT_NE(kt::players_copy_of(KESTROVA_INTERP_EXE, bin), "");
    const std::string window = kWindowEnv + "\"$K\" \"$ROM\"" + kWindowArgs;
    const std::string run = "\"$K\" \"$ROM\" --headless ";
    const std::string long_name = std::string(1020, 'n') + ".png";
    // 1,017 bytes, in folders not made: its first picture's name takes 1,023
    // of the 1,024 a name may have, the last of 2,000,000 frames' 1,025.
    std::string deep;
    while (deep.size() < 1012) deep += "d/";
    deep += "s.png";
    struct Row {
        const char* what;
        std::string line;
        int code;
        std::vector<std::string> named;  // on one line of standard error
        std::string unmade;              // a file the refused run must not have made; "" none
    };
    const std::vector<Row> rows = {
        {"a hash at a picture's name",
         run + "--frames 60 --screenshot s.png --shot-every 30 --hash-out s_00030.png",
         2,
         {"--screenshot s.png --shot-every 30 (its picture s_00030.png) and --hash-out s_00030.png", "(a new file)"},
         "s_00030.png"},
        {"a WAV at a presented picture's name",
         run + "--frames 90 --present-out p.png --present-every 30 --wav-out p_00060.png",
         2,
         {"--present-out p.png --present-every 30 (its picture p_00060.png) and --wav-out p_00060.png"},
         "p_00060.png"},
        {"a picture's name standing, as the player's link to another output",
         "ln -s out.txt s_00000.png && " + run + "--frames 60 --screenshot s.png --shot-every 30 --hash-out out.txt",
         2,
         {"--hash-out out.txt", "(its picture s_00000.png)"},
         "out.txt"},
        {"two series of one name",
         run + "--frames 60 --screenshot a.png --shot-every 30 --present-out a --present-every 20",
         2,
         {"--screenshot a.png --shot-every 30 and --present-out a --present-every 20"},
         "a_00000.png"},
        {"the exit dump at a name the window's series may make",
         "TARVIK_CYC_RING_DUMP=p_00007.png " + window + " --present-out p.png --present-every 30",
         2,
         {"(its picture p_00007.png) and TARVIK_CYC_RING_DUMP=p_00007.png"},
         "p_00007.png"},
        {"a new file at the first picture's name",
         run + "--frames 60 --screenshot s.png --shot-every 30 --hash-out s_00000.png",
         2,
         {"--screenshot s.png --shot-every 30 (its picture s_00000.png) and --hash-out s_00000.png", "(a new file)"},
         "s_00000.png"},
        {"a series whose names fit at its first picture and not at its last",
         run + "--frames 2000000 --screenshot " + deep + " --shot-every 30",
         2,
         {"--screenshot " + deep + " --shot-every 30: the numbered names do not fit 1024 bytes"},
         ""},
        {"the window's series whose names do not fit",
         window + " --present-out " + long_name + " --present-every 1",
         2,
         {"--present-out " + long_name + " --present-every 1: the numbered names do not fit 1024 bytes"},
         ""},
        {"a frame past the run", run + "--frames 60 --screenshot s.png --shot-every 30 --hash-out s_00060.png", 0, {},
         ""},
        {"a frame between the pictures", run + "--frames 90 --screenshot s.png --shot-every 30 --hash-out s_00031.png",
         0, {}, ""},
        {"four digits", run + "--frames 60 --screenshot s.png --shot-every 30 --hash-out s_0030.png", 0, {}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const char* name : {"s.png", "s_00000.png", "s_00030.png", "p.png", "p_00060.png", "out.txt", "a.png",
                                 "a", "a_00000.png", "p_00007.png"})
            unlink(dir_.file(name).c_str());
        const Shell r = shell(dir_.path(), rom_, row.line, nullptr, nullptr, program);
        EXPECT_EQ(r.code, row.code) << r.why << r.err;
        if (row.code == 0) {
            EXPECT_EQ(r.err.find("one place"), std::string::npos) << r.err;
            continue;
        }
        EXPECT_NE(line_with(r.err, row.named), "") << r.err;
        EXPECT_EQ((r.out + r.err).find("mode=interp-only"), std::string::npos) << "the run was played: " << r.err;
        EXPECT_EQ(r.err.find("numbered name too long"), std::string::npos) << "the window ran: " << r.err;
        if (!row.unmade.empty()) {
            EXPECT_NE(access(dir_.file(row.unmade).c_str(), F_OK), 0) << row.unmade << " was made";
        }
    }
}

// The option words whose value names no file, each with what it names: every
// other option that takes a value names a file, and is one of the run's
// places.
const std::map<std::string, std::string> kOptionsNamingNoFile = {
    {"--spam", "a page and a row"},
    {"--spam-seed", "a number"},
    {"--barcode", "digits"},
    {"--barcode-frame", "a frame"},
    {"--barcode-module-cycles", "a number"},
    {"--align", "a number"},
    {"--ram-init", "a word"},
    {"--scale", "a number"},
    {"--frames", "a number"},
    {"--zapper-port", "a port"},
    {"--region", "a word"},
    {"--extra-scanlines", "a number"},
    {"--trace-frame", "a frame"},
    {"--shot-every", "a number"},
    {"--state-frame", "a frame"},
    {"--console", "a word"},
    {"--mem-frame", "a frame"},
    {"--frame-log-at", "a word"},
    {"--ring-frames", "frames"},
    {"--frame-log-frames", "frames"},
    {"--fds-boot-disk", "a side"},
    {"--fds-event", "a frame and an action"},
    {"--fds-profile", "a word"},
    {"--fds-crc", "a word"},
    {"--fds-write-at", "a word"},
    {"--fds-hle", "words"},
    {"--present-every", "a number"},
    {"--present-size", "a size"},
    {"--replay-video", "numbers"},
    {"--replay-view", "a number"},
    {"--mods-root", "a folder nothing is read from or written to (no mods in this game)"},
    {"--exit-after", "a frame"},
    {"--tcp", "a port"},
    {"--overscan", "numbers"},
    {"--no-sprite-limit", "a switch"},
    {"--sprite-order", "a switch"},
    {"--present-scale", "a number"},
    {"--present-rate", "a number"},
    {"--screen-shake", "a switch"},
    {"--emu-thread", "a switch"},
    {"--char-glide", "a switch"},
    {"--steady-shots", "a switch"},
    {"--camera-easing", "a number"},
    {"--plain", "a switch"},
};

// The same for the environment variables the program reads.
const std::map<std::string, std::string> kVariablesNamingNoFile = {
    {"CYC_MMC3_TRACE", "a switch"},
    {"CYC_MMC5_TRACE", "a switch"},
    {"CYC_PIN", "a switch"},
    {"DISPLAY", "a display"},
    {"WAYLAND_DISPLAY", "a display (a socket looked for, never made or written)"},
    {"XDG_RUNTIME_DIR", "where a display's socket is looked for"},
    {"SDL_VIDEODRIVER", "a driver"},
    {"GDK_SCALE", "a number"},
    {"PATH", "where programs are found"},
    {"TARVIK_NO_LAUNCHER", "a switch"},
    {"TARVIK_CYC_TCP", "a port"},
    {"TARVIK_FDS_HLE", "words"},
    {"TARVIK_REPLAY_RECORD", "a switch"},
    {"TARVIK_REPLAY_HISTORY_MIB", "a number"},
    {"TARVIK_REPLAY_SEGMENT_FRAMES", "a number"},
    {"TARVIK_REPLAY_TEST_STALL_MS", "a number"},
    {"PSX_LAUNCHER_BOOT_TIMING", "a switch"},
    {"TVQ_BOOT_TIMING", "a switch"},
    {"TVQ_SCRIPT", "the launcher's test driver: its steps (the pictures they name are the test's own)"},
    {"TVQ_FORCE_SCALE", "a number"},
    {"TVQ_FORCE_USABLE_BOUNDS", "a size"},
    {"TVQ_TEST_HIDDEN", "a switch"},
    {"TVQ_NAV_ALWAYS", "a switch"},
    {"TVQ_SMOKE_FRAMES", "a number"},
    {"XDG_CURRENT_DESKTOP", "a desktop's name"},
    {"XDG_SESSION_DESKTOP", "a desktop's name"},
    {"ZINDEL_DISC_HINT", "where the file picker opens: the file there is only looked at"},
    {"ZINDEL_APPIMAGE_PATH", "the picker opens in its folder: nothing there is read or written"},
    {"ZINDEL_HOST_LD_LIBRARY_PATH", "folders of libraries handed to the picker"},
    {"ZINDEL_UI_PICKER_SELFTEST", "a switch"},
    {"ZINDEL_UI_BUILTIN_FILE_PICKER", "a switch"},
};

// Every environment variable the program's sources read by name.
std::set<std::string> variables_read() {
    std::set<std::string> names;
    for (const char* room : {"core", "cart", "disk", "host", "game", "window", "menu", "launcher", "app"}) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(KESTROVA_SOURCE_DIR) + "/" + room)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            const std::string text = kt::read_text(e.path().string());
            for (const char* call : {"getenv(\"", "env_set(\"", "variable_set(\""}) {
                for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
                    const size_t from = at + std::strlen(call), to = text.find('"', from);
                    if (to != std::string::npos) names.insert(text.substr(from, to - from));
                }
            }
        }
    }
    return names;
}

// Where a folder variable's replay recordings go, below its value.
const std::map<std::string, std::string> kRecordingFolders = {
    {"TARVIK_REPLAY_DIR", ""},
    {"TARVIK_DIAGNOSTICS_DIR", ""},
    {"XDG_DATA_HOME", "/Tarvik/diagnostics"},
    {"HOME", "/.local/share/Tarvik/diagnostics"},
};

// Every option of both programs' tables (the runtime's, the window's and the
// game's own) and every environment variable the program reads either names
// no file, as the lists above say, or names a file in a role its row gives
// it, and is then a place of the run, in both programs: that file given as
// another output's is refused before the run, naming both, and keeps its
// bytes; a file the run writes given as the cartridge it plays is refused
// likewise; a folder of the replay recordings holding a file of the run at
// a recording's name is refused in the window.
TEST_F(Outputs, EveryFileTheProgramNamesIsAPlace) {
    struct Case {
        std::string what, line, kept;
        std::vector<std::string> named;
        std::string unmade;            // a file the refused run must not have made; "" none
        std::string content = "game.nes";  // the cartridge played, in the row's folder
    };
    std::vector<Case> cases;
    const std::vector<u8> held = {'k', 'e', 'p', 't', '\n'};
    const std::string window = "--hidden --exit-after 2 --config c.ini ";
    std::set<std::string> seen;
    for (const TableOption& t : table_options()) {
        const std::string option = t.name;
        SCOPED_TRACE(option);
        seen.insert(option);
        const auto no_file = kOptionsNamingNoFile.find(option);
        if (t.values == 0 || no_file != kOptionsNamingNoFile.end()) {
            EXPECT_EQ(t.role, FileRole::None) << "its value is " << (t.values ? no_file->second : "none");
            continue;
        }
        if (t.role != FileRole::Read && t.role != FileRole::Written && t.role != FileRole::Both) {
            ADD_FAILURE() << "it takes a file, and its row gives it no role among the run's places";
            continue;
        }
        const std::string other = option == "--hash-out" ? "--ring-out" : "--hash-out";
        cases.push_back({option + " at another output's file",
                         "\"$K\" \"$ROM\" --frames 2 " + other + " held " + option + " " + value_naming(option, "held"),
                         "held",
                         {option + " " + value_naming(option, "held"), other + " held", "one place"},
                         ""});
        if (t.role == FileRole::Written)
            cases.push_back({option + " at the cartridge",
                             "\"$K\" \"$ROM\" --frames 2 " + option + " " + value_naming(option, "\"$ROM\""),
                             "game.nes",
                             {option + " " + value_naming(option, rom_), "the content " + rom_, "which the run reads"},
                             ""});
    }
    for (const auto& [option, what] : kOptionsNamingNoFile)
        EXPECT_TRUE(seen.count(option)) << option << " is in no option table";

    const std::set<std::string> read = variables_read();
    EXPECT_TRUE(read.count("TARVIK_CYC_RING_DUMP")) << "the sources' variables were not found";
    std::set<std::string> tabled;
    for (size_t i = 0; i < run_variable_count; ++i) {
        const RunVariable& v = run_variables[i];
        SCOPED_TRACE(v.name);
        tabled.insert(v.name);
        EXPECT_TRUE(read.count(v.name)) << "no source reads it";
        if (v.role == FileRole::Folder) {
            const auto below = kRecordingFolders.find(v.name);
            if (below == kRecordingFolders.end()) {
                ADD_FAILURE() << "a folder whose files the test does not know";
                continue;
            }
            const std::string folder = "f-" + std::string(v.name) + below->second;
            const std::string file = folder + "/kestrova-replay-20240101-000000-1-000001.cycreplay";
            cases.push_back({std::string(v.name) + " holding a recording's name",
                             "mkdir -p " + folder + " && env -u XDG_DATA_HOME -u TARVIK_REPLAY_RECORD " + v.name +
                                 "=\"$PWD/f-" + v.name + "\" " + kWindowEnv + "\"$K\" \"$ROM\" --hidden --exit-after 2 --config " +
                                 file,
                             "game.nes",
                             {"--config " + file, "and the replay recordings in", "one place"},
                             file});
            continue;
        }
        if (v.role != FileRole::Read && v.role != FileRole::Written && v.role != FileRole::Both) {
            ADD_FAILURE() << "no role among the run's places";
            continue;
        }
        // At the cartridge played: where the file is the value with a
        // suffix, a copy of the cartridge under that name is played.
        const std::string content = *v.suffix ? "v" + std::string(v.suffix) : "game.nes";
        const std::string played = "\"$PWD/" + content + "\" ";
        cases.push_back({std::string(v.name) + " at the cartridge",
                         std::string(v.name) + "=\"$PWD/" + (*v.suffix ? "v" : content) + "\" " +
                             (v.window_only ? kWindowEnv + "\"$K\" " + played + window : "\"$K\" " + played + "--frames 2"),
                         content,
                         {std::string(v.name) + "=", "the content ", "which the run reads"},
                         "",
                         content});
    }
    for (const std::string& name : read) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(tabled.count(name) || kVariablesNamingNoFile.count(name))
            << "the program reads it, and it is neither a place nor said to name no file";
    }

    for (const char* program : {KESTROVA_INTERP_EXE, KESTROVA_GAME_EXE}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(program) + ": " + c.what);
            host_rig::write_bytes(dir_.file("held"), held);
            host_rig::write_bytes(rom_, ram_loop_image());
            host_rig::write_bytes(dir_.file(c.content), ram_loop_image());
            const std::vector<u8> before = host_rig::read_bytes(dir_.file(c.kept));
            const Shell r = shell(dir_.path(), rom_, c.line, nullptr, nullptr, program);
            EXPECT_EQ(r.code, 2) << r.why << r.err;
            EXPECT_NE(line_with(r.err, c.named), "") << r.err;
            EXPECT_EQ(host_rig::read_bytes(dir_.file(c.kept)), before);
            if (!c.unmade.empty()) {
                EXPECT_NE(access(dir_.file(c.unmade).c_str(), F_OK), 0) << c.unmade << " was made";
            }
        }
    }
}

// The game's own logs and the window's settings file are places as every
// output is, in the game build and its window: at the cartridge beside the
// program, at the settings file (named or beside the program, by any name, a
// descriptor's among them), at an input script, at another log or output,
// at standard error, and at the exit dump's name, the run is refused before
// anything is opened, exit 2, every file byte for byte and no new one made.
// A log sent to standard output holds the log alone, the report going to
// standard error, as any output's does.
TEST_F(Outputs, TheGamesLogsAndTheSettingsFileArePlaces) {
    const std::string bin = dir_.file("bin");
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    ASSERT_NE(kt::players_copy_of(KESTROVA_GAME_EXE, bin), "");
    const std::string cart = std::filesystem::path(KESTROVA_DEMO_CART).filename().string();
    host_rig::write_bytes(bin + "/" + cart, host_rig::read_bytes(KESTROVA_DEMO_CART));
    const std::string game = "\"$PWD/bin/kestrova\" ", window = kWindowEnv + game + "--skip-launcher --hidden ";
    const std::string settings = "# the player's own words\n[Display]\nWindowScale = 5\n";
    struct Row {
        const char* what;
        std::string line;
        std::vector<std::string> named;  // on one line of what was said
        std::string kept;                // a file that keeps its bytes; "" none
        std::string unmade;              // a file not made; "" none
        std::string said_in = "";        // the file standard error went to; "" the run's own
    };
    const std::vector<Row> rows = {
        {"a log at the game's own cartridge", game + "--frames 2 --oam-log bin/" + cart,
         {"--oam-log bin/" + cart, "the content ", "which the run reads"}, "bin/" + cart, ""},
        {"a log at the settings file, in the window", window + "--exit-after 3 --config s.ini --scroll-log s.ini",
         {"--scroll-log s.ini and --config s.ini", "which the run reads"}, "s.ini", ""},
        {"a log at the window's settings file beside the program",
         window + "--exit-after 3 --scroll-log bin/config.ini",
         {"--scroll-log bin/config.ini and the settings file ", "bin/config.ini", "which the run reads"},
         "bin/config.ini", ""},
        {"a log at the window's input script", window + "--exit-after 3 --window-input in.txt --oam-log in.txt",
         {"--oam-log in.txt and --window-input in.txt", "which the run reads"}, "in.txt", ""},
        {"two logs at one file", window + "--exit-after 3 --ppu-log y.log --scroll-log y.log",
         {"--ppu-log y.log", "--scroll-log y.log", "(a new file)"}, "", "y.log"},
        {"a log and a hash at one file", game + "--frames 2 --scroll-log s.log --hash-out s.log",
         {"--hash-out s.log", "--scroll-log s.log", "(a new file)"}, "", "s.log"},
        {"a log at standard output, sent with standard error to one file",
         game + "--frames 2 --oam-log /dev/stdout > f 2>&1", {"--oam-log /dev/stdout", "standard error"}, "", "",
         "f"},
        {"the exit dump at a log", "TARVIK_CYC_RING_DUMP=x.log " + window + "--exit-after 3 --ppu-log x.log",
         {"--ppu-log x.log", "TARVIK_CYC_RING_DUMP=x.log", "one place"}, "", "x.log"},
        {"a picture at the settings file", window + "--exit-after 2 --config s.ini --screenshot s.ini",
         {"--screenshot s.ini and --config s.ini", "which the run reads"}, "s.ini", ""},
        {"a hash at the settings file", window + "--exit-after 2 --config s.ini --hash-out s.ini",
         {"--hash-out s.ini and --config s.ini", "which the run reads"}, "s.ini", ""},
        {"a picture at the settings file, both by standard output",
         window + "--exit-after 2 --config /dev/stdout --screenshot /dev/stdout 1<> s.ini",
         {"--screenshot /dev/stdout and --config /dev/stdout", "which the run reads"}, "s.ini", ""},
        {"the settings file at the cartridge", window + "--exit-after 2 --config bin/" + cart,
         {"--config bin/" + cart, "the content ", "which the run reads"}, "bin/" + cart, ""},
        {"the settings file at the input script", window + "--exit-after 2 --config in.txt --window-input in.txt",
         {"--config in.txt", "--window-input in.txt", "which the run reads"}, "in.txt", ""},
        {"the settings file at a save", window + "--exit-after 2 --config s.ini --save-file s.ini",
         {"--save-file s.ini and --config s.ini", "which the run reads"}, "s.ini", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const char* name : {"y.log", "s.log", "x.log", "f"}) unlink(dir_.file(name).c_str());
        for (const char* name : {"s.ini", "bin/config.ini"})
            host_rig::write_bytes(dir_.file(name), std::vector<u8>(settings.begin(), settings.end()));
        host_rig::write_bytes(dir_.file("in.txt"), {'0', ' ', 'A', '\n'});
        const std::vector<u8> before = row.kept.empty() ? std::vector<u8>() : host_rig::read_bytes(dir_.file(row.kept));
        const Shell r = sh(row.line);
        EXPECT_EQ(r.code, 2) << r.why << r.err;
        const std::string said = row.said_in.empty() ? r.err : text(row.said_in);
        EXPECT_NE(line_with(said, row.named), "") << said;
        EXPECT_EQ(said.find("mode="), std::string::npos) << "the run was played: " << said;
        if (!row.kept.empty()) {
            EXPECT_EQ(host_rig::read_bytes(dir_.file(row.kept)), before);
        }
        if (!row.unmade.empty()) {
            EXPECT_NE(access(dir_.file(row.unmade).c_str(), F_OK), 0) << row.unmade;
        }
    }

    {
        SCOPED_TRACE("a log at standard output, sent to a file");
        unlink(dir_.file("f").c_str());
        const Shell r = sh(game + "--frames 2 --oam-log /dev/stdout > f");
        EXPECT_EQ(r.code, 0) << r.why << r.err;
        EXPECT_NE(r.err.find("mode="), std::string::npos) << "the report did not go to standard error: " << r.err;
        const std::string log = text("f");
        EXPECT_FALSE(log.empty());
        EXPECT_EQ(log.find("mode="), std::string::npos) << log;
    }
    // One log given twice at one name is one place: the run writes it once.
    SCOPED_TRACE("a log given twice at one name");
    unlink(dir_.file("y.log").c_str());
    const Shell twice = sh(game + "--frames 2 --scroll-log y.log --scroll-log y.log");
    EXPECT_EQ(twice.code, 0) << twice.why << twice.err;
    EXPECT_EQ(twice.err.find("one place"), std::string::npos) << twice.err;
    const std::string log = text("y.log");
    EXPECT_EQ(log.find("# frame"), 0u) << log;
    EXPECT_EQ(log.find("# frame", 1), std::string::npos) << "the header twice: " << log;
}

}  // namespace
