// A reader of standard output that has gone, or a file-size limit met, costs
// no save: the built programs start, as a shell starts them, with SIGPIPE and
// SIGXFSZ at their defaults, and their lines meet a pipe or a FIFO whose
// reader left, or a file past the limit. The headless run's battery save, the
// window's and the exit dump are written all the same; an output that went
// there says why and ends the run with 2, a lost line alone ends nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/app_rig.h"
#include "tests/host/host_rig.h"
#include "tests/support/child_process.h"
#include "tests/support/child_start.h"

namespace {

// Where the run's standard output goes.
enum class Place {
    Pipe,       // a pipe whose reader has gone (`| head -1` once head ended)
    Fifo,       // a FIFO whose reader has gone
    SizeLimit,  // a file that already holds as much as the file-size limit lets it
};

const char* place_name(Place p) {
    return p == Place::Pipe ? "a pipe whose reader left" : p == Place::Fifo ? "a FIFO whose reader left" : "ulimit -f";
}

// The file-size limit of the SizeLimit rows: the saves, the dump and the
// replay's files fit under it, a WAV of the run's frames does not.
constexpr rlim_t kFileLimit = 24 * 1024;

struct Ran {
    int code = -1;  // -2: ended by a signal
    int signal = 0;
    std::string err;
    std::string why;  // why the wait gave the run up
};

// The program `words[0]` with its arguments and `env` added to the headless
// environment (a "NAME" alone takes NAME out of it), in `dir`, its standard
// error the file err.txt there and its standard output at `place`. Its
// signals are as start_child leaves them: at their defaults.
Ran run(const std::string& dir, std::vector<std::string> words, const std::vector<std::string>& env_more, Place place) {
    Ran r;
    std::vector<std::string> env = kt::headless_environment(env_more);
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int out = -1;
    rlim_t limit = RLIM_INFINITY;
    switch (place) {
    case Place::Pipe: {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) break;
        close(ends[0]);
        out = ends[1];
        break;
    }
    case Place::Fifo: {
        const std::string fifo = dir + "/fifo";
        if (mkfifo(fifo.c_str(), 0600) != 0) break;
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        out = reader < 0 ? -1 : open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (out >= 0) fcntl(out, F_SETFL, O_WRONLY);
        if (reader >= 0) close(reader);
        unlink(fifo.c_str());
        break;
    }
    case Place::SizeLimit: {
        const std::string full = dir + "/out.txt";
        out = open(full.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (out >= 0 && ftruncate(out, static_cast<off_t>(kFileLimit)) != 0) {
            close(out);
            out = -1;
        }
        limit = kFileLimit;
        break;
    }
    }
    const std::string err = dir + "/err.txt";
    if (out < 0) {
        r.why = "no standard output for the run";
        return r;
    }
    std::fflush(nullptr);
    const pid_t pid = kt::start_child();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int said = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || said < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(said, 2) < 0) _exit(127);
        if (close_range(3, ~0u, 0) != 0)
            for (int fd = 3; fd < 1024; ++fd) close(fd);
        // No core file of a run the limit ends.
        const rlimit no_core = {0, 0}, size = {limit, limit};
        if (setrlimit(RLIMIT_CORE, &no_core) != 0 || setrlimit(RLIMIT_FSIZE, &size) != 0 || chdir(dir.c_str()) != 0)
            _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(out);
    if (pid < 0) {
        r.why = "no child";
        return r;
    }
    const kt::ChildEnd end = kt::wait_while_working(pid);
    r.code = end.code();
    r.why = end.why;
    if (end.ended && WIFSIGNALED(end.status)) r.signal = WTERMSIG(end.status);
    r.err = kt::read_text(err);
    return r;
}

std::string ended(const Ran& r) {
    if (!r.why.empty()) return r.why;
    if (r.signal) return std::string("ended by ") + strsignal(r.signal);
    return "exit " + std::to_string(r.code);
}

// "" when the exit dump was written whole at `path`.
std::string dump_differs(const std::string& path) {
    if (!host_rig::exists(path)) return "no exit dump";
    const std::string dump = kt::read_text(path);
    if (dump.rfind("# cyc event ring:", 0) != 0) return "not the exit dump: " + dump.substr(0, 60);
    return dump.back() == '\n' ? "" : "the exit dump ends mid-line";
}

class ReaderGone : public host_rig::LoopingCartridge {};

// Each place standard output may lose its reader or its room, and what of the
// run meets it: the headless run's lines (nothing more), an output of the
// headless run sent there, and the window's lines (its closing [replay] line
// among them). The battery save and the exit dump are written in every row;
// only the output ends the run with 2, saying why.
TEST_F(ReaderGone, NoSaveNorExitDumpIsLost) {
    struct Row {
        Place place;
        bool window;
        std::vector<std::string> output;  // the failing output's option and name, when there is one
        std::string said;                 // what the run says of it
    };
    // The program is a copy in the test's folder: the window makes its quick
    // state's folder beside the program.
    const std::string bin = dir_.file("bin"), exe = bin + "/kestrova-interp";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    ASSERT_TRUE(std::filesystem::copy_file(KESTROVA_INTERP_EXE, exe));
    const std::string wav = dir_.file("w.wav");
    const Row rows[] = {
        {Place::Pipe, false, {}, ""},
        {Place::Pipe, false, {"--wav-out", "/dev/stdout"}, "cannot write /dev/stdout: Broken pipe\n"},
        {Place::Pipe, true, {}, ""},
        {Place::Fifo, false, {}, ""},
        {Place::Fifo, false, {"--wav-out", "/dev/stdout"}, "cannot write /dev/stdout: Broken pipe\n"},
        {Place::Fifo, true, {}, ""},
        {Place::SizeLimit, false, {}, ""},
        {Place::SizeLimit, false, {"--wav-out", wav}, "cannot write " + wav + ": File too large\n"},
        {Place::SizeLimit, true, {}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(place_name(row.place)) + (row.window ? ", the window" : ", headless") +
                     (row.output.empty() ? "" : ", " + row.output[0] + " " + row.output[1]));
        const std::string save = dir_.file("game.sav"), dump = dir_.file("ring.txt");
        for (const std::string& old : {save, dump, wav}) unlink(old.c_str());
        std::vector<std::string> words = {exe, rom_, "--save-file", save};
        std::vector<std::string> env = {"TARVIK_CYC_RING_DUMP=" + dump, "HOME=" + dir_.path()};
        if (row.window) {
            // The replay recorder on, in the test's folder: it says its
            // closing line as the window ends.
            words.insert(words.end(), {"--config", dir_.file("config.ini"), "--hidden", "--exit-after", "30"});
            env.push_back("TARVIK_REPLAY_RECORD");
            env.push_back("TARVIK_REPLAY_DIR=" + dir_.file("replays"));
        } else {
            words.insert(words.end(), {"--headless", "--frames", "30"});
        }
        words.insert(words.end(), row.output.begin(), row.output.end());
        const Ran r = run(dir_.path(), words, env, row.place);
        EXPECT_EQ(r.code, row.said.empty() ? 0 : 2) << ended(r) << "\n" << r.err;
        if (!row.said.empty()) {
            EXPECT_NE(r.err.find(row.said), std::string::npos) << r.err;
        }
        // The cartridge's 8 KB of battery-backed program RAM.
        EXPECT_EQ(host_rig::read_bytes(save).size(), 8192u) << "no battery save; " << ended(r) << "\n" << r.err;
        EXPECT_EQ(dump_differs(dump), "") << ended(r) << "\n" << r.err;
    }
}

}  // namespace
