// The logs merged across runs read only a file of theirs: the miss log and
// the capture log sent to a pipe, a FIFO, /dev/null or standard output opened
// for appending are this run's log alone, as every other output there is.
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

}  // namespace
