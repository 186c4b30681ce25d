// The tests' users: `nobody` as another user, and the player as root or as an
// ordinary user of unused ids, each taken on by a forked child.
#include "tests/support/other_user.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/support/scratch_dir.h"

namespace kt {

namespace {

// A child is ended when none of its processes has run for this long: one that
// works on, however slowly on a loaded machine under the sanitizers, is waited
// for, and one that sleeps for ever on what no watch below sees is still ended.
constexpr int kQuietSeconds = 300;
// A child is looked at between its outputs every this many milliseconds; one
// of its processes seen waiting on a named FIFO this many looks in a row,
// never woken in between, waits for ever and is ended.
constexpr int kLookMs = 100;
constexpr int kFifoLooks = 20;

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

// A child that has taken on its ids ends when the test's process does, a
// killed run's too, so that no racer or reader of another user's is left
// running and none holds the run's mount namespace.
bool become_user(const OtherUser& user) {
    const pid_t parent = getppid();
    const gid_t shared = player_group();
    return setgroups(1, &shared) == 0 && setgid(user.gid) == 0 && setuid(user.uid) == 0 && ends_with_parent(parent);
}

bool as_user(const OtherUser& user, const std::function<bool()>& act) {
    std::fflush(nullptr);
    const pid_t pid = kt::start_child();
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
    const std::string parent = slash != std::string::npos && slash > 0 ? path.substr(0, slash) : "";
    if (!parent.empty() && in_scratch_dir(parent) && chmod(parent.c_str(), 0755) != 0) return false;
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
    const pid_t parent = getppid();
    if (player.switched) {
        const gid_t groups[2] = {player.gid, player.second_gid};
        if (setgroups(2, groups) != 0 || setgid(player.gid) != 0 || setuid(player.uid) != 0) return false;
    }
    if (!ends_with_parent(parent)) return false;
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

namespace {

std::string small_file(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    close(fd);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

std::vector<std::string> numbered_entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] >= '0' && e->d_name[0] <= '9') names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// The child and every process below it.
std::vector<pid_t> process_tree(pid_t top, const std::vector<ProcessStat>& all) {
    std::vector<pid_t> tree = {top};
    for (pid_t below : processes_under(top, all)) tree.push_back(below);
    return tree;
}

// The processes of the child's own process group, and the time they used:
// changes while the child works on.
std::string group_work(pid_t group, const std::vector<ProcessStat>& all) {
    std::string work;
    for (const ProcessStat& p : all)
        if (p.group == group) work += std::to_string(p.pid) + ":" + std::to_string(p.ticks) + " ";
    return work;
}

// A thread's wait on a named FIFO: in its open (no partner yet), or in a read
// or write of a descriptor that names one (an unnamed pipe, as a child's own
// output to a process it started, is not a FIFO a test planted).
struct FifoWait {
    long wakes = 0;  // the thread's voluntary switches: each wake-up adds one
    std::string what;
};

bool fifo_wait(const std::string& pid, const std::string& tid, FifoWait* out) {
    const std::string task = "/proc/" + pid + "/task/" + tid;
    const std::string wchan = small_file(task + "/wchan");
    if (wchan.find("fifo") != std::string::npos || wchan.find("wait_for_partner") != std::string::npos) {
        out->what = "opening a FIFO";
    } else if (wchan.find("pipe") != std::string::npos) {
        unsigned long call = 0, fd = 0;
        if (std::sscanf(small_file(task + "/syscall").c_str(), "%lu %lx", &call, &fd) != 2) return false;
        char target[4096];
        const ssize_t n = readlink(("/proc/" + pid + "/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
        if (n <= 0 || target[0] != '/') return false;
        out->what = std::string(target, static_cast<size_t>(n));
    } else {
        return false;
    }
    const std::string status = small_file(task + "/status");
    const size_t at = status.find("\nvoluntary_ctxt_switches:");
    if (at == std::string::npos) return false;
    out->wakes = std::atol(status.c_str() + at + std::strlen("\nvoluntary_ctxt_switches:"));
    out->what = wchan + " " + out->what + " (process " + pid + ")";
    return true;
}

// Counts, for each thread of the child's tree, the looks in a row that found
// it waiting on a FIFO, not woken since.
class FifoWatch {
public:
    // What a thread waits on for ever, "" while none does.
    std::string look(const std::vector<pid_t>& tree) {
        std::map<std::string, Seen> now;
        std::string stuck;
        for (pid_t pid : tree) {
            const std::string p = std::to_string(pid);
            for (const std::string& tid : numbered_entries("/proc/" + p + "/task")) {
                FifoWait w;
                if (!fifo_wait(p, tid, &w)) continue;
                const auto before = seen_.find(tid);
                Seen& s = now[tid];
                s.wakes = w.wakes;
                s.looks = before != seen_.end() && before->second.wakes == w.wakes ? before->second.looks + 1 : 1;
                if (s.looks >= kFifoLooks) stuck = w.what;
            }
        }
        seen_ = now;
        return stuck;
    }

private:
    struct Seen {
        long wakes = 0;
        int looks = 0;
    };
    std::map<std::string, Seen> seen_;
};

}  // namespace

ChildOutcome as_player(const Player& player, const std::string& home, const std::function<std::string()>& act) {
    ChildOutcome result;
    int ends[2], go[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return result;
    if (pipe2(go, O_CLOEXEC) != 0) {
        close(ends[0]);
        close(ends[1]);
        return result;
    }
    std::fflush(nullptr);
    const pid_t pid = kt::start_child();
    if (pid < 0) {
        for (const int fd : {ends[0], ends[1], go[0], go[1]}) close(fd);
        return result;
    }
    if (pid == 0) {
        // A process group of its own, which the processes it starts share:
        // they are ended with it. Set on both sides, each after start_child
        // put the child in the run's group on its side; the child starts
        // nothing before the test's side has, so that whichever ran last, the
        // group is its own by then.
        setpgid(0, 0);
        close(go[1]);
        char said = 0;
        ssize_t got;
        while ((got = read(go[0], &said, 1)) < 0 && errno == EINTR) {}
        if (got != 1) _exit(2);
        close(go[0]);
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
    setpgid(pid, pid);
    // Written while this side holds the reading end too: a child already gone
    // is no broken pipe.
    if (write(go[1], "g", 1) != 1) kill(pid, SIGKILL);
    close(go[0]);
    close(go[1]);
    close(ends[1]);
    bool eof = false;
    FifoWatch watch;
    std::string work;
    time_t quiet_since = time(nullptr);
    while (!eof) {
        pollfd p = {ends[0], POLLIN, 0};
        const int ready = poll(&p, 1, kLookMs);
        if (ready == 0) {
            const std::vector<ProcessStat> all = processes_now();
            result.stuck = watch.look(process_tree(pid, all));
            if (!result.stuck.empty()) {
                result.stuck = "waited on a FIFO: " + result.stuck;
                break;
            }
            const std::string now = group_work(pid, all);
            if (now != work) {
                work = now;
                quiet_since = time(nullptr);
            } else if (time(nullptr) - quiet_since >= kQuietSeconds) {
                result.stuck = "no process of it ran for " + std::to_string(kQuietSeconds) + " s";
                break;
            }
        }
        if (ready <= 0) continue;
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
    // The processes it started go with it: one left waiting holds what it
    // waits on.
    if (!eof) {
        std::fprintf(stderr, "as_player: the child %s; ended\n", result.stuck.c_str());
        kill(-pid, SIGKILL);
    }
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
