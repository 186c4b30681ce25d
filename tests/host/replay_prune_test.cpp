// The diagnostics folder does not grow without bound: at the start of a
// recording the earlier sessions' recordings (segments with their sidecars)
// are removed, oldest first, beyond a count and a total size; a recording of a
// process that still runs, files that are not the recorder's and files of
// another user stay.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/game_module.h"
#include "host/present/present.h"
#include "host/replay.h"
#include "tests/host/host_rig.h"
#include "tests/host/replay_rig.h"
#include "tests/host/state_rig.h"
#include "tests/support/other_user.h"

namespace {

using host_rig::dead_pid;
using replay_rig::Env;
using replay_rig::make_recording;

// Prunes the folder as the recorder does, through the folder held open.
int prune(const std::string& folder, u32 keep, u64 keep_bytes) {
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return -1;
    const int removed = replay_prune_recordings(dir, keep, keep_bytes);
    close(dir);
    return removed;
}

bool all_exist(const std::string& folder, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (!host_rig::exists(folder + "/" + name)) return false;
    return true;
}
bool none_exist(const std::string& folder, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (host_rig::exists(folder + "/" + name)) return false;
    return true;
}

TEST(ReplayPrune, NewestRecordingsKeptUpToCountAndSize) {
    const std::string gone = dead_pid();
    struct Case {
        u32 keep;
        u64 keep_bytes;
        int kept;  // of the six sessions, the newest this many
    };
    // Each session: 2 segments x 3 files x 1000 bytes = 6000 bytes.
    const Case cases[] = {{8, 1u << 30, 6}, {3, 1u << 30, 3}, {8, 13000, 2}, {8, 5999, 0}, {0, 1u << 30, 0}};
    for (const Case& c : cases) {
        host_rig::ScratchDir dir;
        std::vector<std::vector<std::string>> sessions;
        for (int i = 0; i < 6; ++i)
            sessions.push_back(make_recording(dir.path(), "t-replay-2026010" + std::to_string(i) + "-120000-" + gone, 2,
                                              1000, 10 * (i + 1)));
        // The oldest of all belongs to a process that still runs (this one).
        const std::vector<std::string> running =
            make_recording(dir.path(), "t-replay-20250101-000000-" + std::to_string(getpid()), 1, 1000, 1000);
        const std::vector<std::string> others = {"notes.txt", "tarvik-20260101-000000-1-1.log", "t-000001.cycreplay",
                                                 "t-replay-x-1-000001.cycreplay.old", "t-replay-x-1-00001.cycreplay"};
        for (const std::string& name : others) host_rig::write_bytes(dir.file(name), {1});

        EXPECT_EQ(prune(dir.path(), c.keep, c.keep_bytes), 6 - c.kept) << c.keep;
        for (int i = 0; i < 6; ++i) {
            if (i < c.kept) {
                EXPECT_TRUE(all_exist(dir.path(), sessions[i])) << "session " << i << " keep " << c.keep;
            } else
                EXPECT_TRUE(none_exist(dir.path(), sessions[i])) << "session " << i << " keep " << c.keep;
        }
        EXPECT_TRUE(all_exist(dir.path(), running));
        EXPECT_TRUE(all_exist(dir.path(), others));
    }
}

// A recorder killed between a sidecar's link and its rename left the
// sidecar's temporary ("NAME.tmp-PID-N", PID gone), which no later write
// takes: it counts in its recording's bytes and goes with it. A temporary of a
// writer that still runs, and a name that only begins like a temporary, stay.
TEST(ReplayPrune, ADeadRecordersTemporariesGoWithItsRecording) {
    const std::string gone = dead_pid(), me = std::to_string(getpid());
    struct Case {
        u32 keep;
        u64 keep_bytes;
        bool older_goes;
    };
    // Each recording: 3 files x 1,000 bytes; the older one's temporaries
    // 2,100 bytes more, 5,100 in all.
    const Case cases[] = {{1, 1u << 30, true}, {2, 8099, true}, {2, 8100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.keep) + " " + std::to_string(c.keep_bytes));
        host_rig::ScratchDir dir;
        const std::vector<std::string> newer =
            make_recording(dir.path(), "t-replay-20260102-120000-" + gone, 1, 1000, 10);
        const std::vector<std::string> older =
            make_recording(dir.path(), "t-replay-20260101-120000-" + gone, 1, 1000, 20);
        const std::string segment = older[0];
        const std::vector<std::string> dead = {segment + ".state.tmp-" + gone + "-0",
                                               segment + ".config.ini.tmp-" + gone + "-3"};
        host_rig::write_bytes(dir.file(dead[0]), std::vector<u8>(2000, 1));
        host_rig::write_bytes(dir.file(dead[1]), std::vector<u8>(100, 1));
        const std::vector<std::string> stay = {segment + ".state.tmp-" + me + "-0",
                                               segment + ".state.tmp-" + gone + "-0.bak"};
        for (const std::string& name : stay) host_rig::write_bytes(dir.file(name), {1});
        for (const std::string& name : {dead[0], dead[1], stay[0], stay[1]}) {
            const timespec then[2] = {{time(nullptr) - 20 * 60, 0}, {time(nullptr) - 20 * 60, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, dir.file(name).c_str(), then, 0), 0);
        }

        EXPECT_EQ(prune(dir.path(), c.keep, c.keep_bytes), c.older_goes ? 1 : 0);
        EXPECT_TRUE(all_exist(dir.path(), newer));
        if (c.older_goes) {
            EXPECT_TRUE(none_exist(dir.path(), older));
            EXPECT_TRUE(none_exist(dir.path(), dead)) << "a dead recorder's temporary stayed";
        } else {
            EXPECT_TRUE(all_exist(dir.path(), older));
            EXPECT_TRUE(all_exist(dir.path(), dead)) << "a kept recording's temporary went";
        }
        EXPECT_TRUE(all_exist(dir.path(), stay));
    }
}

// The recorder prunes its folder when it starts, with the limits docs/files-and-outputs.md
// states ("Replays"), and says so.
TEST(ReplayPrune, RecordingStartPrunesTheFolder) {
    host_rig::ScratchDir dir;
    Env env({{"TARVIK_REPLAY_DIR", dir.path()}});
    game_module_reset();
    present_reset();
    replay_set_config_path(nullptr);
    const std::string gone = dead_pid();
    std::vector<std::vector<std::string>> sessions;
    for (int i = 0; i < 10; ++i)
        sessions.push_back(
            make_recording(dir.path(), "t-replay-202601" + std::to_string(10 + i) + "-120000-" + gone, 1, 10, 100 - i));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(replay_init("t"));
    const std::string out = testing::internal::GetCapturedStdout();
    replay_shutdown();
    EXPECT_NE(out.find("[replay] removed 2 older recordings from " + dir.path() +
                       " (the newest 8, at most 512 MiB, are kept)"),
              std::string::npos)
        << out;
    EXPECT_TRUE(none_exist(dir.path(), sessions[0]));
    EXPECT_TRUE(none_exist(dir.path(), sessions[1]));
    for (int i = 2; i < 10; ++i) EXPECT_TRUE(all_exist(dir.path(), sessions[i])) << i;
}

// The process's folder while a test runs elsewhere, given back after it.
struct WorkingFolder {
    int was = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    explicit WorkingFolder(const std::string& path) { EXPECT_EQ(chdir(path.c_str()), 0) << path; }
    ~WorkingFolder() {
        EXPECT_EQ(fchdir(was), 0);
        close(was);
    }
};

// TARVIK_REPLAY_DIR relative to the process's folder (the process's folder
// itself among them), with 2 MiB of history: the folder found (or made, parts
// on the way too) there when the recording
// starts is the one pruned at the start, and the one whose oldest segments and
// checkpoints go once the history is full, also after the process has moved
// to another folder, which holds files of the very same names.
TEST(ReplayPrune, ARelativeFolderIsPrunedInTheFolderTheRecordingHolds) {
    const struct {
        const char* folder;
        bool earlier;  // nine earlier recordings there, one more than are kept
    } cases[] = {{"replays", true}, {"new/deeper/replays", false}, {".", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        host_rig::ScratchDir dir;
        const std::string other = dir.file("other"), folder = dir.file(c.folder);
        ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
        std::vector<std::vector<std::string>> earlier;
        if (c.earlier) {
            std::filesystem::create_directories(folder);
            for (int i = 0; i < 9; ++i)
                earlier.push_back(make_recording(
                    folder, "t-replay-2026010" + std::to_string(i) + "-120000-" + dead_pid(), 1, 10, 100 - i));
        }
        Env env({{"TARVIK_REPLAY_DIR", c.folder},
                 {"TARVIK_REPLAY_SEGMENT_FRAMES", "2"},
                 {"TARVIK_REPLAY_HISTORY_MIB", "2"}});
        replay_rig::Fresh fresh;
        ASSERT_TRUE(replay_rig::load_looping());
        // As many segments as checkpoints fit in 2 MiB, and three more.
        const size_t checkpoint = state_rig::save().size();
        ASSERT_LE(checkpoint, size_t{1} << 20);
        const unsigned segments = static_cast<unsigned>((size_t{2} << 20) / checkpoint) + 3;
        std::string base, out;
        {
            WorkingFolder at(dir.path());
            testing::internal::CaptureStdout();
            ASSERT_TRUE(replay_init("t"));
            out = testing::internal::GetCapturedStdout();
            replay_rig::window_frame(0);
            ASSERT_TRUE(replay_rig::wait_for_file(replay_segment_path() + std::string(".state")));
            base = replay_segment_path();
            ASSERT_EQ(base.rfind(folder + "/t-replay-", 0), 0u) << base;
            base.resize(base.size() - std::strlen("-000001.cycreplay"));
        }
        const std::string name = base.substr(folder.size() + 1);
        std::filesystem::create_directories(other + "/" + c.folder);
        std::vector<std::string> decoys;
        for (unsigned n = 1; n <= 3; ++n)
            for (const char* suffix : {"", ".state", ".config.ini"}) {
                decoys.push_back(other + "/" + c.folder + "/" + replay_rig::segment_path(name, n) + suffix);
                host_rig::write_bytes(decoys.back(), {'x'});
            }
        {
            WorkingFolder at(other);
            for (unsigned k = 1; k < 2 * segments - 1; ++k) {
                replay_rig::window_frame(0);
                ASSERT_TRUE(replay_rig::wait_for_file(replay_segment_path() + std::string(".state")));
            }
            replay_shutdown();
        }
        if (c.earlier) {
            EXPECT_NE(out.find("[replay] removed 1 older recording from " + folder + " "), std::string::npos) << out;
            EXPECT_TRUE(none_exist(folder, earlier[0]));
            for (int i = 1; i < 9; ++i) EXPECT_TRUE(all_exist(folder, earlier[i])) << i;
        }
        for (unsigned n = 1; n <= segments; ++n)
            for (const char* suffix : {"", ".state"})
                EXPECT_EQ(host_rig::exists(replay_rig::segment_path(base, n) + suffix), n > 3) << n << suffix;
        for (const std::string& decoy : decoys) EXPECT_TRUE(host_rig::exists(decoy)) << decoy;
    }
}

// A session's age is that of its newest file, whichever the folder lists last:
// a session still written to (one new segment, the rest long ago) is newer
// than one whose files are all of ten minutes ago.
TEST(ReplayPrune, ASessionIsAsNewAsItsNewestFile) {
    const std::string gone = dead_pid();
    const std::string base = "t-replay-20260102-120000-" + gone;
    for (size_t newest = 0; newest < 9; ++newest) {
        host_rig::ScratchDir dir;
        const std::vector<std::string> current = make_recording(dir.path(), base, 3, 10, 1000);
        const timespec now[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, dir.file(current[newest]).c_str(), now, 0), 0);
        const std::vector<std::string> older =
            make_recording(dir.path(), "t-replay-20260101-120000-" + gone, 3, 10, 10);
        EXPECT_EQ(prune(dir.path(), 1, 1u << 30), 1) << current[newest];
        EXPECT_TRUE(all_exist(dir.path(), current))
            << "the session written a minute ago went; its newest file " << current[newest];
        EXPECT_TRUE(none_exist(dir.path(), older)) << current[newest];
    }
}

// A folder shared with another user (sticky, as /tmp is) where that user put
// a recording of its own with a name that claims a process that always runs
// (1), and what looks like a dead writer's temporary of the player's own
// recording, with a time far in the future and 900 MiB, more than all the
// recordings kept: none of it counts. The player's own earlier recording is
// kept, and the other user's files are left as they are, whatever the
// player's rights.
TEST(ReplayPrune, AnotherUsersFilesNeitherCountNorGo) {
    kt::OtherUser other;
    std::string why;
    if (!kt::other_user(&other, &why)) GTEST_SKIP() << why;
    host_rig::ScratchDir dir;
    const std::string shared = dir.file("shared");
    ASSERT_TRUE(kt::make_shared_folder(shared));
    const std::vector<std::string> own = make_recording(shared, "t-replay-20260101-120000-" + dead_pid(), 2, 10, 60);
    // Among them a dead writer's temporary of the player's own recording.
    const std::vector<std::string> planted = {"t-replay-20990101-000000-1-000001.cycreplay",
                                              "t-replay-20990101-000000-1-000001.cycreplay.state",
                                              own[1] + ".tmp-" + dead_pid() + "-0"};
    ASSERT_TRUE(kt::as_user(other, [&] {
        for (const std::string& name : planted) {
            const std::string path = shared + "/" + name;
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            const bool made = fd >= 0 && ftruncate(fd, off_t{300} << 20) == 0;
            if (fd >= 0) close(fd);
            const timespec later[2] = {{time(nullptr) + 86400 * 365, 0}, {time(nullptr) + 86400 * 365, 0}};
            if (!made || utimensat(AT_FDCWD, path.c_str(), later, 0) != 0) return false;
        }
        return true;
    }));
    // The recorder's own limits: a count of 8 and 512 MiB.
    EXPECT_EQ(prune(shared, REPLAY_KEEP_RECORDINGS, REPLAY_KEEP_BYTES), 0);
    EXPECT_TRUE(all_exist(shared, own)) << "the player's own recording went for another user's";
    EXPECT_TRUE(all_exist(shared, planted));
    // With room for no recording at all, the player's own go and the other
    // user's stay.
    EXPECT_EQ(prune(shared, 0, REPLAY_KEEP_BYTES), 1);
    EXPECT_TRUE(none_exist(shared, own));
    EXPECT_TRUE(all_exist(shared, planted)) << "another user's files were removed";
}

}  // namespace
