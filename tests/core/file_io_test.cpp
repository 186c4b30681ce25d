// The file layer at its edges: every byte of a file read (empty, one byte, no
// final line feed), what is no file refused at once, the written file's mode
// and owner, the link rule one folder up, and a process's open files reached
// through their own links.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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
