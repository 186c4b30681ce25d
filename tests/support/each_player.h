// A check played by each player: root with umask 022 and an ordinary user
// with umask 002, each in a child process and in a folder of its own whose
// folders above no one else may change.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>

#include "tests/support/other_user.h"

namespace kt {

// One step of a row, given the player and its folder; says what failed, ""
// when all held.
using PlayerStep = std::function<std::string(const Player& player, const std::string& dir)>;

// Runs `check` as each player in a child process, in a folder of the player's
// own (0755). `plant`, when given, runs first in this process in that folder
// (what root or another user put there, in a run as root); `after`, when
// given, once the child is done (a racer ended, what the other user holds
// looked at). A player this run cannot be, or that no folder it may reach can
// be had for, is not played: the row then ends skipped with the reason.
void as_each_player(const PlayerStep& check);
void as_each_player(const PlayerStep& plant, const PlayerStep& check, const PlayerStep& after = nullptr);

// Makes the folder `path` the player's (root's, for root) with `mode`; run by
// the test's own process, as a plant step does.
bool players_folder(const Player& player, const std::string& path, mode_t mode);

// A copy of the program at `program` in the player's folder `dir` (0755),
// for a run of it as the player: the build tree may lie in a folder the
// player cannot enter (a clone under a home or a temporary folder of root's).
// Made by the test's own process, as a plant step does; "" when it could not
// be made.
std::string players_copy_of(const std::string& program, const std::string& dir);

}  // namespace kt
