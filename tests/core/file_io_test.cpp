// The file layer at its edges: every byte of a file read (empty, one byte, no
// final line feed, exactly at the cap), what is no file refused at once and
// left as it is, the written file's mode, owner and group, the link rule one
// folder up, a process's open files reached through their own links, folders
// made 0755, files named only once whole, and writers killed halfway; each
// player's as root and as an ordinary user.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "core/event_ring.h"
#include "core/file_io.h"
#include "tests/support/file_cases.h"
#include "tests/support/other_user.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/testing.h"

namespace {

void put(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string stream_text(const std::string& path, bool* ok) {
    bool missing = false;
    FILE* f = file_read_stream(path.c_str(), &missing);
    *ok = f != nullptr;
    std::string got;
    if (!f) return got;
    char buf[7];  // smaller than the files, so reads come in pieces
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) got.append(buf, n);
    std::fclose(f);
    return got;
}

TEST(FileIo, EveryByteIsReadWholeAndAsAStream) {
    kt::ScratchDir dir;
    const std::string texts[] = {
        "", "7", "Volume = 35", "a\nb\n", "[Audio]\nVolume = 35", std::string(70000, 'x') + "y"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size());
        const std::string path = dir.file("f");
        put(path, text);
        size_t size = 0;
        bool missing = true;
        u8* bytes = file_read_whole(path.c_str(), &size, &missing);
        ASSERT_NE(bytes, nullptr);
        EXPECT_FALSE(missing);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size), text);
        std::free(bytes);
        bool ok = false;
        EXPECT_EQ(stream_text(path, &ok), text);
        EXPECT_TRUE(ok);
    }
}

TEST(FileIo, StreamLinesKeepTheLastValue) {
    kt::ScratchDir dir;
    put(dir.file("f"), "1 A\n12");
    bool missing = false;
    FILE* f = file_read_stream(dir.file("f").c_str(), &missing);
    ASSERT_NE(f, nullptr);
    char line[16];
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "1 A\n");
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "12");
    EXPECT_EQ(std::fgets(line, sizeof line, f), nullptr);
    std::fclose(f);
}

// What is no regular file is refused without being opened or waited on.
TEST(FileIo, WhatIsNoFileIsRefusedAtOnce) {
    kt::ScratchDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", dir.file("zero").c_str()), 0);
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
    put(dir.file("big"), std::string(100, 'x'));
    struct Row {
        const char* name;
        int error;
    } rows[] = {{"fifo", EINVAL}, {"zero", EINVAL}, {"folder", EISDIR}, {"big", EFBIG}, {"none", ENOENT}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        size_t size = 0;
        bool missing = false;
        char why[128] = "";
        errno = 0;
        EXPECT_EQ(file_read_whole(dir.file(r.name).c_str(), &size, &missing, 99, why, sizeof why), nullptr);
        EXPECT_EQ(errno, r.error);
        EXPECT_EQ(missing, r.error == ENOENT);
        EXPECT_NE(why[0], '\0');
    }
    // A FIFO nobody reads takes nothing written into it, and nothing waits.
    errno = 0;
    EXPECT_FALSE(file_write_into(dir.file("fifo").c_str(), "x", 1));
    EXPECT_EQ(errno, ENXIO);
}

// The written file is this process's own: an old file's bits carry over only
// from a file of this user's, a new one takes the bits asked for.
TEST(FileIo, TheWrittenFileIsTheWritersOwn) {
    kt::ScratchDir dir;
    kt::OtherUser other;
    std::string no_other;
    const bool have_other = kt::other_user(&other, &no_other);
    struct Row {
        const char* what;
        bool others;  // the old file is the other user's
        mode_t old;   // 0: no old file
        unsigned mode;
        mode_t after;
    } rows[] = {
        {"own file, bits kept", false, 0640, 0600 | FILE_KEEP_OWN_MODE, 0640},
        {"own file, bits not kept", false, 0640, 0600, 0600},
        {"new file", false, 0, 0644 | FILE_KEEP_OWN_MODE, 0644},
        {"another user's world-writable file", true, 0666, 0600 | FILE_KEEP_OWN_MODE, 0600},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.others && !have_other) continue;
        const std::string path = dir.file("f");
        unlink(path.c_str());
        if (r.old) {
            put(path, "old old old");
            ASSERT_EQ(chmod(path.c_str(), r.old), 0);
            if (r.others) {
                ASSERT_EQ(chown(path.c_str(), other.uid, other.gid), 0);
            }
        }
        ASSERT_TRUE(cyc_write_file_atomic(path.c_str(), "new", 3, r.mode));
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, r.after);
        EXPECT_EQ(st.st_uid, geteuid());
        EXPECT_EQ(kt::read_text(path), "new");
    }
    // Bits less the umask, as an open that creates the file makes them.
    const mode_t was = umask(027);
    ASSERT_TRUE(cyc_write_file_atomic(dir.file("g").c_str(), "new", 3, 0666 | FILE_LESS_UMASK));
    umask(was);
    struct stat st;
    ASSERT_EQ(stat(dir.file("g").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (!have_other) GTEST_SKIP() << no_other;
}

// Another user's link is followed only where no folder on the walk up to it
// may be changed by its group or by others; the player's own links always.
// The walk here starts in a folder of the test's own (a relative path), so
// that the system's shared temporary folder above it is not on the walk.
TEST(FileIo, TheLinkRuleLooksAtEveryFolderOnTheWay) {
    kt::OtherUser other;
    std::string no_other;
    if (!kt::other_user(&other, &no_other)) GTEST_SKIP() << no_other;
    kt::ScratchDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    put(dir.file("secret"), "PRIVATE");
    struct Row {
        const char* folders;  // made on the way, each with its mode and owner
        mode_t mode;          // the folder above the link's own
        bool others_link;
        bool followed;
    } rows[] = {
        {"mine", 0755, false, true}, {"theirs", 0755, true, true},   {"group", 02775, true, false},
        {"open", 0770, true, false}, {"sticky", 01777, true, false}, {"owngroup", 02775, false, true},
    };
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.folders);
        const std::string above = r.folders, holder = above + "/holder", link = holder + "/link";
        ASSERT_EQ(mkdir(above.c_str(), 0700), 0);
        ASSERT_EQ(chown(above.c_str(), 0, other.gid), 0);
        ASSERT_EQ(chmod(above.c_str(), r.mode), 0);
        ASSERT_EQ(mkdir(holder.c_str(), 0755), 0);
        if (r.others_link) {
            ASSERT_EQ(chown(holder.c_str(), other.uid, other.gid), 0);
            ASSERT_TRUE(kt::as_user(other, [&] { return symlink("../../secret", link.c_str()) == 0; }));
        } else {
            ASSERT_EQ(symlink("../../secret", link.c_str()), 0);
        }
        size_t size = 0;
        bool missing = false;
        u8* bytes = file_read_whole(link.c_str(), &size, &missing);
        EXPECT_EQ(bytes != nullptr, r.followed);
        std::free(bytes);
        EXPECT_EQ(cyc_write_file_atomic(link.c_str(), "W", 1), r.followed);
        EXPECT_EQ(kt::read_text("secret"), r.followed ? "W" : "PRIVATE");
        put("secret", "PRIVATE");
    }
    ASSERT_EQ(chdir(cwd), 0);
}

// A process's open file is reached through its own link, whatever the link's
// text says: a deleted file or a memory file is written (at its end, after
// what the process wrote) and read there, and no file is made at a path the
// text seems to name.
TEST(FileIo, AProcessesOpenFilesAreReachedThroughTheirLinks) {
    kt::ScratchDir dir;
    const std::string gone = dir.file("gone.txt");
    const int deleted = open(gone.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(deleted, 0);
    ASSERT_EQ(unlink(gone.c_str()), 0);
    const int memory = memfd_create("kdump", MFD_CLOEXEC);
    ASSERT_GE(memory, 0);
    for (int fd : {deleted, memory}) {
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        SCOPED_TRACE(link);
        ASSERT_EQ(write(fd, "said\n", 5), 5);  // what the process wrote there first
        ASSERT_TRUE(file_write_into(link.c_str(), "dump", 4));
        char back[16] = "";
        EXPECT_EQ(pread(fd, back, sizeof back, 0), 9);
        EXPECT_STREQ(back, "said\ndump") << "the process's own bytes were written over";
        size_t size = 0;
        bool missing = false;
        u8* bytes = file_read_whole(link.c_str(), &size, &missing);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size), "said\ndump");
        std::free(bytes);
    }
    struct stat st;
    EXPECT_NE(lstat((gone + " (deleted)").c_str(), &st), 0);
    EXPECT_NE(lstat("/memfd:kdump (deleted)", &st), 0);
    close(deleted);
    close(memory);
}

// What each player finds in its folder: runs `check` as each player (root
// with umask 022, an ordinary user with umask 002) in a child process, in a
// folder of the player's whose folders above no one else may change; `check`
// says what failed, "" when all held.
void as_each_player(const std::function<std::string(const kt::Player&, const std::string& dir)>& check) {
    std::string why;
    for (kt::PlayerKind kind : {kt::PlayerKind::Root, kt::PlayerKind::User}) {
        SCOPED_TRACE(kt::player_name(kind));
        kt::Player player;
        if (!kt::player_for(kind, &player, &why)) {
            std::printf("%s player not played: %s\n", kt::player_name(kind), why.c_str());
            continue;
        }
        const std::string base = kt::players_base(player.switched, &why);
        if (base.empty() && player.switched) {
            std::printf("%s player not played: %s\n", kt::player_name(kind), why.c_str());
            continue;
        }
        ASSERT_FALSE(base.empty()) << why;
        kt::ScratchDir dir(base);
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        if (player.switched) {
            ASSERT_EQ(chown(dir.path().c_str(), player.uid, player.gid), 0);
        }
        const kt::ChildOutcome r = kt::as_player(player, "", [&] { return check(player, dir.path()); });
        EXPECT_TRUE(r.ended) << "the check did not end: " << r.stuck;
        EXPECT_EQ(r.out, "");
    }
}

// Collects what failed in a child's check.
struct Failures {
    std::string text;
    void operator()(bool ok, const std::string& what) {
        if (!ok) text += what + "\n";
    }
};

std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.insert(e.path().filename());
    return names;
}

bool put_file(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return close(fd) == 0 && ok;
}

mode_t type_at(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// A FIFO or a device at a kept file's name is no file to replace: the write is
// refused and what stood there stays, with no temporary beside it.
TEST(FileIo, WhatIsNoFileAtAKeptNameIsLeftAsItIs) {
    as_each_player([](const kt::Player& player, const std::string& dir) {
        Failures f;
        const std::string fifo = dir + "/fifo", dev = dir + "/dev";
        f(mkfifo(fifo.c_str(), 0600) == 0, "no FIFO made");
        // Only root makes a device: a copy of the null device.
        const bool device = geteuid() == 0 && mknod(dev.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
        const std::set<std::string> before = names_in(dir);
        f(!cyc_write_file_atomic(fifo.c_str(), "new", 3), "written over the FIFO");
        f(type_at(fifo) == S_IFIFO, "the player's FIFO was replaced");
        if (device) {
            f(!cyc_write_file_atomic(dev.c_str(), "new", 3), "written over the device");
            f(type_at(dev) == S_IFCHR, "the device was replaced");
        }
        f(names_in(dir) == before, "a temporary was left");
        return f.text;
    });
}

// An old file of the player's keeps its group as well as its bits, where the
// player may give it that group.
TEST(FileIo, AnOldFileOfThePlayersKeepsItsGroup) {
    as_each_player([](const kt::Player& player, const std::string& dir) {
        if (player.second_gid == static_cast<gid_t>(-1)) return std::string();  // no second group to keep
        Failures f;
        const std::string path = dir + "/f";
        f(put_file(path, "old old old"), "no old file");
        f(chown(path.c_str(), static_cast<uid_t>(-1), player.second_gid) == 0 && chmod(path.c_str(), 0640) == 0,
          "the old file's group not given");
        f(cyc_write_file_atomic(path.c_str(), "new", 3, 0600 | FILE_KEEP_OWN_MODE), "not written");
        struct stat st = {};
        f(stat(path.c_str(), &st) == 0 && st.st_gid == player.second_gid, "the old file's group was not kept");
        f((st.st_mode & 07777) == 0640, "the old file's bits were not kept");
        f(kt::read_text(path) == "new", "not the new bytes");
        return f.text;
    });
}

// Written in place, the exit dump leaves nothing of the longer file that was
// there: directly, and as the dump at exit does where the player's folder
// takes no new file (an ordinary player's read-only folder).
TEST(FileIo, TheExitDumpWrittenInPlaceLeavesNoTail) {
    as_each_player([](const kt::Player&, const std::string& dir) {
        Failures f;
        const std::string path = dir + "/dump", locked = dir + "/locked", kept = locked + "/ring.txt";
        const std::string longer(100000, 'T');
        f(put_file(path, longer), "no old file");
        f(file_write_into(path.c_str(), "dump\n", 5), "not written into");
        f(kt::read_text(path) == "dump\n", "the old file's tail is left");
        f(mkdir(locked.c_str(), 0755) == 0 && put_file(kept, longer) && chmod(locked.c_str(), 0555) == 0,
          "no read-only folder");
        cyc_event_ring_reset();
        cyc_event_ring.suspended = 0;
        cyc_event_record_value(CYC_EV_REPLAY, 0, 1, 0);
        cyc_event_ring_write_dump(kept.c_str());
        const std::string now = kt::read_text(kept);
        f(now.rfind("# cyc event ring", 0) == 0, "the dump was not written");
        f(now.find("TTTT") == std::string::npos, "the old file's tail is left after the dump");
        chmod(locked.c_str(), 0755);
        return f.text;
    });
}

// A reader's cap is the largest file it takes: a file of exactly that size is
// read whole, one byte more is refused.
TEST(FileIo, AFileAtTheCapIsReadAndOneByteOverIsRefused) {
    kt::ScratchDir dir;
    const u64 cap = 4096;
    for (size_t size : {size_t{4096}, size_t{4097}}) {
        SCOPED_TRACE(size);
        const bool taken = size <= cap;
        const std::string path = dir.file("f");
        put(path, std::string(size, 'c'));
        size_t got = 0;
        bool missing = false;
        errno = 0;
        u8* bytes = file_read_whole(path.c_str(), &got, &missing, cap);
        EXPECT_EQ(bytes != nullptr, taken);
        if (bytes) {
            EXPECT_EQ(got, size);
        } else {
            EXPECT_EQ(errno, EFBIG);
        }
        std::free(bytes);
        FILE* stream = file_read_stream(path.c_str(), &missing, cap);
        EXPECT_EQ(stream != nullptr, taken);
        if (stream) std::fclose(stream);
        struct stat st;
        const int fd = file_open_kept(path.c_str(), cap, &st);
        EXPECT_EQ(fd >= 0, taken);
        if (fd >= 0) close(fd);
    }
}

// Another user's FIFO, held open by a reader that never reads, gets nothing of
// the exit dump and does not hold it; the player's own FIFO gets the dump.
TEST(FileIo, TheExitDumpGoesIntoThePlayersOwnFifoOnly) {
    kt::OtherUser other;
    std::string no_other;
    const bool have_other = kt::other_user(&other, &no_other);
    std::string why, base = kt::players_base(true, &why);
    if (base.empty() && geteuid() == 0) GTEST_SKIP() << why;
    ASSERT_FALSE(base.empty()) << why;
    for (kt::PlayerKind kind : {kt::PlayerKind::Root, kt::PlayerKind::User}) {
        SCOPED_TRACE(kt::player_name(kind));
        kt::Player player;
        if (!kt::player_for(kind, &player, &why)) continue;
        kt::ScratchDir dir(base);
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        const std::string own = dir.file("own"), theirs = dir.file("shared/theirs");
        ASSERT_EQ(mkfifo(own.c_str(), 0600), 0);
        if (player.switched) {
            ASSERT_EQ(lchown(own.c_str(), player.uid, player.gid), 0);
        }
        if (have_other) {
            ASSERT_TRUE(kt::make_shared_folder(dir.file("shared")));
            ASSERT_TRUE(kt::as_user(other, [&] { return mkfifo(theirs.c_str(), 0666) == 0; }));
        }
        for (const std::string& fifo : {own, theirs}) {
            const bool mine = fifo == own;
            if (!mine && !have_other) continue;
            SCOPED_TRACE(fifo);
            const int held = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(held, 0);
            const kt::ChildOutcome r = kt::as_player(player, "", [&] {
                const bool wrote = file_write_into(fifo.c_str(), "dump", 4);
                cyc_event_ring_reset();
                cyc_event_ring.suspended = 0;
                cyc_event_record_value(CYC_EV_REPLAY, 0, 1, 0);
                cyc_event_ring_write_dump(fifo.c_str());
                return std::string(wrote ? "1" : "0");
            });
            EXPECT_TRUE(r.ended) << "the write waited on the FIFO";
            EXPECT_EQ(r.out, mine ? "1" : "0");
            int queued = -1;
            ASSERT_EQ(ioctl(held, FIONREAD, &queued), 0);
            if (mine) {
                char got[5] = "";
                EXPECT_EQ(read(held, got, 4), 4);
                EXPECT_STREQ(got, "dump");
                EXPECT_GT(queued, 4) << "the dump at exit did not follow";
            } else {
                EXPECT_EQ(queued, 0) << "written into the other user's FIFO";
            }
            close(held);
        }
    }
    if (!have_other) GTEST_SKIP() << no_other;
}

// Folders the layer makes are 0755 whatever the umask allows, and the files it
// makes writable by their owner alone.
TEST(FileIo, FoldersMadeAre0755UnderUmask002) {
    as_each_player([](const kt::Player&, const std::string& dir) {
        Failures f;
        umask(002);
        FileTarget t;
        char why[256] = "";
        f(file_target_make((dir + "/a/b/c/file").c_str(), &t, why, sizeof why), std::string("not made: ") + why);
        if (t.folder_fd >= 0) close(t.folder_fd);
        f(cyc_write_file_atomic((dir + "/d/e/file").c_str(), "new", 3, 0666 | FILE_LESS_UMASK | FILE_MAKE_FOLDERS),
          "not written");
        for (const char* folder : {"a", "a/b", "a/b/c", "d", "d/e"}) {
            struct stat st = {};
            f(stat((dir + "/" + folder).c_str(), &st) == 0 && (st.st_mode & 07777) == 0755,
              std::string(folder) + " is not 0755");
        }
        struct stat st = {};
        f(stat((dir + "/d/e/file").c_str(), &st) == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0,
          "the file may be written by others");
        return f.text;
    });
}

// A file named only once whole has no name until then, and a writer that dies
// before naming it leaves nothing a later one does not clear.
TEST(FileIo, AFileNamedOnceWholeHasNoNameUntilThen) {
    as_each_player([](const kt::Player&, const std::string& dir) {
        Failures f;
        const int folder = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        f(folder >= 0, "no folder");
        int fd = file_fresh_begin_at(folder);
        f(fd >= 0, "not begun");
        f(write(fd, "whole", 5) == 5, "not written");
        f(type_at(dir + "/ck") == 0, "named before it was whole");
        f(file_fresh_name_at(folder, fd, "ck"), "not named");
        f(kt::read_text(dir + "/ck") == "whole", "not the bytes written");
        // One that dies halfway: the named file stays, and the next one's
        // naming leaves the folder as it was.
        const std::set<std::string> names = names_in(dir);
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            const int half = file_fresh_begin_at(folder);
            if (half >= 0 && write(half, "ha", 2) == 2) kill(getpid(), SIGKILL);
            _exit(1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        f(WIFSIGNALED(status), "the writer did not die");
        f(kt::read_text(dir + "/ck") == "whole", "the named file changed");
        fd = file_fresh_begin_at(folder);
        f(fd >= 0 && write(fd, "again", 5) == 5 && file_fresh_name_at(folder, fd, "ck"), "not named again");
        f(kt::read_text(dir + "/ck") == "again", "not the bytes written again");
        f(names_in(dir) == names, "the dead writer's file is left");
        // Named only where nothing stands: what took the name meanwhile stays.
        fd = file_fresh_begin_at(folder);
        f(fd >= 0 && write(fd, "late", 4) == 4, "not begun again");
        f(!file_fresh_name_at(folder, fd, "ck", false) && errno == EEXIST, "named over what stood there");
        f(kt::read_text(dir + "/ck") == "again", "what stood at the name changed");
        f(names_in(dir) == names, "the refused file is left");
        // One given up leaves nothing either.
        file_fresh_drop_at(folder, file_fresh_begin_at(folder));
        f(names_in(dir) == names, "the dropped file is left");
        close(folder);
        return f.text;
    });
}

// Asking whether a file can be written creates nothing: the player's own
// dangling link stays a dangling link, a missing name stays missing; writing
// it as the run goes makes the link's target.
TEST(FileIo, TheCheckCreatesNothingAndTheWriteMakesTheLinksTarget) {
    as_each_player([](const kt::Player&, const std::string& dir) {
        Failures f;
        const std::string link = dir + "/link", target = dir + "/store/new", none = dir + "/none";
        f(mkdir((dir + "/store").c_str(), 0700) == 0 && symlink(target.c_str(), link.c_str()) == 0, "no link");
        char why[256] = "";
        f(file_can_write(link.c_str(), why, sizeof why), std::string("the link cannot be written: ") + why);
        f(file_can_write(none.c_str(), why, sizeof why), std::string("a new file cannot be written: ") + why);
        f(type_at(link) == S_IFLNK, "the player's link was replaced");
        f(type_at(target) == 0, "the check made the link's target");
        f(type_at(none) == 0, "the check made the file");
        const int fd = file_create_out(link.c_str(), why, sizeof why);
        f(fd >= 0, std::string("not opened: ") + why);
        f(fd >= 0 && write(fd, "out", 3) == 3 && close(fd) == 0, "not written");
        f(kt::read_text(target) == "out", "the link's target does not hold what was written");
        f(type_at(link) == S_IFLNK, "the player's link was replaced by the write");
        struct stat st = {};
        f(stat(target.c_str(), &st) == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0, "others may write it");
        return f.text;
    });
}

// A kept file's writer killed halfway through leaves the old file or the new
// one whole, and its temporary goes at the next write of the same file.
TEST(FileIo, AWriterKilledHalfwayLeavesNoTemporaryAfterTheNextWrite) {
    as_each_player([](const kt::Player&, const std::string& dir) {
        Failures f;
        const std::string path = dir + "/f", a(1 << 20, 'A'), b(1 << 20, 'B');
        f(cyc_write_file_atomic(path.c_str(), a.data(), a.size()), "not written");
        const std::set<std::string> names = names_in(dir);
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            if (kt::killed_past(b.size() / 2)) cyc_write_file_atomic(path.c_str(), b.data(), b.size());
            _exit(1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        f(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "the writer was not killed");
        const std::string now = kt::read_text(path);
        f(now == a || now == b, "neither the old file nor the new one is whole");
        f(cyc_write_file_atomic(path.c_str(), "C", 1), "not written again");
        f(names_in(dir) == names, "the killed writer's temporary is left");
        return f.text;
    });
}

// The layer's own writer and reader through the table of cases.
const std::vector<kt::FileKind>& kinds() {
    static const std::vector<kt::FileKind> list = [] {
        kt::FileKind plain;
        plain.name = "plain_file";
        plain.read = [](const std::string& path) {
            size_t size = 0;
            bool missing = false;
            u8* bytes = file_read_whole(path.c_str(), &size, &missing);
            if (!bytes) return std::string(kt::FILE_REFUSED);
            std::string got(reinterpret_cast<char*>(bytes), size);
            std::free(bytes);
            return got;
        };
        plain.unterminated = "a\nlast";
        plain.unterminated_read = "a\nlast";
        plain.empty_read = "";
        plain.one_byte_read = "1";
        plain.write = [](const std::string& path) {
            return cyc_write_file_atomic(path.c_str(), "written\n", 8, 0600 | FILE_KEEP_OWN_MODE);
        };
        plain.whole = [](const std::string& bytes) { return bytes == "written\n"; };
        // The event ring's dump at exit, as the handler at exit writes it.
        kt::FileKind dump;
        dump.name = "exit_ring_dump";
        dump.set_up = [] {
            cyc_event_ring_reset();
            cyc_event_ring.suspended = 0;
            cyc_event_record_value(CYC_EV_REPLAY, 0, 1, 0);
        };
        dump.write = [](const std::string& path) {
            cyc_event_ring_write_dump(path.c_str());
            return true;
        };
        dump.whole = [](const std::string& bytes) {
            return bytes.rfind("# cyc event ring: 1 events recorded", 0) == 0 && bytes.back() == '\n';
        };
        dump.says_failure = false;
        return std::vector<kt::FileKind>{plain, dump};
    }();
    return list;
}

KT_FILE_CASES(Core, kinds());

}  // namespace
