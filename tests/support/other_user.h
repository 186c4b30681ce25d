// Another local user for the tests whose fault needs one (a link or a file of
// someone else's): `nobody`, taken on by a child process of a test run as root.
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
// Runs `act` in a child process as that user; true when it returned true.
bool as_user(const OtherUser& user, const std::function<bool()>& act);
// A folder as /tmp is: anyone may add to it, only an entry's owner remove it.
// Its parent is opened to everyone so that the other user can reach it.
bool make_shared_folder(const std::string& path);

}  // namespace kt
