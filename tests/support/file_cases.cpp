// The table of file cases: each case sets up the folder a player might have
// (with what another user planted in it), lets the program read or write its
// file there in a child process that is the player, so that a reader or
// writer that waits for ever is seen waiting and ended, and looks at what came
// of it.
#include "tests/support/file_cases.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "tests/support/child_start.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/testing.h"

namespace kt {

const char* const FILE_REFUSED = "(refused)";

namespace {

const char kSecret[] = "PRIVATE";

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
    case FileCase::AnotherUsersLinkToOwnFileInAStickyFolder:
    case FileCase::AnotherUsersLinkToOwnFileInAGroupFolder:
    case FileCase::AnotherUsersWorldWritableFile:
    case FileCase::AnotherUsersLinkInAStickyFolder:
    case FileCase::AnotherUsersLinkInAGroupFolder:
    case FileCase::AnotherUsersHardLinkToOwnFile:
    case FileCase::OwnFolderReplacedInAGroupFolder:
    case FileCase::AnotherUsersFifoWithNoReader:
    case FileCase::AnotherUsersFifoHeldOpenUnread:
    case FileCase::NameSwappedForALinkWhileWritten: return true;
    default: return false;
    }
}

bool is_reader_case(FileCase c) {
    switch (c) {
    case FileCase::LastLineWithoutLineFeed:
    case FileCase::Empty:
    case FileCase::OneByte:
    case FileCase::AnotherUsersFifo:
    case FileCase::LinkToDevZero:
    case FileCase::AnotherUsersLinkToOwnFileInAStickyFolder:
    case FileCase::AnotherUsersLinkToOwnFileInAGroupFolder: return true;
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
    case FileCase::AnotherUsersLinkToOwnFileInAStickyFolder: return "AnotherUsersLinkToOwnFileInAStickyFolder";
    case FileCase::AnotherUsersLinkToOwnFileInAGroupFolder: return "AnotherUsersLinkToOwnFileInAGroupFolder";
    case FileCase::AnotherUsersWorldWritableFile: return "AnotherUsersWorldWritableFile";
    case FileCase::AnotherUsersLinkInAStickyFolder: return "AnotherUsersLinkInAStickyFolder";
    case FileCase::AnotherUsersLinkInAGroupFolder: return "AnotherUsersLinkInAGroupFolder";
    case FileCase::AnotherUsersHardLinkToOwnFile: return "AnotherUsersHardLinkToOwnFile";
    case FileCase::OwnFolderReplacedInAGroupFolder: return "OwnFolderReplacedInAGroupFolder";
    case FileCase::AnotherUsersFifoWithNoReader: return "AnotherUsersFifoWithNoReader";
    case FileCase::AnotherUsersFifoHeldOpenUnread: return "AnotherUsersFifoHeldOpenUnread";
    case FileCase::OwnLink: return "OwnLink";
    case FileCase::OwnDanglingLink: return "OwnDanglingLink";
    case FileCase::OldFileLongerThanTheNew: return "OldFileLongerThanTheNew";
    case FileCase::NameSwappedForALinkWhileWritten: return "NameSwappedForALinkWhileWritten";
    case FileCase::FullDisk: return "FullDisk";
    case FileCase::KilledDuringTheWrite: return "KilledDuringTheWrite";
    case FileCase::FoldersMadeUnderUmask002: return "FoldersMadeUnderUmask002";
    }
    return "?";
}

// The folders a case plays in: a folder of the row's own, the player's, under
// a folder whose folders above no one else may change. In it a private folder
// holding the player's secret file, the player's home, a folder as /tmp is,
// and a folder of the player's shared with its group, which the other user is
// in, without the sticky bit (2775).
struct Stage {
    Player player;
    OtherUser other;
    std::unique_ptr<ScratchDir> root;
    std::string why;    // what went wrong setting up
    bool skip = false;  // not for the row's sake: the machine cannot have it

    std::string file(const std::string& name) const { return root->file(name); }
    std::string secret() const { return file("private/secret"); }
    std::string home() const { return file("home"); }
    std::string sticky() const { return file("sticky"); }
    std::string group() const { return file("group"); }

    // `act` run as the player, in a child process.
    bool mine(const std::function<bool()>& act) const { return as_player_does(player, home(), act); }

    bool fail(const std::string& what) {
        why = what + " (" + std::strerror(errno) + ")";
        return false;
    }

    bool set_up(bool with_other) {
        // In a run as root the rows are played in a place of the run's own
        // that every user reaches and no one but root may change; where none
        // can be had, the rows that another user plays are not played.
        const bool others_enter = with_other || player.switched;
        const std::string base = players_base(others_enter, &why);
        if (base.empty()) {
            skip = others_enter && geteuid() == 0;
            return false;
        }
        root = std::make_unique<ScratchDir>(base);
        if (root->path().empty()) return fail("no scratch folder under " + base);
        if (chmod(root->path().c_str(), 0755) != 0) return fail("cannot chmod " + root->path());
        if (player.switched && chown(root->path().c_str(), player.uid, player.gid) != 0)
            return fail("cannot give " + root->path() + " to the player");
        const std::string private_folder = file("private"), secret_file = secret(), home_folder = home();
        if (!mine([&] {
                return mkdir(private_folder.c_str(), 0700) == 0 && put(secret_file, kSecret, 0600) &&
                       mkdir(home_folder.c_str(), 0700) == 0;
            }))
            return fail("the player cannot make its folders");
        if (!with_other) return true;
        if (!make_shared_folder(sticky())) return fail("cannot make " + sticky());
        if (mkdir(group().c_str(), 0700) != 0 || chown(group().c_str(), player.uid, player_group()) != 0 ||
            chmod(group().c_str(), 02775) != 0)
            return fail("cannot make " + group());
        return true;
    }
    bool secret_untouched() const { return kt::read_text(secret()) == kSecret; }
};

std::string read_in_child(const FileKind& kind, const Stage& s, const std::string& path) {
    const ChildOutcome r = as_player(s.player, s.home(), [&] { return kind.read(path); });
    EXPECT_TRUE(r.ended) << kind.name << ": the reader of " << path << " did not end: " << r.stuck;
    return r.out;
}

// The write in a child, which ended; *said is what the program said of it.
::testing::AssertionResult write_in_child(const FileKind& kind, const Stage& s, const std::string& path,
                                          bool* said = nullptr) {
    const ChildOutcome r = as_player(s.player, s.home(), [&] { return std::string(kind.write(path) ? "1" : "0"); });
    if (said) *said = r.out == "1";
    if (r.ended) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << kind.name << ": the write of " << path << " did not end: " << r.stuck;
}

// The file the kind reads whole with its last line or byte unterminated.
std::string unterminated_bytes(const FileKind& kind) {
    return kind.make_unterminated ? kind.make_unterminated() : kind.unterminated;
}

void run_reader_case(const FileKind& kind, FileCase c, Stage& s) {
    const std::string path = s.file(kind.file_name), root = s.root->path();
    ASSERT_TRUE(s.mine([&] { return parents(root, path); }));
    switch (c) {
    case FileCase::LastLineWithoutLineFeed: {
        const std::string bytes = unterminated_bytes(kind);
        ASSERT_TRUE(s.mine([&] { return put(path, bytes); }));
        EXPECT_EQ(read_in_child(kind, s, path), kind.unterminated_read);
        break;
    }
    case FileCase::Empty:
        ASSERT_TRUE(s.mine([&] { return put(path, ""); }));
        EXPECT_EQ(read_in_child(kind, s, path), kind.empty_read);
        break;
    case FileCase::OneByte:
        ASSERT_TRUE(s.mine([&] { return put(path, kind.one_byte); }));
        EXPECT_EQ(read_in_child(kind, s, path), kind.one_byte_read);
        break;
    case FileCase::AnotherUsersFifo: {
        const std::string fifo = s.sticky() + "/" + kind.file_name;
        ASSERT_TRUE(as_user(s.other, [&] { return parents(s.sticky(), fifo) && mkfifo(fifo.c_str(), 0666) == 0; }));
        EXPECT_EQ(read_in_child(kind, s, fifo), FILE_REFUSED);
        break;
    }
    case FileCase::LinkToDevZero:
        ASSERT_TRUE(s.mine([&] { return symlink("/dev/zero", path.c_str()) == 0; }));
        EXPECT_EQ(read_in_child(kind, s, path), FILE_REFUSED);
        break;
    case FileCase::AnotherUsersLinkToOwnFileInAStickyFolder:
    case FileCase::AnotherUsersLinkToOwnFileInAGroupFolder: {
        // The player's own file, which the player reads as it is: only the
        // link in front of it keeps it from being read.
        const std::string bytes = unterminated_bytes(kind), own = s.file("private/" + kind.file_name);
        ASSERT_TRUE(s.mine([&] { return parents(s.file("private"), own) && put(own, bytes, 0600); }));
        ASSERT_EQ(read_in_child(kind, s, own), kind.unterminated_read);
        // In the group folder the link is in a folder of the other user's, so
        // that only the group's right to change the folder above says the
        // link may be anyone's.
        const bool sticky = c == FileCase::AnotherUsersLinkToOwnFileInAStickyFolder;
        const std::string base = sticky ? s.sticky() : s.group() + "/theirs", link = base + "/" + kind.file_name;
        ASSERT_TRUE(as_user(s.other, [&] {
            return (sticky || mkdir(base.c_str(), 0755) == 0) && parents(base, link) &&
                   symlink(own.c_str(), link.c_str()) == 0;
        }));
        EXPECT_EQ(read_in_child(kind, s, link), FILE_REFUSED) << "the reader followed the other user's link";
        break;
    }
    default: FAIL() << "no reader case";
    }
}

// Another user holds a FIFO open for reading and never reads: what is in it
// once the write is done, counted by that user.
class HeldFifo {
public:
    explicit HeldFifo(const OtherUser& other, const std::string& fifo) {
        int ready[2], release[2], told[2];
        if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0 || pipe2(told, O_CLOEXEC) != 0) return;
        std::fflush(nullptr);
        pid_ = kt::start_child();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);
            close(told[0]);
            if (!become_user(other)) _exit(2);
            const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) _exit(3);
            // The least the pipe holds: a writer that does not stop at it waits.
            fcntl(fd, F_SETPIPE_SZ, 4096);
            if (write(ready[1], "r", 1) != 1) _exit(4);
            char c;
            while (read(release[0], &c, 1) != 0) {}
            int queued = -1;
            ioctl(fd, FIONREAD, &queued);
            const std::string text = std::to_string(queued);
            _exit(write(told[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 5);
        }
        close(ready[1]);
        close(release[0]);
        close(told[1]);
        release_ = release[1];
        told_ = told[0];
        char c;
        held_ = pid_ > 0 && read(ready[0], &c, 1) == 1;
        close(ready[0]);
    }
    ~HeldFifo() {
        if (release_ >= 0) close(release_);
        if (told_ >= 0) close(told_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    bool held() const { return held_; }
    // The bytes written into the FIFO (-1 when they could not be counted).
    int bytes_in_it() {
        close(release_);
        release_ = -1;
        char text[32] = "";
        const ssize_t n = read(told_, text, sizeof text - 1);
        return n > 0 ? std::atoi(text) : -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1, told_ = -1;
    bool held_ = false;
};

void run_writer_case(const FileKind& kind, FileCase c, Stage& s) {
    const std::string path = s.file(kind.file_name), root = s.root->path();
    if (c != FileCase::FoldersMadeUnderUmask002) {
        ASSERT_TRUE(s.mine([&] { return parents(root, path); }));
    }
    bool said = false;
    switch (c) {
    case FileCase::AnotherUsersWorldWritableFile: {
        const std::string planted = s.sticky() + "/" + kind.file_name;
        ASSERT_TRUE(as_user(s.other, [&] {
            return parents(s.sticky(), planted) && put(planted, "OTHER", 0666) && chmod(planted.c_str(), 0666) == 0;
        }));
        ASSERT_TRUE(write_in_child(kind, s, planted, &said));
        struct stat st;
        ASSERT_EQ(lstat(planted.c_str(), &st), 0);
        if (kind.spares_other_files) {
            // No file of its kind: left as it was, for root too.
            EXPECT_EQ(kt::read_text(planted), "OTHER") << "the other user's file was written";
            EXPECT_EQ(st.st_uid, s.other.uid);
        } else if (s.player.kind == PlayerKind::Root) {
            // Root may replace it: the file at the name is then the player's.
            EXPECT_TRUE(said);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_uid, s.player.uid) << "the file written is still the other user's";
            EXPECT_TRUE(kind.whole(kt::read_text(planted)));
            EXPECT_FALSE(as_user(s.other, [&] {
                const int fd = open(planted.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
                if (fd >= 0) close(fd);
                return fd >= 0;
            })) << "the other user may write the player's file";
        } else {
            // In a sticky folder only the file's owner may replace it: the
            // write is refused, and nothing of the player's goes into it.
            EXPECT_EQ(kt::read_text(planted), "OTHER") << "the player wrote into the other user's file";
            EXPECT_EQ(st.st_uid, s.other.uid);
            if (kind.says_failure) {
                EXPECT_FALSE(said) << "a refused write was reported as written";
            }
        }
        break;
    }
    case FileCase::AnotherUsersLinkInAStickyFolder:
    case FileCase::AnotherUsersLinkInAGroupFolder: {
        // In the group folder the link is in a folder of the other user's, so
        // that only the group's right to change the folder above says the
        // link may be anyone's.
        const bool sticky = c == FileCase::AnotherUsersLinkInAStickyFolder;
        const std::string base = sticky ? s.sticky() : s.group() + "/theirs", link = base + "/" + kind.file_name;
        const std::string secret = s.secret();
        ASSERT_TRUE(as_user(s.other, [&] {
            return (sticky || mkdir(base.c_str(), 0755) == 0) && parents(base, link) &&
                   symlink(secret.c_str(), link.c_str()) == 0;
        }));
        ASSERT_TRUE(write_in_child(kind, s, link));
        EXPECT_TRUE(s.secret_untouched()) << "the write went through the other user's link";
        break;
    }
    case FileCase::AnotherUsersHardLinkToOwnFile: {
        // Made by root for the other user: where links are guarded
        // (fs.protected_hardlinks), only one who may read and write a file
        // links it, as the other user may a file of the player's group that
        // a umask of 002 left so.
        const std::string theirs = s.file("theirs"), name = theirs + "/" + kind.file_name;
        ASSERT_TRUE(mkdir(theirs.c_str(), 0755) == 0 && chown(theirs.c_str(), s.other.uid, s.other.gid) == 0);
        ASSERT_TRUE(as_user(s.other, [&] { return parents(theirs, name); }));
        ASSERT_EQ(link(s.secret().c_str(), name.c_str()), 0) << std::strerror(errno);
        ASSERT_TRUE(write_in_child(kind, s, name, &said));
        EXPECT_TRUE(s.secret_untouched()) << "the write went into the player's file by the other user's name for it";
        if (s.player.kind == PlayerKind::User && kind.says_failure) {
            EXPECT_FALSE(said) << "a refused write was reported as written";
        }
        break;
    }
    case FileCase::OwnFolderReplacedInAGroupFolder: {
        const std::string saves = s.group() + "/saves", target = saves + "/" + kind.file_name;
        ASSERT_TRUE(
            s.mine([&] { return mkdir(saves.c_str(), 0755) == 0 && parents(saves, target) && put(target, "OLD"); }));
        const std::string secret = s.secret();
        ASSERT_TRUE(as_user(s.other, [&] {
            return rename(saves.c_str(), (saves + ".old").c_str()) == 0 && mkdir(saves.c_str(), 0755) == 0 &&
                   parents(saves, target) && symlink(secret.c_str(), target.c_str()) == 0;
        }));
        ASSERT_TRUE(write_in_child(kind, s, target));
        EXPECT_TRUE(s.secret_untouched()) << "the write went through the other user's folder";
        break;
    }
    case FileCase::AnotherUsersFifoWithNoReader: {
        const std::string fifo = s.sticky() + "/" + kind.file_name;
        ASSERT_TRUE(as_user(s.other, [&] {
            return parents(s.sticky(), fifo) && mkfifo(fifo.c_str(), 0666) == 0 && chmod(fifo.c_str(), 0666) == 0;
        }));
        EXPECT_TRUE(write_in_child(kind, s, fifo)) << "the writer waited on the FIFO and was ended";
        break;
    }
    case FileCase::AnotherUsersFifoHeldOpenUnread: {
        const std::string fifo = s.group() + "/" + kind.file_name;
        ASSERT_TRUE(as_user(s.other, [&] {
            return parents(s.group(), fifo) && mkfifo(fifo.c_str(), 0666) == 0 && chmod(fifo.c_str(), 0666) == 0;
        }));
        HeldFifo held(s.other, fifo);
        ASSERT_TRUE(held.held());
        EXPECT_TRUE(write_in_child(kind, s, fifo)) << "the writer waited on the FIFO and was ended";
        EXPECT_EQ(held.bytes_in_it(), 0) << "the player's file was written into the other user's FIFO";
        struct stat st;
        ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the other user's FIFO was replaced";
        break;
    }
    case FileCase::OwnLink: {
        const std::string store = s.file("store"), target = s.file("store/target");
        ASSERT_TRUE(s.mine([&] {
            return mkdir(store.c_str(), 0700) == 0 && put(target, kind.spares_other_files ? kind.longer_old : "OLD") &&
                   symlink(target.c_str(), path.c_str()) == 0;
        }));
        ASSERT_TRUE(write_in_child(kind, s, path, &said));
        EXPECT_TRUE(said);
        EXPECT_TRUE(kind.whole(kt::read_text(target))) << "the link was not followed";
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the player's link was replaced";
        break;
    }
    case FileCase::OwnDanglingLink: {
        const std::string store = s.file("store"), target = s.file("store/new");
        ASSERT_TRUE(s.mine([&] { return mkdir(store.c_str(), 0700) == 0 && symlink(target.c_str(), path.c_str()) == 0; }));
        ASSERT_TRUE(write_in_child(kind, s, path, &said));
        EXPECT_TRUE(said);
        EXPECT_TRUE(kind.whole(kt::read_text(target))) << "no file was made at the link's target";
        break;
    }
    case FileCase::OldFileLongerThanTheNew: {
        ASSERT_TRUE(s.mine([&] { return put(path, kind.longer_old); }));
        ASSERT_TRUE(write_in_child(kind, s, path, &said));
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
            return parents(s.group(), name) && put(name, "OTHER", 0666) && chmod(name.c_str(), 0666) == 0 &&
                   symlink(secret.c_str(), alt.c_str()) == 0;
        }));
        // The other user swaps the name and the link for as long as the writes
        // go on, its swaps counted: it has swapped once before the writes
        // begin, whichever of it and the player runs first.
        void* shared =
            mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(shared, MAP_FAILED);
        auto* swaps = new (shared) std::atomic<long>(0);
        const auto swap_once = [&] {
            renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, alt.c_str(), RENAME_EXCHANGE);
            ++*swaps;
        };
        std::fflush(nullptr);
        const pid_t swapper = kt::start_child([&] {
            if (!become_user(s.other)) return false;
            swap_once();
            return true;
        });
        if (swapper == 0) {
            for (;;) swap_once();
        }
        ChildOutcome r;
        if (swapper > 0) {
            r = as_player(s.player, s.home(), [&] {
                const long before = swaps->load();
                for (int i = 0; i < kind.swap_writes; ++i) kind.write(name);
                return std::to_string(before);
            });
            kill(swapper, SIGKILL);  // the test's child, not yet waited for
            waitpid(swapper, nullptr, 0);
        }
        munmap(shared, sizeof(std::atomic<long>));
        ASSERT_GT(swapper, 0) << "the other user's swaps did not begin";
        EXPECT_TRUE(r.ended) << r.stuck;
        EXPECT_GT(std::atol(r.out.c_str()), 0)
            << "the writes began before the other user's swaps: the row shows nothing";
        EXPECT_TRUE(s.secret_untouched()) << "a write landed in the file behind the other user's link";
        break;
    }
    case FileCase::FullDisk: {
        ASSERT_TRUE(write_in_child(kind, s, path, &said));
        ASSERT_TRUE(said);
        const std::string before = kt::read_text(path);
        const std::set<std::string> names = names_in(folder_of(path));
        const ChildOutcome r = as_player(s.player, s.home(), [&] {
            // No byte more fits: writes past it fail as on a full disk.
            const rlimit one = {1, 1};
            signal(SIGXFSZ, SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &one) != 0) return std::string("no limit");
            return std::string(kind.write(path) ? "1" : "0");
        });
        ASSERT_TRUE(r.ended) << r.stuck;
        if (kind.says_failure) {
            EXPECT_EQ(r.out, "0") << "a failed write was reported as written";
        }
        EXPECT_EQ(kt::read_text(path), before) << "the old file is not whole";
        EXPECT_EQ(names_in(folder_of(path)), names) << "the failed write left a file behind";
        break;
    }
    case FileCase::KilledDuringTheWrite: {
        ASSERT_TRUE(write_in_child(kind, s, path, &said));
        ASSERT_TRUE(said);
        const std::string before = kt::read_text(path);
        const std::set<std::string> names = names_in(folder_of(path));
        // Killed halfway through the bytes of the file.
        const ChildOutcome r = as_player(s.player, s.home(), [&] {
            if (!killed_past(before.size() / 2)) return std::string("no limit");
            return std::string(kind.write(path) ? "1" : "0");
        });
        EXPECT_NE(r.out, "no limit");
        const std::string now = kt::read_text(path);
        EXPECT_TRUE(now == before || kind.whole(now)) << "neither the old file nor the new one is whole at the name";
        ASSERT_TRUE(write_in_child(kind, s, path, &said));
        EXPECT_TRUE(said);
        EXPECT_TRUE(kind.whole(kt::read_text(path)));
        EXPECT_EQ(names_in(folder_of(path)), names) << "the killed write's temporary is left after the next write";
        break;
    }
    case FileCase::FoldersMadeUnderUmask002: {
        const ChildOutcome r = as_player(s.player, s.home(), [&] {
            umask(002);
            return std::string(kind.write(path) ? "1" : "0");
        });
        ASSERT_TRUE(r.ended) << r.stuck;
        EXPECT_EQ(r.out, "1");
        EXPECT_TRUE(kind.whole(kt::read_text(path)));
        for (std::string at = folder_of(path); at.size() > root.size(); at = folder_of(at)) {
            struct stat st;
            ASSERT_EQ(lstat(at.c_str(), &st), 0) << at;
            EXPECT_TRUE(S_ISDIR(st.st_mode)) << at;
            EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u) << at << " may be changed by its group or by others";
            EXPECT_EQ(st.st_uid, s.player.uid) << at;
        }
        break;
    }
    default: FAIL() << "no writer case";
    }
}

}  // namespace

std::vector<FileCaseRow> file_case_rows(const std::vector<FileKind>& kinds) {
    static const FileCase readers[] = {FileCase::LastLineWithoutLineFeed,
                                       FileCase::Empty,
                                       FileCase::OneByte,
                                       FileCase::AnotherUsersFifo,
                                       FileCase::LinkToDevZero,
                                       FileCase::AnotherUsersLinkToOwnFileInAStickyFolder,
                                       FileCase::AnotherUsersLinkToOwnFileInAGroupFolder};
    static const FileCase writers[] = {FileCase::AnotherUsersWorldWritableFile,
                                       FileCase::AnotherUsersLinkInAStickyFolder,
                                       FileCase::AnotherUsersLinkInAGroupFolder,
                                       FileCase::AnotherUsersHardLinkToOwnFile,
                                       FileCase::OwnFolderReplacedInAGroupFolder,
                                       FileCase::AnotherUsersFifoWithNoReader,
                                       FileCase::AnotherUsersFifoHeldOpenUnread,
                                       FileCase::OwnLink,
                                       FileCase::OwnDanglingLink,
                                       FileCase::OldFileLongerThanTheNew,
                                       FileCase::NameSwappedForALinkWhileWritten,
                                       FileCase::FullDisk,
                                       FileCase::KilledDuringTheWrite};
    std::vector<FileCaseRow> rows;
    for (const FileKind& k : kinds) {
        std::vector<FileCase> cases;
        if (k.read) cases.insert(cases.end(), std::begin(readers), std::end(readers));
        if (k.write) cases.insert(cases.end(), std::begin(writers), std::end(writers));
        if (k.write && k.file_name.find('/') != std::string::npos) cases.push_back(FileCase::FoldersMadeUnderUmask002);
        if (k.as_it_goes)
            std::erase_if(cases, [](FileCase c) { return c == FileCase::FullDisk || c == FileCase::KilledDuringTheWrite; });
        for (FileCase c : cases)
            for (PlayerKind p : {PlayerKind::Root, PlayerKind::User}) rows.push_back({&k, c, p});
    }
    return rows;
}

std::string file_case_row_name(const FileCaseRow& row) {
    return row.kind->name + "__" + case_name(row.which) + "__" + player_name(row.player);
}

void run_file_case(const FileCaseRow& row) {
    Stage s;
    std::string why;
    if (!player_for(row.player, &s.player, &why)) GTEST_SKIP() << why;
    const bool other = needs_other_user(row.which);
    if (other && !other_user(&s.other, &why)) GTEST_SKIP() << why;
    if (!s.set_up(other)) {
        if (s.skip) GTEST_SKIP() << s.why;
        FAIL() << s.why;
    }
    if (row.kind->set_up) row.kind->set_up();
    if (is_reader_case(row.which))
        run_reader_case(*row.kind, row.which, s);
    else
        run_writer_case(*row.kind, row.which, s);
}

}  // namespace kt
