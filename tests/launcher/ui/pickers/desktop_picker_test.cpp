// The desktop picker against fake zenity and kdialog programs: which one runs
// on which desktop, what each is given, how its answer is read, what the
// child inherits, how it ends with a run that ends, and the self test's lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/ui/pickers/desktop_picker.h"
#include "tests/launcher/ui/pickers/fake_picker_rig.h"
#include "tests/support/run_facts.h"

namespace {

using lt::EnvVar;
using lt::FakePickers;

const char* const kNes[] = {"*.nes"};

TEST(DesktopPicker, OrderByDesktopAndResult) {
    struct Case {
        const char* session;
        const char* current;
        const char* zenity;
        const char* kdialog;
        int result;
        const char* path;
        const char* runs;
    };
    const Case cases[] = {
        {nullptr, "GNOME", "print:/g/a.nes\n", "print:/k/a.nes\n", 1, "/g/a.nes", "zenity"},
        {nullptr, "GNOME", "exit:2", "print:/k/a.nes\n", 1, "/k/a.nes", "zenity,kdialog"},
        {nullptr, "GNOME", "cancel", "print:/k/a.nes\n", 0, "", "zenity"},
        {"KDE", "GNOME", "print:/g/a.nes\n", "cancel", 0, "", "kdialog"},
        {"KDE", nullptr, "print:/g/a.nes\n", "exit:2", 1, "/g/a.nes", "kdialog,zenity"},
        {nullptr, "plasma", "print:/g/a.nes\n", "print:/k/a.nes\n", 1, "/k/a.nes", "kdialog"},
        {"", "x-LXQT", "print:/g/a.nes\n", "print:/k/a.nes\n", 1, "/k/a.nes", "kdialog"},
        {nullptr, nullptr, "print:/g/a.nes\n", "print:/k/a.nes\n", 1, "/g/a.nes", "zenity"},
        {nullptr, nullptr, "kill", "kill", -1, "", "zenity,kdialog"},
        {nullptr, nullptr, "silent", "exit:3", -1, "", "zenity,kdialog"},
        {nullptr, nullptr, "print:/g/one.nes\n/g/two.nes\n", "cancel", 1, "/g/one.nes", "zenity"},
        {nullptr, nullptr, "print:/g/crlf.nes\r\n", "cancel", 1, "/g/crlf.nes", "zenity"},
    };
    for (const Case& c : cases) {
        FakePickers fake({"zenity", "kdialog"});
        EnvVar s("XDG_SESSION_DESKTOP", c.session), d("XDG_CURRENT_DESKTOP", c.current);
        EnvVar z("KESTROVA_FAKE_ZENITY", c.zenity), k("KESTROVA_FAKE_KDIALOG", c.kdialog);
        char out[512] = "stale";
        testing::internal::CaptureStderr();
        int r = picker_open_file("Pick", kNes, 1, nullptr, out, sizeof out);
        testing::internal::GetCapturedStderr();
        SCOPED_TRACE(std::string(c.zenity) + " / " + c.kdialog);
        EXPECT_EQ(r, c.result);
        EXPECT_STREQ(out, c.path);
        EXPECT_EQ(fake.runs(), c.runs);
    }
}

TEST(DesktopPicker, MissingProgramsFailWithoutALogLine) {
    FakePickers fake({});
    char out[64] = "stale";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(picker_native_available());
    EXPECT_EQ(picker_open_file(nullptr, nullptr, 0, nullptr, out, sizeof out), -1);
    EXPECT_EQ(picker_select_folder(nullptr, nullptr, out, sizeof out), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_STREQ(out, "");
    EXPECT_EQ(picker_open_file(nullptr, nullptr, 0, nullptr, nullptr, 10), -1);
    EXPECT_EQ(picker_open_file(nullptr, nullptr, 0, nullptr, out, 0), -1);
    EnvVar unset("PATH", nullptr);
    EXPECT_FALSE(picker_native_available());
}

TEST(DesktopPicker, ArgumentsPerKind) {
    const char* const two[] = {"*.nes", nullptr, "", "*.fds"};
    struct Case {
        PickerKind kind;
        const char* title;
        const char* const* patterns;
        int count;
        const char* label;
        const char* start;
        std::vector<std::string> zenity;
        std::vector<std::string> kdialog;
    };
    const Case cases[] = {
        {PICKER_KIND_OPEN,
         nullptr,
         nullptr,
         0,
         nullptr,
         nullptr,
         {"zenity", "--file-selection", "--title=Select file", "--file-filter=*", "--file-filter=All files | *"},
         {"kdialog", "--getopenfilename", ".", "*", "--title", "Select file"}},
        {PICKER_KIND_OPEN,
         "Game",
         two,
         4,
         "Games",
         nullptr,
         {"zenity", "--file-selection", "--title=Game", "--file-filter=Games | *.nes *.fds"},
         {"kdialog", "--getopenfilename", ".", "*.nes *.fds | Games", "--title", "Game"}},
        {PICKER_KIND_SAVE,
         "",
         two,
         1,
         nullptr,
         nullptr,
         {"zenity", "--file-selection", "--save", "--confirm-overwrite", "--title=Save file", "--file-filter=*.nes"},
         {"kdialog", "--getsavefilename", ".", "*.nes", "--title", "Save file"}},
        {PICKER_KIND_FOLDER,
         nullptr,
         nullptr,
         0,
         nullptr,
         "/data",
         {"zenity", "--file-selection", "--directory", "--title=Select folder", "--filename=/data/"},
         {"kdialog", "--getexistingdirectory", "/data", "--title", "Select folder"}},
        {PICKER_KIND_FOLDER,
         "Music",
         nullptr,
         0,
         nullptr,
         "",
         {"zenity", "--file-selection", "--directory", "--title=Music", "--filename=./"},
         {"kdialog", "--getexistingdirectory", ".", "--title", "Music"}},
        // kdialog would read these as options.
        {PICKER_KIND_FOLDER,
         "M",
         nullptr,
         0,
         nullptr,
         "-rf",
         {"zenity", "--file-selection", "--directory", "--title=M", "--filename=-rf/"},
         {"kdialog", "--getexistingdirectory", "./-rf", "--title", "M"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(picker_zenity_args(c.kind, c.title, c.patterns, c.count, c.label, c.start), c.zenity);
        EXPECT_EQ(picker_kdialog_args(c.kind, c.title, c.patterns, c.count, c.label, c.start), c.kdialog);
    }
    const char* const dash[] = {"--help", "*.nes"};
    EXPECT_EQ(picker_kdialog_args(PICKER_KIND_OPEN, "T", dash, 2, nullptr, nullptr)[3], "*.nes");
}

TEST(DesktopPicker, PatternJoinDropsWhatDoesNotFitWhole) {
    std::string a(200, 'a'), b(60, 'b'), c(54, 'c');
    const char* const list[] = {a.c_str(), b.c_str(), c.c_str()};
    EXPECT_EQ(picker_join_patterns(list, 3), a);
    const char* const fits[] = {a.c_str(), c.c_str()};
    EXPECT_EQ(picker_join_patterns(fits, 2), a + " " + c);  // exactly 255
    EXPECT_EQ(picker_join_patterns(nullptr, 0), "*");
}

// clang-format off
TEST(DesktopPicker, ArgumentsReachTheChildAsGiven) {
    FakePickers fake({"zenity"});
    lt::TempDir cwd;
    EnvVar z("KESTROVA_FAKE_ZENITY", "cancel");
    char out[64];
    const char* title = "$(touch owned) `touch owned2`; \"x\" 'y'";
    EXPECT_EQ(picker_save_file(title, nullptr, 0, "A | B", out, sizeof out), 0);
    std::vector<std::string> want = {"--file-selection", "--save", "--confirm-overwrite",
                                     std::string("--title=") + title, "--file-filter=A | B | *",
                                     "--file-filter=All files | *"};
    EXPECT_EQ(fake.last_lines("arg:"), want);
}
// clang-format on

TEST(PickerSpawn, ChildGetsCleanedEnvironmentAndDescriptors) {
    FakePickers fake({"zenity"});
    EnvVar v1("LD_PRELOAD", "/nonexistent/kestrova-preload.so"), v2("QT_PLUGIN_PATH", "/q"), v3("APPDIR", "/a"),
        v4("LD_LIBRARY_PATH", "/opt/own"), v5("ZINDEL_HOST_LD_LIBRARY_PATH", "/usr/lib"), v6("KESTROVA_KEEP_ME", "1"),
        v7("GST_PLUGIN_PATH_EXTRA", "kept");
    // A descriptor the launcher left inheritable must not reach the picker.
    int leaked = open("/dev/null", O_RDONLY);
    ASSERT_GT(leaked, 2);
    char out[64];
    EXPECT_EQ(picker_open_file(nullptr, nullptr, 0, nullptr, out, sizeof out), 0);
    close(leaked);
    std::vector<std::string> env = fake.last_lines("env:");
    auto has = [&](const std::string& e) { return std::find(env.begin(), env.end(), e) != env.end(); };
    auto has_name = [&](const std::string& n) {
        for (const std::string& e : env)
            if (e.rfind(n + "=", 0) == 0) return true;
        return false;
    };
    EXPECT_TRUE(has("LD_LIBRARY_PATH=/usr/lib"));
    EXPECT_TRUE(has("KESTROVA_KEEP_ME=1"));
    EXPECT_TRUE(has("GST_PLUGIN_PATH_EXTRA=kept"));
    for (const char* gone : {"LD_PRELOAD", "QT_PLUGIN_PATH", "APPDIR", "ZINDEL_HOST_LD_LIBRARY_PATH"})
        EXPECT_FALSE(has_name(gone)) << gone;
    // Its input is one that has ended, never the launcher's own.
    const std::vector<std::string> input = fake.last_lines("stdin:");
    ASSERT_EQ(input.size(), 1u);
    EXPECT_EQ(input[0].rfind("pipe:", 0), 0u) << input[0];
    for (const std::string& fd : fake.last_lines("fd:")) {
        int n = std::atoi(fd.c_str());
        // ls's own listing of /proc/self/fd is the only one above 2.
        if (n > 2) {
            EXPECT_NE(fd.find(":/proc/"), std::string::npos) << fd;
        }
    }
}

// Whether a mask line of /proc's status is there whole: 16 hex digits.
bool hex_mask(const std::string& text) {
    return text.size() == 16 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The game ignores SIGPIPE and SIGXFSZ (its writes fail instead); the picker
// starts with both at their defaults, as any program expects them, and with
// no signal blocked, whatever the thread that starts it blocks.
TEST(PickerSpawn, ChildStartsWithTheGamesIgnoredSignalsAtTheirDefaults) {
    FakePickers fake({"zenity"});
    struct sigaction ignore = {}, was_pipe = {}, was_size = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &was_pipe), 0);
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &was_size), 0);
    sigset_t blocked, was_mask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGUSR1);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &was_mask), 0);
    char out[64];
    EXPECT_EQ(picker_open_file(nullptr, nullptr, 0, nullptr, out, sizeof out), 0);
    pthread_sigmask(SIG_SETMASK, &was_mask, nullptr);
    sigaction(SIGPIPE, &was_pipe, nullptr);
    sigaction(SIGXFSZ, &was_size, nullptr);
    // The masks as the picker's first program read them, before it started
    // any of its own: what the game's start gave it.
    const std::vector<std::string> masks = fake.last_lines("sigign:");
    ASSERT_EQ(masks.size(), 1u);
    ASSERT_TRUE(hex_mask(masks[0])) << "no mask read: '" << masks[0] << "'";
    const unsigned long long ignored = std::stoull(masks[0], nullptr, 16);
    for (int sig : {SIGPIPE, SIGXFSZ}) EXPECT_EQ((ignored >> (sig - 1)) & 1u, 0u) << strsignal(sig) << " ignored";
    const std::vector<std::string> blocks = fake.last_lines("sigblk:");
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_TRUE(hex_mask(blocks[0])) << "no mask read: '" << blocks[0] << "'";
    EXPECT_EQ(std::stoull(blocks[0], nullptr, 16), 0u) << "signals blocked in the picker: " << blocks[0];
}

TEST(PickerSpawn, WithoutHostLibraryPathNoLibraryPathAtAll) {
    FakePickers fake({"zenity"});
    EnvVar v("LD_LIBRARY_PATH", "/opt/own");
    char out[64];
    picker_open_file(nullptr, nullptr, 0, nullptr, out, sizeof out);
    for (const std::string& e : fake.last_lines("env:")) EXPECT_NE(e.rfind("LD_LIBRARY_PATH=", 0), 0u) << e;
}

TEST(PickerSpawn, EmptyPathFieldNeverMeansTheCurrentFolder) {
    FakePickers fake({});
    lt::TempDir here;
    std::string marker = here.file("ran");
    std::string fake_zenity = here.file("zenity");
    lt::write_file(fake_zenity, "#!/bin/sh\n: > '" + marker + "'\nexit 0\n");
    chmod(fake_zenity.c_str(), 0755);
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(here.path().c_str()), 0);
    int r;
    {
        EnvVar p("PATH", (":" + fake.bin() + "::").c_str());
        char out[64];
        EXPECT_FALSE(picker_native_available());
        r = picker_open_file(nullptr, nullptr, 0, nullptr, out, sizeof out);
        EXPECT_EQ(picker_spawn_capture({"zenity"}, out, sizeof out), -1);
    }
    ASSERT_EQ(chdir(old), 0);
    EXPECT_EQ(r, -1);
    EXPECT_FALSE(lt::file_exists(marker));
}

// The game asked to end (its handler noted the signal) while a picker waits,
// whatever the picker does: {waits (SIGTERM, and the closed terminal's
// SIGHUP), closed its output and waits on, ignores the end signals with a
// child of its own that ignores them too, notes each end signal and waits
// on, ignores them with a program in a session of its own holding its
// output, ends by itself a second after the signal}. The signal is passed on
// to it once; a picker it does not end is ended a few seconds later with
// everything of its group, and the pick comes back then, whatever a program
// out of the group's reach still holds; one that ends by itself within those
// seconds is left to end. The pick fails without a word (a run that ends has
// nothing to fall back to), and no other picker is started.
TEST(PickerSpawn, TheGamesEndSignalEndsThePickerWhateverItDoes) {
    const struct {
        const char* what;
        const char* answer;
        lt::GamePlay play;
    } rows[] = {
        {"waits", "wait", {SIGTERM}},
        {"waits, the terminal closed", "wait", {SIGHUP}},
        {"closed its output and waits on", "closed", {SIGTERM, false, true}},
        {"ignores the end signals, and so does its child", "deaf", {SIGTERM, true}},
        {"notes each end signal and waits on", "counts", {SIGINT, true}},
        {"ignores the end signals, its program holding its output in a session of its own",
         "deaf-leaves",
         {SIGTERM, false, false, true}},
        {"ends by itself a second after the signal", "slow", {SIGTERM, true}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FakePickers fake({"zenity", "kdialog"});
        EnvVar z("KESTROVA_FAKE_ZENITY", row.answer);
        char out[64];
        const lt::PlayedPick pick = lt::pick_while_playing(
            fake, row.play, [&] { return picker_open_file(nullptr, nullptr, 0, nullptr, out, sizeof out); });
        // What was left was ended by the test: the rows after it start clean.
        ASSERT_EQ(pick.left, "");
        EXPECT_EQ(pick.result, -1);
        EXPECT_EQ(pick.err, "") << "a run that ends falls back to nothing";
        EXPECT_EQ(fake.runs(), "zenity");
        const std::vector<std::string> got = {sigabbrev_np(row.play.signal)};
        if (std::string(row.answer) == "counts") {
            EXPECT_EQ(pick.got, got) << fake.log();
        }
        if (std::string(row.answer) == "slow") {
            EXPECT_EQ(pick.got, got) << fake.log();
            EXPECT_EQ(fake.last_lines("ended:"), got) << "killed before it ended by itself:\n" << fake.log();
        }
    }
}

// A picker that answers and ends, leaving a program in a session of its own
// that holds its output: the answer is taken once the picker has ended, and
// the game keeps no descriptor of it.
TEST(PickerSpawn, WhatThePickerLeavesRunningHoldsNoAnswer) {
    FakePickers fake({"zenity"});
    EnvVar z("KESTROVA_FAKE_ZENITY", "leaves");
    const int before = lt::open_descriptors();
    char out[64] = "";
    lt::GamePlay play;
    play.holder = true;
    const lt::PlayedPick pick = lt::pick_while_playing(
        fake, play, [&] { return picker_open_file(nullptr, nullptr, 0, nullptr, out, sizeof out); });
    EXPECT_EQ(pick.left, "");
    EXPECT_EQ(pick.result, 1) << pick.err;
    EXPECT_STREQ(out, "/g/left.nes");
    EXPECT_EQ(pick.err, "");
    EXPECT_EQ(lt::open_descriptors(), before) << "descriptors kept after the pick";
}

// A picker that reads its input gets its end at once, as from /dev/null, and
// the game keeps no descriptor of any picker's.
TEST(PickerSpawn, ItsInputHasEndedAndNoDescriptorIsKept) {
    FakePickers fake({"zenity"});
    EnvVar z("KESTROVA_FAKE_ZENITY", "read");
    const int before = lt::open_descriptors();
    char out[64] = "";
    const lt::PlayedPick pick = lt::pick_while_playing(
        fake, {}, [&] { return picker_open_file(nullptr, nullptr, 0, nullptr, out, sizeof out); });
    EXPECT_EQ(pick.left, "") << "the picker still read its input";
    EXPECT_EQ(pick.result, 1) << pick.err;
    EXPECT_STREQ(out, "/g/read.nes");
    EXPECT_EQ(lt::open_descriptors(), before) << "descriptors kept after the pick";
}

TEST(PickerSpawn, FloodOnBothPipesIsDrained) {
    FakePickers fake({"zenity"});
    EnvVar z("KESTROVA_FAKE_ZENITY", "flood");
    char out[512];
    EXPECT_EQ(picker_open_file(nullptr, nullptr, 0, nullptr, out, sizeof out), 1);
    EXPECT_STREQ(out, "/tmp/flooded.nes");
}

TEST(PickerSpawn, FailuresLogOneLineWithReasonAndDetail) {
    struct Case {
        const char* answer;
        const char* line;
    };
    const Case cases[] = {
        {"exit:2",
         "[launcher] file picker: zenity exited 2; falling back to the built-in browser \xE2\x80\x94 "
         "fake zenity failed\n"},
        {"kill", "[launcher] file picker: zenity was killed by signal 9; falling back to the built-in browser\n"},
        {"silent",
         "[launcher] file picker: zenity exited 0 without printing a path; falling back to the built-in "
         "browser \xE2\x80\x94 nothing chosen\n"},
        {"cancel", ""},
    };
    for (const Case& c : cases) {
        FakePickers fake({"zenity"});
        EnvVar z("KESTROVA_FAKE_ZENITY", c.answer);
        char out[64];
        testing::internal::CaptureStderr();
        picker_select_folder("F", "/", out, sizeof out);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.answer;
    }
}

TEST(DesktopPicker, ChosenFileCheck) {
    const char* const star[] = {"*"};
    const char* const all[] = {"*.*"};
    const char* const tgz[] = {"*.tar.gz"};
    const char* const odd[] = {"nes", "*nes", "*."};
    struct Case {
        const char* path;
        const char* const* patterns;
        int count;
        bool pass;
    };
    // clang-format off
    const Case cases[] = {
        {"/g/GAME.NES", kNes, 1, true},   {"/g/game", kNes, 1, false},      {"/g/game", star, 1, true},
        {"/g/game", all, 1, true},        {"/g/a.tar.gz", tgz, 1, false},   {"/g/a.nes", nullptr, 0, true},
        {"/g/a.nes", kNes, 0, true},      {"", kNes, 1, false},             {"/g.nes/game", kNes, 1, false},
        {"/g/a.nes", odd, 3, false},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(picker_check_chosen_file(c.path, c.patterns, c.count), c.pass) << c.path;
}

TEST(DesktopPicker, RefusalsShowTheBoxAndAnswerCancel) {
    FakePickers fake({"zenity"});
    char out[512];
    {
        EnvVar z("KESTROVA_FAKE_ZENITY", "print:/g/readme.txt\n");
        EXPECT_EQ(picker_open_file(nullptr, kNes, 1, nullptr, out, sizeof out), 0);
        EXPECT_STREQ(out, "");
        ASSERT_EQ(lt::g_picker_boxes.size(), 1u);
        EXPECT_EQ(lt::g_picker_boxes[0].title, "Select file");
        EXPECT_EQ(lt::g_picker_boxes[0].message, PICKER_TYPE_REFUSED_MESSAGE);
        // Saving checks nothing.
        EXPECT_EQ(picker_save_file("S", kNes, 1, nullptr, out, sizeof out), 1);
    }
    // A path that does not fit is refused whole, never cut.
    std::string long_path = "/" + std::string(600, 'p') + ".nes";
    EnvVar z("KESTROVA_FAKE_ZENITY", ("print:" + long_path + "\n").c_str());
    EXPECT_EQ(picker_open_file("T", kNes, 1, nullptr, out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    ASSERT_EQ(lt::g_picker_boxes.size(), 2u);
    EXPECT_EQ(lt::g_picker_boxes[1].message, PICKER_TOO_LONG_MESSAGE);
    std::vector<char> big(4096);
    EXPECT_EQ(picker_open_file("T", kNes, 1, nullptr, big.data(), big.size()), 1);
    EXPECT_EQ(std::string(big.data()), long_path);
}

TEST(DesktopPicker, SelfTestSwitchAndLines) {
    struct Case {
        const char* value;
        bool runs;
    };
    const Case cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"false", false}, {"FALSE", true}, {"1", true}};
    for (bool with_pickers : {true, false}) {
        for (const Case& c : cases) {
            FakePickers fake(with_pickers ? std::vector<std::string>{"zenity"} : std::vector<std::string>{});
            EnvVar v("ZINDEL_UI_PICKER_SELFTEST", c.value);
            testing::internal::CaptureStdout();
            bool ran = picker_selftest();
            std::string printed = testing::internal::GetCapturedStdout();
            EXPECT_EQ(ran, c.runs) << (c.value ? c.value : "(unset)");
            if (!c.runs) {
                EXPECT_EQ(printed, "");
            } else if (with_pickers) {
                EXPECT_EQ(printed,
                          "[picker-selftest] native_available=1\n[picker-selftest] result=0 path=[]\n"
                          "[picker-selftest] builtin_fallback=no\n");
            } else {
                EXPECT_EQ(printed,
                          "[picker-selftest] native_available=0\n[picker-selftest] result=-1 path=[]\n"
                          "[picker-selftest] builtin_fallback=yes\n");
            }
        }
    }
}

}  // namespace
