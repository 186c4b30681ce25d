// run-facts: the facts of tests/support/run_facts.h for the scripts, which
// ask this command rather than decide them again (scripts/run-facts.sh
// builds it and runs it before any build of the project's).
//
//   run-facts lives FOLDER        0: the run of run folder FOLDER lives (its
//                                 lock is held); 1: it is dead (its lock is
//                                 free, or it has none); 2: cannot be judged
//                                 (no run folder's name, a lock that cannot be
//                                 opened or locked): leave it
//   run-facts listens SOCKET      0: unix socket SOCKET (@NAME: an abstract
//                                 one) has a listener; 1: it is a socket no
//                                 one listens on; 2: no socket there, or it
//                                 cannot be tried
//   run-facts is-run-folder NAME  0 when NAME's last part is a run folder's name
//   run-facts lock-of FOLDER      prints run folder FOLDER's lock's path
//   run-facts run-folders DIR     prints "lives|dead|unknown FOLDER" for each
//                                 run in DIR: a run folder, or a lock left with
//                                 no folder (named by its folder's path)
//   run-facts runs PID            0: process PID runs; 1: it is gone (ended,
//                                 or a zombie); 2: cannot be judged (the
//                                 kernel knows it, /proc does not show it)
//   run-facts processes           prints "runs PID PARENT GROUP START NAME
//                                 ARG0" for each process that runs (NAME the
//                                 kernel's name for it, ARG0 the last part of
//                                 its command's first word, NAME when it has
//                                 none; a byte that is no printable letter,
//                                 or a space, as '?'), "unknown PID" for each
//                                 one that cannot be judged; 2 when /proc
//                                 cannot be listed or does not show this
//                                 process
//   run-facts player-places       prints the folders a players' place may
//                                 cover or be made in, one a line
//   run-facts bases TESTS         prints each folder a test program of the
//                                 build tree whose tests' folder is TESTS may
//                                 make a run folder in, as this environment
//                                 hands them, one a line
//   run-facts kept FOLDER         0: no one but root and this user may change
//                                 FOLDER or a folder above it (a sticky one
//                                 open to all passes); 1 with the first that
//                                 fails printed, and why on standard error;
//                                 the one rule for every place that judges a
//                                 folder
//   run-facts fits-players-place FOLDER
//                                 0: a players' place may cover FOLDER or be
//                                 made in it (root's, changed by no one else,
//                                 passable by all); 1 with why printed
//   run-facts scratch TESTS       prints the scratch folder of the build tree
//                                 whose tests' folder is TESTS
//   run-facts lock-free FILE      0: FILE is a plain file that no one holds
//                                 a lock on (opened without following a link
//                                 or waiting on a FIFO, locked without waiting
//                                 and let go at once); 1: one holds it; 2: no
//                                 plain file there (a link, a FIFO, a folder,
//                                 nothing), or it cannot be opened
//   run-facts guards              prints the id of each test program's guard
//                                 whose program has ended, at its last work,
//                                 and of each holder of such a guard's group,
//                                 one a line (they end by themselves); 2 when
//                                 /proc cannot be listed
//   run-facts hold BASE CMD [ARG]...
//                                 sweeps BASE (dead runs' folders go), makes a
//                                 run folder there and runs CMD with its path
//                                 in KESTROVA_RUN_FOLDER, holding its lock
//                                 meanwhile; then removes it (CMD's exit
//                                 status; 125 when no folder was made). SIGINT,
//                                 SIGTERM and SIGHUP sent to it are passed on
//                                 to CMD, and CMD ends with it (SIGKILL), also
//                                 when it is killed: no command runs on in a
//                                 folder no longer held
//   run-facts end-with CMD [ARG]...
//                                 runs CMD, and ends every process CMD started
//                                 once CMD has ended, wherever it went (a
//                                 setsid, a double fork: this command is their
//                                 subreaper), saying what it ended; at once,
//                                 with CMD, when it is sent SIGTERM, SIGINT or
//                                 SIGHUP or its parent ends. A test program's
//                                 guard and its group's holder are left to
//                                 end by themselves, and waited for (minutes
//                                 without one ending at the most). CMD's exit
//                                 status (128 and the signal for one ended by
//                                 a signal, or for CMD ended with this one)
//
// A wrong use says so and exits 64.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/support/run_facts.h"

namespace {

int usage() {
    std::fputs(
        "usage: run-facts lives FOLDER | listens SOCKET | is-run-folder NAME | lock-of FOLDER |\n"
        "                 run-folders DIR | runs PID | processes | player-places | bases TESTS |\n"
        "                 kept FOLDER | fits-players-place FOLDER | scratch TESTS |\n"
        "                 lock-free FILE | guards | hold BASE CMD [ARG]... | end-with CMD [ARG]...\n",
        stderr);
    return 64;
}

const char* state_word(kt::RunState s) {
    return s == kt::RunState::lives ? "lives" : s == kt::RunState::dead ? "dead" : "unknown";
}

int list_runs(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) {
        std::fprintf(stderr, "run-facts: cannot list %s: %s\n", dir.c_str(), std::strerror(errno));
        return 2;
    }
    std::set<std::string> runs;
    while (dirent* e = readdir(d)) {
        char folder[4096];
        if (kt::is_run_folder_name(e->d_name))
            runs.insert(e->d_name);
        else if (kt::run_folder_of_lock(e->d_name, folder, sizeof folder))
            runs.insert(folder);
    }
    closedir(d);
    const std::string at = dir == "/" ? "" : dir;
    for (const std::string& name : runs) {
        const std::string folder = at + "/" + name;
        std::printf("%s %s\n", state_word(kt::run_state(folder.c_str())), folder.c_str());
    }
    return 0;
}

// `text` with each byte that is no printable letter, or a space, as '?'.
std::string plain(std::string text) {
    for (char& c : text)
        if (c <= ' ' || c > '~') c = '?';
    return text;
}

// `text` with each byte that is no printable letter as '?', spaces kept.
std::string plain_spaced(std::string text) {
    for (char& c : text)
        if (c < ' ' || c > '~') c = '?';
    return text;
}

int list_processes() {
    DIR* d = opendir("/proc");
    if (!d) {
        std::fprintf(stderr, "run-facts: cannot list /proc: %s\n", std::strerror(errno));
        return 2;
    }
    std::set<long> pids;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid > 0 && end && !*end) pids.insert(pid);
    }
    closedir(d);
    // A /proc that does not show this process (none mounted, or another pid
    // namespace's) tells nothing of the processes here.
    if (!pids.count(static_cast<long>(getpid()))) {
        std::fputs("run-facts: /proc does not show this process: which processes run cannot be told\n", stderr);
        return 2;
    }
    for (const long pid : pids) {
        kt::ProcessStat st;
        const kt::ProcessState state = kt::process_state(static_cast<pid_t>(pid), &st);
        if (state == kt::ProcessState::unknown) std::printf("unknown %ld\n", pid);
        if (state != kt::ProcessState::runs) continue;
        std::string arg0;
        if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/cmdline").c_str(), "rb")) {
            for (int c; (c = std::fgetc(f)) != EOF && c != '\0';) arg0 += static_cast<char>(c);
            std::fclose(f);
        }
        arg0 = arg0.substr(arg0.rfind('/') == std::string::npos ? 0 : arg0.rfind('/') + 1);
        const std::string name = plain(st.name);
        std::printf("runs %ld %d %d %llu %s %s\n", pid, static_cast<int>(st.parent), static_cast<int>(st.group),
                    st.start, name.empty() ? "?" : name.c_str(), arg0.empty() ? name.c_str() : plain(arg0).c_str());
    }
    return 0;
}

int lock_free(const char* path) {
    const int fd = kt::hold_file_at(path, O_RDONLY, static_cast<uid_t>(-1));
    if (fd >= 0) {
        close(fd);
        return 0;
    }
    return errno == EWOULDBLOCK ? 1 : 2;
}

int list_guards() {
    DIR* d = opendir("/proc");
    if (!d) {
        std::fprintf(stderr, "run-facts: cannot list /proc: %s\n", std::strerror(errno));
        return 2;
    }
    std::set<long> pids;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid > 0 && end && !*end) pids.insert(pid);
    }
    closedir(d);
    for (const long pid : pids)
        if (kt::guard_at_work(static_cast<pid_t>(pid)) == kt::GuardWork::at_work) std::printf("%ld\n", pid);
    return 0;
}

// The signals a command's keeper takes as they come (blocked, and waited
// for): a child's end, and those that end the command.
sigset_t taken_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, sig);
    return set;
}

// Forks the command with the signal mask `mask` restored, ended by SIGKILL
// when this process ends (it is never left running without its keeper; one
// whose keeper has gone already does not start), with variable `name` set to
// `value` when a name is given. Its id, or -1 (said).
pid_t start_command(char** command, const sigset_t& mask, const char* name, const char* value) {
    const pid_t keeper = getpid();
    const pid_t pid = fork();
    if (pid < 0) std::fprintf(stderr, "run-facts: cannot start %s: %s\n", command[0], std::strerror(errno));
    if (pid != 0) return pid;
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != keeper) _exit(125);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    if (name) setenv(name, value, 1);
    execvp(command[0], command);
    std::fprintf(stderr, "run-facts: cannot run %s: %s\n", command[0], std::strerror(errno));
    _exit(127);
}

int exit_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

int hold(const char* base, char** command) {
    kt::sweep_dead_runs(base, kt::remove_folder_tree);
    char folder[4096];
    const int lock = kt::make_run_folder(base, 0700, folder, sizeof folder);
    if (lock < 0) {
        std::fprintf(stderr, "run-facts: no run folder made in %s: %s\n", base, std::strerror(errno));
        return 125;
    }
    // Signals sent to this process are meant for the command, and passed on
    // to it while it runs (a terminal's reach both); this process waits for
    // its end whatever it is sent, then removes the folder. Where its caller
    // left one ignored, it stays ignored for both.
    signal(SIGCHLD, SIG_DFL);
    const sigset_t taken = taken_signals();
    sigset_t was;
    sigprocmask(SIG_BLOCK, &taken, &was);
    const pid_t pid = start_command(command, was, "KESTROVA_RUN_FOLDER", folder);
    int status = 0;
    for (bool ended = pid < 0; !ended;) {
        const int sig = sigwaitinfo(&taken, nullptr);
        if (sig == SIGTERM || sig == SIGINT || sig == SIGHUP) kill(pid, sig);  // not yet waited for: the command's
        ended = waitpid(pid, &status, WNOHANG) == pid;
    }
    kt::remove_folder_tree(folder);
    kt::drop_run_lock(folder, lock);
    if (pid < 0) return 125;
    return exit_status(status);
}

// The running children of this process (those a subreaper took in among
// them), each with its name; zombies are left out (they are waited for).
std::vector<kt::ProcessStat> running_children() {
    std::vector<kt::ProcessStat> found;
    const pid_t self = getpid();
    DIR* d = opendir("/proc");
    if (!d) return found;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        kt::ProcessStat st;
        if (pid > 0 && end && !*end && kt::process_state(static_cast<pid_t>(pid), &st) == kt::ProcessState::runs &&
            st.parent == self)
            found.push_back(st);
    }
    closedir(d);
    return found;
}

// Process `pid`'s command line, its words apart by spaces (`name`, the
// kernel's name for it, when it has none), the first 200 bytes.
std::string command_line(pid_t pid, const char* name) {
    std::string line;
    if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/cmdline").c_str(), "rb")) {
        for (int c; (c = std::fgetc(f)) != EOF && line.size() < 200;) line += c ? static_cast<char>(c) : ' ';
        std::fclose(f);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line.empty() ? name : plain_spaced(line);
}

// Whether process `pid` has been sent SIGKILL and is ending (its end a
// moment away: not left by anyone).
bool being_killed(pid_t pid) {
    bool pending = false;
    if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "SigPnd:", 7) == 0 || std::strncmp(line, "ShdPnd:", 7) == 0)
                pending = pending || (std::strtoull(line + 7, nullptr, 16) & (1ull << (SIGKILL - 1)));
        std::fclose(f);
    }
    return pending;
}

bool guard_or_holder(const kt::ProcessStat& st) {
    return std::strcmp(st.name, kt::kGuardProcessName) == 0 || std::strcmp(st.name, kt::kGroupHolderName) == 0;
}

long seconds_now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec;
}

// Seconds a keeper waits for the guards left after its command without one
// of them ending, before it ends them too: a guard's own waits (for a run
// folder's lock, for an X server, for the X servers' start lock) last
// minutes at the most on a busy machine.
constexpr long kGuardsWait = 600;

int end_with(char** command) {
    // What the command starts comes back here once its parent ends.
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::fprintf(stderr, "run-facts: cannot take in what %s starts: %s\n", command[0], std::strerror(errno));
        return 125;
    }
    signal(SIGCHLD, SIG_DFL);
    const sigset_t taken = taken_signals();
    sigset_t was;
    sigprocmask(SIG_BLOCK, &taken, &was);
    // It ends with its parent: SIGTERM then, taken as the others are (one
    // whose parent has gone already starts nothing).
    const pid_t parent = getppid();
    int ending = prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent ? SIGTERM : 0;
    const pid_t pid = ending ? -1 : start_command(command, was, nullptr, nullptr);
    int status = -1;
    // Each child that ends is waited for (as init would), the command's
    // status kept.
    auto reap = [&] {
        int st;
        for (pid_t r; (r = waitpid(-1, &st, WNOHANG)) > 0;)
            if (r == pid) status = st;
    };
    while (!ending && pid > 0) {
        const int sig = sigwaitinfo(&taken, nullptr);
        if (sig == SIGTERM || sig == SIGINT || sig == SIGHUP) ending = sig;
        reap();
        if (status != -1) break;
    }
    // Whatever runs is ended (each a child of this process, not yet waited
    // for: no other process can have been given its id), but guards and
    // holders, which end by themselves once their program has (SIGKILL to
    // the rest ends it); until nothing runs.
    std::set<pid_t> killed;
    std::string ended;
    long progress = seconds_now(), said_at = 0;
    size_t were = static_cast<size_t>(-1);
    const timespec look = {0, 50 * 1000 * 1000};
    for (;;) {
        reap();
        const std::vector<kt::ProcessStat> left = running_children();
        if (left.empty() && waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD) break;
        if (left.size() < were) progress = seconds_now();
        were = left.size();
        const long still = seconds_now() - progress;
        if (still >= 2 * kGuardsWait) {
            // Killed and not ending, or not shown by /proc.
            std::fprintf(stderr, "run-facts: %zu processes %s left did not end in %ld s after the last one did\n",
                         left.size(), command[0], still);
            break;
        }
        std::string guards;
        for (const kt::ProcessStat& st : left) {
            if (killed.count(st.pid)) continue;
            const std::string named = "process " + std::to_string(st.pid) + " (" + command_line(st.pid, st.name) + ")";
            if (guard_or_holder(st) && still < kGuardsWait) {
                guards += (guards.empty() ? "" : ", ") + named;
                continue;
            }
            if (st.pid != pid && !being_killed(st.pid)) ended += (ended.empty() ? "" : ", ") + named;
            kill(st.pid, SIGKILL);
            killed.insert(st.pid);
        }
        if (!guards.empty() && still >= 30 && seconds_now() - said_at >= 60) {
            std::fprintf(stderr, "run-facts: waiting (%ld s at the most without one ending) for the guards %s left: %s\n",
                         kGuardsWait, command[0], guards.c_str());
            said_at = seconds_now();
        }
        sigtimedwait(&taken, nullptr, &look);
    }
    if (!ended.empty()) std::fprintf(stderr, "run-facts: ended what %s left running: %s\n", command[0], ended.c_str());
    if (ending) return 128 + ending;
    return status != -1 ? exit_status(status) : 125;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string what = argv[1];
    if (what == "hold" && argc >= 4) return hold(argv[2], argv + 3);
    if (what == "end-with" && argc >= 3) return end_with(argv + 2);
    if (argc == 2 && what == "processes") return list_processes();
    if (argc == 2 && what == "guards") return list_guards();
    if (argc == 2 && what == "player-places") {
        for (const char* place : kt::kPlayerPlaces) std::printf("%s\n", place);
        return 0;
    }
    if (argc != 3) return usage();
    const char* arg = argv[2];
    if (what == "lives") {
        if (!kt::is_run_folder_name(arg)) {
            std::fprintf(stderr, "run-facts: %s is no run folder's name\n", arg);
            return 2;
        }
        const kt::RunState s = kt::run_state(arg);
        return s == kt::RunState::lives ? 0 : s == kt::RunState::dead ? 1 : 2;
    }
    if (what == "listens") {
        const kt::Listener l = kt::socket_listener(arg);
        return l == kt::Listener::listens ? 0 : l == kt::Listener::none ? 1 : 2;
    }
    if (what == "is-run-folder") return kt::is_run_folder_name(arg) ? 0 : 1;
    if (what == "lock-free") return lock_free(arg);
    if (what == "lock-of") {
        char lock[4096];
        if (!kt::run_lock_path(arg, lock, sizeof lock)) {
            std::fprintf(stderr, "run-facts: %s is no run folder's name\n", arg);
            return 1;
        }
        std::printf("%s\n", lock);
        return 0;
    }
    if (what == "run-folders") return list_runs(arg);
    if (what == "runs") {
        char* end = nullptr;
        const long pid = std::strtol(arg, &end, 10);
        if (pid <= 0 || !end || *end) {
            std::fprintf(stderr, "run-facts: %s is no process id\n", arg);
            return 64;
        }
        const kt::ProcessState s = kt::process_state(static_cast<pid_t>(pid));
        return s == kt::ProcessState::runs ? 0 : s == kt::ProcessState::gone ? 1 : 2;
    }
    if (what == "kept") {
        std::string why, failing;
        if (kt::kept_from_others(arg, &why, true, &failing)) return 0;
        std::printf("%s\n", failing.c_str());
        std::fprintf(stderr, "run-facts: %s\n", why.c_str());
        return 1;
    }
    if (what == "fits-players-place") {
        std::string why;
        if (kt::fits_players_place(arg, &why)) return 0;
        std::printf("%s\n", why.c_str());
        return 1;
    }
    if (what == "scratch") {
        std::printf("%s\n", kt::build_scratch(arg).c_str());
        return 0;
    }
    if (what == "bases") {
        for (const std::string& base : kt::run_bases(arg)) std::printf("%s\n", base.c_str());
        return 0;
    }
    return usage();
}
