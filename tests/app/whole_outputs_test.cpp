// Every output whole wherever it goes: a picture, a WAV or a dump sent to
// standard output (a file or a pipe) holds its own bytes alone, the run's own
// lines going to standard error; a WAV into what cannot be rewound (a pipe, a
// FIFO, a descriptor opened for appending) is one streamed WAV, its header
// once at its start, and an output into a longer file (rewound, or from an
// offset) leaves nothing of the file's old bytes after itself;
// the report stays where it was sent when no output reaches it; a save named
// for standard output is refused unread; and a WAV cut by a full disk or a
// file-size limit says which. Each run is the built program, started as a
// shell starts it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "host/state.h"
#include "tests/app/app_rig.h"
#include "tests/host/host_rig.h"
#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/support/each_player.h"
#include "tests/support/terminal.h"

namespace {

// Where the run's standard output goes.
enum class Out {
    File,        // a new file, as `> out` makes it
    DevNull,     // /dev/null, as `> /dev/null` opens it
    AppendFile,  // a file opened for appending, as `>> out` opens it
    Pipe,        // a pipe the test reads, as `| cat` gives it
    Fifo,        // the FIFO the test reads alongside, opened for writing
    ReadWrite,   // a file opened for reading and writing, as `1<> out` opens it (at `at`)
    ReadOnly,    // a file opened for reading only, as `1< out` opens it
};

struct Start {
    std::vector<std::string> args;  // after the program's name
    Out out = Out::File;
    std::string out_file;          // for File, AppendFile and ReadWrite
    std::string before;            // what out_file holds before the run: written by an earlier
                                   // program for File, there already for AppendFile and ReadWrite
    std::string fifo;              // a FIFO the test holds open for reading and reads; "" none
    off_t at = 0;                  // where ReadWrite's descriptor stands (as `dd` that read some leaves it)
    int onto = 1;                  // which of the run's descriptors ReadWrite's file is (0, 1, 2 or 3); the
                                   // others then /dev/null, and standard error, where it is the file, too
    std::string held3;             // a file the run holds as descriptor 3, opened for writing; "" none
    std::vector<std::string> env;  // laid over the run's environment in order: NAME=VALUE in place of
                                   // NAME's, NAME alone taking it away
    rlim_t file_limit = RLIM_INFINITY;
    std::string program = KESTROVA_INTERP_EXE;
    kt::ChildWait wait;  // how long a run that stopped working, or never ends, is waited for
};

struct Ran {
    int code = -1;
    std::string out;   // standard output, when a pipe
    std::string err;   // standard error
    std::string fifo;  // what the FIFO gave
    std::string why;   // why the wait gave the run up, "" when it ended by itself
};

// Reads what `fd` holds now into `into`; false at its end (or a failure).
bool take(int fd, std::string* into) {
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n > 0) {
            into->append(chunk, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && errno == EAGAIN;
    }
}

// The built program with `s.args`, its standard input /dev/null, its standard
// error a pipe the test reads; its signals at their defaults, as a shell
// leaves them (the program meets a file-size limit as the error a write
// returns by itself).
Ran run(const Start& s) {
    Ran r;
    std::vector<std::string> words = {s.program};
    words.insert(words.end(), s.args.begin(), s.args.end());
    std::vector<std::string> env = kt::headless_environment(s.env);
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int said[2] = {-1, -1}, piped[2] = {-1, -1};
    if (pipe2(said, O_CLOEXEC) != 0 || (s.out == Out::Pipe && pipe2(piped, O_CLOEXEC) != 0)) {
        r.why = "no pipe";
        return r;
    }
    // The FIFO is held open for reading first: a writer that finds no reader
    // gets nothing.
    const int fifo = s.fifo.empty() ? -1 : open(s.fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int out = -1;
    switch (s.out) {
    case Out::File:
        out = open(s.out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out >= 0 && write(out, s.before.data(), s.before.size()) != static_cast<ssize_t>(s.before.size())) {
            close(out);
            out = -1;
        }
        break;
    case Out::AppendFile:
    case Out::ReadWrite:
    case Out::ReadOnly:
        if (!s.before.empty()) host_rig::write_bytes(s.out_file, std::vector<u8>(s.before.begin(), s.before.end()));
        out = open(s.out_file.c_str(),
                   (s.out == Out::AppendFile ? O_WRONLY | O_APPEND
                    : s.out == Out::ReadOnly ? O_RDONLY
                                             : O_RDWR) |
                       O_CREAT | O_CLOEXEC,
                   0600);
        if (out >= 0 && lseek(out, s.at, SEEK_SET) != s.at) {
            close(out);
            out = -1;
        }
        break;
    case Out::DevNull: out = open("/dev/null", O_WRONLY | O_CLOEXEC); break;
    case Out::Pipe: out = piped[1]; break;
    case Out::Fifo:
        out = open(s.fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (out >= 0) fcntl(out, F_SETFL, O_WRONLY);
        break;
    }
    int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int three = s.held3.empty() ? -1 : open(s.held3.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // ReadWrite's file as another descriptor than standard output.
    const int elsewhere = s.onto != 1 ? out : -1;
    int err = said[1];
    if (elsewhere >= 0) {
        out = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (s.onto == 0) {
            close(in);
            in = elsewhere;
        }
        if (s.onto == 2) err = elsewhere;
        if (s.onto == 3) three = elsewhere;
    }
    if (out < 0 || in < 0 || (!s.fifo.empty() && fifo < 0) || (three < 0 && (!s.held3.empty() || s.onto == 3))) {
        r.why = "no standard output for the run";
        return r;
    }
    std::fflush(nullptr);
    const pid_t pid = kt::start_child();
    if (pid == 0) {
        if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
        if (three >= 0) {
            // Held across the program's start: a descriptor dup2 gives its
            // own number keeps its close-on-exec flag.
            if (three == 3 ? fcntl(3, F_SETFD, 0) != 0 : dup2(three, 3) != 3) _exit(127);
            if (close_range(4, ~0u, 0) != 0) _exit(127);
        } else if (close_range(3, ~0u, 0) != 0) {
            for (int fd = 3; fd < 1024; ++fd) close(fd);
        }
        const rlimit limit = {s.file_limit, s.file_limit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(in);
    if (three >= 0) close(three);
    if (s.onto == 2) close(elsewhere);
    close(said[1]);
    if (s.out != Out::Pipe) close(out);
    if (piped[1] >= 0) close(piped[1]);
    for (int fd : {said[0], piped[0]})
        if (fd >= 0) fcntl(fd, F_SETFL, O_NONBLOCK);
    // Both pipes and the FIFO are read as the run writes: a pipe that fills
    // would hold it. The wait follows the run's work, not the clock.
    kt::WorkWatch watch(pid, s.wait);
    int open_pipes = piped[0] >= 0 ? 2 : 1;
    bool err_open = true, out_open = piped[0] >= 0;
    while (open_pipes > 0 && pid > 0) {
        pollfd fds[3] = {{said[0], POLLIN, 0}, {piped[0], POLLIN, 0}, {fifo, POLLIN, 0}};
        if (!err_open) fds[0].fd = -1;
        if (!out_open) fds[1].fd = -1;
        poll(fds, 3, 20);
        if (err_open && !take(said[0], &r.err)) {
            err_open = false;
            --open_pipes;
        }
        if (out_open && !take(piped[0], &r.out)) {
            out_open = false;
            --open_pipes;
        }
        if (fifo >= 0) take(fifo, &r.fifo);
        if (open_pipes > 0 && !(r.why = watch.given_up()).empty()) {
            kt::end_child_tree(pid);
            break;
        }
    }
    if (pid > 0 && r.why.empty()) {
        const kt::ChildEnd end = kt::wait_while_working(pid, s.wait);
        r.code = end.code();
        r.why = end.why;
    }
    if (fifo >= 0) take(fifo, &r.fifo);
    for (int fd : {said[0], piped[0], fifo})
        if (fd >= 0) close(fd);
    if (pid < 0) r.why = "no child";
    return r;
}

u32 le32(const std::string& b, size_t at) {
    return static_cast<u32>(static_cast<u8>(b[at])) | static_cast<u32>(static_cast<u8>(b[at + 1])) << 8 |
           static_cast<u32>(static_cast<u8>(b[at + 2])) << 16 | static_cast<u32>(static_cast<u8>(b[at + 3])) << 24;
}

// "" when `b` is a WAV of 16-bit mono samples whose header says `riff` and
// `data` as its sizes and whose samples are `samples`, nothing after them.
std::string wav_differs(const std::string& b, u32 riff, u32 data, const std::string& samples) {
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0 ||
        b.compare(36, 4, "data") != 0)
        return "no WAV header at the start: " + b.substr(0, 60);
    if (le32(b, 16) != 16 || le32(b, 20) != (1u | 1u << 16) || le32(b, 32) != (2u | 16u << 16))
        return "not a 16-bit mono PCM header";
    if (le32(b, 4) != riff || le32(b, 40) != data)
        return "sizes " + std::to_string(le32(b, 4)) + " and " + std::to_string(le32(b, 40));
    if (b.compare(44, std::string::npos, samples) != 0)
        return "not the samples alone: " + std::to_string(b.size() - 44) + " bytes for " +
               std::to_string(samples.size()) + (b.find("RIFF", 4) != std::string::npos ? ", a second header" : "");
    return "";
}

// The outputs of one run written as files: what every other place must hold.
struct Reference {
    std::string png, wav;
};

class WholeOutputs : public testing::Test {
protected:
    void SetUp() override {
        host_rig::write_bytes(rom_, host_rig::looping_image(kt::InesSpec{}));
        static Reference kept;
        if (kept.png.empty()) {
            Start s;
            s.args = {rom_,           "--headless",         "--frames",  "3",
                      "--screenshot", dir_.file("ref.png"), "--wav-out", dir_.file("ref.wav")};
            s.out_file = dir_.file("ref.txt");
            const Ran r = run(s);
            ASSERT_EQ(r.code, 0) << r.why << r.err;
            kept.png = kt::read_text(dir_.file("ref.png"));
            kept.wav = kt::read_text(dir_.file("ref.wav"));
            ASSERT_GT(kept.wav.size(), 44u) << "the reference WAV holds no samples";
        }
        ref_ = kept;
    }
    host_rig::ScratchDir dir_;
    std::string rom_ = dir_.file("game.nes");
    Reference ref_;
};

enum class Kind { Png, Wav, RingDump, StateDump, Trace, SaveState };

// "" when `bytes` are the whole output of that kind, as a file of it holds
// them, or, for a WAV into what cannot be rewound, as a streamed WAV holds them.
std::string not_whole(Kind kind, const std::string& bytes, bool streamed, const Reference& ref) {
    switch (kind) {
    case Kind::Png: {
        if (bytes != ref.png) return "not the PNG a file holds: " + bytes.substr(0, 60);
        int w = 0, h = 0, n = 0;
        unsigned char* rgb = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                                   static_cast<int>(bytes.size()), &w, &h, &n, 3);
        if (!rgb) return std::string("the PNG does not decode: ") + stbi_failure_reason();
        stbi_image_free(rgb);
        return w == 256 && h == 240 ? "" : "a picture of " + std::to_string(w) + "x" + std::to_string(h);
    }
    case Kind::Wav:
        if (!streamed) return wav_differs(bytes, le32(ref.wav, 4), le32(ref.wav, 40), ref.wav.substr(44));
        return wav_differs(bytes, 0xFFFFFFFFu, 0xFFFFFFFFu, ref.wav.substr(44));
    case Kind::RingDump:
    case Kind::StateDump: {
        const char* head = kind == Kind::RingDump ? "# cyc event ring:" : "hw.tick ";
        if (bytes.rfind(head, 0) != 0) return "not the dump: " + bytes.substr(0, 60);
        if (bytes.find("mode=") != std::string::npos || bytes.find("ppu: implementation") != std::string::npos)
            return "the run's report is in the dump";
        return bytes.back() == '\n' ? "" : "the dump ends mid-line";
    }
    case Kind::Trace:
        if (bytes.empty()) return "no trace";
        if (bytes.find("mode=") != std::string::npos || bytes.find("ppu: implementation") != std::string::npos)
            return "the run's report is in the trace";
        return bytes.back() == '\n' ? "" : "the trace ends mid-line";
    case Kind::SaveState: {
        const char* refused = cyc_state_header_refusal(reinterpret_cast<const u8*>(bytes.data()), bytes.size());
        if (refused) return std::string("not a save state: ") + refused;
        return bytes.find("ppu: implementation") == std::string::npos ? "" : "the run's report is in the save state";
    }
    }
    return "?";
}

// An output sent to standard output by each name for it, into a file and into
// a pipe, and by the name of the FIFO standard output is: the output's bytes
// alone, whole, and the run's report on standard error.
TEST_F(WholeOutputs, AnOutputSentToStandardOutputHoldsItsOwnBytesAlone) {
    const std::string fifo = dir_.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Row {
        const char* what;
        std::vector<std::string> option;  // the name follows
        Kind kind;
        std::string name;
        Out out;
        const char* variable = nullptr;  // the environment's name for it, in place of an option
    };
    const Row rows[] = {
        {"a PNG into a file", {"--screenshot"}, Kind::Png, "/dev/stdout", Out::File},
        {"a PNG into a pipe", {"--screenshot"}, Kind::Png, "/dev/stdout", Out::Pipe},
        {"a PNG by the process's own list", {"--screenshot"}, Kind::Png, "/proc/self/fd/1", Out::Pipe},
        {"a WAV into a file", {"--wav-out"}, Kind::Wav, "/dev/stdout", Out::File},
        {"a WAV into a pipe", {"--wav-out"}, Kind::Wav, "/dev/stdout", Out::Pipe},
        {"a WAV by descriptor number", {"--wav-out"}, Kind::Wav, "/dev/fd/1", Out::Pipe},
        {"a PNG by descriptor number with a leading zero", {"--screenshot"}, Kind::Png, "/dev/fd/01", Out::Pipe},
        {"a PNG by the process's own list with leading zeros",
         {"--screenshot"},
         Kind::Png,
         "/proc/self/fd/001",
         Out::File},
        {"a WAV by the FIFO's name", {"--wav-out"}, Kind::Wav, fifo, Out::Fifo},
        {"the ring dump into a pipe", {"--ring-out"}, Kind::RingDump, "/dev/stdout", Out::Pipe},
        {"the state dump into a file",
         {"--state-frame", "1", "--state-out"},
         Kind::StateDump,
         "/dev/stdout",
         Out::File},
        {"the trace into a pipe", {"--trace-frame", "1", "--trace-out"}, Kind::Trace, "/dev/stdout", Out::Pipe},
        {"the exit dump into a pipe", {}, Kind::RingDump, "/dev/stdout", Out::Pipe, "TARVIK_CYC_RING_DUMP"},
        {"a save state into a file", {"--save-state"}, Kind::SaveState, "1:/dev/stdout", Out::File},
        {"a save state into a pipe", {"--save-state"}, Kind::SaveState, "2:/dev/stdout", Out::Pipe},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Start s;
        s.args = {rom_, "--headless", "--frames", "3"};
        s.args.insert(s.args.end(), row.option.begin(), row.option.end());
        if (row.variable)
            s.env.push_back(std::string(row.variable) + "=" + row.name);
        else
            s.args.push_back(row.name);
        s.out = row.out;
        s.out_file = dir_.file("out");
        if (row.out == Out::Fifo) s.fifo = fifo;
        const Ran r = run(s);
        ASSERT_EQ(r.code, 0) << r.why << r.err;
        const std::string bytes = row.out == Out::Pipe   ? r.out
                                  : row.out == Out::Fifo ? r.fifo
                                                         : kt::read_text(dir_.file("out"));
        EXPECT_EQ(not_whole(row.kind, bytes, row.out != Out::File, ref_), "");
        EXPECT_NE(r.err.find("\nmode=interp-only frames=3 "), std::string::npos) << "the report is not on stderr";
    }
}

// Standard output sent to /dev/null, and an output into it: by the name of
// the device, which is no file a reader reads and which anyone's output may
// share, the report stays where it was sent, quietly; by a name for the
// descriptor, it goes to standard error, as for every other standard output.
TEST_F(WholeOutputs, AnOutputIntoDevNullMovesTheReportOnlyByTheDescriptorsName) {
    struct Row {
        const char* name;
        bool moved;
    };
    const Row rows[] = {{"/dev/null", false}, {"/dev/stdout", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Start s;
        s.args = {rom_, "--headless", "--frames", "3", "--ring-out", row.name};
        s.out = Out::DevNull;
        const Ran r = run(s);
        ASSERT_EQ(r.code, 0) << r.why << r.err;
        EXPECT_EQ(r.err.find("\nmode=interp-only frames=3 ") != std::string::npos, row.moved) << r.err;
    }
}

// A WAV into what cannot be rewound: one header, at its start, with the
// sizes of a streamed WAV, then its samples and nothing after them. The
// run's report stays on standard output, which the WAV does not reach.
TEST_F(WholeOutputs, AWavIntoWhatCannotBeRewoundIsOneStreamedWav) {
    const std::string fifo = dir_.file("fifo"), kept = dir_.file("kept.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Row {
        const char* what;
        Out out;
        std::string name;
        std::string before = "";  // what standard output's file held before the WAV
    };
    const Row rows[] = {
        {"a FIFO", Out::Pipe, fifo},
        {"standard output opened for appending", Out::AppendFile, "/dev/stdout"},
        // Rewound, its header would go over the bytes before it.
        {"standard output after another program's line", Out::File, "/dev/stdout", "an earlier program's line\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        unlink(kept.c_str());
        Start s;
        s.args = {rom_, "--headless", "--frames", "3", "--wav-out", row.name};
        s.out = row.out;
        s.out_file = kept;
        s.before = row.before;
        if (row.name == fifo) s.fifo = fifo;
        const Ran r = run(s);
        ASSERT_EQ(r.code, 0) << r.why << r.err;
        const std::string bytes = row.out == Out::Pipe ? r.fifo : kt::read_text(kept);
        ASSERT_EQ(bytes.substr(0, row.before.size()), row.before) << "the bytes before the WAV were changed";
        EXPECT_EQ(not_whole(Kind::Wav, bytes.substr(row.before.size()), true, ref_), "");
        if (row.out == Out::Pipe) {
            EXPECT_NE(r.out.find("mode=interp-only frames=3 "), std::string::npos) << r.out;
        }
    }
}

// Every output of the headless run into standard output's file opened
// without cutting it (`1<> old`) where the file held more than the output
// will, at the file's start and from an offset (`dd` read the first bytes):
// the file ends where the output's own bytes end, the bytes before them kept
// and nothing of the old ones after them. The output is the one a file of
// its own takes, written at its place: a WAV at the start is rewound (its
// true sizes in its header), one from an offset is streamed. The exit dump
// likewise into descriptor 3 and into standard error, each opened `<>`;
// into standard error it follows whatever the run said there. (The disk's
// IPS patch has its row with the disk runs.)
TEST_F(WholeOutputs, EveryOutputIntoALongerFileEndsWhereItsBytesEnd) {
    struct Row {
        const char* what;
        std::vector<std::string> option;  // the output's name follows, after `prefix`
        std::string prefix = "";
        int onto = 1;                     // the descriptor the exit dump is written into (by its name)
    };
    const std::string dump = "TARVIK_CYC_RING_DUMP";
    const Row rows[] = {
        {"a PNG", {"--screenshot"}},
        {"a WAV", {"--wav-out"}},
        {"hash lines", {"--hash-out"}},
        {"a trace", {"--trace-frame", "1", "--trace-out"}},
        {"a frame log", {"--frame-log"}},
        {"a state dump", {"--state-frame", "1", "--state-out"}},
        {"a memory dump", {"--mem-frame", "1", "--mem-out"}},
        {"a ring dump", {"--ring-out"}},
        {"a presented picture", {"--present-out"}},
        {"a miss log", {"--miss-log"}},
        {"a capture log", {"--capture-log"}},
        {"a RAM view list", {"--ram-view-list"}},
        {"a save state", {"--save-state"}, "1:"},
        {"the exit dump", {dump}},
        {"the exit dump into descriptor 3", {dump}, "", 3},
        {"the exit dump into standard error", {dump}, "", 2},
    };
    const char* names[] = {"", "/dev/stdout", "/dev/stderr", "/dev/fd/3"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const bool variable = row.option[0] == dump;
        // The run's words with the output at `name`.
        auto start = [&](const std::string& name) {
            Start s;
            s.args = {rom_, "--headless", "--frames", "3"};
            if (variable) {
                s.env.push_back(dump + "=" + name);
            } else {
                s.args.insert(s.args.end(), row.option.begin(), row.option.end());
                s.args.push_back(row.prefix + name);
            }
            return s;
        };
        // The output as a file of its own holds it.
        const std::string own = dir_.file("own.out");
        unlink(own.c_str());
        Start plain = start(own);
        plain.out_file = dir_.file("report.txt");
        const Ran first = run(plain);
        ASSERT_EQ(first.code, 0) << first.why << first.err;
        const std::string whole = kt::read_text(own);
        ASSERT_FALSE(whole.empty()) << "no output made";
        for (const off_t at : {off_t{0}, off_t{10}}) {
            SCOPED_TRACE(at ? "from an offset" : "at the start");
            Start s = start(names[row.onto]);
            s.out = Out::ReadWrite;
            s.onto = row.onto;
            s.out_file = dir_.file("old.bin");
            s.at = at;
            s.before = std::string(whole.size() * 2 + 65536, '\x01');
            const Ran r = run(s);
            const std::string now = kt::read_text(s.out_file);
            ASSERT_EQ(r.code, 0) << r.why << r.err << now.substr(0, 2000);
            const std::string head = s.before.substr(0, static_cast<size_t>(at));
            ASSERT_EQ(now.substr(0, head.size()), head) << "the bytes before the output were changed";
            std::string expected = whole;
            if (row.option[0] == "--wav-out" && at != 0) {
                for (const size_t size_at : {size_t{4}, size_t{40}}) expected.replace(size_at, 4, "\xFF\xFF\xFF\xFF");
            }
            // Into standard error, what the run said there comes first.
            const size_t said = row.onto == 2 && now.size() > head.size() + expected.size()
                                    ? now.size() - head.size() - expected.size()
                                    : 0;
            EXPECT_EQ(now.size(), head.size() + said + expected.size()) << "bytes of the old file follow the output";
            EXPECT_EQ(now.substr(head.size(), said).find('\x01'), std::string::npos) << "old bytes before the dump";
            EXPECT_TRUE(now.compare(head.size() + said, std::string::npos, expected) == 0)
                << "not the output a file of it holds: " << now.substr(head.size(), 200);
        }
    }
}

// The window's programs, each a copy in a folder of the test's (the window
// makes its saves folder beside the program), the game build's beside its
// cartridge; runs of them with the settings file at a name.
class WindowSettings : public WholeOutputs {
protected:
    void SetUp() override {
        WholeOutputs::SetUp();
        ASSERT_EQ(mkdir(bin_.c_str(), 0755), 0);
        game_ = kt::players_copy_of(KESTROVA_GAME_EXE, bin_);
        interp_ = kt::players_copy_of(KESTROVA_INTERP_EXE, bin_);
        ASSERT_NE(game_, "");
        ASSERT_NE(interp_, "");
        host_rig::write_bytes(bin_ + "/kestrova-demo.nes", host_rig::read_bytes(KESTROVA_DEMO_CART));
    }
    // The program with its words and `--config name`, under SDL's dummy
    // drivers, no launcher, no replay; a run that stops working, or never
    // ends, is given up within a minute or so.
    Start start(const std::string& program, const std::vector<std::string>& args, const std::string& name) {
        Start s;
        s.program = program;
        s.args = args;
        s.args.insert(s.args.end(), {"--config", name});
        s.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TARVIK_NO_LAUNCHER=1", "TARVIK_REPLAY_RECORD=0"};
        s.wait = {30000, 90000};
        return s;
    }
    // The run by name on a file that holds `before` (none where it is ""):
    // the file afterwards in `after`.
    Ran by_name(Start s, const std::string& before, std::string* after) {
        const std::string own = s.args.back();
        unlink(own.c_str());
        if (!before.empty()) host_rig::write_bytes(own, std::vector<u8>(before.begin(), before.end()));
        s.out_file = dir_.file("report.txt");
        const Ran r = run(s);
        *after = kt::read_text(own);
        return r;
    }
    std::string bin_ = dir_.file("bin");
    std::string game_, interp_;
    const std::vector<std::string> game_args_ = {"--skip-launcher", "--no-save", "--scale", "3", "--exit-after", "2"};
};

// The window's settings file named by standard output (`--config
// /dev/stdout`), opened `1<>` on an earlier settings file longer than the
// settings written into it will be (its values written with many leading
// zeros), at its start and from an offset: the file holds the bytes before
// the descriptor's place and then exactly what a write by name makes of the
// same earlier file, nothing of the old bytes after them and none of the
// run's lines among them (those go to standard error). Both programs: the
// game build with its launcher skipped and the interpreter's window.
TEST_F(WindowSettings, TheSettingsFileIntoALongerFileEndsWhereItsBytesEnd) {
    std::string longer;
    for (const char* section : {"Display", "Audio"}) {
        longer += std::string("[") + section + "]\n";
        for (const char* key : {"WindowScale", "Fullscreen", "IntegerScale", "Volume", "Enabled"})
            longer += std::string(key) + " = " + std::string(900, '0') + "1\n";
    }
    struct Program {
        const char* what;
        std::string program;
        std::vector<std::string> args;  // before --config and its name
    };
    const Program programs[] = {
        {"the game build", game_, game_args_},
        {"the interpreter's window", interp_, {rom_, "--hidden", "--no-save", "--scale", "3", "--exit-after", "2"}},
    };
    for (const Program& p : programs) {
        SCOPED_TRACE(p.what);
        std::string settings;
        const Ran first = by_name(start(p.program, p.args, dir_.file("own.ini")), longer, &settings);
        ASSERT_EQ(first.code, 0) << first.why << first.err;
        ASSERT_NE(settings.find("[Display]\nWindowScale = 3\n"), std::string::npos) << settings;
        ASSERT_LT(settings.size(), longer.size()) << "the earlier file is no longer than the settings";
        for (const off_t at : {off_t{0}, off_t{10}}) {
            SCOPED_TRACE(at ? "from an offset" : "at the start");
            Start s = start(p.program, p.args, "/dev/stdout");
            s.out = Out::ReadWrite;
            s.out_file = dir_.file("old.bin");
            s.at = at;
            s.before = std::string(static_cast<size_t>(at), 'Z') + longer;
            const Ran r = run(s);
            const std::string now = kt::read_text(s.out_file);
            ASSERT_EQ(r.code, 0) << r.why << r.err;
            EXPECT_EQ(now.substr(0, static_cast<size_t>(at)), s.before.substr(0, static_cast<size_t>(at)))
                << "the bytes before the settings were changed";
            EXPECT_EQ(now.size(), static_cast<size_t>(at) + settings.size()) << "bytes of the old file follow";
            EXPECT_TRUE(now.compare(static_cast<size_t>(at), std::string::npos, settings) == 0)
                << "not the settings a file named by its path holds: " << now.substr(static_cast<size_t>(at), 300);
            EXPECT_EQ(r.err.find("cannot write the settings file"), std::string::npos) << r.err;
        }
    }
}

size_t times_in(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The settings file given as one of the run's descriptors keeps the promises
// of one named by its path. Standard output, standard input and descriptor 3,
// each opened `<>` on the player's file: the player's own lines (a comment, a
// section and a key the game does not know, a value it cannot read) kept, the
// settings written whole with them; under a file-size limit they do not fit,
// the file is left byte for byte and the reason said once; with the exit dump
// named by the same descriptor, the dump is refused in a line and the file
// holds the settings alone. Each row beside the same run by name on the same
// file: the same bytes afterwards, each line the run by name says of the file
// said once (the name aside), the same exit code. Standard error opened `<>`
// on the player's file takes the run's own lines, so the settings never go
// there: the file holds the run's lines over its first bytes and the rest as
// it was, the refusal said once, and no dump.
TEST_F(WindowSettings, TheSettingsThroughADescriptorKeepWhatAWriteByNameKeeps) {
    const std::string player = "# my comment\n[MySection]\nmykey = 1\n[Audio]\nVolume = 40 ; quiet please\n";
    const std::string small = "[Display]\nWindowScale = 2\n[Audio]\nVolume = 30\n# keep me\n";
    struct Case {
        const char* what;
        std::string before;
        size_t said;  // lines the run by name says of the file
        rlim_t limit = RLIM_INFINITY;
        bool dump = false;  // the exit dump named as the settings file is
    };
    const Case cases[] = {
        {"the player's lines", player, 1},
        {"a file-size limit", small, 1, 1024},
        {"the exit dump on the same descriptor", player, 2, RLIM_INFINITY, true},
    };
    struct Form {
        const char* name;
        int onto;
    };
    const Form forms[] = {{"/dev/stdout", 1}, {"/dev/stdin", 0}, {"/dev/fd/3", 3}, {"/dev/stderr", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string own = dir_.file("own.ini");
        Start named = start(game_, game_args_, own);
        named.file_limit = c.limit;
        if (c.dump) named.env.push_back("TARVIK_CYC_RING_DUMP=" + own);
        std::string expected;
        const Ran first = by_name(named, c.before, &expected);
        ASSERT_EQ(first.why, "") << first.err;
        EXPECT_EQ(expected.find("# cyc event ring"), std::string::npos) << "the dump was written by name";
        // The lines said of the file by name.
        std::vector<std::string> lines;
        for (size_t at = 0, end; (end = first.err.find('\n', at)) != std::string::npos; at = end + 1)
            if (first.err.substr(at, end - at).find(own) != std::string::npos)
                lines.push_back(first.err.substr(at, end + 1 - at));
        EXPECT_EQ(lines.size(), c.said) << first.err;
        for (const Form& form : forms) {
            SCOPED_TRACE(form.name);
            Start s = start(game_, game_args_, form.name);
            s.out = Out::ReadWrite;
            s.onto = form.onto;
            s.out_file = dir_.file("held.ini");
            s.file_limit = c.limit;
            if (c.dump) s.env.push_back(std::string("TARVIK_CYC_RING_DUMP=") + form.name);
            // Standard error's file is longer than all the run says there.
            const std::string rest = "# the player's\n" + std::string(4000, '#') + "\n";
            s.before = form.onto == 2 ? c.before + rest : c.before;
            const Ran r = run(s);
            const std::string now = kt::read_text(s.out_file);
            EXPECT_EQ(r.why, "");
            EXPECT_EQ(r.code, first.code) << r.err << now;
            if (form.onto == 2) {
                EXPECT_EQ(now.size(), s.before.size()) << now;
                EXPECT_TRUE(now.compare(now.size() - rest.size() / 2, std::string::npos,
                                        rest.substr(rest.size() - rest.size() / 2)) == 0)
                    << "the file's end was changed: " << now;
                EXPECT_EQ(times_in(now,
                                   "cannot write the settings file /dev/stderr: descriptor 2 is standard error, "
                                   "where the run's own lines go; not written\n"),
                          1u)
                    << now;
                EXPECT_EQ(times_in(now,
                                   "[cyc ring] exit dump not written to /dev/stderr: it leads to this run's "
                                   "settings file, /dev/stderr\n"),
                          c.dump ? 1u : 0u)
                    << now;
                EXPECT_EQ(now.find("# cyc event ring"), std::string::npos) << now;
                continue;
            }
            EXPECT_TRUE(now == expected) << "not what the run by name left:\n" << now << "\n---\n" << expected;
            for (std::string line : lines) {
                for (size_t at; (at = line.find(own)) != std::string::npos;) line.replace(at, own.size(), form.name);
                EXPECT_EQ(times_in(r.err, line), 1u) << line << "--- in ---\n" << r.err;
            }
            EXPECT_EQ(times_in(r.err, "cannot write"), times_in(first.err, "cannot write")) << r.err;
        }
    }
}

// What a descriptor cannot take in place is left as it was, said once, by
// the name the player gave: a file opened for appending (its writes go to
// its end, after the earlier settings), one opened for reading only, a file
// that holds no settings file from the descriptor's place on (it cannot be
// kept beside it, as one named by its path is), and a pipe or a terminal,
// which is no settings file to read, so nothing is written into it; so is
// /dev/null, in one line where the launcher's binding readers meet it too.
TEST_F(WindowSettings, TheSettingsThroughADescriptorThatCannotTakeThemAreSaidOnce) {
    const std::string settings = "[Audio]\nVolume = 30\n";
    kt::Terminal terminal;
    ASSERT_TRUE(terminal.ready()) << "no terminal";
    struct Row {
        const char* what;
        Out out;
        std::string before;
        std::string said;
        std::string name = "/dev/stdout";
        bool launcher = false;  // shown, and closed by its script
    };
    const Row rows[] = {
        {"a file opened for appending", Out::AppendFile, settings,
         "cannot write the settings file /dev/stdout: descriptor 1 is open for appending, which puts each of its "
         "writes at the file's end; not written\n"},
        {"a file opened for reading only", Out::ReadOnly, settings,
         "cannot write the settings file /dev/stdout: it is descriptor 1, which this run holds open for reading "
         "only; not written\n"},
        {"a file of no settings", Out::ReadWrite, settings + std::string(300, '\x01'),
         "cannot write the settings file /dev/stdout: what descriptor 1 holds from where the settings begin is no "
         "settings file, and cannot be kept beside it; not written over\n"},
        {"a pipe", Out::Pipe, settings,
         "cannot read the settings file /dev/stdout: not a regular file (left as it is; not saved this run)\n"},
        {"a terminal", Out::File, "",
         "cannot read the settings file " + terminal.path() +
             ": not a regular file (left as it is; not saved this run)\n",
         terminal.path()},
        {"/dev/null, the launcher shown", Out::File, "",
         "cannot read the settings file /dev/null: not a regular file (left as it is; not saved this run)\n",
         "/dev/null", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Start s = start(game_, game_args_, row.name);
        if (row.launcher) {
            s.args = {"--launcher", "--no-save", "--config", row.name};
            s.env.insert(s.env.end(), {"SDL_VIDEODRIVER=offscreen", "LIBGL_ALWAYS_SOFTWARE=1", "TVQ_TEST_HIDDEN=1",
                                       "TVQ_SCRIPT=wait-ready;quit", "ASAN_OPTIONS=detect_leaks=0"});
        }
        s.out = row.out;
        s.out_file = dir_.file("held.ini");
        s.before = row.before;
        const Ran r = run(s);
        EXPECT_EQ(r.code, 0) << r.why << r.err;
        EXPECT_EQ(times_in(r.err, row.said), 1u) << r.err;
        EXPECT_EQ(times_in(r.err, "the settings file"), 1u) << "more said of it: " << r.err;
        EXPECT_EQ(times_in(r.err, row.name), 1u) << "more said of it: " << r.err;
        std::string shown;
        terminal.read_into(&shown);
        EXPECT_EQ(shown, "") << "written into the terminal";
        if (row.out == Out::Pipe)
            EXPECT_EQ(r.out, "") << "written into the pipe";
        else if (row.out == Out::File)
            EXPECT_EQ(kt::read_text(s.out_file).find("[Display]"), std::string::npos) << "written into the report";
        else
            EXPECT_EQ(kt::read_text(s.out_file), row.before);
    }
}

// What else stands at standard output keeps the report there: an output into
// an unrelated file that already exists (its own file in the same folder, on
// the same device), and outputs into the run's other descriptors (a file held
// as descriptor 3, standard error). Each output gets its own bytes.
TEST_F(WholeOutputs, TheReportStaysOnStandardOutputWhenNoOutputReachesIt) {
    const std::string shot = dir_.file("shot.png"), three = dir_.file("three.txt");
    struct Row {
        const char* what;
        std::vector<std::string> output;
        Out out;
        std::string held3;
    };
    const Row rows[] = {
        {"a PNG over an existing file beside standard output's", {"--screenshot", shot}, Out::File, ""},
        {"the ring dump into descriptor 3", {"--ring-out", "/dev/fd/3"}, Out::Pipe, three},
        {"the ring dump into standard error", {"--ring-out", "/dev/stderr"}, Out::Pipe, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        host_rig::write_bytes(shot, {'o', 'l', 'd'});
        Start s;
        s.args = {rom_, "--headless", "--frames", "3"};
        s.args.insert(s.args.end(), row.output.begin(), row.output.end());
        s.out = row.out;
        s.out_file = dir_.file("report.txt");
        s.held3 = row.held3;
        const Ran r = run(s);
        ASSERT_EQ(r.code, 0) << r.why << r.err;
        const std::string report = row.out == Out::File ? kt::read_text(s.out_file) : r.out;
        EXPECT_NE(report.find("\nmode=interp-only frames=3 "), std::string::npos) << "standard output: " << report;
        EXPECT_EQ(r.err.find("mode=interp-only"), std::string::npos) << "standard error: " << r.err;
        if (row.output[0] == "--screenshot") {
            EXPECT_EQ(not_whole(Kind::Png, kt::read_text(shot), false, ref_), "");
        } else {
            const std::string dump = row.held3.empty() ? r.err : kt::read_text(three);
            EXPECT_NE(dump.find("# cyc event ring:"), std::string::npos) << dump.substr(0, 200);
        }
    }
}

// A save is no output: one named for standard output is refused before the
// run, and is not read from what standard output holds (a file of a save's
// size, appended to), which stays as it was.
TEST_F(WholeOutputs, ASaveAtStandardOutputIsRefusedUnread) {
    const std::string held(8192, 'S');
    Start s;
    s.args = {rom_, "--headless", "--frames", "3", "--save-file", "/dev/stdout"};
    s.out = Out::AppendFile;
    s.out_file = dir_.file("out");
    s.before = held;
    const Ran r = run(s);
    EXPECT_EQ(r.code, 2) << r.why << r.err;
    EXPECT_NE(r.err.find("cannot use save /dev/stdout: it is what a process holds open"), std::string::npos) << r.err;
    EXPECT_EQ(kt::read_text(s.out_file), held);
}

// A WAV cut short says why, as the other outputs written as the run goes do:
// a full disk (/dev/full) and a file-size limit met after its header. Past
// the limit the stream drops what it could not write, and the header put
// back at the start fits: only the write that failed knew why.
TEST_F(WholeOutputs, AWavCutShortSaysWhy) {
    const std::string limited = dir_.file("limited.wav");
    struct Row {
        const char* what;
        std::string name;
        rlim_t limit;
        int error;
    };
    const Row rows[] = {
        {"a full disk", "/dev/full", RLIM_INFINITY, ENOSPC},
        {"past a file-size limit", limited, 4000, EFBIG},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Start s;
        s.args = {rom_, "--headless", "--frames", "30", "--wav-out", row.name};
        s.out = Out::Pipe;
        s.file_limit = row.limit;
        const Ran r = run(s);
        EXPECT_EQ(r.code, 2) << r.why << r.err;
        EXPECT_NE(r.err.find("cannot write " + row.name + ": " + std::strerror(row.error) + "\n"), std::string::npos)
            << r.err;
    }
}

}  // namespace
