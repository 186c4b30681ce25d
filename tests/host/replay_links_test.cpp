// Files the recorder makes by name in a folder that may be shared: the probe
// that tells a writable folder, each segment and its checkpoint. A link put at
// one of these names, by another user in a shared folder or by anyone in the
// player's own, never leads a write to the file it points at; what the
// recorder writes is the player's alone (mode 0600). Nor does another user's
// link lead a read: the settings sidecar copies no file through a link the
// settings reader refuses, and a recording's folder swapped for a link while it
// runs takes none of its later files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "core/machine.h"
#include "core/run_loop.h"
#include "host/game_module.h"
#include "host/present/present.h"
#include "host/replay.h"
#include "tests/host/replay_rig.h"
#include "tests/host/state_rig.h"
#include "tests/support/child_start.h"
#include "tests/support/other_user.h"

namespace {

using replay_rig::Env;
using replay_rig::Fresh;
using replay_rig::load_looping;

// Every name of `what` ("probe", "segment" or "checkpoint") that process `pid`
// takes for a recording started within the ten seconds after `now` (the
// session's name holds the local time to the second).
std::vector<std::string> names_of(const std::string& folder, const std::string& what, pid_t pid, time_t now) {
    if (what == "probe") return {folder + "/.cyc-replay-" + std::to_string(pid)};
    std::vector<std::string> names;
    for (time_t t = now - 1; t <= now + 10; ++t) {
        tm local;
        char when[32];
        if (!localtime_r(&t, &local) || std::strftime(when, sizeof when, "%Y%m%d-%H%M%S", &local) == 0) continue;
        const std::string base = folder + "/t-replay-" + when + "-" + std::to_string(pid);
        names.push_back(replay_rig::segment_path(base, 1) + (what == "checkpoint" ? ".state" : ""));
    }
    return names;
}

const std::vector<u8> kNotes = {'m', 'y', ' ', 'n', 'o', 't', 'e', 's'};

// The player's own folder with links at the segment's and the checkpoint's
// names (left there by anyone): the recorder puts its own files in their
// places and records on; the file they pointed at is untouched.
TEST(ReplayLinks, LinksAtTheNamesAreReplacedNotFollowed) {
    host_rig::ScratchDir dir;
    const std::string folder = dir.file("replays"), notes = dir.file("notes.txt");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    host_rig::write_bytes(notes, kNotes);
    for (const char* what : {"segment", "checkpoint"})
        for (const std::string& name : names_of(folder, what, getpid(), std::time(nullptr)))
            ASSERT_EQ(symlink(notes.c_str(), name.c_str()), 0);
    Env env({{"TARVIK_REPLAY_DIR", folder}});
    Fresh fresh;
    ASSERT_TRUE(load_looping());
    ASSERT_TRUE(replay_init("t"));
    for (int k = 0; k < 3; ++k) replay_rig::window_frame(0);
    EXPECT_TRUE(replay_is_recording());
    const std::string segment = replay_segment_path();
    replay_shutdown();

    EXPECT_EQ(host_rig::read_bytes(notes), kNotes) << "a write followed a link";
    ASSERT_EQ(segment, replay_rig::segment_path(segment.substr(0, segment.size() - 17), 1));
    EXPECT_EQ(replay_rig::read_text(segment).rfind("CYCREPLAY 2\n", 0), 0u);
    for (const std::string& file : {segment, segment + ".state"}) {
        struct stat st;
        ASSERT_EQ(lstat(file.c_str(), &st), 0) << file;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << file;
        EXPECT_EQ(st.st_mode & 07777, 0600u) << file;
    }
}

// A folder shared with another user (sticky, as /tmp is), where that user put
// links at the names the player's recording would take: the probe's, the first
// segment's or its checkpoint's. The probe takes no name that exists, so the
// recording is off. A player who may not replace another user's entry there
// (anyone but root) has the recording stopped at its first write, the links
// left as they are; root replaces them with files of its own. Either way the
// player's file the links point at keeps every byte. The player records in a
// process of its own, whose id the names hold: it has the links planted for
// it before it starts.
TEST(ReplayLinks, AnotherUsersLinksInASharedFolderAreNeverFollowed) {
    kt::OtherUser other;
    std::string why;
    if (!kt::other_user(&other, &why)) GTEST_SKIP() << why;
    // The player: root, and a user who is neither root nor the other one.
    std::vector<kt::OtherUser> players = {{0, 0}};
    if (const passwd* daemon = getpwnam("daemon"); daemon && daemon->pw_uid != 0 && daemon->pw_uid != other.uid)
        players.push_back({daemon->pw_uid, daemon->pw_gid});
    else
        std::printf("no second user besides nobody here: only root plays\n");
    for (const kt::OtherUser& player : players) {
        for (const char* planted : {"probe", "segment", "checkpoint"}) {
            const bool probe = planted == std::string("probe");
            SCOPED_TRACE(std::string(planted) + " as uid " + std::to_string(player.uid));
            host_rig::ScratchDir dir;
            const std::string shared = dir.file("shared"), notes = dir.file("notes.txt"), err = dir.file("stderr");
            ASSERT_TRUE(kt::make_shared_folder(shared));
            host_rig::write_bytes(notes, kNotes);
            ASSERT_EQ(chmod(notes.c_str(), 0600), 0);
            ASSERT_EQ(chown(notes.c_str(), player.uid, player.gid), 0);
            Env env({{"TARVIK_REPLAY_DIR", shared}});
            Fresh fresh;
            ASSERT_TRUE(load_looping());
            const time_t now = std::time(nullptr);
            std::fflush(nullptr);
            const pid_t child = kt::start_child();
            if (child == 0) {
                const std::vector<std::string> names = names_of(shared, planted, getpid(), now);
                if (!kt::as_user(other, [&] {
                        for (const std::string& name : names)
                            if (symlink(notes.c_str(), name.c_str()) != 0) return false;
                        return true;
                    }))
                    _exit(10);
                const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
                if (fd < 0 || dup2(fd, 2) < 0 || fchown(fd, player.uid, player.gid) != 0) _exit(11);
                const pid_t parent = getppid();
                if (player.uid != 0 && (setgroups(0, nullptr) != 0 || setgid(player.gid) != 0 ||
                                        setuid(player.uid) != 0 || !kt::ends_with_parent(parent)))
                    _exit(12);
                const bool started = replay_init("t");
                for (int k = 0; k < 3; ++k) replay_rig::window_frame(0);
                replay_shutdown();
                std::fflush(nullptr);
                _exit(started ? 1 : 0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_LT(WEXITSTATUS(status), 10) << "the child could not set up: " << WEXITSTATUS(status);
            const bool started = WEXITSTATUS(status) == 1;
            const std::string text = replay_rig::read_text(err);
            EXPECT_EQ(started, !probe) << text;
            if (probe) {
                EXPECT_NE(text.find("[replay] no writable diagnostics folder; replay recording is off\n"),
                          std::string::npos)
                    << text;
            } else if (player.uid != 0) {
                // Said by the frame that sees the writer's failure, or at the
                // end when the writer meets it after the last frame, with what
                // the write met.
                EXPECT_TRUE(text.find("[replay] recording stopped: a replay file write failed: ") !=
                                std::string::npos ||
                            text.find("[replay] a replay file write failed: ") != std::string::npos)
                    << text;
            }
            EXPECT_EQ(host_rig::read_bytes(notes), kNotes) << "a write followed another user's link";
            for (const std::string& name : names_of(shared, planted, child, now)) {
                struct stat st;
                ASSERT_EQ(lstat(name.c_str(), &st), 0) << name;
                if (player.uid != 0 || probe) {
                    EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
                } else if (!S_ISLNK(st.st_mode)) {
                    EXPECT_EQ(st.st_uid, 0u) << name;
                    EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
                }
            }
        }
    }
}

// The settings file named for the run is a link to the player's private file:
// the player's own link is followed as the settings reader follows it, and
// each segment's sidecar holds the file's text; another user's link in a
// shared folder (sticky, as /tmp is) is refused by the settings reader, and
// no sidecar holds a byte of the file behind it. The recording goes on.
TEST(ReplayLinks, SettingsSidecarCopiesNoFileBehindALinkTheSettingsReaderRefuses) {
    kt::OtherUser other;
    std::string why;
    const bool can_switch = kt::other_user(&other, &why);
    for (const bool others : {false, true}) {
        if (others && !can_switch) continue;
        SCOPED_TRACE(others ? "another user's link" : "the player's own link");
        host_rig::ScratchDir dir;
        const std::string replays = dir.file("replays"), secret = dir.file("private.ini");
        ASSERT_EQ(mkdir(replays.c_str(), 0755), 0);
        const std::string text = "[Private]\nToken=5ec2e7\n";
        host_rig::write_bytes(secret, std::vector<u8>(text.begin(), text.end()));
        ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
        const std::string folder = dir.file(others ? "shared" : "own");
        if (others)
            ASSERT_TRUE(kt::make_shared_folder(folder));
        else
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        const std::string config = folder + "/config.ini";
        auto plant = [&] { return symlink(secret.c_str(), config.c_str()) == 0; };
        ASSERT_TRUE(others ? kt::as_user(other, plant) : plant());
        Env env({{"TARVIK_REPLAY_DIR", replays}, {"TARVIK_REPLAY_SEGMENT_FRAMES", "2"}});
        Fresh fresh;
        ASSERT_TRUE(load_looping());
        replay_set_config_path(config.c_str());
        ASSERT_TRUE(replay_init("t"));
        for (int k = 0; k < 5; ++k) replay_rig::window_frame(0);
        EXPECT_TRUE(replay_is_recording());
        replay_shutdown();
        const std::string base = replay_rig::session_base(replays);
        ASSERT_FALSE(base.empty());
        EXPECT_NE(replay_rig::read_text(replay_rig::segment_path(base, 3)).find(replay_rig::hash_line(4) + "\n"),
                  std::string::npos);
        for (unsigned n = 1; n <= 3; ++n) {
            const std::string sidecar = replay_rig::segment_path(base, n) + ".config.ini";
            if (others)
                EXPECT_FALSE(host_rig::exists(sidecar)) << sidecar;
            else
                EXPECT_EQ(replay_rig::read_text(sidecar), text) << sidecar;
        }
        if (!others) continue;
        for (const std::string& name : replay_rig::files(replays))
            EXPECT_EQ(replay_rig::read_text(replays + "/" + name).find("5ec2e7"), std::string::npos) << name;
    }
    if (!can_switch) GTEST_SKIP() << "another user's link not tried: " << why;
}

// The name TARVIK_REPLAY_DIR gives, in a folder shared with another user
// (sticky, as /tmp is), is a link to a private folder of the player's that
// holds nine earlier recordings, one more than are kept (the link written
// with a trailing slash, as a shell's completion writes it). The player's own
// link there is followed: the recording goes into that folder, whose oldest
// recording is pruned. Another user's link there is not: the recording is off
// and says so, and the folder behind the link gets no file and loses none.
TEST(ReplayLinks, ALinkAtTheReplayFoldersNameIsFollowedOnlyWhenItIsThePlayers) {
    kt::OtherUser other;
    std::string why;
    const bool can_switch = kt::other_user(&other, &why);
    for (const bool others : {false, true}) {
        if (others && !can_switch) continue;
        SCOPED_TRACE(others ? "another user's link" : "the player's own link");
        host_rig::ScratchDir dir;
        const std::string shared = dir.file("tmp"), mine = dir.file("private"), link = shared + "/replays";
        ASSERT_TRUE(kt::make_shared_folder(shared));
        ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
        const std::string gone = host_rig::dead_pid();
        std::vector<std::vector<std::string>> earlier;
        for (int i = 0; i < 9; ++i)
            earlier.push_back(replay_rig::make_recording(
                mine, "t-replay-2026010" + std::to_string(i) + "-120000-" + gone, 1, 10, 100 - i));
        const std::vector<std::string> before = replay_rig::files(mine);
        auto plant = [&] { return symlink((mine + "/").c_str(), link.c_str()) == 0; };
        ASSERT_TRUE(others ? kt::as_user(other, plant) : plant());
        Env env({{"TARVIK_REPLAY_DIR", link}});
        Fresh fresh;
        ASSERT_TRUE(load_looping());
        testing::internal::CaptureStderr();
        const bool started = replay_init("t");
        for (int k = 0; k < 3; ++k) replay_rig::window_frame(0);
        const std::string segment = replay_segment_path();
        replay_shutdown();
        const std::string err = testing::internal::GetCapturedStderr();

        EXPECT_EQ(replay_rig::files(shared), std::vector<std::string>{"replays"});
        if (others) {
            EXPECT_FALSE(started);
            EXPECT_NE(err.find("[replay] no writable diagnostics folder; replay recording is off\n"), std::string::npos)
                << err;
            EXPECT_EQ(replay_rig::files(mine), before) << "a file was made or pruned through another user's link";
            continue;
        }
        EXPECT_TRUE(started) << err;
        ASSERT_EQ(segment.rfind(link + "/t-replay-", 0), 0u) << segment;
        EXPECT_TRUE(host_rig::exists(mine + segment.substr(link.size()) + ".state"));
        EXPECT_NE(replay_rig::read_text(mine + segment.substr(link.size())).find(replay_rig::hash_line(2) + "\n"),
                  std::string::npos);
        for (const std::string& name : earlier[0]) EXPECT_TRUE(!host_rig::exists(mine + "/" + name)) << name;
        for (int i = 1; i < 9; ++i)
            for (const std::string& name : earlier[i]) EXPECT_TRUE(host_rig::exists(mine + "/" + name)) << name;
    }
    if (!can_switch) GTEST_SKIP() << "another user's link not tried: " << why;
}

// The recording's folder belongs to another user (in that user's own folder),
// who swaps it for a link to a folder of the player's while the game runs.
// Every later segment, checkpoint and settings sidecar still goes to the
// folder the recording started in, now under its new name; nothing lands
// where the link points, and the recording goes on. With a small history the
// oldest segments, written before the swap, are removed after it: from the
// folder the recording holds, never through the link, where the player keeps
// files of the very same names.
TEST(ReplayLinks, FolderSwappedForALinkMidRunTakesNoLaterFile) {
    kt::OtherUser other;
    std::string why;
    if (!kt::other_user(&other, &why)) GTEST_SKIP() << why;
    for (const bool small_history : {false, true}) {
        SCOPED_TRACE(small_history ? "2 MiB of history" : "the default history");
        host_rig::ScratchDir dir;
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        const std::string home = dir.file("home"), elsewhere = dir.file("elsewhere"), config = dir.file("config.ini");
        ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
        ASSERT_EQ(chown(home.c_str(), other.uid, other.gid), 0);
        ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
        host_rig::write_bytes(config, {'[', 'V', ']', '\n'});
        const std::string diag = home + "/diagnostics", moved = home + "/diagnostics.old";
        ASSERT_TRUE(
            kt::as_user(other, [&] { return mkdir(diag.c_str(), 0777) == 0 && chmod(diag.c_str(), 0777) == 0; }));
        Env env({{"TARVIK_REPLAY_DIR", diag},
                 {"TARVIK_REPLAY_SEGMENT_FRAMES", "2"},
                 {"TARVIK_REPLAY_HISTORY_MIB", small_history ? "2" : ""}});
        Fresh fresh;
        ASSERT_TRUE(load_looping());
        // With 2 MiB the recording keeps as many segments as checkpoints fit;
        // two more take segments 1 and 2 away, both after the swap.
        const size_t checkpoint = state_rig::save().size();
        ASSERT_LE(checkpoint, size_t{1} << 20);
        const unsigned segments = small_history ? static_cast<unsigned>((size_t{2} << 20) / checkpoint) + 2 : 5;
        const unsigned removed = small_history ? 2 : 0;
        replay_set_config_path(config.c_str());
        ASSERT_TRUE(replay_init("t"));
        // Segments 1 and 2 written before the swap.
        for (int k = 0; k < 3; ++k) {
            replay_rig::window_frame(0);
            ASSERT_TRUE(replay_rig::wait_for_file(std::string(replay_segment_path()) + ".state"));
        }
        const std::string base = replay_rig::session_base(diag);
        ASSERT_FALSE(base.empty());
        const std::string name = base.substr(diag.size() + 1);
        ASSERT_TRUE(kt::as_user(other, [&] {
            return rename(diag.c_str(), moved.c_str()) == 0 && symlink(elsewhere.c_str(), diag.c_str()) == 0;
        }));
        std::vector<std::string> mine;
        for (unsigned n = 1; n <= segments; ++n)
            for (const char* suffix : {"", ".state", ".config.ini"}) {
                mine.push_back(replay_rig::segment_path(name, n) + suffix);
                host_rig::write_bytes(elsewhere + "/" + mine.back(), kNotes);
            }
        std::sort(mine.begin(), mine.end());
        // The later segments.
        for (unsigned k = 3; k < 2 * segments - 1; ++k) replay_rig::window_frame(0);
        EXPECT_TRUE(replay_is_recording());
        replay_shutdown();

        EXPECT_EQ(replay_rig::files(elsewhere), mine) << "a file went through the link or was removed there";
        for (const std::string& file : mine)
            EXPECT_EQ(host_rig::read_bytes(elsewhere + "/" + file), kNotes) << "a write went through the link";
        const std::string kept = moved + base.substr(diag.size());
        for (unsigned n = 1; n <= segments; ++n)
            for (const char* suffix : {"", ".state", ".config.ini"})
                EXPECT_EQ(host_rig::exists(replay_rig::segment_path(kept, n) + suffix), n > removed) << n << suffix;
        EXPECT_NE(replay_rig::read_text(replay_rig::segment_path(kept, segments))
                      .find(replay_rig::hash_line(2 * segments - 2) + "\n"),
                  std::string::npos);
    }
}

}  // namespace
