// Each player's turn at a check, in a child process and a folder of its own.
#include "tests/support/each_player.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/scratch_dir.h"

namespace kt {

void as_each_player(const PlayerStep& check) { as_each_player(nullptr, check, nullptr); }

void as_each_player(const PlayerStep& plant, const PlayerStep& check, const PlayerStep& after) {
    std::string why, unplayed;
    for (PlayerKind kind : {PlayerKind::Root, PlayerKind::User}) {
        SCOPED_TRACE(player_name(kind));
        Player player;
        // A player that cannot be had is noted and passed over, so the other one still gets its
        // turn.
        if (!player_for(kind, &player, &why)) {
            unplayed += std::string(player_name(kind)) + " player not played: " + why + "\n";
            continue;
        }
        const std::string base = players_base(player.switched, &why);
        if (base.empty() && player.switched) {
            unplayed += std::string(player_name(kind)) + " player not played: " + why + "\n";
            continue;
        }
        // Reached with an empty base only when the player is not switched: that fails the row
        // instead of skipping it.
        ASSERT_FALSE(base.empty()) << why;
        ScratchDir dir(base);
        // chmod sets the mode whatever the umask is, so other users can enter the folder.
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        if (player.switched) {
            ASSERT_EQ(chown(dir.path().c_str(), player.uid, player.gid), 0);
        }
        const std::string planted = plant ? plant(player, dir.path()) : "";
        // A plant step that failed leaves the check unrun, with an empty outcome in its place.
        const ChildOutcome r =
            planted.empty() ? as_player(player, "", [&] { return check(player, dir.path()); }) : ChildOutcome{};
        // Runs before the assertions, since a failed ASSERT_EQ returns at once and would leave
        // what the plant step started.
        const std::string ended = after ? after(player, dir.path()) : "";
        ASSERT_EQ(planted, "");
        EXPECT_TRUE(r.ended) << "the check did not end: " << r.stuck;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(ended, "");
    }
    // What was played still fails the row; one that passed only for one
    // player is not reported as passed.
    if (!unplayed.empty()) GTEST_SKIP() << unplayed;
}

bool players_folder(const Player& player, const std::string& path, mode_t mode) {
    // The mode is opened up last, once the folder is the player's; a folder already at `path`
    // makes mkdir fail, and so the whole call.
    return mkdir(path.c_str(), 0700) == 0 && chown(path.c_str(), player.uid, player.gid) == 0 &&
           chmod(path.c_str(), mode) == 0;
}

std::string players_copy_of(const std::string& program, const std::string& dir) {
    // Only the last name is kept: /build/bin/game copied into /scratch becomes /scratch/game.
    const std::string copy = dir + "/" + std::filesystem::path(program).filename().string();
    std::error_code ec;
    if (!std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing, ec) ||
        chmod(copy.c_str(), 0755) != 0)
        return "";
    return copy;
}

}  // namespace kt
