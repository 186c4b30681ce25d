// A save the player cannot read, met as the game starts in its window: the
// game does not start, and the refusal is not left to standard error, which a
// player who started the game from the desktop never sees. It is shown where
// the player looks, in the "Cannot start game" box, whether the launcher's
// PLAY handed the game over (the launcher then gone) or the launcher was
// skipped; the run ends with 2, the save as it was. Nor is any other refusal
// of the start once the game was handed over. The players: an ordinary user,
// the save one of root's (0600, as a run of root's in the same game folder
// leaves it; in a run of the user's own, their own file that no one may
// read), and root, a folder at the save's name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/box_look.h"
#include "tests/host/host_rig.h"
#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/support/each_player.h"
#include "tests/support/other_user.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/testing.h"
#include "tests/support/unix_socket.h"
#include "tests/support/x_server.h"

namespace {

// Under the sanitizers, the leak check of a program that opened GL is left
// out, as the suite leaves it out of its display tests.
const char kNoLeakCheck[] = "ASAN_OPTIONS=detect_leaks=0";

// The game in `dir` as `player` (kt::launch_in).
pid_t launch_as(const kt::Player& player, const std::string& dir, const std::vector<std::string>& words,
                const std::vector<std::string>& env) {
    return kt::launch_in(dir, words, env, [&] { return !player.switched || kt::become_player(player, ""); });
}

size_t times_in(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
    return n;
}

// The player's game folder: the game build and its cartridge, and a save
// beside it that the player cannot read (planted by the test's process).
// The save's path, and the reason the game gives; "" with `why` when it
// could not be made.
std::string plant_game(const kt::Player& player, const std::string& dir, std::string* reason, std::string* why) {
    const std::string cart = dir + "/kestrova-demo.nes", saves = dir + "/saves", save = saves + "/kestrova-demo.sav";
    std::error_code ec;
    if (kt::players_copy_of(KESTROVA_GAME_EXE, dir).empty() ||
        !std::filesystem::copy_file(KESTROVA_DEMO_CART, cart, ec) || chmod(cart.c_str(), 0644) != 0 ||
        mkdir(saves.c_str(), 0755) != 0) {
        *why = "no copy of the game build and its cartridge";
        return "";
    }
    if (player.kind == kt::PlayerKind::Root) {
        *reason = std::strerror(EISDIR);
        if (mkdir(save.c_str(), 0755) != 0) *why = "no folder at the save's name";
    } else {
        // Root's save, as root's run left it; in a run of the player's own,
        // the player's save that no one may read.
        *reason = std::strerror(EACCES);
        host_rig::write_bytes(save, std::vector<u8>(8192, 0x5A));
        if (chmod(save.c_str(), geteuid() == 0 ? 0600 : 0000) != 0) *why = "no save to plant";
    }
    if (player.switched && (chown(dir.c_str(), player.uid, player.gid) != 0)) *why = "no folder of the player's";
    return why->empty() ? save : "";
}

// A row played by each player (root, and the ordinary user) in a game folder
// of the player's own (plant_game's), given the save and the reason the game
// gives for it. A player this run cannot be is not played.
using GameRow = std::function<void(const kt::Player& player, const kt::ScratchDir& dir, const std::string& save,
                                   const std::string& reason)>;
void in_each_players_game(const GameRow& row) {
    for (const kt::PlayerKind kind : {kt::PlayerKind::Root, kt::PlayerKind::User}) {
        SCOPED_TRACE(kt::player_name(kind));
        kt::Player player;
        std::string why;
        if (!kt::player_for(kind, &player, &why)) {
            testing::Test::RecordProperty(std::string(kt::player_name(kind)) + " not played", why);
            continue;
        }
        const std::string base = kt::players_base(player.switched, &why);
        ASSERT_FALSE(base.empty()) << why;
        kt::ScratchDir dir(base);
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        std::string reason;
        const std::string save = plant_game(player, dir.path(), &reason, &why);
        ASSERT_NE(save, "") << why;
        row(player, dir, save, reason);
    }
}

// With the launcher skipped: the box's dialog program (a compositor listens
// at WAYLAND_DISPLAY, where SDL's box is a dialog program's) is given the
// save's refusal as the box's text; the game ends with 2 without starting.
// So is any other refusal of the start once the game was handed over (a
// value of the command line judged only then): the box says that it could
// not start and where why is said.
TEST(SaveRefusal, ARefusedStartIsShownInTheBox) {
    in_each_players_game([&](const kt::Player& player, const kt::ScratchDir& dir, const std::string& save,
                             const std::string& reason) {
        // The dialog programs, which note the box's words and answer as a
        // closed box.
        const std::string bin = dir.file("dialogs"), mark = dir.file("box.txt");
        ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
        for (const char* name : {"zenity", "kdialog"}) {
            const std::string text =
                "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + mark + "'\nexit 0\n";
            host_rig::write_bytes(bin + "/" + name, std::vector<u8>(text.begin(), text.end()));
            ASSERT_EQ(chmod((bin + "/" + name).c_str(), 0755), 0);
        }
        // The compositor: a socket named by its whole path, which the player
        // may connect to.
        const std::string compositor = dir.file("w");
        if (compositor.size() >= 108) GTEST_SKIP() << "the folder's path leaves a socket no room: " << compositor;
        const int listening = kt::bind_unix_socket(compositor, true);
        ASSERT_GE(listening, 0) << std::strerror(errno);
        ASSERT_EQ(chmod(compositor.c_str(), 0777), 0);
        const char* path = std::getenv("PATH");
        const struct {
            const char* what;
            std::vector<std::string> words;
            std::string said;  // on standard error
            std::string box;   // the box's text
        } rows[] = {
            {"a save the player cannot read",
             {},
             "cannot read save " + save + ": " + reason,
             "cannot read save " + save + ": " + reason + "\nThe game is not started without its save."},
            {"a value judged after the hand-over",
             {"--no-save", "--align", "9"},
             "--align: 0..3 for this region",
             "The game could not start; why is said on standard error."},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.what);
            unlink(mark.c_str());
            std::vector<std::string> words = {dir.file("kestrova"), "--skip-launcher", "--config",
                                              dir.file("config.ini")};
            words.insert(words.end(), row.words.begin(), row.words.end());
            const pid_t game =
                launch_as(player, dir.path(), words,
                          {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY=" + compositor, "TARVIK_NO_LAUNCHER",
                           "HOME=" + dir.path(), "PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin"), kNoLeakCheck});
            ASSERT_GT(game, 0);
            const kt::ChildEnd end = kt::wait_while_working(game);
            const std::string err = kt::read_text(dir.file("err.txt"));
            EXPECT_TRUE(end.ended) << end.why << "\n" << err;
            EXPECT_EQ(end.code(), 2) << err;
            EXPECT_EQ(times_in(err, row.said + "\n"), 1u) << err;
            const std::string box = kt::read_text(mark);
            EXPECT_EQ(times_in(box, "\nCannot start game\n"), 1u) << "one box, the start's refusal:\n" << box;
            EXPECT_NE(box.find("\n" + row.box + "\n"), std::string::npos) << "the box does not say why:\n" << box;
            EXPECT_EQ(kt::read_text(dir.file("out.txt")).find("ppu: implementation"), std::string::npos)
                << "the game started";
        }
        close(listening);
        if (player.kind == kt::PlayerKind::User) {
            // In a run of the player's own the save is the player's, kept from
            // everyone: the test, that player too, opens it again to read it.
            if (geteuid() != 0) EXPECT_EQ(chmod(save.c_str(), 0600), 0) << std::strerror(errno);
            EXPECT_EQ(host_rig::read_bytes(save), std::vector<u8>(8192, 0x5A)) << "the save was changed";
        }
    });
}

// The launcher's PLAY pressed, on an X server of the test's own: the
// launcher closes and the box comes up in its place, shown by a process
// under the game's child; closed (its client cut off), the run ends with 2,
// the game never started.
TEST(SaveRefusal, PlayLeadsToTheBoxWhereTheSaveCannotBeRead) {
    kt::TestXServer x(640, 480);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const box_look::Screen screen(x.display());
    ASSERT_TRUE(screen.connected()) << "no connection to " << x.display();
    in_each_players_game([&](const kt::Player& player, const kt::ScratchDir& dir, const std::string& save,
                             const std::string& reason) {
        const pid_t game = launch_as(
            player, dir.path(), {dir.file("kestrova"), "--launcher", "--config", dir.file("config.ini")},
            {"SDL_VIDEODRIVER=x11", "DISPLAY=" + x.display(), "WAYLAND_DISPLAY", "TARVIK_NO_LAUNCHER",
             "HOME=" + dir.path(), "LIBGL_ALWAYS_SOFTWARE=1", "TVQ_SCRIPT=wait-ready;wait:30;key:Return;wait:100000000",
             // The dialog program starts no bus of its own.
             "DBUS_SESSION_BUS_ADDRESS=disabled:", "NO_AT_BRIDGE=1", kNoLeakCheck});
        ASSERT_GT(game, 0);
        // The box, once it is up, looked for while the game works (the
        // launcher's start under the sanitizers takes minutes at most).
        kt::ChildWait start;
        start.limit_ms = 300000;
        kt::WorkWatch watch(game, start);
        box_look::Box box;
        std::string given_up;
        while (!(box = box_look::look(game, screen)).up() && kt::process_runs(game) &&
               (given_up = watch.given_up()).empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const bool shown = box.up();
        // Closed: every window then shown is cut off (the launcher's may
        // still be there as the box comes up), until the game has ended.
        const kt::ChildEnd end = kt::wait_while_working(game, {}, [&] {
            if (shown) screen.cut_off(box_look::look(game, screen).windows);
        });
        const std::string err = kt::read_text(dir.file("err.txt")), out = kt::read_text(dir.file("out.txt"));
        EXPECT_TRUE(shown) << "no box after PLAY (" << (given_up.empty() ? "the game ended first" : given_up)
                           << "): " << box.seen() << "\n"
                           << err;
        EXPECT_TRUE(end.ended) << end.why << "\n" << err;
        EXPECT_EQ(end.code(), 2) << err;
        EXPECT_NE(out.find("[launcher] SDL runtime"), std::string::npos) << "no launcher came first:\n" << out;
        EXPECT_EQ(times_in(err, "cannot read save " + save + ": " + reason + "\n"), 1u) << err;
        EXPECT_EQ(out.find("ppu: implementation"), std::string::npos) << "the game started";
        EXPECT_EQ(screen.clears(), "none") << "a window is still shown after the run";
    });
}

}  // namespace
