// The table of file cases: each case sets up the folder a player might have
// (with what another user planted in it), lets the program read or write its
// file there in a child process, so that a reader or writer that waits for
// ever is seen waiting and ended, and looks at what came of it.
#include "tests/support/file_cases.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <set>

#include "tests/support/other_user.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/testing.h"

namespace kt {

const char* const FILE_REFUSED = "(refused)";

namespace {

// Generous: a reader or writer that waits on a FIFO never ends at all, and a
// loaded machine under the sanitizers is slow.
constexpr int kDeadlineSeconds = 300;
// How often the writer runs while another user swaps its file's name.
constexpr int kSwapRounds = 1000;
const char kSecret[] = "PRIVATE";

struct ChildResult {
    bool ended = false;  // false: it was still running at the deadline
    std::string out;
};

// Runs `act` in a child process and hands back what it returned.
ChildResult in_child(const std::function<std::string()>& act) {
    ChildResult result;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return result;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(ends[0]);
        close(ends[1]);
        return result;
    }
    if (pid == 0) {
        close(ends[0]);
        const std::string out = act();
        size_t at = 0;
        while (at < out.size()) {
            const ssize_t n = write(ends[1], out.data() + at, out.size() - at);
            if (n <= 0) break;
            at += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(ends[1]);
    const time_t until = time(nullptr) + kDeadlineSeconds;
    bool eof = false;
    while (!eof && time(nullptr) < until) {
        pollfd p = {ends[0], POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(ends[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            eof = true;
            break;
        }
        result.out.append(buf, static_cast<size_t>(n));
    }
    close(ends[0]);
    if (!eof) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    result.ended = eof && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

bool put(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return false;
    const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return close(fd) == 0 && ok;
}

// Makes the folders on the way to `path` below `base` (as mkdir -p).
bool parents(const std::string& base, const std::string& path) {
    for (size_t at = path.find('/', base.size() + 1); at != std::string::npos; at = path.find('/', at + 1))
        if (mkdir(path.substr(0, at).c_str(), 0755) != 0 && errno != EEXIST) return false;
    return true;
}

std::string folder_of(const std::string& path) { return path.substr(0, path.rfind('/')); }

std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.insert(n);
        }
        closedir(d);
    }
    return names;
}

bool needs_other_user(FileCase c) {
    switch (c) {
    case FileCase::AnotherUsersFifo:
    case FileCase::AnotherUsersWorldWritableFile:
    case FileCase::AnotherUsersLinkInAStickyFolder:
    case FileCase::AnotherUsersLinkInAGroupFolder:
    case FileCase::OwnFolderReplacedInAGroupFolder:
    case FileCase::AnotherUsersFifoWithNoReader:
    case FileCase::NameSwappedForALinkWhileWritten: return true;
    default: return false;
    }
}

const char* case_name(FileCase c) {
    switch (c) {
    case FileCase::LastLineWithoutLineFeed: return "LastLineWithoutLineFeed";
    case FileCase::Empty: return "Empty";
    case FileCase::OneByte: return "OneByte";
    case FileCase::AnotherUsersFifo: return "AnotherUsersFifo";
    case FileCase::LinkToDevZero: return "LinkToDevZero";
    case FileCase::AnotherUsersWorldWritableFile: return "AnotherUsersWorldWritableFile";
    case FileCase::AnotherUsersLinkInAStickyFolder: return "AnotherUsersLinkInAStickyFolder";
    case FileCase::AnotherUsersLinkInAGroupFolder: return "AnotherUsersLinkInAGroupFolder";
    case FileCase::OwnFolderReplacedInAGroupFolder: return "OwnFolderReplacedInAGroupFolder";
    case FileCase::AnotherUsersFifoWithNoReader: return "AnotherUsersFifoWithNoReader";
    case FileCase::OwnLink: return "OwnLink";
    case FileCase::OwnDanglingLink: return "OwnDanglingLink";
    case FileCase::OldFileLongerThanTheNew: return "OldFileLongerThanTheNew";
    case FileCase::NameSwappedForALinkWhileWritten: return "NameSwappedForALinkWhileWritten";
    case FileCase::FullDisk: return "FullDisk";
    }
    return "?";
}

// The folders a case plays in, under the test's own private folder: a private
// folder holding the player's secret file, a folder as /tmp is, and a folder
// shared with the other user's group without the sticky bit (2775).
struct Stage {
    ScratchDir root;
    OtherUser other;
    std::string secret() const { return root.file("private/secret"); }
    std::string sticky() const { return root.file("sticky"); }
    std::string group() const { return root.file("group"); }

    bool set_up(bool with_other) {
        if (root.path().empty()) return false;
        if (mkdir(root.file("private").c_str(), 0700) != 0 || !put(secret(), kSecret, 0600)) return false;
        if (!with_other) return true;
        if (!make_shared_folder(sticky())) return false;
        return mkdir(group().c_str(), 0700) == 0 && chown(group().c_str(), 0, other.gid) == 0 &&
               chmod(group().c_str(), 02775) == 0;
    }
    bool secret_untouched() const { return kt::read_text(secret()) == kSecret; }
};

std::string read_in_child(const FileKind& kind, const std::string& path) {
    const ChildResult r = in_child([&] { return kind.read(path); });
    EXPECT_TRUE(r.ended) << kind.name << ": the reader waited on " << path << " and was ended";
    return r.out;
}

// The write in a child; *said is what the program said of it.
bool write_in_child(const FileKind& kind, const std::string& path, bool* said = nullptr) {
    const ChildResult r = in_child([&] { return std::string(kind.write(path) ? "1" : "0"); });
    if (said) *said = r.out == "1";
    return r.ended;
}

void run_reader_case(const FileKind& kind, FileCase c, Stage& s) {
    const std::string path = s.root.file(kind.file_name);
    ASSERT_TRUE(parents(s.root.path(), path));
    switch (c) {
    case FileCase::LastLineWithoutLineFeed:
        ASSERT_TRUE(put(path, kind.make_unterminated ? kind.make_unterminated() : kind.unterminated));
        EXPECT_EQ(read_in_child(kind, path), kind.unterminated_read);
        break;
    case FileCase::Empty:
        ASSERT_TRUE(put(path, ""));
        EXPECT_EQ(read_in_child(kind, path), kind.empty_read);
        break;
    case FileCase::OneByte:
        ASSERT_TRUE(put(path, kind.one_byte));
        EXPECT_EQ(read_in_child(kind, path), kind.one_byte_read);
        break;
    case FileCase::AnotherUsersFifo: {
        const std::string fifo = s.sticky() + "/" + kind.file_name;
        ASSERT_TRUE(as_user(s.other, [&] { return parents(s.sticky(), fifo) && mkfifo(fifo.c_str(), 0666) == 0; }));
        EXPECT_EQ(read_in_child(kind, fifo), FILE_REFUSED);
        break;
    }
    case FileCase::LinkToDevZero:
        ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
        EXPECT_EQ(read_in_child(kind, path), FILE_REFUSED);
        break;
    default: FAIL() << "no reader case";
    }
}

void run_writer_case(const FileKind& kind, FileCase c, Stage& s) {
    const std::string path = s.root.file(kind.file_name);
    ASSERT_TRUE(parents(s.root.path(), path));
    bool said = false;
    switch (c) {
    case FileCase::AnotherUsersWorldWritableFile: {
        const std::string planted = s.sticky() + "/" + kind.file_name;
        ASSERT_TRUE(as_user(s.other, [&] {
            return parents(s.sticky(), planted) && put(planted, "OTHER", 0666) && chmod(planted.c_str(), 0666) == 0;
        }));
        ASSERT_TRUE(write_in_child(kind, planted, &said));
        EXPECT_TRUE(said);
        struct stat st;
        ASSERT_EQ(lstat(planted.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, geteuid()) << "the file written is still the other user's";
        EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u) << "the file written is writable by others";
        EXPECT_TRUE(kind.whole(kt::read_text(planted)));
        break;
    }
    case FileCase::AnotherUsersLinkInAStickyFolder:
    case FileCase::AnotherUsersLinkInAGroupFolder: {
        const std::string base = c == FileCase::AnotherUsersLinkInAStickyFolder ? s.sticky() : s.group();
        const std::string link = base + "/" + kind.file_name;
        const std::string secret = s.secret();
        ASSERT_TRUE(
            as_user(s.other, [&] { return parents(base, link) && symlink(secret.c_str(), link.c_str()) == 0; }));
        ASSERT_TRUE(write_in_child(kind, link));
        EXPECT_TRUE(s.secret_untouched()) << "the write went through the other user's link";
        break;
    }
    case FileCase::OwnFolderReplacedInAGroupFolder: {
        const std::string saves = s.group() + "/saves", target = saves + "/" + kind.file_name;
        ASSERT_EQ(mkdir(saves.c_str(), 0755), 0);
        ASSERT_TRUE(parents(saves, target));
        ASSERT_TRUE(put(target, "OLD"));
        const std::string secret = s.secret();
        ASSERT_TRUE(as_user(s.other, [&] {
            return rename(saves.c_str(), (saves + ".old").c_str()) == 0 && mkdir(saves.c_str(), 0755) == 0 &&
                   parents(saves, target) && symlink(secret.c_str(), target.c_str()) == 0;
        }));
        ASSERT_TRUE(write_in_child(kind, target));
        EXPECT_TRUE(s.secret_untouched()) << "the write went through the other user's folder";
        break;
    }
    case FileCase::AnotherUsersFifoWithNoReader: {
        const std::string fifo = s.sticky() + "/" + kind.file_name;
        ASSERT_TRUE(as_user(s.other, [&] { return parents(s.sticky(), fifo) && mkfifo(fifo.c_str(), 0666) == 0; }));
        EXPECT_TRUE(write_in_child(kind, fifo)) << "the writer waited on the FIFO and was ended";
        break;
    }
    case FileCase::OwnLink: {
        ASSERT_EQ(mkdir(s.root.file("store").c_str(), 0700), 0);
        ASSERT_TRUE(put(s.root.file("store/target"), "OLD"));
        ASSERT_EQ(symlink(s.root.file("store/target").c_str(), path.c_str()), 0);
        ASSERT_TRUE(write_in_child(kind, path, &said));
        EXPECT_TRUE(said);
        EXPECT_TRUE(kind.whole(kt::read_text(s.root.file("store/target")))) << "the link was not followed";
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the player's link was replaced";
        break;
    }
    case FileCase::OwnDanglingLink: {
        ASSERT_EQ(mkdir(s.root.file("store").c_str(), 0700), 0);
        ASSERT_EQ(symlink(s.root.file("store/new").c_str(), path.c_str()), 0);
        ASSERT_TRUE(write_in_child(kind, path, &said));
        EXPECT_TRUE(said);
        EXPECT_TRUE(kind.whole(kt::read_text(s.root.file("store/new")))) << "no file was made at the link's target";
        break;
    }
    case FileCase::OldFileLongerThanTheNew: {
        ASSERT_TRUE(put(path, kind.longer_old));
        ASSERT_TRUE(write_in_child(kind, path, &said));
        EXPECT_TRUE(said);
        const std::string now = kt::read_text(path);
        EXPECT_TRUE(kind.whole(now));
        EXPECT_EQ(now.find(kind.tail_mark), std::string::npos) << "the old file's tail is left";
        break;
    }
    case FileCase::NameSwappedForALinkWhileWritten: {
        const std::string name = s.group() + "/" + kind.file_name, alt = folder_of(name) + "/alt";
        const std::string secret = s.secret();
        ASSERT_TRUE(as_user(s.other, [&] {
            return parents(s.group(), name) && put(name, "OTHER", 0666) && symlink(secret.c_str(), alt.c_str()) == 0;
        }));
        // The other user swaps the name and the link for as long as the writes go on.
        std::fflush(nullptr);
        const pid_t swapper = fork();
        ASSERT_GE(swapper, 0);
        if (swapper == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(s.other.gid) != 0 || setuid(s.other.uid) != 0) _exit(2);
            for (;;) renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, alt.c_str(), RENAME_EXCHANGE);
        }
        const ChildResult r = in_child([&] {
            for (int i = 0; i < kSwapRounds; ++i) kind.write(name);
            return std::string("done");
        });
        kill(swapper, SIGKILL);
        waitpid(swapper, nullptr, 0);
        EXPECT_TRUE(r.ended);
        EXPECT_TRUE(s.secret_untouched()) << "a write landed in the file behind the other user's link";
        break;
    }
    case FileCase::FullDisk: {
        ASSERT_TRUE(write_in_child(kind, path, &said));
        ASSERT_TRUE(said);
        const std::string before = kt::read_text(path);
        const std::set<std::string> names = names_in(folder_of(path));
        const ChildResult r = in_child([&] {
            // No byte more fits: writes past it fail as on a full disk.
            const rlimit one = {1, 1};
            signal(SIGXFSZ, SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &one) != 0) return std::string("no limit");
            return std::string(kind.write(path) ? "1" : "0");
        });
        ASSERT_TRUE(r.ended);
        if (kind.says_failure) {
            EXPECT_EQ(r.out, "0") << "a failed write was reported as written";
        }
        EXPECT_EQ(kt::read_text(path), before) << "the old file is not whole";
        EXPECT_EQ(names_in(folder_of(path)), names) << "the failed write left a file behind";
        break;
    }
    default: FAIL() << "no writer case";
    }
}

}  // namespace

std::vector<FileCaseRow> file_case_rows(const std::vector<FileKind>& kinds) {
    static const FileCase readers[] = {FileCase::LastLineWithoutLineFeed, FileCase::Empty, FileCase::OneByte,
                                       FileCase::AnotherUsersFifo, FileCase::LinkToDevZero};
    static const FileCase writers[] = {FileCase::AnotherUsersWorldWritableFile,
                                       FileCase::AnotherUsersLinkInAStickyFolder,
                                       FileCase::AnotherUsersLinkInAGroupFolder,
                                       FileCase::OwnFolderReplacedInAGroupFolder,
                                       FileCase::AnotherUsersFifoWithNoReader,
                                       FileCase::OwnLink,
                                       FileCase::OwnDanglingLink,
                                       FileCase::OldFileLongerThanTheNew,
                                       FileCase::NameSwappedForALinkWhileWritten,
                                       FileCase::FullDisk};
    std::vector<FileCaseRow> rows;
    for (const FileKind& k : kinds) {
        if (k.read)
            for (FileCase c : readers) rows.push_back({&k, c});
        if (k.write)
            for (FileCase c : writers) rows.push_back({&k, c});
    }
    return rows;
}

std::string file_case_row_name(const FileCaseRow& row) { return row.kind->name + "__" + case_name(row.which); }

void run_file_case(const FileCaseRow& row) {
    Stage s;
    const bool other = needs_other_user(row.which);
    if (other) {
        std::string why;
        if (!other_user(&s.other, &why)) GTEST_SKIP() << why;
    }
    ASSERT_TRUE(s.set_up(other));
    if (row.kind->set_up) row.kind->set_up();
    switch (row.which) {
    case FileCase::LastLineWithoutLineFeed:
    case FileCase::Empty:
    case FileCase::OneByte:
    case FileCase::AnotherUsersFifo:
    case FileCase::LinkToDevZero: run_reader_case(*row.kind, row.which, s); break;
    default: run_writer_case(*row.kind, row.which, s); break;
    }
}

}  // namespace kt
