// The headless run's files as a player has them: a cartridge reached through a
// link root put in the player's home, and the outputs written into the
// player's own file in a folder of the player's that takes no new file. Each
// played by root and by an ordinary user (umask 002) in a child, in a folder
// whose folders above no one else may change.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/app/app_rig.h"
#include "tests/host/host_rig.h"
#include "tests/support/each_player.h"
#include "tests/support/other_user.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/testing.h"

namespace {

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
// folder, puts a new file there).
TEST(HeadlessPlayerFiles, EachOutputGoesIntoThePlayersOwnFileInAFolderThatTakesNoNewOne) {
    struct Row {
        std::vector<std::string> option;  // the output's path follows
        std::string head;                 // how the output begins
    };
    const Row rows[] = {
        {{"--ring-out"}, "# cyc event ring:"},
        {{"--screenshot"}, "\x89PNG"},
        {{"--state-frame", "1", "--state-out"}, "hw.tick"},
        {{"--hash-out"}, ""},
        {{"--capture-log"}, "# RAM code that ran on the interpreter"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.option.back());
        kt::as_each_player(
            [](const kt::Player& player, const std::string& dir) {
                host_rig::write_bytes(dir + "/game.nes", kt::looping_image(kt::InesSpec{}));
                const std::string ro = dir + "/ro", out = ro + "/out";
                if (!kt::players_folder(player, ro, 0755)) return std::string("no folder");
                host_rig::write_bytes(out, std::vector<u8>(100000, 'T'));
                if (chown(out.c_str(), player.uid, player.gid) != 0 || chmod(out.c_str(), 0644) != 0 ||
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
                return std::string();
            });
    }
}

}  // namespace
