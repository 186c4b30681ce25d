// Each output in a place of its own, and the logs merged across runs only
// from a file of theirs: the miss log and the capture log sent to a pipe, a
// FIFO, /dev/null or standard output opened for appending are this run's
// log alone, as every other output there is; two outputs that reach one
// file, pipe or FIFO, or an output that reaches standard error, are refused
// before the run, while /dev/null and a terminal take any number of them.
// Each run is a command line as a player types it, run by bash in the row's
// own folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/host/host_rig.h"
#include "tests/support/child_process.h"
#include "tests/support/child_start.h"

namespace {

// A terminal the test holds: its other side is `path`, raw, so that what the
// run writes there comes out as it was written; what comes out is read as
// the run goes, so that a full terminal never holds it.
class Terminal {
public:
    Terminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const char* name = ptsname(master_);
        if (!name) return;
        path_ = name;
        side_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios mode;
        if (side_ < 0 || tcgetattr(side_, &mode) != 0) return;
        cfmakeraw(&mode);
        if (tcsetattr(side_, TCSANOW, &mode) != 0) return;
        fcntl(master_, F_SETFL, O_NONBLOCK);
        ready_ = true;
    }
    ~Terminal() {
        if (side_ >= 0) close(side_);
        if (master_ >= 0) close(master_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    bool ready() const { return ready_; }
    const std::string& path() const { return path_; }
    void drain() {
        char chunk[65536];
        while (master_ >= 0 && read(master_, chunk, sizeof chunk) > 0) {}
    }

private:
    int master_ = -1, side_ = -1;
    std::string path_;
    bool ready_ = false;
};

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

// Runs `line` by bash (pipefail set) in `dir`, with $K the built program, $ROM
// the cartridge and $TTY the terminal's path; its standard input /dev/null,
// its own output and error into files of the folder. The FIFO, where there
// is one, is read as the run goes.
Shell shell(const std::string& dir, const std::string& rom, const std::string& line, Terminal* tty, FifoReader* fifo) {
    Shell r;
    const std::string script = "set -o pipefail; " + line;
    std::vector<std::string> words = {"/bin/bash", "-c", script};
    std::vector<std::string> env = kt::headless_environment();
    env.push_back(std::string("K=") + KESTROVA_INTERP_EXE);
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
    const kt::ChildEnd end = kt::wait_while_working(pid, {}, [&] {
        if (tty) tty->drain();
        if (fifo) fifo->drain();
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

class Outputs : public testing::Test {
protected:
    void SetUp() override { host_rig::write_bytes(rom_, ram_loop_image()); }
    Shell sh(const std::string& line, Terminal* tty = nullptr, FifoReader* fifo = nullptr) {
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
    Terminal tty;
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
         {"--ring-out /dev/stdout", "--mem-out /dev/fd/1"},
         "",
         ""},
        {"/dev/stdout and /proc/self/fd/1 into /dev/null",
         kRun + "--ring-out /dev/stdout --screenshot /proc/self/fd/1 > /dev/null",
         {"--ring-out /dev/stdout", "--screenshot /proc/self/fd/1"},
         "",
         ""},
        {"two names for one new file",
         kRun + "--screenshot a.png --ring-out ./a.png",
         {"--screenshot a.png", "--ring-out ./a.png"},
         "",
         "a.png"},
        {"two names of one file",
         "touch a && ln a b && " + kRun + "--ring-out a --state-frame 1 --state-out b",
         {"--ring-out a", "--state-out b"},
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
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const char* name : {"x", "f", "a", "b", "a.png", "shot.png", "s.state", "s.sav", "d.txt"})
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
    Terminal tty;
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

}  // namespace
