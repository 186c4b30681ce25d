// Every refusal of a run says why, after its own words: each place that writes
// an output, reads a save state or the disk BIOS, or makes the saves folder,
// with a cause planted for it, ends the run with code 2 and a message that
// names the cause; what the walk refuses (another user's link or file) is
// said in the walk's own words, for root and for an ordinary player.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/app_rig.h"
#include "tests/host/host_rig.h"
#include "tests/support/child_start.h"
#include "tests/support/each_player.h"
#include "tests/support/other_user.h"

namespace {

using host_rig::RunResult;

class RefusalReasons : public host_rig::LoopingCartridge {
protected:
    void SetUp() override {
        LoopingCartridge::SetUp();
        ASSERT_EQ(mkdir(dir_.file("folder").c_str(), 0700), 0);
        ASSERT_EQ(mkfifo(dir_.file("fifo").c_str(), 0600), 0);
        host_rig::write_bytes(dir_.file("plain"), {'x'});
        host_rig::write_bytes(dir_.file("empty"), {});
        // A disk image that asks for the BIOS: the fwNES header of one side.
        std::vector<u8> disk = {'F', 'D', 'S', 0x1A, 1};
        disk.resize(16 + 65500);
        host_rig::write_bytes(dir_.file("disk.fds"), disk);
        // Save states of no state's bytes at the size cap and one byte past it
        // (sparse: they take no room). The one past it is refused unread; read,
        // it would be refused as no save state, as the one at the cap is.
        for (const char* name : {"at-cap.state", "past-cap.state"}) {
            host_rig::write_bytes(dir_.file(name), {});
            const off_t size = (off_t{64} << 20) + (name[0] == 'p' ? 1 : 0);
            ASSERT_EQ(truncate(dir_.file(name).c_str(), size), 0);
        }
    }
};

// Each place with a cause of its own; the FIFO is one nobody reads, which the
// set-up check lets by and the write then meets, so the row shows the
// message of the write itself.
TEST_F(RefusalReasons, EachPlaceSaysItsCause) {
    const std::string folder = dir_.file("folder"), fifo = dir_.file("fifo"), plain = dir_.file("plain");
    const std::string empty = dir_.file("empty"), none = dir_.file("none.bin");
    const std::string at_cap = dir_.file("at-cap.state"), past_cap = dir_.file("past-cap.state");
    struct Row {
        const char* place;
        std::vector<std::string> args;  // after the content, or in place of it with a disk image
        std::string said;
        std::string unsaid = "";  // what the run may not say: that the output was written
    };
    // The system's word for a FIFO no one reads ("No such device or address")
    // names no cause.
    const std::string unread = "cannot write " + fifo + ": " + fifo + " is a FIFO that no one reads; nothing written\n";
    const std::string full = std::string("cannot write /dev/full: ") + std::strerror(ENOSPC) + "\n";
    const std::vector<Row> rows = {
        {"the set-up check", {"--ring-out", plain + "/x"}, "cannot write " + plain + "/x: Not a directory\n"},
        {"an output opened as the run starts", {"--hash-out", folder}, "cannot write " + folder + ": Is a directory\n"},
        {"a stream opened as the run starts", {"--frame-log", fifo}, unread},
        {"a dump at its frame", {"--state-frame", "0", "--state-out", fifo}, unread},
        {"a dump at the end", {"--ring-out", fifo}, unread},
        {"the picture", {"--screenshot", fifo}, unread},
        {"the presented picture", {"--present-out", fifo}, unread},
        {"the capture log", {"--capture-log", fifo}, unread},
        {"the miss log", {"--miss-log", fifo}, unread, "miss-log: "},
        {"the miss log on a full disk", {"--miss-log", "/dev/full"}, full, "miss-log: "},
        // The records written at the compatible moment, apart from the run's
        // own loop, keep what their write met.
        {"the frame log written at its compatible moment",
         {"--frame-log", "/dev/full", "--frame-log-at", "compat"},
         full},
        {"a state that is a folder",
         {"--load-state", folder},
         "--load-state " + folder + ": cannot read the save state file: Is a directory\n"},
        {"a state that is a FIFO",
         {"--load-state", fifo},
         "--load-state " + fifo + ": cannot read the save state file: not a regular file\n"},
        {"an empty state",
         {"--load-state", empty},
         "--load-state " + empty + ": cannot read the save state file: it is empty\n"},
        {"a state at the size cap", {"--load-state", at_cap}, "--load-state " + at_cap + ": not a save state\n"},
        {"a state one byte past the size cap",
         {"--load-state", past_cap},
         "--load-state " + past_cap + ": cannot read the save state file: larger than 67108864 bytes\n"},
        {"a missing BIOS",
         {dir_.file("disk.fds"), "--fds-bios", none},
         "Cannot read the FDS BIOS " + none + " (--fds-bios): No such file or directory.\n"},
        {"a BIOS that is a FIFO",
         {dir_.file("disk.fds"), "--fds-bios", fifo},
         "Cannot read the FDS BIOS " + fifo + " (--fds-bios): not a regular file.\n"},
    };
    for (const Row& row : rows) {
        const bool disk = row.args[0] == dir_.file("disk.fds");
        std::vector<std::string> args = disk ? std::vector<std::string>{} : std::vector<std::string>{rom_};
        args.insert(args.end(), row.args.begin(), row.args.end());
        for (const char* w : {"--frames", "2"}) args.push_back(w);
        const RunResult r = host_rig::run_main(args);
        EXPECT_EQ(r.code, 2) << row.place << ": " << r.err;
        EXPECT_NE(r.err.find(row.said), std::string::npos) << row.place << ": " << r.err;
        if (!row.unsaid.empty()) {
            EXPECT_EQ((r.out + r.err).find(row.unsaid), std::string::npos) << row.place << ": " << r.out << r.err;
        }
    }
}

// The saves folder beside the program, which a window run of a cartridge with
// a battery makes: a file stands at its name. The program is a copy of the
// built one in the test's folder, so that the folder beside it is the test's.
TEST_F(RefusalReasons, TheSavesFolderSaysItsCause) {
    const std::string bin = dir_.file("bin"), exe = bin + "/kestrova-interp";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    ASSERT_TRUE(std::filesystem::copy_file(KESTROVA_INTERP_EXE, exe));
    host_rig::write_bytes(bin + "/saves", {'x'});
    setenv("TARVIK_NO_LAUNCHER", "1", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const RunResult r =
        host_rig::run_program(exe, {rom_, "--config", dir_.file("config.ini"), "--hidden", "--exit-after", "1"});
    unsetenv("TARVIK_NO_LAUNCHER");
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("cannot create cartridge save path: " + bin + "/saves: Not a directory\n"), std::string::npos)
        << r.err;
    EXPECT_FALSE(host_rig::exists(bin + "/saves/game.sav"));
}

// Runs a program with `env` added to the test's environment, in the folder
// the caller is in, its standard error kept in the file `err`; its exit code,
// -1 when it did not exit. Its own process, so that what it does at exit (the
// exit dump) is done. With `given`, the program starts holding that file open
// for reading as its standard input and as descriptor 3 (`<given 3<given`).
int run_exe_with(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& err,
                 const std::string& given = "") {
    std::vector<std::string> words = args;
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = kt::start_child();
    if (pid == 0) {
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int o = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (e < 0 || o < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(127);
        if (!given.empty()) {
            const int in = open(given.c_str(), O_RDONLY | O_CLOEXEC);
            if (in < 0 || dup2(in, 0) < 0 || dup2(in, 3) < 0) _exit(127);
        }
        for (const std::string& v : env) {
            const size_t eq = v.find('=');
            setenv(v.substr(0, eq).c_str(), v.substr(eq + 1).c_str(), 1);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The window build in `dir`/bin, on `dir`/game.nes with `dir`/config.ini,
// hidden, for one frame; its standard error in `dir`/err.txt.
int run_window_once(const std::string& dir) {
    return run_exe_with({dir + "/bin/kestrova-interp", dir + "/game.nes", "--config", dir + "/config.ini", "--hidden",
                         "--exit-after", "1"},
                        {"TARVIK_NO_LAUNCHER=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, dir + "/err.txt");
}

bool starts_and_ends(const std::string& text, const std::string& head, const std::string& tail) {
    return text.rfind(head, 0) == 0 && text.size() > head.size() + tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// --save-state and the exit dump at a name another user holds in a folder
// anyone may add to (sticky, as /tmp is): their link (to the player's private
// file) is followed by neither player; their file, which only they may
// replace there, is refused to the ordinary player and replaced by root's
// state, who may; the exit dump, which writes a file only in place and only
// the player's own, leaves it to both. A refusal says the walk's reason, in
// one line, not the system's word for the rename it spared ("Operation not
// permitted").
TEST_F(RefusalReasons, WhatTheWalkRefusesSaysTheWalksReason) {
    kt::OtherUser other;
    std::string no_other;
    if (!kt::other_user(&other, &no_other)) GTEST_SKIP() << no_other;
    const std::string user = "(user " + std::to_string(other.uid) + ")";
    struct Row {
        const char* what;
        bool dump;         // the exit dump, else --save-state
        const char* name;  // in the shared folder
    };
    const Row rows[] = {
        {"a state through their link", false, "link"},
        {"a state over their file", false, "file"},
        {"the exit dump through their link", true, "link"},
        {"the exit dump over their file", true, "file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        kt::as_each_player(
            [&](const kt::Player& player, const std::string& dir) {
                host_rig::write_bytes(dir + "/game.nes", kt::looping_image(kt::InesSpec{}));
                if (kt::players_copy_of(KESTROVA_INTERP_EXE, dir).empty()) return std::string("no copy of the program");
                const std::string secret = dir + "/secret", shared = dir + "/shared";
                host_rig::write_bytes(secret, {'P', 'R', 'I', 'V', 'A', 'T', 'E'});
                if (chown(secret.c_str(), player.uid, player.gid) != 0 || chmod(secret.c_str(), 0600) != 0 ||
                    !kt::make_shared_folder(shared))
                    return std::string("no secret or no shared folder");
                const bool made = kt::as_user(other, [&] {
                    const int fd = open((shared + "/file").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                    const bool wrote = fd >= 0 && write(fd, "old\n", 4) == 4 && fchmod(fd, 0666) == 0;
                    if (fd >= 0) close(fd);
                    return wrote && symlink(secret.c_str(), (shared + "/link").c_str()) == 0;
                });
                return made ? std::string() : std::string("the other user's link or file was not made");
            },
            [&](const kt::Player& player, const std::string& dir) {
                if (chdir(dir.c_str()) != 0) return std::string("cannot enter the folder");
                const std::string name = std::string("shared/") + row.name;
                std::string said;
                int code;
                if (row.dump) {
                    code = run_exe_with({dir + "/kestrova-interp", "game.nes", "--frames", "2"},
                                        {"TARVIK_CYC_RING_DUMP=" + name}, dir + "/err.txt");
                    said = kt::read_text(dir + "/err.txt");
                } else {
                    const host_rig::RunResult r =
                        host_rig::run_main({"game.nes", "--frames", "2", "--save-state", "1:" + name});
                    code = r.code;
                    said = r.err;
                }
                const std::string head = row.dump ? "[cyc ring] exit dump not written to " + name + ": "
                                                  : "--save-state " + name + ": cannot write the save state file: ";
                const bool link = row.name[0] == 'l';
                const bool refused = link || row.dump || player.kind == kt::PlayerKind::User;
                if (code != (refused && !row.dump ? 2 : 0)) return "exit " + std::to_string(code) + ": " + said;
                if (!refused) {
                    struct stat st;
                    if (lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0)
                        return std::string("root did not put a file of its own in place of the other user's");
                    return said.empty() ? std::string() : "said: " + said;
                }
                const bool reason =
                    link       ? starts_and_ends(said, head + name + " is a link of another user " + user, "; not followed\n")
                    : row.dump ? said == head + name + " belongs to another user " + user + "; not written into\n"
                               : said == head + name + " belongs to another user " + user +
                                             " in a folder only they may change\n";
                if (!reason) return "not the walk's reason: " + said;
                if (kt::read_text(dir + "/secret") != "PRIVATE") return std::string("written through the link");
                if (!link && kt::read_text(dir + "/shared/file") != "old\n")
                    return std::string("the other user's file was changed");
                return std::string();
            });
    }
}

// A descriptor the run was given for reading (`3<file`, standard input) is
// no output: the run ends with code 2 saying, of the name the player gave,
// that it holds it for reading only, and the file behind it keeps its bytes.
TEST_F(RefusalReasons, ADescriptorGivenForReadingIsSaidSo) {
    const std::string given = dir_.file("given.txt"), err = dir_.file("err.txt");
    host_rig::write_bytes(given, {'k', 'e', 'p', 't'});
    const struct {
        const char* option;
        const char* name;
        int fd;
    } rows[] = {
        {"--ring-out", "/dev/fd/3", 3},
        {"--ring-out", "/dev/stdin", 0},
        {"--wav-out", "/proc/self/fd/0", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int code = run_exe_with({KESTROVA_INTERP_EXE, rom_, "--headless", "--frames", "2", row.option, row.name},
                                      {}, err, given);
        const std::string said = kt::read_text(err);
        EXPECT_EQ(code, 2) << said;
        // Named as the player gave it, not by the system's way to it.
        EXPECT_NE(said.find(std::string("cannot write ") + row.name + ": it is descriptor " + std::to_string(row.fd) +
                            ", which this run holds open for reading only; not written\n"),
                  std::string::npos)
            << said;
        EXPECT_EQ(kt::read_text(given), "kept");
    }
}

// A battery save that cannot be written says why after its line, and whether
// an earlier file stands at the name: another user's second name for the
// player's save, in a folder of theirs the player may not add to, and a
// folder of the player's that takes no new file, where there was none. Root,
// who may add to either, writes both: a file of its own at the other user's
// name, the player's file behind it as it was.
TEST_F(RefusalReasons, ASaveNotWrittenSaysWhyAndWhetherAnEarlierFileIsKept) {
    kt::OtherUser other;
    std::string no_other;
    const bool have_other = kt::other_user(&other, &no_other);
    const std::vector<u8> saved(8192, 0x5A);
    kt::as_each_player(
        [&](const kt::Player& player, const std::string& dir) {
            host_rig::write_bytes(dir + "/game.nes", kt::looping_image(host_rig::battery_spec()));
            const std::string secret = dir + "/secret.sav", theirs = dir + "/theirs";
            host_rig::write_bytes(secret, saved);
            if (chown(secret.c_str(), player.uid, player.gid) != 0 || chmod(secret.c_str(), 0600) != 0)
                return std::string("no save of the player's");
            if (mkdir(theirs.c_str(), 0755) != 0 || link(secret.c_str(), (theirs + "/game.sav").c_str()) != 0 ||
                chown(theirs.c_str(), have_other ? other.uid : player.uid, have_other ? other.gid : player.gid) != 0 ||
                chmod(theirs.c_str(), have_other ? 0755 : 0555) != 0)
                return std::string("no second name");
            if (!kt::players_folder(player, dir + "/closed", 0555)) return std::string("no closed folder");
            return std::string();
        },
        [&](const kt::Player& player, const std::string& dir) {
            const bool root = player.kind == kt::PlayerKind::Root;
            const std::string denied = std::strerror(EACCES);
            const struct {
                std::string save;
                std::string said;
            } rows[] = {
                {dir + "/theirs/game.sav", "cannot write save " + dir + "/theirs/game.sav; previous file retained: " +
                                               dir + "/theirs/game.sav has 2 names; " + dir + "/theirs: " + denied},
                {dir + "/closed/game.sav", "cannot write save " + dir +
                                               "/closed/game.sav; there was no previous file: " + dir +
                                               "/closed: " + denied},
            };
            std::string failed;
            for (const auto& row : rows) {
                const host_rig::RunResult r =
                    host_rig::run_main({dir + "/game.nes", "--frames", "2", "--save-file", row.save});
                if (r.code != (root ? 0 : 2)) failed += row.save + ": exit " + std::to_string(r.code) + ": " + r.err;
                if (!root && r.err.find(row.said + "\n") == std::string::npos)
                    failed += row.save + ": said " + r.err + "\n";
                // The first row's save was loaded from the file there; the second starts as power-on leaves it.
                if (root && host_rig::read_bytes(row.save).size() != saved.size())
                    failed += row.save + ": root did not write it\n";
            }
            struct stat st;
            if (host_rig::read_bytes(dir + "/secret.sav") != saved || stat((dir + "/secret.sav").c_str(), &st) != 0 ||
                st.st_nlink != (root ? 1u : 2u))
                failed += "the player's save was changed, or its other name replaced by the ordinary player\n";
            return failed;
        });
    if (!have_other) GTEST_SKIP() << no_other;
}

// The window's battery save at exit into a saves folder beside the program
// that takes no new file: the run ends with code 2, saying that the earlier
// save stays and why (root, who may add to it, writes the save).
TEST_F(RefusalReasons, TheWindowsSaveAtExitSaysWhy) {
    const std::vector<u8> saved(8192, 0x5A);
    kt::as_each_player(
        [&](const kt::Player& player, const std::string& dir) {
            host_rig::write_bytes(dir + "/game.nes", kt::looping_image(host_rig::battery_spec()));
            const std::string bin = dir + "/bin", saves = bin + "/saves";
            if (!kt::players_folder(player, bin, 0755) || kt::players_copy_of(KESTROVA_INTERP_EXE, bin).empty() ||
                !kt::players_folder(player, saves, 0755))
                return std::string("no program of the player's");
            host_rig::write_bytes(saves + "/game.sav", saved);
            if (chown((saves + "/game.sav").c_str(), player.uid, player.gid) != 0 || chmod(saves.c_str(), 0555) != 0)
                return std::string("no save of the player's");
            return std::string();
        },
        [&](const kt::Player& player, const std::string& dir) {
            const std::string bin = dir + "/bin";
            const int code = run_window_once(dir);
            const std::string said = kt::read_text(dir + "/err.txt");
            if (player.kind == kt::PlayerKind::Root)
                return code == 0 ? std::string() : "exit " + std::to_string(code) + ": " + said;
            if (code != 2) return "exit " + std::to_string(code) + ": " + said;
            const std::string line = "cannot write save " + bin + "/saves/game.sav; previous file retained: " + bin +
                                     "/saves: " + std::strerror(EACCES) + "\n";
            if (said.find(line) == std::string::npos) return "said: " + said;
            if (host_rig::read_bytes(bin + "/saves/game.sav") != saved) return std::string("the save was changed");
            return std::string();
        });
}

// The saves folder beside the program reached through another user's link
// in a folder anyone may add to: the link rule refuses it, for root and for
// an ordinary player, and says so; nothing is made where the link leads.
TEST_F(RefusalReasons, TheSavesFolderThroughAnotherUsersLinkSaysTheLinkRule) {
    kt::OtherUser other;
    std::string no_other;
    if (!kt::other_user(&other, &no_other)) GTEST_SKIP() << no_other;
    kt::as_each_player(
        [&](const kt::Player& player, const std::string& dir) {
            host_rig::write_bytes(dir + "/game.nes", kt::looping_image(host_rig::battery_spec()));
            const std::string bin = dir + "/bin", exe = bin + "/kestrova-interp", elsewhere = dir + "/elsewhere";
            if (!kt::make_shared_folder(bin) || !kt::players_folder(player, elsewhere, 0755))
                return std::string("no folders");
            std::error_code failed;
            std::filesystem::copy_file(KESTROVA_INTERP_EXE, exe, failed);
            if (failed || chown(exe.c_str(), player.uid, player.gid) != 0 || chmod(exe.c_str(), 0755) != 0)
                return std::string("no program of the player's");
            if (!kt::as_user(other, [&] { return symlink(elsewhere.c_str(), (bin + "/saves").c_str()) == 0; }))
                return std::string("the other user's link was not made");
            return std::string();
        },
        [&](const kt::Player&, const std::string& dir) {
            const std::string bin = dir + "/bin";
            const int code = run_window_once(dir);
            const std::string said = kt::read_text(dir + "/err.txt");
            if (code != 2) return "exit " + std::to_string(code) + ": " + said;
            // The refusal's line, after what the window run said before it.
            const std::string saves = bin + "/saves", head = "cannot create cartridge save path: " + saves + ": ";
            const size_t at = said.find(head);
            if (at == std::string::npos ||
                !starts_and_ends(said.substr(at),
                                 head + saves + " is a link of another user (user " + std::to_string(other.uid) + ")",
                                 "; not followed\n"))
                return "not the link rule's reason: " + said;
            std::error_code failed;
            if (!std::filesystem::is_empty(dir + "/elsewhere", failed) || failed)
                return std::string("something was made where the link leads");
            return std::string();
        });
}

}  // namespace

namespace {

// How many times `part` stands in `text`.
size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// A save named in a folder that is not there is refused before the run for
// what it is, never taken for the cartridge's own file.
TEST_F(RefusalReasons, ASaveInAMissingFolderSaysTheFolderIsMissing) {
    const std::string save = dir_.file("nofolder/s.sav");
    const RunResult r = host_rig::run_main({rom_, "--frames", "2", "--save-file", save});
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(r.err.find("different from the ROM image"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("save file " + save + ": its folder " + dir_.file("nofolder") +
                         " is missing: " + std::strerror(ENOENT) + "\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(host_rig::exists(dir_.file("nofolder")));
}

// The player's own dangling link at a save's name is followed as the writer
// follows it: where the file it names cannot be made (its folder missing, or
// one of the player's that takes no new file), the line says that there was
// no earlier file, for the headless run's save and for the window's at its
// exit. Root, who may add to any folder, writes the save in the closed one.
TEST_F(RefusalReasons, ThePlayersDanglingLinkAtASaveIsNoEarlierFile) {
    kt::as_each_player(
        [&](const kt::Player& player, const std::string& dir) {
            host_rig::write_bytes(dir + "/game.nes", kt::looping_image(host_rig::battery_spec()));
            const std::string bin = dir + "/bin";
            if (!kt::players_folder(player, bin, 0755) || kt::players_copy_of(KESTROVA_INTERP_EXE, bin).empty() ||
                !kt::players_folder(player, bin + "/saves", 0755) || !kt::players_folder(player, dir + "/closed", 0555))
                return std::string("no folders of the player's");
            return std::string();
        },
        [&](const kt::Player& player, const std::string& dir) {
            const bool root = player.kind == kt::PlayerKind::Root;
            const struct {
                const char* what;
                std::string target;
                bool written_by_root;
                int error;
            } rows[] = {
                {"into a missing folder", dir + "/gone/game.sav", false, ENOENT},
                {"into a folder that takes no new file", dir + "/closed/game.sav", true, EACCES},
            };
            std::string failed;
            for (const auto& row : rows) {
                const std::string at = std::string(row.what) + ": ";
                const std::string link = dir + "/link.sav", saved = dir + "/bin/saves/game.sav";
                unlink(link.c_str());
                unlink(saved.c_str());
                if (symlink(row.target.c_str(), link.c_str()) != 0 || symlink(row.target.c_str(), saved.c_str()) != 0)
                    return at + "no links";
                const bool writes = root && row.written_by_root;
                const std::string reason = row.error == ENOENT ? std::strerror(ENOENT)
                                                               : dir + "/closed: " + std::strerror(EACCES);
                // The headless run's save.
                const host_rig::RunResult r =
                    host_rig::run_main({dir + "/game.nes", "--frames", "2", "--save-file", link});
                const std::string line = "cannot write save " + link + "; there was no previous file: " + reason + "\n";
                if (r.code != (writes ? 0 : 2)) failed += at + "headless exit " + std::to_string(r.code) + ": " + r.err;
                if (!writes && r.err.find(line) == std::string::npos) failed += at + "headless said " + r.err;
                if (writes) unlink(row.target.c_str());
                // The window's save at its exit.
                const int code = run_window_once(dir);
                const std::string said = kt::read_text(dir + "/err.txt");
                const std::string window_line =
                    "cannot write save " + saved + "; there was no previous file: " + reason + "\n";
                if (code != (writes ? 0 : 2)) failed += at + "window exit " + std::to_string(code) + ": " + said;
                if (!writes && said.find(window_line) == std::string::npos) failed += at + "window said " + said;
                if (writes) unlink(row.target.c_str());
            }
            return failed;
        });
}

// The window's presented pictures: --present-out alone (the window writes
// them only as a series) is refused before the run with a line that says so;
// a picture of the series that cannot be written is said, and the run ends
// with code 2, as any output's does.
TEST_F(RefusalReasons, TheWindowsPresentedPicturesSayWhatFailed) {
    const std::string err = dir_.file("err.txt");
    // No replay beside the build's program.
    const std::vector<std::string> env = {"TARVIK_NO_LAUNCHER=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                          "TARVIK_REPLAY_RECORD=0"};
    const std::vector<std::string> window = {KESTROVA_INTERP_EXE, rom_, "--no-save", "--config",
                                             dir_.file("config.ini"), "--hidden", "--exit-after", "3"};
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string said;
    } rows[] = {
        {"--present-out alone",
         {"--present-out", dir_.file("p.png")},
         "--present-out: the window writes its pictures every --present-every N frames; give N above 0\n"},
        {"a series into a missing folder",
         {"--present-out", dir_.file("nofolder/p.png"), "--present-every", "1"},
         "cannot write " + dir_.file("nofolder/p_0000")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> args = window;
        args.insert(args.end(), row.args.begin(), row.args.end());
        const int code = run_exe_with(args, env, err);
        const std::string said = kt::read_text(err);
        EXPECT_EQ(code, 2) << said;
        const size_t at = said.find(row.said);
        ASSERT_NE(at, std::string::npos) << said;
        // A picture of the series: its numbered name, and the reason.
        const std::string line = said.substr(at, said.find('\n', at) - at);
        if (row.args.size() > 2) {
            EXPECT_TRUE(starts_and_ends(line, row.said, std::string(".png: ") + std::strerror(ENOENT))) << said;
        }
    }
    EXPECT_FALSE(host_rig::exists(dir_.file("p.png")));
}

// The window's settings file in a folder that is not there: the first write
// at the start and the one at the window's end meet the same cause, which is
// said once. Without a display (none named, or one no server has), no box is
// shown for the window that cannot open, nor for content that cannot start:
// no dialog program is started (one stands first on PATH here, and would
// leave its mark).
TEST_F(RefusalReasons, ASettingsFileInAMissingFolderIsSaidOnceAndNoDisplayShowsNoBox) {
    const std::string err = dir_.file("err.txt"), bin = dir_.file("dialogs"), mark = dir_.file("dialog-ran");
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    for (const char* name : {"zenity", "kdialog"}) {
        const std::string script = bin + "/" + name;
        const std::string text = "#!/bin/sh\necho " + std::string(name) + " >> '" + mark + "'\nexit 1\n";
        host_rig::write_bytes(script, std::vector<u8>(text.begin(), text.end()));
        ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    }
    const char* path = std::getenv("PATH");
    const std::string config = dir_.file("nofolder/config.ini");
    const std::string line = "cannot write the settings file " + config + ": " + std::strerror(ENOENT) + "\n";
    const std::string junk = dir_.file("junk.nes");
    host_rig::write_bytes(junk, {'n', 'o', 't', ' ', 'a', ' ', 'g', 'a', 'm', 'e'});
    const std::vector<std::string> window = {"TARVIK_NO_LAUNCHER=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    // SDL finds no display and falls back to a driver that shows nothing.
    const std::vector<std::string> none = {"TARVIK_NO_LAUNCHER=1", "DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="};
    const struct {
        const char* what;
        std::vector<std::string> env;
        std::string content;
        int code;
    } rows[] = {
        {"the window runs", window, rom_, 0},
        {"no display", none, rom_, 2},
        {"a display no server has",
         {"TARVIK_NO_LAUNCHER=1", "DISPLAY=:987", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="},
         rom_,
         2},
        {"no display, content that cannot start", none, junk, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> env = row.env;
        env.push_back("PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin"));
        env.push_back("TARVIK_REPLAY_RECORD=0");  // no replay beside the build's program
        // SDL's start-up reaches D-Bus, whose client library keeps an allocation
        // for the life of the process: the leak check would take the exit code.
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        const int code = run_exe_with(
            {KESTROVA_INTERP_EXE, row.content, "--no-save", "--config", config, "--exit-after", "2"}, env, err);
        const std::string said = kt::read_text(err);
        EXPECT_EQ(code, row.code) << said;
        EXPECT_LE(count_of(said, line), 1u) << said;
        if (row.content == rom_) {
            EXPECT_EQ(count_of(said, line), 1u) << said;
        }
        EXPECT_FALSE(host_rig::exists(mark)) << kt::read_text(mark);
    }
}

}  // namespace
