// The file layer at its edges: every byte of a file read (empty, one byte, no
// final line feed, exactly at the cap), what is no file refused at once and
// left as it is, the written file's mode, owner and group, the link rule one
// folder up and for root's links, a process's open files reached through their
// own links (only those it started with; another process's written at its
// end), root's FIFO or device only where no one else can have put it, folders
// made 0755 and judged as themselves, files named only once whole (also
// without /proc), outputs in a folder that takes no new file (never into a
// file with a second name, never wider than the old file), a name swapped,
// removed, given a second name or taken by another user's file after the
// walk, dead writers' temporaries, and writers killed halfway; each player's
// as root and as an ordinary user.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "core/event_ring.h"
#include "core/file_io.h"
#include "tests/support/child_start.h"
#include "tests/support/each_player.h"
#include "tests/support/file_cases.h"
#include "tests/support/other_user.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/testing.h"

namespace {

// What is done to a name in its folder as the next open of it begins, as
// another process may do it between the walk and the open; null: nothing.
char changed_at_open[64];
void (*change_at_open)(int dir, const char* name) = nullptr;

}  // namespace

// Every openat of this program comes here first, then to the kernel.
extern "C" int openat(int dir, const char* name, int flags, ...) {
    int mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list more;
        va_start(more, flags);
        mode = va_arg(more, int);
        va_end(more);
    }
    if (change_at_open && std::strcmp(name, changed_at_open) == 0) {
        void (*change)(int, const char*) = change_at_open;
        change_at_open = nullptr;
        change(dir, name);
    }
    return static_cast<int>(syscall(SYS_openat, dir, name, flags, mode));
}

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
    // Read and written in a child, which is ended (and the row failed) as soon
    // as it is seen waiting on the FIFO.
    kt::Player self;
    std::string why;
    ASSERT_TRUE(kt::player_for(geteuid() == 0 ? kt::PlayerKind::Root : kt::PlayerKind::User, &self, &why)) << why;
    const kt::ChildOutcome r = kt::as_player(self, "", [&] {
        struct Row {
            const char* name;
            int error;
        } rows[] = {{"fifo", EINVAL}, {"zero", EINVAL}, {"folder", EISDIR}, {"big", EFBIG}, {"none", ENOENT}};
        std::string failed;
        for (const Row& row : rows) {
            size_t size = 0;
            bool missing = false;
            char said[128] = "";
            errno = 0;
            const u8* bytes = file_read_whole(dir.file(row.name).c_str(), &size, &missing, 99, said, sizeof said);
            if (bytes || errno != row.error || missing != (row.error == ENOENT) || !said[0])
                failed += std::string(row.name) + ": read, or refused for another reason (" + said + ")\n";
        }
        // A FIFO nobody reads takes nothing written into it, and nothing waits.
        errno = 0;
        if (file_write_into(dir.file("fifo").c_str(), "x", 1) || errno != ENXIO)
            failed += "the FIFO nobody reads was written into, or refused for another reason\n";
        return failed;
    });
    EXPECT_TRUE(r.ended) << "the child did not end: " << r.stuck;
    EXPECT_EQ(r.out, "");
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
    // A file written as the run goes follows the same rule: the bits of an
    // old file of this user's, a new file's (0644 less the umask) for
    // another user's.
    for (const bool others : {false, true}) {
        SCOPED_TRACE(others ? "output over another user's file" : "output over an own file");
        if (others && !have_other) continue;
        const std::string path = dir.file("out");
        unlink(path.c_str());
        put(path, "old old old");
        ASSERT_EQ(chmod(path.c_str(), others ? 0666 : 0640), 0);
        if (others) {
            ASSERT_EQ(chown(path.c_str(), other.uid, other.gid), 0);
        }
        const mode_t mask = umask(022);
        const int fd = file_create_out(path.c_str());
        umask(mask);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(write(fd, "new", 3), 3);
        EXPECT_EQ(close(fd), 0);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, others ? 0644u : 0640u);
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
// A write through another user's link never reaches the player's own file.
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
        // Followed or not, another user's link is no way into the player's
        // own file for a write: the output would land where the player never
        // named it, as through another user's hard link. So say each verb
        // that writes, and the question asked before a run's outputs open.
        const bool written = r.followed && !r.others_link;
        const std::string through =
            "is a file of this user's, reached through a link of another user (user " + std::to_string(other.uid) + ")";
        char why[512] = "";
        EXPECT_EQ(file_can_write(link.c_str(), why, sizeof why), written) << why;
        if (r.followed && r.others_link) {
            EXPECT_NE(std::string(why).find(through), std::string::npos) << why;
        }
        const struct {
            const char* verb;
            std::function<bool(char* why, size_t why_size)> write;
        } writers[] = {
            {"kept", [&](char* w, size_t n) { return cyc_write_file_atomic(link.c_str(), "W", 1, 0600, w, n); }},
            {"output",
             [&](char* w, size_t n) {
                 return file_write_output(link.c_str(), "W", 1, 0644 | FILE_LESS_UMASK | FILE_KEEP_OWN_MODE, w, n);
             }},
            {"as it goes",
             [&](char* w, size_t n) {
                 const int fd = file_create_out(link.c_str(), w, n);
                 const bool wrote = fd >= 0 && write(fd, "W", 1) == 1;
                 return fd >= 0 && close(fd) == 0 && wrote;
             }},
        };
        for (const auto& writer : writers) {
            SCOPED_TRACE(writer.verb);
            why[0] = '\0';
            EXPECT_EQ(writer.write(why, sizeof why), written) << why;
            EXPECT_EQ(kt::read_text("secret"), written ? "W" : "PRIVATE");
            if (r.followed && r.others_link) {
                EXPECT_NE(std::string(why).find(through), std::string::npos) << why;
            }
            put("secret", "PRIVATE");
        }
    }
    ASSERT_EQ(chdir(cwd), 0);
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

// The event ring holding one event to dump.
void ring_of_one_event() {
    cyc_event_ring_reset();
    cyc_event_ring.suspended = 0;
    cyc_event_record_value(CYC_EV_REPLAY, 0, 1, 0);
}

// In a child: the same, and the exit dump's refusals go nowhere.
void ring_of_one_event_quietly() {
    std::fflush(stderr);
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet >= 0) dup2(quiet, 2);
    ring_of_one_event();
}

// What an earlier exit dump begins with: its first line, which the next dump
// knows it by.
const std::string kEarlierDump = "# cyc event ring: 0 events recorded (an earlier dump)\n";

// The dump of the ring as it stands, as the exit dump writes it.
std::string ring_dump_text() {
    char* dumped = nullptr;
    size_t dumped_size = 0;
    FILE* memory = open_memstream(&dumped, &dumped_size);
    cyc_event_ring_dump(memory, 0, 0xFFFFFFFFu);
    std::fclose(memory);
    const std::string dump(dumped, dumped_size);
    std::free(dumped);
    return dump;
}

// A process's open file is reached through its own link, whatever the link's
// text says, where the process held it when it started (a deleted file or a
// memory file it was given): written (at its end, after what the process
// wrote) and read there, and no file is made at a path the text seems to name.
// A descriptor it opened since (its own WAV, its trace; here also one that
// took the number of a standard descriptor it started without) is reached by
// no name of the process's own: each verb refuses it and says why, and what
// it holds stays as it was.
TEST(FileIo, AProcessesOpenFilesAreReachedThroughTheirLinks) {
    kt::as_each_player([](const kt::Player&, const std::string& dir) {
        Failures f;
        const std::string gone = dir + "/gone.txt";
        const int deleted = open(gone.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        const int memory = memfd_create("kdump", MFD_CLOEXEC);
        f(deleted >= 0 && unlink(gone.c_str()) == 0 && memory >= 0, "no open files");
        // The process starts here, holding those, without standard input.
        close(0);
        file_note_start_descriptors();
        for (int fd : {deleted, memory}) {
            const std::string link = "/proc/self/fd/" + std::to_string(fd);
            f(write(fd, "said\n", 5) == 5, link + ": not written first");  // what the process wrote there first
            f(file_write_into(link.c_str(), "dump", 4), link + ": not written into");
            char back[16] = "";
            f(pread(fd, back, sizeof back, 0) == 9 && std::string(back) == "said\ndump",
              link + ": the process's own bytes were written over: " + back);
            size_t size = 0;
            bool missing = false;
            u8* bytes = file_read_whole(link.c_str(), &size, &missing);
            f(bytes && std::string(reinterpret_cast<char*>(bytes), size) == "said\ndump", link + ": not read");
            std::free(bytes);
        }
        struct stat st;
        f(lstat((gone + " (deleted)").c_str(), &st) != 0, "a file was made at the deleted file's text");
        f(lstat("/memfd:kdump (deleted)", &st) != 0, "a file was made at the memory file's text");
        const int standard = open((dir + "/in").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        const int later = memfd_create("later", MFD_CLOEXEC);
        f(later >= 0 && write(later, "kept", 4) == 4, "no later file");
        f(standard == 0 && write(standard, "kept", 4) == 4, "the later file did not take standard input's number");
        const std::string n = std::to_string(later);
        const struct {
            std::string name;
            int fd;
        } names[] = {{"/proc/self/fd/" + n, later},
                     {"/proc/thread-self/fd/" + n, later},
                     {"/dev/fd/" + n, later},
                     {"/dev/stdin", 0},
                     {"/proc/self/fd/0", 0}};
        for (const auto& row : names) {
            const std::string& name = row.name;
            const std::string said = " is descriptor " + std::to_string(row.fd) +
                                     ", which this run opened itself (it was not given it at its start); not used";
            auto refused = [&](bool done, const char* verb, const char* why) {
                f(!done, name + ": " + verb);
                f(std::string(why).find(said) != std::string::npos, name + ": " + verb + " refused saying: " + why);
            };
            char why[256] = "";
            refused(file_write_into(name.c_str(), "dump", 4, why, sizeof why), "written into", why);
            why[0] = '\0';
            refused(file_write_output(name.c_str(), "dump", 4, 0644 | FILE_KEEP_OWN_MODE, why, sizeof why),
                    "written as an output", why);
            why[0] = '\0';
            refused(file_can_write(name.c_str(), why, sizeof why), "may be written", why);
            why[0] = '\0';
            const int out = file_create_out(name.c_str(), why, sizeof why);
            if (out >= 0) close(out);
            refused(out >= 0, "opened as an output", why);
            why[0] = '\0';
            size_t size = 0;
            bool missing = false;
            u8* bytes = file_read_whole(name.c_str(), &size, &missing, FILE_SETTINGS_LIMIT, why, sizeof why);
            std::free(bytes);
            refused(bytes != nullptr, "read", why);
        }
        for (int fd : {later, standard}) {
            char back[16] = "";
            f(pread(fd, back, sizeof back, 0) == 4 && std::string(back) == "kept", "a later file was written into");
        }
        close(deleted);
        close(memory);
        close(later);
        return f.text;
    });
}

// Another process's open file (/proc/PID/fd/N: a file the player's shell
// or another of its programs holds as its standard error) takes what each
// verb writes through its link at its end, after what that process wrote
// there: never over it, never cut short. The exit dump, which takes the
// place only of an empty file or an earlier dump, leaves it as it is.
TEST(FileIo, AnotherProcesssOpenFileTakesTheBytesAtItsEnd) {
    kt::as_each_player([](const kt::Player&, const std::string& dir) {
        Failures f;
        ring_of_one_event_quietly();
        const std::string dump = ring_dump_text();
        // The holder is this user's and may be looked at in /proc, as a
        // process that never changed its ids is.
        prctl(PR_SET_DUMPABLE, 1);
        const std::string path = dir + "/held.txt";
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        int hold[2] = {-1, -1};
        f(fd >= 0 && write(fd, "said\n", 5) == 5 && pipe2(hold, O_CLOEXEC) == 0, "no file to hold");
        std::fflush(nullptr);
        const pid_t holder = kt::start_child();
        if (holder == 0) {
            // Holds the file until the player is done (its end of the pipe closed).
            close(hold[1]);
            char end;
            while (read(hold[0], &end, 1) < 0 && errno == EINTR) {}
            _exit(0);
        }
        close(hold[0]);
        close(fd);
        const std::string link = "/proc/" + std::to_string(holder) + "/fd/" + std::to_string(fd);
        const struct {
            const char* verb;
            std::function<bool(std::string* bytes)> write;
        } writers[] = {
            {"into",
             [&](std::string* bytes) {
                 *bytes = "into\n";
                 return file_write_into(link.c_str(), bytes->data(), bytes->size());
             }},
            {"output",
             [&](std::string* bytes) {
                 *bytes = "output\n";
                 return file_write_output(link.c_str(), bytes->data(), bytes->size(),
                                          0644 | FILE_LESS_UMASK | FILE_KEEP_OWN_MODE);
             }},
            {"as it goes",
             [&](std::string* bytes) {
                 *bytes = "as it goes\n";
                 const int out = file_create_out(link.c_str());
                 const bool wrote =
                     out >= 0 && write(out, bytes->data(), bytes->size()) == static_cast<ssize_t>(bytes->size());
                 return out >= 0 && close(out) == 0 && wrote;
             }},
            {"exit dump",
             [&](std::string* bytes) {
                 *bytes = "";
                 cyc_event_ring_write_dump(link.c_str());
                 return true;
             }},
        };
        std::string expected = "said\n";
        for (const auto& writer : writers) {
            std::string bytes;
            f(holder > 0 && writer.write(&bytes), std::string(writer.verb) + ": not written through " + link);
            expected += bytes;
            const std::string now = kt::read_text(path);
            f(now == expected, std::string(writer.verb) + ": not at the file's end: " + now.substr(0, 80));
            expected = now;
        }
        close(hold[1]);
        if (holder > 0) waitpid(holder, nullptr, 0);
        return f.text;
    });
}

// A FIFO or a device at a kept file's name is no file to replace: the write is
// refused and what stood there stays, with no temporary beside it.
TEST(FileIo, WhatIsNoFileAtAKeptNameIsLeftAsItIs) {
    kt::as_each_player([](const kt::Player& player, const std::string& dir) {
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
    kt::as_each_player([](const kt::Player& player, const std::string& dir) {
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
// there: directly, and as the dump at exit does over a longer earlier dump
// (the player's own file in place, whatever the folder).
TEST(FileIo, TheExitDumpWrittenInPlaceLeavesNoTail) {
    kt::as_each_player([](const kt::Player&, const std::string& dir) {
        Failures f;
        const std::string path = dir + "/dump", locked = dir + "/locked", kept = locked + "/ring.txt";
        const std::string longer(100000, 'T');
        f(put_file(path, longer), "no old file");
        f(file_write_into(path.c_str(), "dump\n", 5), "not written into");
        f(kt::read_text(path) == "dump\n", "the old file's tail is left");
        f(mkdir(locked.c_str(), 0755) == 0 && put_file(kept, kEarlierDump + longer) && chmod(locked.c_str(), 0555) == 0,
          "no read-only folder");
        ring_of_one_event();
        cyc_event_ring_write_dump(kept.c_str());
        const std::string now = kt::read_text(kept);
        f(now.rfind("# cyc event ring", 0) == 0, "the dump was not written");
        f(now.find("TTTT") == std::string::npos, "the old file's tail is left after the dump");
        chmod(locked.c_str(), 0755);
        return f.text;
    });
}

// Each verb that writes into what stands at a name, and the exit dump, end a
// regular file where the output's own bytes end: a descriptor the run was
// started with, held `<>` on a longer file at its start or from an offset,
// keeps the bytes before the output and nothing after it, for an empty
// output, one byte and more. A descriptor that appends, a pipe and a FIFO
// are never cut, and take the bytes without a word; a file that refuses the
// cut (a memory file sealed against shrinking) takes nothing, and the verb
// says why.
TEST(FileIo, AnOutputIntoARegularFileEndsWhereItsBytesEnd) {
    kt::as_each_player([](const kt::Player&, const std::string& dir) {
        Failures f;
        ring_of_one_event_quietly();
        const std::string dump = ring_dump_text();
        using Verb = std::function<bool(const std::string& path, const std::string& bytes, char* why, size_t n)>;
        const struct {
            const char* name;
            Verb write;
            bool fixed = false;  // writes the ring's dump, whatever bytes it is given
        } verbs[] = {
            {"into",
             [](const std::string& p, const std::string& b, char* why, size_t n) {
                 return file_write_into(p.c_str(), b.data(), b.size(), why, n);
             }},
            {"output",
             [](const std::string& p, const std::string& b, char* why, size_t n) {
                 return file_write_output(p.c_str(), b.data(), b.size(), 0644 | FILE_LESS_UMASK | FILE_KEEP_OWN_MODE,
                                          why, n);
             }},
            {"as it goes",
             [](const std::string& p, const std::string& b, char* why, size_t n) {
                 const int out = file_create_out(p.c_str(), why, n);
                 const bool wrote = out >= 0 && file_write_all(out, b.data(), b.size());
                 return out >= 0 && close(out) == 0 && wrote;
             }},
            {"as a stream",
             [](const std::string& p, const std::string& b, char* why, size_t n) {
                 FILE* out = file_create_out_stream(p.c_str(), why, n);
                 const bool wrote = out && std::fwrite(b.data(), 1, b.size(), out) == b.size();
                 return out && std::fclose(out) == 0 && wrote;
             }},
            {"exit dump",
             [](const std::string& p, const std::string&, char*, size_t) {
                 cyc_event_ring_write_dump(p.c_str());
                 return true;
             },
             true},
        };
        const std::string old(70000, 'Z'), path = dir + "/old.bin";
        // The run starts holding `fd`: a descriptor of its own, which its
        // names (/dev/fd/N) reach.
        auto started_with = [](int fd) {
            file_note_start_descriptors();
            return "/dev/fd/" + std::to_string(fd);
        };
        for (const auto& verb : verbs) {
            for (const std::string& bytes : {std::string(), std::string("D"), std::string(20000, 'd') + "\n"}) {
                if (verb.fixed && !bytes.empty()) break;
                const std::string out = verb.fixed ? dump : bytes;
                const std::string row = std::string(verb.name) + ", " + std::to_string(out.size()) + " bytes";
                for (const off_t at : {off_t{0}, off_t{10}}) {
                    const std::string here = row + " at " + std::to_string(at);
                    f(put_file(path, old), "no old file");
                    const int held = open(path.c_str(), O_RDWR | O_CLOEXEC);
                    f(held >= 0 && lseek(held, at, SEEK_SET) == at, "no descriptor on the old file");
                    char why[512] = "";
                    f(verb.write(started_with(held), out, why, sizeof why), here + ": not written: " + why);
                    const std::string now = kt::read_text(path);
                    f(now.size() == static_cast<size_t>(at) + out.size(),
                      here + ": the file is " + std::to_string(now.size()) + " bytes");
                    f(now == old.substr(0, static_cast<size_t>(at)) + out, here + ": not the old head and the output");
                    close(held);
                }
                // Appended to: the old file whole, the output after it.
                f(put_file(path, old), "no old file");
                const int appends = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
                f(appends >= 0 && lseek(appends, 10, SEEK_SET) == 10, "no appending descriptor");
                char why[512] = "";
                f(verb.write(started_with(appends), out, why, sizeof why), row + " appended: not written: " + why);
                f(kt::read_text(path) == old + out, row + ": the appended file was cut");
                close(appends);
            }
            // A pipe and a FIFO take the bytes, uncut and unrefused.
            const std::string out = verb.fixed ? dump : "piped\n";
            int ends[2] = {-1, -1};
            f(pipe2(ends, O_CLOEXEC) == 0, "no pipe");
            char why[512] = "";
            f(verb.write(started_with(ends[1]), out, why, sizeof why),
              std::string(verb.name) + ": not written into a pipe: " + why);
            close(ends[1]);
            std::string got;
            char chunk[4096];
            for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;) got.append(chunk, static_cast<size_t>(n));
            close(ends[0]);
            f(got == out, std::string(verb.name) + ": the pipe took " + got.substr(0, 60));
            const std::string fifo = dir + "/fifo";
            unlink(fifo.c_str());
            const int reader = mkfifo(fifo.c_str(), 0600) == 0 ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
            f(reader >= 0, "no FIFO");
            why[0] = '\0';
            f(verb.write(fifo, out, why, sizeof why), std::string(verb.name) + ": not written into a FIFO: " + why);
            got.clear();
            for (ssize_t n; (n = read(reader, chunk, sizeof chunk)) > 0;) got.append(chunk, static_cast<size_t>(n));
            close(reader);
            f(got == out, std::string(verb.name) + ": the FIFO took " + got.substr(0, 60));
            if (verb.fixed) continue;
            // Sealed against shrinking: the cut fails, nothing is written,
            // and the reason is said.
            const int sealed = memfd_create("sealed", MFD_CLOEXEC | MFD_ALLOW_SEALING);
            f(sealed >= 0 && write(sealed, old.data(), old.size()) == static_cast<ssize_t>(old.size()) &&
                  lseek(sealed, 10, SEEK_SET) == 10 && fcntl(sealed, F_ADD_SEALS, F_SEAL_SHRINK) == 0,
              "no sealed memory file");
            why[0] = '\0';
            f(!verb.write(started_with(sealed), "sealed\n", why, sizeof why),
              std::string(verb.name) + ": written into a file that cannot be cut");
            f(std::string(why).find(std::strerror(EPERM)) != std::string::npos &&
                  std::string(why).find("cut") != std::string::npos,
              std::string(verb.name) + ": the refusal says: " + why);
            std::string kept(old.size() + 1, '\0');
            f(pread(sealed, kept.data(), kept.size(), 0) == static_cast<ssize_t>(old.size()) &&
                  kept.substr(0, old.size()) == old,
              std::string(verb.name) + ": the sealed file was written");
            close(sealed);
        }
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
                ring_of_one_event();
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

// Root's FIFO or device is written into only where nobody else can have put
// it, as /dev/null is: in a folder anyone may add to (sticky, as /tmp is),
// the one at the name may be anyone's choice, and it takes nothing of the
// ordinary player's, by any verb, and asking first says so. Root's own are
// root's to write. Only a run as root can put root's there.
TEST(FileIo, RootsFifoOrDeviceInAFolderOthersMayChangeIsNotWrittenInto) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to put root's FIFO and device in a folder others may change";
    int reader = -1;  // the FIFO held open, read by no one: what reaches it stays queued
    kt::as_each_player(
        [&](const kt::Player&, const std::string& dir) {
            const std::string shared = dir + "/shared";
            if (!kt::make_shared_folder(shared) || mkfifo((shared + "/fifo").c_str(), 0666) != 0 ||
                chmod((shared + "/fifo").c_str(), 0666) != 0 ||
                mknod((shared + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
                chmod((shared + "/null").c_str(), 0666) != 0)
                return std::string("no FIFO or device of root's in a shared folder");
            reader = open((shared + "/fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            return reader >= 0 ? std::string() : std::string("the FIFO is not held");
        },
        [](const kt::Player& player, const std::string& dir) {
            Failures f;
            ring_of_one_event_quietly();
            for (const char* name : {"fifo", "null"}) {
                const std::string path = dir + "/shared/" + name, row = std::string(name) + ": ";
                // Root's device may lie on a mount that opens no device; the
                // refusal is the ordinary player's row.
                const bool roots = player.uid == 0;
                if (roots && name[0] == 'n') continue;
                const std::string said = path + " belongs to another user (user 0); not written into";
                char why[256] = "";
                f(file_can_write(path.c_str(), why, sizeof why) == roots, row + "may be written: " + why);
                f(roots || why == said, row + "the refusal says: " + why);
                why[0] = '\0';
                f(file_write_into(path.c_str(), "into", 4, why, sizeof why) == roots, row + "written into: " + why);
                f(roots || why == said, row + "the refusal says: " + why);
                why[0] = '\0';
                f(file_write_output(path.c_str(), "output", 6, 0644 | FILE_LESS_UMASK | FILE_KEEP_OWN_MODE, why,
                                    sizeof why) == roots,
                  row + "written as an output: " + why);
                why[0] = '\0';
                const int fd = file_create_out(path.c_str(), why, sizeof why);
                f((fd >= 0) == roots, row + "opened as an output: " + why);
                if (fd >= 0) close(fd);
                cyc_event_ring_write_dump(path.c_str());
            }
            return f.text;
        },
        [&](const kt::Player& player, const std::string&) {
            int queued = -1;
            const bool looked = reader >= 0 && ioctl(reader, FIONREAD, &queued) == 0;
            if (reader >= 0) close(reader);
            reader = -1;
            if (!looked) return std::string("the FIFO was not looked at");
            if (player.uid != 0 && queued != 0)
                return std::to_string(queued) + " bytes went into root's FIFO in a shared folder";
            if (player.uid == 0 && queued == 0) return std::string("root's own FIFO took nothing");
            return std::string();
        });
}

// Folders the layer makes are 0755 whatever the umask allows, and the files it
// makes writable by their owner alone.
TEST(FileIo, FoldersMadeAre0755UnderUmask002) {
    kt::as_each_player([](const kt::Player&, const std::string& dir) {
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

// Whether the system makes files with no name in `dir` that this process can
// name later (through /proc), as the layer's writers take them where it does.
bool unnamed_files_here(const std::string& dir) {
    const int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat st;
    const bool named = stat(("/proc/self/fd/" + std::to_string(fd)).c_str(), &st) == 0;
    close(fd);
    return named;
}

// A file named only once whole has no name until then, and a writer that dies
// before naming it leaves nothing a later one does not clear (nothing at all
// where the system makes files with no name).
TEST(FileIo, AFileNamedOnceWholeHasNoNameUntilThen) {
    kt::as_each_player([](const kt::Player&, const std::string& dir) {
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
        const pid_t pid = kt::start_child();
        if (pid == 0) {
            const int half = file_fresh_begin_at(folder);
            if (half >= 0 && write(half, "ha", 2) == 2) kill(getpid(), SIGKILL);
            _exit(1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        f(WIFSIGNALED(status), "the writer did not die");
        f(kt::read_text(dir + "/ck") == "whole", "the named file changed");
        f(!unnamed_files_here(dir) || names_in(dir) == names, "the dead writer's file had a name");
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

// What changed at a name between the walk and the open is seen at the open:
// a name gone meanwhile is not made again, and a file given a second name
// meanwhile is not written into. The write fails either way.
TEST(FileIo, WhatChangedAtANameAfterTheWalkIsSeenAtTheOpen) {
    kt::as_each_player([](const kt::Player&, const std::string& dir) {
        Failures f;
        const struct {
            const char* name;
            void (*change)(int dir, const char* name);
            std::string after;  // the name's bytes afterwards; "": nothing stands there
        } rows[] = {
            {"removed", [](int at, const char* name) { unlinkat(at, name, 0); }, ""},
            {"linked", [](int at, const char* name) { linkat(at, name, at, "second", 0); }, "OLD"},
        };
        for (const auto& row : rows) {
            const std::string path = dir + "/" + row.name;
            f(put_file(path, "OLD"), std::string(row.name) + ": no file");
            std::snprintf(changed_at_open, sizeof changed_at_open, "%s", row.name);
            change_at_open = row.change;
            f(!file_write_into(path.c_str(), "new", 3), std::string(row.name) + ": written");
            f(change_at_open == nullptr, std::string(row.name) + ": not changed at the open");
            change_at_open = nullptr;
            f(row.after.empty() ? type_at(path) == 0 : kt::read_text(path) == row.after,
              std::string(row.name) + (row.after.empty() ? ": the name was made again" : ": written into"));
        }
        return f.text;
    });
}

// The exit dump's verb over the file at `path`, as the exit dump calls it.
bool dump_over(const std::string& path, const std::string& dump, char* why, size_t why_size) {
    return file_write_output_sparing(path.c_str(), dump.data(), dump.size(), 0666 | FILE_LESS_UMASK | FILE_KEEP_OWN_MODE,
                                     "# cyc event ring: ", "exit dump", why, why_size);
}

// In a child of the player's: runs `act` in a process of its own and hands
// back its exit code, or 128 + the signal that ended it; -1 when it could not
// be started.
int in_own_process(const std::function<int()>& act) {
    std::fflush(nullptr);
    const pid_t pid = kt::start_child();
    if (pid == 0) _exit(act());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A second name given to a file as it is opened, between the walk and the
// open (another user's link in a folder of theirs may come at any moment):
// the file is not written into, and the refusal says why in the words of a
// second name found by the walk, for the exit dump over an earlier dump and
// for a write into the file.
TEST(FileIo, ASecondNameGivenAsTheFileIsOpenedIsSaidSo) {
    kt::as_each_player([](const kt::Player&, const std::string& dir) {
        Failures f;
        ring_of_one_event_quietly();
        const std::string dump = ring_dump_text(), earlier = kEarlierDump + std::string(5000, 'T');
        const struct {
            const char* what;
            std::function<bool(const std::string& path, char* why, size_t n)> write;
        } verbs[] = {
            {"the exit dump", [&](const std::string& p, char* why, size_t n) { return dump_over(p, dump, why, n); }},
            {"into", [](const std::string& p, char* why, size_t n) { return file_write_into(p.c_str(), "new", 3, why, n); }},
        };
        for (const auto& verb : verbs) {
            const std::string path = dir + "/linked";
            unlink((dir + "/second").c_str());
            f(put_file(path, earlier), std::string(verb.what) + ": no file");
            std::snprintf(changed_at_open, sizeof changed_at_open, "linked");
            change_at_open = [](int at, const char* name) { linkat(at, name, at, "second", 0); };
            char why[512] = "";
            f(!verb.write(path, why, sizeof why), std::string(verb.what) + ": written");
            f(change_at_open == nullptr, std::string(verb.what) + ": not changed at the open");
            change_at_open = nullptr;
            f(kt::read_text(path) == earlier, std::string(verb.what) + ": written into");
            f(std::string(why) == path + " has 2 names; not written into", std::string(verb.what) + ": said " + why);
        }
        return f.text;
    });
}

// The exit dump over an earlier dump, where it could not put the whole dump
// in its place, leaves the earlier one byte for byte and says why: a
// file-size limit below the dump's size (SIGXFSZ at its default, as a shell
// leaves it, and ignored, as the game has it) is met before anything is
// written, and the run is not ended by it.
TEST(FileIo, TheExitDumpUnderAFileSizeLimitLeavesTheEarlierDumpWhole) {
    kt::as_each_player([](const kt::Player&, const std::string& dir) {
        Failures f;
        ring_of_one_event_quietly();
        const std::string dump = ring_dump_text(), earlier = kEarlierDump + std::string(70000, 'T');
        const std::string path = dir + "/ring.txt";
        for (const bool ignored : {false, true}) {
            const std::string row = ignored ? "SIGXFSZ ignored: " : "SIGXFSZ at its default: ";
            f(put_file(path, earlier), row + "no earlier dump");
            const rlim_t below = dump.size() / 2;
            const int code = in_own_process([&] {
                signal(SIGXFSZ, ignored ? SIG_IGN : SIG_DFL);
                const rlimit limit = {below, below};
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
                char why[512] = "";
                if (dump_over(path, dump, why, sizeof why)) return 1;
                return std::string(why) == std::strerror(EFBIG) && errno == EFBIG ? 0 : 2;
            });
            f(code == 0, row + (code == 128 + SIGXFSZ ? std::string("ended by SIGXFSZ")
                                : code == 1         ? std::string("written")
                                                    : "exit " + std::to_string(code) + " (2: not said as EFBIG)"));
            f(kt::read_text(path) == earlier, row + "the earlier dump was changed");
        }
        return f.text;
    });
}

// Makes every cut of a file (ftruncate) in this process fail with EPERM, as
// a file that refuses it would; false where the system takes no such filter.
bool cuts_refused() {
#if defined(__x86_64__)
    constexpr u32 arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr u32 arch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_ftruncate, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program = {static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A cut that fails on a file opened by its name (the run's own descriptor
// has its row with the sealed memory file): the verb writes nothing, the
// file keeps every byte, and the refusal says the cut failed and why. Each
// verb that writes into a file by its name: into it, the exit dump over an
// earlier dump, and, for the ordinary player, an output and a file written
// as the run goes in place in a folder that takes no new file (root puts a
// new file there, which needs no cut).
TEST(FileIo, AFailedCutOfAFileOpenedByNameWritesNothing) {
    kt::as_each_player([](const kt::Player& player, const std::string& dir) {
        Failures f;
        ring_of_one_event_quietly();
        const std::string dump = ring_dump_text(), earlier = kEarlierDump + std::string(70000, 'T');
        const std::string closed = dir + "/closed", path = closed + "/old.txt";
        f(mkdir(closed.c_str(), 0755) == 0, "no folder");
        struct Verb {
            const char* what;
            std::function<bool(char* why, size_t n)> write;
        };
        std::vector<Verb> verbs = {
            {"into", [&](char* why, size_t n) { return file_write_into(path.c_str(), "new\n", 4, why, n); }},
            {"the exit dump", [&](char* why, size_t n) { return dump_over(path, dump, why, n); }},
        };
        if (player.kind == kt::PlayerKind::User) {
            verbs.push_back({"an output in place", [&](char* why, size_t n) {
                                 return file_write_output(path.c_str(), "new\n", 4, 0644 | FILE_LESS_UMASK, why, n);
                             }});
            verbs.push_back({"as it goes in place", [&](char* why, size_t n) {
                                 const int out = file_create_out(path.c_str(), why, n);
                                 return out >= 0 && close(out) == 0;
                             }});
        }
        for (const Verb& verb : verbs) {
            const std::string row = std::string(verb.what) + ": ";
            chmod(closed.c_str(), 0755);
            f(put_file(path, earlier) && chmod(closed.c_str(), 0555) == 0, row + "no old file");
            const int code = in_own_process([&] {
                if (!cuts_refused()) return 3;
                char why[512] = "";
                if (verb.write(why, sizeof why)) return 1;
                const std::string said = why;
                return said.find("cut") != std::string::npos && said.find(std::strerror(EPERM)) != std::string::npos
                           ? 0
                           : 2;
            });
            f(code == 0, row + (code == 1   ? std::string("written though the cut failed")
                                : code == 3 ? std::string("no filter that refuses cuts")
                                            : "exit " + std::to_string(code) + " (2: the cut's failure not said)"));
            f(kt::read_text(path) == earlier, row + "the file was changed");
        }
        chmod(closed.c_str(), 0755);
        return f.text;
    });
}

// The exit dump over an earlier dump in a folder another user may change (one
// anyone may add to, as /tmp is, and one without the sticky bit): the
// player's own earlier dump, with its one name, takes the new dump whole,
// nothing of its tail left; another user's earlier dump there, open to all,
// keeps every byte, and the refusal names its owner.
TEST(FileIo, TheExitDumpOverAnEarlierDumpInAFolderOthersMayChange) {
    kt::OtherUser other;
    std::string no_other;
    if (!kt::other_user(&other, &no_other)) GTEST_SKIP() << no_other;
    const std::string earlier = kEarlierDump + std::string(70000, 'T');
    kt::as_each_player(
        [&](const kt::Player& player, const std::string& dir) {
            for (const char* folder : {"sticky", "open"}) {
                const std::string at = dir + "/" + folder;
                if (!kt::make_shared_folder(at) || (std::strcmp(folder, "open") == 0 && chmod(at.c_str(), 0777) != 0))
                    return std::string("no folder others may change");
                if (!put_file(at + "/mine.txt", earlier) || fchownat(AT_FDCWD, (at + "/mine.txt").c_str(), player.uid, player.gid, AT_SYMLINK_NOFOLLOW) != 0)
                    return std::string("no earlier dump of the player's");
                const bool theirs = kt::as_user(other, [&] {
                    const int fd = open((at + "/theirs.txt").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                    const bool wrote = fd >= 0 && write(fd, earlier.data(), earlier.size()) ==
                                                      static_cast<ssize_t>(earlier.size()) &&
                                       fchmod(fd, 0666) == 0;
                    return fd >= 0 && close(fd) == 0 && wrote;
                });
                if (!theirs) return std::string("no earlier dump of the other user's");
            }
            return std::string();
        },
        [&](const kt::Player&, const std::string& dir) {
            Failures f;
            ring_of_one_event_quietly();
            const std::string dump = ring_dump_text();
            for (const char* folder : {"sticky", "open"}) {
                const std::string at = dir + "/" + folder, row = std::string(folder) + ": ";
                char why[512] = "";
                f(dump_over(at + "/mine.txt", dump, why, sizeof why), row + "not written over the player's: " + why);
                f(kt::read_text(at + "/mine.txt") == dump, row + "the player's earlier dump is not the new one alone");
                why[0] = '\0';
                f(!dump_over(at + "/theirs.txt", dump, why, sizeof why), row + "written over the other user's");
                f(kt::read_text(at + "/theirs.txt") == earlier, row + "the other user's earlier dump was changed");
                f(std::string(why) == at + "/theirs.txt belongs to another user (user " + std::to_string(other.uid) +
                                          "); not written into",
                  row + "said " + why);
            }
            return f.text;
        });
}

// Asking whether a file can be written creates nothing: the player's own
// dangling link stays a dangling link, a missing name stays missing; writing
// it as the run goes makes the link's target.
TEST(FileIo, TheCheckCreatesNothingAndTheWriteMakesTheLinksTarget) {
    kt::as_each_player([](const kt::Player&, const std::string& dir) {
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
// one whole, and its temporary (where the system makes no file without a name)
// goes at the next write of the same file.
TEST(FileIo, AWriterKilledHalfwayLeavesNoTemporaryAfterTheNextWrite) {
    kt::as_each_player([](const kt::Player&, const std::string& dir) {
        Failures f;
        const std::string path = dir + "/f", a(1 << 20, 'A'), b(1 << 20, 'B');
        f(cyc_write_file_atomic(path.c_str(), a.data(), a.size()), "not written");
        const std::set<std::string> names = names_in(dir);
        std::fflush(nullptr);
        const pid_t pid = kt::start_child();
        if (pid == 0) {
            if (kt::killed_past(b.size() / 2)) cyc_write_file_atomic(path.c_str(), b.data(), b.size());
            _exit(1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        f(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "the writer was not killed");
        const std::string now = kt::read_text(path);
        f(now == a || now == b, "neither the old file nor the new one is whole");
        // Where the system makes files with no name, the new bytes never had
        // one: nothing was left at all.
        f(!unnamed_files_here(dir) || names_in(dir) == names, "the killed writer's temporary had a name");
        f(cyc_write_file_atomic(path.c_str(), "C", 1), "not written again");
        f(names_in(dir) == names, "the killed writer's temporary is left");
        return f.text;
    });
}

// A file of `uid`'s made by this process.
bool file_of(uid_t uid, gid_t gid, const std::string& path, const std::string& bytes, mode_t mode) {
    return put_file(path, bytes) && chown(path.c_str(), uid, gid) == 0 && chmod(path.c_str(), mode) == 0;
}

// A link of `uid`'s made by this process.
bool link_of(uid_t uid, gid_t gid, const std::string& to, const std::string& path) {
    return symlink(to.c_str(), path.c_str()) == 0 && lchown(path.c_str(), uid, gid) == 0;
}

std::string read_through(const std::string& path, char* why, size_t why_size) {
    size_t size = 0;
    bool missing = false;
    u8* bytes = file_read_whole(path.c_str(), &size, &missing, FILE_SETTINGS_LIMIT, why, why_size);
    const std::string got = bytes ? std::string(reinterpret_cast<char*>(bytes), size) : "(refused)";
    std::free(bytes);
    return got;
}

// Root's link counts as its folder owner's: followed where no folder on the
// walk up to it may be written by its group or by others, as a link root put
// in the player's home is. A refusal says its rule: the link is of a user who
// is neither root nor its folder's owner, or a folder on the way (named) may
// be written by others.
TEST(FileIo, RootsLinkCountsAsItsFolderOwners) {
    kt::OtherUser other;
    std::string no_other;
    if (!kt::other_user(&other, &no_other)) GTEST_SKIP() << no_other;
    kt::as_each_player(
        [&](const kt::Player& player, const std::string& dir) {
            Failures f;
            const std::string store = dir + "/store", group = dir + "/group";
            f(mkdir(store.c_str(), 0755) == 0 && put_file(store + "/data", "DATA"), "no folder of root's");
            f(symlink(store.c_str(), (dir + "/roots").c_str()) == 0, "no link of root's");
            f(link_of(other.uid, other.gid, store, dir + "/theirs"), "no link of the other user's");
            f(mkdir(group.c_str(), 0700) == 0 && chown(group.c_str(), player.uid, kt::player_group()) == 0 &&
                  chmod(group.c_str(), 02775) == 0 && symlink(store.c_str(), (group + "/roots").c_str()) == 0,
              "no group folder with root's link");
            return f.text;
        },
        [&](const kt::Player& player, const std::string& dir) {
            Failures f;
            const std::string theirs = dir + "/theirs", in_group = dir + "/group/roots";
            const struct {
                std::string link, refusal;  // "": followed
            } rows[] = {
                {dir + "/roots", ""},
                {theirs, theirs + " is a link of another user (user " + std::to_string(other.uid) +
                             "), who is neither root nor the owner of its folder; not followed"},
                {in_group, player.uid == 0 ? ""
                                           : in_group + " is a link of another user (user 0), and " + dir +
                                                 "/group may be written by its group or by others; not followed"},
            };
            for (const auto& r : rows) {
                char why[512] = "";
                const std::string got = read_through(r.link + "/data", why, sizeof why);
                if (r.refusal.empty()) {
                    f(got == "DATA", r.link + " was not followed: " + why);
                } else {
                    f(got == "(refused)", r.link + " was followed");
                    f(why == r.refusal, r.link + ": the refusal says: " + why);
                }
            }
            return f.text;
        });
}

// A folder asked for is judged as the folder: what stands in it (another
// user's link, the player's own link that leads nowhere) plays no part, and a
// link at the folder's own name follows the link rule as any other.
TEST(FileIo, AFolderMadeIsJudgedAsItself) {
    kt::OtherUser other;
    std::string no_other;
    const bool have_other = kt::other_user(&other, &no_other);
    kt::as_each_player(
        [&](const kt::Player& player, const std::string& dir) {
            Failures f;
            f(kt::players_folder(player, dir + "/private", 0700) && kt::players_folder(player, dir + "/locked", 0555),
              "no folders of the player's");
            f(kt::players_folder(player, dir + "/own", 0755) &&
                  link_of(player.uid, player.gid, dir + "/locked/gone/x", dir + "/own/.folder"),
              "no dangling link of the player's in the folder");
            f(link_of(player.uid, player.gid, dir + "/own", dir + "/linked"), "no link of the player's");
            if (have_other) {
                f(kt::players_folder(player, dir + "/saves", 0755) &&
                      link_of(other.uid, other.gid, dir + "/private", dir + "/saves/.folder"),
                  "no other user's link in the folder");
                f(link_of(other.uid, other.gid, dir + "/own", dir + "/theirs"), "no link of the other user's");
            }
            return f.text;
        },
        [&](const kt::Player&, const std::string& dir) {
            Failures f;
            const std::string theirs = dir + "/theirs";
            const struct {
                const char* name;
                bool needs_other;
                std::string refusal;  // "": the folder is there
            } rows[] = {
                {"own", false, ""},
                {"linked", false, ""},
                {"new/a/b", false, ""},
                {"saves", true, ""},
                {"theirs", true,
                 theirs + " is a link of another user (user " + std::to_string(other.uid) +
                     "), who is neither root nor the owner of its folder; not followed"},
            };
            for (const auto& r : rows) {
                if (r.needs_other && !have_other) continue;
                char why[512] = "";
                const bool made = file_folder_make((dir + "/" + r.name).c_str(), why, sizeof why);
                f(made == r.refusal.empty(), std::string(r.name) + (made ? ": made" : ": not made: ") + why);
                if (!made) f(why == r.refusal, std::string(r.name) + ": the refusal says: " + why);
            }
            f(type_at(dir + "/new/a/b") == S_IFDIR, "the missing folders were not made");
            f(type_at(dir + "/own/.folder") == S_IFLNK, "the player's link in the folder was replaced");
            f(!have_other || type_at(dir + "/saves/.folder") == S_IFLNK, "the other user's link was replaced");
            f(names_in(dir + "/locked").empty(), "the dangling link's target was made");
            return f.text;
        });
    if (!have_other) GTEST_SKIP() << no_other;
}

// Where the system has no /proc (a chroot, a sandbox): in a child with a mount
// namespace of its own whose /proc is an empty folder (an ordinary user's in a
// user namespace of its own, as itself), every write that names a file only
// once whole still does so (a kept file, the exit dump, a checkpoint named
// over an old one and one named only where nothing stands), leaves no
// temporary, and makes files no more open than the umask allows.
std::string hide_proc() {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    auto put_map = [](const char* path, const std::string& text) {
        const int fd = open(path, O_WRONLY | O_CLOEXEC);
        const bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) close(fd);
        return ok;
    };
    if (uid != 0) {
        // A process that changed its ids writes its own maps only once it
        // may be looked at again.
        prctl(PR_SET_DUMPABLE, 1);
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("no user namespace: ") + strerror(errno);
        if (!put_map("/proc/self/setgroups", "deny") ||
            !put_map("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !put_map("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
            return std::string("no id map in the user namespace: ") + strerror(errno);
    } else if (unshare(CLONE_NEWNS) != 0) {
        return std::string("no mount namespace: ") + strerror(errno);
    }
    // Nothing mounted here reaches the machine's own mounts.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("the mounts cannot be made private: ") + strerror(errno);
    if (mount("none", "/proc", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=16k") != 0)
        return std::string("no empty folder over /proc: ") + strerror(errno);
    struct stat st;
    if (stat("/proc/self", &st) == 0) return "/proc is still there";
    return "";
}

TEST(FileIo, FilesAreWrittenWithoutProc) {
    // Whether each player's child can be made is asked of a child first.
    std::set<uid_t> hidden;
    std::string unplayed;
    for (kt::PlayerKind kind : {kt::PlayerKind::Root, kt::PlayerKind::User}) {
        kt::Player player;
        std::string why;
        if (!kt::player_for(kind, &player, &why)) continue;
        why = kt::as_player(player, "", [] { return hide_proc(); }).out;
        if (why.empty())
            hidden.insert(player.uid);
        else
            unplayed += std::string(kt::player_name(kind)) + " player not played: " + why + "\n";
    }
    if (hidden.empty()) GTEST_SKIP() << "no child without /proc can be made here:\n" << unplayed;
    kt::as_each_player(
        [](const kt::Player&, const std::string&) { return std::string(); },
        [&](const kt::Player& player, const std::string& dir) {
            if (!hidden.count(player.uid)) return std::string();
            const std::string hid = hide_proc();
            if (!hid.empty()) return hid;
            Failures f;
            umask(027);
            auto mode_of = [](const std::string& path) {
                struct stat st = {};
                return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
            };
            const std::string kept = dir + "/kept", out = dir + "/out", ring = dir + "/ring.txt";
            f(cyc_write_file_atomic(kept.c_str(), "new", 3, 0666 | FILE_LESS_UMASK), "kept file not written");
            f(kt::read_text(kept) == "new", "the kept file is not whole");
            f(mode_of(kept) == 0640, "the kept file is more open than the umask allows");
            const int fd = file_create_out(out.c_str());
            f(fd >= 0 && write(fd, "out", 3) == 3 && close(fd) == 0, "output not written");
            f(mode_of(out) == 0640, "the output is more open than the umask allows");
            ring_of_one_event();
            cyc_event_ring_write_dump(ring.c_str());
            f(kt::read_text(ring).rfind("# cyc event ring: 1 events", 0) == 0, "no exit dump");
            f(mode_of(ring) == 0640, "the exit dump is more open than the umask allows");
            const int folder = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            for (const char* text : {"one", "two"}) {
                const int ck = file_fresh_begin_at(folder);
                f(ck >= 0 && write(ck, text, 3) == 3 && file_fresh_name_at(folder, ck, "ck"),
                  std::string("checkpoint ") + text + " not named");
            }
            f(kt::read_text(dir + "/ck") == "two", "the checkpoint is not the newest");
            int ck = file_fresh_begin_at(folder);
            f(ck >= 0 && write(ck, "new", 3) == 3 && file_fresh_name_at(folder, ck, "ck2", false),
              "checkpoint not named where nothing stood");
            ck = file_fresh_begin_at(folder);
            f(ck >= 0 && write(ck, "late", 4) == 4 && !file_fresh_name_at(folder, ck, "ck", false) && errno == EEXIST,
              "checkpoint named over what stood there");
            close(folder);
            f(kt::read_text(dir + "/ck") == "two" && kt::read_text(dir + "/ck2") == "new",
              "a checkpoint does not hold its bytes");
            f(names_in(dir) == std::set<std::string>{"kept", "out", "ring.txt", "ck", "ck2"}, "a temporary was left");
            return f.text;
        });
    if (!unplayed.empty()) GTEST_SKIP() << unplayed;
}

// An output goes where the player may write: the player's own file that it may
// write, in a folder that takes no new file, is written in place (every byte
// new, nothing of the old file left) by each verb that writes an output, and
// asking first says so; it keeps its mode, or takes the private one an output
// asks for. Another user's file (root's too, which anyone may write), the
// player's own file with a second name, the player's file it may not write
// and a missing name there are refused, the first two saying why. Root may
// add to any folder, so for root each is put in place, and the second name
// keeps the old file. The exit dump, over files that are each an earlier
// dump, writes only in place, so root too leaves the file with a second name
// and the other user's file as they were.
TEST(FileIo, AnOutputGoesWhereThePlayerMayWrite) {
    kt::OtherUser other;
    std::string no_other;
    const bool have_other = kt::other_user(&other, &no_other);
    const char* const verbs[] = {"output", "private", "create", "dump"};
    std::vector<std::string> files = {"mine", "linked", "readonly", "none"};
    if (have_other) files.push_back("theirs");
    if (geteuid() == 0) files.push_back("roots");
    kt::as_each_player(
        [&](const kt::Player& player, const std::string& dir) {
            Failures f;
            const std::string ro = dir + "/ro";
            f(kt::players_folder(player, ro, 0755), "no folder");
            for (const char* verb : verbs) {
                const std::string at = ro + "/" + verb + "-";
                const std::string old = std::strcmp(verb, "dump") == 0 ? kEarlierDump : "";
                f(file_of(player.uid, player.gid, at + "mine", old + std::string(100000, 'T'), 0644) &&
                      file_of(player.uid, player.gid, at + "linked", old + "OLD", 0644) &&
                      link((at + "linked").c_str(), (dir + "/" + verb + "-second").c_str()) == 0 &&
                      file_of(player.uid, player.gid, at + "readonly", old + "OLD", 0444) &&
                      (!have_other || file_of(other.uid, other.gid, at + "theirs", old + "OTHER", 0666)) &&
                      (geteuid() != 0 || file_of(0, 0, at + "roots", old + "ROOT", 0666)),
                  std::string("no files for ") + verb);
            }
            f(chmod(ro.c_str(), 0555) == 0, "the folder still takes new files");
            return f.text;
        },
        [&](const kt::Player& player, const std::string& dir) {
            Failures f;
            ring_of_one_event_quietly();
            const std::string dump = ring_dump_text();
            for (const char* verb : verbs) {
                for (const std::string& file : files) {
                    const std::string path = dir + "/ro/" + verb + "-" + file, before = kt::read_text(path);
                    const std::string row = std::string(verb) + " " + file;
                    const bool writable = player.uid == 0 || file == "mine";
                    const bool dumped = std::strcmp(verb, "dump") == 0;
                    const bool expected = writable && !(dumped && (file == "linked" || file == "theirs"));
                    // Refusals said in the layer's own words.
                    std::string said;
                    if (!writable && file == "linked") said = path + " has 2 names; not written into";
                    if (!writable && (file == "theirs" || file == "roots"))
                        said = path + " belongs to another user (user " +
                               std::to_string(file == "roots" ? 0u : other.uid) + "); not written into";
                    char why[256] = "";
                    f(file_can_write(path.c_str(), why, sizeof why) == writable,
                      row + (writable ? ": may not be written: " + std::string(why) : ": may be written"));
                    f(said.empty() || why == said, row + ": the refusal says: " + why);
                    std::string bytes = std::string(verb) + "\n";
                    why[0] = '\0';
                    if (std::strcmp(verb, "output") == 0 || std::strcmp(verb, "private") == 0) {
                        const unsigned mode = verb[0] == 'o' ? 0644 | FILE_LESS_UMASK | FILE_KEEP_OWN_MODE : 0600;
                        file_write_output(path.c_str(), bytes.data(), bytes.size(), mode, why, sizeof why);
                    } else if (std::strcmp(verb, "create") == 0) {
                        const int fd = file_create_out(path.c_str(), why, sizeof why);
                        if (fd >= 0)
                            f(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                                  close(fd) == 0,
                              row + ": not written");
                    } else {
                        cyc_event_ring_write_dump(path.c_str());
                        bytes = dump;
                    }
                    if (std::strcmp(verb, "dump") != 0)
                        f(said.empty() || why == said, row + ": refused saying: " + why);
                    const std::string now = kt::read_text(path);
                    f(now == (expected ? bytes : before), row + (expected ? ": not the new bytes" : ": written"));
                    struct stat st = {};
                    f(file != "mine" || (stat(path.c_str(), &st) == 0 &&
                                         (st.st_mode & 0777) == (std::strcmp(verb, "private") == 0 ? 0600u : 0644u)),
                      row + ": mode " + std::to_string(st.st_mode & 0777));
                }
                f(kt::read_text(dir + "/" + verb + "-second") == (std::strcmp(verb, "dump") == 0 ? kEarlierDump : "") + "OLD",
                  std::string(verb) + ": the second name changed");
            }
            return f.text;
        });
    if (!have_other) GTEST_SKIP() << no_other;
}

// An output written in place into the player's own file (a folder that takes
// no new file) opens it no wider than it was: bits less a umask, as a new
// file would have them, are cut to the old file's, and a file that keeps its
// own keeps them; bits asked for outright (a private state) are given. Root
// may add to any folder, so for root each is a new file with the bits asked
// for, or the old file's where kept.
TEST(FileIo, AnOutputWrittenInPlaceIsNoWiderThanTheOldFile) {
    const struct {
        mode_t old;
        unsigned mode;
        mode_t in_place, replaced;  // the file's bits afterwards
    } rows[] = {
        {0600, 0644 | FILE_LESS_UMASK | FILE_KEEP_OWN_MODE, 0600, 0600},
        {0600, 0666 | FILE_LESS_UMASK, 0600, 0644},
        {0640, 0666 | FILE_LESS_UMASK, 0640, 0644},
        {0644, 0600, 0600, 0600},
    };
    kt::as_each_player(
        [&](const kt::Player& player, const std::string& dir) {
            Failures f;
            const std::string ro = dir + "/ro";
            f(kt::players_folder(player, ro, 0755), "no folder");
            for (size_t i = 0; i < std::size(rows); ++i)
                f(file_of(player.uid, player.gid, ro + "/" + std::to_string(i), "OLD", rows[i].old),
                  "no file " + std::to_string(i));
            f(chmod(ro.c_str(), 0555) == 0, "the folder still takes new files");
            return f.text;
        },
        [&](const kt::Player& player, const std::string& dir) {
            Failures f;
            for (size_t i = 0; i < std::size(rows); ++i) {
                const std::string path = dir + "/ro/" + std::to_string(i), row = "row " + std::to_string(i) + ": ";
                char why[256] = "";
                f(file_write_output(path.c_str(), "new", 3, rows[i].mode, why, sizeof why),
                  row + "not written: " + why);
                const mode_t after = player.uid == 0 ? rows[i].replaced : rows[i].in_place;
                struct stat st = {};
                const bool stated = stat(path.c_str(), &st) == 0;
                f(kt::read_text(path) == "new", row + "not the new bytes");
                f(stated && (st.st_mode & 07777) == after, row + "mode " + std::to_string(st.st_mode & 07777));
            }
            return f.text;
        });
}

// Another user's file put at a name where nothing stood, between the walk
// and the open: the open made to create the player's file opens theirs (one
// anyone may write; root may open any) and it is not written into, said as a
// name taken meanwhile.
TEST(FileIo, AnotherUsersFilePutAtAFreeNameAfterTheWalkIsNotWrittenInto) {
    kt::OtherUser other;
    std::string no_other;
    if (!kt::other_user(&other, &no_other)) GTEST_SKIP() << no_other;
    kt::as_each_player(
        [&](const kt::Player&, const std::string& dir) {
            return file_of(other.uid, other.gid, dir + "/theirs", "OTHER", 0666) ? "" : "no file of theirs\n";
        },
        [](const kt::Player&, const std::string& dir) {
            Failures f;
            const std::string path = dir + "/out";
            std::snprintf(changed_at_open, sizeof changed_at_open, "out");
            change_at_open = [](int at, const char* name) { renameat(at, "theirs", at, name); };
            char why[512] = "";
            f(!file_write_into(path.c_str(), "PLAYER", 6, why, sizeof why), "written");
            f(change_at_open == nullptr, "not changed at the open");
            change_at_open = nullptr;
            f(kt::read_text(path) == "OTHER", "their file was written into: " + kt::read_text(path));
            f(std::string(why) == path + " was replaced by something else as it was opened; not written into",
              std::string("said: ") + why);
            return f.text;
        });
}

// What stands at a name may change between the walk and the open: another user
// swaps, over and over, the player's FIFO (or a name where nothing stands) for
// a file of its own that anyone may write, or for its link to the player's
// secret, in a folder of the player's shared with its group, while the player
// writes into the name, opens it as an output and writes the exit dump there.
// Nothing the player writes reaches the other user's file or the secret. A
// fixed number of writes each.
TEST(FileIo, WhatIsSwappedInAfterTheWalkIsNeverWrittenInto) {
    kt::OtherUser other;
    std::string no_other;
    if (!kt::other_user(&other, &no_other)) GTEST_SKIP() << no_other;
    // Writes into the name are the cheapest and meet the most swaps; a dump
    // that finds the other user's file is a kept file synced to the disk.
    constexpr int kWritesInto = 300, kOutputs = 100, kDumps = 10;
    struct Variant {
        bool fifo;  // the player's FIFO at the name; else nothing
        bool link;  // the other user's link to the secret; else its file
    };
    const Variant variants[] = {{true, false}, {true, true}, {false, false}, {false, true}};
    // Which variant the player writes now (the racer swaps that one only),
    // and the swaps the racer has made.
    struct Race {
        std::atomic<int> writing{0};
        std::atomic<long> swaps{0};
    };
    void* shared = mmap(nullptr, sizeof(Race), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    Race* race = new (shared) Race;
    std::atomic<int>* writing = &race->writing;
    pid_t racer = -1;
    kt::as_each_player(
        [&](const kt::Player& player, const std::string& dir) {
            Failures f;
            const std::string group = dir + "/group", keep = dir + "/keep", secret = dir + "/private/secret";
            f(kt::players_folder(player, dir + "/private", 0700) &&
                  file_of(player.uid, player.gid, secret, "PRIVATE", 0600),
              "no secret");
            f(mkdir(group.c_str(), 0700) == 0 && chown(group.c_str(), player.uid, kt::player_group()) == 0 &&
                  chmod(group.c_str(), 02775) == 0,
              "no group folder");
            // The other user's own hold on each of its things, where the
            // player's walk never goes.
            f(mkdir(keep.c_str(), 0700) == 0 && chown(keep.c_str(), other.uid, other.gid) == 0, "no folder of theirs");
            for (size_t v = 0; v < std::size(variants); ++v) {
                const std::string n = std::to_string(v), name = group + "/out" + n, alt = group + "/alt" + n;
                if (variants[v].fifo) {
                    f(mkfifo(name.c_str(), 0600) == 0 && lchown(name.c_str(), player.uid, player.gid) == 0, "no FIFO");
                }
                f(variants[v].link ? link_of(other.uid, other.gid, secret, keep + "/" + n)
                                   : file_of(other.uid, other.gid, keep + "/" + n, "OTHER", 0666),
                  "no thing of theirs");
                f(link((keep + "/" + n).c_str(), alt.c_str()) == 0, "no thing of theirs at the name");
            }
            // The racer is the other user, and swaps once, before the player
            // writes: the writes meet its swaps whichever of them runs first.
            int in_group = -1, in_keep = -1;
            std::vector<std::string> names, alts, kept;
            for (size_t v = 0; v < std::size(variants); ++v) {
                names.push_back("out" + std::to_string(v));
                alts.push_back("alt" + std::to_string(v));
                kept.push_back(std::to_string(v));
            }
            std::vector<bool> at_name(std::size(variants), false);
            const auto swap_once = [&] {
                const size_t v = static_cast<size_t>(writing->load()) % std::size(variants);
                const char *name = names[v].c_str(), *alt = alts[v].c_str();
                if (variants[v].fifo)
                    renameat2(in_group, name, in_group, alt, RENAME_EXCHANGE);
                else
                    renameat(in_group, at_name[v] ? name : alt, in_group, at_name[v] ? alt : name);
                at_name[v] = !at_name[v];
                ++race->swaps;
                // A file of the player's put in its place is replaced by it
                // again (never the FIFO).
                struct stat st;
                if (fstatat(in_keep, kept[v].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_nlink > 1) return;
                const bool fifo_at_name = fstatat(in_group, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISFIFO(st.st_mode);
                if (linkat(in_keep, kept[v].c_str(), in_group, "spare", 0) == 0)
                    renameat(in_group, "spare", in_group, variants[v].fifo && fifo_at_name ? alt : name);
            };
            race->writing = 0;
            race->swaps = 0;
            std::fflush(nullptr);
            racer = kt::start_child([&] {
                if (!kt::become_user(other)) return false;
                in_group = open(group.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
                in_keep = open(keep.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
                if (in_group < 0 || in_keep < 0) return false;
                swap_once();
                return true;
            });
            if (racer == 0) {
                for (;;) swap_once();
            }
            f(racer > 0, "no racer");
            return f.text;
        },
        [&](const kt::Player&, const std::string& dir) {
            ring_of_one_event_quietly();
            // Writes that began before the swaps would show nothing.
            if (race->swaps.load() == 0) return std::string("the writes began before the racer's swaps\n");
            for (size_t v = 0; v < std::size(variants); ++v) {
                writing->store(static_cast<int>(v));
                const std::string name = dir + "/group/out" + std::to_string(v);
                for (int i = 0; i < kWritesInto; ++i) file_write_into(name.c_str(), "PLAYER", 6);
                for (int i = 0; i < kOutputs; ++i) {
                    const int fd = file_create_out(name.c_str());
                    if (fd >= 0) {
                        (void)!write(fd, "PLAYER", 6);
                        close(fd);
                    }
                }
                for (int i = 0; i < kDumps; ++i) cyc_event_ring_write_dump(name.c_str());
            }
            return std::string();
        },
        [&](const kt::Player&, const std::string& dir) {
            Failures f;
            int status = 0;
            f(racer > 0 && kill(racer, SIGKILL) == 0 && waitpid(racer, &status, 0) == racer && WIFSIGNALED(status),
              "the racer was not racing to the end");
            racer = -1;
            f(kt::read_text(dir + "/private/secret") == "PRIVATE", "a write went through to the secret");
            for (size_t v = 0; v < std::size(variants); ++v)
                if (!variants[v].link)
                    f(kt::read_text(dir + "/keep/" + std::to_string(v)) == "OTHER",
                      "a write went into the other user's file " + std::to_string(v));
            return f.text;
        });
    race->~Race();
    munmap(shared, sizeof(Race));
}

// A dead writer's temporary is told by its whole name: "NAME.tmp-PID-N" to
// its end, of a process that is gone. A name that only begins so is another
// file, and a kept file's write removes only its own dead temporaries.
TEST(FileIo, ADeadWritersTemporaryIsToldByItsWholeName) {
    std::fflush(nullptr);
    const pid_t child = kt::start_child();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string gone = std::to_string(child), running = std::to_string(getpid());
    const struct {
        std::string entry;
        const char* name;  // null: no dead writer's temporary
    } rows[] = {
        {"config.ini.tmp-" + gone + "-0", "config.ini"},
        {"a.tmp-1.tmp-" + gone + "-12", "a.tmp-1"},
        {"config.ini.tmp-" + gone + "-0.bak", nullptr},
        {"config.ini.tmp-" + gone + "-0x", nullptr},
        {"config.ini.tmp-" + gone + "-", nullptr},
        {"config.ini.tmp-" + gone, nullptr},
        {"config.ini.tmp--0", nullptr},
        {"config.ini.tmp-" + running + "-0", nullptr},
        {".tmp-" + gone + "-0", nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.entry);
        std::string name = "(none)";
        EXPECT_EQ(file_dead_temporary(r.entry.c_str(), &name), r.name != nullptr);
        if (r.name) {
            EXPECT_EQ(name, r.name);
        }
    }
    std::string untouched = "(none)";
    EXPECT_FALSE(file_dead_temporary("", &untouched));
    EXPECT_FALSE(file_dead_temporary(nullptr, &untouched));
    EXPECT_EQ(untouched, "(none)");
    kt::ScratchDir dir;
    for (const auto& r : rows) put(dir.file(r.entry), "left");
    ASSERT_TRUE(cyc_write_file_atomic(dir.file("config.ini").c_str(), "new", 3));
    for (const auto& r : rows) {
        const bool removed = r.name && std::strcmp(r.name, "config.ini") == 0;
        EXPECT_EQ(type_at(dir.file(r.entry)) == 0, removed) << r.entry;
    }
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
        dump.set_up = ring_of_one_event;
        dump.write = [](const std::string& path) {
            cyc_event_ring_write_dump(path.c_str());
            return true;
        };
        dump.whole = [](const std::string& bytes) {
            return bytes.rfind("# cyc event ring: 1 events recorded", 0) == 0 && bytes.back() == '\n';
        };
        dump.says_failure = false;
        dump.spares_other_files = true;
        dump.longer_old = kEarlierDump + std::string(256 * 1024, 'T');
        return std::vector<kt::FileKind>{plain, dump};
    }();
    return list;
}

KT_FILE_CASES(Core, kinds());

}  // namespace

// A folder's names are listed only while it is the folder the walk found:
// an empty one lists nothing, and one put in its place, or none, lists
// nothing and says so.
TEST(FileIo, AFolderIsListedOnlyWhileItIsTheOneFound) {
    kt::ScratchDir dir;
    const std::string folder = dir.file("f"), other = dir.file("g");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    std::vector<std::string> names = {"stale"};
    EXPECT_TRUE(file_folder_names(folder.c_str(), st.st_dev, st.st_ino, &names));
    EXPECT_TRUE(names.empty()) << "an empty folder listed " << names.size() << " names";
    std::ofstream(folder + "/a_00030.png") << "x";
    EXPECT_TRUE(file_folder_names(folder.c_str(), st.st_dev, st.st_ino, &names));
    EXPECT_EQ(names, std::vector<std::string>{"a_00030.png"});
    // Another folder at the name now.
    ASSERT_EQ(rename(folder.c_str(), dir.file("moved").c_str()), 0);
    ASSERT_EQ(rename(other.c_str(), folder.c_str()), 0);
    EXPECT_FALSE(file_folder_names(folder.c_str(), st.st_dev, st.st_ino, &names));
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(file_folder_names(dir.file("none").c_str(), st.st_dev, st.st_ino, &names));
}

// A file the run holds as one of its descriptors, read from a place and
// written over from there (the settings file by `--config /dev/stdout` on a
// file opened `1<>`, or `1>`), at its edges: an empty file, one byte, no
// final line feed, an old file longer and one shorter than the new bytes,
// from the start and from an offset, and a place at the file's end, each
// through a descriptor open for reading and writing and through one open for
// writing only (read again through the process's own link to it). What was
// read is every byte from the place; afterwards the file holds what stood
// before the place and then exactly the new bytes, the descriptor where it
// stood. Refused in the words of the refusal's own cause, the file left byte
// for byte: a descriptor that appends, one held for reading only, a
// file-size limit short of the end, and a cut that fails (the old bytes put
// back, so the reason is the cut's alone).
TEST(FileIo, ADescriptorsFileIsWrittenOverWholeFromItsPlaceOrLeftAsItWas) {
    kt::as_each_player([](const kt::Player&, const std::string& dir) {
        Failures f;
        const std::string path = dir + "/held.ini";
        // `act` given the file opened with `flags` as a descriptor the walk
        // finds as the process's own, standing at `stand`, and the name it
        // was found by.
        auto held = [&](int flags, off_t stand, const std::function<void(const FileTarget&, const std::string&)>& act) {
            const int fd = open(path.c_str(), flags | O_CLOEXEC);
            if (fd < 0 || lseek(fd, stand, SEEK_SET) != stand) {
                f(false, "cannot open " + path);
                if (fd >= 0) close(fd);
                return;
            }
            // The run starts holding it: a descriptor of its own.
            file_note_start_descriptors();
            FileTarget t;
            const std::string name = "/dev/fd/" + std::to_string(fd);
            if (!file_target_find(name.c_str(), &t, nullptr, 0) || t.own_descriptor != fd) {
                f(false, name + " not found as this process's own descriptor");
            } else {
                close(t.folder_fd);
                act(t, name);
            }
            close(fd);
        };
        const struct {
            const char* what;
            std::string before;
            off_t at;
            std::string fresh;
        } rows[] = {
            {"an empty file", "", 0, "[Audio]\nVolume = 30\n"},
            {"one byte", "x", 0, "[Audio]\n"},
            {"no final line feed", "[Audio]\nVolume = 3", 0, "[Audio]\nVolume = 30\n"},
            {"an old file longer than the new", std::string(5000, 'L') + "\n", 0, "[Audio]\n"},
            {"from an offset, longer", "HEAD:" + std::string(300, 'L'), 5, "[Audio]\nVolume = 30\n"},
            {"from an offset, shorter", "HEAD:x", 5, "[Audio]\nVolume = 30\n"},
            {"a place at the file's end", "HEAD:", 5, "[Audio]\n"},
        };
        for (const int flags : {O_RDWR, O_WRONLY}) {
            for (const auto& row : rows) {
                const std::string said = std::string(flags == O_RDWR ? "1<>, " : "1>, ") + row.what + ": ";
                f(put_file(path, row.before), said + "no old file");
                held(flags, row.at, [&](const FileTarget& t, const std::string& name) {
                    std::string old;
                    char why[256] = "";
                    f(file_descriptor_read_from(name.c_str(), t, row.at, 1 << 20, &old, why, sizeof why),
                      said + "not read: " + why);
                    f(old == row.before.substr(static_cast<size_t>(row.at)),
                      said + "read " + std::to_string(old.size()) + " bytes, not those from the place");
                    f(file_descriptor_write_over(t, row.at, old, row.fresh.data(), row.fresh.size(), why, sizeof why),
                      said + "not written: " + why);
                    f(lseek(t.own_descriptor, 0, SEEK_CUR) == row.at, said + "the descriptor was moved");
                });
                const std::string now = kt::read_text(path);
                f(now == row.before.substr(0, static_cast<size_t>(row.at)) + row.fresh,
                  said + "the file holds " + std::to_string(now.size()) +
                      " bytes, not the head and the new bytes: " + now.substr(0, 40));
            }
        }

        const std::string before = "[Audio]\nVolume = 30\n# the player's\n" + std::string(3000, '#') + "\n";
        const std::string fresh(5000, 'N');
        const struct {
            const char* what;
            int flags;
            rlim_t limit;  // RLIM_INFINITY: none
            bool cut_refused;
            std::string write;  // the new bytes
            std::function<std::string(int fd)> reason;
        } refusals[] = {
            {"a descriptor that appends", O_RDWR | O_APPEND, RLIM_INFINITY, false, fresh,
             [](int fd) {
                 return "descriptor " + std::to_string(fd) +
                        " is open for appending, which puts each of its writes at the file's end; not written";
             }},
            {"one held for reading only", O_RDONLY, RLIM_INFINITY, false, fresh,
             [](int fd) {
                 return "it is descriptor " + std::to_string(fd) +
                        ", which this run holds open for reading only; not written";
             }},
            {"a file-size limit short of the end", O_RDWR, 4096, false, fresh,
             [](int) { return std::string(std::strerror(EFBIG)); }},
            {"a cut that fails", O_RDWR, RLIM_INFINITY, true, "NEW\n",
             [](int) { return std::string(std::strerror(EPERM)); }},
        };
        const std::string told = dir + "/said.txt";
        for (const auto& row : refusals) {
            const std::string said = std::string(row.what) + ": ";
            f(put_file(path, before), said + "no old file");
            unlink(told.c_str());
            const int code = in_own_process([&] {
                int result = 4;
                held(row.flags, 0, [&](const FileTarget& t, const std::string& name) {
                    std::string old;
                    if (!file_descriptor_read_from(name.c_str(), t, 0, 1 << 20, &old) || old != before) {
                        result = 5;
                        return;
                    }
                    // At its default: a write begun past the limit would end
                    // the process.
                    signal(SIGXFSZ, SIG_DFL);
                    const rlimit limit = {row.limit, row.limit};
                    if (row.limit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                        result = 3;
                        return;
                    }
                    if (row.cut_refused && !cuts_refused()) {
                        result = 3;
                        return;
                    }
                    char why[256] = "";
                    if (file_descriptor_write_over(t, 0, old, row.write.data(), row.write.size(), why, sizeof why)) {
                        result = 1;
                        return;
                    }
                    result = why == row.reason(t.own_descriptor) ? 0 : 2;
                    // The reason given, for the row to say.
                    if (result == 2) put_file(told, why);
                });
                return result;
            });
            f(code == 0, said + (code == 1               ? std::string("written")
                                 : code == 2             ? "refused, saying \"" + kt::read_text(told) + "\""
                                 : code == 3             ? std::string("no limit or filter to be had")
                                 : code == 5             ? std::string("not read whole")
                                 : code == 128 + SIGXFSZ ? std::string("a write begun past the file-size limit")
                                                         : "exit " + std::to_string(code)));
            f(kt::read_text(path) == before, said + "the file was changed");
        }
        return f.text;
    });
}
