// The recorder's segment files as the window's frame loop produces them: the
// header and record lines byte for byte with their sidecars, the reason each
// new segment gives, the settings that bound a segment, the deletion of the
// oldest segments, the folder rules, and a writer that falls behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/machine.h"
#include "core/run_loop.h"
#include "host/cheats.h"
#include "host/game_module.h"
#include "host/mods.h"
#include "host/present/present.h"
#include "host/replay.h"
#include "host/state.h"
#include "tests/host/replay_rig.h"
#include "tests/host/state_rig.h"

#include "tests/support/child_start.h"

namespace {

using replay_rig::Env;
using replay_rig::Fresh;
using replay_rig::load_looping;

TEST(ReplaySegments, HeaderLinesAndSidecarsByteForByte) {
    host_rig::ScratchDir dir;
    Env env({{"TARVIK_REPLAY_DIR", dir.path()}});
    Fresh fresh;
    ASSERT_TRUE(load_looping());
    const std::string config = dir.file("settings.ini");
    host_rig::write_bytes(config, {'[', 'V', ']', '\n', 'S', '=', '3', '\n'});
    replay_set_config_path(config.c_str());
    present_set_window_size(1280, 720);
    ASSERT_TRUE(replay_init("a b/c"));

    std::string lines;
    const u8 pads[] = {0x00, 0x81, 0x10};
    for (u32 k = 0; k < 3; ++k) {
        if (k == 2) {
            // A cheat's write between frames belongs to the next frame.
            CheatCommand poke{};
            poke.kind = CHEAT_POKE;
            poke.first = poke.last = 0x0010;
            poke.value = 0x5A;
            ASSERT_TRUE(cheat_execute(&poke));
            lines += "P 2 0010 5A\n";
        }
        char text[96];
        std::snprintf(text, sizeof text, "E %u 00000000 00000000 00000000 00000000\n", k);
        lines += text;
        std::snprintf(text, sizeof text, "I %u %02X 00 %02X 00 00 00 %02X 00\n", k, pads[k], pads[k], pads[k]);
        lines += text;
        replay_rig::window_frame(pads[k], 0x2A);
        lines += replay_rig::hash_line(k) + "\n";
    }
    replay_shutdown();

    const std::string base = replay_rig::session_base(dir.path());
    ASSERT_FALSE(base.empty());
    // Letters kept, the space and the slash each made a dash.
    EXPECT_NE(base.find("/a-b-c-replay-"), std::string::npos) << base;
    const std::string segment = replay_rig::segment_path(base, 1);
    const std::string expected = "CYCREPLAY 2\nSEGMENT 1\nSESSION " + base +
                                 "\nFIRST_FRAME 0\nWHY start\nPROGRAM  prg=00000000 cart=00000000\nREGION ntsc\n"
                                 "FDS 0\nEXTRA_SCANLINES 0\nNATIVE 0\nPOLICY 0000002A\nMODS 0\nVIDEO 0 256 1280 720\n"
                                 "BEGIN\n" +
                                 lines;
    EXPECT_EQ(replay_rig::read_text(segment), expected);
    EXPECT_EQ(replay_rig::read_text(segment + ".config.ini"), "[V]\nS=3\n");
    struct stat st;
    ASSERT_EQ(stat((segment + ".config.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "the copy of the settings is as private as the settings";
    EXPECT_FALSE(host_rig::exists(segment + ".mods.toml"));
    EXPECT_TRUE(host_rig::exists(segment + ".state"));
}

// A settings path that names no settings file (a folder, a FIFO no writer
// opens) was not read by the run, and the recording goes on without a copy of
// it: every frame recorded, no error, no wait.
TEST(ReplaySegments, SettingsThatAreNoFileLeaveTheRecordingGoing) {
    for (const char* kind : {"folder", "FIFO"}) {
        host_rig::ScratchDir dir;
        Env env({{"TARVIK_REPLAY_DIR", dir.path()}});
        Fresh fresh;
        ASSERT_TRUE(load_looping());
        const std::string config = dir.file("config.ini");
        ASSERT_EQ(kind[0] == 'f' ? mkdir(config.c_str(), 0700) : mkfifo(config.c_str(), 0600), 0);
        replay_set_config_path(config.c_str());
        ASSERT_TRUE(replay_init("game"));
        for (u32 k = 0; k < 3; ++k) replay_rig::window_frame(0, 0);
        replay_shutdown();
        const std::string base = replay_rig::session_base(dir.path());
        ASSERT_FALSE(base.empty()) << kind;
        const std::string segment = replay_rig::read_text(replay_rig::segment_path(base, 1));
        EXPECT_NE(segment.find(replay_rig::hash_line(2) + "\n"), std::string::npos) << kind << "\n" << segment;
        EXPECT_EQ(segment.find("failed"), std::string::npos) << kind;
        EXPECT_FALSE(host_rig::exists(replay_rig::segment_path(base, 1) + ".config.ini")) << kind;
    }
}

struct ReasonCase {
    const char* name;
    std::function<void()> between;  // runs after frame 1, before frame 2
    const char* why;                // of segment 2; null: no second segment
    u32 policy = 0;                 // of frame 2
};

TEST(ReplaySegments, EachBreakStartsASegmentWithItsReason) {
    static std::vector<u8> state;
    const ReasonCase cases[] = {
        {"segment length", [] {}, "segment length"},
        {"state loaded",
         [] {
             char msg[200] = "";
             ASSERT_TRUE(cyc_state_load(state.data(), state.size(), msg, sizeof msg)) << msg;
         },
         "save state loaded"},
        {"present width", [] { ASSERT_TRUE(present_set_replay_video(1, 426, 1280, 720)); }, "settings changed"},
        {"drawable size", [] { present_set_window_size(800, 600); }, "settings changed"},
        {"mod selection", [] { mods_selection_changed(); }, "settings changed"},
        {"policy word", [] {}, "settings changed", 3},
        {"frame outside the recorder", [] { cyc_run_frame(); }, "frames skipped or machine replaced"},
        {"caller pause", [] { replay_pause(nullptr); }, "recording resumed"},
        {"game paused, no frames run", [] {}, nullptr},
    };
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(c.name);
        host_rig::ScratchDir dir;
        const bool by_length = std::string(c.name) == "segment length";
        Env env({{"TARVIK_REPLAY_DIR", dir.path()}, {"TARVIK_REPLAY_SEGMENT_FRAMES", by_length ? "2" : "600"}});
        Fresh fresh;
        ASSERT_TRUE(load_looping());
        ASSERT_TRUE(replay_init("t"));
        replay_rig::window_frame(0);
        state = state_rig::save();
        replay_rig::window_frame(0);
        c.between();
        replay_rig::window_frame(0, c.policy);
        EXPECT_TRUE(replay_is_recording());
        replay_shutdown();

        const std::string base = replay_rig::session_base(dir.path());
        const std::string second = replay_rig::segment_path(base, 2);
        if (!c.why) {
            EXPECT_FALSE(host_rig::exists(second));
            continue;
        }
        const std::string text = replay_rig::read_text(second);
        EXPECT_EQ(replay_rig::header_value(text, "WHY"), c.why);
        if (std::string(c.why) == "save state loaded") {
            EXPECT_EQ(replay_rig::header_value(text, "FIRST_FRAME"), "1");
            EXPECT_EQ(host_rig::read_bytes(second + ".state"), state);
        } else {
            EXPECT_EQ(replay_rig::header_value(text, "FIRST_FRAME"),
                      c.name == std::string("frame outside the recorder") ? "3" : "2");
        }
    }
}

TEST(ReplaySegments, SegmentLengthSettingTakesOnlyWholeNumbersFrom2To600) {
    const struct {
        const char* value;
        u32 frames;
        size_t segments;
    } cases[] = {
        {"2", 5, 3}, {"1", 5, 1}, {"abc", 5, 1}, {"3x", 5, 1}, {"601", 601, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        host_rig::ScratchDir dir;
        Env env({{"TARVIK_REPLAY_DIR", dir.path()}, {"TARVIK_REPLAY_SEGMENT_FRAMES", c.value}});
        Fresh fresh;
        ASSERT_TRUE(load_looping());
        ASSERT_TRUE(replay_init("t"));
        for (u32 k = 0; k < c.frames; ++k) replay_rig::window_frame(0);
        replay_shutdown();
        const std::string base = replay_rig::session_base(dir.path());
        EXPECT_TRUE(host_rig::exists(replay_rig::segment_path(base, static_cast<unsigned>(c.segments))));
        EXPECT_FALSE(host_rig::exists(replay_rig::segment_path(base, static_cast<unsigned>(c.segments + 1))));
    }
}

TEST(ReplaySegments, OldestSegmentAndSidecarsGoOnceSegment361Opens) {
    host_rig::ScratchDir dir;
    Env env({{"TARVIK_REPLAY_DIR", dir.path()}, {"TARVIK_REPLAY_SEGMENT_FRAMES", "2"}});
    Fresh fresh;
    ASSERT_TRUE(load_looping());
    const std::string config = dir.file("config.ini");
    host_rig::write_bytes(config, {'x', '\n'});
    replay_set_config_path(config.c_str());
    ASSERT_TRUE(replay_init("t"));
    // Segment 361 opens at frame 720. Each checkpoint is awaited so that the
    // writer is never the one that falls behind here.
    std::string base;
    for (int k = 0; k <= 720; ++k) {
        replay_rig::window_frame(0);
        ASSERT_TRUE(replay_rig::wait_for_file(std::string(replay_segment_path()) + ".state"));
        if (k == 0) base = replay_rig::session_base(dir.path());
    }
    ASSERT_FALSE(base.empty());
    replay_shutdown();
    for (const char* suffix : {"", ".state", ".config.ini"}) {
        SCOPED_TRACE(suffix);
        EXPECT_FALSE(host_rig::exists(replay_rig::segment_path(base, 1) + suffix));
        EXPECT_TRUE(host_rig::exists(replay_rig::segment_path(base, 2) + suffix));
        EXPECT_TRUE(host_rig::exists(replay_rig::segment_path(base, 361) + suffix));
    }
}

TEST(ReplaySegments, StalledWriterStopsRecordingWhileFramesGoOn) {
    host_rig::ScratchDir dir;
    Env env({{"TARVIK_REPLAY_DIR", dir.path()},
             {"TARVIK_REPLAY_SEGMENT_FRAMES", "2"},
             {"TARVIK_REPLAY_TEST_STALL_MS", "600000"}});
    Fresh fresh;
    ASSERT_TRUE(load_looping());
    ASSERT_TRUE(replay_init("t"));
    testing::internal::CaptureStderr();
    replay_rig::window_frame(0);
    ASSERT_TRUE(replay_is_recording());
    for (int k = 0; k < 20000 && replay_is_recording(); ++k) replay_rig::window_frame(0);
    ASSERT_FALSE(replay_is_recording());
    for (int more = 0; more < 10; ++more) {
        const u64 cycles = cyc_cpu_cycles();
        replay_rig::window_frame(0);
        EXPECT_GT(cyc_cpu_cycles(), cycles);
    }
    EXPECT_FALSE(replay_is_recording());
    replay_shutdown();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[replay] recording stopped: the replay disk writer fell behind (bounded queue full)\n"),
              std::string::npos)
        << err;
}

// The first line of a segment's text after its header that is not whole (a
// line's end and the fields of its kind), or "" when every one is.
std::string first_cut_line(const std::string& text) {
    const size_t begin = text.find("\nBEGIN\n");
    if (text.rfind("CYCREPLAY 2\n", 0) != 0 || begin == std::string::npos) return "the header";
    if (text.back() != '\n') return "the last: " + text.substr(text.rfind('\n') + 1);
    size_t at = begin + 7;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        int fields = 0;
        for (size_t i = 0; i < line.size(); ++i) fields += line[i] != ' ' && (i == 0 || line[i - 1] == ' ');
        const int expected = line[0] == 'E' ? 6 : line[0] == 'I' ? 10 : line[0] == 'H' ? 11 : line[0] == 'P' ? 4 : -1;
        if (fields != expected) return line;
        at = end + 1;
    }
    return "";
}

// A full disk, as a limit on the size of the files a process writes (its
// signal ignored, so that a write past the limit fails): the recording stops
// and says so with what the write met, and no file it leaves is cut short
// under the name of a whole one. A checkpoint the limit cuts goes; a
// segment's text cut inside a line keeps its whole lines (the first frame's
// among them) beside its checkpoint, written in full before. The player records in a process of its own, which
// carries the limit.
TEST(ReplaySegments, AFullDiskLeavesNoCutFile) {
    const struct {
        const char* name;
        bool checkpoint_fits;  // the limit: half a checkpoint, or a checkpoint and 100,003 bytes
        int cheat_lines;       // "P" lines before each frame after the first, about 12 bytes each
    } cases[] = {{"checkpoint cut", false, 0}, {"segment text cut", true, 15000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host_rig::ScratchDir dir;
        const std::string folder = dir.file("replays"), err = dir.file("stderr");
        Env env({{"TARVIK_REPLAY_DIR", folder}});
        Fresh fresh;
        ASSERT_TRUE(load_looping());
        replay_set_config_path("");
        const size_t checkpoint = state_rig::save().size();
        const rlim_t limit = c.checkpoint_fits ? checkpoint + 100003 : checkpoint / 2;
        std::fflush(nullptr);
        const pid_t child = kt::start_child();
        if (child == 0) {
            const rlimit size{limit, limit};
            const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0 || dup2(fd, 2) < 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &size) != 0)
                _exit(10);
            if (!replay_init("t")) _exit(11);
            for (int k = 0; k < 6; ++k) {
                for (int i = 0; k > 0 && i < c.cheat_lines; ++i) replay_cheat_write(0x0010, 0x5A);
                replay_rig::window_frame(0);
            }
            replay_shutdown();
            std::fflush(nullptr);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0) << "the child could not set up";
        // Said with what the write met.
        const std::string text = replay_rig::read_text(err);
        const std::string failed = std::string("a replay file write failed: ") + std::strerror(EFBIG);
        EXPECT_TRUE(text.find("[replay] recording stopped: " + failed + "\n") != std::string::npos ||
                    text.find("[replay] " + failed + "; the last frames may be missing\n") != std::string::npos)
            << text;

        const std::string base = replay_rig::session_base(folder);
        ASSERT_FALSE(base.empty());
        const std::string segment = replay_rig::segment_path(base, 1), name = segment.substr(folder.size() + 1);
        std::vector<std::string> expected = {name};
        if (c.checkpoint_fits) expected.push_back(name + ".state");
        EXPECT_EQ(replay_rig::files(folder), expected);
        const std::string lines = replay_rig::read_text(segment);
        EXPECT_EQ(first_cut_line(lines), "");
        if (!c.checkpoint_fits) continue;
        EXPECT_LE(lines.size(), limit);
        EXPECT_NE(lines.find("\nH 0 "), std::string::npos) << "the whole lines went with the cut one";
        EXPECT_EQ(host_rig::read_bytes(segment + ".state").size(), checkpoint);
    }
}

TEST(ReplaySegments, UnwritableReplayFolderTurnsRecordingOffWithoutFallingBack) {
    host_rig::ScratchDir dir;
    host_rig::write_bytes(dir.file("file"), {'x'});
    const std::string diagnostics = dir.file("diagnostics");
    ASSERT_EQ(mkdir(diagnostics.c_str(), 0755), 0);
    Env env({{"TARVIK_REPLAY_DIR", dir.file("file/replays")}, {"TARVIK_DIAGNOSTICS_DIR", diagnostics}});
    Fresh fresh;
    ASSERT_TRUE(load_looping());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(replay_init("t"));
    replay_rig::window_frame(0);
    EXPECT_FALSE(replay_is_recording());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[replay] no writable diagnostics folder; replay recording is off\n"), std::string::npos);
    EXPECT_TRUE(replay_rig::files(diagnostics).empty());
}

// The replay folder named where nothing stands yet is made with the folders
// on its way, none writable by the group or others even under umask 002; and
// whether a file can be made there is found without putting one there: no
// name but the recording's own appears in the folder, and nothing is removed.
TEST(ReplaySegments, FolderMadeOnItsWayAndCheckedWithoutAFileOfItsOwn) {
    host_rig::ScratchDir dir;
    const std::string folder = dir.file("a/b/replays");
    const mode_t mask = umask(002);
    {
        Env env({{"TARVIK_REPLAY_DIR", folder}});
        Fresh fresh;
        ASSERT_TRUE(load_looping());
        EXPECT_TRUE(replay_init("t"));
        replay_shutdown();
    }
    umask(mask);
    for (const std::string& made : {dir.file("a"), dir.file("a/b"), folder}) {
        struct stat st;
        ASSERT_EQ(stat(made.c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & 07777, 0755u) << made;
    }

    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_TO), 0);
    {
        Env env({{"TARVIK_REPLAY_DIR", folder}});
        Fresh fresh;
        ASSERT_TRUE(load_looping());
        EXPECT_TRUE(replay_init("t"));
        for (int k = 0; k < 3; ++k) replay_rig::window_frame(0);
        replay_shutdown();
    }
    // Every event is queued by the time the calls return.
    alignas(inotify_event) char events[65536];
    const ssize_t got = read(watch, events, sizeof events);
    close(watch);
    ASSERT_GT(got, 0) << "the recording made nothing";
    for (ssize_t at = 0; at < got;) {
        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
        const std::string name = e->len ? e->name : "";
        EXPECT_EQ(name.rfind("t-replay-", 0), 0u) << name << " is no file of the recording";
        EXPECT_FALSE(e->mask & IN_DELETE) << name << " was removed";
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
}

TEST(ReplaySegments, RecordSwitchBeginningWithZeroKeepsRecordingOff) {
    host_rig::ScratchDir dir;
    Env env({{"TARVIK_REPLAY_DIR", dir.path()}, {"TARVIK_REPLAY_RECORD", "0ff"}});
    Fresh fresh;
    ASSERT_TRUE(load_looping());
    EXPECT_FALSE(replay_init("t"));
    replay_rig::window_frame(0);
    EXPECT_TRUE(replay_rig::files(dir.path()).empty());
}

}  // namespace
