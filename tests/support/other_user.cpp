// The tests' users: `nobody` as another user, and the player as root or as an
// ordinary user of unused ids, each taken on by a forked child.
#include "tests/support/other_user.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kt {

namespace {

// Generous: a reader or writer that waits on a FIFO never ends at all, and a
// loaded machine under the sanitizers is slow.
constexpr int kDeadlineSeconds = 300;

// Ids no account or group has here, for the ordinary player of a run as root:
// its user, its own group and a second group of its.
struct UnusedIds {
    uid_t uid = 0;
    gid_t gid = 0;
    gid_t second = 0;
};

const UnusedIds& unused_ids() {
    static const UnusedIds ids = [] {
        UnusedIds u;
        id_t n = 42000;
        while (getpwuid(n) || getgrgid(n)) ++n;
        u.uid = n;
        u.gid = n;
        for (++n; getpwuid(n) || getgrgid(n);) ++n;
        u.second = n;
        return u;
    }();
    return ids;
}

}  // namespace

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

bool become_user(const OtherUser& user) {
    const gid_t shared = player_group();
    return setgroups(1, &shared) == 0 && setgid(user.gid) == 0 && setuid(user.uid) == 0;
}

bool as_user(const OtherUser& user, const std::function<bool()>& act) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        if (!become_user(user)) _exit(2);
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

const char* player_name(PlayerKind kind) { return kind == PlayerKind::Root ? "Root" : "User"; }

gid_t player_group() { return unused_ids().gid; }

bool player_for(PlayerKind kind, Player* out, std::string* why) {
    Player p;
    p.kind = kind;
    if (geteuid() != 0) {
        if (kind == PlayerKind::Root) {
            *why = "the root player needs a run as root; this run is the ordinary player";
            return false;
        }
        p.uid = geteuid();
        p.gid = getegid();
        const mode_t now = ::umask(0);
        ::umask(now);
        p.umask = now;
        gid_t groups[256];
        const int n = getgroups(256, groups);
        for (int i = 0; i < n; ++i)
            if (groups[i] != p.gid) p.second_gid = groups[i];
        *out = p;
        return true;
    }
    const UnusedIds& ids = unused_ids();
    if (kind == PlayerKind::Root) {
        p.second_gid = ids.second;  // root may give a file any group
    } else {
        p.uid = ids.uid;
        p.gid = ids.gid;
        p.second_gid = ids.second;
        p.umask = 002;
        p.switched = true;
    }
    *out = p;
    return true;
}

bool become_player(const Player& player, const std::string& home) {
    if (player.switched) {
        const gid_t groups[2] = {player.gid, player.second_gid};
        if (setgroups(2, groups) != 0 || setgid(player.gid) != 0 || setuid(player.uid) != 0) return false;
    }
    if (player.switched || player.kind == PlayerKind::Root) ::umask(player.umask);
    if (!home.empty()) {
        setenv("HOME", home.c_str(), 1);
        setenv("TMPDIR", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    }
    return true;
}

ChildOutcome as_player(const Player& player, const std::string& home, const std::function<std::string()>& act) {
    ChildOutcome result;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return result;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(ends[0]);
        close(ends[1]);
        return result;
    }
    if (pid == 0) {
        close(ends[0]);
        if (!become_player(player, home)) _exit(2);
        const std::string out = act();
        size_t at = 0;
        while (at < out.size()) {
            const ssize_t n = write(ends[1], out.data() + at, out.size() - at);
            if (n <= 0) break;
            at += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(ends[1]);
    const time_t until = time(nullptr) + kDeadlineSeconds;
    bool eof = false;
    while (!eof && time(nullptr) < until) {
        pollfd p = {ends[0], POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(ends[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            eof = true;
            break;
        }
        result.out.append(buf, static_cast<size_t>(n));
    }
    close(ends[0]);
    if (!eof) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    result.ended = eof && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.killed = eof && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    return result;
}

bool as_player_does(const Player& player, const std::string& home, const std::function<bool()>& act) {
    return as_player(player, home, [&] { return std::string(act() ? "1" : "0"); }).out == "1";
}

namespace {
void kill_self(int) { kill(getpid(), SIGKILL); }
}  // namespace

bool killed_past(unsigned long bytes) {
    struct sigaction sa = {};
    sa.sa_handler = kill_self;
    sigemptyset(&sa.sa_mask);
    const rlimit limit = {bytes, bytes};
    return sigaction(SIGXFSZ, &sa, nullptr) == 0 && setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

}  // namespace kt
