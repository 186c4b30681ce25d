// The headless run's outputs through the table of cases, each written by a
// whole run of the program's entry as the command line asks for it; the miss
// and capture logs are also read, by the same runs, for the counts of earlier
// runs they merge.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "tests/app/app_rig.h"
#include "tests/host/host_rig.h"
#include "tests/support/child_start.h"
#include "tests/support/file_cases.h"

namespace {

// The cartridge every run plays: it loops for ever and keeps no battery save.
// Both players read it.
const std::string& rom() {
    static kt::ScratchDir dir;
    static const std::string path = [] {
        chmod(dir.path().c_str(), 0755);
        const std::string p = dir.file("game.nes");
        host_rig::write_bytes(p, host_rig::looping_image(kt::InesSpec{}));
        return p;
    }();
    return path;
}

host_rig::RunResult run_with(const std::vector<std::string>& extra) {
    std::vector<std::string> args = {rom(), "--frames", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    return host_rig::run_main(args);
}

bool ends_a_line(const std::string& bytes) { return !bytes.empty() && bytes.back() == '\n'; }
bool begins(const std::string& bytes, const std::string& head) { return bytes.rfind(head, 0) == 0; }

u32 le32(const std::string& b, size_t at) {
    return static_cast<u32>(static_cast<u8>(b[at])) | static_cast<u32>(static_cast<u8>(b[at + 1])) << 8 |
           static_cast<u32>(static_cast<u8>(b[at + 2])) << 16 | static_cast<u32>(static_cast<u8>(b[at + 3])) << 24;
}

// The count an earlier run left for the first ROM address in the miss log at
// `path`, after a run that merged it: "none" when it holds no such line.
std::string miss_count(const std::string& text) {
    const std::string key = "4k:00:8000 ";
    const size_t at = text.find("\n" + key);
    if (at == std::string::npos) return "none";
    const size_t from = at + 1 + key.size();
    return text.substr(from, text.find('\n', from) - from);
}

// Whether a regular file stands at `path` (a link followed): the logs merged
// across runs read only such a file.
bool regular(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The outputs written as the run goes: a new file from the run's start.
const std::set<std::string> kAsItGoes = {"hash_out", "trace_out", "frame_log", "wav_out"};

// The options that name each kind's file, the path left out.
std::map<std::string, std::vector<std::string>>& options_of() {
    static std::map<std::string, std::vector<std::string>> options;
    return options;
}

// A kind written by a run that passes `option` and the path.
kt::FileKind output(const std::string& name, const std::string& option, std::vector<std::string> more = {}) {
    options_of()[name] = more;
    options_of()[name].push_back(option);
    kt::FileKind k;
    k.name = name;
    k.as_it_goes = kAsItGoes.count(name) != 0;
    k.swap_writes = 50;
    // The cartridge is written by the test's own process, never by a child
    // that runs under a file-size limit (or leaves its folder behind).
    k.set_up = [] { rom(); };
    k.write = [option, more](const std::string& path) {
        std::vector<std::string> args = more;
        args.push_back(option);
        args.push_back(path);
        return run_with(args).code == 0;
    };
    return k;
}

const std::vector<kt::FileKind>& kinds() {
    static const std::vector<kt::FileKind> list = [] {
        std::vector<kt::FileKind> k;

        kt::FileKind hash = output("hash_out", "--hash-out");
        hash.whole = [](const std::string& b) {
            return begins(b, "0 trace=") && ends_a_line(b) && b.find('\n') == b.size() - 1;
        };
        k.push_back(hash);

        kt::FileKind trace = output("trace_out", "--trace-out", {"--trace-frame", "0"});
        trace.whole = [](const std::string& b) { return b.size() > 1000 && ends_a_line(b) && b.find('T') == b.npos; };
        k.push_back(trace);

        kt::FileKind frames = output("frame_log", "--frame-log");
        frames.whole = [](const std::string& b) {
            return b.size() > 12 && b.compare(0, 12, std::string("CYCFRAME\x02\0\0\0", 12)) == 0 &&
                   (b.size() - 12) % 2 == 0 && b.find("TTTTTTTT") == b.npos;
        };
        k.push_back(frames);

        kt::FileKind wav = output("wav_out", "--wav-out");
        wav.whole = [](const std::string& b) {
            return b.size() > 44 && begins(b, "RIFF") && le32(b, 4) == b.size() - 8 && b.compare(36, 4, "data") == 0 &&
                   le32(b, 40) == b.size() - 44;
        };
        k.push_back(wav);

        kt::FileKind state = output("state_out", "--state-out", {"--state-frame", "0"});
        state.whole = [](const std::string& b) { return begins(b, "hw.tick ") && ends_a_line(b); };
        k.push_back(state);

        kt::FileKind memory = output("mem_out", "--mem-out", {"--mem-frame", "0"});
        memory.whole = [](const std::string& b) {
            return b.size() > 2048 && ends_a_line(b) && b.find("TTTTTTTT") == b.npos;
        };
        k.push_back(memory);

        kt::FileKind ring = output("ring_out", "--ring-out");
        ring.whole = [](const std::string& b) { return begins(b, "# cyc event ring: ") && ends_a_line(b); };
        k.push_back(ring);

        kt::FileKind views = output("ram_view_list", "--ram-view-list");
        views.whole = [](const std::string& b) { return begins(b, "# RAM views: ") && ends_a_line(b); };
        k.push_back(views);

        kt::FileKind picture = output("screenshot", "--screenshot");
        picture.whole = [](const std::string& b) {
            return begins(b, "\x89PNG\r\n\x1a\n") && b.size() > 12 && b.compare(b.size() - 8, 4, "IEND") == 0;
        };
        k.push_back(picture);

        // The miss log is read for the counts of earlier runs, merged into
        // the one the run writes (a run of no frames adds none of its own).
        // What is no file (a device) takes the run's log and is never read.
        kt::FileKind miss = output("miss_log", "--miss-log");
        miss.read = [](const std::string& path) {
            const host_rig::RunResult r = host_rig::run_main({rom(), "--frames", "0", "--miss-log", path});
            if (r.code != 0 || r.err.find("cannot read the earlier log") != std::string::npos || !regular(path))
                return std::string(kt::FILE_REFUSED);
            return miss_count(kt::read_text(path));
        };
        miss.unterminated = "4k:00:8000 5";
        miss.unterminated_read = "5";
        miss.empty_read = "none";
        miss.one_byte_read = "none";  // "1" names an address below the ROM
        miss.whole = [](const std::string& b) {
            return begins(b, "# ROM instruction starts executed by the interpreter") && ends_a_line(b);
        };
        k.push_back(miss);

        // The capture log likewise: the instruction variants of earlier runs
        // are counted in the run's report.
        kt::FileKind capture = output("capture_log", "--capture-log");
        capture.read = [](const std::string& path) {
            const host_rig::RunResult r = host_rig::run_main({rom(), "--frames", "0", "--capture-log", path});
            const std::string word = " instruction variants -> ";
            const size_t at = r.out.find(word);
            if (r.code != 0 || at == std::string::npos || !regular(path)) return std::string(kt::FILE_REFUSED);
            const size_t from = r.out.rfind(' ', at - 1) + 1;
            return r.out.substr(from, at - from);
        };
        capture.unterminated = "insn 0300 A9 7\ninsn 0302 EA 1";
        capture.unterminated_read = "2";
        capture.empty_read = "0";
        capture.one_byte_read = "0";
        capture.whole = [](const std::string& b) {
            return begins(b, "# RAM code that ran on the interpreter") && ends_a_line(b);
        };
        k.push_back(capture);
        return k;
    }();
    return list;
}

// A file written as the run goes plays no full disk nor kill halfway; that the
// run says so on a full disk is shown below.
KT_FILE_CASES(App, kinds());

// Every output on a full disk (a file-size limit of one byte): the run says it
// could not write the file and why, ends with code 2, and leaves nothing
// behind but what an output written as the run goes had begun.
TEST(FileCasesAsItGoes, FullDiskIsSaid) {
    for (const kt::FileKind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        kind.set_up();
        host_rig::ScratchDir dir;
        const std::string path = dir.file("out");
        std::vector<std::string> words = {"kestrova-interp", rom(), "--frames", "1"};
        for (const std::string& w : options_of().at(kind.name)) words.push_back(w);
        words.push_back(path);
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        // The run's stderr comes back through a pipe, which no file-size limit
        // cuts; its stdout goes nowhere.
        int said[2];
        ASSERT_EQ(pipe(said), 0);
        std::fflush(nullptr);
        const pid_t pid = kt::start_child();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(said[0]);
            const int nowhere = open("/dev/null", O_WRONLY);
            if (nowhere < 0 || dup2(nowhere, 1) < 0 || dup2(said[1], 2) < 0) _exit(3);
            const rlimit one = {1, 1};
            signal(SIGXFSZ, SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &one) != 0) _exit(3);
            const int code = runtime_main(static_cast<int>(words.size()), argv.data());
            std::fflush(nullptr);
            _exit(code);
        }
        close(said[1]);
        std::string err;
        char chunk[4096];
        for (ssize_t n; (n = read(said[0], chunk, sizeof chunk)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            err.append(chunk, static_cast<size_t>(n));
        }
        close(said[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2) << "a write cut by a full disk was not reported as failed: " << err;
        EXPECT_NE(err.find("cannot write " + path + ": " + std::strerror(EFBIG) + "\n"), std::string::npos) << err;
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.insert(e.path().filename());
        EXPECT_EQ(names, kind.as_it_goes ? std::set<std::string>{"out"} : std::set<std::string>{});
    }
}

}  // namespace
