// The file layer's refusals in words that name their cause, where the
// system's own word names none: a descriptor the run was given for reading
// ("Bad file descriptor"), a FIFO that no one reads ("No such device or
// address"), a kept write in a folder that takes no new file, also where the
// file at the name has a second name; and, after a failed kept write, whether
// an earlier file stands at the name. Each player's as root and as an
// ordinary user where the player matters.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/file_io.h"
#include "tests/support/each_player.h"
#include "tests/support/other_user.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/testing.h"
#include "tests/support/unix_socket.h"

namespace {

void put(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

// Each verb that writes into what stands at a name, as the program calls it:
// false with the reason in `why`, or true when it wrote "dump".
struct Verb {
    const char* name;
    bool (*write)(const char* path, char* why, size_t why_size);
};

const Verb kVerbs[] = {
    {"file_write_into", [](const char* p, char* why, size_t n) { return file_write_into(p, "dump", 4, why, n); }},
    {"file_write_output",
     [](const char* p, char* why, size_t n) { return file_write_output(p, "dump", 4, 0644, why, n); }},
    {"file_can_write", [](const char* p, char* why, size_t n) { return file_can_write(p, why, n); }},
    {"file_create_out",
     [](const char* p, char* why, size_t n) {
         const int fd = file_create_out(p, why, n);
         const bool wrote = fd >= 0 && file_write_all(fd, "dump", 4);
         if (fd >= 0) close(fd);
         return wrote;
     }},
};

// A descriptor the run was given for reading (`3<file`, standard input from
// a file) or as a path only is no output: every verb refuses it and says so,
// and the file behind it keeps its bytes.
TEST(FileIo, ADescriptorGivenForReadingIsRefusedAsSuch) {
    kt::as_each_player([](const kt::Player&, const std::string& dir) {
        std::string failed;
        const std::string given = dir + "/given.txt";
        put(given, "kept");
        // The run starts holding these: standard input and descriptor 3 for
        // reading, descriptor 4 as a path.
        const int in = open(given.c_str(), O_RDONLY);
        const int path_only = open(given.c_str(), O_PATH);
        if (in < 0 || path_only < 0 || dup2(in, 0) != 0 || dup2(in, 3) != 3 || dup2(path_only, 4) != 4)
            return std::string("no descriptors");
        if (in > 4) close(in);
        if (path_only > 4) close(path_only);
        file_note_start_descriptors();
        const struct {
            const char* name;
            int fd;
            const char* held;
        } rows[] = {
            {"/dev/fd/3", 3, "for reading only"},
            {"/dev/stdin", 0, "for reading only"},
            {"/proc/self/fd/0", 0, "for reading only"},
            {"/proc/self/fd/4", 4, "as a path only"},
        };
        for (const auto& row : rows) {
            const std::string said = "it is descriptor " + std::to_string(row.fd) + ", which this run holds open " +
                                     row.held + "; not written";
            for (const Verb& verb : kVerbs) {
                char why[512] = "";
                errno = 0;
                const bool wrote = verb.write(row.name, why, sizeof why);
                const std::string at = std::string(row.name) + ", " + verb.name + ": ";
                if (wrote) failed += at + "written\n";
                if (why != said) failed += at + "said " + why + "\n";
                if (errno != EBADF) failed += at + "errno " + std::strerror(errno) + "\n";
            }
        }
        if (kt::read_text(given) != "kept") failed += "the given file was written into\n";
        return failed;
    });
}

// The player's own FIFO that no one holds open for reading takes nothing,
// at once, and the refusal says that no one reads it; errno stays ENXIO for
// those (the exit dump) that pass it by quietly.
TEST(FileIo, AFifoThatNoOneReadsIsSaidSo) {
    kt::as_each_player([](const kt::Player&, const std::string& dir) {
        std::string failed;
        const std::string fifo = dir + "/fifo";
        if (mkfifo(fifo.c_str(), 0600) != 0) return std::string("no FIFO");
        for (const Verb& verb : kVerbs) {
            if (std::strcmp(verb.name, "file_can_write") == 0) continue;  // a reader may come before the write
            char why[512] = "";
            errno = 0;
            const bool wrote = verb.write(fifo.c_str(), why, sizeof why);
            const std::string at = std::string(verb.name) + ": ";
            if (wrote) failed += at + "written\n";
            if (std::string(why) != fifo + " is a FIFO that no one reads; nothing written") failed += at + why + "\n";
            if (errno != ENXIO) failed += at + "errno " + std::strerror(errno) + "\n";
        }
        return failed;
    });
}

// A socket at an output's name cannot be opened to write into: every verb
// that writes into what stands there says it is a socket, not the system's
// word for it ("No such device or address"), nor a FIFO's words.
TEST(FileIo, ASocketAtAnOutputsNameIsSaidSo) {
    kt::as_each_player([](const kt::Player&, const std::string& dir) {
        std::string failed;
        const std::string path = dir + "/sock";
        const int s = kt::bind_unix_socket(path, false);
        if (s < 0) return std::string("no socket");
        for (const Verb& verb : kVerbs) {
            if (std::strcmp(verb.name, "file_can_write") == 0) continue;  // asks, opens nothing
            char why[512] = "";
            const bool wrote = verb.write(path.c_str(), why, sizeof why);
            const std::string at_verb = std::string(verb.name) + ": ";
            if (wrote) failed += at_verb + "written\n";
            if (std::string(why) != path + " is a socket, which cannot be opened as a file; nothing written")
                failed += at_verb + why + "\n";
        }
        close(s);
        return failed;
    });
}

// A kept write where the folder takes no new file from the player names the
// folder; where the file at the name has a second name too (another user's
// hard link to the player's file, in a folder of theirs), that comes first.
// Root, who may add to any folder, puts a new file at the name, and the
// player's file behind the other name stays as it was.
TEST(FileIo, AKeptWriteSaysWhyTheFolderTakesNoNewFile) {
    kt::OtherUser other;
    std::string no_other;
    const bool have_other = kt::other_user(&other, &no_other);
    kt::as_each_player(
        [&](const kt::Player& player, const std::string& dir) {
            const std::string secret = dir + "/secret", theirs = dir + "/theirs", closed = dir + "/closed";
            put(secret, "PRIVATE");
            if (chown(secret.c_str(), player.uid, player.gid) != 0 || chmod(secret.c_str(), 0600) != 0)
                return std::string("no file of the player's");
            const uid_t owner = have_other ? other.uid : player.uid;
            const gid_t group = have_other ? other.gid : player.gid;
            if (mkdir(theirs.c_str(), 0755) != 0 || link(secret.c_str(), (theirs + "/save").c_str()) != 0 ||
                chown(theirs.c_str(), owner, group) != 0 || chmod(theirs.c_str(), have_other ? 0755 : 0555) != 0)
                return std::string("no second name");
            if (!kt::players_folder(player, closed, 0755)) return std::string("no folder");
            put(closed + "/save", "old");
            if (chown((closed + "/save").c_str(), player.uid, player.gid) != 0 || chmod(closed.c_str(), 0555) != 0)
                return std::string("no closed folder");
            return std::string();
        },
        [&](const kt::Player& player, const std::string& dir) {
            std::string failed;
            const struct {
                std::string name;
                std::string refusal;
            } rows[] = {
                {dir + "/theirs/save", dir + "/theirs/save has 2 names; " + dir + "/theirs: " + std::strerror(EACCES)},
                {dir + "/closed/save", dir + "/closed: " + std::strerror(EACCES)},
                {dir + "/closed/new", dir + "/closed: " + std::strerror(EACCES)},
            };
            for (const auto& row : rows) {
                char why[1024] = "";
                const bool wrote = cyc_write_file_atomic(row.name.c_str(), "new", 3, 0600, why, sizeof why);
                if (player.kind == kt::PlayerKind::Root) {
                    if (!wrote || kt::read_text(row.name) != "new") failed += row.name + ": root did not write it\n";
                } else if (wrote || why != row.refusal) {
                    failed += row.name + ": " + (wrote ? std::string("written") : "said " + std::string(why)) + "\n";
                }
            }
            if (kt::read_text(dir + "/secret") != "PRIVATE") failed += "the player's file was written\n";
            return failed;
        });
    if (!have_other) GTEST_SKIP() << no_other;
}

// What a failed kept write tells of the name, found as the writer finds it:
// the player's own link is followed, so a file there, or at the link's end,
// is kept, anything else is left as it is, and nothing there (nor the folder,
// nor at a dangling link's end, nor its folder) is no earlier file; a walk
// refused on the way cannot tell.
TEST(FileIo, AFailedKeptWriteTellsWhatStoodAtTheName) {
    kt::ScratchDir dir;
    put(dir.file("file"), "old");
    ASSERT_EQ(symlink("file", dir.file("link").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", dir.file("dangling").c_str()), 0);
    ASSERT_EQ(symlink("gone/nowhere", dir.file("dangling-folder").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
    ASSERT_EQ(symlink("fifo", dir.file("to-fifo").c_str()), 0);
    ASSERT_EQ(symlink("folder", dir.file("to-folder").c_str()), 0);
    const char* const kept = "previous file retained";
    const char* const none = "there was no previous file";
    const char* const left = "what stands there is left as it is";
    const struct {
        const char* name;
        const char* note;
    } rows[] = {
        {"file", kept},       {"link", kept},          {"dangling", none},     {"dangling-folder", none},
        {"fifo", left},       {"to-fifo", left},       {"folder", left},       {"to-folder", left},
        {"missing", none},    {"gone/missing", none},  {"file/under", none},
    };
    for (const auto& row : rows) {
        const char* note = file_kept_note(dir.file(row.name).c_str());
        EXPECT_STREQ(note, row.note) << row.name;
    }
    kt::OtherUser other;
    std::string no_other;
    if (!kt::other_user(&other, &no_other)) GTEST_SKIP() << no_other;
    const std::string shared = dir.file("shared");
    ASSERT_TRUE(kt::make_shared_folder(shared));
    ASSERT_TRUE(kt::as_user(other, [&] { return symlink(dir.path().c_str(), (shared + "/way").c_str()) == 0; }));
    EXPECT_EQ(file_kept_note((shared + "/way/file").c_str()), nullptr) << "told past a link not followed";
}

// Past the player's own link, a folder the player cannot search hides what
// stands at the link's end, a file or nothing: the note tells nothing of it,
// neither an earlier file kept nor none there. Root, who may search it, is
// told what is there.
TEST(FileIo, AFailedKeptWriteTellsNothingPastAFolderThePlayerCannotSearch) {
    kt::as_each_player([](const kt::Player& player, const std::string& dir) {
        const std::string closed = dir + "/closed";
        if (mkdir(closed.c_str(), 0700) != 0) return std::string("no folder");
        put(closed + "/save", "old");
        if (symlink("closed/save", (dir + "/to-save").c_str()) != 0 ||
            symlink("closed/none", (dir + "/to-none").c_str()) != 0 || chmod(closed.c_str(), 0600) != 0)
            return std::string("no links");
        const bool root = player.kind == kt::PlayerKind::Root;
        const struct {
            const char* name;
            const char* note;  // the ordinary player's is null
        } rows[] = {
            {"to-save", "previous file retained"},
            {"to-none", "there was no previous file"},
        };
        std::string failed;
        for (const auto& row : rows) {
            const char* note = file_kept_note((dir + "/" + row.name).c_str());
            const char* expected = root ? row.note : nullptr;
            if ((note == nullptr) != (expected == nullptr) || (note && std::strcmp(note, expected) != 0))
                failed += std::string(row.name) + ": told \"" + (note ? note : "(nothing)") + "\"\n";
        }
        chmod(closed.c_str(), 0700);
        return failed;
    });
}

}  // namespace
