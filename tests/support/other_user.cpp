// Another local user for the tests: `nobody`, taken on by a forked child.
#include "tests/support/other_user.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace kt {

bool other_user(OtherUser* out, std::string* why) {
    if (geteuid() != 0) {
        *why = "needs root to act as another user (nobody)";
        return false;
    }
    const passwd* nobody = getpwnam("nobody");
    if (!nobody || nobody->pw_uid == 0) {
        *why = "no user nobody here";
        return false;
    }
    out->uid = nobody->pw_uid;
    out->gid = nobody->pw_gid;
    return true;
}

bool as_user(const OtherUser& user, const std::function<bool()>& act) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0) _exit(2);
        _exit(act() ? 0 : 1);
    }
    int status = 0;
    pid_t got;
    do got = waitpid(pid, &status, 0);
    while (got < 0 && errno == EINTR);
    return got == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool make_shared_folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && chmod(path.substr(0, slash).c_str(), 0755) != 0) return false;
    return mkdir(path.c_str(), 0700) == 0 && chmod(path.c_str(), 01777) == 0;
}

}  // namespace kt
