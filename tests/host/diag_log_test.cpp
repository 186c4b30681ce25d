// The diagnostics log, each session in a child process of its own so that its
// stream redirection, exit handler and abort handler act on that child only:
// the lines of a session in order, the end of a process with and without an
// exit record and by abort, which streams are taken into the log, the session
// counter in the file name, and the launcher provider wrapper's lines.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/diag.h"
#include "tests/host/replay_rig.h"

#include "tests/support/child_start.h"

namespace {

struct Child {
    int status;
    std::string log;  // the one session log ("" when none or several)
    std::vector<std::string> logs;
    std::string out;  // the child's stdout and stderr when they were files
    std::string err;
};

// Runs `body` in a child whose stdout and stderr are regular files (unless the
// body moves them) and whose log folder is `dir`; the child ends with exit(0)
// after the body unless the body ends it first.
Child in_child(const host_rig::ScratchDir& dir, const std::function<void()>& body) {
    const std::string out = dir.file("out.txt"), err = dir.file("err.txt"), logs = dir.file("logs");
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = kt::start_child();
    if (pid == 0) {
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(o, 1);
        dup2(e, 2);
        close(o);
        close(e);
        setenv("TARVIK_DIAGNOSTICS_DIR", logs.c_str(), 1);
        body();
        std::exit(0);
    }
    Child c{};
    waitpid(pid, &c.status, 0);
    for (const std::string& name : replay_rig::files(logs)) c.logs.push_back(logs + "/" + name);
    if (c.logs.size() == 1) c.log = replay_rig::read_text(c.logs[0]);
    c.out = replay_rig::read_text(out);
    c.err = replay_rig::read_text(err);
    return c;
}

bool all_digits(const std::string& s, size_t at, size_t n) {
    if (at + n > s.size()) return false;
    for (size_t i = at; i < at + n; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// The process id the log's "POSIX pid=N (Windows minidumps unavailable)" line names, or "?".
std::string pid_line(const Child& c) {
    const std::string head = "POSIX pid=", tail = " (Windows minidumps unavailable)\n";
    for (size_t at = c.log.find(head); at != std::string::npos; at = c.log.find(head, at + 1)) {
        size_t digits = at + head.size(), end = digits;
        while (end < c.log.size() && std::isdigit(static_cast<unsigned char>(c.log[end]))) ++end;
        if (end > digits && c.log.compare(end, tail.size(), tail) == 0) return c.log.substr(digits, end - digits);
    }
    return "?";
}

// Whether a log's path ends in "/tarvik-YYYYMMDD-HHMMSS-<pid>-<n>.log".
bool session_log_name(const std::string& path, const std::string& pid, int n) {
    const std::string tail = "-" + pid + "-" + std::to_string(n) + ".log";
    const std::string head = "/tarvik-";
    const size_t stamp = head.size() + 8 + 1 + 6;  // YYYYMMDD-HHMMSS
    if (path.size() < stamp + tail.size() || path.compare(path.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    size_t at = path.size() - tail.size() - stamp;
    return path.compare(at, head.size(), head) == 0 && all_digits(path, at + head.size(), 8) &&
           path[at + head.size() + 8] == '-' && all_digits(path, at + head.size() + 9, 6);
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(DiagLog, SessionLinesInOrderEndingWithTheExitRecord) {
    host_rig::ScratchDir dir;
    Child c = in_child(dir, [] {
        diag_startup();
        diag_heartbeat(1, 10, 0x8000);
        diag_heartbeat(299, 20, 0x8001);
        diag_heartbeat(300, 30, 0x8002);
        diag_heartbeat(600, 12345, 0xC123);
        diag_log("replay line %d", 7);
        diag_warn("warned %s\n", "here");
        diag_exit_code(3);
    });
    ASSERT_TRUE(WIFEXITED(c.status));
    ASSERT_EQ(c.logs.size(), 1u);
    const std::string pid = pid_line(c);
    EXPECT_TRUE(session_log_name(c.logs[0], pid, 1)) << c.logs[0];
    EXPECT_EQ(c.log,
              "[diagnostics] session version=0.1.0 revision=unrecorded pointer_bits=64 time=UTC backend=cycle\n"
              "[diagnostics] POSIX pid=" +
                  pid +
                  " (Windows minidumps unavailable)\n"
                  "[diagnostics] startup: entered main; initializing host\n"
                  "[diagnostics] heartbeat frame=1 cycles=10 pc=8000\n"
                  "[diagnostics] heartbeat frame=300 cycles=30 pc=8002\n"
                  "[diagnostics] heartbeat frame=600 cycles=12345 pc=C123\n"
                  "[diagnostics] replay line 7\n"
                  "warned here\n"
                  "[diagnostics] exit code=3 frame=600 cycles=12345 pc=C123\n"
                  "[diagnostics] diagnostics stopped frame=600 cycles=12345 pc=C123\n");
    // The child's streams were files: left where they were.
    EXPECT_EQ(c.err, "warned here\n");
}

TEST(DiagLog, ProcessEndsAreRecorded) {
    const struct {
        const char* name;
        std::function<void()> end;
        int exit_status;
        const char* last_lines;
    } cases[] = {
        {"exit without a recorded code", [] {}, 0,
         "[diagnostics] process exit without recorded return code\n"
         "[diagnostics] diagnostics stopped frame=300 cycles=5 pc=1234\n"},
        {"abort", [] { std::abort(); }, 134,
         "[diagnostics] heartbeat frame=300 cycles=5 pc=1234\n"
         "[diagnostics] CRASH signal=SIGABRT\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        host_rig::ScratchDir dir;
        Child c = in_child(dir, [&k] {
            diag_startup();
            diag_heartbeat(300, 5, 0x1234);
            k.end();
        });
        ASSERT_TRUE(WIFEXITED(c.status));
        EXPECT_EQ(WEXITSTATUS(c.status), k.exit_status);
        const std::string tail = k.last_lines;
        ASSERT_GE(c.log.size(), tail.size());
        EXPECT_EQ(c.log.substr(c.log.size() - tail.size()), tail);
    }
}

TEST(DiagLog, OnlyATerminalStreamIsTakenIntoTheLog) {
    host_rig::ScratchDir dir;
    Child c = in_child(dir, [] {
        // stderr becomes a terminal; stdout stays a file.
        int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) std::_Exit(90);
        int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
        if (terminal < 0) std::_Exit(91);
        dup2(terminal, 2);
        if (!diag_open()) std::_Exit(92);
        std::printf("to stdout\n");
        std::fprintf(stderr, "to stderr\n");
        diag_warn("warned\n");
        diag_stop();
        std::fprintf(stderr, "after the stop\n");
        std::fflush(stdout);
        std::_Exit(0);
    });
    ASSERT_TRUE(WIFEXITED(c.status));
    ASSERT_EQ(WEXITSTATUS(c.status), 0);
    EXPECT_EQ(c.out, "to stdout\n");
    EXPECT_EQ(c.log.find("to stdout"), std::string::npos);
    EXPECT_NE(c.log.find("\nto stderr\nwarned\n[diagnostics] diagnostics stopped"), std::string::npos) << c.log;
    EXPECT_EQ(c.log.find("after the stop"), std::string::npos);
}

TEST(DiagLog, LogsOfOneProcessDifferByTheSessionCounter) {
    host_rig::ScratchDir dir;
    Child c = in_child(dir, [] {
        diag_open();
        diag_stop();
        diag_open();
        diag_stop();
    });
    ASSERT_EQ(c.logs.size(), 2u);
    EXPECT_TRUE(ends_with(c.logs[0], "-1.log") && ends_with(c.logs[1], "-2.log")) << c.logs[0] << " " << c.logs[1];
}

// The folder is made with the folders on its way to it, each 0755 even under
// umask 002, and the log in it is the player's alone to write.
TEST(DiagLog, FolderMadeOnItsWayNeverWritableByOthers) {
    host_rig::ScratchDir dir;
    const std::string logs = dir.file("a/b/logs");
    std::fflush(nullptr);
    const pid_t pid = kt::start_child();
    if (pid == 0) {
        umask(002);
        setenv("TARVIK_DIAGNOSTICS_DIR", logs.c_str(), 1);
        const bool opened = diag_open();
        diag_stop();
        _exit(opened ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "no session log";
    for (const std::string& folder : {dir.file("a"), dir.file("a/b"), logs}) {
        struct stat st;
        ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 07777, 0755u) << folder;
    }
    const std::vector<std::string> names = replay_rig::files(logs);
    ASSERT_EQ(names.size(), 1u);
    struct stat st;
    ASSERT_EQ(stat((logs + "/" + names[0]).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(DiagLog, ClosedLogWritesOnlyWarningsToStderr) {
    host_rig::ScratchDir dir;
    Child c = in_child(dir, [] {
        diag_log("nowhere");
        diag_warn("warned\n");
        diag_heartbeat(300, 1, 2);
    });
    EXPECT_TRUE(c.logs.empty());
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.err, "warned\n");
}

// A launcher mod provider with one enabled and one disabled feature.
int provider_commit(void* ctx, void*) { return *static_cast<int*>(ctx); }
const char* provider_error(void*) { return "ROM mismatch"; }
int provider_count(void*) { return 2; }
bool provider_feature(void*, u32 index, ZindelLauncherCModFeature* out, int) {
    std::snprintf(out->id, sizeof out->id, "%s", index == 0 ? "widescreen" : "turbo");
    std::snprintf(out->package_id, sizeof out->package_id, "pack%u", index);
    std::snprintf(out->package_version, sizeof out->package_version, "1.%u", index);
    out->enabled = index == 0;
    return true;
}
int provider_toggle(void*, const char*, const char*, int enabled, void*) { return enabled ? 7 : 8; }

TEST(DiagLog, ProviderWrapperLogsCommitAndFeatureToggles) {
    EXPECT_EQ(diag_wrap_host_callbacks(nullptr), nullptr);
    host_rig::ScratchDir dir;
    Child c = in_child(dir, [] {
        static int commit_result = 0;
        static void* table[DIAG_PROVIDER_SLOTS] = {};
        table[0] = &commit_result;
        table[12] = reinterpret_cast<void*>(&provider_commit);
        table[13] = reinterpret_cast<void*>(&provider_error);
        table[14] = reinterpret_cast<void*>(&provider_count);
        table[15] = reinterpret_cast<void*>(&provider_feature);
        table[18] = reinterpret_cast<void*>(&provider_toggle);
        diag_startup();
        void* const* wrapped = diag_wrap_host_callbacks(table);
        if (reinterpret_cast<int (*)(void*, void*)>(wrapped[12])(wrapped[0], nullptr) != 0) std::_Exit(93);
        using Toggle = int (*)(void*, const char*, const char*, int, void*);
        if (reinterpret_cast<Toggle>(wrapped[18])(wrapped[0], "pack0", "widescreen", 1, nullptr) != 7) std::_Exit(94);
        diag_exit_code(0);
    });
    ASSERT_TRUE(WIFEXITED(c.status));
    ASSERT_EQ(WEXITSTATUS(c.status), 0);
    const std::string enabled = "[diagnostics] enabled mod package=pack0 version=1.0 feature=widescreen\n";
    EXPECT_NE(c.log.find("[diagnostics] startup: entered main; initializing host\n" + enabled +
                         "[diagnostics] PLAY: committing selected mods and verifying ROM\n" + enabled +
                         "[diagnostics] PLAY commit result=0 error=ROM mismatch\n"
                         "[diagnostics] launcher feature package=pack0 feature=widescreen enabled=1 result=7\n"),
              std::string::npos)
        << c.log;
    EXPECT_EQ(c.log.find("turbo"), std::string::npos);
}

}  // namespace
