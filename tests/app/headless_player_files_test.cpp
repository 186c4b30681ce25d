// The headless run's files as a player has them: a cartridge reached through a
// link root put in the player's home, the outputs written into the player's
// own file in a folder of the player's that takes no new file (and never into
// one with a second name another user gave it), and no output into what the
// run opened itself. Each played by root and by an ordinary user (umask 002)
// in a child, in a folder whose folders above no one else may change.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/app_rig.h"
#include "tests/host/host_rig.h"
#include "tests/support/child_start.h"
#include "tests/support/each_player.h"
#include "tests/support/other_user.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/testing.h"

namespace {

// The built program (its copy in `dir`, which the row's plant step makes: the
// build tree may be closed to the player) as a player starts it from a shell,
// in `dir`: holding only
// its standard input and output (nowhere) and error (a file, handed back),
// and `held` further descriptors from 3 up (nowhere), as a shell's
// redirections give a program.
host_rig::RunResult run_fresh(const std::string& dir, const std::vector<std::string>& args, int held = 0) {
    std::vector<std::string> words = {dir + "/kestrova-interp"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::string err = dir + "/err.txt";
    std::fflush(nullptr);
    const pid_t pid = kt::start_child();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY), out = open("/dev/null", O_WRONLY);
        const int said = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || said < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(said, 2) < 0) _exit(127);
        if (close_range(3, ~0u, 0) != 0)
            for (int fd = 3; fd < 1024; ++fd) close(fd);
        for (int fd = 3; fd < 3 + held; ++fd)
            if (dup2(1, fd) != fd) _exit(127);
        if (chdir(dir.c_str()) != 0 || setenv("HOME", dir.c_str(), 1) != 0) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    host_rig::RunResult r{-1, "", ""};
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.code = WEXITSTATUS(status);
    r.err = kt::read_text(err);
    unlink(err.c_str());
    return r;
}

u32 le32(const std::string& b, size_t at) {
    return static_cast<u32>(static_cast<u8>(b[at])) | static_cast<u32>(static_cast<u8>(b[at + 1])) << 8 |
           static_cast<u32>(static_cast<u8>(b[at + 2])) << 16 | static_cast<u32>(static_cast<u8>(b[at + 3])) << 24;
}

// A link root put in the player's home (`~/roms -> /srv/roms`, made with sudo)
// is followed as the home's owner's own: the cartridge behind it loads.
TEST(HeadlessPlayerFiles, ACartridgeLoadsThroughRootsLinkInThePlayersHome) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to put root's link in a player's home";
    kt::as_each_player(
        [](const kt::Player& player, const std::string& dir) {
            const std::string roms = dir + "/roms";
            if (mkdir(roms.c_str(), 0755) != 0) return std::string("no folder of root's");
            host_rig::write_bytes(roms + "/game.nes", kt::looping_image(kt::InesSpec{}));
            if (!kt::players_folder(player, dir + "/home", 0755)) return std::string("no home");
            if (symlink(roms.c_str(), (dir + "/home/roms").c_str()) != 0) return std::string("no link of root's");
            return std::string();
        },
        [](const kt::Player&, const std::string& dir) {
            const host_rig::RunResult r = host_rig::run_main({dir + "/home/roms/game.nes", "--frames", "2"});
            return r.code == 0 ? std::string() : "exit " + std::to_string(r.code) + ": " + r.err;
        });
}

// Each kind of output into the player's own file in a folder of the player's
// that takes no new file: the dump at the end, the picture, a state at its
// frame, a file written as the run goes and the capture log (merged with what
// the old file held, none of which is a record). The run ends well and the file
// holds the output, nothing of the old file left (root, who may add to any
// folder, puts a new file there). An output the player keeps opens the file no
// wider than it was: a private one stays private.
TEST(HeadlessPlayerFiles, EachOutputGoesIntoThePlayersOwnFileInAFolderThatTakesNoNewOne) {
    struct Row {
        std::vector<std::string> option;  // the output's path follows
        std::string head;                 // how the output begins
        mode_t old;                       // the old file's
        mode_t mode;                      // the file's afterwards: a state is private
    };
    const Row rows[] = {
        {{"--ring-out"}, "# cyc event ring:", 0644, 0644},
        {{"--screenshot"}, "\x89PNG", 0644, 0644},
        {{"--state-frame", "1", "--state-out"}, "hw.tick", 0644, 0600},
        {{"--hash-out"}, "", 0644, 0644},
        {{"--capture-log"}, "# RAM code that ran on the interpreter", 0644, 0644},
        {{"--ring-out"}, "# cyc event ring:", 0600, 0600},
        {{"--capture-log"}, "# RAM code that ran on the interpreter", 0600, 0600},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.option.back() + " over a file of mode " + std::to_string(row.old));
        kt::as_each_player(
            [&row](const kt::Player& player, const std::string& dir) {
                host_rig::write_bytes(dir + "/game.nes", kt::looping_image(kt::InesSpec{}));
                const std::string ro = dir + "/ro", out = ro + "/out";
                if (!kt::players_folder(player, ro, 0755)) return std::string("no folder");
                host_rig::write_bytes(out, std::vector<u8>(100000, 'T'));
                if (chown(out.c_str(), player.uid, player.gid) != 0 || chmod(out.c_str(), row.old) != 0 ||
                    chmod(ro.c_str(), 0555) != 0)
                    return std::string("no file of the player's in a closed folder");
                return std::string();
            },
            [&row](const kt::Player&, const std::string& dir) {
                if (chdir(dir.c_str()) != 0) return std::string("cannot enter the folder");
                std::vector<std::string> args = {"game.nes", "--frames", "2"};
                args.insert(args.end(), row.option.begin(), row.option.end());
                args.push_back("ro/out");
                const host_rig::RunResult r = host_rig::run_main(args);
                if (r.code != 0) return "exit " + std::to_string(r.code) + ": " + r.err;
                const std::string now = kt::read_text(dir + "/ro/out");
                if (now.empty() || now.rfind(row.head, 0) != 0) return "not the output: " + now.substr(0, 80);
                if (now.find("TTTT") != std::string::npos) return std::string("the old file's tail is left");
                struct stat st;
                if (stat((dir + "/ro/out").c_str(), &st) != 0 || (st.st_mode & 0777) != row.mode)
                    return "mode " + std::to_string(st.st_mode & 0777);
                return std::string();
            });
    }
}

// Every output at the name of the player's own earlier file keeps that file's
// bits and its group, whether it is written whole at the end or as the run
// goes: a file the player closed to others (0600, 0640) is not opened to them
// by the next run, nor one the player shares with a second group of theirs
// handed to the group new files take. A state is private whatever the old
// file was (its group then reads nothing). One run per old mode and group,
// each output at a file of its own in the player's folder, which takes new
// files.
TEST(HeadlessPlayerFiles, EachOutputKeepsTheBitsOfThePlayersEarlierFile) {
    struct Row {
        std::vector<std::string> option;  // the output's path follows
        const char* name;
        bool private_state;  // always 0600
    };
    const Row rows[] = {
        {{"--wav-out"}, "out.wav", false},
        {{"--hash-out"}, "hash.txt", false},
        {{"--frame-log"}, "frames.log", false},
        {{"--trace-frame", "1", "--trace-out"}, "trace.txt", false},
        {{"--screenshot"}, "shot.png", false},
        {{"--present-out"}, "present.png", false},
        {{"--ring-out"}, "ring.txt", false},
        {{"--mem-frame", "1", "--mem-out"}, "mem.txt", false},
        {{"--miss-log"}, "miss.txt", false},
        {{"--capture-log"}, "capture.txt", false},
        {{"--ram-view-list"}, "views.txt", false},
        {{"--state-frame", "1", "--state-out"}, "state.bin", true},
    };
    const struct {
        mode_t mode;
        bool second_group;  // the player's further group (their own where they have none)
        const char* what;
    } olds[] = {
        {0600, false, "old files of mode 0600"},
        {0640, false, "old files of mode 0640"},
        {0640, true, "old files of mode 0640 in a second group of the player's"},
    };
    for (const auto& each : olds) {
        SCOPED_TRACE(each.what);
        const mode_t old = each.mode;
        gid_t group = 0;  // the old files' group, set for each player
        kt::as_each_player(
            [&](const kt::Player& player, const std::string& dir) {
                host_rig::write_bytes(dir + "/game.nes", kt::looping_image(kt::InesSpec{}));
                group = each.second_group && player.second_gid != static_cast<gid_t>(-1) ? player.second_gid
                                                                                          : player.gid;
                for (const Row& row : rows) {
                    const std::string path = dir + "/" + row.name;
                    const std::string text = "# the player's earlier file\n";
                    host_rig::write_bytes(path, std::vector<u8>(text.begin(), text.end()));
                    if (chown(path.c_str(), player.uid, group) != 0 || chmod(path.c_str(), old) != 0)
                        return std::string("no earlier file of the player's");
                }
                return std::string();
            },
            [&](const kt::Player&, const std::string& dir) {
                if (chdir(dir.c_str()) != 0) return std::string("cannot enter the folder");
                std::vector<std::string> args = {"game.nes", "--frames", "3"};
                for (const Row& row : rows) {
                    args.insert(args.end(), row.option.begin(), row.option.end());
                    args.push_back(row.name);
                }
                const host_rig::RunResult r = host_rig::run_main(args);
                if (r.code != 0) return "exit " + std::to_string(r.code) + ": " + r.err;
                std::string failed;
                for (const Row& row : rows) {
                    struct stat st;
                    const mode_t want = row.private_state ? 0600 : old;
                    if (stat((dir + "/" + row.name).c_str(), &st) != 0 || (st.st_mode & 07777) != want) {
                        char mode[16];
                        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
                        failed += row.option.back() + ": mode " + mode + "\n";
                    } else if (!row.private_state && st.st_gid != group) {
                        failed += row.option.back() + ": group " + std::to_string(st.st_gid) + ", not " +
                                  std::to_string(group) + "\n";
                    }
                    else if (kt::read_text(dir + "/" + row.name).rfind("# the player's earlier file", 0) == 0)
                        failed += row.option.back() + ": not written\n";
                }
                return failed;
            });
    }
}

// Another user's second name for the player's 0600 file, in a folder of
// theirs the player may not add to (made under a umask of 002, so open to
// their own group), is no output of the player's: the run's exit dump and its
// picture there leave the player's file as it was, and the ordinary player's
// run fails saying why. Root, who may add to the folder, puts a new file at
// the name. The other user's symbolic link at the same place is refused for
// both, and so is the same link in a folder only they may change: no output,
// one written whole at the end or one written as the run goes (a WAV, a
// trace, a frame log), goes through another user's link into the player's
// own file, or puts a new file in its place. Without another user (a run as
// an ordinary user) the second name is the player's own, in its own folder
// that takes no new file.
TEST(HeadlessPlayerFiles, NoOutputGoesIntoThePlayersFileByASecondName) {
    kt::OtherUser other;
    std::string no_other;
    const bool have_other = kt::other_user(&other, &no_other);
    const std::string secret = "PRIVATE";
    kt::as_each_player(
        [&](const kt::Player& player, const std::string& dir) {
            host_rig::write_bytes(dir + "/game.nes", kt::looping_image(kt::InesSpec{}));
            if (kt::players_copy_of(KESTROVA_INTERP_EXE, dir).empty()) return std::string("no copy of the program");
            const std::string own = dir + "/secret", out = dir + "/out";
            host_rig::write_bytes(own, std::vector<u8>(secret.begin(), secret.end()));
            if (chown(own.c_str(), player.uid, player.gid) != 0 || chmod(own.c_str(), 0600) != 0)
                return std::string("no file of the player's");
            const uid_t owner = have_other ? other.uid : player.uid;
            const gid_t group = have_other ? other.gid : player.gid;
            if (mkdir(out.c_str(), 0755) != 0 || link(own.c_str(), (out + "/ring.txt").c_str()) != 0 ||
                link(own.c_str(), (out + "/shot.png").c_str()) != 0 || chown(out.c_str(), owner, group) != 0)
                return std::string("no second names");
            if (have_other && (symlink(own.c_str(), (out + "/link.txt").c_str()) != 0 ||
                               lchown((out + "/link.txt").c_str(), owner, group) != 0))
                return std::string("no link of the other user's");
            if (chmod(out.c_str(), have_other ? 0775 : 0555) != 0) return std::string("no folder");
            // The same link in a folder of theirs that only they may change.
            const std::string theirs = dir + "/theirs";
            if (have_other &&
                (mkdir(theirs.c_str(), 0755) != 0 || symlink(own.c_str(), (theirs + "/link.txt").c_str()) != 0 ||
                 lchown((theirs + "/link.txt").c_str(), owner, group) != 0 || chown(theirs.c_str(), owner, group) != 0))
                return std::string("no folder of the other user's");
            return std::string();
        },
        [&](const kt::Player& player, const std::string& dir) {
            struct Row {
                std::vector<std::string> option;  // the output's path follows
                const char* name;                 // in the player's folder
                std::string refusal;              // "": written, as a new file at the name
            };
            const std::string at = dir + "/out/";
            std::vector<Row> rows = {
                {{"--ring-out"}, "out/ring.txt", at + "ring.txt has 3 names; not written into"},
                {{"--screenshot"}, "out/shot.png", at + "shot.png has 3 names; not written into"},
            };
            if (player.uid == 0) rows[0].refusal = rows[1].refusal = "";
            if (have_other) {
                rows.push_back({{"--ring-out"},
                                "out/link.txt",
                                at + "link.txt is a link of another user (user " + std::to_string(other.uid) +
                                    "), and " + dir + "/out may be written by its group or by others; not followed"});
                const std::string through = dir +
                                            "/secret is a file of this user's, reached through a link of another "
                                            "user (user " +
                                            std::to_string(other.uid) + "); not written";
                // The outputs written whole at the end, and those opened as
                // the run starts and written as it goes.
                for (const std::vector<std::string>& option :
                     std::vector<std::vector<std::string>>{{"--ring-out"},
                                                           {"--screenshot"},
                                                           {"--wav-out"},
                                                           {"--trace-frame", "0", "--trace-out"},
                                                           {"--frame-log"}})
                    rows.push_back({option, "theirs/link.txt", through});
            }
            std::string failed;
            for (const Row& row : rows) {
                const std::string path = dir + "/" + row.name;
                std::vector<std::string> args = {"game.nes", "--headless", "--frames", "3"};
                args.insert(args.end(), row.option.begin(), row.option.end());
                args.push_back(path);
                const host_rig::RunResult r = run_fresh(dir, args);
                const std::string said = row.option.back() + " " + row.name + ": ";
                if (kt::read_text(dir + "/secret") != secret) {
                    failed += said + "the player's file was written into or replaced\n";
                    break;
                }
                if (row.refusal.empty() ? r.code != 0 : r.code != 2)
                    failed += said + "exit " + std::to_string(r.code) + ": " + r.err + "\n";
                if (!row.refusal.empty() && r.err.find(row.refusal) == std::string::npos)
                    failed += said + "the refusal says: " + r.err + "\n";
            }
            return failed;
        });
    if (!have_other) GTEST_SKIP() << no_other;
}

// The run's own descriptors are those it was given: a name for one it opened
// itself (/proc/self/fd/N, where its WAV, its trace or its frame log may be)
// takes no exit dump. The run fails saying why, its WAV stays whole and its
// trace and frame log hold nothing of the dump. A run given descriptors up to
// 11 opens its own from 12 up: a number of two digits is judged as one of one.
TEST(HeadlessPlayerFiles, TheExitDumpGoesIntoNoDescriptorTheRunOpenedItself) {
    kt::as_each_player(
        [](const kt::Player&, const std::string& dir) {
            host_rig::write_bytes(dir + "/game.nes", kt::looping_image(kt::InesSpec{}));
            return kt::players_copy_of(KESTROVA_INTERP_EXE, dir).empty() ? std::string("no copy of the program")
                                                                         : std::string();
        },
        [](const kt::Player&, const std::string& dir) {
            std::string failed;
            for (int held : {0, 9}) {
                int reached = 0;  // runs whose dump named a descriptor the run had open
                for (int n = 3 + held; n <= 7 + held; ++n) {
                    const std::string name = "/proc/self/fd/" + std::to_string(n), row = name + ": ";
                    for (const char* file : {"w.wav", "t.txt", "f.log"}) unlink((dir + "/" + file).c_str());
                    const host_rig::RunResult r =
                        run_fresh(dir,
                                  {"game.nes", "--headless", "--frames", "3", "--wav-out", "w.wav", "--trace-out",
                                   "t.txt", "--trace-frame", "0", "--frame-log", "f.log", "--ring-out", name},
                                  held);
                    if (r.code != 2) failed += row + "exit " + std::to_string(r.code) + ": " + r.err + "\n";
                    if (r.err.find("cannot write " + name + ": ") == std::string::npos)
                        failed += row + "not said: " + r.err + "\n";
                    // Open or not, the number is refused for what it is, never
                    // looked for as a file to make.
                    if (r.err.find(", which this run ") == std::string::npos)
                        failed += row + "not refused as a descriptor: " + r.err + "\n";
                    if (r.err.find("which this run opened itself") != std::string::npos) ++reached;
                    const std::string wav = kt::read_text(dir + "/w.wav");
                    if (!wav.empty() &&
                        (wav.size() < 44 || le32(wav, 4) != wav.size() - 8 || le32(wav, 40) != wav.size() - 44))
                        failed += row + "the WAV is not whole\n";
                    for (const char* file : {"t.txt", "f.log"})
                        if (kt::read_text(dir + "/" + file).find("# cyc event ring") != std::string::npos)
                            failed += row + "the dump went into " + file + "\n";
                }
                if (reached == 0)
                    failed +=
                        "given " + std::to_string(3 + held) + " descriptors: no run named a descriptor it had open\n";
            }
            return failed;
        });
}

}  // namespace
