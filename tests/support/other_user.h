// The users a test plays: another local user whose fault needs one (a link or
// a file of someone else's), `nobody`, taken on by a child process of a test
// run as root; and the player, the user who runs the program, as root or as an
// ordinary user, in whose group the other user is.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>

namespace kt {

struct OtherUser {
    uid_t uid = 0;
    gid_t gid = 0;
};

// False with the reason when no other user can be taken on here (not root, or
// no "nobody" account).
bool other_user(OtherUser* out, std::string* why);
// Runs `act` in a child process as that user, a member of the ordinary
// player's group as well; true when it returned true.
bool as_user(const OtherUser& user, const std::function<bool()>& act);
// Takes on that user in this process (a child's), which then ends with its
// parent, the test's process (a killed run leaves no racer of the user's
// running): false when it cannot.
bool become_user(const OtherUser& user);
// A folder as /tmp is: anyone may add to it, only an entry's owner remove it.
// Its parent, when it is a test's own scratch folder or lies in one, is
// opened to everyone so that the other user can reach it; no other folder is.
bool make_shared_folder(const std::string& path);

// Who runs the program: root with umask 022, or an ordinary user with umask
// 002 whose own group also holds the other user (Debian's default for a
// user).
enum class PlayerKind { Root, User };

struct Player {
    PlayerKind kind = PlayerKind::Root;
    uid_t uid = 0;
    gid_t gid = 0;
    // A further group of the player's that is not its own (a file kept in
    // another group than the one new files take); (gid_t)-1 when it has none.
    gid_t second_gid = static_cast<gid_t>(-1);
    mode_t umask = 022;
    // Taken on by a child of a run as root (an unused user and group, no
    // account needed); false: this process is the player as it is, its
    // umask included.
    bool switched = false;
};

// The player of that kind: in a run as root both are played (the ordinary
// one by unused ids); in a run as an ordinary user that user is the player,
// and root's rows cannot be (false, with the reason).
bool player_for(PlayerKind kind, Player* out, std::string* why);
// "Root" or "User", for the tests' names.
const char* player_name(PlayerKind kind);
// The group the ordinary player of a run as root has, which the other user is
// in too.
gid_t player_group();
// Takes on the player in this process (a child's): its groups, ids and umask,
// and, when `home` is not empty, HOME, TMPDIR and the XDG folders under it;
// the process then ends with its parent, as become_user's does.
bool become_player(const Player& player, const std::string& home);

// What a child process did.
struct ChildOutcome {
    bool ended = false;   // ended by itself, exit status 0
    bool killed = false;  // ended by SIGKILL
    std::string out;      // what its act returned
    std::string stuck;    // why it was ended: "waited on a FIFO: ..."
};
// Runs `act` in a child process that has taken on the player (see
// become_player) and hands back what it returned. A child one of whose
// processes, itself or one it started, sits waiting on a named FIFO for many
// looks in a row, never woken (a reader or writer that waits for ever), is
// ended at once with all it started; so is one none of whose processes has
// run for minutes, while one that works on is waited for.
ChildOutcome as_player(const Player& player, const std::string& home, const std::function<std::string()>& act);
// The same for a bool, true when the act returned true.
bool as_player_does(const Player& player, const std::string& home, const std::function<bool()>& act);

// In a child: the next write past `bytes` in any file ends this process with
// SIGKILL, as a kill -9 at that point of the write would.
bool killed_past(unsigned long bytes);

}  // namespace kt
